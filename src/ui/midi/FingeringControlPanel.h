#pragma once

#include "ChanterActivityBlock.h"

#include "widgets/CompiledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class KelBoolParameter;
class KelComboBox;
class KelNoteParameter;
class KelParameterManager;
class KelSlider;
class KelSource;
class KelTextButton;
class MorvinControl;

/** The sensor chanter's fingering editor: the mapping file and the mapping
    chosen, that mapping's holes (closed, of no account), note and pitch, the
    editing operations, saving, the upload of the table to the device, and
    below it the chanter's live activity.

    Data, files and device messages are MorvinControl's; the panel holds
    widgets, calls the control's operations and, while the editor follows
    the chanter (SENSOR_FOLLOW), locks the editing controls. Built and
    destroyed by its owner; the engine outlives it. Message thread only.
*/
class FingeringControlPanel : public juce::Component, public juce::ChangeListener, public juce::Button::Listener
{
public:
    static constexpr int width = 976, height = 430;
    static constexpr int holes = ChanterActivityBlock::holes;
    /** The chanter's photograph behind the fingering row. */
    static inline const juce::Rectangle<float> editorPhotoArea { 17, 124, 951, 113 };

    FingeringControlPanel (KelParameterManager* manager, KelSource* engine);
    ~FingeringControlPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;

    /** A control by component name; with several of one name, the first. */
    juce::Component* getControl (const juce::String& name) const;
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    const ChanterActivityBlock& getActivity() const noexcept { return *activity; }

    /** The controls the editor lock disables while following the chanter. */
    std::vector<juce::Component*> getLockedControls() const;

private:
    void applyLock();
    void stepNote (int semitones);
    void save();
    void saveAs();
    void upload();

    MorvinControl* const control;
    KelBoolParameter* follow = nullptr;
    KelNoteParameter* note = nullptr;
    CompiledPicture photo;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::unique_ptr<ChanterActivityBlock> activity;

    std::array<KelTextButton*, holes> fingeringButtons {}, ignoreButtons {};
    KelComboBox* mappingFileList = nullptr;
    juce::Button *saveButton = nullptr, *saveAsButton = nullptr, *analysisButton = nullptr, *uploadButton = nullptr,
                 *addButton = nullptr, *duplicateButton = nullptr, *createButton = nullptr, *deleteButton = nullptr,
                 *swapButton = nullptr, *minusButton = nullptr, *plusButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FingeringControlPanel)
};
