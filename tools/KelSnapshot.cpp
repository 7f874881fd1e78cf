// kel_snapshot: pictures of the main window's pages and overlays, drawn by the
// real frame on the real engine, as PNG files (<view>-<language>.png, 1024 x
// 612, scale 1). The build draws the manuals' pictures with it.
//
//   kel_snapshot --data DIR --out DIR [--page VIEW[,VIEW...]|all] [--language LANGUAGE]
//                [--set NAME=VALUE ...] [--tune FILE]

#include "EngineSession.h"
#include "FrameSnapshot.h"

#include "app/KelParameterManager.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "input/BWWReader.h"
#include "ui/main/KMMainFrame.h"
#include "ui/main/SimpleMainPanel.h"
#include "ui/midi/InitChanterPanel.h"
#include "ui/midi/MidiChanterPanel.h"
#include "ui/setup/HarmonyPanel.h"
#include "ui/setup/HintPanel.h"
#include "ui/setup/InitPanel.h"
#include "ui/setup/KelSavePreset.h"
#include "ui/setup/QuickStartPanel.h"
#include "widgets/KelTabGroup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using kel::bench::Error;

constexpr int blockSize = 512; // no device pulls blocks: the engine is only prepared, as a device would
constexpr double sampleRate = 48000.0;
constexpr int settleMs = 150; // a page switch's click and the change messages it sets off
constexpr int usageExitCode = 2;

// In KMMainFrame::Page order.
const char* const pageNames[] = { "home",       "harmony", "effects",     "playrec", "hardware",
                                  "finetuning", "midi",    "preferences", "keyboard" };
static_assert (std::size (pageNames) == KMMainFrame::numPages);

// The views drawn over a page: an overlay, a page's other view or tab. Each
// is shown on its page, drawn, and put back as it was, so the next view
// starts from the plain pages.
struct OverlayView
{
    const char* name;
    int page;
    std::function<void (KMMainFrame&)> show, hide;
};

HarmonyPanel& harmonyOf (KMMainFrame& frame)
{
    return dynamic_cast<HarmonyPanel&> (*frame.getPage (KMMainFrame::harmony));
}
KelTabGroup& midiTabsOf (KMMainFrame& frame)
{
    return dynamic_cast<MidiChanterPanel&> (*frame.getPage (KMMainFrame::midi)).getTabGroup();
}

void showAbove (juce::Component& overlay)
{
    overlay.setVisible (true);
    overlay.toFront (false);
}

const std::vector<OverlayView>& overlayViews()
{
    static const std::vector<OverlayView> views {
        { "welcome", KMMainFrame::home, [] (KMMainFrame& f) { showAbove (f.getInitPanel()); },
          [] (KMMainFrame& f) { f.getInitPanel().setVisible (false); } },
        { "chanterinit", KMMainFrame::home, [] (KMMainFrame& f) { showAbove (f.getInitChanterPanel()); },
          [] (KMMainFrame& f) { f.getInitChanterPanel().setVisible (false); } },
        { "quickstart", KMMainFrame::home, [] (KMMainFrame& f) { showAbove (f.getQuickStartPanel()); },
          [] (KMMainFrame& f) { f.getQuickStartPanel().setVisible (false); } },
        // With its page seen already no web view starts: the overlay as it first shows.
        { "whatsnew", KMMainFrame::home, [] (KMMainFrame& f) { showAbove (f.getHintPanel()); },
          [] (KMMainFrame& f) { f.getHintPanel().setVisible (false); } },
        { "instruments", KMMainFrame::home, [] (KMMainFrame& f) { f.showPresetSelectPanel (PresetChooserPanel::load); },
          [] (KMMainFrame& f) { f.getPresetChooser().setVisible (false); } },
        { "saveas", KMMainFrame::home,
          [] (KMMainFrame& f) {
              auto& dialog = f.getHomePage().getSavePresetDialog();
              dialog.toFront (false);
              dialog.show();
          },
          [] (KMMainFrame& f) { f.getHomePage().getSavePresetDialog().setVisible (false); } },
        { "secondvoice", KMMainFrame::harmony,
          [] (KMMainFrame& f) { harmonyOf (f).displaySecondVoiceVibrato (HarmonyPanel::secondVoice); },
          [] (KMMainFrame& f) { harmonyOf (f).displaySecondVoiceVibrato (HarmonyPanel::mainVoice); } },
        { "vibrato", KMMainFrame::harmony,
          [] (KMMainFrame& f) { harmonyOf (f).displaySecondVoiceVibrato (HarmonyPanel::vibratoAndFingering); },
          [] (KMMainFrame& f) { harmonyOf (f).displaySecondVoiceVibrato (HarmonyPanel::mainVoice); } },
        { "midichanter", KMMainFrame::midi, [] (KMMainFrame& f) { midiTabsOf (f).setCurrentTabIndex (1); },
          [] (KMMainFrame& f) { midiTabsOf (f).setCurrentTabIndex (0); } },
        { "midiconsole", KMMainFrame::midi, [] (KMMainFrame& f) { midiTabsOf (f).setCurrentTabIndex (2); },
          [] (KMMainFrame& f) { midiTabsOf (f).setCurrentTabIndex (0); } },
    };
    return views;
}

/** One picture asked for: a page (0 to 8) alone, or with an overlay view. */
struct View
{
    int page;
    const OverlayView* overlay = nullptr;

    juce::String name() const { return overlay != nullptr ? overlay->name : pageNames[page]; }
};

// In the order the dictionaries load, which fixes the LANGUAGE ids (1, 2, 3).
const char* const languageNames[] = { "english", "french", "spanish" };

const char* const usage = "usage: kel_snapshot --data DIR --out DIR [--page VIEW[,VIEW...]|all] [--language LANGUAGE]\n"
                          "                    [--set NAME=VALUE ...] [--tune FILE]\n"
                          "\n"
                          "Builds the main window's frame on the engine of the data folder DIR, without\n"
                          "a sound device and without the first-run overlays, and writes each view as\n"
                          "drawn at scale 1 (1024 x 612) into the folder given by --out, which is made\n"
                          "when missing, as <view>-<language>.png. Needs an X display.\n"
                          "  --page VIEW      a page: home, harmony, effects, playrec, hardware,\n"
                          "                   finetuning, midi, preferences, keyboard; all (the\n"
                          "                   default) for the nine pages; or a view over its page:\n"
                          "                   welcome, chanterinit, quickstart, whatsnew, instruments,\n"
                          "                   saveas, secondvoice, vibrato, midichanter, midiconsole.\n"
                          "                   Several, comma-separated, are drawn in that order\n"
                          "  --language L     english (the default), french or spanish\n"
                          "  --set NAME=VALUE sets a parameter before the frame is built, in the order\n"
                          "                   given: numbers as stored, notes as MIDI numbers, switches\n"
                          "                   as 0/1, true/false or on/off, texts as they are, lists by\n"
                          "                   item id\n"
                          "  --tune FILE      a BWW or MIDI tune loaded into the tune player, as PLAY/REC's\n"
                          "                   open button loads it, before the pages are drawn\n"
                          "The program runs on a private copy of DIR, so DIR is left as it was found.\n";

struct Options
{
    juce::File data, out, tune;
    std::vector<View> views;
    int language = 0; // index into languageNames
    juce::StringArray settings;
};

juce::File fileOf (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

int indexOf (const char* const* names, int count, const juce::String& name)
{
    for (int i = 0; i < count; ++i)
        if (name == names[i])
            return i;
    return -1;
}

Options parseArguments (const juce::StringArray& args)
{
    Options options;
    juce::String data, out, tune, page = "all";

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        if (option == "--help" || option == "-h")
        {
            std::cout << usage;
            std::exit (0);
        }
        if (! option.startsWith ("--"))
            throw Error ("unexpected argument \"" + option + "\"", true);
        if (i + 1 >= args.size())
            throw Error (option + " wants a value", true);

        const auto value = args[++i];
        if (option == "--data")
            data = value;
        else if (option == "--out")
            out = value;
        else if (option == "--page")
            page = value;
        else if (option == "--tune")
            tune = value;
        else if (option == "--set")
            options.settings.add (value);
        else if (option == "--language")
        {
            options.language = indexOf (languageNames, (int) std::size (languageNames), value);
            if (options.language < 0)
                throw Error ("--language wants english, french or spanish, not \"" + value + "\"", true);
        }
        else
            throw Error ("unknown option " + option, true);
    }

    if (data.isEmpty() || out.isEmpty())
        throw Error ("--data and --out are required", true);

    if (page == "all")
    {
        for (int p = 0; p < KMMainFrame::numPages; ++p)
            options.views.push_back ({ p });
    }
    else
    {
        for (const auto& name : juce::StringArray::fromTokens (page, ",", {}))
        {
            const int p = indexOf (pageNames, KMMainFrame::numPages, name);
            if (p >= 0)
            {
                options.views.push_back ({ p });
                continue;
            }
            const auto& overlays = overlayViews();
            const auto found =
                std::find_if (overlays.begin(), overlays.end(), [&] (const OverlayView& v) { return name == v.name; });
            if (found == overlays.end())
                throw Error ("--page wants a page or view name or all, not \"" + name + "\"", true);
            options.views.push_back ({ found->page, &*found });
        }
    }

    options.data = fileOf (data);
    options.out = fileOf (out);
    if (tune.isNotEmpty())
        options.tune = fileOf (tune);
    return options;
}

/** Refuses a missing data folder, and an output folder that cannot be made or
    written, before anything starts. */
void checkFolders (const Options& options)
{
    if (! options.data.isDirectory())
        throw Error ("data folder not found: " + options.data.getFullPathName());
    if (options.tune != juce::File() && ! options.tune.existsAsFile())
        throw Error ("tune not found: " + options.tune.getFullPathName());

    if (options.out.existsAsFile())
        throw Error ("the output is a file, not a folder: " + options.out.getFullPathName());
    if (! options.out.createDirectory())
        throw Error ("cannot make the output folder " + options.out.getFullPathName());

    // Permissions alone do not tell (root writes anywhere, a disk may be read-only).
    const juce::TemporaryFile probe (options.out.getChildFile ("probe.png"));
    if (! probe.getFile().replaceWithText ("probe"))
        throw Error ("cannot write in the output folder " + options.out.getFullPathName());
}

/** Notes whether the output folder exists before checkFolders makes it; one
    made by this run is taken away again if no picture went into it, so a run
    that fails leaves nothing behind. */
class OutputFolderGuard
{
public:
    explicit OutputFolderGuard (const juce::File& outputFolder) : folder (outputFolder), made (! outputFolder.exists())
    {}

    ~OutputFolderGuard()
    {
        if (made && folder.isDirectory() && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0)
            folder.deleteFile();
    }

private:
    const juce::File folder;
    const bool made;

    JUCE_DECLARE_NON_COPYABLE (OutputFolderGuard)
};

/** Copies a folder's files and sub-folders, following symbolic links but never
    round a cycle. Throws Error when something cannot be copied. */
void copyTree (const juce::File& from, const juce::File& to, std::set<std::string>& walked)
{
    std::unique_ptr<char, decltype (&std::free)> real (realpath (from.getFullPathName().toRawUTF8(), nullptr),
                                                       &std::free);
    if (real == nullptr || ! walked.insert (real.get()).second)
        return;

    if (! to.createDirectory())
        throw Error ("cannot make " + to.getFullPathName());

    for (const auto& entry : juce::RangedDirectoryIterator (from, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        const auto target = to.getChildFile (file.getFileName());
        if (entry.isDirectory())
            copyTree (file, target, walked);
        else if (! file.copyFileTo (target))
            throw Error ("cannot copy " + file.getFullPathName() + " into " + to.getFullPathName());
    }
}

/** A private copy of the data folder, removed with it. The services write the
    configuration as they stop, the engine its preferences as it goes, and the
    data folder function makes "local": all of it lands in the copy. */
class PrivateCopy
{
public:
    explicit PrivateCopy (const juce::File& original) : folder (juce::File::createTempFile ("kel-snapshot"))
    {
        try
        {
            std::set<std::string> walked;
            copyTree (original, folder, walked);
        }
        catch (...)
        {
            folder.deleteRecursively();
            throw;
        }
    }

    ~PrivateCopy() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

private:
    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (PrivateCopy)
};

/** A PNG file written beside its target and put in place only when whole. */
void writePng (const juce::Image& image, const juce::File& target)
{
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        juce::PNGImageFormat png;
        if (out.failedToOpen() || ! png.writeImageToStream (image, out))
            throw Error ("cannot write " + target.getFullPathName());
        out.flush();
        if (out.getStatus().failed())
            throw Error ("cannot write " + target.getFullPathName() + ": " + out.getStatus().getErrorMessage());
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        throw Error ("cannot replace " + target.getFullPathName());
}

void pumpMessages()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (settleMs);
}

/** Writes the pages asked for; prints each file's path as it is written. */
void takeSnapshots (const Options& options)
{
    const PrivateCopy copy (options.data);

    std::unique_ptr<kel::bench::EngineSession> session;
    try
    {
        session = std::make_unique<kel::bench::EngineSession> (copy.get(), blockSize, sampleRate);
    }
    catch (const Error& e)
    {
        // The session knows only the copy; the user knows their folder.
        throw Error (juce::String (e.what()).replace (copy.get().getFullPathName(), options.data.getFullPathName()));
    }

    auto& engine = session->getEngine();

    // The frame decides its overlays when built.
    kel::bench::hideFirstRunOverlays();

    const auto languages = Translation::getLanguages();
    if (options.language >= languages.size())
        throw Error (juce::String ("no ") + languageNames[options.language] + " dictionary");
    Translation::setCurrentLanguage (languages[options.language]);

    for (const auto& setting : options.settings)
        kel::bench::applySetting (*engine.getParameterManager(), setting);
    session->settle();

    const kel::bench::ScopedProgramLook look;
    KMMainFrame frame (&engine, engine.getParameterManager());
    frame.setVisible (true);
    pumpMessages();

    if (options.tune != juce::File())
    {
        engine.getTunePlayer()->loadFile (options.tune);
        pumpMessages();
    }

    for (const auto& view : options.views)
    {
        const int page = view.page;
        // As a user gets there: the tab's click arrives as a message.
        frame.getTab (page)->triggerClick();
        pumpMessages();
        if (frame.getCurrentPanel() != page)
            throw Error (juce::String ("the ") + pageNames[page] + " tab did not show its page");

        if (view.overlay != nullptr)
        {
            view.overlay->show (frame);
            pumpMessages();
        }

        const auto target = options.out.getChildFile (view.name() + "-" + languageNames[options.language] + ".png");
        writePng (kel::bench::snapshotOf (frame), target);
        std::cout << target.getFullPathName() << std::endl;

        if (view.overlay != nullptr)
        {
            view.overlay->hide (frame);
            pumpMessages();
        }
    }
}
} // namespace

int main (int argc, char** argv)
{
    const auto args = kel::bench::startCommandLineTool (argc, argv);

    try
    {
        const auto options = parseArguments (args);
        const OutputFolderGuard outputGuard (options.out);
        checkFolders (options);

        const juce::ScopedJuceInitialiser_GUI juceUp;
        if (! kel::bench::hasDisplay())
            throw Error ("no X display to draw with (is DISPLAY set?)");

        takeSnapshots (options);
        return 0;
    }
    catch (const Error& e)
    {
        std::cerr << "kel_snapshot: " << e.what() << "\n";
        if (e.isUsageError())
        {
            std::cerr << usage;
            return usageExitCode;
        }
        return 1;
    }
    catch (const std::exception& e)
    {
        std::cerr << "kel_snapshot: " << e.what() << "\n";
        return 1;
    }
}
