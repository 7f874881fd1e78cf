/*
 * Keeps a real value together with a precomputed display form, linear or in decibels. Input from
 * controls and MIDI arrives in display units, is converted back in setMmiValue(), quantised, and
 * ends in store(), which refreshes the display value and reports the change. setRange() recomputes
 * the display side whenever the bounds or the step change. The unit text is cached and rebuilt
 * when the language changes.
 */
#include "KelDoubleParameter.h"

#include "NumberFormatter.h"
#include "Translation.h"

#include <cmath>

namespace
{
// The natural logarithm of 10 in single precision, as the dB texts are made.
constexpr float ln10f = 2.3025851249694824f;

// A dB parameter keeps its stored value to a millionth; its knob moves in 0.1 dB.
constexpr double dBStoredStep = 0.000001;
constexpr double dBDisplayIncrement = 0.1;
} // namespace

double KelDoubleParameter::toDB (double gain)
{
    return 20.0 * (double) std::log ((float) gain) / (double) ln10f;
}

double KelDoubleParameter::fromDB (double decibels)
{
    // Uses the same rounded constant as toDB(), so the two undo each other to about single
    // precision.
    return std::exp (decibels / 20.0 * (double) ln10f);
}

KelDoubleParameter::KelDoubleParameter (const juce::String& parameterName, const juce::String& parameterLabel,
                                        const juce::String& parameterGroup, double min, double max, double stepSize,
                                        double defaultV, int decimalPlaces, double micro, const juce::String& unit,
                                        bool inDB, double scale, double offset)
    : KelNumericalParameter (doubleKind, parameterName, parameterLabel, parameterGroup), value (defaultV),
      defaultValue (defaultV), displayScale (scale), displayOffset (offset), dB (inDB), decimals (decimalPlaces),
      unitKey (unit), microFactor (micro)
{
    if (Translation::singleton != nullptr)
        Translation::singleton->addChangeListener (this);

    // Must precede setRange(), which shows small gains as this floor and then replaces the step. A
    // step of 0.001 gives a floor of about -60 dB.
    if (dB)
        dBFloor = toDB (stepSize);

    // The default value is kept as given, neither quantised nor clamped; this just works out how
    // it is shown.
    setRange (min, max, stepSize);
    updateUnitText();
}

KelDoubleParameter::~KelDoubleParameter()
{
    if (Translation::singleton != nullptr)
        Translation::singleton->removeChangeListener (this);
}

juce::String KelDoubleParameter::getUnitText() const
{
    const juce::SpinLock::ScopedLockType lock (unitLock);
    return unitText;
}

void KelDoubleParameter::updateUnitText()
{
    // Built and, once swapped out, freed outside the lock.
    auto text = " " + Translation::translate (unitKey);
    // An empty translation leaves the joining space alone, which would otherwise trail the number.
    if (text == " ")
        text = {};

    const juce::SpinLock::ScopedLockType lock (unitLock);
    std::swap (unitText, text);
}

double KelDoubleParameter::displayOf (double v) const
{
    if (! dB)
        return v * displayScale + displayOffset;

    // Gains below the step, zero included, show the floor, as zero has no finite logarithm.
    return step.load() > v ? dBFloor : toDB (v * displayScale);
}

double KelDoubleParameter::quantise (double v) const
{
    // Steps count from the minimum: with minimum 0, step 0.5 and v 1.3, 2.6 + 0.5 truncates to 3,
    // giving 1.5. A step of zero or less skips the rounding.
    const double lo = minimum, hi = maximum, s = step;
    double q = v;

    // Rounded in floating point: no integer conversion can overflow, and
    // anything far outside the range lands on the nearest bound.
    if (s > 0)
        q = lo + std::trunc ((v - lo) / s + 0.5) * s;

    // If the maximum lies below the minimum, the result is the minimum.
    return juce::jlimit (lo, juce::jmax (lo, hi), q);
}

void KelDoubleParameter::store (double v, bool silent)
{
    if (v == value.load())
        return;

    // Both are written before the notification, so whoever it calls reads a matching pair.
    value = v;
    displayValue = displayOf (v);

    valueChanged (silent);
}

void KelDoubleParameter::setValue (double v, bool silent)
{
    // A NaN would pass through the clamp and, being unequal to everything, be stored and reported
    // each time.
    if (std::isnan (v))
        return;

    store (quantise (v), silent);
}

void KelDoubleParameter::setRawValue (double v, bool silent)
{
    if (std::isnan (v))
        return;

    store (juce::jlimit (minimum.load(), juce::jmax (minimum.load(), maximum.load()), v), silent);
}

void KelDoubleParameter::setRange (double newMinimum, double newMaximum, double newStep)
{
    minimum = newMinimum;
    maximum = newMaximum;
    step = newStep;

    // The value may lie outside the new range until the next setter call clamps it.
    const double v = value;
    if (dB)
    {
        const auto shown = [&] (double x) { return newStep > x ? dBFloor : toDB (x * displayScale); };
        displayValue = shown (v);
        displayMinimum = shown (newMinimum);
        displayMaximum = shown (newMaximum);
        displayIncrement = dBDisplayIncrement;
        // Replaced last: the caller's step decides what shows as the floor above, while later
        // values are quantised to this finer one.
        step = dBStoredStep;
    }
    else
    {
        displayValue = v * displayScale + displayOffset;
        displayMinimum = newMinimum * displayScale + displayOffset;
        displayMaximum = newMaximum * displayScale + displayOffset;
        // An increment is a difference, so the offset does not apply.
        displayIncrement = newStep * displayScale;
    }

    // Wraps from 99 to 0, so versions can be compared for equality but not for order.
    rangeVersion = (rangeVersion + 1) % 100;
}

void KelDoubleParameter::setMmiValue (double x, bool silent)
{
    if (std::isnan (x))
        return;

    // Undoes displayOf(): at scale 1, -6 dB becomes a gain of about 0.501, and the floor or less
    // becomes exactly 0.
    double v;
    if (dB)
        v = x <= dBFloor ? 0.0 : fromDB (x) / displayScale;
    else
        v = (x - displayOffset) / displayScale;

    store (quantise (v), silent);
}

void KelDoubleParameter::setMidiValue (int midiValue)
{
    const auto* descriptor = getMIDIParameter();
    const int c = (descriptor != nullptr && descriptor->isInverted()) ? 127 - midiValue : midiValue;
    const double lo = displayMinimum, hi = displayMaximum;
    // Linear in display units: over -60 to 0 dB, controller value 64 gives about -29.8 dB, before
    // quantising.
    setMmiValue (lo + (hi - lo) * c / 127.0, false);
}

juce::String KelDoubleParameter::getValueAsString() const
{
    return NumberFormatter::format (displayValue, decimals) + getUnitText();
}

float KelDoubleParameter::getDAWValue() const
{
    const double lo = displayMinimum, hi = displayMaximum;
    // An empty display range reports 0 instead of dividing by zero.
    return hi > lo ? (float) ((displayValue - lo) / (hi - lo)) : 0.0f;
}

juce::String KelDoubleParameter::getDAWString (float x) const
{
    const double shown =
        dB ? displayMinimum + x * (displayMaximum - displayMinimum) : minimum + x * (maximum - minimum);
    return NumberFormatter::format (shown, decimals) + getUnitText();
}

void KelDoubleParameter::setDAWValue (float x)
{
    // The host's 0 to 1 is spread evenly over decibels, so 0.5 over -60 to 0 dB means -30 dB, a
    // gain of about 0.032.
    if (dB)
        setMmiValue (displayMinimum + x * (displayMaximum - displayMinimum), false);
    else
        setValue (minimum + x * (maximum - minimum), false);
}

void KelDoubleParameter::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == nullptr || source != Translation::singleton)
        return;

    updateUnitText();
    if (getUnitText().isNotEmpty())
        broadcastChange();
}
