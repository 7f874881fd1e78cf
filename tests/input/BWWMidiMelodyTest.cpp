// MIDI files shaped as real ones are (General MIDI drums, an ABC converter's
// chords, a format-0 file of several channels, no tempo): the chanter plays
// the melody, at the file's speed.

#include "input/BWWReader.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "engine/KelSource.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
// Ticks to a quarter in the files written here, handed to setTicksPerQuarterNote and used to place
// the events, so note positions and file header agree. An eighth is 48 ticks.
constexpr int ticksPerQuarter = 96;
constexpr int melodyChannel = 1, chordChannel = 2, drumChannel = 10;

using Events = std::vector<std::pair<int, juce::MidiMessage>>; // tick, message

// Quarter notes from the first beat, each ended where the next starts.
Events quarters (int channel, const std::vector<int>& notes)
{
    // Note i starts at tick i * 96 and ends at (i + 1) * 96: four notes fill 0 to 384 and give
    // eight events, the count the fuller tracks below have to beat.
    Events events;
    for (int i = 0; i < (int) notes.size(); ++i)
    {
        events.push_back (
            { i * ticksPerQuarter, juce::MidiMessage::noteOn (channel, notes[(size_t) i], (juce::uint8) 100) });
        events.push_back ({ (i + 1) * ticksPerQuarter, juce::MidiMessage::noteOff (channel, notes[(size_t) i]) });
    }
    return events;
}

// A drum kit's eighths (kick, hat) or a chord's three notes on every beat: more
// events than the melody, none of them a chanter note.
Events drums (int beats)
{
    Events events;
    for (int i = 0; i < beats * 2; ++i)
    {
        // Even steps are the kick, odd ones the hat. Four beats make 8 strokes and so 16 events,
        // twice the melody's 8.
        const int note = i % 2 == 0 ? 36 : 42;
        events.push_back (
            { i * ticksPerQuarter / 2, juce::MidiMessage::noteOn (drumChannel, note, (juce::uint8) 100) });
        events.push_back ({ i * ticksPerQuarter / 2 + 10, juce::MidiMessage::noteOff (drumChannel, note) });
    }
    return events;
}

Events chords (int beats)
{
    Events events;
    // Three notes a beat: four beats give 12 notes and 24 events, three times the melody's.
    for (int i = 0; i < beats; ++i)
        for (const int note : { 31, 35, 38 })
        {
            events.push_back (
                { i * ticksPerQuarter, juce::MidiMessage::noteOn (chordChannel, note, (juce::uint8) 80) });
            events.push_back ({ (i + 1) * ticksPerQuarter, juce::MidiMessage::noteOff (chordChannel, note) });
        }
    return events;
}

// Joins two event lists into one track. The first is taken by value, so the caller's list stays as
// it was; the result is not in tick order, which writeMidi puts right by sorting.
Events operator+ (Events a, const Events& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

// Writes each event list as one track and hands the file back for loading. A failed write is
// recorded as a test failure, but the file is still returned.
juce::File writeMidi (const juce::File& target, int format, const std::vector<Events>& tracks)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    for (const auto& events : tracks)
    {
        juce::MidiMessageSequence track;
        for (const auto& [tick, message] : events)
            track.addEvent (message, tick);
        track.sort();
        file.addTrack (track);
    }
    // A FileOutputStream opened on an existing file appends to it, so an old file has to go first.
    target.deleteFile();
    juce::FileOutputStream out (target);
    EXPECT_TRUE (out.openedOk() && file.writeTo (out, format));
    return target;
}

// A MIDI tempo is microseconds a quarter: 60,000,000 / 500,000 = 120 quarters a minute, and
// 1,000,000 gives 60.
const juce::MidiMessage tempo120 = juce::MidiMessage::tempoMetaEvent (500000);
const juce::MidiMessage tempo60 = juce::MidiMessage::tempoMetaEvent (1000000);
const juce::MidiMessage title = juce::MidiMessage::textMetaEvent (3, "tune");
} // namespace

TEST (BWWMidiMelody, TheChanterPlaysTheMelodyAtTheFilesSpeed)
{
    // 58, 60, 62 sound as the factory chanter's 70, 72, 74 (the player's 12).
    const std::vector<int> melody { 58, 60, 62, 60 };
    const std::vector<int> played { 70, 72, 74, 72 };
    // In the last case the first track has 10 events (tempo, 8 for the notes, a controller)
    // against the second's 8. Had the second been chosen, only 74 would sound.
    const struct
    {
        const char* what;
        int format;
        std::vector<Events> tracks;
        double bpm;
        std::vector<int> sounding;
    } cases[] = {
        { "format 1: the drum track holds the most events",
          1,
          { { { 0, tempo120 } }, quarters (melodyChannel, melody), drums (4) },
          120,
          played },
        { "an ABC conversion: the chord track holds the most events",
          1,
          { { { 0, tempo120 }, { 0, title } }, quarters (melodyChannel, melody), chords (4) },
          120,
          played },
        { "format 0: drums and melody on two channels of one track",
          0,
          { Events { { 0, tempo120 } } + drums (4) + quarters (melodyChannel, melody) },
          120,
          played },
        { "no tempo: 120 quarters a minute", 1, { quarters (melodyChannel, melody) }, 120, played },
        // Both tracks playable as often: the one with the most events, as before.
        { "the melody that played keeps its track",
          1,
          { Events { { 0, tempo60 } } + quarters (melodyChannel, { 58, 60, 62, 60 })
                + Events { { 0, juce::MidiMessage::controllerEvent (1, 7, 100) } },
            quarters (chordChannel, { 62, 62, 62, 62 }) },
          60,
          played },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh engine and folder for each case, so no tune, tempo or position carries over from
        // the case before.
        kel::test::EngineFixture f;
        f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
        auto& player = *f.engine->getTunePlayer();
        player.loadFile (writeMidi (f.folder.get().getChildFile ("tune.mid"), c.format, c.tracks));
        ASSERT_TRUE (player.hasLoadSucceeded());
        EXPECT_DOUBLE_EQ (f.param<KelDoubleParameter> ("PLAYER_TEMPO").getValue(), c.bpm);

        f.param<KelBoolParameter> ("PLAYER_ISPLAYING").setValue (true, false);
        std::vector<std::pair<int, int>> runs; // note, blocks
        // Ten seconds are 861 whole blocks, while the slowest tune here lasts 4 s. The loop is
        // meant to end when the player switches itself off; the limit only stops a tune that would
        // not end.
        const int limit = (int) (10.0 * kel::test::EngineFixture::rate / kel::test::EngineFixture::blockSize);
        for (int i = 0; i < limit && f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue(); ++i)
        {
            f.block();
            const int note = f.currentNote();
            // Blocks with the same note gather in one run, so equal neighbouring notes would count
            // as one. The melody has none.
            if (runs.empty() || runs.back().first != note)
                runs.push_back ({ note, 0 });
            ++runs.back().second;
        }

        // Silence, the -1 runs, is left out, so the load's silent block and the end do not count
        // as notes.
        std::vector<int> notes;
        for (const auto& [note, blocks] : runs)
            if (note != -1)
                notes.push_back (note);
        EXPECT_EQ (notes, c.sounding);
        // Each inner note lasts a beat at the tempo: blocks of 512 at 44.1 kHz.
        const double beatBlocks = 60.0 / c.bpm * kel::test::EngineFixture::rate / kel::test::EngineFixture::blockSize;
        ASSERT_GE (runs.size(), 4u);
        // Run 0 is the load's silence and run 1 the first note, so measuring starts at the second
        // note. The last run is left out because the loop above may have cut it short.
        for (size_t i = 2; i + 1 < runs.size() && runs[i].first != -1; ++i)
            EXPECT_NEAR (runs[i].second, beatBlocks, 1.5) << "note " << runs[i].first;
    }
}
