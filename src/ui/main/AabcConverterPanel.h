#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class BWWReader;
class KelLabel;
class KelParameterManager;
class KelTextButton;

/** The ABC export dialog: a title, an author, a measure and a grace-note
    threshold, then Convert has the tune player write the MIDI tune it holds
    as ABC text beside the tune and typeset it. Convert keeps the dialog
    open; Close hides it and keeps the entries. None of its controls is
    bound. Owned, hidden, by the PLAY/REC page. Message thread; Convert
    blocks until the typesetter ends. */
class AabcConverterPanel : public juce::Component,
                           public juce::Button::Listener,
                           public juce::Slider::Listener,
                           public juce::ComboBox::Listener
{
public:
    static constexpr int width = 1024, height = 488;

    /** The registry is not used; the tune player converts. */
    AabcConverterPanel (KelParameterManager* manager, BWWReader* tunePlayer);
    ~AabcConverterPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}
    void comboBoxChanged (juce::ComboBox*) override {}

    juce::TextEditor& getTitleEditor() const noexcept { return *titleEditor; }
    juce::TextEditor& getAuthorEditor() const noexcept { return *authorEditor; }
    juce::ComboBox& getMeasureList() const noexcept { return *measureList; }
    juce::Slider& getThresholdSlider() const noexcept { return *thresholdSlider; }
    juce::Button& getConvertButton() const noexcept;
    juce::Button& getCloseButton() const noexcept;

private:
    void convert();

    BWWReader* const tunePlayer;
    std::unique_ptr<KelLabel> titleLabel, authorLabel, measureLabel, thresholdLabel, thresholdHint;
    std::unique_ptr<juce::TextEditor> titleEditor, authorEditor;
    std::unique_ptr<juce::ComboBox> measureList;
    std::unique_ptr<juce::Slider> thresholdSlider;
    std::unique_ptr<KelTextButton> convertButton, closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AabcConverterPanel)
};
