// The main window's frame built with every page on the real engine and the
// factory library, then drawn once at scale 1, as kel_snapshot draws it: the
// message thread's time for both (frame_ms, budget under 250 ms on one core;
// first_ms, the process's first frame alone) and the process's peak resident
// memory (peak_mb, budget under 100 MB). The peak covers every benchmark run
// before: for this one's own figure, run it alone
// (--benchmark_filter=MainFrame). Needs an X display; skipped without one.

#include "EngineSession.h"
#include "FactoryDataFolder.h"
#include "FrameSnapshot.h"

#include "engine/KelSource.h"
#include "ui/main/KMMainFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <sys/resource.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

double peakMegabytes()
{
    struct rusage usage
    {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

void BM_MainFrameBuiltAndDrawn (benchmark::State& state)
{
    if (! kel::bench::hasDisplay())
    {
        state.SkipWithError ("no X display (is DISPLAY set?): the frame draws through one");
        return;
    }

    try
    {
        kel::bench::FactoryDataFolder folder;
        kel::bench::EngineSession session (folder.get(), blockSize, sampleRate);
        auto& engine = session.getEngine();
        kel::bench::hideFirstRunOverlays();
        session.settle();
        const kel::bench::ScopedProgramLook look;

        double seconds = 0.0, firstSeconds = -1.0;
        juce::int64 frames = 0;
        bool whole = true;
        for (auto _ : state)
        {
            const auto start = Clock::now();
            auto frame = std::make_unique<KMMainFrame> (&engine, engine.getParameterManager());
            const auto picture = kel::bench::snapshotOf (*frame);
            const double took = std::chrono::duration<double> (Clock::now() - start).count();
            benchmark::DoNotOptimize (picture.getPixelAt (0, 0));

            // Taking the frame down, and its messages, are not the figure.
            state.PauseTiming();
            whole =
                whole
                && picture.getBounds() == juce::Rectangle<int> (KMMainFrame::designWidth, KMMainFrame::designHeight);
            seconds += took;
            if (firstSeconds < 0)
                firstSeconds = took;
            ++frames;
            frame.reset();
            session.pump();
            state.ResumeTiming();
        }

        if (! whole)
        {
            state.SkipWithError ("the snapshot is not of the whole frame");
            return;
        }
        state.counters["frame_ms"] = frames > 0 ? seconds * 1000.0 / (double) frames : 0.0;
        state.counters["first_ms"] = firstSeconds * 1000.0;
        state.counters["peak_mb"] = peakMegabytes();
    }
    catch (const kel::bench::Error& e)
    {
        state.SkipWithError (e.what());
    }
}
} // namespace

BENCHMARK (BM_MainFrameBuiltAndDrawn)->Unit (benchmark::kMillisecond);
