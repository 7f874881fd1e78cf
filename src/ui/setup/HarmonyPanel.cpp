/*
 * Shows a keyboard with drone controls lying over it and, in the lower right, one of three
 * interchangeable sets of controls. The table assigns rows to views; displaySecondVoiceVibrato
 * shows the rows of one view, hides those of the others and leaves the rest alone. The constructor
 * makes the components in table order, so that table and controls share an index, and must have
 * made them all before it picks the first view. paint learns the current view from which frames
 * are visible, not from a stored number. Outlines and background pictures are prepared once and
 * reused, as their content depends on neither view nor parameter.
 */
#include "HarmonyPanel.h"

#include "engine/KelSource.h"
#include "widgets/CompiledImage.h"
#include "widgets/KelChanterKeyboard.h"
#include "widgets/KelColours.h"

namespace
{
using C = ControlRow;
using S = SetupControlRow;
using J = juce::Justification;
using Row = HarmonyPanel::Row;
constexpr bool value = true;

// No view is passed, so a tab takes Row's default, and no parameter either: the page handles the
// click itself.
Row tab (const char* name, const char* key, juce::Rectangle<int> bounds)
{
    return { { { name, C::textButton, key, "", bounds, KelColours::harmonySwitch } } };
}

Row group (const char* name, juce::Rectangle<int> bounds, HarmonyPanel::View view)
{
    // The text key is the same word for all these frames; the name tells them apart, and the
    // constructor looks for two of them by it.
    return { { { name, C::group, "group", "", bounds } }, view };
}

Row vertical (const char* name, const char* key, juce::Rectangle<int> bounds, HarmonyPanel::View view,
              const char* parameter = "")
{
    // The parameter is left empty except for the two labels that carry CHANTER_SECOND_HARMONY.
    return { { { name, C::label, key, parameter, bounds, 0, 16, 0, J::centred } }, view };
}

Row display (const char* name, const char* key, const char* parameter, juce::Rectangle<int> bounds, float height,
             HarmonyPanel::View view = HarmonyPanel::always)
{
    // The last field is true just when a parameter is named. aLabel_lcd has the key _la and no
    // parameter, so it gets false; aValueLabel_lcd names LA3_FREQUENCY and gets true.
    return { { { name, C::label, key, parameter, bounds, 0, height, 3, J::centred, *parameter != 0 } }, view };
}

Row knob (const char* name, const char* parameter, juce::Rectangle<int> bounds,
          HarmonyPanel::View view = HarmonyPanel::always)
{
    return { { { name, C::knob, "", parameter, bounds } }, view };
}

Row stepKnob (const char* name, const char* parameter, juce::Rectangle<int> bounds,
              HarmonyPanel::View view = HarmonyPanel::always)
{
    return { { { name, C::stepKnob, "", parameter, bounds } }, view };
}

Row button (const char* name, const char* key, const char* parameter, juce::Rectangle<int> bounds,
            HarmonyPanel::View view)
{
    // Has the same colour as a tab but names a parameter, so buttonClicked has nothing to do for
    // it.
    return { { { name, C::textButton, key, parameter, bounds, KelColours::harmonySwitch } }, view };
}

Row lamp (const char* name, const char* parameter, juce::Rectangle<int> bounds, HarmonyPanel::View view)
{
    return { { { name, C::lamp, "", parameter, bounds } }, view };
}

Row list (const char* name, const char* parameter, juce::Rectangle<int> bounds, HarmonyPanel::View view)
{
    // S::list marks the row as a list although its kind reads label.
    return { { { name, C::label, "", parameter, bounds }, S::list }, view };
}

// One column of the drone strip.
struct DroneColumn
{
    const char *noteName, *frequencyName, *gainName, *tuningName;
    // These are parameter names that the fine tuning table uses too, so both pages edit the same
    // drones.
    const char *on, *note, *detune, *tuning, *gain;
    // Eight boxes for eight rows, in the order in which the loop in getControlTable pushes them.
    // The tuning parameter serves two of them, the frequency display and the knob.
    juce::Rectangle<int> bounds[8]; // frame, switch, note, transposition, frequency, gain, tuning, unit
};

// From left to right: outside tenor, middle tenor, bass.
const DroneColumn droneColumns[] = {
    { "kelLabel21_lcd",
      "kelLabel18_lcd",
      "kelSlider12_B",
      "kelSlider14_R",
      "DRONE_ON_3",
      "DRONE_NOTE_3",
      "DRONE_DETUNE_3",
      "DRONE_TUNING_3",
      "DRONE_GAIN_3",
      { { 23, 14, 122, 168 },
        { 24, 14, 60, 60 },
        { 76, 30, 52, 28 },
        { 36, 58, 94, 40 },
        { 38, 100, 90, 28 },
        { 37, 131, 42, 42 },
        { 90, 131, 42, 42 },
        { 117, 156, 24, 24 } } },
    { "kelLabel16_lcd",
      "kelLabel12_lcd",
      "kelSlider8_B",
      "kelSlider10_R",
      "DRONE_ON_2",
      "DRONE_NOTE_2",
      "DRONE_DETUNE_2",
      "DRONE_TUNING_2",
      "DRONE_GAIN_2",
      { { 157, 14, 122, 168 },
        { 158, 14, 60, 60 },
        { 211, 30, 52, 28 },
        { 170, 58, 94, 40 },
        { 173, 100, 90, 28 },
        { 171, 131, 42, 42 },
        { 224, 131, 42, 42 },
        { 251, 156, 24, 24 } } },
    { "kelLabel13_lcd",
      "kelLabel9_lcd",
      "kelSlider4_B",
      "kelSlider7_R",
      "DRONE_ON_1",
      "DRONE_NOTE_1",
      "DRONE_DETUNE_1",
      "DRONE_TUNING_1",
      "DRONE_GAIN_1",
      { { 292, 14, 122, 168 },
        { 294, 16, 60, 60 },
        { 345, 30, 52, 28 },
        { 304, 58, 94, 40 },
        { 307, 100, 90, 28 },
        { 306, 131, 42, 42 },
        { 360, 130, 42, 42 },
        { 386, 156, 24, 24 } } },
};
} // namespace

const std::vector<HarmonyPanel::Row>& HarmonyPanel::getControlTable()
{
    // Runs once. The keyboard is row 0, the five tabs are rows 1 to 5, the drone columns take 3 x
    // 8 rows from 6 to 29, and the view rows follow from 30. The middle column's gain knob, for
    // example, is row 6 + 8 + 5 = 19.
    static const std::vector<Row> table = [] {
        // The keyboard has to come first: its box of 1008 x 464 runs under most of the other
        // controls, and components added later lie above it.
        std::vector<Row> t {
            { { { "keyboardComponent", C::label, "", "MIDI_CHANTER_IN_NOTE", { 8, 36, 1008, 464 } },
                S::chanterKeyboard } },
            tab ("displayVoice1Button_tab", "_first_voice", { 704, 346, 100, 24 }),
            tab ("displayVoice2Button_tab", "_second_voice", { 807, 346, 100, 24 }),
            tab ("displayVibratoButton_tab", "_vibrato_fing", { 910, 346, 100, 24 }),
            tab ("instrumentTonaButton_tab", "_instrument_tona", { 744, 9, 126, 24 }),
            tab ("midiChanterTonaButton_tab", "_chanter_tona", { 875, 9, 140, 24 }),
        };
        // The columns are listed from drone 3 to drone 1, so the leftmost one, with its frame at x
        // = 23, belongs to drone 3.
        for (const auto& d : droneColumns)
        {
            t.push_back ({ { { "new group", C::group, "group", "", d.bounds[0] } } });
            t.push_back ({ { { "new button", C::lamp, "", d.on, d.bounds[1] }, S::droneSwitch } });
            t.push_back (display (d.noteName, "", d.note, d.bounds[2], 20));
            t.push_back (stepKnob ("new Kel slider", d.detune, d.bounds[3]));
            t.push_back (display (d.frequencyName, "", d.tuning, d.bounds[4], 20));
            t.push_back (knob (d.gainName, d.gain, d.bounds[5]));
            t.push_back (knob (d.tuningName, d.tuning, d.bounds[6]));
            // The unit beside the tuning knob. The name chanterTitle occurs again in the vibrato
            // view, so a name in this table need not identify a single row.
            t.push_back ({ { { "chanterTitle", C::label, "Hz", "", d.bounds[7], 0, 12, 0, J::centredRight } } });
        }
        // The three views occupy the same area between y = 370 and y = 490, so rows of different
        // views overlap and must not be shown together. The main voice has 14 rows, the second
        // voice 10, vibrato and fingering 13, which brings the table to 67.
        const Row views[] = {
            // Main voice.
            group ("group2_st2", { 523, 370, 236, 72 }, mainVoice),
            vertical ("tuningLabel_rot_Title", "_tuning_title", { 535, 384, 17, 43 }, mainVoice),
            knob ("fineTuningSlider_R", "LA3_FREQUENCY", { 556, 386, 42, 42 }, mainVoice),
            display ("aLabel_lcd", "_la", "", { 608, 392, 48, 28 }, 18, mainVoice),
            display ("aValueLabel_lcd", "", "LA3_FREQUENCY", { 661, 392, 85, 28 }, 18, mainVoice),
            group ("group3_st2", { 752, 370, 264, 72 }, mainVoice),
            vertical ("toneLabel_rot_Title", "_tone_title", { 762, 384, 17, 43 }, mainVoice),
            stepKnob ("toneSlider", "TONE", { 784, 388, 75, 36 }, mainVoice),
            display ("keyLabel_lcd", "", "FONDAMENTAL", { 864, 392, 48, 28 }, 18, mainVoice),
            display ("keyFreqLabel_lcd", "", "FOND_TUNING", { 918, 392, 85, 28 }, 18, mainVoice),
            group ("group1_st2", { 523, 435, 493, 55 }, mainVoice),
            lamp ("alterationLed", "MIDI_CHANTER_ALTERATION", { 531, 442, 41, 41 }, mainVoice),
            button ("new button", "_midi_chanter_alteration", "MIDI_CHANTER_ALTERATION", { 567, 446, 150, 33 },
                    mainVoice),
            list ("scaleComboBox", "MIDI_CHANTER_MODE", { 724, 448, 280, 28 }, mainVoice),
            // Second voice.
            group ("groupHarmony_st2", { 700, 370, 192, 72 }, secondVoice),
            vertical ("secondVoiceScaleLabel_rot_Title", "_chanter_second_harmony", { 708, 381, 24, 50 }, secondVoice,
                      "CHANTER_SECOND_HARMONY"),
            button ("secondVoiceButton", "_chanter_second_active", "CHANTER_SECOND_ACTIVE", { 736, 388, 91, 38 },
                    secondVoice),
            lamp ("secondVoiceLed", "CHANTER_SECOND_ACTIVE", { 832, 386, 41, 41 }, secondVoice),
            group ("groupHarmony3_st2", { 884, 370, 132, 72 }, secondVoice),
            vertical ("secondVoiceVoiceLabel_rot_Title", "_volume", { 892, 381, 24, 50 }, secondVoice),
            vertical ("secondVoiceScaleLabel2_rot_Title", "_chanter_second_harmony", { 908, 381, 24, 50 }, secondVoice,
                      "CHANTER_SECOND_HARMONY"),
            knob ("secondVoicePresenceSlider_B", "CHANTER_SECOND_PRESENCE", { 946, 386, 42, 42 }, secondVoice),
            group ("groupHarmony2_st2", { 700, 435, 316, 55 }, secondVoice),
            list ("secondVoiceScaleCombo", "CHANTER_SECOND_HARMONY", { 712, 448, 294, 28 }, secondVoice),
            // Vibrato and fingering.
            group ("groupVibrato_st2", { 632, 370, 232, 72 }, vibratoAndFingering),
            vertical ("vibrato_rot_Title", "VIBRATO", { 640, 379, 20, 52 }, vibratoAndFingering),
            vertical ("pitchbend_rot_Title", "PITCHBEND", { 656, 379, 20, 52 }, vibratoAndFingering),
            lamp ("vibratoLed", "MIDI_CHANTER_PITCHBEND", { 687, 386, 41, 41 }, vibratoAndFingering),
            button ("vibratoAcceptButton", "_midi_chanter_pitchbend", "MIDI_CHANTER_PITCHBEND", { 726, 387, 74, 38 },
                    vibratoAndFingering),
            knob ("vibratoEmphasizerSlider_B", "PITCHBEND_EMPHASIZER", { 808, 385, 42, 42 }, vibratoAndFingering),
            group ("groupGlissando_st2", { 858, 370, 158, 72 }, vibratoAndFingering),
            vertical ("glissando_rot_Title", "GLISSANDO", { 866, 380, 20, 52 }, vibratoAndFingering),
            lamp ("glissandoLed", "MIDI_GLISSANDO", { 890, 386, 41, 41 }, vibratoAndFingering),
            button ("glissandoButton", "_midi_glissando", "MIDI_GLISSANDO", { 931, 387, 74, 38 }, vibratoAndFingering),
            group ("groupChanter_st2", { 632, 435, 384, 55 }, vibratoAndFingering),
            { { { "chanterTitle", C::label, "_chanter_title", "", { 642, 451, 94, 24 }, 0, 16, 0, J::centredLeft } },
              vibratoAndFingering },
            list ("chanterSelectionCombo", "MIDI_CHANTER_TYPE_CURRENT", { 745, 449, 256, 28 }, vibratoAndFingering),
        };
        t.insert (t.end(), std::begin (views), std::end (views));
        return t;
    }();
    return table;
}

HarmonyPanel::HarmonyPanel (KelParameterManager* manager, KelSource* engine, KMMainFrame*)
{
    for (const auto& row : getControlTable())
    {
        // The rows are nested: a Row adds a view to a SetupControlRow, which in turn wraps the
        // ControlRow holding name and bounds. Hence c.control.name here and control.control.bounds
        // in resized.
        const auto& c = row.control;
        std::unique_ptr<juce::Component> created;
        if (c.extra == S::chanterKeyboard)
        {
            // Needs two more note parameters and the engine's chanter, which the table row does
            // not hold, and its typed pointer is kept for the tabs to use. Without an engine it is
            // given a null chanter.
            auto keys = std::make_unique<KelChanterKeyboard> (manager, "MIDI_CHANTER_IN_NOTE", "MIDI_CHANTER_OUT_NOTE",
                                                              "CHANTER_SECOND_NOTE",
                                                              engine != nullptr ? engine->getChanter() : nullptr);
            keyboard = keys.get();
            created = std::move (keys);
        }
        else
            created = createSetupControl (c, manager);
        created->setName (c.control.name);
        const juce::String name (c.control.name);
        // These two frames serve as markers: paint asks whether they are visible to learn which
        // view is on. They have to stay in their views and keep the same names here and in the
        // table.
        if (name == "groupHarmony_st2")
            secondVoiceFrame = created.get();
        else if (name == "groupChanter_st2")
            chanterFrame = created.get();

        if (auto* b = dynamic_cast<juce::Button*> (created.get()))
        {
            // Buttons bound to a parameter are registered as well; buttonClicked compares them
            // with the tabs and lets them pass.
            b->addListener (this);
            // Finds the member that keeps this tab. The place in viewTabs matters, because
            // buttonClicked passes that index on as the view: slot 0 has to match mainVoice, slot
            // 1 secondVoice and slot 2 vibratoAndFingering.
            juce::Button** slot = name == "displayVoice1Button_tab"     ? &viewTabs[0]
                                  : name == "displayVoice2Button_tab"   ? &viewTabs[1]
                                  : name == "displayVibratoButton_tab"  ? &viewTabs[2]
                                  : name == "instrumentTonaButton_tab"  ? &instrumentKeyTab
                                  : name == "midiChanterTonaButton_tab" ? &chanterKeyTab
                                                                        : nullptr;
            // A button that is no tab, such as glissandoButton, has no slot and is just listened
            // to.
            if (slot != nullptr)
                *slot = b;
        }
        else if (auto* knob = dynamic_cast<juce::Slider*> (created.get()))
            knob->addListener (this);
        // Frames lie above the keyboard: clicks go through them to the keys.
        if (dynamic_cast<juce::GroupComponent*> (created.get()) != nullptr)
            created->setInterceptsMouseClicks (false, false);
        // Makes the rows of all three views visible for the moment; choosing the first view below
        // hides two of the sets.
        addAndMakeVisible (*created);
        controls.push_back (std::move (created));
    }
    // resized runs inside this call and places the controls, so the loop has to be finished.
    setSize (width, height);

    // Uses the keyboard and the three view tabs, whose pointers were set in the loop above.
    displaySecondVoiceVibrato (mainVoice);
    // This call and the next two set one state: the chanter tab dark, the instrument tab lit and
    // the keyboard told the same. dontSendNotification keeps the tabs from reporting it as clicks.
    chanterKeyTab->setToggleState (false, juce::dontSendNotification);
    instrumentKeyTab->setToggleState (true, juce::dontSendNotification);
    keyboard->displayChanterTona (false);
    buildOutlines();
}

HarmonyPanel::~HarmonyPanel()
{
    // Cuts the listeners before any component goes, with the same order of tests as the
    // constructor: buttons first, then sliders.
    for (auto& c : controls)
        if (auto* b = dynamic_cast<juce::Button*> (c.get()))
            b->removeListener (this);
        else if (auto* knob = dynamic_cast<juce::Slider*> (c.get()))
            knob->removeListener (this);
    // Destroyed one by one from row 0, the keyboard, upwards. The raw pointers to the tabs, the
    // frames and the keyboard are invalid from here on.
    for (auto& c : controls)
        c.reset();
    controls.clear();
}

void HarmonyPanel::displaySecondVoiceVibrato (int view)
{
    // The keyboard is told on every switch, so leaving the second voice's view also takes back
    // what entering it set.
    keyboard->showSecondVoice (view == secondVoice);
    // Makes the three tabs act as radio buttons: the one whose index equals view is lit and the
    // other two go dark.
    for (int i = 0; i < (int) viewTabs.size(); ++i)
        viewTabs[(size_t) i]->setToggleState (i == view, juce::dontSendNotification);
    const auto& table = getControlTable();
    // With secondVoice, rows 44 to 53 become visible while 30 to 43 and 54 to 66 are hidden. Rows
    // marked always are skipped and keep their visibility.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].view != always)
            controls[i]->setVisible (table[i].view == view);
    // The painted body changes its shape with the view, so the page itself has to be redrawn,
    // beyond the components that changed.
    repaint();
}

void HarmonyPanel::buildOutlines()
{
    constexpr float pi = juce::MathConstants<float>::pi;
    // The view tabs' strip from x 700 joined to a body reaching left to x
    // bodyLeft; quarter circles of radius 4 at the corners.
    const auto outline = [pi] (float bodyLeft) {
        // Traced clockwise from the top left of the tab strip. The right side at x = 1014 and the
        // bottom at y = 488 are the same for both outlines; the body's left edge is what varies.
        juce::Path p;
        p.startNewSubPath (704, 342);
        p.lineTo (1010, 342);
        // addArc takes the box around a whole ellipse and measures angles clockwise from twelve
        // o'clock. This box has its centre at (1010, 346), so the quarter runs from (1010, 342),
        // where the line ended, to (1014, 346).
        p.addArc (1006, 342, 8, 8, 0, pi / 2);
        p.lineTo (1014, 484);
        p.addArc (1006, 480, 8, 8, pi / 2, pi);
        p.lineTo (bodyLeft - 4, 488);
        p.addArc (bodyLeft, 480, 8, 8, pi, 3 * pi / 2);
        p.lineTo (bodyLeft, 366);
        p.addArc (bodyLeft, 370, 8, 8, 3 * pi / 2, 2 * pi);
        p.lineTo (696, 370);
        // The one inward corner, where the body's top meets the strip. Its angles run backwards,
        // from pi to pi / 2, so the curve goes from (696, 370) to (700, 366) around the centre
        // (696, 366).
        p.addArc (692, 362, 8, 8, pi, pi / 2);
        p.lineTo (700, 346);
        // Ends at (704, 342), the starting point, so closing the path adds no visible edge.
        p.addArc (700, 342, 8, 8, 3 * pi / 2, 2 * pi);
        p.closeSubPath();
        return p;
    };
    // The two left edges sit 1 and 2 pixels inside the leftmost frames of their views, which start
    // at x = 523 and x = 632. Moving such a frame in the table means changing the number here too.
    outlineMain = outline (524);
    outlineVibrato = outline (634);
}

// Fills the image on the first call and returns the same one afterwards, so the pictures are
// scaled once and not on each paint.
const juce::Image& HarmonyPanel::getBackground()
{
    // Drawn when the page first shows.
    if (background.isNull())
        renderBackground();
    return background;
}

void HarmonyPanel::renderBackground()
{
    // ARGB and cleared, so where nothing is drawn the image stays transparent and the body painted
    // under it shows through. Its coordinates are the page's, since paint places it at (0, 0)
    // unscaled.
    background = juce::Image (juce::Image::ARGB, 1024, 563, true);
    juce::Graphics g (background);
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::centred);
    // Both placements centre the picture and keep its proportions, but this one never enlarges. A
    // 40 x 100 picture in the 80 x 237 box would stay 40 x 100, where fit would double it to 80 x
    // 200.
    const auto reduce =
        juce::RectanglePlacement (juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The drawing order is the stacking order: the chanter lowest, then the bass drone, then the
    // tenors. It matters for the middle tenor, whose box overlaps the bass's.
    g.drawImage (KEL_IMAGE (resource_HarmonyPanel_chanter_stylise_penche), { 20, 74, 972, 388 }, fit);
    g.drawImage (KEL_IMAGE (resource_HarmonyPanel_bourdon_basse_stylise), { 176, 75, 344, 253 }, reduce);
    g.setColour (juce::Colour (KelColours::harmonyTabStrip));
    // The strip behind the two key tabs. It reaches x = 736 + 296 = 1032, past the image's 1024,
    // so it runs off the right edge and shows rounded corners on the left alone.
    g.fillRoundedRectangle (736, 4, 296, 34, 4);
    g.drawImage (KEL_IMAGE (resource_HarmonyPanel_bourdon_tenor_stylise), { 80, 19, 80, 237 }, reduce);
    g.drawImage (KEL_IMAGE (resource_HarmonyPanel_bourdon_milieu_stylise), { 88, 43, 248, 227 }, reduce);
}

void HarmonyPanel::paint (juce::Graphics& g)
{
    // Set before the branches, so that whichever shape is filled uses it. The gradient runs
    // straight down from y = 342 to y = 484, and the last 4 pixels of the body, down to 488, keep
    // the bottom colour.
    g.setGradientFill (juce::ColourGradient (juce::Colour (KelColours::harmonyPanelTop), 0, 342,
                                             juce::Colour (KelColours::harmonyPanelBottom), 0, 484, false));
    // The second voice's body is no wider than the tab strip, so a plain rounded rectangle from x
    // = 700 to 1014 and y = 342 to 488 is enough; the other two views need an outline with a step.
    if (secondVoiceFrame->isVisible())
        g.fillRoundedRectangle (700, 342, 314, 146, 4);
    else if (chanterFrame->isVisible())
        g.fillPath (outlineVibrato);
    else
        g.fillPath (outlineMain);
    // Drawn after the body, because the chanter picture's box reaches down to y = 74 + 388 = 462
    // and lies over it.
    g.drawImageAt (getBackground(), 0, 0);
}

void HarmonyPanel::resized()
{
    const auto& table = getControlTable();
    // Hidden rows are placed too, so switching views needs no new layout.
    for (size_t i = 0; i < table.size() && i < controls.size(); ++i)
        controls[i]->setBounds (table[i].control.control.bounds);
}

void HarmonyPanel::buttonClicked (juce::Button* button)
{
    // The index of the tab found is passed on as the view to show, and the function ends there.
    for (int i = 0; i < (int) viewTabs.size(); ++i)
        if (button == viewTabs[(size_t) i])
            return displaySecondVoiceVibrato (i);

    // A button that belongs to a parameter fails this test as well, and its click does nothing
    // more here.
    if (button == chanterKeyTab || button == instrumentKeyTab)
    {
        const bool chanterKey = button == chanterKeyTab;
        // The states are set outright rather than flipped, so clicking the tab that is already lit
        // leaves it lit and exactly one of the two is on.
        chanterKeyTab->setToggleState (chanterKey, juce::dontSendNotification);
        instrumentKeyTab->setToggleState (! chanterKey, juce::dontSendNotification);
        keyboard->displayChanterTona (chanterKey);
    }
}
