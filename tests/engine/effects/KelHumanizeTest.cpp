/*
 * Tests an effect that leaves the samples as they are and turns the frames it has seen into two
 * factors, one for pitch and one for volume, which it writes into the engine. HumanizeRig sets
 * parameters by name, sends blocks to a humanize of its own and reads the factors back from the
 * engine; factorsAt() gives the expected values. The clock moves only with blocks processed while
 * the effect is on, so the number and size of the blocks fix the result. The chanter and the
 * preset tests go through a whole engine instead.
 */
#include "engine/effects/KelHumanize.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
using kel::test::EngineFixture;

// The drift after a clock of t seconds.
std::pair<double, double> factorsAt (double t, double tone, double volume, double rate)
{
    // At a rate of 100 the sines turn at 2, 1.3 and 0.34 radians a second. Their sum stays within
    // -3 and 3, so at a depth of 100 the pitch factor moves by at most 3 * 100 / 30000 = 0.01
    // around 1, and the volume factor by at most 1, between 0 and 2. At t = 0 or rate 0 both are
    // exactly 1.
    const double s = std::sin (2 * t * rate / 100) + std::sin (13 * t * rate / 1000) + std::sin (34 * t * rate / 10000);
    return { 1 + tone * s / 30000, 1 + volume * s / 300 };
}

// A humanize of its own on an engine's registry, writing that engine's factors.
struct HumanizeRig
{
    HumanizeRig() : humanize (*f.engine->getParameterManager(), *f.engine) {}

    // Shares the registry with the engine, so a value written here is seen by the rig's humanize
    // and by the engine alike.
    template <typename Kind> Kind& param (const char* name) { return f.param<Kind> (name); }

    // The switch goes on last, after the depths and the rate are in place, and with notification,
    // like the values before it.
    void set (double tone, double volume, double rate)
    {
        param<KelDoubleParameter> ("HUMANIZE_TONE").setValue (tone, false);
        param<KelDoubleParameter> ("HUMANIZE_VOLUME").setValue (volume, false);
        param<KelDoubleParameter> ("HUMANIZE_RATE").setValue (rate, false);
        param<KelBoolParameter> ("HUMANIZE_ON").setValue (true, false);
    }

    // Blocks of n frames; the samples must come back untouched.
    void blocks (int count, int n)
    {
        // The same buffers go through each of the calls and are checked once at the end, where a
        // change made by an earlier block would still show. A failed ASSERT leaves only this
        // helper; the calling test goes on.
        std::vector<float> left ((size_t) n, 0.25f), right ((size_t) n, -0.25f);
        for (int i = 0; i < count; ++i)
            humanize.processEffect (left.data(), right.data(), n);
        for (size_t j = 0; j < (size_t) n; ++j)
            ASSERT_TRUE (left[j] == 0.25f && right[j] == -0.25f);
    }

    // Read from the engine, not from the effect: the factors count only once they have arrived
    // there.
    double pitch() const { return f.engine->getHumanizePitch(); }
    double volume() const { return f.engine->getHumanizeVolume(); }

    // Must stay above humanize, which is built on this fixture's registry and engine: it is then
    // constructed first and destroyed last.
    EngineFixture f;
    KelHumanize humanize;
};
} // namespace

TEST (KelHumanize, DriftsByThreeSinesOfAClockCountingAt44000Hz)
{
    struct Case
    {
        const char* what;
        double tone, volume, rate, deviceRate;
        int blocks, frames;
    };
    const Case cases[] = {
        { "too much whisky, 100 blocks of 512", 48.7, 45.5, 42.1, 44100, 100, 512 },
        { "full depth and rate, 7 blocks of 4096", 100, 100, 100, 44100, 7, 4096 },
        { "480 frames at 48000 Hz count 480/44000 s", 17.4, 36.8, 100, 48000, 1, 480 },
        { "sober, 1000 blocks of 64", 1.4, 16.1, 16.1, 48000, 1000, 64 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HumanizeRig rig;
        rig.humanize.setSampleRate (c.deviceRate);
        rig.set (c.tone, c.volume, c.rate);
        rig.blocks (c.blocks, c.frames);

        double t = 0;
        // Adds up the clock as the effect is expected to: the length of a block is rounded to
        // float, and the sum is kept in double. One division over all the frames would skip that
        // rounding and could miss the tolerance of 1e-12.
        for (int i = 0; i < c.blocks; ++i)
            t += (double) ((float) c.frames / 44000.0f);
        const auto [pitch, volume] = factorsAt (t, c.tone, c.volume, c.rate);
        EXPECT_NEAR (rig.pitch(), pitch, 1e-12);
        EXPECT_NEAR (rig.volume(), volume, 1e-12);
        // Guards against a pass by doing nothing, with the drift still at its starting point.
        EXPECT_NE (rig.volume(), 1.0);
        // Counted at the device's rate, the drift would differ.
        const auto wrong = factorsAt (t * 44000 / c.deviceRate, c.tone, c.volume, c.rate);
        // Even at 44100 Hz, only 0.2 % away from 44000, the two clocks must give volumes that this
        // comparison can tell apart.
        EXPECT_GT (std::abs (rig.volume() - wrong.second), 1e-9);
    }
}

// At rate 0 the argument of each sine is 0 however long the clock runs, so even full depths
// multiply a zero. That is exact, and the comparison needs no tolerance.
TEST (KelHumanize, AtRateZeroBothFactorsStayExactlyOne)
{
    HumanizeRig rig;
    rig.set (100, 100, 0);
    rig.blocks (50, 512);
    EXPECT_EQ (rig.pitch(), 1.0);
    EXPECT_EQ (rig.volume(), 1.0);
}

TEST (KelHumanize, OffTheFactorsAreOneAndTheClockStandsStill)
{
    HumanizeRig rig;
    rig.set (48.7, 45.5, 42.1);
    rig.blocks (40, 512);
    EXPECT_NE (rig.volume(), 1.0);

    // A notified switch-off takes effect at once: the factors are read before another block is
    // processed.
    rig.param<KelBoolParameter> ("HUMANIZE_ON").setValue (false, false);
    EXPECT_EQ (rig.pitch(), 1.0);
    EXPECT_EQ (rig.volume(), 1.0);
    rig.blocks (40, 512);
    EXPECT_EQ (rig.volume(), 1.0);

    // On again, from the frozen clock.
    rig.param<KelBoolParameter> ("HUMANIZE_ON").setValue (true, false);
    rig.blocks (1, 512);
    double t = 0;
    // 41 blocks are the 40 before the switch-off and the one after it. A clock that had run on
    // while off would stand at 81, and one that had been restarted at 1.
    for (int i = 0; i < 41; ++i)
        t += (double) (512.0f / 44000.0f);
    EXPECT_NEAR (rig.volume(), factorsAt (t, 48.7, 45.5, 42.1).second, 1e-12);
}

// Three ways to go off without a notified change of the switch: loading an element, a silent write
// followed by a block, and a reset. Each must leave the engine at exactly 1, or the last drift
// would stay in the pitch and the volume for good.
TEST (KelHumanize, FactorsLeftByASilentSwitchOffReturnToOne)
{
    struct Case
    {
        const char* what;
        std::function<void (HumanizeRig&)> switchOff;
    };
    const Case cases[] = {
        { "an effects copy switches it off",
          [] (HumanizeRig& rig) {
              const auto e = juce::parseXML ("<HUMANIZE HUMANIZEON=\"0\" HUMANIZETYPE=\"4\"/>");
              rig.humanize.loadConfig (e.get(), 3);
          } },
        { "switched off silently, then a block",
          [] (HumanizeRig& rig) {
              // The silent write alone tells the effect nothing; the block after it is where the
              // switch is seen and the factors go back.
              rig.param<KelBoolParameter> ("HUMANIZE_ON").setValue (false, true);
              rig.blocks (1, 256);
          } },
        { "a reset", [] (HumanizeRig& rig) { rig.humanize.resetToDefault(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HumanizeRig rig;
        rig.set (100, 100, 100);
        rig.blocks (20, 512);
        // Makes sure that the pitch has really left 1 first; otherwise the checks below would pass
        // without any switch-off.
        ASSERT_NE (rig.pitch(), 1.0);
        c.switchOff (rig);
        EXPECT_EQ (rig.pitch(), 1.0);
        EXPECT_EQ (rig.volume(), 1.0);
    }
}

// The chanter takes its pitch before the humanize writes the factor of the same block. The first
// block therefore still plays at 1, the second at the factor the first one wrote, and so on.
TEST (KelHumanize, ThePitchFactorReachesTheChanterOneBlockLater)
{
    EngineFixture f;
    f.block ({ juce::MidiMessage::noteOn (16, 70, (juce::uint8) 100) });
    f.param<KelDoubleParameter> ("HUMANIZE_TONE").setValue (100, false);
    f.param<KelDoubleParameter> ("HUMANIZE_VOLUME").setValue (100, false);
    f.param<KelDoubleParameter> ("HUMANIZE_RATE").setValue (100, false);
    f.param<KelBoolParameter> ("HUMANIZE_ON").setValue (true, false);

    // Dividing by the global pitch leaves the drift alone, whatever the tuning is.
    const auto chanterDrift = [&] { return f.engine->getChanter()->getGlobalPitch() / f.engine->getGlobalPitch(); };
    double previous = 1.0;
    for (int i = 0; i < 5; ++i)
    {
        f.block();
        EXPECT_NEAR (chanterDrift(), previous, 1e-12) << "block " << i;
        // The factor has to move in each block; if it stood still, a lag of one block could not be
        // told from none.
        EXPECT_NE (f.engine->getHumanizePitch(), previous);
        previous = f.engine->getHumanizePitch();
    }
}

// All three values are details here, so a named setting hides every one of them, and going back to
// "_custom" shows them again with the named values kept.
TEST (KelHumanize, NamedSettingsWriteTheirValuesAndHideTheDetails)
{
    struct Named
    {
        int id;
        const char* key;
        double tone, volume, rate;
    };
    const Named table[] = {
        { 1, "_hum_sober", 1.4, 16.1, 16.1 },
        { 2, "_hum_light_ale", 17.4, 36.8, 35.4 },
        { 3, "_hum_too_much_whisky", 48.7, 45.5, 42.1 },
    };
    const char* details[] = { "HUMANIZE_TONE", "HUMANIZE_VOLUME", "HUMANIZE_RATE" };

    HumanizeRig rig;
    auto& list = rig.param<KelStringEnumParameter> ("HUMANIZE_LIST");
    ASSERT_EQ (list.getNumItems(), 4);
    EXPECT_EQ (list.getSelectedId(), 4);
    EXPECT_EQ (list.getItemKey (3), "_custom");

    for (const auto& n : table)
    {
        SCOPED_TRACE (n.key);
        EXPECT_EQ (list.getItemId (n.id - 1), n.id);
        EXPECT_EQ (list.getItemKey (n.id - 1), n.key);

        // Notified, since it is the effect's reaction to the selection that writes the values and
        // hides the details.
        list.setSelectedId (n.id, false);
        for (const auto* name : details)
            EXPECT_TRUE (rig.param<KelDoubleParameter> (name).isUseless()) << name;
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("HUMANIZE_TONE").getValue(), n.tone);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("HUMANIZE_VOLUME").getValue(), n.volume);
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("HUMANIZE_RATE").getValue(), n.rate);

        list.setSelectedId (4, false);
        for (const auto* name : details)
            EXPECT_FALSE (rig.param<KelDoubleParameter> (name).isUseless()) << name;
        EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("HUMANIZE_VOLUME").getValue(), n.volume);
    }
}

TEST (KelHumanize, EveryChangeMarksThePresetModified)
{
    HumanizeRig rig;
    auto& modified = rig.param<KelBoolParameter> ("PRESET_MODIFIED");
    // The switch is tried in both directions, as going off must count as a change just like going
    // on. The selection comes last because it also writes the depths and the rate.
    const std::function<void()> changes[] = {
        [&] { rig.param<KelBoolParameter> ("HUMANIZE_ON").setValue (true, false); },
        [&] { rig.param<KelBoolParameter> ("HUMANIZE_ON").setValue (false, false); },
        [&] { rig.param<KelDoubleParameter> ("HUMANIZE_TONE").setValue (2, false); },
        [&] { rig.param<KelDoubleParameter> ("HUMANIZE_VOLUME").setValue (3, false); },
        [&] { rig.param<KelDoubleParameter> ("HUMANIZE_RATE").setValue (30, false); },
        [&] { rig.param<KelStringEnumParameter> ("HUMANIZE_LIST").setSelectedId (2, false); },
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        modified.setValue (false, true);
        changes[i]();
        EXPECT_TRUE (modified.getValue()) << "change " << i;
    }
}

// The names do not match one to one: HUMANIZEPITCH holds the parameter HUMANIZE_TONE, and
// HUMANIZETYPE the id selected in the list. The attributes are compared by position, so their
// order is part of the format.
TEST (KelHumanize, WritesItsElementInOrderAndReadsItBack)
{
    HumanizeRig rig;
    rig.set (12.3, 45.6, 78.9);
    juce::XmlElement preset ("PRESET");
    rig.humanize.saveConfig (&preset);
    const auto* e = preset.getChildByName ("HUMANIZE");
    ASSERT_NE (e, nullptr);
    const char* order[] = { "HUMANIZEPITCH", "HUMANIZEVOLUME", "HUMANIZERATE", "HUMANIZEON", "HUMANIZETYPE" };
    ASSERT_EQ (e->getNumAttributes(), (int) std::size (order));
    for (int i = 0; i < e->getNumAttributes(); ++i)
        EXPECT_EQ (e->getAttributeName (i), order[i]);
    EXPECT_EQ (e->getStringAttribute ("HUMANIZEON"), "1");
    EXPECT_EQ (e->getIntAttribute ("HUMANIZETYPE"), 4);

    // Takes the values away between saving and loading, so that they can only come back from the
    // element. The element is owned by the preset, which is still alive here.
    rig.humanize.resetToDefault();
    EXPECT_FALSE (rig.param<KelBoolParameter> ("HUMANIZE_ON").getValue());
    EXPECT_DOUBLE_EQ (rig.param<KelDoubleParameter> ("HUMANIZE_TONE").getValue(), 0);

    rig.humanize.loadConfig (e, 3);
    EXPECT_TRUE (rig.param<KelBoolParameter> ("HUMANIZE_ON").getValue());
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("HUMANIZE_TONE").getValue(), 12.3, 1e-9);
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("HUMANIZE_VOLUME").getValue(), 45.6, 1e-9);
    EXPECT_NEAR (rig.param<KelDoubleParameter> ("HUMANIZE_RATE").getValue(), 78.9, 1e-9);
}

TEST (KelHumanize, ReadsElementsAsTheirAttributesDefaultsAndTheParametersAllow)
{
    // Holds what the parameters must read after the load; a type of -1 stands for no selection.
    struct Case
    {
        const char* what;
        const char* xml;
        bool on;
        int type;
        double tone, volume, rate;
        bool hidden;
    };
    // Before each load (after the reset) the depths hold 5, 6 and 7.
    const Case cases[] = {
        { "empty: defaults", "<HUMANIZE/>", false, 4, 0, 0, 0, false },
        { "a named type ignores the depths",
          "<HUMANIZE HUMANIZEON=\"1\" HUMANIZETYPE=\"2\" HUMANIZEPITCH=\"90\" HUMANIZEVOLUME=\"90\" HUMANIZERATE=\"90\"/>",
          true, 2, 17.4, 36.8, 35.4, true },
        { "an unknown type: no selection, nothing written",
          "<HUMANIZE HUMANIZETYPE=\"7\" HUMANIZEPITCH=\"90\" HUMANIZEVOLUME=\"90\" HUMANIZERATE=\"90\"/>", false, -1, 5,
          6, 7, true },
        { "quantised to the step, clamped, not numbers",
          "<HUMANIZE HUMANIZEPITCH=\"12.34\" HUMANIZEVOLUME=\"400\" HUMANIZERATE=\"inf\"/>", false, 4, 12.3, 100, 0,
          false },
    };
    // An unknown type, 7, leaves the depths at 5, 6 and 7 and keeps them hidden. In the last case
    // 12.34 is rounded to the step of 0.1 and gives 12.3, 400 is clamped to 100, and inf counts as
    // missing and gives the default 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HumanizeRig rig;
        rig.humanize.resetToDefault();
        // Written after the reset, which would set them back to 0, and silently. None of the three
        // equals its default, so a default that was loaded can be told from a value that was not
        // touched.
        rig.param<KelDoubleParameter> ("HUMANIZE_TONE").setValue (5, true);
        rig.param<KelDoubleParameter> ("HUMANIZE_VOLUME").setValue (6, true);
        rig.param<KelDoubleParameter> ("HUMANIZE_RATE").setValue (7, true);

        const auto e = juce::parseXML (c.xml);
        ASSERT_NE (e, nullptr);
        rig.humanize.loadConfig (e.get(), 2);
        EXPECT_EQ (rig.param<KelBoolParameter> ("HUMANIZE_ON").getValue(), c.on);
        EXPECT_EQ (rig.param<KelStringEnumParameter> ("HUMANIZE_LIST").getSelectedId(), c.type);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("HUMANIZE_TONE").getValue(), c.tone, 1e-9);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("HUMANIZE_VOLUME").getValue(), c.volume, 1e-9);
        EXPECT_NEAR (rig.param<KelDoubleParameter> ("HUMANIZE_RATE").getValue(), c.rate, 1e-9);
        EXPECT_EQ (rig.param<KelDoubleParameter> ("HUMANIZE_TONE").isUseless(), c.hidden);
    }
}

// The root attributes say 11 and on, the element says 22 and off. Both values differ, so the
// result shows which source was applied last.
TEST (KelHumanize, APresetsHumanizeElementWinsOverItsRootAttributes)
{
    struct Case
    {
        const char* what;
        const char* child; // or none
        double tone;
        bool on;
    };
    const Case cases[] = {
        { "root attributes alone", nullptr, 11, true },
        { "an element after them", "<HUMANIZE HUMANIZEPITCH=\"22\" HUMANIZEON=\"0\" HUMANIZETYPE=\"4\"/>", 22, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EngineFixture f;
        auto preset = f.engine->buildCurrentPresetContent();
        // A HUMANIZE element already in the preset would win over the root attributes and spoil
        // the case that tests them alone.
        preset->deleteAllChildElementsWithTagName ("HUMANIZE");
        preset->setAttribute ("HUMANIZEPITCH", 11);
        preset->setAttribute ("HUMANIZEON", "1");
        // The preset takes ownership of the parsed element, hence the release().
        if (c.child != nullptr)
            preset->addChildElement (juce::parseXML (c.child).release());
        ASSERT_TRUE (f.engine->loadCurrentPresetContent (*preset, false));
        EXPECT_NEAR (f.param<KelDoubleParameter> ("HUMANIZE_TONE").getValue(), c.tone, 1e-9);
        EXPECT_EQ (f.param<KelBoolParameter> ("HUMANIZE_ON").getValue(), c.on);
    }
}
