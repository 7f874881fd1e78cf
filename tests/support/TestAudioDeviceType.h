#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace kel::test
{
/** One output device of a test device type, and the faults it is told to have. */
struct TestDeviceDescription
{
    juce::String name;
    juce::StringArray outputChannelNames { "Out 1", "Out 2" };
    juce::Array<double> sampleRates { 44100.0, 48000.0 };
    juce::Array<int> bufferSizes { 64, 128, 256, 512 };
    double defaultSampleRate = 44100.0;
    int defaultBufferSize = 512;

    /** Reports a current rate of 0, as some drivers do. */
    bool reportsNoSampleRate = false;

    /** The device's error right after it is made (a device that cannot be created). */
    juce::String creationError;

    /** open() fails with this text; the conditions below narrow it to one setup. */
    juce::String openError;
    double openErrorAtRate = 0; // 0: at any rate
    int openErrorAtBufferSize = 0; // 0: at any size
    int openErrorWithChannel = -1; // -1: whatever the channels; else when this 0-based output is asked for
};

class TestAudioDevice;
class TestAudioDeviceType;

/** The devices of one test type and what was done with them. The test and
    the type that the device manager owns share it; message thread only. */
class TestAudioSystem
{
public:
    struct Open
    {
        juce::String device;
        juce::BigInteger outputs;
        double sampleRate = 0;
        int bufferSize = 0;
        juce::String error;
    };

    juce::String typeName { "Test" };
    std::vector<TestDeviceDescription> devices;
    int defaultDeviceIndex = 0;

    std::vector<Open> opens;
    TestAudioDevice* playing = nullptr;
    int liveDevices = 0;
    std::vector<TestAudioDeviceType*> types;

    juce::StringArray deviceNames() const
    {
        juce::StringArray names;
        for (const auto& d : devices)
            names.add (d.name);
        return names;
    }

    const TestDeviceDescription* find (const juce::String& name) const
    {
        for (const auto& d : devices)
            if (d.name == name)
                return &d;
        return nullptr;
    }

    /** Runs one block through the playing device's callback, as its audio
        thread would; false when no device plays. */
    inline bool pump (int numSamples, juce::AudioBuffer<float>* out = nullptr);

    /** Tells the listening managers that devices came or went. */
    inline void announceDeviceListChange();
};

class TestAudioDevice : public juce::AudioIODevice
{
public:
    TestAudioDevice (std::shared_ptr<TestAudioSystem> owner, const TestDeviceDescription& descriptionToUse)
        : juce::AudioIODevice (descriptionToUse.name, owner->typeName), system (std::move (owner)),
          description (descriptionToUse), rate (descriptionToUse.defaultSampleRate),
          bufferSize (descriptionToUse.defaultBufferSize), lastError (descriptionToUse.creationError)
    {
        ++system->liveDevices;
    }

    ~TestAudioDevice() override
    {
        close();
        --system->liveDevices;
    }

    juce::StringArray getOutputChannelNames() override { return description.outputChannelNames; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return description.sampleRates; }
    juce::Array<int> getAvailableBufferSizes() override { return description.bufferSizes; }
    int getDefaultBufferSize() override { return description.defaultBufferSize; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override
    {
        juce::ignoreUnused (inputChannels);
        close();

        const bool failsHere =
            description.openError.isNotEmpty()
            && (description.openErrorAtRate <= 0 || description.openErrorAtRate == sampleRate)
            && (description.openErrorAtBufferSize <= 0 || description.openErrorAtBufferSize == bufferSizeSamples)
            && (description.openErrorWithChannel < 0 || outputChannels[description.openErrorWithChannel]);
        lastError = failsHere ? description.openError : juce::String();
        system->opens.push_back ({ getName(), outputChannels, sampleRate, bufferSizeSamples, lastError });
        if (failsHere)
            return lastError;

        // As real drivers do: only channels the device has become active.
        active = outputChannels;
        const int count = description.outputChannelNames.size();
        if (active.getHighestBit() >= count)
            active.setRange (count, active.getHighestBit() + 1 - count, false);

        rate = sampleRate;
        bufferSize = bufferSizeSamples;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
        active.clear();
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (! opened || newCallback == nullptr || callback != nullptr)
            return;
        callback = newCallback;
        system->playing = this;
        callback->audioDeviceAboutToStart (this);
    }

    void stop() override
    {
        if (callback == nullptr)
            return;
        auto* old = callback;
        callback = nullptr;
        if (system->playing == this)
            system->playing = nullptr;
        old->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return description.reportsNoSampleRate ? 0.0 : rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return active; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One block of the active outputs, compacted as drivers hand them over. */
    bool pump (int numSamples, juce::AudioBuffer<float>* out)
    {
        if (callback == nullptr)
            return false;

        juce::AudioBuffer<float> local;
        auto& buffer = out != nullptr ? *out : local;
        const int channels = active.countNumberOfSetBits();
        buffer.setSize (juce::jmax (1, channels), numSamples);
        buffer.clear();
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), channels, numSamples,
                                                    {});
        return true;
    }

private:
    std::shared_ptr<TestAudioSystem> system;
    const TestDeviceDescription description;
    double rate;
    int bufferSize;
    juce::String lastError;
    juce::BigInteger active;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type whose output devices are those of its TestAudioSystem
    (no inputs); the list is read live, so a removed device is gone at once. */
class TestAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit TestAudioDeviceType (std::shared_ptr<TestAudioSystem> owner)
        : juce::AudioIODeviceType (owner->typeName), system (std::move (owner))
    {
        system->types.push_back (this);
    }

    ~TestAudioDeviceType() override
    {
        auto& types = system->types;
        types.erase (std::remove (types.begin(), types.end(), this), types.end());
    }

    /** Makes types of this system for the device manager's list. */
    static std::function<juce::AudioIODeviceType*()> factory (std::shared_ptr<TestAudioSystem> owner)
    {
        return [owner] { return new TestAudioDeviceType (owner); };
    }

    void scanForDevices() override {}

    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : system->deviceNames();
    }

    int getDefaultDeviceIndex (bool) const override { return system->defaultDeviceIndex; }

    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return asInput || device == nullptr ? -1 : system->deviceNames().indexOf (device->getName());
    }

    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String&) override
    {
        if (auto* description = system->find (outputDeviceName))
            return new TestAudioDevice (system, *description);
        return nullptr;
    }

    void announceDeviceListChange() { callDeviceChangeListeners(); }

private:
    std::shared_ptr<TestAudioSystem> system;
};

bool TestAudioSystem::pump (int numSamples, juce::AudioBuffer<float>* out)
{
    return playing != nullptr && playing->pump (numSamples, out);
}

void TestAudioSystem::announceDeviceListChange()
{
    for (auto* type : std::vector<TestAudioDeviceType*> (types))
        type->announceDeviceListChange();
}
} // namespace kel::test
