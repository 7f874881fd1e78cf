/*
 * Exercises the three-band stereo equaliser in its chanter and drone forms: the filters it
 * installs, the sound it gives, how it saves and loads its settings, and how it treats block sizes
 * and non-finite input. Settings are reached by name through one parameter registry, while audio
 * goes through processEffect in place. The expected sound is the mean of three high shelves that
 * each take the same input, so it is checked against shelves designed by JUCE, a closed formula
 * and a separate bank of filters. Order matters throughout: rate and block size are set first, and
 * a changed gain reaches the filters only when a block runs.
 */
#include "engine/effects/KelEQ.h"
#include "EffectTestSupport.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/NumberFormatter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <cstring>
#include <vector>

using kel::test::sameBits;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0 };

// One row of expected values for a form of the equaliser. The tests loop over these rows, so each
// rule is checked for both forms with the names, corners and Q values that belong to it.
struct Instance
{
    bool chanter;
    const char* tag;
    const char* prefix;
    double frequency[KelEQ::numBands];
    // In both rows Q equals the corner frequency divided by 1000, 5000 and 10000 for the three
    // bands, for example 2067 / 5000 = 0.4134.
    double q[KelEQ::numBands];
};

const Instance instances[] = {
    { true, "EQ_CHANTER", "EQ_CHT_", { 500, 2067, 4944 }, { 0.5, 0.4134, 0.4944 } },
    { false, "EQ_DRONE", "EQ_DRO_", { 386, 1342, 6168 }, { 0.386, 0.2684, 0.6168 } },
};

// Indexed by band number, in the same order as the frequency and Q columns. A parameter name is
// prefix plus band name, such as EQ_CHT_BASS, so reordering this would pair gains with the wrong
// filters.
const char* const bandNames[] = { "BASS", "MID", "TREB" };

// The samples lie between -0.8 and 0.8 and depend only on the length and the seed, so two calls
// with equal arguments give identical buffers. The left channel is drawn in full before the right,
// so the two channels differ.
juce::AudioBuffer<float> noise (int numSamples, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (2, numSamples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, 0.8f * (2.0f * random.nextFloat() - 1.0f));
    return b;
}

// The cookbook high shelf at its corner, where the design is exact: the
// analogue prototype A (s² + √A/Q s + A) / (A s² + √A/Q s + 1) at s = j,
// with A the square root of the gain.
std::complex<double> shelfAtCorner (double gain, double q)
{
    // Numerator and denominator have equal magnitude here, so the result's magnitude is A whatever
    // the Q; Q sets only the phase. The phase still counts, because callers add this value to the
    // two unit paths. With gain 2 and Q 0.4944, A is about 1.414 and the result about 1.333 -
    // 0.473j, so the mean with two ones has magnitude about 1.122.
    const double a = std::sqrt (gain), b = std::sqrt (a) / q;
    return a * std::complex<double> (a - 1.0, b) / std::complex<double> (1.0 - a, b);
}

class KelEQTest : public ::testing::Test
{
protected:
    KelEQ& eq (const Instance& instance) { return instance.chanter ? chanterEq : droneEq; }

    // Looks the parameter up on each call instead of keeping a pointer. The name must be
    // registered with this type, since the result is dereferenced at once.
    KelDoubleParameter& gain (const Instance& instance, int band)
    {
        return *registry.findParameterAs<KelDoubleParameter> (juce::String (instance.prefix) + bandNames[band]);
    }

    KelBoolParameter& on (const Instance& instance)
    {
        return *registry.findParameterAs<KelBoolParameter> (juce::String (instance.prefix) + "ON");
    }

    KelBoolParameter& presetModified() { return *registry.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED"); }

    // Has to run before the audio whenever a test depends on the rate. The block size is only an
    // announcement: several tests then pass longer blocks on purpose.
    static void prepare (KelEQ& e, double rate, int blockSize)
    {
        e.setSampleRate (rate);
        e.setNumSamplePerBloc (blockSize);
    }

    // Hands over the whole buffer in one call, whatever size was announced, and the output
    // overwrites the input. Tests that need the input afterwards copy it first.
    static void process (KelEQ& e, juce::AudioBuffer<float>& b)
    {
        e.processEffect (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples());
    }

    // The steady amplitude of the left output for a sine at that frequency.
    static float amplitudeAt (KelEQ& e, double rate, double frequency)
    {
        // The first 8192 frames let the start-up transient, and whatever an earlier call left in
        // the filters, die away; only the last 4096 are measured. The same equaliser can therefore
        // be measured at several frequencies in a row.
        constexpr int settle = 8192, measured = 4096;
        juce::AudioBuffer<float> b (2, settle + measured);
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            // A cosine, because both ends of the spectrum need a signal: at frequency 0 it is a
            // constant 1, and at half the rate it alternates between 1 and -1, where a sine would
            // be zero at every sample.
            const auto x = (float) std::cos (juce::MathConstants<double>::twoPi * frequency / rate * i);
            b.setSample (0, i, x);
            b.setSample (1, i, x);
        }
        process (e, b);
        return b.getMagnitude (0, settle, measured);
    }

    // Members are built in this order and destroyed in reverse, so the folder, the services and
    // the registry exist before the equalisers and outlive them.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    KelParameterManager registry { false };
    KelEQ chanterEq { registry, true };
    KelEQ droneEq { registry, false };
};
} // namespace

TEST_F (KelEQTest, OwnsItsParametersAndKnowsItsBands)
{
    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        auto& e = eq (instance);
        EXPECT_EQ (on (instance).getParameterOwner(), &e);
        for (int band = 0; band < KelEQ::numBands; ++band)
        {
            EXPECT_EQ (gain (instance, band).getParameterOwner(), &e);
            // The corners are whole numbers that a double holds exactly, so they must match
            // exactly. Values such as 0.4134 have no exact binary form, so Q is allowed a rounding
            // difference.
            EXPECT_EQ (e.getBandFrequency (band), instance.frequency[band]);
            EXPECT_NEAR (e.getBandQ (band), instance.q[band], 1e-12);
        }
    }
}

TEST_F (KelEQTest, InstalledCoefficientsAreJuceHighShelves)
{
    // Reads the gains at the moment of the call and demands bit-identical coefficients in both
    // channels. The cast to float matters: the design takes a float gain, and the comparison
    // leaves no room for rounding.
    const auto expectDesign = [&] (const Instance& instance, double rate) {
        for (int band = 0; band < KelEQ::numBands; ++band)
        {
            SCOPED_TRACE (band);
            const auto expected = juce::IIRCoefficients::makeHighShelf (
                rate, instance.frequency[band], instance.q[band], (float) gain (instance, band).getValue());
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE (sameBits (eq (instance).getFilter (ch, band).getCoefficients(), expected));
        }
    };

    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        // No rate has been set yet, so this pins down the design the constructor installs.
        SCOPED_TRACE ("as constructed, at 48 kHz");
        expectDesign (instance, 48000.0);
    }

    const double newGains[] = { 0.37, 1.5, 2.0 };
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        for (const auto& instance : instances)
        {
            SCOPED_TRACE (instance.tag);
            auto& e = eq (instance);
            prepare (e, rate, 256);
            expectDesign (instance, rate);

            // A gain change reaches the filters at the next block the effect runs.
            on (instance).setValue (true, false);
            // A copy, not a reference, so it still holds the old design once the gains have moved.
            // Treble goes from 1 to 2, so an early update would show in the comparison below.
            const auto before = e.getFilter (0, KelEQ::treble).getCoefficients();
            for (int band = 0; band < KelEQ::numBands; ++band)
                gain (instance, band).setValue (newGains[band], false);
            EXPECT_TRUE (sameBits (e.getFilter (0, KelEQ::treble).getCoefficients(), before));

            auto b = noise (256, 1);
            process (e, b);
            expectDesign (instance, rate);

            // Back to 1 for the next rate. Otherwise the second round would set gains already in
            // force, and the check that filters wait for a block would prove nothing.
            for (int band = 0; band < KelEQ::numBands; ++band)
                gain (instance, band).setValue (1.0, false);
            on (instance).setValue (false, false);
        }
    }
}

TEST_F (KelEQTest, UnitGainsLeaveTheSoundAsItWas)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        for (const auto& instance : instances)
        {
            SCOPED_TRACE (instance.tag);
            auto& e = eq (instance);
            prepare (e, rate, 512);
            on (instance).setValue (true, false);

            // The gains are left at their starting value of 1, where each shelf passes its input
            // and the mean of three equal paths is that input again. Filtering and averaging still
            // round, hence a tolerance and not a bit comparison. The 2048 frames are four times
            // the announced size.
            const auto input = noise (2048, 11);
            auto b = input;
            process (e, b);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < b.getNumSamples(); ++i)
                    ASSERT_NEAR (b.getSample (ch, i), input.getSample (ch, i), 1e-6f)
                        << "channel " << ch << " at " << i;
        }
    }
}

TEST_F (KelEQTest, SwitchedOffItLeavesEverySampleUntouched)
{
    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        auto& e = eq (instance);
        prepare (e, 44100, 512);
        // Gains far from 1, so that any filtering at all would change the samples. Being switched
        // off must leave them identical bit for bit.
        gain (instance, KelEQ::bass).setValue (2.0, false);
        gain (instance, KelEQ::treble).setValue (0.1, false);
        on (instance).setValue (false, false);

        const auto input = noise (512, 5);
        auto b = input;
        process (e, b);
        EXPECT_TRUE (sameBits (b, input));
    }
}

TEST_F (KelEQTest, ResponseStepsFromOneToTheMeanOfTheGains)
{
    // The instance is held by reference into the table above, which outlives the test. Two of the
    // cases move a single band away from 1 and so also reach the corner check further down.
    struct Case
    {
        const Instance& instance;
        double gains[KelEQ::numBands];
    };
    const Case cases[] = {
        { instances[0], { 1.0, 1.0, 2.0 } },
        { instances[0], { 0.1, 1.6, 0.5 } },
        { instances[1], { 2.0, 1.0, 1.0 } },
        { instances[1], { 1.2, 0.3, 1.9 } },
    };

    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.instance.tag);
            SCOPED_TRACE (juce::String (c.gains[0]) + " " + juce::String (c.gains[1]) + " "
                          + juce::String (c.gains[2]));
            // A fresh equaliser for each case starts without filter history. Its settings are made
            // through the registry, and the checks rely on them reaching this instance too.
            KelEQ e (registry, c.instance.chanter);
            prepare (e, rate, 4096);
            on (c.instance).setValue (true, false);
            for (int band = 0; band < KelEQ::numBands; ++band)
                gain (c.instance, band).setValue (c.gains[band], false);

            // Each shelf passes the lowest frequencies at 1 and half the rate at its gain.
            EXPECT_NEAR (amplitudeAt (e, rate, 0.0), 1.0f, 1e-4f);
            // At half the rate every shelf is fully at its gain and all three are in phase, so the
            // gains simply average: 0.1, 1.6 and 0.5 give 2.2 / 3, about 0.733.
            const float mean = (float) ((c.gains[0] + c.gains[1] + c.gains[2]) / 3.0);
            EXPECT_NEAR (amplitudeAt (e, rate, rate / 2), mean, 1e-4f);

            // With one band away from 1, at its corner: the mean of two unit
            // paths and that shelf's response there.
            for (int band = 0; band < KelEQ::numBands; ++band)
            {
                SCOPED_TRACE (band);
                double others = 0;
                for (int k = 0; k < KelEQ::numBands; ++k)
                    if (k != band)
                        others += std::abs (c.gains[k] - 1.0);
                // The exact comparison with zero works because the table's unit gains are the
                // literal 1.0. For gains 1, 1, 2 only the treble band gets here; for 0.1, 1.6, 0.5
                // none does.
                if (others == 0)
                {
                    // The tolerance is wider than for the two end frequencies because the measured
                    // amplitude is the largest sample, and samples need not fall exactly on the
                    // peak of the wave.
                    EXPECT_NEAR (amplitudeAt (e, rate, c.instance.frequency[band]),
                                 std::abs (2.0 + shelfAtCorner (c.gains[band], c.instance.q[band])) / 3.0, 1e-3);
                }
            }
        }
    }
}

TEST_F (KelEQTest, SoundsAsItsSixFiltersRunOneAfterAnother)
{
    struct Case
    {
        const Instance& instance;
        double gains[KelEQ::numBands];
    };
    const Case cases[] = {
        { instances[0], { 1.4, 0.7, 1.6 } }, // kel_bench's heavy settings
        { instances[1], { 0.6, 1.3, 0.8 } },
        { instances[0], { 0.1, 2.0, 1.0 } },
    };
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.instance.tag);
        KelEQ e (registry, c.instance.chanter);
        prepare (e, rate, blockSize);
        on (c.instance).setValue (true, false);

        // Each channel through its three shelves, then their mean.
        KelIIRFilter reference[2][KelEQ::numBands];
        for (int band = 0; band < KelEQ::numBands; ++band)
        {
            gain (c.instance, band).setValue (c.gains[band], false);
            for (auto& channel : reference)
                channel[band].setHighShelf (rate, e.getBandFrequency (band), e.getBandQ (band),
                                            (float) gain (c.instance, band).getValue());
        }

        auto actual = noise (188 * blockSize, 5); // about a second
        auto expected = actual;
        float largest = 0.0f;
        std::vector<float> bands[KelEQ::numBands];
        for (int start = 0; start < actual.getNumSamples(); start += blockSize)
        {
            e.processEffect (actual.getWritePointer (0, start), actual.getWritePointer (1, start), blockSize);
            for (int ch = 0; ch < 2; ++ch)
            {
                float* x = expected.getWritePointer (ch, start);
                for (int band = 0; band < KelEQ::numBands; ++band)
                {
                    bands[band].resize (blockSize);
                    // All three bands read the same untouched input and write to their own
                    // buffers. Only after the last one may the mean overwrite x; doing it sooner
                    // would chain the shelves instead of running them side by side.
                    reference[ch][band].processSamples (x, bands[band].data(), blockSize);
                }
                for (int i = 0; i < blockSize; ++i)
                {
                    x[i] = (bands[0][(size_t) i] + bands[1][(size_t) i] + bands[2][(size_t) i]) / 3.0f;
                    // Both buffers have finished this block by now, so this compares output with
                    // output. The largest error over both channels is kept and judged once per
                    // case, with room for a different order of float operations.
                    largest = std::max (largest, std::abs (x[i] - actual.getSample (ch, start + i)));
                }
            }
        }
        EXPECT_LE (largest, 1e-5f);
    }
}

TEST_F (KelEQTest, WritesItsElementAndReadsOnlyItsOwnTag)
{
    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        auto& e = eq (instance);
        on (instance).setValue (true, true);
        gain (instance, 0).setValue (0.25, true);
        gain (instance, 1).setValue (1.5, true);
        gain (instance, 2).setValue (2.0, true);

        // Read back from the parameters instead of reusing the literals, so the file text is
        // compared with the values actually held.
        const double saved[] = { gain (instance, 0).getValue(), gain (instance, 1).getValue(),
                                 gain (instance, 2).getValue() };

        juce::XmlElement preset ("PRESET");
        e.saveConfig (&preset);
        ASSERT_EQ (preset.getNumChildElements(), 1);
        const auto* element = preset.getChildElement (0);
        EXPECT_TRUE (element->hasTagName (instance.tag));
        ASSERT_EQ (element->getNumAttributes(), 4);
        // The order counts as well as the names, because the attributes are read by index.
        const char* names[] = { "ACTIVE", "Gain0", "Gain1", "Gain2" };
        const juce::String values[] = { "1", NumberFormatter::formatForFile (saved[0]),
                                        NumberFormatter::formatForFile (saved[1]),
                                        NumberFormatter::formatForFile (saved[2]) };
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (element->getAttributeName (i), names[i]);
            EXPECT_EQ (element->getAttributeValue (i), values[i]);
        }

        // Read back into changed settings: the saved values again.
        on (instance).setValue (false, true);
        for (int band = 0; band < KelEQ::numBands; ++band)
            gain (instance, band).setValue (1.0, true);
        // The element still belongs to the preset above, which has to stay alive during the load.
        // Equality is exact: writing a gain as text and reading it back must not shift it.
        e.loadConfig (element, 3);
        EXPECT_TRUE (on (instance).getValue());
        for (int band = 0; band < KelEQ::numBands; ++band)
            EXPECT_EQ (gain (instance, band).getValue(), saved[band]);

        // The other instance's element, or any other, changes nothing.
        for (const char* tag : { instances[0].tag, instances[1].tag, "SPREADER", "EQ" })
        {
            if (juce::String (tag) == instance.tag)
                continue;
            SCOPED_TRACE (tag);
            auto other =
                juce::parseXML (juce::String ("<") + tag + " ACTIVE=\"0\" Gain0=\"1\" Gain1=\"1\" Gain2=\"1\"/>");
            e.loadConfig (other.get(), 3);
            EXPECT_TRUE (on (instance).getValue());
            for (int band = 0; band < KelEQ::numBands; ++band)
                EXPECT_EQ (gain (instance, band).getValue(), saved[band]);
        }
        e.loadConfig (nullptr, 3);
        EXPECT_TRUE (on (instance).getValue());
    }
}

TEST_F (KelEQTest, ReadsMissingOrBadAttributesAsDefaultsAndClamps)
{
    // Expected results for a given attribute text. A missing gain reads as 1. Finite gains are
    // clamped to 0.1 to 2, so 5 becomes 2 and -3 becomes 0.1, while nan and 1e999, which is too
    // large for a double, fall back to 1. Values land on hundredths: 1.234 becomes 1.23.
    struct Case
    {
        const char* attributes;
        bool on;
        double gains[KelEQ::numBands];
    };
    const Case cases[] = {
        { "", false, { 1, 1, 1 } },
        { "ACTIVE=\"1\" Gain1=\"0.5\"", true, { 1, 0.5, 1 } },
        { "ACTIVE=\"0\" Gain0=\"5\" Gain1=\"-3\" Gain2=\"0\"", false, { 2, 0.1, 0.1 } },
        { "ACTIVE=\"\" Gain0=\"nan\" Gain1=\"1e999\" Gain2=\"1.234\"", false, { 1, 1, 1.23 } },
    };

    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        auto& e = eq (instance);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.attributes);
            // Start from the opposite switch state and a gain no case expects. An attribute that
            // was ignored, instead of being set to its default, would leave these values behind
            // and fail the check.
            on (instance).setValue (! c.on, true);
            for (int band = 0; band < KelEQ::numBands; ++band)
                gain (instance, band).setValue (1.77, true);

            auto element = juce::parseXML (juce::String ("<") + instance.tag + " " + c.attributes + "/>");
            ASSERT_NE (element, nullptr);
            e.loadConfig (element.get(), 2);
            EXPECT_EQ (on (instance).getValue(), c.on);
            for (int band = 0; band < KelEQ::numBands; ++band)
                EXPECT_NEAR (gain (instance, band).getValue(), c.gains[band], 1e-9) << bandNames[band];
        }
    }
}

TEST_F (KelEQTest, LoadingSetsSilentlyAndTheNextBlockUsesTheLoadedGains)
{
    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        auto& e = eq (instance);
        prepare (e, 44100, 256);
        // Cleared first, so that a flag found set after the load could only come from the load.
        presetModified().setValue (false, true);

        auto element = juce::parseXML (juce::String ("<") + instance.tag
                                       + " ACTIVE=\"1\" Gain0=\"0.5\" Gain1=\"1.25\" Gain2=\"1.75\"/>");
        e.loadConfig (element.get(), 2);
        EXPECT_FALSE (presetModified().getValue());

        auto b = noise (256, 2);
        // Loading changes the parameters, and this block is what carries them into the filters;
        // the coefficients are inspected only afterwards. No explicit switching on is needed, as
        // the element has ACTIVE at 1.
        process (e, b);
        for (int band = 0; band < KelEQ::numBands; ++band)
            EXPECT_TRUE (
                sameBits (e.getFilter (1, band).getCoefficients(),
                          juce::IIRCoefficients::makeHighShelf (44100, instance.frequency[band], instance.q[band],
                                                                (float) gain (instance, band).getValue())));
    }
}

TEST_F (KelEQTest, ResetKeepsItsState)
{
    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        auto& e = eq (instance);
        // Every value differs from the defaults of off and 1, so a reset that restored any of them
        // would be seen.
        on (instance).setValue (true, true);
        gain (instance, 0).setValue (0.3, true);
        gain (instance, 1).setValue (1.1, true);
        gain (instance, 2).setValue (1.9, true);

        e.resetToDefault();
        EXPECT_TRUE (on (instance).getValue());
        EXPECT_NEAR (gain (instance, 0).getValue(), 0.3, 1e-9);
        EXPECT_NEAR (gain (instance, 1).getValue(), 1.1, 1e-9);
        EXPECT_NEAR (gain (instance, 2).getValue(), 1.9, 1e-9);
    }
}

TEST_F (KelEQTest, EveryChangeMarksThePresetModified)
{
    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        // Each entry is one user-like change, run on its own below so that a parameter that fails
        // to raise the flag is not hidden by another that does.
        std::vector<std::pair<const char*, std::function<void()>>> changes {
            { "ON", [&] { on (instance).setValue (! on (instance).getValue(), false); } },
        };
        // The band is captured by value because the closures run after this loop has ended. The
        // instance may be captured by reference, as it outlives them.
        for (int band = 0; band < KelEQ::numBands; ++band)
            changes.push_back ({ bandNames[band], [&, band] {
                                    gain (instance, band).setValue (gain (instance, band).getValue() + 0.2, false);
                                } });

        for (const auto& [name, change] : changes)
        {
            SCOPED_TRACE (name);
            // Lowered before each change, since the previous one has just raised it.
            presetModified().setValue (false, true);
            change();
            EXPECT_TRUE (presetModified().getValue());
        }
    }
}

TEST_F (KelEQTest, LongBlocksAfterAShortAnnouncementMatchOneWholeBlock)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        for (const auto& instance : instances)
        {
            SCOPED_TRACE (instance.tag);
            on (instance).setValue (true, false);
            gain (instance, 0).setValue (1.6, false);
            gain (instance, 1).setValue (0.4, false);
            gain (instance, 2).setValue (1.9, false);

            // Two equalisers with the same settings that differ only in the announced block size.
            // Both live through all three blocks, so their filter histories must stay equal too.
            KelEQ announcedSmall (registry, instance.chanter), announcedLarge (registry, instance.chanter);
            prepare (announcedSmall, rate, 256);
            prepare (announcedLarge, rate, 4096);

            // Blocks up to the engine's largest, and one past twice the announcement.
            for (const int n : { 4096, 513, 4096 })
            {
                const auto input = noise (n, n);
                auto small = input, large = input;
                process (announcedSmall, small);
                process (announcedLarge, large);
                ASSERT_TRUE (sameBits (small, large)) << n << " frames";
            }
        }
    }
}

TEST_F (KelEQTest, ANonFiniteBlockComesOutSilentAndLeavesNothingBehind)
{
    for (const auto& instance : instances)
    {
        SCOPED_TRACE (instance.tag);
        on (instance).setValue (true, false);
        gain (instance, 2).setValue (1.5, false);
        KelEQ e (registry, instance.chanter);
        prepare (e, 48000, 512);

        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            auto b = noise (512, 4);
            // One bad sample, in the right channel only and well inside the block. Both channels
            // must still come out silent over all 512 frames, including those before it.
            b.setSample (1, 100, bad);
            process (e, b);
            EXPECT_EQ (b.getMagnitude (0, 0, 512), 0.0f);
            EXPECT_EQ (b.getMagnitude (1, 0, 512), 0.0f);

            // The next block sounds as from a fresh start.
            auto after = noise (512, 6), expected = after;
            process (e, after);
            // Built anew for each bad value, so it has no history. Bit equality with it shows that
            // the other instance kept nothing from the bad block in either channel.
            KelEQ reference (registry, instance.chanter);
            prepare (reference, 48000, 512);
            process (reference, expected);
            EXPECT_TRUE (sameBits (after, expected));
        }
    }
}
