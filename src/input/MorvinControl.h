#pragma once

#include "app/KeptElement.h"

#include <juce_audio_basics/juce_audio_basics.h>

class KelParameterManager;
class MidiMapper;

/** The sensor-chanter control. For now no sensor chanter is handled: blocks
    pass through unchanged, and a preset's sensor settings are kept as the
    last preset load gave them (none when it had none) and written back. */
class MorvinControl
{
public:
    class Mapping; // one fingering rule: MorvinMapping.h

    MorvinControl (KelParameterManager&, MidiMapper&) {}

    /** The block's events after the control's pass; the same events here. Audio thread. */
    const juce::MidiBuffer& processMIDIMessage (const juce::MidiBuffer& in, float /*seconds*/) noexcept { return in; }

    void loadConfig (const juce::XmlElement* element)
    {
        settings.clear();
        settings.load (element);
    }
    void saveConfig (juce::XmlElement* parent) const { settings.save (parent); }

private:
    KeptElement settings { "MORVIN" };
};
