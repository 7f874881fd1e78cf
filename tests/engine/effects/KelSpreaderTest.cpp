/*
 * Runs a KelSpreader on noise and sines and checks its filter design, its sound, its preset
 * element and the preset-modified flag. The fixture owns a registry and one spreader; tests set
 * the shelf gain and the switch through the registry, and the filters take a new gain on
 * preparation or at the next block that runs with the effect on. Where filter memory from earlier
 * blocks would disturb a comparison, further spreaders are built on the same registry and follow
 * the same two parameters. Rate and block size are set before the first block.
 */
#include "engine/effects/KelSpreader.h"
#include "EffectTestSupport.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/NumberFormatter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

using kel::test::sameBits;

namespace
{
constexpr double rates[] = { 44100.0, 48000.0 };

// A mono frame draws one random number and a stereo frame two, so the same seed gives different
// left channels in the two modes. Samples stay within 0.8 of zero.
juce::AudioBuffer<float> noise (int numSamples, juce::int64 seed, bool mono = false)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = 0.8f * (2.0f * random.nextFloat() - 1.0f);
        b.setSample (0, i, x);
        b.setSample (1, i, mono ? x : 0.8f * (2.0f * random.nextFloat() - 1.0f));
    }
    return b;
}

juce::AudioBuffer<float> monoSine (int numSamples, double rate, double frequency)
{
    juce::AudioBuffer<float> b (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        // Amplitude 0.5 on both sides makes the channel sum a sine of amplitude 1, the reference
        // for the thresholds on spreading.
        const auto x = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency / rate * i);
        b.setSample (0, i, x);
        b.setSample (1, i, x);
    }
    return b;
}

class KelSpreaderTest : public ::testing::Test
{
protected:
    KelDoubleParameter& volume() { return *registry.findParameterAs<KelDoubleParameter> ("SPREAD_VOLUME"); }
    KelBoolParameter& on() { return *registry.findParameterAs<KelBoolParameter> ("SPREAD_ON"); }
    KelBoolParameter& presetModified() { return *registry.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED"); }

    static void prepare (KelSpreader& s, double rate, int blockSize)
    {
        s.setSampleRate (rate);
        s.setNumSamplePerBloc (blockSize);
    }

    static void process (KelSpreader& s, juce::AudioBuffer<float>& b)
    {
        s.processEffect (b.getWritePointer (0), b.getWritePointer (1), b.getNumSamples());
    }

    // Both channels must hold the same design, bit for bit, as JUCE's own high shelf for the
    // band's frequency and Q. The gain is a float because that is what the design takes; a double
    // such as 1.3 is rounded first.
    void expectDesign (double rate, float gain)
    {
        for (int band = 0; band < KelSpreader::numBands; ++band)
        {
            SCOPED_TRACE (band);
            const auto expected = juce::IIRCoefficients::makeHighShelf (rate, spreader.getBandFrequency (band),
                                                                        spreader.getBandQ (band), gain);
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE (sameBits (spreader.getFilter (ch, band).getCoefficients(), expected));
        }
    }

    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    // Declared before spreader, which is constructed on it and must be destroyed first.
    KelParameterManager registry { false };
    KelSpreader spreader { registry };
};
} // namespace

TEST_F (KelSpreaderTest, BandsSpanThreeHundredToFourThousandHertz)
{
    // The centres are evenly spaced in pitch: neighbours differ by (4000 / 300)^(1/8), about
    // 1.382. The first lies half a step above 300, at 300 * sqrt(1.382) = 352.7, and the last half
    // a step below 4000.
    const double centres[] = { 352.72, 487.58, 674.01, 931.71, 1287.95, 1780.40, 2461.13, 3402.13 };
    double span = 0;
    for (int band = 0; band < KelSpreader::numBands; ++band)
    {
        SCOPED_TRACE (band);
        EXPECT_NEAR (spreader.getBandFrequency (band), centres[band], 0.005);
        EXPECT_NEAR (spreader.getBandQ (band), 1.5375, 5e-4);
        span += spreader.getBandWidth (band);
    }
    EXPECT_NEAR (span, 4000.0 - 300.0, 1e-6);

    EXPECT_EQ (on().getParameterOwner(), &spreader);
    EXPECT_EQ (volume().getParameterOwner(), &spreader);
    // A design needs the sample rate, so before preparation the filters hold no coefficients.
    for (int band = 0; band < KelSpreader::numBands; ++band)
        EXPECT_FALSE (spreader.getFilter (0, band).hasCoefficients());
}

TEST_F (KelSpreaderTest, InstalledCoefficientsAreJuceHighShelves)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        volume().setValue (1.3, false);
        on().setValue (false, false);
        prepare (spreader, rate, 256);
        // Preparing installs the design even while the effect is off.
        expectDesign (rate, 1.3f);

        // A new gain reaches the filters at the next block the effect runs.
        on().setValue (true, false);
        volume().setValue (1.6, false);
        expectDesign (rate, 1.3f);
        auto b = noise (256, 1);
        process (spreader, b);
        expectDesign (rate, 1.6f);

        volume().setValue (1.0, false);
        process (spreader, b);
        expectDesign (rate, 1.0f);
    }
}

TEST_F (KelSpreaderTest, UnitGainLeavesTheSoundAsItWas)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        prepare (spreader, rate, 512);
        volume().setValue (1.0, false);
        on().setValue (true, false);

        const auto input = noise (2048, 12);
        auto b = input;
        process (spreader, b);
        // The filters still run at gain 1, where a high shelf is flat. Rounding inside them is why
        // this is a tolerance and not equality.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                ASSERT_NEAR (b.getSample (ch, i), input.getSample (ch, i), 1e-5f) << "channel " << ch << " at " << i;
    }
}

TEST_F (KelSpreaderTest, SwitchedOffItLeavesEverySampleUntouched)
{
    prepare (spreader, 44100, 512);
    volume().setValue (1.6, false);
    on().setValue (false, false);

    const auto input = noise (512, 5);
    auto b = input;
    process (spreader, b);
    // Gain 1.6 would alter the sound clearly, so identical bits show that the switch bypasses the
    // filters.
    EXPECT_TRUE (sameBits (b, input));
}

TEST_F (KelSpreaderTest, SpreadsAMonoInputAndKeepsTheChannelSum)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        for (const double gain : { 1.3, 1.6 })
        {
            SCOPED_TRACE (gain);
            KelSpreader s (registry);
            prepare (s, rate, 1024);
            volume().setValue (gain, false);
            on().setValue (true, false);

            const auto input = noise (8192, 21, true);
            auto b = input;
            process (s, b);
            // What a band adds to one channel it takes from the other, so the sum stays that of
            // the input, apart from rounding.
            for (int i = 0; i < b.getNumSamples(); ++i)
                ASSERT_NEAR (b.getSample (0, i) + b.getSample (1, i), input.getSample (0, i) + input.getSample (1, i),
                             2e-5f)
                    << i;

            // Inside the bands the channels part; far below and above them they stay together.
            struct Tone
            {
                double frequency;
                bool spread;
            };
            for (const auto& tone : { Tone { 20, false }, Tone { 600, true }, Tone { 1500, true }, Tone { 2900, true },
                                      Tone { 20000, false } })
            {
                SCOPED_TRACE (tone.frequency);
                // A new spreader for each tone, so the filters hold nothing from the noise or the
                // previous tone.
                KelSpreader t (registry);
                prepare (t, rate, 1024);
                auto sine = monoSine (16384, rate, tone.frequency);
                process (t, sine);
                float difference = 0;
                // The first half is skipped to let the filters settle. At gain 1.6 a tone inside
                // the bands must part the channels by more than 0.25 * 0.6 = 0.15, and one outside
                // by less than 0.03; at 1.3 the limits are 0.075 and 0.015.
                for (int i = 8192; i < sine.getNumSamples(); ++i)
                    difference = juce::jmax (difference, std::abs (sine.getSample (0, i) - sine.getSample (1, i)));
                // Relative to the input's channel sum, amplitude 1.
                if (tone.spread)
                    EXPECT_GT (difference, 0.25f * (float) (gain - 1.0));
                else
                    EXPECT_LT (difference, 0.05f * (float) (gain - 1.0));
            }
        }
    }
}

TEST_F (KelSpreaderTest, WritesItsElementAndReadsOnlyItsOwnTag)
{
    on().setValue (true, true);
    volume().setValue (1.45, true);
    // Read back rather than taken as 1.45, so the comparisons use the value the parameter really
    // holds.
    const double saved = volume().getValue();

    juce::XmlElement preset ("PRESET");
    spreader.saveConfig (&preset);
    ASSERT_EQ (preset.getNumChildElements(), 1);
    const auto* element = preset.getChildElement (0);
    EXPECT_TRUE (element->hasTagName ("SPREADER"));
    ASSERT_EQ (element->getNumAttributes(), 2);
    EXPECT_EQ (element->getAttributeName (0), "ACTIVE");
    EXPECT_EQ (element->getAttributeValue (0), "1");
    EXPECT_EQ (element->getAttributeName (1), "GAIN");
    EXPECT_EQ (element->getAttributeValue (1), NumberFormatter::formatForFile (saved));

    // Moved away from the saved state, so the load has to restore both values.
    on().setValue (false, true);
    volume().setValue (1.0, true);
    spreader.loadConfig (element, 3);
    EXPECT_TRUE (on().getValue());
    EXPECT_EQ (volume().getValue(), saved);

    // These elements would switch the effect off and set gain 1 if they were taken. The near miss
    // SPREAD shows that the whole tag has to match.
    for (const char* tag : { "EQ_CHANTER", "EQ_DRONE", "SPREAD", "FLANGER" })
    {
        SCOPED_TRACE (tag);
        auto other = juce::parseXML (juce::String ("<") + tag + " ACTIVE=\"0\" GAIN=\"1\"/>");
        spreader.loadConfig (other.get(), 3);
        EXPECT_TRUE (on().getValue());
        EXPECT_EQ (volume().getValue(), saved);
    }
    spreader.loadConfig (nullptr, 3);
    EXPECT_TRUE (on().getValue());
}

TEST_F (KelSpreaderTest, ReadsMissingOrBadAttributesAsDefaultsAndClamps)
{
    struct Case
    {
        const char* attributes;
        bool on;
        double gain;
    };
    // Finite gains are clamped to 1.0 to 1.6, so 5 becomes 1.6 and -2 becomes 1.0. Values that are
    // not finite get the default instead: -1e999 overflows to minus infinity, yet loads as 1.3 and
    // not as the lower limit.
    const Case cases[] = {
        { "", false, 1.3 },
        { "ACTIVE=\"1\"", true, 1.3 },
        { "GAIN=\"1.12\"", false, 1.12 },
        { "ACTIVE=\"0\" GAIN=\"5\"", false, 1.6 },
        { "ACTIVE=\"1\" GAIN=\"-2\"", true, 1.0 },
        { "ACTIVE=\"1\" GAIN=\"nan\"", true, 1.3 },
        { "ACTIVE=\"1\" GAIN=\"-1e999\"", true, 1.3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // Starts from the opposite switch state and from a gain no case expects, so doing nothing
        // cannot pass.
        on().setValue (! c.on, true);
        volume().setValue (1.55, true);
        auto element = juce::parseXML (juce::String ("<SPREADER ") + c.attributes + "/>");
        ASSERT_NE (element, nullptr);
        spreader.loadConfig (element.get(), 2);
        EXPECT_EQ (on().getValue(), c.on);
        EXPECT_NEAR (volume().getValue(), c.gain, 1e-9);
    }
}

TEST_F (KelSpreaderTest, LoadingSetsSilentlyAndTheNextBlockUsesTheLoadedGain)
{
    prepare (spreader, 48000, 256);
    presetModified().setValue (false, true);

    auto element = juce::parseXML ("<SPREADER ACTIVE=\"1\" GAIN=\"1.5\"/>");
    spreader.loadConfig (element.get(), 2);
    EXPECT_FALSE (presetModified().getValue());

    auto b = noise (256, 2);
    process (spreader, b);
    // Loading does not raise the modified flag, but the new gain must still be noticed when the
    // block is processed.
    expectDesign (48000, (float) volume().getValue());
}

TEST_F (KelSpreaderTest, ResetReturnsToTheDefaultsAndTellsItsOwner)
{
    on().setValue (true, true);
    volume().setValue (1.5, true);
    presetModified().setValue (false, true);

    // Unlike a load, a reset counts as a change and marks the preset.
    spreader.resetToDefault();
    EXPECT_FALSE (on().getValue());
    EXPECT_EQ (volume().getValue(), volume().getDefaultValue());
    EXPECT_NEAR (volume().getValue(), 1.3, 1e-9);
    EXPECT_TRUE (presetModified().getValue());
}

TEST_F (KelSpreaderTest, EveryChangeMarksThePresetModified)
{
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "SPREAD_ON", [&] { on().setValue (! on().getValue(), false); } },
        { "SPREAD_VOLUME", [&] { volume().setValue (volume().getValue() == 1.0 ? 1.2 : 1.0, false); } },
    };
    // The second round covers the way back: the switch goes on and then off, the gain from 1.3 to
    // 1.0 and then to 1.2. Each step differs from the current value, so it is a real change.
    for (int round = 0; round < 2; ++round)
    {
        for (const auto& [name, change] : changes)
        {
            SCOPED_TRACE (name);
            presetModified().setValue (false, true);
            change();
            EXPECT_TRUE (presetModified().getValue());
        }
    }
}

TEST_F (KelSpreaderTest, LongBlocksAfterAShortAnnouncementMatchOneWholeBlock)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        on().setValue (true, false);
        volume().setValue (1.6, false);

        KelSpreader announcedSmall (registry), announcedLarge (registry);
        prepare (announcedSmall, rate, 256);
        prepare (announcedLarge, rate, 4096);

        // Blocks up to the engine's largest, and one past twice the announcement.
        for (const int n : { 4096, 513, 4096 })
        {
            // 513 is 2 * 256 + 1, which leaves a single frame after two full parts. Both spreaders
            // keep running across the three blocks, so filter memory lost at a cut would also show
            // in later ones.
            const auto input = noise (n, n);
            auto small = input, large = input;
            process (announcedSmall, small);
            process (announcedLarge, large);
            ASSERT_TRUE (sameBits (small, large)) << n << " frames";
        }
    }
}

TEST_F (KelSpreaderTest, ANonFiniteBlockComesOutSilentAndLeavesNothingBehind)
{
    on().setValue (true, false);
    volume().setValue (1.4, false);
    KelSpreader s (registry);
    prepare (s, 44100, 512);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
    {
        auto b = noise (512, 4);
        // One bad sample on the left must mute both channels for the whole block.
        b.setSample (0, 300, bad);
        process (s, b);
        EXPECT_EQ (b.getMagnitude (0, 0, 512), 0.0f);
        EXPECT_EQ (b.getMagnitude (1, 0, 512), 0.0f);

        // The next block sounds as from a fresh start.
        auto after = noise (512, 6), expected = after;
        process (s, after);
        // A newly prepared spreader has empty filter memory. Equal bits therefore show that
        // nothing of the bad block, or of the sound before it, was kept.
        KelSpreader reference (registry);
        prepare (reference, 44100, 512);
        process (reference, expected);
        EXPECT_TRUE (sameBits (after, expected));
    }
}
