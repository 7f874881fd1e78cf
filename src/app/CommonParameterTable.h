#pragma once

#include "ParameterRow.h"

/** One entry of the MIDI-learn list: the parameter it drives, whether it
    follows a controller's value (numbers) or acts as a switch, and the keys
    shown for it in the MIDI-learn table. */
struct MidiLearnRow
{
    const char* name;
    bool continuous;
    const char* label;
    const char* group;
};

struct MidiLearnTable
{
    const MidiLearnRow* rows;
    std::size_t size;

    const MidiLearnRow* begin() const noexcept { return rows; }
    const MidiLearnRow* end() const noexcept { return rows + size; }
};

/** The application-wide parameters made at start-up, before the MIDI ones. */
ParameterTable getCommonParameterTable();

/** The application-wide MIDI parameters. */
ParameterTable getCommonMidiParameterTable();

/** The MIDI-learn list, in the order of the MIDI parameters tab. */
MidiLearnTable getMidiLearnTable();
