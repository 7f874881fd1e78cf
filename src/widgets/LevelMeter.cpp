/*
 * Draws two level bars from two parameters it listens to. A change message only asks for a
 * repaint; paint() then reads both levels, and segmentsFor() works out every rectangle and colour
 * before drawLevelMeter() fills them. Rounding and layout are static, so they depend on their
 * arguments alone.
 */
#include "LevelMeter.h"

#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"

#include <cmath>

namespace
{
constexpr juce::uint32 segmentRed = 0xffff0000, segmentYellow = 0xffffff00, segmentBlue = 0xff3edef2;
constexpr float unlitAlpha = 0.8f;
constexpr int margin = 3; // around each bar, and above and below the column
} // namespace

LevelMeter::LevelMeter (KelParameterManager* manager)
{
    // A channel whose parameter is not found keeps a null pointer, and paint() draws it as level
    // 0.
    if (manager != nullptr)
    {
        left = manager->findParameterAs<KelDoubleParameter> ("LEVEL_LEFT");
        right = manager->findParameterAs<KelDoubleParameter> ("LEVEL_RIGHT");
    }
    for (auto* p : { left, right })
        if (p != nullptr)
            p->addChangeListener (this);
}

LevelMeter::~LevelMeter()
{
    for (auto* p : { left, right })
        if (p != nullptr)
            p->removeChangeListener (this);
}

void LevelMeter::changeListenerCallback (juce::ChangeBroadcaster*)
{
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    drawLevelMeter (g, false, getWidth(), getHeight(), left != nullptr ? left->getMmiValue() : 0.0);
    drawLevelMeter (g, true, getWidth(), getHeight(), right != nullptr ? right->getMmiValue() : 0.0);
}

int LevelMeter::litSegments (double level) noexcept
{
    // Written as a negation so that NaN, which fails every comparison, also lights nothing.
    if (! (level > 0.0))
        return 0;
    // Tested before the conversion to int below, so that a huge level cannot overflow it.
    if (level >= numSegments)
        return numSegments;

    // Halves go to the even neighbour, as the engine's levels were always shown.
    const double below = std::floor (level);
    const double fraction = level - below;
    const int n = (int) below;
    // 2.5 stays at 2 because 2 is even, while 3.5 goes up to 4.
    if (fraction > 0.5 || (fraction == 0.5 && n % 2 == 1))
        return n + 1;
    return n;
}

std::array<LevelMeter::Segment, LevelMeter::numSegments> LevelMeter::segmentsFor (bool rightChannel, int width,
                                                                                  int height, double level)
{
    // A width of 101 gives halves of 50: the left bar starts at 3, the right one at 53, and both
    // are 44 wide.
    const int half = width / 2;
    const float x = (float) (rightChannel ? half + margin : margin);
    const float barWidth = (float) (half - 2 * margin);
    // A height of 126 gives a pitch of 10, so the top segment starts at 4 and is 5 high.
    const float pitch = (float) (height - 2 * margin) / numSegments;
    const int lit = litSegments (level);

    std::array<Segment, numSegments> segments;
    for (int k = 0; k < numSegments; ++k)
    {
        // Segments are stored from the top but light from the bottom: k = 0 is j = 11, the red
        // one, which lights only when all 12 do.
        const int j = numSegments - 1 - k; // counted from the bottom
        const auto colour = j >= lit ? juce::Colours::black.withAlpha (unlitAlpha)
                                     : juce::Colour (j == numSegments - 1   ? segmentRed
                                                     : j == numSegments - 2 ? segmentYellow
                                                                            : segmentBlue);
        segments[(size_t) k] = { { x, margin + 0.1f * pitch + (float) k * pitch, barWidth, 0.5f * pitch }, colour };
    }
    return segments;
}

void LevelMeter::drawLevelMeter (juce::Graphics& g, bool rightChannel, int width, int height, double level)
{
    for (const auto& segment : segmentsFor (rightChannel, width, height, level))
    {
        g.setColour (segment.colour);
        g.fillRect (segment.area);
    }
}
