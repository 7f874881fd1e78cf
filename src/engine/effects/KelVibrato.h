#pragma once

#include "SweepEffect.h"

class KelParameterManager;
class KelStringEnumParameter;

/** The vibrato of the chanter's main row: the signal is replaced by the
    swept copy (a triangle or cosine sweep between 0 and VIBRATO_DELAY), a
    little of it fed back (held below unity, so it dies away). The depth
    glides across a block to a new value.

    Owned by the engine; the threads as SweepEffect says (a reset also asks
    the next block to clear).
*/
class KelVibrato : public SweepEffect
{
public:
    /** VIBRATO_SHAPE's items; "_square" plays a triangle. */
    static constexpr int sineShape = 1;
    static constexpr int triangleShape = 2;

    explicit KelVibrato (KelParameterManager& registry);
    ~KelVibrato() override;

    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** Off, the details and the shape at their defaults, rings and sweep
        cleared; the list kept. */
    void resetToDefault() override;

private:
    void updateParameters() override;
    void process (float* left, float* right, int numSamples) noexcept override;

    /** Fades out when the frequency or the depth gets too small to hear,
        then leaves the samples, the rings and the sweep alone; fades in
        from silence when it sounds again. */
    bool isAudible() const noexcept override;

    KelStringEnumParameter* shape = nullptr;

    double fromDepth = 0; // seconds, as the last block ended; audio thread's own

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelVibrato)
};
