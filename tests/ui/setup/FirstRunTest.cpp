// The first run through the real frame: the wizard (language, notation,
// touch mode, device type), the knob lesson on the real volume, and the
// what's-new overlay with its page, its view and its links.

#include "SetupPageLayout.h"
#include "support/PictureChecks.h"
#include "support/RecordingDocumentOpener.h"
#include "support/RecordingHintView.h"
#include "ui/main/FrameFixture.h"

#include "app/DataFolder.h"
#include "app/KelStringEnumParameter.h"
#include "app/SettingsSaver.h"
#include "app/Translation.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"
#include "widgets/ShownWindow.h"
#include "app/Translation.h"
#include "ui/midi/InitChanterPanel.h"
#include "ui/setup/HintPanel.h"
#include "ui/setup/InitPanel.h"
#include "ui/setup/QuickStartPanel.h"
#include "ui/setup/WebViewCloser.h"
#include "widgets/KelSlider.h"

#include <gtest/gtest.h>

#include <unistd.h>

using kel::test::FrameFixture;
using kel::test::RecordingHintView;

namespace
{
// The first value makes the wizard due and the second is the stored hint number. With 1, below the
// 5 that Continue stores, the what's-new page is due as well, so a frame built on this has each
// first-run screen still to show.
constexpr kel::test::FirstRun firstStart { true, 1 };

// The parameters reached this way are looked up without a fixture object, so a free function such
// as setLanguage can use them too. Kind must be the class the parameter really has.
template <typename Kind> Kind& common (const char* name)
{
    return FrameFixture::common<Kind> (name);
}

// Ids 1 and 2 are English and French; id 3 has no page of its own and falls back to the English
// one. The panels have followed the change by the time this returns. The tests that change the
// language set it back to 1 at their end.
void setLanguage (int id)
{
    common<KelStringEnumParameter> ("LANGUAGE").setSelectedId (id, false);
    kel::test::settle();
}

// Finds the first label of that name, so it suits only names used once on a panel, such as
// kelLabel8_Title, and not repeated ones such as "new KelLabel".
juce::String labelText (const std::vector<std::unique_ptr<juce::Component>>& controls, const char* name)
{
    for (auto& c : controls)
        if (c->getName() == name)
            if (auto* label = dynamic_cast<juce::Label*> (c.get()))
                return label->getText();
    // A missing label gives a text no caption has, so the comparison fails with a clear message.
    // An empty string could pass for a label that is there but blank.
    return "<none>";
}

/** The configuration file as written now (the saver writes at its tick). */
std::unique_ptr<juce::XmlElement> configurationNow()
{
    // Saving at once spares the test a wait for the saver's tick. The result may be null when the
    // file can't be parsed, so callers assert on it before they read attributes.
    KelParameterManager::getConfigSaver()->saveNow();
    return SafeXmlReader::parseFile (DataFolder::get().getChildFile ("kel_config.xml"));
}

/** Paints the overlay as the screen would and lets its view come. */
RecordingHintView* viewAfterPaint (FrameFixture& f)
{
    // The overlay asks for its view while it paints, and the request is handled later on the
    // message thread. Painting must therefore come before settling: in the other order there would
    // be no request to handle yet.
    f.snapshot();
    kel::test::settle();
    // The cast gives null both when there is no view and when the view is a real browser, so this
    // helper is for tests that keep the recording view. The panel owns the view: the pointer dies
    // when Continue closes the overlay.
    return dynamic_cast<RecordingHintView*> (f.frame().getHintPanel().getView());
}

// Writes a page for each language that has one, both into the local folder where
// HintPanel::getPageFile looks. Tests that leave this out run with no page on disk.
void writePageFiles()
{
    DataFolder::getLocal().getChildFile ("evolutions_en.html").replaceWithText ("<p>new</p>");
    DataFolder::getLocal().getChildFile ("evolutions_fr.html").replaceWithText ("<p>nouveau</p>");
}
} // namespace

// Checks the wizard's geometry and bindings first, then that its texts follow a language change
// while the frame is open.
TEST (InitPanel, IsLaidOutAndBoundAsDrawnUp)
{
    FrameFixture f (kel::test::writeFrameLibrary, firstStart);
    // Each row gives a control's name, kind, bounds within the wizard and bound parameter, with an
    // empty string where nothing is bound. Names such as "new group" occur several times, so a
    // name alone doesn't identify a row.
    const std::vector<kel::test::ExpectedControl> expected {
        { "kelLabel5_Title", "label", { 8, 8, 1008, 80 }, "" },
        { "kelLabel6_Title", "label", { 264, 88, 704, 32 }, "" },
        { "new group", "group", { 256, 136, 360, 88 }, "" },
        { "kelLabel_Title", "label", { 280, 160, 144, 40 }, "LANGUAGE" },
        { "new kel combo box", "list", { 424, 161, 168, 40 }, "LANGUAGE" },
        { "new group", "group", { 624, 136, 352, 88 }, "" },
        { "backgroundPlayButton", "text", { 640, 157, 280, 48 }, "TOUCH_SCREEN" },
        { "backgroundPlayLed", "lamp", { 928, 165, 32, 32 }, "TOUCH_SCREEN" },
        { "new group", "group", { 256, 232, 720, 240 }, "" },
        { "kelLabel10_Title", "label", { 280, 248, 616, 32 }, "" },
        { "kelLabel3_Title", "label", { 328, 296, 248, 32 }, "" },
        { "kelLabel4_Title", "label", { 664, 296, 248, 32 }, "" },
        { "chanterDeviceButton", "image", { 376, 328, 150, 128 }, "" },
        { "keyboardDeviceButton", "image", { 672, 344, 230, 112 }, "" },
        { "new group", "group", { 256, 480, 544, 120 }, "" },
        { "kelLabel2_Title", "label", { 280, 496, 504, 32 }, "NOTATION" },
        { "new kel combo box", "list", { 280, 544, 191, 32 }, "NOTATION" },
        { "kelLabel7_Title", "label", { 504, 544, 128, 32 }, "" },
        { "kelLabel8_Title", "label", { 624, 544, 104, 32 }, "MIDI_BB3_EQUIV" },
        { "deletePresetButton", "text", { 824, 544, 136, 48 }, "" },
    };
    auto& wizard = f.frame().getInitPanel();
    kel::test::expectLayout (wizard.getControls(), expected);
    EXPECT_EQ (wizard.getBounds(), juce::Rectangle<int> (0, 0, 1018, 620));

    // The welcome line stays as written in every language; the rest follows.
    setLanguage (2);
    EXPECT_EQ (labelText (wizard.getControls(), "kelLabel5_Title"), "Welcome/Bienvenue/Bienvenid@!");
    EXPECT_EQ (labelText (wizard.getControls(), "kelLabel6_Title"),
               Translation::translate ("_a_few_steps_to_configure_kelmara"));
    EXPECT_EQ (wizard.getContinueButton().getButtonText(), Translation::translate ("_continue"));
    // The check above would also pass if the language had not changed at all, since both sides
    // would then be the same English text. The literal French word rules that out.
    EXPECT_TRUE (wizard.getContinueButton().getButtonText().startsWith ("Continuer"));
    setLanguage (1);
}

// Each case starts a wizard over other switch values, clicks some pictures and presses Continue.
// The wizard is expected to open on the chanter whatever the switches held, and Continue to turn
// on the chosen device and turn off the other.
TEST (InitPanel, TheDevicePicturesChooseOneTypeAndContinueActsOnIt)
{
    // In the first case the keyboard is on and nothing is clicked: the wizard still proposes the
    // chanter, so Continue ends with the chanter on and the keyboard off. The cases with a
    // repeated click check that a second click on the chosen picture doesn't unselect it.
    const struct
    {
        bool chanterOn, keyboardOn; // what the switches hold before the wizard
        std::vector<const char*> clicks;
        int type;
    } cases[] = {
        { false, true, {}, InitPanel::midiChanter },
        { true, false, { "keyboard" }, InitPanel::midiKeyboard },
        { false, false, { "keyboard", "keyboard" }, InitPanel::midiKeyboard },
        { false, true, { "keyboard", "chanter", "chanter" }, InitPanel::midiChanter },
    };
    for (const auto& c : cases)
    {
        // The cases have 0, 1, 2 and 3 clicks, so the count is enough to tell which one failed.
        SCOPED_TRACE (c.clicks.size());
        FrameFixture f (kel::test::writeFrameLibrary, firstStart);
        // The window again, on what the switches now hold.
        f.window.reset();
        // The switches are set while no window exists, so the new wizard meets them at its
        // construction and not as a later change.
        common<KelBoolParameter> ("MIDI_CHANTER_ON").setValue (c.chanterOn, true);
        common<KelBoolParameter> ("MIDI_KEYBOARD_ON").setValue (c.keyboardOn, true);
        f.window = std::make_unique<MainAppWindow> (f.engine.get());
        // Taken only now, because a reference into the earlier window would be dangling after the
        // reset.
        auto& wizard = f.frame().getInitPanel();
        EXPECT_EQ (wizard.getDeviceType(), InitPanel::midiChanter);
        EXPECT_TRUE (wizard.getChanterButton().getToggleState());

        // A triggered click is posted as a message, not carried out on the spot. The clicks are
        // handled in the order of the list when the test settles after the loop.
        for (auto* which : c.clicks)
            (juce::String (which) == "chanter" ? (juce::Button&) wizard.getChanterButton() : wizard.getKeyboardButton())
                .triggerClick();
        kel::test::settle();
        EXPECT_EQ (wizard.getDeviceType(), c.type);
        EXPECT_EQ (wizard.getChanterButton().getToggleState(), c.type == InitPanel::midiChanter);
        EXPECT_EQ (wizard.getKeyboardButton().getToggleState(), c.type == InitPanel::midiKeyboard);

        wizard.getContinueButton().triggerClick();
        kel::test::settle();
        EXPECT_FALSE (wizard.isVisible());
        EXPECT_FALSE (common<KelBoolParameter> ("NEED_INIT").getValue());
        // The extra chanter screen belongs to the chanter choice alone; with the keyboard the
        // lesson comes up directly.
        EXPECT_EQ (f.frame().getInitChanterPanel().isVisible(), c.type == InitPanel::midiChanter);
        EXPECT_EQ (common<KelBoolParameter> ("MIDI_CHANTER_ON").getValue(), c.type == InitPanel::midiChanter);
        EXPECT_EQ (common<KelBoolParameter> ("MIDI_KEYBOARD_ON").getValue(), c.type == InitPanel::midiKeyboard);
        EXPECT_TRUE (f.frame().getQuickStartPanel().isVisible());

        // The chanter overlay's Continue uncovers the lesson: the sequence never sticks.
        if (f.frame().getInitChanterPanel().isVisible())
        {
            f.frame().getInitChanterPanel().getContinueButton().triggerClick();
            kel::test::settle();
            EXPECT_FALSE (f.frame().getInitChanterPanel().isVisible());
        }
    }
}

// Goes through every notation and checks that the wizard's example label shows the reference note
// as that notation writes it. The note itself is not changed here, so the label has to react to
// NOTATION as well as to its own parameter.
TEST (InitPanel, TheExampleNoteFollowsTheNotationAtOnce)
{
    FrameFixture f (kel::test::writeFrameLibrary, firstStart);
    auto& wizard = f.frame().getInitPanel();
    auto& notation = common<KelEnumParameter> ("NOTATION");
    auto& reference = common<KelNoteParameter> ("MIDI_BB3_EQUIV");
    for (int i = 0; i < notation.getNumItems(); ++i)
    {
        notation.setSelectedId (notation.getItemId (i), false);
        kel::test::settle();
        // Names the notation in any failure, since the loop repeats one and the same check.
        SCOPED_TRACE (notation.getItemValue (i));
        EXPECT_EQ (labelText (wizard.getControls(), "kelLabel8_Title"), reference.getValueAsString());
    }
    // Puts the first notation back, as the parameter is a common one and not part of a preset.
    notation.setSelectedId (notation.getItemId (0), false);
}

//==============================================================================
TEST (QuickStartPanel, TheKnobTurnsTheRealVolumeWithoutMarkingThePreset)
{
    FrameFixture f (kel::test::writeFrameLibrary, firstStart);
    auto& lesson = f.frame().getQuickStartPanel();
    const std::vector<kel::test::ExpectedControl> expected {
        { "new KelLabel", "label", { 32, 32, 1008, 80 }, "" },
        { "new KelLabel", "label", { 344, 150, 376, 32 }, "" },
        { "new KelLabel", "label", { 80, 278, 336, 32 }, "" },
        { "volumeSlider_B", "knob", { 472, 246, 104, 104 }, "VOLUME" },
        { "new KelLabel", "label", { 616, 278, 336, 32 }, "" },
        { "new KelLabel", "label", { 344, 414, 376, 32 }, "" },
        { "new KelLabel", "label", { 104, 504, 840, 32 }, "" },
        { "continueButton", "text", { 824, 544, 136, 48 }, "" },
    };
    kel::test::expectLayout (lesson.getControls(), expected);

    auto& volume = f.param<KelDoubleParameter> ("VOLUME");
    auto& knob = lesson.getKnob();
    // The knob must cover the range the parameter gives for display, or part of the volume would
    // be out of the learner's reach.
    EXPECT_EQ (knob.getMinimum(), volume.getMmiMinValue());
    EXPECT_EQ (knob.getMaximum(), volume.getMmiMaxValue());

    // The wizard's Continue clears NEED_INIT; the lesson stays.
    f.frame().getInitPanel().getContinueButton().triggerClick();
    // Both clicks are posted before either is handled. The wizard's comes first and, with the
    // chanter as its default choice, leads to the chanter screen, which the second click then
    // closes.
    f.frame().getInitChanterPanel().getContinueButton().triggerClick();
    kel::test::settle();
    EXPECT_TRUE (lesson.isVisible());

    const double before = volume.getValue();
    // Sets the knob to a quarter of its range: on a range from 0 to 100 this would be 25. The
    // synchronous notification makes the knob's listeners run before setValue returns.
    knob.setValue (knob.getMinimum() + (knob.getMaximum() - knob.getMinimum()) * 0.25, juce::sendNotificationSync);
    kel::test::settle();
    // Kept for the check after Continue: closing the lesson must leave the volume the user has set
    // and not bring back the earlier one.
    const double turned = volume.getValue();
    EXPECT_NE (turned, before);
    EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());

    lesson.getContinueButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (lesson.isVisible());
    EXPECT_EQ (volume.getValue(), turned);
    EXPECT_FALSE (f.param<KelBoolParameter> ("PRESET_MODIFIED").getValue());
}

//==============================================================================
TEST (HintPanel, ThePageComesInTheLanguageAndReloadsOnlyWhileDue)
{
    FrameFixture f (kel::test::writeFrameLibrary, { false, 4 });
    auto& hint = f.frame().getHintPanel();
    // The third language has no page of its own and gets the English file. The paths are chosen by
    // language alone: this test writes no page file.
    const struct
    {
        int language;
        const char* file;
    } pages[] = { { 1, "evolutions_en.html" }, { 2, "evolutions_fr.html" }, { 3, "evolutions_en.html" } };
    for (const auto& p : pages)
    {
        setLanguage (p.language);
        SCOPED_TRACE (p.file);
        EXPECT_EQ (HintPanel::getPageFile(), DataFolder::get().getChildFile ("local").getChildFile (p.file));
        // The address has to be the file's URL in its encoded form, because the views are given
        // addresses and compare them as such.
        EXPECT_EQ (HintPanel::getPageAddress(), juce::URL (HintPanel::getPageFile()).toString (false));
        EXPECT_TRUE (HintPanel::getPageAddress().startsWith ("file://"));
    }

    // While due, a language change points the view at the new page.
    auto* view = viewAfterPaint (f);
    ASSERT_NE (view, nullptr);
    // The loop above left language 3, so the view was created on the English page. The recorded
    // list of loads must now end with the French one.
    setLanguage (2);
    EXPECT_EQ (view->loads.strings.getLast(),
               juce::URL (DataFolder::getLocal().getChildFile ("evolutions_fr.html")).toString (false));

    // Once seen, nothing reloads.
    common<KelDoubleParameter> ("HINT_NUMBER").setValue (5, false);
    // Read after the hint number has changed, so an update caused by that change itself isn't
    // taken for one caused by the language.
    const int updates = hint.getHintContentUpdates();
    setLanguage (1);
    EXPECT_EQ (hint.getHintContentUpdates(), updates);
}

// Covers both sides of the limit, then follows the cases that show through Continue, down to the
// value written in the configuration.
TEST (HintPanel, ShowsBelowFiveAndContinueStoresFive)
{
    // 4 and 5 are the two sides of the limit. 0 and 6 make sure the rule is "below five" and not a
    // match with particular numbers.
    const struct
    {
        double hint;
        bool shows;
    } starts[] = { { 0, true }, { 4, true }, { 5, false }, { 6, false } };
    for (const auto& s : starts)
    {
        SCOPED_TRACE (s.hint);
        FrameFixture f (kel::test::writeFrameLibrary, { false, s.hint });
        auto& hint = f.frame().getHintPanel();
        EXPECT_EQ (hint.getNeedToDisplayHint(), s.shows);
        EXPECT_EQ (hint.isVisible(), s.shows);
        // A hidden overlay has no Continue to press, so the cases 5 and 6 end here.
        if (! s.shows)
            continue;

        // No page was written: the view is blank and Continue still works.
        EXPECT_FALSE (HintPanel::getPageFile().exists());
        ASSERT_NE (viewAfterPaint (f), nullptr);
        hint.getContinueButton().triggerClick();
        kel::test::settle();
        EXPECT_FALSE (hint.isVisible());
        EXPECT_EQ (hint.getView(), nullptr);
        EXPECT_FALSE (hint.hasAnyView());
        // Counts the recording views that still exist. Zero shows that the view was destroyed and
        // not merely let go by the panel.
        EXPECT_EQ (RecordingHintView::alive(), 0);
        const auto config = configurationNow();
        ASSERT_NE (config, nullptr);
        // Compared as text on purpose: the parameter is a double, and this pins its written form
        // to "5", where a numeric comparison would also accept "5.0".
        EXPECT_EQ (config->getStringAttribute ("hint_number"), "5");
    }
}

// A view may mean a browser process, so it must exist only after a due overlay has painted. The
// two blocks give each fixture its own scope, which lets the last line check that the view goes
// with its frame.
TEST (HintPanel, NoViewExistsWhileTheOverlayIsHiddenOrNotYetPainted)
{
    {
        FrameFixture f (kel::test::writeFrameLibrary, { false, 5 });
        f.snapshot();
        kel::test::settle();
        EXPECT_EQ (f.frame().getHintPanel().getView(), nullptr);
    }
    {
        // Due, but not painted yet: the browser waits for the overlay's first paint.
        FrameFixture f (kel::test::writeFrameLibrary, { false, 1 });
        kel::test::settle();
        // On a real screen the window may have painted during the settling, and a view is then
        // allowed. The absence is checked only while the overlay isn't showing.
        if (! f.frame().getHintPanel().isShowing())
        {
            EXPECT_EQ (f.frame().getHintPanel().getView(), nullptr);
        }
        EXPECT_NE (viewAfterPaint (f), nullptr);
        EXPECT_EQ (RecordingHintView::alive(), 1);
    }
    EXPECT_EQ (RecordingHintView::alive(), 0);
}

// Works on address strings alone, so neither a file nor a view is needed.
TEST (HintView, OnlyThePageItselfLoadsInPlace)
{
    const juce::String page = "file:///home/piper/My%20Kel/local/evolutions_en.html";
    // The page counts as itself with a fragment added and with its spaces encoded or plain. A file
    // beside it, a web page and an empty address are all refused.
    const struct
    {
        const char* address;
        bool inPlace;
    } cases[] = {
        { "about:blank", true },
        { "file:///home/piper/My%20Kel/local/evolutions_en.html", true },
        { "file:///home/piper/My%20Kel/local/evolutions_en.html#top", true },
        { "file:///home/piper/My Kel/local/evolutions_en.html", true },
        { "file:///home/piper/My%20Kel/manuals/manual_en.pdf", false },
        { "file:///home/piper/My%20Kel/local/evolutions_fr.html", false },
        { "https://www.example.org/", false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        EXPECT_EQ (HintView::loadsInPlace (c.address, page), c.inPlace);
    }
}

// Plays the browser's part by calling the view's navigation and new-window handlers directly. Each
// address must go one way only: loaded in place with the opener untouched, or refused and handed
// to the opener once.
TEST (HintPanel, LinksElsewhereGoToTheOpenerAndThePageStays)
{
    FrameFixture f (kel::test::writeFrameLibrary, { false, 1 });
    kel::test::RecordingDocumentOpener opener;
    writePageFiles();
    auto* view = viewAfterPaint (f);
    ASSERT_NE (view, nullptr);
    const auto page = HintPanel::getPageAddress();
    // Comparing the whole list proves that the page was loaded exactly once and that nothing else
    // was.
    EXPECT_EQ (view->loads, juce::StringArray (page));

    // The manual lies in the data folder just as the page does, so being a local file isn't enough
    // to load in place. It need not exist, since the opener only records what it is asked.
    const auto manual = juce::URL (DataFolder::get().getChildFile ("manuals/manual_en.pdf")).toString (false);
    const struct
    {
        juce::String address;
        bool inPlace;
    } links[] = {
        { page + "#news", true },
        { "about:blank", true },
        { manual, false },
        { "https://www.example.org/", false },
    };
    for (const auto& l : links)
    {
        SCOPED_TRACE (l.address);
        // Cleared for each link, so the size below counts what this link alone has caused.
        opener.opened.clear();
        EXPECT_EQ (view->navigationRequested (l.address), l.inPlace);
        EXPECT_EQ (opener.opened.size(), l.inPlace ? 0 : 1);
        if (! l.inPlace)
        {
            EXPECT_EQ (opener.opened[0], l.address);
        }
    }
    opener.opened.clear();
    // A request for a new window has no in-place answer to return: the address goes to the opener.
    view->newWindowRequested ("https://www.example.org/new");
    EXPECT_EQ (opener.opened, juce::StringArray ("https://www.example.org/new"));
    EXPECT_EQ (view->loads, juce::StringArray (page)); // the page stays
}

namespace
{
/** The processes this test program has started as itself (the browser's
    helper runs our own executable) and that still run. Others are left out:
    JUCE's dark-mode probe starts gsettings and, when that is slow, leaves it
    behind for a while. */
int childProcesses()
{
    int children = 0;
    // Kept as text because the parent's number is cut out of a text file below.
    const auto self = juce::String ((int) getpid());
    const auto ownProgram = juce::File ("/proc/self/exe").getLinkedTarget();
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // The folders in /proc that aren't processes have no such status, and a process may end
        // between the listing and this read. Both give an empty text, hence an empty parent that
        // matches nothing. A line "PPid:", a tab and "1234" gives "1234".
        const auto status = entry.getFile().getChildFile ("status").loadFileAsString();
        const auto parent =
            status.fromFirstOccurrenceOf ("PPid:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
        // A child that has ended but has not been waited for no longer has a readable exe link, so
        // it doesn't count as running. Only direct children are counted.
        if (parent == self && entry.getFile().getChildFile ("exe").getLinkedTarget() == ownProgram)
            ++children;
    }
    return children;
}

/** Whether the web view's reader thread sleeps, which it only does while it
    waits for the message thread to handle what the page sent: it polls
    without sleeping otherwise. */
bool webViewReaderIsWaiting()
{
    for (const auto& entry :
         juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        const auto task = entry.getFile();
        // The kernel ends the thread's name with a line break, so it is trimmed before the
        // comparison.
        if (task.getChildFile ("comm").loadFileAsString().trim() != "Webview")
            continue;
        // The state follows the thread name, which stands in brackets and may hold brackets
        // itself, so the text is cut after the last one: "812 (Webview) S 790" leaves "S 790". S
        // is the kernel's letter for a sleeping thread.
        const auto state =
            task.getChildFile ("stat").loadFileAsString().fromLastOccurrenceOf (")", false, false).trim();
        if (state.startsWith ("S"))
            return true;
    }
    return false;
}

/** Waits for a condition without handling any message meanwhile. */
bool waitWithoutMessages (const std::function<bool()>& condition, int ceilingMs)
{
    // Sleeps between checks and runs no message loop, unlike pumpUntil, which would handle the
    // very message the reader is waiting on. The condition is tested before the time, so one that
    // already holds succeeds at once.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ceilingMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

/** The page in a real browser at a path with spaces and accents, shown in a
    window and loaded. */
struct LoadedRealView
{
    // A constructor can't report a failed wait, so it leaves a trace for the tests to assert on:
    // view stays null if the window never shows, and the finished address stays empty if the page
    // doesn't load within 30 seconds.
    LoadedRealView()
    {
        const auto folder =
            scratch.get().getChildFile (juce::String::fromUTF8 ("My Kel \xc3\xa9t\xc3\xa9")).getChildFile ("local");
        folder.createDirectory();
        const auto page = folder.getChildFile ("evolutions_en.html");
        page.replaceWithText (
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>What is new</p></body></html>");
        address = juce::URL (page).toString (false);
        // Counted before the view is created, as the number to which the processes must return
        // after drop().
        before = childProcesses();

        if (! window.waitUntilShowing())
            return;
        view = HintView::create (address);
        // The view is sized and put in the showing window before the page is asked for, so the
        // load happens in a view that is on screen.
        view->setBounds (window.getLocalBounds());
        window.addAndMakeVisible (*view);
        view->showPage (address);
        kel::test::pumpUntil ([&] { return view->getFinishedAddress().isNotEmpty(); }, 30000);
    }

    /** Drops the view as the overlay does and waits for its browser to end. */
    bool drop()
    {
        // The view leaves the window before it is destroyed. Its browser ends later, on its own
        // time, so the number still closing has to reach zero before child processes can be
        // compared.
        window.removeChildComponent (view.get());
        view.reset();
        return kel::test::pumpUntil ([] { return WebViewCloser::getNumClosing() == 0; }, 30000);
    }

    // Members are destroyed in reverse order: the view goes first, then the window that held it,
    // and the folder with the page last. Keep this order for tests that leave without calling
    // drop().
    kel::test::TempDataFolder scratch;
    kel::test::ShownWindow window { 900, 440 };
    juce::String address;
    int before = 0;
    std::unique_ptr<HintView> view;
};

/** The browser in place of the recording view while it lives. */
struct ScopedRealBrowser
{
    // With an empty factory HintView::create makes the real browser view. The destructor installs
    // the recording view again, so later tests don't start browsers.
    ScopedRealBrowser() { HintView::setFactory ({}); }
    ~ScopedRealBrowser() { RecordingHintView::install(); }
};
} // namespace

TEST (HintPanel, TheRealViewLoadsThePageEvenUnderAnAwkwardPath)
{
    // Declared before the view so that the factory is changed by the time the view is created, and
    // is restored only after the view has gone.
    const ScopedRealBrowser realBrowser;
    LoadedRealView real;
    ASSERT_NE (real.view, nullptr);
    // Compared with the panel's own rule and not for equality, because the browser may report the
    // same path with other encoding.
    EXPECT_TRUE (HintView::loadsInPlace (real.view->getFinishedAddress(), real.address))
        << real.view->getFinishedAddress();
    EXPECT_GT (childProcesses(), real.before);
    kel::test::pumpQueued(); // what the page last sent, handled first, as the overlay does
    ASSERT_TRUE (real.drop());
    EXPECT_EQ (childProcesses(), real.before);
}

// The browser's reader waits for the message thread to handle each message
// from the page: dropping the view right then once locked the program up.
TEST (HintPanel, DroppingTheViewWhileThePageSpeaksEndsItsBrowser)
{
    const ScopedRealBrowser realBrowser;
    LoadedRealView real;
    ASSERT_NE (real.view, nullptr);
    ASSERT_TRUE (real.view->getFinishedAddress().isNotEmpty());
    // Loading the page a second time makes it send messages again, and from here on nothing
    // handles them.
    real.view->showPage (real.address);
    // No message is handled until the view is dropped, so the reader stays waiting.
    ASSERT_TRUE (waitWithoutMessages (webViewReaderIsWaiting, 30000));
    // The view is dropped in exactly that state. The wait inside drop() is bounded, so a browser
    // that doesn't end shows up as a failure.
    ASSERT_TRUE (real.drop());
    EXPECT_EQ (childProcesses(), real.before);
}

TEST (HintPanel, AStartWithThePageNotDueStartsNoBrowser)
{
    const ScopedRealBrowser realBrowser;
    // Counted before the frame exists, so a browser started while the frame is built would show as
    // well.
    const int before = childProcesses();
    FrameFixture f (kel::test::writeFrameLibrary, { false, 5 });
    // A page due would ask for its browser while painting; that request is
    // handled before anything posted after the paint.
    f.snapshot();
    ASSERT_TRUE (kel::test::pumpQueued());
    EXPECT_EQ (f.frame().getHintPanel().getView(), nullptr);
    EXPECT_EQ (childProcesses(), before);
}

// Plays a whole first run, reads the saved file, then starts twice more on the same folder: once
// as it was left and once with the hint number taken out.
TEST (FirstRun, AFreshFolderLeadsThroughEveryScreenOnceAndRemembersIt)
{
    kel::test::RecordingDocumentOpener opener;
    // A fresh data folder: no configuration, so the first-run flags are as
    // the program starts them.
    FrameFixture f (kel::test::writeFrameLibrary, firstStart);
    writePageFiles();
    auto& frame = f.frame();
    ASSERT_TRUE (frame.getInitPanel().isVisible());

    // French, the second notation and the keyboard in the wizard.
    auto& wizard = frame.getInitPanel();
    setLanguage (2);
    auto& notation = common<KelEnumParameter> ("NOTATION");
    notation.setSelectedId (notation.getItemId (1), false);
    wizard.getKeyboardButton().triggerClick();
    wizard.getContinueButton().triggerClick();
    kel::test::settle();
    // Choosing the keyboard skips the chanter screen, so the lesson is next.
    EXPECT_FALSE (frame.getInitChanterPanel().isVisible());

    // The lesson: a knob move, then Continue brings the French page.
    auto& lesson = frame.getQuickStartPanel();
    auto& volume = f.param<KelDoubleParameter> ("VOLUME");
    const double before = volume.getValue();
    lesson.getKnob().setValue (lesson.getKnob().getMinimum(), juce::sendNotificationSync);
    // Checked without settling: the synchronous notification has already carried the knob's value
    // to the parameter.
    EXPECT_NE (volume.getValue(), before);
    lesson.getContinueButton().triggerClick();
    kel::test::settle();
    auto& hint = frame.getHintPanel();
    ASSERT_TRUE (hint.isVisible());
    auto* view = viewAfterPaint (f);
    ASSERT_NE (view, nullptr);
    // Only the end of the address is compared, as the data folder above it differs from run to
    // run.
    EXPECT_TRUE (view->loads.strings.getLast().endsWith ("/local/evolutions_fr.html"));
    hint.getContinueButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (hint.isVisible());

    // The configuration remembers it all.
    ASSERT_TRUE (KelParameterManager::getConfigSaver()->saveNow());
    const auto file = KelParameterManager::getConfigFile();
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), 0u);
    // The file ends with a zero byte after the XML text, and this keeps that part of the format.
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], 0);
    EXPECT_TRUE (bytes.toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto config = SafeXmlReader::parseFile (file);
    ASSERT_NE (config, nullptr);
    EXPECT_EQ (config->getIntAttribute ("version"), 3);
    EXPECT_EQ (config->getStringAttribute ("hint_number"), "5");
    // The file counts notations from zero while the ids are one higher: id 2 is stored as 1. The
    // default of -1 keeps a missing attribute from passing for the first notation.
    EXPECT_EQ (config->getIntAttribute ("notation", -1), notation.getSelectedId() - 1);
    auto* midi = config->getChildByName ("MIDI");
    ASSERT_NE (midi, nullptr);
    // Here too -1 stands for a missing attribute, which would otherwise read as 0 and look like a
    // chanter switched off.
    EXPECT_EQ (midi->getIntAttribute ("ChanterMidiON", -1), 0);
    EXPECT_EQ (midi->getIntAttribute ("KeyboardMidiON", -1), 1);
    auto* language = config->getChildByName ("LANGUAGE");
    ASSERT_NE (language, nullptr);
    EXPECT_EQ (language->getStringAttribute ("language"), Translation::getCurrentLanguage());

    // A new start on that folder: no overlay at all.
    const auto restart = [&f] (const std::function<void()>& whileStopped) {
        f.window.reset();
        f.engine.reset();
        f.services.reset(); // writes the configuration, as quitting does
        whileStopped();
        f.services = std::make_unique<kel::test::ScopedServices>();
        f.engine = std::make_unique<KelSource>();
        f.engine->prepareToPlay (kel::test::EngineFixture::blockSize, kel::test::EngineFixture::rate);
        f.window = std::make_unique<MainAppWindow> (f.engine.get());
    };
    restart ([] {});
    EXPECT_FALSE (f.frame().getInitPanel().isVisible());
    EXPECT_FALSE (f.frame().getQuickStartPanel().isVisible());
    EXPECT_FALSE (f.frame().getHintPanel().isVisible());
    EXPECT_FALSE (f.frame().getInitChanterPanel().isVisible());

    // A configuration without hint_number: only the what's-new page comes back.
    restart ([&file] {
        auto edited = SafeXmlReader::parseFile (file);
        // An assertion that fails in here leaves only this function; the restart and the checks
        // after it still run.
        ASSERT_NE (edited, nullptr);
        edited->removeAttribute ("hint_number");
        ASSERT_TRUE (XmlFileWriter::write (*edited, file));
    });
    EXPECT_FALSE (f.frame().getInitPanel().isVisible());
    EXPECT_FALSE (f.frame().getQuickStartPanel().isVisible());
    // With the attribute gone the hint number counts as below five again, while the wizard and the
    // lesson keep to what the file still says.
    EXPECT_TRUE (f.frame().getHintPanel().isVisible());
    setLanguage (1);
}

// Writes pictures for a person to look at and adds rough checks that would catch a blank or
// unchanged screen.
TEST (FirstRun, TheScreensAreWrittenBesideTheTestsToBeLookedAt)
{
    FrameFixture f (kel::test::writeFrameLibrary, firstStart);
    ASSERT_TRUE (kel::test::pumpQueued());
    const auto wizard = f.snapshot();
    const auto wizardBack = kel::test::writeBesideTheTests (wizard, "first-run-wizard.png");
    // The picture is read back from disk, so its bounds show that a whole, readable file was
    // written.
    EXPECT_EQ (wizardBack.getBounds(), f.frame().getLocalBounds());
    // A blank frame has one colour or very few. More than 16 means that text and controls were
    // drawn, without tying the test to exact pixels.
    EXPECT_GT (kel::test::coloursIn (wizard), 16);

    // The keyboard is chosen so that the chanter screen doesn't cover the lesson in the picture.
    f.frame().getInitPanel().getKeyboardButton().triggerClick();
    f.frame().getInitPanel().getContinueButton().triggerClick();
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return f.frame().getQuickStartPanel().isVisible(); }));
    ASSERT_TRUE (kel::test::pumpQueued());
    const auto lesson = f.snapshot();
    const auto lessonBack = kel::test::writeBesideTheTests (lesson, "quick-start.png");
    EXPECT_EQ (lessonBack.getBounds(), f.frame().getLocalBounds());
    EXPECT_GT (kel::test::coloursIn (lesson), 16);
    // The lesson took the wizard's place on screen.
    EXPECT_GT (kel::test::differingPixels (lesson, wizard), 1000);
}

//==============================================================================
// Last in this file: Xlib's macros (None, Bool, Status) must meet nothing after them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>

namespace
{
/** An area of the test X server's screen, read with XGetImage: the web view
    draws in a window of its own, which JUCE's snapshots cannot see. Xlib is
    loaded at run time, as JUCE loads it. */
juce::Image readScreen (juce::Rectangle<int> area)
{
    // Without the library the result is an invalid image, which callers take to mean that the
    // screen can't be read.
    void* xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (xlib == nullptr)
        return {};
    const auto openDisplay = (Display * (*) (const char*) ) dlsym (xlib, "XOpenDisplay");
    const auto closeDisplay = (int (*) (Display*)) dlsym (xlib, "XCloseDisplay");
    const auto getImage = (XImage * (*) (Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int) )
        dlsym (xlib, "XGetImage");
    const auto destroyImage = (int (*) (XImage*)) dlsym (xlib, "XDestroyImage");
    const auto flush = (int (*) (Display*)) dlsym (xlib, "XFlush");
    juce::Image picture;
    // These four functions are needed for a picture; XFlush is optional and checked on its own. A
    // missing symbol, an unreachable display or a failed capture also ends in an invalid image.
    if (openDisplay != nullptr && closeDisplay != nullptr && getImage != nullptr && destroyImage != nullptr)
        if (auto* display = openDisplay (nullptr))
        {
            if (flush != nullptr)
                flush (display);
            const auto root = RootWindow (display, DefaultScreen (display));
            if (auto* shot = getImage (display, root, area.getX(), area.getY(), (unsigned) area.getWidth(),
                                       (unsigned) area.getHeight(), AllPlanes, ZPixmap))
            {
                // Only four bytes to a pixel are read. With another format the picture stays
                // invalid.
                if (shot->bits_per_pixel == 32)
                {
                    picture = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
                    for (int y = 0; y < area.getHeight(); ++y)
                        for (int x = 0; x < area.getWidth(); ++x)
                        {
                            // Rows are found by bytes_per_line, since the server may pad a row
                            // beyond its width times four.
                            const auto pixel =
                                *reinterpret_cast<const juce::uint32*> (shot->data + y * shot->bytes_per_line + x * 4);
                            // The top byte of a screen pixel doesn't carry a usable opacity, so it
                            // is forced to full: 0x00204060 becomes 0xff204060.
                            picture.setPixelAt (x, y, juce::Colour (0xff000000 | pixel));
                        }
                }
                destroyImage (shot);
            }
            closeDisplay (display);
        }
    // Closed last, as the function pointers above point into the library.
    dlclose (xlib);
    return picture;
}
} // namespace

// Shows the real page in the real browser and reads the screen itself. It is skipped when the
// source page isn't found or the screen can't be read.
TEST (FirstRun, TheWhatsNewPageIsPhotographedFromTheScreenOnceLoaded)
{
    const auto source = juce::File::getCurrentWorkingDirectory().getChildFile ("data/local/evolutions_en.html");
    if (! source.existsAsFile())
        GTEST_SKIP() << "run from the source tree for its what's-new page";

    // Comes before the fixture, so the overlay makes a browser view and the factory is put back
    // only after the frame has gone.
    const ScopedRealBrowser realBrowser;
    FrameFixture f (kel::test::writeFrameLibrary, { false, 1 });
    source.copyFileTo (DataFolder::getLocal().getChildFile ("evolutions_en.html"));
    auto& hint = f.frame().getHintPanel();
    ASSERT_TRUE (hint.isVisible());
    // Nothing paints by hand here: the window paints itself while messages are pumped, and that
    // brings the view. The view is tested for null first because it arrives some time after the
    // wait begins.
    kel::test::pumpUntil (
        [&] { return hint.getView() != nullptr && hint.getView()->getFinishedAddress().isNotEmpty(); }, 30000);
    ASSERT_NE (hint.getView(), nullptr);
    EXPECT_TRUE (HintView::loadsInPlace (hint.getView()->getFinishedAddress(), HintPanel::getPageAddress()));
    // The page's first paint in the browser's own window: its text brings
    // many shades where an unpainted window holds one or two.
    const auto viewArea = hint.getView()->getScreenBounds();
    const auto pagePainted = [&] {
        const auto shot = readScreen (viewArea);
        // An invalid picture ends the wait at once, as it would never turn valid. The skip below
        // then deals with it.
        return ! shot.isValid() || kel::test::coloursIn (shot) > 16;
    };
    EXPECT_TRUE (kel::test::pumpUntil (pagePainted));

    const auto screen = readScreen (f.frame().getScreenBounds());
    if (! screen.isValid())
        GTEST_SKIP() << "no Xlib to read the screen with";
    const auto file =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("whats-new.png");
    // A JUCE file stream writes after what a file already holds, so an old picture has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (screen, out));

    hint.getContinueButton().triggerClick();
    // The browser closes after the click has been handled, so its end is waited for and not
    // expected at once.
    EXPECT_TRUE (kel::test::pumpUntil ([&] { return ! hint.hasAnyView(); }));
    EXPECT_FALSE (hint.hasAnyView());
}
