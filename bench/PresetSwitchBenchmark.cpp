// Switching back and forth between two factory presets that share their
// samples while a device thread pulls blocks: how long one switch keeps the
// engine silent. The target is under 20 ms.

#include "EngineSession.h"
#include "FactoryDataFolder.h"

#include "engine/KelSource.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int warmUpBlocks = 100; // attacks over, every row sounding
constexpr int blocksBetweenSwitches = 4; // about 20 ms of playing between two switches
constexpr int switches = 200;
constexpr double goldenFraction = 0.6180339887498949; // spreads the switches evenly over a block's period

/** Pulls blocks from its own thread at the device's pace, as the audio
    callback does, and counts those that come out silent. */
class DeviceThread
{
public:
    explicit DeviceThread (KelSource& engineToPull) : engine (engineToPull), thread ([this] { run(); }) {}

    ~DeviceThread()
    {
        stop = true;
        thread.join();
    }

    juce::int64 getBlocks() const noexcept { return blocks; }
    juce::int64 getSilentBlocks() const noexcept { return silentBlocks; }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        const juce::AudioSourceChannelInfo block (&buffer, 0, blockSize);
        const auto period =
            std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto next = Clock::now();

        while (! stop)
        {
            buffer.clear();
            engine.getNextAudioBlock (block);
            if (buffer.getMagnitude (0, blockSize) <= 0.0f)
                ++silentBlocks;
            ++blocks;

            next += period;
            std::this_thread::sleep_until (next);
        }
    }

    KelSource& engine;
    std::atomic<bool> stop { false };
    std::atomic<juce::int64> blocks { 0 }, silentBlocks { 0 };
    std::thread thread;
};

void presetSwitch (benchmark::State& state)
{
    try
    {
        kel::bench::FactoryDataFolder folder;
        kel::bench::EngineSession session (folder.get(), blockSize, sampleRate);
        auto& engine = session.getEngine();

        // The same chanter and drones, so a switch decodes nothing.
        const int first = engine.getPresetCode (KelSource::defaultPresetName);
        const int second = engine.getPresetCode ("Highland - Quiet drones");
        if (first < 0 || second < 0)
        {
            state.SkipWithError ("the factory library lacks one of the two presets");
            return;
        }
        engine.setCurrentPreset (first);

        // E held on the chanter, the drones going.
        for (const char* setting : { "NEXT_NOTE=77", "DRONE_ON=true" })
            kel::bench::applySetting (*engine.getParameterManager(), setting);
        session.settle();

        DeviceThread device (engine);
        const auto waitForBlocks = [&] (juce::int64 count) {
            const auto target = device.getBlocks() + count;
            while (device.getBlocks() < target)
                session.pump();
        };

        waitForBlocks (warmUpBlocks);
        const auto silentBefore = device.getSilentBlocks();
        waitForBlocks (blocksBetweenSwitches);
        if (device.getSilentBlocks() != silentBefore || engine.getCurrentNote() < 0)
        {
            state.SkipWithError ("the chanter and drones are not sounding");
            return;
        }

        const auto blockPeriod = std::chrono::duration<double> (blockSize / sampleRate);
        std::chrono::duration<double> calls { 0 };
        int index = 0;

        for (auto _ : state)
        {
            const auto start = Clock::now();
            engine.setCurrentPreset (++index % 2 == 1 ? second : first);
            const std::chrono::duration<double> call = Clock::now() - start;
            state.SetIterationTime (call.count());
            calls += call;

            // Blocks in between, and the next switch at another point of a
            // block's period, so the silent blocks counted average out to
            // the time the engine really stays silent.
            waitForBlocks (blocksBetweenSwitches);
            std::this_thread::sleep_for (blockPeriod * std::fmod (index * goldenFraction, 1.0));
        }

        const auto silent = device.getSilentBlocks() - silentBefore;
        state.counters["switch_ms"] = 1000.0 * (double) silent * blockPeriod.count() / (double) state.iterations();
        state.counters["call_ms"] = 1000.0 * calls.count() / (double) state.iterations();
    }
    catch (const kel::bench::Error& e)
    {
        state.SkipWithError (e.what());
    }
}
} // namespace

BENCHMARK (presetSwitch)
    ->Name ("PresetSwitch/48kHz/256")
    ->Iterations (switches)
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
