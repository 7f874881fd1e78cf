// FINE TUNING and HARMONY, each shown in the main frame on the real engine
// and the factory library, repainted whole offscreen at scale 1 and at scale
// 2 (a maximised window): the message thread's time for one full repaint
// (repaint_ms, target under 8 ms at scale 1, so a knob drag that repaints
// under the enlarged knob at every step stays smooth). Needs an X display;
// skipped without one.

#include "EngineSession.h"
#include "FactoryDataFolder.h"
#include "FrameSnapshot.h"

#include "engine/KelSource.h"
#include "ui/main/KMMainFrame.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

void BM_TuningPageRepainted (benchmark::State& state)
{
    if (! kel::bench::hasDisplay())
    {
        state.SkipWithError ("no X display (is DISPLAY set?): the pages draw through one");
        return;
    }
    const int page = (int) state.range (0);
    const auto scale = (float) state.range (1);

    try
    {
        kel::bench::FactoryDataFolder folder;
        kel::bench::EngineSession session (folder.get(), 256, 48000.0);
        auto& engine = session.getEngine();
        kel::bench::hideFirstRunOverlays();
        session.settle();
        const kel::bench::ScopedProgramLook look;
        KMMainFrame frame (&engine, engine.getParameterManager());
        frame.setCurrentPanel (page);
        session.pump();
        // The first drawing decodes and caches the pictures: not the figure.
        benchmark::DoNotOptimize (
            frame.createComponentSnapshot (frame.getLocalBounds(), true, scale).getPixelAt (0, 0));

        double seconds = 0.0;
        juce::int64 repaints = 0;
        for (auto _ : state)
        {
            const auto start = Clock::now();
            const auto picture = frame.createComponentSnapshot (frame.getLocalBounds(), true, scale);
            seconds += std::chrono::duration<double> (Clock::now() - start).count();
            ++repaints;
            benchmark::DoNotOptimize (picture.getPixelAt (0, 0));
        }
        state.counters["repaint_ms"] = repaints > 0 ? seconds * 1000.0 / (double) repaints : 0.0;
        state.SetLabel (juce::String (page == KMMainFrame::harmony ? "HARMONY" : "FINE TUNING").toStdString() + " x"
                        + std::to_string ((int) scale));
    }
    catch (const std::exception& e)
    {
        state.SkipWithError (e.what());
    }
}
} // namespace

BENCHMARK (BM_TuningPageRepainted)
    ->Args ({ KMMainFrame::fineTuning, 1 })
    ->Args ({ KMMainFrame::fineTuning, 2 })
    ->Args ({ KMMainFrame::harmony, 1 })
    ->Args ({ KMMainFrame::harmony, 2 })
    ->Unit (benchmark::kMillisecond);
