#pragma once

#include "ChanterActivityBlock.h"

#include "widgets/CompiledPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelParameterManager;
class KelSlider;
class KelSource;
class KelTextButton;
class MorvinControl;

/** The sensor chanter's calibration: for the sensor chosen, a graph of the
    levels the device reports (while calibrating, repainted every 100 ms)
    with its closed and open thresholds, set by two knobs and sent at once;
    saving, loading and uploading the calibration of all ten sensors; the
    glissando settings; and the chanter's live activity.

    Data, files and device messages are MorvinControl's; the graph reads the
    level histories only through the copy the control publishes on the
    message thread. Built and destroyed by its owner; the engine outlives
    it. Message thread only.
*/
class MorvinControlPanel : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    static constexpr int width = 976, height = 430;
    static constexpr int repaintMs = 100;
    static inline const juce::Rectangle<int> graphBox { 456, 26, 500, 208 };

    MorvinControlPanel (KelParameterManager* manager, KelSource* engine);
    ~MorvinControlPanel() override;

    void paint (juce::Graphics& g) override;
    /** The graph lies over the calibration frame's shading. */
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback() override;

    /** The graph alone, as it is drawn into the box. */
    void paintGraph (juce::Graphics& g) const;

    /** Where a level lies in the graph: 0 on the box's bottom edge, 1024 on
        its top. */
    static int levelY (double level) noexcept;

    juce::Component* getControl (const juce::String& name) const;
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }
    const ChanterActivityBlock& getActivity() const noexcept { return *activity; }

private:
    void save();
    void load();

    MorvinControl* const control;
    CompiledPicture photo;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::unique_ptr<ChanterActivityBlock> activity;

    KelTextButton *calibrateButton = nullptr, *slowButton = nullptr;
    juce::Button *saveButton = nullptr, *loadButton = nullptr, *uploadButton = nullptr;
    KelSlider *onThreshold = nullptr, *offThreshold = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvinControlPanel)
};
