#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

namespace ExtReverbCells
{
template <std::size_t N> constexpr int sum (const int (&lengths)[N])
{
    int total = 0;
    for (auto length : lengths)
        total += length;
    return total;
}
} // namespace ExtReverbCells

/** The reverberation model of KelReverb: per channel eight lowpass-feedback
    combs in parallel, then four allpasses in series, the two channels'
    outputs cross-mixed by the width.

    Every delay line lives inside the object, at a fixed length in samples
    whatever the device rate, so nothing is allocated after construction.
    Settings take effect at once (no smoothing). Built on the message thread;
    once the owner is prepared, only the audio thread calls it.
*/
class ExtReverb
{
public:
    ExtReverb();

    void setwet (float x) noexcept;
    /** Scales the size 0..1 to comb feedback 0.7..0.98. */
    void setroomsize (float x) noexcept;
    void setdry (float x) noexcept;
    void setwidth (float x) noexcept;

    /** Clears every delay line (not the filter stores) unless frozen. */
    void mute() noexcept;

    /** Clears every delay line and every filter store, frozen or not: the
        owner's way out once something non-finite got in. */
    void clear() noexcept;

    /** Derives the cells' settings and the output mix from the settings. */
    void update() noexcept;

    /** Reverberates numSamples samples; inputs and outputs may be the same
        blocks. skip is the stride between samples. Audio thread. */
    void processreplace (const float* inputL, const float* inputR, float* outputL, float* outputR, int numSamples,
                         int skip) noexcept;

    float getwet1() const noexcept { return wet1; }
    float getwet2() const noexcept { return wet2; }
    float getdry() const noexcept { return dry; }
    float getgain() const noexcept { return gain; }
    /** The combs' feedback. */
    float getroomsize1() const noexcept { return roomsize1; }
    float getdamp1() const noexcept { return damp1; }

    static constexpr int numCombs = 8;
    static constexpr int numAllpasses = 4;
    /** The right channel's lines are this much longer, so the channels decorrelate. */
    static constexpr int stereoSpread = 23;
    /** Left channel lengths in samples. */
    static constexpr int combLengths[numCombs] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr int allpassLengths[numAllpasses] = { 556, 441, 341, 225 };

    /** Exponent bits all zero: a denormal (or zero), read as 0. A NaN stays. */
    static float flush (float x) noexcept { return std::abs (x) < std::numeric_limits<float>::min() ? 0.0f : x; }

    /** The most frames the cells run as one block: no line is shorter, so
        every frame of a block reads what was written before the block. */
    static constexpr int blockFrames = 128;

    class comb
    {
    public:
        void setbuffer (float* line, int size) noexcept
        {
            buffer = line;
            bufsize = size;
        }
        void mute() noexcept;
        void setdamp (float d) noexcept
        {
            damp1 = d;
            damp2 = 1.0f - d;
        }
        void setfeedback (float f) noexcept { feedback = f; }
        void clearStore() noexcept { filterstore = 0.0f; }

        /** The line's next n outputs (n at most blockFrames) into out. */
        void read (float* out, int n) const noexcept;

        /** input[k] + fed[k] * feedback into the next n slots, then moves on by n. */
        void write (const float* input, const float* fed, int n) noexcept;

    private:
        friend class ExtReverb; // runs the lowpass stores of all the combs side by side

        float feedback = 0.0f, filterstore = 0.0f, damp1 = 0.0f, damp2 = 0.0f;
        float* buffer = nullptr;
        int bufsize = 0, bufidx = 0;
    };

    class allpass
    {
    public:
        void setbuffer (float* line, int size) noexcept
        {
            buffer = line;
            bufsize = size;
        }
        void mute() noexcept;
        void setfeedback (float f) noexcept { feedback = f; }

        /** Runs n frames (at most blockFrames) through the cell in place. */
        void process (float* io, int n) noexcept;

    private:
        float feedback = 0.0f;
        float* buffer = nullptr;
        int bufsize = 0, bufidx = 0;
    };

private:
    float gain = 0, roomsize = 0, roomsize1 = 0, damp = 0, damp1 = 0, wet = 0, wet1 = 0, wet2 = 0, dry = 0, width = 0,
          mode = 0;

    comb combL[numCombs], combR[numCombs];
    allpass allpassL[numAllpasses], allpassR[numAllpasses];

    // All 24 lines, one after the other (about 100 KB).
    static constexpr int linesLength = 2 * (ExtReverbCells::sum (combLengths) + ExtReverbCells::sum (allpassLengths))
                                       + stereoSpread * (numCombs + numAllpasses);
    std::array<float, linesLength> lines {};

    /** Every comb, left then right: the lanes of processBlock's stores. */
    static constexpr int numLanes = 2 * numCombs;

    /** One block of at most blockFrames frames, inputs and outputs in the scratch below. */
    void processBlock (int n) noexcept;

    // Scratch of processBlock.
    alignas (16) std::array<float, blockFrames> inL {}, inR {}, mono {}, outL {}, outR {};
    alignas (16) std::array<float, blockFrames * numLanes> taps {}; // a row of blockFrames for each comb

    // The cells point into this object's own lines.
    JUCE_DECLARE_NON_COPYABLE (ExtReverb)
};
