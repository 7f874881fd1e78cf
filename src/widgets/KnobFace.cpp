/*
 * Decides how a knob looks without drawing anything: style() maps a name to a face and colours,
 * and tick() tells how one tick is painted, for arcs that start at the minimum or at the middle.
 */
#include "KnobFace.h"

namespace KnobFace
{
Style style (const juce::String& name)
{
    const auto faint = [] (juce::Colour c) { return Style { Face::sphere, {}, c, c.withAlpha (0.2f) }; };
    auto s = faint (juce::Colours::darkgrey);
    if (name.contains ("_B"))
        s = faint (juce::Colour (126, 192, 193)), s.face = Face::blue;
    else if (name.contains ("_G"))
        s = faint (juce::Colour (155, 163, 0)), s.face = Face::green, s.sourceOffset = { -2, 2 };
    else if (name.contains ("_R"))
        s = faint (juce::Colour (255, 141, 16)), s.face = Face::orange, s.sourceOffset = { 0, 1 };
    else if (name.contains ("_N"))
        s = { Face::pedals, { 0, 1 }, juce::Colour (0xffcdc8c3), juce::Colours::black.withAlpha (0.5f) };
    return s;
}

bool isCentred (double minimum, double maximum)
{
    // -64 to 63 sums to -1 and counts as centred; -10 to 30 sums to 20 and does not.
    return minimum < 0 && maximum >= 0 && std::abs (maximum + minimum) < 20;
}

Tick tick (int i, float startAngle, float endAngle, float angle, bool centred, double value)
{
    const float step = (endAngle - startAngle) / (float) numTicks;
    // A tick is fully lit once the angle passes 0.6 of its step. With steps of 1, an angle of 10.3
    // splits tick 10 and 10.7 lights it whole.
    const float lead = 0.6f * step;
    const float a = startAngle + (float) i * step;

    if (! centred)
    {
        if (a > angle)
            return Tick::unlit;
        if (angle >= a + lead)
            return Tick::lit;
        return Tick::litThenUnlit;
    }

    const float mid = (startAngle + endAngle) / 2;
    // The lit arc runs from the middle to the angle, or from the angle to the middle for negative
    // values, so lo never has to exceed hi.
    const float lo = value >= 0 ? mid : angle;
    const float hi = value >= 0 ? angle : mid;
    if (a > hi || lo >= a + lead)
        return Tick::unlit;
    if (a > lo && hi > a + lead)
        return Tick::lit;
    if (value > 0)
        return hi < a + lead ? Tick::litThenUnlit : Tick::lit;
    return Tick::unlitThenLit;
}
} // namespace KnobFace
