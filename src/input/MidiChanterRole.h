#pragma once

#include "MidiRoleResult.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

class EngineMapper;
class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelNoteParameter;
class KelNoteEnumParameter;
class MidiKeyboardRole;

/** The MIDI mapper's chanter role: a MIDI chanter's notes become the
    instrument notes its definition and the chanter mode give them, its note
    learns the reference note, its pitch wheel bends the chanter. Owned by the
    mapper, whose translation it uses. Audio thread; never allocates. */
class MidiChanterRole
{
public:
    /** The pitch wheel's centre. */
    static constexpr int centredPitchWheel = 8192;

    MidiChanterRole (KelParameterManager& registry, const EngineMapper& translation, MidiKeyboardRole& keyboard);

    /** Rewrites the message to the instrument note; its number, or the
        mapper's noSuchNote, goes to rewrittenNote. */
    MidiRoleResult process (juce::MidiMessage& message, int& rewrittenNote) noexcept;

    /** The last pitch wheel applied (8192 before any). Any thread. */
    int getLastPitchWheel() const noexcept { return lastPitchWheel; }

private:
    const EngineMapper& translation;
    MidiKeyboardRole& keyboard;
    KelBoolParameter* chanterPitchBendOn = nullptr;
    KelDoubleParameter* pitchBend = nullptr;
    KelBoolParameter* chanterLearn = nullptr;
    KelNoteParameter* chanterFondamental = nullptr;
    KelNoteEnumParameter* chanterOutNote = nullptr;
    KelNoteParameter* glissandoNote = nullptr;
    KelDoubleParameter* glissando = nullptr;

    std::atomic<int> lastPitchWheel { centredPitchWheel };
    std::array<int, 128> chanterSent {}; // per device note, what its note-on became (-1 none)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiChanterRole)
};
