#pragma once

#include "Tune.h"
#include "TuneParseListener.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/** Reads a standard MIDI file into a Tune: the one channel of one track the
    chanter plays, its ticks counted in beats of the file's time signature,
    and the file's tempo in those beats. Plain work on bytes: no engine, no
    file, no parameter.
*/
class MidiTuneParser
{
public:
    /** Tune files larger than this are refused unread: far above any tune. */
    static constexpr juce::int64 largestFile = 32 * 1024 * 1024;

    /** Whether the chanter can play a note number of the file, as the
        player will sound it; without one, every note can be played. */
    using Playable = std::function<bool (int noteNumber)>;

    /** Reads the bytes into the tune; false, with an error told, when they
        make no MIDI tune that can be played. */
    static bool parse (const juce::MemoryBlock& bytes, const Playable& canPlay, Tune& tune,
                       TuneParseListener& listener);

private:
    MidiTuneParser() = delete;
};
