#pragma once

#include "KelMIDIParameter.h"
#include "KelParameterOwner.h"

#include <juce_events/juce_events.h>

#include <atomic>

/** A named, typed setting with one owner and any number of listeners.

    A kind's setter computes the new value; if it differs it stores it, calls
    the owner synchronously on the calling thread (unless told to stay silent),
    then broadcasts a change message. Listeners always hear of it later, on the
    message thread, and several changes may arrive as one callback; they read
    the parameter again.

    Broadcasts made on the message thread go out as JUCE change messages. Made
    on any other thread (the audio thread above all) they only mark the
    parameter pending; MessageThreadPoller sends them, so no other thread ever
    posts a message.

    Created and deleted on the message thread, by its registry.
*/
class KelParameter : public juce::ChangeBroadcaster, public juce::ChangeListener
{
public:
    enum Kind
    {
        doubleKind = 0,
        stringKind = 1,
        noteKind = 2,
        boolKind = 3,
        listKind = 4
    };

    ~KelParameter() override;

    virtual juce::String getValueAsString() const { return {}; }

    // Host-automation slots; nothing in the program calls them.
    virtual float getDAWValue() const { return 0.0f; }
    virtual juce::String getDAWString (float) const { return {}; }
    virtual void setDAWValue (float) {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    virtual void startGesture() { gesture = true; }
    virtual void endGesture() { gesture = false; }
    virtual void sendValueToDAW() {}

    const juce::String& getName() const noexcept { return name; }
    juce::String getLabel() const;
    const juce::String& getGroup() const noexcept { return group; }
    int getKind() const noexcept { return kind; }
    bool isInGesture() const noexcept { return gesture; }
    bool isEditable() const noexcept { return editable; }
    bool isUseless() const noexcept { return useless; }
    KelMIDIParameter* getMIDIParameter() const noexcept { return midiParameter; }
    KelParameterOwner* getParameterOwner() const noexcept { return owner; }

    /** Replaces the owner (nullptr for none); the owner is not called. */
    void setParameterOwner (KelParameterOwner* newOwner) noexcept { owner = newOwner; }

    /** Calls the owner's parameterChanged now, on this thread, if there is one. */
    void notifyOwner();

    /** Bound controls are enabled only while editable; broadcasts on a change. */
    void setEditable (bool shouldBeEditable);

    /** Bound controls are hidden while useless; broadcasts on a change. */
    void setUseless (bool shouldBeUseless);

    /** A new caption key; always broadcasts, never calls the owner. Any thread. */
    void setLabel (const juce::String& newLabel);

    /** Attaches the MIDI-learn descriptor (not owned). */
    void setMIDIParameter (KelMIDIParameter* descriptor) noexcept { midiParameter = descriptor; }

    /** Sends the change message, or marks it pending when called off the
        message thread. Any thread; never blocks. */
    void broadcastChange();

    /** The end of every setter once the value has changed: the owner (unless
        silent), then the listeners. */
    void valueChanged (bool silent);

    /** Sends the change messages marked pending by other threads; false when
        there were none. Message thread. */
    static bool dispatchPendingBroadcasts();

protected:
    KelParameter (Kind kind, const juce::String& name, const juce::String& label, const juce::String& group);

private:
    const int kind;
    std::atomic<bool> gesture { false };
    const juce::String name;
    juce::String label;
    mutable juce::SpinLock labelLock;
    const juce::String group;
    std::atomic<KelMIDIParameter*> midiParameter { nullptr };
    std::atomic<bool> editable { true };
    std::atomic<bool> useless { false };
    std::atomic<KelParameterOwner*> owner { nullptr };

    // Intrusive list of parameters with a pending broadcast: any thread pushes,
    // the message thread takes the whole list at once.
    std::atomic<bool> pending { false };
    KelParameter* nextPending = nullptr;
    static std::atomic<KelParameter*> pendingHead;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelParameter)
};
