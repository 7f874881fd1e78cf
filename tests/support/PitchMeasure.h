#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kel::test
{
/** The pitch of a periodic signal near an expected frequency: the lag of the
    best self-match over about 50 ms of whole periods, refined between frames.
    Long lags make a small frame error a tiny pitch error. 0 when no peak lies
    within 1 % of the expected pitch. */
inline double measureFrequency (const float* x, int length, double sampleRate, double expected)
{
    const int periods = juce::jmax (1, (int) std::round (0.05 * expected));
    const double expectedLag = periods * sampleRate / expected;
    const int lo = (int) std::floor (expectedLag * 0.99), hi = (int) std::ceil (expectedLag * 1.01);
    if (hi >= length)
        return 0;

    const auto match = [&] (int lag) {
        double xy = 0, xx = 0, yy = 0;
        for (int i = 0; i + lag < length; ++i)
        {
            xy += (double) x[i] * x[i + lag];
            xx += (double) x[i] * x[i];
            yy += (double) x[i + lag] * x[i + lag];
        }
        return xy / std::sqrt (xx * yy + 1e-30);
    };

    std::vector<double> scores;
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
    {
        scores.push_back (match (lag));
        if (scores.back() > scores[(size_t) (best - lo)])
            best = lag;
    }
    if (best == lo || best == hi)
        return 0;

    const double a = scores[(size_t) (best - lo - 1)], b = scores[(size_t) (best - lo)],
                 c = scores[(size_t) (best - lo + 1)];
    const double lag = best + 0.5 * (a - c) / (a - 2 * b + c);
    return periods * sampleRate / lag;
}

/** Cents between two frequencies. */
inline double cents (double measured, double expected)
{
    return 1200.0 * std::log2 (measured / expected);
}
} // namespace kel::test
