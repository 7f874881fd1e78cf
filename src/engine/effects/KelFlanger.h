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

/** The flanger of the mixed stereo output: a copy of the signal, delayed by a
    cosine sweep between 0 and FLANGER_DELAY and read from 1-s rings by linear
    interpolation, is added to the signal and fed back into the rings. The
    mix, depth and regeneration glide across a block to their new values;
    the sweep's phase carries on when its frequency changes. What goes round
    the rings is held below unity, so every echo dies away.

    Owned by the engine. processEffect runs on the audio thread and is the
    only user of the rings once they are sized (setSampleRate, under the
    engine lock); switched on, it starts from silence after a short fade; a
    clear asked for on another thread (preset load) is a flag the next block
    honours first. The rest runs on the message
    thread, parameterChanged on whichever thread made the change.
*/
class KelFlanger : public KelGenericEffect
{
public:
    explicit KelFlanger (KelParameterManager& registry);
    ~KelFlanger() override;

    void parameterChanged (KelParameter* p) override;
    void processEffect (float* left, float* right, int numSamples) override;

    /** Rebuilds and clears the rings for the rate; the sweep restarts. */
    void setSampleRate (double rate) override;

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

    void updateParameters();
    void process (float* left, float* right, int numSamples) noexcept;
    void processChunk (float* left, float* right, int n, double rate, double frequency, const Settings& to, int offset,
                       int total) noexcept;
    void clearMemory() noexcept; // rings, write position, phase and glide

    KelBoolParameter* on = nullptr;
    KelDoubleParameter *mix = nullptr, *delayTime = nullptr, *frequency = nullptr, *regen = nullptr;
    KelStringEnumParameter* list = nullptr;

    // Audio thread's own once sized.
    SweepRing rings;
    EffectCrossfade fade;
    double phase = 0;     // of the sweep, in cycles
    Settings from;        // as the last block ended
    bool gliding = false; // false: the next block starts at its own settings

    std::atomic<bool> clearPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelFlanger)
};
