#pragma once

#include "KelNumericalParameter.h"

/** A real value with a range and a quantisation step, shown scaled and offset
    or in decibels, with a unit that follows the language.

    Setters run on the message thread (controls, file readers) or the audio
    thread (MIDI, meters); the value, the range and the display value are
    atomics. The unit text is rewritten on the message thread when the
    language changes and read from any thread, under a short spin lock that
    is never held while allocating or freeing.
*/
class KelDoubleParameter : public KelNumericalParameter
{
public:
    KelDoubleParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                        const juce::String& parameterGroup, double minimum, double maximum, double step,
                        double defaultValue, int decimals, double microFactor, const juce::String& unit, bool dB,
                        double displayScale, double displayOffset);
    ~KelDoubleParameter() override;

    double getValue() const noexcept { return value; }
    double getDefaultValue() const noexcept { return defaultValue; }
    double getMinimum() const noexcept { return minimum; }
    double getMaximum() const noexcept { return maximum; }
    double getStep() const noexcept { return step; }
    int getDecimals() const noexcept { return decimals; }
    bool isDB() const noexcept { return dB; }
    double getDisplayScale() const noexcept { return displayScale; }
    double getDisplayOffset() const noexcept { return displayOffset; }
    const juce::String& getUnitKey() const noexcept { return unitKey; }
    /** The translated unit with its leading space, or "" for none. Any thread. */
    juce::String getUnitText() const;
    double getDBFloor() const noexcept { return dBFloor; }

    /** Quantises to the step, clamps to the range and stores. A NaN is ignored. */
    void setValue (double v, bool silent);

    /** Clamps and stores without quantising (the level meters). */
    void setRawValue (double v, bool silent);

    /** A new range; leaves the value alone and tells no one. */
    void setRange (double newMinimum, double newMaximum, double newStep);

    double getMicroFactor() const override { return microFactor; }
    double getMmiValue() const override { return displayValue; }
    double getMmiMinValue() const override { return displayMinimum; }
    double getMmiMaxValue() const override { return displayMaximum; }
    double getMmiIncValue() const override { return displayIncrement; }
    int getRangeVersion() const override { return rangeVersion; }
    void setMmiValue (double x, bool silent) override;
    void setMidiValue (int midiValue) override;

    juce::String getValueAsString() const override;
    float getDAWValue() const override;
    juce::String getDAWString (float x) const override;
    void setDAWValue (float x) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** 20 log10 of a gain, the logarithm taken in single precision. */
    static double toDB (double gain);

    /** The gain of a level in dB. */
    static double fromDB (double decibels);

private:
    double quantise (double v) const;
    double displayOf (double v) const;
    void store (double v, bool silent);
    void updateUnitText();

    std::atomic<double> value;
    const double defaultValue;
    std::atomic<double> minimum { 0 }, maximum { 0 }, step { 0 };
    std::atomic<double> displayValue { 0 }, displayMinimum { 0 }, displayMaximum { 0 }, displayIncrement { 0 };
    const double displayScale, displayOffset;
    const bool dB;
    double dBFloor = 0;
    const int decimals;
    const juce::String unitKey;
    juce::String unitText;
    mutable juce::SpinLock unitLock;
    const double microFactor;
    std::atomic<int> rangeVersion { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelDoubleParameter)
};
