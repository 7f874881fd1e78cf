// HOME while the engine plays on its own thread and MIDI arrives on another,
// as with a device: what the audio side publishes reaches the screens. Run
// under ThreadSanitizer (KEL_SANITIZE=thread) this also shows that the
// hand-over between the threads is clean.

#include "FrameFixture.h"

#include "app/KelStringParameter.h"
#include "ui/main/SimpleMainPanel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kel::test::FrameFixture;

TEST (HomeUnderLoad, ShowsTheLastEventAndLevelsWhileMidiAndBlocksRunElsewhere)
{
    FrameFixture f;
    auto& lastEvent = f.param<KelStringParameter> ("MIDI_LAST_EVENT");
    auto& levelLeft = f.param<KelDoubleParameter> ("LEVEL_LEFT");
    auto& cpu = FrameFixture::common<KelDoubleParameter> ("CPU");
    f.param<KelBoolParameter> ("DRONE_ON").setValue (true, false);

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> out (2, kel::test::EngineFixture::blockSize);
        while (running)
        {
            f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, 0, out.getNumSamples()));
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
    std::thread midi ([&] {
        for (int i = 0; running; ++i)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
            f.engine->addMessageToQueue (
                juce::MidiMessage::noteOn (1, 70 + (i % 2) * 2, (juce::uint8) 100).withTimeStamp (now));
            std::this_thread::sleep_for (std::chrono::milliseconds (7));
        }
    });

    int shown = 0;
    for (int i = 0; i < 60; ++i)
    {
        cpu.setValue (i % 100, false); // as the device manager does from its own timer
        kel::test::settle();
        for (auto& c : f.frame().getHomePage().getControls())
            if (auto* label = dynamic_cast<juce::Label*> (c.get()); label != nullptr && label->getName() == "gainLabel")
                shown += label->getText().isNotEmpty() && label->getText() != "CPU" ? 1 : 0;
        f.frame().getHomePage().repaint();
    }
    running = false;
    audio.join();
    midi.join();
    kel::test::settle();

    EXPECT_TRUE (lastEvent.getValue().isNotEmpty());
    EXPECT_GT (shown, 0);
    EXPECT_GT (levelLeft.getValue(), 0.0);
}
