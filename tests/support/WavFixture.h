#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>
#include <functional>

namespace kel::test
{
/** Writes a 16-bit WAV (or AIFF when the name ends in "aiff") whose frame i
    of channel c is value (c, i); 32 bits write floating-point samples. */
inline bool writeSoundFile (const juce::File& file, int frames, int channels, double sampleRate,
                            const std::function<float (int channel, int frame)>& value, int bits = 16)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, value (c, i));

    std::unique_ptr<juce::AudioFormat> format;
    if (file.getFileName().endsWithIgnoreCase ("aiff"))
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

/** Offset of the first occurrence of a four-character chunk id in a file's
    bytes, or -1. */
inline int findChunk (const juce::MemoryBlock& bytes, const char* id)
{
    for (size_t i = 0; i + 4 <= bytes.getSize(); ++i)
        if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, id, 4) == 0)
            return (int) i;
    return -1;
}

/** Overwrites a field of a file's bytes, little-endian (WAV) or big-endian
    (AIFF), so a small file can claim what it does not hold. */
inline void patchField (juce::MemoryBlock& bytes, int offset, juce::uint32 value, int width, bool bigEndian = false)
{
    for (int i = 0; i < width; ++i)
    {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        bytes[(size_t) (offset + i)] = (char) ((value >> shift) & 0xff);
    }
}

/** Writes a WAV file by hand: a 16-byte "fmt " chunk with the given format
    tag (1 PCM, 2 and 0x11 ADPCM, 3 float, 6 A-law, 7 mu-law) and bit depth,
    then a data chunk of that many frames of a small ramp. A claim puts a
    "smpl" chunk of four bytes before the data that says it holds that many. */
inline bool writeWavWithFormat (const juce::File& file, int formatTag, int channels, int bits, int frames,
                                int sampleRate = 44100, juce::uint32 claim = 0)
{
    const int blockAlign = juce::jmax (1, channels * bits / 8);
    const int dataBytes = blockAlign * frames;
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (4 + 8 + 16 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (sampleRate);
    out.writeInt (sampleRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    if (claim != 0)
    {
        out.write ("smpl", 4);
        out.writeInt ((int) claim);
        out.writeInt (0);
    }
    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < dataBytes; ++i)
        out.writeByte ((char) (i % 64));
    return file.replaceWithData (out.getData(), out.getDataSize());
}

/** A ramp that tells frames apart: frame i of channel c. */
inline float rampValue (int channel, int frame)
{
    return (float) ((frame % 1000) / 2000.0 - (channel == 1 ? 0.25 : 0.0));
}
} // namespace kel::test
