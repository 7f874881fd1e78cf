// The beat lamps: how many for a measure, where they sit, which are red, and
// that a change message repaints them.

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "support/EngineFixture.h"
#include "widgets/BeatDisplay.h"
#include "widgets/ShownWindow.h"

#include <gtest/gtest.h>

namespace
{
// Provides a known list of measures and one call that puts the metronome into a given state, with
// the lamps already told of it.
struct LampsFixture : kel::test::EngineFixture
{
    LampsFixture() : EngineFixture (false)
    {
        // The measures as the metronome lists them, and a stale id it no longer lists.
        auto& measure = param<KelStringEnumParameter> ("METRONOME_MEASURE");
        // The ids 1 to 5 index keys by id - 1. The list is finalized only after the last item is
        // in.
        measure.clear();
        const char* keys[] = { "click", "2:4", "3:4", "4:4", "6:8" };
        for (int id = 1; id <= 5; ++id)
            measure.addItem (id, keys[id - 1]);
        measure.addItem (staleId, "7:8");
        measure.finalizeList();
    }

    // The lamps learn of a change from its message, so the messages are run before the caller
    // looks at them.
    void set (int measureId, double beat, bool on)
    {
        param<KelStringEnumParameter> ("METRONOME_MEASURE").setSelectedId (measureId, true);
        param<KelDoubleParameter> ("METRONOME_BEAT").setValue (beat, true);
        param<KelBoolParameter> ("METRONOME_ON").setValue (on, true);
        kel::test::settle();
    }

    static constexpr int staleId = 7;
};

const juce::Colour red (0xffff0000), black (0xff000000);
} // namespace

TEST (BeatDisplay, LampsForMeasureBeatAndSwitch)
{
    LampsFixture f;
    BeatDisplay lamps (f.engine->getParameterManager(), f.engine.get());

    // The diameter leaves room for six lamps and five gaps of 5 whatever the measure: (200 - 25) /
    // 6 gives 29, (155 - 25) / 6 gives 21, and a height of 20 limits it to 20. The row is centred:
    // four lamps take 4 * 29 + 3 * 5 = 131, and (200 - 131) / 2 gives 34 for the first, the next
    // ones 34 further on. Beat 0 lights the whole row, beat 16 none, and beat 3 in 2:4 wraps round
    // to one lamp.
    const struct
    {
        const char* what;
        int width, height, measureId;
        double beat;
        bool on;
        int diameter;
        std::vector<int> xs;
        int red; // lamps red from the left
    } cases[] = {
        { "4:4, first click", 200, 30, 4, 1, true, 29, { 34, 68, 102, 136 }, 1 },
        { "4:4, fourth click", 200, 30, 4, 0, true, 29, { 34, 68, 102, 136 }, 4 },
        { "4:4, between bars", 200, 30, 4, 16, true, 29, { 34, 68, 102, 136 }, 0 },
        { "4:4, switched off", 200, 30, 4, 3, false, 29, { 34, 68, 102, 136 }, 0 },
        { "6:8, third click, short", 200, 20, 5, 3, true, 20, { 27, 52, 77, 102, 127, 152 }, 3 },
        { "3:4, last click", 200, 30, 3, 0, true, 29, { 51, 85, 119 }, 3 },
        { "2:4, beat past the bar", 200, 30, 2, 3, true, 29, { 68, 102 }, 1 },
        { "click flashes", 155, 40, 1, 1, true, 21, { 67 }, 1 },
        { "click, between clicks", 155, 40, 1, 16, true, 21, { 67 }, 0 },
        { "no measure: as 4:4", 200, 30, -1, 2, true, 29, { 34, 68, 102, 136 }, 2 },
        { "a stale id: as 4:4", 200, 30, LampsFixture::staleId, 2, true, 29, { 34, 68, 102, 136 }, 2 },
        { "metronome off, no beat", 200, 30, 5, 16, false, 29, { 0, 34, 68, 102, 136, 170 }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        f.set (c.measureId, c.beat, c.on);
        // The same display is resized from case to case, so lamps must never keep the places of
        // the case before.
        lamps.setSize (c.width, c.height);

        const auto drawn = lamps.getLamps();
        // Ends the test on a wrong count, as the loop below uses the index for both lists.
        ASSERT_EQ (drawn.size(), c.xs.size());
        EXPECT_EQ (lamps.getLampCount(), (int) c.xs.size());
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            EXPECT_EQ (drawn[i].bounds, juce::Rectangle<int> (c.xs[i], 0, c.diameter, c.diameter)) << i;
            EXPECT_EQ (drawn[i].colour, (int) i < c.red ? red : black) << i;
        }

        // What reaches the screen: a red or a grey glass sphere.
        const auto picture = lamps.createComponentSnapshot (lamps.getLocalBounds());
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            // Looks a quarter of the diameter below the centre, 7 pixels for a lamp of 29, which
            // is still well inside the sphere.
            const auto centre = drawn[i].bounds.getCentre().translated (0, c.diameter / 4);
            const auto pixel = picture.getPixelAt (centre.x, centre.y);
            // A lamp whose colour is black is painted as grey glass, so it is told by red and
            // green being nearly equal and not by being dark.
            if ((int) i < c.red)
                EXPECT_GT (pixel.getRed() - pixel.getGreen(), 100) << i;
            else
                EXPECT_LT (std::abs (pixel.getRed() - pixel.getGreen()), 10) << i;
        }
    }
}

// Uses a display in a real window that counts its paints, since a hidden component would not be
// painted.
TEST (BeatDisplay, AMeasureChangeRecountsAndEveryMessageRepaints)
{
    LampsFixture f;
    f.set (4, 1, true);
    kel::test::PaintCounting<BeatDisplay> lamps (f.engine->getParameterManager(), f.engine.get());
    kel::test::ShownWindow window (300, 100);
    window.addAndMakeVisible (lamps);
    lamps.setBounds (0, 0, 200, 30);
    ASSERT_TRUE (window.waitUntilShowing());
    EXPECT_EQ (lamps.getLampCount(), 4);

    // Each parameter's message repaints, and nothing else does.
    const std::function<void()> changes[] = {
        [&] { f.param<KelDoubleParameter> ("METRONOME_BEAT").setValue (2, true); },
        [&] { f.param<KelBoolParameter> ("METRONOME_ON").setValue (false, true); },
        [&] { f.param<KelStringEnumParameter> ("METRONOME_MEASURE").setSelectedId (3, true); },
    };
    // Waiting for quiet before each change ensures that a paint counted afterwards comes from that
    // change. The last change leaves the measure at 3:4, hence three lamps below.
    for (const auto& change : changes)
    {
        EXPECT_TRUE (lamps.waitForQuiet()); // nothing repaints it unasked
        change();
        EXPECT_TRUE (kel::test::pumpUntil ([&] { return lamps.paints > 0; }));
    }
    EXPECT_EQ (lamps.getLampCount(), 3);

    // Told by its change message, not by the setter.
    f.param<KelStringEnumParameter> ("METRONOME_MEASURE").setSelectedId (5, true);
    // The list already holds 6:8 here, but the count stays at three until the message has been
    // delivered.
    EXPECT_EQ (lamps.getLampCount(), 3);
    kel::test::settle();
    EXPECT_EQ (lamps.getLampCount(), 6);
    EXPECT_EQ (lamps.getLamps().size(), 6u);

    f.param<KelStringEnumParameter> ("METRONOME_MEASURE").setSelectedId (-1, true);
    kel::test::settle();
    EXPECT_EQ (lamps.getLampCount(), 4);

    // A row narrower than its gaps draws no sphere.
    lamps.setSize (10, 30);
    // Five gaps of 5 need more than the 10 pixels there are, so the width left for lamps is
    // negative and has to end as 0. Painting must still work with such lamps.
    for (const auto& lamp : lamps.getLamps())
        EXPECT_EQ (lamp.bounds.getWidth(), 0);
    EXPECT_TRUE (lamps.createComponentSnapshot ({ 0, 0, 10, 30 }).isValid());
}
