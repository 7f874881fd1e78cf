/*
 * Runs biquads over a block, one filter at a time or up to eight side by side, and installs their
 * high-shelf design. Both paths copy the coefficients and the two states into locals, run the
 * recurrence, and write the states back at the end, so a sound continues smoothly from block to
 * block. A filter without coefficients passes its input through and leaves its states alone.
 */
#include "KelIIRFilter.h"

#include "FiniteGuard.h"

#include "FloatLanes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
// JUCE snaps only on Intel; the states below this must end at zero everywhere.
constexpr float snapLimit = 1.0e-8f;

// Also clears a NaN, as JUCE's comparison does.
float snapped (float state) noexcept
{
    // A NaN fails both comparisons and becomes 0, while an infinity passes and is kept. 2e-8 stays
    // as it is; 5e-9 becomes 0.
    return (state < -snapLimit || state > snapLimit) ? state : 0.0f;
}
} // namespace

void KelIIRFilter::processSamples (const float* input, float* output, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (! active)
    {
        // Out of place, doing nothing would leave the output stale.
        if (input != output)
            std::copy (input, input + numSamples, output);
        return;
    }

    const auto c0 = coefficients.coefficients[0];
    const auto c1 = coefficients.coefficients[1];
    const auto c2 = coefficients.coefficients[2];
    const auto c3 = coefficients.coefficients[3];
    const auto c4 = coefficients.coefficients[4];
    auto lv1 = v1, lv2 = v2;

    for (int i = 0; i < numSamples; ++i)
    {
        // Read before the output is written, since both may be the same block.
        const auto in = input[i];
        const auto out = c0 * in + lv1;
        output[i] = out;

        // The order matters: lv1 needs the previous sample's lv2, which the next line replaces.
        // From zero states, an input of 1 followed by 0 gives c0, then c1 - c3 * c0.
        lv1 = c1 * in - c3 * out + lv2;
        lv2 = c2 * in - c4 * out;
    }

    v1 = snapped (lv1);
    v2 = snapped (lv2);
}

void KelIIRFilter::processLanes (KelIIRFilter* const* filters, int count, float* frames, int numFrames) noexcept
{
    jassert (count >= 0 && count <= numLanes);
    if (numFrames <= 0 || count <= 0)
        return;

    // A single filter without coefficients sends the whole group down the slower path.
    bool allActive = true;
    for (int j = 0; j < count; ++j)
        allActive = allActive && filters[j]->active;

    // A filter without coefficients copies its input: one lane at a time.
    if (! allActive)
    {
        float lane[64];
        for (int j = 0; j < count; ++j)
        {
            for (int done = 0; done < numFrames;)
            {
                // 100 frames go through as 64 and then 36, with the states carried in the filter
                // between the parts.
                const int n = juce::jmin ((int) std::size (lane), numFrames - done);
                for (int k = 0; k < n; ++k)
                    lane[k] = frames[(done + k) * numLanes + j];
                filters[j]->processSamples (lane, lane, n);
                for (int k = 0; k < n; ++k)
                    frames[(done + k) * numLanes + j] = lane[k];
                done += n;
            }
        }
        return;
    }

    // Unused lanes run on zero coefficients.
    float c0[numLanes] {}, c1[numLanes] {}, c2[numLanes] {}, c3[numLanes] {}, c4[numLanes] {};
    float s1[numLanes] {}, s2[numLanes] {};
    for (int j = 0; j < count; ++j)
    {
        const auto* c = filters[j]->coefficients.coefficients;
        c0[j] = c[0];
        c1[j] = c[1];
        c2[j] = c[2];
        c3[j] = c[3];
        c4[j] = c[4];
        s1[j] = filters[j]->v1;
        s2[j] = filters[j]->v2;
    }

    // Four lanes a register; each lane's arithmetic is a scalar filter's, in the same order.
    using Lanes = FloatLanes;
    constexpr int groups = numLanes / Lanes::size;
    Lanes vc0[groups], vc1[groups], vc2[groups], vc3[groups], vc4[groups], vs1[groups], vs2[groups];
    for (int g = 0; g < groups; ++g)
    {
        const int at = g * Lanes::size;
        vc0[g] = Lanes::load (c0 + at);
        vc1[g] = Lanes::load (c1 + at);
        vc2[g] = Lanes::load (c2 + at);
        vc3[g] = Lanes::load (c3 + at);
        vc4[g] = Lanes::load (c4 + at);
        vs1[g] = Lanes::load (s1 + at);
        vs2[g] = Lanes::load (s2 + at);
    }

    // Frames must run in order, as each needs the states of the one before; lanes never read each
    // other's.
    for (int k = 0; k < numFrames; ++k)
    {
        float* frame = frames + k * numLanes;
        for (int g = 0; g < groups; ++g)
        {
            const auto in = Lanes::load (frame + g * Lanes::size);
            const auto out = vc0[g] * in + vs1[g];
            out.store (frame + g * Lanes::size);
            vs1[g] = vc1[g] * in - vc3[g] * out + vs2[g];
            vs2[g] = vc2[g] * in - vc4[g] * out;
        }
    }

    for (int g = 0; g < groups; ++g)
    {
        vs1[g].store (s1 + g * Lanes::size);
        vs2[g].store (s2 + g * Lanes::size);
    }

    // Only the first count lanes have a filter to take their states back.
    for (int j = 0; j < count; ++j)
    {
        filters[j]->v1 = snapped (s1[j]);
        filters[j]->v2 = snapped (s2[j]);
    }
}

void KelIIRFilter::setHighShelf (double rate, double frequency, double q, float gainFactor) noexcept
{
    // Tested first because the corner's limit is computed from the rate.
    if (! FiniteGuard::isUsableRate (rate))
    {
        makeInactive();
        return;
    }

    // At a rate of 6000 a corner of 4000 is held at 3000. New coefficients leave the states
    // untouched, so the gain can change while sound is running.
    setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, juce::jmin (frequency, rate * 0.5), q, gainFactor));
}
