#pragma once

#include "EffectCrossfade.h"
#include "KelGenericEffect.h"
#include "SweepRing.h"

#include <atomic>
#include <vector>

class KelBoolParameter;
class KelDoubleParameter;
class KelParameterManager;
class KelStringEnumParameter;

/** The vibrato of the chanter's main row: the signal is replaced by a copy
    delayed by a sweep (triangle or cosine) between 0 and VIBRATO_DELAY, read
    from 1-s rings by linear interpolation, a little of it fed back (held
    below unity, so it dies away). The depth glides across a block to a new
    value; the sweep's phase carries on when its frequency changes.

    Owned by the engine. processEffect runs on the audio thread and is the
    only user of the rings once they are sized (setSampleRate, under the
    engine lock); switched on, it starts from silence after a short fade; a
    clear asked for on another thread (preset load, reset) is a flag the next
    block honours first. The rest runs on the
    message thread, parameterChanged on whichever thread made the change.
*/
class KelVibrato : public KelGenericEffect
{
public:
    /** VIBRATO_SHAPE's items; "_square" plays a triangle. */
    static constexpr int sineShape = 1;
    static constexpr int triangleShape = 2;

    explicit KelVibrato (KelParameterManager& registry);
    ~KelVibrato() override;

    void parameterChanged (KelParameter* p) override;

    /** Fades out when switched off, or when the frequency or the depth gets
        too small to hear, then leaves the samples, the rings and the sweep
        alone; fades in from silence when it sounds again. */
    void processEffect (float* left, float* right, int numSamples) override;

    /** Rebuilds and clears the rings for the rate; the sweep restarts. */
    void setSampleRate (double rate) override;

    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** Off, the details and the shape at their defaults, rings and sweep
        cleared; the list kept. */
    void resetToDefault() override;

private:
    void updateParameters();
    void process (float* left, float* right, int numSamples) noexcept;
    void processChunk (float* left, float* right, int n, double rate, double depth, double frequency,
                       double regeneration, bool triangle, int offset, int total) noexcept;
    void clearMemory() noexcept; // rings, write position, phase and glide

    KelBoolParameter* on = nullptr;
    KelDoubleParameter *delayTime = nullptr, *frequency = nullptr, *regen = nullptr;
    KelStringEnumParameter *shape = nullptr, *list = nullptr;

    // Audio thread's own once sized.
    SweepRing rings;
    EffectCrossfade fade;
    double phase = 0;     // of the sweep, in cycles
    double fromDepth = 0; // seconds, as the last block ended
    bool gliding = false; // false: the next block starts at its own depth

    std::atomic<bool> clearPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelVibrato)
};
