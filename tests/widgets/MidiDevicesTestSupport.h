/*
 * Gives a test a device manager whose MIDI inputs are fakes. The constructor builds the manager,
 * then the fake on top of it, and the destructor undoes the steps in reverse, so the fake never
 * outlives the manager.
 */
#pragma once

#include "support/FakeMidiInputs.h"
#include "support/TestSupport.h"
#include "widgets/KelLookAndFeel.h"

#include <memory>

namespace kel::test
{
/** The services and the device manager, without a sound card, with MIDI
    inputs the test plugs and pulls. */
struct MidiDevicesFixture
{
    MidiDevicesFixture()
    {
        KelAudioDeviceManager::offerSystemDeviceTypes = false;
        KelAudioDeviceManager::create();
        fake = std::make_unique<ScopedFakeMidiInputs> (*KelAudioDeviceManager::singleton);
        juce::LookAndFeel::setDefaultLookAndFeel (KelLookAndFeel::singleton);
    }

    ~MidiDevicesFixture()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        fake.reset();
        KelAudioDeviceManager::destroy();
        KelAudioDeviceManager::offerSystemDeviceTypes = true;
    }

    FakeMidiInputs& inputs() { return **fake; }
    KelAudioDeviceManager& manager() { return *KelAudioDeviceManager::singleton; }

    // Members are built before the constructor's body and destroyed after the destructor's, so the
    // services surround the manager's whole life.
    TempDataFolder folder;
    RecordingWarningPresenter warnings;
    ScopedServices services;
    std::unique_ptr<ScopedFakeMidiInputs> fake;
};
} // namespace kel::test
