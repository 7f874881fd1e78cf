#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The last stage before the device and the recordings: whatever the
    settings, no sample leaves the engine outside [-1, 1], and none is a NaN
    or an infinity (a device or a WAV file would wrap or spread them).

    A hard limit, not a compressor: the factory sounds peak below it, so it
    only acts on settings pushed past full scale. Audio thread; allocates
    nothing.
*/
struct OutputSafetyStage
{
    static constexpr float ceiling = 1.0f;

    /** Limits frames start..start + n - 1 of every channel. */
    static void apply (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            apply (buffer.getWritePointer (ch, start), n);
    }

    static void apply (float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const float v = x[i];
            x[i] = std::isfinite (v) ? juce::jlimit (-ceiling, ceiling, v) : 0.0f;
        }
    }
};
