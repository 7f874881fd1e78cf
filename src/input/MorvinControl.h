#pragma once

#include "app/KelParameterOwner.h"
#include "app/ParameterOwnership.h"
#include "MorvinSender.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelNoteParameter;
class KelStringEnumParameter;
class EngineMapper;
class MorvinCalibration;
class MorvinMappingList;

/** The sensor chanter: turns the holes it reports into notes, glissandi and
    pitch through the fingering mappings, keeps its calibration and status in
    parameters, and sends it its settings and fingering table.

    Threads: processMIDIMessage runs on the audio thread and never sends,
    prints, writes, allocates or starts a timer; what it asks of the message
    thread (the heartbeat's answer, the editor's display, the watchdog) goes
    through atomics, the sender's queue and the poller. Everything else runs
    on the message thread.
*/
class MorvinControl : public KelParameterOwner, public juce::ChangeListener
{
public:
    class Mapping; // one fingering rule: MorvinMapping.h

    static constexpr int numSensors = 10; // as MorvinCalibration
    static constexpr int historySize = 5000;
    static constexpr int maxRecordedEvents = 10000;
    static constexpr double watchdogMs = 2000.0;
    static constexpr int referenceNote = 70; // the chanter definitions' reference

    MorvinControl (KelParameterManager& registry, EngineMapper& mapper);
    ~MorvinControl() override;

    /** The block's events after the control's pass. Audio thread. */
    const juce::MidiBuffer& processMIDIMessage (const juce::MidiBuffer& in, float seconds) noexcept;

    /** The block's sample rate, for the times of recorded events. */
    void prepareToPlay (double sampleRate) noexcept { rate = sampleRate; }

    void sendOnThreshold (int sensor);
    void sendOffThreshold (int sensor);
    void sendGlissandoDelay();
    void dumpAllThreshold();
    void sendCurrentFingeringToChanter();
    void clearAllPitchs (int sensor);

    // Mapping editor (message thread).
    int addMapping (const juce::String& text, int note, int pitch);
    void addEmptyFingering();
    void duplicateCurrentFingering();
    void createFingeringFromChanter();
    void deleteCurrentFingering();
    void swapFingering();
    void rebuildList (bool keepSelection);
    void loadCurrentMapping (bool withHoles);
    void updateMappingList();
    void loadFingering (const juce::String& fileName);
    /** The listed mapping file of exactly that name, where it was found;
        none when no listed file has it. Never a path. */
    juce::File findMappingFile (const juce::String& fileName) const;
    void saveFingering (const juce::File& file);
    void checkFingering();

    // Calibration and the preset's element (message thread).
    void saveConfiguration (const juce::File& file);
    void loadConfiguration (const juce::File& file);
    void saveConfig (juce::XmlElement* preset) const;
    void loadConfig (const juce::XmlElement* element);

    void parameterChanged (KelParameter* p) override;
    void forceParameterUpdate (KelParameter* p) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The watchdog's check of the last heartbeat; the poller runs it. */
    void checkWatchdog();

    const MorvinMappingList& getMappings() const noexcept { return *mappings; }
    int getOnThreshold (int sensor) const noexcept;
    int getOffThreshold (int sensor) const noexcept;
    /** The last levels and second values, newest first, as the poller copied them. */
    const std::vector<int>& getLevelHistory() const noexcept;
    const std::vector<int>& getSecondHistory() const noexcept;

    // Tests: the device's side (not owned; nullptr for the device manager's
    // output) for controls made after the call, the clock of the watchdog.
    static void setTestOutput (MorvinSender::Output* output);
    void setClock (std::function<double()> millisecondClock) { clock = std::move (millisecondClock); }
    MorvinSender& getSender() noexcept { return *sender; }

private:
    // Decoder, audio thread.
    void handleFingering (int fingering, const juce::MidiMessage& message, int position, bool generated) noexcept;
    void handleCoverage (const juce::MidiMessage& message, int position, bool generated) noexcept;
    void handleHeartbeat (int value) noexcept;
    void record (const juce::MidiMessage& message, int position) noexcept;
    void sendProgram (int program) noexcept;
    int glissandoController (bool target) const noexcept;
    void poll();
    void loadFingeringFile (const juce::File& file);

    EngineMapper& midiMapper;
    ParameterOwnership owned { *this };
    std::unique_ptr<MorvinMappingList> mappings;
    MorvinSender::DeviceOutput deviceOutput;
    std::unique_ptr<MorvinSender> sender;
    std::unique_ptr<MorvinCalibration> calibration; // posts through the sender
    std::function<double()> clock;
    int pollerTask = 0;

    std::array<KelBoolParameter*, 9> sensorHoles {}, fingeringHoles {}, ignoreHoles {};
    std::array<KelDoubleParameter*, 9> sensorPitches {};
    KelDoubleParameter *pitch = nullptr, *playSpeed = nullptr, *glissandoThreshold = nullptr, *glissandoRate = nullptr;
    KelNoteParameter *note = nullptr, *fundamental = nullptr;
    KelStringEnumParameter *mapping = nullptr, *mappingList = nullptr;
    KelBoolParameter *follow = nullptr, *rawMode = nullptr, *mvmMode = nullptr, *play = nullptr,
                     *startChanterPressure = nullptr, *startDronePressure = nullptr, *isMorvin = nullptr,
                     *presetModified = nullptr;
    KelParameter* chanterType = nullptr;

    std::atomic<int> wantedProgram { 1 };
    std::atomic<int> lastFingering { 0 };
    std::atomic<bool> editGuard { false };
    std::atomic<double> lastHeartbeat { -1 };
    std::atomic<int> mappingToShow { 0 }; // the block's selection, shown by the poller
    std::atomic<bool> restartPlay { false };
    int currentId = -1, previousId = -1;
    juce::Array<juce::File> mappingFiles; // parallel to SENSOR_MAPPING_LIST's items

    // The editor's previews: written by the message thread, played and
    // emptied by the next empty block, which only ever try-locks.
    juce::SpinLock injectionLock;
    std::array<juce::MidiMessage, 8> injection;
    int injectionCount = 0;
    std::atomic<bool> injectionPending { false };

    // The block's own.
    double rate = 44100.0;
    int currentNote = -1000, nextNote = -1000, glissandoSource = -1, lastPitch = 0;
    double clockSeconds = 0, glissandoClock = 0;
    struct RecordedEvent
    {
        double time;
        juce::MidiMessage message;
    };
    std::vector<RecordedEvent> recorded; // capacity made in advance
    int playIndex = -1;
    juce::MidiBuffer work, out;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvinControl)
};
