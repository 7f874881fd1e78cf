#pragma once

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
    from 1-s rings by linear interpolation, a little of it fed back.

    Owned by the engine. processEffect runs on the audio thread and is the
    only user of the rings once they are sized (setSampleRate, under the
    engine lock); a clear asked for on another thread (switch-on, preset load,
    reset) is a flag the next block honours first. The rest runs on the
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

    /** Leaves the samples, the rings and the clock alone while off, or while
        the frequency or the depth is too small to hear. */
    void processEffect (float* left, float* right, int numSamples) override;

    /** Rebuilds and clears the rings for the rate; the clock restarts. */
    void setSampleRate (double rate) override;

    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** Off, the details and the shape at their defaults, rings and clock
        cleared; the list kept. */
    void resetToDefault() override;

private:
    void updateParameters();
    void processChunk (float* left, float* right, int n, double rate, double depth, double frequency,
                       double regeneration, bool triangle) noexcept;
    void clearMemory() noexcept; // rings, write position and clock

    KelBoolParameter* on = nullptr;
    KelDoubleParameter *delayTime = nullptr, *frequency = nullptr, *regen = nullptr;
    KelStringEnumParameter *shape = nullptr, *list = nullptr;

    // Audio thread's own once sized.
    SweepRing rings;
    float clock = 0;    // seconds within one period

    std::atomic<bool> clearPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelVibrato)
};
