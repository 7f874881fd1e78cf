#pragma once

#include "widgets/ControlTable.h"
#include "ui/setup/PresetChooserPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class AboutPanel;
class FineTuningPanel;
class HarmonyPanel;
class HintPanel;
class InitChanterPanel;
class InitPanel;
class KelParameterManager;
class KelSlider;
class KelSource;
class KeyboardPanel;
class KMPreferencesPanel;
class MidiChanterPanel;
class ParameterChooserPanel;
class QuickStartPanel;
class SimpleMainPanel;
class SimplePlayerPanel;
class StudioPanel;

/** The main window's content, 1024 by 612 design units: the top bar (logo,
    nine page tabs, a compact control row) above every page and overlay of the
    program, each created once here, in the order that is also their stacking
    order, and kept until the frame goes.

    The tabs are the only way between pages and change nothing but which page
    shows. The frame acts on the engine through panic, save and reset, and
    opens the preset chooser; every other top-bar control works through its
    parameter. Message thread only.
*/
class KMMainFrame : public juce::Component,
                    public juce::Timer,
                    public juce::Button::Listener,
                    public juce::Slider::Listener
{
public:
    static constexpr int designWidth = 1024;
    static constexpr int designHeight = 612;

    enum Page
    {
        home = 0,
        harmony,
        effects,
        playRec,
        hardware,
        fineTuning,
        midi,
        preferences,
        keyboard,
        numPages
    };

    KMMainFrame (KelSource* engine, KelParameterManager* parameterManager);
    ~KMMainFrame() override;

    /** Shows that page (0 to 8) and hides the one before; the page already
        shown changes nothing. */
    void setCurrentPanel (int index);
    int getCurrentPanel() const noexcept { return currentPanel; }

    /** Opens the preset chooser above everything for that action. */
    void showPresetSelectPanel (PresetChooserPanel::ActionType action);

    /** The quick start has ended: the what's-new overlay shows when it is
        due, in the language chosen meanwhile. */
    void endQuickStart();

    /** The first-run MIDI chanter overlay shows above everything. */
    void showChanterInitPanel();

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override {}
    void buttonClicked (juce::Button* button) override;
    void sliderValueChanged (juce::Slider*) override {}

    KelSource* getEngine() const noexcept { return engine; }
    KelParameterManager* getParameterManager() const noexcept { return parameterManager; }

    /** The page shown for a page index; null outside 0 to 8. */
    juce::Component* getPage (int index) const;
    juce::Button* getTab (int index) const;

    SimpleMainPanel& getHomePage() const noexcept { return *homePage; }
    PresetChooserPanel& getPresetChooser() const noexcept { return *presetChooser; }
    HintPanel& getHintPanel() const noexcept { return *hintPanel; }
    QuickStartPanel& getQuickStartPanel() const noexcept { return *quickStartPanel; }
    InitPanel& getInitPanel() const noexcept { return *initPanel; }
    InitChanterPanel& getInitChanterPanel() const noexcept { return *initChanterPanel; }

    /** The twelve controls of the compact row, hidden while HOME shows. */
    const std::vector<juce::Component*>& getCompactRow() const noexcept { return compactRow; }

    /** One row of the top bar's table. */
    struct TopBarControl
    {
        ControlRow control;
        bool inCompactRow;
        int tabIndex = -1; // the page a tab shows; -1: not a tab
    };

    static const std::vector<TopBarControl>& getTopBarTable();

    /** The top-bar controls, in the table's order. */
    const std::vector<std::unique_ptr<juce::Component>>& getTopBarControls() const noexcept { return topBar; }

    const juce::Image& getWoodStrip() const noexcept { return woodStrip; }
    /** The background of every page but HOME, drawn on the first call. */
    const juce::Image& getHarmonyBackground();

private:
    void createTopBar();
    void showCompactRow (bool show);
    juce::Component* topBarControl (const juce::String& name) const;

    // Pages and overlays, in the order they lie from bottom to top.
    std::unique_ptr<SimpleMainPanel> homePage;
    std::unique_ptr<PresetChooserPanel> presetChooser;
    std::unique_ptr<HarmonyPanel> harmonyPage;
    std::unique_ptr<ParameterChooserPanel> touchChooser;
    std::unique_ptr<KMPreferencesPanel> hardwarePage;
    std::unique_ptr<FineTuningPanel> fineTuningPage;
    std::unique_ptr<StudioPanel> effectsPage;
    std::unique_ptr<AboutPanel> preferencesPage;
    std::unique_ptr<MidiChanterPanel> midiPage;
    std::unique_ptr<SimplePlayerPanel> playRecPage;
    std::unique_ptr<HintPanel> hintPanel;
    std::unique_ptr<QuickStartPanel> quickStartPanel;
    std::unique_ptr<InitPanel> initPanel;
    std::unique_ptr<InitChanterPanel> initChanterPanel;
    std::unique_ptr<KeyboardPanel> keyboardPage;

    int currentPanel = -1;
    KelSource* const engine;
    KelParameterManager* const parameterManager;

    juce::Image woodStrip { juce::Image::ARGB, designWidth, designHeight, true };
    juce::Image harmonyBackground;

    std::vector<std::unique_ptr<juce::Component>> topBar;
    std::array<juce::Button*, numPages> tabs {};
    std::vector<juce::Component*> compactRow;
    juce::Button* presetButton = nullptr;
    juce::Button* panicButton = nullptr;
    juce::ImageButton* saveButton = nullptr;
    juce::ImageButton* resetButton = nullptr;
    juce::Component* droneSwitch = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KMMainFrame)
};
