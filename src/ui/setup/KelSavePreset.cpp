/*
 * Collects a preset name and a folder and hands both to the engine in a single call. show()
 * refills the folder box and picks the starting values by mode: import when temporaryPresetPath is
 * set, save-as otherwise. Later edits in the name field, the box or the box's inline editor end in
 * updateSaveButton(), which enables SAVE only when both texts pass isUsableName(). buttonClicked()
 * checks them once more, hides the dialog and calls the engine. A folder's id in the box is the
 * thousands of its preset codes, so code 3012 belongs to id 3.
 */
#include "KelSavePreset.h"

#include "app/KelParameterManager.h"
#include "app/KelStringParameter.h"
#include "engine/KelSource.h"
#include "widgets/KelColours.h"

KelSavePreset::KelSavePreset (const juce::String& path, bool showMoveOption, KelParameterManager* m, KelSource* e)
    : engine (e), temporaryPresetPath (path), manager (m)
{
    folderBox.setEditableText (true);
    folderBox.setJustificationType (juce::Justification::centredLeft);
    folderBox.setTextWhenNothingSelected (userFolderName);
    folderBox.setTextWhenNoChoicesAvailable (userFolderName);
    folderBox.addListener (this);
    folderBox.onNewLabel = [this] { listenToFolderLabel(); };
    addAndMakeVisible (folderBox);
    // The box made its first label in its own constructor, before onNewLabel was set, so that one
    // is picked up here.
    listenToFolderLabel();

    moveButton.setName ("moveButton");
    moveButton.addListener (this);
    addAndMakeVisible (moveButton);

    for (auto* caption : { &nameCaption, &folderCaption })
    {
        caption->setFont (juce::Font (20.0f));
        caption->setFontNumber (0);
        caption->setJustificationType (juce::Justification::centredLeft);
        addAndMakeVisible (*caption);
    }
    for (auto* button : { &saveButton, &cancelButton })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }
    moveCaption.setFont (juce::Font (20.0f));
    moveCaption.setFontNumber (0);
    moveCaption.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (moveCaption);

    nameEditor.setMultiLine (false);
    nameEditor.setReturnKeyStartsNewLine (false);
    nameEditor.setReadOnly (false);
    nameEditor.setScrollbarsShown (true);
    nameEditor.setCaretVisible (true);
    nameEditor.setPopupMenuEnabled (true);
    nameEditor.addListener (this);
    addAndMakeVisible (nameEditor);

    moveCaption.setVisible (showMoveOption);
    moveButton.setVisible (showMoveOption);
    setSize (width, height);
}

KelSavePreset::~KelSavePreset()
{
    // The hook is cut before the members go: folderLabel and folderEditor are declared after the
    // box and so are destroyed before it.
    folderBox.onNewLabel = nullptr;
    if (folderEditor != nullptr)
        folderEditor->removeListener (this);
    if (folderLabel != nullptr)
        folderLabel->removeListener (this);
    folderBox.removeListener (this);
    moveButton.removeListener (this);
    saveButton.removeListener (this);
    cancelButton.removeListener (this);
    nameEditor.removeListener (this);
}

void KelSavePreset::FolderBox::lookAndFeelChanged()
{
    juce::ComboBox::lookAndFeelChanged();
    if (onNewLabel)
        onNewLabel();
}

// Typing in the box must switch SAVE before the text is committed, so the
// dialog listens to the box's own label and to its editor while it shows.
void KelSavePreset::listenToFolderLabel()
{
    juce::Label* current = nullptr;
    for (auto* child : folderBox.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            current = label;
    if (current == folderLabel.getComponent())
        return;
    // The SafePointer turns null when the box deletes its old label, so only a label still alive
    // is touched.
    if (folderLabel != nullptr)
        folderLabel->removeListener (this);
    folderLabel = current;
    if (current != nullptr)
        current->addListener (this);
}

bool KelSavePreset::isUsableName (const juce::String& name)
{
    if (name.trim().isEmpty() || name.containsChar (';'))
        return false;
    // Refuses ASCII control codes, such as a tab (0x09), wherever they stand; accented and
    // non-Latin letters pass.
    for (auto c : name)
        if (c < 0x20 || c == 0x7f)
            return false;
    return true;
}

juce::String KelSavePreset::currentPresetName() const
{
    auto* name = manager != nullptr ? manager->findParameterAs<KelStringParameter> ("PRESET_NAME") : nullptr;
    return name != nullptr ? name->getValue() : juce::String();
}

bool KelSavePreset::show()
{
    listenToFolderLabel();
    folderBox.clear (juce::sendNotificationAsync);
    folderBox.setText ({}, juce::dontSendNotification); // an editable box keeps its text through clear()
    if (engine != nullptr)
    {
        const auto folders = engine->getPresetFolderNames();
        for (int i = 0; i < folders.size(); ++i)
        {
            // Ids start at 1 because ComboBox keeps 0 for no selection; buttonClicked() takes the
            // 1 off again.
            folderBox.addItem (folders[i], i + 1);
            folderBox.addSeparator();
        }
    }

    if (temporaryPresetPath.isNotEmpty())
    {
        // A null engine counts as a refused file, so the engine call further down this branch is
        // reached only with an engine. A positive result is read like a preset code: 3007 gives
        // folder id 3.
        const int found = engine != nullptr ? engine->loadTemporaryPreset (temporaryPresetPath) : -2;
        if (found == -2)
            return false;
        if (found > 0)
            folderBox.setSelectedId (found / 1000, juce::dontSendNotification);
        else
            selectUserFolder();
        moveButton.setEnabled (false);
        nameEditor.setText (engine->getTemporaryPresetName(), false);
    }
    else
    {
        const int code = engine != nullptr ? (int) engine->getCurrentPresetCode() : 1001;
        moveButton.setEnabled (engine == nullptr || ! engine->getIsPresetFactory (code));
        folderBox.setSelectedId (code / 1000, juce::dontSendNotification);
        nameEditor.setText (currentPresetName() + " CPY", false);
    }

    // The texts above were set without notification, so no listener has updated SAVE for them yet.
    updateSaveButton (folderBox.getText());
    setVisible (true);
    return true;
}

void KelSavePreset::selectUserFolder()
{
    // The folder the box offers when nothing is chosen; typed when it does not
    // exist yet, so SAVE creates it.
    for (int i = 0; i < folderBox.getNumItems(); ++i)
    {
        if (folderBox.getItemText (i) == userFolderName)
        {
            folderBox.setSelectedId (folderBox.getItemId (i), juce::dontSendNotification);
            return;
        }
    }
    // Text that matches no item leaves the selected id at 0, which buttonClicked() sends as index
    // -1 along with the folder name.
    folderBox.setText (userFolderName, juce::dontSendNotification);
}

// Takes the folder text as an argument because the box's getText() still returns the last
// committed text while its editor is open.
void KelSavePreset::updateSaveButton (const juce::String& folderText)
{
    saveButton.setEnabled (isUsableName (nameEditor.getText()) && isUsableName (folderText));
}

void KelSavePreset::comboBoxChanged (juce::ComboBox*)
{
    updateSaveButton (folderBox.getText());
}

void KelSavePreset::textEditorTextChanged (juce::TextEditor& editor)
{
    updateSaveButton (&editor == folderEditor.getComponent() ? editor.getText() : folderBox.getText());
}

// The label makes a new editor for each edit, so the dialog attaches to it on showing and lets go
// on hiding.
void KelSavePreset::editorShown (juce::Label*, juce::TextEditor& editor)
{
    if (folderEditor != nullptr && folderEditor.getComponent() != &editor)
        folderEditor->removeListener (this);
    folderEditor = &editor;
    editor.addListener (this);
}

void KelSavePreset::editorHidden (juce::Label*, juce::TextEditor& editor)
{
    editor.removeListener (this);
    folderEditor = nullptr;
}

void KelSavePreset::buttonClicked (juce::Button* button)
{
    if (button == &moveButton)
    {
        if (moveButton.getToggleState())
        {
            // A move starts from the preset's present name, without the CPY suffix, so the name
            // stays unless the player edits it.
            nameEditor.setText (currentPresetName(), false);
            updateSaveButton (folderBox.getText());
        }
        return;
    }

    if (button == &cancelButton)
    {
        setVisible (false);
        return;
    }

    if (button != &saveButton)
        return;

    const auto name = nameEditor.getText().trim();
    const auto folder = folderBox.getText().trim();
    // Tested again on the committed text: SAVE may have been enabled by folder text typed in the
    // editor and then dropped with Escape.
    if (! isUsableName (name) || ! isUsableName (folder))
    {
        updateSaveButton (folderBox.getText());
        return;
    }

    // A disabled switch is not the player's choice: a factory preset never moves.
    const bool move = moveButton.isEnabled() && moveButton.getToggleState();
    setVisible (false);
    // Id 3 goes out as folder index 2; the last argument is true only for an import.
    if (engine != nullptr)
        engine->saveCurrentPresetInFolderAs (name, folderBox.getSelectedId() - 1, folder, move, false,
                                             temporaryPresetPath.isNotEmpty());
}

void KelSavePreset::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (KelColours::dialogVeil));
    g.setColour (juce::Colour (KelColours::dialogBody));
    g.fillRect (264, 0, 464, 216);
}

// Fixed positions inside the body that paint() fills, which spans x 264 to 728 and y 0 to 216.
void KelSavePreset::resized()
{
    folderBox.setBounds (440, 96, 264, 32);
    moveButton.setBounds (288, 8, 32, 40);
    nameCaption.setBounds (280, 48, 136, 32);
    folderCaption.setBounds (280, 96, 136, 32);
    saveButton.setBounds (280, 152, 150, 46);
    cancelButton.setBounds (560, 152, 150, 46);
    moveCaption.setBounds (328, 8, 376, 32);
    nameEditor.setBounds (440, 48, 264, 32);
}
