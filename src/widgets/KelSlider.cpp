/*
 * Turns mouse and touch gestures on a rotary knob into display values of one bound parameter, and
 * shows that parameter's own changes in return. Touch edits go out through setParameterValue(),
 * wheel and button ones through valueChanged(). Values come in through initFromParameter() and
 * showParameterValue(), which raise updatingFromParameter so that they are not written back.
 * mouseDown() opens a press and mouseDrag() picks its axis; release, long press and disabling all
 * meet in endPress(), which undoes the enlargement and ends the gesture.
 */
#include "KelSlider.h"

#include "app/KelNumericalParameter.h"

#include <cmath>

namespace
{
constexpr float innerRadius = 30.0f; // the sectors leave the knob's face clear
constexpr float sectorOutline = 2.0f;
constexpr float signHeight = 25.0f; // "+", "-", "µ+", "µ-"
constexpr float valueTextHeight = 20.0f; // the value shown at the top
constexpr float overlayAlpha = 0.5f;

juce::Point<float> onEllipse (float cx, float cy, float rx, float ry, float angle)
{
    // JUCE's angles run clockwise from 12 o'clock.
    return { cx + rx * std::sin (angle), cy - ry * std::cos (angle) };
}
} // namespace

KelSlider::KelSlider (const juce::String& name) : juce::Slider (name)
{
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 80, 20);
    // The flag starts true, so valueChanged() writes nothing to a parameter until construction
    // gets here.
    updatingFromParameter = false;
}

KelSlider::~KelSlider() = default;

// Null while unbound. showParameterValue() and setParameterValue() use the result unchecked, so
// call them only once a bound parameter is certain, as after canEdit().
KelNumericalParameter* KelSlider::numeric() const noexcept
{
    // The binding only accepts numbers and notes.
    return static_cast<KelNumericalParameter*> (binding.get());
}

bool KelSlider::canEdit() const noexcept
{
    // JUCE still delivers mouse events to a disabled component.
    return binding.isBound() && binding.get()->isEditable() && isEnabled();
}

void KelSlider::setParameterName (const juce::String& name, KelParameterManager* manager)
{
    if (name.isEmpty())
        return;

    if (! binding.bind (name, manager))
        return;

    initFromParameter();
}

void KelSlider::initFromParameter()
{
    auto* p = numeric();
    if (p == nullptr)
        return;

    // JUCE calls valueChanged() inside setValue() even for an async notification; only the
    // listeners hear later. Without the guard the parameter's own value would be written back to
    // it as an edit.
    const juce::ScopedValueSetter<bool> guard (updatingFromParameter, true);
    setRange (p->getMmiMinValue(), p->getMmiMaxValue(), p->getMmiIncValue());
    setValue (p->getMmiValue(), juce::sendNotificationAsync);
    // Remembered so that changeListenerCallback() can tell a new range from a mere new value.
    rangeVersion = p->getRangeVersion();
    followUseless();
    lastEditable = p->isEditable();
}

void KelSlider::followUseless()
{
    visibility.followUseless (*this, *binding.get());
}

void KelSlider::setVisible (bool shouldBeVisible)
{
    visibility.setWish (*this, shouldBeVisible);
}

void KelSlider::showParameterValue()
{
    const juce::ScopedValueSetter<bool> guard (updatingFromParameter, true);
    setValue (numeric()->getMmiValue(), juce::sendNotificationAsync);
}

void KelSlider::setParameterValue (double displayValue)
{
    // There is no guard here: if the quantised value moves the knob, valueChanged() runs and
    // writes that same value to the parameter again.
    auto* p = numeric();
    p->setMmiValue (displayValue, false);
    // The knob shows the value as the parameter quantised it.
    setValue (p->getMmiValue(), juce::sendNotificationAsync);
}

void KelSlider::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto* p = numeric();
    if (p == nullptr || source != p)
        return;

    // Coalesced messages may bring several changes at once: each is applied.
    const bool rangeChanged = p->getRangeVersion() != rangeVersion;
    // Both differences must be taken before initFromParameter() runs, because it overwrites
    // rangeVersion and lastEditable.
    const bool editableChanged = p->isEditable() != lastEditable;

    followUseless();
    if (rangeChanged)
        initFromParameter();
    if (editableChanged)
    {
        lastEditable = p->isEditable();
        setValue (p->getMmiValue(), juce::sendNotificationAsync);
    }

    // During a press the finger decides the value; following the parameter here would pull the
    // knob against the drag.
    if (! pressed)
        showParameterValue();
}

void KelSlider::valueChanged()
{
    if (updatingFromParameter || ! binding.isBound())
        return;

    // Wheel or buttons on a setting that cannot change: show it as it is.
    if (! canEdit())
    {
        // This sets the knob's value and so re-enters valueChanged(), which returns at once
        // because the guard is up.
        showParameterValue();
        return;
    }

    numeric()->setMmiValue (getValue(), false);
}

void KelSlider::enablementChanged()
{
    juce::Slider::enablementChanged();
    // pressCount is left alone: the fingers are still down, and mouseUp() counts them off one by
    // one.
    if (isEnabled() || ! pressSource.has_value())
        return;

    // The fingers still down act no more; their releases only finish the press.
    pressSource.reset();
    stopTimer(); // a long press must not reset what the knob shows next
    pressed = false;
    endPress();
    repaint();
}

//==============================================================================
void KelSlider::mouseDown (const juce::MouseEvent& e)
{
    // The count goes up even for a press that is refused, since its release will count down. A
    // second finger finds 1 > 0 and returns without disturbing the first.
    if (pressCount++ > 0 || ! canEdit())
        return;

    pressSource = e.source;
    startTimer (resetDelayMs);
    pressed = true;
    dragAxis = undecided;
    toFront (false);

    if (isTouchStyle())
    {
        // Paired with endGesture() in endPress(), which relies on enlarged being set below.
        numeric()->startGesture();
        // Grows around the same centre: a 100 by 80 knob becomes 200 by 180. The sectors are built
        // afterwards because they are measured from the new size.
        setBounds (getBounds().expanded (growth));
        enlarged = true;
        makeSectors();
        valueAtPress = getValue();
    }

    juce::Slider::mouseDown (e);
}

void KelSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! pressSource.has_value() || e.source != *pressSource || ! canEdit())
        return;

    if (! isTouchStyle())
    {
        juce::Slider::mouseDrag (e);
        numeric()->setMmiValue (getValue(), false);
        return;
    }

    const auto d = e.getOffsetFromDragStart();
    // The length is cut to a whole number: an offset of (8, 8) is 11.3 and counts as 11, enough to
    // choose an axis, while (7, 8) is 10.6 and counts as 10.
    const int distance = (int) std::sqrt ((double) (d.x * d.x + d.y * d.y));
    if (distance >= axisDistance && dragAxis == undecided)
    {
        // A finger that has moved this far is dragging, so the long press may no longer reset the
        // value.
        stopTimer();
        // Measuring from this point rather than from the press makes the value start at
        // valueAtPress, without a jump. A tie, as in (8, 8), goes to vertical.
        dragAnchor = e.getPosition();
        dragAxis = std::abs (d.x) > std::abs (d.y) ? horizontal : vertical;
    }

    // Before the axis is chosen nothing moves, not even onto the knob's grid.
    if (dragAxis == undecided)
        return;

    const double lo = getMinimum(), hi = getMaximum();
    double v;
    // With a range of 0 to 100, 75 units to the right of the anchor add 75 / 150 * 100 = 50.
    if (dragAxis == horizontal)
        v = valueAtPress + (e.position.x - (float) dragAnchor.x) / unitsPerRange * (hi - lo);
    else
    {
        // With a micro factor of 10, the same 75 units upwards add only 5. A factor of zero or
        // less counts as 1, which keeps the division valid.
        const double micro = numeric()->getMicroFactor();
        v = valueAtPress
            + ((float) dragAnchor.y - e.position.y) / unitsPerRange / (micro > 0.0 ? micro : 1.0) * (hi - lo);
    }

    // The value is always worked out from the anchor, so a finger that overshot an end must first
    // come back over the excess before the knob moves again.
    setParameterValue (juce::jlimit (lo, hi, v));
}

void KelSlider::mouseUp (const juce::MouseEvent& e)
{
    // The press lasts until the last finger lifts, even if the finger that acts lifts first. The
    // test for > 0 keeps a stray release from taking the count below zero.
    if (pressCount > 0 && --pressCount > 0)
        return; // another finger still holds the knob

    pressSource.reset();
    stopTimer();
    pressed = false;
    endPress();
    juce::Slider::mouseUp (e);
}

void KelSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // While a press is under way only its own source may reset the knob; with none under way, any
    // source may.
    if (! canEdit() || (pressSource.has_value() && e.source != *pressSource))
        return;

    stopTimer();
    if (isTouchStyle())
        resetToMiddle();
    else
        juce::Slider::mouseDoubleClick (e);
}

void KelSlider::timerCallback()
{
    // Asked again because the parameter or the knob may have become locked during the wait. The
    // press ends either way.
    if (canEdit())
        resetToMiddle();

    pressed = false;
    endPress();
}

void KelSlider::resetToMiddle()
{
    // A range of -10 to 30 gives 10, which the parameter may then quantise.
    setParameterValue ((getMaximum() + getMinimum()) * 0.5);
}

void KelSlider::endPress()
{
    // Whatever the parameter's flags did since the press: a knob left
    // enlarged would cover its neighbours and stop following its parameter.
    if (! enlarged)
        return;

    stopTimer();
    // enlarged lets this run once per press: when the long press has already ended it, the later
    // release returns above and ends no second gesture.
    if (auto* p = numeric())
        p->endGesture();
    setBounds (getBounds().reduced (growth));
    enlarged = false;
}

//==============================================================================
void KelSlider::makeSectors()
{
    using juce::MathConstants;
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    const float x = (float) cx, y = (float) cy;
    constexpr float q = MathConstants<float>::pi / 4.0f;
    // paint() picks a sector by its Sector value, so this order has to match the enum. Right runs
    // from 45 to 135 degrees, bottom from 135 to 225.
    const std::pair<float, float> spans[] = {
        { q, 3 * q }, { -3 * q, -q }, { -q, q }, { 3 * q, 5 * q }
    }; // right, left, top, bottom

    for (size_t i = 0; i < sectors.size(); ++i)
    {
        const auto [from, to] = spans[i];
        auto& s = sectors[i];
        s.clear();
        // Each outline follows the inner circle forwards, steps out to the ellipse that touches
        // the knob's bounds, follows it backwards and steps in again, giving a closed ring
        // segment.
        s.addCentredArc (x, y, innerRadius, innerRadius, 0.0f, from, to, true);
        s.lineTo (onEllipse (x, y, x, y, to));
        s.addCentredArc (x, y, x, y, 0.0f, to, from, false);
        s.lineTo (onEllipse (x, y, innerRadius, innerRadius, from));
        s.closeSubPath();
    }
}

void KelSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);
    auto* p = binding.get();
    if (! isTouchStyle() || ! pressed || p == nullptr)
        return;

    const int w = getWidth(), h = getHeight();
    // Both are true while the axis is undecided, so all four sectors show in red; afterwards only
    // the chosen pair remains, in green.
    const bool across = dragAxis != vertical, upDown = dragAxis != horizontal;

    g.setColour (
        (dragAxis == undecided ? juce::Colour (255, 0, 0) : juce::Colour (0, 255, 0)).withAlpha (overlayAlpha));
    const auto drawSector = [&] (Sector s) {
        g.strokePath (sectors[(size_t) s], juce::PathStrokeType (sectorOutline));
        g.fillPath (sectors[(size_t) s]);
    };
    if (across)
    {
        drawSector (right);
        drawSector (left);
    }
    if (upDown)
    {
        drawSector (top);
        drawSector (bottom);
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (signHeight, juce::Font::bold));
    if (across)
    {
        g.drawText ("-", 15, h / 2 - 20, 60, 30, juce::Justification::centredLeft);
        g.drawText ("+", w - 75, h / 2 - 20, 60, 30, juce::Justification::centredRight);
    }
    if (upDown)
    {
        g.drawText (juce::String::fromUTF8 ("\xc2\xb5+"), w / 2 - 30, 15, 60, 30, juce::Justification::centred);
        g.drawText (juce::String::fromUTF8 ("\xc2\xb5-"), w / 2 - 30, h - 45, 60, 30, juce::Justification::centred);
    }

    const juce::Font font (valueTextHeight, juce::Font::bold);
    const auto text = p->getValueAsString();
    // Measured in the font it is drawn with, so that the black box fits behind the text.
    const int tw = font.getStringWidth (text);
    g.setFont (font);
    g.setColour (juce::Colours::black);
    g.fillRect ((w - tw) / 2, 0, tw, (int) valueTextHeight);
    g.setColour (juce::Colours::white);
    g.drawText (text, 0, 0, w, 30, juce::Justification::centredTop);
}
