// The MIDI tune parser on its own: bytes in, a tune and its errors out, with
// no engine and no file.

#include "input/MidiTuneParser.h"

#include "input/TuneParseRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kel::test::TuneParseRecord;

namespace
{
// Used both to write the files and to work out the expected values, so four quarters end at tick
// 384.
constexpr int ticksPerQuarter = 96;

juce::MemoryBlock bytesOf (const std::string& bytes)
{
    return { bytes.data(), bytes.size() };
}

/** A header chunk (format 1) for that many tracks and that division, then the tracks' bytes. */
std::string header (int tracks, int division)
{
    // The length is given because the literal contains zero bytes, at which a plain C string would
    // end. These 10 bytes are the chunk name, its length and the format, so the track count lies
    // at offset 10 and the division at 12, the places that the expected errors name.
    std::string h ("MThd\0\0\0\6\0\1", 10);
    h += (char) (tracks >> 8);
    h += (char) tracks;
    h += (char) (division >> 8);
    h += (char) division;
    return h;
}

// A name, a length of 4, and the end-of-track event at delta time 0: 12 bytes. Cut to 8, the chunk
// announces four bytes that don't follow.
const std::string emptyTrack ("MTrk\0\0\0\4\0\xff\x2f\0", 12);

/** A format-1 file of these tracks, each a list of (tick, message). */
juce::MemoryBlock midiFile (const std::vector<std::vector<std::pair<int, juce::MidiMessage>>>& tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    for (const auto& events : tracks)
    {
        juce::MidiMessageSequence track;
        for (const auto& [tick, message] : events)
            track.addEvent (message, tick);
        // Events may be listed out of time order, as in the melody test, where channel 10 starts
        // again at tick 0 after tick 192.
        track.sort();
        file.addTrack (track);
    }
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    file.writeTo (out, 1);
    // The stream can reserve more memory than it has written. Flushing trims the block to the real
    // size, and must happen before the return copies or moves it out.
    out.flush();
    return bytes;
}

// Joins the errors as "text@offset", so one comparison checks their number, order, wording and
// place. No errors give an empty string.
juce::String reported (const TuneParseRecord& record)
{
    juce::StringArray texts;
    for (const auto& r : record.errors)
        texts.add (r.text + "@" + juce::String (r.where.offset));
    return texts.joinIntoString (" ");
}

// Note numbers stay below 128, so the sum keeps channel and note apart: channel 2, note 40 is
// 2040.
std::vector<int> noteOns (const juce::MidiMessageSequence& sequence)
{
    std::vector<int> notes;
    for (const auto* event : sequence)
        if (event->message.isNoteOn())
            notes.push_back (event->message.getChannel() * 1000 + event->message.getNoteNumber());
    return notes;
}
} // namespace

TEST (MidiTuneParser, BytesThatMakeNoTuneAreErrorsAtTheirPlace)
{
    // In the last row, a 20-byte RIFF header comes before the MIDI data, so the division is
    // reported at 20 + 12 = 32, counted from the start of all the bytes. A division of 0x8000 has
    // the top bit set, which means timing by frames, with 0 ticks in each.
    const struct
    {
        const char* what;
        std::string bytes;
        const char* error; // message@byte offset
    } cases[] = {
        { "empty", "", "not a standard MIDI file@0" },
        { "text", "& LA_4 B_4\r\n", "not a standard MIDI file@0" },
        { "a track cut short", header (1, ticksPerQuarter) + emptyTrack.substr (0, 8), "not a standard MIDI file@0" },
        { "no track", header (0, ticksPerQuarter), "no track@10" },
        { "no ticks a quarter note", header (1, 0) + emptyTrack, "no ticks per quarter note@12" },
        { "frames of no ticks", header (1, 0x8000) + emptyTrack, "no ticks per quarter note@12" },
        { "after a RIFF header", std::string ("RIFF\x20\0\0\0RMIDdata\x14\0\0\0", 20) + header (1, 0) + emptyTrack,
          "no ticks per quarter note@32" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Tune tune;
        TuneParseRecord record;
        EXPECT_FALSE (MidiTuneParser::parse (bytesOf (c.bytes), nullptr, tune, record));
        EXPECT_EQ (reported (record), c.error);
        EXPECT_FALSE (tune.isMidi());
        EXPECT_TRUE (record.unknownWords.empty());
    }
}

TEST (MidiTuneParser, TheTempoAndBeatsFollowTheTimeSignature)
{
    // The event holds microseconds per quarter note: 60,000,000 / 600,000 = 100 quarters a minute.
    const auto tempoEvent = [] (int microseconds) {
        return std::make_pair (0, juce::MidiMessage::tempoMetaEvent (microseconds));
    };
    const auto meter = [] (int numerator, int denominator) {
        return std::make_pair (0, juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator));
    };
    const auto note = std::make_pair (0, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    const auto end = std::make_pair (ticksPerQuarter * 4, juce::MidiMessage::noteOff (1, 60));
    const struct
    {
        const char* what;
        std::vector<std::pair<int, juce::MidiMessage>> events;
        double tempo;
        // For 6/8 the factor is 4 / 8 = 0.5, so 100 becomes 50 and a tick counts 0.5 / 96 beats.
        // Scaling both alike keeps the playing time: four quarters at 100 last 2.4 seconds, as do
        // two beats at 50.
        double beatsPerTick;
    } cases[] = {
        { "no tempo: 120 quarters a minute", { note, end }, 120, 1.0 / ticksPerQuarter },
        { "a tempo of 100", { tempoEvent (600000), note, end }, 100, 1.0 / ticksPerQuarter },
        // Both scaled by four over the signature's denominator.
        { "6/8 halves them", { tempoEvent (600000), meter (6, 8), note, end }, 50, 0.5 / ticksPerQuarter },
        { "2/2 doubles them", { tempoEvent (500000), meter (2, 2), note, end }, 240, 2.0 / ticksPerQuarter },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Tune tune;
        TuneParseRecord record;
        ASSERT_TRUE (MidiTuneParser::parse (midiFile ({ c.events }), nullptr, tune, record));
        EXPECT_TRUE (record.errors.empty());
        ASSERT_TRUE (tune.isMidi());
        ASSERT_TRUE (tune.tempo.has_value());
        EXPECT_DOUBLE_EQ (*tune.tempo, c.tempo);
        EXPECT_DOUBLE_EQ (tune.beatsPerTick, c.beatsPerTick);
        EXPECT_FLOAT_EQ (tune.meterFactor, 1.0f);
        // The sequence keeps its times in ticks, so beatsPerTick is what turns them into beats: in
        // 6/8 the end at tick 384 is beat 2.
        EXPECT_DOUBLE_EQ (tune.sequence->getEndTime() * tune.beatsPerTick, 4.0 * ticksPerQuarter * c.beatsPerTick);
    }
}

TEST (MidiTuneParser, TheMelodyIsTheChannelWithTheMostPlayableNotes)
{
    const auto on = [] (int tick, int channel, int note) {
        return std::make_pair (tick, juce::MidiMessage::noteOn (channel, note, (juce::uint8) 100));
    };
    // Channel 1 of track 0 holds two notes, channel 2 of track 1 three, channel 10 drums.
    const std::vector<std::vector<std::pair<int, juce::MidiMessage>>> tracks {
        { on (0, 1, 70), on (96, 1, 72) },
        { on (0, 2, 40), on (96, 2, 41), on (192, 2, 42), on (0, 10, 36), on (96, 10, 36), on (192, 10, 36),
          on (288, 10, 36) },
    };
    const struct
    {
        const char* what;
        // Says whether a note number can be played; null accepts all of them.
        MidiTuneParser::Playable canPlay;
        std::vector<int> notes; // channel * 1000 + note
    } cases[] = {
        { "every note playable: the most note-ons, drums left out", nullptr, { 2040, 2041, 2042 } },
        { "only the high notes", [] (int n) { return n >= 60; }, { 1070, 1072 } },
        { "none playable: the most events still", [] (int) { return false; }, { 2040, 2041, 2042 } },
    };
    // Channel 10 has four note-ons against three on channel 2, so picking it would show up in the
    // first and last rows. With notes from 60 up, channel 1 wins by two to none, although it has
    // fewer notes in total.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Tune tune;
        TuneParseRecord record;
        ASSERT_TRUE (MidiTuneParser::parse (midiFile (tracks), c.canPlay, tune, record));
        EXPECT_EQ (noteOns (*tune.sequence), c.notes);
    }
}
