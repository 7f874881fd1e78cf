#pragma once

#include "EffectCrossfade.h"
#include "KelGenericEffect.h"
#include "KelIIRFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

class KelBoolParameter;
class KelDoubleParameter;
class KelParameter;
class KelParameterManager;

/** The stereo widener on the mixed output, after the flanger. Eight high
    shelves spaced from 300 to 4000 Hz cut the sum of both channels into bands
    that go alternately to the left and to the right channel with opposite
    signs, so the channels differ band by band while their sum stays the
    input's.

    Owned by the engine, which switches SPREAD_ON off and locks it while the
    output is not stereo. processEffect runs on the audio thread and is the
    only code that touches the filters once prepared: it reads SPREAD_VOLUME
    once per block and, when it changed, redesigns the bands in small steps
    across the block. Switched on, it fades in from cleared filters; switched
    off, it fades out. setSampleRate and
    setNumSamplePerBloc run on the message thread while no block runs (the
    engine's prepareToPlay); parameterChanged on whichever thread changed a
    parameter; resetToDefault, loadConfig and saveConfig on the message thread.
*/
class KelSpreader : public KelGenericEffect
{
public:
    static constexpr int numBands = 8;

    /** Owns SPREAD_ON and SPREAD_VOLUME and fills the band table; the filters
        are designed when the rate is set or at the first block. */
    explicit KelSpreader (KelParameterManager& registry);
    ~KelSpreader() override;

    void parameterChanged (KelParameter* parameter) override;
    void processEffect (float* left, float* right, int numSamples) override;
    void setSampleRate (double rate) override;
    void setNumSamplePerBloc (int n) override;
    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** SPREAD_VOLUME back to its default and SPREAD_ON off, the owner told. */
    void resetToDefault() override;

    /** A band's centre frequency (Hz), width (Hz) and Q. */
    double getBandFrequency (int band) const noexcept { return bands[band].frequency; }
    double getBandWidth (int band) const noexcept { return bands[band].width; }
    double getBandQ (int band) const noexcept { return bands[band].q; }

    /** The filter of a channel (0 left, 1 right) and band, as the last block
        or preparation left it. */
    const KelIIRFilter& getFilter (int channel, int band) const noexcept { return filters[channel][band]; }

private:
    void updateFilters (float gain) noexcept;
    void resetFilters() noexcept;
    /** Spreads the frames with the installed filters. */
    void spread (float* left, float* right, int numSamples) noexcept;

    /** The frames between two steps of a gain's glide. */
    static constexpr int glideFrames = 32;

    struct Band
    {
        double frequency = 0, width = 0, q = 0;
    };

    KelBoolParameter* on = nullptr;
    KelDoubleParameter* volume = nullptr;
    Band bands[numBands];

    // Audio thread once prepared.
    KelIIRFilter filters[2][numBands];
    float installedGain = 0; // none yet: SPREAD_VOLUME is at least 1
    juce::AudioBuffer<float> scratch; // the bands' frames, interleaved (KelIIRFilter::processLanes)
    EffectCrossfade fade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSpreader)
};
