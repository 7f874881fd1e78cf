#pragma once

#include "MidiPageFixture.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "input/MorvinControl.h"
#include "input/MorvinMapping.h"
#include "support/MorvinSimulator.h"
#include "ui/midi/FingeringUpload.h"
#include "widgets/KelLookAndFeel.h"
#include "widgets/ShownWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace kel::test
{
/** A sensor panel in a window of its own over the real engine, its sensor
    control talking to a simulated device both ways: the device is the
    program's output and sends into the engine's collector. The data folder
    holds a mapping file in a sub-folder. */
template <typename Panel> struct SensorPanelFixture
{
    static constexpr int rawSensorChanter = 131015; // a definition of raw sensor messages

    SensorPanelFixture()
    {
        MorvinControl::setTestOutput (&device);
        FingeringUpload::setTestOutputPresent (true);
        fixture = std::make_unique<EngineFixture> (true, [] (const juce::File& folder) {
            folder.getChildFile ("mine").createDirectory();
            folder.getChildFile ("mine/scale.MVM")
                .replaceWithText ("<MAPPING_CHANTER><MAPPING fingering=\"XXXXXXXX\" note=\"-2\" pitch=\"0\"/>"
                                  "<MAPPING fingering=\"XXXXXXXO\" note=\"0\" pitch=\"0\"/>"
                                  "<MAPPING fingering=\"XXXXXXOO\" note=\"2\" pitch=\"-40\"/></MAPPING_CHANTER>");
        });
        MorvinControl::setTestOutput (nullptr);
        device.connectTo (fixture->engine.get());
        param<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT").setSelectedId (rawSensorChanter, false);
        MessageThreadPoller::pollNow();

        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
        panel = std::make_unique<Panel> (fixture->engine->getParameterManager(), fixture->engine.get());
        window.addAndMakeVisible (*panel);
        window.waitUntilShowing();
        settle();
    }

    ~SensorPanelFixture()
    {
        panel.reset();
        FingeringUpload::setTestOutputPresent (false);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        for (const auto& e : device.takeErrors())
            ADD_FAILURE() << e;
    }

    template <typename Kind> Kind& param (const char* name) { return fixture->param<Kind> (name); }

    MorvinControl& control() { return *fixture->engine->getSensorControl(); }

    juce::Component& named (const juce::String& name, int nth = 0)
    {
        return kel::test::named (panel->getControls(), name, nth);
    }

    /** A block (the device's messages in it), then the message thread's turn. */
    void deliver()
    {
        fixture->block();
        MessageThreadPoller::pollNow();
        control().getSender().flush (1000);
        settle();
    }

    /** Loads the sub-folder's mapping file. */
    void loadMappings()
    {
        auto& files = param<KelStringEnumParameter> ("SENSOR_MAPPING_LIST");
        files.setSelectedId (files.getItemId (0), false);
        deliver();
        if (control().getMappings().size() == 0)
            throw std::runtime_error ("the mapping file did not load");
    }

    /** The panel as it draws itself, on the MIDI page's dark ground. */
    juce::Image snapshot()
    {
        juce::Image image (juce::Image::ARGB, panel->getWidth(), panel->getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff232323));
        g.drawImageAt (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), 0, 0);
        return image;
    }

    MorvinSimulator device;
    std::unique_ptr<EngineFixture> fixture;
    ShownWindow window { 1000, 460 };
    std::unique_ptr<Panel> panel;
};
} // namespace kel::test
