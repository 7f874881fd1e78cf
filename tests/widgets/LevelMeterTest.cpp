// The level meter: how many segments a level lights, where the segments sit,
// their colours, and that only the levels' change messages repaint it.

#include "app/KelDoubleParameter.h"
#include "support/EngineFixture.h"
#include "widgets/LevelMeter.h"
#include "widgets/ShownWindow.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Compared exactly with what the meter returns and paints; unlit is also how the tests tell a dark
// segment from a lit one.
const juce::Colour blue (0xff3edef2), yellow (0xffffff00), red (0xffff0000),
    unlit (juce::Colours::black.withAlpha (0.8f));

/** The centre of segment j (0 the lowest) of a channel. */
juce::Point<int> centreOf (bool right, int width, int height, int j)
{
    // segmentsFor() lists the top segment first, so j is turned round: with 12 segments, j = 0
    // reads index 11 and j = 11 reads index 0. The level can be 0 since only the area is used.
    return LevelMeter::segmentsFor (right, width, height, 0)[(size_t) (LevelMeter::numSegments - 1 - j)]
        .area.getCentre()
        .roundToInt();
}
} // namespace

TEST (LevelMeter, LevelsLightTheNearestSegmentHalvesToEven)
{
    // Besides the rounding, the count is held to its range: 40 stops at 12, and -1 and NaN give 0.
    // A half goes to the even neighbour, so 2.5 lights 2 and 3.5 lights 4.
    const std::pair<double, int> cases[] = {
        { 0, 0 },   { 0.49, 0 }, { 0.5, 0 }, { 0.51, 1 },
        { 1, 1 },   { 1.5, 2 },  { 2.5, 2 }, { 3.5, 4 },
        { 4.5, 4 }, { 6.5, 6 },  { 7, 7 },   { 11.5, 12 },
        { 12, 12 }, { 40, 12 },  { -1, 0 },  { std::numeric_limits<double>::quiet_NaN(), 0 },
    };
    for (const auto& [level, lit] : cases)
    {
        EXPECT_EQ (LevelMeter::litSegments (level), lit) << level;

        const auto segments = LevelMeter::segmentsFor (false, 30, 40, level);
        // The level is counted again from the segments' colours, so litSegments() and
        // segmentsFor() cannot drift apart.
        int drawnLit = 0;
        for (const auto& s : segments)
            drawnLit += s.colour != unlit;
        EXPECT_EQ (drawnLit, lit) << level;
    }
}

TEST (LevelMeter, SegmentGeometryAndColours)
{
    // A channel has half the width, rounded down, with a margin of 3 on either side: for 31 wide
    // the right half starts at 15, so x is 18 and the bar is 15 - 6 = 9 wide. The pitch is the
    // height less both margins, over 12: (40 - 6) / 12 = 2.83.
    const struct
    {
        int width, height;
        bool right;
        float x, barWidth, pitch;
    } cases[] = {
        { 30, 40, false, 3, 9, 34.0f / 12 },   { 30, 40, true, 18, 9, 34.0f / 12 },
        { 31, 40, true, 18, 9, 34.0f / 12 },   { 64, 100, false, 3, 26, 94.0f / 12 },
        { 64, 100, true, 35, 26, 94.0f / 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + (c.right ? " right" : " left"));
        const auto segments = LevelMeter::segmentsFor (c.right, c.width, c.height, 12);
        for (int k = 0; k < LevelMeter::numSegments; ++k)
        {
            const auto& area = segments[(size_t) k].area;
            EXPECT_FLOAT_EQ (area.getX(), c.x);
            EXPECT_FLOAT_EQ (area.getWidth(), c.barWidth);
            // A tenth of the pitch is left above a segment and four tenths below: in a meter 40
            // high the first starts at 3.28 and the second at 6.12.
            EXPECT_NEAR (area.getY(), 3 + 0.1f * c.pitch + (float) k * c.pitch, 1e-4);
            EXPECT_NEAR (area.getHeight(), 0.5f * c.pitch, 1e-4);
        }
    }

    // A meter 40 high: segments 2.83 apart, each 1.42 high.
    const auto short40 = LevelMeter::segmentsFor (false, 30, 40, 0);
    EXPECT_NEAR (short40[1].area.getY() - short40[0].area.getY(), 2.83, 0.005);
    EXPECT_NEAR (short40[0].area.getHeight(), 1.42, 0.005);

    // Top first: red, yellow, then blue; what is not lit is translucent black.
    const auto full = LevelMeter::segmentsFor (false, 30, 40, 12);
    EXPECT_EQ (full[0].colour, red);
    EXPECT_EQ (full[1].colour, yellow);
    for (int k = 2; k < LevelMeter::numSegments; ++k)
        EXPECT_EQ (full[(size_t) k].colour, blue) << k;

    // The engine's highest level leaves the five upper segments dark.
    const auto seven = LevelMeter::segmentsFor (true, 30, 100, 7);
    for (int k = 0; k < LevelMeter::numSegments; ++k)
        EXPECT_EQ (seven[(size_t) k].colour, k < 5 ? unlit : blue) << k;
}

TEST (LevelMeter, PaintsBothChannelsFromTheirLevels)
{
    kel::test::EngineFixture f (false);
    LevelMeter meter (f.engine->getParameterManager());
    meter.setSize (64, 100);
    f.param<KelDoubleParameter> ("LEVEL_LEFT").setRawValue (2.5, true);
    f.param<KelDoubleParameter> ("LEVEL_RIGHT").setRawValue (3.5, true);

    // The snapshot starts out transparent, so an unlit pixel equals the translucent black only
    // while the meter paints nothing beneath it. 2.5 lights segments 0 and 1 on the left, 3.5
    // lights 0 to 3 on the right.
    const auto picture = meter.createComponentSnapshot (meter.getLocalBounds());
    const struct
    {
        bool right;
        int j;
        juce::Colour colour;
    } cases[] = {
        { false, 0, blue },   { false, 1, blue }, { false, 2, unlit },
        { false, 11, unlit }, { true, 3, blue },  { true, 4, unlit },
    };
    for (const auto& c : cases)
    {
        const auto at = centreOf (c.right, 64, 100, c.j);
        EXPECT_EQ (picture.getPixelAt (at.x, at.y), c.colour) << (c.right ? "right " : "left ") << c.j;
    }
}

TEST (LevelMeter, RepaintsOnTheLevelsMessagesOnly)
{
    kel::test::EngineFixture f (false);
    kel::test::PaintCounting<LevelMeter> meter (f.engine->getParameterManager());
    kel::test::ShownWindow window (200, 200);
    window.addAndMakeVisible (meter);
    meter.setBounds (10, 10, 64, 100);
    // JUCE does not paint a component that is not showing, so waiting for a paint makes sense only
    // after this.
    ASSERT_TRUE (window.waitUntilShowing());

    double level = 1;
    for (const char* name : { "LEVEL_LEFT", "LEVEL_RIGHT" })
    {
        // Paints left over from showing the window or from the previous level must end first, or
        // they could be taken for the answer to the next one.
        EXPECT_TRUE (meter.waitForQuiet()) << name; // nothing repaints it unasked
        f.param<KelDoubleParameter> (name).setRawValue (level++, true);
        EXPECT_TRUE (kel::test::pumpUntil ([&] { return meter.paints > 0; })) << name;
    }
}
