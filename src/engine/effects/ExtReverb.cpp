/*
 * Adds reverberation to a stereo signal in blocks of at most blockFrames frames. processreplace
 * copies each block into scratch arrays and processBlock does the work there: it reads all combs,
 * sums them per channel, lowpasses what they feed back, writes the combs, then runs the sums
 * through the allpasses and mixes them with the dry input. The setters keep the plain settings,
 * and update derives from them what the cells and the mix use. The cells own no memory; the
 * constructor gives each its stretch of lines.
 */
#include "ExtReverb.h"

#include "FloatLanes.h"

#include <algorithm>

// These two entries are the shortest of their tables, 225 and 1116, and the right channel's lines
// are longer still, so the check covers all the lines.
static_assert (ExtReverb::blockFrames <= ExtReverb::allpassLengths[3]
                   && ExtReverb::blockFrames <= ExtReverb::combLengths[0],
               "a block must not read what it writes");

namespace
{
constexpr float inputGain = 0.015f;
constexpr float allpassFeedback = 0.5f;
// setroomsize maps 0..1 onto 0.7..0.98.
constexpr float roomScale = 0.28f;
constexpr float roomOffset = 0.7f;
// This is already a feedback, not a size from 0 to 1: setroomsize (0.5f) would give the same 0.5 *
// 0.28 + 0.7 = 0.84.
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

namespace
{
// Each comb's line output over one stretch of its line, denormals read as 0.
void readRun (const float* __restrict line, float* __restrict out, int n) noexcept
{
    for (int k = 0; k < n; ++k)
        out[k] = ExtReverb::flush (line[k]);
}

void writeRun (float* __restrict line, const float* __restrict input, const float* __restrict fed, int n,
               float feedback) noexcept
{
    for (int k = 0; k < n; ++k)
        line[k] = input[k] + fed[k] * feedback;
}
} // namespace

// Leaves bufidx where it is, so the write later in the same block replaces exactly the slots read
// here.
void ExtReverb::comb::read (float* out, int n) const noexcept
{
    // In a line of 1116 with bufidx at 1050, 128 frames split into 66 up to the end and 62 from
    // the start.
    const int first = std::min (n, bufsize - bufidx);
    readRun (buffer + bufidx, out, first);
    readRun (buffer, out + first, n - first);
}

void ExtReverb::comb::write (const float* input, const float* fed, int n) noexcept
{
    const int first = std::min (n, bufsize - bufidx);
    writeRun (buffer + bufidx, input, fed, first, feedback);
    writeRun (buffer, input + first, fed + first, n - first, feedback);
    // After a wrap the index is the length of the second stretch, 62 in the case of 1050 + 128 in
    // a line of 1116. Without one it can land exactly on bufsize, as 988 + 128 does, and the test
    // below returns it to 0.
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
        // The old slot must be read before the next line overwrites it. With 0.4 in the line, 0.2
        // coming in and feedback 0.5, the slot becomes 0.4 and the output is 0.4 - 0.2 = 0.2.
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
    // This pointer walks through lines as each cell takes its length. The lengths add up to
    // linesLength, 25450 floats, so the last cell ends where the array does.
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
    // Needs no update: the final mix reads dry directly, and no other value is derived from it.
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
    // One fill covers every cell's line. The cells keep their bufidx, which does no harm since a
    // line of zeros reads the same from any position.
    lines.fill (0.0f);
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].clearStore();
        combR[i].clearStore();
    }
}

void ExtReverb::update() noexcept
{
    // wet1 is a channel's share of its own reverb and wet2 its share of the other's; together they
    // make wet. With wet 0.5, width 1 gives 0.5 and 0, while width 0 gives 0.25 and 0.25, the same
    // reverb on both sides.
    wet1 = wet * (width * 0.5f + 0.5f);
    wet2 = (1.0f - width) * 0.5f * wet;

    if (mode >= freezeFrom)
    {
        // Full feedback without damping keeps the combs' content circulating undiminished, and
        // zero gain lets nothing new in.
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

void ExtReverb::processreplace (const float* inputL, const float* inputR, float* outputL, float* outputR,
                                int numSamples, int skip) noexcept
{
    for (int done = 0; done < numSamples;)
    {
        // A call for 300 frames runs as 128, 128 and 44.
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
    // Both channels' combs are fed this same sum, so the reverb's left and right differ only
    // through their line lengths.
    for (int k = 0; k < n; ++k)
        mono[(size_t) k] = (inL[(size_t) k] + inR[(size_t) k]) * gain;

    // Each comb's outputs in its own row, lanes numbered left combs then right.
    const auto row = [this] (int lane) { return taps.data() + lane * blockFrames; };
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].read (row (i), n);
        combR[i].read (row (numCombs + i), n);
    }

    // Summed in comb order, as one comb after another would, four frames at a time.
    constexpr int lanes = FloatLanes::size;
    // With n = 46, the lanes take 44 frames and the plain loop the last 2.
    const int whole = n - n % lanes;
    for (int k = 0; k < whole; k += lanes)
    {
        auto l = FloatLanes::broadcast (0.0f), r = l;
        for (int i = 0; i < numCombs; ++i)
        {
            l = l + FloatLanes::load (row (i) + k);
            r = r + FloatLanes::load (row (numCombs + i) + k);
        }
        l.store (outL.data() + k);
        r.store (outR.data() + k);
    }
    for (int k = whole; k < n; ++k)
    {
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < numCombs; ++i)
        {
            l += row (i)[k];
            r += row (numCombs + i)[k];
        }
        outL[(size_t) k] = l;
        outR[(size_t) k] = r;
    }

    // The lowpass stores of four combs run side by side, four frames at a
    // time turned from rows into lanes and back; each row becomes what its
    // comb feeds back. The groups interleave, so no group waits on its own store.
    constexpr int groups = numLanes / lanes;
    constexpr float smallestNormal = std::numeric_limits<float>::min();
    float store[numLanes], damp1s[numLanes], damp2s[numLanes];
    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Lane 10, for example, is combR[2]. The same numbering picks the rows of taps and is used
        // again when the stores go back.
        const comb& c = lane < numCombs ? combL[lane] : combR[lane - numCombs];
        store[lane] = c.filterstore;
        damp1s[lane] = c.damp1;
        damp2s[lane] = c.damp2;
    }
    FloatLanes s[groups], d1[groups], d2[groups];
    for (int g = 0; g < groups; ++g)
    {
        s[g] = FloatLanes::load (store + g * lanes);
        d1[g] = FloatLanes::load (damp1s + g * lanes);
        d2[g] = FloatLanes::load (damp2s + g * lanes);
    }

    for (int k = 0; k < whole; k += lanes)
    {
        for (int g = 0; g < groups; ++g)
        {
            float* first = row (g * lanes) + k;
            FloatLanes f[lanes];
            for (int j = 0; j < lanes; ++j)
                f[j] = FloatLanes::load (first + j * blockFrames);
            // Before this, f[j] holds four successive frames of one comb; after it, one frame of
            // four combs. The filter needs that shape because each frame depends on the store left
            // by the frame before.
            FloatLanes::transpose (f[0], f[1], f[2], f[3]);
            // With damping 0.2, a tap of 0.5 and a store of 0.1 give 0.5 * 0.8 + 0.1 * 0.2 = 0.42,
            // which is both the value fed back and the store for the next frame.
            for (int j = 0; j < lanes; ++j)
                f[j] = s[g] = (f[j] * d2[g] + s[g] * d1[g]).flushed (smallestNormal);
            FloatLanes::transpose (f[0], f[1], f[2], f[3]);
            for (int j = 0; j < lanes; ++j)
                f[j].store (first + j * blockFrames);
        }
    }
    // The leftover frames go through the same filter and must come after the whole groups, since s
    // carries on from their last frame.
    for (int k = whole; k < n; ++k)
    {
        for (int g = 0; g < groups; ++g)
        {
            float frame[lanes];
            for (int j = 0; j < lanes; ++j)
                frame[j] = row (g * lanes + j)[k];
            s[g] = (FloatLanes::load (frame) * d2[g] + s[g] * d1[g]).flushed (smallestNormal);
            s[g].store (frame);
            for (int j = 0; j < lanes; ++j)
                row (g * lanes + j)[k] = frame[j];
        }
    }

    // The stores go back to their combs so that the next block's filter continues from this
    // block's last frame.
    for (int g = 0; g < groups; ++g)
        s[g].store (store + g * lanes);
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].filterstore = store[i];
        combR[i].filterstore = store[numCombs + i];
    }

    // By now the rows hold the filtered values, so the writes have to follow both the sums, which
    // need the unfiltered taps, and the filter. What is written to combL[0] here comes out again
    // 1116 frames later.
    for (int i = 0; i < numCombs; ++i)
    {
        combL[i].write (mono.data(), row (i), n);
        combR[i].write (mono.data(), row (numCombs + i), n);
    }

    // In series: each allpass works in place on what the one before it left.
    for (int i = 0; i < numAllpasses; ++i)
    {
        allpassL[i].process (outL.data(), n);
        allpassR[i].process (outR.data(), n);
    }

    for (int k = 0; k < n; ++k)
    {
        // Both values are taken first because outR's mix needs the left reverb after outL has been
        // overwritten.
        const float l = outL[(size_t) k], r = outR[(size_t) k];
        outL[(size_t) k] = inL[(size_t) k] * dry + (l * wet1 + r * wet2);
        outR[(size_t) k] = inR[(size_t) k] * dry + (r * wet1 + l * wet2);
    }
}
