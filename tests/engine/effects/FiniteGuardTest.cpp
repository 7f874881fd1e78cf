/*
 * Tables of cases check the guard's two jobs: deciding which sample rates are usable, and
 * silencing a stereo block when it, or the input it was made from, held a NaN or an infinity. The
 * block test also counts how often the guard runs its caller's clearing callback.
 */
#include "engine/effects/FiniteGuard.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

TEST (FiniteGuard, TakesOnlyPositiveFiniteRates)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        // Sign and finiteness decide, not size: 1e-9 passes, 0 does not.
        double rate;
        bool usable;
    } cases[] = {
        { 48000, true },
        { 1e-9, true },
        { 0, false },
        { -44100, false },
        { inf, false },
        { -inf, false },
        { std::numeric_limits<double>::quiet_NaN(), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        EXPECT_EQ (FiniteGuard::isUsableRate (c.rate), c.usable);
    }
}

TEST (FiniteGuard, SilencesABlockAndClearsTheMemoryOnceAnythingIsNotFinite)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        int channel, frame;
        float bad;
        // False means the input was already bad before the block was made; the last case then
        // expects silence although its samples are finite.
        bool inputWasFinite, silenced;
    } cases[] = {
        { "all finite", 0, 0, 0.5f, true, false },
        { "NaN on the left", 0, 3, nan, true, true },
        { "infinity on the right, last frame", 1, 7, inf, true, true },
        { "minus infinity", 1, 0, -inf, true, true },
        { "a finite block made from what was not", 0, 0, 0.5f, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::array<std::array<float, 8>, 2> block;
        for (auto& channel : block)
            channel.fill (0.25f);
        block[(size_t) c.channel][(size_t) c.frame] = c.bad;

        int cleared = 0;
        const bool silenced = FiniteGuard::silenceIfNotFinite (
            block[0].data(), block[1].data(), 8, [&] { ++cleared; }, c.inputWasFinite);
        EXPECT_EQ (silenced, c.silenced);
        // A silenced block clears the memory exactly once, and an untouched one leaves it alone.
        EXPECT_EQ (cleared, c.silenced ? 1 : 0);
        EXPECT_TRUE (FiniteGuard::areFinite (block[0].data(), block[1].data(), 8));
        for (size_t ch = 0; ch < block.size(); ++ch)
        {
            for (size_t i = 0; i < block[ch].size(); ++i)
            {
                // An untouched block keeps its one 0.5 among the 0.25s; a silenced one is zero on
                // both channels, though the bad value sat on one.
                const bool isBad = (int) ch == c.channel && (int) i == c.frame;
                EXPECT_EQ (block[ch][i], c.silenced ? 0.0f : (isBad ? c.bad : 0.25f)) << ch << " " << i;
            }
        }
    }
}
