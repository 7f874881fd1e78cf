#pragma once

#include <juce_graphics/juce_graphics.h>

/** The face of a rotary knob: the style its name selects and how each of its
    50 ticks is painted for a value. Pure rules, so the drawing code and the
    tests read the same ones. */
namespace KnobFace
{
constexpr int numTicks = 50;

enum class Face
{
    blue, // "_B"
    green, // "_G"
    orange, // "_R"
    pedals, // "_N"
    sphere // no key: JUCE's glass sphere
};

struct Style
{
    Face face = Face::sphere;
    juce::Point<int> sourceOffset;
    juce::Colour lit, unlit;
};

/** The first key the name contains, in the order _B, _G, _R, _N. */
Style style (const juce::String& name);

/** How one tick is painted. */
enum class Tick
{
    unlit,
    lit,
    litThenUnlit, // the tick at the value, or at the end of a centred arc
    unlitThenLit
};

/** A range centred on zero lights its ticks from the middle outwards. */
bool isCentred (double minimum, double maximum);

/** The paint of tick i for a value at `angle` between the knob's start and
    end angles; value is the knob's value (its sign matters when centred). */
Tick tick (int i, float startAngle, float endAngle, float angle, bool centred, double value);
} // namespace KnobFace
