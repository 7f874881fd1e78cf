#pragma once

#include "FrameFixture.h"

#include "app/KelStringParameter.h"
#include "input/BWWReader.h"
#include "ui/main/SimplePlayerPanel.h"
#include "widgets/KelFileChooserDialogBox.h"

#include <functional>
#include <vector>

namespace kel::test
{
/** A BWW text line as editors write it, with its tag. */
inline juce::String bwwTextLine (const juce::String& text, char tag)
{
    return "\"" + text + "\",(" + juce::String::charToString (tag) + ",L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n";
}

/** A one-track standard MIDI file: a note a beat, at 96 ticks a beat and 60 beats a minute. */
inline juce::File writeMidiTune (const juce::File& target, std::initializer_list<int> notes)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0);
    double tick = 0;
    for (const int n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), tick);
        track.addEvent (juce::MidiMessage::noteOff (1, n), tick + 96);
        tick += 96;
    }
    juce::MidiFile file;
    file.setTicksPerQuarterNote (96);
    file.addTrack (track);
    target.deleteFile();
    juce::FileOutputStream out (target);
    file.writeTo (out);
    return target;
}

/** The window over a data folder holding the tunes the page tests open:
    a BWW tune with a title and two comment lines, a BWW file without
    notes, a one-track MIDI tune of four beats and a MIDI file without a
    track, in the folder "tunes". */
struct PlayerPageFixture : FrameFixture
{
    PlayerPageFixture()
    {
        tunes = folder.get().getChildFile ("tunes");
        tunes.createDirectory();
        bww = tunes.getChildFile ("Fair Wind.bww");
        bww.replaceWithText (juce::String ("Bagpipe Reader:1.0\r\n") + bwwTextLine ("Fair Wind", 'T')
                             + bwwTextLine ("Retreat March", 'Y') + bwwTextLine ("Kelmara Pipers", 'M')
                             + "TuneTempo,60\r\n& sharpf sharpc 4_4 LA_4 B_4 C_4 D_4 !\r\n& E_4 F_4 HG_4 HA_4 !I\r\n");
        emptyBww = tunes.getChildFile ("Silent.bww");
        emptyBww.replaceWithText (juce::String ("Bagpipe Reader:1.0\r\n") + bwwTextLine ("Nothing to play", 'T'));
        midi = writeMidiTune (tunes.getChildFile ("Scale.mid"), { 67, 69, 71, 72 });
        emptyMidi = tunes.getChildFile ("Empty.mid");
        {
            juce::MidiFile none;
            none.setTicksPerQuarterNote (96);
            juce::FileOutputStream stream (emptyMidi);
            none.writeTo (stream);
        }
        frame().setCurrentPanel (KMMainFrame::playRec);
        settle();
    }

    SimplePlayerPanel& page() const
    {
        return dynamic_cast<SimplePlayerPanel&> (*frame().getPage (KMMainFrame::playRec));
    }
    BWWReader& player() const { return *engine->getTunePlayer(); }

    juce::Component& control (const juce::String& name, int nth = 0) const
    {
        for (auto& c : page().getControls())
            if (c->getName() == name && nth-- == 0)
                return *c;
        throw std::runtime_error (name.toStdString());
    }

    juce::String text (const juce::String& name, int nth = 0) const
    {
        return dynamic_cast<juce::Label&> (control (name, nth)).getText();
    }

    using Step = std::function<void (KelFileChooserDialogBox&)>;

    /** Clicks a button that runs a file dialog, and plays the steps inside
        its modal loop, one a tick; a dialog still open after the last step
        is cancelled and counted in leftOpen. Answers whether a dialog ran. */
    bool clickWithDialog (juce::Button& button, std::vector<Step> steps)
    {
        struct Script : juce::Timer
        {
            explicit Script (SimplePlayerPanel& p) : page (p) {}
            void timerCallback() override
            {
                auto* dialog = dynamic_cast<KelFileChooserDialogBox*> (page.getShownFileDialog());
                if (dialog == nullptr)
                    return;
                seen = true;
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
                {
                    alert->exitModalState (0);
                    return;
                }
                if (next < steps.size())
                {
                    steps[next++](*dialog);
                    return;
                }
                if (dialog->isCurrentlyModal (false))
                {
                    ++leftOpen;
                    dialog->exitModalState (0);
                }
            }
            SimplePlayerPanel& page;
            std::vector<Step> steps;
            size_t next = 0;
            bool seen = false;
            int leftOpen = 0;
        } script (page());
        script.steps = std::move (steps);
        script.startTimer (40);
        button.triggerClick();
        settle();
        script.stopTimer();
        leftOpen += script.leftOpen;
        return script.seen;
    }

    /** Opens a tune through the open button, typing its path. */
    void open (const juce::File& file)
    {
        clickWithDialog (
            page().getOpenButton(),
            { [file] (KelFileChooserDialogBox& d) { d.getContent().browser.setFileName (file.getFullPathName()); },
              [] (KelFileChooserDialogBox& d) { d.getContent().okButton.triggerClick(); } });
        settle();
    }

    static Step type (const juce::String& name)
    {
        return [name] (KelFileChooserDialogBox& d) { d.getContent().browser.setFileName (name); };
    }
    static Step ok()
    {
        return [] (KelFileChooserDialogBox& d) { d.getContent().okButton.triggerClick(); };
    }
    static Step cancel()
    {
        return [] (KelFileChooserDialogBox& d) { d.getContent().cancelButton.triggerClick(); };
    }

    /** A click as the mouse makes it: its message handled before the next block. */
    static void click (juce::Button& button)
    {
        button.triggerClick();
        settle();
    }

    bool editable (const char* name) { return engine->getParameterManager()->findParameter (name)->isEditable(); }

    /** Pulls blocks as the device would and lets their change messages arrive. */
    void play (int count)
    {
        blocks (count);
        settle();
    }

    juce::File tunes, bww, emptyBww, midi, emptyMidi;
    int leftOpen = 0;
};
} // namespace kel::test
