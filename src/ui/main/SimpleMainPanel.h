#pragma once

#include "widgets/ControlTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelParameterManager;
class KelSavePreset;
class KelSource;
class KelStringParameter;
class KMMainFrame;

/** HOME: the current instrument on its two screens with its picture, the
    preset operations (previous, next, choose, initial setting, save, save
    as, delete) and the everyday controls: volume and level, drones, A3,
    key and temperament, panic, the sensor-chanter lamp, the last MIDI
    event and the CPU load.

    Everything but the buttons listed in buttonClicked works through the
    controls' bindings. The background is composed once. Message thread.
*/
class SimpleMainPanel : public juce::Component,
                        public juce::ChangeListener,
                        public juce::Button::Listener,
                        public juce::Slider::Listener
{
public:
    static constexpr int width = 1024, height = 563;

    SimpleMainPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~SimpleMainPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** The layout, in creation order. */
    static const std::vector<ControlRow>& getControlTable();
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    KelSavePreset& getSavePresetDialog() const noexcept { return *savePresetDialog; }
    const juce::Image& getInstrumentPicture() const noexcept { return instrumentPicture; }

    /** Where the picture of an instrument is looked for: only the file name
        counts, so no preset can point outside the pictures' folder. */
    static juce::File pictureFile (const juce::String& dataFolder, const juce::String& imageName);

private:
    void loadInstrumentPicture();
    juce::Component* control (const juce::String& name) const;

    KelSource* const engine;
    KMMainFrame* const frame;
    std::unique_ptr<KelSavePreset> savePresetDialog;
    KelStringParameter* presetImage = nullptr;
    juce::Image instrumentPicture;
    juce::Image background { juce::Image::ARGB, width, height, true };
    std::vector<std::unique_ptr<juce::Component>> controls;

    juce::Button* presetButton = nullptr;
    juce::Button* reloadButton = nullptr;
    juce::Button* saveButton = nullptr;
    juce::Button* saveAsButton = nullptr;
    juce::Button* deleteButton = nullptr;
    juce::Button* previousButton = nullptr;
    juce::Button* nextButton = nullptr;
    juce::Button* panicButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleMainPanel)
};
