/*
 * Routes each incoming MIDI message through the control, on-screen keyboard, chanter and keyboard
 * roles, and keeps the note table the chanter role translates with. Controller definitions and
 * channel settings are static and shared by all mappers, so initCommonParameter must run before
 * the first one is built. Choosing a definition or a mode rebuilds currentTable on the message
 * thread, then publishes a copy that message handling reads without locking. Work that does not
 * belong on the audio thread is flagged there and picked up by pollMessageThreadWork.
 */
#include "MidiMapper.h"

#include "MapperHost.h"
#include "MidiChanterRole.h"
#include "MidiControlRole.h"
#include "MidiKeyboardRole.h"
#include "MidiMessageCheck.h"

#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/MessageThread.h"
#include "app/SystemClipboardWriter.h"
#include "app/Translation.h"
#include "app/WarningPresenter.h"

#include <KelResources.h>

#include <cmath>

namespace
{
constexpr int allItem = 1; // "_all" in the channel lists
// Keeps item ids above zero: the identity mode, id -1, becomes item 9, and id 0 becomes item 10.
constexpr int modeItemOffset = 10; // a chanter mode's item id is its table id + 10
constexpr int identityModeId = -1; // "Chanter mode": no alteration
// Separate bits, so a lamp can show both: a used and a passed message together give 3.
constexpr int usedMark = 1, passedMark = 2;
constexpr int allNotesOff = 123;
constexpr const char* factoryDefaultPreset = "presetpardefaut2016";

bool isSensorChanter (int id)
{
    return id == 131015 || id == 141015 || id == 151015 || id == 161015;
}

bool isMessageThread()
{
    return MessageThread::isCurrent();
}

bool isPlayableNumber (int note)
{
    return note >= 0 && note <= 127;
}

template <typename Kind> Kind* common (const char* name)
{
    // Null when the name is unknown or the parameter is of another kind. The assertion speaks in
    // debug builds only, so callers still have to cope with null.
    auto* p = dynamic_cast<Kind*> (KelParameterManager::getCommonParameter (name));
    jassert (p != nullptr);
    return p;
}

void fillChannelList (KelStringEnumParameter* list, int selectedId)
{
    if (list == nullptr)
        return;

    // Channel 16 carries the on-screen keyboards: no item.
    list->clear();
    list->addItem (allItem, "_all");
    // The item id is the channel plus 1, because 1 is taken by "_all": channel 1 is item 2 and
    // channel 15 is item 16. channelMatches relies on the same shift.
    for (int c = 1; c <= 15; ++c)
        list->addItem (c + 1, juce::String (c));
    list->finalizeList();
    list->setSelectedId (selectedId, true);
}
} // namespace

juce::OwnedArray<MIDIControler> MidiMapper::controllerTab;
int MidiMapper::nbInstance = 0;
KelStringEnumParameter* MidiMapper::defaultControllerListParameter = nullptr;
KelNoteParameter* MidiMapper::chanterFondamentalParameter = nullptr;
KelStringEnumParameter* MidiMapper::chanterChannelParameter = nullptr;
KelBoolParameter* MidiMapper::midiChanterModeManagementOn = nullptr;
KelStringEnumParameter* MidiMapper::keyboardChannelParameter = nullptr;
KelStringEnumParameter* MidiMapper::controlChannelParameter = nullptr;
KelBoolParameter* MidiMapper::chanterOnParameter = nullptr;
KelBoolParameter* MidiMapper::keyboardOnParameter = nullptr;

//==============================================================================
void MidiMapper::initCommonParameter()
{
    // Only the first user builds the shared state; later ones are just counted, and
    // destroyCommonParameter has to balance each call.
    if (nbInstance++ > 0)
        return;

    MidiConfiguration::forgetConfiguredReference();

    defaultControllerListParameter = common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
    chanterFondamentalParameter = common<KelNoteParameter> ("MIDI_BB3_EQUIV");
    chanterChannelParameter = common<KelStringEnumParameter> ("MIDI_CHANTER_CHANNEL");
    midiChanterModeManagementOn = common<KelBoolParameter> ("MIDI_CHANTER_MODE_MGT_ON");
    keyboardChannelParameter = common<KelStringEnumParameter> ("MIDI_KEYBOARD_CHANNEL");
    controlChannelParameter = common<KelStringEnumParameter> ("MIDI_CONTROL_CHANNEL");
    chanterOnParameter = common<KelBoolParameter> ("MIDI_CHANTER_ON");
    keyboardOnParameter = common<KelBoolParameter> ("MIDI_KEYBOARD_ON");

    // Item 2 is channel 1.
    fillChannelList (chanterChannelParameter, 2);
    fillChannelList (keyboardChannelParameter, allItem);
    fillChannelList (controlChannelParameter, allItem);

    auto builtIns = MIDIControler::createBuiltIns();
    // removeAndReturn gives up ownership, which the unique_ptr takes over at once.
    while (! builtIns.isEmpty())
        addControllerToList (std::unique_ptr<MIDIControler> (builtIns.removeAndReturn (0)));
    for (const auto& file : MIDIControler::findFiles (DataFolder::get()))
        addControllerToList (std::make_unique<MIDIControler> (file));

    if (auto* list = defaultControllerListParameter)
    {
        list->clear();
        // Filled after both sources are loaded, so that the items follow the table's order by
        // name.
        for (auto* controler : controllerTab)
            list->addItem (controler->getId(), controler->getName());
        list->finalizeList();
        list->setSelectedId (genericControlerId, true);
    }
}

void MidiMapper::destroyCommonParameter()
{
    // The test for 0 keeps an unmatched call from driving the count negative. The definitions are
    // deleted only with the last user.
    if (nbInstance == 0 || --nbInstance > 0)
        return;

    controllerTab.clear();
}

void MidiMapper::addControllerToList (std::unique_ptr<MIDIControler> controler)
{
    // An invalid definition is deleted here with its unique_ptr.
    if (controler == nullptr || ! controler->isValid())
        return;

    int position = 0;
    // Keeps the table sorted by name, an equal name going after those already there. Mappers
    // remember their definition by index, so inserting once one has been chosen would shift what
    // that index means.
    while (position < controllerTab.size() && ! (controllerTab[position]->getName() > controler->getName()))
        ++position;
    controllerTab.insert (position, controler.release());
}

//==============================================================================
static_assert (MidiMapper::noSuchNote == MidiKeyboardRole::noSuchNote, "one note for none");
static_assert (MidiMapper::centredPitchWheel == MidiChanterRole::centredPitchWheel, "one centre");

MidiMapper::MidiMapper (MapperHost& owner) : host (owner)
{
    // These parameters are shared and outlive the mapper, so the destructor has to take the
    // listener off each again.
    for (auto* broadcaster : std::initializer_list<juce::ChangeBroadcaster*> {
             defaultControllerListParameter, midiChanterModeManagementOn, chanterOnParameter })
        if (broadcaster != nullptr)
            broadcaster->addChangeListener (this);

    auto& registry = host.getParameterManager();
    const auto own = [&] (auto* p) { return owned.take (p); };
    currentControllerList = own (registry.findParameterAs<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_CURRENT"));
    chanterDetune = own (registry.findParameterAs<KelDoubleParameter> ("MIDI_CHANTER_DETUNE"));
    controlActivity = own (registry.findParameterAs<KelDoubleParameter> ("MIDI_CONTROL_ACTIVITY"));
    keyboardActivity = own (registry.findParameterAs<KelDoubleParameter> ("MIDI_KEYBOARD_ACTIVITY"));
    chanterActivity = own (registry.findParameterAs<KelDoubleParameter> ("MIDI_CHANTER_ACTIVITY"));
    chanterPitchBendOn = own (registry.findParameterAs<KelBoolParameter> ("MIDI_CHANTER_PITCHBEND"));
    pitchBendEmphasizer = own (registry.findParameterAs<KelDoubleParameter> ("PITCHBEND_EMPHASIZER"));
    midiGlissando = own (registry.findParameterAs<KelBoolParameter> ("MIDI_GLISSANDO"));
    chanterInNote = own (registry.findParameterAs<KelNoteEnumParameter> ("MIDI_CHANTER_IN_NOTE"));
    chanterOutNote = own (registry.findParameterAs<KelNoteEnumParameter> ("MIDI_CHANTER_OUT_NOTE"));
    chanterMode = own (registry.findParameterAs<KelStringEnumParameter> ("MIDI_CHANTER_MODE"));
    chanterAlteration = own (registry.findParameterAs<KelBoolParameter> ("MIDI_CHANTER_ALTERATION"));
    presetName = registry.findParameterAs<KelStringParameter> ("PRESET_NAME");
    lastInput = own (registry.findParameterAs<KelStringParameter> ("MIDI_LAST_INPUT"));
    consoleActive = own (registry.findParameterAs<KelBoolParameter> ("MIDI_CONSOLE_ACTIVE"));
    chanterLearn = own (registry.findParameterAs<KelBoolParameter> ("MIDI_CHANTER_LEARN"));
    chanterLearnTimer = own (registry.findParameterAs<KelStringParameter> ("MIDI_CHANTER_LEARN_TIMER"));
    lastEventText = own (registry.findParameterAs<KelStringParameter> ("MIDI_LAST_EVENT"));
    sensorIsMorvin = own (registry.findParameterAs<KelBoolParameter> ("SENSOR_IS_MORVIN"));
    nextNote = registry.findParameterAs<KelNoteParameter> ("NEXT_NOTE");
    sensorMvmMode = registry.findParameterAs<KelBoolParameter> ("SENSOR_MVM_MODE");
    presetModified = registry.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED");
    currentNote = registry.findParameterAs<KelNoteParameter> ("CURRENT_NOTE");

    controlRole = std::make_unique<MidiControlRole> (registry, host);
    // Built before the chanter role, which holds a reference to it.
    keyboardRole = std::make_unique<MidiKeyboardRole> (registry);
    chanterRole = std::make_unique<MidiChanterRole> (registry, *this, *keyboardRole);
    chanterLearnTimer->setUseless (true);

    // The chanter modes: the custom table first, then the compiled-in ones.
    modes.add (new MidiTransposer());
    // The custom table must stay at index 0: copyMode, redirectUnplayableNotes and
    // setControllerNoteTransposition address it there.
    auto tables = MidiTransposer::readTables (
        juce::String::fromUTF8 (KelResources::KEL_GAMME_xml, KelResources::KEL_GAMME_xmlSize));
    while (! tables.isEmpty())
        modes.add (tables.removeAndReturn (0));
    // Falls back to the first table if none carries the identity id.
    identityIndex = juce::jmax (0, findModeIndex (identityModeId));
    chanterMode->clear();
    for (auto* mode : modes)
        chanterMode->addItem (mode->getId() + modeItemOffset, mode->getName());
    chanterMode->finalizeList();
    // Keeps the preselected index valid when fewer tables were read than it expects.
    currentModeIndex = juce::jmin (currentModeIndex, modes.size() - 1);
    chanterMode->setSelectedId (modes[currentModeIndex]->getId() + modeItemOffset, true); // shown from the start

    currentControllerList->clear();
    currentControllerList->addItem (defaultControlerItem, "_default_midi_chanter");
    for (auto* controler : controllerTab)
        currentControllerList->addItem (controler->getId(), controler->getName());
    currentControllerList->finalizeList();

    droneSwitch = registry.findParameterAs<KelBoolParameter> ("DRONE_ON");

    // Comes after the modes and lists, because it ends in updateCurrentMode, which uses them. With
    // apply false it leaves the shared channels and bindings alone.
    setMIDIControllerById (defaultControlerId(), false);
    currentControllerList->setSelectedId (defaultControlerId(), true);

    // A reference note the configuration gave (learnt, say) outlives the
    // first selection of the default definition; later changes set their own.
    if (const int configuredReference = MidiConfiguration::takeConfiguredReference(); configuredReference >= 0)
    {
        chanterFondamentalParameter->setValue (configuredReference, true);
        updateCurrentMode();
    }

    if (Translation::singleton != nullptr)
        Translation::singleton->addChangeListener (this);

    // Started last, so that neither the poll nor the timer can meet a half-built mapper.
    pollerTask = MessageThreadPoller::addTask ([this] { pollMessageThreadWork(); });
    startTimer (timerMs);
}

MidiMapper::~MidiMapper()
{
    // The timer and the poll stop first, so nothing calls back while the rest is taken apart.
    stopTimer();
    MessageThreadPoller::removeTask (pollerTask);

    for (auto* broadcaster : std::initializer_list<juce::ChangeBroadcaster*> {
             defaultControllerListParameter, midiChanterModeManagementOn, chanterOnParameter, Translation::singleton })
        if (broadcaster != nullptr)
            broadcaster->removeChangeListener (this);
}

//==============================================================================
bool MidiMapper::channelMatches (const KelStringEnumParameter* list, int channel) noexcept
{
    if (list == nullptr)
        return false;

    const int id = list->getSelectedId();
    // JUCE reports channel 0 for messages without a channel, such as start and stop, so those
    // match "_all" only.
    return id == allItem || (channel >= 1 && id == channel + 1);
}

void MidiMapper::addMark (KelDoubleParameter* lamp, int mark) noexcept
{
    // Marks add up until timerCallback clears the lamp, so a used message does not hide a passed
    // one.
    lamp->setValue ((double) ((int) lamp->getValue() | mark), false);
}

// Returns true when a note role used the message, which then holds its rewritten form. The roles
// are asked in turn, and the first that does not pass the message settles the result; messages
// used by the control role return false.
bool MidiMapper::processMidiMessage (juce::MidiMessage& message) noexcept
{
    // Checked before anything reads the bytes, so a malformed message does not reach the console
    // either.
    if (! MidiMessageCheck::isWellFormed (message))
        return false;

    // Recorded before any role rewrites the message, so the console shows what came in.
    console.record (message, consoleActive->getValue());
    rewrittenNote = message.isNoteOnOrOff() ? message.getNoteNumber() : 0;
    const int channel = message.getChannel();

    if (channelMatches (controlChannelParameter, channel))
    {
        // Only an all-notes-off on the control channel causes a panic.
        if (message.isControllerOfType (allNotesOff))
            panicNow(); // and the message goes on

        // A message the control role uses or drops ends here, so a learnt note is not also played.
        if (controlRole->process (message) != Result::passed)
        {
            addMark (controlActivity, usedMark);
            return false;
        }
        addMark (controlActivity, passedMark);
    }

    if (channel == screenKeyboardChannel)
    {
        // True means untransposed. A message this role passes can still reach the chanter and
        // keyboard roles below if their channel is "_all".
        const auto result = keyboardRole->process (message, true, rewrittenNote);
        if (result != Result::passed)
            return result == Result::used;
    }

    // The chanter comes before the keyboard: when both listen to the same channel, the keyboard
    // gets only what the chanter role passed.
    if (chanterOnParameter != nullptr && chanterOnParameter->getValue()
        && channelMatches (chanterChannelParameter, channel))
    {
        const auto result = chanterRole->process (message, rewrittenNote);
        if (result != Result::passed)
        {
            addMark (chanterActivity, usedMark);
            return result == Result::used;
        }
        addMark (chanterActivity, passedMark);
    }

    if (keyboardOnParameter == nullptr || ! keyboardOnParameter->getValue()
        || ! channelMatches (keyboardChannelParameter, channel))
        return false;

    const auto result = keyboardRole->process (message, false, rewrittenNote);
    // A dropped message also counts as used: the role dealt with it, even if nothing is to be
    // played.
    addMark (keyboardActivity, result != Result::passed ? usedMark : passedMark);
    return result == Result::used;
}

//==============================================================================
void MidiMapper::notifyStartMidiBufferProcess() noexcept
{
    // Reads and clears the request in one step, so each panic runs once, and before the block's
    // messages are handled.
    if (panicRequested.exchange (false))
        panicNow();
}

void MidiMapper::notifyEndMidiBufferProcess (bool emptyBlock) noexcept
{
    console.endBlock (emptyBlock);
}

void MidiMapper::panicNow() noexcept
{
    host.stopChanter();
    droneSwitch->setValue (false, false);
    // The chanter is already stopped, so keys still held must not bring a note back when they are
    // released.
    keyboardRole->panic();
}

int MidiMapper::getLastChanterPitchWheel() const noexcept
{
    return chanterRole->getLastPitchWheel();
}

void MidiMapper::midiPanic()
{
    panicRequested = true;
}

int MidiMapper::translateChanterToInstrumentNote (int note) const noexcept
{
    // The note is first made relative to the chanter's reference note, then shifted, then placed
    // on the instrument. With references 70 and 58 and a shift of -1 for offset 2, note 72 becomes
    // 2 - 1 + 58 = 59.
    const int offset = note - (chanterFondamentalParameter != nullptr ? chanterFondamentalParameter->getValue() : 70);
    const int target = offset + publishedShift (offset) + host.getChanterReferenceNote();
    return isPlayableNumber (target) ? target : noSuchNote;
}

int MidiMapper::publishedShift (int offset) const noexcept
{
    // The lower bound is included and the upper excluded, which gives indices 0 to 2 * offsetRange
    // - 1. An offset outside is not shifted.
    if (offset < -offsetRange || offset >= offsetRange)
        return 0;
    // The acquire pairs with the release in publishNoteTable, so the shifts read here are at least
    // as new as the index.
    const auto& table = shiftTables[(size_t) publishedTable.load (std::memory_order_acquire)];
    return table.shifts[(size_t) (offset + offsetRange)].load (std::memory_order_relaxed);
}

void MidiMapper::publishNoteTable()
{
    // Fills the table that readers are not being sent to, then switches the index from 0 to 1 or
    // back. Changes to currentTable stay unheard until this runs.
    const int next = 1 - publishedTable.load();
    auto& table = shiftTables[(size_t) next];
    for (int offset = -offsetRange; offset < offsetRange; ++offset)
        table.shifts[(size_t) (offset + offsetRange)].store (currentTable.getNoteOffsetTransposition (offset),
                                                             std::memory_order_relaxed);
    // Must come after the loop: the release makes the stored shifts visible to whoever loads the
    // new index.
    publishedTable.store (next, std::memory_order_release);
}

//==============================================================================
const MIDIControler* MidiMapper::getCurrentControler() const noexcept
{
    // Loaded once, so the index tested is the index used. The range test covers -1, before a
    // definition is chosen, and an emptied table.
    const int index = currentControler.load();
    return index >= 0 && index < controllerTab.size() ? controllerTab.getUnchecked (index) : nullptr;
}

bool MidiMapper::isCurrentControlerRaw() const noexcept
{
    const auto* controler = getCurrentControler();
    return controler != nullptr && controler->isRaw();
}

int MidiMapper::getFingeringPC() const noexcept
{
    const auto* controler = getCurrentControler();
    return controler != nullptr ? controler->getPc() : 1;
}

int MidiMapper::indexOfControler (int id) noexcept
{
    for (int i = 0; i < controllerTab.size(); ++i)
        if (controllerTab[i]->getId() == id)
            return i;
    return -1;
}

int MidiMapper::defaultControlerId() noexcept
{
    return defaultControllerListParameter != nullptr ? defaultControllerListParameter->getSelectedId()
                                                     : genericControlerId;
}

void MidiMapper::setMIDIControllerById (int id, bool apply)
{
    // An id that no definition carries keeps the current one, or the default.
    int index = indexOfControler (id);
    // The choice falls back step by step: the id asked for, the current definition, the default
    // one, the first in the table. With an empty table nothing changes.
    if (index < 0)
        index = currentControler;
    if (index < 0)
        index = indexOfControler (defaultControlerId());
    if (index < 0)
        index = controllerTab.isEmpty() ? -1 : 0;
    if (index < 0)
        return;

    const auto& controler = *controllerTab[index];
    // Done before the early return, so it is refreshed even when the definition stays the same.
    sensorIsMorvin->setUseless (! isSensorChanter (controler.getId()));

    if (index == currentControler)
        return;

    currentControler = index;
    sensorMvmMode->setValue (controler.isMvm(), false);
    // Definitions with a lower id, or with a reference outside 0..127, leave the reference note as
    // it is.
    if (controler.getId() >= genericControlerId && isPlayableNumber (controler.getFondamental()))
        chanterFondamentalParameter->setValue (controler.getFondamental(), true);

    // Only a change of the shared default arrives with apply set. Choosing a definition for one
    // mapper does not rewrite the channels and bindings that all of them share.
    if (apply)
    {
        // Stays set from here on, so that a later change of language rewrites the composed text as
        // well.
        defaultItemComposed = true;
        updateDefaultItemText();

        // The definition gives a channel number and the list expects channel plus 1.
        if (controler.getChanterChannel() != MIDIControler::none)
            chanterChannelParameter->setSelectedId (controler.getChanterChannel() + 1, false);

        const int control = controler.getControlChannel();
        if (control != MIDIControler::none)
            controlChannelParameter->setSelectedId (control == MIDIControler::allChannels ? allItem : control + 1,
                                                    false);

        const auto bind = [] (const char* name, int number, bool isController, int switchType) {
            // A number the definition leaves out keeps the existing binding.
            if (number == MIDIControler::none)
                return;
            if (auto* descriptor = KelParameterManager::getMIDIParameter (name))
            {
                descriptor->setMidiCC (isController);
                descriptor->setMidiCCValue (number);
                descriptor->setInverted (false);
                descriptor->setSwitchType (switchType);
            }
        };
        // The drone is bound to a note, the two glissando entries to controllers.
        bind ("DRONE_ON", controler.getBourdon(), false,
              controler.getName().contains ("Morvin") ? KelMIDIParameter::automatic : KelMIDIParameter::momentary);
        bind ("GLISSANDO", controler.getGlissando(), true, KelMIDIParameter::momentary);
        bind ("GLISSANDO_NOTE", controler.getGlissandoNote(), true, KelMIDIParameter::momentary);

        KelParameterManager::saveConfig();
    }
    else
    {
        // A caller that wants the default followed sets followsDefault again after this call.
        followsDefault = false;
    }

    // The note list and possibly the reference have changed, so the table and both note lists are
    // rebuilt.
    updateCurrentMode();
}

void MidiMapper::updateDefaultItemText()
{
    if (! defaultItemComposed)
        return;

    // OwnedArray returns null for an index out of range, so an unknown id, giving -1, simply skips
    // the update.
    if (const auto* controler = controllerTab[indexOfControler (defaultControlerId())])
        currentControllerList->updateItem (defaultControlerItem, Translation::translate ("_default_midi_chanter") + " ("
                                                                     + controler->getName() + ")");
}

//==============================================================================
int MidiMapper::findModeIndex (int id) const noexcept
{
    for (int i = 0; i < modes.size(); ++i)
        if (modes[i]->getId() == id)
            return i;
    return -1;
}

int MidiMapper::getCurrentModeId() const noexcept
{
    return modes[currentModeIndex]->getId();
}

void MidiMapper::setCurrentModeById (int id)
{
    const bool identity = id == identityModeId;
    // Identity is not kept as a selected mode: it turns alteration off and selects id 0 instead.
    if (identity)
    {
        chanterAlteration->setValue (false, false);
        id = 0; // the first mode stays selected for when scale modification comes back
    }

    const int index = findModeIndex (id);
    if (index < 0)
    {
        WarningPresenter::show ("Kelmara", "Chanter mode not found");
        return;
    }

    // Rebuilds only on a real change. setControllerNoteTransposition counts on this: with the
    // custom mode already selected, its edit stays in place and nothing is rebuilt.
    if (index != currentModeIndex)
    {
        currentModeIndex = index;
        updateCurrentMode();
    }
    else if (! identity)
    {
        return;
    }

    // Silent, because a notification would lead through parameterChanged back into this method.
    chanterMode->setSelectedId (id + modeItemOffset, true);
}

void MidiMapper::updateCurrentMode()
{
    // The lists below belong to the message thread. From any other thread the rebuild is only
    // requested, and pollMessageThreadWork runs it.
    if (! isMessageThread())
    {
        modeUpdateRequested = true;
        return;
    }
    // Cleared before the work starts, so a request made during the rebuild causes another one.
    modeUpdateRequested = false;

    const bool managed = midiChanterModeManagementOn != nullptr && midiChanterModeManagementOn->getValue();
    const bool chanterOn = chanterOnParameter != nullptr && chanterOnParameter->getValue();
    const bool altered = chanterAlteration->getValue();
    chanterMode->setUseless (! (managed && altered && chanterOn));
    chanterAlteration->setUseless (! (managed && chanterOn));
    chanterDetune->setUseless (! managed);

    const auto* controler = getCurrentControler();
    const int correspondence = host.getChanterReferenceNote();

    // Whether the chanter is on affects only which fields are greyed out, not which table is used.
    if (managed && altered)
    {
        copyMode (currentModeIndex);
        // The factory default preset keeps the mode as written, unplayable notes included.
        if (controler != nullptr && presetName->getValue() != factoryDefaultPreset)
            redirectUnplayableNotes (*controler, correspondence);
    }
    else
    {
        currentTable.applyTransposer (modes[identityIndex]);
    }

    // Has to come before the lists are rebuilt: selecting the edited item at the end leads to
    // showDetuneOf, which reads the published shifts.
    publishNoteTable();

    // Clearing the list loses the selection, so it is kept here and restored at the end.
    const int editedItem = chanterOutNote->getSelectedId();
    chanterInNote->clear();
    chanterOutNote->clear();
    // Silent, since a notified change would run editAlteration and write a shift of 0 into the
    // custom table.
    chanterDetune->setValue (0, true);
    if (controler != nullptr)
    {
        const auto& notes = controler->getNotes();
        for (int i = 0; i < notes.size(); ++i)
        {
            const int offset = notes[i];
            const bool marked = currentTable.getNoteOffsetTransposition (offset) != 0;
            // Marks the notes the mode alters. With references 70 and 58, offset 2 shifted by -1
            // is listed as 72 going in and 59 coming out, marked in both lists.
            chanterInNote->addItem (i + 1, offset + controler->getFondamental(), marked);
            // Both lists use the position plus 1 as item id, and editAlteration subtracts the 1 to
            // find the note again.
            chanterOutNote->addItem (i + 1, currentTable.processNoteOffset (offset) + correspondence, marked);
        }
    }
    chanterInNote->finalizeList();
    chanterOutNote->finalizeList();
    // Notifies on purpose: parameterChanged then loads the detune of the restored item, which was
    // set to 0 above.
    chanterOutNote->setSelectedId (editedItem, false);
}

void MidiMapper::copyMode (int index)
{
    // The custom table is overwritten by any other mode chosen, so a later edit changes one note
    // and keeps the rest of that mode. Index 0 is the custom table itself and needs no copy.
    currentTable.applyTransposer (modes[index]);
    // Alterations start from the selected mode.
    if (index != 0)
        modes[0]->applyTransposer (modes[index]);
}

void MidiMapper::redirectUnplayableNotes (const MIDIControler& controler, int correspondence)
{
    auto& custom = *modes[0];
    const auto& notes = controler.getNotes();
    const auto playable = [&] (int offset) {
        // Tests the note as the mode alters it, not the plain offset, and gives -1 when the
        // chanter lacks it.
        const int note = currentTable.processNoteOffset (offset) + correspondence;
        return host.chanterHasNote (note) ? note : -1;
    };

    // Notes in ascending order: an unplayable note plays the nearest playable
    // note below it; those below the first playable one play that one.
    int best = -1;
    for (int i = 0; i < notes.size(); ++i)
    {
        const int offset = notes[i];
        const int note = playable (offset);
        if (note >= 0)
        {
            // The maximum matters because a mode may shift a higher offset below a lower one; best
            // stays the highest playable note met so far.
            best = juce::jmax (best, note);
            continue;
        }

        // Runs only until a playable note has been found, so it serves the unplayable notes at the
        // low end, which look upwards.
        for (int j = i + 1; best < 0 && j < notes.size(); ++j)
            best = playable (notes[j]);
        // Last resort: the reference note itself, whose offset 0 need not be among the
        // definition's notes.
        if (best < 0)
            best = playable (0);
        if (best < 0)
            continue; // nothing to play in its place: it stays as it is

        // Solves offset + shift + correspondence = best for the shift. With offset 3, reference 58
        // and best 60 it is -1.
        const int shift = best - offset - correspondence;
        currentTable.setNoteOffsetTransposition (offset, shift);
        // The custom table gets the same shift, so an edit starts from what is actually played.
        custom.setNoteOffsetTransposition (offset, shift);
    }
}

void MidiMapper::setControllerNoteTransposition (int index, int shift, bool toCustom)
{
    const auto* controler = getCurrentControler();
    // The index is a position in the definition's note list, counted from 0, not a note number.
    if (controler == nullptr || index < 0 || index >= controler->getNotes().size())
        return;

    const int offset = controler->getNotes()[index];
    currentTable.setNoteOffsetTransposition (offset, shift);
    if (toCustom)
        modes[0]->setNoteOffsetTransposition (offset, shift);
    // Published before the mode is selected, because setCurrentModeById returns without publishing
    // when the custom mode is already current.
    publishNoteTable();
    setCurrentModeById (MidiTransposer::customId);
}

void MidiMapper::editAlteration()
{
    const int item = chanterOutNote->getSelectedId();
    const auto* controler = getCurrentControler();
    // Item 0 means nothing is selected, and an item kept from a longer list may lie past the end
    // of this one.
    if (item < 1 || controler == nullptr || item > controler->getNotes().size())
        return;

    // The detune is read before the call, which may rebuild the lists and set that parameter to 0
    // on the way.
    setControllerNoteTransposition (item - 1, (int) chanterDetune->getValue(), true);

    const int offset = controler->getNotes()[item - 1];
    const int note = currentTable.processNoteOffset (offset) + host.getChanterReferenceNote();
    // Needed when the custom mode was already current, since the lists are not rebuilt then and
    // would show the old note.
    chanterOutNote->updateItem (item, note);
    setPresetModified();

    // Let the player hear the note as it now plays.
    nextNote->setValue (currentNote->getValue() == note ? -2 : note, false);
}

void MidiMapper::showDetuneOf (int item)
{
    const auto* controler = getCurrentControler();
    if (controler == nullptr || item < 1 || item > controler->getNotes().size())
        return;

    if (midiChanterModeManagementOn == nullptr || midiChanterModeManagementOn->getValue())
        chanterDetune->setUseless (false);

    // Silent, so that showing a shift is not taken for an edit of it.
    chanterDetune->setValue (publishedShift (controler->getNotes()[item - 1]), true);
}

void MidiMapper::setGlobalTransposition (int)
{
    // The amount is not used: the rebuild asks the host for its reference note again and
    // recomputes the lists and redirected notes from it.
    updateCurrentMode();
}

//==============================================================================
void MidiMapper::reinitMidiMapper()
{
    currentTable.reInit();
    currentControllerList->setSelectedId (defaultControlerItem, false);

    setMIDIControllerById (defaultControlerId(), false);
    // Set after the selection, which clears it whenever it changes the definition without applying
    // it.
    followsDefault = true;

    // These three resets are silent; notified, they would mark the preset as modified.
    chanterAlteration->setValue (true, true);
    chanterPitchBendOn->setValue (true, true);
    midiGlissando->setValue (false, true);
}

void MidiMapper::setPresetModified()
{
    presetModified->setValue (true, false);
}

void MidiMapper::clearMidiConsole()
{
    // Lines still waiting go first, or the next publish would bring them back into the emptied
    // console.
    console.discardQueued();
    lastInput->setValue ({}, true);
}

void MidiMapper::copyMidiConsole()
{
    SystemClipboardWriter::copyText (lastInput->getValue());
}

void MidiMapper::clearCmd()
{
    controlRole->clearCmd();
}

int MidiMapper::getCurrentPC() const
{
    return controlRole->getCurrentPC();
}

void MidiMapper::setCurrentPC (int number)
{
    controlRole->setCurrentPC (number);
}

void MidiMapper::clearPC()
{
    controlRole->clearPC();
}

void MidiMapper::pollMessageThreadWork()
{
    // Picks up a rebuild that updateCurrentMode put off because it was called on another thread.
    if (modeUpdateRequested)
        updateCurrentMode();

    controlRole->takeHandedOverWork();

    console.publish (*lastInput, *lastEventText);
}

//==============================================================================
void MidiMapper::timerCallback()
{
    // Each tick clears the lamps, so a lamp shows the marks gathered since the previous tick.
    for (auto* lamp : { controlActivity, keyboardActivity, chanterActivity })
        lamp->setValue (0, true);

    if (learnCountdown > 0)
    {
        learnCountdown = learnCountdown - timerMs / 1000.0;
        // Within a hair of zero is zero: 25 steps of 0.2 s make 5 s.
        if (learnCountdown <= 1.0e-9 && chanterLearn->getValue())
        {
            // Silent, so parameterChanged does not run for it; the countdown and the timer field
            // are therefore reset here by hand.
            chanterLearn->setValue (false, true);
            learnCountdown = 0;
            KelParameterManager::saveConfig();
            chanterLearnTimer->setUseless (true);
        }
        // Rounds up to whole seconds, so 4.8 shows 5. The small subtraction keeps a rounding error
        // just above 4 from showing as 5.
        chanterLearnTimer->setValue (juce::String ((int) std::ceil (learnCountdown.load() - 1.0e-9)), true);
    }
}

void MidiMapper::parameterChanged (KelParameter* p)
{
    if (p == consoleActive)
    {
        // Goes through the queue like a message, so the line lands in order among the messages
        // received before and after it.
        console.recordSwitch (consoleActive->getValue());
        if (isMessageThread())
            console.publish (*lastInput, *lastEventText);
    }
    else if (p == chanterAlteration)
    {
        setPresetModified();
        updateCurrentMode();
    }
    else if (p == pitchBendEmphasizer || p == chanterPitchBendOn || p == midiGlissando)
    {
        setPresetModified();
    }
    else if (p == currentControllerList)
    {
        const int id = currentControllerList->getSelectedId();
        // The default item stands for whichever definition is the shared default, so it is
        // resolved to a real id first.
        if (id == defaultControlerItem)
        {
            setMIDIControllerById (defaultControlerId(), false);
            followsDefault = true;
        }
        else
        {
            setMIDIControllerById (id, false);
        }
        setPresetModified();
    }
    else if (p == chanterMode)
    {
        // Undoes the shift used when the list was filled: item 9 is the identity mode, -1.
        setCurrentModeById (chanterMode->getSelectedId() - modeItemOffset);
        setPresetModified();
    }
    else if (p == chanterOutNote)
    {
        showDetuneOf (chanterOutNote->getSelectedId());
    }
    else if (p == chanterDetune)
    {
        // Reached only through a notified change; the silent updates in updateCurrentMode and
        // showDetuneOf do not come here.
        editAlteration();
    }
    else if (p == chanterLearn)
    {
        const bool learning = chanterLearn->getValue();
        // Starts the countdown that timerCallback runs down, or stops it when learning is switched
        // off early.
        learnCountdown = learning ? learnSeconds : 0.0;
        chanterLearnTimer->setUseless (! learning);
    }
}

void MidiMapper::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == defaultControllerListParameter)
    {
        // Here the definition is applied in full: its channels and its drone and glissando
        // bindings are written and saved along with it.
        setMIDIControllerById (defaultControlerId(), true);
    }
    else if (source == midiChanterModeManagementOn || source == chanterOnParameter)
    {
        // Both switches decide which fields are greyed out, and the mode management switch also
        // decides whether the table alters anything.
        updateCurrentMode();
    }
    else if (source == Translation::singleton)
    {
        updateDefaultItemText();
    }
}
