/*
 * Plays one sample note at random intervals, counted in playing time rather than clock time. Each
 * block is cleared, its length is added to elapsed if a pipe sounds, the note restarts once
 * elapsed passes next, and the base voice renders the result. prepareToPlay must come first: until
 * it has set a rate, blocks stay silent.
 */
#include "EffectSource.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"

EffectSource::EffectSource (KelVoiceSource& chanterSource, KelVoiceSource& droneSource, KelParameterManager& registry,
                            DirectoryManager* valveArchive)
    : KelVoiceSource (false, 1), chanterVoice (chanterSource), droneVoice (droneSource)
{
    addInstrumentData (instrumentFile, valveArchive);

    on = owned.take (registry.findParameterAs<KelBoolParameter> ("VALVE_ON"));
    volume = owned.take (registry.findParameterAs<KelDoubleParameter> ("VALVE_VOLUME"));
    presetModified = registry.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED");

    elapsed = 0;
    next = (float) (random.nextInt (firstChoices) + firstShortest);

    loadSingleSoundNote (instrumentName, sampleName);
}

EffectSource::~EffectSource() = default;

void EffectSource::prepareToPlay (int samplesPerBlockExpected, double sampleRate)
{
    rate = sampleRate;
    // At least 1, because the loop in prepareAudioBuffer advances by this much and would never end
    // with 0.
    preparedBlock = juce::jmax (1, samplesPerBlockExpected);
    KelVoiceSource::prepareToPlay (samplesPerBlockExpected, sampleRate);
}

void EffectSource::prepareAudioBuffer (juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    buffer.clear (start, n);
    if (n <= 0 || rate <= 0)
        return;

    if (on->getValue() && (chanterVoice.isPlaying() || droneVoice.isPlaying()))
    {
        elapsed += (float) (n / rate);
        // Tested once per block, so the note starts at the block's first frame; 480 frames at 48
        // kHz count as 0.01 s. The excess over next is dropped, not carried over.
        if (elapsed > next)
        {
            elapsed = 0;
            next = (float) (random.nextInt (laterChoices) + laterShortest);
            startValve();
        }
    }

    // The resampler is never asked for more than it was prepared for.
    for (int done = 0; done < n;)
    {
        // With 512 prepared, a block of 1200 frames is rendered as 512, 512 and 176.
        const int count = juce::jmin (preparedBlock, n - done);
        prepareAudioBufferPoly (juce::AudioSourceChannelInfo (&buffer, start + done, count));
        done += count;
    }
}

void EffectSource::startValve() noexcept
{
    // A preset load sets VALVE_VOLUME silently; the sound still plays at it.
    if (auto* note = getNote (0))
        note->setGain ((float) volume->getValue());
    midiNoteOn (valveNote, 0);
}

void EffectSource::parameterChanged (KelParameter* p)
{
    if (p == volume)
        if (auto* note = getNote (0))
            note->setGain ((float) volume->getValue());

    if ((p == on || p == volume) && presetModified != nullptr)
        presetModified->setValue (true, false);
}
