#include "input/MorvinControl.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/MessageThreadPoller.h"
#include "input/MorvinMapping.h"
#include "input/MidiMapper.h"
#include "support/EngineFixture.h"
#include "support/MorvinSimulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using kel::test::EngineFixture;
using kel::test::MorvinSimulator;

namespace
{
/** An engine whose sensor control talks to a simulated device, with a
    mapping file in its data folder. */
struct SensorFixture
{
    SensorFixture()
    {
        MorvinControl::setTestOutput (&device);
        fixture = std::make_unique<EngineFixture> (true, [] (const juce::File& folder) {
            folder.getChildFile ("scale.MVM")
                .replaceWithText ("<MAPPING_CHANTER><MAPPING fingering=\"XXXXXXXX\" note=\"-2\" pitch=\"0\"/>"
                                  "<MAPPING fingering=\"XXXXXXXO\" note=\"0\" pitch=\"0\"/>"
                                  "<MAPPING fingering=\"XXXXXXOO\" note=\"2\" pitch=\"-40\"/></MAPPING_CHANTER>");
        });
        MorvinControl::setTestOutput (nullptr);
        device.connectTo (fixture->engine.get());
    }

    ~SensorFixture() { EXPECT_TRUE (device.takeErrors().empty()); }

    MorvinControl& control() { return *fixture->engine->getSensorControl(); }

    MorvinSimulator device;
    std::unique_ptr<EngineFixture> fixture;
};
} // namespace

TEST (MorvinControl, TalksToTheDeviceAndReadsItsMappings)
{
    SensorFixture f;
    auto& e = *f.fixture;

    // A sensor chanter's definition: raw, on the device's program 1.
    e.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (131015, false);
    MessageThreadPoller::pollNow();

    // A heartbeat on the wrong program gets the wanted one; the flags come back silently.
    f.device.setProgram (3);
    f.device.setPressureStart (true, false);
    f.device.sendHeartbeat();
    e.block();
    MessageThreadPoller::pollNow();
    f.control().getSender().flush (1000);
    EXPECT_TRUE (e.param<KelBoolParameter> ("SENSOR_IS_MORVIN").getValue());
    EXPECT_TRUE (e.param<KelBoolParameter> ("SENSOR_START_CHT_PRESSURE").getValue());
    EXPECT_EQ (f.device.getProgram(), 1);

    // Thresholds edited on the page reach the device.
    e.param<KelStringEnumParameter> ("SENSOR_SELECTION").setSelectedId (4, false);
    e.param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD").setValue (404, false);
    EXPECT_EQ (f.device.getOnThreshold (4), 404);

    // The mapping file is listed and loads sorted.
    auto& files = e.param<KelStringEnumParameter> ("SENSOR_MAPPING_LIST");
    ASSERT_EQ (files.getNumItems(), 1);
    files.setSelectedId (2, false);
    ASSERT_EQ (f.control().getMappings().size(), 3);
    EXPECT_EQ (f.control().getMappings().getMapping (0)->note, -2);
    EXPECT_EQ (f.control().getMappings().lookup (0x7f).note, 0);

    // Fingerings play the mapped notes, an octave of the reference apart.
    const auto noteAfter = [&] (int fingering) {
        f.device.sendFingering (fingering);
        e.block();
        return e.engine->getCurrentNote();
    };
    const int low = noteAfter (0xff), next = noteAfter (0x7f), third = noteAfter (0x3f);
    EXPECT_EQ (next - low, 2);
    EXPECT_EQ (third - next, 2);

    // The watchdog.
    double now = juce::Time::getMillisecondCounterHiRes() + 2500;
    f.control().setClock ([&] { return now; });
    f.control().checkWatchdog();
    EXPECT_FALSE (e.param<KelBoolParameter> ("SENSOR_IS_MORVIN").getValue());
}

TEST (MorvinControl, PlaysOnWhileThePagesEditLoadAndCalibrate)
{
    // The device streams on the audio thread while the message thread edits
    // the mappings, loads their file again and changes thresholds: run under
    // ThreadSanitizer, this is where a shared structure would show.
    SensorFixture f;
    auto& e = *f.fixture;
    e.param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (131015, false);
    e.param<KelStringEnumParameter> ("SENSOR_MAPPING_LIST").setSelectedId (2, false);
    MessageThreadPoller::pollNow();

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        constexpr int fingerings[] = { 0xff, 0x7f, 0x3f };
        juce::AudioBuffer<float> buffer (2, EngineFixture::blockSize);
        for (int i = 0; ! done; ++i)
        {
            f.device.sendFingering (fingerings[i % 3]);
            f.device.sendCoverage (i % 9, (i * 13) % 128);
            buffer.clear();
            e.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
            ++blocks;
        }
    });

    for (int round = 0; round < 40 || blocks < 200; ++round)
    {
        e.param<KelDoubleParameter> ("SENSOR_PITCH").setValue ((round % 9) * 50 - 200, false);
        f.control().loadFingering ("scale.MVM");
        e.param<KelStringEnumParameter> ("SENSOR_SELECTION").setSelectedId (1 + round % 10, false);
        e.param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD").setValue (round, false);
        MessageThreadPoller::pollNow();
        juce::Thread::sleep (1);
    }
    done = true;
    audio.join();
    f.control().getSender().flush (1000);

    EXPECT_EQ (f.control().getMappings().size(), 3);
    EXPECT_GE (blocks.load(), 200);
}
