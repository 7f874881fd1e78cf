#include "KelIIRFilter.h"

#include <algorithm>
#include <cmath>

namespace
{
// JUCE snaps only on Intel; the states below this must end at zero everywhere.
constexpr float snapLimit = 1.0e-8f;

// Also clears a NaN, as JUCE's comparison does.
float snapped (float state) noexcept
{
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
        const auto in = input[i];
        const auto out = c0 * in + lv1;
        output[i] = out;

        lv1 = c1 * in - c3 * out + lv2;
        lv2 = c2 * in - c4 * out;
    }

    v1 = snapped (lv1);
    v2 = snapped (lv2);
}

void KelIIRFilter::setHighShelf (double rate, double frequency, double q, float gainFactor) noexcept
{
    if (! (rate > 0 && std::isfinite (rate)))
    {
        makeInactive();
        return;
    }

    setCoefficients (juce::IIRCoefficients::makeHighShelf (rate, juce::jmin (frequency, rate * 0.5), q, gainFactor));
}
