#include "MidiTakeRecorder.h"

#include "app/DiagnosticLog.h"
#include "input/MidiTimeSignature.h"

#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr int streamBuffer = 16384;
constexpr int ticksPerQuarter = 96;
constexpr int channel = 1;
constexpr int program = 71;
// The take is a MIDI tune like the factory ones: it holds the chanter's notes
// an octave down, which the tune player's MIDI transposition (12 unless the
// piper changed it) brings back, and the ABC export writes as it writes them.
constexpr int noteShift = 12;
constexpr int shortestTake = 5; // the three events at its start, and more than one played

int writtenNote (int chanterNote)
{
    return juce::jlimit (0, 127, chanterNote - noteShift);
}
} // namespace

void MidiTakeRecorder::start (double tempo)
{
    JUCE_ASSERT_MESSAGE_THREAD
    queue.popAll ([] (const MidiTakeQueue::Event&) {});
    take.clear();
    take.addEvent (MidiTimeSignature::metaEvent (4, 4), 0);
    take.addEvent (juce::MidiMessage::tempoMetaEvent ((int) (60000000.0 / tempo)), 0);
    take.addEvent (juce::MidiMessage::programChange (channel, program), 0);
    secondsPerTick = 60.0 / tempo / ticksPerQuarter;

    clockReset = true;
    recording = true;
}

void MidiTakeRecorder::beginBlock() noexcept
{
    // Read before the clock's reset, which a take's start asks for first.
    inBlock = recording;
    if (clockReset.exchange (false))
        clock = 0;
}

void MidiTakeRecorder::addNote (int note, bool on, double offset) noexcept
{
    const double perTick = secondsPerTick;
    if (! inBlock || perTick <= 0)
        return;

    const double tick = (clock + offset) / perTick;
    if (! queue.push ({ on ? MidiTakeQueue::Kind::noteOn : MidiTakeQueue::Kind::noteOff, note, tick }))
        ++lostEvents;
    DiagnosticLog::printf (on ? "Add message ON %d %lf\n" : "Add message OFF %d %lf\n", note, tick);
}

void MidiTakeRecorder::addPitchWheel (int wheel, double offset) noexcept
{
    const double perTick = secondsPerTick;
    if (! inBlock || perTick <= 0)
        return;

    const double tick = (clock + offset) / perTick;
    if (! queue.push ({ MidiTakeQueue::Kind::pitchWheel, wheel, tick }))
        ++lostEvents;
    DiagnosticLog::printf ("Add pitchbend %d %lf\n", wheel, tick);
}

void MidiTakeRecorder::drain()
{
    queue.popAll ([this] (const MidiTakeQueue::Event& e) {
        // The nearest tick: a note on the beat lands on it, whichever side of
        // the beat its frame (or the summed clock) falls.
        const double tick = std::round (e.tick);
        switch (e.kind)
        {
            case MidiTakeQueue::Kind::noteOn:
                take.addEvent (juce::MidiMessage::noteOn (channel, writtenNote (e.value), (juce::uint8) 127), tick);
                break;
            case MidiTakeQueue::Kind::noteOff:
                take.addEvent (juce::MidiMessage::noteOff (channel, writtenNote (e.value), (juce::uint8) 127), tick);
                break;
            case MidiTakeQueue::Kind::pitchWheel:
                take.addEvent (juce::MidiMessage::pitchWheel (channel, e.value), tick);
                break;
        }
    });
}

bool MidiTakeRecorder::hasNotes() const
{
    return take.getNumEvents() >= shortestTake;
}

bool MidiTakeRecorder::writeTo (const juce::File& target) const
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (take);

    target.deleteFile();
    juce::FileOutputStream out (target, streamBuffer);
    bool written = out.openedOk() && out.setPosition (0) && out.truncate().wasOk() && file.writeTo (out, 1);
    out.flush();
    return written && out.getStatus().wasOk();
}
