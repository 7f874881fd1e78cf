#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** The take's played events on their way from the audio block, which pushes
    them, to the message thread, which adds them to the take: a fixed ring
    with one writer and one reader, so the block never allocates or waits.
*/
class MidiTakeQueue
{
public:
    enum class Kind
    {
        noteOn,
        noteOff,
        pitchWheel
    };

    struct Event
    {
        Kind kind = Kind::noteOn;
        int value = 0; // the note, or the wheel's 0..16383
        double tick = 0;
    };

    static constexpr int capacity = 4096; // many seconds of events between two polls

    /** Audio thread. False (and the event dropped) when the ring is full. */
    bool push (const Event& event) noexcept
    {
        const auto scope = fifo.write (1);
        if (scope.blockSize1 + scope.blockSize2 < 1)
            return false;
        events[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = event;
        return true;
    }

    /** Message thread: hands every waiting event to take, in order. */
    template <typename Take> void popAll (Take&& take)
    {
        const auto scope = fifo.read (fifo.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            take (events[(size_t) (scope.startIndex1 + i)]);
        for (int i = 0; i < scope.blockSize2; ++i)
            take (events[(size_t) (scope.startIndex2 + i)]);
    }

private:
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<Event, capacity + 1> events {};
};
