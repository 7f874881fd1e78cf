// Built only for the thread-sanitizer run: plays through the first JACK
// device with an audio callback that writes a plain counter the main thread
// also writes, a race on purpose. The sanitizer must report it with the
// project's suppressions in force, which shows they hide nothing that runs
// under the JACK callback. Exits 0 once both sides have written; 1 when no
// JACK device plays.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdio>
#include <memory>

namespace
{
class RaceProbeCallback : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outputs, int numOutputs,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int ch = 0; ch < numOutputs; ++ch)
            if (outputs[ch] != nullptr)
                juce::FloatVectorOperations::clear (outputs[ch], numSamples);
        raceProbeAudioSide();
        blocks.fetch_add (1, std::memory_order_relaxed); // relaxed: no order between the two sides
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    void raceProbeAudioSide() { ++unguarded; }
    void raceProbeMainSide() { unguarded = 0; }

    std::atomic<int> blocks { 0 };
    int unguarded = 0; // the race: written by both threads, no lock, no atomic
};
} // namespace

int main()
{
    const juce::ScopedJuceInitialiser_GUI juceUp;
    std::unique_ptr<juce::AudioIODeviceType> type (juce::AudioIODeviceType::createAudioIODeviceType_JACK());
    if (type == nullptr)
        return 1;
    type->scanForDevices();
    const auto names = type->getDeviceNames();
    if (names.isEmpty())
    {
        std::fprintf (stderr, "no JACK device\n");
        return 1;
    }

    std::unique_ptr<juce::AudioIODevice> device (type->createDevice (names[0], {}));
    juce::BigInteger outputs;
    outputs.setRange (0, 2, true);
    const auto error = device != nullptr ? device->open ({}, outputs, 48000, 256) : juce::String ("no device");
    if (error.isNotEmpty())
    {
        std::fprintf (stderr, "cannot open %s: %s\n", names[0].toRawUTF8(), error.toRawUTF8());
        return 1;
    }

    RaceProbeCallback probe;
    device->start (&probe);
    // Generous: the dummy backend runs slowly under the sanitizer on a loaded machine.
    for (int i = 0; i < 60000 && probe.blocks.load (std::memory_order_relaxed) < 8; ++i)
        juce::Thread::sleep (1);
    const bool played = probe.blocks.load (std::memory_order_relaxed) >= 8;
    for (int i = 0; i < 50; ++i)
    {
        probe.raceProbeMainSide();
        juce::Thread::sleep (2);
    }
    device->stop();
    device->close();

    if (! played)
    {
        std::fprintf (stderr, "the JACK device did not call back\n");
        return 1;
    }
    std::printf ("probe ran %d blocks\n", probe.blocks.load());
    return 0;
}
