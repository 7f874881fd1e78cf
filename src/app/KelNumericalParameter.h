#pragma once

#include "KelParameter.h"

/** The numeric interface shared by numbers and notes: a display value with its
    range and increment, set from the display or from MIDI. The rotary knob
    and MIDI learn work only through it. */
class KelNumericalParameter : public KelParameter
{
public:
    /** The knob divides its vertical drag by this: finer than horizontal. */
    virtual double getMicroFactor() const = 0;

    virtual double getMmiValue() const = 0;
    virtual double getMmiMinValue() const = 0;
    virtual double getMmiMaxValue() const = 0;
    virtual double getMmiIncValue() const = 0;

    /** Changes whenever the range changes (0 to 99, wrapping). */
    virtual int getRangeVersion() const = 0;

    /** Sets from a display value. */
    virtual void setMmiValue (double displayValue, bool silent) = 0;

    /** Sets from a MIDI controller or note value; the owner is called. */
    virtual void setMidiValue (int midiValue) = 0;

protected:
    using KelParameter::KelParameter;
};
