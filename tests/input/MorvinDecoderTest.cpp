/*
 * Checks what a sensor control makes of messages from a simulated device and which bytes it sends
 * back. DecoderFixture ties the two together: decode() hands a block straight to the control,
 * play() goes through the device and the engine, and sent() collects what reached the device since
 * its last call. Many tests walk a table of steps on one fixture, so a row's result can depend on
 * the rows above it. Work left to the message thread shows up only after a poll, which sent() does
 * itself.
 */
#include "input/MorvinControl.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/MessageThreadPoller.h"
#include "support/EngineFixture.h"
#include "support/MorvinSimulator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using kel::test::EngineFixture;
using kel::test::MorvinSimulator;

namespace
{
using Events = std::vector<juce::MidiMessage>;

constexpr int sensorDefinition = 131015; // raw, program 1, glissando on CC 114/115
constexpr int extendedDefinition = 141015; // raw, program 2
constexpr int plainDefinition = 10; // no glissando controllers

// Turns messages into text such as "90 46 7f | ", so that whole sequences compare in one EXPECT_EQ
// and a failure shows the bytes. Only raw bytes go in: timestamps, and so positions within a
// block, are not compared. An empty list gives an empty string, which is how the tests say that
// nothing came out.
std::string hex (const Events& events)
{
    std::string text;
    for (const auto& m : events)
        text += juce::String::toHexString (m.getRawData(), m.getRawDataSize()).toStdString() + " | ";
    return text;
}

juce::MidiMessage cc (int channel, int number, int value)
{
    return juce::MidiMessage::controllerEvent (channel, number, value);
}

juce::MidiMessage on (int channel, int note)
{
    return juce::MidiMessage::noteOn (channel, note, (juce::uint8) 127);
}

// The release velocity is part of the compared bytes, so the control's note-offs must carry 127
// too.
juce::MidiMessage off (int channel, int note)
{
    return juce::MidiMessage::noteOff (channel, note, (juce::uint8) 127);
}

// The pitch is given relative to the wheel's centre, 8192: -40 becomes 8152, and 0 is the centre
// itself.
juce::MidiMessage wheel (int channel, int pitch)
{
    return juce::MidiMessage::pitchWheel (channel, 8192 + pitch);
}

// Bit n - 1 of the fingering stands for hole n and is set when the hole is closed: 0xff is all
// closed, 0x7f opens hole 8, 0x3f opens holes 7 and 8.
juce::MidiMessage fingering (int f, int channel = 1)
{
    return MorvinSimulator::fingeringMessage (channel, f);
}

// Sensors count from 0 here while holes and parameters count from 1, so sensor 6 is hole 7 and
// shows in SENSOR_PITCH_7.
juce::MidiMessage coverage (int sensor, int value, int channel = 1)
{
    return MorvinSimulator::coverageMessage (channel, sensor, value);
}

/** An engine on a chanter definition whose sensor control talks to a
    simulated device and has four mappings loaded, sorted by note:
    XXXXXXXX -2, XXXXXXXO 0, XXXXXXOO 2 (pitch -40), OOOOOOOO 5 (pitch 30). */
struct DecoderFixture
{
    explicit DecoderFixture (int definition = sensorDefinition)
    {
        // The device is the test output only while the engine is built. It is cleared again below,
        // so that a control built later does not pick up this fixture's device.
        MorvinControl::setTestOutput (&device);
        fixture = std::make_unique<EngineFixture> (true, [] (const juce::File& folder) {
            folder.getChildFile ("scale.MVM")
                .replaceWithText ("<MAPPING_CHANTER><MAPPING fingering=\"XXXXXXXX\" note=\"-2\" pitch=\"0\"/>"
                                  "<MAPPING fingering=\"XXXXXXXO\" note=\"0\" pitch=\"0\"/>"
                                  "<MAPPING fingering=\"XXXXXXOO\" note=\"2\" pitch=\"-40\"/>"
                                  "<MAPPING fingering=\"OOOOOOOO\" note=\"5\" pitch=\"30\"/></MAPPING_CHANTER>");
        });
        MorvinControl::setTestOutput (nullptr);
        device.connectTo (fixture->engine.get());

        selectDefinition (definition);
        // File items are numbered from 2, so this is the first listed file.
        fixture->param<KelStringEnumParameter> ("SENSOR_MAPPING_LIST").setSelectedId (2, false);
        decode ({}, 0); // plays the loaded file's preview
        // Moves the mark past the traffic of the set-up, so that a test's first call returns only
        // its own bytes.
        sent();
    }

    // The body runs before the members are destroyed, so errors the device has collected during a
    // test make that same test fail.
    ~DecoderFixture() { EXPECT_TRUE (device.takeErrors().empty()); }

    MorvinControl& control() { return *fixture->engine->getSensorControl(); }

    template <typename Kind> Kind& param (const char* name) { return fixture->param<Kind> (name); }

    /** The definition in MIDI_CHANTER_TYPE_CURRENT, once its broadcast has
        reached the control (which answers with a program change). */
    void selectDefinition (int id)
    {
        auto& current = param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT");
        // Without a change there is no program change to wait for, and the wait below would run
        // out and fail.
        if (current.getSelectedId() == id)
            return;
        // Counted before the change, so that a message arriving at once still ends the wait. The
        // wait looks at the device's whole log and leaves the mark of sent() alone, so the next
        // sent() still returns the program change.
        const auto before = device.getReceived().size();
        current.setSelectedId (id, false);
        EXPECT_TRUE (kel::test::pumpUntil ([&] { return device.getReceived().size() > before; })) << id;
    }

    /** One block's messages through the control alone, as the engine hands them over. */
    Events decode (const Events& in, float seconds = 0.01f, int firstPosition = 0)
    {
        // Each message gets its own sample position, counted up from firstPosition, which keeps
        // their order in the buffer. The position can also stand for time inside the block, as the
        // replay test uses it.
        juce::MidiBuffer buffer;
        for (size_t i = 0; i < in.size(); ++i)
            buffer.addEvent (in[i], firstPosition + (int) i);
        Events result;
        for (const auto metadata : control().processMIDIMessage (buffer, seconds))
            result.push_back (metadata.getMessage());
        return result;
    }

    /** Messages from the device into the engine's collector, then one block. */
    void play (const Events& messages)
    {
        for (const auto& m : messages)
            device.deliver (m);
        fixture->block();
    }

    /** What the device received since the last call, everything posted sent first. */
    Events sent()
    {
        // The order matters: the poll lets pending message-thread work post its bytes, the flush
        // waits for the sender to pass them on, and only then is the log read. With the flush
        // first, bytes posted by the poll could be missed and turn up in the next call.
        MessageThreadPoller::pollNow();
        EXPECT_TRUE (control().getSender().flush (1000));
        const auto all = device.getReceived();
        // The minimum keeps the start inside the log should it have become shorter than the mark;
        // the call then returns nothing instead of reading past the end.
        Events fresh (all.begin() + (std::ptrdiff_t) juce::jmin (seen, all.size()), all.end());
        seen = all.size();
        return fresh;
    }

    // Declared before the engine and therefore destroyed after it, so the control does not outlive
    // the device it sends to.
    MorvinSimulator device;
    std::unique_ptr<EngineFixture> fixture;
    size_t seen = 0;
};

// Keeps the wheel messages alone, as offsets from the centre, so a bend can be checked whatever
// glissando controllers surround it.
std::vector<int> wheelsIn (const Events& events)
{
    std::vector<int> values;
    for (const auto& m : events)
        if (m.isPitchWheel())
            values.push_back (m.getPitchWheelValue() - 8192);
    return values;
}
} // namespace

//==============================================================================
// Decoding

TEST (MorvinDecoder, FingeringsPlayTheirMappingsOnTheMessagesChannel)
{
    DecoderFixture f;
    // A channel other than the default 1 shows that notes, controllers and wheel take over the
    // channel of the incoming message.
    constexpr int ch = 3;
    const auto glide = cc (ch, 114, 0); // no glissando target
    // The rows below run in order on one control. A played note is 70 plus the mapping's note, so
    // -2 gives 68 and 5 gives 75. A wheel message comes only when the pitch changes, so the first
    // two rows have none. All open needs two messages to sound: the first ends the note that
    // plays, the second starts 75.
    struct Case
    {
        const char* what;
        int fingering;
        Events expected;
    };
    const Case cases[] = {
        { "all closed (CC 94)", 0xff, { on (ch, 68), glide } },
        { "hole 8 open (CC 95)", 0x7f, { on (ch, 70), glide } },
        { "a mapping with a pitch", 0x3f, { on (ch, 72), glide, wheel (ch, -40) } },
        { "the same fingering again", 0x3f, {} },
        { "unmatched while sounding: one note-off", 0x01, { off (ch, 72) } },
        { "unmatched again: nothing more", 0x01, {} },
        { "matched again, the pitch recentred", 0xff, { on (ch, 68), glide, wheel (ch, 0) } },
        // The follow-up takes the matched mapping's pitch, not the list's second one (pitch 0).
        { "all open while sounding", 0x00, { off (ch, 68), wheel (ch, 30) } },
        { "all open with nothing sounding plays its note", 0x00, { on (ch, 75), glide } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (hex (f.decode ({ fingering (c.fingering, ch) })), hex (c.expected));
    }
}

TEST (MorvinDecoder, GlissandoGoesOnTheDefinitionsControllers)
{
    struct Case
    {
        int definition, target, amount;
    };
    // The first two definitions announce the target on CC 114 and the amount on CC 115; the one
    // without glissando controllers ends up on 96 and 97.
    for (const auto& c : { Case { sensorDefinition, 114, 115 }, Case { extendedDefinition, 114, 115 },
                           Case { plainDefinition, 96, 97 } })
    {
        SCOPED_TRACE (c.definition);
        DecoderFixture f (c.definition);
        // The fingering has to come first: it sets the note 70 and the pitch 0 from which covering
        // an open hole then moves away. The target value 0 says that no move has begun.
        EXPECT_EQ (hex (f.decode ({ fingering (0x7f) })), hex ({ on (1, 70), cc (1, c.target, 0) }));
        // Covering hole 7 moves towards XXXXXXOO: target note 2 as 2 + 70; pitch -40 x 100 / 127.
        EXPECT_EQ (hex (f.decode ({ coverage (6, 100) })),
                   hex ({ cc (1, c.target, 72), cc (1, c.amount, 0), wheel (1, -31), coverage (6, 100) }));
    }
}

TEST (MorvinDecoder, GlissandoAmountFollowsItsClock)
{
    DecoderFixture f;
    f.param<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD").setValue (150, false);
    // A source of 100 is let through by degrees as time passes. With the threshold at 150, a clock
    // of 0.075 s gives 78, 0.15 s gives 99 and 0.3 s the full 100, which longer times do not
    // exceed.
    struct Case
    {
        float seconds; // on the glissando clock since the target was announced
        int amount; // for a source of 100
    };
    const Case cases[] = { { 0.0f, 0 }, { 0.075f, 78 }, { 0.15f, 99 }, { 0.3f, 100 }, { 0.6f, 100 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        // The same fingering again starts the glissando over: the next coverage announces its
        // target once more with amount 0, so each row begins at time zero.
        f.decode ({ fingering (0x7f) }); // a new glissando
        // The announcement comes with amount 0, then the c.seconds of this block pass, and the
        // message in the next block finds that much time on the clock.
        const auto first = f.decode ({ coverage (6, 100) }, c.seconds);
        // Stops the test before the indexing below if too little came out. The rest of the block
        // is left open, since a wheel message appears only when the pitch changes.
        ASSERT_GE (first.size(), 2u);
        EXPECT_EQ (hex ({ first[0], first[1] }), hex ({ cc (1, 114, 72), cc (1, 115, 0) }));
        EXPECT_EQ (hex (f.decode ({ coverage (6, 100) })), hex ({ cc (1, 115, c.amount), coverage (6, 100) }));
    }
}

TEST (MorvinDecoder, CoverageBendsBetweenTheMappings)
{
    DecoderFixture f;
    f.decode ({ fingering (0x7f) }); // pitch 0; hole 7 leads to pitch -40
    struct Case
    {
        int coverage;
        std::vector<int> wheels;
    };
    // The bend is the coverage's share of the way from pitch 0 to -40: 64 gives -40 x 64 / 127 =
    // -20.2, sent as -20, and 1 gives -0.3, sent as 0. The repeated 127 and the final 0 leave the
    // pitch where it is, so they send no wheel.
    const Case cases[] = { { 64, { -20 } }, { 127, { -40 } }, { 127, {} }, { 1, { 0 } }, { 0, {} } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.coverage);
        const auto events = f.decode ({ coverage (6, c.coverage) });
        EXPECT_EQ (wheelsIn (events), c.wheels);
        // The parameter takes the raw coverage in each row, also in those that send no wheel
        // message.
        EXPECT_EQ (f.param<KelDoubleParameter> ("SENSOR_PITCH_7").getValue(), c.coverage);
    }

    // Without a mapping for the fingering itself there is no pitch: only the glissando.
    f.decode ({ fingering (0xfe) });
    EXPECT_EQ (hex (f.decode ({ coverage (0, 64) })), hex ({ cc (1, 114, 68), cc (1, 115, 0), coverage (0, 64) }));
}

TEST (MorvinDecoder, SensorsOutsideTheHolesPassUntouched)
{
    DecoderFixture f;
    f.decode ({ fingering (0x7f) });
    // Gives SENSOR_PITCH_1 a value to lose, so that messages which leave it alone can be told from
    // the one that clears it.
    f.decode ({ coverage (0, 50) });
    auto& first = f.param<KelDoubleParameter> ("SENSOR_PITCH_1");
    auto& ninth = f.param<KelDoubleParameter> ("SENSOR_PITCH_9");
    ASSERT_EQ (first.getValue(), 50);

    // Sensor 8 has to come last: it sets SENSOR_PITCH_9 to 60 and brings SENSOR_PITCH_1 back to 0.
    // Placed earlier, it would spoil the 50 and 0 that the other rows expect.
    struct Case
    {
        int sensor;
        double first, ninth; // SENSOR_PITCH_1, SENSOR_PITCH_9 afterwards
    };
    // Sensor 8 is a hole with no bit in the fingering: its coverage is kept, no move follows.
    const Case cases[] = { { 9, 50, 0 }, { 10, 50, 0 }, { 127, 50, 0 }, { 8, 0, 60 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sensor);
        const auto message = coverage (c.sensor, 60);
        EXPECT_EQ (hex (f.decode ({ message })), hex ({ message }));
        EXPECT_EQ (first.getValue(), c.first);
        EXPECT_EQ (ninth.getValue(), c.ninth);
    }
}

TEST (MorvinDecoder, ReportsFillTheTablesSilently)
{
    DecoderFixture f;
    auto& selection = f.param<KelStringEnumParameter> ("SENSOR_SELECTION");
    auto& onShown = f.param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD");
    auto& offShown = f.param<KelDoubleParameter> ("SENSOR_OFF_THRESHOLD");
    // Thresholds travel as two 7-bit halves, the high one first: 3 and 20 give 3 x 128 + 20 = 404,
    // 2 and 1 give 257, 5 and 0 give 640. CC 102 and 103 carry the ON pair, 104 and 105 the OFF
    // pair. The expected values are those of the sensor selected after the step.
    struct Step
    {
        const char* what;
        Events messages;
        int selected, on, off;
    };
    // A high half is used up by the first low half of its own pair, so a later low half alone
    // changes nothing. ON and OFF wait separately: the ON half 5 sent before an OFF low half is
    // still there when the next CC 103 completes it to 640.
    const Step steps[] = {
        { "the device selects sensor 4", { cc (1, 106, 4) }, 4, 0, 0 },
        { "an ON pair", { cc (1, 102, 3), cc (1, 103, 20) }, 4, 404, 0 },
        { "a lone second half", { cc (1, 103, 5) }, 4, 404, 0 },
        { "a first half serves one second half", { cc (1, 102, 1), cc (1, 103, 0), cc (1, 103, 7) }, 4, 128, 0 },
        { "an OFF pair", { cc (1, 104, 2), cc (1, 105, 1) }, 4, 128, 257 },
        { "an ON first half does not complete OFF", { cc (1, 102, 5), cc (1, 105, 9) }, 4, 128, 257 },
        { "but waits for its own", { cc (1, 103, 0) }, 4, 640, 257 },
        { "selection 0 is ignored", { cc (1, 106, 0) }, 4, 640, 257 },
        { "selection 11 is ignored", { cc (1, 106, 11) }, 4, 640, 257 },
        { "selection 127 is ignored", { cc (1, 106, 127) }, 4, 640, 257 },
        { "another sensor shows its own", { cc (1, 106, 2) }, 2, 0, 0 },
        { "and back", { cc (1, 106, 4) }, 4, 640, 257 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        f.play (s.messages);
        // These checks stand before sent(), which polls: the selection and the thresholds must be
        // in place after the block alone.
        EXPECT_EQ (selection.getSelectedId(), s.selected);
        EXPECT_EQ (onShown.getValue(), s.on);
        EXPECT_EQ (offShown.getValue(), s.off);
        EXPECT_EQ (f.control().getOnThreshold (s.selected), s.on);
        EXPECT_EQ (f.control().getOffThreshold (s.selected), s.off);
        EXPECT_EQ (hex (f.sent()), "") << "reports are not echoed";
    }

    // Levels: the newest first; a new selection starts the history again.
    f.play ({ cc (1, 107, 7), cc (1, 108, 104), cc (1, 107, 0), cc (1, 108, 9) });
    MessageThreadPoller::pollNow();
    EXPECT_EQ (f.param<KelDoubleParameter> ("SENSOR_LEVEL").getValue(), 9);
    EXPECT_EQ (f.control().getLevelHistory(), (std::vector<int> { 9, 1000 }));
    f.play ({ cc (1, 106, 3) });
    MessageThreadPoller::pollNow();
    EXPECT_TRUE (f.control().getLevelHistory().empty());
}

TEST (MorvinDecoder, SelectionOnThePageEmptiesTheLevelHistory)
{
    DecoderFixture f;
    // A level the block received before the page selects another sensor is the old sensor's.
    f.play ({ cc (1, 107, 0), cc (1, 108, 5) });
    f.fixture->set ({ { "SENSOR_SELECTION", 5 } });
    // The poll has to follow the selection. Polled earlier, the level could join the history
    // before the change, and its late arrival would go untested.
    MessageThreadPoller::pollNow();
    EXPECT_EQ (f.control().getLevelHistory(), std::vector<int>());
}

//==============================================================================
// The link

TEST (MorvinDecoder, HeartbeatsAreAnswered)
{
    DecoderFixture f;
    auto& chanterPressure = f.param<KelBoolParameter> ("SENSOR_START_CHT_PRESSURE");
    auto& dronePressure = f.param<KelBoolParameter> ("SENSOR_START_DRO_PRESSURE");
    // The wanted program is 127 in raw mode and otherwise the definition's own, 1 or 2 here. A
    // heartbeat is answered with a program change when the device reports another one; raw mode
    // answers even when the device already reports 127.
    struct Case
    {
        const char* what;
        int definition;
        bool raw;
        int deviceProgram;
        bool chanter, drones;
        Events answer;
    };
    const Case cases[] = {
        { "on the wanted program", sensorDefinition, false, 1, true, false, {} },
        { "on another program", sensorDefinition, false, 3, false, true, { juce::MidiMessage::programChange (1, 1) } },
        { "the definition's program",
          extendedDefinition,
          false,
          1,
          true,
          true,
          { juce::MidiMessage::programChange (1, 2) } },
        { "on it already", extendedDefinition, false, 2, false, false, {} },
        { "raw mode", sensorDefinition, true, 1, false, true, { juce::MidiMessage::programChange (1, 127) } },
        { "raw mode, whatever the device says",
          sensorDefinition,
          true,
          127,
          true,
          false,
          { juce::MidiMessage::programChange (1, 127) } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.selectDefinition (c.definition);
        f.param<KelBoolParameter> ("SENSOR_RAW_MODE").setValue (c.raw, false);
        chanterPressure.setValue (! c.chanter, false); // so that the heartbeat changes them
        dronePressure.setValue (! c.drones, false);
        // Sends what the lines above posted before the device's state is set. A program change
        // still on its way would overwrite the program given below, and its bytes would count as
        // part of the answer.
        f.sent();

        f.device.setProgram (c.deviceProgram);
        f.device.setPressureStart (c.chanter, c.drones);
        f.device.sendHeartbeat();
        f.fixture->block();
        EXPECT_EQ (hex (f.sent()), hex (c.answer)) << "the flags come back without an echo";
        EXPECT_TRUE (f.param<KelBoolParameter> ("SENSOR_IS_MORVIN").getValue());
        EXPECT_EQ (chanterPressure.getValue(), c.chanter);
        EXPECT_EQ (dronePressure.getValue(), c.drones);
    }
}

TEST (MorvinDecoder, WatchdogDropsASilentDevice)
{
    DecoderFixture f;
    double now = 0;
    // The clock reads the local variable by reference, so a row moves time by assigning to it and
    // nothing has to wait.
    f.control().setClock ([&] { return now; });
    auto& connected = f.param<KelBoolParameter> ("SENSOR_IS_MORVIN");
    struct Case
    {
        double silentMs;
        bool connected;
    };
    // The limit lies between 1999 and 2001 ms of silence. The row with 0 ms follows a dropped
    // connection, so it also shows that a heartbeat brings the connection back.
    const Case cases[] = { { 2001, false }, { 0, true }, { 1999, true }, { 5000, false } };
    double heartbeatAt = 10000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.silentMs);
        now = heartbeatAt;
        f.device.sendHeartbeat();
        f.fixture->block();
        now = heartbeatAt + c.silentMs;
        f.control().checkWatchdog();
        EXPECT_EQ (connected.getValue(), c.connected);
        // The step is longer than the longest silence, 5000 ms, so time does not run backwards
        // from one row to the next.
        heartbeatAt += 10000;
    }
}

TEST (MorvinDecoder, ProgramFollowsRawModeAndDefinition)
{
    DecoderFixture f;
    auto& raw = f.param<KelBoolParameter> ("SENSOR_RAW_MODE");
    // Each step starts from the state the one before left. Raw mode overrides the definition with
    // 127, and switching it off must return to the program of the definition now selected: 2 after
    // the extended one, not the 1 of the start.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int program;
    };
    const Step steps[] = {
        { "raw mode on", [&] { raw.setValue (true, false); }, 127 },
        { "raw mode off", [&] { raw.setValue (false, false); }, 1 },
        { "a sensor definition with its own program", [&] { f.selectDefinition (extendedDefinition); }, 2 },
        { "raw mode on again", [&] { raw.setValue (true, false); }, 127 },
        { "raw mode off: that definition's program", [&] { raw.setValue (false, false); }, 2 },
        { "back to the first definition", [&] { f.selectDefinition (sensorDefinition); }, 1 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.act();
        // The whole list is compared, so a second, redundant program change fails the step as
        // well.
        EXPECT_EQ (hex (f.sent()), hex ({ juce::MidiMessage::programChange (1, s.program) }));
        EXPECT_EQ (f.device.getProgram(), s.program);
    }
}

//==============================================================================
// Bytes to the device

TEST (MorvinDecoder, SettingsReachTheDeviceAsItsBytes)
{
    DecoderFixture f;
    // The steps build on each other: both thresholds go to sensor 3 because the first step
    // selected it, and calibration later repeats that same sensor.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        Events bytes;
        std::function<void()> device; // the device's state afterwards
    };
    auto& d = f.device;
    const Step steps[] = {
        { "selection",
          [&] {
              f.fixture->set ({ { "SENSOR_SELECTION", 3 } });
          },
          { cc (1, 106, 3) },
          [&] { EXPECT_EQ (d.getSelectedSensor(), 3); } },
        { "ON threshold",
          [&] {
              f.fixture->set ({ { "SENSOR_ON_THRESHOLD", 404 } });
          },
          { cc (1, 102, 3), cc (1, 103, 20) },
          [&] { EXPECT_EQ (d.getOnThreshold (3), 404); } },
        { "OFF threshold",
          [&] {
              // 1024 is the largest threshold and splits into 8 x 128 + 0.
              f.fixture->set ({ { "SENSOR_OFF_THRESHOLD", 1024 } });
          },
          { cc (1, 104, 8), cc (1, 105, 0) },
          [&] { EXPECT_EQ (d.getOffThreshold (3), 1024); } },
        { "glissando delay",
          [&] {
              // The delay is split in the same way: 2 x 128 + 44 = 300.
              f.fixture->set ({ { "SENSOR_GLISSANDO_THRESHOLD", 300 } });
          },
          { cc (1, 107, 2), cc (1, 108, 44) },
          [&] { EXPECT_EQ (d.getGlissandoDelay(), 300); } },
        { "chanter pressure start",
          [&] {
              f.fixture->set ({ { "SENSOR_START_CHT_PRESSURE", 1 } });
          },
          { cc (1, 109, 1) },
          [&] { EXPECT_TRUE (d.chanterStartsWithPressure()); } },
        { "drones too",
          [&] {
              // Both pressure switches share one value, 1 for the chanter plus 2 for the drones,
              // so each change sends the sum: 1, then 3, then 2 once the chanter is off.
              f.fixture->set ({ { "SENSOR_START_DRO_PRESSURE", 1 } });
          },
          { cc (1, 109, 3) },
          [&] { EXPECT_TRUE (d.dronesStartWithPressure()); } },
        { "chanter off",
          [&] {
              f.fixture->set ({ { "SENSOR_START_CHT_PRESSURE", 0 } });
          },
          { cc (1, 109, 2) },
          [&] { EXPECT_FALSE (d.chanterStartsWithPressure()); } },
        { "calibration on",
          [&] {
              // Switching calibration on sends the selected sensor again and switching it off
              // sends sensor 0, although neither step sets SENSOR_SELECTION.
              f.fixture->set ({ { "SENSOR_CALIBRATION_ON", 1 } });
          },
          { cc (1, 106, 3) },
          [&] { EXPECT_EQ (d.getSelectedSensor(), 3); } },
        { "calibration off",
          [&] {
              f.fixture->set ({ { "SENSOR_CALIBRATION_ON", 0 } });
          },
          { cc (1, 106, 0) },
          [&] { EXPECT_EQ (d.getSelectedSensor(), 0); } },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.act();
        EXPECT_EQ (hex (f.sent()), hex (s.bytes));
        s.device();
    }
}

TEST (MorvinDecoder, DumpSendsEveryThresholdAfterASilentLoad)
{
    DecoderFixture f;
    // These two hide the note helpers of the same names for the rest of the test. Sensor 2 gets
    // 203, which splits into 1 and 75; sensor 10 gets 1024, which splits into 8 and 0.
    const auto on = [] (int s) { return s == 10 ? 1024 : 100 * s + 3; };
    const auto off = [] (int s) { return 10 * s; };
    juce::String text = "<CONFIGURATION_CHANTER><CALIBRAGE>";
    // The file counts sensors from 0, the control and the device from 1.
    for (int s = 1; s <= 10; ++s)
        text << "<SENSEUR id=\"" << (s - 1) << "\" on=\"" << on (s) << "\" off=\"" << off (s) << "\"/>";
    text << "</CALIBRAGE></CONFIGURATION_CHANTER>";
    const auto file = f.fixture->folder.get().getChildFile ("sensors.MVN");
    ASSERT_TRUE (file.replaceWithText (text));

    f.fixture->set ({ { "SENSOR_SELECTION", 2 } });
    // Takes the selection's own message out of the way, so that the check after loading sees only
    // what loading sends.
    f.sent();
    f.control().loadConfiguration (file);
    EXPECT_EQ (hex (f.sent()), "") << "loading sends nothing";
    EXPECT_EQ (f.param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD").getValue(), 203);

    f.control().dumpAllThreshold();
    // A threshold message names no sensor, so each group must open with its selection; otherwise
    // the value would land on the sensor selected before. Ten groups of five, and a last message
    // that puts selection 2 back, make 51.
    Events expected;
    for (int s = 1; s <= 10; ++s)
        for (const auto& m : { cc (1, 106, s), cc (1, 102, on (s) / 128), cc (1, 103, on (s) % 128),
                               cc (1, 104, off (s) / 128), cc (1, 105, off (s) % 128) })
            expected.push_back (m);
    expected.push_back (cc (1, 106, 2));
    const auto bytes = f.sent();
    EXPECT_EQ (bytes.size(), 51u);
    EXPECT_EQ (hex (bytes), hex (expected));
    for (int s = 1; s <= 10; ++s)
    {
        EXPECT_EQ (f.device.getOnThreshold (s), on (s)) << s;
        EXPECT_EQ (f.device.getOffThreshold (s), off (s)) << s;
    }
    EXPECT_EQ (f.device.getSelectedSensor(), 2);
}

TEST (MorvinDecoder, UploadFillsTheDevicesTable)
{
    DecoderFixture f;
    f.control().sendCurrentFingeringToChanter();
    const auto bytes = f.sent();
    // One message for each of the 256 fingerings that eight holes allow, whether a mapping matches
    // it or not.
    ASSERT_EQ (bytes.size(), 256u);
    // The seven bytes include the system exclusive start and end bytes, which leaves five for the
    // contents.
    for (const auto& m : bytes)
        EXPECT_EQ (m.getRawDataSize(), 7);
    // Eight characters are the first three bytes with their spaces. A MIDI data byte holds only 7
    // bits, so 255 does not fit into the third byte: its low seven bits, 0x7f, stand there, and
    // the second byte differs between the two ends.
    EXPECT_EQ (hex ({ bytes.front() }).substr (0, 8), "f0 5f 00");
    EXPECT_EQ (hex ({ bytes.back() }).substr (0, 8), "f0 5e 7f");

    struct Case
    {
        int fingering, note, pitch;
    };
    // Unmatched fingerings carry note 0 (MIDI 70) and pitch 0.
    const Case cases[] = { { 0xff, -2, 0 }, { 0x7f, 0, 0 }, { 0x3f, 2, -40 },
                           { 0x00, 5, 30 }, { 0x01, 0, 0 }, { 0xfe, 0, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fingering);
        const auto entry = f.device.getTableEntry (c.fingering);
        EXPECT_TRUE (entry.received);
        EXPECT_EQ (entry.note, c.note);
        EXPECT_EQ (entry.pitch, c.pitch);
    }

    // In ascending order, at least 5 ms apart.
    for (int fingeringValue = 1; fingeringValue < 256; ++fingeringValue)
    {
        // The loop starts at 1 so that each entry has a predecessor. Arrival numbers rising by
        // exactly one prove the order; the time is only a lower bound, so a slow machine does not
        // fail the test.
        const auto previous = f.device.getTableEntry (fingeringValue - 1),
                   entry = f.device.getTableEntry (fingeringValue);
        EXPECT_EQ (entry.arrivalIndex, previous.arrivalIndex + 1) << fingeringValue;
        EXPECT_GE (entry.arrivalMs - previous.arrivalMs, MorvinSender::uploadGapMs) << fingeringValue;
    }
}

//==============================================================================
// Follow, replay, previews

TEST (MorvinDecoder, FollowStartsAtTheFirstFingeringAndEndsAllOpen)
{
    DecoderFixture f;
    f.decode ({ fingering (0x7f) }); // the loaded file's preview guards the editor once
    f.decode ({ fingering (0x00) });

    auto& following = f.param<KelBoolParameter> ("SENSOR_FOLLOW");
    // Mapping ids are positions in the sorted list plus 1: XXXXXXOO is 3, XXXXXXXX is 1. The last
    // row matches OOOOOOOO, id 4, but all open has ended the following, so the editor stays at 1
    // while the hole display still changes.
    struct Step
    {
        int fingering;
        bool follow;
        int holes; // SENSOR_1 to SENSOR_8
        int mapping; // SENSOR_MAPPING
        int pitch; // SENSOR_PITCH, the editor showing the mapping
    };
    const Step steps[] = {
        { 0x3f, true, 0x3f, 3, -40 },
        { 0xff, true, 0xff, 1, 0 },
        { 0x01, true, 0x01, 1, 0 }, // unmatched: the editor stays
        { 0x00, false, 0x00, 1, 0 },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.fingering);
        f.decode ({ fingering (s.fingering) });
        // Lets the message thread's share of the following run before the parameters are read.
        MessageThreadPoller::pollNow();
        EXPECT_EQ (following.getValue(), s.follow);
        // The editor's own controls are locked exactly while it follows the device.
        for (const char* name : { "SENSOR_NOTE", "SENSOR_PITCH", "SENSOR_MAPPING", "SENSOR_PLAY_SPEED" })
            EXPECT_EQ (f.fixture->engine->getParameterManager()->findParameter (name)->isEditable(), ! s.follow)
                << name;
        for (int hole = 1; hole <= 8; ++hole)
            EXPECT_EQ (f.param<KelBoolParameter> (("SENSOR_" + std::to_string (hole)).c_str()).getValue(),
                       ((s.fingering >> (hole - 1)) & 1) != 0)
                << hole;
        EXPECT_EQ (f.param<KelStringEnumParameter> ("SENSOR_MAPPING").getSelectedId(), s.mapping);
        EXPECT_EQ (f.param<KelDoubleParameter> ("SENSOR_PITCH").getValue(), s.pitch);
    }
}

TEST (MorvinDecoder, ReplayPlaysTheRecordingAtItsSpeed)
{
    DecoderFixture f;
    // Recorded at 0, 0.3 (0.1 s into a block at 0.2) and 0.6 s, then the
    // all-open fingering ends the following.
    struct Block
    {
        Events messages;
        int position;
    };
    // A tenth of a second in samples. A fingering's time is its block's start plus its position,
    // so the second one lies at 0.2 + 0.1 = 0.3 s.
    const int tenth = (int) (EngineFixture::rate / 10);
    const Block recording[] = { { { fingering (0xff) }, 0 },
                                { {}, 0 },
                                { { fingering (0x7f) }, tenth },
                                { {}, 0 },
                                { {}, 0 },
                                { {}, 0 },
                                { { fingering (0x3f) }, 0 },
                                { { fingering (0) }, 0 } };
    for (const auto& block : recording)
        f.decode (block.messages, 0.1f, block.position);

    // A fingering recorded at t seconds falls into block t / speed / 0.07, rounded down: at full
    // speed 0.3 s gives 4 and 0.6 s gives 8; at half speed they give 8 and 17. The last note ends
    // in the block that starts it, not at 0.7 s, where the all-open fingering came.
    struct Case
    {
        double speed;
        std::vector<std::string> notes; // block:event, blocks of 0.07 s
    };
    const Case cases[] = {
        { 1.0, { "0:on 68", "4:on 70", "8:on 72", "8:off 72" } },
        { 0.5, { "0:on 68", "8:on 70", "17:on 72", "17:off 72" } },
    };
    auto& playing = f.param<KelBoolParameter> ("SENSOR_PLAY");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.speed);
        f.param<KelDoubleParameter> ("SENSOR_PLAY_SPEED").setValue (c.speed, false);
        playing.setValue (true, false);
        std::vector<std::string> notes;
        // 24 blocks are 1.68 s, more than the 1.2 s the slow replay needs, so playing must have
        // switched itself off by then. Both rows use one recording, which a replay must therefore
        // leave intact.
        for (int block = 0; block < 24; ++block)
            for (const auto& m : f.decode ({}, 0.07f))
                if (m.isNoteOnOrOff())
                    notes.push_back (std::to_string (block) + (m.isNoteOn() ? ":on " : ":off ")
                                     + std::to_string (m.getNoteNumber()));
        EXPECT_EQ (notes, c.notes);
        EXPECT_FALSE (playing.getValue());
        EXPECT_FALSE (f.param<KelBoolParameter> ("SENSOR_FOLLOW").getValue());
    }
}

TEST (MorvinDecoder, PreviewsPlayAtTheNextEmptyBlock)
{
    DecoderFixture f;
    struct Case
    {
        int mapping; // SENSOR_MAPPING's id
        Events preview;
    };
    // The first row picks 3 because loading the file left mapping 1 selected. Successive rows
    // differ in pitch, so each preview carries a wheel message; unlike a fingering, it sends no
    // glissando target.
    const Case cases[] = {
        { 3, { on (1, 72), wheel (1, -40) } },
        { 1, { on (1, 68), wheel (1, 0) } },
        { 4, { on (1, 75), wheel (1, 30) } },
    };
    const auto other = cc (1, 7, 100);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mapping);
        f.param<KelStringEnumParameter> ("SENSOR_MAPPING").setSelectedId (c.mapping, false);
        EXPECT_EQ (hex (f.decode ({ other })), hex ({ other })) << "a block with MIDI leaves it queued";
        // The first empty block plays the preview and takes it out of the queue; the second must
        // find nothing left.
        EXPECT_EQ (hex (f.decode ({})), hex (c.preview));
        EXPECT_EQ (hex (f.decode ({})), "");
    }
}
