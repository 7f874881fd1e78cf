#include "KelParameter.h"

#include "MessageThread.h"
#include "MessageThreadPoller.h"

std::atomic<KelParameter*> KelParameter::pendingHead { nullptr };

KelParameter::KelParameter (Kind k, const juce::String& n, const juce::String& l, const juce::String& g)
    : kind (k), name (n), label (l), group (g)
{
    JUCE_ASSERT_MESSAGE_THREAD
    MessageThreadPoller::ensureRunning();
}

KelParameter::~KelParameter()
{
    // Nothing may point at us from the pending list once we are gone.
    if (pending.load())
        dispatchPendingBroadcasts();
}

juce::String KelParameter::getLabel() const
{
    const juce::SpinLock::ScopedLockType lock (labelLock);
    return label;
}

void KelParameter::notifyOwner()
{
    if (auto* o = owner.load())
        o->parameterChanged (this);
}

void KelParameter::setEditable (bool shouldBeEditable)
{
    if (editable.exchange (shouldBeEditable) != shouldBeEditable)
        broadcastChange();
}

void KelParameter::setUseless (bool shouldBeUseless)
{
    if (useless.exchange (shouldBeUseless) != shouldBeUseless)
        broadcastChange();
}

void KelParameter::setLabel (const juce::String& newLabel)
{
    // The old label is freed after the lock, when this goes.
    auto swapped = newLabel;
    {
        const juce::SpinLock::ScopedLockType lock (labelLock);
        std::swap (label, swapped);
    }
    broadcastChange();
}

void KelParameter::valueChanged (bool silent)
{
    if (! silent)
        notifyOwner();

    broadcastChange();
}

void KelParameter::broadcastChange()
{
    if (MessageThread::isCurrent())
    {
        sendChangeMessage();
        return;
    }

    if (pending.exchange (true))
        return; // already queued; the listeners will read the latest state

    auto* head = pendingHead.load();
    do
        nextPending = head;
    while (! pendingHead.compare_exchange_weak (head, this));
}

bool KelParameter::dispatchPendingBroadcasts()
{
    auto* p = pendingHead.exchange (nullptr);
    const bool any = p != nullptr;
    while (p != nullptr)
    {
        auto* next = p->nextPending;
        p->pending = false; // from here another thread may queue it again
        p->sendChangeMessage();
        p = next;
    }
    return any;
}
