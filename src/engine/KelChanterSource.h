#pragma once

#include "KelVoiceSource.h"
#include "app/ParameterOwnership.h"
#include "input/MidiTransposer.h"

class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelNoteParameter;
class KelNoteEnumParameter;
class KelStringEnumParameter;

/** The chanter: a voice with two mono rows. Row 0 plays the note the engine
    decides; row 1, the second voice, plays its harmony through the current
    harmony table. Owns the harmony tables, the chanter half of the tuning
    editor (the CHANTER_* parameters) and a preset's SECOND_VOICE element.

    Note on and off run on the audio thread (they select CHANTER_NOTE, whose
    reaction writes only silent values); edits, preset loading and table
    selection run on the message thread, or on the audio thread when a learnt
    MIDI control changes the second voice.
*/
class KelChanterSource : public KelVoiceSource
{
public:
    /** A list parameter shows harmony table id t as item t + 10. */
    static constexpr int harmonyItemOffset = 10;

    /** CHANTER_SIDE runs from -100 to 100 %; a note's side amount from -1 to 1. */
    static constexpr double sidePercent = 100.0;

    static constexpr float defaultPresence = 0.316228f; // -10 dB

    KelChanterSource (KelParameterManager& registry, const juce::String& ignored = {});
    ~KelChanterSource() override;

    bool addInstrumentData (const juce::String& fileName, DirectoryManager* entry) override;
    void parameterChanged (KelParameter* p) override;
    void setGlobalTransposition (int steps) override;
    void midiNoteOnByIndex (int index, int row) override;
    void midiNoteOffByIndex (int index, int row) override;
    void updateParameter() override;

    /** The instrument note that stands for the chanter's reference note Bb3. */
    int getBb3Correspondance() const { return getBb3Note(); }

    /** The harmony of a chanter note (a voice number), or -1. */
    int processSecondVoiceNote (int number) const;

    void setCurrentHarmony (int tableId);
    void updateCurrentHarmony();
    int getNumHarmonyTables() const noexcept { return harmonyTables.size(); }
    const MidiTransposer* getHarmonyTable (int index) const noexcept { return harmonyTables[index]; }
    const MidiTransposer* getCurrentHarmonyTable() const noexcept { return harmonyTables[currentHarmonyIndex]; }
    const MidiTransposer& getWorkingTable() const noexcept { return workingTable; }

    void updateNoteList();
    void updateSampleList();
    void updateNoteParam();

    /** The VOICE element, then the SECOND_VOICE element. */
    void saveConfig (juce::XmlElement* parent) const override;

    /** Applies a SECOND_VOICE element, or resets the second voice without one. */
    bool loadSecondVoiceConfig (const juce::XmlElement* element);

    /** Takes over the tuning of the notes read by loadVoiceCharaceristics. */
    void duplicateTuning();
    int getTmpFondamentalNote() const;
    float getTmpFondamentalFreq() const;

private:
    int harmonyOf (int number, int fundamentalOwn) const;
    int fundamentalOwnNumber() const;
    void raisePresetModified();
    void setSecondVoiceAtDefaults();

    juce::OwnedArray<MidiTransposer> harmonyTables;
    int currentHarmonyIndex = 0;
    MidiTransposer workingTable;

    KelNoteParameter* fundamental = nullptr;
    KelStringEnumParameter* instrumentList = nullptr;
    KelNoteEnumParameter* noteList = nullptr;
    KelDoubleParameter* noteGain = nullptr;
    KelDoubleParameter* noteTuning = nullptr;
    KelStringEnumParameter* sampleList = nullptr;
    KelDoubleParameter* side = nullptr;
    KelNoteEnumParameter* secondNoteList = nullptr;
    KelDoubleParameter* secondDetune = nullptr;
    KelStringEnumParameter* secondHarmony = nullptr;
    KelBoolParameter* secondActive = nullptr;
    KelDoubleParameter* secondPresence = nullptr;
    KelBoolParameter* presetModified = nullptr;
    ParameterOwnership owned { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelChanterSource)
};
