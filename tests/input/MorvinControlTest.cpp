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

    MorvinControl& control() { return *fixture->engine->sensorControl; }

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
