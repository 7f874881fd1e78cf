// A sensor chanter's calibration: the input is a .MVN file. The engine's
// sensor control loads it, saves the thresholds and loads that again, which
// must give the same thresholds.

#include "FuzzSupport.h"

#include "engine/KelSource.h"
#include "input/MorvinControl.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
using Thresholds = std::array<std::pair<int, int>, MorvinControl::numSensors>;

// Sensor numbers run from 1 to numSensors but the array starts at 0, so sensor 1 lands in t[0].
// Each pair holds the on threshold first and the off threshold second.
Thresholds thresholdsOf (const MorvinControl& control)
{
    Thresholds t;
    for (int sensor = 1; sensor <= MorvinControl::numSensors; ++sensor)
        t[(size_t) sensor - 1] = { control.getOnThreshold (sensor), control.getOffThreshold (sensor) };
    return t;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = kel::fuzz::freshDataFolder();
    const auto file = folder.getChildFile ("fuzz.MVN");
    kel::fuzz::writeFile (file, data, size);

    auto engine = std::make_unique<KelSource>();
    engine->prepareToPlay (kel::fuzz::blockSize, kel::fuzz::sampleRate);
    auto& control = *engine->getSensorControl();
    control.loadConfiguration (file);
    // A copy of the values, not a view of the control, so it still holds the first load's result
    // after the control loads again below.
    const auto loaded = thresholdsOf (control);
    // Both ends are allowed: 0 and 1024 pass, -1 and 1025 abort. Checking before the save keeps a
    // bad range from being reported as a change.
    for (const auto& [on, off] : loaded)
        if (on < 0 || on > 1024 || off < 0 || off > 1024)
        {
            std::fprintf (stderr, "a threshold outside 0..1024: %d, %d\n", on, off);
            std::abort();
        }

    const auto copy = folder.getChildFile ("copy.MVN");
    control.saveConfiguration (copy);
    control.loadConfiguration (copy);
    // The comparison is exact, so one differing threshold of one sensor is enough to abort.
    if (thresholdsOf (control) != loaded)
    {
        std::fprintf (stderr, "the thresholds changed when saved and loaded again\n");
        std::abort();
    }
    engine.reset();
    return 0;
}
