#pragma once

#include "KelGenericEffect.h"
#include "SweepRing.h"

#include <atomic>
#include <vector>

class KelBoolParameter;
class KelDoubleParameter;
class KelParameterManager;
class KelStringEnumParameter;

/** The flanger of the mixed stereo output: a copy of the signal, delayed by a
    cosine sweep between 0 and FLANGER_DELAY and read from 1-s rings by linear
    interpolation, is added to the signal and fed back into the rings.

    Owned by the engine. processEffect runs on the audio thread and is the
    only user of the rings once they are sized (setSampleRate, under the
    engine lock); a clear asked for on another thread (switch-on, preset load)
    is a flag the next block honours first. The rest runs on the message
    thread, parameterChanged on whichever thread made the change.
*/
class KelFlanger : public KelGenericEffect
{
public:
    explicit KelFlanger (KelParameterManager& registry);
    ~KelFlanger() override;

    void parameterChanged (KelParameter* p) override;
    void processEffect (float* left, float* right, int numSamples) override;

    /** Rebuilds and clears the rings for the rate; the clock restarts. */
    void setSampleRate (double rate) override;

    void loadConfig (const juce::XmlElement* element, int presetVersion) override;
    void saveConfig (juce::XmlElement* parent) const override;

    /** Off and the details at their defaults; rings, clock and list kept. */
    void resetToDefault() override;

private:
    void updateParameters();
    void processChunk (float* left, float* right, int n, double rate, double mix, double depth, double frequency,
                       double regeneration) noexcept;
    void clearMemory() noexcept; // rings, write position and clock

    KelBoolParameter* on = nullptr;
    KelDoubleParameter *mix = nullptr, *delayTime = nullptr, *frequency = nullptr, *regen = nullptr;
    KelStringEnumParameter* list = nullptr;

    // Audio thread's own once sized.
    SweepRing rings;
    double clock = 0;     // seconds; double, so the sweep keeps its precision over hours

    std::atomic<bool> clearPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelFlanger)
};
