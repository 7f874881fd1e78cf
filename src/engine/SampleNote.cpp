/*
 * Stores a note's tuning, mix and play state, and renders its sample into audio blocks. The
 * transposition setters keep the step count beside the factor derived from it; the frequency
 * getters multiply those factors with the sample's own values, and the frequency setters divide
 * them out again. Rendering applies no tuning: it copies frames one for one, then applies gain,
 * then pan. A block is silent until a loaded sample is attached and startPlaying has been called.
 */
#include "SampleNote.h"

#include "SampleData.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"

#include <cmath>

std::atomic<bool> SampleNote::monoOutputActive { false };

namespace
{
// How far a pan moves the far channel down: at full pan it keeps 0.7.
constexpr float panDepth = 0.3f;

// Four octaves either way: the most a resampler can reach.
constexpr int maxToneSteps = 48;
// 2^(48 / 12) = 16, so changing the resampler's limit stops the build until the step limit above
// is changed too.
static_assert (KelResampler::maximumRatio == 16.0, "maxToneSteps is four octaves");
} // namespace

// Twelve steps double the frequency: 12 gives 2, -12 gives 0.5 and 0 gives exactly 1.
float SampleNote::semitoneFactor (int steps) noexcept
{
    return std::exp2 ((float) steps / 12.0f);
}

SampleNote::SampleNote (const juce::XmlElement* element, int transposition)
{
    loadConfig (element);
    setGlobalTransposition (transposition);
}

// Gives back the user reference that setSampleData took.
SampleNote::~SampleNote()
{
    if (auto* s = sample.load())
        s->removeUser();
}

// Without an element the current values stay, which for a new note are the member initialisers.
// With one, a missing attribute takes the default given here.
void SampleNote::loadConfig (const juce::XmlElement* e)
{
    if (e == nullptr)
        return;

    name = e->getStringAttribute ("NAME", "DEFAULT");
    sampleName = e->getStringAttribute ("SAMPLE", "DEFAULT");
    instrumentName = e->getStringAttribute ("INSTRUMENT", "DEFAULT");
    // A preset from elsewhere must not make the output non-finite or wrap.
    const double p = e->getDoubleAttribute ("PAN", 0.0);
    pitch = (float) SampleData::heldPitch (e->getDoubleAttribute ("PITCH", 1.0));
    temperedPitch = (float) SampleData::heldPitch (e->getDoubleAttribute ("TMPPITCH", 1.0));
    gain = (float) SampleData::heldGain (e->getDoubleAttribute ("GAIN", 1.0));
    // The finite test is needed because NaN passes through jlimit unchanged. A pan of 3 becomes 1,
    // but an infinite one becomes 0, the centre.
    pan = (float) (std::isfinite (p) ? juce::jlimit (-1.0, 1.0, p) : 0.0);
    setToneTransposition (
        juce::jlimit (-maxToneSteps, maxToneSteps, SafeXmlReader::getIntAttribute (*e, "TRANSPOSITION", 0)));
    activeAtStart = e->getBoolAttribute ("ACTIVEATSTART", false);
    loop = e->getBoolAttribute ("LOOP", true);
}

void SampleNote::saveConfig (juce::XmlElement* parent) const
{
    auto* e = parent->createNewChildElement ("NOTE");
    e->setAttribute ("NAME", name);
    e->setAttribute ("INSTRUMENT", instrumentName);
    e->setAttribute ("SAMPLE", sampleName);
    XmlFileWriter::setDoubleAttribute (*e, "PITCH", pitch.load());
    XmlFileWriter::setDoubleAttribute (*e, "TMPPITCH", temperedPitch.load());
    XmlFileWriter::setDoubleAttribute (*e, "GAIN", gain.load());
    XmlFileWriter::setDoubleAttribute (*e, "PAN", pan.load());
    e->setAttribute ("TRANSPOSITION", toneTransposition.load());
    XmlFileWriter::setBoolAttribute (*e, "ACTIVEATSTART", activeAtStart);
}

// Passing the sample already held changes nothing, not even the indices, the instrument name or
// the position.
void SampleNote::setSampleData (SampleData* newSample, int newInstrumentIndex, int newSampleIndex,
                                const juce::String& newInstrumentName)
{
    if (newSample != sample.load())
    {
        if (auto* old = sample.load())
            old->removeUser();
        if (newSample != nullptr)
            newSample->addUser();

        sample = newSample;
        instrumentIndex = newInstrumentIndex;
        sampleIndex = newSampleIndex;
        sampleName = newSample != nullptr ? newSample->getName() : juce::String();
        instrumentName = newInstrumentName;
        // The old position counted frames of the previous sample and means nothing in the new one.
        position = 0;
    }
}

void SampleNote::setGlobalTransposition (int steps)
{
    voiceTransposition = steps;
    voiceFactor = semitoneFactor (steps);
}

void SampleNote::setToneTransposition (int steps)
{
    toneTransposition = steps;
    toneFactor = semitoneFactor (steps);
}

// With pitch 1, 12 tone steps, -12 voice steps and a sample pitch of 1 this is 1 * 2 * 0.5 * 1 =
// 1. A missing sample counts as 1.
float SampleNote::getSampleGlobalPitch() const noexcept
{
    const auto* s = sample.load();
    return pitch * toneFactor * voiceFactor * (s != nullptr ? (float) s->getPitch() : 1.0f);
}

float SampleNote::getSampleTemperedGlobalPitch() const noexcept
{
    const auto* s = sample.load();
    return temperedPitch * toneFactor * voiceFactor * (s != nullptr ? (float) s->getPitch() : 1.0f);
}

float SampleNote::getNoteFrequency() const noexcept
{
    const auto* s = sample.load();
    return s != nullptr ? getSampleGlobalPitch() * (float) s->getFrequency() : 0.0f;
}

float SampleNote::getNoteTemperedFrequency() const noexcept
{
    const auto* s = sample.load();
    return s != nullptr ? getSampleTemperedGlobalPitch() * (float) s->getFrequency() : 0.0f;
}

// The inverse of getNoteFrequency. For 440 Hz from a 220 Hz sample of pitch 1, with no tone steps
// and 12 voice steps, pitch becomes 440 / 1 / 220 / 1 / 2 = 1. A zero, negative or non-finite hz
// leaves the old pitch.
void SampleNote::setNoteFrequency (float hz)
{
    const auto* s = sample.load();
    if (s != nullptr && s->isUsable() && std::isfinite (hz) && hz > 0)
        pitch = hz / (float) s->getPitch() / (float) s->getFrequency() / toneFactor / voiceFactor;
}

void SampleNote::setNoteTemperedFrequency (float hz)
{
    const auto* s = sample.load();
    if (s != nullptr && s->isUsable() && std::isfinite (hz) && hz > 0)
        temperedPitch = hz / (float) s->getPitch() / (float) s->getFrequency() / toneFactor / voiceFactor;
}

float SampleNote::getSampleFrequency() const noexcept
{
    const auto* s = sample.load();
    return s != nullptr ? (float) s->getPitch() * (float) s->getFrequency() * toneFactor * voiceFactor : 0.0f;
}

double SampleNote::getSampleRate() const noexcept
{
    const auto* s = sample.load();
    return s != nullptr ? s->getFileSampleRate() : 0.0;
}

double SampleNote::getHeldSampleRate() const noexcept
{
    const auto* s = sample.load();
    return s != nullptr ? s->getHeldRate() : 0.0;
}

// The voice transposition is not included, though it does count in the note's frequency.
int SampleNote::getMidiNote() const noexcept
{
    return getSampleMidiNote() + toneTransposition;
}

int SampleNote::getSampleMidiNote() const noexcept
{
    const auto* s = sample.load();
    return s != nullptr ? s->getNote() : 0;
}

void SampleNote::startPlaying (bool fromAttack) noexcept
{
    const auto* s = sample.load();
    position = (fromAttack || s == nullptr) ? 0 : s->getLoopStart();
    // Set after the position, so a block that sees the note playing also sees where to start.
    playing = true;
}

void SampleNote::stopPlaying() noexcept
{
    playing = false;
    position = 0;
}

void SampleNote::prepareToPlay (int, double sampleRate)
{
    deviceRate = sampleRate;
}

// Copies runs of frames and then overwrites those inside the crossfade. S must lie below E:
// otherwise a run has no length and the loop never advances.
void SampleNote::renderLoop (float* out, int count, const float* s, int S, int E, int C) noexcept
{
    const int Z = E - C;
    int P = position;

    for (int done = 0; done < count;)
    {
        if (P >= E)
        {
            P = S;
            if (! loop)
            {
                // A one-shot note ends at its loop end; the rest is silence.
                juce::FloatVectorOperations::clear (out + done, count - done);
                P = S + (count - done);
                playing = false;
                break;
            }
        }

        // A run stops at the end of the block or of the loop, whichever comes first: with P = 900,
        // E = 1000 and 512 frames wanted, it takes 100.
        const int take = juce::jmin (count - done, E - P);
        juce::FloatVectorOperations::copy (out + done, s + P, take);

        // The last C frames before the loop end fade into the first C of the loop.
        const int last = P + take - 1;
        // Testing C also keeps the divisions below from dividing by zero.
        if (C > 0 && last >= Z)
        {
            const int first = juce::jmax (P, Z);
            // The weight comes from the position, so a fade cut by a block's end resumes where it
            // was. With S = 100, E = 1000 and C = 100, Z is 900, and frame 950 gets w = 0.5: half
            // s[950], half s[150].
            float w = (float) (first - Z) / (float) C;
            const float step = 1.0f / (float) C;
            for (int j = first; j <= last; ++j, w += step)
                out[done + (j - P)] = (1.0f - w) * s[j] + w * s[S + j - Z];
        }

        done += take;
        P += take;
    }

    position = P;
}

void SampleNote::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto* s = sample.load();
    if (! playing || s == nullptr || ! s->isLoaded())
    {
        // The block must still be filled, or whatever the buffer held before would be heard.
        info.clearActiveBufferRegion();
        return;
    }

    auto& buffer = *info.buffer;
    const int s0 = info.startSample, n = info.numSamples;
    float* left = buffer.getWritePointer (0, s0);
    renderLoop (left, n, s->getAudio().getReadPointer (0), s->getLoopStart(), s->getLoopEnd(), s->getCrossfade());

    // Side 0.5 with amount -0.4 gives 0.8; a note gain of 0.5 and a sample gain of 1 then make g =
    // 0.4.
    const float g = (side * sideAmount + 1.0f) * (float) s->getGain() * gain;
    if (g != 1.0f)
        juce::FloatVectorOperations::multiply (left, g, n);

    if (monoOutputActive || buffer.getNumChannels() < 2)
        return;

    float* right = buffer.getWritePointer (1, s0);
    // Copied after the gain, so both channels carry it, and before the pan, which lowers just one
    // of them.
    juce::FloatVectorOperations::copy (right, left, n);

    // Read once, so a pan changed during the block cannot pass the sign test with one value and
    // scale with another. Pan -1 leaves the right at 0.7; pan 0.5 leaves the left at 0.85.
    const float p = pan;
    if (p < 0)
        juce::FloatVectorOperations::multiply (right, 1.0f + panDepth * p, n);
    else if (p > 0)
        juce::FloatVectorOperations::multiply (left, 1.0f - panDepth * p, n);
}
