/*
 * Runs a note parameter through setters that clamp, truncate or take a number as it comes, and
 * compares the stored number with the text shown for it. It then takes a waiting value out while
 * putting the empty one back, counting the owner's calls.
 */
#include "app/KelNoteParameter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (KelNoteParameter, ClampsTruncatesAndNamesItsNote)
{
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;

    struct Case
    {
        const char* what;
        std::function<void (KelNoteParameter&)> set;
        int stored;
        const char* shown;
    };
    // Stored values stay within -2 and 127, so 200 becomes 127 and -5 becomes -2. A display value
    // loses its fraction toward zero: -1.7 gives -1, where rounding down would give -2. The same
    // number 7 reads as a controller once note mode is off.
    const Case cases[] = {
        { "above 127", [] (auto& p) { p.setValue (200, false); }, 127, "G8" },
        { "below -2", [] (auto& p) { p.setValue (-5, false); }, -2, "-" },
        { "display value truncates toward zero", [] (auto& p) { p.setMmiValue (-1.7, false); }, -1, "-" },
        { "display value 60.9", [] (auto& p) { p.setMmiValue (60.9, false); }, 60, "C3" },
        { "MIDI value as it comes", [] (auto& p) { p.setMidiValue (70); }, 70, "Bb3" },
        { "controller mode",
          [] (auto& p) {
              p.setIsNote (false, false);
              p.setValue (7, false);
          },
          7, "CC 7" },
        { "controller mode, none",
          [] (auto& p) {
              p.setIsNote (false, false);
              p.setValue (-1, false);
          },
          -1, "-" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new parameter for each case, starting at 69, which no case expects, so a setter that
        // did nothing would be noticed.
        KelNoteParameter p ("MIDI_BB3_EQUIV", "_midi_bb3_equiv", "_midi", 69);
        c.set (p);
        EXPECT_EQ (p.getValue(), c.stored);
        EXPECT_EQ (p.getValueAsString(), juce::String (c.shown));
    }

    KelNoteParameter p ("NEXT_NOTE", "_next_note", "_chanter", -1);
    // The displayed range starts at -1 although -2 can be stored.
    EXPECT_EQ (p.getMmiMinValue(), -1);
    EXPECT_EQ (p.getMmiMaxValue(), 127);
    EXPECT_EQ (p.getMicroFactor(), 10);
    EXPECT_EQ (p.getRangeVersion(), 1);
}

TEST (KelNoteParameter, TakeValueHandsOverTheRequestInOneStep)
{
    // The engine takes a key's request this way; a request made between a
    // read and a separate reset would be lost.
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    KelNoteParameter p ("NEXT_NOTE", "_next_note", "_chanter", -1);
    kel::test::CountingOwner owner;
    p.setParameterOwner (&owner);

    // Set silently, so the owner's single call below comes from takeValue alone, which changes 72
    // to -1. Taking again puts -1 over -1, and that is no change.
    p.setValue (72, true);
    EXPECT_EQ (p.takeValue (-1, false), 72);
    EXPECT_EQ (p.getValue(), -1);
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (p.takeValue (-1, false), -1) << "nothing waiting";
    EXPECT_EQ (owner.calls, 1) << "no change, no call";
}
