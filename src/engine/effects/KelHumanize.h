#pragma once

#include "KelGenericEffect.h"

class KelBoolParameter;
class KelDoubleParameter;
class KelParameterManager;
class KelSource;
class KelStringEnumParameter;

/** Gives the chanter a player's unsteady blowing: a slow drift of its pitch
    and level, the sum of three sines of one clock, written once per block
    into the engine's humanize factors. It makes no sound of its own.

    Owned by the engine. processEffect runs on the audio thread and only
    counts the block's frames; while humanize is off it writes factors of 1,
    so they never outlive a silent switch-off. The rest runs on the message
    thread, parameterChanged on whichever thread made the change.
*/
class KelHumanize : public KelGenericEffect
{
public:
    /** The clock counts at this rate whatever the device's, as presets were tuned by it. */
    static constexpr float clockRate = 44000.0f;

    KelHumanize (KelParameterManager& registry, KelSource& engine);
    ~KelHumanize() override;

    void parameterChanged (KelParameter* p) override;

    /** Advances the clock by numSamples and writes the factors; the samples
        are left untouched. */
    void processEffect (float* left, float* right, int numSamples) override;

    /** The clock keeps its own rate. */
    void setSampleRate (double) override {}

    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** Off, the depths and rate at their defaults, the factors 1; the list
        and the clock kept. */
    void resetToDefault() override;

private:
    void updateParameters();

    KelSource& engine;
    KelBoolParameter* on = nullptr;
    KelDoubleParameter *tone = nullptr, *volume = nullptr, *speed = nullptr;
    KelStringEnumParameter* list = nullptr;

    double clock = 0; // seconds of humanized playing; audio thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelHumanize)
};
