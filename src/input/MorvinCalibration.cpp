/*
 * Turns the device's calibration controllers into thresholds and two histories, and posts
 * thresholds back to it. takeController joins the 14-bit halves, stores thresholds in the atomic
 * tables and queues readings in a FIFO that drainHistory empties on the message thread. The two
 * threshold parameters show just the selected sensor's entries, so a new selection refreshes them
 * from the tables. An edited parameter goes through parameterChanged into the table first, because
 * the send methods read their value from there.
 */
#include "MorvinCalibration.h"

#include "MorvinSender.h"

#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"

namespace
{
// The threshold and selection numbers serve both directions: takeController decodes them and the
// send methods post them. The level and second-value numbers are only received here.
constexpr int onHigh = 102, onLow = 103, offHigh = 104, offLow = 105, sensorSelect = 106;
constexpr int levelHigh = 107, levelLow = 108, secondHigh = 109, secondLow = 110;

juce::MidiMessage controller (int number, int value)
{
    return juce::MidiMessage::controllerEvent (1, number, juce::jlimit (0, 127, value));
}

// The environment variable that names the developers' trace file; unset, nothing is written.
const char* const traceVariable = "KELMARA_SENSOR_TRACE";
} // namespace

MorvinCalibration::MorvinCalibration (KelParameterManager& r, MorvinSender& deviceSender) : sender (deviceSender)
{
    const auto own = [&] (auto* p) { return owned.take (p); };
    level = own (r.findParameterAs<KelDoubleParameter> ("SENSOR_LEVEL"));
    onThreshold = own (r.findParameterAs<KelDoubleParameter> ("SENSOR_ON_THRESHOLD"));
    offThreshold = own (r.findParameterAs<KelDoubleParameter> ("SENSOR_OFF_THRESHOLD"));
    selection = own (r.findParameterAs<KelStringEnumParameter> ("SENSOR_SELECTION"));
    calibrationSlow = own (r.findParameterAs<KelBoolParameter> ("SENSOR_CALIBRATION_SLOW"));
    calibrationOn = own (r.findParameterAs<KelBoolParameter> ("SENSOR_CALIBRATION_ON"));

    // Item ids equal sensor numbers, 1 to 10, so a selected id indexes the threshold tables
    // directly.
    for (int s = 1; s <= numSensors; ++s)
        selection->addItem (s, "_sensor_" + juce::String (s));
    selection->setSelectedId (1, true);
    selection->finalizeList();

    levelHistory.reserve ((size_t) historySize);
    secondHistory.reserve ((size_t) historySize);

    // The calibration trace, for the device's developers: only when asked for.
    if (const auto path = juce::SystemStats::getEnvironmentVariable (traceVariable, {});
        juce::File::isAbsolutePath (path))
        if (auto stream = std::make_unique<juce::FileOutputStream> (juce::File (path)); stream->openedOk())
            trace = std::move (stream);
}

MorvinCalibration::~MorvinCalibration() = default;

int MorvinCalibration::getOnThreshold (int sensor) const noexcept
{
    // The range check lets 0 through, and entry 0 is never written, so an empty selection reads as
    // threshold 0. Negative numbers and those above 10 get 0 without touching the table.
    return juce::isPositiveAndNotGreaterThan (sensor, numSensors) ? onThresholds[(size_t) sensor].load() : 0;
}

int MorvinCalibration::getOffThreshold (int sensor) const noexcept
{
    return juce::isPositiveAndNotGreaterThan (sensor, numSensors) ? offThresholds[(size_t) sensor].load() : 0;
}

//==============================================================================
bool MorvinCalibration::takeController (int number, int value) noexcept
{
    // Values of 14 bits come as a high half, then a low half that completes it.
    const auto completes = [&] (int slot) {
        // Taking the high half also clears it, so it serves one low half only. A high of 2 and a
        // low of 44 make 2 * 128 + 44 = 300; a low half with nothing pending gives -1, which the
        // cases below ignore.
        const int high = pendingHigh[(size_t) slot];
        pendingHigh[(size_t) slot] = -1;
        return high < 0 ? -1 : high * 128 + value;
    };
    const int selected = selection->getSelectedId();
    switch (number)
    {
        case onHigh: pendingHigh[0] = value; break;
        case offHigh: pendingHigh[1] = value; break;
        case levelHigh: pendingHigh[2] = value; break;
        case secondHigh: pendingHigh[3] = value; break;
        case onLow:
            if (const int t = completes (0); t >= 0 && selected >= 1 && selected <= numSensors)
            {
                // The controllers carry no sensor number, so the pair goes to whichever sensor is
                // selected at this moment; a selection has to arrive before its thresholds.
                onThresholds[(size_t) selected] = t;
                onThreshold->setValue (t, true);
            }
            break;
        case offLow:
            if (const int t = completes (1); t >= 0 && selected >= 1 && selected <= numSensors)
            {
                offThresholds[(size_t) selected] = t;
                offThreshold->setValue (t, true);
            }
            break;
        case levelLow:
        case secondLow:
            if (const int v = completes (number == levelLow ? 2 : 3); v >= 0)
            {
                if (number == levelLow)
                    level->setValue (v, true);
                // With the FIFO full, blockSize1 is 0 and the reading is left out of the history,
                // so the audio thread does not wait for drainHistory.
                const auto scope = historyFifo.write (1);
                if (scope.blockSize1 > 0)
                    historyRing[(size_t) scope.startIndex1] = { number == levelLow, v };
            }
            break;
        case sensorSelect:
            if (value >= 1 && value <= numSensors) // device values never index outside the tables
            {
                selection->setSelectedId (value, true);
                onThreshold->setValue (onThresholds[(size_t) value].load(), true);
                offThreshold->setValue (offThresholds[(size_t) value].load(), true);
                // Readings run from 0 to 16383, so -1 can travel in the same queue as a marker.
                // Its place in the queue separates the old sensor's levels from the new one's.
                const auto scope = historyFifo.write (1);
                if (scope.blockSize1 > 0)
                    historyRing[(size_t) scope.startIndex1] = { true, -1 }; // the level history starts again
            }
            break;
        default: return false;
    }
    return true;
}

void MorvinCalibration::drainHistory()
{
    // The levels the block received, newest first, at most historySize.
    historyFifo.read (historyFifo.getNumReady()).forEach ([this] (int index) {
        const auto [isLevel, value] = historyRing[(size_t) index];
        auto& history = isLevel ? levelHistory : secondHistory;
        // The marker is queued as a level, so the second values are kept.
        if (value < 0)
        {
            history.clear();
            return;
        }
        // A level opens a new line and a second value follows its comma, so the pair 300 and 12 is
        // traced as 300,12.
        if (trace != nullptr)
            *trace << juce::String::formatted (isLevel ? "\n%d," : "%d", value);
        // Index 0 is the newest reading; beyond 5000 entries the oldest drops off the back.
        history.insert (history.begin(), value);
        if ((int) history.size() > historySize)
            history.pop_back();
    });
}

//==============================================================================
void MorvinCalibration::sendOnThreshold (int sensor)
{
    // The reverse of the join in takeController: 300 goes out as 300 / 128 = 2 and 300 & 0x7f =
    // 44.
    const int t = getOnThreshold (sensor);
    sender.post (controller (onHigh, t / 128), controller (onLow, t & 0x7f));
}

void MorvinCalibration::sendOffThreshold (int sensor)
{
    const int t = getOffThreshold (sensor);
    sender.post (controller (offHigh, t / 128), controller (offLow, t & 0x7f));
}

void MorvinCalibration::dumpAllThreshold()
{
    // The threshold controllers name no sensor, so each sensor is selected before its two pairs
    // are posted.
    for (int s = 1; s <= numSensors; ++s)
    {
        sender.post (controller (sensorSelect, s));
        sendOnThreshold (s);
        sendOffThreshold (s);
    }
    sender.post (controller (sensorSelect, selection->getSelectedId()));
}

void MorvinCalibration::saveConfiguration (const juce::File& file)
{
    juce::XmlElement root ("CONFIGURATION_CHANTER");
    auto* calibration = root.createNewChildElement ("CALIBRAGE");
    for (int s = 1; s <= numSensors; ++s)
    {
        auto* sensor = calibration->createNewChildElement ("SENSEUR");
        // Ids in the file count from 0: sensor 1 is saved as id 0, and loadConfiguration adds the
        // 1 back.
        sensor->setAttribute ("id", s - 1);
        sensor->setAttribute ("on", getOnThreshold (s));
        sensor->setAttribute ("off", getOffThreshold (s));
    }
    if (const auto result = XmlFileWriter::writeWithReason (root, file); result.failed())
        DiagnosticLog::printf ("Calibration file %s could not be written: %s\n", file.getFullPathName().toRawUTF8(),
                               result.getErrorMessage().toRawUTF8());
}

void MorvinCalibration::loadConfiguration (const juce::File& file)
{
    if (! file.existsAsFile())
        return;
    const auto root = SafeXmlReader::parseFile (file);
    const auto* calibration = root != nullptr ? root->getChildByName ("CALIBRAGE") : nullptr;
    if (calibration == nullptr)
        return;

    // Sensors absent from the file keep their present thresholds, and ids outside 0 to 9 are
    // passed over. When an id is repeated, the last entry wins.
    for (const auto* sensor : calibration->getChildIterator())
    {
        const int s = sensor->getIntAttribute ("id", 0) + 1;
        if (s < 1 || s > numSensors)
            continue;
        // The upper limit keeps the value within two seven-bit halves: 1024 goes out as 8 and 0.
        onThresholds[(size_t) s] = juce::jlimit (0, 1024, sensor->getIntAttribute ("on", 0));
        offThresholds[(size_t) s] = juce::jlimit (0, 1024, sensor->getIntAttribute ("off", 0));
    }
    // The parameters still show the selected sensor's old thresholds until they are refreshed from
    // the tables.
    const int selected = selection->getSelectedId();
    onThreshold->setValue (getOnThreshold (selected), true);
    offThreshold->setValue (getOffThreshold (selected), true);
}

void MorvinCalibration::parameterChanged (KelParameter* p)
{
    if (p == onThreshold || p == offThreshold)
    {
        const int s = selection->getSelectedId();
        if (s < 1 || s > numSensors)
            return;
        (p == onThreshold ? onThresholds : offThresholds)[(size_t) s] = (int) ((KelDoubleParameter*) p)->getValue();
        // These read the threshold from the table, not from the parameter, so the table has to be
        // written first.
        p == onThreshold ? sendOnThreshold (s) : sendOffThreshold (s);
    }
    else if (p == selection)
    {
        const int s = selection->getSelectedId();
        sender.post (controller (sensorSelect, s));
        onThreshold->setValue (getOnThreshold (s), true);
        offThreshold->setValue (getOffThreshold (s), true);
        drainHistory(); // the old sensor's levels still on their way go too
        levelHistory.clear();
    }
    else if (p == calibrationOn)
        sender.post (controller (sensorSelect, calibrationOn->getValue() ? selection->getSelectedId() : 0));
}
