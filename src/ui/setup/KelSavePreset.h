#pragma once

#include "widgets/KelLabel.h"
#include "widgets/KelTextButton.h"
#include "widgets/KelTextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KelParameterManager;
class KelSource;

/** The dialog that names a preset and chooses or types its folder before the
    engine stores it.

    With an empty path it saves the current sound under a new name or folder,
    or (move switch on) moves or renames the current preset; with the path of
    a single-preset file it imports that preset. SAVE stays disabled while the
    name or the folder is unusable, so a click never looks like a save that
    did not happen. Created hidden by its page. Message thread only.
*/
class KelSavePreset : public juce::Component,
                      public juce::ComboBox::Listener,
                      public juce::Button::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Label::Listener
{
public:
    static constexpr int width = 1018, height = 740;

    /** The user's folder, which an import whose name is new starts on. */
    static constexpr const char* userFolderName = "USER";

    KelSavePreset (const juce::String& temporaryPresetPath, bool showMoveOption, KelParameterManager* manager,
                   KelSource* engine);
    ~KelSavePreset() override;

    /** The file to import from on the next show(); empty: save-as mode. */
    void setTemporaryPresetPath (const juce::String& path) { temporaryPresetPath = path; }
    const juce::String& getTemporaryPresetPath() const noexcept { return temporaryPresetPath; }

    /** Fills the folders and the name and shows the dialog; false, showing
        nothing, when the import file does not hold exactly one preset. An
        import starts on the folder of the stored preset of the same name,
        else on the user's folder. */
    bool show();

    /** A preset or folder name the program can store: not blank, no ";"
        (it separates the program-change list's fields) and no control
        character. */
    static bool isUsableName (const juce::String& name);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;

    juce::ComboBox& getFolderBox() noexcept { return folderBox; }
    juce::ToggleButton& getMoveButton() noexcept { return moveButton; }
    KelTextButton& getSaveButton() noexcept { return saveButton; }
    KelTextButton& getCancelButton() noexcept { return cancelButton; }
    KelTextEditor& getNameEditor() noexcept { return nameEditor; }

private:
    /** The folder box, telling when it has made its text label anew (it
        does whenever its look changes). */
    struct FolderBox : juce::ComboBox
    {
        using juce::ComboBox::ComboBox;
        void lookAndFeelChanged() override;
        std::function<void()> onNewLabel;
    };

    void listenToFolderLabel();
    void selectUserFolder();
    void updateSaveButton (const juce::String& folderText);
    juce::String currentPresetName() const;

    KelSource* const engine;
    juce::String temporaryPresetPath;
    KelParameterManager* const manager;
    FolderBox folderBox { "folderComboBox" };
    juce::ToggleButton moveButton { {} };
    KelLabel nameCaption { "new KelLabel", "_preset_name" };
    KelLabel folderCaption { "new KelLabel", "_preset_folder" };
    KelTextButton saveButton { "savePresetButton", "_save" };
    KelTextButton cancelButton { "cancelButton2", "_cancel" };
    KelLabel moveCaption { "new KelLabel", "_move_preset_to_folder" };
    KelTextEditor nameEditor { "nameEditor" };
    juce::Component::SafePointer<juce::Label> folderLabel;
    juce::Component::SafePointer<juce::TextEditor> folderEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSavePreset)
};
