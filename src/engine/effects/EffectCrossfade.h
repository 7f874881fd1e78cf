#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The on/off switch of one effect, heard as a short linear crossfade between
    the dry signal and the effect's output, sample by sample inside the block.
    An effect switched off runs until its fade-out is over, then costs
    nothing; one switched on from silence is told to clear its memory first,
    so it never plays an old tail.

    Owned by its effect. prepare runs while no block runs; the rest on the
    audio thread, which alone touches it. Allocates nothing.
*/
class EffectCrossfade
{
public:
    /** The length of a fade. */
    static constexpr double fadeSeconds = 0.005;
    /** The dry frames kept for a fade: 5 ms up to about 200 kHz, shorter above. */
    static constexpr int longestFade = 1024;

    /** The fade's length for the rate. The next block takes its switch as it
        finds it, without a fade: nothing has sounded yet to fade from. */
    void prepare (double rate) noexcept;

    /** Runs a block: effect (left, right, frames, fromSilence) processes the
        first frames of the block in place (the whole block while on, the rest
        of the fade-out while switching off, nothing once off), fromSilence
        saying its memory must be cleared first; then what it made is mixed
        with the dry frames along the fade. */
    template <typename Effect>
    void process (bool on, float* left, float* right, int numSamples, Effect&& effect) noexcept
    {
        if (numSamples <= 0)
            return;

        const bool fromSilence = begin (on);
        const int frames = on ? numSamples : juce::jmin (numSamples, position);
        if (frames <= 0)
            return;

        const int fading = on ? juce::jmin (frames, length - position) : frames;
        keepDry (left, right, fading);
        effect (left, right, frames, fromSilence);
        mix (left, right, fading, on);
    }

    /** True while the effect sounds, wholly or in part. */
    bool isSounding() const noexcept { return position > 0; }

private:
    /** Settles the switch for the block; true when the effect starts from silence. */
    bool begin (bool on) noexcept;
    void keepDry (const float* left, const float* right, int n) noexcept;
    void mix (float* left, float* right, int n, bool on) noexcept;

    int length = 1; // frames of a whole fade
    int position = 0; // 0 dry .. length wholly the effect's
    bool settled = false; // false until the first block after prepare
    std::array<float, longestFade> dryLeft {}, dryRight {};
};
