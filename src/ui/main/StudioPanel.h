#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class KelEnumParameter;
class KelParameterManager;
class KelSource;
class KMMainFrame;

/** EFFECTS: the effects as a pedal-board of eleven pedals in three dark
    panels (chanter: EQ, reverb, delay, vibrato, humanize, valve; drones: EQ,
    reverb; mix: gain, spreader, flanger), each with its foot switch and
    lamp, its knobs and captions and, where the effect has named settings,
    their list.

    Every control works through its binding; the effects, as owners of their
    parameters, hide the detail controls of a named setting. The page itself
    only feeds TAP to the delay's tap tempo, opens the preset chooser to
    import another preset's effects, and shows TAP while the delay's list is
    on "Custom". The background is composed once, when first drawn. Owned by the main frame;
    message thread.
*/
class StudioPanel : public juce::Component,
                    public juce::ChangeListener,
                    public juce::Button::Listener,
                    public juce::Slider::Listener
{
public:
    static constexpr int width = 1024, height = 502;
    /** The composed background is taller than the page; its last rows are never seen. */
    static constexpr int backgroundHeight = 563;
    /** DELAY_LIST's "Custom", the one item that frees the delay's detail controls. */
    static constexpr int customDelayItem = 4;

    /** One control of the board. */
    struct Control
    {
        enum Kind
        {
            label, // KelLabel: a caption, bound or not, never a value
            knob, // KelSlider with the pedal face
            footSwitch, // KelImageButton with the foot switch pictures
            lamp, // KelImageButton with the jewel lamp pictures
            list, // KelComboBox of a named-settings list
            textButton // KelTextButton, unbound
        };

        int number; // creation order, from 1; later ones lie on top
        Kind kind;
        const char* name;
        const char* textKey;
        float fontHeight;
        int fontNumber;
        const char* parameter; // "" for none
        juce::Rectangle<int> bounds;
    };

    StudioPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame* frame);
    ~StudioPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}

    /** The board, in creation order. */
    static const std::vector<Control>& getControlTable();

    /** The control of that number (1 to 88), or null. */
    juce::Component* getControl (int number) const;
    const std::vector<std::unique_ptr<juce::Component>>& getControls() const noexcept { return controls; }

    juce::Button& getTapButton() const noexcept { return *tapButton; }
    juce::Button& getImportButton() const noexcept { return *importButton; }
    /** The composed board, composed when first asked for (first painted). */
    const juce::Image& getBackground() const;

private:
    void showTapWhileCustom();

    KelSource* const engine;
    KMMainFrame* const frame;
    KelEnumParameter* delayList = nullptr;
    std::vector<std::unique_ptr<juce::Component>> controls;
    juce::Button* tapButton = nullptr;
    juce::Button* importButton = nullptr;
    mutable juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StudioPanel)
};
