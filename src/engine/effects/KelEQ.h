#pragma once

#include "EffectCrossfade.h"
#include "KelGenericEffect.h"
#include "KelIIRFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

class KelBoolParameter;
class KelDoubleParameter;
class KelParameter;
class KelParameterManager;

/** The three-band tone control of the chanter bus (after the chanter reverb)
    or of the drone bus (after the drone reverb). Each channel runs three high
    shelves side by side on the same input and takes their average, which
    gives three stepped shelves: 1 at low frequencies, the mean of the three
    gains above the highest corner. The two instances differ in their corners.

    Owned by the engine. processEffect runs on the audio thread and is the only
    code that touches the filters once prepared: it reads the gains once per
    block and redesigns a band whose gain changed since the last block.
    Switched on, it fades in from cleared filters; switched off, it fades out.
    setSampleRate and setNumSamplePerBloc run on the message thread while no
    block runs (the engine's prepareToPlay); parameterChanged on whichever
    thread changed a gain; loadConfig and saveConfig on the message thread.
    A preset without the equaliser's element leaves it as it was (no reset).
*/
class KelEQ : public KelGenericEffect
{
public:
    enum EQ_BAND
    {
        bass = 0,
        mid = 1,
        treble = 2
    };

    static constexpr int numBands = 3;

    /** Owns EQ_CHT_* (chanter) or EQ_DRO_* and designs the filters at 48000 Hz. */
    KelEQ (KelParameterManager& registry, bool chanter);
    ~KelEQ() override;

    void parameterChanged (KelParameter* parameter) override;
    void processEffect (float* left, float* right, int numSamples) override;
    void setSampleRate (double rate) override;
    void setNumSamplePerBloc (int n) override;
    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** The corner frequency and Q of a band of this instance. */
    double getBandFrequency (int band) const noexcept;
    double getBandQ (int band) const noexcept;

    /** The filter of a channel (0 left, 1 right) and band, as the last block
        or preparation left it. */
    const KelIIRFilter& getFilter (int channel, int band) const noexcept { return filters[channel][band]; }

private:
    // Redesigns both channels' filters of a band for this gain.
    void initialiseFilter (int band, float gain) noexcept;
    void updateFilters (bool all) noexcept;
    void resetFilters() noexcept;
    /** Runs the frames through the installed filters. */
    void equalise (float* left, float* right, int numSamples) noexcept;

    const bool chanter;
    KelBoolParameter* on = nullptr;
    KelDoubleParameter* gains[numBands] {};

    // Audio thread once prepared.
    KelIIRFilter filters[2][numBands];
    float installedGain[numBands] {};
    juce::AudioBuffer<float> scratch; // the filters' frames, interleaved (KelIIRFilter::processLanes)
    EffectCrossfade fade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelEQ)
};
