#pragma once

#include "MidiTakeQueue.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/** The MIDI take: the chanter's notes and pitch wheel, timed against the
    metronome's tempo, written as a one-track MIDI file. Owned by KelSource.

    Threads: the message thread starts and stops a take, drains what the
    blocks queued and writes the file; the block adds events at its own
    clock (seconds since the take's first block) and never waits.
*/
class MidiTakeRecorder
{
public:
    MidiTakeRecorder() = default;

    /** Starts a take at this tempo (quarter notes a minute): its clock starts
        again with the first block that records. Message thread. */
    void start (double tempo);
    /** Ends the take; the block under way may still queue events. */
    void stop() noexcept { recording = false; }
    bool isRecording() const noexcept { return recording; }

    /** At a block's start: the take as the block sees it. Audio thread. */
    void beginBlock() noexcept;
    /** The block records events. Audio thread. */
    bool takesEvents() const noexcept { return inBlock && secondsPerTick > 0; }
    /** A chanter note, at offset seconds into the block. Audio thread. */
    void addNote (int note, bool on, double offset) noexcept;
    /** The chanter's pitch wheel, at offset seconds into the block. Audio thread. */
    void addPitchWheel (int wheel, double offset) noexcept;
    /** The block's end: its clock moves on. Audio thread. */
    void advance (double seconds) noexcept { clock += seconds; }

    /** Moves what the blocks queued into the take. Message thread. */
    void drain();
    /** More was played than the take's opening events. Message thread. */
    bool hasNotes() const;
    /** Writes the take as a MIDI file; false when it cannot. Message thread. */
    bool writeTo (const juce::File& target) const;

    /** Events the block could not queue. */
    juce::int64 getLostEvents() const noexcept { return lostEvents; }

private:
    juce::MidiMessageSequence take; // message thread
    MidiTakeQueue queue; // from the block to the message thread
    std::atomic<bool> recording { false };
    std::atomic<bool> clockReset { false }; // carried out by the next block
    std::atomic<double> secondsPerTick { 0 };
    std::atomic<juce::int64> lostEvents { 0 };
    double clock = 0; // the block's
    bool inBlock = false; // the block's

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiTakeRecorder)
};
