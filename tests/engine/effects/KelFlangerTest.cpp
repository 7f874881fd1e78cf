/*
 * Runs known signals through the flanger and checks the samples it returns, then its named
 * settings, its XML element and its reset. Each test builds a FlangerRig, writes parameters by
 * name into the registry that the flanger was built on, and sends a signal through in blocks. A
 * sawtooth turns the level of the delayed copy into a delay in frames; an impulse shows the echoes
 * one by one. The sweep and the rings carry on from one run to the next within a rig, so a case
 * that needs a fresh start builds a new one.
 */
#include "engine/effects/KelFlanger.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace
{
constexpr double rates[] = { 44100.0, 48000.0 };

// A sawtooth of this period: within one tooth, a delayed read gives its delay back.
constexpr int tooth = 2000;
// The value rises by 1/2000 a frame: saw (2500) is 0.25, and a read 44 frames earlier is lower by
// 44/2000 = 0.022. That holds while both reads lie in one tooth; across a wrap the earlier value
// is the higher one.
float saw (size_t j)
{
    return (float) (j % tooth) / (float) tooth;
}

// Both channels must have the same length, since run() takes the frame count from the left one
// alone.
struct Stereo
{
    std::vector<float> left, right;
};

// A flanger on a registry of the engine's parameters.
struct FlangerRig
{
    // The rate and the largest block are told before any processing. The announced size does not
    // bind run(), whose block size is its own argument, so a test can send more frames than were
    // announced.
    explicit FlangerRig (double rate = 44100.0, int announced = 512)
    {
        flanger.setSampleRate (rate);
        flanger.setNumSamplePerBloc (announced);
    }

    // The lookup's result is dereferenced unchecked: the name must be registered, and as a
    // parameter of that Kind.
    template <typename Kind> Kind& param (const char* name) { return *registry.findParameterAs<Kind> (name); }

    // Mix and regeneration are in percent, the delay in milliseconds, the frequency in Hz. The
    // false passed along lets the change be heard by listeners; true would write silently. The
    // switch comes last, so the flanger goes on with its values already in place, and a test that
    // wants it off has to clear the switch after this call.
    void set (double mix, double delay, double frequency, double regen)
    {
        param<KelDoubleParameter> ("FLANGER_MIX").setValue (mix, false);
        param<KelDoubleParameter> ("FLANGER_DELAY").setValue (delay, false);
        param<KelDoubleParameter> ("FLANGER_FREQ").setValue (frequency, false);
        param<KelDoubleParameter> ("FLANGER_REGEN").setValue (regen, false);
        param<KelBoolParameter> ("FLANGER_ON").setValue (true, false);
    }

    // The signal through the flanger in blocks of the given size.
    Stereo run (Stereo x, int block = 512)
    {
        // The signal is taken by value and processed in place, so the caller's own copy stays dry
        // for comparison. The last block holds what is left: 1300 frames in blocks of 512 go as
        // 512, 512 and 276.
        for (size_t done = 0; done < x.left.size(); done += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, x.left.size() - done);
            flanger.processEffect (x.left.data() + done, x.right.data() + done, n);
        }
        return x;
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The folder and the services exist before the registry and outlive it, and the
    // flanger, which is built on the registry, goes first.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    KelParameterManager registry { false };
    KelFlanger flanger { registry };
};

// The right channel runs 700 frames ahead of the left, starting at 0.35 instead of 0. The channels
// thus differ at each frame, and a swap or a mix of the two would show.
Stereo sawtooth (size_t frames)
{
    Stereo x;
    for (size_t j = 0; j < frames; ++j)
    {
        x.left.push_back (saw (j));
        x.right.push_back (saw (j + 700));
    }
    return x;
}

// The peaks differ in size and sign, so an echo that lands in the wrong channel cannot pass for
// the right one. The position must be below the frame count.
Stereo impulse (size_t frames, size_t at)
{
    Stereo x { std::vector<float> (frames), std::vector<float> (frames) };
    x.left[at] = 1.0f;
    x.right[at] = -0.5f;
    return x;
}

// Adds the frames from the first index up to, but not including, the second. An echo at a
// fractional delay is spread over neighbouring frames; the sum over a window around it gives its
// whole level, however it is split.
double sum (const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0;
    for (size_t j = from; j < to; ++j)
        s += x[j];
    return s;
}
} // namespace

// Solves the output for the delay. Without regeneration, out - in = mix * (phase - delay) / tooth
// inside one tooth, so delay = phase - tooth * (out - in) / mix. At phase 500 with a delay of 20
// frames the difference is 0.5 * 480 / 2000 = 0.12, and 500 - 2000 * 0.12 / 0.5 gives 20 back.
TEST (KelFlanger, SweepsItsDelayAlongACosineFromZeroToTheDepthAndBack)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        FlangerRig rig (rate);
        const double mix = 0.5, depth = 1.0, frequency = 0.1;
        rig.set (mix * 100, depth, frequency, 0);

        // One full sweep at 0.1 Hz lasts 10 s; the extra 1000 frames go past its end into the next
        // one.
        const auto frames = (size_t) (10 * rate) + 1000;
        const auto x = sawtooth (frames);
        const auto y = rig.run (x);

        double deepest = 0;
        // 97 has no factor in common with 2000, so the checked frames fall on ever different
        // phases of the tooth instead of returning to a few.
        for (size_t j = 0; j < frames; j += 97)
        {
            const double t = (double) j / rate;
            // Zero at t = 0, where the cosine is 1. At 2.5 s the cosine is 0 and the delay is half
            // the depth, 22.05 frames at 44100 Hz; at 5 s it is -1 and the delay is the full 44.1.
            const double expected = (1.0 - (std::cos (juce::MathConstants<double>::twoPi * frequency * t) + 1.0) / 2.0)
                                    * depth / 1000.0 * rate;
            for (const auto& [in, out, offset] :
                 { std::tuple { &x.left, &y.left, (size_t) 0 }, std::tuple { &x.right, &y.right, (size_t) 700 } })
            {
                const auto phase = (j + offset) % tooth;
                // 60 frames exceed the deepest delay at either rate, 44.1 and 48 frames, so from
                // there on both reads share a tooth and the solution holds.
                if (phase < 60)
                    continue; // the read may fall on the previous tooth
                const double delay = (double) phase - tooth * ((*out)[j] - (*in)[j]) / mix;
                // Solving multiplies the rounding of the float samples by tooth / mix = 4000,
                // which is why the tolerance is far wider than a float's own precision.
                ASSERT_NEAR (delay, expected, 3e-3) << "frame " << j;
                deepest = std::max (deepest, delay);
            }
        }
        // 1 ms deep: 44.1 samples at 44100 Hz, half way through the 10-s sweep.
        EXPECT_NEAR (deepest, depth / 1000.0 * rate, 0.01);
    }
}

// At frame 5 the sweep has hardly left zero, so the copy is the input itself and half of it is
// added: 0.0025 becomes 0.00375 on the left. The regeneration of 10 % must not add to that.
TEST (KelFlanger, AtTheStartOfTheSweepTheCopyEqualsTheInput)
{
    FlangerRig rig;
    rig.set (50, 1, 0.1, 10);
    const auto x = sawtooth (64);
    const auto y = rig.run (x);
    EXPECT_FLOAT_EQ (y.left[5], 1.5f * x.left[5]);
    EXPECT_FLOAT_EQ (y.right[5], 1.5f * x.right[5]);
}

// The impulse enters at 1 s, at the bottom of the sweep. At 44100 Hz the delay is 132.3 frames
// there, so the echoes are due about 132 and 264 frames later. For a peak of 1 they weigh 0.5 and
// 0.5 * 0.5 * 0.4 = 0.1; on the right, with -0.5, they weigh -0.25 and -0.05.
TEST (KelFlanger, EchoesCarryTheMixAndFeedBackTheMixTimesTheRegeneration)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        FlangerRig rig (rate);
        const double mix = 0.5, regen = 0.4;
        // 0.5 Hz, 3 ms deep: the longest delay, 3 ms, at 1 s, where it hardly moves.
        rig.set (mix * 100, 3, 0.5, regen * 100);
        const auto at = (size_t) rate;
        const auto delay = 0.003 * rate;
        const auto y = rig.run (impulse ((size_t) (1.5 * rate), at));

        for (const auto& [out, peak] : { std::pair { &y.left, 1.0 }, std::pair { &y.right, -0.5 } })
        {
            // The delayed read still falls on the silence before the impulse, so the direct sound
            // passes at its full level with nothing added.
            EXPECT_FLOAT_EQ ((*out)[at], (float) peak);
            const auto first = at + (size_t) delay;
            EXPECT_NEAR (sum (*out, at + 1, first - 3), 0.0, 1e-9);
            // The window spans seven frames around the truncated delay, wide enough for the
            // fraction and for the slight movement of the sweep. The second echo below gets nine,
            // as it passes the delay twice.
            EXPECT_NEAR (sum (*out, first - 3, first + 4), peak * mix, 1e-3 * std::abs (peak));
            const auto second = at + (size_t) (2 * delay);
            EXPECT_NEAR (sum (*out, second - 4, second + 5), peak * mix * mix * regen, 1e-3 * std::abs (peak));
        }
    }
}

TEST (KelFlanger, LeavesTheSamplesUntouchedWhileOff)
{
    FlangerRig rig;
    rig.set (80, 2, 0.5, 50);
    // Has to follow set(), which switches the flanger on.
    rig.param<KelBoolParameter> ("FLANGER_ON").setValue (false, false);
    const auto x = sawtooth (4096);
    const auto y = rig.run (x);
    EXPECT_EQ (y.left, x.left);
    EXPECT_EQ (y.right, x.right);
}

// 4096 frames are sixteen times the announced 256. Both rigs get the same 12288 frames, one in 3
// blocks and the other in 48, so the sweep and the feedback must run on across block borders as
// they do within a block.
TEST (KelFlanger, ALongBlockAfterAShortAnnouncementSoundsAsShortBlocks)
{
    const auto x = sawtooth (4096 * 3);
    FlangerRig whole (48000, 256), chunked (48000, 256);
    whole.set (60, 2.5, 1, 40);
    chunked.set (60, 2.5, 1, 40);
    const auto a = whole.run (x, 4096);
    const auto b = chunked.run (x, 256);
    for (size_t j = 0; j < x.left.size(); ++j)
    {
        ASSERT_NEAR (a.left[j], b.left[j], 1e-5) << j;
        ASSERT_NEAR (a.right[j], b.right[j], 1e-5) << j;
    }
}

TEST (KelFlanger, ABlockThatIsNotFiniteIsSilencedAndForgotten)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        FlangerRig rig;
        rig.set (50, 3, 0.5, 90);
        // Fills the rings at 90 % regeneration, so there is a past to forget; the output itself is
        // of no interest.
        rig.run (sawtooth (2048));

        auto x = sawtooth (512);
        // A single bad sample in one channel must silence both channels for the whole block,
        // including the 100 frames before it.
        x.left[100] = bad;
        const auto y = rig.run (x);
        for (size_t j = 0; j < 512; ++j)
            ASSERT_TRUE (y.left[j] == 0.0f && y.right[j] == 0.0f) << j;

        // The rings hold nothing of the past: silence in, silence out.
        const auto after = rig.run (Stereo { std::vector<float> (2048), std::vector<float> (2048) });
        for (size_t j = 0; j < 2048; ++j)
            ASSERT_TRUE (after.left[j] == 0.0f && after.right[j] == 0.0f) << j;
    }
}

// Ids start at 1 and positions at 0, hence the id - 1 in the lookups. Each row starts from the
// values the previous row left, so a setting that failed to write one of its own would be caught
// by the row's numbers.
TEST (KelFlanger, NamedSettingsWriteTheirValuesAndHideTheDetails)
{
    struct Named
    {
        int id;
        const char* key;
        double delay, frequency, regen, mix;
    };
    const Named table[] = {
        { 1, "_flg_living_sound", 0.22, 0.07, 15, 45.3 },
        { 2, "_flg_silver_piper", 0.42, 0.44, 12, 50 },
        { 3, "_flg_dervish_piper", 1.96, 0.25, 63.3, 33.3 },
    };

    FlangerRig rig;
    auto& list = rig.param<KelStringEnumParameter> ("FLANGER_LIST");
    ASSERT_EQ (list.getNumItems(), 4);
    EXPECT_EQ (list.getSelectedId(), 4);
    EXPECT_EQ (list.getItemKey (3), "_custom");
    const char* details[] = { "FLANGER_DELAY", "FLANGER_FREQ", "FLANGER_REGEN" };

    for (const auto& n : table)
    {
        SCOPED_TRACE (n.key);
        EXPECT_EQ (list.getItemId (n.id - 1), n.id);
        EXPECT_EQ (list.getItemKey (n.id - 1), n.key);

        // Selecting with notification is what makes the flanger write the values. isUseless() is
        // the flag that hides a detail; the mix is written too but stays visible.
        list.setSelectedId (n.id, false);
        for (const auto* name : details)
            EXPECT_TRUE (rig.param<KelDoubleParameter> (name).isUseless()) << name;
        EXPECT_FALSE (rig.param<KelDoubleParameter> ("FLANGER_MIX").isUseless());
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_DELAY").getValue(), n.delay);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_FREQ").getValue(), n.frequency);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_REGEN").getValue(), n.regen);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_MIX").getValue(), n.mix);

        // "_custom" shows the details again, holding the named values.
        list.setSelectedId (4, false);
        for (const auto* name : details)
            EXPECT_FALSE (rig.param<KelDoubleParameter> (name).isUseless()) << name;
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_DELAY").getValue(), n.delay);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_MIX").getValue(), n.mix);
    }
}

// The flag is cleared silently before each change, so one left over from the previous change
// cannot make the next one pass. Each value written differs from the default that an empty element
// loads, so each call is a real change.
TEST (KelFlanger, EveryChangeMarksThePresetModified)
{
    FlangerRig rig;
    auto& modified = rig.param<KelBoolParameter> ("PRESET_MODIFIED");
    const std::function<void()> changes[] = {
        [&] { rig.param<KelBoolParameter> ("FLANGER_ON").setValue (true, false); },
        [&] { rig.param<KelDoubleParameter> ("FLANGER_MIX").setValue (20, false); },
        [&] { rig.param<KelDoubleParameter> ("FLANGER_DELAY").setValue (2, false); },
        [&] { rig.param<KelDoubleParameter> ("FLANGER_FREQ").setValue (0.5, false); },
        [&] { rig.param<KelDoubleParameter> ("FLANGER_REGEN").setValue (30, false); },
        [&] { rig.param<KelStringEnumParameter> ("FLANGER_LIST").setSelectedId (2, false); },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        modified.setValue (false, true);
        changes[i]();
        EXPECT_TRUE (modified.getValue()) << "change " << i;
    }
}

// Saves, resets, then loads the same element, so the values read at the end can only come from the
// XML. The element belongs to the preset, which must live until the load is done. TIME holds the
// delay, VCOFREQ the frequency and TYPE the id selected in the list, here still 4, "_custom".
TEST (KelFlanger, WritesItsElementInOrderAndReadsItBack)
{
    FlangerRig rig;
    rig.set (12.3, 2.5, 0.33, 71.2);
    juce::XmlElement preset ("PRESET");
    rig.flanger.saveConfig (&preset);
    const auto* e = preset.getChildByName ("FLANGER");
    ASSERT_NE (e, nullptr);
    const char* order[] = { "ACTIVE", "MIX", "TIME", "VCOFREQ", "REGEN", "TYPE" };
    ASSERT_EQ (e->getNumAttributes(), (int) std::size (order));
    for (int i = 0; i < e->getNumAttributes(); ++i)
        EXPECT_EQ (e->getAttributeName (i), order[i]);
    EXPECT_EQ (e->getStringAttribute ("ACTIVE"), "1");
    EXPECT_EQ (e->getStringAttribute ("TIME"), "2.5");
    EXPECT_EQ (e->getIntAttribute ("TYPE"), 4);

    rig.flanger.resetToDefault();
    EXPECT_FALSE (rig.param<KelBoolParameter> ("FLANGER_ON").getValue());
    EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_MIX").getValue(), 50);

    rig.flanger.loadConfig (e, 3);
    EXPECT_TRUE (rig.param<KelBoolParameter> ("FLANGER_ON").getValue());
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_MIX").getValue(), 12.3, 1e-9);
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_DELAY").getValue(), 2.5, 1e-9);
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_FREQ").getValue(), 0.33, 1e-9);
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_REGEN").getValue(), 71.2, 1e-9);
}

TEST (KelFlanger, ReadsElementsAsTheirAttributesDefaultsAndTheParametersAllow)
{
    // The numbers are what the parameters must hold after the load. A type of -1 means that
    // nothing is selected, and hidden is whether the details are then flagged useless.
    struct Case
    {
        const char* what;
        const char* xml;
        bool on;
        int type;
        double mix, delay, frequency, regen;
        bool hidden;
    };
    // Before each load the details hold 2 ms, 0.5 Hz and 30 %.
    const Case cases[] = {
        { "empty: defaults", "<FLANGER/>", false, 4, 50, 1, 0.1, 10, false },
        { "a named setting's mix wins", "<FLANGER ACTIVE=\"1\" TYPE=\"2\" MIX=\"80\" TIME=\"3\"/>", true, 2, 50, 0.42,
          0.44, 12, true },
        { "an unknown TYPE: no selection, nothing written",
          "<FLANGER TYPE=\"9\" MIX=\"70\" TIME=\"3\" VCOFREQ=\"1\" REGEN=\"90\"/>", false, -1, 70, 2, 0.5, 30, true },
        { "out of range and not numbers", "<FLANGER MIX=\"250\" TIME=\"nan\" VCOFREQ=\"-4\" REGEN=\"inf\"/>", false, 4,
          100, 1, 0.01, 10, false },
    };
    // In the last case 250 is clamped to 100 and -4 to the lowest frequency, 0.01, while nan and
    // inf fall back to the defaults 1 and 10. With TYPE 9 the mix is still read, as 70, but the
    // details keep their 2, 0.5 and 30.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FlangerRig rig;
        rig.set (20, 2, 0.5, 30);
        // The reset must come before the three silent writes, or it would undo them. The details
        // then differ from their defaults, which tells a default that was loaded, such as 1 ms,
        // from a value left alone, 2 ms.
        rig.flanger.resetToDefault();
        rig.param<KelDoubleParameter> ("FLANGER_DELAY").setValue (2, true);
        rig.param<KelDoubleParameter> ("FLANGER_FREQ").setValue (0.5, true);
        rig.param<KelDoubleParameter> ("FLANGER_REGEN").setValue (30, true);

        const auto e = juce::parseXML (c.xml);
        ASSERT_NE (e, nullptr);
        rig.flanger.loadConfig (e.get(), 2);
        EXPECT_EQ (rig.param<KelBoolParameter> ("FLANGER_ON").getValue(), c.on);
        EXPECT_EQ (rig.param<KelStringEnumParameter> ("FLANGER_LIST").getSelectedId(), c.type);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_MIX").getValue(), c.mix, 1e-9);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_DELAY").getValue(), c.delay, 1e-9);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_FREQ").getValue(), c.frequency, 1e-9);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("FLANGER_REGEN").getValue(), c.regen, 1e-9);
        EXPECT_EQ (rig.param<KelDoubleParameter> ("FLANGER_DELAY").isUseless(), c.hidden);
    }
}

TEST (KelFlanger, IgnoresOtherElementsAndItsResetKeepsTheListAndTheRings)
{
    FlangerRig rig;
    rig.set (50, 3, 0.5, 50);
    rig.param<KelStringEnumParameter> ("FLANGER_LIST").setSelectedId (3, false);

    // The foreign element uses the flanger's own attribute names with other values, so only its
    // tag can keep it from being applied: ACTIVE would switch the flanger off and TYPE would
    // select 1.
    const auto other = juce::parseXML ("<VIBRATO ACTIVE=\"0\" TIME=\"0.5\" TYPE=\"1\"/>");
    rig.flanger.loadConfig (other.get(), 3);
    EXPECT_TRUE (rig.param<KelBoolParameter> ("FLANGER_ON").getValue());
    EXPECT_EQ (rig.param<KelStringEnumParameter> ("FLANGER_LIST").getSelectedId(), 3);

    rig.run (sawtooth (4096));
    rig.flanger.resetToDefault();
    EXPECT_FALSE (rig.param<KelBoolParameter> ("FLANGER_ON").getValue());
    EXPECT_EQ (rig.param<KelStringEnumParameter> ("FLANGER_LIST").getSelectedId(), 3);
    EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_DELAY").getValue(), 1);
    EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("FLANGER_MIX").getValue(), 50);

    // Switched back on without being told, it still hears what it held.
    rig.param<KelDoubleParameter> ("FLANGER_DELAY").setValue (3, true);
    rig.param<KelDoubleParameter> ("FLANGER_FREQ").setValue (1, true);
    rig.param<KelBoolParameter> ("FLANGER_ON").setValue (true, true);
    // The input is pure silence, so whatever is heard comes out of the rings.
    const auto y = rig.run (Stereo { std::vector<float> (512), std::vector<float> (512) });
    // Only the first few frames read back past the switch, as many as the
    // sweep is deep at its phase; emptied rings would give exactly nothing.
    double heard = 0;
    for (float v : y.left)
        heard += std::abs (v);
    EXPECT_GT (heard, 0.001);
}
