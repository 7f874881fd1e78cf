/*
 * Plays known signals through a vibrato and compares the output with delays, echoes and fades
 * worked out from its settings, then checks its named settings and its XML element. The tests go
 * through VibratoRig, which owns the parameter registry and the vibrato built on it: set() writes
 * the parameters and run() pushes a signal through block by block. The vibrato keeps its rings and
 * its sweep between calls, so consecutive runs continue one stream, and a clean start takes a new
 * rig. The signals make the result readable: a sawtooth shows the length of the delay, an impulse
 * the echoes, silence any leftovers.
 */
#include "engine/effects/KelVibrato.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "engine/effects/EffectCrossfade.h"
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
// The ramp rises by 1/2000 a frame, so phase minus 2000 times the output is the delay in frames,
// fractions included. At phase 500 with a delay of 44.1 frames the read gives 455.9 / 2000 =
// 0.22795, and 500 - 2000 * 0.22795 is 44.1 again.
float saw (size_t j)
{
    return (float) (j % tooth) / (float) tooth;
}

struct Stereo
{
    std::vector<float> left, right;
};

// The right channel runs 700 frames ahead of the left, so a vibrato that swapped the channels or
// used one ring for both would be hundreds of frames out.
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

Stereo silence (size_t frames)
{
    return { std::vector<float> (frames), std::vector<float> (frames) };
}

double sum (const std::vector<float>& x, size_t from, size_t to)
{
    double s = 0;
    for (size_t j = from; j < to; ++j)
        s += x[j];
    return s;
}

// A vibrato on a registry of the engine's parameters.
struct VibratoRig
{
    explicit VibratoRig (double rate = 44100.0, int announced = 512)
    {
        vibrato.setSampleRate (rate);
        vibrato.setNumSamplePerBloc (announced);
    }

    template <typename Kind> Kind& param (const char* name) { return *registry.findParameterAs<Kind> (name); }

    // Takes the delay in milliseconds, the frequency in Hz, the regeneration in percent and the
    // shape as a list id. The switch goes on last, when the four settings it plays with are
    // already in place. Passing false lets the listeners hear each change.
    void set (double delay, double frequency, double regen, int shape)
    {
        param<KelDoubleParameter> ("VIBRATO_DELAY").setValue (delay, false);
        param<KelDoubleParameter> ("VIBRATO_FREQ").setValue (frequency, false);
        param<KelDoubleParameter> ("VIBRATO_REGEN").setValue (regen, false);
        param<KelStringEnumParameter> ("VIBRATO_SHAPE").setSelectedId (shape, false);
        param<KelBoolParameter> ("VIBRATO_ON").setValue (true, false);
    }

    // Works on its own copy of x, so the caller can still compare the output with the input. The
    // last block is whatever is left: 110250 frames in blocks of 512 end with one of 170.
    Stereo run (Stereo x, int block = 512)
    {
        for (size_t done = 0; done < x.left.size(); done += (size_t) block)
        {
            const int n = (int) std::min ((size_t) block, x.left.size() - done);
            vibrato.processEffect (x.left.data() + done, x.right.data() + done, n);
        }
        return x;
    }

    // Members are built in this order and destroyed in reverse: the vibrato works on the registry
    // it is given, so the registry has to come before it and outlive it.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    KelParameterManager registry { false };
    KelVibrato vibrato { registry };
};
} // namespace

TEST (KelVibrato, SweepsItsDelayAsATriangleOrACosine)
{
    struct Case
    {
        const char* what;
        int shape;
        // Runs from 0, no delay, to 1, the full depth. At 0.25 s both shapes stand at 0.5, the
        // triangle from 2 * 0.25 and the cosine from 1 - (0 + 1) / 2; they differ between such
        // points.
        std::function<double (double)> lfo; // of the time, at 1 Hz
    };
    const Case cases[] = {
        { "\"_square\": a triangle up in 0.5 s and down in 0.5 s", KelVibrato::triangleShape,
          [] (double t) {
              const double ph = std::fmod (t, 1.0);
              return ph < 0.5 ? 2 * ph : 2 - 2 * ph;
          } },
        { "\"_sin\": a raised cosine", KelVibrato::sineShape,
          [] (double t) { return 1 - (std::cos (juce::MathConstants<double>::twoPi * t) + 1) / 2; } },
    };
    for (const auto& c : cases)
        for (const double rate : rates)
        {
            SCOPED_TRACE (c.what);
            SCOPED_TRACE (rate);
            VibratoRig rig (rate);
            const double depth = 1.0;
            rig.set (depth, 1.0, 0, c.shape);

            const auto frames = (size_t) (2.5 * rate);
            const auto y = rig.run (sawtooth (frames));
            for (size_t j = 0; j < frames; j += 89)
            {
                // Converts the depth from milliseconds to frames: at the top of the sweep 1 / 1000
                // * 44100 is 44.1 frames, and 48 at the higher rate. Both are below the 60 frames
                // skipped after each start of a tooth, where a read would fall back to values near
                // 1.
                const double expected = c.lfo ((double) j / rate) * depth / 1000.0 * rate;
                for (const auto& [out, offset] :
                     { std::pair { &y.left, (size_t) 0 }, std::pair { &y.right, (size_t) 700 } })
                {
                    const auto phase = (j + offset) % tooth;
                    if (phase < 60)
                        continue; // the read may fall on the previous tooth
                    ASSERT_NEAR ((double) phase - tooth * (*out)[j], expected, 3e-3) << "frame " << j;
                }
            }
        }
}

TEST (KelVibrato, ReplacesTheSignalByTheCopyAndFeedsBackTheRegeneration)
{
    for (const double rate : rates)
    {
        SCOPED_TRACE (rate);
        VibratoRig rig (rate);
        const double regen = 0.6;
        // A cosine at 0.5 Hz, 3 ms deep: the longest delay at 1 s, where it hardly moves.
        rig.set (3, 0.5, regen * 100, KelVibrato::sineShape);
        // The impulse comes after one second, half a period of the 0.5 Hz cosine, where the delay
        // is at its full 3 ms: 132.3 frames at 44100 Hz and 144 at 48000 Hz.
        const auto at = (size_t) rate;
        const auto delay = 0.003 * rate;
        auto x = silence ((size_t) (1.5 * rate));
        x.left[at] = 1.0f;
        x.right[at] = -0.5f;
        const auto y = rig.run (x);

        for (const auto& [out, peak] : { std::pair { &y.left, 1.0 }, std::pair { &y.right, -0.5 } })
        {
            EXPECT_EQ ((*out)[at], 0.0f);
            const auto first = at + (size_t) delay;
            EXPECT_NEAR (sum (*out, at, first - 3), 0.0, 1e-9);
            // A delay of 132.3 frames falls between two frames and spreads the impulse over its
            // neighbours, so the sum of a window is compared with the peak. With first at 132
            // frames after the impulse, the window covers 129 to 135.
            EXPECT_NEAR (sum (*out, first - 3, first + 4), peak, 1e-3 * std::abs (peak));
            const auto second = at + (size_t) (2 * delay);
            // The copy goes round once more and comes back after 2 * 132.3 = 264.6 frames, scaled
            // by the regeneration: 0.6 on the left and -0.3 on the right. The window is wider
            // because the echo has been spread twice.
            EXPECT_NEAR (sum (*out, second - 4, second + 5), peak * regen, 1e-3 * std::abs (peak));
        }
    }
}

TEST (KelVibrato, FadesOutWhenOffOrInaudibleAndStartsAgainFromSilence)
{
    struct Case
    {
        const char* what;
        const char* name;
        double value;
    };
    const Case cases[] = {
        { "frequency 0", "VIBRATO_FREQ", 0 },
        { "depth below 0.1 ms", "VIBRATO_DELAY", 0.09 },
        { "off", "VIBRATO_ON", 0 },
    };
    // Three stretches of 1024 frames: the vibrato plays, is stopped by one of the cases, then
    // plays again. The fade has to be shorter than a stretch, or the loops that start at its end
    // would compare nothing.
    const auto x = sawtooth (3 * 1024);
    const auto first = [&] {
        return Stereo { { x.left.begin(), x.left.begin() + 1024 }, { x.right.begin(), x.right.begin() + 1024 } };
    };
    const auto last = [&] {
        return Stereo { { x.left.begin() + 2048, x.left.end() }, { x.right.begin() + 2048, x.right.end() } };
    };
    const auto fade = (size_t) std::round (EffectCrossfade::fadeSeconds * 44100.0);

    // A vibrato that never played before.
    VibratoRig fresh;
    fresh.set (2, 5, 50, KelVibrato::triangleShape);
    // The reference for the third stretch: what that input gives when nothing was played before
    // it.
    const auto expected = fresh.run (last());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VibratoRig rig;
        rig.set (2, 5, 50, KelVibrato::triangleShape);
        rig.run (first());

        auto* p = rig.registry.findParameter (c.name);
        const double before =
            dynamic_cast<KelDoubleParameter*> (p) != nullptr ? static_cast<KelDoubleParameter*> (p)->getValue() : 1;
        const auto setTo = [&] (double v) {
            if (auto* d = dynamic_cast<KelDoubleParameter*> (p))
                d->setValue (v, false);
            else
                static_cast<KelBoolParameter*> (p)->setValue (v != 0, false);
        };
        setTo (c.value);
        const Stereo middle { { x.left.begin() + 1024, x.left.begin() + 2048 },
                              { x.right.begin() + 1024, x.right.begin() + 2048 } };
        const auto passed = rig.run (middle);
        EXPECT_NE (passed.left[0], middle.left[0]); // still fading
        for (size_t j = fade; j < middle.left.size(); ++j)
        {
            ASSERT_EQ (passed.left[j], middle.left[j]) << j;
            ASSERT_EQ (passed.right[j], middle.right[j]) << j;
        }

        // Back on, it fades in from empty rings and a new sweep.
        setTo (before);
        const auto after = rig.run (last());
        for (size_t j = fade; j < after.left.size(); ++j)
        {
            // A leftover in the rings, at 50 % regeneration, or a sweep resumed midway would make
            // these samples differ from the fresh vibrato.
            ASSERT_EQ (after.left[j], expected.left[j]) << j;
            ASSERT_EQ (after.right[j], expected.right[j]) << j;
        }
    }
}

TEST (KelVibrato, ALongBlockAfterAShortAnnouncementSoundsAsShortBlocks)
{
    const auto x = sawtooth (4096 * 3);
    // Both are told to expect 256 frames. One then gets blocks of 4096, which must give the same
    // sound as sixteen blocks of the announced size.
    VibratoRig whole (48000, 256), chunked (48000, 256);
    whole.set (2.5, 7, 40, KelVibrato::triangleShape);
    chunked.set (2.5, 7, 40, KelVibrato::triangleShape);
    const auto a = whole.run (x, 4096);
    const auto b = chunked.run (x, 256);
    // The clock is kept in single precision, so it rounds a little differently per block.
    for (size_t j = 0; j < x.left.size(); ++j)
    {
        ASSERT_NEAR (a.left[j], b.left[j], 1e-4) << j;
        ASSERT_NEAR (a.right[j], b.right[j], 1e-4) << j;
    }
}

TEST (KelVibrato, ABlockThatIsNotFiniteIsSilencedAndForgotten)
{
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (bad);
        VibratoRig rig;
        rig.set (3, 0.5, 90, KelVibrato::sineShape);
        rig.run (sawtooth (2048));

        // Late in the block: the sweep has not read it yet, but the rings hold it.
        auto x = sawtooth (512);
        // Only the right channel is spoilt, yet both must come out silent, for the whole block.
        x.right[510] = bad;
        const auto y = rig.run (x);
        for (size_t j = 0; j < 512; ++j)
            ASSERT_TRUE (y.left[j] == 0.0f && y.right[j] == 0.0f) << j;

        const auto after = rig.run (silence (2048));
        for (size_t j = 0; j < 2048; ++j)
            ASSERT_TRUE (after.left[j] == 0.0f && after.right[j] == 0.0f) << j;
    }
}

TEST (KelVibrato, NamedSettingsWriteTheirValuesAndHideTheDetails)
{
    struct Named
    {
        int id;
        const char* key;
        double delay, frequency, regen;
    };
    const Named table[] = {
        { 1, "_vb_good_old_time", 0.3, 4.71, 20.8 },
        { 2, "_vb_black_hole_pipe", 1.96, 0.75, 55.4 },
        { 3, "_vb_sirius", 0.46, 0.15, 74 },
    };

    VibratoRig rig;
    auto& list = rig.param<KelStringEnumParameter> ("VIBRATO_LIST");
    auto& shape = rig.param<KelStringEnumParameter> ("VIBRATO_SHAPE");
    ASSERT_EQ (list.getNumItems(), 4);
    EXPECT_EQ (list.getSelectedId(), 4);
    EXPECT_EQ (list.getItemKey (3), "_custom");
    ASSERT_EQ (shape.getNumItems(), 2);
    EXPECT_EQ (shape.getItemKey (0), "_sin");
    EXPECT_EQ (shape.getItemKey (1), "_square");
    EXPECT_EQ (shape.getSelectedId(), 2);
    // The shape is moved off its initial 2 so that the loop can show a named setting leaving it
    // alone.
    shape.setSelectedId (1, false);

    for (const auto& n : table)
    {
        SCOPED_TRACE (n.key);
        EXPECT_EQ (list.getItemId (n.id - 1), n.id);
        EXPECT_EQ (list.getItemKey (n.id - 1), n.key);

        list.setSelectedId (n.id, false);
        // A named setting fixes the frequency and the regeneration, so these two are marked
        // useless. The depth gets a value from it as well but stays adjustable.
        EXPECT_TRUE (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").isUseless());
        EXPECT_TRUE (rig.param<KelDoubleParameter> ("VIBRATO_REGEN").isUseless());
        EXPECT_FALSE (rig.param<KelDoubleParameter> ("VIBRATO_DELAY").isUseless());
        EXPECT_FALSE (shape.isUseless());
        EXPECT_EQ (shape.getSelectedId(), 1);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("VIBRATO_DELAY").getValue(), n.delay);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").getValue(), n.frequency);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("VIBRATO_REGEN").getValue(), n.regen);

        list.setSelectedId (4, false);
        EXPECT_FALSE (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").isUseless());
        EXPECT_FALSE (rig.param<KelDoubleParameter> ("VIBRATO_REGEN").isUseless());
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").getValue(), n.frequency);
    }
}

TEST (KelVibrato, EveryChangeMarksThePresetModified)
{
    VibratoRig rig;
    auto& modified = rig.param<KelBoolParameter> ("PRESET_MODIFIED");
    // Choosing from the list also writes the delay, frequency and regeneration, so it comes after
    // the changes made to them one by one.
    const std::function<void()> changes[] = {
        [&] { rig.param<KelBoolParameter> ("VIBRATO_ON").setValue (true, false); },
        [&] { rig.param<KelDoubleParameter> ("VIBRATO_DELAY").setValue (2, false); },
        [&] { rig.param<KelDoubleParameter> ("VIBRATO_FREQ").setValue (3, false); },
        [&] { rig.param<KelDoubleParameter> ("VIBRATO_REGEN").setValue (30, false); },
        [&] { rig.param<KelStringEnumParameter> ("VIBRATO_SHAPE").setSelectedId (1, false); },
        [&] { rig.param<KelStringEnumParameter> ("VIBRATO_LIST").setSelectedId (2, false); },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        // Cleared before each change, or the first one would answer for all the others. The true
        // keeps the clearing itself quiet.
        modified.setValue (false, true);
        changes[i]();
        EXPECT_TRUE (modified.getValue()) << "change " << i;
    }
}

TEST (KelVibrato, WritesItsElementInOrderAndReadsItBack)
{
    VibratoRig rig;
    rig.set (2.5, 6.25, 71.2, KelVibrato::sineShape);
    juce::XmlElement preset ("PRESET");
    rig.vibrato.saveConfig (&preset);
    const auto* e = preset.getChildByName ("VIBRATO");
    ASSERT_NE (e, nullptr);
    const char* order[] = { "ACTIVE", "TIME", "VCOFREQ", "REGEN", "SHAPE", "TYPE" };
    ASSERT_EQ (e->getNumAttributes(), (int) std::size (order));
    for (int i = 0; i < e->getNumAttributes(); ++i)
        EXPECT_EQ (e->getAttributeName (i), order[i]);
    EXPECT_EQ (e->getStringAttribute ("ACTIVE"), "1");
    EXPECT_EQ (e->getStringAttribute ("VCOFREQ"), "6.25");
    EXPECT_EQ (e->getIntAttribute ("SHAPE"), 1);
    EXPECT_EQ (e->getIntAttribute ("TYPE"), 4);

    rig.vibrato.resetToDefault();
    EXPECT_FALSE (rig.param<KelBoolParameter> ("VIBRATO_ON").getValue());
    EXPECT_EQ (rig.param<KelStringEnumParameter> ("VIBRATO_SHAPE").getSelectedId(), 2);
    EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").getValue(), 1);

    rig.vibrato.loadConfig (e, 3);
    EXPECT_TRUE (rig.param<KelBoolParameter> ("VIBRATO_ON").getValue());
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("VIBRATO_DELAY").getValue(), 2.5, 1e-9);
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").getValue(), 6.25, 1e-9);
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("VIBRATO_REGEN").getValue(), 71.2, 1e-9);
    EXPECT_EQ (rig.param<KelStringEnumParameter> ("VIBRATO_SHAPE").getSelectedId(), 1);
}

TEST (KelVibrato, ReadsElementsAsTheirAttributesDefaultsAndTheParametersAllow)
{
    // TYPE is the id in VIBRATO_LIST, where 4 is custom and -1 means nothing selected. With a
    // named type the frequency and regeneration come from the name: TYPE 1 turns VCOFREQ 9 into
    // 4.71, while TIME 2.5 is kept instead of the 0.3 of the name.
    struct Case
    {
        const char* what;
        const char* xml;
        bool on;
        int type, shape;
        double delay, frequency, regen;
        bool hidden;
    };
    // Before each load (after the reset) the details hold 5 Hz and 30 %.
    const Case cases[] = {
        { "empty: defaults", "<VIBRATO/>", false, 4, 2, 1, 1, 10, false },
        { "a named type keeps the reset's shape but reads the depth",
          "<VIBRATO ACTIVE=\"1\" TYPE=\"1\" SHAPE=\"1\" TIME=\"2.5\" VCOFREQ=\"9\"/>", true, 1, 2, 2.5, 4.71, 20.8,
          true },
        { "an unknown TYPE: no selection, nothing written",
          "<VIBRATO TYPE=\"0\" TIME=\"0.7\" VCOFREQ=\"9\" REGEN=\"90\" SHAPE=\"1\"/>", false, -1, 2, 0.7, 5, 30, true },
        { "out of range and not numbers", "<VIBRATO TIME=\"7\" VCOFREQ=\"nan\" REGEN=\"-3\" SHAPE=\"5\"/>", false, 4, 2,
          3, 1, 0, false },
    };
    // In the last row 7 ms is limited to 3 and -3 % to 0, while nan and shape 5 are not limited
    // but end at 1 Hz and shape 2, as with an empty element.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VibratoRig rig;
        rig.set (2, 5, 30, KelVibrato::sineShape);
        // Values that differ from the defaults have to be set after the reset, which would
        // overwrite them. That way 1 Hz shows that a default was written and 5 Hz that nothing
        // was.
        rig.vibrato.resetToDefault();
        rig.param<KelDoubleParameter> ("VIBRATO_FREQ").setValue (5, true);
        rig.param<KelDoubleParameter> ("VIBRATO_REGEN").setValue (30, true);

        const auto e = juce::parseXML (c.xml);
        ASSERT_NE (e, nullptr);
        rig.vibrato.loadConfig (e.get(), 2);
        EXPECT_EQ (rig.param<KelBoolParameter> ("VIBRATO_ON").getValue(), c.on);
        EXPECT_EQ (rig.param<KelStringEnumParameter> ("VIBRATO_LIST").getSelectedId(), c.type);
        EXPECT_EQ (rig.param<KelStringEnumParameter> ("VIBRATO_SHAPE").getSelectedId(), c.shape);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("VIBRATO_DELAY").getValue(), c.delay, 1e-9);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").getValue(), c.frequency, 1e-9);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("VIBRATO_REGEN").getValue(), c.regen, 1e-9);
        EXPECT_EQ (rig.param<KelDoubleParameter> ("VIBRATO_FREQ").isUseless(), c.hidden);
    }
}

TEST (KelVibrato, IgnoresOtherElementsAndItsResetClearsTheRingsButKeepsTheList)
{
    VibratoRig rig;
    rig.set (3, 1, 50, KelVibrato::sineShape);
    rig.param<KelStringEnumParameter> ("VIBRATO_LIST").setSelectedId (3, false);

    // Its attributes would switch the vibrato off and choose list entry 1 if the name of the
    // element were not looked at.
    const auto other = juce::parseXML ("<FLANGER ACTIVE=\"0\" TIME=\"0.5\" TYPE=\"1\"/>");
    rig.vibrato.loadConfig (other.get(), 3);
    EXPECT_TRUE (rig.param<KelBoolParameter> ("VIBRATO_ON").getValue());
    EXPECT_EQ (rig.param<KelStringEnumParameter> ("VIBRATO_LIST").getSelectedId(), 3);

    rig.run (sawtooth (4096));
    rig.vibrato.resetToDefault();
    EXPECT_FALSE (rig.param<KelBoolParameter> ("VIBRATO_ON").getValue());
    EXPECT_EQ (rig.param<KelStringEnumParameter> ("VIBRATO_LIST").getSelectedId(), 3);
    EXPECT_EQ (rig.param<KelStringEnumParameter> ("VIBRATO_SHAPE").getSelectedId(), 2);
    EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("VIBRATO_DELAY").getValue(), 1);

    // Switched back on without being told, it hears nothing of the past.
    rig.param<KelDoubleParameter> ("VIBRATO_DELAY").setValue (3, true);
    rig.param<KelBoolParameter> ("VIBRATO_ON").setValue (true, true);
    const auto y = rig.run (silence (1024));
    for (size_t j = 0; j < 1024; ++j)
        ASSERT_EQ (y.left[j], 0.0f) << j;
}
