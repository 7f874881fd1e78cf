/*
 * Checks a sender that takes MIDI messages from several threads and passes them to an output on
 * the message thread, and the simulated device that receives such messages. The sender tests post
 * from a helper thread and from the test's own thread, drain with sendPending, flush or upload,
 * then compare what a recording output or the simulator got. The simulator tests send commands in
 * and read its state, its replies through a MidiMessageCollector, and its errors. Helper threads
 * are joined before their results are read, because the recordings are plain vectors without
 * locks.
 */
#include "input/MorvinSender.h"

#include "engine/KelAudioDeviceManager.h"
#include "support/MorvinSimulator.h"
#include "support/TestSupport.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

using kel::test::MorvinSimulator;

namespace
{
// Records what the sender sends, and on which thread.
struct RecordingOutput : MorvinSender::Output
{
    void send (const juce::MidiMessage& message) override
    {
        // No lock guards the vector, so this relies on sends coming from one thread at a time. The
        // flag below is sticky: one send off the message thread keeps it true however many correct
        // ones follow.
        sent.push_back (message);
        offMessageThread = offMessageThread || ! juce::MessageManager::existsAndIsCurrentThread();
    }

    std::vector<juce::MidiMessage> sent;
    bool offMessageThread = false;
};

std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// Builds a message from exactly these bytes, with no check of status, length or data range, so
// tests can form malformed ones such as a three-byte program change. Taking ints spares a cast at
// each call.
juce::MidiMessage raw (std::initializer_list<int> bytes)
{
    std::vector<juce::uint8> data;
    for (const int b : bytes)
        data.push_back ((juce::uint8) b);
    return juce::MidiMessage (data.data(), (int) data.size());
}

// Channels count from 1 here but from 0 in the status byte: channel 1 gives 0xB0, channel 2 gives
// 0xB1.
juce::MidiMessage cc (int controller, int value, int channel = 1)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}

// Step g of a stream, as a pair (CC 20 and 21) or a single (CC 40..55), so
// the recording tells the step back.
constexpr int pairFirst = 20, singleBase = 40;

// The step number is split into seven-bit halves because a data byte holds at most 127. Step 300
// gives CC 20 with 2 and CC 21 with 44, and 2 * 128 + 44 is 300 again.
std::pair<juce::MidiMessage, juce::MidiMessage> stepPair (int g)
{
    return { cc (pairFirst, g >> 7), cc (pairFirst + 1, g & 0x7F) };
}

// The upper part of the number moves into the controller instead: step 300 is CC 42 with value 44,
// and step 2999 is CC 63 with value 55. Starting at 40 keeps singles clear of the pair
// controllers, which is how stepsOf tells them apart.
juce::MidiMessage stepSingle (int g)
{
    return cc (singleBase + (g >> 7), g & 0x7F);
}

// The steps in the order they were sent; a pair's halves must be adjacent.
std::vector<int> stepsOf (const std::vector<juce::MidiMessage>& sent)
{
    std::vector<int> steps;
    for (size_t i = 0; i < sent.size(); ++i)
    {
        const int controller = sent[i].getControllerNumber();
        if (controller == pairFirst)
        {
            // The bounds check comes first, so a first half at the very end counts as split and
            // nothing past the vector is read. The failure is non-fatal and the step is dropped,
            // so the callers' size checks fail as well.
            if (i + 1 >= sent.size() || sent[i + 1].getControllerNumber() != pairFirst + 1)
            {
                ADD_FAILURE() << "a pair split at message " << i;
                continue;
            }
            steps.push_back (sent[i].getControllerValue() * 128 + sent[i + 1].getControllerValue());
            // Skips the second half just read; otherwise the next round would report it as a lone
            // one.
            ++i;
        }
        else if (controller >= singleBase)
        {
            steps.push_back ((controller - singleBase) * 128 + sent[i].getControllerValue());
        }
        else
        {
            ADD_FAILURE() << "a lone second half at message " << i;
        }
    }
    return steps;
}

std::vector<juce::MidiMessage> collected (juce::MidiMessageCollector& collector)
{
    juce::MidiBuffer buffer;
    // Removing empties the collector, so each call returns just what arrived since the last one.
    // At the 44100 Hz used here, 1 << 20 samples cover over 23 seconds.
    collector.removeNextBlockOfMessages (buffer, 1 << 20); // large enough that nothing is squeezed out
    std::vector<juce::MidiMessage> messages;
    for (const auto meta : buffer)
        messages.push_back (meta.getMessage());
    return messages;
}
} // namespace

//==============================================================================
TEST (MorvinSender, KeepsTheOrderOfPostsFromTwoThreadsAndPairsWhole)
{
    struct Case
    {
        const char* name;
        bool messageThreadPostsSingles; // as the program: the message thread and the audio thread
        bool alternate; // each post waits for the other thread's: one global order
    };
    static const Case cases[] = {
        { "two threads at once", false, false },
        { "two threads in turn", false, true },
        { "the message thread and another in turn", true, true },
    };
    // Pairs take the even steps and singles the odd ones, so both threads together post 0 to 2999
    // without gaps or duplicates.
    constexpr int postsPerThread = 1500; // several times the queue

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RecordingOutput output;
        MorvinSender sender (output);
        std::atomic<int> turn { 0 };
        std::atomic<int> finished { 0 };

        // Posts step g, retrying until it is accepted. In the alternating cases a thread first
        // waits until turn equals g and passes the turn on only after acceptance, so the expected
        // order is exactly 0, 1, 2 and so on, even when a post had to be retried.
        const auto postInTurn = [&] (int g, auto&& post) {
            if (c.alternate)
                while (turn.load() != g)
                    std::this_thread::yield();
            while (! post (g))
                std::this_thread::yield(); // full: the consumer catches up; nothing posted is lost
            if (c.alternate)
                turn = g + 1;
        };
        const auto postPairs = [&] {
            for (int k = 0; k < postsPerThread; ++k)
                postInTurn (2 * k, [&] (int g) {
                    const auto [a, b] = stepPair (g);
                    return sender.post (a, b);
                });
            ++finished;
        };
        const auto postSingles = [&] {
            for (int k = 0; k < postsPerThread; ++k)
                postInTurn (2 * k + 1, [&] (int g) {
                    const bool posted = sender.post (stepSingle (g));
                    // When this runs on the message thread, nobody else drains the queue, so a
                    // refused post has to make room itself or postInTurn would retry forever.
                    if (! posted && juce::MessageManager::existsAndIsCurrentThread())
                        sender.sendPending();
                    return posted;
                });
            ++finished;
        };

        std::thread pairs (postPairs);
        std::unique_ptr<std::thread> singles;
        if (c.messageThreadPostsSingles)
            postSingles();
        else
            singles = std::make_unique<std::thread> (postSingles);

        // Draining has to come before the joins: a producer facing a full queue retries until
        // there is room, so joining first could wait forever.
        while (finished.load() < 2)
            sender.sendPending();
        pairs.join();
        if (singles != nullptr)
            singles->join();
        // Sends what was accepted after the last sendPending. Both threads are already joined, so
        // a failed assertion can return without destroying a running std::thread, which would
        // terminate the process.
        ASSERT_TRUE (sender.flush (5000));

        EXPECT_FALSE (output.offMessageThread);
        const auto steps = stepsOf (output.sent);
        ASSERT_EQ (steps.size(), (size_t) (2 * postsPerThread));
        if (c.alternate)
        {
            for (int g = 0; g < (int) steps.size(); ++g)
                ASSERT_EQ (steps[(size_t) g], g);
        }
        else
        {
            // Threads that race may interleave freely, so 0, 2, 1, 4, 3 passes, while 0, 4 fails
            // because 2 was due. Together with the size check this also rules out lost and
            // repeated steps.
            int nextEven = 0, nextOdd = 1; // each thread's own order
            for (const int g : steps)
            {
                auto& next = g % 2 == 0 ? nextEven : nextOdd;
                ASSERT_EQ (g, next) << "a thread's posts out of order";
                next += 2;
            }
        }
    }
}

TEST (MorvinSender, SendsAPostOnTheMessageThreadAtOnceAfterThoseWaiting)
{
    RecordingOutput output;
    MorvinSender sender (output);

    // Joining before the next post fixes the order: the program change is surely queued when the
    // message thread posts.
    std::thread audio ([&] { EXPECT_TRUE (sender.post (juce::MidiMessage::programChange (1, 127))); });
    audio.join();
    EXPECT_TRUE (output.sent.empty()) << "another thread's post waits for the message thread";

    // No flush follows, so both messages must have gone out before this call returned, the queued
    // one first.
    EXPECT_TRUE (sender.post (cc (106, 3)));
    ASSERT_EQ (output.sent.size(), 2u);
    EXPECT_EQ (bytesOf (output.sent[0]), (std::vector<juce::uint8> { 0xC0, 0x7F }));
    EXPECT_EQ (bytesOf (output.sent[1]), (std::vector<juce::uint8> { 0xB0, 0x6A, 0x03 }));
}

TEST (MorvinSender, RefusesWithoutBlockingWhenFullAndLosesNothingBefore)
{
    RecordingOutput output;
    MorvinSender sender (output);

    std::vector<bool> accepted;
    // The message thread sits in join while this runs and drains nothing, so the queue fills to
    // exactly its capacity whatever the timing.
    std::thread audio ([&] {
        for (int g = 0; g < MorvinSender::capacity; ++g)
            accepted.push_back (sender.post (stepSingle (g)));
        // Both refused posts carry the step just past the accepted range, so if either leaked into
        // the queue, the count after the flush would be wrong.
        const auto [a, b] = stepPair (MorvinSender::capacity);
        accepted.push_back (sender.post (stepSingle (MorvinSender::capacity)));
        accepted.push_back (sender.post (a, b));
    });
    audio.join(); // a post that blocked would never return

    ASSERT_EQ (accepted.size(), (size_t) MorvinSender::capacity + 2);
    for (int g = 0; g < MorvinSender::capacity; ++g)
        ASSERT_TRUE (accepted[(size_t) g]) << "post " << g;
    EXPECT_FALSE (accepted[(size_t) MorvinSender::capacity]) << "a single into a full queue";
    EXPECT_FALSE (accepted[(size_t) MorvinSender::capacity + 1]) << "a pair into a full queue";
    EXPECT_TRUE (output.sent.empty());

    ASSERT_TRUE (sender.flush (1000));
    const auto steps = stepsOf (output.sent);
    ASSERT_EQ (steps.size(), (size_t) MorvinSender::capacity);
    for (int g = 0; g < MorvinSender::capacity; ++g)
        ASSERT_EQ (steps[(size_t) g], g);

    // Drained, it takes posts again.
    std::thread again ([&] { EXPECT_TRUE (sender.post (stepSingle (0))); });
    again.join();
}

TEST (MorvinSender, RefusesMessagesLongerThanTheDeviceTakes)
{
    RecordingOutput output;
    MorvinSender sender (output);
    // Eight bytes, one more than the table entry accepted at the end of this test, so the two pin
    // the limit from both sides.
    const auto tooLong = raw ({ 0xF0, 0x5F, 0x00, 0x46, 0x00, 0x00, 0x00, 0xF7 });

    EXPECT_FALSE (sender.post (tooLong));
    // The first half would be fine alone. It must be refused along with its partner, and the flush
    // shows that it was not left queued.
    EXPECT_FALSE (sender.post (cc (102, 1), tooLong));
    EXPECT_TRUE (sender.flush (1000));
    EXPECT_TRUE (output.sent.empty()) << "a refused pair sends neither half";

    EXPECT_TRUE (sender.post (MorvinSimulator::tableEntryMessage (0, 0, 0)));
    EXPECT_EQ (output.sent.size(), 1u);
}

TEST (MorvinSender, SendsNothingAndFailsNothingWithoutAnOutput)
{
    struct Case
    {
        const char* name;
        bool withDeviceManager; // one without MIDI output: the workplace has no MIDI device
    };
    static const Case cases[] = { { "no device manager", false }, { "a device manager without MIDI output", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        kel::test::TempDataFolder folder;
        auto services = std::make_unique<kel::test::ScopedServices>();
        if (c.withDeviceManager)
        {
            // Has to be set before create() for the manager to come up without the machine's own
            // devices. It is static, so it is set back to true below for the tests that follow.
            KelAudioDeviceManager::offerSystemDeviceTypes = false;
            KelAudioDeviceManager::create();
            ASSERT_NE (KelAudioDeviceManager::singleton, nullptr);
            ASSERT_EQ (KelAudioDeviceManager::singleton->getDefaultMidiOutput(), nullptr);
        }
        else
        {
            ASSERT_EQ (KelAudioDeviceManager::singleton, nullptr);
        }

        {
            // The inner block ends the sender, and then its output, before the device manager is
            // destroyed.
            MorvinSender::DeviceOutput output;
            // Time moves only when the sender sleeps, so the gap between the two uploaded entries
            // passes without real waiting.
            double now = 0;
            MorvinSender sender (
                output, [&] { return now; }, [&] (double ms) { now += ms; });
            std::thread audio ([&] { EXPECT_TRUE (sender.post (juce::MidiMessage::programChange (1, 127))); });
            audio.join();
            // Together with the post before and the upload after, this covers the three ways in:
            // queued from another thread, sent at once, and uploaded.
            EXPECT_TRUE (sender.post (cc (102, 3), cc (103, 20)));
            sender.upload (
                { MorvinSimulator::tableEntryMessage (0, 0, 0), MorvinSimulator::tableEntryMessage (1, 2, -5) });
            EXPECT_TRUE (sender.flush (1000));
        }

        KelAudioDeviceManager::destroy();
        KelAudioDeviceManager::offerSystemDeviceTypes = true;
        services.reset();
    }
}

TEST (MorvinSender, UploadsInOrderAtLeastTheGapApartBySleeping)
{
    // How the injected sleep comes back: on time, early (a signal), or late (a busy machine).
    struct Case
    {
        const char* name;
        // Takes the time the sender asked to sleep and returns how far the clock really moves. An
        // early return covers at most half a gap, so one sleep is not enough and the sender has to
        // wait again.
        double (*slept) (double asked);
    };
    static const Case cases[] = {
        { "on time", [] (double asked) { return asked; } },
        { "early", [] (double asked) { return asked / 2; } },
        { "late", [] (double asked) { return asked + 3; } },
    };
    constexpr int entries = MorvinSimulator::tableSize;
    // Notes run from -20 to 19 and pitches stay within -2000 to 2000. Entry 0 gets -2000 and entry
    // 109 gets 4033 % 4001 - 2000 = -1968. No two entries share a pitch, so a swapped or repeated
    // entry shows up.
    const auto noteOf = [] (int f) { return f % 40 - 20; };
    const auto pitchOf = [] (int f) { return (f * 37) % 4001 - 2000; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double now = 1000;
        int clockReads = 0;
        std::vector<int> waitsAfterSends; // how many entries had gone at each wait
        std::vector<double> asked;

        MorvinSimulator device;
        // The device reads the time without advancing it or adding to clockReads, so only the
        // sender's own reads are counted.
        device.setClock ([&] { return now; });
        struct CountingOutput : MorvinSender::Output
        {
            explicit CountingOutput (MorvinSimulator& d) : device (d) {}
            void send (const juce::MidiMessage& m) override
            {
                ++sends;
                device.send (m);
            }
            MorvinSimulator& device;
            int sends = 0;
        } output (device);

        MorvinSender sender (
            output,
            [&] {
                ++clockReads;
                now += 0.01; // reading takes time, so a loop that only reads would end, and show
                return now;
            },
            [&] (double ms) {
                // Taking off the program change leaves the number of table entries sent: 1 means a
                // wait between the first and second entry, 0 would be a wait before the first.
                waitsAfterSends.push_back (output.sends - 1); // the program change below went first
                asked.push_back (ms);
                now += c.slept (ms);
            });

        std::thread audio ([&] { EXPECT_TRUE (sender.post (juce::MidiMessage::programChange (1, 3))); });
        audio.join();

        std::vector<juce::MidiMessage> table;
        for (int f = 0; f < entries; ++f)
            table.push_back (MorvinSimulator::tableEntryMessage (f, noteOf (f), pitchOf (f)));
        // The checks follow with no flush, so upload must have sent the whole table by the time it
        // returns.
        sender.upload (table);

        EXPECT_EQ (device.getProgram(), 3) << "what was posted before the upload goes first";
        for (int f = 0; f < entries; ++f)
        {
            const auto entry = device.getTableEntry (f);
            ASSERT_TRUE (entry.received) << f;
            // Index 0 belongs to the program change, so entry f arrives as number f + 1.
            EXPECT_EQ (entry.arrivalIndex, f + 1) << f;
            EXPECT_EQ (entry.note, noteOf (f)) << f;
            EXPECT_EQ (entry.pitch, pitchOf (f)) << f;
            if (f > 0)
            {
                ASSERT_GE (entry.arrivalMs - device.getTableEntry (f - 1).arrivalMs, MorvinSender::uploadGapMs) << f;
            }
        }

        // Sleeps between messages only, at least one in every gap, never asked for nothing.
        std::vector<int> waitsInGap (entries + 1, 0);
        // The asserted range keeps the index valid and also rules out a sleep before the first
        // entry or after the last, where no gap needs keeping.
        for (const int k : waitsAfterSends)
        {
            ASSERT_GE (k, 1);
            ASSERT_LT (k, entries);
            ++waitsInGap[(size_t) k];
        }
        for (int k = 1; k < entries; ++k)
            EXPECT_GE (waitsInGap[(size_t) k], 1) << "no sleep before entry " << k;
        for (const double ms : asked)
        {
            EXPECT_GT (ms, 0.0);
            EXPECT_LE (ms, MorvinSender::uploadGapMs);
        }
        // A loop that spun on the clock would read it hundreds of times a gap.
        EXPECT_LE (clockReads, 2 * entries + 2 * (int) waitsAfterSends.size());
    }
}

//==============================================================================
TEST (MorvinSimulator, DecodesTheProgramsMessagesIntoItsStateAndHeartbeat)
{
    // The defaults are the state of a device that has received nothing. The case rows fill these
    // fields by position, so a new field has to go into every row in the same place.
    struct Expected
    {
        int program = 1;
        int selected = 0;
        int sensor = 1, on = 0, off = 0; // one sensor's thresholds
        int delay = 0;
        bool chanter = false, drones = false;
        int heartbeat = 1;
    };
    struct Case
    {
        const char* name;
        std::vector<juce::MidiMessage> stream;
        Expected expected;
    };
    // Two-part values are first * 128 + second: 3 and 20 make 404, 2 and 44 make 300, 7 and 104
    // make 1000. The heartbeat holds the program's low five bits plus 0x20 for the chanter and
    // 0x40 for the drones, so program 6 with chanter pressure gives 0x26.
    const Case cases[] = {
        { "a program change", { juce::MidiMessage::programChange (1, 5) }, { 5, 0, 1, 0, 0, 0, false, false, 5 } },
        { "raw mode shows 31 in five bits",
          { juce::MidiMessage::programChange (1, 127) },
          { 127, 0, 1, 0, 0, 0, false, false, 0x1F } },
        { "a sensor's thresholds",
          { cc (106, 4), cc (102, 3), cc (103, 20), cc (104, 2), cc (105, 44) },
          { 1, 4, 4, 404, 300, 0, false, false, 1 } },
        { "the largest threshold",
          { cc (106, 10), cc (102, 8), cc (103, 0), cc (104, 0), cc (105, 0) },
          { 1, 10, 10, 1024, 0, 0, false, false, 1 } },
        { "thresholds with no sensor selected are ignored",
          { cc (106, 4), cc (106, 0), cc (102, 3), cc (103, 20) },
          { 1, 0, 4, 0, 0, 0, false, false, 1 } },
        { "the glissando delay", { cc (107, 1), cc (108, 22) }, { 1, 0, 1, 0, 0, 150, false, false, 1 } },
        { "both pressure starts", { cc (109, 3) }, { 1, 0, 1, 0, 0, 0, true, true, 0x61 } },
        { "the drones' pressure start", { cc (109, 2) }, { 1, 0, 1, 0, 0, 0, false, true, 0x41 } },
        { "all of it with program 6",
          { juce::MidiMessage::programChange (1, 6), cc (109, 1), cc (107, 7), cc (108, 104) },
          { 6, 0, 1, 0, 0, 1000, true, false, 0x26 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The channel given here applies to what the device sends, hence the status 0xB4 below;
        // commands to it stay on channel 1.
        MorvinSimulator device (5);
        juce::MidiMessageCollector program;
        // JUCE needs the sample rate set by reset before a collector is used.
        program.reset (44100);
        device.connectTo (&program);

        for (const auto& m : c.stream)
            device.send (m);
        // Clears the replies to CC 106, so that the heartbeat is the only message in the next
        // collection.
        collected (program); // the selection reports are another test's

        const auto& e = c.expected;
        EXPECT_EQ (device.getProgram(), e.program);
        EXPECT_EQ (device.getSelectedSensor(), e.selected);
        EXPECT_EQ (device.getOnThreshold (e.sensor), e.on);
        EXPECT_EQ (device.getOffThreshold (e.sensor), e.off);
        EXPECT_EQ (device.getGlissandoDelay(), e.delay);
        EXPECT_EQ (device.chanterStartsWithPressure(), e.chanter);
        EXPECT_EQ (device.dronesStartWithPressure(), e.drones);
        // Messages without effect count too, such as thresholds sent with no sensor selected.
        EXPECT_EQ (device.getReceived().size(), c.stream.size());

        device.sendHeartbeat();
        const auto heard = collected (program);
        ASSERT_EQ (heard.size(), 1u);
        EXPECT_EQ (bytesOf (heard[0]), (std::vector<juce::uint8> { 0xB4, 126, (juce::uint8) e.heartbeat }));
        EXPECT_TRUE (device.takeErrors().empty());
    }
}

TEST (MorvinSimulator, DecodesTheFingeringTable)
{
    MorvinSimulator device;
    double now = 0;
    device.setClock ([&] { return now; });

    // Picks the edges: fingerings on both sides of 128, where the second byte changes, both pitch
    // limits, and notes -70 and 57. Note 0 travels as 70, so those two notes reach 0 and 127, the
    // ends of a data byte.
    const struct
    {
        int fingering, note, pitch;
    } entries[] = { { 0, 0, 0 }, { 5, -12, -2000 }, { 127, 57, 2000 }, { 128, -70, -1 }, { 255, 3, 1 } };
    for (const auto& e : entries)
    {
        now += 5;
        device.send (MorvinSimulator::tableEntryMessage (e.fingering, e.note, e.pitch));
    }

    // Compares raw bytes, since a round trip alone would miss an encoder and decoder that are
    // wrong in the same way. Fingering 255 becomes 0x5E with low bits 0x7F, and pitch -1 becomes
    // fourteen set bits, 0x7F 0x7F.
    EXPECT_EQ (bytesOf (MorvinSimulator::tableEntryMessage (0, 0, 0)),
               (std::vector<juce::uint8> { 0xF0, 0x5F, 0x00, 70, 0x00, 0x00, 0xF7 }));
    EXPECT_EQ (bytesOf (MorvinSimulator::tableEntryMessage (255, 0, -1)),
               (std::vector<juce::uint8> { 0xF0, 0x5E, 0x7F, 70, 0x7F, 0x7F, 0xF7 }));

    for (size_t i = 0; i < std::size (entries); ++i)
    {
        const auto& e = entries[i];
        SCOPED_TRACE (e.fingering);
        const auto entry = device.getTableEntry (e.fingering);
        EXPECT_TRUE (entry.received);
        EXPECT_EQ (entry.note, e.note);
        EXPECT_EQ (entry.pitch, e.pitch);
        // The clock advanced by 5 before each send, so the first entry arrived at 5 and the third
        // at 15.
        EXPECT_EQ (entry.arrivalMs, 5.0 * (double) (i + 1));
        EXPECT_EQ (entry.arrivalIndex, (int) i);
    }
    EXPECT_FALSE (device.getTableEntry (1).received);
    EXPECT_TRUE (device.takeErrors().empty());
}

TEST (MorvinSimulator, ReportsTheSelectedSensorAndStreamsItUntilSelectionZero)
{
    MorvinSimulator device (3);
    device.setThresholds (7, 404, 300);
    device.setReadings (7, 700, 129);
    juce::MidiMessageCollector program;
    program.reset (44100);
    device.connectTo (&program);

    device.tick();
    EXPECT_TRUE (collected (program).empty()) << "nothing streams before a selection";

    // The reply names the sensor first, then gives its on threshold, 404 as 3 and 20, and its off
    // threshold, 300 as 2 and 44.
    device.send (cc (106, 7));
    std::vector<std::vector<juce::uint8>> expected {
        { 0xB2, 106, 7 }, { 0xB2, 102, 3 }, { 0xB2, 103, 20 }, { 0xB2, 104, 2 }, { 0xB2, 105, 44 }
    };
    auto heard = collected (program);
    ASSERT_EQ (heard.size(), expected.size());
    for (size_t i = 0; i < heard.size(); ++i)
        EXPECT_EQ (bytesOf (heard[i]), expected[i]) << i;

    // Two ticks show that the readings repeat while the thresholds do not: 700 is 5 and 60, 129 is
    // 1 and 1. From the device, CC 107 to 110 carry readings; sent to it, 107 and 108 set the
    // glissando delay and 109 the pressure starts.
    for (int t = 0; t < 2; ++t)
    {
        device.tick();
        heard = collected (program);
        expected = { { 0xB2, 107, 5 }, { 0xB2, 108, 60 }, { 0xB2, 109, 1 }, { 0xB2, 110, 1 } };
        ASSERT_EQ (heard.size(), expected.size());
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_EQ (bytesOf (heard[i]), expected[i]) << i;
    }

    // Nothing is collected between this and the tick, so the empty result also shows that
    // selection 0 itself gets no reply.
    device.send (cc (106, 0));
    device.tick();
    EXPECT_TRUE (collected (program).empty()) << "selection 0 stops the stream";
    EXPECT_TRUE (device.takeErrors().empty());
}

TEST (MorvinSimulator, SendsTheDevicesMessagesOnItsChannel)
{
    struct Case
    {
        const char* name;
        std::function<void (MorvinSimulator&)> act;
        std::vector<std::vector<juce::uint8>> expected;
    };
    // Channel 9 gives the statuses 0xB8 and 0xA8. Holes 1 to 7 are bits 0 to 6 of the value; hole
    // 8 does not fit in seven bits and is shown by using CC 94 instead of 95, so 0x85 goes out as
    // CC 94 with 0x05.
    const Case cases[] = {
        { "holes 1 and 3", [] (MorvinSimulator& d) { d.sendFingering (0x05); }, { { 0xB8, 95, 0x05 } } },
        { "holes 1, 3 and 8", [] (MorvinSimulator& d) { d.sendFingering (0x85); }, { { 0xB8, 94, 0x05 } } },
        { "coverage of sensor 8", [] (MorvinSimulator& d) { d.sendCoverage (8, 100); }, { { 0xA8, 8, 100 } } },
        { "a level report",
          [] (MorvinSimulator& d) { d.sendPair (107, 1000); },
          { { 0xB8, 107, 7 }, { 0xB8, 108, 104 } } },
        { "a heartbeat with chanter pressure",
          [] (MorvinSimulator& d) {
              d.setPressureStart (true, false);
              d.sendHeartbeat();
          },
          { { 0xB8, 126, 0x21 } } },
        { "a lone second half", [] (MorvinSimulator& d) { d.deliver (cc (103, 20, 9)); }, { { 0xB8, 103, 20 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MorvinSimulator device (9);
        juce::MidiMessageCollector program;
        program.reset (44100);
        device.connectTo (&program);

        c.act (device);
        const auto heard = collected (program);
        ASSERT_EQ (heard.size(), c.expected.size());
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_EQ (bytesOf (heard[i]), c.expected[i]) << i;
    }
}

TEST (MorvinSimulator, RecordsEveryMessageTheDeviceDoesNotTake)
{
    struct Case
    {
        const char* name;
        // These put the device in the state that makes the last message wrong: after CC 102 with
        // 8, CC 103 with 1 completes 8 * 128 + 1 = 1025, one above the largest threshold. They
        // must raise no error themselves, so a first half still waiting for its second is not yet
        // one.
        std::vector<juce::MidiMessage> before; // good messages first
        juce::MidiMessage bad;
        // Part of the expected error text, looked for in the first error recorded.
        const char* why;
        bool offMessageThread = false;
    };
    const Case cases[] = {
        { "a controller on channel 2", {}, cc (106, 1, 2), "channel other than 1" },
        { "a program change on channel 16", {}, juce::MidiMessage::programChange (16, 5), "channel other than 1" },
        { "a note-on", {}, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), "status" },
        { "a pitch wheel", {}, juce::MidiMessage::pitchWheel (1, 8192), "status" },
        { "a fingering controller", {}, cc (94, 1), "controller the device does not take" },
        { "CC 110", {}, cc (110, 1), "controller the device does not take" },
        { "a controller of two bytes", {}, raw ({ 0xB0, 106 }), "wrong length" },
        { "a controller of four bytes", {}, raw ({ 0xB0, 106, 1, 0 }), "wrong length" },
        { "a program change of three bytes", {}, raw ({ 0xC0, 5, 0 }), "wrong length" },
        { "a data byte above 127", {}, raw ({ 0xB0, 106, 0x81 }), "above 127" },
        { "sensor 11", {}, cc (106, 11), "sensor number" },
        { "threshold 1025", { cc (106, 1), cc (102, 8) }, cc (103, 1), "threshold above" },
        { "a lone second half", {}, cc (103, 20), "without its first" },
        { "a pair split by a selection", { cc (102, 1) }, cc (106, 2), "between the halves" },
        { "a pair split by a program change",
          { cc (104, 1) },
          juce::MidiMessage::programChange (1, 2),
          "between the halves" },
        { "a glissando delay of 1001 ms", { cc (107, 7) }, cc (108, 105), "glissando delay" },
        { "pressure-start flag 4", {}, cc (109, 4), "pressure-start" },
        { "a table entry of 8 bytes", {}, raw ({ 0xF0, 0x5F, 0, 70, 0, 0, 0, 0xF7 }), "wrong length" },
        { "a table entry of 6 bytes", {}, raw ({ 0xF0, 0x5F, 0, 70, 0, 0xF7 }), "wrong length" },
        { "a table entry of another kind", {}, raw ({ 0xF0, 0x40, 0, 70, 0, 0, 0xF7 }), "does not take" },
        { "a table entry with a byte above 127", {}, raw ({ 0xF0, 0x5F, 0, 0xC6, 0, 0, 0xF7 }), "above 127" },
        { "a table entry without its end", {}, raw ({ 0xF0, 0x5F, 0, 70, 0, 0, 0xF6 }), "without its end" },
        { "a table entry with pitch 2001", {}, MorvinSimulator::tableEntryMessage (0, 0, 2001), "pitch" },
        { "a good message off the message thread", {}, cc (106, 1), "off the message thread", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MorvinSimulator device;
        for (const auto& m : c.before)
            device.send (m);
        ASSERT_TRUE (device.takeErrors().empty());

        if (c.offMessageThread)
        {
            std::thread other ([&] { device.send (c.bad); });
            // Joined before the errors are read, so the other thread's error is already recorded.
            other.join();
        }
        else
        {
            device.send (c.bad);
        }

        // Taking the errors also clears them; any left behind would fail the test when the device
        // is destroyed.
        const auto errors = device.takeErrors();
        ASSERT_FALSE (errors.empty());
        EXPECT_NE (errors.front().find (c.why), std::string::npos) << errors.front();
    }
}

TEST (MorvinSimulator, FailsTheTestWithErrorsLeftUntaken)
{
    // The braces end the device's life inside the macro, so the failure raised by its destructor
    // is caught there. The macro passes only if the block raises exactly one non-fatal failure
    // containing this text.
    EXPECT_NONFATAL_FAILURE (
        {
            MorvinSimulator device;
            device.send (juce::MidiMessage::controllerEvent (2, 106, 1));
        },
        "channel other than 1");
}
