// The rotary knob: how a press grows it and ends, how the first units of a
// drag choose coarse or fine, resets to the middle, a second finger, how it
// follows its parameter, its overlay, and that a sweep saves once.

#include "widgets/KelSlider.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/MessageThreadPoller.h"
#include "app/SettingsSaver.h"
#include "support/EngineFixture.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/KelTextButton.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

using kel::test::EngineFixture;

namespace
{
// Exercises the knob by handing it mouse events directly and reading back its bounds, its value
// and its parameter. A Finger keeps its positions on the page and converts them for the knob at
// each event, so a drag stays true while the knob changes size. KnobFixture binds the knob to an
// engine or a common parameter, and SettingsFixture to a setting that is saved in a file.
// Parameter changes reach the knob through messages, which the tests deliver with
// dispatchPendingMessages or settle. A hold is ended by calling timerCallback, and a save is
// brought on by pollNow or by quitting, so no test waits for a timer.
const juce::Rectangle<int> restBounds { 100, 100, 60, 60 };
// The resting bounds moved out by 50 on each side: 100 - 50 = 50 and 60 + 100 = 160.
const juce::Rectangle<int> pressedBounds { 50, 50, 160, 160 };
const juce::Point<float> centre { 130.0f, 130.0f }; // the knob's centre, on its page

/** The knob's mouse events from one source, placed on the knob's page and
    given to the overrides in the knob's coordinates of the moment, as JUCE
    does while the knob grows and shrinks under the pointer. */
class Finger
{
public:
    Finger (KelSlider& k, juce::MouseInputSource s) : knob (k), source (s) {}

    void press (juce::Point<float> at = centre)
    {
        // Both are set before the event is built, since event reads downAt for the pressed
        // position and for the drag flag.
        downAt = last = at;
        knob.mouseDown (event (at));
    }
    // The distance counts from the press, not from the last move: moveBy (11, 0) followed by
    // moveBy (41, 0) ends 41 units from the press.
    void moveBy (float dx, float dy)
    {
        last = downAt + juce::Point<float> (dx, dy);
        knob.mouseDrag (event (last));
    }
    void release() { knob.mouseUp (event (last)); }
    void doubleClick() { knob.mouseDoubleClick (event (last, 2)); }

private:
    // Converts the current and the pressed point with the knob's bounds of this moment. The centre
    // is (30, 30) in the resting knob and (80, 80) in the grown one. If the pressed point kept its
    // old conversion, the growth alone would look like a drag of 50 units each way.
    juce::MouseEvent event (juce::Point<float> onPage, int clicks = 1) const
    {
        const auto* page = knob.getParentComponent();
        const auto now = juce::Time::getCurrentTime();
        return { source,
                 knob.getLocalPoint (page, onPage),
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure,
                 juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation,
                 juce::MouseInputSource::defaultTiltX,
                 juce::MouseInputSource::defaultTiltY,
                 &knob,
                 &knob,
                 now,
                 knob.getLocalPoint (page, downAt),
                 now,
                 clicks,
                 onPage != downAt };
    }

    KelSlider& knob;
    juce::MouseInputSource source;
    juce::Point<float> downAt, last;
};

juce::MouseInputSource mainSource()
{
    return juce::Desktop::getInstance().getMainMouseSource();
}

/** A second pointer. X11 gives one; JUCE makes a pen source the first time
    a window receives a pen event. */
juce::MouseInputSource secondSource()
{
    auto& desktop = juce::Desktop::getInstance();
    // A source stays with the desktop once it is made, so the pen event is needed only if no
    // earlier call has made one.
    if (desktop.getNumMouseSources() < 2)
    {
        juce::Component window;
        window.setBounds (0, 0, 20, 20);
        // The pen event is handed to the window's peer, which exists only once the window is on
        // the desktop.
        window.addToDesktop (0);
        window.getPeer()->handleMouseEvent (
            juce::MouseInputSource::InputSourceType::pen, { 5.0f, 5.0f }, {}, juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }
    return *desktop.getMouseSource (1);
}

struct KnobFixture : EngineFixture
{
    KnobFixture() : EngineFixture (false)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
        page.setBounds (0, 0, 400, 400);
        page.addAndMakeVisible (knob);
        knob.setBounds (restBounds);
    }
    ~KnobFixture() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    /** Binds the knob to a number of the engine's registry, or an
        application-wide one, after giving it a display value. */
    KelDoubleParameter& bind (const char* name, double displayValue)
    {
        auto* p = dynamic_cast<KelDoubleParameter*> (engine->getParameterManager()->findParameter (name));
        KelParameterManager* manager = engine->getParameterManager();
        if (p == nullptr)
        {
            p = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter (name));
            manager = nullptr;
        }
        if (p == nullptr)
            throw std::runtime_error (name);
        p->setMmiValue (displayValue, true);
        knob.setParameterName (name, manager);
        return *p;
    }

    juce::Component page;
    KelSlider knob { "plain" };
    // Holds a reference to the knob, so it has to be declared after it.
    Finger finger { knob, mainSource() };
};
} // namespace

TEST (KelSlider, APressGrowsItBy50OnEverySideAndItsEndRestoresItExactly)
{
    // Release and time-out end a press whatever became of the editable flag
    // meanwhile; only the reset needs it.
    const struct
    {
        bool byTimeOut, editableLost;
        double value;
    } cases[] = {
        { false, false, 20 },
        { true, false, 50 },
        { false, true, 20 },
        { true, true, 20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.byTimeOut ? "time-out" : "release") + (c.editableLost ? ", editable lost" : ""));
        KnobFixture f;
        auto& cpu = f.bind ("CPU", 20);

        f.finger.press();
        EXPECT_EQ (f.knob.getBounds(), pressedBounds);
        EXPECT_TRUE (f.knob.isPressed());
        EXPECT_TRUE (cpu.isInGesture());
        if (c.editableLost)
        {
            cpu.setEditable (false);
            // Delivers the change to the knob now, while the press is still going on.
            cpu.dispatchPendingMessages();
        }

        if (c.byTimeOut)
            f.knob.timerCallback();
        else
            f.finger.release();
        EXPECT_EQ (f.knob.getBounds(), restBounds);
        EXPECT_FALSE (f.knob.isPressed());
        EXPECT_FALSE (f.knob.isEnlarged());
        EXPECT_FALSE (cpu.isInGesture());
        EXPECT_DOUBLE_EQ (cpu.getMmiValue(), c.value);

        // It follows its parameter again, and the finger's release changes nothing.
        cpu.setValue (40, true);
        cpu.dispatchPendingMessages();
        EXPECT_DOUBLE_EQ (f.knob.getValue(), 40.0);
        if (c.byTimeOut)
            f.finger.release();
        EXPECT_EQ (f.knob.getBounds(), restBounds);
    }
}

TEST (KelSlider, TheFirstElevenUnitsChooseTheAxisATieIsVertical)
{
    // The axis is fixed once the straight distance from the press reaches 11, and the larger of
    // the two parts decides it. (7, 7) is 9.9 away and stays undecided, (8, 8) is 11.3 away and,
    // as a tie, vertical, and (10, 5) is 11.2 away and horizontal although neither part reaches
    // 11.
    const struct
    {
        float dx, dy;
        KelSlider::DragAxis axis;
    } cases[] = {
        { 10, 0, KelSlider::undecided },  { 0, -10, KelSlider::undecided }, { 7, 7, KelSlider::undecided }, // 9.9
        { -7, -7, KelSlider::undecided }, { 11, 0, KelSlider::horizontal }, { -11, 0, KelSlider::horizontal },
        { 0, 11, KelSlider::vertical },   { 0, -11, KelSlider::vertical },  { 8, 8, KelSlider::vertical }, // a tie
        { -8, 8, KelSlider::vertical },   { 10, 5, KelSlider::horizontal }, { 5, -10, KelSlider::vertical },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        KnobFixture f;
        auto& cpu = f.bind ("CPU", 50);
        f.finger.press();
        f.finger.moveBy (c.dx, c.dy);
        EXPECT_EQ (f.knob.getDragAxis(), c.axis);
        EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 50.0); // measured from where the axis was fixed
        f.finger.release();
    }
}

TEST (KelSlider, CoarseIsTheRangePer150UnitsFineDividesByTheMicroFactor)
{
    // The change is range * units / 150, divided by the micro factor when the drag is vertical.
    // MIDI_KEYBOARD_DETUNE spans 72, so 25 units across give 72 * 25 / 150 = 12 and 25 units up
    // give 12 / 2 = 6. VOLUME spans 60, so 50 units up give 20 / 10 = 2, from -30 to -28.
    const struct
    {
        const char* name; // micro factor, range shown
        double start;
        bool across;
        float units; // beyond the 11 that fix the axis; up or right is positive
        double expected;
    } cases[] = {
        { "CPU", 50, true, 30, 70 }, // 1, 0 to 100
        { "CPU", 50, false, 30, 70 },
        { "CPU", 50, false, -30, 30 },
        { "MIDI_KEYBOARD_DETUNE", 0, true, 25, 12 }, // 2, -36 to 36
        { "MIDI_KEYBOARD_DETUNE", 0, false, 25, 6 },
        { "MIDI_KEYBOARD_DETUNE", 0, false, -50, -12 },
        { "HUMANIZE_RATE", 50, true, -15, 40 }, // 10, 0 to 100
        { "HUMANIZE_RATE", 50, false, 15, 51 },
        { "HUMANIZE_RATE", 50, false, 150, 60 }, // a tenth of the range
        { "HUMANIZE_RATE", 50, false, -150, 40 },
        { "VOLUME", -30, true, 25, -20 }, // 10, -60 dB to 0 dB
        { "VOLUME", -30, false, 50, -28 },
        { "VOLUME", -30, false, -25, -31 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.across ? " across " : " up ") + juce::String (c.units));
        KnobFixture f;
        auto& p = f.bind (c.name, c.start);
        // The deciding move goes the same way as the rest of the drag. The value is measured from
        // where the axis was fixed, so an anchor on the other side of the press would add 22
        // units.
        const double sign = c.units < 0 ? -1.0 : 1.0;
        const float decide = (float) (sign * KelSlider::axisDistance);

        f.finger.press();
        if (c.across)
            f.finger.moveBy (decide, 0);
        else
            f.finger.moveBy (0, -decide);
        ASSERT_EQ (f.knob.getDragAxis(), c.across ? KelSlider::horizontal : KelSlider::vertical);
        if (c.across)
            f.finger.moveBy (decide + c.units, 0);
        else
            f.finger.moveBy (0, -(decide + c.units));

        // Leaves room for a display value that does not come back exactly from the parameter's own
        // scale.
        EXPECT_NEAR (p.getMmiValue(), c.expected, 0.01);
        EXPECT_NEAR (f.knob.getValue(), c.expected, 0.01); // the knob shows what the parameter took
        f.finger.release();
    }
}

TEST (KelSlider, ClampsAtTheEndsAndMeasuresFromTheAnchor)
{
    KnobFixture f;
    auto& cpu = f.bind ("CPU", 90);
    f.finger.press();
    f.finger.moveBy (11, 0);
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 90.0);
    f.finger.moveBy (12, 0); // 1 unit past the anchor: 100 / 150, quantised
    // 90 + 100 / 150 is 90.67, which the step of 1 rounds to 91.
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 91.0);
    f.finger.moveBy (11 + 150, 0);
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 100.0);
    f.finger.moveBy (11 - 300, 0);
    // 300 units to the left of the anchor ask for 90 - 200 = -110, which stops at 0.
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 0.0);
    f.finger.moveBy (11, 0); // back at the anchor: the value of the press
    // The excess at either end is not carried along. If moves were added to the current value,
    // coming back from the clamped 0 would not give 90.
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 90.0);
    f.finger.release();
}

TEST (KelSlider, HoldingStillOrADoubleClickSetsTheMiddle)
{
    // The middle is that of the range: 0 for -36 to 36 and 50 for 0 to 100. A hold and a double
    // click must lead to the same value.
    const struct
    {
        const char* name;
        double start, middle;
        bool doubleClick;
    } cases[] = {
        { "MIDI_KEYBOARD_DETUNE", 12, 0, false },
        { "CPU", 20, 50, false },
        { "MIDI_KEYBOARD_DETUNE", -30, 0, true },
        { "CPU", 20, 50, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.doubleClick ? " double click" : " held"));
        KnobFixture f;
        auto& p = f.bind (c.name, c.start);
        f.finger.press();
        if (c.doubleClick)
        {
            f.finger.release();
            f.finger.doubleClick();
        }
        else
        {
            f.knob.timerCallback(); // the button is still down
            EXPECT_EQ (f.knob.getBounds(), restBounds);
            // The time-out has ended the gesture as well, before the button comes up.
            EXPECT_FALSE (p.isInGesture());
        }
        EXPECT_DOUBLE_EQ (p.getMmiValue(), c.middle);
        EXPECT_DOUBLE_EQ (f.knob.getValue(), c.middle);
        if (! c.doubleClick)
            f.finger.release();
        EXPECT_EQ (f.knob.getBounds(), restBounds);
    }
}

TEST (KelSlider, AKnobThatIsNotEditableNeitherGrowsNorMovesNorResets)
{
    KnobFixture f;
    auto& cpu = f.bind ("CPU", 20);
    cpu.setEditable (false);
    cpu.dispatchPendingMessages();

    f.finger.press();
    EXPECT_EQ (f.knob.getBounds(), restBounds);
    EXPECT_FALSE (f.knob.isPressed());
    EXPECT_FALSE (cpu.isInGesture());
    // Both moves are well beyond the 11 units that would fix an axis, one across and one up, so a
    // press that had been accepted would show in the value.
    f.finger.moveBy (60, 0);
    f.finger.moveBy (0, -60);
    f.finger.release();
    f.finger.doubleClick();
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 20.0);
    EXPECT_EQ (f.knob.getBounds(), restBounds);
}

TEST (KelSlider, ASecondFingerIsIgnoredAndItsReleaseDoesNotEndTheFirstPress)
{
    KnobFixture f;
    auto& cpu = f.bind ("CPU", 50);
    Finger second (f.knob, secondSource());

    f.finger.press();
    // This point is outside the resting knob but inside the grown one, which covers 50 to 210 on
    // the page.
    second.press ({ 60.0f, 60.0f });
    EXPECT_EQ (f.knob.getBounds(), pressedBounds); // not grown twice
    // 40 units up would fix the vertical axis and move the value if they counted, so the undecided
    // axis below shows that the drag was ignored.
    second.moveBy (0, -40);
    second.doubleClick();
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 50.0);
    EXPECT_EQ (f.knob.getDragAxis(), KelSlider::undecided);

    second.release();
    EXPECT_TRUE (f.knob.isPressed());
    EXPECT_EQ (f.knob.getBounds(), pressedBounds);
    // The gesture belongs to the first press and has to stay open until that finger lets go.
    EXPECT_TRUE (cpu.isInGesture());

    f.finger.moveBy (11, 0); // the first finger still drives
    f.finger.moveBy (11 + 30, 0);
    // 30 units past the anchor add 100 * 30 / 150 = 20 to the 50 of the press, so the second
    // finger has not moved the anchor either.
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 70.0);
    f.finger.release();
    EXPECT_EQ (f.knob.getBounds(), restBounds);
    EXPECT_FALSE (cpu.isInGesture());
}

TEST (KelSlider, OneMessageBringingVisibilityRangeAndEditabilityAppliesThemAll)
{
    KnobFixture f;
    auto& detune = f.bind ("MIDI_KEYBOARD_DETUNE", 0);

    // At rest, a new range alone is taken at once.
    detune.setRange (-12, 12, 1);
    // Only the range has changed here, so the message is asked for explicitly.
    detune.broadcastChange();
    detune.dispatchPendingMessages();
    EXPECT_DOUBLE_EQ (f.knob.getMinimum(), -12.0);
    EXPECT_DOUBLE_EQ (f.knob.getMaximum(), 12.0);

    // Range, a value outside the old range, useless and not editable: one message.
    detune.setRange (-48, 48, 2);
    // 40 is outside -12 to 12. The knob has to take the new range before the value, or its slider
    // would clip 40 to the old maximum of 12.
    detune.setValue (40, true);
    detune.setUseless (true);
    detune.setEditable (false);
    detune.dispatchPendingMessages();
    EXPECT_DOUBLE_EQ (f.knob.getMinimum(), -48.0);
    EXPECT_DOUBLE_EQ (f.knob.getMaximum(), 48.0);
    EXPECT_DOUBLE_EQ (f.knob.getInterval(), 2.0);
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 40.0);
    EXPECT_FALSE (f.knob.isVisible());
    f.finger.press();
    // The editable flag came in the same message as the hiding and must have been applied too, so
    // a press given to the hidden knob does nothing.
    EXPECT_FALSE (f.knob.isEnlarged());
    f.finger.release();

    kel::test::settle(); // the knob's own value messages write nothing back
    EXPECT_DOUBLE_EQ (detune.getValue(), 40.0);
}

TEST (KelSlider, WhilePressedItDoesNotFollowItsParameter)
{
    KnobFixture f;
    auto& cpu = f.bind ("CPU", 20);
    f.finger.press();
    cpu.setValue (80, true);
    cpu.dispatchPendingMessages();
    // The parameter already holds 80, but the knob keeps the value of the press, so an outside
    // change does not move it under the finger.
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 20.0);
    f.finger.release();

    cpu.setValue (70, true);
    cpu.dispatchPendingMessages();
    EXPECT_DOUBLE_EQ (f.knob.getValue(), 70.0);
}

TEST (KelSlider, TheOverlayIsRedUntilTheAxisIsChosenThenGreenWithTheValueOnTop)
{
    KnobFixture f;
    auto& cpu = f.bind ("CPU", 20);

    // Points inside each sector, away from the signs and the value text.
    const juce::Point<int> inRight { 130, 105 }, inLeft { 30, 105 }, inTop { 40, 25 }, inBottom { 40, 135 };
    // Red minus green: clearly positive for a red sector, clearly negative for a green one and
    // near 0 for grey, black or white.
    const auto tint = [&] (const juce::Image& image, juce::Point<int> at) {
        const auto c = image.getPixelAt (at.x, at.y);
        return (int) c.getRed() - (int) c.getGreen();
    };

    f.finger.press();
    const auto undecided = f.knob.createComponentSnapshot (f.knob.getLocalBounds());
    ASSERT_EQ (undecided.getWidth(), 160);
    for (auto at : { inRight, inLeft, inTop, inBottom })
        EXPECT_GT (tint (undecided, at), 80) << at.toString();

    // The value text: white on a black strip as wide as the text, at the top.
    const juce::Font font (20.0f, juce::Font::bold);
    const int tw = font.getStringWidth (cpu.getValueAsString());
    int white = 0;
    for (int x = (160 - tw) / 2 + 1; x < (160 + tw) / 2 - 1; ++x)
    {
        // The top pixel row lies above the glyphs, so it shows the bare strip.
        EXPECT_EQ (undecided.getPixelAt (x, 0).getBrightness(), 0.0f) << x;
        for (int y = 0; y < 20; ++y)
            white += undecided.getPixelAt (x, y).getBrightness() > 0.9f ? 1 : 0;
    }
    EXPECT_GT (white, 10);

    f.finger.moveBy (11, 0);
    const auto across = f.knob.createComponentSnapshot (f.knob.getLocalBounds());
    for (auto at : { inRight, inLeft })
        EXPECT_LT (tint (across, at), -80) << at.toString();
    for (auto at : { inTop, inBottom })
        EXPECT_LT (std::abs (tint (across, at)), 30) << at.toString();

    f.finger.release();
    const auto rest = f.knob.createComponentSnapshot (f.knob.getLocalBounds());
    ASSERT_EQ (rest.getWidth(), 60);
    for (int y = 0; y < rest.getHeight(); ++y)
        for (int x = 0; x < rest.getWidth(); ++x)
            ASSERT_LT (std::abs (tint (rest, { x, y })), 40) << x << ", " << y;
}

TEST (KelSlider, IncDecKnobsUseThePlusAndMinusTextButtons)
{
    KnobFixture f;
    auto& cpu = f.bind ("CPU", 20);
    // Changing the style makes the slider build its two buttons through the look and feel, which
    // is where the KelTextButton children come from.
    f.knob.setSliderStyle (juce::Slider::IncDecButtons);
    f.knob.setBounds (restBounds.withWidth (120));

    KelTextButton* plus = nullptr;
    juce::StringArray names;
    for (auto* child : f.knob.getChildren())
        if (auto* button = dynamic_cast<KelTextButton*> (child))
        {
            names.add (button->getButtonText());
            if (button->getName() == "+")
                plus = button;
        }
    // Sorted so that the check does not depend on the order in which the slider adds its children.
    names.sort (false);
    EXPECT_EQ (names, (juce::StringArray { "+", "-" }));
    ASSERT_NE (plus, nullptr);

    plus->triggerClick();
    // triggerClick only posts the click, so the value changes once the message loop has run.
    kel::test::settle();
    EXPECT_DOUBLE_EQ (cpu.getMmiValue(), 21.0);

    // A press on such a knob does not grow it.
    f.finger.press();
    EXPECT_FALSE (f.knob.isEnlarged());
    f.finger.release();
}

//==============================================================================
namespace
{
// The order of the members matters. The services start once the folder exists, hints is looked up
// once the services run, and the finger refers to the knob. Destruction goes the other way round,
// so the knob leaves before the services that hold its parameter. The optional and the unique
// pointer let quit end both early.
struct SettingsFixture
{
    SettingsFixture()
    {
        page.setBounds (0, 0, 400, 400);
        page.addAndMakeVisible (*knob);
        knob->setBounds (restBounds);
        hints->setValue (100, true);
        knob->setParameterName ("HINT_NUMBER", nullptr);
    }

    /** Quits: the knob goes with its page, then the services. */
    void quit()
    {
        knob.reset();
        services.reset();
    }

    // Reads the saved file and not the live parameter. It gives -1 when the file does not parse or
    // lacks the attribute.
    double hintInFile() const
    {
        auto root = juce::parseXML (kel::test::readTextFile (KelParameterManager::getConfigFile()));
        return root != nullptr ? root->getDoubleAttribute ("hint_number", -1) : -1;
    }

    kel::test::TempDataFolder folder;
    std::optional<kel::test::ScopedServices> services { std::in_place };
    KelDoubleParameter* hints =
        dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"));
    juce::Component page;
    std::unique_ptr<KelSlider> knob = std::make_unique<KelSlider> ("plain");
    Finger finger { *knob, mainSource() };
};
} // namespace

TEST (KelSlider, ASweepOfAConfigurationSettingWritesTheFileOnceAtTheNextTick)
{
    SettingsFixture f;
    auto* saver = KelParameterManager::getConfigSaver();
    ASSERT_NE (saver, nullptr);
    // Writes out what the fixture's own setup left to save, so the count taken next is a clean
    // start.
    MessageThreadPoller::pollNow();
    const int writesBefore = saver->getNumWrites();

    // 1000 steps per 150 units: 0.15 units a step.
    constexpr int steps = 600;
    std::set<double> seen;
    f.finger.press();
    f.finger.moveBy (11, 0);
    for (int i = 1; i <= steps; ++i)
    {
        // Worked out from i each time instead of adding 0.15 repeatedly, so rounding errors do not
        // build up over the sweep.
        f.finger.moveBy (11.0f + 0.15f * (float) i, 0);
        seen.insert (f.hints->getValue());
    }
    f.finger.release();
    // As many different values as moves: each move changed the setting by a step of its own, and
    // still none of them wrote the file.
    EXPECT_EQ ((int) seen.size(), steps);
    EXPECT_DOUBLE_EQ (f.hints->getValue(), 100.0 + steps);
    EXPECT_EQ (saver->getNumWrites(), writesBefore);
    EXPECT_TRUE (saver->isSavePending());

    MessageThreadPoller::pollNow();
    EXPECT_EQ (saver->getNumWrites(), writesBefore + 1);
    EXPECT_DOUBLE_EQ (f.hintInFile(), 100.0 + steps);
    MessageThreadPoller::pollNow();
    // A tick with nothing new to save leaves the file alone.
    EXPECT_EQ (saver->getNumWrites(), writesBefore + 1);
}

TEST (KelSlider, ASettingChangedJustBeforeQuitIsInTheFileAfterQuit)
{
    SettingsFixture f;
    f.finger.press();
    f.finger.moveBy (11, 0);
    // 3 units at 0.15 a step are 20 steps, from 100 to 120.
    f.finger.moveBy (11 + 3, 0); // 20 steps
    f.finger.release();
    EXPECT_DOUBLE_EQ (f.hints->getValue(), 120.0);

    // No pollNow comes before this, so the test does not bring on a save itself and leaves it to
    // the shutdown of the services.
    f.quit();
    EXPECT_DOUBLE_EQ (f.hintInFile(), 120.0);
}
