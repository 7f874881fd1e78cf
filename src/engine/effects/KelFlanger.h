#pragma once

#include "SweepEffect.h"

class KelDoubleParameter;
class KelParameterManager;

/** The flanger of the mixed stereo output: the swept copy (a cosine sweep
    between 0 and FLANGER_DELAY) is added to the signal and fed back into
    the rings. The mix, depth and regeneration glide across a block to their
    new values. What goes round the rings is held below unity, so every echo
    dies away.

    Owned by the engine; the threads as SweepEffect says.
*/
class KelFlanger : public SweepEffect
{
public:
    explicit KelFlanger (KelParameterManager& registry);
    ~KelFlanger() override;

    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** Off and the details at their defaults; rings, sweep and list kept. */
    void resetToDefault() override;

private:
    /** The settings that glide across a block: mix, depth (s), regeneration, as fractions. */
    struct Settings
    {
        double mix = 0, depth = 0, regeneration = 0;
    };

    void updateParameters() override;
    void process (float* left, float* right, int numSamples) noexcept override;

    KelDoubleParameter* mix = nullptr;

    Settings from; // as the last block ended; audio thread's own

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelFlanger)
};
