#pragma once

#include "KelParameter.h"

/** An on/off switch. Bound to a learnt MIDI key it follows the descriptor's
    switch type: momentary, toggle or automatic (a short press toggles, a press
    held over a second acts momentarily). Any thread may set it; the MIDI
    mapper does so on the audio thread. */
class KelBoolParameter : public KelParameter
{
public:
    /** A monotonic millisecond clock; tests replace it. */
    using Clock = juce::int64 (*)();

    /** A press held this long or less toggles an automatic switch. */
    static constexpr juce::int64 longestTogglePressMs = 1000;

    KelBoolParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                      const juce::String& parameterGroup, bool defaultValue);

    bool getValue() const noexcept { return value; }

    /** Ends an open gesture, then stores; the owner is called unless silent. */
    void setValue (bool v, bool silent);

    /** From the switch buttons: as setValue, the owner always called. */
    void setMMIValue (bool v);

    /** A press (true) or release (false) of the learnt key. */
    void setMidiValue (bool pressed);

    juce::String getValueAsString() const override { return value ? "1" : "0"; }
    float getDAWValue() const override { return value ? 1.0f : 0.0f; }
    juce::String getDAWString (float x) const override;
    void setDAWValue (float x) override;

    /** Replaces the clock of every switch; nullptr restores the default. */
    static void setClock (Clock clock) noexcept;

private:
    void change (bool v, bool silent);
    static juce::int64 now() noexcept;

    std::atomic<bool> value;
    std::atomic<bool> valueAtPress { false };
    std::atomic<juce::int64> pressTime { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelBoolParameter)
};
