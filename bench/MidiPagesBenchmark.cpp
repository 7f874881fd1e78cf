// The MIDI pages' message-thread costs. The console's field refreshed with a
// full 20,000-character log (refresh_ms, target under 5 ms); the
// calibration graph painted with both histories full (5,000 values each), at
// normal speed and in slow display (paint_ms, target under 2 ms, so the
// 100 ms repaint never loads the message thread).

#include "EngineSession.h"
#include "FactoryDataFolder.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThreadPoller.h"
#include "engine/KelSource.h"
#include "input/MidiConsole.h"
#include "input/MorvinControl.h"
#include "ui/midi/MIDIConsole.h"
#include "ui/midi/MorvinControlPanel.h"
#include "widgets/KelTextEditor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
using Clock = std::chrono::steady_clock;

// Times only the delivery of the log's change message to the field. The benchmark's own time
// column also covers setting the text and checking the result, so refresh_ms is the figure to
// read.
void BM_ConsoleRefreshWithAFullLog (benchmark::State& state)
{
    // Declaration order matters: the console goes first on the way out, then the session whose
    // engine it points to, then the folder that session was built on.
    kel::bench::FactoryDataFolder folder;
    kel::bench::EngineSession session (folder.get(), 256, 48000.0);
    auto& engine = session.getEngine();
    auto* log = engine.getParameterManager()->findParameterAs<KelStringParameter> ("MIDI_LAST_INPUT");
    MIDIConsole console (engine.getParameterManager(), &engine);
    console.setBounds (0, 0, MIDIConsole::width, MIDIConsole::height);

    // Two full logs of console lines, alternated so each refresh is a change.
    juce::String texts[2];
    // The two texts differ in their channel (1 or 2) and time stamps. Whole lines are appended
    // until the limit is reached, so the last one may run past it.
    for (int t = 0; t < 2; ++t)
        while (texts[t].length() < MidiConsole::maxCharacters)
            texts[t] << MidiConsole::timeStamp (1000 * (texts[t].length() + t))
                     << MidiConsole::describe (juce::MidiMessage::controllerEvent (1 + t, 7, texts[t].length() % 128))
                     << "\n";
    // Cut to exactly the limit, because the check in the timed loop wants the field's length equal
    // to it.
    for (auto& text : texts)
        text = text.substring (0, MidiConsole::maxCharacters);

    double seconds = 0;
    int refreshes = 0;
    for (auto _ : state)
    {
        log->setValue (texts[refreshes % 2], true);
        const auto start = Clock::now();
        log->dispatchPendingMessages(); // the field's one refresh of this turn
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
        ++refreshes;
        // Checked outside the timed span: a field that had not taken the text would give a
        // meaninglessly low figure.
        if (console.getTextEditor().getTotalNumChars() != MidiConsole::maxCharacters)
        {
            state.SkipWithError ("the field did not follow its log");
            return;
        }
    }
    state.counters["refresh_ms"] = 1000.0 * seconds / refreshes;
}

// Fills the histories through the control's own MIDI input, then times synchronous paints of the
// panel into an image, clipped to the graph.
void BM_CalibrationGraphWithFullHistories (benchmark::State& state)
{
    const bool slow = state.range (0) != 0;
    kel::bench::FactoryDataFolder folder;
    kel::bench::EngineSession session (folder.get(), 256, 48000.0);
    auto& engine = session.getEngine();
    auto& registry = *engine.getParameterManager();
    MorvinControlPanel panel (&registry, &engine);
    panel.setBounds (0, 0, MorvinControlPanel::width, MorvinControlPanel::height);

    // Calibrating one sensor: the device's readings fill both histories.
    registry.findParameterAs<KelStringEnumParameter> ("SENSOR_SELECTION")->setSelectedId (2, false);
    registry.findParameterAs<KelBoolParameter> ("SENSOR_CALIBRATION_ON")->setValue (true, false);
    registry.findParameterAs<KelBoolParameter> ("SENSOR_CALIBRATION_SLOW")->setValue (slow, false);
    auto* control = engine.getSensorControl();
    // With a history of 5,000, each of the 100 blocks carries 50 readings.
    for (int block = 0; block < 100; ++block)
    {
        juce::MidiBuffer readings;
        for (int i = 0; i < MorvinControl::historySize / 100; ++i)
        {
            const int n = block * 100 + i;
            // The level swings between 112 and 912 and the second value between 100 and 500, so
            // each needs more than the 7 bits of one controller value.
            const int level = 512 + (int) (400 * std::sin (n * 0.01)),
                      second = 300 + (int) (200 * std::sin (n * 0.017));
            // Each value travels as two controllers, high part first: a level of 912 goes out as 7
            // on 107 and 16 on 108 (7 * 128 + 16). All four share position i, and the buffer keeps
            // them in the order added.
            for (const auto& [controller, value] : { std::pair (107, level >> 7), std::pair (108, level & 127),
                                                     std::pair (109, second >> 7), std::pair (110, second & 127) })
                readings.addEvent (juce::MidiMessage::controllerEvent (1, controller, value), i);
        }
        control->processMIDIMessage (readings, 0.005f);
        // Nothing dispatches messages inside this loop, so the poller is run by hand after each
        // block.
        MessageThreadPoller::pollNow();
    }
    session.pump();
    // A partly filled history would give the graph less to draw and flatter the figure.
    if ((int) control->getLevelHistory().size() != MorvinControl::historySize
        || (int) control->getSecondHistory().size() != MorvinControl::historySize)
    {
        state.SkipWithError ("the histories are not full");
        return;
    }

    juce::Image image (juce::Image::ARGB, MorvinControlPanel::width, MorvinControlPanel::height, true);
    double seconds = 0;
    int paints = 0;
    for (auto _ : state)
    {
        // A new context for each paint starts from the full image's clip; making it and setting
        // the clip stay outside the timed span.
        juce::Graphics g (image);
        g.reduceClipRegion (MorvinControlPanel::graphBox); // what the timer repaints
        const auto start = Clock::now();
        panel.paintEntireComponent (g, false);
        seconds += std::chrono::duration<double> (Clock::now() - start).count();
        ++paints;
    }
    state.counters["paint_ms"] = 1000.0 * seconds / paints;
}
} // namespace

BENCHMARK (BM_ConsoleRefreshWithAFullLog)->Unit (benchmark::kMillisecond);
// Runs twice, at normal speed (slow:0) and in slow display (slow:1), each with its own engine,
// panel and freshly filled histories.
BENCHMARK (BM_CalibrationGraphWithFullHistories)
    ->Arg (0)
    ->Arg (1)
    ->ArgNames ({ "slow" })
    ->Unit (benchmark::kMillisecond);
