// PREFERENCES: its layout and bindings, the export and import of single
// instruments through the in-window chooser and the save-preset dialog, the
// addresses it opens, the touch-screen pair and the version line.

#include "SetupPageLayout.h"
#include "support/RecordingDocumentOpener.h"
#include "ui/main/FrameFixture.h"

#include "app/DataFolder.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/SafeXmlReader.h"
#include "app/Translation.h"
#include "ui/setup/AboutPanel.h"
#include "ui/setup/KelSavePreset.h"
#include "widgets/KelFileChooserDialogBox.h"

#include <KelBuildSettings.h>
#include <gtest/gtest.h>

#include <cstdlib>

using kel::test::FrameFixture;

namespace
{
/** The frame on PREFERENCES, with a scripted confirmer. */
struct PreferencesFixture : FrameFixture
{
    // The library function is handed to FrameFixture to fill the folder the engine starts on; a
    // test that needs other presets passes its own, as the import of a factory preset does below.
    explicit PreferencesFixture (const std::function<void (const juce::File&)>& library = kel::test::writeFrameLibrary)
        : FrameFixture (library)
    {
        frame().getTab (KMMainFrame::preferences)->triggerClick();
        // The click is only queued by triggerClick, so the messages must run before page() can
        // find PREFERENCES in the frame.
        kel::test::settle();
        exchange = folder.get().getChildFile ("exchange");
        exchange.createDirectory();
    }

    // The cast to a reference throws if the page is of another type, so a test stops there instead
    // of going on with a null page.
    AboutPanel& page() { return dynamic_cast<AboutPanel&> (*frame().getPage (KMMainFrame::preferences)); }
    // The result of getButton is dereferenced unchecked, so the name must be that of a button on
    // this page.
    juce::Button& button (const char* name) { return *page().getButton (name); }
    juce::String lastPath()
    {
        return engine->getParameterManager()->getParameterStringValue ("PRESET_LAST_IMPORT_EXPORT");
    }
    void setLastPath (const juce::String& path)
    {
        engine->getParameterManager()->setParameterStringValue ("PRESET_LAST_IMPORT_EXPORT", path);
    }

    /** Clicks a button whose flow runs a chooser; the steps run one a tick
        inside the chooser's modal loop, then anything left open is cancelled. */
    void runChooser (juce::Button& b, std::vector<std::function<void (KelFileChooserDialogBox&)>> steps)
    {
        // The call that opens the chooser does not return while it is modal, so the steps cannot
        // follow it in the test's own code. A timer still fires inside the modal loop and runs
        // them from there.
        struct Script : juce::Timer
        {
            void timerCallback() override
            {
                auto* chooser = page->getFileChooser();
                // Ticks before the chooser exists use up no step, so the first step always meets
                // an open chooser.
                if (chooser == nullptr)
                    return;
                if (next < steps.size())
                {
                    // The index moves on before the step runs, so a step that lets messages
                    // through cannot be started a second time by a nested tick.
                    steps[next++](*chooser);
                    return;
                }
                // This is one tick after the last step, which leaves a queued OK or Cancel click
                // time to act. A chooser still modal by now was not closed by the steps.
                stopTimer();
                if (chooser->isCurrentlyModal (false))
                {
                    ++leftOpen;
                    // Ending the modal state lets the blocked buttonClicked return, so a wrong
                    // script shows as a failed check on leftOpen and not as a test that hangs.
                    chooser->exitModalState (0);
                }
            }
            AboutPanel* page = nullptr;
            std::vector<std::function<void (KelFileChooserDialogBox&)>> steps;
            size_t next = 0;
            int leftOpen = 0;
        } script;
        script.page = &page();
        // The steps may capture the test's locals by reference, because they run only while this
        // function is on the stack.
        script.steps = std::move (steps);
        // The timer has to run before the click, since the next call blocks. Three steps take
        // about 180 ms, and a fourth tick looks for a chooser left open.
        script.startTimer (60);
        page().buttonClicked (&b); // returns once the chooser's modal loop has ended
        // The timer can still be running here when a step closed the chooser before the tick that
        // would have stopped it.
        script.stopTimer();
        kel::test::settle();
        EXPECT_EQ (script.leftOpen, 0);
    }

    static void typeName (KelFileChooserDialogBox& chooser, const juce::String& name)
    {
        chooser.getContent().browser.setFileName (name);
    }
    static void select (KelFileChooserDialogBox& chooser, const juce::File& file)
    {
        // The name alone carries no folder, so the browser is first moved to the file's own.
        chooser.getContent().browser.setRoot (file.getParentDirectory());
        chooser.getContent().browser.setFileName (file.getFileName());
    }
    // The click is queued and acts after the step has returned, so whatever it leads to is first
    // seen by the next step.
    static void ok (KelFileChooserDialogBox& chooser) { chooser.getContent().okButton.triggerClick(); }
    static void cancel (KelFileChooserDialogBox& chooser) { chooser.getContent().cancelButton.triggerClick(); }

    // Questions are declined unless a test sets the answer otherwise, and each one asked is kept
    // for counting.
    kel::test::ScriptedQuestionConfirmer confirmer { false };
    juce::File exchange;
};

// Gives null for a file that cannot be read as XML, so callers test the result before using it.
std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    return SafeXmlReader::parseFile (file);
}

/** The folder of the user's preset file that holds a preset of that name. */
juce::String storedFolderOf (const juce::String& presetName)
{
    // The file on disk is read, not the engine's list, so a match proves that the preset was
    // really written. Only two levels are searched: groups, then the presets in them.
    const auto root = parse (KelSource::getUserPresetFile());
    if (root != nullptr)
        for (auto* group : root->getChildIterator())
            for (auto* preset : group->getChildIterator())
                if (preset->getStringAttribute ("NAME") == presetName)
                    return group->getStringAttribute ("NAME");
    // A missing file and an unknown name both end here, and an empty name then fails the
    // comparison with the folder expected.
    return {};
}
} // namespace

TEST (AboutPanel, IsLaidOutAndBoundAsDrawnUp)
{
    PreferencesFixture f;
    // Each row gives a control's name, kind and bounds, then the parameter it is bound to, empty
    // for none. Names repeat, as with the two lists, which differ in their bounds and parameter.
    const std::vector<kel::test::ExpectedControl> expected {
        { "new group", "group", { 8, 8, 352, 200 }, "" },
        { "preferenceTitle", "label", { 24, 24, 280, 36 }, "" },
        { "kelLabel_Title", "label", { 24, 72, 144, 32 }, "LANGUAGE" },
        { "new kel combo box", "list", { 168, 72, 168, 32 }, "LANGUAGE" },
        { "kelLabel2_Title", "label", { 24, 112, 144, 32 }, "NOTATION" },
        { "new kel combo box", "list", { 168, 112, 168, 32 }, "NOTATION" },
        { "touchScreenButton", "text", { 24, 156, 272, 38 }, "TOUCH_SCREEN" },
        { "touchScreenLed", "lamp", { 312, 160, 32, 32 }, "TOUCH_SCREEN" },
        { "new group", "group", { 8, 216, 608, 112 }, "" },
        { "presetTitle", "label", { 24, 232, 536, 36 }, "" },
        { "openPresetFolderButton", "text", { 16, 273, 182, 42 }, "" },
        { "importPresetButton", "text", { 199, 272, 182, 42 }, "" },
        { "exportPresetButton", "text", { 382, 272, 182, 42 }, "" },
        { "caf_contactButton", "text", { 168, 371, 150, 45 }, "" },
        { "caf_facebookButton", "text", { 352, 371, 150, 45 }, "" },
        { "caf_manualButton", "text", { 536, 371, 150, 45 }, "" },
        { "outputLabel", "label", { 24, 464, 944, 20 }, "" },
    };
    kel::test::expectLayout (f.page().getControls(), expected);
    EXPECT_EQ (f.page().getHyperlink().getBounds(), juce::Rectangle<int> (344, 440, 279, 24));
    EXPECT_EQ (f.page().getHyperlink().getButtonText(), juce::String (KelBuildSettings::webSite));
    EXPECT_EQ (f.page().getSavePresetDialog().getBounds(), juce::Rectangle<int> (0, 0, 1024, 490));
    EXPECT_FALSE (f.page().getSavePresetDialog().isVisible());

    // Captions follow the language; FACEBOOK and the version line stay as written.
    FrameFixture::common<KelStringEnumParameter> ("LANGUAGE").setSelectedId (2, false);
    kel::test::settle();
    EXPECT_EQ (f.button ("importPresetButton").getButtonText(), "IMPORTER UN INSTRUMENT");
    EXPECT_EQ (f.button ("caf_facebookButton").getButtonText(), "FACEBOOK");
    // The version label is the last control, as in the last row of the table above, so back()
    // reaches it; a control added after it would break this line.
    EXPECT_EQ (dynamic_cast<juce::Label&> (*f.page().getControls().back()).getText(), AboutPanel::getVersionLine());
    // LANGUAGE is reached through a static call and not through this fixture, so it is set back
    // for the tests that follow.
    FrameFixture::common<KelStringEnumParameter> ("LANGUAGE").setSelectedId (1, false);
    kel::test::settle();
}

TEST (AboutPanel, TheVersionLineAndTheLogoAreThere)
{
    PreferencesFixture f;
    const auto line = AboutPanel::getVersionLine();
    EXPECT_TRUE (line.startsWith (juce::String ("Kelmara ") + KelBuildSettings::version + " "));
    // Day/month/year, then the rights notice.
    const auto date = line.fromFirstOccurrenceOf (juce::String (KelBuildSettings::version) + " ", false, false)
                          .upToFirstOccurrenceOf (" ", false, false);
    EXPECT_TRUE (juce::StringArray::fromTokens (date, "/", "").size() == 3) << date;
    // Two digits each for day and month, four for the year and two slashes make 10, so a day or
    // month without its leading zero fails here.
    EXPECT_EQ (date.length(), 10);
    EXPECT_TRUE (line.endsWith (juce::String (" - ") + KelBuildSettings::rightsNotice));

    // The emblem's ring shows within the logo's box, and nothing of it outside.
    auto& page = f.page();
    // At scale 1 a pixel of the image has the page's own coordinates, so the logo's position can
    // be used directly.
    const auto image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    int inside = 0;
    // A point every 5 pixels over 300 by 300 gives 60 rows of 60, 3600 samples. Any pixel that is
    // not fully transparent counts as drawn.
    for (int y = 25; y < 325; y += 5)
        for (int x = 664; x < 964; x += 5)
            inside += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    // A ring leaves much of its box empty, so about one sample in eighteen is enough: 200 of 3600.
    EXPECT_GT (inside, 200);
    // The box ends at x = 964, so this point lies 26 pixels to the right of it.
    EXPECT_EQ (image.getPixelAt (990, 150).getAlpha(), 0);
}

TEST (AboutPanel, ExportAddsTheExtensionUnlessPresentAndStoresThePathAsChosen)
{
    PreferencesFixture f;
    const struct
    {
        const char* typed;
        const char* written;
    } cases[] = {
        { "reel", "reel.PST" },
        { "jig.pst", "jig.pst" },
        { "march.PsT", "march.PsT" },
        { "air.txt", "air.txt.PST" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // exportTo is called directly with the name as typed, which tests the naming rule without
        // a chooser. For "air.txt" the extension is added after the existing one, not put in its
        // place, which gives "air.txt.PST".
        const auto chosen = f.exchange.getChildFile (c.typed);
        EXPECT_TRUE (f.page().exportTo (chosen));
        EXPECT_TRUE (f.exchange.getChildFile (c.written).existsAsFile());
        // The stored path is the one chosen, so for "reel" it lacks the extension that the written
        // file has.
        EXPECT_EQ (f.lastPath(), chosen.getFullPathName());
        // Where an extension was added, nothing may be left under the bare name. For "jig.pst" and
        // "march.PsT" the chosen file is the written one, so the check would not hold.
        if (juce::String (c.typed) != c.written)
        {
            EXPECT_FALSE (chosen.exists());
        }
    }
    // The extension test ignores case, so none of the names above made two files.
    EXPECT_EQ (f.exchange.findChildFiles (juce::File::findFiles, false).size(), 4);
}

TEST (AboutPanel, ExportWritesThePresetAsStoredThroughTheChooser)
{
    PreferencesFixture f;
    auto* stored = f.engine->getParameterManager()->findParameter ("PRESET_NAME");
    ASSERT_NE (stored, nullptr);
    const auto name = stored->getValueAsString();

    // An unsaved edit is not exported.
    auto& gain = f.param<KelDoubleParameter> ("GAIN");
    const double storedGain = gain.getValue();
    // Half the value plus 0.01 differs from any stored gain except 0.02: 1 becomes 0.51, and 0
    // becomes 0.01. The export below must still carry the stored value.
    gain.setValue (storedGain * 0.5 + 0.01, false);

    f.runChooser (f.button ("exportPresetButton"),
                  { [&] (auto& c) { c.getContent().browser.setRoot (f.exchange); },
                    [] (auto& c) { PreferencesFixture::typeName (c, "reel"); }, PreferencesFixture::ok });
    const auto written = f.exchange.getChildFile ("reel.PST");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_EQ (f.lastPath(), f.exchange.getChildFile ("reel").getFullPathName());

    juce::MemoryBlock bytes;
    // The file is loaded as raw bytes because it ends in a zero byte, which reading it as text
    // would not show.
    written.loadFileAsData (bytes);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[bytes.getSize() - 1], 0);
    EXPECT_TRUE (bytes.toString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto root = parse (written);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "KEL_PRESET_LIST");
    EXPECT_EQ (root->getStringAttribute ("NAME"), name);
    // Only the current preset is exported, though the library it comes from holds more.
    ASSERT_EQ (root->getNumChildElements(), 1);
    auto* preset = root->getChildElement (0);
    EXPECT_EQ (preset->getTagName(), "PRESET");
    // The attribute is compared only where the stored preset has one; a preset can leave it out.
    if (preset->hasAttribute ("GAIN"))
    {
        EXPECT_DOUBLE_EQ (preset->getDoubleAttribute ("GAIN"), storedGain);
    }

    // Over an existing file the chooser asks first; Cancel keeps its bytes.
    written.replaceWithText ("keep me");
    // With the answer no, OK does not close the chooser. The script therefore needs the extra
    // Cancel step, or the chooser would count as left open.
    f.confirmer.answer = false;
    f.runChooser (f.button ("exportPresetButton"), { [&] (auto& c) { c.getContent().browser.setRoot (f.exchange); },
                                                     [] (auto& c) { PreferencesFixture::typeName (c, "reel"); },
                                                     PreferencesFixture::ok, PreferencesFixture::cancel });
    // The count covers both exports so far: the first wrote a new file and asked nothing, the
    // second asked once.
    EXPECT_EQ (f.confirmer.questions.size(), 1u);
    EXPECT_EQ (written.loadFileAsString(), "keep me");

    // Cancel changes nothing, the stored path included.
    const auto before = f.lastPath();
    f.runChooser (f.button ("exportPresetButton"),
                  { [] (auto& c) { PreferencesFixture::typeName (c, "other"); }, PreferencesFixture::cancel });
    EXPECT_EQ (f.lastPath(), before);
    EXPECT_FALSE (f.exchange.getChildFile ("other.PST").exists());
}

TEST (AboutPanel, ChoosersStartAtTheLastPathElseHome)
{
    PreferencesFixture f;
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The export falls back on the documents folder first.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const auto exportFallback = documents.isDirectory() ? documents : home;
    // An empty or relative path counts as nothing stored. A file's path leads to its folder even
    // when the file itself does not exist, as with reel.PST here, and a folder's path leads to
    // that folder.
    const struct
    {
        juce::String stored;
        juce::File importRoot, exportRoot;
    } cases[] = {
        { "", home, exportFallback },
        { "relative/reel.PST", home, exportFallback },
        { f.exchange.getChildFile ("reel.PST").getFullPathName(), f.exchange, f.exchange },
        { f.exchange.getFullPathName(), f.exchange, f.exchange },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        f.setLastPath (c.stored);
        for (auto* name : { "importPresetButton", "exportPresetButton" })
        {
            juce::File root;
            // The root is read while the chooser is open, and Cancel then leaves the stored path
            // as it was for the second button.
            f.runChooser (f.button (name), { [&] (auto& chooser) { root = chooser.getContent().browser.getRoot(); },
                                             PreferencesFixture::cancel });
            // The button's name decides which column holds the expected folder, since the two
            // flows differ only in their fallback.
            EXPECT_EQ (root, juce::String (name).startsWith ("import") ? c.importRoot : c.exportRoot) << name;
        }
    }
}

TEST (AboutPanel, ImportEndsInTheLibraryOrShowsNothing)
{
    PreferencesFixture f;
    const auto fresh = f.exchange.getChildFile ("newcomer.PST");
    fresh.replaceWithText (kel::test::presetListText ({ { "", { "Newcomer" } } }, "Newcomer"));
    const auto unusable = f.exchange.getChildFile ("broken.PST");
    unusable.replaceWithText ("no preset here");

    // An unusable file: no dialog, no message.
    f.runChooser (f.button ("importPresetButton"),
                  { [&] (auto& c) { PreferencesFixture::select (c, unusable); }, PreferencesFixture::ok });
    // The path is remembered although the file proved unusable, so the next chooser starts in the
    // same folder.
    EXPECT_EQ (f.lastPath(), unusable.getFullPathName());
    EXPECT_FALSE (f.page().getSavePresetDialog().isVisible());
    EXPECT_TRUE (f.warnings.warnings.empty());

    // A new name: the dialog starts on the user's folder, ready to save.
    f.runChooser (f.button ("importPresetButton"),
                  { [&] (auto& c) { PreferencesFixture::select (c, fresh); }, PreferencesFixture::ok });
    auto& dialog = f.page().getSavePresetDialog();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getNameEditor().getText(), "Newcomer");
    EXPECT_EQ (dialog.getFolderBox().getText(), "USER");
    EXPECT_EQ (dialog.getFolderBox().getTextWhenNothingSelected(), "USER");
    EXPECT_TRUE (dialog.getSaveButton().isEnabled());

    // Another folder chosen is where it goes.
    dialog.getFolderBox().setSelectedItemIndex (0, juce::sendNotificationSync);
    kel::test::settle();
    // The test does not fix which folder comes first in the list, so its name is read from the box
    // and later compared with the group in the file.
    const auto folderName = dialog.getFolderBox().getText();
    EXPECT_TRUE (dialog.getSaveButton().isEnabled());
    dialog.getSaveButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (storedFolderOf ("Newcomer"), folderName);
}

TEST (AboutPanel, AnExportedFactoryPresetImportsIntoTheUserFolderAsTheUsers)
{
    // Exported where it is factory, imported where no preset has its name.
    const auto exchange = juce::File::createTempFile ("kel-exchange");
    ASSERT_TRUE (exchange.createDirectory());
    // The file lies outside either fixture's folder because it has to outlast the first fixture
    // and be read by the second.
    const auto exported = exchange.getChildFile ("Locked.PST");
    {
        // The inner block ends the first fixture before the second is built, so the engine that
        // imports starts from its own library, where "Locked" is unknown.
        PreferencesFixture f;
        f.engine->setCurrentPreset (3001);
        ASSERT_TRUE (f.engine->getIsPresetFactory (3001));
        ASSERT_TRUE (f.page().exportTo (exported));
    }
    const auto original = parse (exported);
    ASSERT_NE (original, nullptr);
    ASSERT_EQ (original->getNumChildElements(), 1);
    auto expected = std::make_unique<juce::XmlElement> (*original->getChildElement (0));
    // Both marks must be present in the export; without them the later check that the import drops
    // them would prove nothing.
    EXPECT_TRUE (expected->getBoolAttribute ("FACTORY"));
    EXPECT_TRUE (expected->getBoolAttribute ("READONLY"));
    // What remains is the exported preset without its two factory marks, which is exactly what the
    // user's copy is compared with below.
    expected->removeAttribute ("FACTORY");
    expected->removeAttribute ("READONLY");

    // This library has one folder, "Pipes", with one preset, "Alpha", so the imported name clashes
    // with nothing and the dialog can save at once.
    const auto userOnly = [] (const juce::File& root) {
        kel::test::writeSmallChanter (root);
        root.getChildFile ("kel_preset.PST").replaceWithText (kel::test::presetListText ({ { "Pipes", { "Alpha" } } }));
    };
    PreferencesFixture f (userOnly);
    f.runChooser (f.button ("importPresetButton"),
                  { [&] (auto& c) { PreferencesFixture::select (c, exported); }, PreferencesFixture::ok });
    auto& dialog = f.page().getSavePresetDialog();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getFolderBox().getText(), "USER");
    ASSERT_TRUE (dialog.getSaveButton().isEnabled());
    dialog.getSaveButton().triggerClick();
    kel::test::settle();
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (f.warnings.warnings.empty());

    // The user's copy: no factory marks, the rest as exported.
    EXPECT_EQ (storedFolderOf ("Locked"), "USER");
    const auto root = parse (KelSource::getUserPresetFile());
    ASSERT_NE (root, nullptr);
    // The pointer leads into the tree owned by root, so root has to live until the last
    // comparison.
    const juce::XmlElement* stored = nullptr;
    for (auto* group : root->getChildIterator())
        for (auto* preset : group->getChildIterator())
            if (preset->getStringAttribute ("NAME") == "Locked")
                stored = preset;
    ASSERT_NE (stored, nullptr);
    EXPECT_FALSE (stored->hasAttribute ("FACTORY"));
    EXPECT_FALSE (stored->hasAttribute ("READONLY"));
    // Comparing the text of both elements covers every attribute and child at once, their order
    // included.
    EXPECT_EQ (stored->toString(), expected->toString());
    // The engine must know the preset too, not just the file: the import has to show in the
    // running program without a restart.
    EXPECT_TRUE (f.engine->getPresetCode ("Locked") > 0);
    EXPECT_FALSE (f.engine->getIsPresetFactory (f.engine->getPresetCode ("Locked")));
    exchange.deleteRecursively();
}

TEST (AboutPanel, ExportSuggestsThePresetsNameInTheDocumentsFolderElseHome)
{
    PreferencesFixture f;
    const auto name = f.engine->getPresetName (f.engine->getCurrentPresetCode());
    ASSERT_TRUE (name.isNotEmpty());

    // A home of the test's own, with or without a documents folder.
    const auto home = f.folder.get().getChildFile ("home");
    ASSERT_TRUE (home.createDirectory());
    // JUCE takes the home directory from HOME on Linux, so changing the variable moves both home
    // and the documents folder into the test's own folder. The destructor puts it back even when
    // an assertion ends the test early.
    struct ScopedHome
    {
        explicit ScopedHome (const juce::File& h) { ::setenv ("HOME", h.getFullPathName().toRawUTF8(), 1); }
        ~ScopedHome()
        {
            if (saved.isNotEmpty())
                ::setenv ("HOME", saved.toRawUTF8(), 1);
            else
                ::unsetenv ("HOME");
        }
        // Members are initialised before the constructor's body runs, so this still reads the old
        // HOME although it is declared last.
        const juce::String saved = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    } scopedHome (home);
    const auto documents = home.getChildFile ("Documents");
    // Checks that the change of HOME has taken effect; otherwise the cases below would be compared
    // with the folders of whoever runs the test.
    ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), documents);

    // Only the folder is ever taken from the stored path; the suggested name is always the
    // preset's. A stored documents folder that no longer exists must not be read as a file called
    // "Documents" inside home, and a file whose folder is gone falls back like an empty path.
    const struct
    {
        const char* what;
        bool documentsExists;
        juce::String stored;
        juce::File folder;
    } cases[] = {
        { "nothing stored", true, "", documents },
        { "nothing stored, no documents folder", false, "", home },
        { "the default path, no documents folder", false, documents.getFullPathName(), home },
        { "the default path", true, documents.getFullPathName(), documents },
        { "a relative path", true, "relative/reel.PST", documents },
        { "a folder", true, f.exchange.getFullPathName(), f.exchange },
        { "a file chosen before", true, f.exchange.getChildFile ("reel.PST").getFullPathName(), f.exchange },
        { "a file in a folder gone", false, home.getChildFile ("gone/reel.PST").getFullPathName(), home },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case creates or removes the folder itself, so none depends on what the case before
        // it left.
        if (c.documentsExists)
            documents.createDirectory();
        else
            documents.deleteRecursively();
        f.setLastPath (c.stored);
        juce::File suggested;
        // The suggestion is read before anything is typed, then Cancel closes the chooser without
        // writing a file.
        f.runChooser (f.button ("exportPresetButton"),
                      { [&] (auto& chooser) { suggested = chooser.getContent().browser.getSelectedFile (0); },
                        PreferencesFixture::cancel });
        EXPECT_EQ (suggested, c.folder.getChildFile (name + ".PST"));
    }

    // OK as suggested writes the preset's own file, and nothing named after the folder.
    documents.deleteRecursively();
    f.setLastPath (documents.getFullPathName());
    f.runChooser (f.button ("exportPresetButton"), { PreferencesFixture::ok });
    EXPECT_TRUE (home.getChildFile (name + ".PST").existsAsFile());
    EXPECT_FALSE (home.getChildFile ("Documents.PST").exists());
    // The suggestion already ends in .PST, so here the stored path and the written file have the
    // same name, unlike the typed "reel" above.
    EXPECT_EQ (f.lastPath(), home.getChildFile (name + ".PST").getFullPathName());
}

TEST (AboutPanel, TheTouchScreenButtonAndLampAgreeAndReachTheConfiguration)
{
    PreferencesFixture f;
    auto& touch = FrameFixture::common<KelBoolParameter> ("TOUCH_SCREEN");
    auto& button = f.button ("touchScreenButton");
    juce::Button* lamp = nullptr;
    for (auto& c : f.page().getControls())
        if (c->getName() == "touchScreenLed")
            lamp = dynamic_cast<juce::Button*> (c.get());
    ASSERT_NE (lamp, nullptr);

    // In this order each control switches the setting both ways. From off, the button turns it on,
    // the lamp off, the lamp on and the button off, which also leaves the shared setting as it was
    // found.
    for (auto* clicked : { &button, lamp, lamp, &button })
    {
        const bool was = touch.getValue();
        clicked->triggerClick();
        kel::test::settle();
        EXPECT_NE (touch.getValue(), was);
        EXPECT_EQ (button.getToggleState(), touch.getValue());
        EXPECT_EQ (lamp->getToggleState(), touch.getValue());
        // The poller's next tick writes the configuration.
        const auto config = KelParameterManager::getConfigFile();
        // The result of the wait is not used. The file is parsed again afterwards, so a failure
        // shows whether it was unreadable or held the wrong value.
        kel::test::pumpUntil ([&] {
            auto root = parse (config);
            return root != nullptr && root->getBoolAttribute ("touchScreen") == touch.getValue();
        });
        auto root = parse (config);
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getBoolAttribute ("touchScreen"), touch.getValue());
    }
}

TEST (AboutPanel, TheOpenerGetsTheExactTarget)
{
    PreferencesFixture f;
    kel::test::RecordingDocumentOpener opener;
    const auto data = DataFolder::get();
    const struct
    {
        int language;
        const char* manual;
    } manuals[] = { { 1, "manual_en.pdf" }, { 2, "manuel_fr.pdf" }, { 3, "manual_es.pdf" } };

    // A missing manual opens nothing and says nothing.
    f.button ("caf_manualButton").triggerClick();
    // This click has to come before the loop below, which creates the manuals one by one.
    kel::test::settle();
    EXPECT_TRUE (opener.opened.isEmpty());
    EXPECT_TRUE (f.warnings.warnings.empty());

    for (const auto& m : manuals)
    {
        SCOPED_TRACE (m.manual);
        const auto file = data.getChildFile ("manuals").getChildFile (m.manual);
        // An empty file is enough, since the opener only records what it is asked to open;
        // create() also makes the "manuals" folder when it is missing.
        file.create();
        FrameFixture::common<KelStringEnumParameter> ("LANGUAGE").setSelectedId (m.language, false);
        kel::test::settle();
        // Clearing just before the click means the list must hold this one target and nothing
        // else.
        opener.opened.clear();
        f.button ("caf_manualButton").triggerClick();
        kel::test::settle();
        EXPECT_EQ (opener.opened, juce::StringArray (file.getFullPathName()));
    }
    // Back to the first language, as the loop ends on the third and the setting is shared beyond
    // this fixture.
    FrameFixture::common<KelStringEnumParameter> ("LANGUAGE").setSelectedId (1, false);
    kel::test::settle();

    const struct
    {
        const char* button;
        juce::String target;
    } links[] = {
        { "openPresetFolderButton", data.getFullPathName() },
        { "caf_contactButton", juce::String ("mailto:") + KelBuildSettings::supportAddress },
        { "caf_facebookButton", KelBuildSettings::socialPage },
    };
    for (const auto& l : links)
    {
        SCOPED_TRACE (l.button);
        opener.opened.clear();
        f.button (l.button).triggerClick();
        kel::test::settle();
        EXPECT_EQ (opener.opened, juce::StringArray (l.target));
    }

    // The hyperlink goes to the opener too, never through a shell.
    opener.opened.clear();
    f.page().getHyperlink().triggerClick();
    kel::test::settle();
    // The link shows the bare site name as its caption, so the scheme has to be added on the way
    // to the opener.
    EXPECT_EQ (opener.opened, juce::StringArray (juce::String ("https://") + KelBuildSettings::webSite));
}
