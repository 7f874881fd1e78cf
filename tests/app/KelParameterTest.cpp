/*
 * Sets values on a minimal parameter kind and checks who hears of the change, on which thread and
 * how often. The owner is called inside the setter, on the caller's thread, while change listeners
 * hear later on the message thread, once the test pumps it through settle() or pumpUntil().
 * Broadcasts still pending merge into one, so a listener reads the value current at delivery, not
 * a history. The fixture holds one parameter, owner and listener, whose counters the tests read
 * after pumping.
 */
#include "app/KelParameter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// The smallest kind: follows the setter pattern every kind follows.
class IntParameter : public KelParameter
{
public:
    IntParameter() : KelParameter (doubleKind, "TEST_VALUE", "_test", "_group") {}

    void setValue (int v, bool silent)
    {
        // An equal value returns before both notifications, so repeating a set is silent for owner
        // and listeners alike.
        if (v == value)
            return;
        // Stored before the owner is called, because parameterChanged() reads the value back from
        // the parameter.
        value = v;
        if (! silent)
            notifyOwner();
        broadcastChange();
    }

    // Atomic because tests set it on a worker thread while listeners read it on the message
    // thread.
    std::atomic<int> value { 0 };
};

// Runs on whichever thread sets the value and has no lock, so tests join the worker before reading
// these fields.
struct RecordingOwner : KelParameterOwner
{
    void parameterChanged (KelParameter* p) override
    {
        calls.push_back (std::this_thread::get_id());
        valuesSeen.push_back (static_cast<IntParameter*> (p)->value.load());
        // Snapshot of the listener count at the owner call: 0 shows the owner came first, while
        // the initial -1 means it was never called.
        listenerCallsAtOwnerCall = listenerCallsSoFar ? *listenerCallsSoFar : 0;
    }

    std::vector<std::thread::id> calls;
    std::vector<int> valuesSeen;
    const int* listenerCallsSoFar = nullptr;
    int listenerCallsAtOwnerCall = -1;
};

struct CountingListener : juce::ChangeListener
{
    explicit CountingListener (IntParameter& p) : parameter (p) { parameter.addChangeListener (this); }
    ~CountingListener() override { parameter.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        ++calls;
        // Read at delivery: after sets to 1 and 2 merge into one broadcast, this holds 2.
        lastValueRead = parameter.value;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    IntParameter& parameter;
    int calls = 0;
    int lastValueRead = -1;
    bool onMessageThread = false;
};

class KelParameterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameter.setParameterOwner (&owner);
        owner.listenerCallsSoFar = &listener.calls;
    }

    // A failed ASSERT leaves only this helper, so the calling test carries on with its own checks.
    void settle() { ASSERT_TRUE (kel::test::settle()); }

    IntParameter parameter;
    RecordingOwner owner;
    // Must stay below parameter: it registers while being built and is destroyed first, so it can
    // still unregister from a live parameter.
    CountingListener listener { parameter };
};
} // namespace

TEST_F (KelParameterTest, OwnerRunsAtOnceOnTheCallingThreadThenListenersHearLater)
{
    parameter.setValue (3, false);

    ASSERT_EQ (owner.calls.size(), 1u);
    EXPECT_EQ (owner.calls[0], std::this_thread::get_id());
    EXPECT_EQ (listener.calls, 0); // asynchronous
    settle();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastValueRead, 3);
}

TEST_F (KelParameterTest, ChangesFromAnotherThreadCallTheOwnerThereAndReachListenersOnTheMessageThread)
{
    std::thread::id worker;
    std::thread t ([&] {
        worker = std::this_thread::get_id();
        parameter.setValue (1, false);
        parameter.setValue (2, false);
    });
    t.join();

    ASSERT_EQ (owner.calls.size(), 2u);
    EXPECT_EQ (owner.calls[0], worker);
    EXPECT_EQ (owner.valuesSeen, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (owner.listenerCallsAtOwnerCall, 0);

    // Wait for the first delivery, then settle, so that a second, unmerged broadcast would show up
    // in the count.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return listener.calls > 0; }));
    settle();
    EXPECT_EQ (listener.calls, 1); // coalesced
    EXPECT_EQ (listener.lastValueRead, 2);
    EXPECT_TRUE (listener.onMessageThread);
}

TEST_F (KelParameterTest, AnEqualValueCallsAndBroadcastsNothing)
{
    // 0 is the value the parameter starts with, so this is the no-change path.
    parameter.setValue (0, false);
    settle();
    EXPECT_TRUE (owner.calls.empty());
    EXPECT_EQ (listener.calls, 0);
}

TEST_F (KelParameterTest, ASilentSetSkipsTheOwnerButReachesListeners)
{
    parameter.setValue (5, true);
    settle();
    EXPECT_TRUE (owner.calls.empty());
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastValueRead, 5);
}

TEST_F (KelParameterTest, WithoutOwnerAChangeStillBroadcasts)
{
    parameter.setParameterOwner (nullptr);
    parameter.setValue (4, false);
    settle();
    EXPECT_EQ (listener.calls, 1);
}

TEST_F (KelParameterTest, FlagsBroadcastOnlyOnChangeAndLabelAlways)
{
    struct Case
    {
        const char* what;
        std::function<void()> action;
        int expectedCalls;
    };

    // The cases share one parameter and run in order: the first two rely on the starting flags
    // (editable, not useless), the later ones flip them, and the checks after the loop read the
    // final state.
    const Case cases[] = {
        { "setEditable with the current value", [&] { parameter.setEditable (true); }, 0 },
        { "setUseless with the current value", [&] { parameter.setUseless (false); }, 0 },
        { "setEditable changed", [&] { parameter.setEditable (false); }, 1 },
        { "setUseless changed", [&] { parameter.setUseless (true); }, 1 },
        { "setLabel with the same key", [&] { parameter.setLabel ("_test"); }, 1 },
        { "setLabel with a new key", [&] { parameter.setLabel ("_other"); }, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        listener.calls = 0;
        c.action();
        settle();
        EXPECT_EQ (listener.calls, c.expectedCalls);
    }

    EXPECT_FALSE (parameter.isEditable());
    EXPECT_TRUE (parameter.isUseless());
    EXPECT_EQ (parameter.getLabel(), "_other");
    EXPECT_TRUE (owner.calls.empty()); // flags and labels never call the owner
}

TEST_F (KelParameterTest, ABroadcastPendingFromAnotherThreadDoesNotOutliveItsParameter)
{
    RecordingOwner doomedOwner;
    // The fixture's listener type unregisters in its destructor, which would touch the parameter
    // deleted below.
    kel::test::CountingListener doomedListener;
    auto doomed = std::make_unique<IntParameter>();
    doomed->setParameterOwner (&doomedOwner);
    doomed->addChangeListener (&doomedListener);

    // Both pending, the doomed one queued last so it heads the list.
    std::thread ([&] {
        parameter.setValue (1, false);
        doomed->setValue (9, false);
    }).join();
    ASSERT_EQ (doomedOwner.calls.size(), 1u);
    // Deleted while its broadcast is still undelivered, as the message thread has not been pumped
    // since the worker ended.
    doomed.reset();

    // The other parameter's broadcast still arrives, once; the deleted one's never.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return listener.calls > 0; }));
    settle();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastValueRead, 1);
    EXPECT_EQ (doomedListener.calls, 0);
    EXPECT_EQ (doomedOwner.calls.size(), 1u);

    // And the list still takes broadcasts from other threads.
    std::thread ([&] { parameter.setValue (2, false); }).join();
    // The count was not reset and already stands at 1, so the new delivery is the one that takes
    // it past 1.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return listener.calls > 1; }));
    settle();
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (listener.lastValueRead, 2);
}

TEST (KelMIDIParameter, StartsUnlearntAndIsEnteredInTheListBySetMidifiable)
{
    KelMIDIParameter d ("VOLUME", "_volume", "_general");
    EXPECT_FALSE (d.isMidifiable());
    EXPECT_FALSE (d.isContinuous());
    EXPECT_TRUE (d.isMidiCC());
    EXPECT_EQ (d.getMidiCCValue(), -1);
    EXPECT_FALSE (d.isInverted());
    EXPECT_EQ (d.getSwitchType(), KelMIDIParameter::momentary);

    // One call changes three answers: midifiable and continuous both become true, and the list
    // index becomes 7.
    d.setMidifiable (true, 7);
    EXPECT_TRUE (d.isMidifiable());
    EXPECT_TRUE (d.isContinuous());
    EXPECT_EQ (d.getListIndex(), 7);
}
