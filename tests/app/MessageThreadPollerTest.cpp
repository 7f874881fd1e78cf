#include "app/MessageThreadPoller.h"

#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

// With nothing handed over the poller slows down; a broadcast another thread
// marks pending brings it back to full speed, and the broadcast arrives.
TEST (MessageThreadPoller, SlowsWhenIdleAndSpeedsUpForAPendingBroadcast)
{
    KelBoolParameter parameter ("POLLER_TEST", "", "", false);
    MessageThreadPoller::ensureRunning();
    auto& poller = *MessageThreadPoller::getInstance();

    ASSERT_TRUE (kel::test::pumpUntil ([&] { return poller.isIdle(); }, 20000));

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;
    parameter.addChangeListener (&counter);
    std::thread ([&] { parameter.setValue (true, true); }).join();

    EXPECT_TRUE (kel::test::pumpUntil ([&] { return counter.calls > 0 && ! poller.isIdle(); }, 20000));
    parameter.removeChangeListener (&counter);
}
