// The piano over the real engine: its range and centring from the chanter's
// compass, the C labels in each notation, the area fixed at the first
// layout, an empty list, and a click that the chanter plays untransposed.

#include "widgets/KelPianoComponent.h"

#include "KeyboardTestSupport.h"
#include "ShownWindow.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/NotationManager.h"

#include <gtest/gtest.h>

using namespace kel::test;

namespace
{
// Drives the on-screen piano through a real engine, from the chanter's note list to the sounding
// note. A test refills the list, binds the piano to it and then lays it out, at which point range,
// key width and position follow from the list and the space given. A later refill reaches the
// piano as a message, so settle has to run before the new range is checked. For the click, mouseAt
// builds an event for the piano, the press turns up in the engine's keyboard state, and playsUntil
// looks for the note in what the engine plays.
struct PianoFixture : KeyboardFixture
{
    PianoFixture() { page.addAndMakeVisible (piano); }

    // Binds before setting the bounds, because the first layout fixes the area and the keys should
    // come from the list by then. The default y of 200 does not survive: the piano centres itself
    // in its parent.
    void bindAndLayOut (juce::Rectangle<int> bounds = { 0, 200, 1024, 180 })
    {
        piano.setParameterName ("CHANTER_NOTE", engine->getParameterManager());
        piano.setBounds (bounds);
    }

    // Takes a point in the piano's own coordinates and uses it as both the current and the pressed
    // position, so the event is a single click without a drag.
    juce::MouseEvent mouseAt (juce::Point<float> at)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 at,
                 juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure,
                 0,
                 0,
                 0,
                 0,
                 &piano,
                 &piano,
                 now,
                 at,
                 now,
                 1,
                 false };
    }

    // On screen: the piano finds the key under the mouse through the desktop.
    ShownWindow page { 1024, 400 };
    KelPianoComponent piano { engine->getKeyboardState(), juce::MidiKeyboardComponent::horizontalKeyboard, true };
};

// Both ends are included, and a start above the end gives an empty list.
std::vector<int> span (int from, int to)
{
    std::vector<int> notes;
    for (int k = from; k <= to; ++k)
        notes.push_back (k);
    return notes;
}

// Gives the white key that completes a run of count white keys starting at or above lowest. The
// count starts at 1 when lowest is itself white. From 60, 20 keys are two octaves of 7 up to 83
// and then 84, 86, 88, 89, 91 and 93, so the answer is 93.
int whiteKeysFrom (int lowest, int count)
{
    int note = lowest;
    for (int n = KelPianoComponent::isBlackKey (note) ? 0 : 1; n < count;)
        if (! KelPianoComponent::isBlackKey (++note))
            ++n;
    return note;
}
} // namespace

TEST (KelPianoComponent, TheRangeIsTheListWidenedToWhiteKeysWithKeysUpToEightyCentred)
{
    struct Case
    {
        std::vector<int> notes;
        int lowest, highest, whiteKeys, keyWidth, width, x;
    };
    // The key width is 1024 divided by the white keys, rounded down and capped at 80. For 67 to 81
    // there are 9 white keys, 80 each, so 720 wide at x (1024 - 720) / 2 = 152. Twenty keys get 51
    // each, 1020 in all. A black end note moves outwards to the next white key, as 66 to 65 and 82
    // to 83, and the order of the list does not matter.
    const Case cases[] = {
        { span (67, 81), 67, 81, 9, 80, 720, 152 },
        { { 66, 70, 82 }, 65, 83, 11, 80, 880, 72 },
        { span (60, whiteKeysFrom (60, 20)), 60, 93, 20, 51, 1020, 2 },
        { { 61 }, 60, 62, 2, 80, 160, 432 },
        { { 72, 60 }, 60, 72, 8, 80, 640, 192 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lowest);
        PianoFixture f;
        // The list is refilled before the binding, so the first layout already sees these notes
        // and no message has to be delivered.
        refill (f.notes ("CHANTER_NOTE"), c.notes);
        f.bindAndLayOut();
        EXPECT_EQ (f.piano.getRangeStart(), c.lowest);
        EXPECT_EQ (f.piano.getRangeEnd(), c.highest);
        EXPECT_EQ (f.piano.getWhiteKeyCount(), c.whiteKeys);
        EXPECT_EQ (f.piano.getKeyWidth(), (float) c.keyWidth);
        EXPECT_EQ (f.piano.getBounds(),
                   juce::Rectangle<int> (c.x, 110, c.width, 180)); // centred in its 400-high parent
        EXPECT_EQ (f.piano.getMidiChannel(), 16);
    }
}

TEST (KelPianoComponent, OnlyTheCKeysAreNamedInTheChosenNotationAndANewNotationRepaints)
{
    KeyboardFixture f;
    auto& notation = *dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("NOTATION"));
    ShownWindow window (1024, 300);
    PaintCounting<KelPianoComponent> piano (f.engine->getKeyboardState(),
                                            juce::MidiKeyboardComponent::horizontalKeyboard, true);
    window.addAndMakeVisible (piano);
    piano.setParameterName ("CHANTER_NOTE", f.engine->getParameterManager());
    piano.setBounds (0, 0, 1024, 200);
    // Repaints are counted below, and a component that is not showing gets none.
    ASSERT_TRUE (window.waitUntilShowing());

    struct Case
    {
        int id;
        const char* c3;
    };
    // For id 3 no name is written out, so that case checks only that the piano agrees with
    // NotationManager.
    const Case cases[] = { { 2, "Do3" }, { 1, "C3" }, { 3, nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Repaints still due from earlier changes must be over, or one of them could pass for the
        // effect of the new notation.
        piano.waitForQuiet (100, 10);
        notation.setSelectedId (c.id, false);
        EXPECT_TRUE (pumpUntil ([&] { return piano.paints > 0; }));
        EXPECT_EQ (piano.getWhiteNoteText (60),
                   c.c3 != nullptr ? juce::String (c.c3) : NotationManager::getNoteName (60));
        EXPECT_EQ (piano.getWhiteNoteText (72), NotationManager::getNoteName (72));
        // Notes 62 and 71 are white keys other than C, the second right below the next C, and stay
        // without a label.
        EXPECT_EQ (piano.getWhiteNoteText (62), "");
        EXPECT_EQ (piano.getWhiteNoteText (71), "");
    }
    notation.setSelectedId (1, false);
}

TEST (KelPianoComponent, TheFirstLayoutFixesTheAreaAndOnlyANewListVersionMovesTheRange)
{
    PianoFixture f;
    auto& list = f.notes ("CHANTER_NOTE");
    refill (list, span (67, 81));
    f.bindAndLayOut ({ 100, 200, 500, 180 });
    EXPECT_EQ (f.piano.getArea(), juce::Rectangle<int> (100, 200, 500, 180));
    // 500 / 9 is 55.5, so the keys are 55 wide and the piano 495. It is centred in the parent, not
    // in the area: (1024 - 495) / 2 = 264.5, placed at 265.
    EXPECT_EQ (f.piano.getBounds(), juce::Rectangle<int> (265, 110, 495, 180)); // 9 keys of 55, centred

    // A larger place later does not enlarge it; it recentres at its height.
    f.piano.setBounds (0, 0, 1024, 300);
    EXPECT_EQ (f.piano.getBounds(), juce::Rectangle<int> (265, 110, 495, 180));
    EXPECT_EQ (f.piano.getArea().getWidth(), 500);

    // A selection is no refill.
    f.piano.setAvailableRange (40, 50);
    list.setSelectedId (2, true);
    settle();
    EXPECT_EQ (f.piano.getRangeStart(), 40);

    // A refill takes the new compass, within the first area.
    refill (list, span (60, 72));
    settle();
    EXPECT_EQ (f.piano.getRangeStart(), 60);
    EXPECT_EQ (f.piano.getRangeEnd(), 72);
    EXPECT_EQ (f.piano.getKeyWidth(), 62.0f); // 500 / 8
    // 60 to 72 has 8 white keys of 62, which leaves 4 of the 500 unused.
    EXPECT_EQ (f.piano.getWidth(), 496);
}

TEST (KelPianoComponent, AnEmptyListKeepsTheRangeOrShowsTheOctaveFromC3)
{
    PianoFixture f;
    auto& list = f.notes ("CHANTER_NOTE");
    refill (list, span (67, 81));
    f.bindAndLayOut();
    refill (list, {});
    settle();
    // The range and the width of 720 are still those of the notes 67 to 81, because an empty list
    // has no compass to take over.
    EXPECT_EQ (f.piano.getRangeStart(), 67);
    EXPECT_EQ (f.piano.getRangeEnd(), 81);
    EXPECT_EQ (f.piano.getWidth(), 720);

    PianoFixture fresh;
    // Emptied before the binding, so this piano has no earlier range to keep and falls back to 60
    // to 72, 8 white keys of 80.
    refill (fresh.notes ("CHANTER_NOTE"), {});
    fresh.bindAndLayOut();
    EXPECT_EQ (fresh.piano.getRangeStart(), 60);
    EXPECT_EQ (fresh.piano.getRangeEnd(), 72);
    EXPECT_EQ (fresh.piano.getWhiteKeyCount(), 8);
    EXPECT_EQ (fresh.piano.getWidth(), 640);
    const auto image = fresh.piano.createComponentSnapshot (fresh.piano.getLocalBounds());
    EXPECT_TRUE (image.isValid());
}

TEST (KelPianoComponent, AClickPlaysExactlyThatNoteOnChannelSixteenWhateverTheKeyboardTransposition)
{
    PianoFixture f;
    f.bindAndLayOut();
    ASSERT_TRUE (f.page.waitUntilShowing());
    auto& list = f.notes ("CHANTER_NOTE");
    // Items 3 and 4 are read below, so at least five are needed.
    ASSERT_GT (list.getNumItems(), 4);
    f.param<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (true, false);
    // Would move the clicked note by 5 if the piano's notes went the way of a MIDI keyboard's.
    f.param<KelDoubleParameter> ("MIDI_KEYBOARD_DETUNE").setValue (5, false);
    f.param<KelBoolParameter> ("MIDI_CHANTER_ON").setValue (false, false);

    int note = list.getItemNote (3);
    // The click lands low on a white key, so a black item 3 is passed over for item 4, and the
    // assertion makes sure that one is white.
    if (KelPianoComponent::isBlackKey (note))
        note = list.getItemNote (4);
    ASSERT_FALSE (KelPianoComponent::isBlackKey (note));
    // Low on a white key, below the black keys.
    const auto at = f.piano.getRectangleForKey (note).getCentre().withY (f.piano.getHeight() - 10.0f);
    f.piano.mouseDown (f.mouseAt (at));
    EXPECT_TRUE (f.engine->getKeyboardState().isNoteOn (16, note));
    // Bit ch - 1 of the mask stands for channel ch, so the loop asks for channels 1 to 15 one at a
    // time.
    for (int ch = 1; ch < 16; ++ch)
        EXPECT_FALSE (f.engine->getKeyboardState().isNoteOnForChannels (1 << (ch - 1), note)) << ch;
    EXPECT_TRUE (f.playsUntil (note));

    f.piano.mouseUp (f.mouseAt (at));
    EXPECT_FALSE (f.engine->getKeyboardState().isNoteOn (16, note));
    f.blocks (2);

    // The same setting moves a MIDI keyboard's notes: 5 below on channel 2 plays it.
    f.param<KelStringEnumParameter> ("MIDI_KEYBOARD_CHANNEL").setSelectedId (1, false); // any channel
    // Sent 5 below the note, so that the setting of 5 brings it back up to the same note the click
    // played.
    f.block ({ juce::MidiMessage::noteOn (2, note - 5, (juce::uint8) 100) });
    EXPECT_TRUE (f.playsUntil (note));
}
