#pragma once

#include "widgets/ControlTable.h"

#include "widgets/CompiledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelFileChooserDialogBox;
class KelParameterManager;
class KelSavePreset;
class KelSource;
class KMMainFrame;

/** PREFERENCES: language, notation and touch mode; single instruments
    imported and exported as files; the data folder, the manual and the
    maker's addresses opened through the desktop; the version line under
    the logo.

    An import is named and placed in the page's own save-preset dialog. File
    choosers exist only during their flow. Owned by the frame; message
    thread only.
*/
class AboutPanel : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int width = 1024, height = 490;

    AboutPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~AboutPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** The layout, in creation order (the hyperlink comes between the
        third link button and the version line). */
    static const std::vector<ControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    juce::Button* getButton (const juce::String& name) const;
    juce::HyperlinkButton& getHyperlink() const noexcept { return *hyperlink; }
    KelSavePreset& getSavePresetDialog() const noexcept { return *savePresetDialog; }

    /** The version line: name, version, build date and rights notice. */
    static juce::String getVersionLine();
    /** The web site's full address, and the contact one. */
    static juce::String getWebSiteAddress();
    static juce::String getContactAddress();

    /** The file the export's chooser suggests: the preset's name with ".PST"
        in the folder of the stored path (the folder itself, or the folder of
        a file chosen before), else in the documents folder, else in home. */
    static juce::File exportStartFile (const juce::String& storedPath, const juce::String& presetName);

    /** The file chooser while a flow runs, else null. */
    KelFileChooserDialogBox* getFileChooser() const;

    /** The two flows after their file is chosen: the export writes the
        current preset as stored (".PST" appended unless the name has it in
        any case); the import names it in the save-preset dialog. Both store
        the path as chosen. */
    bool exportTo (const juce::File& chosen);
    void importFrom (const juce::File& chosen);

    static constexpr int bodyHeight = 490;

private:
    /** Runs an in-window chooser for a .PST; the chosen file, or none when
        cancelled. */
    juce::File choosePresetFile (bool forExport);

    KelParameterManager* const manager;
    KelSource* const engine;
    CompiledPicture logo; // shared with the other pages through the image cache
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::unique_ptr<juce::HyperlinkButton> hyperlink;
    std::unique_ptr<KelSavePreset> savePresetDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
