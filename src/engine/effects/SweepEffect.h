#pragma once

#include "EffectCrossfade.h"
#include "FiniteGuard.h"
#include "KelGenericEffect.h"
#include "SweepRing.h"

#include <atomic>
#include <cmath>

class KelBoolParameter;
class KelDoubleParameter;
class KelParameterManager;
class KelStringEnumParameter;

/** What the flanger and the vibrato share: a copy of the signal, delayed by
    a sweep (cosine, or triangle) between 0 and <prefix>_DELAY, is read from
    1-s rings by linear interpolation; the sweep's phase carries on when its
    frequency changes; settings that glide across a block reach their new
    values on its last frame. Each effect adds what it does with the delayed
    frame (mixed in or replacing the signal, how much goes round the rings).

    Owned by its effect, which owns the engine's <prefix>_ON, _DELAY, _FREQ,
    _REGEN and _LIST through it. processEffect runs on the audio thread and
    is the only user of the rings once they are sized (setSampleRate, under
    the engine lock); switched on, it starts from silence after a short
    fade; a clear asked for on another thread (preset load) is a flag the
    next block honours first. The rest runs on the message thread,
    parameterChanged on whichever thread made the change.
*/
class SweepEffect : public KelGenericEffect
{
public:
    ~SweepEffect() override;

    /** A change of the named list applies its setting; every change marks
        the preset modified. */
    void parameterChanged (KelParameter* p) override;

    /** Runs the block through the switch's fade; while sounding, the memory
        is cleared first when asked or when starting from silence. */
    void processEffect (float* left, float* right, int numSamples) override;

    /** Rebuilds and clears the rings for the rate; the sweep restarts. */
    void setSampleRate (double rate) override;

protected:
    /** Owns prefix + "_ON", "_DELAY", "_FREQ", "_REGEN" and "_LIST". */
    SweepEffect (KelParameterManager& registry, const juce::String& prefix);

    /** The effect of a whole block, in place; audio thread. */
    virtual void process (float* left, float* right, int numSamples) noexcept = 0;

    /** Applies the named setting the list selects. */
    virtual void updateParameters() = 0;

    /** False while the sweep is too small to hear: it then fades as a switch-off does. */
    virtual bool isAudible() const noexcept { return true; }

    /** Cuts a block into chunks the rings can take whole:
        chunk (left, right, frames, offset of the chunk in the block). */
    template <typename Chunk> void inChunks (float* left, float* right, int numSamples, Chunk&& chunk) noexcept
    {
        for (int done = 0; done < numSamples;)
        {
            const int n = juce::jmin (rings.getChunkLimit(), numSamples - done);
            chunk (left + done, right + done, n, done);
            done += n;
        }
    }

    /** One chunk: it goes into the rings, then frame (i, sweep) runs for each
        of its frames with the sweep at that frame, 0..1 (0 at the start of a
        cycle for the triangle, 1 for the cosine); the sweep moves on by the
        chunk. A chunk that held or made anything not finite leaves silence
        in the rings and in the chunk. */
    template <typename Frame>
    void sweepChunk (float* left, float* right, int n, double sweepFrequency, bool triangle, Frame&& frame) noexcept
    {
        const bool finite = FiniteGuard::areFinite (left, right, n);
        rings.write (left, right, n);

        const double rate = getSampleRate();
        const double step = sweepFrequency / rate; // cycles per frame
        CosineSweep sweep (sweepFrequency, rate, phase);
        for (int i = 0; i < n; ++i)
        {
            double lfo;
            if (triangle)
            {
                const double x = phase + i * step;
                const double ph = x - std::floor (x);
                lfo = ph < 0.5 ? 2.0 * ph : 2.0 - 2.0 * ph;
            }
            else
            {
                lfo = 1.0 - (sweep.next() + 1.0) / 2.0;
            }
            frame (i, lfo);
        }

        rings.advance (n);
        phase = CosineSweep::advance (phase, sweepFrequency, rate, n);

        FiniteGuard::silenceIfNotFinite (
            left, right, n, [this] { rings.clear(); }, finite);
    }

    /** A setting gliding from its value as the last block ended to its new
        one, at frame k (1..total) of the block: exact at both ends. */
    static double glide (double from, double to, int k, int total) noexcept
    {
        return from == to ? to : from + (double) k / total * (to - from);
    }

    KelBoolParameter* on = nullptr;
    KelDoubleParameter *delayTime = nullptr, *frequency = nullptr, *regen = nullptr;
    KelStringEnumParameter* list = nullptr;

    // Audio thread's own once sized.
    SweepRing rings;
    bool gliding = false; // false: the next block starts at its own settings

    std::atomic<bool> clearPending { false };

private:
    void clearMemory() noexcept; // rings, write position, phase and glide

    EffectCrossfade fade;
    double phase = 0; // of the sweep, in cycles

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SweepEffect)
};
