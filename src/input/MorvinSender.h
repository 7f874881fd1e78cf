#pragma once

#include "app/MessageThreadPoller.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

/** Everything the sensor-chanter control sends to the device goes through
    here, one message at a time and in the order the messages were made.

    Producers (the message thread, and the audio thread for the heartbeat's
    answer) post messages of at most 7 bytes, or pairs of them that must
    stay together, into a fixed lock-free queue: posting never allocates,
    locks or waits, and a full queue refuses. The message thread is the one
    consumer: a post made on it sends at once, after whatever waits; a
    message-thread poller task sends what other threads posted. The device
    manager replaces its default output on the message thread too, so a send
    never meets an output being deleted, and JUCE's ALSA output, which is not
    thread-safe, is only ever called from that one thread.

    Created, used for sending and deleted on the message thread; post() from
    any thread.
*/
class MorvinSender
{
public:
    /** Where the messages go: the device in the program, a simulated device
        in tests. Called on the message thread only. */
    struct Output
    {
        virtual ~Output() = default;
        virtual void send (const juce::MidiMessage& message) = 0;
    };

    /** The device manager's default MIDI output; when there is no manager or
        no output, nothing is sent and nothing is said. */
    struct DeviceOutput : Output
    {
        void send (const juce::MidiMessage& message) override;
    };

    /** Milliseconds of a monotonic clock. */
    using Clock = std::function<double()>;
    /** Sleeps about that many milliseconds; may come back early or late. */
    using Wait = std::function<void (double milliseconds)>;

    /** Messages, or pairs, waiting at once; further posts are refused. */
    static constexpr int capacity = 256;
    /** Longest message that can be posted: the fingering table's entries. */
    static constexpr int maxMessageBytes = 7;
    /** The device needs this long between two messages of an upload. */
    static constexpr double uploadGapMs = 5.0;

    /** The clock and wait default to JUCE's millisecond counter and a sleep. */
    explicit MorvinSender (Output& output, Clock clock = {}, Wait wait = {});
    ~MorvinSender();

    /** Queues one message; false (and the message dropped) when it is longer
        than maxMessageBytes or the queue is full. Any thread; never blocks. */
    bool post (const juce::MidiMessage& message) noexcept;

    /** Queues two messages that are sent one right after the other, never
        with another message between them. As post(). */
    bool post (const juce::MidiMessage& first, const juce::MidiMessage& second) noexcept;

    /** Sends everything posted so far, in order. Message thread: the poller
        calls it at every tick. */
    void sendPending();

    /** Sends everything posted before this call, waiting for posts still
        being written, for at most timeoutMs of real time; true when all of
        it went. Message thread. */
    bool flush (int timeoutMs);

    /** Sends what was posted before, then these messages in order, at least
        uploadGapMs apart by the clock, sleeping through the wait in between.
        Blocks the caller for the whole upload; posts made meanwhile follow
        it. Message thread, never the audio thread. */
    void upload (const std::vector<juce::MidiMessage>& messages);

private:
    struct Cell
    {
        std::atomic<std::uint64_t> sequence { 0 };
        std::array<std::uint8_t, 2 * maxMessageBytes> bytes {};
        std::array<std::uint8_t, 2> sizes {}; // 0: no second message
    };

    bool enqueue (const juce::MidiMessage* first, const juce::MidiMessage* second) noexcept;
    bool sendNext();
    void waitUntil (double targetMs);

    static constexpr std::uint64_t mask = capacity - 1;
    static_assert ((capacity & mask) == 0, "the queue's positions wrap by masking");

    Output& output;
    Clock clock;
    Wait wait;

    // A bounded multi-producer queue (Vyukov): each cell's sequence tells
    // producers when it is free and the consumer when it is written, so a
    // post that has taken a place but not yet filled it holds the ones after
    // it back rather than letting them overtake.
    std::array<Cell, capacity> cells;
    std::atomic<std::uint64_t> enqueuePosition { 0 }; // any thread
    std::uint64_t dequeuePosition = 0; // message thread
    bool sending = false; // message thread: no re-entry from an output
    MessageThreadPoller::TaskId pollerTask = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvinSender)
};
