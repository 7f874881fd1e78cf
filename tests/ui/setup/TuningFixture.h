/*
 * Writes a small instrument library to disk, opens the real frame over it and gives tests the
 * means to find controls, click them and listen to the result. The library writer goes to the base
 * constructor, and the first preset is then loaded through show, which a test can call again to
 * change presets. The lookups take a panel's own vector of controls and return references into it,
 * so they last only as long as the page does. Clicks and page changes settle the message queue
 * before they return, so a test can check state on the next line. Sound is checked apart from
 * that, by rendering blocks and measuring the samples that come back.
 */
#pragma once

#include "../main/FrameFixture.h"

#include "app/KelEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "support/PitchMeasure.h"
#include "ui/setup/FineTuningPanel.h"
#include "ui/setup/HarmonyPanel.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"

#include <cmath>
#include <optional>
#include <stdexcept>

namespace kel::test
{
// Drone tones: sines whose loop holds whole periods (400 and 200 frames at
// 44.1 kHz: 110.25 and 220.5 Hz).
constexpr int droneLoopEnd = 36000;

// The same attributes go on all three notes, so one PITCH or GAIN changes the drones alike.
// ACTIVEATSTART is already written for each note and must not be passed in again, because XML does
// not allow an attribute twice in one tag.
inline juce::String droneVoice (const juce::String& attributes = {})
{
    // Keep the order bass, middle, outside: tests take the second child of this voice for drone 2.
    return "<VOICE ISCHANTER=\"0\" MONO=\"0\">"
           "<NOTE NAME=\"bass\" INSTRUMENT=\"Drones\" SAMPLE=\"bass1\" ACTIVEATSTART=\"1\" "
           + attributes
           + "/>"
             "<NOTE NAME=\"middle\" INSTRUMENT=\"Drones\" SAMPLE=\"tenor1\" ACTIVEATSTART=\"1\" "
           + attributes
           + "/>"
             "<NOTE NAME=\"outside\" INSTRUMENT=\"Drones\" SAMPLE=\"tenor1\" ACTIVEATSTART=\"1\" "
           + attributes
           + "/>"
             "</VOICE>";
}

/** The tuning pages' library: chanters "T" (notes 70, 72) and "Upper"
    (67, 69, 71), a chanter "Hollow" without notes, drones of two samples per
    drone, and presets Alpha Beta (Beta tuned a little sharp) and Hollow (a chanter
    without notes) in "Pipes". */
inline void writeTuningLibrary (const juce::File& root)
{
    writeSmallChanter (root);
    root.getChildFile ("U.CHT").replaceWithText (
        "<KEL_INSTRUMENT NAME=\"Upper\" Bb3=\"70\">"
        "<SAMPLE><NAME>G</NAME><FILE>t.wav</FILE><FREQ>392</FREQ><NOTE>67</NOTE></SAMPLE>"
        "<SAMPLE><NAME>A</NAME><FILE>t.wav</FILE><FREQ>440</FREQ><NOTE>69</NOTE></SAMPLE>"
        "<SAMPLE><NAME>B</NAME><FILE>t.wav</FILE><FREQ>494</FREQ><NOTE>71</NOTE></SAMPLE>"
        "</KEL_INSTRUMENT>");
    // An instrument with no SAMPLE at all, so that the pages can be tried with an empty list of
    // notes.
    root.getChildFile ("Hollow.CHT").replaceWithText ("<KEL_INSTRUMENT NAME=\"Hollow\" Bb3=\"70\"></KEL_INSTRUMENT>");

    // The loop of 36000 frames holds 90 periods of 400 or 180 periods of 200, so the jump from its
    // end to its start keeps the phase and a CROSS of 0 makes no click. The files are 40000 frames
    // long so that the loop end lies inside them. Only the first pair needs its type spelled out;
    // the list's element type is deduced from it. The period is copied into p because a structured
    // binding cannot be captured by name before C++20.
    for (const auto& [file, period] : { std::pair<const char*, int> { "bass.wav", 400 }, { "tenor.wav", 200 } })
        writeSoundFile (root.getChildFile (file), 40000, 1, EngineFixture::rate, [p = period] (int, int i) {
            return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * i / p);
        });
    juce::String drones = "<KEL_INSTRUMENT NAME=\"Drones\" Bb3=\"70\">";
    // Both samples of a pair share file, frequency and note, so choosing the other one changes the
    // name shown but not the pitch.
    const struct
    {
        const char *name, *file;
        double hz;
        int note;
    } samples[] = { { "bass1", "bass.wav", 110.25, 45 },    { "bass2", "bass.wav", 110.25, 45 },
                    { "tenor1", "tenor.wav", 220.5, 57 },   { "tenor2", "tenor.wav", 220.5, 57 },
                    { "outside1", "tenor.wav", 220.5, 57 }, { "outside2", "tenor.wav", 220.5, 57 } };
    // The frequency is written with three fixed decimals, 110.25 as 110.250.
    for (const auto& s : samples)
        drones << "<SAMPLE><NAME>" << s.name << "</NAME><FILE>" << s.file << "</FILE><FREQ>" << juce::String (s.hz, 3)
               << "</FREQ><NOTE>" << s.note << "</NOTE><START>0</START><END>" << droneLoopEnd
               << "</END><CROSS>0</CROSS></SAMPLE>";
    root.getChildFile ("D.DRO").replaceWithText (drones + "</KEL_INSTRUMENT>");

    // Alpha's drones carry neither PITCH nor GAIN while Beta's carry both, so going from one to
    // the other really moves the drone values.
    root.getChildFile ("kel_preset.PST")
        .replaceWithText (presetListText (
            { { "Pipes",
                { presetText ("Alpha", {}, droneVoice()),
                  "<PRESET NAME=\"Beta\" VERSION=\"3\"><VOICE ISCHANTER=\"1\">"
                  "<NOTE INSTRUMENT=\"T\" SAMPLE=\"A\" PITCH=\"1.02\"/><NOTE INSTRUMENT=\"T\" SAMPLE=\"B\" PITCH=\"1.02\"/>"
                  "</VOICE>"
                      + droneVoice ("PITCH=\"1.03\" GAIN=\"0.25\"") + "</PRESET>",
                  "<PRESET NAME=\"Hollow\" VERSION=\"3\"><VOICE ISCHANTER=\"1\"/>" + droneVoice() + "</PRESET>" } } }));
}

/** The real frame over the engine on the tuning library, Alpha loaded. */
struct TuningFixture : FrameFixture
{
    // The library must be on disk before the engine reads it, hence the writer as an argument to
    // the base; show uses the engine and so has to wait for the body.
    TuningFixture() : FrameFixture (writeTuningLibrary) { show (1001); }

    void show (int code)
    {
        engine->setNextPresetCode (code, true);
        applyQueued();
        settle();
    }

    // Casting to a reference makes a page of another type throw std::bad_cast at once.
    FineTuningPanel& fineTuning() const
    {
        return dynamic_cast<FineTuningPanel&> (*frame().getPage (KMMainFrame::fineTuning));
    }
    HarmonyPanel& harmony() const { return dynamic_cast<HarmonyPanel&> (*frame().getPage (KMMainFrame::harmony)); }

    // Counts matches of the name, whatever their kind: nth 1 passes over the first control so
    // named and takes the second. If that one is not a Kind the search fails, since nth has gone
    // below zero and no later match can bring it back to 0.
    template <typename Kind = juce::Component>
    static Kind& find (const std::vector<std::unique_ptr<juce::Component>>& controls, const juce::String& name,
                       int nth = 0)
    {
        for (auto& c : controls)
            if (c->getName() == name && nth-- == 0)
                if (auto* k = dynamic_cast<Kind*> (c.get()))
                    return *k;
        // Throwing ends the test with the name that was sought, as a reference cannot stand for
        // "not found".
        throw std::runtime_error (name.toStdString());
    }

    /** The control bound to that parameter on a page (the nth of them). */
    template <typename Kind>
    static Kind& boundTo (const std::vector<std::unique_ptr<juce::Component>>& controls, const juce::String& parameter,
                          int nth = 0)
    {
        // Here the kind is tested before the count, unlike in find. A knob and a label both bound
        // to LA3_FREQUENCY are therefore each number 0 of their own kind.
        for (auto& c : controls)
            if (auto* k = dynamic_cast<Kind*> (c.get()))
                if (boundName (*c) == parameter && nth-- == 0)
                    return *k;
        throw std::runtime_error (parameter.toStdString());
    }

    // Answers the name held by the parameter itself, and an empty string for an unbound control or
    // a kind not listed here.
    static juce::String boundName (const juce::Component& c)
    {
        KelParameter* p = nullptr;
        if (auto* label = dynamic_cast<const KelLabel*> (&c))
            p = label->getParameter();
        else if (auto* button = dynamic_cast<const KelTextButton*> (&c))
            p = button->getParameter();
        else if (auto* knob = dynamic_cast<const KelSlider*> (&c))
            p = knob->getParameter();
        else if (auto* box = dynamic_cast<const KelComboBox*> (&c))
            p = box->getParameter();
        else if (auto* image = dynamic_cast<const KelImageButton*> (&c))
            p = image->getParameter();
        return p != nullptr ? p->getName() : juce::String();
    }

    /** A click of the mouse on a control of the page shown, through the
        window, at its centre or at a point of its own. */
    void click (juce::Component& c, std::optional<juce::Point<int>> local = {})
    {
        pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); });
        // The peer takes positions in the window's coordinates and the press lands on whatever is
        // on top there, so the control's page must be showing.
        const auto at = window->getLocalPoint (&c, local.value_or (c.getLocalBounds().getCentre())).toFloat();
        auto* peer = window->getPeer();
        // The first click is stamped 1000 ms ahead of the clock and the second 2000 ms, so two
        // calls in quick succession still lie about a second apart.
        const auto now = juce::Time::currentTimeMillis() + (clicks += 1000);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0,
                                now);
        // No button among the modifiers means a release; together with the press at the same point
        // it makes a click.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, 0, now + 10);
        settle();
    }

    /** The frame at scale 1 with that page shown. */
    juce::Image pageSnapshot (int page)
    {
        frame().setCurrentPanel (page);
        settle();
        return snapshot();
    }

    /** Renders this many seconds and answers the left channel of the last half. */
    std::vector<float> listen (double seconds)
    {
        // Old sound is dropped first, and the length is rounded up to whole blocks. Taking only
        // the last half leaves out the time in which a change made just before is still taking
        // effect: of 0.5 s, about 0.25 s is returned.
        restartRecording();
        blocks ((int) std::ceil (seconds * rate / blockSize));
        const auto& left = recording[0];
        return { left.begin() + (long) (left.size() / 2), left.end() };
    }

    juce::int64 clicks = 0; // spaces the clicks apart, so none reads as a double click
};

// A steady sine of amplitude 0.5 gives about 0.354; an empty recording gives 0 instead of a
// division by zero.
inline double rms (const std::vector<float>& x)
{
    double sum = 0;
    for (auto v : x)
        sum += (double) v * v;
    return x.empty() ? 0.0 : std::sqrt (sum / (double) x.size());
}
} // namespace kel::test
