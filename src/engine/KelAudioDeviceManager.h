#pragma once

#include "MidiInputDevices.h"
#include "app/ParameterOwnership.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

class KelSource;
class KelStringEnumParameter;
class KelDoubleParameter;

/** The one audio and MIDI device manager: opens the output device, plays the
    engine through an audio source player, delivers every enabled MIDI input
    to the engine's collector, keeps the device state in its file, and shows
    the choice of driver, device, channel pair, buffer size, sample rate and
    MIDI output as list parameters it owns. Device errors show "AudioDevice
    Error" and roll back; a device that its driver closes while it plays
    shows the same warning once and leaves the lists without a device.

    Message thread throughout; the framework calls the player on the audio
    thread and the engine's MIDI handler on the MIDI input threads.
*/
class KelAudioDeviceManager : public juce::AudioDeviceManager, public KelParameterOwner, private juce::Timer
{
public:
    /** Makes a device type; tests add their own before create(). */
    using DeviceTypeFactory = std::function<juce::AudioIODeviceType*()>;

    static KelAudioDeviceManager* singleton;

    /** Device types offered besides the system's, in this order. */
    static std::vector<DeviceTypeFactory> extraDeviceTypes;

    /** False: only the extra device types are offered (tests without a sound card). */
    static bool offerSystemDeviceTypes;

    static void create();
    static void destroy();

    /** Attaches the engine (nullptr detaches). */
    static void setKelSource (KelSource* engine);

    /** Enables new MIDI inputs, registers the engine on every enabled one and
        refills the MIDI output list. knownInputs: the names shown before. */
    static void updateMidi (const juce::StringArray& knownInputs);

    /** Flips one MIDI input by name. */
    void activateMidiInput (const juce::String& name, bool on);

    /** True when the MIDI input of that name is enabled. */
    bool isMidiInputEnabled (const juce::String& name) const;

    /** The names of the MIDI inputs present now. */
    static juce::StringArray getMidiInputNames();

    /** Where the MIDI inputs come from; null puts back the system's. */
    void setMidiInputDevices (std::unique_ptr<MidiInputDevices> devices);
    MidiInputDevices& getMidiInputDevices() const noexcept { return *midiInputs; }

    void parameterChanged (KelParameter* p) override;

    void saveConfig();
    void loadConfig();
    void updateParameters();

    bool isFirstRun() const noexcept { return firstRun; }
    KelSource* getEngine() const noexcept { return engine; }

    /** Where the device state lives, and the older file read when it is missing. */
    static juce::File getConfigFile();
    static juce::File getOldConfigFile();

    ~KelAudioDeviceManager() override;

protected:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

private:
    KelAudioDeviceManager();
    void timerCallback() override;
    void checkDeviceStillOpen();
    void applySetup (const AudioDeviceSetup& setup, const AudioDeviceSetup& previous, bool refreshOnSuccess);
    juce::String identifierOfInput (const juce::String& name) const;

    juce::AudioSourcePlayer player;
    std::unique_ptr<MidiInputDevices> midiInputs;
    KelSource* engine = nullptr;
    bool firstRun = false;
    bool playerAdded = false;

    KelStringEnumParameter *driverList = nullptr, *deviceList = nullptr, *channelList = nullptr,
                           *midiOutputList = nullptr, *sampleRateList = nullptr, *bufferSizeList = nullptr;
    KelDoubleParameter* cpu = nullptr;
    ParameterOwnership owned { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelAudioDeviceManager)
};
