#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class KelChanterSource;
class KelDroneSource;
class KelParameterManager;
class DirectoryManager;

/** The bag-valve noise layered on the chanter. For now it makes no sound. */
class EffectSource
{
public:
    EffectSource (KelChanterSource&, KelDroneSource&, KelParameterManager&, DirectoryManager*) {}

    void prepareToPlay (int, double) {}

    /** Renders the layer into frames start..start + n - 1. Audio thread. */
    void prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int n) { buffer.clear (start, n); }
};
