#pragma once

#include "engine/KelAudioDeviceManager.h"
#include "engine/MidiInputDevices.h"

#include <map>
#include <memory>

namespace kel::test
{
/** MIDI inputs a test plugs in, pulls out and replaces; each gets an
    identifier of its own, so two inputs may share a name as on ALSA. */
class FakeMidiInputs : public MidiInputDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> getInputs() const override { return inputs; }

    bool isEnabled (const juce::String& identifier) const override
    {
        const auto found = enabled.find (identifier);
        return found != enabled.end() && found->second;
    }

    void setEnabled (const juce::String& identifier, bool on) override
    {
        for (const auto& info : inputs)
            if (info.identifier == identifier)
                enabled[identifier] = on;
    }

    /** A new input, disabled until the manager enables it; its identifier. */
    juce::String plug (const juce::String& name)
    {
        const auto identifier = "fake-" + juce::String (++serial);
        inputs.add ({ name, identifier });
        return identifier;
    }

    /** Removes every input of that name. */
    void pull (const juce::String& name)
    {
        for (int i = inputs.size(); --i >= 0;)
            if (inputs.getReference (i).name == name)
            {
                enabled.erase (inputs.getReference (i).identifier);
                inputs.remove (i);
            }
    }

    void replace (const juce::String& oldName, const juce::String& newName)
    {
        pull (oldName);
        plug (newName);
    }

    bool isEnabledByName (const juce::String& name) const
    {
        for (const auto& info : inputs)
            if (info.name == name)
                return isEnabled (info.identifier);
        return false;
    }

private:
    juce::Array<juce::MidiDeviceInfo> inputs;
    std::map<juce::String, bool> enabled;
    int serial = 0;
};

/** Installs fake inputs in the device manager while it lives, and puts the
    system's back afterwards; the manager owns the fake. */
class ScopedFakeMidiInputs
{
public:
    explicit ScopedFakeMidiInputs (KelAudioDeviceManager& m) : manager (m)
    {
        auto owned = std::make_unique<FakeMidiInputs>();
        fake = owned.get();
        manager.setMidiInputDevices (std::move (owned));
    }

    ~ScopedFakeMidiInputs() { manager.setMidiInputDevices (nullptr); }

    FakeMidiInputs& operator*() const noexcept { return *fake; }
    FakeMidiInputs* operator->() const noexcept { return fake; }

private:
    KelAudioDeviceManager& manager;
    FakeMidiInputs* fake = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedFakeMidiInputs)
};
} // namespace kel::test
