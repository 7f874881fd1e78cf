#pragma once

#include "KelResampler.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

class DirectoryManager;

namespace juce
{
class AudioFormatReader;
}

/** One sample of an instrument file: its definition, and its decoded audio
    while at least one note uses it.

    Built, taken and released on the message thread. The audio thread reads
    the buffer only through a note that holds a user reference, so the buffer
    is never freed under it.

    Bad values from the file are mended at load so no later step reads outside
    the audio or divides by zero: a frequency that is not a positive number
    makes the sample unusable (its notes stay silent), a pitch that is not
    positive reads as 1, negative loop points and crossfades read as 0, a loop
    start past the loop end reads as 0, and a crossfade longer than the loop is
    cut to the loop. Numbers too large for the audio are held to the limits
    below (integers saturate rather than wrap), and a gain that is not a
    number reads as 1.

    The audio decoded is what the file really holds, never more than its
    header claims nor more than its bytes can carry. A file that is there but
    cannot be decoded (an encoding the reader lacks such as A-law, mu-law,
    ADPCM or 64-bit float, unknown rate, no channels or more than
    maxChannels, a bit depth other than 8, 16, 24 or 32, fewer than 3 frames,
    more than maxFrames) is refused with a diagnostic line and the warning
    unreadableTitle naming it (its full path, or its archive entry's name);
    its notes stay silent. A missing file gets the catalogue's own warning.

    Once told the device's rate, the audio is held at about that rate, so the
    notes read it at a ratio near 1 and the resamplers skip their filter. The
    loop is converted as one cycle of a repeating signal, so its seam stays
    exact, and holds a whole number of frames: the rate held is the one that
    makes it so, and the notes' ratios come from it, so the pitch is the
    file's. A rate change converts again from the file, re-read rather than
    kept beside the converted audio; a sample that cannot be converted or
    re-read plays at the rate it has.
*/
class SampleData
{
public:
    /** Longest sample decoded: ten minutes at 192 kHz. */
    static constexpr int maxFrames = 10 * 60 * 192000;

    /** Widest change of rate a sample is converted by to be held at the
        device's rate; beyond it (a file at a few hundred hertz) the sample
        stays at its own rate, so a tiny rate cannot grow into gigabytes. */
    static constexpr double maxConversionRatio = 8.0;

    /** Most channels a file may have (only the first two are played): JUCE's
        readers loop forever on a frame wider than their 5760-byte buffer. */
    static constexpr unsigned int maxChannels = 64;

    /** Decoded levels are held to [-maxLevel, maxLevel]; what is not finite
        reads as silence. */
    static constexpr float maxLevel = 16.0f;

    /** GAIN is held to [0, maxGain]: 24 dB above the file is already far
        past full scale for any recorded sample. */
    static constexpr double maxGain = 16.0;

    /** FREQ is held to [minFrequency, maxFrequency] Hz, beyond anything a
        pipe sounds, so pitch products stay finite floats. */
    static constexpr double minFrequency = 1.0;
    static constexpr double maxFrequency = 100000.0;

    /** PITCH is held to the resampler's own range, four octaves either way. */
    static constexpr double minPitch = KelResampler::minimumRatio;
    static constexpr double maxPitch = KelResampler::maximumRatio;

    /** A pitch factor read from a file: within [minPitch, maxPitch], 1 when
        it is not a positive number. Shared with the notes of presets. */
    static double heldPitch (double pitch) noexcept;

    /** A gain read from a file: within [0, maxGain], 1 when not finite. */
    static double heldGain (double gain) noexcept;

    /** The title of the warning for a sample file that is there but cannot
        be decoded: a dictionary key. */
    static constexpr const char* unreadableTitle = "_sample_file_unreadable";

    /** NOTE is a MIDI note number. */
    static constexpr int maxNote = 127;

    SampleData (const juce::XmlElement& element, DirectoryManager* entry);

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getFileName() const noexcept { return fileName; }
    double getFrequency() const noexcept { return frequency; }
    double getPitch() const noexcept { return pitch; }
    double getGain() const noexcept { return gain; }
    int getNote() const noexcept { return note; }
    int getLoopStart() const noexcept { return loopStart; }
    int getLoopEnd() const noexcept { return loopEnd; }
    int getCrossfade() const noexcept { return crossfade; }
    bool getSearchMax() const noexcept { return searchMax; }

    /** False when the definition cannot be played (no usable frequency). */
    bool isUsable() const noexcept { return frequency > 0; }

    int getUsers() const noexcept { return users; }
    bool isLoaded() const noexcept { return loaded; }
    int getFramesKept() const noexcept { return framesKept; }
    double getFileSampleRate() const noexcept { return fileSampleRate; }

    /** The rate the audio is held at, which the loop points count in (0
        until decoded). */
    double getHeldRate() const noexcept { return heldRate; }

    /** Two channels of framesKept frames, while loaded. */
    const juce::AudioBuffer<float>& getAudio() const noexcept { return audio; }

    /** The audio is to be held for that device rate from now on (0: at the
        file's own). Converts decoded audio, without touching what the notes
        read; true when applyHeldRate() has something to swap in. Message
        thread, before the engine lock. */
    bool prepareHeldRate (double deviceRate);

    /** Swaps in what prepareHeldRate() converted. Under the engine lock. */
    void applyHeldRate();

    /** A note takes the sample; the first one decodes the audio. */
    void addUser();

    /** A note lets the sample go; the last one frees the audio. */
    void removeUser();

private:
    /** Audio and the loop points counted in its frames. */
    struct Held
    {
        juce::AudioBuffer<float> audio;
        double rate = 0;
        double deviceRate = 0; // what it was converted for; 0: the file's own rate
        int loopStart = 0, loopEnd = 0, crossfade = 0, frames = 0;
        bool loopGiven = false; // the file's loop points are not its whole length
    };

    void loadSoundFile();
    /** Null when the file is decoded at its own rate into into, else why not;
        quiet when the file is missing or of no known format (told elsewhere). */
    const char* readFile (Held& into, bool& quiet) const;
    /** Null when decoded, else why not. */
    const char* decode (juce::AudioFormatReader& reader, juce::int64 streamBytes, bool wav, Held& into) const;
    /** The file-rate audio converted for the device rate; false when it
        cannot be (to is then unspecified). */
    static bool convert (const Held& from, double deviceRate, Held& to);
    void install (Held& held);
    /** Null when no chunk but the audio claims more bytes than the stream
        holds past it, else why not; the stream is put back at its start. */
    static const char* checkChunks (juce::InputStream& stream, bool bigEndian);
    void freeAudio();
    void showUnreadable (const char* reason) const;

    juce::String name, fileName;
    double frequency = 0, pitch = 1, gain = 1;
    int note = 0;
    int loopStart = 0, loopEnd = 0, crossfade = 0;
    const int startInFile, crossInFile; // START and CROSS as written, held to 0 and above
    const int endInFile; // END as written: 0 means the end of the file
    bool searchMax = false;

    DirectoryManager* const entry;
    int users = 0;
    std::atomic<bool> loaded { false };
    juce::AudioBuffer<float> audio;
    int framesKept = 0;
    double fileSampleRate = 0;
    double heldRate = 0;
    bool loopGiven = false;
    double heldFor = 0; // the device rate the held audio was made for; 0: the file's own
    double wantedFor = 0; // the device rate to hold the audio for; 0: the file's own
    std::unique_ptr<Held> pending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleData)
};
