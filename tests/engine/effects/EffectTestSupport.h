#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace kel::test
{
/** Two stereo blocks equal to the last bit. */
inline bool sameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples())
            != 0)
            return false;
    return true;
}

/** Two sets of filter coefficients equal to the last bit. */
inline bool sameBits (const juce::IIRCoefficients& a, const juce::IIRCoefficients& b)
{
    return std::memcmp (a.coefficients, b.coefficients, sizeof (a.coefficients)) == 0;
}
} // namespace kel::test
