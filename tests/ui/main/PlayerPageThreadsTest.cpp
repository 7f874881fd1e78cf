// PLAY/REC while another thread pulls the blocks as a device would: the page
// follows a playing tune and a WAV recording that stops by itself. Run under
// ThreadSanitizer, this shows the page reaches what the audio thread writes
// only through the parameters' messages.

#include "PlayerPageFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kel::test::EngineFixture;
using kel::test::PlayerPageFixture;
using kel::test::pumpFor;
using kel::test::pumpUntil;
using kel::test::settle;

TEST (PlayerPageThreads, ATunePlaysAndARecordingStopsByItselfWhileThePageShows)
{
    PlayerPageFixture f;
    f.open (f.midi);
    const auto target = f.folder.get().getChildFile ("auto.WAV");
    f.param<KelStringParameter> ("RECORDER_LAST_FILE").setValue (target.getFullPathName(), false, true);
    f.param<KelBoolParameter> ("RECORDER_AUTO_STOP").setValue (true, false);
    f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
    settle();

    std::atomic<bool> done { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, EngineFixture::blockSize);
        while (! done)
        {
            f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, EngineFixture::blockSize));
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // The tune: the position text moves while the page shows it.
    PlayerPageFixture::click (f.page().getPlayButton());
    EXPECT_TRUE (pumpUntil ([&] { return f.text ("kelLabel8_blue") != "0:00.0"; }, 5000));
    PlayerPageFixture::click (f.page().getRewindButton());
    EXPECT_TRUE (pumpUntil ([&] { return f.text ("kelLabel8_blue") == "0:00.0"; }, 5000));

    // The recording: armed, started by a note, stopped once the chanter is silent.
    auto& record = dynamic_cast<juce::Button&> (f.control ("recordButton", 0));
    PlayerPageFixture::click (record);
    EXPECT_TRUE (pumpUntil ([&] { return record.getButtonText() == "READY"; }, 5000));
    f.engine->getKeyboardState().noteOn (16, 72, 1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return record.getButtonText() == "RECORDING"; }, 5000))
        << f.engine->getCurrentNote() << " " << (int) f.engine->isRecorderArmed() << (int) f.engine->isRecording()
        << " " << (int) f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue();
    f.engine->getKeyboardState().noteOff (16, 72, 0.0f);
    EXPECT_TRUE (pumpUntil ([&] { return record.getButtonText() == "RECORD"; }, 20000));
    EXPECT_TRUE (pumpUntil ([&] { return ! f.engine->hasRecorderFile(); }, 5000));

    done = true;
    audio.join();
    EXPECT_GT (target.getSize(), 44);
}
