// A picture of the note keyboard, the chanter keyboard with an altered note
// and its box open, the piano, the MIDI input list and the MIDI-learn table,
// written beside the tests to be looked at.

#include "KeyboardTestSupport.h"
#include "app/KelBoolParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelParameterManager.h"
#include "support/FakeMidiInputs.h"
#include "support/PictureChecks.h"
#include "widgets/KelChanterKeyboard.h"
#include "widgets/KelKeyboard.h"
#include "widgets/KelMIDIControlTab.h"
#include "widgets/KelMIDIParameterTab.h"
#include "widgets/KelPianoComponent.h"

#include <KelResources.h>

#include <gtest/gtest.h>

using namespace kel::test;

namespace
{
// Scale 1.0 makes one picture pixel of one component pixel, so a widget's size is also the room it
// takes in the gallery.
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}
} // namespace

// The widgets live in inner blocks and are pictured while alive, so all of them are gone before
// the device manager is destroyed at the end. No pixel is checked: the one expectation is that the
// picture could be written.
TEST (KeyboardGallery, NoteKeysChanterPianoMidiInputsAndLearnTable)
{
    KeyboardFixture f;
    // A static flag, so it is cleared before create() and put back after destroy(); left false, it
    // would carry over into later tests of the same process.
    KelAudioDeviceManager::offerSystemDeviceTypes = false;
    KelAudioDeviceManager::create();
    auto fake = std::make_unique<ScopedFakeMidiInputs> (*KelAudioDeviceManager::singleton);

    // The height must hold the lowest picture: the learn table starts at 1060 and is 480 high, so
    // it ends at 1540 of 1560.
    kel::test::Gallery gallery (1100, 1560,
                                juce::ImageCache::getFromMemory (KelResources::FOND_BOIS_2048X1224PX_png,
                                                                 KelResources::FOND_BOIS_2048X1224PX_pngSize));
    {
        // The note keyboard with the second key selected.
        {
            KelKeyboard keyboard (f.engine->getParameterManager(), "CHANTER_NOTE", "");
            keyboard.setBounds (0, 0, 1000, 100);
            // Item indexes start at 0, so getItemId (1) is the second key's id. settle() runs
            // before the snapshot so that the keyboard can follow the selection.
            f.notes ("CHANTER_NOTE").setSelectedId (f.notes ("CHANTER_NOTE").getItemId (1), true);
            settle();
            gallery.place (snapshot (keyboard), 40, 20, "the note keyboard");
        }

        // The chanter keyboard: one note altered by the mode, its box open.
        {
            f.param<KelBoolParameter> ("MIDI_CHANTER_ON").setValue (true, false);
            f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").setValue (true, false);
            KelChanterKeyboard keyboard (f.engine->getParameterManager(), "MIDI_CHANTER_IN_NOTE",
                                         "MIDI_CHANTER_OUT_NOTE", "CHANTER_SECOND_NOTE", f.engine->getChanter());
            keyboard.setBounds (0, 0, 1008, 464);
            auto& out = f.notes ("MIDI_CHANTER_OUT_NOTE");
            // Lowers the outgoing note at index 3 by one and leaves the incoming list alone, so
            // the two lists differ at the key that is clicked below.
            out.updateItem (out.getItemId (3), out.getItemNote (3) - 1);
            settle();
            click (*keyboard.getKey (3));
            settle();
            gallery.place (snapshot (keyboard), 40, 140, "the chanter keyboard");
        }

        // The piano over the chanter's compass.
        {
            juce::Component page;
            page.setBounds (0, 0, 1024, 180);
            KelPianoComponent piano (f.engine->getKeyboardState(), juce::MidiKeyboardComponent::horizontalKeyboard,
                                     true);
            page.addAndMakeVisible (piano);
            piano.setParameterName ("CHANTER_NOTE", f.engine->getParameterManager());
            piano.setBounds (0, 0, 1024, 180);
            // The piano's own x is added, so a shift it gives itself inside the page is kept in
            // the picture: at x 10 it would be placed at 50.
            gallery.place (snapshot (piano), 40 + piano.getX(), 630, "the piano");
        }

        // Three MIDI inputs, the second switched off and selected.
        {
            (*fake)->plug ("Kel Chanter MIDI 1");
            (*fake)->plug ("USB Keyboard");
            (*fake)->plug ("Foot switch");
            KelAudioDeviceManager::updateMidi ({});
            KelAudioDeviceManager::singleton->activateMidiInput ("USB Keyboard", false);
            KelMIDIControlTab inputs;
            inputs.setBounds (0, 0, 400, 200);
            inputs.selectRow (1);
            gallery.place (snapshot (inputs), 40, 840, "the MIDI inputs");

            // Built while the three inputs are still plugged in, so the direct updateList() after
            // the pulls is there to make it read the inputs again.
            KelMIDIControlTab none;
            (*fake)->pull ("Kel Chanter MIDI 1");
            (*fake)->pull ("USB Keyboard");
            (*fake)->pull ("Foot switch");
            none.updateList();
            none.setBounds (0, 0, 400, 200);
            gallery.place (snapshot (none), 480, 840, "no MIDI input");
        }

        // The learn table with a few bindings.
        {
            auto* a = KelParameterManager::getMIDIParam (0);
            a->setMidiCC (true);
            a->setMidiCCValue (7);
            // Starts at 1 because parameter 0 already has its binding, and stops at the first
            // parameter that is not continuous, so at most one gets the inverted toggle with
            // number 60.
            for (int r = 1; r < KelParameterManager::getNbMIDIParam(); ++r)
                if (auto* d = KelParameterManager::getMIDIParam (r); ! d->isContinuous())
                {
                    d->setMidiCC (false);
                    d->setMidiCCValue (60);
                    d->setSwitchType (KelMIDIParameter::toggle);
                    d->setInverted (true);
                    break;
                }
            KelMIDIParameterTab table (f.engine->getParameterManager());
            table.setBounds (0, 0, 1020, 480);
            gallery.place (snapshot (table), 40, 1060, "the learn table");
        }
    }

    // The fake was built on the manager, so it has to go first.
    fake.reset();
    KelAudioDeviceManager::destroy();
    KelAudioDeviceManager::offerSystemDeviceTypes = true;

    EXPECT_TRUE (gallery.write ("keyboard_gallery.png"));
}
