#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class MorvinSender;

/** Sends the fingering table to the sensor chanter while a progress window
    shows: the device needs its 256 entries a few milliseconds apart, about
    1.3 s in all, and the program must not look hung meanwhile.

    A worker thread paces the entries and posts each one to the sender; the
    message thread, running the window's modal loop, sends it, so the output
    is only ever called from the message thread. There is no cancel: half a
    table would leave the device inconsistent. uploadAll() returns once every entry
    has gone. Message thread only (the worker aside).
*/
class FingeringUpload : private juce::ThreadWithProgressWindow
{
public:
    FingeringUpload (const juce::String& title, MorvinSender& sender, std::vector<juce::MidiMessage> messages,
                     juce::Component* centreAround);

    /** Shows the window and waits for the last entry. */
    void uploadAll();

    /** True when the sensor chanter has somewhere to be sent to: the device
        manager's default MIDI output, or the output tests put in its place. */
    static bool hasOutput();
    static void setTestOutputPresent (bool present) noexcept;

private:
    void run() override;
    static void* sendPending (void* sender);

    MorvinSender& sender;
    const std::vector<juce::MidiMessage> messages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FingeringUpload)
};
