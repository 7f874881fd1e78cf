#pragma once

#include "KelVoiceSource.h"
#include "app/ParameterOwnership.h"

#include <array>

class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelNoteParameter;
class KelStringEnumParameter;
class KelChanterSource;

/** The three drones: one poly row whose notes 0, 1 and 2 are the bass, the
    middle tenor and the outside tenor, each with its own switch, pan, gain,
    tuning, transposition and sample, edited through the DRONE_*_1..3
    parameters it owns. Never tempered.

    Parameter reactions and tuning duplication run on the message thread; a
    drone VOICE with fewer than three notes simply has fewer drones.
*/
class KelDroneSource : public KelVoiceSource
{
public:
    static constexpr int numDrones = 3;

    /** Item ids leave room for 99 samples per instrument; more would take the
        next instrument's ids. */
    static constexpr int maxListedSamples = 99;

    explicit KelDroneSource (KelParameterManager& registry);
    ~KelDroneSource() override;

    bool addInstrumentData (const juce::String& fileName, DirectoryManager* entry) override;
    void parameterChanged (KelParameter* p) override;
    void setGlobalTransposition (int steps) override;
    void updateParameter() override;
    void loadVoiceCharaceristics (const juce::XmlElement* voiceElement) override;

    /** Refreshes drone n's parameters (n = 0, 1, 2) from its note. */
    void updateDroneParameter (int n);
    void updateFineTuning (int n, bool silent);

    /** Takes over the drones' tuning of the preset read by
        loadVoiceCharaceristics, relative to the chanter's fundamental. */
    void duplicateTuning (const KelChanterSource& chanter);

    /** The DRONE_SAMPLE_i item id of a sample. */
    static int sampleItemId (int instrumentIndex, int sampleIndex) { return instrumentIndex * 100 + sampleIndex + 101; }

private:
    struct Drone
    {
        KelDoubleParameter* pan = nullptr;
        KelBoolParameter* on = nullptr;
        KelDoubleParameter* detune = nullptr;
        KelDoubleParameter* tuning = nullptr;
        KelDoubleParameter* gain = nullptr;
        KelNoteParameter* note = nullptr;
        KelStringEnumParameter* sample = nullptr;
    };

    std::array<Drone, numDrones> drones;
    KelBoolParameter* presetModified = nullptr;
    KelNoteParameter* fundamental = nullptr;
    KelDoubleParameter* fundamentalTuning = nullptr;
    ParameterOwnership owned { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelDroneSource)
};
