// The offline renderer, run as a user runs it: a tune of our own through the
// real engine and factory library into a WAV file, checked note by note.

#include "engine/KelSource.h"
#include "support/KelRender.h"
#include "support/PitchMeasure.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>
#include <regex>
#include <utility>
#include <vector>

namespace
{
using kel::test::cents;
using kel::test::measureFrequency;
using kel::test::runKelRender;
using kel::test::writeMidiEvents;

// The tests share these timings, given in seconds and turned into frames with this rate. No test
// passes a rate to kel_render, so this must equal the rate it renders at by itself; renderAndCheck
// compares the two.
constexpr double rate = 48000.0;
// The first note starts at frame 24000, which is block 50 exactly. The same 480 frames serve as
// the tolerance for onsets and for the file's length.
constexpr int block = 480; // 10 ms: notes start on block boundaries, so a late block shows
constexpr int keyboardChannel = 16;
constexpr double firstNoteSeconds = 0.5; // silence before the tune
constexpr double noteSeconds = 0.5;
// The renderer runs on this long after the last event: 0.5 + 4 * 0.5 + 1 = 3.5 s, or 168000
// frames, for the four-note tune.
constexpr double tailSeconds = 1.0;

constexpr int tuneLength = 4;
using Tune = std::array<int, tuneLength>;

// Low A, C#, B, E: no two neighbours an octave or a unison apart.
const Tune tune { 70, 74, 72, 77 };

// Index 0 gives 24000 and index 1 gives 48000. Passing tuneLength is allowed and gives 120000, the
// end of the last note.
int noteStartFrame (int index)
{
    return (int) std::lround ((firstNoteSeconds + index * noteSeconds) * rate);
}

// The file name is fixed, so a test that needs two tunes must render the first before it writes
// the second.
juce::File writeTune (const juce::File& folder, const Tune& notes = tune, int channel = keyboardChannel)
{
    return kel::test::writeLegatoMidi (folder.getChildFile ("tune.mid"), { notes.begin(), notes.end() }, channel,
                                       firstNoteSeconds, noteSeconds);
}

// Normalised self-match of a window at a lag, for telling two pitches apart.
double selfMatch (const float* x, int length, double lag)
{
    // A period is rarely a whole number of frames: at 440 Hz it is 109.09, split here into 109 and
    // 0.09. The loop reads up to x[length + whole], so the caller must leave that much audio after
    // the window.
    const int whole = (int) lag;
    const float frac = (float) (lag - whole);
    double xy = 0, xx = 0, yy = 0;
    for (int i = 0; i < length; ++i)
    {
        // Linear interpolation between the two frames around the lag gives the value at the
        // fractional position.
        const double y = x[i + whole] + frac * (x[i + whole + 1] - x[i + whole]);
        xy += x[i] * y;
        xx += (double) x[i] * x[i];
        yy += y * y;
    }
    // The result is 1 when the window repeats exactly at this lag and falls as it fits worse,
    // whatever the loudness. The tiny term makes silence give 0 instead of dividing by zero.
    return xy / std::sqrt (xx * yy + 1e-30);
}

// A data folder's configuration whose MIDI element holds these children,
// with the chanter on channel 1 and the control role on channel 5.
constexpr int controlChannel = 5;
// This replaces the whole configuration file, so it must run before the render that is to read it.
// The children go in as they are and must be well-formed XML.
void writeMidiConfig (const juce::File& dataFolder, const juce::String& children)
{
    dataFolder.getChildFile ("kel_config.xml")
        .replaceWithText ("<KEL_CONFIG version=\"3\"><MIDI ChanterMidiChannel=\"1\" ControlMidiChannel=\""
                          + juce::String (controlChannel) + "\">" + children + "</MIDI></KEL_CONFIG>");
}

// Googletest builds a new fixture for each test, so a configuration or WAV written by one test
// can't reach another. Tests write a MIDI file into work, run kel_render on the data folder and
// read back its output and WAV. The four-note tests share renderAndCheck; the others make their
// own command line, because they need other events or watched parameters.
class KelRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const juce::File library (KEL_FACTORY_LIBRARY);
        ASSERT_TRUE (library.existsAsFile()) << library.getFullPathName();
        // The tests work on a copy, so what a run or writeMidiConfig puts in the data folder stays
        // away from the factory file. A failed assertion in SetUp keeps the test body from
        // running.
        ASSERT_TRUE (library.copyFileTo (data.get().getChildFile (library.getFileName())));
        work = data.get().getChildFile ("work");
        ASSERT_TRUE (work.createDirectory());
    }

    /** The frequency of the factory chanter's sample for a MIDI note, or 0. */
    double sampleFrequency (int midiNote) const { return kel::test::chanterSampleFrequency (data.get(), midiNote); }

    /** Renders the MIDI file with the drones and the harmony row off, so the
        chanter sounds alone, and checks that the notes sound at their
        pitches and times. */
    void renderAndCheck (const juce::File& midi, const juce::StringArray& options, const Tune& sounding);

    kel::test::TempDataFolder data;
    kel::test::RecordingWarningPresenter warnings;
    juce::File work;
};

// The notes in the file and the notes heard can differ, as a chanter definition or a mode may
// shift them; sounding lists what should be heard. A failed ASSERT leaves this function but not
// the calling test, so a second call there still runs.
void KelRenderTest::renderAndCheck (const juce::File& midi, const juce::StringArray& options, const Tune& sounding)
{
    const auto out = work.getChildFile ("tune.wav");
    juce::StringArray arguments { "--data",  data.get().getFullPathName(),
                                  "--midi",  midi.getFullPathName(),
                                  "--out",   out.getFullPathName(),
                                  "--block", juce::String (block),
                                  "--set",   "DRONE_ON=off",
                                  "--set",   "CHANTER_SECOND_ACTIVE=false" };
    // The test's own options go last, after the settings that silence the drones and the harmony
    // row.
    arguments.addArray (options);
    const auto run = runKelRender (arguments);
    ASSERT_EQ (run.exitCode, 0) << run.output;

    std::smatch speed;
    const auto text = run.output.toStdString();
    // The speed must stand on a line of its own, such as "12.5x real time". Group 1 is the line
    // start, so the number is in group 2.
    ASSERT_TRUE (std::regex_search (text, speed, std::regex (R"((^|\n)([0-9]+(\.[0-9]+)?)x real time\n)"))) << text;
    EXPECT_GT (std::stod (speed[2]), 0.0);

    juce::WavAudioFormat wav;
    // The reader takes over the released stream, and the true argument has the stream deleted if
    // no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    const double lastEvent = firstNoteSeconds + tuneLength * noteSeconds;
    EXPECT_NEAR ((double) reader->lengthInSamples, (lastEvent + tailSeconds) * rate, block);

    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    // The loops below index the samples directly, so the audio must reach at least the end of the
    // last note.
    ASSERT_GE (audio.getNumSamples(), noteStartFrame (tuneLength));
    const float* left = audio.getReadPointer (0);

    double expected[tuneLength];
    for (int i = 0; i < tuneLength; ++i)
    {
        // The expected pitch is measured from the library's own sample, so no tuning table has to
        // be kept in step with it.
        expected[i] = sampleFrequency (sounding[(size_t) i]);
        ASSERT_GT (expected[i], 0.0) << "no factory sample for note " << sounding[(size_t) i];
    }

    for (int i = 0; i < tuneLength; ++i)
    {
        SCOPED_TRACE ("note " + std::to_string (i) + " (MIDI " + std::to_string (sounding[(size_t) i]) + ")");
        // For note 0 this is frame 24000, and the pitch is measured from about 31200 to 40800,
        // 0.15 s to 0.35 s into the note.
        const int start = noteStartFrame (i);

        // The middle of the note, past the switch and clear of the next one.
        const int from = start + (int) (0.3 * noteSeconds * rate), length = (int) (0.4 * noteSeconds * rate);
        const double f = measureFrequency (left + from, length, rate, expected[i]);
        ASSERT_GT (f, 0.0) << "no pitch near " << expected[i] << " Hz";
        // Five cents is a twentieth of a semitone, so a neighbouring note can't pass.
        EXPECT_LT (std::abs (cents (f, expected[i])), 5.0)
            << "measured " << f << " Hz, sample " << expected[i] << " Hz";

        // A negative value means not found yet; it also ends both searches at the first hit.
        int onset = -1;
        // The first note has no earlier pitch to compare with, so its start is found by level
        // instead.
        if (i == 0)
        {
            // From silence: where the signal first rises above a share of the note's level.
            const float level = audio.getMagnitude (0, from, length);
            ASSERT_GT (level, 0.0f);
            // The silence check stops one block early, because a start up to a block off is
            // accepted below.
            EXPECT_LT (audio.getMagnitude (0, 0, start - block), 1e-4f) << "sound before the tune starts";
            for (int j = start - 2 * block; j < start + 2 * block && onset < 0; ++j)
                if (std::abs (left[j]) > 0.05f * level)
                    onset = j;
        }
        else
        {
            // From the previous note: where the new period first matches
            // better than the old, at the centre of a short window.
            const double newLag = rate / expected[i], oldLag = rate / expected[i - 1];
            // Four periods of the lower note are enough to tell the pitches apart. With notes of
            // 480 and 600 Hz the lags are 100 and 80, the window is 400 frames, and a first match
            // at j is reported as j + 200. Equal pitches would never satisfy the strict
            // comparison, and a note an octave higher also repeats at the old lag, hence the rule
            // for choosing tunes.
            const int window = (int) (4 * std::max (newLag, oldLag));
            // Steps of 8 frames save work and are small beside the tolerance of 480.
            for (int j = start - 3 * block; j < start + 3 * block && onset < 0; j += 8)
                if (selfMatch (left + j, window, newLag) > selfMatch (left + j, window, oldLag))
                    onset = j + window / 2;
        }
        ASSERT_GE (onset, 0) << "no onset found";
        EXPECT_LE (std::abs (onset - start), block) << "onset at frame " << onset << ", note starts at " << start;
    }
}
} // namespace

TEST_F (KelRenderTest, RendersATuneAtItsPitchesAndTimes)
{
    renderAndCheck (writeTune (work), {}, tune);
}

TEST_F (KelRenderTest, ChannelOnePlaysThroughTheMidiChanterAndTheMode)
{
    // The generic chanter sends 70 for the reference note; the factory
    // preset's mixolydian mode raises offsets 1, 3 and 6 a semitone.
    const Tune played { 71, 73, 76, 70 };
    // Counting from 70, the played 71, 73 and 76 are offsets 1, 3 and 6, so each sounds a semitone
    // higher; 70 is offset 0 and stays.
    const Tune sounding { 72, 74, 77, 70 };
    renderAndCheck (writeTune (work, played, 1), { "--channel", "1" }, sounding);

    // The file's own channel reaches the same role; the identity mode plays
    // the notes as the chanter sends them.
    renderAndCheck (writeTune (work, { 70, 74, 72, 76 }, 1), { "--channel", "file", "--set", "MIDI_CHANTER_MODE=9" },
                    { 70, 74, 72, 76 });
}

// The definition moves the reference from 60 to 70, so each note sounds ten semitones above the
// one sent: 60, 64, 62 and 67 become 70, 74, 72 and 77. Mode 9 is set so that the preset's mode
// doesn't raise notes as well.
TEST_F (KelRenderTest, AChanterDefinitionSetAsDefaultRetunesTheReferenceNote)
{
    // Hevia sends 60 for the reference note and listens on channel 3.
    renderAndCheck (writeTune (work, { 60, 64, 62, 67 }, 3),
                    { "--channel", "file", "--set", "MIDI_CHANTER_TYPE_DEFAULT=16", "--set", "MIDI_CHANTER_MODE=9" },
                    { 70, 74, 72, 77 });
}

TEST_F (KelRenderTest, BadInputEndsWithAnErrorAndNoOutput)
{
    const auto midi = writeTune (work);
    const auto out = work.getChildFile ("bad.wav");
    const auto missing = work.getChildFile ("missing.mid");
    // Each case starts from this command line and spoils one thing in it, so the failure can be
    // put down to that thing.
    const auto args = [&] (const juce::String& dataFolder, const juce::String& midiFile,
                           const juce::StringArray& more) {
        juce::StringArray a { "--data", dataFolder, "--midi", midiFile, "--out", out.getFullPathName() };
        a.addArray (more);
        return a;
    };
    const auto here = data.get().getFullPathName();

    // The field mentions is text the output must contain, so that the message names the input at
    // fault and not just that something failed.
    const struct
    {
        const char* what;
        juce::StringArray arguments;
        juce::String mentions;
    } cases[] = {
        { "missing MIDI file", args (here, missing.getFullPathName(), {}), missing.getFullPathName() },
        { "missing data folder", args (work.getChildFile ("nowhere").getFullPathName(), midi.getFullPathName(), {}),
          "nowhere" },
        { "unknown parameter", args (here, midi.getFullPathName(), { "--set", "NO_SUCH_SETTING=1" }),
          "NO_SUCH_SETTING" },
        { "bad switch value", args (here, midi.getFullPathName(), { "--set", "DRONE_ON=maybe" }), "maybe" },
        { "unknown preset", args (here, midi.getFullPathName(), { "--preset", "No such preset" }),
          "\"No such preset\"" },
        { "unknown watched parameter", args (here, midi.getFullPathName(), { "--watch", "NO_SUCH_WATCH" }),
          "NO_SUCH_WATCH" },
    };

    // The cases share one output path, and a file left by one would also fail those after it. The
    // checks don't stop the loop, so a single run reports every failing case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runKelRender (c.arguments);
        EXPECT_NE (run.exitCode, 0);
        EXPECT_TRUE (run.output.contains (c.mentions)) << run.output;
        EXPECT_FALSE (run.output.contains ("real time")) << run.output;
        EXPECT_FALSE (out.exists());
    }
}

// One note is held from 0.5 s to 3 s across both controller messages, so a silence before its end
// has to come from the controller and not from a note off.
TEST_F (KelRenderTest, AControllerBoundInTheConfigurationActsFromTheControlChannel)
{
    // VOLUME on controller 7: a value of 0 mutes. The same controller on
    // another channel changes nothing.
    writeMidiConfig (data.get(), "<MIDI_PARAM name=\"VOLUME\" value=\"7\" CC=\"1\" inversed=\"0\" toggle=\"0\"/>");
    constexpr double noteStart = 0.5, elsewhere = 1.0, muted = 2.0, noteEnd = 3.0;
    const auto midi =
        writeMidiEvents (work.getChildFile ("mute.mid"),
                         { { noteStart, juce::MidiMessage::noteOn (keyboardChannel, 70, (juce::uint8) 100) },
                           { elsewhere, juce::MidiMessage::controllerEvent (controlChannel + 1, 7, 0) },
                           { muted, juce::MidiMessage::controllerEvent (controlChannel, 7, 0) },
                           { noteEnd, juce::MidiMessage::noteOff (keyboardChannel, 70) } });

    const auto out = work.getChildFile ("mute.wav");
    const auto run = runKelRender ({ "--data", data.get().getFullPathName(), "--midi", midi.getFullPathName(), "--out",
                                     out.getFullPathName(), "--block", juce::String (block), "--channel", "file",
                                     "--set", "DRONE_ON=off", "--set", "CHANTER_SECOND_ACTIVE=false" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    const auto frame = [] (double seconds) { return (int) (seconds * rate); };
    ASSERT_GT (audio.getNumSamples(), frame (noteEnd));

    // This covers 47040 frames, from the message on the other channel to two blocks before the
    // real one. The call without a channel number takes the louder of the two sides.
    const int sounding = frame (muted) - 2 * block - frame (elsewhere);
    EXPECT_GT (audio.getMagnitude (frame (elsewhere), sounding), 0.01f) << "the controller on another channel";
    // Muting gets two blocks to take effect, and the check ends with the note: frames 96960 to
    // 144000.
    const int silent = frame (noteEnd) - frame (muted) - 2 * block;
    // Each side is checked by itself, so a failure names the channel still sounding.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (audio.getMagnitude (ch, frame (muted) + 2 * block, silent), 1e-4f) << "channel " << ch;
}

TEST_F (KelRenderTest, AProgramChangeInTheConfigurationSwitchesPresetFromTheControlChannel)
{
    const juce::String second = "Highland - Dry practice";
    constexpr int number = 3; // a program change carries it less one
    // The configuration counts programs from 1 and the message from 0: NUMBER 3 answers a program
    // change of 2.
    writeMidiConfig (data.get(), "<PC NUMBER=\"" + juce::String (number) + "\" PRESET=\"" + second + "\"/>");

    // The switch waits for the engine's timers; the render runs on long
    // enough for them, whatever the machine's speed.
    constexpr double elsewhere = 0.5, switched = 2.0, end = 12.0;
    // The same program change goes first to channel 6 and then to channel 5. The controller at 12
    // s has no binding in this configuration; it is there to make the file last that long.
    const auto midi =
        writeMidiEvents (work.getChildFile ("switch.mid"),
                         { { elsewhere, juce::MidiMessage::programChange (controlChannel + 1, number - 1) },
                           { switched, juce::MidiMessage::programChange (controlChannel, number - 1) },
                           { end, juce::MidiMessage::controllerEvent (controlChannel, 20, 0) } });

    const auto run = runKelRender ({ "--data", data.get().getFullPathName(), "--midi", midi.getFullPathName(), "--out",
                                     work.getChildFile ("switch.wav").getFullPathName(), "--block",
                                     juce::String (block), "--channel", "file", "--watch", "PRESET_NAME" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Trimming the end keeps the last newline from counting as an extra, empty line.
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_EQ (lines.size(), 3) << run.output; // the start, one switch, the speed
    EXPECT_EQ (lines[0], "start PRESET_NAME " + juce::String (KelSource::defaultPresetName));
    EXPECT_TRUE (lines[1].endsWith (" PRESET_NAME " + second)) << lines[1];
    // A watch line opens with its frame number, which getIntValue reads. The message at 2 s falls
    // on frame 96000, so a switch before 95520 is too early to be its work.
    EXPECT_GE (lines[1].getIntValue(), (int) (switched * rate) - block) << "switched by the other channel";
}

TEST_F (KelRenderTest, WatchShowsWhatThePresetsEffectElementsLoadedAndSetReachesEveryEffect)
{
    // No note is needed to see what was loaded; the single controller event gives the file a
    // length.
    const auto midi =
        writeMidiEvents (work.getChildFile ("quiet.mid"), { { 0.2, juce::MidiMessage::controllerEvent (16, 20, 0) } });
    // Four of the seven watched parameters, REV_CHT_ON, REV_DRO_ON, DELAY_FEEDBACK and
    // HUMANIZE_ON, are not set here, so their values show what was loaded. The other three must
    // show the values given with --set.
    const auto run = runKelRender ({ "--data",  data.get().getFullPathName(),
                                     "--midi",  midi.getFullPathName(),
                                     "--out",   work.getChildFile ("quiet.wav").getFullPathName(),
                                     "--block", juce::String (block),
                                     "--set",   "DELAY_LIST=1",
                                     "--set",   "DELAY_ON=1",
                                     "--set",   "FLANGER_LIST=3",
                                     "--watch", "REV_CHT_ON",
                                     "--watch", "REV_DRO_ON",
                                     "--watch", "DELAY_ON",
                                     "--watch", "DELAY_LIST",
                                     "--watch", "DELAY_FEEDBACK",
                                     "--watch", "FLANGER_LIST",
                                     "--watch", "HUMANIZE_ON" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The first preset's reverbs are on; the settings come after the preset.
    for (const char* line : { "start REV_CHT_ON 1", "start REV_DRO_ON 1", "start DELAY_ON 1", "start DELAY_LIST 1",
                              "start DELAY_FEEDBACK 1", "start FLANGER_LIST 3", "start HUMANIZE_ON 0" })
        EXPECT_TRUE (run.output.contains (line)) << line << "\n" << run.output;
}

// The valve sound is isolated by rendering the same note with and without it and subtracting. This
// needs everything else in the two renders to be equal to within 1e-4, so another source of chance
// or drift would show up as a false onset.
TEST_F (KelRenderTest, ValveNoiseSetOnTheCommandLineSoundsAfterFiveSecondsOfPlaying)
{
    // One long note; the chanter's reverb off, so what the valve adds ends with it.
    constexpr double noteStart = 0.5, noteLength = 7.0, firstValveWait = 5.0, valveVolume = 0.5;
    const auto midi =
        kel::test::writeLegatoMidi (work.getChildFile ("long.mid"), { 70 }, keyboardChannel, noteStart, noteLength);

    // Failures are recorded without ASSERT, because a fatal assertion can't be used in a lambda
    // that returns a value.
    const auto renderWith = [&] (const juce::String& name, const juce::StringArray& settings) {
        const auto out = work.getChildFile (name);
        juce::StringArray arguments { "--data",  data.get().getFullPathName(),
                                      "--midi",  midi.getFullPathName(),
                                      "--out",   out.getFullPathName(),
                                      "--block", juce::String (block),
                                      "--set",   "DRONE_ON=off",
                                      "--set",   "CHANTER_SECOND_ACTIVE=false",
                                      "--set",   "REV_CHT_ON=0" };
        arguments.addArray (settings);
        const auto run = runKelRender (arguments);
        EXPECT_EQ (run.exitCode, 0) << run.output;

        juce::AudioBuffer<float> audio;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        // An empty buffer goes back to the test, whose checks on the two lengths then stop it
        // before the comparison.
        if (reader == nullptr)
        {
            ADD_FAILURE() << "no WAV written";
            return std::make_pair (run, audio);
        }
        audio.setSize (2, (int) reader->lengthInSamples);
        EXPECT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
        return std::make_pair (run, audio);
    };

    const auto [withRun, with] =
        renderWith ("valve.wav", { "--set", "VALVE_ON=1", "--set", "VALVE_VOLUME=" + juce::String (valveVolume),
                                   "--watch", "VALVE_ON", "--watch", "VALVE_VOLUME" });
    const auto [withoutRun, without] = renderWith ("plain.wav", { "--set", "VALVE_ON=0" });
    EXPECT_TRUE (withRun.output.contains ("start VALVE_ON 1")) << withRun.output;
    EXPECT_TRUE (withRun.output.contains ("start VALVE_VOLUME " + juce::String (valveVolume))) << withRun.output;
    // The loop below takes its count from the first render and reads both, so a shorter second one
    // would be read past its end.
    ASSERT_EQ (with.getNumSamples(), without.getNumSamples());
    ASSERT_GT (with.getNumSamples(), 0);

    // What the valve added: nothing until five seconds of the note, then one sound.
    std::vector<float> added ((size_t) with.getNumSamples());
    for (size_t i = 0; i < added.size(); ++i)
        added[i] = with.getSample (0, (int) i) - without.getSample (0, (int) i);
    int onset = -1;
    for (size_t i = 0; i < added.size() && onset < 0; ++i)
        if (std::abs (added[i]) > 1e-4f)
            onset = (int) i;
    ASSERT_GE (onset, 0) << "no valve sound";
    // The sound is due at 0.5 + 5 = 5.5 s, with two blocks, 0.02 s, of leeway either way.
    EXPECT_NEAR (onset / rate, noteStart + firstValveWait, 2.0 * block / rate);

    // The peak is sought over the half second from the onset, or up to the end of the audio if
    // that comes first.
    float peak = 0;
    for (int i = onset; i < onset + (int) (0.5 * rate) && i < (int) added.size(); ++i)
        peak = juce::jmax (peak, std::abs (added[(size_t) i]));
    EXPECT_GT (peak, 0.05f);
    // The next one waits three seconds more.
    const size_t quietEnd = juce::jmin (added.size(), (size_t) onset + (size_t) (2.9 * rate));
    // The quiet stretch runs from 0.75 s to 2.9 s after the onset: the first sound has time to
    // end, and the next is not yet due. The assertion stops at the first loud frame instead of
    // reporting thousands.
    for (size_t i = (size_t) onset + (size_t) (0.75 * rate); i < quietEnd; ++i)
        ASSERT_LT (std::abs (added[i]), 1e-4f) << "a second valve sound at frame " << i;
}

TEST_F (KelRenderTest, TheMetronomeClicksAndLightsTheBeatOffline)
{
    // No notes and no drones: the click alone, at its 60 bpm in 4:4, for 4.5 s.
    constexpr double lastEvent = 3.5;
    // The event at 3.5 s and the one-second tail make 4.5 s of audio. At one beat a second that
    // holds the clicks at 0, 1, 2, 3 and 4 s and ends before a sixth.
    const auto midi = writeMidiEvents (work.getChildFile ("beat.mid"),
                                       { { lastEvent, juce::MidiMessage::controllerEvent (16, 20, 0) } });
    const auto out = work.getChildFile ("beat.wav");
    const auto run = runKelRender ({ "--data", data.get().getFullPathName(), "--midi", midi.getFullPathName(), "--out",
                                     out.getFullPathName(), "--block", juce::String (block), "--set", "DRONE_ON=off",
                                     "--set", "METRONOME_ON=1", "--watch", "METRONOME_BEAT" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Switched on before the first block: beat 0, then one line per click.
    const int beats[] = { 1, 2, 3, 0, 1 };
    constexpr int clicks = (int) std::size (beats);
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_EQ (lines.size(), clicks + 2) << run.output; // the start, the clicks, the speed
    EXPECT_EQ (lines[0], "start METRONOME_BEAT 0");
    std::array<juce::int64, clicks> frames {};
    for (int j = 0; j < clicks; ++j)
    {
        SCOPED_TRACE (lines[j + 1]);
        EXPECT_TRUE (lines[j + 1].endsWith (" METRONOME_BEAT " + juce::String (beats[j])));
        frames[(size_t) j] = lines[j + 1].getLargeIntValue();
        // A change is reported at the start of the block holding the beat. Click 2 falls on frame
        // 96000, so its line may say anything from 95519 to 96001; the one frame of slack covers
        // rounding.
        EXPECT_LE (frames[(size_t) j], j * rate + 1) << "in the block that reaches the beat";
        EXPECT_GE (frames[(size_t) j] + block, j * rate - 1);
    }

    // The WAV holds the clicks, the accent five times the other beats, and nothing between them.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    // A click is given 0.1 s, 4800 frames, to die away before silence is demanded.
    const int clickFrames = (int) (0.1 * rate);
    ASSERT_GT (audio.getNumSamples(), (int) frames.back() + clickFrames);
    // The other levels are measured against the first click, so the test holds whatever the
    // metronome's volume, as long as the accent is above 0.01.
    const float accent = audio.getMagnitude (0, (int) frames[0], block);
    ASSERT_GT (accent, 0.01f);
    // The bar has four beats, so the fifth click is accented again.
    const float levels[] = { 1, 0.2f, 0.2f, 0.2f, 1 };
    for (int j = 0; j < clicks; ++j)
    {
        SCOPED_TRACE (j);
        const int at = (int) frames[(size_t) j];
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (audio.getMagnitude (ch, at, block), accent * levels[j], accent * 1e-3f) << "channel " << ch;
        // The first click starts the file, and looking a block back from it would read before the
        // buffer.
        if (at >= block)
        {
            // Exact zero can be asked for, since with the drones off and no notes nothing else
            // should feed the output.
            EXPECT_EQ (audio.getMagnitude (0, at - block, block), 0.0f) << "silent before";
        }
        // The last click has no next one to bound the gap. Between clicks at 0 and 48000 the
        // silence checked is 43200 frames long.
        if (j + 1 < clicks)
        {
            EXPECT_EQ (audio.getMagnitude (at + clickFrames, (int) frames[(size_t) j + 1] - at - clickFrames), 0.0f)
                << "silent after";
        }
    }
}

TEST_F (KelRenderTest, AFileOfNoPlayableEventLastsToItsEndWithTheDrones)
{
    // A tempo event and the end of its track at 10 s: the drones alone.
    constexpr double fileSeconds = 10.0;
    juce::MidiMessageSequence track;
    // This is 500000 microseconds a quarter note, two quarters a second, which is where the 2 in
    // the next line comes from.
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    // Ten seconds at two quarters a second and 960 ticks a quarter is tick 19200. The 960 must
    // match the resolution passed to writeMidiTrack, or the file would last a different time.
    track.addEvent (juce::MidiMessage::endOfTrack(), fileSeconds * 2 * 960);
    const auto midi = kel::test::writeMidiTrack (work.getChildFile ("drones.mid"), track, 960);
    const auto out = work.getChildFile ("drones.wav");
    const auto run = runKelRender ({ "--data", data.get().getFullPathName(), "--midi", midi.getFullPathName(), "--out",
                                     out.getFullPathName(), "--block", juce::String (block), "--set", "DRONE_ON=on" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto audio = kel::test::readRenderedWav (out);
    // The audio may run longer than the file but not stop short of it. This also ensures that the
    // last second, read below, is there.
    ASSERT_GE (audio.getNumSamples(), (int) (fileSeconds * rate)) << "the file's own end";
    // The drones sound through to the end, not only at the start.
    const int second = (int) rate;
    // The stretch checked is the file's tenth second, frames 432000 to 480000.
    EXPECT_GT (audio.getMagnitude (0, (int) (fileSeconds * rate) - second, second), 0.01f);
}
