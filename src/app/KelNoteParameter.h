#pragma once

#include "KelNumericalParameter.h"

/** A MIDI note number, -2 to 127 (-1 no note, -2 a release request where the
    caller says so), shown as a note name in the current notation or, in
    controller mode, as a controller number. Any thread may set it. */
class KelNoteParameter : public KelNumericalParameter
{
public:
    static constexpr int lowest = -2;
    static constexpr int highest = 127;

    KelNoteParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                      const juce::String& parameterGroup, int defaultNote);
    ~KelNoteParameter() override;

    int getValue() const noexcept { return value; }
    bool isNote() const noexcept { return noteMode; }

    /** Clamps to -2..127 and stores. */
    void setValue (int note, bool silent);

    /** Stores the replacement and answers the note it replaced, in one step:
        a request made by another thread meanwhile is never lost. */
    int takeValue (int replacement, bool silent);

    /** True: shown as a note name; false: as a controller number. */
    void setIsNote (bool shouldShowNote, bool silent);

    double getMicroFactor() const override { return 10; }
    double getMmiValue() const override { return value; }
    double getMmiMinValue() const override { return -1; }
    double getMmiMaxValue() const override { return 127; }
    double getMmiIncValue() const override { return 1; }
    int getRangeVersion() const override { return 1; }

    /** Truncates toward zero, then as setValue. A NaN is ignored. */
    void setMmiValue (double x, bool silent) override;

    /** Takes the note as it comes; the owner is called. */
    void setMidiValue (int note) override;

    juce::String getValueAsString() const override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    std::atomic<int> value;
    std::atomic<bool> noteMode { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelNoteParameter)
};
