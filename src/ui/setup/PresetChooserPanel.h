#pragma once

#include "widgets/KelColours.h"
#include "widgets/KelParameterTab.h"
#include "widgets/KelTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;
class KelSource;

/** The overlay in which the player picks a stored preset by folder, to load
    it or to copy its tuning or its effects into the current sound.

    The two lists are views of PRESET_FOLDER_CHOOSER_LIST and
    PRESET_CHOOSER_LIST, which the engine fills; a folder click narrows the
    preset list. OK (or a double-clicked preset) acts on the chosen preset,
    then the chooser closes and lists every preset again. It covers the whole
    frame, so nothing behind it can be reached while it shows. Message thread.
*/
class PresetChooserPanel : public juce::Component, public KelParameterTabListener, public juce::Button::Listener
{
public:
    enum ActionType
    {
        load = 0,
        copyTuning = 1,
        copyEffects = 2
    };

    static constexpr int width = 1024, height = 612;
    static constexpr juce::uint32 veil = KelColours::dialogVeil, body = KelColours::dialogBody;

    PresetChooserPanel (KelParameterManager* manager, KelSource* engine);
    ~PresetChooserPanel() override;

    /** Prepares the chooser for an action: no choice, every preset listed,
        and for loading the current folder and preset marked. */
    void activatePanel (ActionType action);
    ActionType getAction() const noexcept { return action; }

    void tabListenerSelected (KelParameterTab* tab) override;
    void buttonClicked (juce::Button* button) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    KelTextButton& getOkButton() noexcept { return okButton; }
    KelTextButton& getCancelButton() noexcept { return cancelButton; }
    KelParameterTab& getFolderList() noexcept { return folderList; }
    KelParameterTab& getPresetList() noexcept { return presetList; }

private:
    void close();

    KelParameterManager* const manager;
    KelSource* const engine;
    ActionType action = load;
    KelTextButton okButton { "okButton", "OK" }; // no dictionary entry: "OK" in every language
    KelTextButton cancelButton { "cancelButton", "_cancel" };
    KelParameterTab folderList;
    KelParameterTab presetList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetChooserPanel)
};
