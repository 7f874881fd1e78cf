// The tune player in the engine block: a MIDI tune played through the whole
// engine (at least 200 times faster than real time), and the one block that
// seeks to the last beat of a long tune (under 0.5 ms, so a seek never makes
// a block late); and the load of a BWW tune of 20,000 words (under 100 ms, so
// opening a tune never keeps the window waiting).

#include "EngineSession.h"
#include "FactoryDataFolder.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "engine/KelSource.h"
#include "input/BWWReader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <iterator>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int longTuneEntries = 20000;

/** A tune of notes changing every eighth at 120, in the factory chanter's
    range once the player's MIDI transposition (an octave) is added. */
juce::File writeMidiTune (const juce::File& folder, int notes)
{
    constexpr int ticksPerQuarter = 96;
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    for (int i = 0; i < notes; ++i)
    {
        const int note = 55 + (i * 5) % 20;
        track.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), i * ticksPerQuarter / 2);
        track.addEvent (juce::MidiMessage::noteOff (1, note), (i + 1) * ticksPerQuarter / 2);
    }
    track.sort();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    const auto target = folder.getChildFile ("tune.mid");
    juce::FileOutputStream out (target);
    if (! out.openedOk() || ! file.writeTo (out))
        throw kel::bench::Error ("cannot write " + target.getFullPathName());
    return target;
}

std::unique_ptr<Tune> longBWWTune()
{
    auto tune = std::make_unique<Tune>();
    for (int i = 0; i < longTuneEntries; ++i)
    {
        if (i % 4 == 0)
            tune->addEntry (80, -1.0f, true);
        else
            tune->addEntry (67 + i % 12, i % 3 == 0 ? 0.25f : 0.5f, false);
    }
    return tune;
}

/** A BWW tune of that many music words as editors write them: staves of
    bars with key and time signatures, notes with beam marks, dots, every kind
    of embellishment, repeats with two endings. */
juce::File writeBWWTune (const juce::File& folder, int words)
{
    const char* const bar[] = { "gg",   "LAr_8",  "'la",  "dbb",   "Bl_16", "tar", "C_4", "!",
                                "grp",  "D_8",    "hdbe", "E_8",   "strla", "F_4", "!",   "birl",
                                "HG_8", "echoha", "HA_8", "crunl", "LG_4",  "!",   "^3s", "B_8",
                                "gstd", "D_8",    "C_8",  "^3e",   "thrd",  "D_4", "!t" };
    juce::String text ("Bagpipe Reader:1.0\r\nMIDINoteMappings,(54,56,58,59,61,63,64,66,68)\r\nTuneTempo,80\r\n"
                       "\"A Long Tune\",(T,L,0,0,Times New Roman,16,700,0,0,18,0,0,0)\r\n");
    int written = 0;
    for (int staff = 0; written < words; ++staff)
    {
        text << "& sharpf sharpc 4_4 I!'' ";
        for (const char* word : bar)
            text << word << " ";
        text << "'1 LA_4 _' ''!I '2 B_4 _' !I\r\n";
        written += (int) std::size (bar) + 10;
    }

    const auto target = folder.getChildFile ("long.bww");
    if (! target.replaceWithText (text, false, false, nullptr))
        throw kel::bench::Error ("cannot write " + target.getFullPathName());
    return target;
}

void tunePlaysThroughTheEngine (benchmark::State& state)
{
    try
    {
        kel::bench::FactoryDataFolder folder;
        const auto tune = writeMidiTune (folder.get(), 400);
        kel::bench::EngineSession session (folder.get(), blockSize, sampleRate);
        auto& engine = session.getEngine();
        engine.getTunePlayer()->loadFile (tune);
        auto* playing = engine.getParameterManager()->findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING");
        kel::bench::applySetting (*engine.getParameterManager(), "DRONE_ON=true");
        session.settle();

        juce::AudioBuffer<float> buffer (2, blockSize);
        const juce::AudioSourceChannelInfo block (&buffer, 0, blockSize);
        Clock::duration elapsed {};
        juce::int64 blocks = 0;
        for (auto _ : state)
        {
            if (! playing->getValue())
                playing->setValue (true, false); // round again after the end
            const auto start = Clock::now();
            engine.getNextAudioBlock (block);
            elapsed += Clock::now() - start;
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
            ++blocks;
        }

        const double audioSeconds = (double) blocks * blockSize / sampleRate;
        state.counters["x_real_time"] = audioSeconds / std::chrono::duration<double> (elapsed).count();
    }
    catch (const kel::bench::Error& e)
    {
        state.SkipWithError (e.what());
    }
}

/** Times the block that performs a seek to the last beat. */
void seekToTheEnd (benchmark::State& state, bool midi)
{
    try
    {
        kel::bench::FactoryDataFolder folder;
        kel::bench::EngineSession session (folder.get(), blockSize, sampleRate);
        auto& engine = session.getEngine();
        auto& player = *engine.getTunePlayer();
        if (midi)
            player.loadFile (writeMidiTune (folder.get(), longTuneEntries / 2)); // two events a note
        else
            player.setTune (longBWWTune());
        if (! player.hasLoadSucceeded())
        {
            state.SkipWithError ("the tune did not load");
            return;
        }

        auto& registry = *engine.getParameterManager();
        auto* playing = registry.findParameterAs<KelBoolParameter> ("PLAYER_ISPLAYING");
        auto* position = registry.findParameterAs<KelDoubleParameter> ("PLAYER_POSITION");
        const double lastBeat = juce::jmax (0.0, player.getTuneLength() - 1.0);

        juce::AudioBuffer<float> buffer (2, blockSize);
        const juce::AudioSourceChannelInfo block (&buffer, 0, blockSize);
        Clock::duration elapsed {};
        juce::int64 seeks = 0;
        for (auto _ : state)
        {
            playing->setValue (true, false);
            position->setValue (lastBeat - (seeks % 2) * 0.5, false); // a new seek each time
            const auto start = Clock::now();
            engine.getNextAudioBlock (block);
            elapsed += Clock::now() - start;
            state.SetIterationTime (std::chrono::duration<double> (Clock::now() - start).count());
            ++seeks;
        }
        state.counters["seek_block_ms"] = std::chrono::duration<double, std::milli> (elapsed).count() / (double) seeks;
    }
    catch (const kel::bench::Error& e)
    {
        state.SkipWithError (e.what());
    }
}
/** Times the load of a long BWW tune, as the PLAY/REC page asks for it. */
void bwwTuneLoads (benchmark::State& state)
{
    try
    {
        kel::bench::FactoryDataFolder folder;
        const auto tune = writeBWWTune (folder.get(), longTuneEntries);
        kel::bench::EngineSession session (folder.get(), blockSize, sampleRate);
        auto& player = *session.getEngine().getTunePlayer();
        for (auto _ : state)
        {
            player.loadFile (tune);
            if (! player.hasLoadSucceeded())
            {
                state.SkipWithError ("the tune did not load");
                return;
            }
        }
        state.counters["entries"] = (double) player.getTune()->entries.size();
    }
    catch (const kel::bench::Error& e)
    {
        state.SkipWithError (e.what());
    }
}
} // namespace

BENCHMARK (bwwTuneLoads)->Name ("TunePlayer/LoadBWW/20000Words")->Unit (benchmark::kMillisecond);
BENCHMARK (tunePlaysThroughTheEngine)->Name ("TunePlayer/MidiTune/48kHz/256")->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (seekToTheEnd, bww, false)
    ->Name ("TunePlayer/SeekToLastBeat/BWW20000")
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (seekToTheEnd, midi, true)
    ->Name ("TunePlayer/SeekToLastBeat/MIDI20000")
    ->UseManualTime()
    ->Unit (benchmark::kMicrosecond);
