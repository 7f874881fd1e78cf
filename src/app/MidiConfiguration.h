#pragma once

#include <juce_core/juce_core.h>

/** The configuration's MIDI element: the player's equipment (channels,
    roles, the default MIDI chanter definition, the reference note), the
    MIDI-learn bindings and the program-change table. Everything it touches is
    application-wide and outlives the engines. Message thread. */
class MidiConfiguration
{
public:
    /** The definition selected when the file names none that exists. */
    static constexpr int genericControlerId = 2;

    /** Appends the MIDI element to the root. */
    static void saveConfig (juce::XmlElement* root);

    /** Reads the MIDI element, at start-up, before any engine exists. */
    static void loadConfig (const juce::XmlElement* midi);

    /** MIDI_BB3_EQUIV as the file gave it (-1 when it gave none), once: the
        first mapper keeps it over its definition's own. */
    static int takeConfiguredReference() noexcept;

    /** Forgets a reference not yet taken, at the start of a run. */
    static void forgetConfiguredReference() noexcept;

private:
    static int configuredReference;
};
