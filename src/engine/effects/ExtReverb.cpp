#include "ExtReverb.h"

#include "FloatLanes.h"

#include <algorithm>

static_assert (ExtReverb::blockFrames <= ExtReverb::allpassLengths[3] && ExtReverb::blockFrames <= ExtReverb::combLengths[0],
               "a block must not read what it writes");

namespace
{
constexpr float inputGain = 0.015f;
constexpr float allpassFeedback = 0.5f;
// setroomsize maps 0..1 onto 0.7..0.98.
constexpr float roomScale = 0.28f;
constexpr float roomOffset = 0.7f;
constexpr float initialRoom = 0.84f;
constexpr float initialDamp = 0.2f;
constexpr float freezeFrom = 0.5f;
} // namespace

void ExtReverb::comb::mute() noexcept
{
    std::fill (buffer, buffer + bufsize, 0.0f);
}

void ExtReverb::allpass::mute() noexcept
{
    std::fill (buffer, buffer + bufsize, 0.0f);
}

// A cell's next n slots are the rest of its line, then its start: each loop
// below runs over one of those two stretches, so no read tests for the wrap.

void ExtReverb::comb::read (float* taps, int stride, float* sum, int n) const noexcept
{
    const int first = std::min (n, bufsize - bufidx);
    const float* line = buffer + bufidx;
    for (int k = 0; k < first; ++k)
    {
        const float output = flush (line[k]);
        taps[k * stride] = output;
        sum[k] += output;
    }
    for (int k = first; k < n; ++k)
    {
        const float output = flush (buffer[k - first]);
        taps[k * stride] = output;
        sum[k] += output;
    }
}

void ExtReverb::comb::write (const float* input, const float* taps, int stride, int n) noexcept
{
    const int first = std::min (n, bufsize - bufidx);
    float* line = buffer + bufidx;
    for (int k = 0; k < first; ++k)
        line[k] = input[k] + taps[k * stride] * feedback;
    for (int k = first; k < n; ++k)
        buffer[k - first] = input[k] + taps[k * stride] * feedback;
    bufidx = first < n ? n - first : bufidx + n;
    if (bufidx >= bufsize)
        bufidx = 0;
}

namespace
{
// The allpass recurrence over one stretch of its line.
void allpassRun (float* __restrict line, float* __restrict io, int n, float feedback) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        const float bufout = ExtReverb::flush (line[k]);
        line[k] = io[k] + bufout * feedback;
        io[k] = bufout - io[k];
    }
}
} // namespace

void ExtReverb::allpass::process (float* io, int n) noexcept
{
    const int first = std::min (n, bufsize - bufidx);
    allpassRun (buffer + bufidx, io, first, feedback);
    allpassRun (buffer, io + first, n - first, feedback);
    bufidx = first < n ? n - first : bufidx + n;
    if (bufidx >= bufsize)
        bufidx = 0;
}

ExtReverb::ExtReverb()
{
    float* line = lines.data();
    const auto attach = [&line] (auto& cell, int length) {
        cell.setbuffer (line, length);
        line += length;
    };
    for (int i = 0; i < numCombs; ++i)
    {
        attach (combL[i], combLengths[i]);
        attach (combR[i], combLengths[i] + stereoSpread);
    }
    for (int i = 0; i < numAllpasses; ++i)
    {
        attach (allpassL[i], allpassLengths[i]);
        attach (allpassR[i], allpassLengths[i] + stereoSpread);
        allpassL[i].setfeedback (allpassFeedback);
        allpassR[i].setfeedback (allpassFeedback);
    }

    setwet (0.5f);
    roomsize = initialRoom;
    update();
    dry = 0.5f;
    damp = initialDamp;
    update();
    setwidth (1.0f);
    mode = 0.0f;
    update();
    mute();
}

void ExtReverb::setwet (float x) noexcept
{
    wet = x;
    update();
}

void ExtReverb::setroomsize (float x) noexcept
{
    roomsize = x * roomScale + roomOffset;
    update();
}

void ExtReverb::setdry (float x) noexcept
{
    dry = x;
}

void ExtReverb::setwidth (float x) noexcept
{
    width = x;
    update();
}

void ExtReverb::mute() noexcept
{
    if (mode >= freezeFrom)
        return;
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].mute();
        combR[i].mute();
    }
    for (int i = 0; i < numAllpasses; ++i)
    {
        allpassL[i].mute();
        allpassR[i].mute();
    }
}

void ExtReverb::clear() noexcept
{
    lines.fill (0.0f);
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].clearStore();
        combR[i].clearStore();
    }
}

void ExtReverb::update() noexcept
{
    wet1 = wet * (width * 0.5f + 0.5f);
    wet2 = (1.0f - width) * 0.5f * wet;

    if (mode >= freezeFrom)
    {
        roomsize1 = 1.0f;
        damp1 = 0.0f;
        gain = 0.0f;
    }
    else
    {
        roomsize1 = roomsize;
        damp1 = damp;
        gain = inputGain;
    }

    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].setfeedback (roomsize1);
        combR[i].setfeedback (roomsize1);
    }
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].setdamp (damp1);
        combR[i].setdamp (damp1);
    }
}

void ExtReverb::processreplace (const float* inputL, const float* inputR, float* outputL, float* outputR, int numSamples,
                                int skip) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        const int n = std::min (blockFrames, numSamples - done);

        // Every input is read before any output is written: the blocks may be the same.
        for (int k = 0; k < n; ++k)
        {
            inL[(size_t) k] = inputL[(size_t) (done + k) * (size_t) skip];
            inR[(size_t) k] = inputR[(size_t) (done + k) * (size_t) skip];
        }

        processBlock (n);

        for (int k = 0; k < n; ++k)
        {
            outputL[(size_t) (done + k) * (size_t) skip] = outL[(size_t) k];
            outputR[(size_t) (done + k) * (size_t) skip] = outR[(size_t) k];
        }
        done += n;
    }
}

void ExtReverb::processBlock (int n) noexcept
{
    for (int k = 0; k < n; ++k)
    {
        mono[(size_t) k] = (inL[(size_t) k] + inR[(size_t) k]) * gain;
        outL[(size_t) k] = 0.0f;
        outR[(size_t) k] = 0.0f;
    }

    // The combs' outputs, summed in comb order; each comb's in its own lane,
    // four lanes to a group, a group's frames one after the other.
    constexpr int width = FloatLanes::size;
    const auto tapsOf = [this] (int lane) { return taps.data() + (lane / width) * blockFrames * width + lane % width; };
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].read (tapsOf (i), width, outL.data(), n);
        combR[i].read (tapsOf (numCombs + i), width, outR.data(), n);
    }

    // The sixteen lowpass stores run side by side, frame after frame; each
    // lane's taps become what its comb feeds back.
    float store[numLanes], damp1s[numLanes], damp2s[numLanes];
    const auto lane = [&] (const comb& c, int index) {
        store[index] = c.filterstore;
        damp1s[index] = c.damp1;
        damp2s[index] = c.damp2;
    };
    for (int i = 0; i < numCombs; ++i)
    {
        lane (combL[i], i);
        lane (combR[i], numCombs + i);
    }

    constexpr int groups = numLanes / FloatLanes::size;
    FloatLanes s[groups], d1[groups], d2[groups];
    for (int g = 0; g < groups; ++g)
    {
        s[g] = FloatLanes::load (store + g * FloatLanes::size);
        d1[g] = FloatLanes::load (damp1s + g * FloatLanes::size);
        d2[g] = FloatLanes::load (damp2s + g * FloatLanes::size);
    }
    constexpr float smallestNormal = std::numeric_limits<float>::min();
    for (int k = 0; k < n; ++k)
    {
        for (int g = 0; g < groups; ++g)
        {
            float* frame = taps.data() + (g * blockFrames + k) * width;
            const auto output = FloatLanes::load (frame);
            s[g] = (output * d2[g] + s[g] * d1[g]).flushed (smallestNormal);
            s[g].store (frame);
        }
    }
    for (int g = 0; g < groups; ++g)
        s[g].store (store + g * FloatLanes::size);

    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].filterstore = store[i];
        combR[i].filterstore = store[numCombs + i];
        combL[i].write (mono.data(), tapsOf (i), width, n);
        combR[i].write (mono.data(), tapsOf (numCombs + i), width, n);
    }

    for (int i = 0; i < numAllpasses; ++i)
    {
        allpassL[i].process (outL.data(), n);
        allpassR[i].process (outR.data(), n);
    }

    for (int k = 0; k < n; ++k)
    {
        const float l = outL[(size_t) k], r = outR[(size_t) k];
        outL[(size_t) k] = inL[(size_t) k] * dry + (l * wet1 + r * wet2);
        outR[(size_t) k] = inR[(size_t) k] * dry + (r * wet1 + l * wet2);
    }
}
