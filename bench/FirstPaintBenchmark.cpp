// From the frame's construction to the window's first paint, with the
// what's-new page due (1) and not due (0): first_paint_ms. The page's browser
// starts only after that first paint, so the two must not differ by its
// creation (about 1.2 s). Needs an X display; skipped without one.

#include "EngineSession.h"
#include "FactoryDataFolder.h"
#include "FrameSnapshot.h"

#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "engine/KelSource.h"
#include "ui/main/KMMainFrame.h"
#include "ui/setup/HintPanel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** A window holding the frame, with a transparent probe on top that notes
    when the window first paints. */
struct ProbedWindow : juce::Component
{
    struct Probe : juce::Component
    {
        void paint (juce::Graphics&) override
        {
            if (! painted)
                paintedAt = Clock::now();
            painted = true;
        }
        bool painted = false;
        Clock::time_point paintedAt;
    };

    explicit ProbedWindow (KelSource& engine)
    {
        frame = std::make_unique<KMMainFrame> (&engine, engine.getParameterManager());
        addAndMakeVisible (*frame);
        probe.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (probe);
        setBounds (0, 0, KMMainFrame::designWidth, KMMainFrame::designHeight);
        probe.setBounds (getLocalBounds());
        addToDesktop (0);
        setVisible (true);
    }
    // The frame goes while the window is still on the desktop: JUCE destroys
    // the window's X subwindows with it, and the web view's window among them
    // would die under its child process (X "BadWindow" errors, then a crash).
    ~ProbedWindow() override
    {
        frame.reset();
        removeFromDesktop();
    }

    std::unique_ptr<KMMainFrame> frame;
    Probe probe;
};

/** Continue on the what's-new overlay, as a piper ends it, and the message
    loop run until its browser is gone: the browser's reader thread waits on
    the message loop, so destroying the browser directly could wait forever. */
void closeWhatsNew (KMMainFrame& frame)
{
    auto& hint = frame.getHintPanel();
    if (! hint.isVisible())
        return;
    hint.getContinueButton().triggerClick();
    const auto start = Clock::now();
    while ((hint.isVisible() || hint.hasAnyView())
           && std::chrono::duration<double> (Clock::now() - start).count() < 20.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
}

void BM_FirstPaint (benchmark::State& state)
{
    if (! kel::bench::hasDisplay())
    {
        state.SkipWithError ("no X display (is DISPLAY set?)");
        return;
    }

    const bool pageDue = state.range (0) != 0;
    try
    {
        kel::bench::FactoryDataFolder folder;
        kel::bench::EngineSession session (folder.get(), blockSize, sampleRate);
        auto& engine = session.getEngine();
        kel::bench::hideFirstRunOverlays();
        if (pageDue)
            dynamic_cast<KelDoubleParameter&> (*KelParameterManager::getCommonParameter ("HINT_NUMBER"))
                .setValue (1.0, true);
        session.settle();
        const kel::bench::ScopedProgramLook look;

        double seconds = 0.0;
        juce::int64 runs = 0;
        for (auto _ : state)
        {
            const auto start = Clock::now();
            auto window = std::make_unique<ProbedWindow> (engine);
            while (! window->probe.painted && std::chrono::duration<double> (Clock::now() - start).count() < 20.0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            state.PauseTiming();
            seconds += std::chrono::duration<double> (window->probe.paintedAt - start).count();
            ++runs;
            // The browser, when due, comes now; it is no part of the figure.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
            closeWhatsNew (*window->frame);
            window.reset();
            session.pump();
            state.ResumeTiming();
        }
        state.counters["first_paint_ms"] = runs > 0 ? 1000.0 * seconds / (double) runs : 0.0;
    }
    catch (const std::exception& e)
    {
        state.SkipWithError (e.what());
    }
}
} // namespace

BENCHMARK (BM_FirstPaint)->Arg (0)->Arg (1)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
