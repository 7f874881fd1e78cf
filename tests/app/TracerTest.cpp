/*
 * Checks which lines a trace sink receives, how MIDI messages are worded, and when a target is
 * told about the log. The static trace calls work through Tracer::instance, which InstalledSink
 * points at its own Tracer for the length of a test. Plain and MIDI lines both reach the sink's
 * output, while the log and the posted command belong to the MIDI lines. The command travels
 * through the message loop, so the tests pump it before looking at the target.
 */
#include "app/Tracer.h"

#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace
{
struct CommandCounter : juce::Component
{
    void handleCommandMessage (int id) override { ids.push_back (id); }
    std::vector<int> ids;
};

// Installs a sink for one test and removes it afterwards.
struct InstalledSink
{
    // The output function captures this, so an InstalledSink has to stay where it was built.
    InstalledSink()
    {
        sink.output = [this] (const juce::String& s) { lines.add (s); };
        Tracer::instance = &sink;
    }
    // Runs before the sink member is destroyed, so the shared pointer does not outlive its Tracer,
    // and the next test starts without a sink.
    ~InstalledSink() { Tracer::instance = nullptr; }

    Tracer sink;
    juce::StringArray lines;
};
} // namespace

TEST (Tracer, WithoutASinkNothingIsKeptForOneInstalledLater)
{
    ASSERT_EQ (Tracer::instance, nullptr);
    Tracer::trace ("before");
    Tracer::traceMIDI (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));

    InstalledSink installed;
    CommandCounter target;
    // postCommandMessage only queues the command; handleCommandMessage runs later, once messages
    // are pumped.
    installed.sink.logPosted = [&target] { target.postCommandMessage (Tracer::logCommandId); };
    Tracer::trace ("after");
    Tracer::traceMIDI (juce::MidiMessage::midiStop());

    EXPECT_EQ (installed.lines, (juce::StringArray { "after", "Stop MIDI\n" }));
    // The plain line "after" is missing here on purpose: it went to the output but not into the
    // log.
    EXPECT_EQ (installed.sink.log, "Stop MIDI\n");

    // One command, for the line traced after installing.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return ! target.ids.empty(); }));
    EXPECT_EQ (target.ids, (std::vector<int> { Tracer::logCommandId }));
}

TEST (Tracer, MidiLinesAreExact)
{
    struct Case
    {
        juce::MidiMessage message;
        const char* line;
    };

    // Octaves count from -2, so note 60 is 60 / 12 - 2 = C3 and note 0 is C-2. A note-on with
    // velocity 0 reads as Note Off, as MIDI defines it. Columns are padded with spaces, and a tab
    // precedes the first data value, so spacing is part of what is compared.
    const Case cases[] = {
        { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), "Canal 1   Note On   \t60   C3   Velocity 100\n" },
        { juce::MidiMessage::noteOn (16, 70, (juce::uint8) 0), "Canal 16  Note Off  \t70   Bb3  Velocity 0\n" },
        { juce::MidiMessage::noteOff (2, 0, (juce::uint8) 64), "Canal 2   Note Off  \t0    C-2  Velocity 64\n" },
        { juce::MidiMessage::controllerEvent (1, 7, 64), "Canal 1   Ctrl Chng \t7    --   Value    64\n" },
        { juce::MidiMessage::programChange (1, 5), "Canal 1   Prog Chng \t5\n" },
        { juce::MidiMessage::pitchWheel (1, 8192), "Canal 1   Pitchbend \t8192\n" },
        { juce::MidiMessage::midiStart(), "Start MIDI\n" },
        { juce::MidiMessage::midiStop(), "Stop MIDI\n" },
    };

    InstalledSink installed;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        installed.lines.clear();
        Tracer::traceMIDI (c.message);
        ASSERT_EQ (installed.lines.size(), 1);
        EXPECT_EQ (installed.lines[0], juce::String (c.line));
    }

    // Kinds without a line write nothing.
    installed.lines.clear();
    Tracer::traceMIDI (juce::MidiMessage::channelPressureChange (1, 10));
    EXPECT_TRUE (installed.lines.isEmpty());
}

TEST (Tracer, ADisabledSinkGetsNoTextAndATargetGetsTheLogAndCommand1234)
{
    InstalledSink installed;
    installed.sink.enabled = false;
    Tracer::trace ("hidden");
    EXPECT_TRUE (installed.lines.isEmpty());

    installed.sink.enabled = true;
    CommandCounter target;
    installed.sink.logPosted = [&target] { target.postCommandMessage (Tracer::logCommandId); };
    Tracer::traceMIDI (juce::MidiMessage::midiStart());

    EXPECT_EQ (installed.sink.log, "Start MIDI\n");
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return ! target.ids.empty(); }));
    EXPECT_EQ (target.ids, (std::vector<int> { Tracer::logCommandId }));
    // Pins the number itself; the comparison above would still pass if the constant changed.
    EXPECT_EQ (Tracer::logCommandId, 1234);
}
