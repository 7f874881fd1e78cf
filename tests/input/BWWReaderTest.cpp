/*
 * Checks the tune player at three depths: by asking it for notes directly, through the engine's
 * audio blocks, and in a rendered WAV file. The tests write small MIDI files or build a Tune in
 * memory, load it, switch PLAYER_ISPLAYING on and then call getCurrentNote with a block's length,
 * so a tune's time moves only as far as they ask. An answer is a note number, -1 for silence, or
 * the live note passed in. A load, a pause and a rewind each cost one silent block before anything
 * else is heard, which is why many checks expect or discard a -1 first. Parameters carry tempo,
 * position and transposition, and the tests read the player's state back through them.
 */
#include "input/BWWReader.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "engine/KelSource.h"
#include "support/EngineFixture.h"
#include "support/KelRender.h"
#include "support/PitchMeasure.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cmath>
#include <thread>

using kel::test::EngineFixture;

namespace
{
using Entries = std::vector<Tune::Entry>;

// A melody entry: its length is positive and counts beats of the tune.
Tune::Entry note (int n, float beats)
{
    return { n, beats, false };
}
// A grace entry keeps its length negated, in grace units instead of beats: grace (80, 2) is { 80,
// -2, true }. How long a unit lasts depends on the articulation.
Tune::Entry grace (int n, float units = 1)
{
    return { n, -units, true };
}
// A rest is a melody entry with note -1, so it takes time like a note. Transposition must leave
// that -1 alone.
Tune::Entry rest (float beats)
{
    return { -1, beats, false };
}

// Builds a tune without a file; setTune takes it over. The meter factor is how many of the
// entries' beats go into one beat of the tempo: at factor 2 and tempo 60, 48 beats last 24 s.
std::unique_ptr<Tune> bwwTune (const Entries& entries, float meterFactor = 1.0f)
{
    auto tune = std::make_unique<Tune>();
    tune->entries = entries;
    tune->meterFactor = meterFactor;
    return tune;
}

struct TrackEvent
{
    double tick;
    juce::MidiMessage message;
};

/** A standard MIDI file of tracks of events at ticks. */
juce::File writeMidi (const juce::File& target, int ticksPerQuarter, const std::vector<std::vector<TrackEvent>>& tracks)
{
    juce::MidiFile file;
    // Zero is let through as well: the test of bad tunes uses it to write a file that gives no
    // time to its ticks.
    file.setTicksPerQuarterNote (ticksPerQuarter);
    for (const auto& events : tracks)
    {
        juce::MidiMessageSequence track;
        for (const auto& e : events)
            track.addEvent (e.message, e.tick);
        track.sort();
        file.addTrack (track);
    }
    // Without this a second write to the same name would append to the first file.
    target.deleteFile();
    juce::FileOutputStream out (target);
    // The file is complete on disk only once the stream is destroyed on return, so callers can
    // load what comes back but nothing in here should read it.
    EXPECT_TRUE (out.openedOk() && file.writeTo (out));
    return target;
}

// The note helpers all use channel 1, so a track made with them is a single voice.
juce::MidiMessage on (int n)
{
    return juce::MidiMessage::noteOn (1, n, (juce::uint8) 100);
}
juce::MidiMessage off (int n)
{
    return juce::MidiMessage::noteOff (1, n);
}
// The wheel has 14 bits: 0 is fully down, 16383 fully up and 8192 the centre.
juce::MidiMessage wheel (int v)
{
    return juce::MidiMessage::pitchWheel (1, v);
}
// The meta event is built from its bytes: type 0x58, four data bytes, the denominator as a power
// of two. (6, 3) is 6/8. Giving the exponent itself lets a test write 31, whose 2^31 does not fit
// a signed 32-bit int.
juce::MidiMessage timeSignature (int numerator, int exponent)
{
    const juce::uint8 bytes[] = { 0xff, 0x58, 4, (juce::uint8) numerator, (juce::uint8) exponent, 24, 8 };
    return juce::MidiMessage (bytes, (int) sizeof (bytes));
}

/** An engine and its player, driven block by block by hand. */
struct PlayerFixture : EngineFixture
{
    // The base is built first, so the engine exists when the reference to its player is taken. The
    // reference is good for as long as the fixture lives.
    explicit PlayerFixture (bool factory = false) : EngineFixture (factory), player (*engine->getTunePlayer()) {}

    juce::File file (const char* name) const { return folder.get().getChildFile (name); }

    /** Answers of the player for blocks of that many seconds. */
    std::vector<int> answers (int blocks, float seconds, int live = -2)
    {
        // Each call is one block, so the order matters: while a tune plays, every call moves it
        // on. The default live note -2 is neither a note nor the -1 of silence, so it can be told
        // from both in the answers.
        std::vector<int> result;
        for (int i = 0; i < blocks; ++i)
            result.push_back (player.getCurrentNote (seconds, live));
        return result;
    }

    // Passing false is a pause, not a rewind: the position is kept.
    void play (bool on = true) { param<KelBoolParameter> ("PLAYER_ISPLAYING").setValue (on, false); }
    double number (const char* name) { return param<KelDoubleParameter> (name).getValue(); }
    juce::String text (const char* name) { return param<KelStringParameter> (name).getValue(); }

    // Belongs to the engine in the base; the fixture only refers to it.
    BWWReader& player;
};

/** How many blocks in a row each answer lasted, in order. */
std::vector<std::pair<int, int>> runs (const std::vector<int>& answers)
{
    // { -1, 72, 72 } becomes { -1, 1 }, { 72, 2 }. Equal neighbours merge, so tunes checked this
    // way need a different note at each change.
    std::vector<std::pair<int, int>> result;
    for (const int a : answers)
    {
        if (result.empty() || result.back().first != a)
            result.push_back ({ a, 0 });
        ++result.back().second;
    }
    return result;
}
} // namespace

TEST (BWWReader, TimeTexts)
{
    // Tenths are cut off, not rounded, so 59.96 never shows as 60.0. Minutes run on past 59
    // without hours, and a negative time shows as zero.
    const std::pair<double, const char*> cases[] = {
        { 0, "0:00.0" },      { 59.96, "0:59.9" }, { 75.36, "1:15.3" },
        { 125.37, "2:05.3" }, { 3600, "60:00.0" }, { -3, "0:00.0" },
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (BWWReader::convertSecToMin (seconds), text) << seconds;
}

//==============================================================================
TEST (BWWReader, MidiFilesPlayAtTheirOwnSpeed)
{
    // The tempo counts beats of the signature's denominator, here put as 4 / denominator beats to
    // a quarter. In 6/8 the 960 ticks are 2 quarters but 1 beat at 60, still 1 s. In 2/2 they are
    // 10 quarters and 20 beats at 240, still 5 s.
    const struct
    {
        const char* what;
        int ticksPerQuarter;
        std::vector<TrackEvent> meta;
        double tempo, beatsPerTick;
    } cases[] = {
        { "6/8 at 120 quarters",
          480,
          { { 0, juce::MidiMessage::tempoMetaEvent (500000) }, { 0, timeSignature (6, 3) } },
          60,
          1.0 / 960 },
        { "no tempo, no signature: the standard's 120", 96, {}, 120, 1.0 / 96 },
        { "3/4 at 60",
          96,
          { { 0, juce::MidiMessage::tempoMetaEvent (1000000) }, { 0, timeSignature (3, 2) } },
          60,
          1.0 / 96 },
        { "a tempo of 0 µs is passed over",
          96,
          { { 0, juce::MidiMessage::tempoMetaEvent (0) }, { 10, juce::MidiMessage::tempoMetaEvent (500000) } },
          120,
          1.0 / 96 },
        { "a signature of 2^31 is passed over",
          96,
          { { 0, juce::MidiMessage::tempoMetaEvent (500000) }, { 0, timeSignature (4, 31) } },
          120,
          1.0 / 96 },
        { "2/2 halves the speed",
          96,
          { { 0, juce::MidiMessage::tempoMetaEvent (500000) }, { 0, timeSignature (2, 1) } },
          240,
          1.0 / 48 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlayerFixture f;
        // Copied because the table is const. The note added next runs from tick 0 to 960, so every
        // case has the same length in ticks and only its meta events and resolution differ.
        auto events = c.meta;
        events.push_back ({ 0, on (60) });
        events.push_back ({ 960, off (60) });
        // The extension is in capitals here; it has to be taken as MIDI too.
        f.player.loadFile (writeMidi (f.file ("t.MID"), c.ticksPerQuarter, { events }));
        ASSERT_TRUE (f.player.hasLoadSucceeded());
        EXPECT_DOUBLE_EQ (f.number ("PLAYER_TEMPO"), c.tempo);
        // The tune's length is in beats, not seconds: 960 / 96 = 10 beats in the plain case.
        EXPECT_NEAR (f.player.getTuneLength(), 960 * c.beatsPerTick, 1e-9);
    }
}

TEST (BWWReader, AMidiLoadShowsTheTune)
{
    PlayerFixture f;
    // Kept to compare with later: a load has to raise this number by exactly one.
    const auto version = f.number ("PLAYER_COMMENT_VERSION");
    // The longer track plays; "Song.mid" in lower case is MIDI all the same.
    const auto path = writeMidi (f.file ("My Song.mid"), 96,
                                 { { { 0, on (50) }, { 96, off (50) } },
                                   { { 0, on (60) }, { 96, off (60) }, { 96, on (62) }, { 480, off (62) } },
                                   { { 0, on (70) }, { 96, off (70) }, { 96, on (72) }, { 192, off (72) } } });
    f.player.loadFile (path);

    ASSERT_TRUE (f.player.hasLoadSucceeded());
    EXPECT_TRUE (f.player.isMidiTune());
    EXPECT_EQ (f.text ("PLAYER_TITLE"), "My Song");
    EXPECT_EQ (f.text ("PLAYER_TYPE"), "MID");
    // The three tracks end at ticks 96, 480 and 192. Only the middle one gives 480 / 96 = 5 beats,
    // and 5 * 60 / 120 = 2.5 s.
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_DURATION"), 2.5); // 5 beats at 120, no tempo given
    EXPECT_EQ (f.text ("PLAYER_DURATION_MIN"), "0:02.5");
    EXPECT_EQ (f.text ("PLAYER_POSITION_MIN"), "0:00.0");
    // The position is counted in beats, so its maximum is the 5 beats and not the 2.5 s.
    EXPECT_DOUBLE_EQ (f.param<KelDoubleParameter> ("PLAYER_POSITION").getMaximum(), 5.0);
    EXPECT_EQ (f.text ("PLAYER_LAST_FILE"), path.getFullPathName());
    EXPECT_FALSE (f.param<KelStringParameter> ("PLAYER_LAST_FILE").isUseless());
    EXPECT_TRUE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").isEditable());
    EXPECT_TRUE (f.param<KelDoubleParameter> ("PLAYER_POSITION").isEditable());
    EXPECT_FALSE (f.param<KelDoubleParameter> ("PLAYER_ARTICULATION").isEditable()); // BWW tunes only
    // PLAYER_DETUNE shows the transposition of the kind of tune that is loaded: 12 for MIDI, where
    // a BWW tune would show 1.
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_DETUNE"), 12);
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_COMMENT_VERSION"), version + 1);

    f.play();
    EXPECT_EQ (f.answers (2, 0.5f), (std::vector<int> { -1, 72 })); // silence once, then the longer track's 60 + 12
}

TEST (BWWReader, ABadTuneFailsItsLoadAndSaysSo)
{
    PlayerFixture f;
    const auto good = writeMidi (f.file ("good.mid"), 96, { { { 0, on (60) }, { 96, off (60) } } });
    juce::MemoryBlock bytes;
    ASSERT_TRUE (good.loadFileAsData (bytes));

    const auto truncated = f.file ("truncated.mid");
    // The last six bytes hold the end-of-track event and part of the note-off, so the track chunk
    // promises more bytes than the file has.
    truncated.replaceWithData (bytes.getData(), bytes.getSize() - 6);
    // The file is well formed, but with no ticks to a quarter its events have no place in time.
    const auto noTime = writeMidi (f.file ("zero.mid"), 0, { { { 0, on (60) }, { 96, off (60) } } });
    const auto text = f.file ("text.mid");
    // It starts with the four letters of a MIDI header, so a check of those alone would let it
    // through.
    text.replaceWithText ("MThd, but not really");
    const auto bww = f.file ("tune.bww");
    bww.replaceWithText ("Bagpipe Reader:1.0\n\"A title and no music\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)");

    for (const auto& [file, title] : { std::pair { truncated, "MIDI file corrupted" },
                                       { noTime, "MIDI file corrupted" },
                                       { text, "MIDI file corrupted" },
                                       { bww, "BWW file corrupted" } })
    {
        SCOPED_TRACE (file.getFileName());
        // Each bad file is loaded over a good tune that is already playing. That shows the failed
        // load stops and clears the old tune instead of leaving it to sound.
        f.player.loadFile (good);
        f.play();
        f.player.getCurrentNote (0.1f, -2);
        // Emptied so that the count below covers this load only.
        f.warnings.warnings.clear();
        const auto version = f.number ("PLAYER_COMMENT_VERSION");

        f.player.loadFile (file);
        // This is the call that tells a failed load: isTuneLoaded still answers true further down.
        EXPECT_FALSE (f.player.hasLoadSucceeded());
        // A failure ends the test here, since the next lines index the first warning.
        ASSERT_EQ (f.warnings.warnings.size(), 1u);
        EXPECT_EQ (f.warnings.warnings[0].title, title);
        EXPECT_EQ (f.warnings.warnings[0].message, file.getFullPathName());
        EXPECT_FALSE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").isEditable());
        EXPECT_FALSE (f.param<KelDoubleParameter> ("PLAYER_POSITION").isEditable());
        EXPECT_TRUE (f.param<KelStringParameter> ("PLAYER_LAST_FILE").isUseless());
        EXPECT_TRUE (f.param<KelStringParameter> ("PLAYER_LAST_FILE_NAME").isUseless());
        // A failed load counts as a change as well, so the number goes up by one just as after a
        // good one.
        EXPECT_DOUBLE_EQ (f.number ("PLAYER_COMMENT_VERSION"), version + 1);
        EXPECT_EQ (f.text ("PLAYER_POSITION_MIN"), "0:00.0");

        // The old tune is gone: even switched on by code, the live note passes or the chanter rests.
        EXPECT_TRUE (f.player.isTuneLoaded());
        // The live note is 55. The first block rests, as after any load, and the second lets it
        // through although the good tune had been playing.
        EXPECT_EQ (f.player.getCurrentNote (0.1f, 55), -1);
        EXPECT_EQ (f.player.getCurrentNote (0.1f, 55), 55);
        f.play();
        const int answer = f.player.getCurrentNote (0.1f, 55);
        // Either answer will do; what must not come is 72, the old tune's 60 played 12 higher.
        EXPECT_TRUE (answer == 55 || answer == -1) << answer;
    }
}

TEST (BWWReader, MidiSchedulingPlaysNoteOnsAndWheelsAndPassesNoteOffsOver)
{
    PlayerFixture f;
    // At 60 quarters a minute and 96 ticks a quarter, a block of 0.25 s is 24 ticks.
    f.player.loadFile (writeMidi (f.file ("t.mid"), 96,
                                  { { { 0, juce::MidiMessage::tempoMetaEvent (1000000) },
                                      { 0, on (60) },
                                      { 96, off (60) },
                                      { 96, on (62) },
                                      { 120, wheel (0) },
                                      { 144, wheel (16383) },
                                      { 168, wheel (8192) },
                                      { 192, on (64) },
                                      { 288, off (64) } } }));
    // Wheel events give no note; they show only in this parameter, which is read after the block
    // that passed them.
    auto& bend = f.param<KelDoubleParameter> ("PITCHBEND");
    f.play();

    // Block 0 is silent and takes none of the tune's time, so block i covers ticks (i - 1) * 24 to
    // i * 24. Block 5 starts at 96 and answers 62 + 12 = 74; blocks 6, 7 and 8 meet the wheels at
    // 120, 144 and 168. A note is answered once, in the block where it starts, and -2 follows
    // until the next.
    const struct
    {
        int answer;
        double bend; // 0: not looked at
    } blocks[] = {
        { -1, 0 }, // silence once after the load
        { 72, 0 }, { -2, 0 },        { -2, 0 },        { -2, 0 }, // 60 + 12 sounds on through its note-off's gap
        { 74, 0 }, { -2, 0.943874 }, { -2, 1.059463 }, { -2, 1.000004 }, { 76, 0 },
        { -2, 0 }, { -2, 0 },        { -2, 0 },        { -2, 0 },        { -1, 0 }, // past the last event: rewound
    };
    for (size_t i = 0; i < std::size (blocks); ++i)
    {
        EXPECT_EQ (f.player.getCurrentNote (0.25f, -2), blocks[i].answer) << "block " << i;
        if (blocks[i].bend > 0)
        {
            // The range is a semitone each way: 0.943874 is 2^(-1/12) and 1.059463 is 2^(1/12).
            // The middle of 0 to 16383 is 8191.5, so the centre value 8192 lies a hair above it
            // and gives 1.000004.
            EXPECT_NEAR (bend.getValue(), blocks[i].bend, 1e-9) << "block " << i;
        }
    }
    // The end of the tune switches the player off and takes the position back to 0 without a call
    // from outside.
    EXPECT_FALSE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue());
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_POSITION"), 0);
    EXPECT_EQ (f.player.getCurrentNote (0.25f, 55), -1); // the rewind's silence, then the live note
    EXPECT_EQ (f.player.getCurrentNote (0.25f, 55), 55);

    // A seek plays the note in force at the position, and counts from there.
    f.play();
    // Beat 1.5 is tick 144, inside note 62, which started at tick 96. The seek has to look back
    // for it, since no note starts at 144 itself.
    f.param<KelDoubleParameter> ("PLAYER_POSITION").setValue (1.5, false);
    EXPECT_EQ (f.player.getCurrentNote (0.25f, -2), 74);
    // The block that carries out the seek leaves the position where it was set. The next one adds
    // its 0.25 s, giving 1.75.
    EXPECT_NEAR (f.number ("PLAYER_POSITION"), 1.5, 1e-6);
    EXPECT_NEAR (f.number ("PLAYER_POSITION_SEC"), 1.5, 1e-6);
    EXPECT_EQ (f.player.getCurrentNote (0.25f, -2), -2);
    EXPECT_NEAR (f.number ("PLAYER_POSITION_SEC"), 1.75, 1e-6);
    // The numbers can be read right after a block, but the text is waited for while messages are
    // pumped. 1.75 is cut to 0:01.7.
    EXPECT_TRUE (kel::test::pumpUntil ([&] { return f.text ("PLAYER_POSITION_MIN") == "0:01.7"; }))
        << f.text ("PLAYER_POSITION_MIN");
}

//==============================================================================
TEST (BWWReader, GraceNotesBorrowTheirTimeFromTheMelodyNote)
{
    // Articulation 64: a grace unit is 1/16 beat; blocks of 1/64 beat at 60.
    const struct
    {
        // In each case the blocks add up to the melody entries' own beats, so grace notes never
        // lengthen a tune. Five units take 5 * 4 = 20 blocks; the sixteenth has only 16, is
        // skipped, and the remaining 4 come off the next note: 64 - 4 = 60.
        const char* what;
        Entries tune;
        // At factor 2 a beat of the tune is 32 blocks. The leading grace takes 2 and leaves 30,
        // although it was given two units; the later one takes 4 and leaves 28.
        float meterFactor;
        std::vector<std::pair<int, int>> runs; // note, blocks
    } cases[] = {
        { "three units leave a sixteenth a sixteenth",
          { grace (80), grace (81), grace (82), note (60, 0.25f), note (62, 1), note (64, 0.25f) },
          1,
          { { 80, 4 }, { 81, 4 }, { 82, 4 }, { 60, 4 }, { 62, 64 }, { 64, 16 } } },
        { "four leave it nothing",
          { grace (80), grace (81), grace (82), grace (83), note (60, 0.25f), note (62, 1), note (64, 0.25f) },
          1,
          { { 80, 4 }, { 81, 4 }, { 82, 4 }, { 83, 4 }, { 62, 64 }, { 64, 16 } } },
        { "five take the rest from the next note",
          { grace (80), grace (81), grace (82), grace (83), grace (84), note (60, 0.25f), note (62, 1),
            note (64, 0.25f) },
          1,
          { { 80, 4 }, { 81, 4 }, { 82, 4 }, { 83, 4 }, { 84, 4 }, { 62, 60 }, { 64, 16 } } },
        // Blocks of 1/32 beat at a meter factor of 2; later grace units count twice.
        { "a leading grace lasts one unit whatever the meter",
          { grace (80, 2), note (60, 1), grace (81), note (62, 1) },
          2,
          { { 80, 2 }, { 60, 30 }, { 81, 4 }, { 62, 28 } } },
        { "a rest rests",
          { note (60, 0.25f), rest (0.25f), note (62, 0.25f) },
          1,
          { { 60, 16 }, { -1, 16 }, { 62, 16 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PlayerFixture f;
        f.player.setTune (bwwTune (c.tune, c.meterFactor));
        f.play();
        // The load's silence is taken first, so that the runs begin with the tune's first entry.
        ASSERT_EQ (f.player.getCurrentNote (1.0f / 64, -2), -1); // silence once
        // The longest case lasts 96 blocks, so 200 reach past the end of each.
        auto played = runs (f.answers (200, 1.0f / 64));
        // Only the tail is trimmed. A rest inside the tune stays in the list and is compared.
        while (! played.empty() && played.back().first < 0)
            played.pop_back(); // the end: silence, then the live note

        auto expected = c.runs; // BWW tunes sound a semitone up unless told otherwise
        // A rest's -1 is left as it is: raised by one it would become note 0.
        for (auto& run : expected)
            run.first += run.first >= 0 ? 1 : 0;
        EXPECT_EQ (played, expected);
    }
}

TEST (BWWReader, BWWTunesTakeTheirMeterTransposeAndSeek)
{
    PlayerFixture f;
    // 48 beats of 6/8 (two beats of the tempo's each) at 60 last 24 s.
    Entries entries;
    // Neighbouring entries always differ in pitch, so a wrong entry after the seek shows in the
    // answer.
    for (int i = 0; i < 48; ++i)
        entries.push_back (note (60 + i % 12, 1));
    f.player.setTune (bwwTune (entries, 2));
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_DURATION"), 24);
    EXPECT_EQ (f.text ("PLAYER_DURATION_MIN"), "0:24.0");
    f.param<KelDoubleParameter> ("PLAYER_TEMPO").setValue (120, false);
    // The duration follows the tempo at once: 48 / 2 = 24 beats of the tempo at 120 are 12 s. The
    // tempo then goes back to 60 for the seek below.
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_DURATION"), 12);
    f.param<KelDoubleParameter> ("PLAYER_TEMPO").setValue (60, false);

    // Seeking to a boundary sounds the earlier entry; the position stays put.
    f.play();
    f.player.getCurrentNote (0.1f, -2);
    f.param<KelDoubleParameter> ("PLAYER_POSITION").setValue (10, false);
    // Positions count the entries' beats, seconds the tempo's: beat 10 at factor 2 and tempo 60 is
    // 10 / 2 = 5 s.
    EXPECT_NEAR (f.number ("PLAYER_POSITION_SEC"), 5, 1e-6);
    // Beat 10 is where entry 9 ends and entry 10 starts. The block after the seek gives the
    // earlier one and only the next block moves on.
    EXPECT_EQ (f.player.getCurrentNote (0.1f, -2), 60 + 9 + 1); // entry 9, with the BWW transposition 1
    EXPECT_NEAR (f.number ("PLAYER_POSITION"), 10, 1e-6);
    EXPECT_NEAR (f.number ("PLAYER_POSITION_SEC"), 5.1, 1e-6);
    EXPECT_EQ (f.player.getCurrentNote (0.1f, -2), 60 + 10 + 1);

    // A rest answers silence at every transposition; a note pushed out of MIDI too.
    for (const int transposition : { -1, 0, 1, 36 })
    {
        // The tune is set before the transposition, because PLAYER_DETUNE writes the value of the
        // kind of tune loaded. With a BWW tune it is the one getBWWTransposition reads.
        f.player.setTune (bwwTune ({ rest (1), note (120, 1) }));
        f.param<KelDoubleParameter> ("PLAYER_DETUNE").setValue (transposition, false);
        EXPECT_EQ (f.player.getBWWTransposition(), transposition);
        f.play();
        // One block for the load's silence and two of 0.5 s for the rest's beat at 60. If the rest
        // were transposed too, +1 would sound note 0 and +36 note 35.
        EXPECT_EQ (f.answers (3, 0.5f), (std::vector<int> { -1, -1, -1 })) << transposition;
        // 120 + 36 = 156 is above MIDI's 127, so the answer is silence instead of a note held at
        // the limit. 120 + 1 gives 121.
        EXPECT_EQ (f.player.getCurrentNote (0.5f, -2), 120 + transposition <= 127 ? 120 + transposition : -1);
    }
}

TEST (BWWReader, PlayPauseSeekRewind)
{
    PlayerFixture f;
    f.player.setTune (bwwTune ({ note (60, 1), note (62, 1), note (64, 1) }));
    EXPECT_EQ (f.player.getCurrentNote (0.5f, 55), -1); // silence once after a load...
    EXPECT_EQ (f.player.getCurrentNote (0.5f, 55), 55); // ...then the live note

    f.play();
    // Half a beat a block: both halves of the first note, then the first half of the second.
    EXPECT_EQ (f.answers (3, 0.5f), (std::vector<int> { 61, 61, 63 }));

    // A pause rests once, lets the live note through, and resumes in place.
    f.play (false);
    EXPECT_EQ (f.answers (2, 0.5f, 55), (std::vector<int> { -1, 55 }));
    f.play();
    // The two blocks spent in the pause took nothing from the tune: the second half of 63 is still
    // to come, then 65.
    EXPECT_EQ (f.answers (2, 0.5f), (std::vector<int> { 63, 65 }));

    // A seek while paused is done by the first block that plays.
    f.play (false);
    // Uses up the pause's one silent block, so that the next answer shows the seek alone.
    f.player.getCurrentNote (0.5f, 55);
    f.param<KelDoubleParameter> ("PLAYER_POSITION").setValue (0.25, false);
    // Setting the position does not start the tune or bring another silence; the live note still
    // passes.
    EXPECT_EQ (f.player.getCurrentNote (0.5f, 55), 55);
    f.play();
    // 0.25 beats lies in the first note, though the tune had been stopped in the third.
    EXPECT_EQ (f.player.getCurrentNote (0.5f, -2), 61);

    // PLAYER_REWIND only switches itself off; rewind() goes back to the start.
    auto& rewindSwitch = f.param<KelBoolParameter> ("PLAYER_REWIND");
    rewindSwitch.setValue (true, false);
    // It reads off again straight away, and the position is unchanged: the switch moves nothing in
    // the player.
    EXPECT_FALSE (rewindSwitch.getValue());
    EXPECT_NEAR (f.number ("PLAYER_POSITION"), 0.25, 1e-6);
    f.player.rewind();
    EXPECT_FALSE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue());
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_POSITION"), 0);
    EXPECT_EQ (f.text ("PLAYER_POSITION_MIN"), "0:00.0");
    f.play();
    // Unlike a resume after a pause or a seek, playing after a rewind starts with a silent block,
    // then the first note.
    EXPECT_EQ (f.answers (2, 0.5f), (std::vector<int> { -1, 61 }));

    // A tune loaded after a paused one starts at 0:00.0.
    f.play (false);
    // The old tune is paused with its position past 0, so the zeros below have to come from the
    // load.
    f.player.loadFile (writeMidi (f.file ("next.mid"), 96, { { { 0, on (60) }, { 96, off (60) } } }));
    EXPECT_EQ (f.text ("PLAYER_POSITION_MIN"), "0:00.0");
    EXPECT_DOUBLE_EQ (f.number ("PLAYER_POSITION_SEC"), 0);
}

TEST (BWWReader, TheSettingsAskForOnePreferencesSaveEach)
{
    PlayerFixture f;
    f.player.setTune (bwwTune ({ note (60, 1) }));
    const auto* saver = f.engine->getPrefsSaver();
    // Checked first because the loop calls through this pointer.
    ASSERT_NE (saver, nullptr);

    const struct
    {
        const char* name;
        // The change is kept as a function, so that it runs inside the loop, after pending saves
        // have been cleared, and not while the table is built.
        std::function<void()> change;
        // Settings meant to last ask for a save. Playing and the position are passing state and
        // must not, or every tune played would cause one.
        bool saves;
    } cases[] = {
        { "PLAYER_LAST_FILE", [&] { f.param<KelStringParameter> ("PLAYER_LAST_FILE").setValue ("/x.bww", false); },
          true },
        { "PLAYER_ARTICULATION", [&] { f.param<KelDoubleParameter> ("PLAYER_ARTICULATION").setValue (32, false); },
          true },
        { "PLAYER_DETUNE", [&] { f.param<KelDoubleParameter> ("PLAYER_DETUNE").setValue (-3, false); }, true },
        { "PLAYER_TEMPO", [&] { f.param<KelDoubleParameter> ("PLAYER_TEMPO").setValue (90, false); }, true },
        { "PLAYER_ISPLAYING", [&] { f.play(); }, false },
        { "PLAYER_POSITION", [&] { f.param<KelDoubleParameter> ("PLAYER_POSITION").setValue (0.5, false); }, false },
    };
    for (const auto& c : cases)
    {
        // Carries out what setTune or the row before left pending. Without it a save still waiting
        // would hide a change that asks for none.
        MessageThreadPoller::pollNow();
        ASSERT_FALSE (saver->isSavePending());
        c.change();
        EXPECT_EQ (saver->isSavePending(), c.saves) << c.name;
    }
    // A grace unit lasts 4 / articulation beats: 4 / 32 is 0.125, against 0.0625 at 64. This and
    // the next line show the rows above reached the player itself.
    EXPECT_FLOAT_EQ (f.player.getGraceLength(), 4.0f / 32);
    EXPECT_EQ (f.player.getBWWTransposition(), -3);
}

TEST (BWWReader, ItsPreferencesElementComesBackAsWritten)
{
    PlayerFixture f;
    // Not a whole number, so rounding on the way out or back would show.
    f.param<KelDoubleParameter> ("PLAYER_ARTICULATION").setValue (64.5, false);
    // With a BWW tune in place the -2 set next goes to the BWW transposition, and the MIDI one
    // keeps its 12. Both are looked for in the element.
    f.player.setTune (bwwTune ({ note (60, 1) }));
    f.param<KelDoubleParameter> ("PLAYER_DETUNE").setValue (-2, false);
    f.param<KelStringParameter> ("PLAYER_LAST_FILE").setValue ("/tunes/a.bww", true);

    juce::XmlElement root ("KEL_CONFIG");
    f.player.saveConfig (&root);
    const auto* element = root.getChildByName ("MUSICREADER");
    ASSERT_NE (element, nullptr);
    // The number, names and order of the attributes are fixed here, so adding or moving one in
    // saveConfig fails this test.
    EXPECT_EQ (element->getNumAttributes(), 4);
    EXPECT_EQ (element->getAttributeName (0), "articulation");
    EXPECT_EQ (element->getAttributeValue (0), "64.5");
    EXPECT_EQ (element->getAttributeName (1), "bwwTransposition");
    EXPECT_EQ (element->getAttributeValue (1), "-2");
    EXPECT_EQ (element->getAttributeName (2), "MIDITransposition");
    EXPECT_EQ (element->getAttributeValue (2), "12");
    EXPECT_EQ (element->getAttributeName (3), "LastFile");

    // A second player that has seen none of the changes: whatever it shows below came from the
    // element.
    PlayerFixture g;
    // The element is const and belongs to its root, so the out-of-range value goes into a copy.
    juce::XmlElement changed (*element);
    changed.setAttribute ("MIDITransposition", 99); // out of reach: kept within 36
    g.player.loadConfig (&changed);
    EXPECT_DOUBLE_EQ (g.number ("PLAYER_ARTICULATION"), 64.5);
    EXPECT_FLOAT_EQ (g.player.getGraceLength(), 4.0f / 64.5f);
    EXPECT_EQ (g.player.getBWWTransposition(), -2);
    EXPECT_EQ (g.player.getMIDITransposition(), 36);
    EXPECT_EQ (g.text ("PLAYER_LAST_FILE"), "/tunes/a.bww");

    // Without the attribute the MIDI transposition is 0; 12 before any element.
    PlayerFixture h;
    EXPECT_EQ (h.player.getMIDITransposition(), 12);
    juce::XmlElement bare ("MUSICREADER");
    // An element without attributes is not the same as no element: the MIDI transposition falls
    // from 12 to 0, while the BWW one is 1.
    h.player.loadConfig (&bare);
    EXPECT_EQ (h.player.getMIDITransposition(), 0);
    EXPECT_EQ (h.player.getBWWTransposition(), 1);
}

//==============================================================================
TEST (BWWReader, ThroughTheEngineAMidiTunePlaysTheChanter)
{
    // This test needs the factory set, since it listens for the notes its chanter plays.
    PlayerFixture f (true);
    f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
    // 58 and 60 played 12 higher: the factory chanter's 70 and 72, half a second each.
    f.player.loadFile (writeMidi (f.file ("tune.mid"), 96,
                                  { { { 0, juce::MidiMessage::tempoMetaEvent (500000) },
                                      { 0, on (58) },
                                      { 96, off (58) },
                                      { 96, on (60) },
                                      { 192, off (60) } } }));
    f.play();
    std::vector<int> notes;
    // The tune is 1 s, about 86 blocks, with the silent block before it. 110 blocks leave room for
    // it to end and rewind.
    for (int i = 0; i < 110; ++i) // about 1.3 s of blocks of 512 at 44.1 kHz
    {
        f.block();
        // Read after each block, so the list has one note for every block played.
        notes.push_back (f.param<KelNoteParameter> ("CURRENT_NOTE").getValue());
    }
    const auto played = runs (notes);
    // A failure ends the test here, because the three runs are indexed next.
    ASSERT_GE (played.size(), 3u);
    EXPECT_EQ (played[0], (std::pair<int, int> { -1, 1 })); // the load's silence
    EXPECT_EQ (played[1].first, 70);
    // 0.5 * 44100 / 512 = 43.07 blocks; one more or less is allowed because notes are counted in
    // whole blocks.
    EXPECT_NEAR (played[1].second, 43, 1); // 0.5 s
    EXPECT_EQ (played[2].first, 72);
    EXPECT_FALSE (f.param<KelBoolParameter> ("PLAYER_ISPLAYING").getValue()); // ended and rewound
}

TEST (BWWReader, LoadsSeeksAndTransportWhileAnotherThreadPlays)
{
    PlayerFixture f (true);
    // A wheel event lies between the notes, so the other thread passes bends as well as notes
    // while tunes are exchanged.
    const auto midi =
        writeMidi (f.file ("a.mid"), 96,
                   { { { 0, on (58) }, { 48, wheel (100) }, { 96, off (58) }, { 96, on (60) }, { 192, off (60) } } });
    const auto bad = f.file ("bad.mid");
    bad.replaceWithText ("nothing");

    // Both threads use these three, so they are atomic. The test itself looks at allFinite only
    // after the join.
    std::atomic<bool> done { false }, allFinite { true };
    std::atomic<int> blocksPlayed { 0 };
    // The thread holds references to this function's locals, so it must be joined before they go.
    // The main thread changes the player meanwhile, with no lock taken here.
    std::thread audio ([&] {
        // The buffer belongs to this thread alone; only the engine and its player are shared.
        juce::AudioBuffer<float> buffer (2, EngineFixture::blockSize);
        while (! done)
        {
            f.engine->getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, EngineFixture::blockSize));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                    if (! std::isfinite (buffer.getSample (ch, s)))
                        allFinite = false;
            // Counted once the block is rendered and looked through, so a higher count means a
            // whole block finished.
            ++blocksPlayed;
        }
    });
    // Every few steps wait for a block played since, so that the two threads
    // meet however they are scheduled. Not ASSERT: the thread must be joined.
    const auto aBlockPlayedAfter = [&] (int played) {
        // Messages are pumped while waiting, so work the player leaves to the message thread can
        // go on.
        return kel::test::pumpUntil ([&] { return blocksPlayed > played; });
    };
    EXPECT_TRUE (aBlockPlayedAfter (0));

    for (int i = 0; i < 40; ++i)
    {
        // Taken before the changes, so the wait at the end of the round needs a block that
        // finished after the round began.
        const int played = blocksPlayed;
        // Forty rounds give each kind of change ten turns: a MIDI file, a tune from memory, a load
        // that fails and a rewind. Each is followed by play, seek, tempo, transposition and pause.
        switch (i % 4)
        {
            case 0: f.player.loadFile (midi); break;
            case 1: f.player.setTune (bwwTune ({ grace (80), note (70, 0.5f), rest (0.25f), note (72, 0.5f) })); break;
            case 2: f.player.loadFile (bad); break;
            default: f.player.rewind(); break;
        }
        f.play();
        f.param<KelDoubleParameter> ("PLAYER_POSITION").setValue (0.1 * (i % 5), false);
        f.param<KelDoubleParameter> ("PLAYER_TEMPO").setValue (60 + i, false);
        f.param<KelDoubleParameter> ("PLAYER_DETUNE").setValue (i % 3, false);
        // Runs the message thread's share of the work between the changes, while the other thread
        // goes on rendering.
        MessageThreadPoller::pollNow();
        f.play (false);
        if (i % 4 == 0)
            EXPECT_TRUE (aBlockPlayedAfter (played));
    }
    // Read before the thread is told to stop, so that blocks rendered afterwards are not counted.
    const int playedWhileChanging = blocksPlayed;
    done = true;
    // After the join no block is running, and the rest of the test drives the engine from this
    // thread alone.
    audio.join();
    // The ten waiting rounds each needed at least one new block, so fewer than ten means the
    // threads did not overlap as intended.
    EXPECT_GE (playedWhileChanging, 10);
    EXPECT_TRUE (allFinite);

    // The player came out whole: a tune loaded now, at the MIDI files'
    // usual octave up, plays its two notes through the chanter, in order.
    f.param<KelBoolParameter> ("DRONE_ON").setValue (false, false);
    // The file's own tempo replaces the one the rounds left behind, so the tune is 1 s long again.
    f.player.loadFile (writeMidi (f.file ("after.mid"), 96,
                                  { { { 0, juce::MidiMessage::tempoMetaEvent (500000) },
                                      { 0, on (58) },
                                      { 96, off (58) },
                                      { 96, on (60) },
                                      { 192, off (60) } } }));
    f.param<KelDoubleParameter> ("PLAYER_DETUNE").setValue (12, false); // the storm left it elsewhere
    f.play();
    std::vector<int> notes;
    // Stops as soon as the second note is heard. The limit of 400 blocks is about 4.6 s, well past
    // the tune's end.
    for (int i = 0; i < 400 && (notes.empty() || notes.back() != 72); ++i)
    {
        f.block();
        notes.push_back (f.currentNote());
    }
    // Only notes count here; the silent blocks around them are dropped.
    std::vector<int> sounding;
    for (const auto& [note, blocks] : runs (notes))
        if (note >= 0)
            sounding.push_back (note);
    EXPECT_EQ (sounding, (std::vector<int> { 70, 72 }));
}

//==============================================================================
TEST (BWWReader, KelRenderPlaysATuneToItsEnd)
{
    kel::test::TempDataFolder data;
    kel::test::RecordingWarningPresenter warnings;
    // The program gets its own copy of the factory library in a temporary folder, and the tune and
    // the WAV go into a folder beside it.
    ASSERT_TRUE (kel::test::FactoryLibrary::copyTo (data.get()));
    const auto work = data.get().getChildFile ("work");
    ASSERT_TRUE (work.createDirectory());
    // Quarters at 120: 58, 60, 62 sound as 70, 72, 74, half a second each.
    const auto tune = writeMidi (work.getChildFile ("tune.mid"), 96,
                                 { { { 0, juce::MidiMessage::tempoMetaEvent (500000) },
                                     { 0, on (58) },
                                     { 96, off (58) },
                                     { 96, on (60) },
                                     { 192, off (60) },
                                     { 192, on (62) },
                                     { 288, off (62) } } });
    const auto out = work.getChildFile ("tune.wav");
    // At 48000 frames a second a block of 480 is 10 ms, so every expected frame below is a whole
    // number.
    constexpr int block = 480;
    constexpr double rate = 48000;

    // Watched parameters are printed as lines of three words: "start" or a frame number, the name,
    // the value. The checks below read the timing from those lines.
    const auto run = kel::test::runKelRender ({ "--data",  data.get().getFullPathName(),
                                                "--tune",  tune.getFullPathName(),
                                                "--out",   out.getFullPathName(),
                                                "--block", juce::String (block),
                                                "--set",   "DRONE_ON=off",
                                                "--set",   "CHANTER_SECOND_ACTIVE=false",
                                                "--watch", "CURRENT_NOTE",
                                                "--watch", "PLAYER_ISPLAYING",
                                                "--watch", "PLAYER_TEMPO",
                                                "--watch", "PLAYER_DURATION_MIN" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    const auto& text = run.output;
    EXPECT_TRUE (text.contains ("start PLAYER_TEMPO 120\n")) << text;
    // Three quarters at 120 are 1.5 s.
    EXPECT_TRUE (text.contains ("start PLAYER_DURATION_MIN 0:01.5\n")) << text;
    EXPECT_TRUE (text.contains ("start PLAYER_ISPLAYING 1\n")) << text;

    // Each note starts in the block the scheduler gives it: 0.5 s apart,
    // after the load's silent block.
    juce::StringArray lines;
    lines.addLines (text);
    std::vector<std::pair<int, int>> noteStarts;
    // Stays -1 if the player never reports that it stopped, and the check on it then fails.
    int stopFrame = -1;
    for (const auto& line : lines)
    {
        const auto words = juce::StringArray::fromTokens (line, " ", "");
        // Only notes above 0 are kept, so the -1 of silence does not count as a start.
        if (words.size() == 3 && words[1] == "CURRENT_NOTE" && words[2].getIntValue() > 0)
            noteStarts.push_back ({ words[0].getIntValue(), words[2].getIntValue() });
        if (words.size() == 3 && words[1] == "PLAYER_ISPLAYING" && words[2] == "0")
            stopFrame = words[0].getIntValue();
    }
    // A failure ends the test here, because the three starts are indexed from now on.
    ASSERT_EQ (noteStarts.size(), 3u) << text;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (noteStarts[(size_t) i].second, 70 + 2 * i);
        // The starts are expected at frames 480, 24480 and 48480, each within one block, since a
        // new note shows at a block's edge.
        EXPECT_NEAR (noteStarts[(size_t) i].first, block + i * 0.5 * rate, block) << i;
    }
    // The end is expected at 480 + 72000 = 72480. Two blocks are allowed, as the player has to
    // find the tune over before it switches off.
    EXPECT_NEAR (stopFrame, block + 1.5 * rate, 2 * block);

    // At their pitches.
    juce::WavAudioFormat wav;
    // The reader takes over the stream, so it is released here; the true has it deleted even when
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (1, (int) reader->lengthInSamples);
    // Only the left channel is read, into the buffer's single one.
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, false));
    for (int i = 0; i < 3; ++i)
    {
        // The expected pitch comes from the chanter's sample in the library copy, not from the
        // note number.
        const double expected = kel::test::chanterSampleFrequency (data.get(), 70 + 2 * i);
        // Measures from 0.15 s to 0.40 s after the start, frames 7200 to 19200 of a note 24000
        // long, so neither its start nor the next note falls inside.
        const int from = noteStarts[(size_t) i].first + (int) (0.15 * rate);
        const double measured =
            kel::test::measureFrequency (audio.getReadPointer (0) + from, (int) (0.25 * rate), rate, expected);
        // Five cents is a twentieth of a semitone, so a neighbouring note, 100 cents off, cannot
        // pass.
        EXPECT_LT (std::abs (kel::test::cents (measured, expected)), 5.0) << "note " << i;
    }
}
