/*
 * Moves MIDI messages from any thread to one output through a ring of numbered cells. A post
 * claims a position, copies the raw bytes into its cell and then marks the cell as written;
 * sendNext() takes the cells in position order, so claiming order is sending order. Posts from
 * other threads wait for the poller task. sendPending() and upload() share the sending flag, so an
 * output may post from within send() without starting a second drain.
 */
#include "MorvinSender.h"

#include "app/MessageThread.h"
#include "engine/KelAudioDeviceManager.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
bool onMessageThread()
{
    return MessageThread::isCurrent();
}
} // namespace

void MorvinSender::DeviceOutput::send (const juce::MidiMessage& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* manager = KelAudioDeviceManager::singleton)
        if (auto* out = manager->getDefaultMidiOutput())
            out->sendMessageNow (message);
}

MorvinSender::MorvinSender (Output& out, Clock clockToUse, Wait waitToUse)
    : output (out), clock (std::move (clockToUse)), wait (std::move (waitToUse))
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    if (! wait)
        wait = [] (double ms) { juce::Thread::sleep (juce::jmax (1, (int) std::ceil (ms))); };

    // Cell i starts out free for position i. Left at 0, cell 1 would give position 1 a lag of -1
    // and pass for full.
    for (std::uint64_t i = 0; i < (std::uint64_t) capacity; ++i)
        cells[(size_t) i].sequence.store (i, std::memory_order_relaxed);

    pollerTask = MessageThreadPoller::addTask ([this] { sendPending(); });
}

MorvinSender::~MorvinSender()
{
    JUCE_ASSERT_MESSAGE_THREAD
    MessageThreadPoller::removeTask (pollerTask);
}

bool MorvinSender::post (const juce::MidiMessage& message) noexcept
{
    return enqueue (&message, nullptr);
}

bool MorvinSender::post (const juce::MidiMessage& first, const juce::MidiMessage& second) noexcept
{
    return enqueue (&first, &second);
}

bool MorvinSender::enqueue (const juce::MidiMessage* first, const juce::MidiMessage* second) noexcept
{
    for (const auto* m : { first, second })
        if (m != nullptr && ! juce::isPositiveAndNotGreaterThan (m->getRawDataSize(), maxMessageBytes))
        {
            jassertfalse; // the device takes nothing longer
            return false;
        }

    auto position = enqueuePosition.load (std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;)
    {
        cell = &cells[(size_t) (position & mask)];
        const auto sequence = cell->sequence.load (std::memory_order_acquire);
        // Positions 0 and 256 share cell 0. While message 0 waits there, the sequence is 1 and
        // position 256 sees a lag of -255: full. Once it is read, the sequence is 256 and the lag
        // 0. A positive lag means another producer took this position first.
        const auto lag = (std::int64_t) (sequence - position);
        if (lag == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (lag < 0)
        {
            return false; // the consumer has not freed this cell yet: full
        }
        else
        {
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }

    cell->sizes[0] = (std::uint8_t) first->getRawDataSize();
    std::memcpy (cell->bytes.data(), first->getRawData(), cell->sizes[0]);
    cell->sizes[1] = 0;
    if (second != nullptr)
    {
        cell->sizes[1] = (std::uint8_t) second->getRawDataSize();
        std::memcpy (cell->bytes.data() + maxMessageBytes, second->getRawData(), cell->sizes[1]);
    }
    // Must follow the copies: the release pairs with the acquire in sendNext(), which then sees
    // finished bytes and sizes.
    cell->sequence.store (position + 1, std::memory_order_release);

    if (onMessageThread())
        sendPending();
    return true;
}

bool MorvinSender::sendNext()
{
    auto& cell = cells[(size_t) (dequeuePosition & mask)];
    if (cell.sequence.load (std::memory_order_acquire) != dequeuePosition + 1)
        return false; // empty, or its producer is still writing it

    // Both messages are copied out before the cell is given back, because a producer may overwrite
    // it right after.
    const juce::MidiMessage first (cell.bytes.data(), cell.sizes[0]);
    const bool paired = cell.sizes[1] > 0;
    const juce::MidiMessage second =
        paired ? juce::MidiMessage (cell.bytes.data() + maxMessageBytes, cell.sizes[1]) : juce::MidiMessage();
    cell.sequence.store (dequeuePosition + capacity, std::memory_order_release);
    ++dequeuePosition;

    output.send (first);
    if (paired)
        output.send (second);
    return true;
}

void MorvinSender::sendPending()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (sending)
        return; // the loop below picks up what an output posts while it sends

    const juce::ScopedValueSetter<bool> guard (sending, true);
    while (sendNext())
    {}
}

bool MorvinSender::flush (int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto target = enqueuePosition.load (std::memory_order_acquire);
    // Real time, not the clock member, so a supplied clock that stands still cannot hold the loop
    // here.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        sendPending();
        if (dequeuePosition >= target)
            return true;
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        std::this_thread::yield(); // a producer is between taking its place and filling it
    }
}

void MorvinSender::waitUntil (double targetMs)
{
    // An early wake waits again for the rest: with a target of 105, waking at 103 asks for 2 more.
    for (auto now = clock(); now < targetMs; now = clock())
        wait (targetMs - now);
}

void MorvinSender::upload (const std::vector<juce::MidiMessage>& messages)
{
    JUCE_ASSERT_MESSAGE_THREAD
    sendPending();

    // Held for the whole upload, so a post the output makes while sending is queued instead of
    // slipping in between two entries.
    const juce::ScopedValueSetter<bool> guard (sending, true);
    double lastSent = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        if (i > 0)
            waitUntil (lastSent + uploadGapMs);
        output.send (messages[i]);
        lastSent = clock();
    }
}
