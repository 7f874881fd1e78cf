// EFFECTS: the board's layout and background, its switch and lamp pairs, the
// controls each named setting shows or hides, TAP on the audio clock, the
// spreader's lock in mono, importing another preset's effects, touch mode
// and the captions.

#include "FrameFixture.h"

#include "app/KelEnumParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/Translation.h"
#include "engine/KelAudioDeviceManager.h"
#include "support/FactoryLibrary.h"
#include "support/TestAudioDeviceType.h"
#include "ui/main/StudioPanel.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelPresetLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"
#include "widgets/ListBoxClicks.h"
#include "widgets/ParameterBinding.h"
#include "widgets/ParameterChooserPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <thread>

using kel::test::FrameFixture;

namespace
{
// A preset that sets every effect to values none of the others has, the
// named lists on "Custom", and gain and valve of its own.
const juce::String wetEffects =
    "<EQ_CHANTER ACTIVE=\"1\" Gain0=\"1.5\" Gain1=\"0.5\" Gain2=\"1.8\"/>"
    "<EQ_DRONE ACTIVE=\"1\" Gain0=\"0.4\" Gain1=\"1.7\" Gain2=\"0.6\"/>"
    "<REVERB_CHANTER ACTIVE=\"1\" ROOMSIZE=\"0.33\" DRY=\"0.44\" WIDTH=\"1.2\" TYPE=\"4\"/>"
    "<REVERB_DRONE ACTIVE=\"1\" ROOMSIZE=\"0.22\" DRY=\"0.55\" WIDTH=\"0.8\" TYPE=\"4\"/>"
    "<SPREADER ACTIVE=\"1\" GAIN=\"1.45\"/>"
    "<DELAY ACTIVE=\"1\" MIX=\"33.3\" TIME=\"0.777\" FEEDBACK=\"0\" TYPE=\"4\" SYNC=\"3\" TEMPO=\"97\"/>"
    "<FLANGER ACTIVE=\"1\" MIX=\"22.2\" TIME=\"2.2\" VCOFREQ=\"0.55\" REGEN=\"66.6\" TYPE=\"4\"/>"
    "<VIBRATO ACTIVE=\"1\" TIME=\"2.5\" VCOFREQ=\"7.7\" REGEN=\"44.4\" TYPE=\"4\"/>"
    "<HUMANIZE HUMANIZEPITCH=\"12.5\" HUMANIZEVOLUME=\"23.4\" HUMANIZERATE=\"34.5\" HUMANIZEON=\"1\" HUMANIZETYPE=\"4\"/>";

// The values Wet gives, by parameter (switches as 0 and 1, lists by id).
const std::map<juce::String, double> wetValues {
    { "EQ_CHT_ON", 1 },          { "EQ_CHT_BASS", 1.5 },    { "EQ_CHT_MID", 0.5 },    { "EQ_CHT_TREB", 1.8 },
    { "EQ_DRO_ON", 1 },          { "EQ_DRO_BASS", 0.4 },    { "EQ_DRO_MID", 1.7 },    { "EQ_DRO_TREB", 0.6 },
    { "REV_CHT_ON", 1 },         { "REV_CHT_SIZE", 0.33 },  { "REV_CHT_QTY", 0.44 },  { "REV_CHT_WIDTH", 1.2 },
    { "REV_CHT_LIST", 4 },       { "REV_DRO_ON", 1 },       { "REV_DRO_SIZE", 0.22 }, { "REV_DRO_QTY", 0.55 },
    { "REV_DRO_WIDTH", 0.8 },    { "REV_DRO_LIST", 4 },     { "SPREAD_ON", 1 },       { "SPREAD_VOLUME", 1.45 },
    { "DELAY_ON", 1 },           { "DELAY_MIX", 33.3 },     { "DELAY_TIME", 0.777 },  { "DELAY_FEEDBACK", 0 },
    { "DELAY_LIST", 4 },         { "DELAY_SYNC_LIST", 3 },  { "DELAY_TEMPO", 97 },    { "FLANGER_ON", 1 },
    { "FLANGER_MIX", 22.2 },     { "FLANGER_DELAY", 2.2 },  { "FLANGER_FREQ", 0.55 }, { "FLANGER_REGEN", 66.6 },
    { "FLANGER_LIST", 4 },       { "VIBRATO_ON", 1 },       { "VIBRATO_DELAY", 2.5 }, { "VIBRATO_FREQ", 7.7 },
    { "VIBRATO_REGEN", 44.4 },   { "VIBRATO_LIST", 4 },     { "HUMANIZE_ON", 1 },     { "HUMANIZE_TONE", 12.5 },
    { "HUMANIZE_VOLUME", 23.4 }, { "HUMANIZE_RATE", 34.5 }, { "HUMANIZE_LIST", 4 },
};

// Every named list on its first named setting, the delay on "Solo".
const juce::String plainEffects =
    "<DELAY ACTIVE=\"0\" TYPE=\"1\"/><FLANGER TYPE=\"1\"/><VIBRATO TYPE=\"1\"/><HUMANIZE HUMANIZETYPE=\"1\"/>"
    "<REVERB_CHANTER TYPE=\"1\"/><REVERB_DRONE TYPE=\"1\"/>";

/** The window tests' library with a folder "Board": Plain (no effect
    elements, the delay on "Solo"), Wet (every effect its own) and Dry (no
    effect element at all). */
void writeBoardLibrary (const juce::File& root)
{
    // The frame tests' library goes down first, since the next statement overwrites kel_preset.PST
    // as a whole; in the opposite order the folder below could be lost.
    kel::test::writeFrameLibrary (root);
    using kel::test::presetText;
    // Gain and valve differ between the presets so that an unwanted copy would show: Plain has 1,
    // 0 and 0.5, Wet 0.3, 1 and 0.9. Dry passes no effect text at all.
    root.getChildFile ("kel_preset.PST")
        .replaceWithText (kel::test::presetListText (
            { { "Board",
                { presetText ("Plain", "GAIN=\"1\" VALVEON=\"0\" VALVEVOLUME=\"0.5\"", plainEffects),
                  presetText ("Wet", "GAIN=\"0.3\" VALVEON=\"1\" VALVEVOLUME=\"0.9\"", wetEffects),
                  presetText ("Dry", "GAIN=\"0.2\" VALVEON=\"1\" VALVEVOLUME=\"0.1\"") } } }));
}

/** The real frame on the real engine, showing EFFECTS. */
struct BoardFixture : FrameFixture
{
    // The library writer goes to the base class, so the presets are already chosen when the body
    // below opens the page.
    BoardFixture() : FrameFixture (writeBoardLibrary)
    {
        // The page is switched through the frame, as the program does it, and pending messages are
        // run before a test looks at a control.
        frame().setCurrentPanel (KMMainFrame::effects);
        deliver();
    }

    // The page is looked up on each call, so no stale pointer is kept. The cast result is
    // dereferenced unchecked: call this only while the frame's effects page is a StudioPanel.
    StudioPanel& page() const { return *dynamic_cast<StudioPanel*> (frame().getPage (KMMainFrame::effects)); }
    // Takes the numbers of the board table below, 1 to 88. The pointer is not checked, so a number
    // without a control must not be passed.
    juce::Component& control (int number) const { return *page().getControl (number); }
    // A cast to a reference throws std::bad_cast when the control is of another class, so a wrong
    // number ends the test instead of leading to a null pointer.
    template <typename Kind> Kind& as (int number) const { return dynamic_cast<Kind&> (control (number)); }
    // Reads the control's own visible flag, which does not depend on whether the window or a
    // parent is on screen.
    bool shows (int number) const { return control (number).isVisible(); }

    // Finds an engine parameter by name. The result is never null.
    KelParameter& parameter (const juce::String& name) const
    {
        // A misspelt or missing name throws with that name as the message, which GoogleTest prints
        // as the reason the test failed.
        auto* p = engine->getParameterManager()->getParameter (name);
        if (p == nullptr)
            throw std::runtime_error (name.toStdString());
        return *p;
    }

    /** A switch as 0 or 1, a list as its id, a number as its value. */
    double valueOf (const juce::String& name) const
    {
        // The class decides the reading: switch first, then list, and what is left must be a
        // KelDoubleParameter or the last cast throws. DELAY_FEEDBACK is a switch here, so it reads
        // 0 or 1, while DELAY_LIST on "Custom" reads 4.
        auto& p = parameter (name);
        if (auto* toggle = dynamic_cast<KelBoolParameter*> (&p))
            return toggle->getValue() ? 1 : 0;
        if (auto* list = dynamic_cast<KelEnumParameter*> (&p))
            return list->getSelectedId();
        return dynamic_cast<KelDoubleParameter&> (p).getValue();
    }

    /** The player picks an item in a list of the page. */
    void choose (int listNumber, int id)
    {
        // The notification is asynchronous, so the parameter and the page learn of the choice
        // while deliver() runs the messages. Without that call a test would read the state from
        // before the choice.
        as<juce::ComboBox> (listNumber).setSelectedId (id, juce::sendNotificationAsync);
        deliver();
    }

    /** Where a preset of the folder is in the engine's list, by name. */
    int codeOf (const juce::String& name) const
    {
        // Returns the item's id, not its position i; the two need not agree. The first item of
        // that name wins, and an unknown name throws rather than handing a made-up code to the
        // engine.
        auto& list = dynamic_cast<KelStringEnumParameter&> (parameter ("PRESET_CHOOSER_LIST"));
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemValue (i) == name)
                return list.getItemId (i);
        throw std::runtime_error (name.toStdString());
    }

    // Loads a preset by name and returns once the page has had its messages.
    void load (const juce::String& name)
    {
        // The order matters: the code is handed over, the queued change is applied, and then the
        // messages run that bring the controls up to date. Reading the page before the last step
        // would show the previous preset.
        engine->setNextPresetCode (codeOf (name), true);
        applyQueued();
        deliver();
    }

    // Runs the pending messages. Call it after a click or a parameter change and before checking
    // the page, as clicks and list choices arrive as messages.
    static void deliver() { kel::test::settle(); }
};

using Kind = StudioPanel::Control;

// The board as drawn up: number, kind, name, caption key, parameter, bounds.
struct Expected
{
    // Counts from 1, so it is both the argument of getControl() and the child index plus one.
    int number;
    // Compared with what kindOf() makes of the built control.
    Kind::Kind kind;
    // Not unique: many buttons are called "new button", so a control is told apart by its number.
    const char* name;
    // Empty for the kinds that keyOf() finds no caption key for: knobs, lists, lamps and foot
    // switches.
    const char* key;
    // Empty when the control is bound to no parameter, as with the plain captions and the two text
    // buttons.
    const char* parameter;
    // Relative to the page, whose top lies at y 114 in the frame.
    juce::Rectangle<int> bounds;
};

// Rows must stay in number order without gaps, as the layout test matches row count and child
// index against them. Two places are shared on purpose: captions 2 and 77 have the same bounds,
// and so do knobs 3 and 7, because the delay shows either its time or its tempo.
const Expected board[] {
    { 1, Kind::lamp, "new button", "", "DELAY_ON", { 480, 114, 32, 32 } },
    { 2, Kind::label, "kelLabel44_fx", "_delay_tempo", "DELAY_TEMPO", { 503, 168, 79, 24 } },
    { 3, Kind::knob, "kelSlider19_N", "", "DELAY_TIME", { 519, 188, 40, 40 } },
    { 4, Kind::label, "kelLabel34_fx", "_humanize_rate", "HUMANIZE_RATE", { 719, 168, 79, 24 } },
    { 5, Kind::label, "kelLabel35_fx", "_humanize_tone", "HUMANIZE_TONE", { 817, 168, 58, 24 } },
    { 6, Kind::lamp, "new button", "", "FLANGER_ON", { 901, 354, 32, 32 } },
    { 7, Kind::knob, "kelSlider25_N", "", "DELAY_TEMPO", { 519, 188, 40, 40 } },
    { 8, Kind::lamp, "new button", "", "REV_CHT_ON", { 326, 114, 32, 32 } },
    { 9, Kind::lamp, "ledEqChanter", "", "EQ_CHT_ON", { 175, 106, 32, 32 } },
    { 10, Kind::label, "kelLabel_fx", "_bass", "", { 120, 109, 68, 24 } },
    { 11, Kind::label, "kelLabel2_fx", "_medium", "", { 196, 109, 68, 24 } },
    { 12, Kind::label, "kelLabel3_fx", "_treble", "", { 151, 176, 80, 24 } },
    { 13, Kind::footSwitch, "new button", "", "REV_DRO_ON", { 322, 432, 40, 40 } },
    { 14, Kind::label, "kelLabel8_fx", "_rev_cht_width", "REV_CHT_WIDTH", { 351, 168, 64, 24 } },
    { 15, Kind::label, "kelLabel9_fx", "_rev_cht_size", "REV_CHT_SIZE", { 279, 168, 48, 24 } },
    { 16, Kind::knob, "kelSlider2_N", "", "EQ_DRO_MID", { 203, 307, 50, 50 } },
    { 17, Kind::knob, "kelSlider_N", "", "EQ_DRO_BASS", { 129, 307, 50, 50 } },
    { 18, Kind::knob, "kelSlider3_N", "", "EQ_DRO_TREB", { 166, 374, 50, 50 } },
    { 19, Kind::knob, "kelSlider4_N", "", "EQ_CHT_BASS", { 129, 67, 50, 50 } },
    { 20, Kind::knob, "kelSlider5_N", "", "EQ_CHT_MID", { 203, 67, 50, 50 } },
    { 21, Kind::knob, "kelSlider6_N", "", "EQ_CHT_TREB", { 166, 134, 50, 50 } },
    { 22, Kind::knob, "kelSlider7_N", "", "REV_DRO_QTY", { 317, 308, 50, 50 } },
    { 23, Kind::knob, "kelSlider8_N", "", "REV_DRO_WIDTH", { 363, 429, 36, 36 } },
    { 24, Kind::knob, "kelSlider9_N", "", "REV_DRO_SIZE", { 285, 429, 36, 36 } },
    { 25, Kind::knob, "kelSlider10_N", "", "REV_CHT_QTY", { 317, 68, 50, 50 } },
    { 26, Kind::knob, "kelSlider11_N", "", "REV_CHT_WIDTH", { 365, 189, 36, 36 } },
    { 27, Kind::knob, "kelSlider12_N", "", "REV_CHT_SIZE", { 285, 189, 36, 36 } },
    { 28, Kind::knob, "kelSlider16_N", "", "SPREAD_VOLUME", { 758, 328, 50, 50 } },
    { 29, Kind::label, "kelLabel17_rot_deg", "_drones", "", { 8, 256, 56, 224 } },
    { 30, Kind::label, "kelLabel18_fx", "_bass", "", { 120, 349, 68, 24 } },
    { 31, Kind::label, "kelLabel19_fx", "_medium", "", { 196, 349, 68, 24 } },
    { 32, Kind::label, "kelLabel20_fx", "_treble", "", { 151, 416, 80, 24 } },
    { 33, Kind::footSwitch, "new button", "", "DELAY_ON", { 476, 192, 40, 40 } },
    { 34, Kind::label, "kelLabel10_fx", "_delay_feedback", "DELAY_FEEDBACK", { 517, 96, 53, 24 } },
    { 35, Kind::knob, "kelSlider18_N", "", "DELAY_MIX", { 472, 69, 50, 50 } },
    { 36, Kind::label, "kelLabel23_fx", "_flanger_freq", "FLANGER_FREQ", { 846, 328, 48, 24 } },
    { 37, Kind::label, "new KelLabel", "_flanger_delay", "FLANGER_DELAY", { 842, 408, 79, 24 } },
    { 38, Kind::knob, "kelSlider20_N", "", "FLANGER_DELAY", { 858, 429, 40, 40 } },
    { 39, Kind::knob, "kelSlider21_N", "", "FLANGER_MIX", { 892, 308, 50, 50 } },
    { 40, Kind::knob, "kelSlider22_N", "", "FLANGER_FREQ", { 851, 348, 40, 40 } },
    { 41, Kind::label, "kelLabel26_fx", "_flanger_regen", "FLANGER_REGEN", { 919, 408, 79, 24 } },
    { 42, Kind::knob, "kelSlider23_N", "", "FLANGER_REGEN", { 937, 429, 40, 40 } },
    { 43, Kind::footSwitch, "new button", "", "VIBRATO_ON", { 631, 192, 40, 40 } },
    { 44, Kind::label, "kelLabel28_fx", "_vibrato_freq", "VIBRATO_FREQ", { 578, 168, 58, 24 } },
    { 45, Kind::knob, "kelSlider24_N", "", "VIBRATO_FREQ", { 589, 189, 40, 40 } },
    { 46, Kind::knob, "kelSlider26_N", "", "VIBRATO_DELAY", { 624, 69, 50, 48 } },
    { 47, Kind::label, "kelLabel30_fx", "_vibrato_regen", "VIBRATO_REGEN", { 663, 168, 53, 24 } },
    { 48, Kind::knob, "kelSlider27_N", "", "VIBRATO_REGEN", { 670, 189, 40, 40 } },
    { 49, Kind::footSwitch, "switchFlanger", "", "FLANGER_ON", { 897, 432, 40, 40 } },
    { 50, Kind::knob, "volumeSlider2_N", "", "GAIN", { 638, 328, 50, 50 } },
    { 51, Kind::label, "volumeLabel2_deg4", "_gain", "GAIN", { 616, 272, 88, 48 } },
    { 52, Kind::list, "secondVoiceScaleCombo", "", "REV_CHT_LIST", { 286, 146, 112, 24 } },
    { 53, Kind::list, "secondVoiceScaleCombo", "", "FLANGER_LIST", { 863, 386, 112, 24 } },
    { 54, Kind::label, "kelLabel4_fx", "_rev_dro_width", "REV_DRO_WIDTH", { 349, 408, 64, 24 } },
    { 55, Kind::label, "kelLabel32_fx", "_rev_dro_size", "REV_DRO_SIZE", { 279, 408, 48, 24 } },
    { 56, Kind::label, "kelLabel5_rot_deg", "_chanter", "", { 8, 16, 56, 224 } },
    { 57, Kind::label, "kelLabel36_fx", "_humanize_volume", "HUMANIZE_VOLUME", { 760, 134, 79, 24 } },
    { 58, Kind::knob, "kelSlider15_N", "", "HUMANIZE_VOLUME", { 782, 152, 40, 40 } },
    { 59, Kind::knob, "kelSlider14_N", "", "HUMANIZE_TONE", { 824, 189, 40, 40 } },
    { 60, Kind::knob, "kelSlider13_N", "", "HUMANIZE_RATE", { 739, 189, 40, 40 } },
    { 61, Kind::lamp, "new button", "", "HUMANIZE_ON", { 785, 79, 32, 32 } },
    { 62, Kind::label, "kelLabel37_deg2", "_humanize", "", { 736, 42, 128, 28 } },
    { 63, Kind::footSwitch, "new button", "", "HUMANIZE_ON", { 782, 192, 40, 40 } },
    { 64, Kind::footSwitch, "new button", "", "EQ_CHT_ON", { 171, 192, 40, 40 } },
    { 65, Kind::footSwitch, "new button", "", "REV_CHT_ON", { 322, 192, 40, 40 } },
    { 66, Kind::lamp, "new button", "", "SPREAD_ON", { 767, 384, 32, 32 } },
    { 67, Kind::footSwitch, "switchSpread", "", "SPREAD_ON", { 763, 432, 40, 40 } },
    { 68, Kind::footSwitch, "new button", "", "DELAY_FEEDBACK", { 537, 116, 24, 24 } },
    { 69, Kind::footSwitch, "new button", "", "VALVE_ON", { 915, 192, 40, 40 } },
    { 70, Kind::knob, "kelSlider17_N", "", "VALVE_VOLUME", { 910, 87, 50, 50 } },
    { 71, Kind::label, "kelLabel43_deg3", "_valve", "", { 888, 30, 96, 40 } },
    { 72, Kind::lamp, "new button", "", "VALVE_ON", { 919, 144, 32, 32 } },
    { 73, Kind::list, "secondVoiceScaleCombo", "", "HUMANIZE_LIST", { 742, 112, 112, 24 } },
    { 74, Kind::list, "secondVoiceScaleCombo", "", "VIBRATO_LIST", { 593, 146, 112, 24 } },
    { 75, Kind::lamp, "new button", "", "REV_DRO_ON", { 326, 354, 32, 32 } },
    { 76, Kind::list, "secondVoiceScaleCombo", "", "DELAY_LIST", { 440, 146, 112, 24 } },
    { 77, Kind::label, "kelLabel48_fx", "_delay_time", "DELAY_TIME", { 503, 168, 79, 24 } },
    { 78, Kind::footSwitch, "new button", "", "EQ_DRO_ON", { 171, 432, 40, 40 } },
    { 79, Kind::lamp, "new button", "", "EQ_DRO_ON", { 175, 346, 32, 32 } },
    { 80, Kind::label, "volumeLabel3_deg4", "_vol_max", "", { 619, 430, 88, 24 } },
    { 81, Kind::textButton, "tapButton", "TAP", "", { 426, 104, 46, 40 } },
    { 82, Kind::list, "secondVoiceScaleCombo", "", "DELAY_SYNC_LIST", { 432, 195, 48, 24 } },
    { 83, Kind::label, "kelLabel49_fx", "_delay_sync_list", "DELAY_SYNC_LIST", { 424, 168, 79, 24 } },
    { 84, Kind::lamp, "new button", "", "VIBRATO_ON", { 633, 114, 32, 32 } },
    { 85, Kind::label, "kelLabel17_rot_deg", "_mix", "", { 520, 248, 56, 232 } },
    { 86, Kind::list, "secondVoiceScaleCombo", "", "REV_DRO_LIST", { 286, 386, 112, 24 } },
    { 87, Kind::textButton, "duplicateEffectsButton", "_duplicate_effects", "", { 422, 459, 134, 39 } },
    { 88, Kind::lamp, "new button", "", "DELAY_FEEDBACK", { 523, 120, 16, 16 } },
};

/** What a built control is, by its class and pictures. */
Kind::Kind kindOf (juce::Component& c)
{
    // Each cast yields null for another class, so the checks fall through to the image buttons at
    // the end.
    if (dynamic_cast<KelLabel*> (&c) != nullptr)
        return Kind::label;
    if (dynamic_cast<KelSlider*> (&c) != nullptr)
        return Kind::knob;
    if (dynamic_cast<KelComboBox*> (&c) != nullptr)
        return Kind::list;
    if (dynamic_cast<KelTextButton*> (&c) != nullptr)
        return Kind::textButton;
    // Anything that is none of the classes above must be an image button; otherwise this cast
    // throws and the test fails there.
    auto& button = dynamic_cast<KelImageButton&> (c);
    // Lamp and foot switch share one class, so the picture for the pressed state decides.
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // they look alike, so this relies on KEL_IMAGE giving the same image each time.
    return button.getDownImage() == KEL_IMAGE (resource_StudioPanel_loupiotte_rouge) ? Kind::lamp : Kind::footSwitch;
}

// The parameter a control is bound to. Null means either that it has none or that it is of no
// class listed here; the layout test calls kindOf() first, which throws in the second case.
KelParameter* boundTo (juce::Component& c)
{
    // Each class is asked through its own getParameter(), so a new kind of control needs a branch
    // here as well as in kindOf().
    if (auto* label = dynamic_cast<KelLabel*> (&c))
        return label->getParameter();
    if (auto* knob = dynamic_cast<KelSlider*> (&c))
        return knob->getParameter();
    if (auto* list = dynamic_cast<KelComboBox*> (&c))
        return list->getParameter();
    if (auto* button = dynamic_cast<KelTextButton*> (&c))
        return button->getParameter();
    if (auto* button = dynamic_cast<KelImageButton*> (&c))
        return button->getParameter();
    return nullptr;
}

// The caption key of a label or text button, and an empty string for other controls, which matches
// the empty keys in the table.
juce::String keyOf (juce::Component& c)
{
    if (auto* label = dynamic_cast<KelLabel*> (&c))
        return label->getTextKey();
    if (auto* button = dynamic_cast<KelTextButton*> (&c))
        return button->getTextKey();
    return {};
}

// The eleven pedals' switch and lamp, each pair on one switch.
struct Pair
{
    // The switch parameter that both buttons are bound to.
    const char* parameter;
    // Numbers in the board table.
    int footSwitch, lamp;
};

// Eleven rows of two cover all 22 image buttons of the board. The delay's feedback counts as a
// pair of its own, with a smaller switch and lamp.
const Pair pairs[] {
    { "EQ_CHT_ON", 64, 9 }, { "EQ_DRO_ON", 78, 79 },      { "REV_CHT_ON", 65, 8 },  { "REV_DRO_ON", 13, 75 },
    { "DELAY_ON", 33, 1 },  { "DELAY_FEEDBACK", 68, 88 }, { "VIBRATO_ON", 43, 84 }, { "HUMANIZE_ON", 63, 61 },
    { "VALVE_ON", 69, 72 }, { "SPREAD_ON", 67, 66 },      { "FLANGER_ON", 49, 6 },
};
} // namespace

//==============================================================================
TEST (StudioPanel, ItsControlsAreLaidOutAsDrawnUpAndEveryBindingResolves)
{
    // The list of unresolved names outlives a single frame, so it is emptied before the fixture
    // builds the page. Done afterwards, it would wipe out the very names this test looks for.
    ParameterBinding::clearUnresolvedNames();
    BoardFixture f;
    auto& page = f.page();
    // The page covers y 114 to 615 of the frame over its full width of 1024.
    EXPECT_EQ (page.getBounds(), juce::Rectangle<int> (0, 114, 1024, 502));
    // These two are assertions because the loop below dereferences control(n) for each row. The
    // second also catches a child component that is not among the numbered controls.
    ASSERT_EQ (page.getControls().size(), std::size (board));
    ASSERT_EQ (page.getNumChildComponents(), (int) std::size (board));

    // Kept as a lambda because the same comparison runs twice, before and after the page is
    // resized.
    const auto check = [&] {
        for (const auto& e : board)
        {
            // The trace carries number, name and parameter, since the name alone would often be
            // just "new button".
            SCOPED_TRACE (juce::String ("control ") + juce::String (e.number) + " " + e.name + " " + e.parameter);
            auto& c = f.control (e.number);
            EXPECT_EQ (page.getChildComponent (e.number - 1), &c); // stacking order
            EXPECT_EQ (kindOf (c), e.kind);
            EXPECT_EQ (c.getName(), e.name);
            EXPECT_EQ (keyOf (c), e.key);
            EXPECT_EQ (c.getBounds(), e.bounds);
            // An unbound control is turned into an empty name, so it can be compared with the
            // empty entry in the table.
            auto* bound = boundTo (c);
            EXPECT_EQ (bound != nullptr ? bound->getName() : juce::String(), e.parameter);
        }
    };
    check();

    // Whatever the page's own size, the controls keep their places.
    page.setSize (700, 300);
    check();
    // Back to the real size, so that the remaining checks run on the page as the player sees it.
    page.setSize (StudioPanel::width, StudioPanel::height);

    // Every list shows nothing for no choice and says so when empty; knobs
    // are rotary without a text box.
    for (const auto& e : board)
        if (e.kind == Kind::list)
        {
            // Read through the JUCE base class, as these texts and settings belong to
            // juce::ComboBox itself.
            auto& list = f.as<juce::ComboBox> (e.number);
            EXPECT_EQ (list.getTextWhenNothingSelected(), "");
            EXPECT_EQ (list.getTextWhenNoChoicesAvailable(), "(no choices)");
            EXPECT_FALSE (list.isTextEditable());
        }
        else if (e.kind == Kind::knob)
        {
            auto& knob = f.as<juce::Slider> (e.number);
            EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalDrag);
            EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
        }

    // Checked last, when the whole page has been built and its bindings looked up. On failure the
    // message lists the names that found no parameter.
    EXPECT_TRUE (ParameterBinding::getUnresolvedNames().isEmpty())
        << ParameterBinding::getUnresolvedNames().joinIntoString (", ");
}

TEST (StudioPanel, TheBackgroundHoldsThePanelsThePedalsAndThePaleDrones)
{
    // The first part reads alpha at single points; the later part redraws a piece of the board and
    // compares it pixel by pixel.
    BoardFixture f;
    const auto& bg = f.page().getBackground();
    // The picture is 61 rows taller than the page's 502, so its lowest rows lie beyond the page's
    // edge.
    ASSERT_EQ (bg.getBounds(), juce::Rectangle<int> (0, 0, 1024, 563));
    // An alpha channel is needed, as the checks below tell panel, band and bare ground apart by
    // alpha alone.
    ASSERT_TRUE (bg.getFormat() == juce::Image::ARGB);

    // A panel is one fill of 51000000; a title band two, so it is darker.
    const auto panel = juce::Colour (0x51000000);
    // Overlaying combines the alphas: 81 under 90 leaves about 255 - 174 * 165 / 255, roughly 143.
    const auto band = panel.overlaidWith (juce::Colour (0x5a000000));
    struct Point
    {
        const char* what;
        int x, y;
        juce::Colour colour;
    };
    // The points keep clear of the pedals, so they show the bare fills. The last two lie outside
    // the panels and must be fully transparent.
    for (const auto& p : { Point { "chanter panel", 90, 20, panel }, Point { "drones panel", 75, 470, panel },
                           Point { "mix panel", 590, 258, panel }, Point { "chanter band", 20, 20, band },
                           Point { "drones band", 12, 480, band }, Point { "mix band", 525, 258, band },
                           Point { "beside the panels", 1015, 300, juce::Colour (0x00000000) },
                           Point { "below the panels", 460, 490, juce::Colour (0x00000000) } })
    {
        SCOPED_TRACE (p.what);
        const auto c = bg.getPixelAt (p.x, p.y);
        // One step of tolerance allows for rounding when the fills are blended.
        EXPECT_NEAR (c.getAlpha(), p.colour.getAlpha(), 1);
        // With alpha 0 the colour channels mean nothing, so black is asked for only where
        // something was painted.
        if (p.colour.getAlpha() != 0)
        {
            EXPECT_EQ (c.getRed() + c.getGreen() + c.getBlue(), 0);
        }
    }
    // Guards the reference colours themselves: were both equal, the points above could not tell a
    // band from a panel.
    EXPECT_GT (band.getAlpha(), panel.getAlpha());

    // Where a picture is opaque: the chanter's at full opacity, the drone's at 70 %.
    const auto paleOverBand = band.overlaidWith (juce::Colours::black.withAlpha (0.7f));
    // An opaque picture at full opacity hides the band entirely, hence exactly 255.
    EXPECT_EQ (bg.getPixelAt (60, 125).getAlpha(), 255); // chanter, chanter band
    // At 70 % the band still shows through: about 255 - 112 * 0.3, roughly 222. A drone drawn at
    // full opacity would give 255 and fail. The tolerance is 2, as more than one blend is rounded
    // here.
    EXPECT_NEAR (bg.getPixelAt (60, 278 + 150).getAlpha(), paleOverBand.getAlpha(), 2); // drone, drones band
    EXPECT_NEAR (bg.getPixelAt (572, 360 + 55).getAlpha(), paleOverBand.getAlpha(), 2); // drone, mix band

    // The drone EQ stretched whole over its rectangle, and the gain pedal's
    // lit lamp stretched over its own, as the board alone would draw them.
    juce::Image expected (juce::Image::ARGB, 1024, 563, true);
    {
        // The Graphics object has a block of its own, so drawing is finished before any pixel is
        // read back.
        juce::Graphics g (expected);
        // Panels first and pictures on top, since the translucent edges of the pictures blend with
        // what lies beneath. The title bands are left out, as the areas compared below do not
        // touch them.
        g.setColour (panel);
        g.fillRect (8, 254, 424, 230);
        g.fillRect (520, 254, 480, 230);
        // JUCE draws images with the opacity of the current colour. With the panel colour still
        // set, the pictures would come out at about a third of their strength.
        g.setColour (juce::Colours::black);
        // Covers x 102 to 277 and y 248 to 495, whatever the picture's own proportions.
        g.drawImage (KEL_IMAGE (resource_StudioPanel_pedale_eq), { 102.0f, 248.0f, 176.0f, 248.0f },
                     juce::RectanglePlacement::stretchToFit);
        // The centre of this square is (660, 400), the middle of the circle compared below.
        g.drawImage (KEL_IMAGE (resource_StudioPanel_loupiotte_rouge), { 636.0f, 376.0f, 48.0f, 48.0f },
                     juce::RectanglePlacement::stretchToFit);
    }
    // Counts the compared pixels, so that the check at the end can tell whether the loops did
    // their work.
    int compared = 0;
    // Starts ten rows below the picture's top edge and goes on past its bottom, so the rows down
    // to the end must match as bare ground too.
    for (int y = 258; y < 563; ++y)
        for (int x = 102; x < 251; ++x) // the chanter EQ and the drone reverb cover the rest
        {
            // An assertion, so that the first wrong pixel ends the test instead of filling the log
            // with thousands of them.
            ASSERT_EQ (bg.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
            ++compared;
        }
    // Takes only pixels whose centre lies within 13 of (660, 400). Pixel (660, 400) gives 0.25 +
    // 0.25 and is compared; the corner (646, 386) gives 13.5 squared twice, 364.5 against 169, and
    // is skipped.
    for (int y = 386; y < 414; ++y)
        for (int x = 646; x < 674; ++x)
            if (juce::square (x + 0.5 - 660) + juce::square (y + 0.5 - 400)
                < juce::square (13.0)) // the pedal's window onto the lamp
            {
                ASSERT_EQ (bg.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;
            }
    // The loop covers 305 rows of 149 pixels, 45445 in all; a much smaller number would mean its
    // bounds had been cut down.
    EXPECT_GT (compared, 30000);

    // The page paints that picture and nothing else.
    const auto shot = f.page().createComponentSnapshot ({ 0, 0, 1024, 502 }, false, 1.0f);
    // The point lies in the chanter's title band. A further fill under the picture, or the picture
    // painted twice, would change its alpha. It is also inside the bounds of caption 56, which the
    // snapshot includes, so it has to be a spot the lettering leaves free.
    EXPECT_EQ (shot.getPixelAt (20, 20), bg.getPixelAt (20, 20));
}

TEST (StudioPanel, EachSwitchAndLampShowItsPedalsStateAndEitherFlipsIt)
{
    BoardFixture f;
    // Fetched once and compared below by identity, which again needs KEL_IMAGE to give the same
    // image each time.
    const auto switchDown = KEL_IMAGE (resource_StudioPanel_switch_on),
               switchUp = KEL_IMAGE (resource_StudioPanel_switch_off);
    const auto lampLit = KEL_IMAGE (resource_StudioPanel_loupiotte_rouge),
               lampOff = KEL_IMAGE (resource_StudioPanel_light_off);
    // Checked up front because this pair then runs through the loop the other way round, off first
    // and on again.
    EXPECT_EQ (f.valueOf ("DELAY_FEEDBACK"), 1); // on by default

    // An image button draws its down picture exactly while it is toggled on.
    const auto expectShows = [&] (const Pair& p, bool on) {
        // Both buttons are checked together: a click on one must also bring the other into line
        // through their shared parameter.
        auto& sw = f.as<KelImageButton> (p.footSwitch);
        auto& lamp = f.as<KelImageButton> (p.lamp);
        EXPECT_EQ (sw.getToggleState(), on);
        EXPECT_EQ (lamp.getToggleState(), on);
        // The normal and the mouse-over picture are the same, so hovering does not look like a
        // change of state.
        EXPECT_TRUE (sw.getNormalImage() == switchUp && sw.getOverImage() == switchUp
                     && sw.getDownImage() == switchDown);
        EXPECT_TRUE (lamp.getNormalImage() == lampOff && lamp.getOverImage() == lampOff
                     && lamp.getDownImage() == lampLit);
    };
    // The foot switch flips the parameter and the lamp flips it back, so each round leaves the
    // board as it found it. The spreader's pair takes part too, which needs the output type that
    // does not lock it.
    for (const auto& p : pairs)
    {
        SCOPED_TRACE (p.parameter);
        // Read, not assumed, since the pairs do not all start in the same state.
        const bool before = f.valueOf (p.parameter) != 0;
        expectShows (p, before);

        // triggerClick() only posts the click, so nothing has changed until deliver() has run.
        f.as<juce::Button> (p.footSwitch).triggerClick();
        f.deliver();
        EXPECT_EQ (f.valueOf (p.parameter) != 0, ! before);
        expectShows (p, ! before);

        f.as<juce::Button> (p.lamp).triggerClick();
        f.deliver();
        EXPECT_EQ (f.valueOf (p.parameter) != 0, before);
        expectShows (p, before);
    }

    // Captions only, never a value, whatever the pedals hold.
    for (const auto& e : board)
        if (e.kind == Kind::label)
        {
            SCOPED_TRACE (e.number);
            // Many captions are bound to a parameter, yet after all the clicks the text must still
            // be the translation of the key.
            EXPECT_EQ (f.as<KelLabel> (e.number).getText(), Translation::translate (e.key));
        }
}

TEST (StudioPanel, EachNamedSettingHidesItsDetailControlsAndCustomShowsThem)
{
    // One fixture serves all pedals, so the settings left by one pedal are still in force when the
    // next is tried.
    BoardFixture f;
    struct Pedal
    {
        // Used in messages, and also to recognise the delay, whose "Custom" is tried with each
        // TEMPO SYNC setting.
        const char* what;
        // The number of the pedal's list in the board table.
        int list;
        std::vector<int> items; // in the list's order
        std::vector<int> details; // shown with "Custom" only
        std::vector<int> knobs; // the detail knobs among them
    };
    // "Custom" has id 4 in each list and stands last; the chanter reverb has a further setting, id
    // 5, just before it. The delay's time and tempo controls are missing from its details, since
    // they also depend on TEMPO SYNC, and it has no knobs to compare.
    const Pedal pedals[] {
        { "chanter reverb", 52, { 1, 2, 3, 5, 4 }, { 15, 27, 14, 26 }, { 27, 26 } },
        { "drone reverb", 86, { 1, 2, 3, 4 }, { 55, 24, 54, 23 }, { 24, 23 } },
        { "flanger", 53, { 1, 2, 3, 4 }, { 36, 40, 37, 38, 41, 42 }, { 40, 38, 42 } },
        { "vibrato", 74, { 1, 2, 3, 4 }, { 44, 45, 47, 48 }, { 45, 48 } },
        { "humanize", 73, { 1, 2, 3, 4 }, { 57, 58, 4, 60, 5, 59 }, { 58, 60, 59 } },
        { "delay", 76, { 1, 4 }, { 81, 34, 68, 88, 83, 82 }, {} },
    };
    // Caption and knob together, as the two are shown or hidden as one.
    const std::set<int> timePair { 77, 3 }, tempoPair { 2, 7 };
    // Collects the 34 controls that may ever hide: 4 from the two pairs and 30 details. The other
    // 54 must be visible throughout.
    std::set<int> mayHide (timePair.begin(), timePair.end());
    mayHide.insert (tempoPair.begin(), tempoPair.end());
    for (const auto& p : pedals)
        mayHide.insert (p.details.begin(), p.details.end());

    for (const auto& p : pedals)
    {
        // The list offers its items in that order.
        auto& list = f.as<juce::ComboBox> (p.list);
        // Ids are collected by position, so a wrong order fails as well as a wrong set.
        std::vector<int> ids;
        for (int i = 0; i < list.getNumItems(); ++i)
            ids.push_back (list.getItemId (i));
        EXPECT_EQ (ids, p.items) << p.what;

        // The inner loop runs once with 0, meaning that TEMPO SYNC is left alone, except for the
        // delay on "Custom", which is tried with ids 1 to 5.
        for (const int item : p.items)
            for (const int sync : (juce::String (p.what) == "delay" && item == 4 ? std::vector<int> { 1, 2, 3, 4, 5 }
                                                                                 : std::vector<int> { 0 }))
            {
                SCOPED_TRACE (juce::String (p.what) + " item " + juce::String (item) + " sync " + juce::String (sync));
                // The pedal's list first, then TEMPO SYNC, so that the choice of 82 is made with
                // the delay already on "Custom".
                f.choose (p.list, item);
                if (sync != 0)
                    f.choose (82, sync);
                // An assertion, since expectations worked out from a setting that was not taken
                // would mean nothing.
                ASSERT_EQ (list.getSelectedId(), item);

                // Worked out afresh for each step from the rules alone, never from what the page
                // shows.
                std::set<int> hidden;
                // The pedal under test follows the item just chosen.
                if (item != 4)
                    hidden.insert (p.details.begin(), p.details.end());
                // The delay shows one of its time and tempo pairs, and only with "Custom".
                const bool delayCustom = f.valueOf ("DELAY_LIST") == 4, free = f.valueOf ("DELAY_SYNC_LIST") == 1;
                // With "Custom" and sync 1 the time pair 77 and 3 shows and the tempo pair hides;
                // with sync 3 it is the other way round; on "Solo" both conditions fail and all
                // four controls hide.
                if (! (delayCustom && free))
                    hidden.insert (timePair.begin(), timePair.end());
                if (! (delayCustom && ! free))
                    hidden.insert (tempoPair.begin(), tempoPair.end());
                // The other pedals are judged by the setting they hold now: those already tried
                // were left on "Custom", the later ones are still as the fixture made them. The
                // pedal under test is skipped, as its item was dealt with above.
                for (const auto& other : pedals)
                    if (&other != &p && f.as<juce::ComboBox> (other.list).getSelectedId() != 4)
                        hidden.insert (other.details.begin(), other.details.end());

                // The whole board is checked, so a list that hides a neighbouring pedal's control
                // is caught too.
                for (const auto& e : board)
                {
                    if (mayHide.count (e.number) == 0)
                        EXPECT_TRUE (f.shows (e.number)) << e.number << " always shows";
                    else
                        EXPECT_EQ (f.shows (e.number), hidden.count (e.number) == 0) << "control " << e.number;
                }
            }

        // A named item's fixed values wait in the hidden knobs for "Custom".
        if (! p.knobs.empty())
        {
            SCOPED_TRACE (p.what);
            // The first item is a named setting in each of these pedals, so its detail knobs are
            // hidden while their parameters are read.
            f.choose (p.list, p.items.front());
            std::vector<double> fixed;
            // Read from the parameter behind the knob, as the knob itself is hidden at this point.
            for (int k : p.knobs)
                fixed.push_back (
                    dynamic_cast<KelNumericalParameter*> (f.as<KelSlider> (k).getParameter())->getMmiValue());
            // Going to "Custom" must take over the fixed values and not bring back older ones.
            f.choose (p.list, 4);
            for (size_t i = 0; i < p.knobs.size(); ++i)
            {
                auto& knob = f.as<KelSlider> (p.knobs[i]);
                EXPECT_TRUE (knob.isVisible());
                // Matches by position: fixed[i] was taken from the knob at p.knobs[i].
                EXPECT_DOUBLE_EQ (knob.getValue(), fixed[i]) << p.knobs[i];
            }
        }
    }
}

TEST (StudioPanel, TapFollowsTheDelaysListWhateverChangesIt)
{
    BoardFixture f;
    auto& delayList = dynamic_cast<KelEnumParameter&> (f.parameter ("DELAY_LIST"));
    // Asks the page anew on each call, so the same lambda can also serve as the condition to wait
    // for below.
    const auto tapShows = [&] { return f.page().getTapButton().isVisible(); };

    f.choose (76, 4);
    EXPECT_TRUE (tapShows());
    f.choose (76, 1); // the page's own list
    EXPECT_FALSE (tapShows());
    f.choose (76, 4);
    f.choose (82, 3); // TEMPO SYNC has no say
    EXPECT_TRUE (tapShows());

    f.load ("Plain"); // a preset with the delay on "Solo"
    // Makes sure the parameter itself has moved, so that a hidden TAP is due to the preset.
    EXPECT_EQ (delayList.getSelectedId(), 1);
    EXPECT_FALSE (tapShows());
    f.load ("Wet");
    EXPECT_TRUE (tapShows());

    // As a MIDI controller would, from another thread: the button follows at the next broadcast.
    std::thread ([&] { delayList.setSelectedId (1, false); }).join();
    // The thread has been joined, so the value is already set; what is waited for is the page
    // hearing of it on the message thread. Waiting for the condition avoids a fixed delay that may
    // be too short.
    EXPECT_TRUE (kel::test::pumpUntil ([&] { return ! tapShows(); }));
    std::thread ([&] { delayList.setSelectedId (4, false); }).join();
    EXPECT_TRUE (kel::test::pumpUntil (tapShows));
}

namespace
{
/** The engine played by a test device through the device manager: blocks
    run only when pumped, a fixed size each, so taps fall on whole blocks. */
struct PumpedDevice
{
    // At 44100 samples a second one block lasts about 11.6 ms, which is the resolution of the
    // taps.
    static constexpr int blockSize = 512;

    // Takes the engine by reference and does not own it; the engine must outlive this object.
    explicit PumpedDevice (KelSource& engine)
    {
        // The device is described before the manager is created, as the settings below are what
        // the manager starts from.
        system->devices.push_back ({});
        system->devices.back().name = "Board";
        system->devices.back().defaultSampleRate = 44100.0;
        system->devices.back().defaultBufferSize = blockSize;
        // The system's own devices are left out, so the test does not depend on the sound hardware
        // of the machine.
        KelAudioDeviceManager::offerSystemDeviceTypes = false;
        KelAudioDeviceManager::extraDeviceTypes.push_back (kel::test::TestAudioDeviceType::factory (system));
        KelAudioDeviceManager::create();
        // Last, because the manager must exist before it can be given something to play.
        KelAudioDeviceManager::setKelSource (&engine);
    }

    // Undoes the constructor: the engine is detached before the manager goes, and the static
    // settings are put back so that later tests find them as usual.
    ~PumpedDevice()
    {
        KelAudioDeviceManager::setKelSource (nullptr);
        KelAudioDeviceManager::destroy();
        KelAudioDeviceManager::extraDeviceTypes.clear();
        KelAudioDeviceManager::offerSystemDeviceTypes = true;
    }

    // Uses the rate the device really plays at. Call it only once system->playing is set, which
    // the test asserts first.
    double blockSeconds() const { return blockSize / system->playing->getCurrentSampleRate(); }

    // Runs whole blocks one after another. A failed assertion returns from this function alone,
    // not from the calling test.
    void pump (int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            ASSERT_TRUE (system->pump (blockSize));
            // Counted only after the block has run, so the tap clock never gets ahead of the
            // audio.
            ++pumped;
        }
    }

    // Blocks played so far; the test's tap clock is computed from it.
    int pumped = 0;

    // Shared with the device type made by the factory. As a member initialiser it is ready before
    // the constructor's body fills in the device.
    std::shared_ptr<kel::test::TestAudioSystem> system = std::make_shared<kel::test::TestAudioSystem>();
};
} // namespace

TEST (StudioPanel, TapSetsTheDelayFromTheMeanIntervalOnTheAudioClock)
{
    BoardFixture f;
    // Declared after the fixture and so destroyed before it: the device lets go of the engine
    // while the engine still exists.
    PumpedDevice device (*f.engine);
    // The next line reads the sample rate through this pointer.
    ASSERT_NE (device.system->playing, nullptr);
    // 512 / 44100 s, about 0.01161 s.
    const double block = device.blockSeconds();
    // Taps are stamped on a clock the pumped blocks drive, never the wall clock.
    f.engine->setTapClock ([&] { return device.pumped * block * 1000.0; });

    // Taps, each after that many blocks; the block after a tap takes it (and
    // counts towards the next interval) unless the next tap comes first. What
    // the delay reads after each, as a mean interval in blocks (0: unchanged).
    struct Tap
    {
        // The block that follows the previous tap is not included here: 42 blocks before the tap
        // and that one make an interval of 43.
        int blocksBefore;
        // 43 blocks are 0.4992 s, which gives a delay time of 0.499 s or a tempo of 120.
        double meanBlocks;
        // When false, the clock stands still until the next tap's own blocks, so with 0 blocks
        // before it two taps fall on the same instant.
        bool blockAfter = true;
    };
    // Intervals of 43 and 86 blocks average 64.5, or 0.749 s. A gap of 179 + 1 blocks, about 2.09
    // s, ends the series: that tap changes nothing, and the next one, 60 blocks later, counts from
    // it alone and gives 0.697 s.
    const struct
    {
        const char* what;
        // The id chosen in list 82: 1 makes the taps set the time, the others here make them set
        // the tempo.
        int sync;
        std::vector<Tap> taps;
    } cases[] {
        { "half a second apart", 1, { { 0, 0 }, { 42, 43 }, { 42, 43 }, { 42, 43 } } },
        { "half a second, then a second", 1, { { 0, 0 }, { 42, 43 }, { 85, 64.5 } } },
        { "a pause ends the series", 1, { { 0, 0 }, { 42, 43 }, { 179, 0 }, { 59, 60 } } },
        { "pauses only", 1, { { 0, 0 }, { 179, 0 }, { 199, 0 } } },
        { "no block between taps", 1, { { 0, 0, false }, { 0, 0, false }, { 0, 0 } } },
        { "in tempo, no block between taps", 2, { { 0, 0, false }, { 0, 0 } } },
        { "a quarter note, in tempo", 4, { { 0, 0 }, { 42, 43 }, { 42, 43 } } },
    };
    // Both are kept at hand, as each tap must move at most one of them.
    auto& time = dynamic_cast<KelDoubleParameter&> (f.parameter ("DELAY_TIME"));
    auto& tempo = dynamic_cast<KelDoubleParameter&> (f.parameter ("DELAY_TEMPO"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // "Custom" first, since TAP is hidden with the delay's other setting.
        f.choose (76, 4);
        f.choose (82, c.sync);
        // Two values that none of the cases produces, so a parameter that was not meant to change
        // can be recognised.
        time.setValue (1.234, false);
        tempo.setValue (77, false);
        // 200 blocks are about 2.3 s, more than the 180 that end a series in the cases above, so
        // no tap of the previous case is averaged in.
        device.pump (200); // any earlier series is over
        f.deliver();
        // Knob 3 shows the time and knob 7 the tempo; they share one place, and TEMPO SYNC decides
        // which is visible.
        auto& shown = f.as<KelSlider> (c.sync == 1 ? 3 : 7);
        ASSERT_TRUE (shown.isVisible());

        // The expected values start from what is set now and are replaced only by a tap that ought
        // to change them.
        double lastTime = time.getValue(), lastTempo = tempo.getValue();
        for (size_t i = 0; i < c.taps.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& t = c.taps[i];
            // Moves the clock up to the moment of the tap.
            device.pump (t.blocksBefore);
            f.page().getTapButton().triggerClick();
            // The click is handled here, before the next block is pumped. The clock stands still
            // meanwhile, so the time taken by the machine has no influence.
            f.deliver();
            // The engine takes up a tap while it plays a block, so without this one the new value
            // would not be there yet.
            if (t.blockAfter)
                device.pump (1);
            // A second time, so that the page can show what the block has just changed.
            f.deliver();
            // For 0 the last values stand, which covers the first tap of a series and the tap
            // after a pause.
            if (t.meanBlocks > 0)
            {
                const double mean = t.meanBlocks * block;
                // The time is rounded to a thousandth of a second, the tempo to whole beats a
                // minute: 60 / 0.4992 is 120.2 and becomes 120. The fraction chosen in TEMPO SYNC
                // does not enter into it.
                if (c.sync == 1)
                    lastTime = std::round (mean * 1000.0) / 1000.0;
                else
                    lastTempo = std::round (60.0 / mean);
            }
            // Both are compared after each tap, so a tap that sets the wrong one of the two fails
            // as well.
            EXPECT_NEAR (time.getValue(), lastTime, 1e-9);
            EXPECT_NEAR (tempo.getValue(), lastTempo, 1e-9);
            // Matters for taps on the same instant: a mean of 0 would make the time 0 and 60 /
            // mean infinite.
            EXPECT_GT (time.getValue(), 0.0);
            EXPECT_TRUE (std::isfinite (tempo.getValue()));
            // The visible knob must agree with the parameter it stands for.
            EXPECT_DOUBLE_EQ (shown.getValue(), (c.sync == 1 ? time : tempo).getMmiValue());
        }
    }
    // Half a second in tempo is 120 beats a minute.
    EXPECT_DOUBLE_EQ (tempo.getValue(), 120.0); // the quarter notes: half a second is 120 a minute
}

TEST (StudioPanel, InMonoOrSplitOutputTheSpreaderStaysOffAndIgnoresClicks)
{
    BoardFixture f;
    // A common parameter, fetched without going through the fixture's engine. Id 1 is stereo; 2
    // and 3 are the two types that lock the spreader.
    auto& mode = *dynamic_cast<KelEnumParameter*> (KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE"));
    auto& sw = f.as<KelImageButton> (67);
    auto& lamp = f.as<KelImageButton> (66);
    auto& knob = f.as<KelSlider> (28);
    for (const int locked : { 2, 3 })
    {
        SCOPED_TRACE (locked);
        // Each round starts in stereo with the spreader on, so that the lock has something to
        // switch off.
        mode.setSelectedId (1, false);
        f.deliver();
        // A click toggles, so it is given only when the spreader is off; otherwise it would switch
        // it off.
        if (f.valueOf ("SPREAD_ON") == 0)
            sw.triggerClick();
        f.deliver();
        // Without this, the zeros expected below could simply be the state from before.
        ASSERT_EQ (f.valueOf ("SPREAD_ON"), 1);

        mode.setSelectedId (locked, false);
        f.deliver();
        // Switch and lamp are separate buttons, so the lock is tried on each of them.
        for (auto* b : { &sw, &lamp })
        {
            EXPECT_FALSE (b->getToggleState());
            EXPECT_FALSE (b->isEnabled());
            // JUCE ignores a triggered click on a disabled button; the parameter is read
            // afterwards to show that nothing got through.
            b->triggerClick();
            f.deliver();
            EXPECT_EQ (f.valueOf ("SPREAD_ON"), 0);
        }
        // The lock concerns the two buttons, not the volume knob, which can still be set.
        EXPECT_TRUE (knob.isEnabled());
        EXPECT_TRUE (knob.isVisible());

        // A preset load or an import keeps the lock, though both ask for the spreader.
        f.load ("Wet");
        // Calls the engine directly instead of going through the preset chooser, to try the import
        // by itself.
        f.engine->duplicateEffects (f.codeOf ("Wet"));
        f.deliver();
        EXPECT_EQ (f.valueOf ("SPREAD_ON"), 0);
        EXPECT_FALSE (sw.isEnabled());
        EXPECT_FALSE (lamp.getToggleState());

        mode.setSelectedId (1, false);
        f.deliver();
        EXPECT_TRUE (sw.isEnabled());
        EXPECT_TRUE (lamp.isEnabled());
        EXPECT_EQ (f.valueOf ("SPREAD_ON"), 0); // back in stereo, still off
        // This time the lamp is clicked and the switch is looked at, so the unlocked pair is shown
        // to work together again.
        lamp.triggerClick();
        f.deliver();
        EXPECT_EQ (f.valueOf ("SPREAD_ON"), 1);
        EXPECT_TRUE (sw.getToggleState());
    }
}

TEST (StudioPanel, ImportEffectsCopiesEveryEffectOfTheChosenPresetOnly)
{
    // The ways to leave the chooser once a row has been clicked. A double click needs no button
    // afterwards.
    enum How
    {
        ok,
        doubleClick,
        cancel
    };
    const struct
    {
        const char* what;
        // The preset clicked in the chooser, not the one loaded, which is Plain in each case.
        const char* preset;
        How how;
        // False for a cancelled choice and also for a preset without effect elements, where even
        // OK must leave the effects as they are.
        bool copies;
    } cases[] {
        { "OK", "Wet", ok, true },
        { "double click", "Wet", doubleClick, true },
        { "cancel", "Wet", cancel, false },
        { "a preset without effects", "Dry", ok, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new fixture for each case, so that an import does not carry over into the next.
        BoardFixture f;
        f.load ("Plain");
        // Keeps the values from before, which the two cases without a copy are compared with.
        std::map<juce::String, double> before;
        for (const auto& [name, value] : wetValues)
        {
            before[name] = f.valueOf (name);
            // If Plain already held one of Wet's values, the comparison after the import could not
            // tell a copy from no change.
            ASSERT_NE (before[name], value) << name << ": the fixture must change every effect";
        }
        // Gain and valve are not part of an import. Plain and Wet differ in all three, so a copy
        // by mistake would show.
        const double gain = f.valueOf ("GAIN"), valveOn = f.valueOf ("VALVE_ON"),
                     valveVolume = f.valueOf ("VALVE_VOLUME");
        // Plain has the delay on "Solo", so TAP can appear only as a result of the import.
        ASSERT_FALSE (f.page().getTapButton().isVisible());

        f.page().getImportButton().triggerClick();
        f.deliver();
        auto& chooser = f.frame().getPresetChooser();
        ASSERT_TRUE (chooser.isVisible());
        // The chooser must have been opened for copying effects, with no row marked or selected in
        // advance.
        EXPECT_EQ (chooser.getAction(), PresetChooserPanel::copyEffects);
        EXPECT_EQ (chooser.getPresetList().getMarkedIndex(), -1);
        EXPECT_EQ (chooser.getPresetList().getListBox().getNumSelectedRows(), 0);

        auto& presets = dynamic_cast<KelEnumParameter&> (f.parameter ("PRESET_CHOOSER_LIST"));
        // The row is found by comparing ids. It cannot stay -1 unnoticed, as codeOf() throws for a
        // missing name.
        int row = -1;
        for (int i = 0; i < presets.getNumItems(); ++i)
            if (presets.getItemId (i) == f.codeOf (c.preset))
                row = i;
        auto& rows = chooser.getPresetList().getListBox();
        // The last argument makes it a double click; it is asserted because without a row clicked
        // the rest would prove nothing.
        ASSERT_TRUE (kel::test::clickRow (rows, row, c.how == doubleClick));
        if (c.how == ok)
            chooser.getOkButton().triggerClick();
        else if (c.how == cancel)
            chooser.getCancelButton().triggerClick();
        f.deliver();
        // The chooser closes in all four cases, for a double click without a button.
        EXPECT_FALSE (chooser.isVisible());

        // The same loop serves both outcomes: Wet's values after a copy, otherwise the ones noted
        // before.
        for (const auto& [name, value] : wetValues)
            EXPECT_NEAR (f.valueOf (name), c.copies ? value : before.at (name), 1e-9) << name;
        EXPECT_DOUBLE_EQ (f.valueOf ("GAIN"), gain);
        EXPECT_DOUBLE_EQ (f.valueOf ("VALVE_ON"), valveOn);
        EXPECT_DOUBLE_EQ (f.valueOf ("VALVE_VOLUME"), valveVolume);

        // The page follows: lists, switches, the detail controls and TAP.
        EXPECT_EQ (f.as<juce::ComboBox> (76).getSelectedId(), c.copies ? 4 : 1);
        EXPECT_EQ (f.page().getTapButton().isVisible(), c.copies);
        // With a copy the delay is on "Custom" and sync 3, so the tempo caption shows and the time
        // caption 77 does not. Without one it stays on "Solo", which hides both.
        EXPECT_EQ (f.shows (2), c.copies); // TEMPO, as Wet syncs to a fraction
        EXPECT_FALSE (f.shows (77));
        EXPECT_EQ (f.as<KelImageButton> (33).getToggleState(), c.copies);
        EXPECT_EQ (f.as<juce::ComboBox> (52).getSelectedId(), c.copies ? 4 : (int) before.at ("REV_CHT_LIST"));
        if (c.copies)
        {
            // Wet's tempo has to reach the visible knob as well as the parameter.
            EXPECT_DOUBLE_EQ (f.as<KelSlider> (7).getValue(), 97.0);
            // A caption and a knob each from the chanter reverb, the flanger, the vibrato and the
            // humanizer, all of which Wet sets to "Custom".
            for (int n : { 15, 27, 36, 40, 44, 45, 57, 58 })
                EXPECT_TRUE (f.shows (n)) << n;
        }
    }
}

TEST (StudioPanel, AChangeOnTheBoardMarksThePresetModified)
{
    // A knob moved by the player to a third of its range.
    const auto nudge = [] (juce::Slider& knob) {
        // 0.37 of the way from the minimum: a range of 0 to 100 would give 37. JUCE sends no
        // notification for a value the slider already has, so the knob must start elsewhere.
        knob.setValue (knob.getMinimum() + 0.37 * (knob.getMaximum() - knob.getMinimum()), juce::sendNotificationSync);
    };
    BoardFixture f;
    f.load ("Plain");
    auto& modified = dynamic_cast<KelBoolParameter&> (f.parameter ("PRESET_MODIFIED"));
    // The label is found by its class among the frame's direct children; if there were several,
    // the last would be used.
    KelPresetLabel* presetLabel = nullptr;
    for (auto* child : f.frame().getChildren())
        if (auto* label = dynamic_cast<KelPresetLabel*> (child))
            presetLabel = label;
    ASSERT_NE (presetLabel, nullptr);

    // Each entry must be a real change: Plain has the vibrato list on 1, so choosing 2 is one.
    const std::function<void()> changes[] {
        [&] { f.as<juce::Button> (64).triggerClick(); }, // a switch
        [&] { nudge (f.as<juce::Slider> (25)); }, // a knob
        [&] { f.choose (74, 2); }, // a list
        [&] { nudge (f.as<juce::Slider> (50)); }, // the gain
    };
    for (size_t i = 0; i < std::size (changes); ++i)
    {
        SCOPED_TRACE (i);
        // The mark is cleared before each step, so every change has to set it by itself and cannot
        // profit from the one before.
        modified.setValue (false, true);
        f.deliver();
        // Taken after the messages have run, so it is the colour of an unmodified preset.
        const auto calm = presetLabel->findColour (juce::Label::textColourId);
        changes[i]();
        f.deliver();
        EXPECT_TRUE (modified.getValue());
        // The mark is visible as well: the preset's name must take another text colour, whichever
        // it is.
        EXPECT_NE (presetLabel->findColour (juce::Label::textColourId), calm);
    }
}

TEST (StudioPanel, InTouchModeTheListsKeepTheirDropDown)
{
    BoardFixture f;
    auto& touch = FrameFixture::common<KelBoolParameter> ("TOUCH_SCREEN");
    touch.setValue (true, false);
    f.deliver();
    // All seven lists of the board.
    for (int n : { 52, 53, 73, 74, 76, 82, 86 })
    {
        SCOPED_TRACE (n);
        auto& list = f.as<KelComboBox> (n);
        EXPECT_TRUE (dynamic_cast<KelEnumParameter*> (list.getParameter())->keepsDropDown());
        // Read at once: a loaded machine may let JUCE dismiss the menu of a
        // window without focus before the next look.
        list.showPopup();
        // An open popup shows that the list used its own menu.
        EXPECT_TRUE (list.isPopupActive());
        f.deliver();
        // The menu is closed and its messages are run before the next list is tried, so that no
        // open menu is left over.
        list.hidePopup();
        juce::PopupMenu::dismissAllActiveMenus();
        f.deliver();
        // The chooser panel may never have been created, so a null pointer passes just as a hidden
        // panel does.
        EXPECT_TRUE (ParameterChooserPanel::singleton == nullptr || ! ParameterChooserPanel::singleton->isVisible());
    }
    // This is a common setting, so it is put back for whatever runs next.
    touch.setValue (false, false);
    f.deliver();
}

TEST (StudioPanel, WordsWithoutAnEntryStayAsWrittenInEveryLanguage)
{
    BoardFixture f;
    // On "Custom", so that TAP and the TEMPO SYNC list are showing while the language changes.
    f.choose (76, 4);
    auto& language = FrameFixture::common<KelEnumParameter> ("LANGUAGE");
    // Looks an item up by id, since its position may differ. If it is absent, the text "(missing)"
    // turns up in the failure message.
    const auto itemText = [&] (int list, int id) {
        auto& box = f.as<juce::ComboBox> (list);
        for (int i = 0; i < box.getNumItems(); ++i)
            if (box.getItemId (i) == id)
                return box.getItemText (i);
        return juce::String ("(missing)");
    };
    // Language id, then the import button's caption, then the first entry of the TEMPO SYNC list.
    // Those two are translated; the other words checked below must stay the same.
    for (const auto& [id, importText, noText] :
         { std::tuple (1, "IMPORT EFFECTS", "NO"), std::tuple (2, "IMPORTER LES EFFETS", "NON"),
           std::tuple (3, "IMPORTAR EFECTOS", "NO") })
    {
        SCOPED_TRACE (id);
        language.setSelectedId (id, false);
        f.deliver();
        EXPECT_EQ (f.page().getTapButton().getButtonText(), "TAP");
        EXPECT_EQ (f.page().getImportButton().getButtonText(), importText);
        EXPECT_EQ (itemText (76, 1), "Solo");
        EXPECT_EQ (itemText (82, 1), noText);
        // Joined into one string, so that a single comparison covers ids 2 to 5.
        EXPECT_EQ (itemText (82, 2) + " " + itemText (82, 3) + " " + itemText (82, 4) + " " + itemText (82, 5),
                   "1/1 1/2 1/4 1/8");
        for (const auto& e : board)
            if (e.kind == Kind::list)
            {
                EXPECT_EQ (f.as<juce::ComboBox> (e.number).getTextWhenNoChoicesAvailable(), "(no choices)");
            }
    }
    // Back to the first language, as this setting too is common and not the fixture's own.
    language.setSelectedId (1, false);
    f.deliver();
}

// The board on the factory library as kel_snapshot draws it, kept in the
// build tree (build/snapshots/effects-english.png) to be looked at.
TEST (StudioPanel, KelSnapshotDrawsTheBoardIntoTheBuildTree)
{
    // The program works on a temporary copy of the library, so the originals are not touched.
    kel::test::TempDataFolder data;
    ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (data.get()));
    const auto out =
        juce::File (KEL_SNAPSHOT_PATH).getParentDirectory().getParentDirectory().getChildFile ("snapshots");
    const auto file = out.getChildFile ("effects-english.png");
    // A picture left by an earlier run is removed first; otherwise it could pass for the new one
    // if nothing were written.
    file.deleteFile();

    juce::ChildProcess snapshot;
    // The arguments are passed as an array, so paths with spaces need no quoting. Both output
    // streams are collected, for the message shown if the program fails.
    ASSERT_TRUE (snapshot.start (juce::StringArray { KEL_SNAPSHOT_PATH, "--data", data.get().getFullPathName(), "--out",
                                                     out.getFullPathName(), "--page", "effects" },
                                 juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    // Reads until the program closes its output, before waiting for its end. Waiting first could
    // block a program that has filled the pipe.
    const auto output = snapshot.readAllProcessOutput();
    // The limit of 60 seconds applies to the time after the output has ended.
    ASSERT_TRUE (snapshot.waitForProcessToFinish (60000));
    ASSERT_EQ (snapshot.getExitCode(), 0u) << output;

    const auto image = juce::ImageFileFormat::loadFrom (file);
    // An assertion, since an unreadable picture has no pixels worth checking.
    ASSERT_TRUE (image.isValid());
    ASSERT_EQ (image.getBounds(), juce::Rectangle<int> (1024, 612));
    // Pedals in their own colours where the board puts them (page at y 114).
    const auto red = image.getPixelAt (612, 114 + 300), blue = image.getPixelAt (282, 114 + 60);
    // Compares channels with a margin of 60 instead of exact colours, so small differences in
    // shading do not matter, but a missing or misplaced pedal does.
    EXPECT_GT (red.getRed(), red.getBlue() + 60);
    EXPECT_GT (blue.getBlue(), blue.getRed() + 60);
}
