#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

class KelStringParameter;

/** The MIDI console's log and the short text of the last MIDI event.

    The audio thread only records: each message with its time of day goes
    into a preallocated queue (when the console is on), and the last event is
    kept as its bytes. The message thread composes the texts from those
    records, newest line first, and publishes them. Nothing here allocates or
    locks for long on the audio thread.
*/
class MidiConsole
{
public:
    /** Milliseconds since 1970; tests replace it. */
    using Clock = juce::int64 (*)();

    /** The console text keeps this many characters, the oldest falling off. */
    static constexpr int maxCharacters = 20000;
    /** After this many blocks in a row without MIDI the last event is forgotten. */
    static constexpr int emptyBlocksShown = 1000;
    /** Records waiting at once; more are dropped until the message thread catches up. */
    static constexpr int queueSize = 2048;

    MidiConsole();

    /** Notes the message as the last event and, when toConsole, queues its
        console line. Audio thread (any one thread besides the message thread). */
    void record (const juce::MidiMessage& message, bool toConsole) noexcept;

    /** Queues the "Console ON" or "Console OFF" line. Any thread. */
    void recordSwitch (bool on) noexcept;

    /** Counts blocks without MIDI; a block with MIDI resets the count. Audio thread. */
    void endBlock (bool emptyBlock) noexcept;

    /** Puts the queued lines before the console text (cut to maxCharacters)
        and the last event's text into its parameter, both silently. Message thread. */
    void publish (KelStringParameter& console, KelStringParameter& lastEvent);

    /** Forgets the lines still queued. Message thread. */
    void discardQueued();

    /** "HH:MM:SS.mmm" of the local time of day, then five spaces. */
    static juce::String timeStamp (juce::int64 millisecondsSinceEpoch);

    /** The console line of a message after its time stamp; "" for kinds the
        console ignores. */
    static juce::String describe (const juce::MidiMessage& message);

    /** The short last-event text of a message; "" for kinds that leave it. */
    static juce::String describeLastEvent (const juce::MidiMessage& message);

    /** Replaces the clock; nullptr restores the system's. */
    static void setClock (Clock clock) noexcept;

private:
    enum class Kind : juce::uint8
    {
        message,
        consoleOn,
        consoleOff
    };

    struct Record
    {
        juce::int64 time = 0;
        Kind kind = Kind::message;
        juce::uint8 size = 0;
        std::array<juce::uint8, 3> bytes {};
    };

    static bool isTraced (const juce::MidiMessage& message) noexcept;
    static bool changesLastEvent (const juce::MidiMessage& message) noexcept;
    static juce::int64 now() noexcept;
    void push (const Record& record) noexcept;

    juce::AbstractFifo fifo { queueSize };
    std::array<Record, queueSize> records;
    juce::SpinLock pushLock; // the audio thread and a switch's reaction may both push

    // The last event's bytes: size in the top byte, 0 for none.
    std::atomic<juce::uint32> lastEvent { 0 };
    int emptyBlocks = 0; // audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiConsole)
};
