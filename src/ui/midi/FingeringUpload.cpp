/*
 * Sends a list of MIDI messages at a fixed minimum spacing while a modal progress window is open.
 * uploadAll() clears the sender's backlog and starts the worker; run() posts one message at a time
 * and has the message thread send it before going on. The worker therefore depends on the message
 * loop that runThread() keeps turning.
 */
#include "FingeringUpload.h"

#include "engine/KelAudioDeviceManager.h"
#include "input/MorvinSender.h"

#include <atomic>
#include <cmath>

namespace
{
std::atomic<bool> testOutputPresent { false };
} // namespace

FingeringUpload::FingeringUpload (const juce::String& title, MorvinSender& s, std::vector<juce::MidiMessage> m,
                                  juce::Component* centreAround)
    : juce::ThreadWithProgressWindow (title, true, false, 10000, {}, centreAround), sender (s), messages (std::move (m))
{}

void FingeringUpload::uploadAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    sender.sendPending(); // what was posted before goes first
    runThread();
}

bool FingeringUpload::hasOutput()
{
    if (testOutputPresent.load())
        return true;
    auto* manager = KelAudioDeviceManager::singleton;
    return manager != nullptr && manager->getDefaultMidiOutput() != nullptr;
}

void FingeringUpload::setTestOutputPresent (bool present) noexcept
{
    testOutputPresent = present;
}

// Has the signature callFunctionOnMessageThread() requires, so the sender travels as an untyped
// pointer.
void* FingeringUpload::sendPending (void* s)
{
    static_cast<MorvinSender*> (s)->sendPending();
    return nullptr;
}

void FingeringUpload::run()
{
    double lastSent = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        // The first entry goes at once. Later ones wait in a loop, since a sleep may end early;
        // 2.3 ms remaining becomes a sleep of 3.
        if (i > 0)
            for (auto now = juce::Time::getMillisecondCounterHiRes(); now < lastSent + MorvinSender::uploadGapMs;
                 now = juce::Time::getMillisecondCounterHiRes())
                juce::Thread::sleep (juce::jmax (1, (int) std::ceil (lastSent + MorvinSender::uploadGapMs - now)));

        // A full queue only waits for the message thread's next turn.
        while (! sender.post (messages[i]))
            juce::MessageManager::getInstance()->callFunctionOnMessageThread (sendPending, &sender);
        // Returns only after the message thread has sent the entry, so lastSent is taken after the
        // sending and not after the posting.
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (sendPending, &sender);
        lastSent = juce::Time::getMillisecondCounterHiRes();
        setProgress ((double) (i + 1) / (double) messages.size());
    }
}
