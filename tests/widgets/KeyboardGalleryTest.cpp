// A picture of the note keyboard, the chanter keyboard with an altered note
// and its box open, the piano, the MIDI input list and the MIDI-learn table,
// written beside the tests to be looked at.

#include "KeyboardTestSupport.h"
#include "app/KelBoolParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelParameterManager.h"
#include "support/FakeMidiInputs.h"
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
juce::Image snapshot (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
}
} // namespace

TEST (KeyboardGallery, NoteKeysChanterPianoMidiInputsAndLearnTable)
{
    KeyboardFixture f;
    KelAudioDeviceManager::offerSystemDeviceTypes = false;
    KelAudioDeviceManager::create();
    auto fake = std::make_unique<ScopedFakeMidiInputs> (*KelAudioDeviceManager::singleton);

    juce::Image image (juce::Image::ARGB, 1100, 1560, true);
    {
        juce::Graphics canvas (image);
        canvas.drawImage (juce::ImageCache::getFromMemory (KelResources::FOND_BOIS_2048X1224PX_png, KelResources::FOND_BOIS_2048X1224PX_pngSize),
                          image.getBounds().toFloat());

        // The note keyboard with the second key selected.
        {
            KelKeyboard keyboard (f.engine->getParameterManager(), "CHANTER_NOTE", "");
            keyboard.setBounds (0, 0, 1000, 100);
            f.notes ("CHANTER_NOTE").setSelectedId (f.notes ("CHANTER_NOTE").getItemId (1), true);
            pumpFor (30);
            canvas.drawImageAt (snapshot (keyboard), 40, 20);
        }

        // The chanter keyboard: one note altered by the mode, its box open.
        {
            f.param<KelBoolParameter> ("MIDI_CHANTER_ON").setValue (true, false);
            f.param<KelBoolParameter> ("MIDI_CHANTER_ALTERATION").setValue (true, false);
            KelChanterKeyboard keyboard (f.engine->getParameterManager(), "MIDI_CHANTER_IN_NOTE", "MIDI_CHANTER_OUT_NOTE",
                                         "CHANTER_SECOND_NOTE", f.engine.get());
            keyboard.setBounds (0, 0, 1008, 464);
            auto& out = f.notes ("MIDI_CHANTER_OUT_NOTE");
            out.updateItem (out.getItemId (3), out.getItemNote (3) - 1);
            pumpFor (30);
            click (*keyboard.getKey (3));
            pumpFor (30);
            canvas.drawImageAt (snapshot (keyboard), 40, 140);
        }

        // The piano over the chanter's compass.
        {
            juce::Component page;
            page.setBounds (0, 0, 1024, 180);
            KelPianoComponent piano (f.engine->getKeyboardState(), juce::MidiKeyboardComponent::horizontalKeyboard, true);
            page.addAndMakeVisible (piano);
            piano.setParameterName ("CHANTER_NOTE", f.engine->getParameterManager());
            piano.setBounds (0, 0, 1024, 180);
            canvas.drawImageAt (snapshot (piano), 40 + piano.getX(), 630);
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
            canvas.drawImageAt (snapshot (inputs), 40, 840);

            KelMIDIControlTab none;
            (*fake)->pull ("Kel Chanter MIDI 1");
            (*fake)->pull ("USB Keyboard");
            (*fake)->pull ("Foot switch");
            none.updateList();
            none.setBounds (0, 0, 400, 200);
            canvas.drawImageAt (snapshot (none), 480, 840);
        }

        // The learn table with a few bindings.
        {
            auto* a = KelParameterManager::getMIDIParam (0);
            a->setMidiCC (true);
            a->setMidiCCValue (7);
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
            canvas.drawImageAt (snapshot (table), 40, 1060);
        }
    }

    fake.reset();
    KelAudioDeviceManager::destroy();
    KelAudioDeviceManager::offerSystemDeviceTypes = true;

    const auto target = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("keyboard_gallery.png");
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}
