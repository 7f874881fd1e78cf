#pragma once

#include "app/KelParameterOwner.h"
#include "app/ParameterOwnership.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelStringEnumParameter;
class MorvinSender;

/** The sensor chanter's calibration: the on and off thresholds of its ten
    sensors, the selected sensor's thresholds and level in parameters, the
    levels and second values the device reports, the calibration file, and
    sending the thresholds to the device. Owned by MorvinControl, which hands
    it the device's calibration controllers.

    Threads: takeController runs on the audio thread and only stores into
    atomics, parameters and a FIFO; the message thread drains the FIFO into
    the histories. Everything else runs on the message thread.
*/
class MorvinCalibration : public KelParameterOwner
{
public:
    static constexpr int numSensors = 10;
    static constexpr int historySize = 5000;

    MorvinCalibration (KelParameterManager& registry, MorvinSender& sender);
    ~MorvinCalibration() override;

    /** A controller from the device: true when it was a calibration one
        (thresholds, level, second value, sensor selection), used up here. Audio thread. */
    bool takeController (int number, int value) noexcept;

    /** Moves what the block reported into the histories (and the trace). */
    void drainHistory();

    int getOnThreshold (int sensor) const noexcept;
    int getOffThreshold (int sensor) const noexcept;
    void sendOnThreshold (int sensor);
    void sendOffThreshold (int sensor);
    /** Sends every sensor's thresholds, then selects the selected one again. */
    void dumpAllThreshold();

    /** The calibration file: every sensor's thresholds. */
    void saveConfiguration (const juce::File& file);
    void loadConfiguration (const juce::File& file);

    /** The last levels and second values, newest first, as drained. */
    const std::vector<int>& getLevelHistory() const noexcept { return levelHistory; }
    const std::vector<int>& getSecondHistory() const noexcept { return secondHistory; }

    void parameterChanged (KelParameter* p) override;

private:
    MorvinSender& sender;
    ParameterOwnership owned { *this };
    KelDoubleParameter *level = nullptr, *onThreshold = nullptr, *offThreshold = nullptr;
    KelStringEnumParameter* selection = nullptr;
    KelBoolParameter *calibrationSlow = nullptr, *calibrationOn = nullptr;

    std::array<std::atomic<int>, numSensors + 1> onThresholds {}, offThresholds {}; // 1..10
    std::array<int, 4> pendingHigh { -1, -1, -1, -1 }; // the block's: high halves awaiting their low half

    // Levels and second values from the block to the message thread.
    juce::AbstractFifo historyFifo { 2 * historySize };
    std::array<std::pair<bool, int>, 2 * historySize> historyRing {};
    std::vector<int> levelHistory, secondHistory; // message thread, newest first
    std::unique_ptr<juce::FileOutputStream> trace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvinCalibration)
};
