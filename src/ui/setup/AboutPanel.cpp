/*
 * Builds a page of controls from a static table of rows and sends what the user clicks to the
 * desktop's opener, the engine's preset export or the save-preset dialog. Control i is made from
 * row i and placed by resized through the same index, with the version label appended after the
 * last row. Rows that name a parameter are left to their control; the text buttons without one
 * report to buttonClicked, which tells them apart by component name. Import and export both run
 * the file chooser first, then store the chosen path, then act, so a cancelled chooser leaves the
 * stored path as it was.
 */
#include "AboutPanel.h"

#include "KelSavePreset.h"
#include "app/DataFolder.h"
#include "app/DocumentOpener.h"
#include "app/KelParameterManager.h"
#include "app/Translation.h"
#include "engine/KelSource.h"
#include "widgets/CompiledImage.h"
#include "widgets/InWindowFileDialog.h"
#include "widgets/KelColours.h"
#include "widgets/KelFileChooserDialogBox.h"
#include "widgets/KelLabel.h"

#include <KelBuildSettings.h>

namespace
{
const juce::Rectangle<float> logoArea { 664, 25, 300, 300 };
// The link ends at y = 440 + 24 = 464, where the version line starts; that line ends at 484,
// inside the page height of 490.
const juce::Rectangle<int> hyperlinkBounds { 344, 440, 279, 24 }, versionBounds { 24, 464, 944, 20 };

/** The maker's web site, opened through the desktop's opener rather than
    JUCE's launch, which goes through a shell. */
struct OpenerLink : juce::HyperlinkButton
{
    OpenerLink (const juce::String& caption, const juce::URL& address) : juce::HyperlinkButton (caption, address) {}
    // The false leaves GET parameters out of the text, so a query in the address would not reach
    // the opener.
    void clicked() override { DocumentOpener::open (getURL().toString (false)); }
};

/** A file or folder of our own data: opened when it is there, else nothing. */
void openExisting (const juce::File& target)
{
    if (target.exists())
        DocumentOpener::open (target.getFullPathName());
}
} // namespace

// Made once, on the first call, and shared by later ones. Row order is binding, since resized
// matches rows to controls by index, and it is also the stacking order, a later row lying above an
// earlier one. The names are what buttonClicked compares, so renaming a button here means changing
// it there as well.
const std::vector<ControlRow>& AboutPanel::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    // The link buttons stand at x = 168 + 184 i; their "caf_" names give them the pill look.
    static const std::vector<ControlRow> table {
        { "new group", C::group, "", "", { 8, 8, 352, 200 }, KelColours::faintFrame },
        { "preferenceTitle", C::label, "_preferences", "", { 24, 24, 280, 36 }, 0, 36, 1, J::centred },
        { "kelLabel_Title", C::label, "_language", "LANGUAGE", { 24, 72, 144, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "LANGUAGE", { 168, 72, 168, 32 } },
        { "kelLabel2_Title", C::label, "_notation", "NOTATION", { 24, 112, 144, 32 }, 0, 20, 0 },
        { "new kel combo box", C::list, "", "NOTATION", { 168, 112, 168, 32 } },
        { "touchScreenButton",
          C::textButton,
          "_touch_screen",
          "TOUCH_SCREEN",
          { 24, 156, 272, 38 },
          KelColours::green },
        { "touchScreenLed", C::lamp, "", "TOUCH_SCREEN", { 312, 160, 32, 32 } },
        { "new group", C::group, "", "", { 8, 216, 608, 112 }, KelColours::faintFrame },
        { "presetTitle", C::label, "_instruments", "", { 24, 232, 536, 36 }, 0, 36, 1, J::centred },
        { "openPresetFolderButton", C::textButton, "_open_folder", "", { 16, 273, 182, 42 }, KelColours::orange },
        { "importPresetButton", C::textButton, "_import_preset", "", { 199, 272, 182, 42 } },
        { "exportPresetButton", C::textButton, "_export_preset", "", { 382, 272, 182, 42 } },
        { "caf_contactButton", C::textButton, "_support", "", { 168, 371, 150, 45 } },
        { "caf_facebookButton", C::textButton, "FACEBOOK", "", { 352, 371, 150, 45 } },
        { "caf_manualButton", C::textButton, "_user_manual", "", { 536, 371, 150, 45 } },
    };
    return table;
}

juce::String AboutPanel::getVersionLine()
{
    using namespace KelBuildSettings;
    // Starting from a juce::String makes each + that follows join text.
    return juce::String (productName) + " " + version + " " + buildDate + " - " + rightsNotice;
}

juce::String AboutPanel::getWebSiteAddress()
{
    // The setting holds the address without a scheme, a form that also serves as the link's
    // caption, so the scheme is added here.
    return "https://" + juce::String (KelBuildSettings::webSite);
}

juce::String AboutPanel::getContactAddress()
{
    return "mailto:" + juce::String (KelBuildSettings::supportAddress);
}

//==============================================================================
AboutPanel::AboutPanel (KelParameterManager* m, KelSource* e, KMMainFrame*)
    : manager (m), engine (e), logo (KelResources::logo_transparent_png, KelResources::logo_transparent_pngSize)
{
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager);
        // An empty parameter means that no parameter drives the button, so the page has to act on
        // the click itself. openPresetFolderButton passes this test; touchScreenButton names
        // TOUCH_SCREEN and does not.
        if (auto* button = dynamic_cast<juce::Button*> (created.get());
            button != nullptr && row.kind == ControlRow::textButton && *row.parameter == 0)
            button->addListener (this);
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }

    // Held outside controls, so that the vector stays the table's rows plus the version label.
    // resized therefore places the link separately.
    hyperlink = std::make_unique<OpenerLink> (KelBuildSettings::webSite, juce::URL (getWebSiteAddress()));
    hyperlink->setTooltip (getWebSiteAddress());
    hyperlink->setColour (juce::HyperlinkButton::textColourId, juce::Colour (KelColours::linkText));
    addAndMakeVisible (*hyperlink);

    // The version line is no dictionary key, so it shows as written.
    auto version = std::make_unique<KelLabel> ("outputLabel", getVersionLine());
    version->setFont (juce::Font (12.9f));
    version->setFontNumber (0);
    version->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (*version);
    // Must stay the last element: resized reaches the label through controls.back().
    controls.push_back (std::move (version));

    // Created after the controls so that it lies above them, and added without being made visible;
    // importFrom shows it once it has a path.
    savePresetDialog = std::make_unique<KelSavePreset> (juce::String(), false, manager, engine);
    addChildComponent (*savePresetDialog);

    // Comes last because setSize calls resized at once, and resized uses the controls, the
    // hyperlink and the dialog.
    setSize (width, height);
}

AboutPanel::~AboutPanel()
{
    // The dialog is detached and destroyed first, while the controls behind it still exist.
    removeChildComponent (savePresetDialog.get());
    savePresetDialog.reset();
    // The constructor's test need not be repeated: removing a listener that was never added, as
    // for touchScreenButton, does nothing.
    for (auto& c : controls)
        if (auto* button = dynamic_cast<juce::Button*> (c.get()))
            button->removeListener (this);
    controls.clear();
}

juce::Button* AboutPanel::getButton (const juce::String& name) const
{
    // The first button with the name wins. A component of another type with that name is passed
    // over, and the hyperlink is not searched.
    for (auto& c : controls)
        if (c->getName() == name)
            if (auto* button = dynamic_cast<juce::Button*> (c.get()))
                return button;
    return nullptr;
}

void AboutPanel::paint (juce::Graphics& g)
{
    // The placement keeps the picture's proportions and fits it whole inside the 300 x 300 square.
    g.drawImage (logo.get(), logoArea, juce::RectanglePlacement::centred);
}

void AboutPanel::resized()
{
    const auto& table = getControlTable();
    // The table is one shorter than controls, so this loop leaves out the version label, which is
    // placed right after it.
    for (size_t i = 0; i < table.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
    controls.back()->setBounds (versionBounds);
    hyperlink->setBounds (hyperlinkBounds);
    savePresetDialog->setBounds (0, 0, width, bodyHeight);
}

//==============================================================================
juce::File AboutPanel::choosePresetFile (bool forExport)
{
    // Shared by both flows: the flag picks the texts, the start location and the extension, and
    // run returns once the user has chosen or cancelled.
    InWindowFileDialog dialog;
    dialog.title = Translation::translate (forExport ? "_export_preset" : "_import_preset");
    dialog.instructions = Translation::translate (forExport ? "_please_enter_the_file_name_you_want_to_export_to"
                                                            : "_please_select_the_file_you_want_to_import");
    dialog.saving = forExport;
    const auto stored =
        manager != nullptr ? manager->getParameterStringValue ("PRESET_LAST_IMPORT_EXPORT") : juce::String();
    // An export needs a file name to offer, an import just a place to look. Without an engine the
    // name is empty and exportStartFile falls back to DEFAULT.
    if (forExport)
        dialog.start = exportStartFile (
            stored, engine != nullptr ? engine->getPresetName (engine->getCurrentPresetCode()) : juce::String());
    else
        dialog.start = KelFileChooserDialogBox::startLocation (stored);
    dialog.filePatterns = "*.PST";
    dialog.description = "KM Preset files";
    dialog.defaultExtension = forExport ? "PST" : "";

    // As chosen: the extension is the export's business.
    const auto result = dialog.run (*this);
    // An empty File stands for a cancelled chooser; exportTo and importFrom return at once when
    // given it.
    return result.accepted ? result.selected : juce::File();
}

// For a stored path of /music/old.PST and a preset called Low D, the result is /music/Low D.PST as
// long as /music exists, even if old.PST is gone.
juce::File AboutPanel::exportStartFile (const juce::String& storedPath, const juce::String& presetName)
{
    // The stored path is the documents folder until a file has been chosen, and
    // that folder need not exist: the name offered is always the preset's.
    juce::File folder;
    // juce::File expects an absolute path, so other text is rejected before a File is made from
    // it.
    if (storedPath.isNotEmpty() && juce::File::isAbsolutePath (storedPath))
    {
        const juce::File stored (storedPath);
        // If the parent is missing too, the folder is cleared and the fallback below applies.
        folder = stored.isDirectory() ? stored : stored.getParentDirectory();
        if (! folder.isDirectory())
            folder = juce::File();
    }
    if (folder == juce::File())
    {
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        if (! folder.isDirectory())
            folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // Characters unfit for file names are dropped, slashes among them, so A/B becomes AB.PST in
    // this folder instead of a file in a subfolder. A name made up of such characters alone ends
    // up empty and becomes DEFAULT.
    auto name = juce::File::createLegalFileName (presetName.trim());
    if (name.isEmpty())
        name = "DEFAULT";
    return folder.getChildFile (name + ".PST");
}

KelFileChooserDialogBox* AboutPanel::getFileChooser() const
{
    return InWindowFileDialog::findShown (*this);
}

bool AboutPanel::exportTo (const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;
    // Stored before the export is tried, so the next chooser starts from this path even if writing
    // fails.
    if (manager != nullptr)
        manager->setParameterStringValue ("PRESET_LAST_IMPORT_EXPORT", chosen.getFullPathName());
    const auto target = KelFileChooserDialogBox::withExtension (chosen, "PST");
    return engine != nullptr && engine->exportCurrentPreset (target.getFullPathName());
}

void AboutPanel::importFrom (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;
    if (manager != nullptr)
        manager->setParameterStringValue ("PRESET_LAST_IMPORT_EXPORT", chosen.getFullPathName());
    // The path has to be in place before show, which decides by it whether the dialog appears.
    savePresetDialog->setTemporaryPresetPath (chosen.getFullPathName());
    savePresetDialog->show(); // stays hidden, saying nothing, for an unusable file
}

void AboutPanel::buttonClicked (juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto name = button->getName();
    if (name == "importPresetButton")
        importFrom (choosePresetFile (false));
    else if (name == "exportPresetButton")
        exportTo (choosePresetFile (true));
    else if (name == "openPresetFolderButton")
        openExisting (DataFolder::get());
    else if (name == "caf_manualButton")
    {
        const auto manual = Translation::getCurrentUserManual();
        // Keeps an empty or relative answer from being made into a juce::File.
        if (juce::File::isAbsolutePath (manual))
            openExisting (juce::File (manual));
    }
    else if (name == "caf_contactButton")
        DocumentOpener::open (getContactAddress());
    else if (name == "caf_facebookButton")
        DocumentOpener::open (KelBuildSettings::socialPage);
}
