#pragma once

#include "support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel::test
{
/** A real top-level window on the test's X server: JUCE paints only what is
    on screen, and cancels a modal component that is not showing. */
class ShownWindow : public juce::Component
{
public:
    ShownWindow (int width, int height)
    {
        setOpaque (true);
        setBounds (0, 0, width, height);
        addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        setVisible (true);
    }

    ~ShownWindow() override { removeFromDesktop(); }

    /** True once the window is on screen. */
    bool waitUntilShowing()
    {
        return pumpUntil ([this] { return isShowing() && getPeer() != nullptr; });
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::darkgrey); }
};
/** A component that counts its paints. */
template <typename Base> struct PaintCounting : Base
{
    using Base::Base;

    void paint (juce::Graphics& g) override
    {
        ++paints;
        Base::paint (g);
    }

    int paints = 0;

    /** Waits until a quiet spell passes without a paint: a window's own
        first exposes may come late on a busy machine. True once it did. */
    bool waitForQuiet (int quietMs = 200, int rounds = 25)
    {
        for (int i = 0; i < rounds; ++i)
        {
            paints = 0;
            pumpFor (quietMs);
            if (paints == 0)
                return true;
        }
        return false;
    }
};
} // namespace kel::test
