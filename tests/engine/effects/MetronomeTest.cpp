// The click track: when it clicks and how loud, the beat lamps, the tempo
// coupled to the tune player, its preferences, and its place in the output.

#include "engine/effects/Metronome.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/MessageThreadPoller.h"
#include "app/SafeXmlReader.h"
#include "app/SettingsSaver.h"
#include "engine/InstrumentData.h"
#include "support/EngineFixture.h"

#include <KelResources.h>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using kel::test::attributeNames;

using kel::test::EngineFixture;

namespace
{
// A block louder than this holds a click; the space between clicks is silent.
constexpr float heard = 1e-3f;

// A metronome of its own on an engine's registry, pulled block by block as the
// engine pulls it while METRONOME_ON is on.
struct DrivenMetronome
{
    DrivenMetronome (double rateToUse, int blockToUse) : rate (rateToUse), blockSize (blockToUse)
    {
        metronome.prepareToPlay (blockSize, rate);
        buffer.setSize (2, blockSize);
    }

    template <typename Kind> Kind& param (const char* name) { return f.param<Kind> (name); }

    // One block; answers its peak over both channels.
    float block()
    {
        // Cleared first, so with METRONOME_ON off the peak is 0 rather than that of the previous
        // block. The switch is looked at here because the caller decides whether to pull the
        // metronome.
        buffer.clear();
        if (param<KelBoolParameter> ("METRONOME_ON").getValue())
            metronome.prepareAudioBuffer (buffer, 0, blockSize);
        lastPeak = juce::jmax (buffer.getMagnitude (0, 0, blockSize), buffer.getMagnitude (1, 0, blockSize));
        return lastPeak;
    }

    // In a counted measure this is the index of the beat to come, from 0; Metronome::noBeat stands
    // for none.
    int beat() { return (int) param<KelDoubleParameter> ("METRONOME_BEAT").getValue(); }
    double blockSeconds() const { return blockSize / rate; }

    const double rate;
    const int blockSize;
    EngineFixture f { false };
    DirectoryManager archive { KelResources::metronome_FXL_zip, KelResources::metronome_FXL_zipSize };
    // The metronome is built on the registry and the engine of f and on the archive, so both have
    // to be declared before it; they are then destroyed after it.
    Metronome metronome { *f.engine->getParameterManager(), &archive, *f.engine };
    juce::AudioBuffer<float> buffer;
    float lastPeak = 0;
};

struct Onset
{
    // Counted from the start of the drive() call, not from when the metronome was switched on.
    int block;
    float peak;
};

struct BeatChange
{
    int block, beat;
};

struct Run
{
    std::vector<Onset> onsets;
    std::vector<BeatChange> beats;
};

// Pulls the blocks and notes rising edges of the peak and changes of the beat. For peaks 0, 0.4,
// 0.3, 0, 0.4 it records onsets at blocks 1 and 4. A click counts only after a block at or below
// the threshold, so clicks that ran into each other would be taken for one.
Run drive (DrivenMetronome& d, int blocks)
{
    Run run;
    float previous = d.lastPeak; // a click already sounding is no onset
    int lastBeat = d.beat();
    for (int k = 0; k < blocks; ++k)
    {
        const float peak = d.block();
        if (peak > heard && previous <= heard)
            run.onsets.push_back ({ k, peak });
        previous = peak;
        if (d.beat() != lastBeat)
        {
            lastBeat = d.beat();
            run.beats.push_back ({ k, lastBeat });
        }
    }
    return run;
}

// What happens at t seconds of metronome time happens in the first block
// whose end reaches t.
void expectInBlockOf (double t, int block, double blockSeconds)
{
    constexpr double slack = 1e-6; // the clock adds single-precision steps
    // At 44100 Hz with blocks of 512, t = 1 s belongs to block 86, which runs from 0.99846 s to
    // 1.01007 s. The slack lets either neighbour pass when t falls on a boundary, and lets t = 0
    // pass in block 0, where 0 < 0 would fail.
    EXPECT_LT (block * blockSeconds, t + slack) << "at " << t << " s";
    EXPECT_LE (t, (block + 1) * blockSeconds + slack) << "at " << t << " s";
}

// The false leaves the listeners notified, so the metronome has gone back to the start of its
// measure by the time this returns.
void switchOn (EngineFixture& f, bool on)
{
    f.param<KelBoolParameter> ("METRONOME_ON").setValue (on, false);
}

struct Timing
{
    double rate;
    int blockSize;
    double tempo;
};

// The beats fall differently on the blocks: 0.4 s is 34.45 blocks of 512 at 44100 Hz but exactly
// 75 blocks of 256 at 48000 Hz, where rounding decides between two neighbouring blocks.
const Timing timings[] = { { 44100, 512, 60 }, { 44100, 512, 150 }, { 48000, 256, 60 }, { 48000, 256, 150 } };

float peakOf (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}

} // namespace

TEST (Metronome, TheArchiveHoldsTheClickInstrumentAndItsSample)
{
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManager archive (KelResources::metronome_FXL_zip, KelResources::metronome_FXL_zipSize);
    InstrumentData instrument ("metronome.fx", &archive);
    ASSERT_TRUE (instrument.wasParsed());
    EXPECT_EQ (instrument.getName(), "METRONOME");
    ASSERT_EQ (instrument.getNumSamples(), 1);
    const int index = instrument.getSampleDataByName ("click");
    ASSERT_EQ (index, 0);
    const auto* sample = instrument.getSample (index);
    EXPECT_EQ (sample->getFileName(), "metronome.wav");
    EXPECT_DOUBLE_EQ (sample->getFrequency(), 400);
    EXPECT_DOUBLE_EQ (sample->getPitch(), 1);
    EXPECT_EQ (sample->getNote(), 1);
    EXPECT_DOUBLE_EQ (sample->getGain(), 1);

    juce::WavAudioFormat wav;
    // release() gives the stream away: the reader owns it once it is made, and the true has it
    // deleted if the format cannot open it.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (archive.getInputStream ("metronome.wav").release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    // 3528 frames at 44100 Hz are 80 ms, well short of the 400 ms between clicks at 150 bpm.
    EXPECT_EQ (reader->lengthInSamples, 3528);
    EXPECT_TRUE (warnings.warnings.empty());
}

TEST (Metronome, EachMeasureClicksOnTimeWithItsAccentsAndBeats)
{
    // In 6:8 the third and fifth beats get a middle accent of 0.5. METRONOME_BEAT moves on with
    // the click, so it shows the beat to come: after the first click of 4:4 it is 1, and after the
    // fourth it is back at 0.
    const struct
    {
        const char* what;
        int measureId;
        std::vector<float> gains; // relative to the volume, from the first beat
        std::vector<int> beats; // METRONOME_BEAT after each click
    } measures[] = {
        { "2:4", 2, { 1, 0.2f }, { 1, 0 } },
        { "3:4", 3, { 1, 0.2f, 0.2f }, { 1, 2, 0 } },
        { "4:4", 4, { 1, 0.2f, 0.2f, 0.2f }, { 1, 2, 3, 0 } },
        { "6:8", 5, { 1, 0.2f, 0.5f, 0.2f, 0.5f, 0.2f }, { 1, 2, 3, 4, 5, 0 } },
    };
    // Cancels out of the checks, which divide each peak by that of the first click; the level
    // itself is tested further down.
    constexpr float volume = 0.5f;

    for (const auto& timing : timings)
    {
        for (const auto& m : measures)
        {
            SCOPED_TRACE (juce::String (m.what) + " at " + juce::String (timing.tempo) + " bpm, "
                          + juce::String (timing.rate) + " Hz / " + juce::String (timing.blockSize));
            DrivenMetronome d (timing.rate, timing.blockSize);
            d.param<KelStringEnumParameter> ("METRONOME_MEASURE").setSelectedId (m.measureId, false);
            d.param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (timing.tempo, false);
            d.param<KelDoubleParameter> ("METRONOME_VOLUME").setValue (volume, false);
            switchOn (d.f, true);
            EXPECT_EQ (d.beat(), 0);

            const int clicks = (int) m.gains.size() + 2; // round to the next accent and one more
            const double period = 60.0 / timing.tempo;
            // Stops half a period after the last click. For 4:4 at 60 bpm 6 clicks are wanted: 5.5
            // s at 86.13 blocks a second is 473 blocks, past the click at 5 s and short of the one
            // at 6 s.
            const auto run = drive (d, (int) ((clicks - 0.5) * period / d.blockSeconds()));

            ASSERT_EQ (run.onsets.size(), (size_t) clicks);
            ASSERT_EQ (run.beats.size(), (size_t) clicks);
            for (int j = 0; j < clicks; ++j)
            {
                SCOPED_TRACE ("click " + juce::String (j));
                const auto beatInMeasure = (size_t) j % m.gains.size();
                expectInBlockOf (j * period, run.onsets[(size_t) j].block, d.blockSeconds());
                EXPECT_NEAR (run.onsets[(size_t) j].peak / run.onsets[0].peak, m.gains[beatInMeasure], 1e-4);
                EXPECT_EQ (run.beats[(size_t) j].block, run.onsets[(size_t) j].block);
                EXPECT_EQ (run.beats[(size_t) j].beat, m.beats[beatInMeasure]);
            }

            // Worked out by hand for one case: 86.13 blocks a second.
            if (timing.rate == 44100 && timing.tempo == 60 && m.measureId == 4)
            {
                const int blocks[] = { 0, 86, 172, 258, 344 };
                for (int j = 0; j < 5; ++j)
                    EXPECT_EQ (run.onsets[(size_t) j].block, blocks[j]);
            }
        }
    }
}

TEST (Metronome, ClickSoundsEveryPeriodWithTheLampLitForHalfOfIt)
{
    for (const auto& timing : timings)
    {
        SCOPED_TRACE (juce::String (timing.tempo) + " bpm, " + juce::String (timing.rate) + " Hz / "
                      + juce::String (timing.blockSize));
        DrivenMetronome d (timing.rate, timing.blockSize);
        d.param<KelStringEnumParameter> ("METRONOME_MEASURE").setSelectedId (Metronome::clickMeasure, false);
        d.param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (timing.tempo, false);
        switchOn (d.f, true);

        constexpr int clicks = 5;
        const double period = 60.0 / timing.tempo;
        // 4.75 periods take in the last lamp change, at 4.5 periods, and end before a sixth click
        // at 5.
        const auto run = drive (d, (int) ((clicks - 0.25) * period / d.blockSeconds()));

        ASSERT_EQ (run.onsets.size(), (size_t) clicks);
        for (int j = 0; j < clicks; ++j)
        {
            expectInBlockOf (j * period, run.onsets[(size_t) j].block, d.blockSeconds());
            EXPECT_NEAR (run.onsets[(size_t) j].peak, run.onsets[0].peak, run.onsets[0].peak * 1e-4)
                << "all at full volume";
        }

        // Lit at each click, dark half a period later.
        ASSERT_EQ (run.beats.size(), (size_t) (2 * clicks));
        // The ticks lie half a period apart: at 60 bpm tick 3 is at 1.5 s and dark. The first one
        // counts as a change only if the lamp was dark before the first block.
        for (int i = 0; i < 2 * clicks; ++i)
        {
            SCOPED_TRACE ("tick " + juce::String (i));
            expectInBlockOf (i * period / 2, run.beats[(size_t) i].block, d.blockSeconds());
            EXPECT_EQ (run.beats[(size_t) i].beat, i % 2 == 0 ? 1 : Metronome::noBeat);
        }
    }
}

TEST (Metronome, ClicksAtItsVolumeTimesTheSample)
{
    // At the sample's own rate the click is the sample itself, times the volume.
    kel::test::RecordingWarningPresenter warnings;
    DirectoryManager archive (KelResources::metronome_FXL_zip, KelResources::metronome_FXL_zipSize);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (archive.getInputStream ("metronome.wav").release(), true));
    ASSERT_NE (reader, nullptr);
    // The same 512 frames that one block plays, so both peaks come from the same stretch of the
    // sample.
    juce::AudioBuffer<float> sample (1, 512);
    ASSERT_TRUE (reader->read (&sample, 0, 512, 0, true, false));
    const float samplePeak = sample.getMagnitude (0, 0, 512);
    ASSERT_GT (samplePeak, 0.05f);

    // The volume may go above 1 without being limited: at 8 the peak has to be eight times that of
    // the sample. The tolerance grows with it, to 8e-4.
    for (const double volume : { 8.0, 1.0, 0.25, 0.0 })
    {
        SCOPED_TRACE (volume);
        DrivenMetronome d (44100, 512);
        d.param<KelDoubleParameter> ("METRONOME_VOLUME").setValue (volume, false);
        switchOn (d.f, true);
        EXPECT_NEAR (d.block(), volume * samplePeak, 1e-4 * juce::jmax (1.0, volume));
    }
}

TEST (Metronome, SwitchingOnStartsOnTheAccentInTheFirstBlockAndOffShowsNoBeat)
{
    for (const bool fromAnotherThread : { false, true })
    {
        SCOPED_TRACE (fromAnotherThread ? "switched on another thread" : "switched on the message thread");
        DrivenMetronome d (44100, 512);
        // The other thread is joined before going on, so the effect of the switch is expected as
        // soon as setOn() returns, with no message dispatched in between.
        const auto setOn = [&] (bool on) {
            if (fromAnotherThread)
                std::thread ([&] { switchOn (d.f, on); }).join();
            else
                switchOn (d.f, on);
        };

        EXPECT_EQ (d.beat(), Metronome::noBeat);
        setOn (true);
        EXPECT_EQ (d.beat(), 0);
        const float accent = d.block();
        EXPECT_GT (accent, heard);
        EXPECT_EQ (d.beat(), 1);

        // Stopped in the middle of a measure, on the third beat's way.
        const auto run = drive (d, 200);
        // One block was already taken, so the 200 reach to 201 * 11.6 ms = 2.33 s and take in the
        // clicks at 1 s and 2 s. The beat then shows 3, the fourth of the measure.
        ASSERT_EQ (run.onsets.size(), 2u);
        EXPECT_EQ (d.beat(), 3);
        setOn (false);
        EXPECT_EQ (d.beat(), Metronome::noBeat);
        drive (d, 100);
        EXPECT_EQ (d.beat(), Metronome::noBeat);

        // Back on: beat 1 again, at once, accented.
        setOn (true);
        EXPECT_EQ (d.beat(), 0);
        // Had it resumed where it stopped, this block would be silent. The peak of the accent
        // shows that the measure starts over.
        EXPECT_NEAR (d.block(), accent, accent * 1e-4);
        EXPECT_EQ (d.beat(), 1);
        const auto next = drive (d, 90);
        ASSERT_EQ (next.onsets.size(), 1u);
        // drive() counts from 0, but the accent already used one block, so 1 is added to count
        // from the switch: index 85 becomes block 86.
        expectInBlockOf (1.0, next.onsets[0].block + 1, d.blockSeconds());
        EXPECT_NEAR (next.onsets[0].peak, accent * 0.2f, accent * 1e-4);
    }
}

TEST (Metronome, AMeasureOrSyncTheListDoesNotHoldKeepsThePreviousOne)
{
    DrivenMetronome d (44100, 512);
    auto& measure = d.param<KelStringEnumParameter> ("METRONOME_MEASURE");
    auto& sync = d.param<KelStringEnumParameter> ("METRONOME_SYNC");
    measure.setSelectedId (3, false);
    sync.setSelectedId (Metronome::syncDouble, false);
    // Neither list has these ids, so both parameters end without a selection, while the metronome
    // goes on with 3:4 and the ratio 2.
    measure.setSelectedId (9, false);
    sync.setSelectedId (7, false);
    EXPECT_EQ (measure.getSelectedId(), KelEnumParameter::noSelection);
    EXPECT_EQ (sync.getSelectedId(), KelEnumParameter::noSelection);
    EXPECT_DOUBLE_EQ (d.metronome.getRatio(), 2.0);

    // Still 3:4: the fourth click is the accent again.
    d.param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (120, false);
    switchOn (d.f, true);
    // At 120 bpm 1.6 s hold the clicks at 0, 0.5, 1 and 1.5 s. In 4:4 the fourth would have a
    // level of 0.2, in 3:4 it has 1.
    const auto run = drive (d, (int) (1.6 / d.blockSeconds()));
    ASSERT_EQ (run.onsets.size(), 4u);
    EXPECT_NEAR (run.onsets[2].peak / run.onsets[0].peak, 0.2, 1e-4);
    EXPECT_NEAR (run.onsets[3].peak / run.onsets[0].peak, 1.0, 1e-4);
}

TEST (Metronome, TheTempoFollowsThePlayerAtEachRatioBothWays)
{
    EngineFixture f (false);
    auto& sync = f.param<KelStringEnumParameter> ("METRONOME_SYNC");
    auto& tempo = f.param<KelDoubleParameter> ("METRONOME_TEMPO");
    auto& player = f.param<KelDoubleParameter> ("PLAYER_TEMPO");

    auto& modified = f.param<KelBoolParameter> ("PRESET_MODIFIED");
    modified.setValue (false, true);

    // The list as the settings page shows it, "X 1" chosen.
    ASSERT_EQ (sync.getNumItems(), 3);
    EXPECT_EQ (sync.getItemValue (0), "X 1");
    EXPECT_EQ (sync.getItemValue (1), "X 2");
    EXPECT_EQ (sync.getItemValue (2), "X 1/2");
    EXPECT_EQ (sync.getSelectedId(), Metronome::syncSame);

    // The metronome runs at the player's tempo times the ratio, and the player at the metronome's
    // divided by it. In the odd case 101 / 2 = 50.5 makes the player 51, and on hearing that the
    // metronome moves to 2 * 51 = 102.
    const struct
    {
        const char* what;
        int syncId;
        double player; // the tune player's tempo when the ratio is chosen
        double metronomeAtChoice; // then the metronome's
        double newPlayer; // a tune loaded at this tempo...
        double metronomeAfterTune; // ...moves the metronome here
        double newMetronome; // the metronome set here...
        double playerAfter; // ...moves the player here
        double metronomeSettled; // and the metronome settles here
    } cases[] = {
        { "X 1", Metronome::syncSame, 80, 80, 72, 72, 100, 100, 100 },
        { "X 2", Metronome::syncDouble, 45, 90, 60, 120, 90, 45, 90 },
        { "X 2, an odd tempo", Metronome::syncDouble, 45, 90, 60, 120, 101, 51, 102 },
        { "X 1/2", Metronome::syncHalf, 90, 45, 100, 50, 70, 140, 70 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from ratio 1 with the player's message delivered, so nothing left from
        // the previous one moves a tempo later.
        sync.setSelectedId (Metronome::syncSame, false);
        player.setValue (c.player, false);
        player.dispatchPendingMessages();
        sync.setSelectedId (c.syncId, false);
        EXPECT_DOUBLE_EQ (tempo.getValue(), c.metronomeAtChoice);
        EXPECT_DOUBLE_EQ (player.getValue(), c.player);

        // The tune player sets its tempo silently; the metronome hears the broadcast.
        player.setValue (c.newPlayer, true);
        player.dispatchPendingMessages();
        EXPECT_DOUBLE_EQ (tempo.getValue(), c.metronomeAfterTune);

        tempo.setValue (c.newMetronome, false);
        // The player follows at once, before any message is dispatched. Its own broadcast then
        // comes back to the metronome, and the last line checks that this return does not push the
        // player again.
        EXPECT_DOUBLE_EQ (player.getValue(), c.playerAfter);
        player.dispatchPendingMessages();
        EXPECT_DOUBLE_EQ (tempo.getValue(), c.metronomeSettled);
        EXPECT_DOUBLE_EQ (player.getValue(), c.playerAfter);
    }

    EXPECT_FALSE (modified.getValue()) << "the metronome is no part of a preset";
}

TEST (Metronome, ItsPreferencesElementReadsWithDefaultsAndWritesInOrder)
{
    EngineFixture f (false);
    auto& engine = *f.engine;
    auto& volume = f.param<KelDoubleParameter> ("METRONOME_VOLUME");
    auto& tempo = f.param<KelDoubleParameter> ("METRONOME_TEMPO");
    auto& player = f.param<KelDoubleParameter> ("PLAYER_TEMPO");
    auto& sync = f.param<KelStringEnumParameter> ("METRONOME_SYNC");
    auto& measure = f.param<KelStringEnumParameter> ("METRONOME_MEASURE");

    // Sync ids 3 and 4 are X 2 and X 1/2, and the player's tempo follows from the stored one: 90
    // at X 2 gives 45, at X 1/2 180. A measure of 4.9 is cut to 4. An unknown sync selects nothing
    // but leaves the earlier X 1/2 in force, hence 180 in the last case.
    const struct
    {
        const char* what;
        const char* element; // "" for a root without one
        double volume, tempo, player;
        int sync, measure;
    } cases[] = {
        { "no element: nothing changes", "", 0.5, 90, 180, Metronome::syncHalf, 3 },
        { "every default; no mesure is \"click\"", "<METRONOME/>", 1, 60, 60, Metronome::syncSame,
          Metronome::clickMeasure },
        { "sync 1 is X 1", "<METRONOME sync=\"1\" tempo=\"90\" volume=\"8\"/>", 8, 90, 90, Metronome::syncSame, 1 },
        { "sync 0 is X 1", "<METRONOME sync=\"0\" tempo=\"90\" mesure=\"2\"/>", 1, 90, 90, Metronome::syncSame, 2 },
        { "X 2 keeps the stored tempo", "<METRONOME sync=\"3\" tempo=\"90\" mesure=\"4.9\"/>", 1, 90, 45,
          Metronome::syncDouble, 4 },
        { "X 1/2", "<METRONOME sync=\"4\" tempo=\"90\" mesure=\"5\" volume=\"0.25\"/>", 0.25, 90, 180,
          Metronome::syncHalf, 5 },
        { "ids the lists lack select nothing", "<METRONOME sync=\"9\" tempo=\"90\" mesure=\"1e300\"/>", 1, 90, 180, -1,
          -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The starting values differ from the defaults, so a default read in and a setting left
        // alone look different: 60 was read, 90 may have stayed. The ratio is set before the
        // tempo, so that 90 gives the player 180.
        volume.setValue (0.5, false);
        sync.setSelectedId (Metronome::syncHalf, false);
        tempo.setValue (90, false);
        measure.setSelectedId (3, false);
        ASSERT_DOUBLE_EQ (player.getValue(), 180);

        const auto root = juce::parseXML (juce::String ("<KEL_CONFIG>") + c.element + "</KEL_CONFIG>");
        engine.loadPrefsFromXML (root.get());
        EXPECT_DOUBLE_EQ (volume.getValue(), c.volume);
        EXPECT_DOUBLE_EQ (tempo.getValue(), c.tempo);
        EXPECT_DOUBLE_EQ (player.getValue(), c.player);
        EXPECT_EQ (sync.getSelectedId(), c.sync);
        EXPECT_EQ (measure.getSelectedId(), c.measure);

        // Writing right after reading shows that what was loaded is what would be saved, including
        // -1 for a list without a selection.
        const auto written = engine.buildPrefs();
        const auto* e = written->getChildByName ("METRONOME");
        ASSERT_NE (e, nullptr);
        EXPECT_EQ (written->getChildElement (written->getNumChildElements() - 1), e) << "after MUSICREADER";
        EXPECT_EQ (attributeNames (*e), juce::StringArray ({ "volume", "tempo", "sync", "mesure" }));
        EXPECT_DOUBLE_EQ (e->getDoubleAttribute ("volume"), c.volume);
        EXPECT_EQ (e->getStringAttribute ("tempo"), juce::String ((int) c.tempo));
        EXPECT_EQ (e->getIntAttribute ("sync"), c.sync);
        EXPECT_EQ (e->getIntAttribute ("mesure"), c.measure);
    }
}

TEST (Metronome, ThePreferencesFileRestoresItAtStartAndTakesItsChanges)
{
    // The file has to be in place before the engine is built, which is when it is read; the
    // fixture calls this with the folder it uses as root.
    auto f = std::make_unique<EngineFixture> (false, [] (const juce::File& root) {
        auto prefs = root.getChildFile ("local/kel_prefs.xml");
        ASSERT_TRUE (prefs.getParentDirectory().createDirectory());
        ASSERT_TRUE (prefs.replaceWithText (
            "<KEL_CONFIG><METRONOME volume=\"0.4\" tempo=\"90\" sync=\"3\" mesure=\"5\"/></KEL_CONFIG>"));
    });
    const auto file = KelSource::getPrefsFile();

    // Looks the parameters up on every call, because the engine they belong to is replaced before
    // the last one.
    const auto expectSettings = [&] (double volume, double tempo, double player) {
        EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("METRONOME_VOLUME").getValue(), volume);
        EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("METRONOME_TEMPO").getValue(), tempo);
        EXPECT_DOUBLE_EQ (f->param<KelDoubleParameter> ("PLAYER_TEMPO").getValue(), player);
        EXPECT_EQ (f->param<KelStringEnumParameter> ("METRONOME_SYNC").getSelectedId(), Metronome::syncDouble);
        EXPECT_EQ (f->param<KelStringEnumParameter> ("METRONOME_MEASURE").getSelectedId(), 5);
        EXPECT_FALSE (f->param<KelBoolParameter> ("METRONOME_ON").getValue()) << "never stored";
        EXPECT_EQ ((int) f->param<KelDoubleParameter> ("METRONOME_BEAT").getValue(), Metronome::noBeat);
    };

    expectSettings (0.4, 90, 45);
    f->param<KelDoubleParameter> ("PLAYER_TEMPO").dispatchPendingMessages();
    expectSettings (0.4, 90, 45);

    // Nothing was written while the engine was built; a change is.
    MessageThreadPoller::pollNow();
    // Restoring sets parameters too, but that must not count as a change to save.
    EXPECT_EQ (f->engine->getPrefsSaver()->getNumWrites(), 0);
    f->param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (110, false);
    MessageThreadPoller::pollNow();
    EXPECT_EQ (f->engine->getPrefsSaver()->getNumWrites(), 1);

    const auto root = SafeXmlReader::parseFile (file);
    ASSERT_NE (root, nullptr);
    const auto* e = root->getChildByName ("METRONOME");
    ASSERT_NE (e, nullptr);
    EXPECT_DOUBLE_EQ (e->getDoubleAttribute ("volume"), 0.4);
    EXPECT_EQ (e->getStringAttribute ("tempo"), "110");
    EXPECT_EQ (e->getStringAttribute ("sync"), "3");
    EXPECT_EQ (e->getStringAttribute ("mesure"), "5");

    // The next start hears what this one wrote.
    f->engine.reset();
    // The reset above has to come first: make_unique runs before the assignment, so otherwise two
    // engines would exist for a moment.
    f->engine = std::make_unique<KelSource>();
    expectSettings (0.4, 110, 55);
}

TEST (Metronome, ABurstOfChangesOnAnotherThreadIsSavedOnceOnTheMessageThread)
{
    EngineFixture f (false);
    const auto* saver = f.engine->getPrefsSaver();
    // Clears away anything waiting since the start, so the one write counted later belongs to the
    // burst.
    MessageThreadPoller::pollNow();
    ASSERT_EQ (saver->getNumWrites(), 0) << "none while the engine was built";
    const auto file = KelSource::getPrefsFile();
    const auto before = file.loadFileAsString();

    // As a learnt controller does, from a thread of its own.
    std::thread controller ([&] {
        // With the ratio at 1 the player ends at 80 too; choosing X 1/2 as the last change then
        // brings the metronome down to 40.
        for (int bpm = 61; bpm <= 80; ++bpm)
            f.param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (bpm, false);
        f.param<KelDoubleParameter> ("METRONOME_VOLUME").setValue (2, false);
        f.param<KelStringEnumParameter> ("METRONOME_SYNC").setSelectedId (Metronome::syncHalf, false);
    });
    controller.join();
    EXPECT_TRUE (saver->isSavePending());
    EXPECT_EQ (saver->getNumWrites(), 0);
    EXPECT_EQ (file.loadFileAsString(), before);

    MessageThreadPoller::pollNow();
    // A second poll would show a second write if the request were not cleared by the first.
    MessageThreadPoller::pollNow();
    EXPECT_EQ (saver->getNumWrites(), 1);
    const auto root = SafeXmlReader::parseFile (file);
    ASSERT_NE (root, nullptr);
    const auto* e = root->getChildByName ("METRONOME");
    ASSERT_NE (e, nullptr);
    EXPECT_DOUBLE_EQ (e->getDoubleAttribute ("volume"), 2);
    EXPECT_EQ (e->getStringAttribute ("tempo"), "40"); // X 1/2 of the player's 80
    EXPECT_EQ (e->getStringAttribute ("sync"), "4");
}

TEST (Metronome, VolumeSilencesTheClickAndGainDoesNot)
{
    EngineFixture f (false);
    auto& volume = f.param<KelDoubleParameter> ("VOLUME");
    auto& gain = f.param<KelDoubleParameter> ("GAIN");
    EXPECT_EQ (peakOf (f.block(), 0), 0.0f) << "nothing else sounds";

    // Off and on again starts the measure over, so each call plays the accent from its first frame
    // and the peaks can be compared.
    const auto firstClick = [&] {
        switchOn (f, false);
        switchOn (f, true);
        return peakOf (f.block(), 0);
    };

    const float full = firstClick();
    ASSERT_GT (full, heard);

    const struct
    {
        const char* what;
        double volume, gain;
        float level; // of the full click
    } cases[] = {
        { "volume 0", 0, 1, 0 },
        { "volume 0.5", 0.5, 1, 0.5f },
        { "gain 0", 1, 0, 1 },
        { "gain 5", 1, 5, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each row sets both, so none depends on the one before. At volume 0.5 the click halves,
        // while gain 0 and gain 5 leave it at full level.
        volume.setValue (c.volume, false);
        gain.setValue (c.gain, false);
        EXPECT_NEAR (firstClick(), full * c.level, full * 1e-4);
    }
}

TEST (Metronome, TheClickReachesBothEarsInMonoAndPassesTheOutputEffectsBy)
{
    EngineFixture f (false);
    auto* output = dynamic_cast<KelEnumParameter*> (KelParameterManager::getCommonParameter ("AUDIO_OUTPUT_TYPE"));
    ASSERT_NE (output, nullptr);
    const auto setMode = [output] (int mode) {
        output->setSelectedId (mode, false);
        output->dispatchPendingMessages(); // the engine hears it as a listener
    };

    // The mode is application-wide: back to stereo whatever happens here.
    struct StereoAgain
    {
        std::function<void (int)> set;
        // Runs at the end of the test even when an ASSERT returns early, so tests after this one
        // are not left in another mode.
        ~StereoAgain() { set (1); }
    } stereoAgain { setMode };

    const auto firstClick = [&] {
        switchOn (f, false);
        switchOn (f, true);
        juce::AudioBuffer<float> b;
        // Copied because the results are compared after more blocks have been pulled, which may
        // change what block() answered with.
        b.makeCopyOf (f.block());
        return b;
    };

    const auto plain = firstClick();
    ASSERT_GT (peakOf (plain, 0), heard);

    const struct
    {
        const char* what;
        int mode;
        bool left, right;
    } modes[] = {
        { "stereo", 1, true, true },
        { "chanter left, drones right", 2, true, false },
        { "the same sound left and right", 3, true, true },
    };

    for (const auto& m : modes)
    {
        SCOPED_TRACE (m.what);
        setMode (m.mode);
        const auto click = firstClick();
        for (int ch = 0; ch < 2; ++ch)
        {
            const bool wanted = ch == 0 ? m.left : m.right;
            if (! wanted)
            {
                EXPECT_EQ (peakOf (click, ch), 0.0f) << "channel " << ch;
                continue;
            }
            // Both channels are held against the left one of plain, sample by sample, so the click
            // has to be the same in both ears.
            for (int i = 0; i < click.getNumSamples(); ++i)
                ASSERT_EQ (click.getSample (ch, i), plain.getSample (0, i)) << "channel " << ch << " frame " << i;
        }
    }
    setMode (1);

    // The flanger and the spreader work on the output before the click joins it.
    f.param<KelBoolParameter> ("FLANGER_ON").setValue (true, false);
    f.param<KelBoolParameter> ("SPREAD_ON").setValue (true, false);
    ASSERT_TRUE (f.param<KelBoolParameter> ("SPREAD_ON").getValue());
    f.blocks (20);
    const auto withEffects = firstClick();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < withEffects.getNumSamples(); ++i)
            ASSERT_EQ (withEffects.getSample (ch, i), plain.getSample (ch, i)) << "channel " << ch << " frame " << i;
}

TEST (Metronome, BeatsKeepTheirIntervalsInTheEngineWhateverTheBlockSize)
{
    // The click measure: every click at full level, so each crosses the
    // threshold at the same point of its attack. Onsets found to the frame
    // in the engine's output, where nothing else sounds.
    constexpr int quiet = 256; // frames below the threshold before an onset
    // In seconds: 1.5 ms is far less than the 10.7 ms that 512 frames last at 48000 Hz, so clicks
    // moved to the start of a block would be noticed.
    constexpr double allowed = 0.0015;
    for (const int frames : { 512, 2048 })
    {
        for (const double tempo : { 150.0, 97.0 })
        {
            SCOPED_TRACE (juce::String (frames) + " frames a block at " + juce::String (tempo) + " bpm");
            EngineFixture f (false);
            f.param<KelStringEnumParameter> ("METRONOME_MEASURE").setSelectedId (Metronome::clickMeasure, false);
            f.param<KelDoubleParameter> ("METRONOME_TEMPO").setValue (tempo, false);
            switchOn (f, true);

            constexpr int clicks = 8;
            const double period = 60.0 / tempo;
            // 7.5 periods hold the clicks at 0 to 7 periods, eight in all. Rounding down loses
            // less than a block, far less than the spare half period.
            const int blocks = (int) ((clicks - 0.5) * period * EngineFixture::rate / frames);
            for (int k = 0; k < blocks; ++k)
                f.block ({}, frames);

            std::vector<size_t> onsets;
            const auto& x = f.recording[0];
            size_t lastLoud = 0;
            bool loud = false;
            for (size_t i = 0; i < x.size(); ++i)
            {
                // The wave passes through zero within a click, so a quiet sample does not end it;
                // only the length of the gap does.
                if (std::abs (x[i]) <= heard)
                    continue;
                // With the last loud frame at 1010, one at 1266 belongs to the same click, since
                // the gap is 256, and one at 1267 starts a new one. The flag serves the first
                // click, when lastLoud has no meaning yet.
                if (! loud || i - lastLoud > (size_t) quiet)
                    onsets.push_back (i);
                loud = true;
                lastLoud = i;
            }

            ASSERT_EQ (onsets.size(), (size_t) clicks);
            // Intervals are compared, so a constant offset between the beat and the threshold
            // cancels out.
            for (size_t j = 1; j < onsets.size(); ++j)
                EXPECT_NEAR ((double) (onsets[j] - onsets[j - 1]) / EngineFixture::rate, period, allowed)
                    << "beat " << j;
        }
    }
}
