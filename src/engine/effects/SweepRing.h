#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

/** The stereo 1-s rings of the flanger and the vibrato: a block is copied in
    first, then each of its frames reads the rings a swept delay back by
    linear interpolation (in double) and feeds some of what it read into its
    own slot. Sized on the message thread before the device runs; touched
    only by the audio thread afterwards. */
class SweepRing
{
public:
    /** One second of frames at the rate, cleared; the longest delay the sweep
        reads bounds how many frames a block may copy in at once. */
    void prepare (double rate, double longestDelaySeconds)
    {
        length = juce::jmax<juce::int64> (1, (juce::int64) (rate + 0.5));
        left.assign ((size_t) length, 0.0f);
        right.assign ((size_t) length, 0.0f);
        writePosition = 0;
        const auto longestDelay = (juce::int64) std::ceil (longestDelaySeconds * rate);
        chunkLimit = (int) juce::jlimit<juce::int64> (1, 1 << 30, length - longestDelay - 2);
    }

    /** Frames a block may copy in without overwriting what it still reads. */
    int getChunkLimit() const noexcept { return chunkLimit; }

    /** Silence in the rings; the write position stays. */
    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
    }

    /** Silence, and writing from the start again. */
    void reset() noexcept
    {
        clear();
        writePosition = 0;
    }

    /** Copies a block in at the write position: the rest of the rings, then their start. */
    void write (const float* l, const float* r, int n) noexcept
    {
        const auto first = (size_t) juce::jmin<juce::int64> (n, length - writePosition);
        std::copy (l, l + first, left.begin() + writePosition);
        std::copy (l + first, l + n, left.begin());
        std::copy (r, r + first, right.begin() + writePosition);
        std::copy (r + first, r + n, right.begin());
    }

    /** Both rings delay frames before frame i of the block written last. */
    std::pair<double, double> read (int i, double delay) const noexcept
    {
        // Never negative (the delay is shorter than the rings), so truncation floors.
        const double p = (double) (writePosition + length + i) - delay;
        const auto whole = (juce::int64) p;
        const auto u = (float) (p - (double) whole);
        const auto a = wrap (whole);
        const auto b = a + 1 < (size_t) length ? a + 1 : 0;
        return { (1.0 - u) * left[a] + (double) u * left[b], (1.0 - u) * right[a] + (double) u * right[b] };
    }

    /** Adds what frame i read, times the regeneration, to its own slot. */
    void feedBack (int i, float l, float r, double regeneration) noexcept
    {
        const auto slot = wrap (writePosition + i);
        left[slot] += (float) (l * regeneration);
        right[slot] += (float) (r * regeneration);
    }

    /** The block written last is done. */
    void advance (int n) noexcept { writePosition = (writePosition + n) % length; }

private:
    // Indexes wrap by comparison: positions stay under three ring lengths.
    size_t wrap (juce::int64 k) const noexcept
    {
        k = k >= length ? k - length : k;
        k = k >= length ? k - length : k;
        return (size_t) k;
    }

    std::vector<float> left, right;
    juce::int64 length = 1;
    juce::int64 writePosition = 0;
    int chunkLimit = 1;
};

/** cos (2 pi p) frame by frame along a phase p in cycles, from a start at
    frequency steps of a frame, exact at the start and stepped by rotation:
    no cosine per frame. */
class CosineSweep
{
public:
    CosineSweep (double frequency, double rate, double startCycles) noexcept
        : cosStep (std::cos (juce::MathConstants<double>::twoPi * frequency / rate)),
          sinStep (std::sin (juce::MathConstants<double>::twoPi * frequency / rate)),
          c (std::cos (juce::MathConstants<double>::twoPi * startCycles)),
          s (std::sin (juce::MathConstants<double>::twoPi * startCycles))
    {}

    /** This frame's cosine; the next call gives the next frame's. */
    double next() noexcept
    {
        const double value = c;
        c = value * cosStep - s * sinStep;
        s = s * cosStep + value * sinStep;
        return value;
    }

    /** The phase after n frames at the frequency, kept within one cycle, so
        a change of frequency carries the sweep on from where it is. */
    static double advance (double cycles, double frequency, double rate, int n) noexcept
    {
        const double next = cycles + frequency * (double) n / rate;
        return next - std::floor (next);
    }

private:
    const double cosStep, sinStep;
    double c, s;
};
