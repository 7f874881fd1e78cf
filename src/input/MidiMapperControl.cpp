// The control role of the MIDI mapper: controller 123, program changes,
// MIDI learn and the learnt bindings, with the learn editor and the
// program-change table.

#include "MidiMapper.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelEnumParameter.h"
#include "app/KelMIDIParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelNumericalParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "engine/KelSource.h"

namespace
{
constexpr int allNotesOff = 123;
constexpr int highestLearntController = 125;
constexpr int valueIsNumberLow = 96, valueIsNumberHigh = 97; // these learn their value, not their number
constexpr int controllerItem = 1, noteItem = 2;              // MIDI_CONTROL_CC_NOTE
} // namespace

// The two arrays are parallel: index i of one belongs to index i of the other, so an add or remove
// must touch both. Being static, they are shared by all mappers, and a change must end in
// publishPCTable or boundPrograms goes stale.
juce::Array<int> MidiMapper::programTab;
juce::StringArray MidiMapper::presetNameTab;
// Mirrors programTab for processControlMidiMessage, which reads these flags without touching the
// arrays. With 129 slots, programs 1 to 128 index directly and slot 0 stays false.
std::array<std::atomic<bool>, 129> MidiMapper::boundPrograms {};

//==============================================================================
MidiMapper::Result MidiMapper::processControlMidiMessage (juce::MidiMessage& message) noexcept
{
    if (message.isControllerOfType (allNotesOff))
        panicNow(); // and the message goes on

    if (message.isProgramChange())
    {
        // The wire value 0 to 127 becomes 1 to 128, which leaves 0 free to mean "nothing waiting"
        // in programLearnt and programHit.
        const int number = message.getProgramChangeNumber() + 1;
        // Learning is tested before the lookup, so a program that is already bound can be given to
        // another preset instead of switching presets.
        if (presetPcLearn->getValue())
        {
            presetPcLearn->setValue (false, true);
            programLearnt = number; // bound, shown and saved by the message thread
            return Result::used;
        }
        if (juce::isPositiveAndBelow (number, (int) boundPrograms.size())
            && boundPrograms[(size_t) number].load (std::memory_order_acquire))
        {
            // Only the number is handed over; takeHandedOverControlWork looks up the preset. Two
            // hits before it runs leave just the later one.
            programHit = number;
            return Result::used;
        }
    }

    // While learning is on, a message drives no binding, even when learnFrom passes it on.
    if (controlLearn->getValue())
        return learnFrom (message);

    return driveBindings (message) ? Result::used : Result::passed;
}

KelMIDIParameter* MidiMapper::editedDescriptor() const noexcept
{
    // Item ids count from 1 and rows from 0: id 3 edits row 2, the same row that driveBindings
    // uses.
    return KelParameterManager::getMIDIParam (controlParameter->getSelectedId() - 1);
}

MidiMapper::Result MidiMapper::learnFrom (const juce::MidiMessage& message) noexcept
{
    auto* d = editedDescriptor();
    if (d == nullptr)
        return Result::passed;

    if (message.isController() && message.getControllerNumber() <= highestLearntController)
    {
        const int c = message.getControllerNumber();
        d->setMidiCC (true);
        // Controller 7 binds as 7 whatever its value, but controller 96 with value 20 binds
        // controller 20.
        d->setMidiCCValue (c == valueIsNumberLow || c == valueIsNumberHigh ? message.getControllerValue() : c);
    }
    else if (message.isNoteOnOrOff() && ! d->isContinuous())
    {
        d->setMidiCC (false);
        d->setMidiCCValue (message.getNoteNumber());
    }
    else
    {
        return Result::passed; // learning goes on
    }

    controlLearn->setValue (false, true);
    // The editor is not refreshed from here; the flag makes takeHandedOverControlWork do it with
    // the new binding.
    editorReloadRequested = true;
    KelParameterManager::saveConfig();
    return Result::used;
}

bool MidiMapper::driveBindings (const juce::MidiMessage& message) noexcept
{
    const bool isController = message.isController();
    const bool isNote = message.isNoteOnOrOff();
    if (! isController && ! isNote)
        return false;

    const int number = isController ? message.getControllerNumber() : message.getNoteNumber();
    bool matched = false;
    // The scan does not stop at a match, so one controller or note can drive several rows.
    for (int row = 0; row < maxLearnRows; ++row)
    {
        auto* d = KelParameterManager::getMIDIParam (row);
        auto* target = learnTargets[(size_t) row];
        // The kind must match as well as the number, so note 60 and controller 60 stay separate
        // bindings.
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
                // With 4 items, value 31 gives index 0, 32 gives 1 and 127 gives 3. An empty list
                // is left alone, though the message still counts as matched.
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
            // A note-on with velocity 0 counts as a note-off in JUCE, so it switches off too.
            toggle->setMidiValue (message.isNoteOn());
        }
    }
    return matched;
}

//==============================================================================
void MidiMapper::updateControlParameterSelection()
{
    auto* d = editedDescriptor();
    if (d == nullptr)
        return;

    if (d->isContinuous())
    {
        // Matches learnFrom, which refuses notes for a continuous entry: the number shows as a
        // controller and the choice between the two is locked.
        controlValue->setIsNote (false, true);
        controlSwitchType->setUseless (true);
        controlCcNote->setSelectedId (controllerItem, true);
        controlCcNote->setEditable (false);
    }
    else
    {
        controlValue->setIsNote (! d->isMidiCC(), true);
        controlSwitchType->setUseless (false);
        controlSwitchType->setSelectedId (d->getSwitchType(), true);
        controlCcNote->setEditable (true);
    }

    controlInversed->setValue (d->isInverted(), true);
    controlCcNote->setSelectedId (d->isMidiCC() ? controllerItem : noteItem, true);
    controlValue->setValue (d->getMidiCCValue(), true);
}

void MidiMapper::clearCmd()
{
    controlValue->setValue (-1, true);
    // -1 lies outside the 0 to 127 of MIDI numbers, so the row matches nothing until it is learnt
    // or set again.
    if (auto* d = editedDescriptor())
        d->setMidiCCValue (-1);
}

void MidiMapper::takeHandedOverControlWork()
{
    // The exchange reads and clears in one step, so a request raised during the refresh survives
    // until the next call.
    if (editorReloadRequested.exchange (false))
        updateControlParameterSelection();

    if (const int learnt = programLearnt.exchange (0); learnt > 0)
    {
        setPresetPC (presetName->getValue(), learnt);
        presetPcValue->setValue (learnt, true);
        presetPcValue->setUseless (false);
        KelParameterManager::saveConfig();
    }

    if (const int hit = programHit.exchange (0); hit > 0)
    {
        // A pair naming no preset queues nothing, so a preset already queued stays.
        const int index = programTab.indexOf (hit);
        if (index >= 0)
            if (const int code = engine.getPresetCode (presetNameTab[index]); code >= 0)
                engine.setNextPresetCode (code, false);
    }
}

//==============================================================================
void MidiMapper::publishPCTable()
{
    // Collected aside first, so that a program bound before and after the change never reads as
    // unbound in between.
    std::array<bool, 129> bound {};
    for (int number : programTab)
        if (number >= 1 && number <= 128)
            bound[(size_t) number] = true;
    for (size_t i = 0; i < bound.size(); ++i)
        boundPrograms[i].store (bound[i], std::memory_order_release);
}

int MidiMapper::getPC (const juce::String& name)
{
    const int index = presetNameTab.indexOf (name);
    return index >= 0 ? programTab[index] : -1;
}

void MidiMapper::setPresetPC (const juce::String& name, int number)
{
    // Backwards, so a removal does not shift indexes still to be visited. Dropping matches on
    // either side keeps a pair unique both ways: with A on 5 and B on 7, giving A 7 removes both
    // and leaves A on 7.
    for (int i = programTab.size(); --i >= 0;)
    {
        if (programTab[i] == number || presetNameTab[i] == name)
        {
            programTab.remove (i);
            presetNameTab.remove (i);
        }
    }
    // "None" only unbinds: no pair with a number below 1 is ever stored.
    if (number >= 1)
    {
        programTab.add (number);
        presetNameTab.add (name);
    }
    publishPCTable();
}

juce::Array<std::pair<int, juce::String>> MidiMapper::getPCTable()
{
    juce::Array<std::pair<int, juce::String>> pairs;
    for (int i = 0; i < programTab.size(); ++i)
        pairs.add ({ programTab[i], presetNameTab[i] });
    return pairs;
}

int MidiMapper::getCurrentPC() const
{
    return getPC (presetName->getValue());
}

void MidiMapper::setCurrentPC (int number)
{
    setPresetPC (presetName->getValue(), number);
    showCurrentPC(); // what is bound: a number below 1 binds nothing
}

void MidiMapper::clearPC()
{
    // Every pair with the name: a file may hold more than one.
    const auto name = presetName->getValue();
    for (int i = presetNameTab.size(); --i >= 0;)
    {
        if (presetNameTab[i] == name)
        {
            programTab.remove (i);
            presetNameTab.remove (i);
        }
    }
    publishPCTable();

    // A learn still waiting is cancelled, or the next program change would bind the preset again.
    presetPcLearn->setValue (false, true);
    presetPcValue->setValue (-1, true);
    presetPcValue->setUseless (true);
    KelParameterManager::saveConfig();
}

void MidiMapper::showCurrentPC()
{
    const int number = getCurrentPC();
    presetPcValue->setValue (number, true);
    presetPcValue->setUseless (number < 0);
}
