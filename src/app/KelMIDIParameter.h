#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The MIDI-learn descriptor of one parameter: which controller or note drives
    it and how.

    Owned by the MIDI-learn list, not by the parameter. The learn editor and the
    configuration reader write it on the message thread while the MIDI mapper
    reads it on the audio thread, so the learnt fields are atomics. Nothing here
    notifies anyone.
*/
class KelMIDIParameter
{
public:
    enum SwitchType
    {
        momentary = 1,
        toggle = 2,
        automatic = 3
    };

    KelMIDIParameter (const juce::String& name, const juce::String& label, const juce::String& group);

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getLabel() const noexcept { return label; }
    const juce::String& getGroup() const noexcept { return group; }

    /** Enters the descriptor in the MIDI-learn list at the given index. */
    void setMidifiable (bool isContinuous, int index);
    bool isMidifiable() const noexcept { return midifiable; }
    int getListIndex() const noexcept { return listIndex; }

    /** True: follows a controller's value (numbers); false: press and release. */
    bool isContinuous() const noexcept { return continuous; }

    /** True: the learnt number is a controller number; false: a note number. */
    void setMidiCC (bool isController) noexcept { controller = isController; }
    bool isMidiCC() const noexcept { return controller; }

    /** The learnt controller or note number; -1 unbinds. */
    void setMidiCCValue (int number) noexcept { learntNumber = number; }
    int getMidiCCValue() const noexcept { return learntNumber; }

    void setInverted (bool shouldBeInverted) noexcept { inverted = shouldBeInverted; }
    bool isInverted() const noexcept { return inverted; }

    /** 1 momentary, 2 toggle, 3 automatic. */
    void setSwitchType (int type) noexcept { switchType = type; }
    int getSwitchType() const noexcept { return switchType; }

private:
    bool midifiable = false;
    int listIndex = -1;
    const juce::String name, label, group;
    bool continuous = false;
    std::atomic<bool> controller { true };
    std::atomic<int> learntNumber { -1 };
    std::atomic<bool> inverted { false };
    std::atomic<int> switchType { momentary };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelMIDIParameter)
};
