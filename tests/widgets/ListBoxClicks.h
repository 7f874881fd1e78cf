#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kel::test
{
/** A left-button mouse event on a component, at its centre. */
inline juce::MouseEvent mouseEventOn (juce::Component& c, int clicks = 1)
{
    const auto at = c.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure,
             0,
             0,
             0,
             0,
             &c,
             &c,
             now,
             at,
             now,
             clicks,
             false };
}

/** Clicks (or double-clicks) a row of a laid-out list box through the row's
    own component, as the mouse would. False when the row is not on screen. */
inline bool clickRow (juce::ListBox& box, int row, bool twice = false)
{
    // The row's own component is what is under the row's centre.
    auto* rowComponent = box.getComponentAt (box.getRowPosition (row, true).getCentre());
    if (rowComponent == nullptr || box.getRowNumberOfComponent (rowComponent) != row)
        return false;
    rowComponent->mouseDown (mouseEventOn (*rowComponent));
    rowComponent->mouseUp (mouseEventOn (*rowComponent));
    if (twice)
        rowComponent->mouseDoubleClick (mouseEventOn (*rowComponent, 2));
    return true;
}
} // namespace kel::test
