#include "SampleData.h"

#include "app/DirectoryManager.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
juce::String field (const juce::XmlElement& sample, const char* tag)
{
    if (auto* child = sample.getChildByName (tag))
        return child->getAllSubText();
    return {};
}

// Leading number of the text; text that is no number reads as the default
// only when the field is missing.
double number (const juce::XmlElement& sample, const char* tag, double missing)
{
    if (sample.getChildByName (tag) == nullptr)
        return missing;
    return field (sample, tag).getDoubleValue();
}

int integer (const juce::XmlElement& sample, const char* tag)
{
    return field (sample, tag).getIntValue();
}
} // namespace

SampleData::SampleData (const juce::XmlElement& element, DirectoryManager* e)
    : name (field (element, "NAME")),
      fileName (field (element, "FILE")),
      frequency (number (element, "FREQ", 0.0)),
      pitch (number (element, "PITCH", 1.0)),
      gain (number (element, "GAIN", 1.0)),
      note (integer (element, "NOTE")),
      loopStart (juce::jmax (0, integer (element, "START"))),
      crossfade (juce::jmax (0, integer (element, "CROSS"))),
      endInFile (juce::jmax (0, integer (element, "END"))),
      searchMax (integer (element, "SEARCHMAX") != 0),
      entry (e)
{
    if (! std::isfinite (frequency) || frequency <= 0)
        frequency = 0;
    if (! std::isfinite (pitch) || pitch <= 0)
        pitch = 1;
    if (! std::isfinite (gain))
        gain = 1;
    loopEnd = endInFile;
}

void SampleData::addUser()
{
    if (users == 0)
        loadSoundFile();

    ++users; // also after a failed load, so every holder's release balances
}

void SampleData::removeUser()
{
    if (users == 0)
        return;

    if (--users == 0)
        freeAudio();
}

void SampleData::freeAudio()
{
    loaded = false;
    audio.setSize (2, 0);
    framesKept = 0;
}

void SampleData::loadSoundFile()
{
    if (! isUsable() || entry == nullptr)
        return;

    auto stream = entry->getInputStream (fileName);
    if (stream == nullptr)
        return;

    std::unique_ptr<juce::AudioFormat> format;
    if (fileName.endsWithIgnoreCase (".wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (fileName.endsWithIgnoreCase ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        return;

    std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return;

    // Too short to hold a loop and the copy of its first frame after it.
    const auto length = reader->lengthInSamples;
    if (length < 3 || length > std::numeric_limits<int>::max())
        return;

    const int frames = (int) length;
    fileSampleRate = reader->sampleRate;

    loopEnd = (endInFile == 0 || endInFile >= frames - 1) ? frames - 2 : endInFile;
    framesKept = loopEnd == frames - 2 ? frames : loopEnd + 2;
    if (loopStart >= loopEnd)
        loopStart = 0;
    crossfade = juce::jmin (crossfade, loopEnd - loopStart);

    audio.setSize (2, framesKept);
    const bool stereo = reader->numChannels > 1;
    reader->read (&audio, 0, framesKept, 0, true, stereo);
    if (! stereo)
        audio.copyFrom (1, 0, audio, 0, 0, framesKept);

    // The frame after the loop end repeats the loop start, for interpolation
    // across the seam.
    audio.setSample (0, loopEnd + 1, audio.getSample (0, loopStart));
    loaded = true;
}
