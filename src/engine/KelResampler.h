#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

class SampleNote;

/** Reads one note at a playback ratio (source frames per output frame), with
    the framework's interpolating resampler. Does not own the note.

    The ratio is kept inside [minimumRatio, maximumRatio], and the resampler is
    prepared for the largest, so it never reallocates while playing; a ratio
    that is not a positive number makes it render silence. Ratio and flush on
    the audio thread; preparing on the message thread.
*/
class KelResampler : public juce::ResamplingAudioSource
{
public:
    // Four octaves either way covers every tuning, transposition and rate
    // conversion the program makes.
    static constexpr double minimumRatio = 1.0 / 16.0;
    static constexpr double maximumRatio = 16.0;

    KelResampler (SampleNote* note, bool ownsNote);

    void setResamplingRatio (double ratio);
    double getResamplingRatio() const noexcept { return ratio; }

    /** Forgets what was read ahead, so a note that starts is heard from its
        first frame. */
    void flush() { flushBuffers(); }

    /** Nothing to do; called after a voice reloads its notes. */
    void initialize() {}

    int getBlockSize() const noexcept { return blockSize; }

    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

private:
    std::atomic<double> ratio { 1.0 };
    std::atomic<bool> silent { false };
    int blockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelResampler)
};
