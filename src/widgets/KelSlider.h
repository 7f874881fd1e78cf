#pragma once

#include "ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <optional>

class KelNumericalParameter;
class KelParameterManager;

/** The rotary knob of every numeric setting, built for touch as for the mouse.

    Bound by name to a number or a note, it takes range, step and value from
    the parameter's display interface and writes the player's changes back,
    the owner told at once. A press grows it by 50 units on every side and
    shows four sectors; the first 11 units of movement choose the axis:
    horizontal is coarse (the whole range per 150 units), vertical fine (that
    divided by the parameter's micro factor, upwards increasing). Holding
    still for 3 s, or a double click, sets the middle of the range. While
    pressed it shows the value's text at its top and does not follow its
    parameter. Only the first of several simultaneous presses acts.

    A parameter that is not editable, or a knob that is disabled, keeps
    presses from starting and values from changing; a press under way always
    ends cleanly (bounds restored, gesture ended) whatever the flag did
    meanwhile, and disabling the knob ends it at once. The drag never touches
    a file: owners only ask for saves.

    Owned by its page. Message thread only (mouse, timer, change messages).
*/
class KelSlider : public juce::Slider, public juce::ChangeListener, public juce::Timer
{
public:
    enum DragAxis
    {
        undecided = 0,
        horizontal = 1, // coarse
        vertical = 2 // fine
    };

    static constexpr int growth = 50; // units added on every side while pressed
    static constexpr int axisDistance = 11; // movement that fixes the drag axis
    static constexpr double unitsPerRange = 150.0; // horizontal movement across the whole range
    static constexpr int resetDelayMs = 3000; // a press held still this long resets

    explicit KelSlider (const juce::String& name);
    ~KelSlider() override;

    /** Binds to a number or a note by exact name, leaving the earlier
        parameter, and takes everything from it. "" keeps the binding. */
    void setParameterName (const juce::String& name, KelParameterManager* manager);
    KelParameter* getParameter() const noexcept { return binding.get(); }

    bool isPressed() const noexcept { return pressed; }
    bool isEnlarged() const noexcept { return enlarged; }
    DragAxis getDragAxis() const noexcept { return dragAxis; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    /** The long press: the middle of the range, and the knob back to its size. */
    void timerCallback() override;

    void paint (juce::Graphics& g) override;
    void valueChanged() override;
    void enablementChanged() override;

    /** The page's wish; the knob shows only while its parameter is of use. */
    void setVisible (bool shouldBeVisible) override;

private:
    enum Sector
    {
        right,
        left,
        top,
        bottom
    };

    KelNumericalParameter* numeric() const noexcept;
    bool canEdit() const noexcept;
    bool isTouchStyle() const noexcept { return getSliderStyle() == juce::Slider::RotaryHorizontalDrag; }

    void initFromParameter();
    void followUseless();
    void showParameterValue();
    void setParameterValue (double displayValue);
    void resetToMiddle();
    void endPress();
    void makeSectors();

    ParameterBinding binding { *this, ParameterBinding::Accepts::numbers };
    bool pressed = false;
    bool enlarged = false;
    juce::Point<int> dragAnchor;
    double valueAtPress = 0.0;
    DragAxis dragAxis = undecided;
    int rangeVersion = -1;
    std::array<juce::Path, 4> sectors;
    bool lastEditable = true;
    BoundVisibility visibility;
    bool updatingFromParameter = true;
    int pressCount = 0;
    // The press that acts; other fingers' drags and double clicks are ignored.
    std::optional<juce::MouseInputSource> pressSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSlider)
};
