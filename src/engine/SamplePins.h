#pragma once

#include "SampleData.h"

/** Holds a user reference on samples for as long as it lives.

    Taken on the message thread before a swap under the engine lock: pinning
    the new samples decodes their audio before the lock, and pinning the
    samples in use keeps the replaced audio alive until the pins go, after the
    lock is released. So the lock is held only to swap pointers.
*/
class SamplePins
{
public:
    SamplePins() = default;

    ~SamplePins()
    {
        for (auto* sample : samples)
            sample->removeUser();
    }

    void add (SampleData* sample)
    {
        if (sample == nullptr)
            return;

        sample->addUser();
        samples.add (sample);
    }

private:
    juce::Array<SampleData*> samples;

    JUCE_DECLARE_NON_COPYABLE (SamplePins)
};
