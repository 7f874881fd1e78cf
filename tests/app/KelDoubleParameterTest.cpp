/*
 * Checks how a KelDoubleParameter stores a number, converts it between its stored, display and
 * MIDI scales, and tells others of changes. Each test builds its parameters through the fixture's
 * two factories, one for decibels and one for linear scales, then sets values and compares the
 * stored number, the shown text or the call counts. Owner calls are counted straight after a
 * setter, while change listeners are checked only after the message loop has had time to run. The
 * last two tests switch the global language, which the unit text follows.
 */
#include "app/KelDoubleParameter.h"

#include "app/Translation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <thread>

namespace
{
using kel::test::CountingListener;
using kel::test::CountingOwner;

class KelDoubleParameterTest : public ::testing::Test
{
protected:
    // A gain from 0 to 1 that starts at 1 and shows one decimal; the true after the unit selects
    // decibels, where linear() passes false.
    static std::unique_ptr<KelDoubleParameter> volume()
    {
        return std::make_unique<KelDoubleParameter> ("VOLUME", "_volume", "_general", 0, 1, 0.001, 1, 1, 10, "dB", true,
                                                     1, 0);
    }

    static std::unique_ptr<KelDoubleParameter> linear (double min, double max, double step, double def, int decimals,
                                                       const char* unit = "", double scale = 1, double offset = 0)
    {
        return std::make_unique<KelDoubleParameter> ("TEST", "_test", "_group", min, max, step, def, decimals, 10, unit,
                                                     false, scale, offset);
    }

    // Members are destroyed in reverse order, so the folder is there before the services start and
    // until they are gone.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
};
} // namespace

TEST_F (KelDoubleParameterTest, QuantisesToTheStepAndClampsToTheRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double in, stored;
    };
    // 0.125 is 12.5 steps and rounds up to 13, giving 0.13, while 0.12345 is 12.345 steps and
    // gives 0.12. The huge and infinite inputs must end at a limit instead of upsetting the step
    // arithmetic.
    const Case cases[] = {
        { 0.12345, 0.12 }, { 0.125, 0.13 }, { -0.004, 0.0 }, { 0.5, 0.5 }, { 7.0, 1.0 },
        { -3.0, 0.0 },     { 1e300, 1.0 },  { -1e300, 0.0 }, { inf, 1.0 }, { -inf, 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.in);
        // The default of 0.3 matches none of the expected results, so a setter that did nothing
        // would fail in every row.
        auto p = linear (0, 1, 0.01, 0.3, 2);
        p->setValue (c.in, false);
        EXPECT_NEAR (p->getValue(), c.stored, 1e-12);
    }
}

TEST_F (KelDoubleParameterTest, RepeatedOrUnusableValuesTellNoOne)
{
    auto p = linear (0, 1, 0.01, 0.5, 2);
    CountingOwner owner;
    CountingListener listener;
    p->setParameterOwner (&owner);
    p->addChangeListener (&listener);

    p->setValue (5.0, false); // clamps to the maximum: a change
    p->setValue (5.0, false); // the same out-of-range value again: nothing
    // NaN compares unequal even to itself, so a plain test for a changed value would let it
    // through; it must leave the stored 1.0 alone.
    p->setValue (std::numeric_limits<double>::quiet_NaN(), false);
    p->setMmiValue (std::numeric_limits<double>::quiet_NaN(), false);
    // The change message reaches listeners through the message loop, so without this wait the
    // count could still be 0.
    kel::test::settle();

    EXPECT_EQ (p->getValue(), 1.0);
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (listener.calls, 1);
    // The listener is destroyed before the parameter, being declared later, so it has to be taken
    // off first.
    p->removeChangeListener (&listener);
}

TEST_F (KelDoubleParameterTest, DecibelParametersConvertAndShowTheirLevel)
{
    auto v = volume();
    // The range starts at gain 0, which has no finite level, so a floor stands in for it: -60 dB,
    // which is a gain of 0.001.
    EXPECT_NEAR (v->getDBFloor(), -60.0, 1e-4);
    EXPECT_NEAR (v->getMmiMinValue(), -60.0, 1e-4);
    EXPECT_NEAR (v->getMmiMaxValue(), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ (v->getMmiIncValue(), 0.1);
    EXPECT_EQ (v->getValueAsString(), "0.0 dB");

    struct Case
    {
        const char* what;
        std::function<void (KelDoubleParameter&)> set;
        double stored;
        const char* shown;
    };
    // -6 dB is 10^(-6/20), or 0.501187. The floor itself is stored as 0, not 0.001, and 0 is shown
    // as the floor. A set value of 0.0005 is neither rounded to the 0.001 step nor raised to the
    // floor: 20 * log10 (0.0005) gives -66.0 dB.
    const Case cases[] = {
        { "knob at -6 dB", [] (auto& p) { p.setMmiValue (-6.0, false); }, 0.501187, "-6.0 dB" },
        { "knob at the floor", [] (auto& p) { p.setMmiValue (-60.0, false); }, 0.0, "-60.0 dB" },
        { "knob below the floor", [] (auto& p) { p.setMmiValue (-80.0, false); }, 0.0, "-60.0 dB" },
        { "value under the old step", [] (auto& p) { p.setValue (0.0005, false); }, 0.0005, "-66.0 dB" },
        { "zero", [] (auto& p) { p.setValue (0.0, false); }, 0.0, "-60.0 dB" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = volume();
        c.set (*p);
        EXPECT_NEAR (p->getValue(), c.stored, 1e-6);
        EXPECT_EQ (p->getValueAsString(), juce::String (c.shown));
    }

    KelDoubleParameter presence ("CHANTER_SECOND_PRESENCE", "_chanter_second_presence", "_second_voice", 0.1, 3, 0.01,
                                 0.316228, 1, 10, "dB", true, 1, 0);
    EXPECT_EQ (presence.getValueAsString(), "-10.0 dB");
}

TEST_F (KelDoubleParameterTest, LinearDisplayIsScaledAndOffset)
{
    // Display is stored * 100 - 100, so 0.1 to 2 shows as -90 to 100 and the default 1 as 0.
    // Setting 50 goes back the other way: (50 + 100) / 100 = 1.5.
    auto eq = linear (0.1, 2, 0.01, 1, 0, "%", 100, -100);
    EXPECT_DOUBLE_EQ (eq->getMmiMinValue(), -90.0);
    EXPECT_DOUBLE_EQ (eq->getMmiMaxValue(), 100.0);
    EXPECT_DOUBLE_EQ (eq->getMmiIncValue(), 1.0);
    EXPECT_EQ (eq->getValueAsString(), "0 %");

    eq->setMmiValue (50.0, false);
    EXPECT_NEAR (eq->getValue(), 1.5, 1e-12);
    EXPECT_EQ (eq->getValueAsString(), "50 %");

    auto pan = linear (-1, 1, 0.01, 0, 0, "%", 100, 0);
    pan->setValue (-1, false);
    EXPECT_EQ (pan->getValueAsString(), "-100 %");

    // The step is fine enough to keep 0.25 as it is, so the rounding seen here comes from the
    // one-decimal display alone.
    auto position = linear (0, 100, 0.00001, 0, 1, "s");
    position->setValue (0.25, false);
    EXPECT_EQ (position->getValueAsString(), "0.3 s"); // half rounds up
}

TEST_F (KelDoubleParameterTest, MidiValuesSpanTheDisplayRangeAndInvertedOnesRunBackwards)
{
    KelMIDIParameter descriptor ("TEST", "_test", "_group");
    struct Case
    {
        bool inverted;
        int midi;
        double display;
    };
    // 0 and 127 are the ends of a 7-bit MIDI value and must land exactly on the ends of the
    // display range. Both ends differ from the default, which displays as 0, so each row is a real
    // change and calls the owner once.
    const Case cases[] = { { false, 0, -90 }, { false, 127, 100 }, { true, 0, 100 }, { true, 127, -90 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.midi) + (c.inverted ? " inverted" : ""));
        auto eq = linear (0.1, 2, 0.01, 1, 0, "%", 100, -100);
        CountingOwner owner;
        eq->setParameterOwner (&owner);
        descriptor.setInverted (c.inverted);
        eq->setMIDIParameter (&descriptor);
        eq->setMidiValue (c.midi);
        EXPECT_NEAR (eq->getMmiValue(), c.display, 1e-9);
        EXPECT_EQ (owner.calls, 1);
    }
}

TEST_F (KelDoubleParameterTest, RangeChangesBumpAWrappingVersionAndTellNoOne)
{
    auto p = linear (0, 10, 1, 5, 0);
    EXPECT_EQ (p->getRangeVersion(), 1);

    CountingListener listener;
    p->addChangeListener (&listener);
    p->setRange (0, 100, 1);
    EXPECT_EQ (p->getRangeVersion(), 2);
    EXPECT_EQ (p->getValue(), 5.0);

    // The version goes from 2 to 100 in 98 steps and wraps to 0, so a newer range can have a lower
    // number: compare versions for being different, not for being greater. Setting an identical
    // range counts too.
    for (int i = 0; i < 98; ++i)
        p->setRange (0, 100, 1);
    EXPECT_EQ (p->getRangeVersion(), 0);

    // Gives an unwanted message time to arrive; without it the zero count would prove nothing.
    kel::test::settle();
    EXPECT_EQ (listener.calls, 0);
    p->removeChangeListener (&listener);
}

TEST_F (KelDoubleParameterTest, RawValuesAreClampedButNotQuantised)
{
    auto meter = linear (0, 7, 1, 0, 0, "%");
    // With a step of 1, setValue would have rounded this to 3.
    meter->setRawValue (3.4, false);
    EXPECT_DOUBLE_EQ (meter->getValue(), 3.4);
    meter->setRawValue (9.0, false);
    EXPECT_DOUBLE_EQ (meter->getValue(), 7.0);
}

TEST_F (KelDoubleParameterTest, UnitsFollowTheLanguageAndOnlyUnitsRebroadcast)
{
    auto none = linear (0, 1, 0.1, 0, 1, "");
    auto hz = linear (0, 1, 0.1, 0, 1, "Hz");
    // A unit that is a translation key is looked up, and a unit that is not empty gets a space in
    // front.
    auto tone = linear (-12, 12, 1, 0, 0, "_1/2_tone");
    EXPECT_EQ (none->getUnitText(), "");
    EXPECT_EQ (hz->getUnitText(), " Hz");
    EXPECT_EQ (tone->getUnitText(), " 1/2 tone");

    CountingListener noneHeard, toneHeard;
    none->addChangeListener (&noneHeard);
    tone->addChangeListener (&toneHeard);
    Translation::setCurrentLanguage (kel::test::utf8 ("français"));
    kel::test::settle();

    EXPECT_EQ (tone->getUnitText(), " " + Translation::translate ("_1/2_tone"));
    // The check above would also pass if the switch had changed nothing, so the text must differ
    // from the earlier one as well.
    EXPECT_NE (tone->getUnitText(), " 1/2 tone");
    EXPECT_EQ (toneHeard.calls, 1);
    EXPECT_EQ (noneHeard.calls, 0);
    none->removeChangeListener (&noneHeard);
    tone->removeChangeListener (&toneHeard);
}

TEST_F (KelDoubleParameterTest, OtherThreadsReadTheUnitWholeWhileTheLanguageChanges)
{
    auto tone = linear (-12, 12, 1, 0, 0, "_1/2_tone");
    const juce::String languages[] = { kel::test::utf8 ("français"), "english" };
    juce::StringArray shown;
    // Collects the two texts the parameter may show, its value being 0 with no decimals. The loop
    // ends on English, so the first switch to French below is a real change.
    for (const auto& language : languages)
    {
        Translation::setCurrentLanguage (language);
        shown.add ("0 " + Translation::translate ("_1/2_tone"));
    }
    // With equal texts the waits below would succeed at once and test nothing.
    ASSERT_NE (shown[0], shown[1]);

    std::atomic<bool> done { false };
    std::atomic<int> oddTexts { 0 };
    std::thread reader ([&] {
        // Either language is accepted at any moment, as the reader cannot know how far a switch
        // has got; only a text that is neither of them counts as odd.
        while (! done.load())
            if (! shown.contains (tone->getValueAsString()))
                ++oddTexts;
    });

    bool followed = true;
    for (int i = 0; i < 40 && followed; ++i)
    {
        Translation::setCurrentLanguage (languages[i % 2]);
        // The parameter takes up the new language through the message loop, so each round pumps
        // until its text has followed.
        followed = kel::test::pumpUntil ([&] { return tone->getValueAsString() == shown[i % 2]; });
    }
    // A failed wait only ends the loop, so control still gets here: destroying a thread that has
    // not been joined would terminate the program.
    done = true;
    reader.join();

    EXPECT_TRUE (followed);
    EXPECT_EQ (oddTexts.load(), 0);
}
