// One audio block of the real engine with the factory library: the chanter
// sounding a note with its harmony row on, and the three drones; also with a
// WAV recording running.

#include "EngineSession.h"
#include "FactoryDataFolder.h"

#include "app/KelBoolParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "engine/KelSource.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
// The factory samples' own rate: what the voices cost when no voice converts.
constexpr double fileRate = 44100.0;
constexpr int blockSize = 256;
constexpr int warmUpBlocks = 200; // about a second: attacks over, every row settled
constexpr int pollEveryBlocks = 4; // about the poller's 20 ms

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, 0, buffer.getNumSamples()) <= 0.0f;
}

/** One block after another, each preceded by what prepareBlock does, the
    message thread given its turn every so often as the poller's timer would;
    only the blocks are timed. start runs after the settings, on the engine and
    its data folder. */
void measureBlocks (benchmark::State& state, const std::vector<const char*>& settings,
                    const std::function<void (KelSource&, juce::int64)>& prepareBlock,
                    const std::function<void (KelSource&, const juce::File&)>& start = {}, double rate = sampleRate)
{
    try
    {
        kel::bench::FactoryDataFolder folder;
        kel::bench::EngineSession session (folder.get(), blockSize, rate);
        auto& engine = session.getEngine();

        // E, a fifth above Low A: its harmony row sounds too.
        for (const char* setting : { "NEXT_NOTE=77", "CHANTER_SECOND_ACTIVE=true", "DRONE_ON=true" })
            kel::bench::applySetting (*engine.getParameterManager(), setting);
        for (const char* setting : settings)
            kel::bench::applySetting (*engine.getParameterManager(), setting);
        if (start)
            start (engine, folder.get());
        session.settle();

        juce::AudioBuffer<float> buffer (2, blockSize);
        const juce::AudioSourceChannelInfo block (&buffer, 0, blockSize);
        juce::int64 index = 0;
        for (; index < warmUpBlocks; ++index)
        {
            prepareBlock (engine, index);
            engine.getNextAudioBlock (block);
        }

        // Measure only the sound asked for.
        if (engine.getCurrentNote() < 0 || engine.getChanter()->getCurrentNote (1) < 0
            || ! engine.getDrones()->isPlaying() || isSilent (buffer))
        {
            state.SkipWithError ("the chanter, its harmony row and the drones are not all sounding");
            return;
        }

        std::chrono::duration<double> elapsed { 0 };
        for (auto _ : state)
        {
            prepareBlock (engine, index);
            const auto before = std::chrono::steady_clock::now();
            engine.getNextAudioBlock (block);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
            benchmark::ClobberMemory();
            elapsed += std::chrono::steady_clock::now() - before;

            if (++index % pollEveryBlocks == 0)
                MessageThreadPoller::pollNow();
        }

        if (engine.getLostRecorderSamples() > 0)
        {
            state.SkipWithError ("the recording lost samples");
            return;
        }

        const double audioSeconds = (double) state.iterations() * blockSize / rate;
        state.counters["x_real_time"] = audioSeconds / elapsed.count();
    }
    catch (const kel::bench::Error& e)
    {
        state.SkipWithError (e.what());
    }
}

// The voices alone: the factory preset's reverbs off.
void engineBlock (benchmark::State& state)
{
    measureBlocks (state, { "REV_CHT_ON=false", "REV_DRO_ON=false" }, [] (KelSource&, juce::int64) {});
}

// The same voices at the samples' own rate, to compare with the device rate's.
void engineBlockAtFileRate (benchmark::State& state)
{
    measureBlocks (
        state, { "REV_CHT_ON=false", "REV_DRO_ON=false" }, [] (KelSource&, juce::int64) {}, {}, fileRate);
}

// The voices alone with a WAV recording running into the data folder: each
// block queues its output for the recorder thread. When the disk falls
// behind, the next block waits outside the timed part, as kel_render does.
void engineBlockRecordingWav (benchmark::State& state)
{
    measureBlocks (
        state, { "REV_CHT_ON=false", "REV_DRO_ON=false" },
        [] (KelSource& engine, juce::int64) {
            while (engine.getRecorderSamplesWaiting() > KelSource::recorderQueueSamples / 2)
                juce::Thread::sleep (1);
        },
        [] (KelSource& engine, const juce::File& dataFolder) {
            const auto& registry = *engine.getParameterManager();
            registry.findParameterAs<KelStringParameter> ("RECORDER_LAST_FILE")
                ->setValue (dataFolder.getChildFile ("bench.wav").getFullPathName(), false);
            registry.findParameterAs<KelBoolParameter> ("RECORDER_ISRECORDING")->setValue (true, false);
            if (! engine.isRecording() || ! engine.hasRecorderFile())
                throw kel::bench::Error ("the recording cannot start");
        });
}

// Every effect on, in heavy settings, with the valve noise and the
// metronome: over the measured blocks valve sounds and clicks come and go.
void engineBlockAllEffects (benchmark::State& state)
{
    measureBlocks (state, { "REV_CHT_ON=true", "REV_CHT_LIST=5",  "REV_DRO_ON=true",   "REV_DRO_LIST=2",
                            "EQ_CHT_ON=true",  "EQ_CHT_BASS=1.4", "EQ_CHT_MID=0.7",    "EQ_CHT_TREB=1.6",
                            "EQ_DRO_ON=true",  "EQ_DRO_BASS=0.6", "EQ_DRO_MID=1.3",    "EQ_DRO_TREB=0.8",
                            "SPREAD_ON=true",  "DELAY_ON=true",   "DELAY_LIST=1",      "FLANGER_ON=true",
                            "FLANGER_LIST=3",  "VIBRATO_ON=true", "VIBRATO_LIST=1",    "HUMANIZE_ON=true",
                            "HUMANIZE_LIST=3", "VALVE_ON=true",   "METRONOME_ON=true", "METRONOME_TEMPO=120" },
                   [] (KelSource&, juce::int64) {});
}

// A MIDI chanter played hard: a note and a pitch wheel every block on the
// chanter's channel, the MIDI console logging it all.
void engineBlockBusyMidiChanter (benchmark::State& state)
{
    measureBlocks (state, { "MIDI_CONSOLE_ACTIVE=true" }, [] (KelSource& engine, juce::int64 index) {
        const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
        const int note = index % 2 == 0 ? 77 : 74; // E and C#: both with a harmony
        engine.addMessageToQueue (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100).withTimeStamp (now));
        engine.addMessageToQueue (juce::MidiMessage::pitchWheel (1, 4096 + (int) (index % 8192)).withTimeStamp (now));
    });
}
} // namespace

BENCHMARK (engineBlock)->Name ("EngineBlock/48kHz/256")->Unit (benchmark::kMicrosecond);
BENCHMARK (engineBlockAtFileRate)->Name ("EngineBlock/44.1kHz/256")->Unit (benchmark::kMicrosecond);
BENCHMARK (engineBlockRecordingWav)->Name ("EngineBlock/48kHz/256/RecordingWav")->Unit (benchmark::kMicrosecond);
BENCHMARK (engineBlockAllEffects)->Name ("EngineBlock/AllEffects/48kHz/256")->Unit (benchmark::kMicrosecond);
BENCHMARK (engineBlockBusyMidiChanter)->Name ("EngineBlock/48kHz/256/BusyMidiChanter")->Unit (benchmark::kMicrosecond);
