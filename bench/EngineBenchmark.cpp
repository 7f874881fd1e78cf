// One audio block of the real engine with the factory library: the chanter
// sounding a note with its harmony row on, and the three drones.

#include "EngineSession.h"

#include "engine/KelSource.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int warmUpBlocks = 200; // about a second: attacks over, every row settled

/** A temporary data folder holding a copy of the factory library. */
class FactoryDataFolder
{
public:
    FactoryDataFolder() : folder (juce::File::createTempFile ("kel-bench"))
    {
        const juce::File library (KEL_FACTORY_LIBRARY);
        if (! folder.createDirectory() || ! library.copyFileTo (folder.getChildFile (library.getFileName())))
            throw kel::bench::Error ("cannot copy the factory library " + library.getFullPathName() + " into "
                                     + folder.getFullPathName());
    }

    ~FactoryDataFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, 0, buffer.getNumSamples()) <= 0.0f;
}

void engineBlock (benchmark::State& state)
{
    try
    {
        FactoryDataFolder folder;
        kel::bench::EngineSession session (folder.get(), blockSize, sampleRate);
        auto& engine = session.getEngine();

        // E, a fifth above Low A: its harmony row sounds too.
        for (const char* setting : { "NEXT_NOTE=77", "CHANTER_SECOND_ACTIVE=true", "DRONE_ON=true" })
            kel::bench::applySetting (*engine.parameterManager, setting);
        session.settle();

        juce::AudioBuffer<float> buffer (2, blockSize);
        const juce::AudioSourceChannelInfo block (&buffer, 0, blockSize);
        for (int i = 0; i < warmUpBlocks; ++i)
            engine.getNextAudioBlock (block);

        // Measure only the sound asked for.
        if (engine.getCurrentNote() != 77 || engine.chanter->getCurrentNote (1) < 0 || ! engine.drones->isPlaying()
            || isSilent (buffer))
        {
            state.SkipWithError ("the chanter, its harmony row and the drones are not all sounding");
            return;
        }

        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
        {
            engine.getNextAudioBlock (block);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        state.counters["x_real_time"] = audioSeconds / elapsed.count();
    }
    catch (const kel::bench::Error& e)
    {
        state.SkipWithError (e.what());
    }
}
} // namespace

BENCHMARK (engineBlock)->Name ("EngineBlock/48kHz/256")->Unit (benchmark::kMicrosecond);
