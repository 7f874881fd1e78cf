// A sensor chanter's fingering mappings: the input is a .MVM file in the data
// folder. The engine's sensor control loads it, plays every fingering through
// it, saves the list and loads that again, which must keep every mapping.

#include "FuzzSupport.h"

#include "engine/KelSource.h"
#include "input/MorvinControl.h"
#include "input/MorvinMapping.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = kel::fuzz::freshDataFolder();
    kel::fuzz::writeFile (folder.getChildFile ("fuzz.MVM"), data, size);

    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);
    auto& control = *engine->getSensorControl();
    control.loadFingering ("fuzz.MVM");

    // Every fingering the device can send, as CC 94 (hole 8 closed) or 95.
    const auto& mappings = control.getMappings();
    for (int fingering = 0; fingering < 256; ++fingering)
        (void) mappings.lookup (fingering);
    juce::AudioBuffer<float> buffer (2, kel::fuzz::blockSize);
    for (int fingering : { 0xff, 0x7f, 0x3f, 0x00, 0x80 })
    {
        engine->addMessageToQueue (
            juce::MidiMessage::controllerEvent (1, (fingering & 0x80) != 0 ? 94 : 95, fingering & 0x7f)
                .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
        buffer.clear();
        engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
        kel::fuzz::requireFinite (buffer, buffer.getNumSamples(), "a fingering from the file's mappings");
    }

    const int count = mappings.size();
    const auto copy = folder.getChildFile ("copy.MVM");
    control.saveFingering (copy);
    control.loadFingering ("copy.MVM");
    if (control.getMappings().size() != count)
    {
        std::fprintf (stderr, "%d mappings loaded, %d after saving and loading again\n", count,
                      control.getMappings().size());
        std::abort();
    }
    engine.reset();
    return 0;
}
