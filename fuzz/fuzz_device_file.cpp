// The audio and MIDI device file: the input is local/kel_audio_midi_conf_V3.xml,
// read when the device manager starts, with test devices in place of the
// system's. The engine (on the factory library) plays a note for a few blocks
// through whatever device opened, at its rate and block size, and the manager
// writes the file again as it goes.

#include "FuzzSupport.h"

#include "engine/KelAudioDeviceManager.h"
#include "engine/KelSource.h"
#include "support/TestAudioDeviceType.h"

#include <alsa/asoundlib.h>

#include <memory>

namespace
{
void ignoreAlsaError (const char*, int, const char*, int, const char*, ...) {}

using kel::test::TestAudioDeviceType;
using kel::test::TestAudioSystem;
using kel::test::TestDeviceDescription;

TestDeviceDescription device (const juce::String& name, const juce::StringArray& channels)
{
    TestDeviceDescription description;
    description.name = name;
    description.outputChannelNames = channels;
    return description;
}

// Devices the seeds name, and some that fail in the ways drivers do.
std::shared_ptr<TestAudioSystem> testSystem()
{
    auto system = std::make_shared<TestAudioSystem>();
    auto gamma = device ("Gamma", { "G1", "G2", "G3", "G4" });
    gamma.sampleRates = { 22050.0, 96000.0 };
    gamma.bufferSizes = { 32, 1024 };
    gamma.reportsNoSampleRate = true;
    auto delta = device ("Delta", { "D1", "D2" });
    delta.openError = "Delta refuses 48 kHz";
    delta.openErrorAtRate = 48000.0;
    auto epsilon = device ("Epsilon", { "E1", "E2" });
    epsilon.creationError = "Epsilon is gone";
    system->devices = { device ("Alpha", { "Out 1", "Out 2" }), device ("Beta", { "B1", "B2", "B3" }), gamma, delta,
                        epsilon };
    return system;
}

std::shared_ptr<TestAudioSystem> otherSystem()
{
    auto system = std::make_shared<TestAudioSystem>();
    system->typeName = "Other Test";
    auto zeta = device ("Zeta", { "Z1" });
    zeta.sampleRates = { 8000.0, 192000.0 };
    zeta.bufferSizes = { 16, 4096 };
    system->devices = { zeta };
    return system;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    snd_lib_error_set_handler (&ignoreAlsaError);
    kel::fuzz::addFactoryLibrary (kel::fuzz::freshDataFolder());
    kel::fuzz::writeFile (KelAudioDeviceManager::getConfigFile(), data, size);

    const auto system = testSystem();
    const auto other = otherSystem();
    KelAudioDeviceManager::offerSystemDeviceTypes = false;
    KelAudioDeviceManager::extraDeviceTypes = { TestAudioDeviceType::factory (system),
                                                TestAudioDeviceType::factory (other) };
    KelAudioDeviceManager::create();

    {
        auto engine = std::make_unique<KelSource>();
        KelAudioDeviceManager::setKelSource (engine.get());

        for (const auto& s : { system, other })
        {
            if (s->playing == nullptr)
                continue;
            const int frames = s->playing->getCurrentBufferSizeSamples();
            juce::AudioBuffer<float> out;
            engine->addMessageToQueue (juce::MidiMessage::noteOn (16, 70, (juce::uint8) 100)
                                           .withTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001));
            for (int block = 0; block < 3; ++block)
            {
                s->pump (frames, &out);
                kel::fuzz::requireFinite (out, out.getNumSamples(), "device block");
            }
        }

        KelAudioDeviceManager::setKelSource (nullptr);
    }

    KelAudioDeviceManager::destroy();
    KelAudioDeviceManager::extraDeviceTypes.clear();
    KelAudioDeviceManager::offerSystemDeviceTypes = true;
    return 0;
}
