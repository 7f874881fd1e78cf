// The note keyboard over the real engine: the staggered layout, a press that
// selects and plays (and a second one that releases), following the list's
// selection and refills, and how a key draws its text.

#include "widgets/KelKeyboard.h"

#include "KeyboardTestSupport.h"
#include "app/NotationManager.h"

#include <gtest/gtest.h>

using namespace kel::test;

namespace
{
// Distinct and ascending, so the first count entries make a valid shorter list, which is how the
// layout cases get lists of one and of nine notes.
const std::vector<int> nineNotes { 67, 69, 71, 72, 74, 76, 77, 79, 81 };
} // namespace

TEST (KelKeyboard, KeysStaggerOnTwoRowsAcrossNineHundredUnits)
{
    KeyboardFixture f;
    auto& list = f.notes ("CHANTER_NOTE");
    auto& second = f.notes ("CHANTER_SECOND_NOTE");

    struct Case
    {
        size_t count;
        bool withSecond;
        int index;
        juce::Rectangle<int> bounds;
    };
    // Even keys lie on the top row and odd ones on the lower, each starting 90 units after the one
    // before: key 8 of nine starts at 8 * 90 = 720 and ends at 890. Neighbours on one row start
    // 180 apart, so keys 170 wide leave a gap of 10. A second list makes a key 88 high instead of
    // 48, which moves the lower row from y 50 to y 90.
    const Case cases[] = {
        { 9, false, 0, { 0, 0, 170, 48 } },   { 9, false, 1, { 90, 50, 170, 48 } },
        { 9, false, 2, { 180, 0, 170, 48 } }, { 9, false, 8, { 720, 0, 170, 48 } },
        { 1, false, 0, { 0, 0, 818, 48 } },   { 9, true, 0, { 0, 0, 170, 88 } },
        { 9, true, 1, { 90, 90, 170, 88 } },  { 9, true, 7, { 630, 90, 170, 88 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.count) + " notes, key " + juce::String (c.index)
                      + (c.withSecond ? ", second list" : ""));
        // Both lists get their notes before the keyboard is built, and the same number of them, so
        // a key at any index has a partner in the second list.
        refill (list, std::vector<int> (nineNotes.begin(), nineNotes.begin() + (long) c.count));
        refill (second, std::vector<int> (nineNotes.begin(), nineNotes.begin() + (long) c.count));
        KelKeyboard keyboard (f.engine->getParameterManager(), "CHANTER_NOTE",
                              c.withSecond ? "CHANTER_SECOND_NOTE" : "");
        // The lines below dereference the key at this index, so a wrong count has to end the test
        // here.
        ASSERT_EQ (keyboard.getNumKeys(), (int) c.count);
        EXPECT_EQ (keyboard.getKey (c.index)->getBounds(), c.bounds);
        // Item ids count from one and key indexes from zero: key 8 carries id 9.
        EXPECT_EQ (keyboard.getKey (c.index)->getItemId(), c.index + 1);
        EXPECT_TRUE (keyboard.getKey (c.index)->isVisible());
    }

    // An empty list is a valid state: it gives a keyboard with no keys and no child components at
    // all.
    refill (list, {});
    KelKeyboard empty (f.engine->getParameterManager(), "CHANTER_NOTE", "");
    EXPECT_EQ (empty.getNumKeys(), 0);
    EXPECT_EQ (empty.getNumChildComponents(), 0);
}

TEST (KelKeyboard, AKeyShowsItsNameAndTheSecondListsNameUnderIt)
{
    KeyboardFixture f;
    refill (f.notes ("CHANTER_NOTE"), { 69, 71 });
    // The -1 stands for no second note; its key keeps the second line and shows a dash in the
    // brackets.
    refill (f.notes ("CHANTER_SECOND_NOTE"), { 64, -1 });
    KelKeyboard plain (f.engine->getParameterManager(), "CHANTER_NOTE", "");
    KelKeyboard both (f.engine->getParameterManager(), "CHANTER_NOTE", "CHANTER_SECOND_NOTE");

    EXPECT_EQ (plain.getKey (0)->getButtonText(), NotationManager::getNoteName (69));
    EXPECT_EQ (both.getKey (0)->getButtonText(),
               NotationManager::getNoteName (69) + "\n(" + NotationManager::getNoteName (64) + ")");
    EXPECT_EQ (both.getKey (1)->getButtonText(), NotationManager::getNoteName (71) + "\n(-)");
}

TEST (KelKeyboard, APressSelectsAndPlaysTheNoteAndPressingTheSoundingNoteSilencesIt)
{
    KeyboardFixture f;
    auto& list = f.notes ("CHANTER_NOTE");
    ASSERT_GE (list.getNumItems(), 3);
    KelKeyboard keyboard (f.engine->getParameterManager(), "CHANTER_NOTE", "");
    // This parameter carries the request from the keyboard to the engine: a note number asks for
    // that note, -2 asks for a release, and -1 means that no request is waiting.
    auto& nextNote = f.param<KelNoteParameter> ("NEXT_NOTE");

    // The list's owner (the chanter voice) hears of the selection.
    auto* chanterVoice = list.getParameterOwner();
    // A counting owner takes the voice's place for one click. The voice is put back before the
    // engine runs, because it must own its list again by then and the counter is a local object.
    CountingOwner owner;
    list.setParameterOwner (&owner);
    auto& key = *keyboard.getKey (2);
    click (key);
    list.setParameterOwner (chanterVoice);
    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (list.getSelectedId(), key.getItemId());
    EXPECT_EQ (nextNote.getValue(), key.getNote());

    // The engine takes the request at its next block and the chanter sounds.
    ASSERT_TRUE (f.playsUntil (key.getNote()));
    EXPECT_EQ (nextNote.getValue(), -1);
    // What was recorded while waiting for the note is dropped, so the peak comes from four blocks
    // in which it already sounds.
    f.restartRecording();
    f.blocks (4);
    float peak = 0;
    for (float s : f.recording[0])
        peak = std::max (peak, std::abs (s));
    EXPECT_GT (peak, 0.01f);

    // Another key while it sounds plays that one instead.
    auto& other = *keyboard.getKey (0);
    click (other);
    EXPECT_EQ (nextNote.getValue(), other.getNote());
    ASSERT_TRUE (f.playsUntil (other.getNote()));

    // The sounding note's key releases the chanter, and still selects.
    click (other);
    // The same key wrote its note number on the first click and writes -2 on this one; the
    // difference is that its note is now sounding.
    EXPECT_EQ (nextNote.getValue(), -2);
    EXPECT_EQ (list.getSelectedId(), other.getItemId());
    EXPECT_TRUE (f.playsUntil (-1));
}

TEST (KelKeyboard, TheSelectionLightsOneKeyInPlaceAndARefillRebuilds)
{
    KeyboardFixture f;
    auto& list = f.notes ("CHANTER_NOTE");
    refill (list, nineNotes);
    KelKeyboard keyboard (f.engine->getParameterManager(), "CHANTER_NOTE", "");
    // The addresses are kept to compare identity: equal pointers after the selection show that the
    // keys were updated, not replaced.
    std::vector<NoteComponent*> before;
    for (int i = 0; i < keyboard.getNumKeys(); ++i)
        before.push_back (keyboard.getKey (i));

    // Id 4 belongs to the key at index 3, the one expected to be lit below.
    list.setSelectedId (4, true);
    settle();
    for (int i = 0; i < keyboard.getNumKeys(); ++i)
    {
        EXPECT_EQ (keyboard.getKey (i), before[(size_t) i]) << "no rebuild";
        EXPECT_EQ (keyboard.getKey (i)->getToggleState(), i == 3) << i;
    }

    // The refill replaces the keys, so the addresses in before must not be used from here on.
    refill (list, { 60, 62, 64 });
    settle();
    ASSERT_EQ (keyboard.getNumKeys(), 3);
    EXPECT_EQ (keyboard.getKey (2)->getButtonText(), NotationManager::getNoteName (64));
    // The bounds follow the new count: three keys share the width that nine shared before.
    EXPECT_EQ (keyboard.getKey (0)->getBounds(), KelKeyboard::keyBounds (0, 3, false));
}

TEST (KelKeyboard, TheFundamentalIsOrangeAMarkedNoteTealAndItalicOthersGrey)
{
    KeyboardFixture f;
    auto& fundamental = f.param<KelNoteParameter> ("FONDAMENTAL");
    // The notes are set relative to the fundamental, so the test holds whatever its current value
    // is. The flags run parallel to the notes and mark the second one.
    refill (f.notes ("CHANTER_NOTE"),
            { fundamental.getValue(), fundamental.getValue() + 2, fundamental.getValue() + 4 }, { false, true, false });
    KelKeyboard keyboard (f.engine->getParameterManager(), "CHANTER_NOTE", "");

    struct Case
    {
        int key;
        juce::uint32 colour;
        int style;
    };
    const Case cases[] = {
        { 0, NoteComponent::fundamentalText, juce::Font::plain },
        { 1, NoteComponent::markedText, juce::Font::italic },
        { 2, NoteComponent::plainText, juce::Font::plain },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        auto& key = *keyboard.getKey (c.key);
        EXPECT_EQ (key.getTextColour(), juce::Colour (c.colour));
        EXPECT_EQ (key.getTextStyle(), c.style);
        // The text does not grow in step with the key: a height of 48 gives 18, while 20 gives 12.
        EXPECT_EQ (key.getKeyFont (48).getHeight(), 18.0f);
        EXPECT_FLOAT_EQ (key.getKeyFont (20).getHeight(), 12.0f);

        // Drawn on the key: the text's colour is there, the other two are not.
        const auto image = key.createComponentSnapshot (key.getLocalBounds(), false, 1.0f);
        // Smoothed edges blend the text colour with the key, so a few pixels close to the pure
        // colour are enough.
        EXPECT_GT (pixelsNear (image, juce::Colour (c.colour), 3), 3);
        for (const auto& other : cases)
            if (other.colour != c.colour)
            {
                EXPECT_EQ (pixelsNear (image, juce::Colour (other.colour), 3), 0);
            }
    }

    // Fixed at creation: a new fundamental shows only after a rebuild.
    fundamental.setValue (fundamental.getValue() + 2, true);
    // The new fundamental equals the note of key 1, yet key 0 keeps its flag until
    // updateNoteButtons() runs. The keys are fetched again after that call, since references to
    // the old ones may no longer hold.
    EXPECT_TRUE (keyboard.getKey (0)->isFundamentalNote());
    keyboard.updateNoteButtons();
    EXPECT_FALSE (keyboard.getKey (0)->isFundamentalNote());
    EXPECT_TRUE (keyboard.getKey (1)->isFundamentalNote());
}
