// The sensor chanter's calibration panel in a harness over the real engine,
// its sensor control and a simulated device: layout, the graph as it is
// drawn, the repaint timer, calibration files and the upload, glissando.

#include "SensorPanelFixture.h"

#include "app/DataFolder.h"
#include "ui/midi/MorvinControlPanel.h"
#include "widgets/KelSlider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using Fixture = kel::test::SensorPanelFixture<MorvinControlPanel>;

const juce::Colour azure (0xfff0ffff);

struct CalibrationFixture : Fixture
{
    CalibrationFixture()
    {
        param<KelStringEnumParameter> ("SENSOR_SELECTION").setSelectedId (3, false);
        param<KelDoubleParameter> ("SENSOR_ON_THRESHOLD").setValue (600, false);
        param<KelDoubleParameter> ("SENSOR_OFF_THRESHOLD").setValue (300, false);
        deliver();
    }

    juce::Button& button (const char* name) { return dynamic_cast<juce::Button&> (named (name)); }

    /** The device streams this many readings of the selected sensor. */
    void stream (int count, int level, int second)
    {
        device.setReadings (device.getSelectedSensor(), level, second);
        for (int sent = 0; sent < count;)
        {
            for (int i = 0; i < 100 && sent < count; ++i, ++sent)
                device.tick();
            fixture->block();
        }
        deliver();
    }

    juce::Colour at (int x, int y) { return snapshot().getPixelAt (x, y); }
};

bool isBlue (juce::Colour c)
{
    return c.getBlue() > 150 && c.getRed() < 150 && c.getGreen() < 150;
}
// A one-unit stroke between two rows shades both by half.
bool isDark (juce::Colour c)
{
    return c.getBrightness() < 0.65f;
}
} // namespace

TEST (MorvinControlPanel, Controls)
{
    Fixture f;
    const struct
    {
        const char* name;
        int nth;
        juce::Rectangle<int> bounds;
    } rows[] = {
        { "new kel combo box", 0, { 112, 32, 136, 40 } },
        { "calibrateButton", 0, { 272, 32, 112, 40 } },
        { "saveButton", 0, { 24, 96, 112, 40 } },
        { "loadButton", 0, { 24, 144, 112, 40 } },
        { "dumpButton", 0, { 24, 192, 110, 40 } },
        { "onThresholdSlider", 0, { 384, 96, 48, 48 } },
        { "offThresholdSlider", 0, { 384, 144, 48, 48 } },
        { "slowButton", 0, { 200, 192, 112, 40 } },
        { "followMappingButton", 0, { 24, 312, 136, 40 } },
        { "followMappingButton", 1, { 880, 304, 80, 40 } },
        { "followMappingButton", 2, { 320, 264, 112, 40 } },
        { "glissandoThresholdSlider", 0, { 248, 288, 40, 40 } },
        { "glissandoThresholdSlider", 1, { 248, 328, 40, 40 } },
        { "sensorButton1", 0, { 341, 317, 28, 28 } },
        { "sensorPitchSlider8", 0, { 832, 360, 48, 24 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (f.named (r.name, r.nth).getBounds(), r.bounds) << r.name << r.nth;
    auto& on = dynamic_cast<KelSlider&> (f.named ("onThresholdSlider"));
    EXPECT_EQ (on.getRange(), juce::Range<double> (0, 1024));
    EXPECT_EQ (on.getSliderStyle(), juce::Slider::RotaryHorizontalDrag);
    EXPECT_EQ (MorvinControlPanel::levelY (0), 234);
    EXPECT_EQ (MorvinControlPanel::levelY (300), 173);
    EXPECT_EQ (MorvinControlPanel::levelY (512), 130);
    EXPECT_EQ (MorvinControlPanel::levelY (1024), 26);
}

TEST (MorvinControlPanel, TheGraphAsDrawn)
{
    CalibrationFixture f;
    // Off: a plain box.
    for (const auto& p : { juce::Point<int> (457, 27), juce::Point<int> (700, 112), juce::Point<int> (955, 233) })
        EXPECT_EQ (f.at (p.x, p.y), azure);

    kel::test::clickOn (f.named ("calibrateButton"));
    EXPECT_TRUE (f.panel->isTimerRunning());
    f.deliver();
    ASSERT_TRUE (f.button ("calibrateButton").getToggleState());
    EXPECT_EQ (f.device.getSelectedSensor(), 3);

    // The thresholds: closed green, open red, the warning orange 60 lower.
    EXPECT_EQ (f.at (700, MorvinControlPanel::levelY (600)), juce::Colour (0xff008000));
    EXPECT_EQ (f.at (700, MorvinControlPanel::levelY (300)), juce::Colour (0xffff0000));
    EXPECT_EQ (f.at (700, MorvinControlPanel::levelY (240)), juce::Colour (0xffffa500));
    EXPECT_EQ (f.at (700, 130), azure); // no curve yet

    // At normal speed the curves wait for five values.
    f.stream (4, 512, 200);
    EXPECT_EQ (f.control().getLevelHistory().size(), 4u);
    EXPECT_FALSE (isBlue (f.at (456, 130)));
    f.stream (1, 512, 200);
    EXPECT_TRUE (isBlue (f.at (456, 130))) << f.at (456, 130).toString();
    ASSERT_FALSE (f.control().getSecondHistory().empty());
    EXPECT_TRUE (isDark (f.at (457, MorvinControlPanel::levelY (f.control().getSecondHistory()[0]))))
        << f.at (457, 193).toString();

    // In slow display from the first value on.
    f.param<KelStringEnumParameter> ("SENSOR_SELECTION").setSelectedId (4, false);
    f.deliver();
    EXPECT_TRUE (f.control().getLevelHistory().empty()); // another finger empties the curve
    EXPECT_FALSE (isBlue (f.at (456, 130)));
    kel::test::clickOn (f.named ("slowButton"));
    f.stream (30, 512, 200); // 0.1 unit apart: 30 values make 3 units of curve
    EXPECT_TRUE (isBlue (f.at (457, 130)));

    // Long histories and levels off the scale stay inside the box.
    kel::test::clickOn (f.named ("slowButton"));
    f.stream (1500, 2000, 2000);
    for (const auto& p : { juce::Point<int> (962, 30), juce::Point<int> (600, 20), juce::Point<int> (458, 24) })
        EXPECT_FALSE (isBlue (f.at (p.x, p.y))) << p.toString();

    kel::test::clickOn (f.named ("calibrateButton"));
    EXPECT_FALSE (f.panel->isTimerRunning());
}

TEST (MorvinControlPanel, CalibrationFilesAndTheUpload)
{
    CalibrationFixture f;
    const auto data = DataFolder::get();
    for (int s = 1; s <= 10; ++s)
        f.control().loadConfiguration ({}); // nothing: a missing file changes nothing
    const struct
    {
        const char* typed;
        const char* written;
    } saves[] = { { "cal", "cal.MVN" }, { "low.mvn", "low.mvn" } };
    for (const auto& s : saves)
    {
        SCOPED_TRACE (s.typed);
        kel::test::ScriptedQuestionConfirmer confirmer (true);
        juce::String title;
        kel::test::DialogScript script ({ [&] (KelFileChooserDialogBox& d) { title = d.getContent().getName(); },
                                          kel::test::typeName (s.typed), kel::test::pressOk, kel::test::pressCancel });
        kel::test::clickOn (f.named ("saveButton"));
        EXPECT_EQ (title, "_Morvin_configuration_save"); // no dictionary entry: shown as written
        EXPECT_TRUE (data.getChildFile (s.written).loadFileAsString().contains ("CONFIGURATION_CHANTER"));
    }

    // A calibration of its own, loaded: nothing goes to the device.
    auto xml = data.getChildFile ("cal.MVN").loadFileAsString();
    for (int id = 0; id < 10; ++id)
        xml = xml.replace ("id=\"" + juce::String (id) + "\"", "id=\"" + juce::String (id) + "\" marker", false);
    juce::String text = "<CONFIGURATION_CHANTER><CALIBRAGE>";
    for (int id = 0; id < 10; ++id)
        text << "<SENSEUR id=\"" << id << "\" on=\"" << 500 + id << "\" off=\"" << 200 + id << "\"/>";
    text << "</CALIBRAGE></CONFIGURATION_CHANTER>";
    data.getChildFile ("mine.MVN").replaceWithText (text);
    data.getChildFile ("mine.txt").replaceWithText (text.replace ("500", "900"));

    const auto sent = f.device.getReceived().size();
    for (const char* name : { "mine.txt", "mine.MVN" })
    {
        kel::test::DialogScript script ({ kel::test::typeName (name), kel::test::pressOk, kel::test::pressCancel });
        kel::test::clickOn (f.named ("loadButton"));
    }
    f.deliver();
    EXPECT_EQ (f.device.getReceived().size(), sent);
    EXPECT_EQ (f.control().getOnThreshold (1), 500);
    EXPECT_EQ (f.control().getOffThreshold (10), 209);

    // UPLOAD sends every threshold and ends on the selected sensor.
    kel::test::clickOn (f.named ("dumpButton"));
    f.deliver();
    for (int s = 1; s <= 10; ++s)
    {
        EXPECT_EQ (f.device.getOnThreshold (s), 499 + s) << s;
        EXPECT_EQ (f.device.getOffThreshold (s), 199 + s) << s;
    }
    EXPECT_EQ (f.device.getSelectedSensor(), 3);
}

TEST (MorvinControlPanel, GlissandoSettingsAct)
{
    Fixture f;
    auto& glissando = f.param<KelBoolParameter> ("MIDI_GLISSANDO");
    const bool before = glissando.getValue();
    kel::test::clickOn (f.named ("followMappingButton", 2));
    EXPECT_NE (glissando.getValue(), before);

    auto& delay = dynamic_cast<KelSlider&> (f.named ("glissandoThresholdSlider", 0));
    delay.setValue (250, juce::sendNotificationSync);
    f.deliver();
    EXPECT_EQ (f.param<KelDoubleParameter> ("SENSOR_GLISSANDO_THRESHOLD").getValue(), 250);
    EXPECT_EQ (f.device.getGlissandoDelay(), 250);

    auto& rate = dynamic_cast<KelSlider&> (f.named ("glissandoThresholdSlider", 1));
    rate.setValue (-2.5, juce::sendNotificationSync);
    EXPECT_EQ (f.param<KelDoubleParameter> ("GLISSANDO_RATE").getValue(), -2.5);
}

TEST (MorvinControlPanel, RepaintsWhileTheDeviceStreamsOnTheAudioThread)
{
    // Run under ThreadSanitizer: the graph reads only the histories' copy
    // that the message thread publishes, never what the block writes.
    CalibrationFixture f;
    kel::test::clickOn (f.named ("calibrateButton"));
    f.deliver();
    f.device.setReadings (3, 600, 250);

    std::atomic<bool> done { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, kel::test::EngineFixture::blockSize);
        while (! done)
        {
            for (int i = 0; i < 20; ++i)
                f.device.tick();
            buffer.clear();
            f.fixture->engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, buffer.getNumSamples()));
            ++blocks;
        }
    });
    for (int round = 0; round < 30 || blocks < 100; ++round)
    {
        MessageThreadPoller::pollNow();
        f.snapshot(); // a paint of the graph, as the 100 ms repaint does
        kel::test::pumpQueued();
    }
    done = true;
    audio.join();
    MessageThreadPoller::pollNow();
    EXPECT_FALSE (f.control().getLevelHistory().empty());
    EXPECT_GE (blocks.load(), 100);
}

TEST (MorvinControlPanel, TheRepaintTimerRepaintsOnlyTheGraph)
{
    CalibrationFixture f;
    struct Counting : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } outside, inside;
    outside.setBounds (150, 40, 20, 20);
    inside.setBounds (MorvinControlPanel::graphBox.getCentreX(), MorvinControlPanel::graphBox.getCentreY(), 10, 10);
    f.panel->addAndMakeVisible (outside);
    f.panel->addAndMakeVisible (inside);
    // Their first paint can come late on a loaded machine: wait for it.
    ASSERT_TRUE (kel::test::pumpUntil ([&] { return outside.paints > 0 && inside.paints > 0; }, 20000));
    // Whatever the showing left marked is painted now, not in a later pass.
    auto* peer = f.panel->getPeer();
    ASSERT_NE (peer, nullptr);
    kel::test::settle();
    peer->performAnyPendingRepaintsNow();
    const int outsideBefore = outside.paints, insideBefore = inside.paints;
    // No message runs between the two flushes, so only the ticks' own marks
    // are painted.
    for (int i = 0; i < 3; ++i)
        f.panel->timerCallback();
    peer->performAnyPendingRepaintsNow();
    EXPECT_GT (inside.paints, insideBefore);
    EXPECT_EQ (outside.paints, outsideBefore);
    f.panel->removeChildComponent (&outside);
    f.panel->removeChildComponent (&inside);
}
