// KEYBOARD: the piano spans the chanter instrument's compass, follows a change
// of instrument while it shows, and plays exactly the note clicked.

#include "FrameFixture.h"

#include "app/KelEnumParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/NotationManager.h"
#include "support/WavFixture.h"
#include "ui/main/KeyboardPanel.h"
#include "widgets/KelPianoComponent.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;
using kel::test::pumpFor;
using kel::test::settle;

namespace
{
/** A chanter instrument with one sample a note, and a preset playing them all. */
juce::String chanterWith (const juce::File& root, const juce::String& name, int lowest, int highest)
{
    // The two strings grow together because a NOTE finds its sample by name: "n67" in the preset
    // must match "n67" in the instrument file.
    juce::String samples, notes;
    for (int n = lowest; n <= highest; ++n)
    {
        const auto sample = "n" + juce::String (n);
        // Equal temperament around note 69 at 440 Hz, written with three decimals: 67 gives
        // 391.995 and 81 gives 880.000.
        samples << "<SAMPLE><NAME>" << sample << "</NAME><FILE>t.wav</FILE><FREQ>"
                << juce::String (440.0 * std::pow (2.0, (n - 69) / 12.0), 3) << "</FREQ><NOTE>" << n
                << "</NOTE></SAMPLE>";
        notes << "<NOTE INSTRUMENT=\"" << name << "\" SAMPLE=\"" << sample << "\"/>";
    }
    // The instrument goes to disk here as a side effect, while the preset is only returned: the
    // caller has to put that text into the preset list. File name, instrument name and the
    // INSTRUMENT attribute of the notes are the same word.
    root.getChildFile (name + ".CHT")
        .replaceWithText ("<KEL_INSTRUMENT NAME=\"" + name + "\">" + samples + "</KEL_INSTRUMENT>");
    return "<PRESET NAME=\"" + name + "\" VERSION=\"3\"><VOICE ISCHANTER=\"1\">" + notes + "</VOICE></PRESET>";
}

/** Presets 1001 (67..81, ends on white keys), 1002 (66..82, ends on black
    keys) and 1003 (a chanter without notes). */
void writeKeyboardLibrary (const juce::File& root)
{
    // All the samples of both instruments name this one sound file, so notes differ by their NOTE
    // and FREQ entries and not by what was recorded.
    kel::test::writeSoundFile (root.getChildFile ("t.wav"), 8000, 1, kel::test::EngineFixture::rate,
                               [] (int, int i) { return 0.3f * (float) std::sin (i * 0.06); });
    const auto white = chanterWith (root, "White", 67, 81);
    const auto black = chanterWith (root, "Black", 66, 82);
    const juce::String silent = "<PRESET NAME=\"Silent\" VERSION=\"3\"><VOICE ISCHANTER=\"1\"/></PRESET>";
    // The codes used by the tests count on this order inside the first group: white is 1001, black
    // 1002 and silent 1003. A preset inserted before them would shift the codes.
    root.getChildFile ("kel_preset.PST")
        .replaceWithText ("<KEL_PRESET_LIST><LIST_GROUP NAME=\"Pipes\">" + white + black + silent
                          + "</LIST_GROUP></KEL_PRESET_LIST>");
}

struct KeyboardPageFixture : FrameFixture
{
    KeyboardPageFixture() : FrameFixture (writeKeyboardLibrary)
    {
        // The preset comes before the page, so each test starts on a shown page with an instrument
        // of known range, 67..81.
        show (1001);
        frame().setCurrentPanel (KMMainFrame::keyboard);
        settle();
    }

    KeyboardPanel& page() const { return dynamic_cast<KeyboardPanel&> (*frame().getPage (KMMainFrame::keyboard)); }
    KelPianoComponent& piano() const { return page().getPiano(); }

    // The code is only queued at first; applyQueued makes it the current preset, and settle lets
    // the resulting messages reach the page. Checks on the page need all three steps in this
    // order.
    void show (int code)
    {
        engine->setNextPresetCode (code, true);
        applyQueued();
        settle();
    }

    // A left-button event given straight to the piano. The piano is both event component and
    // originator, so the point is in its own coordinates. The press position equals the current
    // one, which makes it a single click without a drag.
    juce::MouseEvent mouseAt (juce::Point<float> at)
    {
        auto& p = piano();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(),
                 at,
                 juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure,
                 0,
                 0,
                 0,
                 0,
                 &p,
                 &p,
                 now,
                 at,
                 now,
                 1,
                 false };
    }

    /** Low on a key, below the black keys when it is white. */
    juce::Point<float> keyPoint (int note)
    {
        // The black keys overlap the upper part of the white ones, so the middle of a white key
        // could hit its neighbour. Ten pixels above the lower edge only white keys remain; with a
        // height of 478 that is y = 468.
        const auto key = piano().getRectangleForKey (note);
        return KelPianoComponent::isBlackKey (note) ? key.getCentre()
                                                    : key.getCentre().withY (piano().getHeight() - 10.0f);
    }
};
} // namespace

TEST (KeyboardPanel, ThePianoSpansTheChanterAndFollowsItsInstrument)
{
    KeyboardPageFixture f;
    // Both references are kept through every change of preset below, so it is one and the same
    // piano that has to take on each new range.
    auto& page = f.page();
    auto& piano = f.piano();
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 114, 1024, 494));
    EXPECT_TRUE (page.isShowing());
    EXPECT_EQ (piano.getName(), "upperKeyboard");
    EXPECT_EQ (piano.getListName(), "CHANTER_NOTE");
    EXPECT_EQ (piano.getOrientation(), juce::MidiKeyboardComponent::horizontalKeyboard);

    // Each white key is 80 wide and the piano is centred in the page's 1024. For 67..81, 15 keys
    // less 6 black ones leave 9 white: 720 wide, with (1024 - 720) / 2 = 152 on the left. For
    // 65..83 there are 11: 880 wide, with 72 on the left. The height is 494 less 8 above and
    // below.
    const struct
    {
        int code;
        int lowest, highest, whiteKeys;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { 1001, 67, 81, 9, { 152, 8, 720, 478 } },
        { 1002, 65, 83, 11, { 72, 8, 880, 478 } }, // 66 and 82 are black: widened to white keys
        { 1001, 67, 81, 9, { 152, 8, 720, 478 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.code);
        // The last row goes back to 1001, so the range must shrink again as well as widen.
        f.show (c.code); // while the page shows
        EXPECT_EQ (piano.getRangeStart(), c.lowest);
        EXPECT_EQ (piano.getRangeEnd(), c.highest);
        EXPECT_EQ (piano.getWhiteKeyCount(), c.whiteKeys);
        EXPECT_EQ (piano.getBounds(), c.bounds);
    }

    // A chanter without notes keeps the range, and the page keeps working.
    f.show (1003);
    EXPECT_EQ (f.param<KelNoteEnumParameter> ("CHANTER_NOTE").getNumItems(), 0);
    // The loop ended on 1001, so the range kept is 67..81 with its 720 pixels.
    EXPECT_EQ (piano.getBounds(), juce::Rectangle<int> (152, 8, 720, 478));
    // Leaving and coming back makes the page show itself again while the note list is still empty.
    f.frame().setCurrentPanel (KMMainFrame::home);
    f.frame().setCurrentPanel (KMMainFrame::keyboard);
    settle();
    EXPECT_TRUE (piano.isShowing());
    f.show (1002);
    EXPECT_EQ (piano.getBounds(), juce::Rectangle<int> (72, 8, 880, 478));
}

TEST (KeyboardPanel, AClickSoundsThatNoteAndItsReleaseStopsTheChanter)
{
    KeyboardPageFixture f;
    auto& piano = f.piano();
    // The second case shows that the transposition leaves clicked notes alone: with 5 set, a click
    // on 67 must still sound 67.
    const struct
    {
        const char* what;
        bool keyboardInput;
        double transposition;
    } cases[] = { { "keyboard input off", false, 0 }, { "keyboard input on, transposed", true, 5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.param<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (c.keyboardInput, false);
        f.param<KelDoubleParameter> ("MIDI_KEYBOARD_DETUNE").setValue (c.transposition, false);
        // The lowest key, a black key and the highest key of preset 1001.
        for (const int note : { 67, 70, 81 })
        {
            SCOPED_TRACE (note);
            const auto at = f.keyPoint (note);
            piano.mouseDown (f.mouseAt (at));
            // The engine's note is read only after blocks have been pulled, since the sound is
            // made there and not in the mouse call.
            f.blocks (2);
            EXPECT_EQ (f.currentNote(), note);
            piano.mouseUp (f.mouseAt (at));
            f.block();
            const double hold = f.param<KelDoubleParameter> ("MIDI_HOLDTIME").getValue();
            // Still sounding inside the hold time, silent after it.
            if (hold > 0.1)
            {
                EXPECT_EQ (f.currentNote(), note);
            }
            // The hold time in milliseconds becomes a number of blocks, rounded down, with 4 more
            // as a margin. At 48000 Hz and 512 samples a block, 100 ms would be 9.375 blocks, so
            // 13 are pulled. The silence also gives the next note a clean start.
            f.blocks ((int) (hold / 1000.0 * kel::test::EngineFixture::rate / kel::test::EngineFixture::blockSize) + 4);
            EXPECT_EQ (f.currentNote(), -1);
        }
    }
}

TEST (KeyboardPanel, TheCKeysAreNamedInTheChosenNotation)
{
    KeyboardPageFixture f;
    f.show (1002); // 65..83: only C4 (72) is a C
    auto& notation = FrameFixture::common<KelEnumParameter> ("NOTATION");
    juce::StringArray names;
    for (int id = 1; id <= 3; ++id)
    {
        notation.setSelectedId (id, false);
        settle();
        // The parameter's ids start at 1 and the notations at 0, hence id - 1. Note 74 is a white
        // key too but a D, so it stays blank.
        EXPECT_EQ (f.piano().getWhiteNoteText (72), NotationManager::getNoteName (72, id - 1)) << id;
        EXPECT_EQ (f.piano().getWhiteNoteText (74), "");
        names.addIfNotAlreadyThere (f.piano().getWhiteNoteText (72));
    }
    // Three different names prove that the choice changes the text; the comparison with
    // getNoteName alone would also pass if all notations gave the same name.
    EXPECT_EQ (names.size(), 3) << names.joinIntoString (" ");
    notation.setSelectedId (1, false);
}

// The piano's timer follows the keyboard state only while KEYBOARD shows.
TEST (KeyboardPanel, ThePianoFollowsTheKeysOnlyWhileItsPageShows)
{
    // The plain fixture is used because it does not open KEYBOARD, so the piano can first be seen
    // at rest.
    FrameFixture f;
    const auto& piano = dynamic_cast<KeyboardPanel&> (*f.frame().getPage (KMMainFrame::keyboard)).getPiano();
    EXPECT_FALSE (piano.isFollowingKeys());
    // KEYBOARD comes twice, so following has to start again after it has stopped.
    for (const int page : { KMMainFrame::keyboard, KMMainFrame::home, KMMainFrame::effects, KMMainFrame::keyboard })
    {
        f.frame().getTab (page)->triggerClick();
        ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.frame().getCurrentPanel() == page; }));
        EXPECT_EQ (piano.isFollowingKeys(), page == KMMainFrame::keyboard) << "page " << page;
    }
}
