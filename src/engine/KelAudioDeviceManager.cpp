/*
 * Opens the audio output, feeds it from the engine through one player, routes enabled MIDI inputs
 * to the engine, and mirrors the device state in list parameters. Creation restores the saved
 * state and then fills the lists. A choice in a list comes back through parameterChanged, which
 * changes the device and saves, and applySetup rolls back when the device reports an error. The
 * engine is attached separately through setKelSource and can be swapped while the device stays
 * open. A timer shows the processor load and notices a device that has closed by itself.
 */
#include "KelAudioDeviceManager.h"

#include "JackMessageFilter.h"
#include "KelSource.h"
#include "app/DataFolder.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/NumberFormatter.h"
#include "app/SafeXmlReader.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"

KelAudioDeviceManager* KelAudioDeviceManager::singleton = nullptr;
std::vector<KelAudioDeviceManager::DeviceTypeFactory> KelAudioDeviceManager::extraDeviceTypes;
bool KelAudioDeviceManager::offerSystemDeviceTypes = true;

namespace
{
constexpr int cpuTimerMs = 200;
constexpr double firstRunLatencyMs = 3.0; // the largest buffer a first start picks
constexpr double rateWhenUnknown = 48000.0;

/** The system's inputs, switched through the manager's identifier-based calls
    (names repeat on ALSA, identifiers do not). */
class SystemMidiInputs : public MidiInputDevices
{
public:
    explicit SystemMidiInputs (juce::AudioDeviceManager& m) : manager (m) {}

    juce::Array<juce::MidiDeviceInfo> getInputs() const override { return juce::MidiInput::getAvailableDevices(); }
    bool isEnabled (const juce::String& identifier) const override
    {
        return manager.isMidiInputDeviceEnabled (identifier);
    }
    void setEnabled (const juce::String& identifier, bool on) override
    {
        manager.setMidiInputDeviceEnabled (identifier, on);
    }

private:
    juce::AudioDeviceManager& manager;
};

KelStringEnumParameter* commonList (const char* name)
{
    return dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter (name));
}
} // namespace

juce::File KelAudioDeviceManager::getConfigFile()
{
    return DataFolder::getLocal().getChildFile ("kel_audio_midi_conf_V3.xml");
}

juce::File KelAudioDeviceManager::getOldConfigFile()
{
    return DataFolder::get().getChildFile ("kel_audio_midi_conf.xml");
}

void KelAudioDeviceManager::create()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (singleton != nullptr)
        return;

    singleton = new KelAudioDeviceManager();
    singleton->updateParameters();
}

void KelAudioDeviceManager::destroy()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (singleton == nullptr)
        return;

    // The state is saved while the device is still there to describe. The player must leave before
    // the delete: it is a member, so it is destroyed before the base class that would still call
    // it on the audio thread.
    singleton->saveConfig();
    singleton->removeAudioCallback (&singleton->player);
    delete singleton;
    singleton = nullptr;
}

// Takes the shared parameters, then opens the device. A parameter of another type becomes null in
// the cast; updateParameters, updateMidi and timerCallback test for that before they fill one.
KelAudioDeviceManager::KelAudioDeviceManager() : midiInputs (std::make_unique<SystemMidiInputs> (*this))
{
    driverList = owned.take (commonList ("AUDIO_DRIVER_LIST"));
    deviceList = owned.take (commonList ("AUDIO_DEVICE_LIST"));
    channelList = owned.take (commonList ("AUDIO_CHANNEL_LIST"));
    midiOutputList = owned.take (commonList ("MIDI_OUTPUT_LIST"));
    sampleRateList = owned.take (commonList ("SAMPLE_RATE_LIST"));
    bufferSizeList = owned.take (commonList ("BUFFER_SIZE_LIST"));
    cpu = owned.take (dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("CPU")));

    firstRun = false;
    loadConfig();
    startTimer (cpuTimerMs);
}

KelAudioDeviceManager::~KelAudioDeviceManager()
{
    stopTimer();
}

// The framework calls this while initialise() builds its list of types, so offerSystemDeviceTypes
// and extraDeviceTypes must be set before create().
void KelAudioDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    if (offerSystemDeviceTypes)
    {
        // The JACK type looks for a server as soon as it scans.
        JackMessageFilter::install();
        juce::AudioDeviceManager::createAudioDeviceTypes (types);
    }

    // A factory may answer null to offer nothing; a type it does make belongs to the array from
    // then on.
    for (const auto& make : extraDeviceTypes)
        if (auto* type = make())
            types.add (type);
}

//==============================================================================
void KelAudioDeviceManager::loadConfig()
{
    // The older file is only read. saveConfig writes to the new place, so the fallback ends with
    // the first save.
    auto file = getConfigFile();
    if (! file.existsAsFile())
        file = getOldConfigFile();

    const auto state = SafeXmlReader::parseFile (file);

    // Errors of the first opening are not shown: the default device stands in.
    initialise (0, 2, state.get(), true, {}, nullptr);

    if (state == nullptr)
        firstRun = true;
}

void KelAudioDeviceManager::saveConfig()
{
    if (auto state = createStateXml())
        XmlFileWriter::write (*state, getConfigFile());
}

// Fills the lists from the top down, since each level depends on the one above: the driver, its
// devices, then the open device's channels, buffer sizes and rates. Where a level has no driver or
// device to read, the lists below it are finalised empty. Driver and device ids are the position
// plus one, so the starting -1 matches no item.
void KelAudioDeviceManager::updateParameters()
{
    if (driverList == nullptr || deviceList == nullptr || channelList == nullptr || bufferSizeList == nullptr
        || sampleRateList == nullptr)
        return;

    const auto& types = getAvailableDeviceTypes();
    const auto currentType = getCurrentAudioDeviceType();

    driverList->clear();
    int selectedType = -1;
    for (int i = 0; i < types.size(); ++i)
    {
        driverList->addItem (i + 1, types[i]->getTypeName());
        if (types[i]->getTypeName() == currentType)
            selectedType = i + 1;
    }
    driverList->finalizeList();
    driverList->setSelectedId (selectedType, true);

    // Every list is refilled, even when it stays empty: the pages show a
    // list's items only once it is finalised.
    deviceList->clear();
    bufferSizeList->clear();
    sampleRateList->clear();
    channelList->clear();
    if (selectedType < 1)
    {
        for (auto* l : { deviceList, channelList, bufferSizeList, sampleRateList })
            l->finalizeList();
        return;
    }

    auto* type = types[selectedType - 1];
    auto* device = getCurrentAudioDevice();
    const auto names = type->getDeviceNames (false);
    int selectedDevice = -1;
    for (int i = 0; i < names.size(); ++i)
    {
        deviceList->addItem (i + 1, names[i]);
        if (device != nullptr && names[i] == device->getName())
            selectedDevice = i + 1;
    }
    deviceList->finalizeList();
    deviceList->setSelectedId (selectedDevice, true);

    if (device == nullptr)
    {
        for (auto* l : { channelList, bufferSizeList, sampleRateList })
            l->finalizeList();
        return;
    }

    const auto channelNames = device->getOutputChannelNames();
    const auto active = device->getActiveOutputChannels();
    int selectedPair = -1;
    // Outputs are offered in pairs, and the id is the 1-based number of the first channel. Id 3
    // stands for channels 3 and 4, bits 2 and 3 of the mask; parameterChanged turns the id back
    // into those bits. When several pairs are active, the last one is shown as selected.
    for (int j = 1; j <= channelNames.size(); j += 2)
    {
        channelList->addItem (j, channelNames[j - 1] + " & " + channelNames[j]);
        if (active[j - 1] || active[j])
            selectedPair = j;
    }
    channelList->finalizeList();
    channelList->setSelectedId (selectedPair, true);

    double rate = device->getCurrentSampleRate();
    if (rate <= 0)
        rate = rateWhenUnknown;

    int firstRunSize = 0;
    // The id is the size itself, so a choice needs no look-up. firstRunSize ends as the last
    // listed size that lasts at most 3 ms. At 48000 Hz, 128 samples last 2.67 ms and pass, while
    // 256 last 5.33 ms and do not, so 64, 128, 256 gives 128. It stays 0 when none fits.
    for (const int size : device->getAvailableBufferSizes())
    {
        const double ms = size * 1000.0 / rate;
        bufferSizeList->addItem (size, juce::String (size) + " samples (" + NumberFormatter::format (ms, 1) + " ms)");
        if (ms <= firstRunLatencyMs)
            firstRunSize = size;
    }
    bufferSizeList->finalizeList();

    for (const double r : device->getAvailableSampleRates())
        sampleRateList->addItem ((int) r, NumberFormatter::format (r, 0) + " Hz");
    sampleRateList->finalizeList();
    sampleRateList->setSelectedId ((int) device->getCurrentSampleRate(), true);

    // firstRun is not cleared here, so each refill during that run applies the short buffer again.
    // The save lets the next start restore this setup instead of choosing one.
    if (firstRun && firstRunSize > 0)
    {
        auto setup = getAudioDeviceSetup();
        setup.bufferSize = firstRunSize;
        setAudioDeviceSetup (setup, true);
        saveConfig();
        bufferSizeList->setSelectedId (firstRunSize, true);
    }
    else
    {
        bufferSizeList->setSelectedId (device->getCurrentBufferSizeSamples(), true);
    }
}

//==============================================================================
juce::StringArray KelAudioDeviceManager::getMidiInputNames()
{
    juce::StringArray names;
    const auto inputs =
        singleton != nullptr ? singleton->midiInputs->getInputs() : juce::MidiInput::getAvailableDevices();
    for (const auto& info : inputs)
        names.add (info.name);
    return names;
}

void KelAudioDeviceManager::setMidiInputDevices (std::unique_ptr<MidiInputDevices> devices)
{
    // The engine leaves the inputs it was hearing.
    if (engine != nullptr)
        for (const auto& info : midiInputs->getInputs())
            removeMidiInputDeviceCallback (info.identifier, engine);

    midiInputs = devices != nullptr ? std::move (devices) : std::make_unique<SystemMidiInputs> (*this);
}

// Names can repeat; the first input with the name is then used. An empty answer means no such
// input is present.
juce::String KelAudioDeviceManager::identifierOfInput (const juce::String& name) const
{
    for (const auto& info : midiInputs->getInputs())
        if (info.name == name)
            return info.identifier;
    return {};
}

bool KelAudioDeviceManager::isMidiInputEnabled (const juce::String& name) const
{
    const auto id = identifierOfInput (name);
    return id.isNotEmpty() && midiInputs->isEnabled (id);
}

void KelAudioDeviceManager::activateMidiInput (const juce::String& name, bool on)
{
    const auto id = identifierOfInput (name);
    if (id.isEmpty())
        return;

    if (on)
    {
        midiInputs->setEnabled (id, true);
        // Opening an input can fail, so its state is read back before the engine is registered.
        // Removing first keeps the engine on the input once, however often it is switched on.
        if (midiInputs->isEnabled (id) && engine != nullptr)
        {
            removeMidiInputDeviceCallback (id, engine);
            addMidiInputDeviceCallback (id, engine);
        }
    }
    else
    {
        midiInputs->setEnabled (id, false);
        if (engine != nullptr)
            removeMidiInputDeviceCallback (id, engine);
    }
}

// An input is switched on if its name is new, or if no input is on at all. With A on, B off and
// both known, a new C is switched on and B stays off. With A and B both off, both are switched on,
// known or not.
void KelAudioDeviceManager::updateMidi (const juce::StringArray& knownInputs)
{
    auto* self = singleton;
    if (self == nullptr)
        return;

    auto& devices = *self->midiInputs;
    const auto inputs = devices.getInputs();
    if (! inputs.isEmpty())
    {
        bool anyEnabled = false;
        // This is settled before any input is switched, so enabling the first one does not keep
        // the others off.
        for (const auto& info : inputs)
            anyEnabled = anyEnabled || devices.isEnabled (info.identifier);

        for (const auto& info : inputs)
            if (! anyEnabled || ! knownInputs.contains (info.name))
                devices.setEnabled (info.identifier, true);

        for (const auto& info : inputs)
        {
            if (! devices.isEnabled (info.identifier) || self->engine == nullptr)
                continue;
            self->removeMidiInputDeviceCallback (info.identifier, self->engine);
            self->addMidiInputDeviceCallback (info.identifier, self->engine);
        }
    }

    auto* list = self->midiOutputList;
    if (list == nullptr)
        return;

    const auto outputs = juce::MidiOutput::getAvailableDevices();
    list->clear();
    int selected = 0;
    for (int i = 0; i < outputs.size(); ++i)
    {
        list->addItem (i + 1, outputs[i].name);
        if (outputs[i].identifier == self->getDefaultMidiOutputIdentifier())
            selected = i + 1;
    }
    list->finalizeList();
    list->setSelectedId (selected, true);
    if (selected > 0)
        self->setDefaultMidiOutputDevice (outputs[selected - 1].identifier);
}

// Swaps the engine in a fixed order: the old one's MIDI callbacks go first, then the player's
// source changes, then the new one is registered for MIDI. A null engine takes the same path, and
// updateMidi then registers nothing.
void KelAudioDeviceManager::setKelSource (KelSource* newEngine)
{
    auto* self = singleton;
    if (self == nullptr)
        return;

    // The engine leaving must not be called from a MIDI thread once it is gone.
    if (self->engine != nullptr && self->engine != newEngine)
        for (const auto& info : self->midiInputs->getInputs())
            self->removeMidiInputDeviceCallback (info.identifier, self->engine);

    self->engine = newEngine;
    if (! self->playerAdded)
    {
        self->addAudioCallback (&self->player);
        self->playerAdded = true;
    }
    self->player.setSource (newEngine);
    // The present names are passed as known, so no input counts as new, and one that was switched
    // off stays off unless all are off.
    updateMidi (getMidiInputNames());
}

//==============================================================================
void KelAudioDeviceManager::applySetup (const AudioDeviceSetup& setup, const AudioDeviceSetup& previous,
                                        bool refreshOnSuccess)
{
    removeAudioCallback (&player);
    const auto error = setAudioDeviceSetup (setup, true);
    if (error.isEmpty() && refreshOnSuccess)
        updateParameters();
    addAudioCallback (&player);
    saveConfig();

    if (error.isNotEmpty())
    {
        WarningPresenter::show ("AudioDevice Error", error);
        removeAudioCallback (&player);
        setAudioDeviceSetup (previous, true);
        updateParameters();
        addAudioCallback (&player);
    }
}

void KelAudioDeviceManager::parameterChanged (KelParameter* p)
{
    // The setup is read before anything changes, as applySetup needs it to roll back. Of the
    // changes that go through applySetup, only a new device refills the lists on success, because
    // channels, sizes and rates come from the device.
    const auto previous = getAudioDeviceSetup();
    auto setup = previous;

    if (p == midiOutputList)
    {
        const auto outputs = juce::MidiOutput::getAvailableDevices();
        const int index = midiOutputList->getSelectedId() - 1;
        if (juce::isPositiveAndBelow (index, outputs.size()))
            setDefaultMidiOutputDevice (outputs[index].identifier);
        saveConfig();
    }
    else if (p == driverList)
    {
        setCurrentAudioDeviceType (driverList->getValueAsString(), true);
        updateParameters();
        saveConfig();
    }
    else if (p == deviceList)
    {
        setup.outputDeviceName = deviceList->getValueAsString();
        applySetup (setup, previous, true);
    }
    else if (p == bufferSizeList)
    {
        setup.bufferSize = bufferSizeList->getSelectedId();
        applySetup (setup, previous, false);
    }
    else if (p == sampleRateList)
    {
        setup.sampleRate = sampleRateList->getSelectedId();
        applySetup (setup, previous, false);
    }
    else if (p == channelList)
    {
        const int id = channelList->getSelectedId();
        if (id < 1)
            return;
        setup.outputChannels.clear();
        setup.outputChannels.setBit (id - 1);
        setup.outputChannels.setBit (id);
        // While this flag is set, the framework ignores outputChannels and picks the channels
        // itself.
        setup.useDefaultOutputChannels = false;
        applySetup (setup, previous, false);
    }
}

void KelAudioDeviceManager::checkDeviceStillOpen()
{
    auto* device = getCurrentAudioDevice();
    if (device == nullptr || device->isOpen())
        return;

    // The driver closed the device under us (a JACK server that stopped).
    // Closing it here shows no device, and warns once: the next check finds
    // none. The device file keeps the choice for when the device is back.
    const auto name = device->getName();
    // Closing deletes the device object, so its name is copied first. The scan comes before the
    // refill, so that the device list shows what is present now.
    closeAudioDevice();
    if (auto* type = getCurrentDeviceTypeObject())
        type->scanForDevices();
    updateParameters();
    WarningPresenter::show ("AudioDevice Error", "The audio device \"" + name + "\" stopped.");
}

void KelAudioDeviceManager::timerCallback()
{
    checkDeviceStillOpen();
    if (cpu != nullptr)
        cpu->setValue (getCpuUsage() * 100.0, true);
}
