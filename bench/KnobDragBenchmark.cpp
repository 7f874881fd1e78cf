// A knob dragged across every step of a setting the configuration keeps
// (HINT_NUMBER, 1000 steps), one mouse event a step, through the knob's drag
// handling, the setting's owner and the knob's change message: the message
// thread's time per event (event_ms, target under 0.1 ms). The drag only
// marks the configuration's save wanted; the poller's next tick writes it
// once (writes_per_sweep 1, writes_during_sweep 0).

#include "EngineSession.h"
#include "FactoryDataFolder.h"

#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/MessageThreadPoller.h"
#include "app/SettingsSaver.h"
#include "widgets/KelSlider.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
using Clock = std::chrono::steady_clock;

juce::MouseEvent eventAt (KelSlider& knob, juce::Point<float> onPage, juce::Point<float> downOnPage)
{
    const auto* page = knob.getParentComponent();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             knob.getLocalPoint (page, onPage),
             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &knob,
             &knob,
             now,
             knob.getLocalPoint (page, downOnPage),
             now,
             1,
             onPage != downOnPage };
}

void BM_KnobDragAcrossAConfigurationSetting (benchmark::State& state)
{
    kel::bench::FactoryDataFolder folder;
    kel::bench::EngineSession session (folder.get(), 256, 48000.0);

    auto* hints = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER"));
    auto* saver = KelParameterManager::getConfigSaver();
    if (hints == nullptr || saver == nullptr)
    {
        state.SkipWithError ("no HINT_NUMBER or no configuration saver");
        return;
    }

    juce::Component page;
    page.setBounds (0, 0, 400, 400);
    KelSlider knob ("plain");
    page.addAndMakeVisible (knob);
    knob.setBounds (100, 100, 60, 60);
    knob.setParameterName ("HINT_NUMBER", nullptr);

    const int steps = (int) std::lround ((hints->getMaximum() - hints->getMinimum()) / hints->getStep());
    const float unitsPerStep = (float) (KelSlider::unitsPerRange / steps);
    const juce::Point<float> down { 130.0f, 130.0f };
    const float decided = (float) KelSlider::axisDistance;

    double eventSeconds = 0.0;
    juce::int64 events = 0;
    int sweeps = 0, writesAtTicks = 0, writesDuringSweeps = 0;

    for (auto _ : state)
    {
        hints->setValue (hints->getMinimum(), true);
        hints->dispatchPendingMessages();
        MessageThreadPoller::pollNow();
        const int writesBefore = saver->getNumWrites();

        // Each event as the message loop delivers it: the knob's handler,
        // then the change message the parameter sent.
        const auto deliver = [&] { hints->dispatchPendingMessages(); };
        const auto start = Clock::now();
        knob.mouseDown (eventAt (knob, down, down));
        knob.mouseDrag (eventAt (knob, down + juce::Point<float> (decided, 0), down));
        for (int i = 1; i <= steps; ++i)
        {
            knob.mouseDrag (eventAt (knob, down + juce::Point<float> (decided + unitsPerStep * (float) i, 0), down));
            deliver();
        }
        knob.mouseUp (eventAt (knob, down + juce::Point<float> (decided + unitsPerStep * (float) steps, 0), down));
        deliver();
        eventSeconds += std::chrono::duration<double> (Clock::now() - start).count();
        events += steps + 3;

        writesDuringSweeps += saver->getNumWrites() - writesBefore;
        MessageThreadPoller::pollNow();
        writesAtTicks += saver->getNumWrites() - writesBefore;
        ++sweeps;

        // The knob's own value messages, delivered so the queue does not grow.
        state.PauseTiming();
        session.pump();
        state.ResumeTiming();

        if (hints->getValue() != hints->getMaximum())
        {
            state.SkipWithError ("the sweep did not reach the last step");
            break;
        }
    }

    state.counters["event_ms"] = events > 0 ? eventSeconds * 1000.0 / (double) events : 0.0;
    state.counters["writes_per_sweep"] = sweeps > 0 ? (double) writesAtTicks / sweeps : 0.0;
    state.counters["writes_during_sweep"] = sweeps > 0 ? (double) writesDuringSweeps / sweeps : 0.0;
}
} // namespace

BENCHMARK (BM_KnobDragAcrossAConfigurationSetting)->Unit (benchmark::kMillisecond);
