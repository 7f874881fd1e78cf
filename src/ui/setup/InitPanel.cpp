/*
 * Builds the first-setup page from a static table and lets the user pick a main MIDI device. The
 * constructor creates one control per row and keeps pointers to the three buttons it handles
 * itself; resized later pairs controls and rows by index. A click on a device picture changes only
 * the panel's own choice. Continue writes that choice to the common parameters, hides the page
 * and, for a chanter, has the frame show its next panel.
 */
#include "InitPanel.h"

#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "ui/main/KMMainFrame.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"

namespace
{
// Ends at x = 236, leaving a 20 pixel gap before the groups, which start at 256.
const juce::Rectangle<float> logoArea { 16, 186, 220, 220 };

// The cast gives null for a missing parameter or one of another type, and the call then does
// nothing.
void setCommonSwitch (const char* name, bool on)
{
    if (auto* p = dynamic_cast<KelBoolParameter*> (KelParameterManager::getCommonParameter (name)))
        p->setValue (on, false);
}

// One picture serves all three states and only the overlay colour differs. JUCE draws a toggled-on
// image button with its "down" image, so the last tint also marks the chosen device. The first
// flag is false so that the picture does not resize the button, whose bounds come from the table.
void setDevicePicture (juce::ImageButton& button, const juce::Image& picture, juce::uint32 hover)
{
    button.setImages (false, true, true, picture, 1.0f, juce::Colour (KelColours::none), picture, 1.0f,
                      juce::Colour (hover), picture, 1.0f, juce::Colour (KelColours::chosenPictureTint));
}
} // namespace

// Row order matters twice: later rows are drawn over earlier ones, so a group precedes its
// contents, and resized finds bounds by position. Names cannot serve for that, since "new group"
// and "new kel combo box" repeat.
const std::vector<ControlRow>& InitPanel::getControlTable()
{
    using C = ControlRow;
    using J = juce::Justification;
    constexpr bool value = true;
    // The groups are there for the layout's sake and draw nothing.
    static const std::vector<ControlRow> table {
        { "kelLabel5_Title",
          C::label,
          "Welcome/Bienvenue/Bienvenid@!",
          "",
          { 8, 8, 1008, 80 },
          0,
          55.1f,
          1,
          J::centred },
        { "kelLabel6_Title", C::label, "_a_few_steps_to_configure_kelmara", "", { 264, 88, 704, 32 }, 0, 30, 0 },
        { "new group", C::group, "group", "", { 256, 136, 360, 88 }, KelColours::none },
        { "kelLabel_Title", C::label, "_language", "LANGUAGE", { 280, 160, 144, 40 }, 0, 30, 0 },
        { "new kel combo box", C::list, "", "LANGUAGE", { 424, 161, 168, 40 } },
        { "new group", C::group, "group", "", { 624, 136, 352, 88 }, KelColours::none },
        { "backgroundPlayButton",
          C::textButton,
          "_touch_screen",
          "TOUCH_SCREEN",
          { 640, 157, 280, 48 },
          KelColours::green },
        { "backgroundPlayLed", C::lamp, "", "TOUCH_SCREEN", { 928, 165, 32, 32 } },
        { "new group", C::group, "group", "", { 256, 232, 720, 240 }, KelColours::none },
        { "kelLabel10_Title", C::label, "_select_your_main_midi_devices_types", "", { 280, 248, 616, 32 }, 0, 30, 0 },
        { "kelLabel3_Title", C::label, "_midi_chanter", "", { 328, 296, 248, 32 }, 0, 30, 0, J::centred },
        { "kelLabel4_Title", C::label, "_midi_keyboard", "", { 664, 296, 248, 32 }, 0, 30, 0, J::centred },
        { "chanterDeviceButton", C::imageButton, "", "", { 376, 328, 150, 128 } },
        { "keyboardDeviceButton", C::imageButton, "", "", { 672, 344, 230, 112 } },
        { "new group", C::group, "group", "", { 256, 480, 544, 120 }, KelColours::none },
        { "kelLabel2_Title", C::label, "_notation", "NOTATION", { 280, 496, 504, 32 }, 0, 30, 0 },
        { "new kel combo box", C::list, "", "NOTATION", { 280, 544, 191, 32 } },
        { "kelLabel7_Title", C::label, "_example", "", { 504, 544, 128, 32 }, 0, 30, 0 },
        { "kelLabel8_Title",
          C::label,
          "_midi_bb3_equiv",
          "MIDI_BB3_EQUIV",
          { 624, 544, 104, 32 },
          0,
          30,
          0,
          J::centredLeft,
          value },
        { "deletePresetButton", C::textButton, "_continue", "", { 824, 544, 136, 48 }, KelColours::orange },
    };
    return table;
}

//==============================================================================
InitPanel::InitPanel (KelParameterManager* manager, KelSource*, KMMainFrame* f)
    : frame (f), background (KelResources::FOND_BOIS_2048X1224PX_png, KelResources::FOND_BOIS_2048X1224PX_pngSize,
                             KMMainFrame::designWidth, KMMainFrame::designHeight),
      logo (KelResources::logo_transparent_png, KelResources::logo_transparent_pngSize)
{
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager);
        const juce::String name (row.name);
        // These names tie the code to the table: renaming a row there means renaming it here, as
        // the three pointers are dereferenced below. "deletePresetButton" is this page's Continue
        // button.
        if (name == "chanterDeviceButton")
            chanterButton = dynamic_cast<juce::ImageButton*> (created.get());
        else if (name == "keyboardDeviceButton")
            keyboardButton = dynamic_cast<juce::ImageButton*> (created.get());
        else if (name == "deletePresetButton")
            continueButton = dynamic_cast<juce::Button*> (created.get());
        addAndMakeVisible (*created);
        // Moving empties created, so this comes last; the vector then owns the control and the
        // button pointers merely refer to it.
        controls.push_back (std::move (created));
    }
    setDevicePicture (*chanterButton, KEL_IMAGE (controllerMidiChanter), KelColours::chanterPictureHover);
    setDevicePicture (*keyboardButton, KEL_IMAGE (controllerMidiClavier), KelColours::keyboardPictureHover);
    for (auto* b : { (juce::Button*) chanterButton, (juce::Button*) keyboardButton, continueButton })
        b->addListener (this);
    chanterButton->setToggleState (true, juce::dontSendNotification);

    // Triggers resized, which needs the controls in place: any earlier, the loop there would find
    // none and they would keep empty bounds.
    setSize (width, height);
}

InitPanel::~InitPanel()
{
    // Must precede the clear below, which destroys the buttons these pointers refer to.
    for (auto* b : { (juce::Button*) chanterButton, (juce::Button*) keyboardButton, continueButton })
        b->removeListener (this);
    controls.clear();
}

void InitPanel::paint (juce::Graphics& g)
{
    g.drawImageAt (background.get(), 0, 0);
    // Scaled to fit the square with its proportions kept, and centred in it.
    g.drawImage (logo.get(), logoArea, juce::RectanglePlacement::centred);
}

void InitPanel::resized()
{
    const auto& table = getControlTable();
    for (size_t i = 0; i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
}

// Sets both toggles from the one stored type, so choosing one picture releases the other and
// clicking the chosen one again leaves it lit. No notification is sent, as the state is already
// recorded here.
void InitPanel::choose (DeviceType type)
{
    deviceType = type;
    chanterButton->setToggleState (type == midiChanter, juce::dontSendNotification);
    keyboardButton->setToggleState (type == midiKeyboard, juce::dontSendNotification);
}

void InitPanel::buttonClicked (juce::Button* button)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (button == chanterButton)
        choose (midiChanter);
    else if (button == keyboardButton)
        choose (midiKeyboard);
    else if (button == continueButton)
    {
        setCommonSwitch ("NEED_INIT", false);
        setVisible (false);
        if (deviceType == midiChanter && frame != nullptr)
            frame->showChanterInitPanel();
        // Both switches are written, so an earlier choice does not linger: with midiKeyboard
        // chosen, MIDI_CHANTER_ON becomes false and MIDI_KEYBOARD_ON true.
        setCommonSwitch ("MIDI_CHANTER_ON", deviceType == midiChanter);
        setCommonSwitch ("MIDI_KEYBOARD_ON", deviceType == midiKeyboard);
    }
}
