#pragma once

#include <juce_core/juce_core.h>

/** The interface of the engine's effects: each processes a stereo pair of
    sample blocks in place, takes the device's rate and block size, and reads
    and writes its own element of a preset.

    Created with the engine; processEffect runs on the audio thread, the rest
    on the message thread. The defaults leave the sound as it is, read
    nothing and write nothing.
*/
class KelGenericEffect
{
public:
    virtual ~KelGenericEffect() = default;

    /** Processes n samples of the two channels in place. Audio thread. */
    virtual void processEffect (float* /*left*/, float* /*right*/, int /*n*/) {}

    virtual void setSampleRate (double rate) { sampleRate = rate; }
    virtual void setNumSamplePerBloc (int n) { samplesPerBlock = n; }

    /** Applies the element when it is this effect's own; ignores any other. */
    virtual void loadConfig (const juce::XmlElement* /*element*/, int /*version*/) {}

    /** Appends this effect's element. */
    virtual void saveConfig (juce::XmlElement* /*parent*/) const {}

    /** Back to the settings a preset without this effect's element implies. */
    virtual void resetToDefault() {}

protected:
    double sampleRate = 44000.0;
    int samplesPerBlock = 0;
};
