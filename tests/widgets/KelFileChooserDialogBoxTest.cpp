// The in-window file dialog, run modally inside a real window: the question
// before overwriting (on the name the caller will write), cancelling,
// accepting, new folders, where it starts, its layout and its languages.

#include "app/Translation.h"
#include "support/TestSupport.h"
#include "widgets/KelFileChooserDialogBox.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/ShownWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using kel::test::pumpFor;
using kel::test::settle;

namespace
{
// Neither set of flags includes canSelectDirectories, so a folder can be opened in the browser but
// is not a valid answer.
constexpr int openFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
constexpr int saveFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

/** A page in a window, a folder holding Set1.PST, a tune and a sub-folder,
    and the services the dialog reads. */
struct DialogFixture : ::testing::Test
{
    // The look and feel is set before a test builds its dialog. Creating "sub" also creates its
    // parent, which the two files need. The old, fixed modification time lets a test notice a
    // rewrite of Set1.PST even if the text stays the same. The window must be on screen because
    // the dialog runs modally in it and some tests send it key presses.
    DialogFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
        files = data.get().getChildFile ("files");
        files.getChildFile ("sub").createDirectory();
        existing.replaceWithText ("keep me");
        existing.setLastModificationTime (juce::Time (2020, 0, 1, 12, 0));
        files.getChildFile ("tune.BWW").replaceWithText ("tune");
        EXPECT_TRUE (window.waitUntilShowing());
    }

    // Language and default look and feel are global to the process, so a test that left them
    // changed would affect the ones after it.
    ~DialogFixture() override
    {
        Translation::setCurrentLanguage ("english");
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // One dialog with its browser, placed over the whole window. The member order matters: the
    // browser keeps a pointer to the filter and the box works on the browser, so they are built in
    // that order and destroyed in reverse. An empty start opens the "files" folder; a name opens
    // that folder with the name already filled in.
    struct Dialog
    {
        Dialog (DialogFixture& f, int flags, bool warn, const juce::String& start, const juce::String& extension)
            : browser (flags, start.isEmpty() ? f.files : f.files.getChildFile (start), &filter, nullptr),
              box ("Title", "Instructions", browser, warn, juce::Colours::grey, extension)
        {
            // Added hidden: show() brings the box up, and a test that doesn't call show() has to
            // make it visible itself.
            f.window.addChildComponent (box);
            box.setBounds (f.window.getLocalBounds());
            box.toFront (true);
        }

        // The window doesn't own its children, so the box leaves it before the members are
        // destroyed.
        ~Dialog() { box.getParentComponent()->removeChildComponent (&box); }

        KelFileChooserDialogBox::ContentComponent& content() { return box.getContent(); }

        juce::WildcardFileFilter filter { "*.PST;*.BWW", "*.*", "test files" };
        juce::FileBrowserComponent browser;
        KelFileChooserDialogBox box;
    };

    /** Runs show() while a timer plays the steps, one a tick, inside its
        modal loop. A dialog still open after the last step is cancelled and
        counted in leftOpen. */
    bool run (Dialog& d, std::vector<std::function<void()>> steps)
    {
        // show() blocks until the dialog closes, so the test can act only from inside its modal
        // loop, where timer callbacks still arrive. One step a tick matters because triggerClick()
        // merely posts the click; it takes effect after the step has returned.
        struct Script : juce::Timer
        {
            void timerCallback() override
            {
                if (next < steps.size())
                {
                    // The index moves on before the step runs, so a tick arriving while the step
                    // is still busy would take the next step and not repeat this one.
                    steps[next++]();
                    return;
                }
                // The steps are used up, so the timer stops and this cleanup runs once. An alert
                // still open is closed first because it lies above the dialog and would keep its
                // own modal state going.
                stopTimer();
                if (auto* stray = alert())
                    stray->exitModalState (0);
                // With false, the dialog counts as modal even if another modal component is in
                // front of it.
                if (box->isCurrentlyModal (false))
                {
                    ++leftOpen;
                    box->exitModalState (0);
                }
            }
            std::vector<std::function<void()>> steps;
            size_t next = 0;
            KelFileChooserDialogBox* box = nullptr;
            int leftOpen = 0;
        } script;
        // The script lives on the stack for the length of show(). If the dialog closes early, the
        // script's destruction stops the timer and the remaining steps don't run, which lets a
        // test list steps meant only for a dialog that stays open.
        script.steps = std::move (steps);
        script.box = &d.box;
        script.startTimer (60);
        const bool accepted = d.box.show();
        // Adds to the fixture's count and doesn't reset it, so a test that calls run() in a loop
        // sets leftOpen to 0 first.
        leftOpen += script.leftOpen;
        return accepted;
    }

    /** The modal alert on screen, if any. */
    static juce::AlertWindow* alert()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    // The folder is declared first, so it exists before the members that use it and is removed
    // after them.
    kel::test::TempDataFolder data;
    kel::test::ScopedServices services;
    kel::test::ShownWindow window { 1024, 700 };
    juce::File files;
    // Built from data because files is still empty when the members are initialised; the
    // constructor body fills it later.
    juce::File existing = data.get().getChildFile ("files").getChildFile ("Set1.PST");
    int leftOpen = 0;
};
} // namespace

TEST_F (DialogFixture, SavingOverAnExistingFileAsksFirst)
{
    // The question appears only when all three hold: save mode, a warning wanted, and an existing
    // file under the final name. "Set1" becomes "Set1.PST" before the check, so it asks, while
    // "Other" becomes "Other.PST", which is new. Where nothing is asked, the answer column has no
    // effect.
    const struct
    {
        const char* what;
        int flags;
        bool warn;
        const char* typed;
        bool answer;
        bool asked, accepted;
        const char* chosen;
    } cases[] = {
        { "existing, overwrite", saveFlags, true, "Set1.PST", true, true, true, "Set1.PST" },
        { "existing, cancel", saveFlags, true, "Set1.PST", false, true, false, "Set1.PST" },
        { "extension appended", saveFlags, true, "Set1", true, true, true, "Set1.PST" },
        { "extension appended, cancel", saveFlags, true, "Set1", false, true, false, "Set1.PST" },
        { "new file", saveFlags, true, "Other", true, false, true, "Other.PST" },
        { "no warning wanted", saveFlags, false, "Set1", true, false, true, "Set1.PST" },
        { "open mode", openFlags, true, "Set1.PST", true, false, true, "Set1.PST" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kel::test::ScriptedQuestionConfirmer confirmer (c.answer);
        Dialog d (*this, c.flags, c.warn, {}, "PST");
        // Stays empty if show() returns before the third step, which is the accepted case;
        // value_or (false) below then reads it as closed. After a refused overwrite the third step
        // finds the dialog still modal, and the fourth cancels it, so leftOpen remains 0.
        std::optional<bool> openAfterAnswer;
        leftOpen = 0;
        const bool accepted =
            run (d, { [&] { d.browser.setFileName (c.typed); }, [&] { d.content().okButton.triggerClick(); },
                      [&] { openAfterAnswer = d.box.isCurrentlyModal(); },
                      [&] { d.content().cancelButton.triggerClick(); } });

        EXPECT_EQ (accepted, c.accepted);
        EXPECT_EQ (openAfterAnswer.value_or (false), ! c.accepted); // CANCEL in the question keeps it open
        EXPECT_EQ (leftOpen, 0);
        // Checked after a cancel as well: the chosen file carries the appended extension whether
        // or not the dialog was accepted.
        EXPECT_EQ (d.box.getChosenFile(), files.getChildFile (c.chosen));
        // An assertion, because questions[0] is read next and must exist.
        ASSERT_EQ (confirmer.questions.size(), c.asked ? 1u : 0u);
        if (c.asked)
        {
            const auto& q = confirmer.questions[0];
            EXPECT_EQ (q.icon, QuestionConfirmer::Icon::warning);
            EXPECT_EQ (q.title, "File already exists");
            EXPECT_EQ (q.message, "There is already a file called:\n\n" + existing.getFullPathName()
                                      + "\n\nAre you sure you want to overwrite it?");
            EXPECT_EQ (q.yesButton, "Overwrite");
            EXPECT_EQ (q.noButton, "CANCEL");
        }
        // Even an accepted overwrite leaves the file as it was: the dialog only returns a choice,
        // and the writing is left to its caller.
        EXPECT_EQ (existing.loadFileAsString(), "keep me");
        EXPECT_EQ (existing.getLastModificationTime(), juce::Time (2020, 0, 1, 12, 0));
    }
}

TEST_F (DialogFixture, CancelEscapeAndDoubleClick)
{
    const struct
    {
        const char* what;
        int flags;
        // The action receives the dialog as an argument because each case builds its own later, in
        // the loop.
        std::function<void (Dialog&)> act;
        bool accepted;
    } cases[] = {
        { "CANCEL, open", openFlags, [] (Dialog& d) { d.content().cancelButton.triggerClick(); }, false },
        { "CANCEL, save", saveFlags, [] (Dialog& d) { d.content().cancelButton.triggerClick(); }, false },
        { "Escape", saveFlags,
          [this] (Dialog& d) {
              // Focus is taken first and the key goes in through the window's peer, so it travels
              // the same route as a real key press to the focused component.
              d.box.grabKeyboardFocus();
              window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
          },
          false },
        { "Return", openFlags,
          [this] (Dialog& d) {
              d.box.grabKeyboardFocus();
              window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
          },
          true },
        { "double click, open", openFlags,
          [this] (Dialog& d) { d.browser.fileDoubleClicked (files.getChildFile ("tune.BWW")); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // It would agree to an overwrite, but none of these cases may ask: the save cases are
        // cancelled and the accepted ones are in open mode.
        kel::test::ScriptedQuestionConfirmer confirmer (true);
        // Starting on an existing file gives Return a valid choice to accept without typing.
        Dialog d (*this, c.flags, true, "tune.BWW", "BWW");
        leftOpen = 0;
        EXPECT_EQ (run (d, { [&] { c.act (d); } }), c.accepted);
        EXPECT_EQ (leftOpen, 0);
        EXPECT_TRUE (confirmer.questions.empty());
        if (c.accepted)
        {
            EXPECT_EQ (d.box.getChosenFile(), files.getChildFile ("tune.BWW"));
        }
    }
}

TEST_F (DialogFixture, OkOnlyForAValidFileNewFolderOnlyWhenSaving)
{
    // Opening needs a file that exists, so "missing.PST" fails there, while saving accepts the new
    // name "New". An empty name and a folder's name are refused in both modes.
    const struct
    {
        int flags;
        const char* typed;
        bool ok;
    } cases[] = {
        { openFlags, "", false },    { openFlags, "missing.PST", false },
        { openFlags, "sub", false }, { openFlags, "Set1.PST", true },
        { saveFlags, "", false },    { saveFlags, "sub", false },
        { saveFlags, "New", true },  { saveFlags, "Set1.PST", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.flags == openFlags ? "open " : "save ") + c.typed);
        Dialog d (*this, c.flags, true, {}, "PST");
        d.browser.setFileName (c.typed);
        settle();
        EXPECT_EQ (d.content().okButton.isEnabled(), c.ok);
        EXPECT_EQ (d.content().newFolderButton.isVisible(), c.flags == saveFlags);
    }
}

TEST_F (DialogFixture, NewFolderNames)
{
    // The characters /, : and ? are dropped from the typed name, so "My/Fol:der?" gives
    // "MyFolder". What is left may be unusable: "/:?" becomes empty and "./" becomes ".", and both
    // are ignored quietly, as is a folder that already exists. Only a name taken by a file leads
    // to a warning.
    const struct
    {
        const char* typed;
        const char* created; // "" for nothing new
        bool warned;
    } cases[] = {
        { "My/Fol:der?", "MyFolder", false },
        { "", "", false },
        { "/:?", "", false },
        { ".", "", false },
        { "..", "", false },
        { "./", "", false },
        { "sub", "", false }, // already there: nothing to tell
        { "Set1.PST", "", true }, // a file of that name: the folder cannot be made
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        kel::test::RecordingWarningPresenter warnings;
        // Files and folders directly inside are counted, so an unexpected entry of either kind
        // shows up in the comparison after the run.
        const auto before = files.findChildFiles (juce::File::findFilesAndDirectories, false).size();
        Dialog d (*this, saveFlags, true, {}, "PST");
        std::optional<bool> openAfter;
        leftOpen = 0;
        juce::String alertTitle;
        run (d, { [&] { d.content().newFolderButton.triggerClick(); },
                  [&] {
                      // A failed assertion here leaves only this step, not the test; the checks
                      // after run() still follow.
                      ASSERT_NE (alert(), nullptr);
                      alertTitle = alert()->getName();
                      alert()->getTextEditor ("Folder Name")->setText (c.typed);
                      alert()->triggerButtonClick ("Create folder");
                  },
                  [&] { openAfter = d.box.isCurrentlyModal (false) && alert() == nullptr; } });

        EXPECT_EQ (alertTitle, "New folder");
        EXPECT_EQ (openAfter, true);
        // No step closes the dialog, so run() has to cancel it. A count of exactly 1 therefore
        // confirms that dealing with the folder name did not end the dialog.
        EXPECT_EQ (leftOpen, 1);
        const auto after = files.findChildFiles (juce::File::findFilesAndDirectories, false).size();
        EXPECT_EQ (after, before + (*c.created != 0 ? 1 : 0));
        if (*c.created != 0)
        {
            EXPECT_TRUE (files.getChildFile (c.created).isDirectory());
        }
        ASSERT_EQ (warnings.warnings.size(), c.warned ? 1u : 0u);
        if (c.warned)
        {
            EXPECT_EQ (warnings.warnings[0].title, "New folder");
            EXPECT_EQ (warnings.warnings[0].message, "Couldn't create the folder!");
        }
        if (*c.created != 0)
            files.getChildFile (c.created).deleteRecursively();
    }
}

TEST_F (DialogFixture, StartLocationOfAStoredPath)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Created and removed again, so goneFile is a full path whose folder no longer exists.
    const auto gone = files.getChildFile ("gone");
    gone.createDirectory();
    const auto goneFile = gone.getChildFile ("Take.MID");
    gone.deleteRecursively();

    // A full path is kept as long as its folder exists, even if the file doesn't, as with
    // Unsaved.WAV. Everything else falls back to the home folder: an empty text, a relative path,
    // a bare name and a file in a missing folder. "Set1.PST" goes home although the test folder
    // holds a file of that name.
    const std::pair<juce::String, juce::File> cases[] = {
        { existing.getFullPathName(), existing },
        { files.getFullPathName(), files },
        { files.getChildFile ("Unsaved.WAV").getFullPathName(), files.getChildFile ("Unsaved.WAV") },
        { "", home },
        { "relative/Set1.PST", home },
        { "Set1.PST", home },
        { goneFile.getFullPathName(), home },
    };
    for (const auto& [stored, start] : cases)
        EXPECT_EQ (KelFileChooserDialogBox::startLocation (stored), start) << stored;
}

TEST_F (DialogFixture, LayoutOnThePage)
{
    Dialog d (*this, saveFlags, true, {}, "PST");
    // Shown without show(), so no modal loop runs and the layout can be read directly.
    d.box.setVisible (true);
    auto& content = d.content();
    EXPECT_EQ (d.box.getBounds(), window.getLocalBounds());
    // The panel is centred: (1024 - 600) / 2 = 212 and (700 - 430) / 2 = 135.
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (212, 135, 600, 430));
    EXPECT_EQ (content.getName(), "Title");
    EXPECT_EQ (d.box.getName(), "Title");

    juce::TextLayout header;
    // The header is measured at 588, 12 less than the panel's width, and its rounded height plus
    // 10 is where the browser starts. The browser ends 58 above the panel's bottom, at 372, which
    // leaves 10 before the button row at 382.
    header.createLayout (KelLookAndFeel::singleton->createFileChooserHeaderText ("Title", "Instructions"), 588.0f);
    const int top = juce::roundToInt (header.getHeight()) + 10;
    EXPECT_EQ (d.browser.getBounds(), juce::Rectangle<int> (0, top, 600, 430 - top - 58));

    // Each button fitted to its text at height 38, in the bottom row.
    const auto fitted = [] (const KelTextButton& b) {
        // A second button with the same name and text key is fitted, so the expected width comes
        // from the text and not from the button under test.
        KelTextButton twin (b.getName(), b.getTextKey());
        twin.changeWidthToFitText (38);
        return twin.getWidth();
    };
    // OK is 16 wider than its text needs and ends at 600 - 16 = 584. CANCEL stands 16 to its left,
    // so its position depends on both widths, while the new folder button starts from the left
    // edge.
    const int okWidth = fitted (content.okButton) + 16;
    EXPECT_EQ (content.okButton.getBounds(), juce::Rectangle<int> (584 - okWidth, 382, okWidth, 38));
    const int cancelWidth = fitted (content.cancelButton);
    EXPECT_EQ (content.cancelButton.getBounds(),
               juce::Rectangle<int> (584 - okWidth - 16 - cancelWidth, 382, cancelWidth, 38));
    EXPECT_EQ (content.newFolderButton.getBounds(),
               juce::Rectangle<int> (16, 382, fitted (content.newFolderButton), 38));
    EXPECT_EQ (content.okButton.getName(), d.browser.getActionVerb());
    EXPECT_EQ (content.okButton.getConnectedEdgeFlags(),
               juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);

    // The veil over the page, the panel under the buttons.
    const auto picture = window.createComponentSnapshot (window.getLocalBounds());
    // Blending the half-transparent veil can round differently, so each colour channel may be off
    // by 2.
    const auto near = [] (juce::Colour a, juce::Colour b) {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    EXPECT_TRUE (near (picture.getPixelAt (5, 5), juce::Colours::darkgrey.overlaidWith (juce::Colour (0x90242424))));
    // This point is at 300, 380 inside the panel, in the gap between the browser's end at 372 and
    // the buttons at 382, so the plain panel colour must match exactly.
    EXPECT_EQ (picture.getPixelAt (212 + 300, 135 + 380), juce::Colour (0xff242424));
    // The header is drawn in light text near the panel's top.
    bool light = false;
    // Searches the header strip, from 6 below the panel's top to where the browser starts, and
    // stops at the first bright pixel. One is enough, so the check doesn't depend on the shapes of
    // the letters.
    for (int x = 212; x < 812 && ! light; ++x)
        for (int y = 141; y < 135 + top && ! light; ++y)
            light = picture.getPixelAt (x, y).getBrightness() > 0.6f;
    EXPECT_TRUE (light);
}

TEST_F (DialogFixture, ButtonsInEachLanguage)
{
    const struct
    {
        const char* language;
        const char *ok, *cancel, *newFolder;
    } cases[] = {
        { "english", "OK", "CANCEL", "New folder" },
        { "français", "OK", "ANNULER", "Nouveau dossier" },
        { "español", "Aceptar", "CANCELAR", "Nueva carpeta" },
    };
    // Keyed by the raw language text, so the comparison after the loop finds the widths under the
    // same literals.
    std::map<std::string, int> okWidths;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.language);
        // The language is changed before the dialog is built, so its buttons are created and
        // fitted with the new texts. The names hold accented letters, which juce::String doesn't
        // accept from a plain char pointer; utf8() converts them.
        Translation::setCurrentLanguage (kel::test::utf8 (c.language));
        settle();
        Dialog d (*this, saveFlags, true, {}, "PST");
        EXPECT_EQ (d.content().okButton.getButtonText(), kel::test::utf8 (c.ok));
        EXPECT_EQ (d.content().cancelButton.getButtonText(), kel::test::utf8 (c.cancel));
        EXPECT_EQ (d.content().newFolderButton.getButtonText(), kel::test::utf8 (c.newFolder));
        okWidths[c.language] = d.content().okButton.getWidth();
    }
    // Each button is fitted to its language's text.
    EXPECT_GT (okWidths["español"], okWidths["english"]);
}
