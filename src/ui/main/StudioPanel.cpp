/*
 * Builds a pedal-board from one static table and draws it over a picture composed once. The
 * constructor makes a control from each row, binds it where the row names a parameter, and keeps
 * it in row order, so that resized() and getControl() find it by index. Values travel through the
 * bindings; the page's own handlers act just on the two text buttons and on changes of the delay
 * list, which decide whether TAP shows. Coordinates are fixed page units, so nothing here scales
 * with the component.
 */
#include "StudioPanel.h"

#include "KMMainFrame.h"
#include "app/KelEnumParameter.h"
#include "app/KelParameterManager.h"
#include "engine/KelSource.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelColours.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"

namespace
{
constexpr float paleDrone = 0.7f; // the drones' pictures stand back from the chanter's

// What the switches and lamps show, needed as they are made.
struct SwitchPictures
{
    juce::Image lampOff = KEL_IMAGE (resource_StudioPanel_light_off);
    juce::Image lampLit = KEL_IMAGE (resource_StudioPanel_loupiotte_rouge);
    juce::Image switchUp = KEL_IMAGE (resource_StudioPanel_switch_off);
    juce::Image switchDown = KEL_IMAGE (resource_StudioPanel_switch_on);
};

// What the board is composed of, needed when it is first drawn.
struct BoardPictures
{
    juce::Image lampLit = KEL_IMAGE (resource_StudioPanel_loupiotte_rouge);
    juce::Image eq = KEL_IMAGE (resource_StudioPanel_pedale_eq);
    juce::Image reverb = KEL_IMAGE (resource_StudioPanel_pedale_reverb);
    juce::Image delay = KEL_IMAGE (resource_StudioPanel_pedaleDelay);
    juce::Image vibrato = KEL_IMAGE (resource_StudioPanel_pedaleVibrato);
    juce::Image humanize = KEL_IMAGE (resource_StudioPanel_pedaleHumaniser);
    juce::Image valve = KEL_IMAGE (resource_StudioPanel_pedaleSoupape);
    juce::Image gain = KEL_IMAGE (resource_StudioPanel_pedaleGain);
    juce::Image spreader = KEL_IMAGE (resource_StudioPanel_pedaleSpread);
    juce::Image flanger = KEL_IMAGE (resource_StudioPanel_pedale_flanger);
    // PNG data under a JPEG's name; the decoder goes by the content.
    juce::Image chanter =
        compiledImage (KelResources::resource_StudioPanel_sole_jpg, KelResources::resource_StudioPanel_sole_jpgSize);
    juce::Image drone = KEL_IMAGE (resource_StudioPanel_demi_bourdon);
};

// Makes one control without parent or bounds; the constructor adds it to the page and resized()
// places it. Look and behaviour are set first and the parameter name last, so the binding meets a
// finished control. Knobs, switches, lamps and lists pass their parameter name on unchecked, so
// their rows need one; a label's may be empty.
std::unique_ptr<juce::Component> createControl (const StudioPanel::Control& row, KelParameterManager* manager,
                                                const SwitchPictures& pictures)
{
    using C = StudioPanel::Control;
    const juce::String parameter (row.parameter);
    switch (row.kind)
    {
        case C::label:
        {
            auto label = std::make_unique<KelLabel> (row.name, row.textKey);
            label->setFont (juce::Font (row.fontHeight));
            label->setFontNumber (row.fontNumber);
            label->setJustificationType (juce::Justification::centred);
            label->setEditable (false);
            // A bound caption keeps its own text. The binding lets the parameter's owner reach the
            // caption, to hide it together with its knob for instance.
            label->setDisplayParameterValue (false);
            if (parameter.isNotEmpty())
                label->setParameterName (parameter, manager);
            return label;
        }
        case C::knob:
        {
            auto knob = std::make_unique<KelSlider> (row.name);
            knob->setSliderStyle (juce::Slider::RotaryHorizontalDrag);
            knob->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            knob->setParameterName (parameter, manager);
            return knob;
        }
        case C::footSwitch:
        case C::lamp:
        {
            // A lamp is the same kind of button as a foot switch and differs only in its pictures.
            // The two stay in step by naming the same parameter, as rows 61 and 63 do with
            // HUMANIZE_ON.
            const bool isLamp = row.kind == C::lamp;
            const auto& up = isLamp ? pictures.lampOff : pictures.switchUp;
            const auto& down = isLamp ? pictures.lampLit : pictures.switchDown;
            auto button = std::make_unique<KelImageButton> (row.name);
            // The first flag keeps the button from taking the picture's size, since the table sets
            // the bounds; the next two scale the picture to those bounds in proportion. The up
            // picture also serves for hovering, so moving the mouse over a switch changes nothing,
            // and the down picture shows the switched-on state.
            button->setImages (false, true, true, up, 1.0f, juce::Colour (KelColours::none), up, 1.0f,
                               juce::Colour (KelColours::none), down, 1.0f, juce::Colour (KelColours::none));
            button->setParameterName (parameter, manager);
            return button;
        }
        case C::list:
        {
            auto list = std::make_unique<KelComboBox> (row.name);
            list->setEditableText (false);
            list->setJustificationType (juce::Justification::centredLeft);
            list->setTextWhenNothingSelected ({});
            list->setTextWhenNoChoicesAvailable ("(no choices)");
            list->setParameterName (parameter, manager);
            return list;
        }
        // Its parameter is ignored: a text button does its work in buttonClicked().
        case C::textButton: return std::make_unique<KelTextButton> (row.name, row.textKey);
    }
    // Reached only by a kind that has no case above. The constructor dereferences the result at
    // once, so a new Kind needs its case here before a row may use it.
    jassertfalse;
    return {};
}
// The panels and pedals, drawn once: paint() then draws a single picture.
void composeBoard (juce::Image& background, const BoardPictures& p)
{
    // The image starts fully transparent, and what no fill or picture covers stays so. Some
    // pictures reach below the page: the gain pedal's area ends at 232 + 280 = 512, past the
    // page's 502 but within the image's 563.
    background = juce::Image (juce::Image::ARGB, StudioPanel::width, StudioPanel::backgroundHeight, true);
    juce::Graphics g (background);
    using R = juce::Rectangle<float>;
    using P = juce::RectanglePlacement;
    // The first placement scales a picture up or down until it fits its area, keeping its
    // proportions. The second never enlarges: a picture smaller than its area is drawn at its own
    // size in the middle.
    const P fitted (P::centred), reduced (P::centred | P::onlyReduceInSize);
    // This leaves its colour set on the graphics context, alpha included, so a picture drawn after
    // a fill needs its own setColour() first.
    const auto fill = [&g] (juce::uint32 colour, R area) {
        g.setColour (juce::Colour (colour));
        g.fillRect (area);
    };

    // The panels and their title bands; a band is two fills over each other.
    fill (KelColours::pedalPanel, { 520, 254, 480, 230 }); // mix
    fill (KelColours::pedalPanel, { 8, 14, 992, 230 }); // chanter
    fill (KelColours::pedalBand, { 520, 254, 64, 230 });
    fill (KelColours::pedalPanel, { 8, 254, 424, 230 }); // drones
    fill (KelColours::pedalBand, { 8, 14, 64, 230 });

    // drawImage() takes its opacity from the current colour's alpha and ignores the hue. Opaque
    // black therefore means a picture at full strength, and black at 0.7 a drone at 70 percent.
    g.setColour (juce::Colour (KelColours::black));
    g.drawImage (p.valve, R (848, 0, 176, 264), fitted);
    g.drawImage (p.humanize, R (704, 8, 192, 248), fitted);
    g.drawImage (p.delay, R (400, 9, 192, 244), fitted);
    // The drones' reverb and EQ pictures lie 240 units below the chanter's (248 against 8), the
    // same step as between their controls in the table. Moving a pedal means changing both its
    // picture here and its rows there.
    g.drawImage (p.reverb, R (248, 248, 192, 247), fitted);
    g.drawImage (p.reverb, R (248, 8, 192, 247), fitted);
    g.drawImage (p.eq, R (102, 248, 176, 248), P::stretchToFit);
    g.drawImage (p.eq, R (102, 8, 176, 248), fitted);
    g.drawImage (p.chanter, R (544, 272, 48, 88), reduced);

    g.setColour (juce::Colour (KelColours::black).withAlpha (paleDrone));
    g.drawImage (p.drone, R (536, 360, 72, 110), reduced);

    g.setColour (juce::Colour (KelColours::black));
    g.drawImage (p.lampLit, R (636, 376, 48, 48), P::stretchToFit); // the gain pedal's lamp is always lit
    fill (KelColours::pedalBand, { 8, 254, 64, 230 });

    g.setColour (juce::Colour (KelColours::black).withAlpha (paleDrone));
    g.drawImage (p.drone, R (8, 264, 104, 208), reduced);

    g.setColour (juce::Colour (KelColours::black));
    g.drawImage (p.chanter, R (8, 32, 104, 186), reduced);
    g.drawImage (p.vibrato, R (552, 9, 192, 245), fitted);
    // Later pictures cover earlier ones. This area spans 576 to 752 across and 232 to 512 down, so
    // it takes in the lit lamp drawn before it at 636, 376; changing the order changes what is
    // seen of the lamp.
    g.drawImage (p.gain, R (576, 232, 176, 280), fitted);
    g.drawImage (p.spreader, R (694, 224, 176, 296), fitted);
    g.drawImage (p.flanger, R (818, 248, 200, 248), fitted);
}
} // namespace

// Built on the first call and shared by every panel from then on. A row's number must equal its
// position plus one, because getControl() works out the index from it; inserting a row means
// renumbering those after it. Names repeat ("new button", "secondVoiceScaleCombo"), so they can't
// identify a control. The delay's time and tempo controls share their places: knobs 3 and 7 have
// the same bounds, and so have captions 2 and 77, so which pair is seen depends on visibility.
const std::vector<StudioPanel::Control>& StudioPanel::getControlTable()
{
    using C = Control;
    // Creation order, which is also the order from bottom to top. The drone
    // EQ and drone reverb are their chanter twins 240 units lower (the drone
    // reverb's width caption and knob 2 units further left).
    static const std::vector<Control> table {
        { 1, C::lamp, "new button", "", 0, 0, "DELAY_ON", { 480, 114, 32, 32 } },
        { 2, C::label, "kelLabel44_fx", "_delay_tempo", 15, 0, "DELAY_TEMPO", { 503, 168, 79, 24 } },
        { 3, C::knob, "kelSlider19_N", "", 0, 0, "DELAY_TIME", { 519, 188, 40, 40 } },
        { 4, C::label, "kelLabel34_fx", "_humanize_rate", 14, 0, "HUMANIZE_RATE", { 719, 168, 79, 24 } },
        { 5, C::label, "kelLabel35_fx", "_humanize_tone", 14, 0, "HUMANIZE_TONE", { 817, 168, 58, 24 } },
        { 6, C::lamp, "new button", "", 0, 0, "FLANGER_ON", { 901, 354, 32, 32 } },
        { 7, C::knob, "kelSlider25_N", "", 0, 0, "DELAY_TEMPO", { 519, 188, 40, 40 } },
        { 8, C::lamp, "new button", "", 0, 0, "REV_CHT_ON", { 326, 114, 32, 32 } },
        { 9, C::lamp, "ledEqChanter", "", 0, 0, "EQ_CHT_ON", { 175, 106, 32, 32 } },
        { 10, C::label, "kelLabel_fx", "_bass", 14, 0, "", { 120, 109, 68, 24 } },
        { 11, C::label, "kelLabel2_fx", "_medium", 14, 0, "", { 196, 109, 68, 24 } },
        { 12, C::label, "kelLabel3_fx", "_treble", 14, 0, "", { 151, 176, 80, 24 } },
        { 13, C::footSwitch, "new button", "", 0, 0, "REV_DRO_ON", { 322, 432, 40, 40 } },
        { 14, C::label, "kelLabel8_fx", "_rev_cht_width", 14, 0, "REV_CHT_WIDTH", { 351, 168, 64, 24 } },
        { 15, C::label, "kelLabel9_fx", "_rev_cht_size", 14, 0, "REV_CHT_SIZE", { 279, 168, 48, 24 } },
        { 16, C::knob, "kelSlider2_N", "", 0, 0, "EQ_DRO_MID", { 203, 307, 50, 50 } },
        { 17, C::knob, "kelSlider_N", "", 0, 0, "EQ_DRO_BASS", { 129, 307, 50, 50 } },
        { 18, C::knob, "kelSlider3_N", "", 0, 0, "EQ_DRO_TREB", { 166, 374, 50, 50 } },
        { 19, C::knob, "kelSlider4_N", "", 0, 0, "EQ_CHT_BASS", { 129, 67, 50, 50 } },
        { 20, C::knob, "kelSlider5_N", "", 0, 0, "EQ_CHT_MID", { 203, 67, 50, 50 } },
        { 21, C::knob, "kelSlider6_N", "", 0, 0, "EQ_CHT_TREB", { 166, 134, 50, 50 } },
        { 22, C::knob, "kelSlider7_N", "", 0, 0, "REV_DRO_QTY", { 317, 308, 50, 50 } },
        { 23, C::knob, "kelSlider8_N", "", 0, 0, "REV_DRO_WIDTH", { 363, 429, 36, 36 } },
        { 24, C::knob, "kelSlider9_N", "", 0, 0, "REV_DRO_SIZE", { 285, 429, 36, 36 } },
        { 25, C::knob, "kelSlider10_N", "", 0, 0, "REV_CHT_QTY", { 317, 68, 50, 50 } },
        { 26, C::knob, "kelSlider11_N", "", 0, 0, "REV_CHT_WIDTH", { 365, 189, 36, 36 } },
        { 27, C::knob, "kelSlider12_N", "", 0, 0, "REV_CHT_SIZE", { 285, 189, 36, 36 } },
        { 28, C::knob, "kelSlider16_N", "", 0, 0, "SPREAD_VOLUME", { 758, 328, 50, 50 } },
        { 29, C::label, "kelLabel17_rot_deg", "_drones", 50, 1, "", { 8, 256, 56, 224 } },
        { 30, C::label, "kelLabel18_fx", "_bass", 14, 0, "", { 120, 349, 68, 24 } },
        { 31, C::label, "kelLabel19_fx", "_medium", 14, 0, "", { 196, 349, 68, 24 } },
        { 32, C::label, "kelLabel20_fx", "_treble", 14, 0, "", { 151, 416, 80, 24 } },
        { 33, C::footSwitch, "new button", "", 0, 0, "DELAY_ON", { 476, 192, 40, 40 } },
        { 34, C::label, "kelLabel10_fx", "_delay_feedback", 13, 0, "DELAY_FEEDBACK", { 517, 96, 53, 24 } },
        { 35, C::knob, "kelSlider18_N", "", 0, 0, "DELAY_MIX", { 472, 69, 50, 50 } },
        { 36, C::label, "kelLabel23_fx", "_flanger_freq", 15, 0, "FLANGER_FREQ", { 846, 328, 48, 24 } },
        { 37, C::label, "new KelLabel", "_flanger_delay", 14, 0, "FLANGER_DELAY", { 842, 408, 79, 24 } },
        { 38, C::knob, "kelSlider20_N", "", 0, 0, "FLANGER_DELAY", { 858, 429, 40, 40 } },
        { 39, C::knob, "kelSlider21_N", "", 0, 0, "FLANGER_MIX", { 892, 308, 50, 50 } },
        { 40, C::knob, "kelSlider22_N", "", 0, 0, "FLANGER_FREQ", { 851, 348, 40, 40 } },
        { 41, C::label, "kelLabel26_fx", "_flanger_regen", 15, 0, "FLANGER_REGEN", { 919, 408, 79, 24 } },
        { 42, C::knob, "kelSlider23_N", "", 0, 0, "FLANGER_REGEN", { 937, 429, 40, 40 } },
        { 43, C::footSwitch, "new button", "", 0, 0, "VIBRATO_ON", { 631, 192, 40, 40 } },
        { 44, C::label, "kelLabel28_fx", "_vibrato_freq", 14, 0, "VIBRATO_FREQ", { 578, 168, 58, 24 } },
        { 45, C::knob, "kelSlider24_N", "", 0, 0, "VIBRATO_FREQ", { 589, 189, 40, 40 } },
        { 46, C::knob, "kelSlider26_N", "", 0, 0, "VIBRATO_DELAY", { 624, 69, 50, 48 } },
        { 47, C::label, "kelLabel30_fx", "_vibrato_regen", 14, 0, "VIBRATO_REGEN", { 663, 168, 53, 24 } },
        { 48, C::knob, "kelSlider27_N", "", 0, 0, "VIBRATO_REGEN", { 670, 189, 40, 40 } },
        { 49, C::footSwitch, "switchFlanger", "", 0, 0, "FLANGER_ON", { 897, 432, 40, 40 } },
        { 50, C::knob, "volumeSlider2_N", "", 0, 0, "GAIN", { 638, 328, 50, 50 } },
        { 51, C::label, "volumeLabel2_deg4", "_gain", 60, 5, "GAIN", { 616, 272, 88, 48 } },
        { 52, C::list, "secondVoiceScaleCombo", "", 0, 0, "REV_CHT_LIST", { 286, 146, 112, 24 } },
        { 53, C::list, "secondVoiceScaleCombo", "", 0, 0, "FLANGER_LIST", { 863, 386, 112, 24 } },
        { 54, C::label, "kelLabel4_fx", "_rev_dro_width", 14, 0, "REV_DRO_WIDTH", { 349, 408, 64, 24 } },
        { 55, C::label, "kelLabel32_fx", "_rev_dro_size", 14, 0, "REV_DRO_SIZE", { 279, 408, 48, 24 } },
        { 56, C::label, "kelLabel5_rot_deg", "_chanter", 50, 1, "", { 8, 16, 56, 224 } },
        { 57, C::label, "kelLabel36_fx", "_humanize_volume", 14, 0, "HUMANIZE_VOLUME", { 760, 134, 79, 24 } },
        { 58, C::knob, "kelSlider15_N", "", 0, 0, "HUMANIZE_VOLUME", { 782, 152, 40, 40 } },
        { 59, C::knob, "kelSlider14_N", "", 0, 0, "HUMANIZE_TONE", { 824, 189, 40, 40 } },
        { 60, C::knob, "kelSlider13_N", "", 0, 0, "HUMANIZE_RATE", { 739, 189, 40, 40 } },
        { 61, C::lamp, "new button", "", 0, 0, "HUMANIZE_ON", { 785, 79, 32, 32 } },
        { 62, C::label, "kelLabel37_deg2", "_humanize", 35, 4, "", { 736, 42, 128, 28 } },
        { 63, C::footSwitch, "new button", "", 0, 0, "HUMANIZE_ON", { 782, 192, 40, 40 } },
        { 64, C::footSwitch, "new button", "", 0, 0, "EQ_CHT_ON", { 171, 192, 40, 40 } },
        { 65, C::footSwitch, "new button", "", 0, 0, "REV_CHT_ON", { 322, 192, 40, 40 } },
        { 66, C::lamp, "new button", "", 0, 0, "SPREAD_ON", { 767, 384, 32, 32 } },
        { 67, C::footSwitch, "switchSpread", "", 0, 0, "SPREAD_ON", { 763, 432, 40, 40 } },
        { 68, C::footSwitch, "new button", "", 0, 0, "DELAY_FEEDBACK", { 537, 116, 24, 24 } },
        { 69, C::footSwitch, "new button", "", 0, 0, "VALVE_ON", { 915, 192, 40, 40 } },
        { 70, C::knob, "kelSlider17_N", "", 0, 0, "VALVE_VOLUME", { 910, 87, 50, 50 } },
        { 71, C::label, "kelLabel43_deg3", "_valve", 50, 5, "", { 888, 30, 96, 40 } },
        { 72, C::lamp, "new button", "", 0, 0, "VALVE_ON", { 919, 144, 32, 32 } },
        { 73, C::list, "secondVoiceScaleCombo", "", 0, 0, "HUMANIZE_LIST", { 742, 112, 112, 24 } },
        { 74, C::list, "secondVoiceScaleCombo", "", 0, 0, "VIBRATO_LIST", { 593, 146, 112, 24 } },
        { 75, C::lamp, "new button", "", 0, 0, "REV_DRO_ON", { 326, 354, 32, 32 } },
        { 76, C::list, "secondVoiceScaleCombo", "", 0, 0, "DELAY_LIST", { 440, 146, 112, 24 } },
        { 77, C::label, "kelLabel48_fx", "_delay_time", 15, 0, "DELAY_TIME", { 503, 168, 79, 24 } },
        { 78, C::footSwitch, "new button", "", 0, 0, "EQ_DRO_ON", { 171, 432, 40, 40 } },
        { 79, C::lamp, "new button", "", 0, 0, "EQ_DRO_ON", { 175, 346, 32, 32 } },
        { 80,
          C::label,
          "volumeLabel3_deg4",
          "_vol_max",
          20,
          0,
          "",
          { 619, 430, 88, 24 } }, // below the lit lamp, not over it
        { 81, C::textButton, "tapButton", "TAP", 0, 0, "", { 426, 104, 46, 40 } }, // no dictionary entry: as written
        { 82, C::list, "secondVoiceScaleCombo", "", 0, 0, "DELAY_SYNC_LIST", { 432, 195, 48, 24 } },
        { 83, C::label, "kelLabel49_fx", "_delay_sync_list", 15, 0, "DELAY_SYNC_LIST", { 424, 168, 79, 24 } },
        { 84, C::lamp, "new button", "", 0, 0, "VIBRATO_ON", { 633, 114, 32, 32 } },
        { 85, C::label, "kelLabel17_rot_deg", "_mix", 50, 1, "", { 520, 248, 56, 232 } },
        { 86, C::list, "secondVoiceScaleCombo", "", 0, 0, "REV_DRO_LIST", { 286, 386, 112, 24 } },
        { 87,
          C::textButton,
          "duplicateEffectsButton",
          "_duplicate_effects",
          0,
          0,
          "",
          { 422, 459, 134, 39 } }, // 5 up: its bottom on the window's
        { 88, C::lamp, "new button", "", 0, 0, "DELAY_FEEDBACK", { 523, 120, 16, 16 } },
    };
    return table;
}

//==============================================================================
StudioPanel::StudioPanel (KelParameterManager* manager, KelSource* e, KMMainFrame* f) : engine (e), frame (f)
{
    // Needed only while the controls are made. A juce::Image shares its pixels by reference count,
    // so the buttons keep their pictures after this local is gone.
    const SwitchPictures pictures;
    for (const auto& row : getControlTable())
    {
        auto created = createControl (row, manager, pictures);
        // Foot switches, lamps and text buttons all count as buttons here. A click on a switch or
        // lamp thus reaches buttonClicked() too, matches neither text button and has no effect
        // there. Labels and lists get no listener from the page.
        if (auto* button = dynamic_cast<juce::Button*> (created.get()))
            button->addListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (created.get()))
            knob->addListener (this);
        // The text button named tapButton becomes TAP and any other becomes the import button, so
        // a third text button would need its own test here or it would take the import button's
        // place.
        if (row.kind == Control::textButton)
        {
            auto* button = dynamic_cast<juce::Button*> (created.get());
            if (juce::String (row.name) == "tapButton")
                tapButton = button;
            else
                importButton = button;
        }
        // Adding in table order sets the stacking, later rows on top. The page's child list
        // doesn't own the control; the vector does, which is why it is moved there next.
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }

    // Without a manager, or when the lookup gives null, delayList stays null; the page still
    // works, but TAP remains hidden.
    if (manager != nullptr)
        delayList = manager->findParameterAs<KelEnumParameter> ("DELAY_LIST");
    if (delayList != nullptr)
        delayList->addChangeListener (this);
    // Sets TAP's first state, since no change message has come yet. It has to follow both the
    // loop, which finds the button, and the lookup of the list.
    showTapWhileCustom();

    // Comes last because it triggers resized(), which places the controls made above.
    setSize (width, height);
}

StudioPanel::~StudioPanel()
{
    // No broadcast may reach the TAP button once the controls start to go.
    if (delayList != nullptr)
        delayList->removeChangeListener (this);
    // Each control loses its listener before it is destroyed, and they go in creation order. A
    // juce::Component takes itself out of its parent when destroyed, so the page's child list
    // stays valid throughout.
    for (auto& c : controls)
    {
        if (auto* button = dynamic_cast<juce::Button*> (c.get()))
            button->removeListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (c.get()))
            knob->removeListener (this);
        c.reset();
    }
    controls.clear();
}

// Numbers start at 1 and the vector at 0: 1 gives the first control, 88 the last, and 0 or 89
// null. This holds because the constructor stores exactly one control for each row.
juce::Component* StudioPanel::getControl (int number) const
{
    return number >= 1 && number <= (int) controls.size() ? controls[(size_t) number - 1].get() : nullptr;
}

//==============================================================================
const juce::Image& StudioPanel::getBackground() const
{
    // Composes on the first call and keeps the result in the mutable member, so later calls just
    // return it. The source pictures are a temporary and are released once the board is drawn.
    // Nothing clears the board again, so a change in what it shows would need it reset to a null
    // image.
    if (background.isNull())
        composeBoard (background, BoardPictures());
    return background;
}

void StudioPanel::paint (juce::Graphics& g)
{
    // Drawn unscaled from the top left corner; the component's clipping cuts off the rows below
    // the page's height.
    g.drawImageAt (getBackground(), 0, 0);
}

void StudioPanel::resized()
{
    // Bounds come from the table alone, whatever size the page has been given. The loop stops at
    // the shorter of the two lists, so a call made before all the controls exist places just those
    // already there.
    const auto& table = getControlTable();
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].bounds);
}

// TAP shows only while the selected item's id is 4, customDelayItem; any other id hides it, and so
// does a missing list. The test is on the item's id, not on its position or text, so renumbering
// the list's items means changing the constant too.
void StudioPanel::showTapWhileCustom()
{
    if (tapButton != nullptr)
        tapButton->setVisible (delayList != nullptr && delayList->getSelectedId() == customDelayItem);
}

// The source can be ignored because the delay list is the one broadcaster the page listens to. The
// state is read afresh rather than taken from the message, so several changes merged into one
// message still end with the right result.
void StudioPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showTapWhileCustom();
}

// Tells the buttons apart by address. Either target may be null, and the click then does nothing.
void StudioPanel::buttonClicked (juce::Button* button)
{
    if (button == tapButton)
    {
        // Every click passes on one tap; the page keeps no times or tempo of its own.
        if (engine != nullptr)
            engine->tap();
    }
    else if (button == importButton)
    {
        // The page only asks the frame for the chooser, in its copyEffects mode, and copies no
        // effect settings itself.
        if (frame != nullptr)
            frame->showPresetSelectPanel (PresetChooserPanel::copyEffects);
    }
}
