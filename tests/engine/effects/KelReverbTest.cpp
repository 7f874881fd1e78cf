/*
 * Drives a KelReverb through its registry parameters and plain float arrays, then checks the
 * samples, the coefficients its model derives and the XML it writes. A Rig owns the registry and
 * the reverb; a test sets parameters, renders a signal in blocks and reads the result back,
 * because a setting reaches the model when a block is processed. Sound is judged against
 * closed-form values for an impulse, or against FrameByFrameReverb, which copies the settings of
 * an ExtReverb and computes the same output the slow way. The later tests load and save preset
 * elements and watch the preset-modified flag.
 */
#include "engine/effects/KelReverb.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "engine/effects/EffectCrossfade.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <memory>
#include <vector>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0 };
// The model scales left plus right by this before the delay lines. A unit impulse therefore first
// comes back as 0.015 times a wet factor, which is what the impulse tests expect.
constexpr float inputGain = 0.015f;

// Both channels start at zero and have the same length. render relies on that: it loops over the
// size of left and uses the same offset in right.
struct Stereo
{
    std::vector<float> left, right;

    explicit Stereo (size_t frames) : left (frames, 0.0f), right (frames, 0.0f) {}
};

// A repeatable noise, different on each channel.
Stereo noise (size_t frames)
{
    Stereo s (frames);
    // The fixed seed makes repeated calls return the same samples, so runs can be compared
    // exactly. nextFloat lies in [0, 1), which puts the samples in [-1, 1).
    juce::Random random (7);
    for (size_t i = 0; i < frames; ++i)
    {
        s.left[i] = random.nextFloat() * 2.0f - 1.0f;
        s.right[i] = random.nextFloat() * 2.0f - 1.0f;
    }
    return s;
}

// A reverb on a registry of its own, prepared as the engine prepares it.
struct Rig
{
    // The announced size is what the reverb is told, not a limit on render. Several tests keep the
    // default 256 and then render 512 or 4096 frames at once, so the reverb has to cope with
    // longer blocks.
    Rig (bool isChanter, double rate, int announced = 256) : chanter (isChanter), reverb (registry, isChanter)
    {
        reverb.setSampleRate (rate);
        reverb.setNumSamplePerBloc (announced);
    }

    // Builds the name from the instance's prefix and the suffix, so one test body serves chanter
    // and drone. A failed lookup throws with the full name, which fails the test readably instead
    // of dereferencing null.
    template <typename Kind> Kind& param (const juce::String& suffix)
    {
        const auto name = juce::String (chanter ? "REV_CHT_" : "REV_DRO_") + suffix;
        auto* p = registry.findParameterAs<Kind> (name);
        if (p == nullptr)
            throw std::runtime_error (name.toStdString());
        return *p;
    }

    KelBoolParameter& on() { return param<KelBoolParameter> ("ON"); }
    KelDoubleParameter& quantity() { return param<KelDoubleParameter> ("QTY"); }
    KelDoubleParameter& size() { return param<KelDoubleParameter> ("SIZE"); }
    KelDoubleParameter& width() { return param<KelDoubleParameter> ("WIDTH"); }
    KelStringEnumParameter& list() { return param<KelStringEnumParameter> ("LIST"); }
    // The flag belongs to the whole preset and has no instance prefix, so it cannot go through
    // param.
    KelBoolParameter& modified() { return *registry.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED"); }

    // Processes the signal in place, in blocks of the given size.
    void render (Stereo& s, int blockSize)
    {
        for (size_t done = 0; done < s.left.size();)
        {
            // The last block is shorter when the size does not divide the length: 1200 frames in
            // blocks of 512 give 512, 512 and 176.
            const int n = (int) std::min<size_t> ((size_t) blockSize, s.left.size() - done);
            reverb.processEffect (s.left.data() + done, s.right.data() + done, n);
            done += (size_t) n;
        }
    }

    // The assertion returns from load alone. If the text does not parse, the calling test carries
    // on with nothing loaded.
    void load (const juce::String& text, int version)
    {
        const auto e = juce::parseXML (text);
        ASSERT_NE (e, nullptr) << text;
        reverb.loadConfig (e.get(), version);
    }

    // Returns a copy because the element belongs to the local preset and dies with it. The count
    // is checked with EXPECT, since ASSERT cannot be used in a function that returns a value; a
    // wrong count gives null.
    std::unique_ptr<juce::XmlElement> save() const
    {
        juce::XmlElement preset ("PRESET");
        reverb.saveConfig (&preset);
        EXPECT_EQ (preset.getNumChildElements(), 1);
        return preset.getNumChildElements() == 1 ? std::make_unique<juce::XmlElement> (*preset.getChildElement (0))
                                                 : nullptr;
    }

    const bool chanter;
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    // Must stay declared before reverb, which is constructed on it. The order also means the
    // reverb is destroyed while the registry still exists.
    KelParameterManager registry { false };
    KelReverb reverb;
};

// Item ids are not positions, so the key is found by matching ids. When no item matches, as with
// the -1 left by an unknown room, the result is an empty string.
juce::String selectedKey (const KelStringEnumParameter& list)
{
    for (int i = 0; i < list.getNumItems(); ++i)
        if (list.getItemId (i) == list.getSelectedId())
            return list.getItemKey (i);
    return {};
}

// Each attribute as name=value, numbers read back as numbers.
juce::StringArray attributesOf (const juce::XmlElement& e)
{
    juce::StringArray names;
    // Going through a double makes the comparison independent of the digits in the file: "0.50"
    // and "0.5" both become 0.5. Text that is not a number would read as 0, so this suits numeric
    // attributes.
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i) + "=" + juce::String (e.getAttributeValue (i).getDoubleValue()));
    return names;
}

// Only the left channel carries the pulse. The right channel still answers, because the model
// feeds the cells of both channels from their sum. At least one frame is required.
Stereo impulse (size_t frames)
{
    Stereo s (frames);
    s.left[0] = 1.0f;
    return s;
}
// The model one frame at a time through every cell, each read testing for
// the end of its line: what the block form must sound like.
class FrameByFrameReverb
{
public:
    // The settings are read once, here. The model must be fully set up before this is built, as
    // later changes to it are not followed.
    explicit FrameByFrameReverb (const ExtReverb& settings)
        : gain (settings.getgain()), feedback (settings.getroomsize1()), damp1 (settings.getdamp1()),
          damp2 (1.0f - damp1), wet1 (settings.getwet1()), wet2 (settings.getwet2()), dry (settings.getdry())
    {
        // Lines of the right channel are stereoSpread samples longer, 1139 against 1116 for the
        // first comb. The same input thus returns at different times left and right.
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < ExtReverb::numCombs; ++i)
                combs[ch][i].line.assign ((size_t) (ExtReverb::combLengths[i] + ch * ExtReverb::stereoSpread), 0.0f);
            for (int i = 0; i < ExtReverb::numAllpasses; ++i)
                allpasses[ch][i].line.assign ((size_t) (ExtReverb::allpassLengths[i] + ch * ExtReverb::stereoSpread),
                                              0.0f);
        }
    }

    // Works in place. The combs run side by side on the scaled sum of the inputs and their outputs
    // are added; the allpasses then run one after another on that total.
    void process (float* left, float* right, int numSamples)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const float input = (left[n] + right[n]) * gain;
            float out[2] = { 0.0f, 0.0f };
            for (int i = 0; i < ExtReverb::numCombs; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& c = combs[ch][i];
                    // The slot at index holds what was written one full line ago, so it is read
                    // before it is overwritten. The delayed value passes a one-pole low-pass,
                    // whose weights damp1 and damp2 add up to 1, and returns to the line scaled by
                    // feedback. Each repeat is therefore duller and, with feedback below 1,
                    // weaker.
                    const float output = flush (c.line[c.index]);
                    c.store = flush (output * damp2 + c.store * damp1);
                    c.line[c.index] = input + c.store * feedback;
                    if (++c.index >= c.line.size())
                        c.index = 0;
                    out[ch] += output;
                }
            }
            for (int i = 0; i < ExtReverb::numAllpasses; ++i)
            {
                for (int ch = 0; ch < 2; ++ch)
                {
                    auto& a = allpasses[ch][i];
                    // The line takes the stage's input plus half of the delayed value, and the
                    // output is the delayed value minus that input. out[ch] must be stored before
                    // it is replaced, or the line would receive the output instead.
                    const float bufout = flush (a.line[a.index]);
                    a.line[a.index] = out[ch] + bufout * allpassFeedback;
                    if (++a.index >= a.line.size())
                        a.index = 0;
                    out[ch] = bufout - out[ch];
                }
            }
            // Saved first because the next two lines overwrite the input samples.
            const float dryL = left[n] * dry, dryR = right[n] * dry;
            left[n] = dryL + (out[0] * wet1 + out[1] * wet2);
            right[n] = dryR + (out[1] * wet1 + out[0] * wet2);
        }
    }

private:
    static constexpr float allpassFeedback = 0.5f;

    // An exponent field of zero means zero or a subnormal number, and both become 0. A decaying
    // tail then ends in true silence and avoids slow subnormal arithmetic. Infinity and NaN have
    // exponent bits set and pass through. memcpy reads the bits without breaking the aliasing
    // rules.
    static float flush (float x)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return (bits & 0x7f800000u) == 0 ? 0.0f : x;
    }

    struct Cell
    {
        std::vector<float> line;
        size_t index = 0;
        // The low-pass memory of a comb. Allpasses leave it at 0.
        float store = 0.0f;
    };

    // Members are initialised in this order, and damp2 is computed from damp1, so damp1 has to
    // come first.
    const float gain, feedback, damp1, damp2, wet1, wet2, dry;
    Cell combs[2][ExtReverb::numCombs], allpasses[2][ExtReverb::numAllpasses];
};
} // namespace

TEST (KelReverb, QuantityZeroIsTheIdentityAndOffLeavesTheSamplesUntouched)
{
    for (const double rate : rates)
    {
        for (const bool chanter : { true, false })
        {
            SCOPED_TRACE (juce::String (rate) + (chanter ? " chanter" : " drone"));
            Rig rig (chanter, rate);
            // 8192 frames run well past the first line's 1116, so the cells do produce sound
            // during the test. At quantity 0 the dry factor is 1 and the wet factors are 0, which
            // must cancel that sound exactly.
            const auto input = noise (8192);

            // Off: untouched, whatever the settings.
            rig.quantity().setValue (0.6, false);
            auto off = input;
            rig.render (off, 512);
            EXPECT_EQ (off.left, input.left);
            EXPECT_EQ (off.right, input.right);

            // On at quantity 0: the dry signal exactly, while the lines fill.
            rig.on().setValue (true, false);
            rig.quantity().setValue (0.0, false);
            auto identity = input;
            rig.render (identity, 512);
            EXPECT_EQ (identity.left, input.left);
            EXPECT_EQ (identity.right, input.right);
        }
    }
}

TEST (KelReverb, FirstWetSamplesComeFromTheShortestCellsOfEachChannel)
{
    // The cells' lengths are samples, whatever the rate.
    const int firstLeft = ExtReverb::combLengths[0];
    const int firstRight = firstLeft + ExtReverb::stereoSpread;
    // Pins the lengths as literals, since other tests here use 1116 as a plain number.
    ASSERT_EQ (firstLeft, 1116);
    ASSERT_EQ (firstRight, 1139);

    for (const double rate : rates)
    {
        for (const bool chanter : { true, false })
        {
            SCOPED_TRACE (juce::String (rate) + (chanter ? " chanter" : " drone"));
            Rig rig (chanter, rate);
            rig.on().setValue (true, false);
            // With quantity 0.5 and width 1, wet1 is 0.5 * (0.5 + 0.5) = 0.5 and wet2 is 0. The
            // first echo should therefore be 0.5 * 0.015 = 0.0075 on either side.
            rig.quantity().setValue (0.5, false);
            rig.width().setValue (1.0, false); // no cross-mix
            auto s = impulse (2048);
            rig.render (s, 256);

            EXPECT_FLOAT_EQ (s.left[0], 0.5f); // the dry part
            // Starts at 1 because frame 0 holds the dry pulse. The right channel has no dry part,
            // so its loop starts at 0.
            for (int i = 1; i < firstLeft; ++i)
                ASSERT_EQ (s.left[(size_t) i], 0.0f) << i;
            for (int i = 0; i < firstRight; ++i)
                ASSERT_EQ (s.right[(size_t) i], 0.0f) << i;
            // Four allpasses each pass the negated input at once: the sign comes back.
            EXPECT_FLOAT_EQ (s.left[(size_t) firstLeft], 0.5f * inputGain);
            EXPECT_FLOAT_EQ (s.right[(size_t) firstRight], 0.5f * inputGain);
        }
    }
}

TEST (KelReverb, WidthCrossMixesTheChannels)
{
    const struct
    {
        double width;
        double quantity;
    } cases[] = { { 1.0, 0.5 }, { 0.0, 0.5 }, { 2.04, 0.37 }, { 2.5, 1.0 }, { 0.7, 0.2 } };

    const size_t firstLeft = 1116;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        Rig rig (false, 48000.0);
        rig.on().setValue (true, false);
        rig.quantity().setValue (c.quantity, false);
        rig.width().setValue (c.width, false);
        auto s = impulse (1200);
        rig.render (s, 512);

        // For width 2.04 and quantity 0.37 this gives wet1 = 0.37 * 1.52 = 0.5624 and wet2 = 0.37
        // * -0.52 = -0.1924. Width 0 at quantity 0.5 makes both 0.25, so the wet sound is the same
        // on both sides; a width above 1 turns wet2 negative.
        const double wet1 = c.quantity * (c.width / 2 + 0.5);
        const double wet2 = c.quantity * (1 - c.width) / 2;
        EXPECT_NEAR (rig.reverb.getModel().getwet1(), wet1, 1e-6);
        EXPECT_NEAR (rig.reverb.getModel().getwet2(), wet2, 1e-6);
        // Only the left cells have answered yet: the right channel hears them through wet2.
        EXPECT_NEAR (s.left[firstLeft], wet1 * inputGain, 1e-8);
        EXPECT_NEAR (s.right[firstLeft], wet2 * inputGain, 1e-8);
    }

    // "_rvb_bumblebee" subtracts the opposite channel.
    Rig rig (false, 44100.0);
    rig.on().setValue (true, false);
    rig.list().setSelectedId (3, false);
    Stereo s (64);
    // The input is silence. A block is rendered because the room's values reach the model only
    // then.
    rig.render (s, 64);
    EXPECT_NEAR (rig.reverb.getModel().getwet2(), -0.52 * 0.37, 1e-6);
}

TEST (KelReverb, SettingsReachTheModelAtTheNextBlock)
{
    Rig rig (true, 44100.0);
    rig.on().setValue (true, false);
    const struct
    {
        double size, quantity;
    } cases[] = { { 0.0, 0.0 }, { 0.5, 0.3 }, { 1.0, 1.0 }, { 0.7, 0.85 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.size);
        rig.size().setValue (c.size, false);
        rig.quantity().setValue (c.quantity, false);
        Stereo s (16);
        rig.render (s, 16);
        const auto& model = rig.reverb.getModel();
        // Sizes 0 to 1 map to a feedback of 0.7 to 0.98, and 0.5 gives 0.84. Staying below 1 is
        // what lets the tail die away. Damping and input gain do not move with these parameters.
        EXPECT_FLOAT_EQ (model.getroomsize1(), (float) c.size * 0.28f + 0.7f);
        EXPECT_FLOAT_EQ (model.getdamp1(), 0.2f);
        EXPECT_FLOAT_EQ (model.getgain(), inputGain);
        EXPECT_FLOAT_EQ (model.getdry(), 1.0f - (float) c.quantity);
    }
}

TEST (KelReverb, OffFadesOutAndOnAgainStartsFromSilentLines)
{
    Rig rig (true, 44100.0);
    rig.on().setValue (true, false);
    // Quantity 1 removes the dry part and width 1 makes wet1 exactly 1, so an unfaded first echo
    // would equal inputGain. The comparison after the switch depends on both.
    rig.quantity().setValue (1.0, false);
    rig.width().setValue (1.0, false);
    auto s = impulse (1000);
    rig.render (s, 500);

    // The impulse reaches the 1116-sample cell 116 frames after the switch,
    // inside the fade: heard, softer; after the fade, nothing.
    rig.on().setValue (false, false);
    Stereo silent (4000);
    rig.render (silent, 500);
    EXPECT_GT (silent.left[116], 0.0f);
    EXPECT_LT (silent.left[116], inputGain);
    // Silence is required from the end of the fade onwards. The 4000 frames give the pulse time to
    // come round the 1116-sample line again, should it still be running.
    const auto fade = (size_t) std::round (EffectCrossfade::fadeSeconds * 44100.0);
    for (size_t i = fade; i < silent.left.size(); ++i)
        ASSERT_EQ (silent.left[i], 0.0f) << i;

    // Switched on again: no ghost of the old tail.
    rig.on().setValue (true, false);
    // Silent input, longer than the first line on either side, so leftovers in those lines would
    // have time to come out.
    Stereo tail (4000);
    rig.render (tail, 500);
    for (size_t i = 0; i < tail.left.size(); ++i)
    {
        ASSERT_EQ (tail.left[i], 0.0f) << i;
        ASSERT_EQ (tail.right[i], 0.0f) << i;
    }
}

TEST (KelReverb, NonFiniteOutputSilencesTheBlockAndEmptiesTheLines)
{
    Rig rig (false, 48000.0);
    rig.on().setValue (true, false);
    rig.quantity().setValue (0.5, false);
    auto loud = noise (4096);
    rig.render (loud, 512);

    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        auto poisoned = noise (512);
        // Within this block the bad value appears on the right, through the dry part; by way of
        // the cells it would need 1116 frames or more to reach the left. Zeros on both sides, also
        // before frame 100, show that the whole block is muted.
        poisoned.right[100] = bad;
        rig.render (poisoned, 512);
        for (size_t i = 0; i < 512; ++i)
        {
            ASSERT_EQ (poisoned.left[i], 0.0f) << i;
            ASSERT_EQ (poisoned.right[i], 0.0f) << i;
        }

        // Nothing rings on afterwards.
        Stereo after (4096);
        // A bad value kept in a line would come out more than 1000 frames later, so the silence
        // has to be watched for several blocks. The second round of the loop also starts from
        // these emptied lines.
        rig.render (after, 512);
        for (size_t i = 0; i < after.left.size(); ++i)
        {
            ASSERT_EQ (after.left[i], 0.0f) << i;
            ASSERT_EQ (after.right[i], 0.0f) << i;
        }
    }
}

TEST (KelReverb, ABlockOf4096AfterA256AnnouncementSoundsAsSmallBlocksDo)
{
    Rig whole (true, 44100.0, 256), pieces (true, 44100.0, 256);
    for (auto* rig : { &whole, &pieces })
    {
        rig->on().setValue (true, false);
        rig->quantity().setValue (0.6, false);
    }
    // The long blocks are sixteen times the announced size. Equality is exact, so cutting a block
    // into parts must hand the line contents and positions on unchanged.
    auto a = noise (4 * 4096), b = a;
    whole.render (a, 4096);
    pieces.render (b, 256);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (KelReverb, TheModelsBlocksSoundAsOneFrameAtATime)
{
    struct Case
    {
        float size, width, wet;
        int block, stride;
    };
    const Case cases[] = {
        { 0.17f, 0.91f, 0.27f, 256, 1 }, // the factory's concert room
        { 0.87f, 1.6f, 0.53f, 100, 1 }, // in space, blocks not a power of two
        { 1.0f, 0.0f, 1.0f, 4096, 1 }, // the longest tail, no width, all wet
        { 0.42f, 2.04f, 0.5f, 333, 2 }, // interleaved frames
        { 0.33f, 0.81f, 0.2f, 1, 1 }, // a frame at a time
    };

    const auto input = noise (48000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.size) + " " + juce::String (c.width) + " " + juce::String (c.wet) + " block "
                      + juce::String (c.block) + " stride " + juce::String (c.stride));
        auto model = std::make_unique<ExtReverb>();
        model->setroomsize (c.size);
        model->setwidth (c.width);
        model->setdry (1.0f - c.wet);
        model->setwet (c.wet);
        FrameByFrameReverb reference (*model);

        auto expected = input;
        reference.process (expected.left.data(), expected.right.data(), (int) input.left.size());

        // Both channels in one array when the stride is 2: left, right, left...
        const auto frames = input.left.size();
        // With stride 1 the right channel fills the second half of the array. With stride 2 it
        // sits one float after the left, and only the first half of the array is used.
        std::vector<float> out (frames * (size_t) c.stride * 2, 0.0f);
        float* left = out.data();
        float* right = c.stride == 1 ? out.data() + frames : out.data() + 1;
        for (size_t i = 0; i < frames; ++i)
        {
            left[i * (size_t) c.stride] = input.left[i];
            right[i * (size_t) c.stride] = input.right[i];
        }
        for (size_t done = 0; done < frames;)
        {
            const auto n = std::min<size_t> ((size_t) c.block, frames - done);
            // Offsets count floats, not frames: frame 333 at stride 2 starts at 666. The same
            // pointers serve as input and output, so processing in place is covered too.
            const auto at = done * (size_t) c.stride;
            model->processreplace (left + at, right + at, left + at, right + at, (int) n, c.stride);
            done += n;
        }

        float largest = 0.0f;
        for (size_t i = 0; i < frames; ++i)
            largest = std::max ({ largest, std::abs (left[i * (size_t) c.stride] - expected.left[i]),
                                  std::abs (right[i * (size_t) c.stride] - expected.right[i]) });
        // A tolerance rather than equality, because float sums taken in a different order round
        // differently.
        EXPECT_LE (largest, 1e-5f);
    }
}

TEST (KelReverb, NamedRoomsWriteTheirValuesAndHideWidthAndSize)
{
    const struct
    {
        bool chanter;
        int id;
        const char* key;
        double quantity, width, size;
    } rooms[] = {
        { true, 1, "_concert", 0.27, 0.91, 0.17 },        { true, 2, "_in_the_forest", 0.32, 1.05, 0.17 },
        { true, 3, "_in_the_glen", 0.43, 1.3, 0.72 },     { true, 5, "_in_space", 0.53, 1.6, 0.87 },
        { false, 1, "_rvb_soft", 0.2, 0.81, 0.33 },       { false, 2, "_rvb_tunnel", 0.5, 0.7, 0.42 },
        { false, 3, "_rvb_bumblebee", 0.37, 2.04, 0.81 },
    };

    for (const auto& room : rooms)
    {
        SCOPED_TRACE (room.key);
        Rig rig (room.chanter, 44100.0);
        auto& list = rig.list();
        // Starting from 4 makes the selection below a real change, to which the reverb reacts by
        // writing the room's values.
        ASSERT_EQ (list.getSelectedId(), 4);
        list.setSelectedId (room.id, false);
        EXPECT_EQ (selectedKey (list), room.key);
        EXPECT_NEAR (rig.quantity().getValue(), room.quantity, 1e-9);
        EXPECT_NEAR (rig.width().getValue(), room.width, 1e-9);
        EXPECT_NEAR (rig.size().getValue(), room.size, 1e-9);
        EXPECT_TRUE (rig.width().isUseless());
        EXPECT_TRUE (rig.size().isUseless());
        EXPECT_FALSE (rig.quantity().isUseless());

        // "_custom" shows them again, holding the room's values.
        list.setSelectedId (4, false);
        EXPECT_FALSE (rig.width().isUseless());
        EXPECT_FALSE (rig.size().isUseless());
        EXPECT_NEAR (rig.width().getValue(), room.width, 1e-9);
        EXPECT_NEAR (rig.size().getValue(), room.size, 1e-9);
        EXPECT_NEAR (rig.quantity().getValue(), room.quantity, 1e-9);
    }
}

TEST (KelReverb, ListsHoldTheirRoomsInOrderWithCustomSelected)
{
    // The chanter's id 5 stands before 4, so the order shown differs from the order of the ids.
    // Presets store the id, not the position.
    const struct
    {
        bool chanter;
        std::vector<int> ids;
        juce::StringArray keys;
    } cases[] = {
        { true, { 1, 2, 3, 5, 4 }, { "_concert", "_in_the_forest", "_in_the_glen", "_in_space", "_custom" } },
        { false, { 1, 2, 3, 4 }, { "_rvb_soft", "_rvb_tunnel", "_rvb_bumblebee", "_custom" } },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.chanter, 44100.0);
        auto& list = rig.list();
        ASSERT_EQ (list.getNumItems(), (int) c.ids.size());
        for (int i = 0; i < list.getNumItems(); ++i)
        {
            EXPECT_EQ (list.getItemId (i), c.ids[(size_t) i]);
            EXPECT_EQ (list.getItemKey (i), c.keys[i]);
        }
        EXPECT_EQ (list.getSelectedId(), 4);
        EXPECT_FALSE (rig.modified().getValue()); // built silently
    }
}

TEST (KelReverb, OlderPresetsStoredTheDryAmount)
{
    // From version 3 on, DRY holds the quantity itself; before that the quantity is one minus it,
    // so 0.3 loads as 0.7 in version 2. The default 0.85 is turned round as well, giving 0.15 when
    // DRY is absent. A value of 7 ends at the limit, 1 or, turned round, 0.
    const struct
    {
        int version;
        const char* dry;
        double quantity;
    } cases[] = {
        { 3, "0.3", 0.3 },    { 2, "0.3", 0.7 },    { 1, "0.3", 0.7 }, { 4, "0.3", 0.3 },
        { 3, nullptr, 0.85 }, { 2, nullptr, 0.15 }, { 3, "7", 1.0 },   { 2, "7", 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.version) + " " + (c.dry != nullptr ? c.dry : "absent"));
        Rig rig (true, 44100.0);
        // None of the cases expects 0.5, so a load that wrote nothing would fail.
        rig.quantity().setValue (0.5, true);
        const juce::String dry = c.dry != nullptr ? juce::String (" DRY=\"") + c.dry + "\"" : juce::String();
        rig.load ("<REVERB_CHANTER ACTIVE=\"1\"" + dry + "/>", c.version);
        EXPECT_NEAR (rig.quantity().getValue(), c.quantity, 1e-9);
        EXPECT_TRUE (rig.on().getValue());
    }
}

TEST (KelReverb, ElementsLoadAsTheirTypeAllows)
{
    // A named room supplies width and size, yet the quantity comes from DRY: the tunnel loads 0.66
    // and not its own 0.5. An unknown type leaves no room selected and both details hidden, while
    // DRY is still read. Out-of-range numbers are clamped and "nan" falls back to the default.
    const struct
    {
        const char* what;
        bool chanter;
        const char* element;
        bool on;
        int list;
        double quantity, width, size;
        bool detailsHidden;
    } cases[] = {
        { "defaults", true, "<REVERB_CHANTER/>", false, 4, 0.85, 1.9, 0.7, false },
        { "custom", true, "<REVERB_CHANTER ACTIVE=\"1\" ROOMSIZE=\"0.4\" DRY=\"0.2\" WIDTH=\"0.5\" TYPE=\"4\"/>", true,
          4, 0.2, 0.5, 0.4, false },
        { "named room ignores size and width", false,
          "<REVERB_DRONE ACTIVE=\"1\" ROOMSIZE=\"0.9\" DRY=\"0.66\" WIDTH=\"0.1\" TYPE=\"2\"/>", true, 2, 0.66, 0.7,
          0.42, true },
        { "unknown type: nothing written", true,
          "<REVERB_CHANTER ROOMSIZE=\"0.1\" DRY=\"0.4\" WIDTH=\"0.2\" TYPE=\"9\"/>", false, -1, 0.4, 2.2, 0.3, true },
        { "out of range and not numbers", true, "<REVERB_CHANTER ROOMSIZE=\"5\" DRY=\"-3\" WIDTH=\"nan\"/>", false, 4,
          0.0, 1.9, 1.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig (c.chanter, 44100.0);
        // Neither value is a default or belongs to a room, so finding 2.2 and 0.3 afterwards
        // proves that the load left them alone.
        rig.width().setValue (2.2, true);
        rig.size().setValue (0.3, true);
        rig.load (c.element, 3);
        EXPECT_EQ (rig.on().getValue(), c.on);
        EXPECT_EQ (rig.list().getSelectedId(), c.list);
        EXPECT_NEAR (rig.quantity().getValue(), c.quantity, 1e-9);
        EXPECT_NEAR (rig.width().getValue(), c.width, 1e-9);
        EXPECT_NEAR (rig.size().getValue(), c.size, 1e-9);
        EXPECT_EQ (rig.width().isUseless(), c.detailsHidden);
        EXPECT_EQ (rig.size().isUseless(), c.detailsHidden);
    }
}

TEST (KelReverb, EachInstanceTakesOnlyItsOwnElement)
{
    for (const bool chanter : { true, false })
    {
        Rig rig (chanter, 44100.0);
        const auto before = rig.save();
        // The foreign elements carry values that would switch the reverb on and choose a room, so
        // taking them would show in the saved copy.
        rig.load (chanter ? "<REVERB_DRONE ACTIVE=\"1\" DRY=\"0.1\" TYPE=\"1\"/>"
                          : "<REVERB_CHANTER ACTIVE=\"1\" DRY=\"0.1\" TYPE=\"1\"/>",
                  3);
        rig.load ("<DELAY ACTIVE=\"1\" TYPE=\"1\"/>", 3);
        EXPECT_TRUE (rig.save()->isEquivalentTo (before.get(), false)) << chanter;
        EXPECT_FALSE (rig.modified().getValue());
    }
}

TEST (KelReverb, SavesItsAttributesInOrderAndReadsThemBack)
{
    Rig rig (true, 44100.0);
    rig.on().setValue (true, false);
    rig.quantity().setValue (0.25, false);
    rig.size().setValue (0.5, false);
    rig.width().setValue (1.2, false);

    const auto saved = rig.save();
    EXPECT_EQ (attributesOf (*saved),
               juce::StringArray ({ "ACTIVE=1", "ROOMSIZE=0.5", "DRY=0.25", "WIDTH=1.2", "TYPE=4" }));

    Rig other (true, 44100.0);
    // Version 3 matters here: an older version would read the saved 0.25 back as 0.75.
    other.reverb.loadConfig (saved.get(), 3);
    EXPECT_TRUE (other.save()->isEquivalentTo (saved.get(), false));

    // The drone instance writes its own tag; a named room writes its id.
    Rig drone (false, 44100.0);
    drone.list().setSelectedId (3, false);
    const auto named = drone.save();
    EXPECT_EQ (named->getTagName(), "REVERB_DRONE");
    EXPECT_EQ (attributesOf (*named),
               juce::StringArray ({ "ACTIVE=0", "ROOMSIZE=0.81", "DRY=0.37", "WIDTH=2.04", "TYPE=3" }));
}

TEST (KelReverb, ResetLeavesTheReverbAsItWas)
{
    Rig rig (false, 44100.0);
    rig.on().setValue (true, false);
    rig.list().setSelectedId (1, false);
    const auto before = rig.save();
    // The switch and the room are both away from their defaults, so a reset that touched them
    // would change the saved element.
    rig.reverb.resetToDefault();
    EXPECT_TRUE (rig.save()->isEquivalentTo (before.get(), false));
}

TEST (KelReverb, EveryChangeMarksThePresetModified)
{
    for (const bool chanter : { true, false })
    {
        Rig rig (chanter, 44100.0);
        const std::function<void()> changes[] = {
            [&] { rig.on().setValue (true, false); },     [&] { rig.quantity().setValue (0.1, false); },
            [&] { rig.size().setValue (0.2, false); },    [&] { rig.width().setValue (0.3, false); },
            [&] { rig.list().setSelectedId (2, false); },
        };
        for (size_t i = 0; i < std::size (changes); ++i)
        {
            SCOPED_TRACE (juce::String (chanter ? "chanter " : "drone ") + juce::String ((int) i));
            // Cleared before each step, otherwise the flag raised by the previous change would
            // hide a missing one.
            rig.modified().setValue (false, true);
            changes[i]();
            EXPECT_TRUE (rig.modified().getValue());
        }
    }
}
