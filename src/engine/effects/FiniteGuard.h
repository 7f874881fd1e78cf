#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** The effects' guards against NaN and infinity: a rate that is none, and a
    block whose samples went non-finite, which would otherwise stay in an
    effect's memory (rings, filters, lines) for good. Any thread; allocates
    nothing. */
struct FiniteGuard
{
    /** A rate a length or a coefficient can be derived from. */
    static bool isUsableRate (double rate) noexcept { return rate > 0 && std::isfinite (rate); }

    /** True when every sample of both channels is finite. */
    static bool areFinite (const float* left, const float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (left[i]) || ! std::isfinite (right[i]))
                return false;
        return true;
    }

    /** When the block, or the input it was made from (inputWasFinite false),
        holds a NaN or an infinity: clearMemory() empties the effect's memory
        and the block becomes silence, so the effect starts again from
        silence. True when it did. */
    template <typename ClearMemory>
    static bool silenceIfNotFinite (float* left, float* right, int numSamples, ClearMemory&& clearMemory,
                                    bool inputWasFinite = true) noexcept
    {
        if (inputWasFinite && areFinite (left, right, numSamples))
            return false;

        clearMemory();
        juce::FloatVectorOperations::clear (left, numSamples);
        juce::FloatVectorOperations::clear (right, numSamples);
        return true;
    }

    FiniteGuard() = delete;
};
