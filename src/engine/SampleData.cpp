#include "SampleData.h"

#include "app/DiagnosticLog.h"
#include "app/DirectoryManager.h"
#include "app/SafeXmlReader.h"
#include "app/WarningPresenter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>
#include <new>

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
    return SafeXmlReader::parseInt (field (sample, tag));
}

bool isSupportedDepth (unsigned int bits)
{
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}
} // namespace

SampleData::SampleData (const juce::XmlElement& element, DirectoryManager* e)
    : name (field (element, "NAME")),
      fileName (field (element, "FILE")),
      frequency (number (element, "FREQ", 0.0)),
      pitch (number (element, "PITCH", 1.0)),
      gain (number (element, "GAIN", 1.0)),
      note (juce::jlimit (0, maxNote, integer (element, "NOTE"))),
      loopStart (juce::jmax (0, integer (element, "START"))),
      crossfade (juce::jmax (0, integer (element, "CROSS"))),
      endInFile (juce::jmax (0, integer (element, "END"))),
      searchMax (integer (element, "SEARCHMAX") != 0),
      entry (e)
{
    if (! std::isfinite (frequency) || frequency <= 0)
        frequency = 0;
    else
        frequency = juce::jlimit (minFrequency, maxFrequency, frequency);
    pitch = heldPitch (pitch);
    gain = heldGain (gain);
    loopEnd = endInFile;
}

double SampleData::heldPitch (double x) noexcept
{
    return std::isfinite (x) && x > 0 ? juce::jlimit (minPitch, maxPitch, x) : 1.0;
}

double SampleData::heldGain (double x) noexcept
{
    // A finite double can still overflow the float the notes multiply by.
    return std::isfinite (x) ? juce::jlimit (0.0, maxGain, x) : 1.0;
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

    // A folder file's length is its size on disk; an archive entry's is what it really decodes to.
    const auto streamBytes = stream->getTotalLength();
    const char* failure = checkChunks (*stream, format->getFormatName() != juce::WavAudioFormat().getFormatName());
    std::unique_ptr<juce::AudioFormatReader> reader (failure == nullptr ? format->createReaderFor (stream.release(), true) : nullptr);
    if (failure == nullptr)
        failure = reader == nullptr ? "an encoding the reader does not know" : decode (*reader, streamBytes);
    if (failure != nullptr)
    {
        freeAudio();
        showUnreadable (failure);
    }
}

const char* SampleData::checkChunks (juce::InputStream& stream, bool bigEndian)
{
    // The framework's readers allocate some chunks (instrument, loop, cue,
    // broadcast data) at the size their header claims, up to 4 GB, before
    // reading them. Only the audio's own chunk may run past the end: a file
    // cut short still plays what it holds.
    constexpr int maxChunks = 100000;
    const auto total = stream.getTotalLength();
    const auto chunkName = [] (const char* name) { return (int) juce::ByteOrder::littleEndianInt (name); };
    const char* failure = nullptr;
    if (stream.setPosition (12))
    {
        for (int chunk = 0; chunk < maxChunks && total - stream.getPosition() >= 8; ++chunk)
        {
            const int type = stream.readInt();
            const auto length = (juce::int64) (juce::uint32) (bigEndian ? stream.readIntBigEndian() : stream.readInt());
            const auto remaining = total - stream.getPosition();
            if (type == chunkName ("data") || type == chunkName ("SSND"))
            {
                if (length >= remaining)
                    break;
            }
            else if (length > remaining)
            {
                failure = "a chunk longer than the file";
                break;
            }
            if (! stream.setPosition (stream.getPosition() + length + (length & 1)))
                break;
        }
    }
    stream.setPosition (0);
    return failure;
}

void SampleData::showUnreadable (const char* reason) const
{
    // The file is there: saying it is missing would send the user looking for it.
    const auto where = entry->isFolder() ? juce::File (entry->getPath() + "/" + fileName).getFullPathName() : fileName;
    const auto archive = entry->isFolder() ? juce::String()
                                           : " in " + (entry->getPath().isNotEmpty() ? entry->getPath() : juce::String ("the program's archive"));
    DiagnosticLog::printf ("Sample file %s%s cannot be decoded: %s\n", where.toRawUTF8(), archive.toRawUTF8(), reason);
    WarningPresenter::show (unreadableTitle, where);
}

const char* SampleData::decode (juce::AudioFormatReader& reader, juce::int64 streamBytes)
{
    if (! std::isfinite (reader.sampleRate) || reader.sampleRate <= 0)
        return "no sample rate";
    if (reader.numChannels == 0 || reader.numChannels > maxChannels)
        return "an unusable channel count";
    if (! isSupportedDepth (reader.bitsPerSample))
        return "an unsupported bit depth";
    if (reader.lengthInSamples < 3 || streamBytes <= 0)
        return "too short";

    const int bytesPerFrame = (int) (reader.numChannels * reader.bitsPerSample / 8);

    // The reader seeks to the audio before reading frame 0, so where the stream stands
    // after it tells how many bytes of audio the file really holds past the header.
    juce::AudioBuffer<float> first (2, 1);
    reader.read (&first, 0, 1, 0, true, false);
    const auto audioStart = reader.input->getPosition() - bytesPerFrame;
    const auto framesHeld = audioStart >= 0 ? (streamBytes - audioStart) / bytesPerFrame : 0;

    // Too short to hold a loop and the copy of its first frame after it.
    const auto length = juce::jmin (reader.lengthInSamples, framesHeld);
    if (length < 3)
        return "too short";
    if (length > maxFrames)
        return "too long";

    const int frames = (int) length;
    fileSampleRate = reader.sampleRate;

    loopEnd = (endInFile == 0 || endInFile >= frames - 1) ? frames - 2 : endInFile;
    framesKept = loopEnd == frames - 2 ? frames : loopEnd + 2;
    if (loopStart >= loopEnd)
        loopStart = 0;
    crossfade = juce::jmin (crossfade, loopEnd - loopStart);

    try
    {
        audio.setSize (2, framesKept);
    }
    catch (const std::bad_alloc&)
    {
        return "not enough memory";
    }

    const bool stereo = reader.numChannels > 1;
    reader.read (&audio, 0, framesKept, 0, true, stereo);
    if (! stereo)
        audio.copyFrom (1, 0, audio, 0, 0, framesKept);

    // A floating-point file can hold anything: what is not a finite level
    // within reach of full scale would make the whole output non-finite.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = audio.getWritePointer (ch);
        for (int i = 0; i < framesKept; ++i)
            x[i] = std::isfinite (x[i]) ? juce::jlimit (-maxLevel, maxLevel, x[i]) : 0.0f;
    }

    // The frame after the loop end repeats the loop start, for interpolation
    // across the seam.
    audio.setSample (0, loopEnd + 1, audio.getSample (0, loopStart));
    loaded = true;
    return nullptr;
}
