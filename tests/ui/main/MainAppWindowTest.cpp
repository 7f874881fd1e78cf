// The window fits the frame's design space to its size by one scale.

#include "FrameFixture.h"

#include <gtest/gtest.h>

using kel::test::FrameFixture;

namespace
{
// One window size with the placement expected for it. The scale is the smaller of width / 1024 and
// height / 640, so the whole frame fits: 2048 x 1000 gives 2 and 1.5625, and 1.5625 wins.
struct Fit
{
    int width, height;
    float scale;
    bool scaled;
    // In the frame's own units, before scaling, because the transform acts on the position too. At
    // 2048 wide the frame covers 1600, leaving 224 on each side, and 224 / 1.5625 = 143.36.
    juce::Point<int> position;
};

// Sizes of the whole window, title bar included.
const Fit fits[] = {
    { 1024, 640, 1.0f, false, { 0, 0 } },
    { 1025, 641, 1.0f, false, { 0, 0 } }, // 1.0009765625 is within the tolerance
    { 1026, 642, 1.001953125f, true, { 0, 0 } },
    { 2048, 1000, 1.5625f, true, { 143, 0 } }, // height-bound: centred across, 143.36 truncated
    { 800, 640, 0.78125f, true, { 0, 89 } }, // width-bound: centred down, 89.6 truncated
    { 1600, 640, 1.0f, false, { 0, 0 } }, // exactly 1: flush left, not centred
    { 1280, 800, 1.25f, true, { 0, 0 } },
};
} // namespace

TEST (MainAppWindow, PlacementFollowsTheWindowsSize)
{
    for (const auto& f : fits)
    {
        // The placement is worked out from the two numbers alone, so this test needs no window.
        const auto p = MainAppWindow::placementFor (f.width, f.height);
        EXPECT_EQ (p.scaled, f.scaled) << f.width << "x" << f.height;
        EXPECT_FLOAT_EQ (p.scale, f.scale) << f.width << "x" << f.height;
        EXPECT_EQ (p.position, f.position) << f.width << "x" << f.height;
    }
}

TEST (MainAppWindow, TheFrameIsScaledAndPlacedAtEverySizeAndWhenMaximised)
{
    FrameFixture f;
    auto& window = *f.window;
    auto& frame = f.frame();

    // The first sizing already placed it.
    EXPECT_EQ (window.getWidth(), 1024);
    EXPECT_EQ (window.getHeight(), 640);
    EXPECT_TRUE (frame.getTransform().isIdentity());
    EXPECT_EQ (frame.getPosition(), juce::Point<int>());

    for (const auto& fit : fits)
    {
        SCOPED_TRACE (juce::String (fit.width) + "x" + juce::String (fit.height));
        // One window goes through all the sizes, so the unscaled 1600 x 640 right after 800 x 640
        // also shows that an earlier scale is taken away again.
        window.setSize (fit.width, fit.height);
        EXPECT_EQ (frame.getPosition(), fit.position);
        if (fit.scaled)
            EXPECT_EQ (frame.getTransform(), juce::AffineTransform::scale (fit.scale));
        else
            EXPECT_TRUE (frame.getTransform().isIdentity());
        // A component's bounds leave out its transform, so this stays 1024 even where the frame
        // covers 1600 pixels of the window.
        EXPECT_EQ (frame.getBounds().getWidth(), 1024); // the frame itself keeps its design size
    }

    // Maximised on the 1280 x 1024 test screen: 1.25, centred down.
    window.setFullScreen (true);
    // The new size may arrive later through messages, so it is waited for. Then 1280 / 1024 = 1.25
    // makes the frame 800 high, and (1024 - 800) / 2 / 1.25 = 89.6 is truncated to 89.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return window.getWidth() == 1280; }));
    EXPECT_EQ (frame.getTransform(), juce::AffineTransform::scale (1.25f));
    EXPECT_EQ (frame.getPosition(), juce::Point<int> (0, 89));
}

TEST (MainAppWindow, AClickOnTheWindowAtATabsScaledPlaceSwitchesItsPage)
{
    FrameFixture f;
    auto& window = *f.window;
    auto& frame = f.frame();
    // The clicks below enter through the peer, which exists only once the window is on the
    // desktop.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));

    for (const auto& size :
         { juce::Point<int> (1024, 640), juce::Point<int> (2048, 1000), juce::Point<int> (800, 640) })
    {
        window.setSize (size.x, size.y);
        for (int page : { KMMainFrame::fineTuning, KMMainFrame::hardware, KMMainFrame::home })
        {
            auto* tab = frame.getTab (page);
            // The conversion goes through the frame's position and scale, so the point lies where
            // the tab is seen in the window.
            const auto at = window.getLocalPoint (tab, tab->getLocalBounds().getCentre()).toFloat();
            auto* peer = window.getPeer();
            const auto now = juce::Time::currentTimeMillis();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                    juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure, 0,
                                    now);
            // No button held in this second event means release, which completes the click. Each
            // tab differs from the one clicked before it, so the page has to change every time.
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                    juce::MouseInputSource::defaultPressure, 0, now + 10);
            kel::test::settle();
            EXPECT_EQ (frame.getCurrentPanel(), page) << size.x << "x" << size.y << " tab " << page;
        }
    }
}
