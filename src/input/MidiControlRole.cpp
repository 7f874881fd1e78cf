/*
 * Handles the messages of the control channel in a fixed order: program changes first, then MIDI
 * learn, then the learnt bindings. The message path stores preset calls, learnt program numbers
 * and editor reloads in atomics, and takeHandedOverWork carries them out later. The learn editor's
 * parameters mirror one descriptor at a time: selecting a row loads it silently, and a change in a
 * field is written back to that descriptor and saved. The program-change entry shown follows the
 * current preset's name.
 */
#include "MidiControlRole.h"

#include "MapperHost.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelNumericalParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/ProgramChangeTable.h"

namespace
{
// A higher controller number is not bound, and learning keeps waiting.
constexpr int highestLearntController = 125;
constexpr int valueIsNumberLow = 96, valueIsNumberHigh = 97; // these learn their value, not their number
constexpr int controllerItem = 1, noteItem = 2; // MIDI_CONTROL_CC_NOTE
} // namespace

//==============================================================================
MidiControlRole::MidiControlRole (KelParameterManager& registry, MapperHost& owner) : host (owner)
{
    const auto own = [&] (auto* p) { return owned.take (p); };
    controlParameter = own (registry.findParameterAs<KelStringEnumParameter> ("MIDI_CONTROL_PARAMETER"));
    controlInversed = own (registry.findParameterAs<KelBoolParameter> ("MIDI_CONTROL_INVERSED"));
    controlSwitchType = own (registry.findParameterAs<KelStringEnumParameter> ("MIDI_CONTROL_SWITCH_TYPE"));
    controlCcNote = own (registry.findParameterAs<KelStringEnumParameter> ("MIDI_CONTROL_CC_NOTE"));
    controlValue = own (registry.findParameterAs<KelNoteParameter> ("MIDI_CONTROL_VALUE"));
    controlLearn = own (registry.findParameterAs<KelBoolParameter> ("MIDI_CONTROL_LEARN"));
    presetPcLearn = own (registry.findParameterAs<KelBoolParameter> ("PRESET_PC_LEARN"));
    presetPcValue = own (registry.findParameterAs<KelDoubleParameter> ("PRESET_PC_VALUE"));
    // Not taken into owned: its changes arrive through the change listener, which the destructor
    // removes.
    presetName = registry.findParameterAs<KelStringParameter> ("PRESET_NAME");
    presetName->addChangeListener (this);

    controlSwitchType->clear();
    controlSwitchType->addItem (KelMIDIParameter::momentary, "_moment");
    controlSwitchType->addItem (KelMIDIParameter::toggle, "_toggle");
    controlSwitchType->addItem (KelMIDIParameter::automatic, "_auto");
    controlSwitchType->finalizeList();
    controlSwitchType->setSelectedId (KelMIDIParameter::momentary, true);
    controlValue->setIsNote (true, true);

    controlCcNote->clear();
    controlCcNote->addItem (controllerItem, "CC");
    controlCcNote->addItem (noteItem, "Note");
    controlCcNote->finalizeList();
    controlCcNote->setSelectedId (controllerItem, true);

    controlParameter->clear();
    // Item ids are the row plus 1, and editedDescriptor subtracts the 1 again.
    for (int i = 0; i < KelParameterManager::getNbMIDIParam(); ++i)
        controlParameter->addItem (i + 1, KelParameterManager::getMIDIParam (i)->getName());
    controlParameter->finalizeList();
    controlParameter->setSelectedId (1, true);
    // Names are resolved once here, so that handling a message needs no lookup. A row without a
    // descriptor or without a parameter in this registry stays null and is skipped by
    // driveBindings.
    for (int i = 0; i < maxLearnRows; ++i)
        if (auto* d = KelParameterManager::getMIDIParam (i))
            learnTargets[(size_t) i] = registry.findParameter (d->getName());
    // Needs the lists filled and a row selected, so it comes after them.
    updateControlParameterSelection();
    showCurrentPC();
}

MidiControlRole::~MidiControlRole()
{
    presetName->removeChangeListener (this);
}

void MidiControlRole::parameterChanged (KelParameter* p)
{
    if (p == controlParameter)
    {
        updateControlParameterSelection();
        return;
    }

    // The editor's fields write into the descriptor being edited.
    if (p != controlSwitchType && p != controlInversed && p != controlCcNote && p != controlValue)
        return;
    // No descriptor for the selected row means there is nowhere to write, so the edit is ignored.
    auto* d = editedDescriptor();
    if (d == nullptr)
        return;

    if (p == controlSwitchType)
        d->setSwitchType (controlSwitchType->getSelectedId());
    else if (p == controlInversed)
        d->setInverted (controlInversed->getValue());
    else if (p == controlValue)
        d->setMidiCCValue (controlValue->getValue());
    else
    {
        // Switching between controller and note changes how the number is displayed, so the fields
        // are loaded again.
        d->setMidiCC (controlCcNote->getSelectedId() == controllerItem);
        updateControlParameterSelection();
    }
    KelParameterManager::saveConfig();
}

void MidiControlRole::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == presetName)
        showCurrentPC();
}

//==============================================================================
MidiRoleResult MidiControlRole::process (const juce::MidiMessage& message) noexcept
{
    if (message.isProgramChange())
    {
        // Programs count from 1 here: the MIDI byte 0 becomes 1 and 127 becomes 128. That leaves 0
        // free to mean "nothing handed over" in the atomics.
        const int number = message.getProgramChangeNumber() + 1;
        // Learning comes before the lookup, so a number already bound can be learnt again instead
        // of calling its preset.
        if (presetPcLearn->getValue())
        {
            // Switched off at once, so that only one program change is learnt.
            presetPcLearn->setValue (false, true);
            programLearnt = number; // bound, shown and saved by the message thread
            return MidiRoleResult::used;
        }
        // An unbound number falls through; neither learning nor the bindings take program changes,
        // so it ends as passed.
        if (ProgramChangeTable::isBound (number))
        {
            programHit = number;
            return MidiRoleResult::used;
        }
    }

    // While learning is on, the existing bindings are not driven, even by a message that learning
    // passes.
    if (controlLearn->getValue())
        return learnFrom (message);

    return driveBindings (message) ? MidiRoleResult::used : MidiRoleResult::passed;
}

KelMIDIParameter* MidiControlRole::editedDescriptor() const noexcept
{
    return KelParameterManager::getMIDIParam (controlParameter->getSelectedId() - 1);
}

MidiRoleResult MidiControlRole::learnFrom (const juce::MidiMessage& message) noexcept
{
    auto* d = editedDescriptor();
    if (d == nullptr)
        return MidiRoleResult::passed;

    if (message.isController() && message.getControllerNumber() <= highestLearntController)
    {
        const int c = message.getControllerNumber();
        d->setMidiCC (true);
        // Controller 7 binds number 7 whatever its value, while controller 96 with value 12 binds
        // number 12.
        d->setMidiCCValue (c == valueIsNumberLow || c == valueIsNumberHigh ? message.getControllerValue() : c);
    }
    else if (message.isNoteOnOrOff() && ! d->isContinuous())
    {
        // Only a switch can be bound to a note. A note-off serves as well as a note-on, since only
        // the number is kept.
        d->setMidiCC (false);
        d->setMidiCCValue (message.getNoteNumber());
    }
    else
    {
        return MidiRoleResult::passed; // learning goes on
    }

    controlLearn->setValue (false, true);
    // The fields belong to the message thread, so the reload is only requested here.
    editorReloadRequested = true;
    KelParameterManager::saveConfig();
    return MidiRoleResult::used;
}

// Goes through every row without stopping at a match, so one controller or note can drive several
// parameters.
bool MidiControlRole::driveBindings (const juce::MidiMessage& message) noexcept
{
    const bool isController = message.isController();
    const bool isNote = message.isNoteOnOrOff();
    if (! isController && ! isNote)
        return false;

    const int number = isController ? message.getControllerNumber() : message.getNoteNumber();
    bool matched = false;
    for (int row = 0; row < maxLearnRows; ++row)
    {
        auto* d = KelParameterManager::getMIDIParam (row);
        auto* target = learnTargets[(size_t) row];
        // The kind is compared along with the number, so controller 60 and note 60 are separate
        // bindings. An unbound row holds -1, which no message carries.
        if (d == nullptr || target == nullptr || d->getMidiCCValue() != number || d->isMidiCC() != isController)
            continue;

        if (isController)
        {
            matched = true;
            const int value = message.getControllerValue();
            if (auto* toggle = dynamic_cast<KelBoolParameter*> (target))
                toggle->setMidiValue (value > 0);
            else if (auto* list = dynamic_cast<KelEnumParameter*> (target))
            {
                // A list takes the value spread over its items, in list order.
                const int items = list->getNumItems();
                // With 5 items, value 0 gives index 0, 64 gives 2 (320 / 128) and 127 gives 4 (635
                // / 128). An empty list is left alone, as it has no item to select.
                if (items > 0)
                    list->setSelectedId (list->getItemId (juce::jmin (items - 1, value * items / 128)), false);
            }
            else if (auto* numeric = dynamic_cast<KelNumericalParameter*> (target))
                numeric->setMidiValue (value);
        }
        else if (auto* toggle = dynamic_cast<KelBoolParameter*> (target))
        {
            // A note drives switches only; on a continuous entry (only a file
            // makes one) it is kept but idle, and the note plays on.
            matched = true;
            // A note-on with velocity 0 is not a note-on to JUCE, so it switches off like a real
            // release.
            toggle->setMidiValue (message.isNoteOn());
        }
    }
    return matched;
}

//==============================================================================
void MidiControlRole::updateControlParameterSelection()
{
    auto* d = editedDescriptor();
    if (d == nullptr)
        return;

    // A continuous parameter has no switch behaviour and takes controllers only, so the type is
    // greyed out and the CC/Note choice is locked.
    if (d->isContinuous())
    {
        controlValue->setIsNote (false, true);
        controlSwitchType->setUseless (true);
        controlCcNote->setSelectedId (controllerItem, true);
        controlCcNote->setEditable (false);
    }
    else
    {
        // Shown as a note name only when the binding is a note; a controller's number is shown
        // plain.
        controlValue->setIsNote (! d->isMidiCC(), true);
        controlSwitchType->setUseless (false);
        controlSwitchType->setSelectedId (d->getSwitchType(), true);
        controlCcNote->setEditable (true);
    }

    // Loading is silent, so that it is not taken for an edit and written back through
    // parameterChanged.
    controlInversed->setValue (d->isInverted(), true);
    controlCcNote->setSelectedId (d->isMidiCC() ? controllerItem : noteItem, true);
    controlValue->setValue (d->getMidiCCValue(), true);
}

void MidiControlRole::clearCmd()
{
    // Number -1 matches no message, so it unbinds the row without removing its descriptor.
    controlValue->setValue (-1, true);
    if (auto* d = editedDescriptor())
        d->setMidiCCValue (-1);
}

void MidiControlRole::takeHandedOverWork()
{
    // Each exchange reads and clears in one step: a request is handled once, and one that arrives
    // later waits for the next call. Two program changes between calls leave only the second.
    if (editorReloadRequested.exchange (false))
        updateControlParameterSelection();

    if (const int learnt = programLearnt.exchange (0); learnt > 0)
    {
        // The number goes to the preset that is current now, when the work is taken over, not when
        // the message came in.
        ProgramChangeTable::setPresetPC (presetName->getValue(), learnt);
        presetPcValue->setValue (learnt, true);
        presetPcValue->setUseless (false);
        KelParameterManager::saveConfig();
    }

    if (const int hit = programHit.exchange (0); hit > 0)
    {
        // A pair naming no preset queues nothing, so a preset already queued stays.
        if (juce::String name; ProgramChangeTable::findPresetNameOf (hit, name))
            if (const int code = host.getPresetCode (name); code >= 0)
                host.queuePreset (code);
    }
}

int MidiControlRole::getCurrentPC() const
{
    return ProgramChangeTable::getPC (presetName->getValue());
}

void MidiControlRole::setCurrentPC (int number)
{
    ProgramChangeTable::setPresetPC (presetName->getValue(), number);
    showCurrentPC(); // what is bound: a number below 1 binds nothing
}

void MidiControlRole::clearPC()
{
    ProgramChangeTable::clearPresetPC (presetName->getValue());

    // Also cancels a learning still in progress, which would otherwise bind the next program
    // change.
    presetPcLearn->setValue (false, true);
    presetPcValue->setValue (-1, true);
    presetPcValue->setUseless (true);
    KelParameterManager::saveConfig();
}

void MidiControlRole::showCurrentPC()
{
    const int number = getCurrentPC();
    presetPcValue->setValue (number, true);
    // A negative number means no binding, and the field is greyed out.
    presetPcValue->setUseless (number < 0);
}
