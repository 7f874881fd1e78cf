#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class KelParameterManager;
class DirectoryManager;
class KelSource;

/** The click track. For now it makes no sound. */
class Metronome
{
public:
    Metronome (KelParameterManager&, DirectoryManager*, KelSource&) {}

    void prepareToPlay (int, double) {}

    /** Renders the click into frames start..start + n - 1. Audio thread. */
    void prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int n) { buffer.clear (start, n); }
};
