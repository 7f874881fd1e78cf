#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The computer's MIDI inputs as the device manager lists and switches them:
    each has a display name and an identifier, and is enabled or not. By
    default the system's (ALSA sequencer) inputs through JUCE; tests put in
    inputs they plug and pull themselves. Message thread.
*/
class MidiInputDevices
{
public:
    virtual ~MidiInputDevices() = default;

    /** The inputs present now, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getInputs() const = 0;

    virtual bool isEnabled (const juce::String& identifier) const = 0;

    /** Opens or closes the input; it may stay closed if it cannot open. */
    virtual void setEnabled (const juce::String& identifier, bool on) = 0;
};
