// The chanter keyboard over the real engine and mapper: its geometry, the
// tonality offset, the key texts, presses and the detune boxes, the view
// switch, notes played on the MIDI chanter, and refills.

#include "widgets/KelChanterKeyboard.h"

#include "KeyboardTestSupport.h"
#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "app/NotationManager.h"
#include "engine/KelChanterSource.h"

#include <gtest/gtest.h>

using namespace kel::test;

namespace
{
// Expected key texts are built through NotationManager instead of literal note names, so they
// follow whichever notation is in effect.
juce::String n (int note)
{
    return NotationManager::getNoteName (note);
}

// Adds the MIDI chanter parameters and a keyboard builder to the shared engine fixture. Tests that
// depend on a switch set it before make(), so the keyboard has to pick up that state while it is
// built; changes after make() test that it follows them live.
struct ChanterKeyboardFixture : KeyboardFixture
{
    KelBoolParameter& chanterOn() { return param<KelBoolParameter> ("MIDI_CHANTER_ON"); }
    KelBoolParameter& alteration() { return param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION"); }
    KelNoteParameter& bb3() { return param<KelNoteParameter> ("MIDI_BB3_EQUIV"); }

    // The default size is the one the geometry cases work through. The keyboard uses the fixture's
    // engine, so it must be destroyed before the fixture; declaring it after the fixture in a test
    // gives that order.
    std::unique_ptr<KelChanterKeyboard> make (int width = 1008, int height = 464)
    {
        auto k =
            std::make_unique<KelChanterKeyboard> (engine->getParameterManager(), "MIDI_CHANTER_IN_NOTE",
                                                  "MIDI_CHANTER_OUT_NOTE", "CHANTER_SECOND_NOTE", engine->getChanter());
        k->setBounds (0, 0, width, height);
        return k;
    }
};
} // namespace

TEST (KelChanterKeyboard, KeysClimbInTwoColumnsAndShrinkOnALowKeyboard)
{
    struct Case
    {
        int width, height, count, index;
        juce::Rectangle<int> bounds;
    };
    // At 1008 wide, each pair of keys lies 196 to the right of the pair before, and an odd key
    // sits 22 right of its even partner: key 3 starts at 10 + 196 + 22 = 228. Even and odd keys
    // form two separate rising rows, so key 2 is at y = 368 - 2 * 31 = 306, while key 3 is 62
    // above key 1, at 238.
    const Case cases[] = {
        // The HARMONY page's keyboard with nine keys.
        { 1008, 464, 9, 0, { 10, 368, 81, 54 } },
        { 1008, 464, 9, 1, { 32, 300, 81, 54 } },
        { 1008, 464, 9, 2, { 206, 306, 81, 54 } },
        { 1008, 464, 9, 3, { 228, 238, 81, 54 } },
        { 1008, 464, 9, 8, { 794, 120, 81, 54 } },
        // 70 units above the columns' room: a body of 35, a rise of 2 per key.
        { 1008, 200, 9, 0, { 10, 107, 81, 51 } },
        { 1008, 200, 9, 1, { 32, 42, 81, 51 } },
        { 1008, 200, 9, 2, { 206, 103, 81, 51 } },
        // Narrow: keys 0.9 of the pair pitch.
        { 300, 464, 9, 1, { 10 + 14, 300, 50, 54 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " key " + juce::String (c.index));
        const auto g = KelChanterKeyboard::Geometry::compute (c.width, c.height, c.count);
        EXPECT_EQ (g.keyBounds (c.index), c.bounds);
    }

    // A key is drawn at 0.9 of keyWidth, 90 * 0.9 = 81, and 16 taller than keyBody, 38 + 16 = 54.
    // The step is negative because the keys climb while y grows downwards: key 8 is at 368 - 8 *
    // 31 = 120.
    const auto page = KelChanterKeyboard::Geometry::compute (1008, 464, 9);
    EXPECT_EQ (page.pairPitch, 196);
    EXPECT_EQ (page.keyWidth, 90);
    EXPECT_EQ (page.keyBody, 38);
    EXPECT_EQ (page.top, 283);
    EXPECT_EQ (page.rowStep, -31);
    // A keyboard without keys must still get a defined step, although there is no key to share the
    // height among.
    EXPECT_EQ (KelChanterKeyboard::Geometry::compute (1008, 464, 0).rowStep, 0);

    // The real keyboard places its keys so.
    ChanterKeyboardFixture f;
    auto k = f.make();
    // The number of keys comes from the engine's lists, so the expected geometry is computed for
    // that number and not for nine. The assertion keeps an almost empty keyboard from passing the
    // loop unnoticed.
    ASSERT_GT (k->getNumKeys(), 3);
    const auto real = KelChanterKeyboard::Geometry::compute (1008, 464, k->getNumKeys());
    for (int i = 0; i < k->getNumKeys(); ++i)
        EXPECT_EQ (k->getKey (i)->getBounds(), real.keyBounds (i)) << i;
}

TEST (KelChanterKeyboard, TheTonalityOffsetAndTheListsFollowTheMidiChanterSwitch)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (true, false);
    // The offset is the difference between this parameter and the chanter's own correspondence, so
    // adding 3 to the latter must give an offset of 3.
    f.bb3().setValue (f.engine->getChanter()->getBb3Correspondance() + 3, false);
    auto k = f.make();
    EXPECT_EQ (k->getTonalityOffset(), 3);
    auto& in = f.notes ("MIDI_CHANTER_IN_NOTE");
    ASSERT_GT (in.getNumItems(), 0);
    // A key needs an item from both lists, so the shorter list sets the number of keys.
    EXPECT_EQ (k->getNumKeys(), std::min (in.getNumItems(), f.notes ("MIDI_CHANTER_OUT_NOTE").getNumItems()));
    EXPECT_EQ (k->getKey (0)->getItemId(), in.getItemId (0));

    // The keyboard already exists here and has to follow the switch: the offset falls back to 0
    // and the keys now mirror CHANTER_NOTE, one per item, unmarked and with the item's own text.
    f.chanterOn().setValue (false, false);
    settle();
    EXPECT_EQ (k->getTonalityOffset(), 0);
    auto& chanterNotes = f.notes ("CHANTER_NOTE");
    ASSERT_EQ (k->getNumKeys(), chanterNotes.getNumItems());
    for (int i = 0; i < k->getNumKeys(); ++i)
    {
        EXPECT_EQ (k->getKey (i)->getNote(), chanterNotes.getItemNote (i));
        EXPECT_FALSE (k->getKey (i)->isMarkedNote());
        EXPECT_EQ (k->getKey (i)->getButtonText(), chanterNotes.getItemValue (i));
    }
}

TEST (KelChanterKeyboard, KeyTextsShowThePlainAlteredAndHarmonyForms)
{
    struct Case
    {
        int played, sent, offset, harmony;
        bool secondVoice, tonality;
        juce::String expected;
    };
    // A key is altered when played differs from sent - offset. For 70, 72 and 3 the plain note is
    // 72 - 3 = 69, so the key reads 69 over 70; in the chanter's tonality both rise by 3, to 72
    // and 73. An unaltered key takes a ready item text instead. In the second voice view the
    // harmony shifts too, 64 + 3 = 67, but -1 means no harmony and becomes a dash.
    const Case cases[] = {
        { 69, 69, 0, -1, false, false, "played item" },
        { 69, 72, 3, -1, false, true, "key item" },
        { 69, 72, 3, -1, false, false, "played item" },
        { 70, 69, 0, -1, false, false, n (69) + "\n>" + n (70) },
        { 70, 72, 3, -1, false, false, n (69) + "\n>" + n (70) },
        { 70, 72, 3, -1, false, true, n (72) + "\n>" + n (73) },
        { 69, 69, 0, 64, true, false, n (69) + "\n(" + n (64) + ")" },
        { 69, 72, 3, 64, true, true, n (72) + "\n(" + n (67) + ")" },
        { 69, 72, 3, 64, true, false, n (69) + "\n(" + n (64) + ")" },
        { 69, 69, 0, -1, true, false, n (69) + "\n(-)" },
        { 69, 72, 3, -1, true, true, n (72) + "\n(-)" },
    };
    for (const auto& c : cases)
    {
        // keyText() needs only this struct, no keyboard or engine, so the item texts can be
        // recognisable dummies that tell which of the two was used.
        KelChanterKeyboard::KeyNotes k;
        k.played = c.played;
        k.sent = c.sent;
        k.offset = c.offset;
        k.harmony = c.harmony;
        k.secondVoiceView = c.secondVoice;
        k.chanterTonality = c.tonality;
        k.keyItemText = "key item";
        k.playedItemText = "played item";
        EXPECT_EQ (KelChanterKeyboard::keyText (k), c.expected) << c.played << " " << c.sent << " " << c.offset;
    }
}

TEST (KelChanterKeyboard, TheRealKeysShowAlteredAndHarmonyNotes)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (true, false);
    auto k = f.make();
    auto& in = f.notes ("MIDI_CHANTER_IN_NOTE");
    auto& out = f.notes ("MIDI_CHANTER_OUT_NOTE");
    ASSERT_GT (out.getNumItems(), 2);
    // The plain out note is the in note minus this offset; the extra 1 added below makes key 1
    // altered by a semitone. With an in note of 72 and an offset of 3, out becomes 70 and the key
    // reads 69 over 70.
    const int o = k->getTonalityOffset();

    // An altered note, as a chanter mode leaves it: the mapper's lists moved by hand.
    out.updateItem (out.getItemId (1), in.getItemNote (1) - o + 1);
    settle();
    EXPECT_EQ (k->getKey (1)->getButtonText(), n (in.getItemNote (1) - o) + "\n>" + n (out.getItemNote (1)));
    // Both names rise by the offset, to 72 and 73 in that example.
    k->displayChanterTona (true);
    EXPECT_EQ (k->getKey (1)->getButtonText(), n (in.getItemNote (1)) + "\n>" + n (out.getItemNote (1) + o));

    k->showSecondVoice (true);
    // The tonality display is still on, so both lines carry the offset. The harmony is looked up
    // for the unshifted note and shifted afterwards; -1 has to be caught before the shift, or it
    // would turn into a note name.
    const int u = out.getItemNote (0);
    const int h = f.engine->getChanter()->processSecondVoiceNote (u);
    EXPECT_EQ (k->getKey (0)->getButtonText(), n (u + o) + "\n(" + (h == -1 ? juce::String ("-") : n (h + o)) + ")");
}

TEST (KelChanterKeyboard, APressPlaysAndOpensTheBoxAndASecondPressReleasesAndClosesIt)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (false, false);
    // The scale box needs this switch as well as a press, so the visibility checks below depend on
    // it.
    f.alteration().setValue (true, false);
    auto k = f.make();
    auto& nextNote = f.param<KelNoteParameter> ("NEXT_NOTE");
    auto* key = k->getKey (2);

    click (*key);
    EXPECT_EQ (nextNote.getValue(), key->getNote());
    EXPECT_EQ (k->getChosenIndex(), 2);
    EXPECT_TRUE (k->areBoxesShown());
    EXPECT_TRUE (k->getScaleBox()->isVisible());
    // A second press releases only while the note sounds, so the test waits for the engine before
    // clicking again.
    ASSERT_TRUE (f.playsUntil (key->getNote()));

    click (*key);
    // -2 in NEXT_NOTE asks for a stop, while the -1 awaited below is how the engine reports
    // silence.
    EXPECT_EQ (nextNote.getValue(), -2);
    EXPECT_FALSE (k->areBoxesShown());
    EXPECT_FALSE (k->getScaleBox()->isVisible());
    EXPECT_TRUE (f.playsUntil (-1));

    // Silent: the chosen key plays again and reopens its box.
    click (*key);
    EXPECT_EQ (nextNote.getValue(), key->getNote());
    EXPECT_TRUE (k->getScaleBox()->isVisible());
    ASSERT_TRUE (f.playsUntil (key->getNote()));

    // Another key while one sounds: that key plays and takes the box.
    auto* other = k->getKey (3);
    click (*other);
    EXPECT_EQ (nextNote.getValue(), other->getNote());
    EXPECT_EQ (k->getChosenIndex(), 3);
    EXPECT_TRUE (k->getScaleBox()->isVisible());
}

TEST (KelChanterKeyboard, TheBoxHangsBelowEvenKeysAndSitsAboveOddOnes)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (false, false);
    f.alteration().setValue (true, false);
    auto k = f.make();
    ASSERT_GT (k->getNumKeys(), 3);
    const auto& g = k->getGeometry();
    for (int i : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (i);
        // Opened directly and not by a click, so the positions are checked without playing
        // anything.
        k->showNoteIncDecBox (i, true);
        const auto box = k->getScaleBox()->getBounds();
        const auto key = k->getKey (i)->getBounds();
        EXPECT_EQ (box.getCentre(), g.boxCentre (i));
        // This is 81 here, the same as the drawn key: 90 * 0.9, cut to an int.
        EXPECT_EQ (box.getWidth(), (int) (g.keyWidth * 0.9));
        EXPECT_EQ (box.getHeight(), 40);
        // The second voice box takes the same place even while hidden, so a view switch can swap
        // the two without moving either.
        EXPECT_EQ (k->getSecondVoiceBox()->getBounds(), box);
        if (i % 2 == 0)
            EXPECT_EQ (box.getY(), key.getBottom() - 10); // below, over the key's last 10
        else
            EXPECT_EQ (box.getBottom(), key.getY() + 10); // above, over its first 10
    }
    // The worked example's key 0: centre (10 + 40, 283 + 30 + 38 + 38 + 43).
    EXPECT_EQ (KelChanterKeyboard::Geometry::compute (1008, 464, 9).boxCentre (0), juce::Point<int> (50, 432));
    // Key 1 starts at y = 300, so its box ends at 300 + 10 = 310, and a height of 40 puts the
    // centre at 290. Across, it is 32 + 40 = 72.
    EXPECT_EQ (KelChanterKeyboard::Geometry::compute (1008, 464, 9).boxCentre (1), juce::Point<int> (72, 290));
}

TEST (KelChanterKeyboard, TheBoxShowsWithTheScaleModificationOrInTheSecondVoiceView)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (false, false);
    struct Case
    {
        bool alteration, secondVoice, scaleShown, harmonyShown;
    };
    // The view picks the box and the alteration switch matters only to the scale box: the second
    // voice view shows the harmony box either way, the normal view shows the scale box only with
    // alteration on.
    const Case cases[] = {
        { false, false, false, false },
        { true, false, true, false },
        { false, true, false, true },
        { true, true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.alteration) + " " + juce::String ((int) c.secondVoice));
        f.alteration().setValue (c.alteration, false);
        auto k = f.make();
        k->showSecondVoice (c.secondVoice);
        click (*k->getKey (1));
        EXPECT_TRUE (k->areBoxesShown()); // asked for, whether or not a box applies
        EXPECT_EQ (k->getScaleBox()->isVisible(), c.scaleShown);
        EXPECT_EQ (k->getSecondVoiceBox()->isVisible(), c.harmonyShown);
        EXPECT_EQ (k->getScaleBox()->getParameter()->getName(), "MIDI_CHANTER_DETUNE");
        EXPECT_EQ (k->getSecondVoiceBox()->getParameter()->getName(), "CHANTER_SECOND_DETUNE");
        EXPECT_EQ (k->getScaleBox()->getSliderStyle(), juce::Slider::IncDecButtons);
        // Releases the note and waits for silence, because the engine is shared by the cases while
        // each has its own keyboard. A note left sounding could change what the next case's click
        // does.
        click (*k->getKey (1));
        f.playsUntil (-1);
    }
}

TEST (KelChanterKeyboard, SwitchingTheViewKeepsTheBoxBesideTheSameKey)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (false, false);
    f.alteration().setValue (true, false);
    auto k = f.make();
    click (*k->getKey (3));
    // Taken while the scale box is visible, as the reference for both switches. No key is clicked
    // again, so the box must carry over from the chosen key alone.
    const auto where = k->getScaleBox()->getBounds();

    k->showSecondVoice (true);
    EXPECT_EQ (k->getChosenIndex(), 3);
    EXPECT_FALSE (k->getScaleBox()->isVisible());
    EXPECT_TRUE (k->getSecondVoiceBox()->isVisible());
    EXPECT_EQ (k->getSecondVoiceBox()->getBounds(), where);

    k->showSecondVoice (false);
    EXPECT_TRUE (k->getScaleBox()->isVisible());
    EXPECT_EQ (k->getScaleBox()->getBounds(), where);
}

TEST (KelChanterKeyboard, ANotePlayedOnTheMidiChanterOpensItsBox)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (true, false);
    f.alteration().setValue (true, false);
    auto k = f.make();
    auto& out = f.notes ("MIDI_CHANTER_OUT_NOTE");
    // The test selects item 4 itself, in the mapper's place. The item's position in the list is
    // also the key's index, so the list needs at least five items.
    ASSERT_GT (out.getNumItems(), 4);

    // The mapper selects the played note in the out list.
    out.setSelectedId (out.getItemId (4), true);
    settle();
    EXPECT_EQ (k->getChosenIndex(), 4);
    EXPECT_TRUE (k->getScaleBox()->isVisible());
    EXPECT_EQ (k->getScaleBox()->getBounds().getCentre(), k->getGeometry().boxCentre (4));
    EXPECT_TRUE (k->getKey (4)->getToggleState());

    // Nothing selected: the box closes.
    out.setSelectedId (-1, true);
    settle();
    EXPECT_FALSE (k->getScaleBox()->isVisible());
}

TEST (KelChanterKeyboard, IndexesOutsideTheKeysHideTheBoxAndUnevenListsReadOnlyTheirCommonPart)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (true, false);
    f.alteration().setValue (true, false);
    auto k = f.make();
    // Just below the range, just past it and far outside. Each round first opens the box on key 1,
    // so its absence afterwards comes from the bad index and not from the round before.
    for (int bad : { -1, k->getNumKeys(), 1000 })
    {
        k->showNoteIncDecBox (1, true);
        ASSERT_TRUE (k->getScaleBox()->isVisible());
        k->showNoteIncDecBox (bad, true);
        EXPECT_FALSE (k->getScaleBox()->isVisible()) << bad;
        EXPECT_FALSE (k->getSecondVoiceBox()->isVisible()) << bad;
    }

    // The out list refilled shorter than the in list, for a moment.
    auto& in = f.notes ("MIDI_CHANTER_IN_NOTE");
    // The lists are refilled one after the other, so the keyboard can see them with different
    // lengths. It keeps the smaller count: 3 once the out list is cut, then 1 when the in list
    // drops to a single item.
    refill (f.notes ("MIDI_CHANTER_OUT_NOTE"), { 67, 69, 71 });
    settle();
    EXPECT_EQ (k->getNumKeys(), 3);
    EXPECT_GT (in.getNumItems(), 3);
    refill (in, { 67 });
    settle();
    EXPECT_EQ (k->getNumKeys(), 1);
}

TEST (KelChanterKeyboard, AnotherChanterInstrumentRebuildsTheKeysWithoutAMidiChanter)
{
    ChanterKeyboardFixture f;
    f.chanterOn().setValue (false, false);
    auto k = f.make();
    refill (f.notes ("CHANTER_NOTE"), { 60, 62, 64, 65 });
    settle();
    ASSERT_EQ (k->getNumKeys(), 4);
    EXPECT_EQ (k->getKey (3)->getButtonText(), n (65));

    // With a MIDI chanter the keys come from its lists and stay.
    f.chanterOn().setValue (true, false);
    settle();
    // Both are taken after the move to the MIDI chanter's lists. The pointer serves only for
    // comparison: the same address after the refill shows that the keys were left in place, which
    // an equal count alone would not.
    const int keys = k->getNumKeys();
    auto* first = k->getKey (0);
    refill (f.notes ("CHANTER_NOTE"), { 60 });
    settle();
    EXPECT_EQ (k->getNumKeys(), keys);
    EXPECT_EQ (k->getKey (0), first);
}
