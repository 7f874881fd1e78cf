// Pictures of the MIDI page's tabs, the first-run MIDI chanter overlay and
// the sensor panels while a simulated chanter plays, written beside the
// tests to be looked at.

#include "SensorPanelFixture.h"

#include "ui/midi/FingeringControlPanel.h"
#include "ui/midi/MorvinControlPanel.h"

#include <gtest/gtest.h>

namespace
{
void write (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out)) << name;
}
} // namespace

TEST (MidiScreenshots, TheMidiPageAndTheOverlay)
{
    kel::test::MidiPageFixture f;
    f.showTab (0);
    write (f.snapshot(), "midi-parameters.png");
    f.showTab (1);
    write (f.snapshot(), "midi-chanter.png");
    f.showTab (2);
    kel::test::clickOn (*f.tab<juce::Component> (2).getChildComponent (1)); // Activate
    f.play ({ juce::MidiMessage::noteOn (1, 70, (juce::uint8) 100), juce::MidiMessage::controllerEvent (1, 7, 90),
              juce::MidiMessage::programChange (1, 3), juce::MidiMessage::pitchWheel (1, 9000),
              juce::MidiMessage::noteOff (1, 70, (juce::uint8) 0) });
    write (f.snapshot(), "midi-console.png");
    f.frame().showChanterInitPanel();
    kel::test::pumpFor (20);
    write (f.snapshot(), "first-run-midi-chanter.png");
}

TEST (MidiScreenshots, TheSensorPanelsWhileTheChanterPlays)
{
    {
        kel::test::SensorPanelFixture<FingeringControlPanel> f;
        f.loadMappings();
        f.device.sendFingering (0xff);
        f.deliver();
        f.device.sendFingering (0x3f);
        f.device.sendCoverage (6, 80);
        f.deliver();
        write (f.snapshot(), "sensor-fingering.png");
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
        kel::test::pumpFor (30);
        write (f.snapshot(), "sensor-calibration.png");
    }
}
