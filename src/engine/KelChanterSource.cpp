/*
 * Plays the chanter on two rows of notes: row 0 carries the melody, and row 1 a second voice
 * derived from it. The harmony comes from a working table of offsets from the fundamental, filled
 * from the chosen built-in table or edited by hand as the custom one. Parameter changes arrive in
 * parameterChanged and act on the selected note, the instrument or the harmony, while the update
 * methods carry the state back to the controls. List ids are indexes plus one, so the note list
 * must be current before the second voice's list and the note controls are refreshed from it.
 */
#include "KelChanterSource.h"

#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"

#include <KelResources.h>

namespace
{
constexpr int customItem = MidiTransposer::customId + KelChanterSource::harmonyItemOffset;
} // namespace

KelChanterSource::KelChanterSource (KelParameterManager& registry, const juce::String&) : KelVoiceSource (true, 2)
{
    fundamental = owned.take (registry.findParameterAs<KelNoteParameter> ("FONDAMENTAL"));
    instrumentList = owned.take (registry.findParameterAs<KelStringEnumParameter> ("CHANTER_LIST"));
    noteList = owned.take (registry.findParameterAs<KelNoteEnumParameter> ("CHANTER_NOTE"));
    noteGain = owned.take (registry.findParameterAs<KelDoubleParameter> ("CHANTER_GAIN"));
    noteTuning = owned.take (registry.findParameterAs<KelDoubleParameter> ("CHANTER_TUNING"));
    sampleList = owned.take (registry.findParameterAs<KelStringEnumParameter> ("CHANTER_SAMPLE"));
    side = owned.take (registry.findParameterAs<KelDoubleParameter> ("CHANTER_SIDE"));
    secondNoteList = owned.take (registry.findParameterAs<KelNoteEnumParameter> ("CHANTER_SECOND_NOTE"));
    secondDetune = owned.take (registry.findParameterAs<KelDoubleParameter> ("CHANTER_SECOND_DETUNE"));
    secondHarmony = owned.take (registry.findParameterAs<KelStringEnumParameter> ("CHANTER_SECOND_HARMONY"));
    secondActive = owned.take (registry.findParameterAs<KelBoolParameter> ("CHANTER_SECOND_ACTIVE"));
    secondPresence = owned.take (registry.findParameterAs<KelDoubleParameter> ("CHANTER_SECOND_PRESENCE"));
    presetModified = registry.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED");

    instrumentList->clear();
    sampleList->clear();

    // The custom table first, then the built-in ones; the first built-in is the default.
    harmonyTables.add (new MidiTransposer());
    secondHarmony->addItem (customItem, "_custom");
    secondHarmony->setSelectedId (customItem, false);

    auto builtIn = MidiTransposer::readTables (
        juce::String::fromUTF8 (KelResources::KEL_HARMONY_xml, KelResources::KEL_HARMONY_xmlSize));
    // Tables are taken from the front, which keeps the list in the order they were read. A size of
    // 2 means the first built-in table has just joined the custom one, at index 1.
    while (! builtIn.isEmpty())
    {
        auto* table = harmonyTables.add (builtIn.removeAndReturn (0));
        secondHarmony->addItem (table->getId() + harmonyItemOffset, table->getName());
        if (harmonyTables.size() == 2)
        {
            currentHarmonyIndex = 1;
            secondHarmony->setSelectedId (table->getId() + harmonyItemOffset, false);
        }
    }
    secondHarmony->finalizeList();
}

KelChanterSource::~KelChanterSource() = default;

bool KelChanterSource::addInstrumentData (const juce::String& fileName, DirectoryManager* entry)
{
    if (! KelVoiceSource::addInstrumentData (fileName, entry))
        return false;

    // The base class has already appended the instrument, so the count serves as its id: the third
    // instrument gets id 3 and has index 2.
    instrumentList->addItem (getNumInstruments(), getInstrument (getNumInstruments() - 1)->getName());
    instrumentList->finalizeList();
    return true;
}

int KelChanterSource::fundamentalOwnNumber() const
{
    const auto* f = getNote (getFundamentalIndex());
    return f != nullptr ? f->getMidiNote() : -1;
}

// Finds the harmony of a note through its distance from the fundamental, or gives -1 when no
// playable note fits. With fundamental 60 and number 67 the table is asked for offset 7; if it
// answers 4, h is 64. When the chanter has no note 64, the octave below, 52, is tried before the
// octave above, 76.
int KelChanterSource::harmonyOf (int number, int fundamentalOwn) const
{
    if (fundamentalOwn < 0 || number < 0)
        return -1;

    const int h = fundamentalOwn + workingTable.processNoteOffset (number - fundamentalOwn);
    for (const int candidate : { h, h - 12, h + 12 })
        if (candidate >= 0 && checkNoteExist (candidate))
            return candidate;
    return -1;
}

int KelChanterSource::processSecondVoiceNote (int number) const
{
    return harmonyOf (number, fundamentalOwnNumber());
}

// A melody note on row 0 selects itself in the list and starts its harmony on row 1. Calls for row
// 1 go straight to the base class, so a harmony does not start one of its own.
void KelChanterSource::midiNoteOnByIndex (int index, int row)
{
    if (row != 0)
    {
        KelVoiceSource::midiNoteOnByIndex (index, row);
        return;
    }

    noteList->setSelectedId (index + 1, false);
    KelVoiceSource::midiNoteOnByIndex (index, 0);

    const int h = processSecondVoiceNote (getNoteMidiNote (index));
    if (h >= 0)
        midiNoteOn (h, 1);
}

void KelChanterSource::midiNoteOffByIndex (int index, int row)
{
    if (row != 0)
    {
        KelVoiceSource::midiNoteOffByIndex (index, row);
        return;
    }

    noteList->setSelectedId (0, false);
    KelVoiceSource::midiNoteOffByIndex (index, 0);

    // The harmony to stop is worked out again from the working table; the number started at
    // note-on is not remembered.
    const int h = processSecondVoiceNote (getNoteMidiNote (index));
    if (h >= 0)
        midiNoteOff (h, 1);
}

void KelChanterSource::raisePresetModified()
{
    presetModified->setValue (true, false);
}

void KelChanterSource::parameterChanged (KelParameter* p)
{
    const int selectedNote = noteList->getSelectedId() - 1; // -1: none

    if (p == side)
    {
        const float amount = (float) (side->getValue() / sidePercent);
        for (int r = 0; r < getNumRows(); ++r)
            for (auto* note : getRow (r).notes)
                note->setSideAmount (amount);
        raisePresetModified();
    }
    else if (p == instrumentList)
    {
        // Both reactions of a chanter change run: its samples, then its notes.
        updateNoteList();
        updateSampleList();
        raisePresetModified();
        // updateSampleList reads the instrument list's choice, so it can run before this call. The
        // notes belong to the source itself, so their list is filled again once the instrument has
        // changed.
        setCurrentInstrument (instrumentList->getSelectedId() - 1);
        updateNoteList();
        updateNoteParam();
        raisePresetModified();
    }
    else if (p == noteList)
    {
        updateNoteParam();
    }
    else if (p == noteGain)
    {
        // The gain goes to the same index in each row, so a note has one level as melody or
        // harmony.
        if (getNote (selectedNote) != nullptr)
            for (int r = 0; r < getNumRows(); ++r)
                getNote (selectedNote, r)->setGain ((float) noteGain->getValue());
        raisePresetModified();
    }
    else if (p == noteTuning)
    {
        if (getNote (selectedNote) != nullptr)
            setNoteCurrentFrequency (selectedNote, (float) noteTuning->getValue());
        raisePresetModified();
    }
    else if (p == sampleList)
    {
        if (getNote (selectedNote) == nullptr)
        {
            DiagnosticLog::printf ("pas de note sélectionnée\n");
            return;
        }
        replaceNoteSample (selectedNote, getCurrentInstrument(), sampleList->getSelectedId() - 1);
        // The controls are read back from the note, because the tuning range is built around its
        // native frequency.
        updateNoteParam();
        raisePresetModified();
    }
    else if (p == secondHarmony)
    {
        setCurrentHarmony (secondHarmony->getSelectedId() - harmonyItemOffset);
        raisePresetModified();
    }
    else if (p == secondActive || p == secondPresence)
    {
        raisePresetModified();
    }
    else if (p == secondDetune)
    {
        if (getNote (selectedNote) == nullptr)
            return;

        // The edit is stored by distance from the fundamental, not by note number: note 67 over
        // fundamental 60 changes the entry for offset 7. The table must be changed before the
        // harmony is worked out, so that the list and the sounding voice get the new note. The
        // result is no longer a built-in table, so the list moves to the custom item.
        const int noteValue = noteList->getItemNote (noteList->getSelectedId() - 1);
        const int offset = noteValue - fundamental->getValue();
        workingTable.setNoteOffsetTransposition (offset, (int) secondDetune->getValue());

        const int h = processSecondVoiceNote (getNoteMidiNote (selectedNote));
        secondNoteList->updateItem (selectedNote + 1, h);
        raisePresetModified();
        secondHarmony->setSelectedId (customItem, false);
        if (h >= 0)
        {
            // The lock keeps the test for playing and the new note together with respect to
            // rendering.
            const juce::ScopedLock lock (getRenderLock());
            if (isPlaying())
                midiNoteOn (h, 1);
        }
    }
}

// Rebuilds the note list and selects its first note. The harmony list comes last because it copies
// that selection; callers run updateNoteParam afterwards to load the note's controls.
void KelChanterSource::updateNoteList()
{
    noteList->clear();
    for (int i = 0; i < getNumNotes(); ++i)
        noteList->addItem (i + 1, getNoteMidiNote (i), getNote (i)->getToneTransposition() != 0);
    noteList->finalizeList();
    noteList->setSelectedId (1, false);
    updateCurrentHarmony();
}

void KelChanterSource::updateSampleList()
{
    sampleList->clear();
    if (auto* instrument = getInstrument (instrumentList->getSelectedId() - 1))
        for (int j = 0; j < instrument->getNumSamples(); ++j)
            sampleList->addItem (j + 1, instrument->getSampleDataName (j));
    sampleList->finalizeList();
}

void KelChanterSource::updateNoteParam()
{
    const int i = noteList->getSelectedId() - 1;
    const auto* note = getNote (i);
    if (note == nullptr)
    {
        secondNoteList->setSelectedId (0, true);
        return;
    }

    noteGain->setValue (note->getGain(), true);
    sampleList->setSelectedId (note->getSampleIndex() + 1, true);
    // The range is moved before the value, so the value is set within this note's own limits: a
    // native 440 Hz allows 396 to 484 Hz. The detune is the harmony's number minus the note's, so
    // harmony 64 under note 67 shows -3.
    const double native = getNoteNativeFrequency (i);
    noteTuning->setRange (native * 0.9, native * 1.1, 0.01);
    noteTuning->setValue (getNoteCurrentFrequency (i), true);
    secondNoteList->setSelectedId (i + 1, true);
    secondDetune->setValue (secondNoteList->getItemNote (i) - noteList->getItemNote (i), true);
}

void KelChanterSource::setCurrentHarmony (int tableId)
{
    // The search goes by table id, not position, as the custom table also sits in the array. An
    // unknown id leaves currentHarmonyIndex and the working table as they were.
    for (int i = 0; i < harmonyTables.size(); ++i)
    {
        if (harmonyTables[i]->getId() == tableId)
        {
            currentHarmonyIndex = i;
            updateCurrentHarmony();
            secondHarmony->setSelectedId (tableId + harmonyItemOffset, true);
            return;
        }
    }

    WarningPresenter::show ("Kelmara", "Chanter harmony not found");

    // The list keeps showing the table still in use, so a save writes it back.
    if (const auto* current = harmonyTables[currentHarmonyIndex])
        secondHarmony->setSelectedId (current->getId() + harmonyItemOffset, true);
}

void KelChanterSource::updateCurrentHarmony()
{
    const auto* current = harmonyTables[currentHarmonyIndex];
    // A built-in table overwrites the working one. For the custom table the copy is skipped,
    // because the hand-made offsets exist in the working table and would be lost.
    if (current != nullptr && current->getId() != MidiTransposer::customId)
        workingTable.applyTransposer (current);

    const int fundamentalOwn = fundamentalOwnNumber();
    secondNoteList->clear();
    // A note without a harmony is still added, with -1, so that the same position means the same
    // note in both lists.
    for (int i = 0; i < getNumNotes(); ++i)
        secondNoteList->addItem (i + 1, harmonyOf (getNote (i)->getMidiNote(), fundamentalOwn), false);
    secondNoteList->setSelectedId (noteList->getSelectedId(), false);
    secondNoteList->finalizeList();
}

void KelChanterSource::setGlobalTransposition (int steps)
{
    // The base class shifts first, so the numbers read for the fundamental and the lists are the
    // shifted ones.
    KelVoiceSource::setGlobalTransposition (steps);
    fundamental->setValue (getNoteMidiNote (getFundamentalIndex()), false);
    updateNoteList();
    updateSampleList();
    updateNoteParam();
}

void KelChanterSource::updateParameter()
{
    fundamental->setValue (getNoteMidiNote (getFundamentalIndex()), false);
    // The instrument is selected before updateSampleList, which reads its choice from this list.
    instrumentList->setSelectedId (getCurrentInstrument() + 1, true);
    updateNoteList();
    updateSampleList();
    updateNoteParam();
}

void KelChanterSource::saveConfig (juce::XmlElement* parent) const
{
    KelVoiceSource::saveConfig (parent);

    auto* e = parent->createNewChildElement ("SECOND_VOICE");
    XmlFileWriter::setBoolAttribute (*e, "ACTIVE", secondActive->getValue());
    e->setAttribute ("HARMONY", secondHarmony->getSelectedId() - harmonyItemOffset);
    XmlFileWriter::setDoubleAttribute (*e, "PRESENCE", secondPresence->getValue());

    // A built-in table is saved by its id alone; only the custom one needs its offsets written
    // out.
    const auto* current = getCurrentHarmonyTable();
    if (current != nullptr && current->getId() == MidiTransposer::customId)
        workingTable.saveConfig (e);
}

void KelChanterSource::setSecondVoiceAtDefaults()
{
    secondActive->setValue (false, false);
    secondPresence->setValue (defaultPresence, true);
    secondHarmony->setSelectedId (harmonyItemOffset, true);
    setCurrentHarmony (0);
}

bool KelChanterSource::loadSecondVoiceConfig (const juce::XmlElement* element)
{
    if (element == nullptr)
    {
        setSecondVoiceAtDefaults();
    }
    else
    {
        secondActive->setValue (element->getBoolAttribute ("ACTIVE", false), true);
        secondHarmony->setSelectedId (element->getIntAttribute ("HARMONY", 0) + harmonyItemOffset, true);
        secondPresence->setValue (element->getDoubleAttribute ("PRESENCE", defaultPresence), true);
        // The table is chosen before the saved offsets are read, as choosing a built-in one
        // overwrites the working table. Only the first child element is read. The closing
        // updateCurrentHarmony applies a built-in table again, so saved offsets last only when the
        // custom table is current.
        setCurrentHarmony (secondHarmony->getSelectedId() - harmonyItemOffset);

        for (auto* child : element->getChildIterator())
        {
            if (! child->isTextElement())
            {
                workingTable.loadConfig (child);
                break;
            }
        }
    }

    updateCurrentHarmony();
    return true;
}

int KelChanterSource::getTmpFondamentalNote() const
{
    const auto* f = getRow (0).previousNotes[getDuplicateFundamentalIndex()];
    return f != nullptr ? f->getMidiNote() : -1;
}

float KelChanterSource::getTmpFondamentalFreq() const
{
    const auto* f = getRow (0).previousNotes[getDuplicateFundamentalIndex()];
    return f != nullptr ? f->getNoteFrequency() : 0.0f;
}

// Carries the tuning of the previous notes over to the present ones. It first finds the note that
// sits where the old fundamental sat relative to Bb3, then gives each note with a counterpart the
// same frequency ratio to the new fundamental. Without an old fundamental there is no ratio to
// copy, and only the controls are refreshed.
void KelChanterSource::duplicateTuning()
{
    DiagnosticLog::printf ("Debut de la duplication d'accord\n");

    const auto& previous = getRow (0).previousNotes;
    const int A = getDuplicateBb3();
    const int B = getTmpFondamentalNote();
    const float fB = getTmpFondamentalFreq();
    if (B < 0 || fB <= 0)
    {
        updateParameter();
        return;
    }

    // Bb3 is brought back to the untransposed numbers that the notes hold. With an old Bb3 of 70
    // and fundamental of 57, the distance is 13; if Bb3 is now 72, note 59 becomes the
    // fundamental.
    const int ownBb3 = getBb3Note() - getGlobalTransposition();
    for (int i = 0; i < getNumNotes(); ++i)
    {
        if (ownBb3 - getNote (i)->getMidiNote() == A - B)
        {
            DiagnosticLog::printf ("Ancienne fondamentale : %d\n", fundamentalOwnNumber());
            setFundamentalIndex (i);
            DiagnosticLog::printf ("Nouvelle fondamentale : %d\n", fundamentalOwnNumber());
            fundamental->setValue (getNote (i)->getMidiNote(), false);
            break;
        }
    }

    const float f = getFondamentaleInitialFreq();
    const int d = fundamental->getValue();
    for (int i = 0; i < getNumNotes(); ++i)
    {
        const int c = getNote (i)->getMidiNote();
        for (auto* other : previous)
        {
            // Notes correspond when they lie equally far from their fundamentals. If the old
            // fundamental was 440 Hz and the old note 660 Hz, a new fundamental of 466 Hz gives
            // 699 Hz. The first match ends the search, and one without a positive frequency leaves
            // the note's tuning alone.
            if (other->getMidiNote() - B == c - d)
            {
                const float fj = other->getNoteFrequency();
                if (fj > 0)
                    setNoteCurrentFrequency (i, f / (fB / fj));
                break;
            }
        }
    }

    // The fundamental parameter may hold an untransposed number from the search above; this sets
    // it and the lists from the final state.
    updateParameter();
}
