/*
 * Moves position between 0 and length one frame at a time, and uses it to weigh the effect's
 * output against the dry frames saved before the effect ran.
 */
#include "EffectCrossfade.h"

#include "FiniteGuard.h"

#include <cmath>

void EffectCrossfade::prepare (double rate) noexcept
{
    // At 48 kHz this is 240 frames; an unusable rate gives 1, so mix still has a length to divide
    // by.
    const double frames = FiniteGuard::isUsableRate (rate) ? std::round (fadeSeconds * rate) : 1.0;
    length = (int) juce::jlimit (1.0, (double) longestFade, frames);
    position = 0;
    settled = false;
}

bool EffectCrossfade::begin (bool on) noexcept
{
    if (! settled)
    {
        settled = true;
        position = on ? length : 0;
        return on;
    }
    // Switched back on during a fade-out, position is above 0, so the effect keeps its memory.
    return on && position == 0;
}

void EffectCrossfade::keepDry (const float* left, const float* right, int n) noexcept
{
    std::copy (left, left + n, dryLeft.begin());
    std::copy (right, right + n, dryRight.begin());
}

void EffectCrossfade::mix (float* left, float* right, int n, bool on) noexcept
{
    const int step = on ? 1 : -1;
    for (int i = 0; i < n; ++i)
    {
        position += step;
        const float wet = (float) position / (float) length; // exactly 0 and 1 at the ends
        left[i] = dryLeft[(size_t) i] + wet * (left[i] - dryLeft[(size_t) i]);
        right[i] = dryRight[(size_t) i] + wet * (right[i] - dryRight[(size_t) i]);
    }
}
