/*
 * Checks delayed, interpolated stereo reads against an unwrapped history kept in a vector. Each
 * block is written, read at several delays while still current, then advanced past; right mirrors
 * left negated, so swapped channels would fail.
 */
#include "engine/effects/SweepRing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// Rings of ten frames, written three at a time, so blocks, reads and their
// interpolation partners cross the rings' end again and again.
TEST (SweepRing, ReadsAcrossTheEndAsAPlainHistoryWould)
{
    SweepRing rings;
    rings.prepare (10.0, 0.5);
    ASSERT_EQ (rings.getChunkLimit(), 3);

    const double delays[] = { 0.0, 0.25, 1.0, 2.5, 4.75, 5.0 };
    std::vector<float> history;
    const auto past = [&history] (double t) { return t < 0 ? 0.0 : (double) history[(size_t) t]; };

    for (int block = 0; block < 20; ++block)
    {
        float left[3], right[3];
        for (int i = 0; i < 3; ++i)
        {
            // Steps of 1.5 inside a block but none between blocks (1, 2.5, 4, then 4, 5.5, 7) keep
            // the history from being one straight line.
            left[i] = (float) (history.size() + 1) + (float) i * 1.5f;
            right[i] = -left[i];
        }
        const auto start = (double) history.size();
        history.insert (history.end(), left, left + 3);
        rings.write (left, right, 3);

        for (int i = 0; i < 3; ++i)
            for (double delay : delays)
            {
                const double p = start + i - delay;
                const double k = std::floor (p);
                const auto u = (float) (p - k);
                // Floor keeps times before the start right: frame 0 at delay 0.25 gives k = -1, u
                // = 0.75, so 0.75 of the first sample. At u = 0, k + 1 may lie past the history's
                // end, so it isn't read.
                const double expected = (1.0 - u) * past (k) + (double) u * (u > 0 ? past (k + 1) : 0.0);
                const auto [l, r] = rings.read (i, delay);
                ASSERT_NEAR (l, expected, 1e-9) << "block " << block << " frame " << i << " delay " << delay;
                ASSERT_NEAR (r, -expected, 1e-9) << "block " << block << " frame " << i << " delay " << delay;
            }
        rings.advance (3);
    }
}
