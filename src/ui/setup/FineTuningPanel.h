#pragma once

#include "SetupControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelKeyboard;
class KelNoteEnumParameter;
class KelParameterManager;
class KelSource;
class KMMainFrame;

/** FINE TUNING: the current instrument note by note. The chanter type, the
    chanter's note keys, the selected note's gain, sample and frequency, the
    left-hand/right-hand colour; for each drone its switch, sample, gain, pan,
    frequency and transposition; and IMPORT TUNING, which opens the preset
    chooser to copy another preset's tuning.

    Every control works through its parameter; the voices that own them apply
    the edits. The selected note's controls (gain, tuning, frequency, sample)
    act on whichever note CHANTER_NOTE selects, so they are enabled only
    while a note is selected, and a press under way ends when the selection
    moves to another note. The page draws four engravings behind the
    controls and fills no background of its own. Message thread.
*/
class FineTuningPanel : public juce::Component,
                        public juce::Slider::Listener,
                        public juce::Button::Listener,
                        public juce::ChangeListener
{
public:
    static constexpr int width = 1024, height = 504;

    FineTuningPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~FineTuningPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** CHANTER_NOTE changed: the note controls follow its selection. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The layout, in creation order (bottom to top). */
    static const std::vector<SetupControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    KelKeyboard* getNoteKeyboard() const noexcept { return noteKeyboard; }

    /** The controls that edit the selected note, in table order. */
    const std::vector<juce::Component*>& getNoteControls() const noexcept { return noteControls; }

private:
    void followSelectedNote();

    KMMainFrame* const frame;
    KelNoteEnumParameter* chanterNotes = nullptr;
    std::vector<juce::Component*> noteControls;
    int boundNoteId = -1; // the note the controls edit; -1 for none
    std::vector<std::unique_ptr<juce::Component>> controls;
    KelKeyboard* noteKeyboard = nullptr;
    juce::Button* importButton = nullptr;

    /** The stylised chanter and drones, decoded and scaled when first painted. */
    void makePictures();

    struct Picture
    {
        juce::Image image;
        juce::Rectangle<float> box;
    };
    std::vector<Picture> pictures;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineTuningPanel)
};
