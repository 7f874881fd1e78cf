#pragma once

#include "app/KelNoteEnumParameter.h"
#include "support/EngineFixture.h"
#include "widgets/KelLookAndFeel.h"
#include "ListBoxClicks.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <vector>

namespace kel::test
{
/** The factory engine with the program's look-and-feel, for widgets that
    play through it. */
struct KeyboardFixture : EngineFixture
{
    KeyboardFixture() { juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton); }
    ~KeyboardFixture() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    KelNoteEnumParameter& notes (const char* name) { return param<KelNoteEnumParameter> (name); }

    /** Pulls blocks until the chanter sounds that note (-1: silence). */
    bool playsUntil (int note, int maxBlocks = 8)
    {
        for (int i = 0; i < maxBlocks; ++i)
        {
            block();
            if (currentNote() == note)
                return true;
        }
        return false;
    }
};

/** Refills a note list as the engine does: ids 1..n, then one broadcast. */
inline void refill (KelNoteEnumParameter& list, const std::vector<int>& notes, const std::vector<bool>& marks = {})
{
    list.clear();
    for (size_t i = 0; i < notes.size(); ++i)
        list.addItem ((int) i + 1, notes[i], i < marks.size() && marks[i]);
    list.finalizeList();
}

/** How many pixels of an image are within a few steps of a colour. */
inline int pixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 6)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance && p.getAlpha() > 200)
                ++count;
        }
    return count;
}

/** A press and release of the left button over a component's centre. */
inline void click (juce::Component& c)
{
    c.mouseDown (mouseEventOn (c));
    c.mouseUp (mouseEventOn (c));
}
} // namespace kel::test
