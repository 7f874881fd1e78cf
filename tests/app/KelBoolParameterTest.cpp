/*
 * Checks how a KelBoolParameter turns key presses and releases into an on/off value, and how its
 * other setters affect the value and the owner. The first test replaces the clock with one moved
 * by hand, so long holds take no real time; each table row then plays timed events into a new
 * parameter and checks the value after each of them. The second test drives one parameter through
 * its setters in sequence, each step starting from the value the last one left.
 */
#include "app/KelBoolParameter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using kel::test::CountingListener;
using kel::test::CountingOwner;

juce::int64 fakeNow = 0;
juce::int64 fakeClock()
{
    return fakeNow;
}

// A key event: press (true) or release (false) after some milliseconds.
struct KeyEvent
{
    // Counted from the previous event, not from the start: the four events of the toggle row fall
    // at 5000, 5010, 5020 and 5030.
    int afterMs;
    bool pressed;
    bool expected;
};

struct SwitchCase
{
    const char* what;
    // 1 follows the key, 2 flips on each press, and 3 decides at the release by how long the key
    // was held.
    int switchType;
    bool inverted;
    bool initial;
    std::vector<KeyEvent> events;
};
} // namespace

TEST (KelBoolParameter, FollowsItsLearntKeyByItsSwitchType)
{
    KelBoolParameter::setClock (&fakeClock);

    // In the auto rows a press gives true even when the value was on already, so the outcome shows
    // only at the release. From on, a 300 ms hold ends off because it toggles, and a 2000 ms hold
    // ends off because it acts as momentary.
    const SwitchCase cases[] = {
        { "auto: short press toggles on", 3, false, false, { { 0, true, true }, { 300, false, true } } },
        { "auto: short press again toggles off", 3, false, true, { { 0, true, true }, { 300, false, false } } },
        { "auto: 1000 ms still toggles", 3, false, false, { { 0, true, true }, { 1000, false, true } } },
        { "auto: 1001 ms acts momentarily", 3, false, false, { { 0, true, true }, { 1001, false, false } } },
        { "auto: 1500 ms on during hold, off after", 3, false, false, { { 0, true, true }, { 1500, false, false } } },
        { "auto: long hold from on ends off", 3, false, true, { { 0, true, true }, { 2000, false, false } } },
        { "toggle: presses flip, releases nothing",
          2,
          false,
          false,
          { { 0, true, true }, { 10, false, true }, { 10, true, false }, { 10, false, false } } },
        { "momentary follows the key", 1, false, false, { { 0, true, true }, { 10, false, false } } },
        { "unknown type is momentary", 7, false, false, { { 0, true, true }, { 10, false, false } } },
        { "inverted momentary", 1, true, false, { { 0, false, true }, { 10, true, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KelBoolParameter p ("DRONE_ON", "_drone_on", "_drones", c.initial);
        KelMIDIParameter descriptor ("DRONE_ON", "_drone_on", "_drones");
        descriptor.setSwitchType (c.switchType);
        descriptor.setInverted (c.inverted);
        p.setMIDIParameter (&descriptor);

        fakeNow = 5000;
        for (const auto& e : c.events)
        {
            fakeNow += e.afterMs;
            p.setMidiValue (e.pressed);
            EXPECT_EQ (p.getValue(), e.expected) << "after " << e.afterMs << " ms, pressed " << e.pressed;
        }
    }

    // The clock is shared by the whole class, so a fake left in place would carry over into later
    // tests in this process.
    KelBoolParameter::setClock (nullptr);
}

TEST (KelBoolParameter, SettersEndAGestureAndCallTheOwnerUnlessSilent)
{
    KelBoolParameter p ("TOUCH_SCREEN", "_touch_screen", "_general", false);
    CountingOwner owner;
    p.setParameterOwner (&owner);

    p.startGesture();
    p.setValue (false, false); // no change, but the gesture still ends
    EXPECT_FALSE (p.isInGesture());
    EXPECT_EQ (owner.calls, 0);

    // The second argument silences the owner but the value still becomes true, which makes the
    // next call a real change.
    p.setValue (true, true);
    EXPECT_EQ (owner.calls, 0);
    p.setMMIValue (false);
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (p.getValueAsString(), "0");

    p.setDAWValue (0.5f); // neither on nor off: nothing
    EXPECT_FALSE (p.getValue());
    p.setDAWValue (1.0f);
    EXPECT_TRUE (p.getValue());
    // The text is made from the number passed in, not from the current value, which is on here.
    EXPECT_EQ (p.getDAWString (0.0f), "OFF");
    EXPECT_EQ (p.getDAWString (1.0f), "ON");
}
