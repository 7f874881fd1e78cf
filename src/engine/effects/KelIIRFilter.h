#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The biquad of the equalisers and the spreader: JUCE's own recurrence
    (transposed direct form II on normalised coefficients), read from one
    block and written to another.

    Owned by its effect. Once the effect is prepared, only the audio thread
    touches the filter, coefficients included, so it needs no lock.
*/
class KelIIRFilter : public juce::SingleThreadedIIRFilter
{
public:
    KelIIRFilter() = default;

    /** Filters numSamples samples of input into output (the two may be the
        same block). Without coefficients the input is copied. At the end of
        the block each state of magnitude 1e-8 or less is set to zero, on
        every processor. Audio thread. */
    void processSamples (const float* input, float* output, int numSamples) noexcept;

    /** The filters processLanes runs side by side. */
    static constexpr int numLanes = 8;

    /** Up to numLanes filters side by side over interleaved frames: frame k's
        input for filters[j] is frames[k * numLanes + j], replaced by its
        output; the lanes from count on are scratch. The same results as
        a processSamples call per filter. */
    static void processLanes (KelIIRFilter* const* filters, int count, float* frames, int numFrames) noexcept;

    /** Installs JUCE's high shelf (the only design the effects use). A
        corner above half the rate is held there, where JUCE's design is
        still defined; without a valid rate the filter loses its
        coefficients. */
    void setHighShelf (double rate, double frequency, double q, float gainFactor) noexcept;

    /** JUCE's in-place form. */
    using juce::SingleThreadedIIRFilter::processSamples;

    bool hasCoefficients() const noexcept { return active; }

    /** The two state values, as the last block left them. */
    float getState (int index) const noexcept { return index == 0 ? v1 : v2; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelIIRFilter)
};
