/*
 * Plays instrument samples as the notes of a voice, held in one or more parallel rows that carry
 * the same notes but have their own resamplers and switch state. Instruments are added first,
 * because loading a configuration looks up each note's sample by instrument and sample name. Pitch
 * settings are stored on the notes and then multiplied into resampler ratios, so a tuning change
 * has to end in a ratio update. Notes, resamplers and base ratios share one index within a row,
 * and tuning is read from the first row for all of them. Sample changes during play gather and pin
 * the samples before taking the render lock, then swap them under it.
 */
#include "KelVoiceSource.h"

#include "SamplePins.h"
#include "app/DiagnosticLog.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"

#include <cmath>

std::atomic<bool> KelVoiceSource::monoModeActive { false };

KelVoiceSource::KelVoiceSource (bool isChanter, int rowCount) : chanter (isChanter)
{
    // At least one row is made even for a count of 0 or less, which is why other methods use
    // rows[0] without a null check.
    for (int i = 0; i < juce::jmax (1, rowCount); ++i)
        rows.add (new VoiceAttribute());
}

KelVoiceSource::~KelVoiceSource()
{
    // Notes let their samples go before the instruments holding them die.
    rows.clear();
}

//==============================================================================
bool KelVoiceSource::addInstrumentData (const juce::String& fileName, DirectoryManager* entry)
{
    auto instrument = std::make_unique<InstrumentData> (fileName, entry);

    // An instrument that cannot play would only be a blank entry in the lists.
    if (! instrument->wasParsed() || ! instrument->hasUsableSample())
    {
        DiagnosticLog::printf ("Instrument %s skipped: %s\n", fileName.toRawUTF8(),
                               instrument->wasParsed() ? "no usable sample" : "the file cannot be read");
        return false;
    }

    // Names must be unique because attachSample finds instruments by name and stops at the first
    // match. The instrument added first stays, and the new one is dropped with its unique_ptr.
    for (auto* loaded : instruments)
        if (loaded->getName() == instrument->getName())
            return false;

    // Decoded later, at the device's rate once it is known.
    for (int j = 0; j < instrument->getNumSamples(); ++j)
        instrument->getSample (j)->prepareHeldRate (deviceRate);
    instruments.add (instrument.release());
    return true;
}

bool KelVoiceSource::attachSample (SampleNote& note, juce::OwnedArray<SampleNote>&)
{
    // Fills the note only when both names match, and stores the two indices along with the sample
    // so that later code can go back to the instrument. On failure the note is unchanged and the
    // caller decides what to do with it.
    for (int i = 0; i < instruments.size(); ++i)
    {
        auto* instrument = instruments[i];
        if (instrument->getName() != note.getInstrumentName())
            continue;

        const int sampleIndex = instrument->getSampleDataByName (note.getSampleName());
        // No other instrument can bear this name, so the search ends here and falls through to the
        // warning.
        if (sampleIndex < 0)
            break;

        note.setSampleData (instrument->getSample (sampleIndex), i, sampleIndex, instrument->getName());
        return true;
    }

    WarningPresenter::show ("Note or instrument not found",
                            "Instrument:" + note.getInstrumentName() + " note:" + note.getSampleName());
    return false;
}

bool KelVoiceSource::addSampleNote (const juce::XmlElement* element)
{
    // The notes go in first and are taken out again on failure, which keeps the rows equally long.
    // The sample is looked up once and copied to the other rows, so a missing one gives a single
    // warning.
    for (auto* row : rows)
        row->notes.add (new SampleNote (element, transposition));

    // Every row finds the same sample; the first row tells whether it exists.
    if (! attachSample (*rows[0]->notes.getLast(), rows[0]->notes))
    {
        // Leave the rows as they were: a note without a sample has no place.
        for (auto* row : rows)
            row->notes.removeLast();
        return false;
    }

    for (int r = 1; r < rows.size(); ++r)
    {
        const auto* first = rows[0]->notes.getLast();
        rows[r]->notes.getLast()->setSampleData (first->getSampleData(), first->getInstrumentIndex(),
                                                 first->getSampleIndex(), first->getInstrumentName());
    }

    // Resamplers are added only once the sample is attached, so entry i of the notes and entry i
    // of the resamplers belong together.
    for (auto* row : rows)
        row->resamplers.add (new KelResampler (row->notes.getLast(), false));

    return true;
}

bool KelVoiceSource::addTmpSampleNote (const juce::XmlElement* element)
{
    // The note stays outside the rows until its sample is found, so a failure needs no undoing. It
    // gets no resampler: notes in previousNotes added this way only describe a voice.
    auto note = std::make_unique<SampleNote> (element, transposition);
    if (! attachSample (*note, rows[0]->previousNotes))
        return false;

    for (int r = 1; r < rows.size(); ++r)
    {
        auto copy = std::make_unique<SampleNote> (element, transposition);
        copy->setSampleData (note->getSampleData(), note->getInstrumentIndex(), note->getSampleIndex(),
                             note->getInstrumentName());
        rows[r]->previousNotes.add (copy.release());
    }
    rows[0]->previousNotes.add (note.release());
    return true;
}

bool KelVoiceSource::loadConfig (const juce::XmlElement* element)
{
    if (element == nullptr)
        return false;

    // A missing attribute falls back to a mono drone whose fundamental is note 0, and a BB3FORCE
    // of 0 means that no value is forced.
    chanter = element->getBoolAttribute ("ISCHANTER", false);
    mono = element->getBoolAttribute ("MONO", true);
    fundamentalIndex = element->getIntAttribute ("FONDAMENTALE", 0);
    const int forcedBb3 = element->getIntAttribute ("BB3FORCE", 0);
    bb3Note = forcedBb3;

    // The playing state is remembered and cleared before the rows are emptied. Clearing it also
    // lets startPlaying (false) run further down, since that returns at once for a voice already
    // playing.
    const bool wasPlaying = playing;
    playing = false;
    for (auto* row : rows)
        for (auto* note : row->notes)
            if (note->isPlaying())
                note->stopPlaying();

    for (auto* row : rows)
    {
        // previousNotes is emptied before the swap, so notes comes back empty and the old notes
        // live on in previousNotes while the new ones are attached. The resamplers go first
        // because they were built on those old notes.
        row->previousNotes.clear();
        row->resamplers.clear();
        row->notes.swapWith (row->previousNotes);
        row->baseRatios.clear();
        row->currentIndex = 0;
        // The switch state refers to indices of the old notes, so a pending switch must not
        // survive into the new list.
        row->nextIndex = -1;
        row->fading = row->crossfading = row->rising = false;
        row->elapsed = 0;
    }

    bool result = true;
    for (auto* child : element->getChildIterator())
    {
        if (child->isTextElement())
            continue;
        if (! addSampleNote (child))
        {
            // Loading ends at the first note that fails; those before it are kept and the caller
            // gets false.
            result = false;
            break;
        }
    }

    // The notes that did load form a consistent voice, even after a failure.
    updateSide();
    // The new resamplers need the block size and rate already in use, and must have them before
    // the voice starts again.
    if (prepared)
        prepareToPlay (blockSize, deviceRate);
    if (wasPlaying)
        startPlaying (false);

    // The first note's instrument supplies the value when none is forced; an empty voice uses the
    // default.
    const int instrumentBb3 = (getNumNotes() > 0 && instruments[getNote (0)->getInstrumentIndex()] != nullptr)
                                  ? instruments[getNote (0)->getInstrumentIndex()]->getBb3()
                                  : InstrumentData::defaultBb3;
    // bb3Note includes the transposition: a forced 58 with a transposition of 2 gives 60.
    // saveConfig subtracts it again, so the file does not depend on the current transposition.
    bb3Note = transposition + (forcedBb3 != 0 ? forcedBb3 : instrumentBb3);

    for (auto* row : rows)
    {
        row->previousNotes.clear();
        for (auto* resampler : row->resamplers)
            resampler->initialize();
    }

    updateParameter();
    return result;
}

void KelVoiceSource::saveConfig (juce::XmlElement* parent) const
{
    auto* e = parent->createNewChildElement ("VOICE");
    XmlFileWriter::setBoolAttribute (*e, "ISCHANTER", chanter);
    XmlFileWriter::setBoolAttribute (*e, "MONO", mono);
    e->setAttribute ("FONDAMENTALE", fundamentalIndex);

    const int ownBb3 = bb3Note - transposition;
    const auto* first = getNote (0);
    const auto* instrument = first != nullptr ? instruments[first->getInstrumentIndex()] : nullptr;
    // Written only when it differs from the instrument's own value, so a voice without it follows
    // its instrument when loaded again.
    if (instrument == nullptr || ownBb3 != instrument->getBb3())
        e->setAttribute ("BB3FORCE", ownBb3);

    // The first row is enough, as loading rebuilds the others from it.
    for (auto* note : rows[0]->notes)
        note->saveConfig (e);
}

void KelVoiceSource::loadVoiceCharaceristics (const juce::XmlElement* element)
{
    if (element == nullptr)
        return;

    // Reads a voice into previousNotes and the duplicate fields, leaving the notes being played
    // and their resamplers alone.
    duplicateFundamentalIndex = element->getIntAttribute ("FONDAMENTALE", 0);
    duplicateBb3 = element->getIntAttribute ("BB3FORCE", 0);

    for (auto* row : rows)
        row->previousNotes.clear();

    for (auto* child : element->getChildIterator())
        if (! child->isTextElement() && ! addTmpSampleNote (child))
            break;

    updateSide();

    // With no forced value the instrument of the first note read decides, or the default if no
    // note could be read.
    if (duplicateBb3 == 0)
    {
        const auto* first = rows[0]->previousNotes[0];
        const auto* instrument = first != nullptr ? instruments[first->getInstrumentIndex()] : nullptr;
        duplicateBb3 = instrument != nullptr ? instrument->getBb3() : InstrumentData::defaultBb3;
    }
}

//==============================================================================
int KelVoiceSource::getCurrentInstrument() const
{
    // The first note stands for the whole voice, even where replaceNoteSample has given other
    // notes a different instrument. An empty voice gives -1.
    const auto* first = getNote (0);
    return first != nullptr ? first->getInstrumentIndex() : -1;
}

juce::String KelVoiceSource::getInstrumentName (int i) const
{
    // A juce::OwnedArray returns null for an index out of range, so this test also covers a bad i.
    return instruments[i] != nullptr ? instruments[i]->getName() : juce::String();
}

int KelVoiceSource::getInstrumentNbSamples (int i) const
{
    return instruments[i] != nullptr ? instruments[i]->getNumSamples() : 0;
}

juce::String KelVoiceSource::getInstrumentSampleName (int i, int j) const
{
    return instruments[i] != nullptr ? instruments[i]->getSampleDataName (j) : juce::String();
}

void KelVoiceSource::setCurrentInstrument (int k)
{
    auto* instrument = instruments[k];
    // An instrument without samples is refused here, so the search below finds a sample for each
    // note.
    if (instrument == nullptr || instrument->getNumSamples() == 0 || getCurrentInstrument() == k)
        return;

    // Choose every note's sample first and decode them all before the lock.
    juce::Array<int> choices;
    SamplePins pins;
    pinSamplesInUse (pins);
    for (int i = 0; i < getNumNotes(); ++i)
    {
        const int own = getNote (i)->getMidiNote();
        const int sampleNote = getNote (i)->getSampleMidiNote();
        // Two candidates are tracked: the sample closest to the sounding note, and one recorded at
        // the same note as the present sample.
        int nearest = -1, nearestDistance = std::numeric_limits<int>::max(), sameNote = -1;

        for (int j = 0; j < instrument->getNumSamples(); ++j)
        {
            const int candidate = instrument->getSample (j)->getNote();
            const int distance = std::abs (candidate - own);
            if (distance <= nearestDistance) // ties go to the later sample
            {
                nearestDistance = distance;
                nearest = j;
            }
            if (candidate == sampleNote)
                sameNote = j;
        }

        // An exact match wins, then the same recorded note, then the nearest. For note 60 now
        // played from a sample at 58, samples at 58 and 62 are equally near and the tie goes to
        // 62, but the one at 58 is chosen; a sample at 60 would beat both.
        const int choice = (nearestDistance == 0 || sameNote < 0) ? nearest : sameNote;
        choices.add (choice);
        pins.add (instrument->getSample (choice));
    }

    const juce::ScopedLock lock (getRenderLock());
    const bool wasPlaying = playing;
    // In a mono voice the note off does nothing, and the note on below restarts the switch timing
    // of the current note. Otherwise the pair stops the note and starts it on its new sample.
    if (wasPlaying)
        for (int r = 0; r < rows.size(); ++r)
            midiNoteOffByIndex (rows[r]->currentIndex, r);

    for (int i = 0; i < choices.size(); ++i)
        swapNoteSample (i, k, choices[i]);

    if (wasPlaying)
        for (int r = 0; r < rows.size(); ++r)
            midiNoteOnByIndex (rows[r]->currentIndex, r);
}

void KelVoiceSource::replaceNoteSample (int i, int k, int j)
{
    auto* instrument = instruments[k];
    if (getNote (i) == nullptr || instrument == nullptr || instrument->getSample (j) == nullptr)
        return;

    // The pins are declared before the lock, so they outlive it and are let go only after the
    // render lock is free.
    SamplePins pins;
    pinSamplesInUse (pins);
    pins.add (instrument->getSample (j));

    const juce::ScopedLock lock (getRenderLock());
    swapNoteSample (i, k, j);
}

void KelVoiceSource::swapNoteSample (int i, int k, int j)
{
    // Expects the caller to hold the render lock and to have pinned the sample. It changes the
    // sound but keeps the note and its tuning, where setNoteSample takes the new sample as it
    // comes.
    auto* note = getNote (i);
    auto* instrument = instruments[k];
    if (note == nullptr || instrument == nullptr || instrument->getSample (j) == nullptr)
        return;
    if (note->getInstrumentIndex() == k && note->getSampleIndex() == j)
        return;

    // These are read before assignSample, because the note's pitch depends on the sample it holds.
    const int own = note->getMidiNote();
    const float frequency = note->getNoteFrequency();
    const float temperedFrequency = note->getNoteTemperedFrequency();

    assignSample (i, k, j);

    // The steps make up the distance to the new sample: note 60 on a sample recorded at 57 gets 3.
    // This call also turns tempered off.
    setNoteTranposisition (i, own - instrument->getSample (j)->getNote());
    // The frequencies are put back last, so that neither the new sample nor its steps decide the
    // tuning. Both setters do nothing until the voice is prepared.
    setNoteCurrentFrequency (i, frequency);
    setNoteCurrentTemperedFrequency (i, temperedFrequency);
}

void KelVoiceSource::setNoteSample (int i, int k, int j)
{
    auto* instrument = instruments[k];
    if (! isValidNote (i) || instrument == nullptr || instrument->getSample (j) == nullptr)
        return;

    SamplePins pins;
    pinSamplesInUse (pins);
    pins.add (instrument->getSample (j));

    const juce::ScopedLock lock (getRenderLock());
    assignSample (i, k, j);

    // A different sample can change the note's pitch and with it the lowest or highest note, so
    // the sides of all notes are worked out again.
    updateSide();
    tempered = false;
    updateRatio (i);
}

void KelVoiceSource::pinSamplesInUse (SamplePins& pins) const
{
    // Covers the notes of a voice read for duplication as well as those that can sound, so the
    // caller's pins hold both sets beside the newly chosen samples.
    for (auto* row : rows)
    {
        for (auto* note : row->notes)
            pins.add (note->getSampleData());
        for (auto* note : row->previousNotes)
            pins.add (note->getSampleData());
    }
}

//==============================================================================
void KelVoiceSource::setGlobalPitch (double factor)
{
    if (std::abs (factor - globalPitch) <= 1e-6)
        return;

    globalPitch = factor;
    updateResamplingRatio();
}

void KelVoiceSource::setGlobalTransposition (int steps)
{
    // bb3Note already contains the old transposition, so only the difference is added: going from
    // 2 to 5 adds 3. The old value must be read before it is replaced on the next line.
    bb3Note += steps - transposition.load();
    transposition = steps;
    for (auto* row : rows)
        for (auto* note : row->notes)
            note->setGlobalTransposition (steps);
    updateResamplingRatio();
}

void KelVoiceSource::setIsTempered (bool shouldBeTempered, bool)
{
    tempered = shouldBeTempered;
    updateResamplingRatio();
}

void KelVoiceSource::temper()
{
    const auto* fundamental = getNote (fundamentalIndex);
    // Without preparation the tempered setter would refuse the values anyway.
    if (fundamental == nullptr || ! prepared)
        return;

    const float fF = fundamental->getNoteFrequency();
    const int nF = fundamental->getMidiNote();
    for (int i = 0; i < getNumNotes(); ++i)
    {
        // Equal temperament counted from the fundamental, a factor of 2^(1/12) per semitone. With
        // a fundamental of 480 Hz, a note 12 steps up gets 960 Hz and one 7 steps up about 719 Hz.
        // The results are heard only while tempered is set.
        const double f = i == fundamentalIndex ? (double) fF
                                               : (double) fF * std::pow (2.0, (getNote (i)->getMidiNote() - nF) / 12.0);
        setNoteCurrentTemperedFrequency (i, (float) f);
    }
}

int KelVoiceSource::getNoteTranposition (int i) const
{
    const auto* note = getNote (i);
    return note != nullptr ? note->getToneTransposition() : 0;
}

void KelVoiceSource::setNoteTranposisition (int i, int steps)
{
    if (! isValidNote (i))
        return;

    // All rows get the same steps, since they must stay copies of each other.
    for (auto* row : rows)
        row->notes[i]->setToneTransposition (steps);

    updateSide();
    tempered = false;
    updateRatio (i);
}

float KelVoiceSource::getNoteCurrentFrequency (int i) const
{
    const auto* note = getNote (i);
    return note != nullptr ? note->getNoteFrequency() : 0.0f;
}

float KelVoiceSource::getNoteNativeFrequency (int i) const
{
    const auto* note = getNote (i);
    return note != nullptr ? note->getSampleFrequency() : 0.0f;
}

void KelVoiceSource::setNoteCurrentFrequency (int i, float hz)
{
    if (! prepared || ! isValidNote (i))
        return;

    for (auto* row : rows)
        row->notes[i]->setNoteFrequency (hz);
    updateRatio (i);
}

void KelVoiceSource::setNoteCurrentTemperedFrequency (int i, float hz)
{
    if (! prepared || ! isValidNote (i))
        return;

    for (auto* row : rows)
        row->notes[i]->setNoteTemperedFrequency (hz);
    updateRatio (i);
}

float KelVoiceSource::getFondamentaleInitialFreq() const
{
    return getNoteCurrentFrequency (fundamentalIndex);
}

int KelVoiceSource::getNoteMidiNote (int i) const
{
    const auto* note = getNote (i);
    // This is the number as heard from outside, with the global transposition; getMidiNote on the
    // note itself leaves it out. Note on, note off and the lookups below compare against this sum.
    return note != nullptr ? note->getMidiNote() + transposition : -1;
}

float KelVoiceSource::getMidiNoteFrequency (int number) const
{
    for (int i = 0; i < getNumNotes(); ++i)
        if (getNoteMidiNote (i) == number)
            return getNote (i)->getNoteFrequency();
    return 0.0f;
}

bool KelVoiceSource::checkNoteExist (int number) const
{
    // -1 is what getNoteMidiNote and getCurrentNote return for no note, and it is accepted here as
    // existing.
    if (number == -1)
        return true;

    for (int i = 0; i < getNumNotes(); ++i)
        if (getNoteMidiNote (i) == number)
            return true;
    return false;
}

SampleNote* KelVoiceSource::getNote (int i, int row) const noexcept
{
    // An unknown row or index gives null instead of failing, which callers use as their range
    // check.
    auto* r = rows[row];
    return r != nullptr ? r->notes[i] : nullptr;
}

KelResampler* KelVoiceSource::getResampler (int i, int row) const noexcept
{
    auto* r = rows[row];
    return r != nullptr ? r->resamplers[i] : nullptr;
}

void KelVoiceSource::recomputeCrossfadeTime()
{
    // The share is a percentage of the whole switch: 0.2 s with a share of 25 gives a crossfade of
    // 0.05 s. Elapsed positions were counted against the old length, so they start again from 0.
    crossfadeTime = totalSwitchTime * crossfadeShare / 100.0f;
    clearCrossFadePosition();
}

void KelVoiceSource::setTotalSwitchTime (float seconds)
{
    totalSwitchTime = seconds;
    recomputeCrossfadeTime();
}

void KelVoiceSource::setCrossfadeShare (float percent)
{
    crossfadeShare = percent;
    recomputeCrossfadeTime();
}

void KelVoiceSource::setDipLevel (float level)
{
    dipLevel = level;
    clearCrossFadePosition();
}

void KelVoiceSource::updateSide()
{
    if (! chanter)
        return;

    for (auto* row : rows)
    {
        if (row->notes.isEmpty())
            continue;

        int lo = std::numeric_limits<int>::max(), hi = std::numeric_limits<int>::min();
        for (auto* note : row->notes)
        {
            lo = juce::jmin (lo, note->getMidiNote());
            hi = juce::jmax (hi, note->getMidiNote());
        }

        // Spreads the notes from -1 for the lowest to 1 for the highest: between 55 and 69, note
        // 62 lands on 0. If all notes have the same pitch they get 0, which avoids a division by
        // zero.
        for (auto* note : row->notes)
            note->setSide (hi > lo ? 2.0f * (float) (note->getMidiNote() - lo) / (float) (hi - lo) - 1.0f : 0.0f);
    }
}

void KelVoiceSource::updateRatio (int i)
{
    // With no device rate there is no usable base ratio, so the resamplers keep what they have.
    if (deviceRate <= 0 || ! isValidNote (i))
        return;

    // The first row's note gives the tuning for all rows, while the base ratio is each row's own.
    // A sample held at 48000 Hz on a 96000 Hz device has base 0.5; with a factor of 1.5 and a
    // global pitch of 1 the ratio is 0.75.
    const auto* tuning = getNote (i);
    const float factor = tempered ? tuning->getSampleTemperedGlobalPitch() : tuning->getSampleGlobalPitch();
    for (auto* row : rows)
        if (auto* resampler = row->resamplers[i])
            resampler->setResamplingRatio (row->baseRatios[i] * (double) factor * globalPitch);
}

void KelVoiceSource::assignSample (int i, int k, int j)
{
    // The three indices are not checked here: callers have to test them first.
    auto* instrument = instruments[k];
    // A sample held at another rate reads at its own ratio.
    for (auto* row : rows)
    {
        row->notes[i]->setSampleData (instrument->getSample (j), k, j, instrument->getName());
        // The base ratios can be missing for a voice not yet prepared, and then there is nothing
        // to update.
        if (i < row->baseRatios.size())
            row->baseRatios.setUnchecked (i, baseRatioOf (*row->notes[i]));
    }
}

double KelVoiceSource::baseRatioOf (const SampleNote& note) const noexcept
{
    return deviceRate > 0 ? note.getHeldSampleRate() / deviceRate : 0.0;
}

void KelVoiceSource::updateResamplingRatio()
{
    for (int i = 0; i < getNumNotes(); ++i)
        updateRatio (i);
}

void KelVoiceSource::clearCrossFadePosition()
{
    for (auto* row : rows)
        row->elapsed = 0;
}

//==============================================================================
void KelVoiceSource::startNote (int row, int index, bool fromAttack)
{
    auto* r = rows[row];
    if (r == nullptr || r->notes[index] == nullptr)
        return;

    r->notes[index]->startPlaying (fromAttack);
    // Flushing drops what the resampler still holds from the note's last use, so it does not sound
    // at the new start.
    if (auto* resampler = r->resamplers[index])
        resampler->flush();
}

void KelVoiceSource::startPlaying (bool fromAttack)
{
    // A voice already playing is left alone unless a new attack is asked for, which restarts it.
    if (playing && ! fromAttack)
        return;

    // The fundamental may have been retuned since the last start, so the tempered frequencies are
    // derived from it afresh.
    if (chanter)
        temper();

    releasing = false;
    for (int r = 0; r < rows.size(); ++r)
    {
        auto* row = rows[r];
        row->releaseGain = 1.0f;
        row->currentIndex = -1;
        // Nothing sounded before on the chanter, so the first switch in midiNoteOnByIndex has no
        // note to fade out.
        if (chanter)
            row->noPreviousNote = true;

        // Several notes may be active at start, and all of them are started; the last one becomes
        // the current note.
        for (int i = 0; i < row->notes.size(); ++i)
        {
            if (row->notes[i]->isActiveAtStart())
            {
                startNote (r, i, fromAttack);
                row->currentIndex = i;
            }
        }

        // With no note marked, the first is played. In an empty row startNote finds nothing and
        // returns, leaving index 0.
        if (row->currentIndex < 0)
        {
            row->currentIndex = 0;
            startNote (r, 0, fromAttack);
        }
    }

    // Set only when the rows have their notes and indices in place.
    playing = true;
}

void KelVoiceSource::stopPlaying()
{
    playing = false;
    releasing = false;
    for (auto* row : rows)
    {
        row->releaseGain = 1.0f;
        for (auto* note : row->notes)
            if (note->isPlaying())
                note->stopPlaying();

        // A switch left pending would later go to a note nobody asked for.
        row->nextIndex = -1;
        row->fading = row->crossfading = row->rising = false;
        row->elapsed = 0;
    }
}

int KelVoiceSource::getCurrentNote (int row) const
{
    auto* r = rows[row];
    return r != nullptr ? getNoteMidiNote (r->currentIndex) : -1;
}

void KelVoiceSource::midiNoteOn (int number, int row)
{
    if (rows[row] == nullptr)
        return;

    // The search does not stop at a match, so notes sharing a number are all triggered. In a mono
    // voice the last of them becomes the target of the switch, as there is room for one only.
    for (int i = 0; i < rows[row]->notes.size(); ++i)
        if (getNoteMidiNote (i) == number)
            midiNoteOnByIndex (i, row);
}

void KelVoiceSource::midiNoteOff (int number, int row)
{
    if (rows[row] == nullptr)
        return;

    for (int i = 0; i < rows[row]->notes.size(); ++i)
        if (getNoteMidiNote (i) == number)
            midiNoteOffByIndex (i, row);
}

void KelVoiceSource::midiNoteOnByIndex (int index, int row)
{
    auto* r = rows[row];
    if (r == nullptr || ! juce::isPositiveAndBelow (index, r->notes.size()))
        return;

    // A voice that is not mono can sound several notes at once, so the note starts directly and
    // needs no switch state.
    if (! mono)
    {
        startNote (row, index, false);
        return;
    }

    // In a mono voice nothing is started here: the index is left in nextIndex as a request, and a
    // later request replaces one still pending.
    if (index != r->currentIndex)
        r->nextIndex = index;
    else if (r->nextIndex < 0)
        r->noPreviousNote = false; // the note already sounds: the next switch must fade it out

    r->elapsed = 0;
    // A switch begins with fading out the old note; when there is none, it goes straight to the
    // crossfade stage.
    r->fading = ! r->noPreviousNote;
    r->crossfading = r->noPreviousNote;
    r->rising = false;
}

void KelVoiceSource::midiNoteOffByIndex (int index, int row)
{
    auto* r = rows[row];
    // A mono voice ignores note off: its note sounds on until another replaces it or stopPlaying
    // ends it.
    if (r == nullptr || mono)
        return;

    if (auto* note = r->notes[index])
        note->stopPlaying();
}

void KelVoiceSource::loadSingleSoundNote (const juce::String& instrumentName, const juce::String& sampleName)
{
    // Builds a one-note voice in memory and sends it through loadConfig, so it replaces the notes
    // this voice had. MONO is 0 so that a note on starts the sample at once and a note off stops
    // it. If the names match nothing, attachSample warns and the voice is left empty.
    juce::XmlElement voice ("VOICE");
    voice.setAttribute ("ISCHANTER", "0");
    voice.setAttribute ("MONO", "0");
    auto* note = voice.createNewChildElement ("NOTE");
    note->setAttribute ("NAME", sampleName);
    note->setAttribute ("INSTRUMENT", instrumentName);
    note->setAttribute ("SAMPLE", sampleName);
    note->setAttribute ("LOOP", "0");
    loadConfig (&voice);
}
