/*
 * Builds the whole interface once, then switches between its pages by visibility alone. The top
 * bar comes first, made row by row from a static table whose order also ties each control to its
 * bounds; the pages and overlays follow as children, later ones lying above earlier ones. A tab
 * click travels through buttonClicked to setCurrentPanel, which swaps the pages, the tab states
 * and the compact row, and currentPanel then decides which of two backgrounds paint shows. The top
 * bar must exist before the first setCurrentPanel call, since that call uses the tabs and the
 * compact row.
 */
#include "KMMainFrame.h"

#include "KeyboardPanel.h"
#include "SimpleMainPanel.h"
#include "SimplePlayerPanel.h"
#include "StudioPanel.h"
#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "engine/KelSource.h"
#include "input/MidiMapper.h"
#include "ui/midi/InitChanterPanel.h"
#include "ui/midi/MidiChanterPanel.h"
#include "ui/setup/AboutPanel.h"
#include "ui/setup/FineTuningPanel.h"
#include "ui/setup/HarmonyPanel.h"
#include "ui/setup/HintPanel.h"
#include "ui/setup/InitPanel.h"
#include "ui/setup/KMPreferencesPanel.h"
#include "ui/setup/QuickStartPanel.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"
#include "widgets/ParameterChooserPanel.h"

namespace
{
// HOME starts at 49, just under the tabs, whose bounds end at 10 + 32 = 42, and so covers the area
// of the compact row. The other pages start at 114, below both, where the veil over the top bar
// also ends; the two 114s have to move together.
constexpr int homeTop = 49, pageTop = 114, topBarHeight = 114;

// The compact row, in the order it is shown and hidden.
const char* const compactRowNames[] = { "group1_st11",         "group3_st12",         "presetLabel_ecran",
                                        "group2_st12",         "new button",          "volumeSlider3_B",
                                        "volumeSlider_G",      "selectPresetButton",  "saveImgButton",
                                        "volumeLabel_rot_deg", "midiPanicButton_red", "levelMeter" };
} // namespace

// Bounds are in the frame's own coordinates. createTopBar makes one control per row and resized
// pairs the two lists by index, so neither may gain or lose an entry alone. Each page from 0 to 8
// needs one tab row, because createTopBar and setCurrentPanel dereference the tab pointers.
const std::vector<KMMainFrame::TopBarControl>& KMMainFrame::getTopBarTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    constexpr bool row = true, notRow = false;
    // Creation order; the drone switch and lamp share the name "new button".
    static const std::vector<TopBarControl> table {
        { { "group1_st11", C::group, "_instrument", "", { 8, 49, 608, 58 }, KelColours::azure }, row },
        { { "group3_st12", C::group, "_drones", "", { 816, 49, 128, 59 }, KelColours::azure }, row },
        { { "homeButtonMenu", C::textButton, "_home", "", { 121, 10, 97, 32 }, KelColours::homeTab }, notRow, home },
        { { "harmonyButtonMenu", C::textButton, "_harmony", "", { 221, 10, 97, 32 }, KelColours::harmonyTab },
          notRow,
          harmony },
        { { "effectsButtonMenu", C::textButton, "_effects", "", { 320, 10, 97, 32 }, KelColours::effectsTab },
          notRow,
          effects },
        { { "playerButtonMenu", C::textButton, "_player_record", "", { 420, 10, 97, 32 }, KelColours::pageTab },
          notRow,
          playRec },
        { { "group2_st12", C::group, "_drones", "", { 623, 49, 188, 58 }, KelColours::azure }, row },
        { { "volumeSlider3_B", C::knob, "", "VOLUME", { 852, 58, 42, 42 }, KelColours::aqua }, row },
        { { "volumeSlider_G", C::knob, "", "BALANCE", { 758, 58, 42, 42 }, KelColours::green }, row },
        { { "selectPresetButton", C::textButton, "_instruments", "", { 22, 58, 98, 40 }, KelColours::orange }, row },
        { { "volumeLabel_rot_deg", C::label, "_volume", "VOLUME", { 820, 53, 18, 51 }, 0, 16, 0, J::centred }, row },
        { { "midiPanicButton_red", C::textButton, "_panic", "", { 949, 45, 68, 38 }, KelColours::green }, row },
        { { "levelMeter", C::levelMeter, "", "", { 900, 56, 42, 46 } }, row },
        { { "playerButtonMenu", C::textButton, "_materiel", "", { 819, 10, 97, 32 }, KelColours::pageTab },
          notRow,
          hardware },
        { { "fineTuningButtonMenu", C::textButton, "_fine_tuning", "", { 520, 10, 97, 32 }, KelColours::pageTab },
          notRow,
          fineTuning },
        { { "midiButtonMenu", C::textButton, "_midi_config", "", { 620, 10, 97, 32 }, KelColours::pageTab },
          notRow,
          midi },
        { { "aboutButtonMenu", C::textButton, "_preferences", "", { 920, 10, 97, 32 }, KelColours::pageTab },
          notRow,
          preferences },
        { { "midiChanterButtonMenu", C::textButton, "_piano", "", { 720, 10, 97, 32 }, KelColours::pageTab },
          notRow,
          keyboard },
        { { "saveImgButton", C::imageButton, "", "", { 560, 56, 47, 41 } }, row },
        { { "resetButton", C::imageButton, "", "", { 505, 56, 47, 41 } }, notRow },
        { { "gainLabel",
            C::label,
            "_midi_last_event",
            "MIDI_LAST_EVENT",
            { 952, 82, 64, 24 },
            0,
            14,
            0,
            J::centredLeft,
            true },
          notRow },
        { { "logoLabel2", C::label, "KEL", "", { 53, 11, 67, 16 }, KelColours::logoText, 14, 0 }, notRow },
        { { "volumeLabel", C::label, "MARA", "", { 52, 26, 67, 16 }, KelColours::logoText, 14, 0 }, notRow },
        { { "logoLabel1", C::label, "SKERROW", "", { 5, 8, 67, 40 }, KelColours::logoText, 42, 1 }, notRow },
        { { "presetLabel_ecran",
            C::presetLabel,
            "_preset",
            "PRESET_NAME",
            { 138, 56, 360, 41 },
            0,
            22,
            1,
            J::centredLeft,
            true },
          row },
        { { "dronesLabel_rot_deg", C::label, "_drones", "", { 626, 53, 18, 51 }, 0, 16, 0, J::centred }, notRow },
        { { "new button", C::lamp, "", "DRONE_ON", { 643, 57, 42, 41 } }, notRow },
        { { "new button", C::textButton, "_drone_on", "DRONE_ON", { 678, 58, 72, 40 }, KelColours::green }, row },
    };
    return table;
}

//==============================================================================
KMMainFrame::KMMainFrame (KelSource* e, KelParameterManager* manager) : engine (e), parameterManager (manager)
{
    createTopBar();

    homePage = std::make_unique<SimpleMainPanel> (manager, engine, this);
    homePage->setTopLeftPosition (0, homeTop);
    addChildComponent (*homePage);
    // currentPanel is still -1 here, so nothing is hidden first: the call shows HOME, lights its
    // tab and hides the compact row. homePage must be set by now, as getPage would otherwise
    // return null and no page would appear.
    setCurrentPanel (home);

    keyboardPage = std::make_unique<KeyboardPanel> (manager, engine);
    keyboardPage->setTopLeftPosition (0, pageTop);
    addChildComponent (*keyboardPage);
    harmonyPage = std::make_unique<HarmonyPanel> (manager, engine, this);
    harmonyPage->setTopLeftPosition (0, pageTop);
    addChildComponent (*harmonyPage);

    // Both choosers are added before the six pages below and so start beneath them, which is why
    // showPresetSelectPanel has to bring its chooser forward.
    presetChooser = std::make_unique<PresetChooserPanel> (manager, engine);
    addChildComponent (*presetChooser);
    touchChooser = std::make_unique<ParameterChooserPanel> (manager, nullptr);
    addChildComponent (*touchChooser);

    hardwarePage = std::make_unique<KMPreferencesPanel> (manager, engine, this);
    fineTuningPage = std::make_unique<FineTuningPanel> (manager, engine, this);
    effectsPage = std::make_unique<StudioPanel> (manager, engine, this);
    preferencesPage = std::make_unique<AboutPanel> (manager, engine, this);
    midiPage = std::make_unique<MidiChanterPanel> (manager, engine);
    playRecPage = std::make_unique<SimplePlayerPanel> (manager, engine, this);
    for (juce::Component* page : { (juce::Component*) hardwarePage.get(), (juce::Component*) fineTuningPage.get(),
                                   (juce::Component*) effectsPage.get(), (juce::Component*) preferencesPage.get(),
                                   (juce::Component*) midiPage.get(), (juce::Component*) playRecPage.get() })
    {
        page->setTopLeftPosition (0, pageTop);
        addChildComponent (page);
    }

    // A parameter that is missing or not a boolean gives null from the cast and counts as false.
    auto* needInitParameter = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter ("NEED_INIT"));
    const bool needInit = needInitParameter != nullptr && needInitParameter->getValue();

    hintPanel = std::make_unique<HintPanel> (manager);
    addChildComponent (*hintPanel);
    // When needInit is set the hint stays hidden: the quick start and init panels show instead,
    // init on top because it is added later, and endQuickStart decides about the hint again.
    hintPanel->setVisible (hintPanel->getNeedToDisplayHint() && ! needInit);

    quickStartPanel = std::make_unique<QuickStartPanel> (manager, this);
    addChildComponent (*quickStartPanel);
    quickStartPanel->setVisible (needInit);

    initPanel = std::make_unique<InitPanel> (manager, engine, this);
    addChildComponent (*initPanel);
    initPanel->setVisible (needInit);

    initChanterPanel = std::make_unique<InitChanterPanel> (manager);
    addChildComponent (*initChanterPanel);

    setSize (designWidth, designHeight);

    {
        juce::Graphics g (woodStrip);
        // Takes the top 98 rows of the 2048-wide picture and halves them to 1024 by 49, the part
        // of the frame above HOME. The image starts transparent, so from 49 down to 114 it holds
        // only the veil, and below that nothing.
        g.drawImage (KEL_IMAGE (FOND_BOIS_2048X1224PX), 0, 0, designWidth, homeTop, 0, 0, 2048, 2 * homeTop);
        g.setColour (juce::Colour (KelColours::topBarVeil));
        g.fillRect (0, 0, designWidth, topBarHeight);
    }
}

// The null image doubles as the not-yet-drawn flag: the first call makes and fills it, later calls
// return the same one. The veil goes on after the picture and covers the same 114 rows as on the
// wood strip.
const juce::Image& KMMainFrame::getHarmonyBackground()
{
    // Drawn when a page other than HOME first shows: HOME never needs it.
    if (harmonyBackground.isNull())
    {
        harmonyBackground = juce::Image (juce::Image::ARGB, designWidth, designHeight, true);
        juce::Graphics g (harmonyBackground);
        g.drawImage (KEL_IMAGE (FOND_HARMONIE_2048X1224PX_V2),
                     juce::Rectangle<float> (0, 0, designWidth, designHeight));
        g.setColour (juce::Colour (KelColours::topBarVeil));
        g.fillRect (0, 0, designWidth, topBarHeight);
    }
    return harmonyBackground;
}

KMMainFrame::~KMMainFrame()
{
    // The controls are detached and destroyed while the frame they call back is still whole.
    // Removing a listener that was never added, as for the drone switch, has no effect. The raw
    // pointers in tabs, compactRow and the named buttons refer into topBar and must not be used
    // after the clear.
    for (auto& control : topBar)
        if (auto* button = dynamic_cast<juce::Button*> (control.get()))
            button->removeListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (control.get()))
            knob->removeListener (this);
    topBar.clear();
}

//==============================================================================
void KMMainFrame::createTopBar()
{
    // Each control is made, remembered in a raw pointer if the frame needs it later, given its
    // listener, then handed to topBar, which owns it. The save and reset rows must stay image
    // buttons, since the cast result is dereferenced at once, and logoLabel1 must stay a label,
    // since a failed reference cast throws.
    for (const auto& row : getTopBarTable())
    {
        auto control = createControl (row.control, parameterManager);
        const juce::String name (row.control.name);
        // The tab index is tested before the name because the playRec and hardware tabs share the
        // name "playerButtonMenu", and a lookup by name would confuse them.
        if (row.tabIndex >= 0)
            tabs[(size_t) row.tabIndex] = dynamic_cast<juce::Button*> (control.get());
        else if (name == "selectPresetButton")
            presetButton = dynamic_cast<juce::Button*> (control.get());
        else if (name == "midiPanicButton_red")
            panicButton = dynamic_cast<juce::Button*> (control.get());
        else if (name == "saveImgButton")
            setButtonPictures (*(saveButton = dynamic_cast<juce::ImageButton*> (control.get())),
                               KEL_IMAGE (resource_KMMainFrame_boutonSauver),
                               KEL_IMAGE (resource_KMMainFrame_boutonSauver_enfonce));
        else if (name == "resetButton")
            setButtonPictures (*(resetButton = dynamic_cast<juce::ImageButton*> (control.get())),
                               KEL_IMAGE (resource_KMMainFrame_boutonReglageInitial),
                               KEL_IMAGE (resource_KMMainFrame_boutonRafraichir_enfonce));
        else if (name == "logoLabel1")
        {
            // The wordmark is condensed to end where the name's two lines begin,
            // rather than cut short.
            auto& wordmark = dynamic_cast<juce::Label&> (*control);
            wordmark.setMinimumHorizontalScale (0.3f);
            wordmark.setBorderSize ({ 1, 2, 1, 22 });
        }
        else if (row.control.kind == ControlRow::textButton && *row.control.parameter != 0)
            droneSwitch = control.get(); // works through its binding alone

        // droneSwitch has to be set before this test, which keeps the frame from listening to it;
        // buttonClicked has no case for that button.
        if (auto* button = dynamic_cast<juce::Button*> (control.get());
            button != nullptr && control.get() != droneSwitch)
            button->addListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (control.get()))
            knob->addListener (this);
        addAndMakeVisible (*control);
        topBar.push_back (std::move (control));
    }

    // One shared group id makes the tabs exclusive: switching one on switches the others off.
    // Every entry must have been filled from the table by now.
    for (auto* tab : tabs)
        tab->setRadioGroupId (1, juce::dontSendNotification);

    // topBarControl returns the first match, and for "new button" that is the lamp, created one
    // row before the switch, so the switch is taken from its own pointer. Each other name must
    // match a table row, as showCompactRow dereferences every entry.
    for (juce::String name : compactRowNames)
        compactRow.push_back (name == "new button" ? droneSwitch : topBarControl (name));
}

juce::Component* KMMainFrame::topBarControl (const juce::String& name) const
{
    for (auto& control : topBar)
        if (control->getName() == name)
            return control.get();
    return nullptr;
}

juce::Component* KMMainFrame::getPage (int index) const
{
    switch (index)
    {
        case home: return homePage.get();
        case harmony: return harmonyPage.get();
        case effects: return effectsPage.get();
        case playRec: return playRecPage.get();
        case hardware: return hardwarePage.get();
        case fineTuning: return fineTuningPage.get();
        case midi: return midiPage.get();
        case preferences: return preferencesPage.get();
        case keyboard: return keyboardPage.get();
        default: return nullptr;
    }
}

juce::Button* KMMainFrame::getTab (int index) const
{
    return index >= 0 && index < numPages ? tabs[(size_t) index] : nullptr;
}

//==============================================================================
void KMMainFrame::setCurrentPanel (int index)
{
    if (index == currentPanel)
        return;

    // Worked out before currentPanel is overwritten, since it needs both the old page and the new
    // one.
    const bool homeChanges = index == home || currentPanel == home;

    // From HOME to effects, 0 to 2, HOME is hidden, its tab goes off and the compact row comes
    // back, then effects shows and the frame repaints for the other background. From effects to
    // midi, 2 to 6, the background stays the same and the frame asks for no repaint. An index that
    // has no page hides the old page and shows none.
    if (auto* page = getPage (currentPanel))
    {
        page->setVisible (false);
        tabs[(size_t) currentPanel]->setToggleState (false, juce::dontSendNotification);
        if (currentPanel == home)
            showCompactRow (true);
    }

    currentPanel = index;

    if (auto* page = getPage (index))
    {
        page->setVisible (true);
        tabs[(size_t) index]->setToggleState (true, juce::dontSendNotification);
        if (index == home)
            showCompactRow (false);
    }

    // The strip above the pages shows the wood on HOME only.
    if (homeChanges)
        repaint();
}

void KMMainFrame::showCompactRow (bool show)
{
    for (auto* control : compactRow)
        control->setVisible (show);
}

void KMMainFrame::showPresetSelectPanel (PresetChooserPanel::ActionType action)
{
    presetChooser->toFront (true);
    presetChooser->setVisible (true);
    presetChooser->activatePanel (action);
}

void KMMainFrame::endQuickStart()
{
    // The constructor leaves the hint hidden when NEED_INIT is set, so its visibility is decided
    // again here. Its content was made before the quick start ran and is refreshed for the same
    // reason.
    hintPanel->setVisible (hintPanel->getNeedToDisplayHint());
    hintPanel->updateHintContent();
}

void KMMainFrame::showChanterInitPanel()
{
    initChanterPanel->setVisible (true);
}

//==============================================================================
void KMMainFrame::paint (juce::Graphics& g)
{
    // Only the chosen side of the conditional is evaluated, so the second background is not built
    // while HOME shows.
    g.drawImageAt (currentPanel == home ? woodStrip : getHarmonyBackground(), 0, 0);
}

void KMMainFrame::resized()
{
    const auto& table = getTopBarTable();
    for (size_t i = 0; i < table.size() && i < topBar.size(); ++i)
        topBar[i]->setBounds (table[i].control.bounds);
}

void KMMainFrame::buttonClicked (juce::Button* button)
{
    // Tabs and the preset chooser are handled before the engine is tested, so they work without
    // one; panic, save and reset need it and do nothing when it is null. A click on the current
    // page's tab ends in setCurrentPanel's early return.
    for (int i = 0; i < numPages; ++i)
        if (button == tabs[(size_t) i])
            return setCurrentPanel (i);

    if (button == presetButton)
        showPresetSelectPanel (PresetChooserPanel::load);
    else if (engine == nullptr)
        return;
    else if (button == panicButton)
        engine->getMapper()->midiPanic();
    else if (button == saveButton)
        engine->saveCurrentPreset();
    else if (button == resetButton)
        engine->resetPreset();
}
