// Knob faces: the style a name selects, which ticks light for a value, and
// the face drawn.

#include "support/TestSupport.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/KnobFace.h"

#include <gtest/gtest.h>

using KnobFace::Tick;

namespace
{
constexpr float start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;

std::vector<Tick> ticks (double minimum, double maximum, double value)
{
    const float position = (float) ((value - minimum) / (maximum - minimum));
    const float angle = start + position * (end - start);
    std::vector<Tick> result;
    for (int i = 0; i < KnobFace::numTicks; ++i)
        result.push_back (KnobFace::tick (i, start, end, angle, KnobFace::isCentred (minimum, maximum), value));
    return result;
}

/** The ticks that end up lit. */
juce::Array<int> litTicks (const std::vector<Tick>& t)
{
    juce::Array<int> lit;
    for (int i = 0; i < (int) t.size(); ++i)
        if (t[(size_t) i] == Tick::lit || t[(size_t) i] == Tick::unlitThenLit)
            lit.add (i);
    return lit;
}

juce::Array<int> range (int from, int to)
{
    juce::Array<int> r;
    for (int i = from; i <= to; ++i)
        r.add (i);
    return r;
}
} // namespace

TEST (KnobFace, NamesSelectTheFaceFirstKeyFirst)
{
    const std::pair<const char*, KnobFace::Face> cases[] = {
        { "volume_B", KnobFace::Face::blue },
        { "tone_G", KnobFace::Face::green },
        { "gain_R", KnobFace::Face::orange },
        { "valve_N", KnobFace::Face::pedals },
        { "x_Nothing_B", KnobFace::Face::blue },
        { "plain", KnobFace::Face::sphere },
        { "x_Glide_Rate", KnobFace::Face::green },
        { "x_Nothing", KnobFace::Face::pedals }, // "_N" starting a longer word
    };
    for (const auto& [name, face] : cases)
        EXPECT_EQ (KnobFace::style (name).face, face) << name;
    EXPECT_EQ (KnobFace::style ("tone_G").sourceOffset, juce::Point<int> (-2, 2));
    EXPECT_EQ (KnobFace::style ("volume_B").unlit, juce::Colour (126, 192, 193).withAlpha (0.2f));
    EXPECT_EQ (KnobFace::style ("valve_N").unlit, juce::Colours::black.withAlpha (0.5f));
}

TEST (KnobFace, TicksLightUpToTheValueOrFromTheMiddle)
{
    EXPECT_TRUE (KnobFace::isCentred (-12, 12));
    EXPECT_TRUE (KnobFace::isCentred (-20, 10));
    EXPECT_FALSE (KnobFace::isCentred (-50, 0));
    EXPECT_FALSE (KnobFace::isCentred (0, 1));

    // Centred: 0 lights the top tick only (unlit, then lit); the ends light a half each.
    const auto zero = ticks (-12, 12, 0);
    EXPECT_EQ (litTicks (zero), range (25, 25));
    EXPECT_EQ (zero[25], Tick::unlitThenLit);
    EXPECT_EQ (litTicks (ticks (-12, 12, 12)), range (25, 49));
    EXPECT_EQ (litTicks (ticks (-12, 12, -12)), range (0, 25));

    // Ordinary: the minimum draws its first tick lit then unlit; the maximum lights all.
    const auto low = ticks (0, 1, 0);
    EXPECT_EQ (low[0], Tick::litThenUnlit);
    EXPECT_TRUE (litTicks (low).isEmpty());
    EXPECT_EQ (litTicks (ticks (0, 1, 1)), range (0, 49));
}

TEST (KnobFace, TheFaceDrawnForAKeyAndWithout)
{
    kel::test::TempDataFolder folder;
    kel::test::ScopedServices services;
    juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);

    const auto render = [] (const char* name, bool enabled) {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setName (name);
        knob.setBounds (0, 0, 100, 100);
        knob.setEnabled (enabled);
        return knob.createComponentSnapshot (knob.getLocalBounds(), false, 1.0f);
    };

    // No key: a dark-grey sphere of half the knob's diameter, nothing at the face's rim.
    const auto sphere = render ("plain", true);
    EXPECT_GT (sphere.getPixelAt (50, 50).getAlpha(), 100);
    EXPECT_EQ (sphere.getPixelAt (50, 18).getAlpha(), 0);

    // A face picture, half transparent when disabled.
    const auto on = render ("volume_B", true), off = render ("volume_B", false);
    EXPECT_GT (on.getPixelAt (50, 30).getAlpha(), 200);
    EXPECT_LT (off.getPixelAt (50, 30).getAlpha(), 190);
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
