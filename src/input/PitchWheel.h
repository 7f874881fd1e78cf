#pragma once

#include <cmath>

/** The pitch ratio of a pitch-wheel value 0..16383: one semitone either way,
    worked out in single precision up to the power, as the wheel has always
    sounded. */
inline double pitchWheelRatio (int value) noexcept
{
    const float exponent = (((float) value - 8191.5f) / 16383.0f * 2.0f) / 12.0f;
    return std::pow (2.0, (double) exponent);
}
