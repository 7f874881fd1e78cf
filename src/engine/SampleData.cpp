#include "SampleData.h"

#include "app/DiagnosticLog.h"
#include "app/DirectoryManager.h"
#include "app/SafeXmlReader.h"
#include "app/WarningPresenter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <vector>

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

// Frames of context past each end of a converted stretch, well beyond the
// converter's filter at any ratio the resamplers allow.
constexpr juce::int64 conversionMargin = 4096;

/** 16-bit PCM, the usual sample file, straight from its bytes into the two
    held channels (a mono file's one in both): the framework's reader goes
    through 32-bit integers on the way, at several times the cost, to the same
    values. False when the stream ends early. */
bool readPcm16 (juce::InputStream& input, juce::int64 audioStart, int channels, int frames,
                juce::AudioBuffer<float>& out)
{
    if (channels < 1 || ! input.setPosition (audioStart))
        return false;

    constexpr int chunkFrames = 4096;
    constexpr float scale = 1.0f / 32768.0f;
    std::vector<juce::int16> chunk ((size_t) (chunkFrames * channels));
    auto* left = out.getWritePointer (0);
    auto* right = out.getWritePointer (1);
    const int rightChannel = channels > 1 ? 1 : 0;
    for (int done = 0; done < frames;)
    {
        const int count = juce::jmin (chunkFrames, frames - done);
        const int bytes = count * channels * (int) sizeof (juce::int16);
        if (input.read (chunk.data(), bytes) != bytes)
            return false;
        for (int i = 0; i < count; ++i)
        {
            const auto* frame = chunk.data() + i * channels;
            left[done + i] = (float) (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) frame[0]) * scale;
            right[done + i] =
                (float) (juce::int16) juce::ByteOrder::swapIfBigEndian ((juce::uint16) frame[rightChannel]) * scale;
        }
        done += count;
    }
    return true;
}

/** What a held sample plays, read in runs: its frames from 0 up to the end,
    then silence, or its loop again and again. A loop without its lead-in is
    the loop at every frame, before and after. */
struct PlayedSignal
{
    enum class Kind
    {
        plain, // frames [0, end], then silence
        played, // frames [0, end), then the loop [loopStart, end) again and again
        looped // the loop [loopStart, end) at every frame
    };

    const float* const* x;
    juce::int64 loopStart, end;
    Kind kind;

    /** count frames of channel ch from frame from on, into into. */
    void read (int ch, juce::int64 from, juce::int64 count, float* into) const
    {
        const auto length = end - loopStart;
        const auto direct = kind == Kind::plain ? end + 1 : kind == Kind::played ? end : 0;
        while (count > 0)
        {
            juce::int64 run = count;
            if (kind == Kind::looped || (kind == Kind::played && from >= end))
            {
                const auto at = loopStart + ((from - loopStart) % length + length) % length;
                run = juce::jmin (count, end - at);
                std::copy_n (x[ch] + at, run, into);
            }
            else if (from < 0)
            {
                run = juce::jmin (count, -from);
                std::fill_n (into, run, 0.0f);
            }
            else if (from < direct)
            {
                run = juce::jmin (count, direct - from);
                std::copy_n (x[ch] + from, run, into);
            }
            else
            {
                std::fill_n (into, run, 0.0f);
            }
            into += run;
            from += run;
            count -= run;
        }
    }
};

/** Frames [outFrom, outFrom + outCount) of the signal at that ratio (output
    frames per input frame, inRate over outRate exactly), where output frame
    n stands where input frame n / ratio does, into out from outAt on; with a
    rotation r, frame outFrom + k lands at outAt + (r + k) % outCount. The
    input is read from its frame 0 on, as far as needed, where output frame
    0 stands. False when the converter fails.

    The converter is fed in small blocks and, past the frames before outFrom,
    writes straight into out, so a long sample costs no copy of itself: the
    stream is the same as a single pass over the whole input. */
bool convertStretch (juce::int64 inRate, juce::int64 outRate, const PlayedSignal& signal, juce::AudioBuffer<float>& out,
                     int outAt, juce::int64 outFrom, int outCount, int rotation = 0)
{
    if (outCount <= 0)
        return true;

    const double ratio = (double) outRate / (double) inRate;
    const auto inTo = (juce::int64) std::ceil ((double) (outFrom + outCount) / ratio) + conversionMargin;

    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    // The standard clock keeps the ratio far within a cent; the precise one
    // costs a fifth more and changes nothing audible (-110 dB).
    const auto quality = soxr_quality_spec (SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    const std::unique_ptr<soxr, decltype (&soxr_delete)> converter (
        soxr_create ((double) inRate, (double) outRate, 2, &error, &io, &quality, nullptr), soxr_delete);
    if (error != nullptr || converter == nullptr)
        return false;

    constexpr size_t inBlock = 4096;
    const auto outBlock = (size_t) std::ceil ((double) inBlock * ratio) + 64;
    std::vector<float> in (2 * inBlock), skipped (2 * outBlock);
    const float* inPointers[2] = { in.data(), in.data() + inBlock };

    auto* const* y = out.getArrayOfWritePointers();
    juce::int64 at = 0, produced = 0;
    int written = 0;
    while (written < outCount)
    {
        // After the last input frame the converter is flushed: it plays out
        // its filter as if silence followed.
        const auto count = (size_t) juce::jlimit ((juce::int64) 0, (juce::int64) inBlock, inTo - at);
        for (int ch = 0; ch < 2; ++ch)
            signal.read (ch, at, (juce::int64) count, in.data() + (size_t) ch * inBlock);

        // Until the frames before outFrom have gone by, output lands aside;
        // then in place, up to where the rotation wraps.
        const bool aside = produced < outFrom;
        const int landing = (rotation + written) % outCount;
        float* outPointers[2] = { aside ? skipped.data() : y[0] + outAt + landing,
                                  aside ? skipped.data() + outBlock : y[1] + outAt + landing };
        const auto room = aside ? outBlock : (size_t) juce::jmin (outCount - written, outCount - landing);

        size_t read = 0, made = 0;
        error =
            soxr_process (converter.get(), count > 0 ? inPointers : nullptr, count, &read, outPointers, room, &made);
        if (error != nullptr || (read == 0 && made == 0))
            return false; // fails, or drained before the stretch was whole

        at += (juce::int64) read;
        if (aside)
        {
            const auto from = outFrom - produced;
            auto take = juce::jmin ((juce::int64) made - from, (juce::int64) (outCount - written));
            for (auto kept = from; take > 0;)
            {
                const int to = (rotation + written) % outCount;
                const auto run = juce::jmin (take, (juce::int64) (outCount - to));
                for (int ch = 0; ch < 2; ++ch)
                    std::copy_n (outPointers[ch] + kept, run, y[ch] + outAt + to);
                written += (int) run;
                kept += run;
                take -= run;
            }
        }
        else
        {
            written += (int) made;
        }
        produced += (juce::int64) made;
    }
    return true;
}
} // namespace

SampleData::SampleData (const juce::XmlElement& element, DirectoryManager* e)
    : name (field (element, "NAME")), fileName (field (element, "FILE")), frequency (number (element, "FREQ", 0.0)),
      pitch (number (element, "PITCH", 1.0)), gain (number (element, "GAIN", 1.0)),
      note (juce::jlimit (0, maxNote, integer (element, "NOTE"))),
      startInFile (juce::jmax (0, integer (element, "START"))),
      crossInFile (juce::jmax (0, integer (element, "CROSS"))), endInFile (juce::jmax (0, integer (element, "END"))),
      searchMax (integer (element, "SEARCHMAX") != 0), entry (e)
{
    if (! std::isfinite (frequency) || frequency <= 0)
        frequency = 0;
    else
        frequency = juce::jlimit (minFrequency, maxFrequency, frequency);
    pitch = heldPitch (pitch);
    gain = heldGain (gain);
    loopStart = startInFile;
    loopEnd = endInFile;
    crossfade = crossInFile;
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
    heldRate = heldFor = 0;
    pending.reset();
}

void SampleData::loadSoundFile()
{
    Held held;
    bool quiet = false;
    if (const char* failure = readFile (held, quiet))
    {
        freeAudio();
        if (! quiet)
            showUnreadable (failure);
        return;
    }

    fileSampleRate = held.rate;
    if (wantedFor > 0 && wantedFor != fileSampleRate)
    {
        Held converted;
        if (convert (held, wantedFor, converted))
            std::swap (held, converted);
    }
    install (held);
}

void SampleData::install (Held& held)
{
    std::swap (audio, held.audio);
    heldRate = held.rate;
    heldFor = held.deviceRate;
    loopStart = held.loopStart;
    loopEnd = held.loopEnd;
    crossfade = held.crossfade;
    framesKept = held.frames;
    loopGiven = held.loopGiven;
    loaded = true;
}

bool SampleData::prepareHeldRate (double deviceRate)
{
    wantedFor = std::isfinite (deviceRate) && deviceRate > 0 ? deviceRate : 0.0;
    pending.reset();
    const double target = wantedFor == fileSampleRate ? 0.0 : wantedFor;
    if (! loaded || heldFor == target)
        return false;

    // Audio held at the file's rate converts as it is; otherwise the file is
    // read again. When either fails the sample keeps the rate it has.
    Held file;
    bool quiet = false;
    const bool atFileRate = heldFor == 0;
    if (atFileRate)
    {
        // Read in place: converting only reads it.
        file.audio =
            juce::AudioBuffer<float> (const_cast<float* const*> (audio.getArrayOfReadPointers()), 2, framesKept);
        file.rate = heldRate;
        file.loopStart = loopStart;
        file.loopEnd = loopEnd;
        file.crossfade = crossfade;
        file.frames = framesKept;
        file.loopGiven = loopGiven;
    }
    else if (readFile (file, quiet) != nullptr)
    {
        return false;
    }

    auto converted = std::make_unique<Held>();
    if (target > 0 && convert (file, target, *converted))
        pending = std::move (converted);
    else if (! atFileRate)
        pending = std::make_unique<Held> (std::move (file));
    return pending != nullptr;
}

void SampleData::applyHeldRate()
{
    if (pending == nullptr)
        return;

    if (loaded)
        install (*pending);
    pending.reset();
}

bool SampleData::convert (const Held& from, double deviceRate, Held& to)
{
    // The loop becomes a whole number of frames near its length at the
    // device's rate; the whole sample converts at exactly that ratio.
    const juce::int64 S = from.loopStart, E = from.loopEnd, L = E - S, C = from.crossfade;
    const double wanted = deviceRate / from.rate;
    if (! std::isfinite (wanted) || wanted > maxConversionRatio || wanted < 1.0 / maxConversionRatio || L < 1
        || from.audio.getNumSamples() < from.frames)
        return false;

    const auto L2 = juce::jmax ((juce::int64) 1, (juce::int64) std::llround ((double) L * wanted));
    const double ratio = (double) L2 / (double) L;
    const auto S2 = (juce::int64) std::llround ((double) S * ratio);
    const auto E2 = S2 + L2;
    if (E2 + 2 > maxFrames)
        return false;

    to.rate = from.rate * ratio;
    to.deviceRate = deviceRate;
    to.loopStart = (int) S2;
    to.loopEnd = (int) E2;
    to.crossfade = (int) juce::jmin (L2, (juce::int64) std::llround ((double) C * ratio));
    to.frames = (int) E2 + 2;

    try
    {
        to.audio.setSize (2, to.frames);

        // What plays: the file up to the loop end, then the loop again and again.
        const auto* x = from.audio.getArrayOfReadPointers();
        const PlayedSignal played { x, S, E, PlayedSignal::Kind::played };
        const PlayedSignal looped { x, S, E, PlayedSignal::Kind::looped };

        // A sample without loop points is a sound that ends (a valve, a
        // click), not one cycle of a repeating one: it converts as it is.
        if (! from.loopGiven)
        {
            const PlayedSignal plain { x, S, E, PlayedSignal::Kind::plain };
            if (! convertStretch (L, L2, plain, to.audio, 0, 0, to.frames))
                return false;
        }
        else
        {
            // The attack, from the file's first frame.
            if (! convertStretch (L, L2, played, to.audio, 0, 0, (int) S2))
                return false;

            // The loop as one cycle of the looped signal, so its last frame runs
            // into its first as every frame runs into the next. The looped
            // signal repeats every L frames and its conversion every L2, so any
            // L2 frames of it, turned to start at S2, are that cycle: they are
            // taken from its start, once the converter's ringing at its first
            // frame has gone by, where an output frame falls on an input frame.
            const auto settled = (juce::int64) std::ceil ((double) conversionMargin * ratio);
            const auto rotation = (int) (((settled - S2) % L2 + L2) % L2);
            if (! convertStretch (L, L2, looped, to.audio, (int) S2, settled, (int) L2, rotation))
                return false;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 2; ++i)
                    to.audio.setSample (ch, (int) E2 + i, to.audio.getSample (ch, (int) S2 + i));
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* y = to.audio.getWritePointer (ch);
        for (int i = 0; i < to.frames; ++i)
            y[i] = std::isfinite (y[i]) ? juce::jlimit (-maxLevel, maxLevel, y[i]) : 0.0f;
    }
    to.audio.setSample (0, to.loopEnd + 1, to.audio.getSample (0, to.loopStart));
    return true;
}

const char* SampleData::readFile (Held& into, bool& quiet) const
{
    quiet = true;
    if (! isUsable() || entry == nullptr)
        return "no usable definition";

    auto stream = entry->getInputStream (fileName);
    if (stream == nullptr)
        return "missing";

    std::unique_ptr<juce::AudioFormat> format;
    if (fileName.endsWithIgnoreCase (".wav"))
        format = std::make_unique<juce::WavAudioFormat>();
    else if (fileName.endsWithIgnoreCase ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        return "no known format";

    quiet = false;

    // A folder file's length is its size on disk; an archive entry's is what it really decodes to.
    const auto streamBytes = stream->getTotalLength();
    const char* failure = checkChunks (*stream, format->getFormatName() != juce::WavAudioFormat().getFormatName());
    std::unique_ptr<juce::AudioFormatReader> reader (
        failure == nullptr ? format->createReaderFor (stream.release(), true) : nullptr);
    if (failure == nullptr)
        failure = reader == nullptr ? "an encoding the reader does not know"
                                    : decode (*reader, streamBytes, fileName.endsWithIgnoreCase (".wav"), into);
    return failure;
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
    const auto archive =
        entry->isFolder()
            ? juce::String()
            : " in " + (entry->getPath().isNotEmpty() ? entry->getPath() : juce::String ("the program's archive"));
    DiagnosticLog::printf ("Sample file %s%s cannot be decoded: %s\n", where.toRawUTF8(), archive.toRawUTF8(), reason);
    WarningPresenter::show (unreadableTitle, where);
}

const char* SampleData::decode (juce::AudioFormatReader& reader, juce::int64 streamBytes, bool wav, Held& into) const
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
    into.rate = reader.sampleRate;
    into.deviceRate = 0;

    const int end = (endInFile == 0 || endInFile >= frames - 1) ? frames - 2 : endInFile;
    const int kept = end == frames - 2 ? frames : end + 2;
    const int start = startInFile >= end ? 0 : startInFile;
    into.loopStart = start;
    into.loopEnd = end;
    into.crossfade = juce::jmin (crossInFile, end - start);
    into.frames = kept;
    into.loopGiven = start > 0 || end < frames - 2;

    auto& out = into.audio;
    try
    {
        out.setSize (2, kept);
    }
    catch (const std::bad_alloc&)
    {
        return "not enough memory";
    }

    const bool stereo = reader.numChannels > 1;
    if (! (wav && reader.bitsPerSample == 16 && ! reader.usesFloatingPointData
           && readPcm16 (*reader.input, audioStart, (int) reader.numChannels, kept, out)))
    {
        reader.read (&out, 0, kept, 0, true, stereo);
        if (! stereo)
            out.copyFrom (1, 0, out, 0, 0, kept);
    }

    // A floating-point file can hold anything: what is not a finite level
    // within reach of full scale would make the whole output non-finite.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* x = out.getWritePointer (ch);
        for (int i = 0; i < kept; ++i)
            x[i] = std::isfinite (x[i]) ? juce::jlimit (-maxLevel, maxLevel, x[i]) : 0.0f;
    }

    // The frame after the loop end repeats the loop start, for interpolation
    // across the seam.
    out.setSample (0, end + 1, out.getSample (0, start));
    return nullptr;
}
