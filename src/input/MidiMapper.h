#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class KelSource;

/** Interprets incoming MIDI for the engine: channels, chanter modes, MIDI
    learn and program changes.

    For now every note reaches the engine as the instrument note it names, no
    chanter mode applies and presets carry no MIDI settings.
*/
class MidiMapper
{
public:
    /** The pitch wheel's centre. */
    static constexpr int centredPitchWheel = 8192;

    MidiMapper (KelSource&, const juce::String& dataFolder) {}

    /** Prepares the application-wide state (channel lists, chanter definitions). */
    static void initCommonParameter() {}

    /** Releases the table of MIDI chanter definitions. */
    static void destroyCommonParameter() {}

    /** May rewrite the message; true when it takes part in the note decision. Audio thread. */
    bool processMidiMessage (juce::MidiMessage& message) noexcept { return message.isNoteOnOrOff(); }

    /** End-of-block bookkeeping. Audio thread. */
    void notifyEndMidiBufferProcess (bool /*emptyBlock*/) noexcept {}

    int translateChanterToInstrumentNote (int note) const noexcept { return note; }
    int getLastChanterPitchWheel() const noexcept { return centredPitchWheel; }

    /** True when the current MIDI chanter is a raw sensor device. */
    bool isCurrentControlerRaw() const noexcept { return false; }

    void setGlobalTransposition (int) {}
    void reinitMidiMapper() {}
    void loadPresetConfig (const juce::XmlElement*) {}
    void savePresetConfig (juce::XmlElement*) const {}
    void setCurrentModeById (int id) { currentModeId = id; }
    int getCurrentModeId() const noexcept { return currentModeId; }

private:
    int currentModeId = 0;
};
