/*
 * Runs one preset choice from preparation to action. activatePanel() stores the action, clears and
 * refills the lists and marks a starting point; it does not show the panel, which is left to its
 * caller. OK, or a pick reported by the preset list, reads the chosen code from the
 * PRESET_CHOOSER_LIST parameter and passes it to the engine call for the stored action. Both
 * buttons end in close(), which hides the panel and resets the lists.
 */
#include "PresetChooserPanel.h"

#include "app/KelEnumParameter.h"
#include "app/KelParameterManager.h"
#include "engine/KelSource.h"

PresetChooserPanel::PresetChooserPanel (KelParameterManager* m, KelSource* e)
    : manager (m), engine (e), folderList (m, "PRESET_FOLDER_CHOOSER_LIST", this),
      presetList (m, "PRESET_CHOOSER_LIST", this)
{
    setName ("PresetChooserPanel");
    for (auto* button : { &okButton, &cancelButton })
    {
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (KelColours::orange));
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    folderList.setName ("folderListTab");
    addAndMakeVisible (folderList);
    presetList.setName ("new component");
    addAndMakeVisible (presetList);
    setSize (width, height);
}

PresetChooserPanel::~PresetChooserPanel()
{
    okButton.removeListener (this);
    cancelButton.removeListener (this);
}

void PresetChooserPanel::activatePanel (ActionType a)
{
    action = a;
    // Touch mode may have changed since the lists last sized their scroll bars.
    sendLookAndFeelChange();
    folderList.resetSelection();
    presetList.resetSelection();
    if (engine == nullptr)
        return;

    engine->updatePresetChooser (false);
    // Only loading marks where the player is; a copy marks nothing.
    const int code = action == load ? (int) engine->getCurrentPresetCode() : -1;
    // Folder ids are whole thousands: code 3012 marks folder 3000. The -1 is passed on by itself
    // because -1 / 1000 * 1000 would give 0.
    folderList.setSelectedId (code < 0 ? -1 : code / 1000 * 1000);
    presetList.setSelectedId (code);
}

void PresetChooserPanel::tabListenerSelected (KelParameterTab* tab)
{
    // Both lists report here; a folder pick must neither act on a preset nor close the panel.
    if (tab == &presetList)
        buttonClicked (&okButton);
}

void PresetChooserPanel::buttonClicked (juce::Button* button)
{
    if (button == &okButton && engine != nullptr)
    {
        auto* chosen = manager->findParameterAs<KelEnumParameter> ("PRESET_CHOOSER_LIST");
        const int code = chosen != nullptr ? chosen->getSelectedId() : -1;
        // With a code of 0 or below, OK just closes the panel.
        if (code > 0)
        {
            switch (action)
            {
                case load: engine->setNextPresetCode (code, false); break;
                case copyTuning: engine->duplicateTuning (code); break;
                case copyEffects: engine->duplicateEffects (code); break;
            }
        }
    }
    if (button == &okButton || button == &cancelButton)
        close();
}

void PresetChooserPanel::close()
{
    setVisible (false);
    folderList.resetSelection();
    presetList.resetSelection();
    if (engine != nullptr)
        engine->updatePresetChooser (false);
}

void PresetChooserPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (veil));
    g.setColour (juce::Colour (body));
    g.fillRoundedRectangle (64.0f, 0.0f, 824.0f, 600.0f, 10.0f);
}

// The buttons end at y 596, inside the 600 high body, and the lists stop at 552, above them.
void PresetChooserPanel::resized()
{
    okButton.setBounds (736, 556, 128, 40);
    cancelButton.setBounds (488, 556, 128, 40);
    folderList.setBounds (88, 8, 368, 544);
    presetList.setBounds (488, 8, 376, 544);
}
