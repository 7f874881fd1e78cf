#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class KelParameterManager;
class MidiMapper;

/** The sensor-chanter control. For now no sensor chanter is handled: blocks
    pass through unchanged and presets carry no sensor settings. */
class MorvinControl
{
public:
    MorvinControl (KelParameterManager&, MidiMapper&) {}

    /** The block's events after the control's pass; the same events here. Audio thread. */
    const juce::MidiBuffer& processMIDIMessage (const juce::MidiBuffer& in, float /*seconds*/) noexcept { return in; }

    void loadConfig (const juce::XmlElement*) {}
    void saveConfig (juce::XmlElement*) const {}
};
