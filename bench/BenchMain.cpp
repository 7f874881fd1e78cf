// The main() of kel_bench: brings JUCE up for every benchmark, runs them, and
// prints each run's multiple of real time, its silence per preset switch, or
// its frame's time and peak memory against their budgets, on a line of its own.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <unistd.h>

namespace
{
/** The console table, then "<benchmark>: <n>x real time" for each run (or
    mean and median of repetitions) that reports an x_real_time counter, and
    "<benchmark>: <n> ms silent per switch" for each that reports switch_ms,
    "<benchmark>: <n> ms for the block that seeks" for seek_block_ms, and the
    frame's time and the process's peak memory for frame_ms and peak_mb. */
class RealTimeReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, as the library's own reporter does.
    RealTimeReporter() : ConsoleReporter (isatty (fileno (stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            // A spread of repetitions is no figure of its own.
            const bool spread =
                run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean" && run.aggregate_name != "median";
            if (spread)
                continue;
            if (const auto counter = run.counters.find ("x_real_time"); counter != run.counters.end())
                std::printf ("%s: %.1fx real time\n", run.benchmark_name().c_str(), (double) counter->second);
            if (const auto counter = run.counters.find ("switch_ms"); counter != run.counters.end())
                std::printf ("%s: %.2f ms silent per switch\n", run.benchmark_name().c_str(), (double) counter->second);
            if (const auto counter = run.counters.find ("seek_block_ms"); counter != run.counters.end())
                std::printf ("%s: %.3f ms for the block that seeks\n", run.benchmark_name().c_str(),
                             (double) counter->second);
            if (const auto counter = run.counters.find ("frame_ms"); counter != run.counters.end())
                std::printf ("%s: %.1f ms to build the frame and draw it (budget: under 250 ms on one core)\n",
                             run.benchmark_name().c_str(), (double) counter->second);
            if (const auto counter = run.counters.find ("first_paint_ms"); counter != run.counters.end())
                std::printf ("%s: %.1f ms from start to the window's first paint\n", run.benchmark_name().c_str(),
                             (double) counter->second);
            if (const auto counter = run.counters.find ("peak_mb"); counter != run.counters.end())
                std::printf ("%s: %.0f MB peak memory of the process (budget: under 100 MB)\n",
                             run.benchmark_name().c_str(), (double) counter->second);
        }
        std::fflush (stdout);
    }
};
} // namespace

static juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

#if JUCE_WEB_BROWSER
namespace juce
{
extern int juce_gtkWebkitMain (int argc, const char* argv[]);
}
#endif

int main (int argc, char** argv)
{
#if JUCE_WEB_BROWSER
    // JUCE starts the what's-new page's browser by running this executable again.
    if (argc >= 2 && juce::String (argv[1]) == "--juce-gtkwebkitfork-child")
        return juce::juce_gtkWebkitMain (argc, (const char**) argv);
#endif

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // As the program does (X error handlers, threaded Xlib): JUCE decides
    // that by whether an application factory is set.
    juce::JUCEApplicationBase::createInstance = &noApplication;
    const juce::ScopedJuceInitialiser_GUI juceUp;

    RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
