// Pictures of the MIDI page's tabs, the first-run MIDI chanter overlay and
// the sensor panels while a simulated chanter plays, written beside the
// tests to be looked at.

#include "SensorPanelFixture.h"
#include "support/PictureChecks.h"

#include "ui/midi/FingeringControlPanel.h"
#include "ui/midi/MorvinControlPanel.h"

#include <gtest/gtest.h>

namespace
{
/** Writes the picture beside the tests and checks what a fault would spoil:
    it is read back whole, of the size shown, and drawn (a blank or failed
    picture holds a colour or two). */
juce::Image write (const juce::Image& image, const juce::String& name)
{
    const auto back = kel::test::writeBesideTheTests (image, name);
    EXPECT_EQ (back.getBounds(), image.getBounds()) << name;
    EXPECT_GT (kel::test::coloursIn (image), 16) << name;
    return image;
}

/** Pictures that differ in more than a few pixels: another view, or
    something new drawn in it. */
constexpr int aChange = 200;
} // namespace

TEST (MidiScreenshots, TheMidiPageAndTheOverlay)
{
    using kel::test::differingPixels;
    kel::test::MidiPageFixture f;
    f.showTab (0);
    const auto parameters = write (f.snapshot(), "midi-parameters.png");
    EXPECT_EQ (parameters.getBounds(), f.frame().getLocalBounds());
    f.showTab (1);
    const auto chanter = write (f.snapshot(), "midi-chanter.png");
    EXPECT_GT (differingPixels (chanter, parameters), aChange);
    f.showTab (2);
    kel::test::clickOn (*f.tab<juce::Component> (2).getChildComponent (1)); // Activate
    const auto quietConsole = f.snapshot();
    EXPECT_GT (differingPixels (quietConsole, chanter), aChange);
    f.play ({ juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), juce::MidiMessage::controllerEvent (1, 7, 90),
              juce::MidiMessage::programChange (1, 3), juce::MidiMessage::pitchWheel (1, 9000),
              juce::MidiMessage::noteOff (1, 70, (juce::uint8) 0) });
    const auto console = write (f.snapshot(), "midi-console.png");
    EXPECT_GT (differingPixels (console, quietConsole), aChange) << "the messages played do not show";
    f.frame().showChanterInitPanel();
    ASSERT_TRUE (kel::test::pumpQueued());
    const auto overlay = write (f.snapshot(), "first-run-midi-chanter.png");
    EXPECT_GT (differingPixels (overlay, console), aChange);
}

TEST (MidiScreenshots, TheSensorPanelsWhileTheChanterPlays)
{
    using kel::test::differingPixels;
    {
        kel::test::SensorPanelFixture<FingeringControlPanel> f;
        f.loadMappings();
        const auto unplayed = f.snapshot();
        f.device.sendFingering (0xff);
        f.deliver();
        f.device.sendFingering (0x3f);
        f.device.sendCoverage (6, 80);
        f.deliver();
        const auto played = write (f.snapshot(), "sensor-fingering.png");
        EXPECT_EQ (played.getBounds(), f.panel->getLocalBounds());
        EXPECT_GT (differingPixels (played, unplayed), 0) << "the fingering played does not show";
    }
    {
        kel::test::SensorPanelFixture<MorvinControlPanel> f;
        f.param<KelStringEnumParameter> ("SENSOR_SELECTION").setSelectedId (2, false);
        f.param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD").setValue (700, false);
        f.param<KelDoubleParameter> ("SENSOR_OFF_THRESHOLD").setValue (380, false);
        kel::test::clickOn (kel::test::named (f.panel->getControls(), "calibrateButton"));
        f.deliver();
        f.device.sendFingering (0x7f);
        f.deliver();
        const auto beforeReadings = f.snapshot();
        for (int i = 0; i < 900; ++i)
        {
            const double phase = i * 0.02;
            f.device.setReadings (2, 520 + (int) (330 * std::sin (phase)), 300 + (int) (120 * std::sin (phase * 1.7)));
            f.device.tick();
            if (i % 50 == 49)
                f.fixture->block();
        }
        f.device.sendCoverage (2, 100);
        f.deliver();
        f.panel->repaint();
        ASSERT_TRUE (kel::test::pumpQueued());
        const auto calibrating = write (f.snapshot(), "sensor-calibration.png");
        EXPECT_EQ (calibrating.getBounds(), f.panel->getLocalBounds());
        EXPECT_GT (differingPixels (calibrating, beforeReadings), aChange) << "the readings do not show";
    }
}
