/*
 * Guards the framework's resampler against ratios it cannot play, by clamping them or by rendering
 * silence instead of reading the note.
 */
#include "KelResampler.h"

#include "SampleNote.h"

#include <cmath>

KelResampler::KelResampler (SampleNote* note, bool ownsNote) : juce::ResamplingAudioSource (note, ownsNote, 2) {}

void KelResampler::setResamplingRatio (double newRatio)
{
    const bool usable = std::isfinite (newRatio) && newRatio > 0;
    // Zero, negative, infinite and NaN ratios mute the output and leave 1.0 as a valid stand-by
    // ratio; 20 is merely clamped to 16.
    silent = ! usable;
    ratio = usable ? juce::jlimit (minimumRatio, maximumRatio, newRatio) : 1.0;
    juce::ResamplingAudioSource::setResamplingRatio (ratio);
}

void KelResampler::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    blockSize = samplesPerBlockExpected;

    // Sized for the fastest reading, so a higher ratio later needs no new buffer.
    juce::ResamplingAudioSource::setResamplingRatio (maximumRatio);
    juce::ResamplingAudioSource::prepareToPlay (samplesPerBlockExpected, sampleRate);
    // Restores the ratio chosen before preparing.
    juce::ResamplingAudioSource::setResamplingRatio (ratio);
}

void KelResampler::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Returns without pulling from the note, so its position does not advance.
    if (silent)
    {
        info.clearActiveBufferRegion();
        return;
    }

    juce::ResamplingAudioSource::getNextAudioBlock (info);
}
