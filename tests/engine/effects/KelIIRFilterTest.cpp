/*
 * Holds the filter to JUCE's own, bit for bit: the same noise goes through both, block after
 * block, so that differences in the carried state would surface too. Filters run side by side in
 * lanes are compared with the same filters run alone, and the high shelf with JUCE's design. The
 * remaining tests cover what JUCE does not show: the states snapped to zero at the end of a block,
 * read with getState(), and the plain copy made when a filter has no coefficients.
 */
#include "engine/effects/KelIIRFilter.h"
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using kel::test::sameBits;

namespace
{
std::vector<float> noise (int numSamples, juce::int64 seed, float level = 0.8f)
{
    // The seed fixes the sequence, so a failure can be repeated. nextFloat() lies in [0, 1), which
    // puts the samples between -level and level.
    juce::Random random (seed);
    std::vector<float> v ((size_t) numSamples);
    for (auto& x : v)
        x = level * (2.0f * random.nextFloat() - 1.0f);
    return v;
}

// A filter whose first state after a one-sample block is that sample:
// out = in + s1, s1 = in, s2 = 0.
const juce::IIRCoefficients echoOfLastSample { 1.0, 1.0, 0.0, 1.0, 0.0, 0.0 };
} // namespace

// The blocks of a case run through the same pair of filters, so each one after the first also
// tests the state left by the one before. Lengths such as 1, 2, 37 and 255 reach the ends of any
// loop that takes several samples at a time.
TEST (KelIIRFilter, MatchesJuceInPlaceFilterBitForBit)
{
    struct Case
    {
        const char* name;
        juce::IIRCoefficients coefficients;
        std::vector<int> blocks; // processed one after the other
    };
    const Case cases[] = {
        { "chanter treble shelf, 44.1 kHz",
          juce::IIRCoefficients::makeHighShelf (44100, 4944, 0.4944, 2.0f),
          { 512, 512, 37 } },
        { "drone bass shelf, 48 kHz",
          juce::IIRCoefficients::makeHighShelf (48000, 386, 0.386, 0.1f),
          { 1, 2, 255, 4096 } },
        { "spreader band, 48 kHz",
          juce::IIRCoefficients::makeHighShelf (48000, 3402.13, 1.5375, 1.6f),
          { 300, 300, 300 } },
        { "low pass, 44.1 kHz", juce::IIRCoefficients::makeLowPass (44100, 200, 3.0), { 4096, 64 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const bool inPlace : { false, true })
        {
            SCOPED_TRACE (inPlace ? "input and output the same block" : "separate blocks");
            KelIIRFilter ours;
            juce::IIRFilter theirs;
            ours.setCoefficients (c.coefficients);
            theirs.setCoefficients (c.coefficients);

            // Starts again for each mode, so both modes filter the same noise, while each block
            // within a mode gets its own.
            juce::int64 seed = 7;
            for (const int n : c.blocks)
            {
                const auto input = noise (n, seed++);
                auto expected = input;
                theirs.processSamples (expected.data(), n);

                // 99 lies far outside the range of the noise, so a sample that was never written
                // stands out.
                std::vector<float> output ((size_t) n, 99.0f);
                if (inPlace)
                {
                    output = input;
                    // Input and output are the same memory here, so each sample has to be read
                    // before its place is overwritten.
                    ours.processSamples (output.data(), output.data(), n);
                }
                else
                {
                    ours.processSamples (input.data(), output.data(), n);
                }
                // Compares the bytes, which is stricter than ==: 0 and -0 would count as
                // different.
                ASSERT_EQ (std::memcmp (output.data(), expected.data(), sizeof (float) * (size_t) n), 0);
            }
        }
    }
}

// A state of at most 1e-8 in size becomes 0 when the block ends, the limit itself included; 1.2e-8
// stays. The output is not snapped: for 5e-9 the first block still returns 5e-9, but the silent
// block after it returns 0, where 0.25 would return 0.25 again.
TEST (KelIIRFilter, SnapsStatesOfAtMost1e8ToZeroAtTheEndOfABlock)
{
    struct Case
    {
        float sample;
        bool kept;
    };
    const Case cases[] = {
        { 5.0e-9f, false }, { 1.0e-8f, false }, { -1.0e-8f, false }, { 0.0f, false },
        { 1.2e-8f, true },  { -2.0e-8f, true }, { 0.25f, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sample);
        KelIIRFilter filter;
        filter.setCoefficients (echoOfLastSample);

        float out = 0;
        filter.processSamples (&c.sample, &out, 1);
        EXPECT_EQ (out, c.sample);
        EXPECT_EQ (filter.getState (0), c.kept ? c.sample : 0.0f);
        EXPECT_EQ (filter.getState (1), 0.0f);

        // The next block starts from the state the last one left.
        const float silence = 0;
        filter.processSamples (&silence, &out, 1);
        EXPECT_EQ (out, c.kept ? c.sample : 0.0f);
    }

    // Within a block, nothing is snapped: the tiny state reaches the next sample.
    KelIIRFilter filter;
    filter.setCoefficients (echoOfLastSample);
    const float input[] = { 5.0e-9f, 0.0f };
    float output[2] {};
    filter.processSamples (input, output, 2);
    EXPECT_EQ (output[1], 5.0e-9f);
}

// Each lane has a twin that filters the same input alone. Lanes must not influence each other,
// whether all of them are used, only some, or one of them has no coefficients and just passes its
// input on.
TEST (KelIIRFilter, LanesSideBySideMatchEachFilterAloneBitForBit)
{
    struct Case
    {
        const char* name;
        int count;
        bool oneInactive;
    };
    const Case cases[] = {
        { "every lane", KelIIRFilter::numLanes, false },
        { "an equaliser's six", 6, false },
        { "three, one without coefficients", 3, true },
    };
    constexpr int lanes = KelIIRFilter::numLanes;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KelIIRFilter ours[lanes], alone[lanes];
        // Only the first c.count pointers are set, so processLanes() must not read beyond the
        // count it is given.
        KelIIRFilter* bank[lanes];
        for (int j = 0; j < c.count; ++j)
        {
            // Shelves across the spectrum, cutting and boosting, and a resonant low pass.
            const auto coefficients = j == 5 ? juce::IIRCoefficients::makeLowPass (48000, 200, 3.0)
                                             : juce::IIRCoefficients::makeHighShelf (
                                                 48000, 300.0 * (j + 1), 0.3 + 0.2 * j, j % 2 == 0 ? 1.6f : 0.4f);
            for (auto* f : { &ours[j], &alone[j] })
                f->setCoefficients (coefficients);
            // Done after the coefficients were set, and to both twins, so the lane has to copy its
            // input in the midst of active neighbours.
            if (c.oneInactive && j == 1)
                for (auto* f : { &ours[j], &alone[j] })
                    f->makeInactive();
            bank[j] = &ours[j];
        }

        juce::int64 seed = 11;
        for (const int n : { 1, 255, 4096, 64 })
        {
            std::vector<std::vector<float>> inputs;
            // Frames are interleaved: sample k of filter j lies at k * lanes + j. The stride is
            // the full number of lanes even when fewer filters run; the lanes left over hold
            // zeros.
            std::vector<float> frames ((size_t) (n * lanes), 0.0f);
            for (int j = 0; j < c.count; ++j)
            {
                inputs.push_back (noise (n, seed++));
                for (int k = 0; k < n; ++k)
                    frames[(size_t) (k * lanes + j)] = inputs.back()[(size_t) k];
            }

            KelIIRFilter::processLanes (bank, c.count, frames.data(), n);

            for (int j = 0; j < c.count; ++j)
            {
                SCOPED_TRACE (j);
                auto expected = inputs[(size_t) j];
                alone[j].processSamples (expected.data(), expected.data(), n);
                for (int k = 0; k < n; ++k)
                    ASSERT_EQ (frames[(size_t) (k * lanes + j)], expected[(size_t) k]) << k;
                // The states are compared as well, since a difference there would otherwise appear
                // only in the next block, and after the last block not at all.
                for (const int state : { 0, 1 })
                    ASSERT_EQ (ours[j].getState (state), alone[j].getState (state));
            }
        }
    }
}

// Without coefficients the input must still reach the output, or the 99s would remain. A shelf
// asked for at rate 0 leaves a new filter in this same state instead of producing unusable
// coefficients.
TEST (KelIIRFilter, CopiesInputToOutputWithoutCoefficients)
{
    const auto input = noise (256, 3);

    struct Case
    {
        const char* name;
        void (*prepare) (KelIIRFilter&);
    };
    const Case cases[] = {
        { "never given coefficients", [] (KelIIRFilter&) {} },
        { "made inactive",
          [] (KelIIRFilter& f) {
              f.setHighShelf (48000, 1000, 0.7, 2.0f);
              f.makeInactive();
          } },
        { "a shelf without a valid rate", [] (KelIIRFilter& f) { f.setHighShelf (0, 1000, 0.7, 2.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KelIIRFilter filter;
        c.prepare (filter);
        EXPECT_FALSE (filter.hasCoefficients());

        std::vector<float> output (input.size(), 99.0f);
        filter.processSamples (input.data(), output.data(), (int) input.size());
        EXPECT_EQ (output, input);
    }
}

// designedFrequency is the corner handed to JUCE for comparison. It equals the requested one
// except in the last case, where 6168 Hz at a rate of 8000 is held at 4000.
TEST (KelIIRFilter, HighShelfIsJucesDesign)
{
    struct Case
    {
        double rate, frequency, q;
        float gain;
        double designedFrequency;
    };
    const Case cases[] = {
        { 44100, 500, 0.5, 1.37f, 500 },
        { 48000, 6168, 0.6168, 0.1f, 6168 },
        { 44100, 3402.13, 1.5375, 1.3f, 3402.13 },
        // A corner above half the rate is held at half the rate.
        { 8000, 6168, 0.6168, 2.0f, 4000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SCOPED_TRACE (c.frequency);
        KelIIRFilter filter;
        filter.setHighShelf (c.rate, c.frequency, c.q, c.gain);
        EXPECT_TRUE (filter.hasCoefficients());
        EXPECT_TRUE (sameBits (filter.getCoefficients(),
                               juce::IIRCoefficients::makeHighShelf (c.rate, c.designedFrequency, c.q, c.gain)));
    }
}
