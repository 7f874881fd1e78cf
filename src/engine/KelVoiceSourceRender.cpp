// The voice's device side: its samples held at the device's rate, and its
// rows rendered block by block with the switch envelope and the release.

#include "KelVoiceSource.h"

#include <cmath>

void KelVoiceSource::holdSamplesAt (double sampleRate)
{
    // Each sample takes its new rate as soon as it has it, so only one is
    // ever held at both. No block plays meanwhile: the device is stopped
    // while it is prepared.
    for (auto* instrument : instruments)
        for (int j = 0; j < instrument->getNumSamples(); ++j)
            if (auto* sample = instrument->getSample (j); sample->prepareHeldRate (sampleRate))
            {
                // Only the swap holds the lock; the conversion in the condition above runs outside
                // it, so whoever waits for this lock waits briefly.
                const juce::ScopedLock lock (getRenderLock());
                sample->applyHeldRate();
            }
}

void KelVoiceSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    // Comes before the ratios below, because a note's base ratio goes with the rate its sample is
    // held at.
    holdSamplesAt (sampleRate);
    deviceRate = sampleRate;
    // At least 1, since prepareAudioBuffer advances by blockSize frames and a zero would keep its
    // loop from ending.
    blockSize = juce::jmax (1, samplesPerBlockExpected);

    for (auto* row : rows)
    {
        row->baseRatios.clearQuick();
        for (int i = 0; i < row->notes.size(); ++i)
        {
            if (auto* resampler = row->resamplers[i])
                resampler->prepareToPlay (blockSize, sampleRate);
            // Added even for a note without a resampler, so that index i means the same note in
            // baseRatios and in notes.
            row->baseRatios.add (baseRatioOf (*row->notes[i]));
        }
    }

    scratchA.setSize (2, blockSize, false, false, true);
    scratchB.setSize (2, blockSize, false, false, true);
    updateResamplingRatio();
    prepared = true;
}

void KelVoiceSource::releaseResources()
{
    for (auto* row : rows)
        for (auto* resampler : row->resamplers)
            resampler->releaseResources();
}

void KelVoiceSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    prepareAudioBuffer (*info.buffer, info.startSample, info.numSamples, 0);
}

void KelVoiceSource::prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int count, int row)
{
    // An index outside the rows reads as null here, so it gives silence as a stopped or unprepared
    // voice does.
    if (! playing || ! prepared || rows[row] == nullptr)
    {
        buffer.clear (start, count);
        return;
    }

    // No resampler is asked for more than it was prepared for.
    for (int done = 0; done < count;)
    {
        // With a blockSize of 512, a request for 1200 frames is rendered as 512, 512 and 176. The
        // scratch buffers rely on this limit too.
        const int n = juce::jmin (blockSize, count - done);
        const juce::AudioSourceChannelInfo chunk (&buffer, start + done, n);
        if (mono)
            prepareAudioBufferMono (chunk, row);
        else
            prepareAudioBufferPoly (chunk);
        done += n;
    }

    // Applied once over the whole request, after the chunks. A poly voice renders row 0 whatever
    // row was asked for, so its gain is kept there.
    applyRelease (*rows[mono ? row : 0], buffer, start, count);
}

bool KelVoiceSource::hasFadedOut() const noexcept
{
    return releasing && rows[0]->releaseGain <= 0.0f;
}

void KelVoiceSource::applyRelease (VoiceAttribute& row, juce::AudioBuffer<float>& buffer, int start, int count)
{
    const float target = releasing ? 0.0f : 1.0f;
    const float g0 = row.releaseGain;
    if (g0 == target)
    {
        if (target == 0.0f)
            buffer.clear (start, count);
        return;
    }

    // A straight line at one slope, down to silence or back up to full level.
    const float step = deviceRate > 0 ? (float) (1.0 / (releaseSeconds * deviceRate)) : 1.0f;
    // At 48000 Hz the whole fade is 480 frames: a first block of 256 ends near 0.467 and leaves
    // about 224. A release cancelled there climbs back from 0.467 at the same slope, without a
    // jump.
    const int framesLeft = (int) std::ceil (std::abs (target - g0) / step);
    const int c = juce::jmin (count, framesLeft);
    // The last stretch takes the target itself, not a rounded sum, so the equality test above
    // holds from the next block on.
    const float g1 = c == framesLeft ? target : g0 + (target > g0 ? step : -step) * (float) c;

    applyRamp (buffer, start, c, g0, g1);
    if (c < count && target == 0.0f)
        buffer.clear (start + c, count - c);
    row.releaseGain = g1;
}

// Overwrites its span of out and never adds to it, so notes that must sum go through a scratch
// buffer. A missing resampler clears the span, which keeps old scratch content from being mixed
// in.
void KelVoiceSource::renderNote (VoiceAttribute& row, int index, juce::AudioBuffer<float>& out, int start, int count)
{
    auto* resampler = row.resamplers[index];
    if (resampler == nullptr || count <= 0)
    {
        if (count > 0)
            out.clear (start, count);
        return;
    }

    resampler->getNextAudioBlock (juce::AudioSourceChannelInfo (&out, start, count));
}

void KelVoiceSource::applyRamp (juce::AudioBuffer<float>& buffer, int start, int count, float g0, float g1)
{
    if (count <= 0)
        return;

    buffer.applyGainRamp (0, start, count, g0, g1);
    if (! monoModeActive && buffer.getNumChannels() > 1)
        buffer.applyGainRamp (1, start, count, g0, g1);
}

void KelVoiceSource::addScaled (juce::AudioBuffer<float>& out, int outStart, const juce::AudioBuffer<float>& from,
                                int count, float gain)
{
    if (count <= 0)
        return;

    out.addFrom (0, outStart, from, 0, 0, count, gain);
    if (! monoModeActive && out.getNumChannels() > 1)
        out.addFrom (1, outStart, from, 1, 0, count, gain);
}

void KelVoiceSource::prepareAudioBufferPoly (const juce::AudioSourceChannelInfo& info)
{
    auto& out = *info.buffer;
    const int start = info.startSample, count = info.numSamples;
    out.clear (start, count);

    auto& row = *rows[0];
    for (int i = 0; i < row.notes.size(); ++i)
    {
        if (! row.notes[i]->isPlaying())
            continue;

        // An idle note is skipped before this, so its resampler does not advance. The count must
        // not exceed blockSize, the length of the scratch buffer.
        renderNote (row, i, scratchA, 0, count);
        addScaled (out, start, scratchA, count, 1.0f);
    }
}

void KelVoiceSource::prepareAudioBufferMono (const juce::AudioSourceChannelInfo& info, int row)
{
    if (auto* r = rows[row])
        renderMonoChunk (*r, *info.buffer, info.startSample, info.numSamples);
}

// Renders one chunk of a row, at most blockSize frames. With a next note pending, the dip,
// crossfade and rise follow one another, and several may fall in one chunk: a counts the frames
// already written, and elapsed holds the seconds spent in the current phase between chunks.
void KelVoiceSource::renderMonoChunk (VoiceAttribute& row, juce::AudioBuffer<float>& out, int s0, int n)
{
    if (row.nextIndex < 0)
    {
        renderNote (row, row.currentIndex, out, s0, n);
        row.elapsed = 0;
        return;
    }

    out.clear (s0, n);

    const float T = totalSwitchTime, X = crossfadeTime, D = dipLevel;
    // The dip and the rise share what the crossfade leaves: 10 ms in all with 3 ms of crossfade
    // gives 3.5 ms each.
    const float H = (T - X) * 0.5f;
    const double R = deviceRate;
    int a = 0;

    if (row.fading)
    {
        const float t = row.elapsed;
        const double tEnd = n / R + t;
        int c;
        float g1;
        if (tEnd > H)
        {
            // The limit also covers a switch time shortened during the dip: H - t is then
            // negative, c is 0 and the crossfade starts at once.
            c = juce::jlimit (0, n, (int) (R * (H - t)));
            row.elapsed = 0;
            row.fading = false;
            row.crossfading = true;
            g1 = D;
        }
        else
        {
            c = n;
            // Falls linearly from 1 at the start to D at H: with D at 0.9, halfway through the dip
            // the gain is 0.95.
            g1 = (float) (1.0 + 2.0 * (D - 1.0) * tEnd / (T - X));
            row.elapsed = (float) tEnd;
        }

        const float g0 = (float) (1.0 + 2.0 * (D - 1.0) * t / (T - X));
        renderNote (row, row.currentIndex, out, s0, c);
        applyRamp (out, s0, c, g0, g1);
        a = c;
        if (! row.crossfading)
            return;
    }

    if (row.crossfading)
    {
        const float t = row.elapsed;
        const int m = n - a;
        // Zero means that nothing of the crossfade has been rendered, so the new note starts here
        // and not during the dip. This relies on the dip resetting elapsed.
        if (t == 0)
            startNote ((int) rows.indexOf (&row), row.nextIndex, false);

        const double tEnd = m / R + t;
        int c;
        float f1;
        const bool ends = tEnd > X;
        if (ends)
        {
            c = juce::jlimit (0, m, (int) (R * (X - t)));
            row.rising = true;
            row.crossfading = false;
            row.elapsed = 0;
            f1 = 1.0f;
        }
        else
        {
            c = m;
            row.elapsed = (float) tEnd;
            f1 = (float) (tEnd / X);
        }
        // The two gains add up to 1 and both are scaled by D, so the level joins the dip and the
        // rise. A third of the way through, with D at 0.9, the old note has 0.6 and the new one
        // 0.3.
        const float f0 = t / X;

        if (! row.noPreviousNote)
        {
            renderNote (row, row.currentIndex, scratchA, 0, c);
            applyRamp (scratchA, 0, c, 1.0f - f0, 1.0f - f1);
            addScaled (out, s0 + a, scratchA, c, D);
        }

        renderNote (row, row.nextIndex, scratchB, 0, c);
        applyRamp (scratchB, 0, c, f0, f1);
        addScaled (out, s0 + a, scratchB, c, D);

        // The old note is stopped only now, as it was still being rendered up to this point.
        if (ends)
            if (auto* current = row.notes[row.currentIndex])
                current->stopPlaying();

        a += c;
        if (! row.rising)
            return;
    }

    if (row.rising)
    {
        const float t = row.elapsed;
        const int m = n - a;
        // The flag covers a single switch: the next one has an old note to fade out.
        row.noPreviousNote = false;

        const double tEnd = m / R + t;
        int c;
        float g1;
        const bool ends = tEnd > H;
        if (ends)
        {
            c = juce::jlimit (0, m, (int) (R * (H - t)));
            row.elapsed = 0;
            row.rising = false;
            g1 = 1.0f;
        }
        else
        {
            c = m;
            g1 = (float) (D + 2.0 * (1.0 - D) * tEnd / (T - X));
            row.elapsed = (float) tEnd;
        }

        const float g0 = (float) (D + 2.0 * (1.0 - D) * t / (T - X));
        renderNote (row, row.nextIndex, out, s0 + a, c);
        applyRamp (out, s0 + a, c, g0, g1);
        a += c;

        if (ends)
        {
            // The new note becomes the current one, and with no next note the following chunk
            // takes the short path at the top.
            row.currentIndex = row.nextIndex;
            row.nextIndex = -1;
        }
    }

    // Frames left after the rise continue the new note at full level, since currentIndex has
    // already moved to it.
    if (a < n)
        renderNote (row, row.currentIndex, out, s0 + a, n - a);
}
