#pragma once

#include "MidiRoleResult.h"
#include "app/KelParameterOwner.h"
#include "app/ParameterOwnership.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

class KelParameter;
class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;
class KelNoteParameter;
class KelStringParameter;
class KelStringEnumParameter;
class KelMIDIParameter;
class MapperHost;

/** The MIDI mapper's control role: program changes (calling a bound preset,
    learning the current preset's number), MIDI learn and the learnt bindings,
    with the learn editor's parameters and the current preset's entry in the
    program-change table. Owned by the mapper, which hands it the messages of
    the control channel.

    Threads: process runs on the audio thread; what it starts that needs the
    message thread (a preset to queue, a number learnt, the editor to reload)
    goes through atomics that takeHandedOverWork reads. Everything else runs on
    the message thread.
*/
class MidiControlRole : public KelParameterOwner, private juce::ChangeListener
{
public:
    MidiControlRole (KelParameterManager& registry, MapperHost& host);
    ~MidiControlRole() override;

    /** A message of the control channel. Audio thread. */
    MidiRoleResult process (const juce::MidiMessage& message) noexcept;

    /** What the block handed over: the editor's reload, a learnt number, a
        preset to queue. Message thread. */
    void takeHandedOverWork();

    /** Loads the descriptor selected in MIDI_CONTROL_PARAMETER into the
        learn editor's parameters, silently. */
    void updateControlParameterSelection();

    /** Unbinds the descriptor being edited. */
    void clearCmd();

    /** The number bound to the current preset, -1 for none; binding one to
        it (shown in PRESET_PC_VALUE); and unbinding it. */
    int getCurrentPC() const;
    void setCurrentPC (int number);
    void clearPC();

    void parameterChanged (KelParameter* p) override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    KelMIDIParameter* editedDescriptor() const noexcept;
    MidiRoleResult learnFrom (const juce::MidiMessage& message) noexcept;
    bool driveBindings (const juce::MidiMessage& message) noexcept;
    void showCurrentPC();

    MapperHost& host;
    ParameterOwnership owned { *this };
    KelStringEnumParameter *controlParameter = nullptr, *controlSwitchType = nullptr, *controlCcNote = nullptr;
    KelBoolParameter *controlInversed = nullptr, *controlLearn = nullptr;
    KelNoteParameter* controlValue = nullptr;
    KelBoolParameter* presetPcLearn = nullptr;
    KelDoubleParameter* presetPcValue = nullptr;
    KelStringParameter* presetName = nullptr; // listened to

    // Handed from the block to the message thread.
    std::atomic<bool> editorReloadRequested { false };
    std::atomic<int> programHit { 0 }; // a bound program change to queue, 1..128; 0 none
    std::atomic<int> programLearnt { 0 }; // a program change learnt for the current preset

    // The learnable parameters of this engine, by MIDI-learn list row.
    static constexpr int maxLearnRows = 64;
    std::array<KelParameter*, maxLearnRows> learnTargets {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiControlRole)
};
