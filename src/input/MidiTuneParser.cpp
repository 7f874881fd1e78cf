#include "MidiTuneParser.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace
{
// Offsets of the header chunk's fields from its "MThd" (which a RIFF file
// puts after its own header).
constexpr juce::int64 trackCountField = 10;
constexpr juce::int64 timeFormatField = 12;

juce::int64 headerChunkOffset (const juce::MemoryBlock& bytes)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const char tag[] = "MThd";
    const auto* found = std::search (begin, end, tag, tag + 4);
    return found != end ? (juce::int64) (found - begin) : 0;
}

constexpr int largestTimeSignatureExponent = 6; // up to 64ths

// The first tempo event of the file (ignoring any of 0 µs): quarter notes per
// minute; the MIDI standard's 120 when there is none.
double firstTempo (const juce::MidiFile& file)
{
    juce::MidiMessageSequence tempos;
    file.findAllTempoEvents (tempos);
    for (const auto* event : tempos)
        if (const double seconds = event->message.getTempoSecondsPerQuarterNote(); seconds > 0)
            return 60.0 / seconds;
    return 120.0;
}

constexpr int drumChannel = 10; // General MIDI's percussion, never a melody
constexpr int allButDrums = 0;

// The part of a file the chanter plays: one channel of one track.
struct MelodyChoice
{
    int track = 0;
    int channel = allButDrums;
};

// The channel of each track with the most note-ons the chanter can play (a
// format-0 file holds every part in one track), then the track with the
// most events, then the channel with the most note-ons. Without any note-on
// off the drums: the track with the most events, its drums left out.
template <typename Playable> MelodyChoice chooseMelody (const juce::MidiFile& file, Playable&& canPlay)
{
    MelodyChoice best;
    for (int t = 1; t < file.getNumTracks(); ++t)
        if (file.getTrack (t)->getNumEvents() > file.getTrack (best.track)->getNumEvents())
            best.track = t;

    int bestPlayable = -1, bestEvents = -1, bestNoteOns = -1;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        const auto& track = *file.getTrack (t);
        std::array<int, 17> noteOns {}, playable {};
        for (const auto* event : track)
        {
            const auto& m = event->message;
            if (! m.isNoteOn() || m.getChannel() == drumChannel)
                continue;
            ++noteOns[(size_t) m.getChannel()];
            if (canPlay (m.getNoteNumber()))
                ++playable[(size_t) m.getChannel()];
        }

        const int events = track.getNumEvents();
        for (int channel = 1; channel <= 16; ++channel)
        {
            const auto c = (size_t) channel;
            if (noteOns[c] == 0)
                continue;
            if (std::tie (playable[c], events, noteOns[c]) > std::tie (bestPlayable, bestEvents, bestNoteOns))
            {
                best = { t, channel };
                bestPlayable = playable[c];
                bestEvents = events;
                bestNoteOns = noteOns[c];
            }
        }
    }
    return best;
}

// The track's events of that channel (or of all but the drums) and its
// channel-less ones: the meta events keep the tune's length.
juce::MidiMessageSequence melodyOf (const juce::MidiMessageSequence& track, int channel)
{
    juce::MidiMessageSequence melody;
    for (const auto* event : track)
    {
        const int c = event->message.getChannel(); // 0 for meta and system events
        if (c == 0 || (channel == allButDrums ? c != drumChannel : c == channel))
            melody.addEvent (event->message);
    }
    melody.updateMatchedPairs();
    return melody;
}

// The denominator of the first time signature whose exponent makes sense, or 0.
int firstTimeSignatureDenominator (const juce::MidiFile& file)
{
    juce::MidiMessageSequence signatures;
    file.findAllTimeSigEvents (signatures);
    for (const auto* event : signatures)
    {
        const auto& m = event->message;
        if (m.getMetaEventLength() < 2)
            continue;
        const int exponent = m.getMetaEventData()[1];
        if (exponent <= largestTimeSignatureExponent)
            return 1 << exponent;
    }
    return 0;
}
} // namespace

bool MidiTuneParser::parse (const juce::MemoryBlock& bytes, const Playable& canPlay, Tune& newTune,
                            TuneParseListener& listener)
{
    juce::MemoryInputStream stream (bytes, false);
    juce::MidiFile midiFile;
    if (! midiFile.readFrom (stream))
    {
        listener.error ("not a standard MIDI file", {});
        return false;
    }
    if (midiFile.getNumTracks() == 0)
    {
        listener.error ("no track", { 0, 0, headerChunkOffset (bytes) + trackCountField });
        return false;
    }

    const int ticksPerQuarter = (int) (juce::uint16) midiFile.getTimeFormat() & 0x7fff;
    if (ticksPerQuarter == 0)
    {
        listener.error ("no ticks per quarter note", { 0, 0, headerChunkOffset (bytes) + timeFormatField });
        return false;
    }

    double beatsPerTick = 1.0 / ticksPerQuarter;
    double bpm = firstTempo (midiFile);
    if (const int denominator = firstTimeSignatureDenominator (midiFile); denominator > 0)
    {
        beatsPerTick *= 4.0 / denominator;
        bpm *= 4.0 / denominator;
    }

    const auto chosen =
        chooseMelody (midiFile, [&canPlay] (int number) { return canPlay == nullptr || canPlay (number); });
    newTune.sequence =
        std::make_unique<juce::MidiMessageSequence> (melodyOf (*midiFile.getTrack (chosen.track), chosen.channel));
    newTune.beatsPerTick = beatsPerTick;
    newTune.meterFactor = 1.0f;
    newTune.tempo = bpm;
    return true;
}
