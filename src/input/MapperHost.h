#pragma once

#include <juce_core/juce_core.h>

class KelParameterManager;

/** What the MIDI mapper needs of the engine that owns it: the engine's
    parameters, its chanter's notes, stopping the chanter and queueing a
    preset. The engine implements it; tests drive a mapper through a fake. */
class MapperHost
{
public:
    virtual ~MapperHost() = default;

    /** The engine's registry, where the mapper finds its parameters. */
    virtual KelParameterManager& getParameterManager() noexcept = 0;

    /** The instrument note the device's reference note plays. Any thread. */
    virtual int getChanterReferenceNote() const noexcept = 0;

    /** True when the chanter has a sample for that instrument note. Message thread. */
    virtual bool chanterHasNote (int note) const = 0;

    /** Stops the chanter at once (controller 123, panic). Audio thread. */
    virtual void stopChanter() noexcept = 0;

    /** The code of the preset of that name, -1 for none. Message thread. */
    virtual int getPresetCode (const juce::String& name) const = 0;

    /** Queues that preset for the engine's next preset change. Message thread. */
    virtual void queuePreset (int code) = 0;
};
