// The main() of kel_bench: brings JUCE up for every benchmark, runs them, and
// prints each run's multiple of real time on a line of its own.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
/** The console table, then "<benchmark>: <n>x real time" for each run that
    reports an x_real_time counter. */
class RealTimeReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
            if (const auto counter = run.counters.find ("x_real_time"); counter != run.counters.end())
                std::printf ("%s: %.1fx real time\n", run.benchmark_name().c_str(), (double) counter->second);
        std::fflush (stdout);
    }
};
} // namespace

static juce::JUCEApplicationBase* noApplication()
{
    return nullptr;
}

int main (int argc, char** argv)
{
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
