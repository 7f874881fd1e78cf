/*
 * Keeps the notes of row 0 and the parameters that show them in step, in both directions.
 * parameterChanged() carries an edit to the note with the same index, while updateParameter() and
 * setGlobalTransposition() write the notes' state back silently, so that a refresh does not come
 * round as an edit. Taking over a preset's tuning needs loadVoiceCharaceristics() first, because
 * duplicateTuning() works from the notes it read. It then sets the parameters with notification,
 * so the sounding notes follow by the same path as an edit.
 */
#include "KelDroneSource.h"

#include "KelChanterSource.h"
#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"

KelDroneSource::KelDroneSource (KelParameterManager& registry) : KelVoiceSource (false, 1)
{
    for (int i = 0; i < numDrones; ++i)
    {
        // Parameter names count from 1 and notes from 0: drones[0] takes DRONE_PAN_1.
        const juce::String n (i + 1);
        auto& d = drones[(size_t) i];
        d.pan = owned.take (registry.findParameterAs<KelDoubleParameter> ("DRONE_PAN_" + n));
        d.on = owned.take (registry.findParameterAs<KelBoolParameter> ("DRONE_ON_" + n));
        d.detune = owned.take (registry.findParameterAs<KelDoubleParameter> ("DRONE_DETUNE_" + n));
        d.tuning = owned.take (registry.findParameterAs<KelDoubleParameter> ("DRONE_TUNING_" + n));
        d.gain = owned.take (registry.findParameterAs<KelDoubleParameter> ("DRONE_GAIN_" + n));
        d.note = owned.take (registry.findParameterAs<KelNoteParameter> ("DRONE_NOTE_" + n));
        d.sample = owned.take (registry.findParameterAs<KelStringEnumParameter> ("DRONE_SAMPLE_" + n));

        // Starts from an empty list, since addInstrumentData() appends to it.
        if (d.sample != nullptr)
            d.sample->clear();
    }

    presetModified = registry.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED");
    fundamental = registry.findParameterAs<KelNoteParameter> ("FONDAMENTAL");
    fundamentalTuning = registry.findParameterAs<KelDoubleParameter> ("FOND_TUNING");
}

KelDroneSource::~KelDroneSource() = default;

bool KelDroneSource::addInstrumentData (const juce::String& fileName, DirectoryManager* entry)
{
    if (! KelVoiceSource::addInstrumentData (fileName, entry))
        return false;

    // The instrument just added is taken to be the last; its index becomes part of the item ids.
    const int k = getNumInstruments() - 1;
    auto* instrument = getInstrument (k);
    // Sample 98 of instrument 0 gets id 199; sample 99 would get 200, which decodes to instrument
    // 1.
    const int listed = juce::jmin (instrument->getNumSamples(), maxListedSamples);
    if (listed < instrument->getNumSamples())
        DiagnosticLog::printf ("Drone instrument %s: only its first %d samples are listed\n",
                               instrument->getName().toRawUTF8(), maxListedSamples);

    for (auto& d : drones)
    {
        if (d.sample == nullptr)
            continue;
        for (int j = 0; j < listed; ++j)
            d.sample->addItem (sampleItemId (k, j), instrument->getName() + " : " + instrument->getSampleDataName (j));
        d.sample->finalizeList();
    }
    return true;
}

void KelDroneSource::parameterChanged (KelParameter* p)
{
    for (int n = 0; n < numDrones; ++n)
    {
        auto& d = drones[(size_t) n];
        auto* note = getNote (n);
        if (note == nullptr)
            continue;

        if (p == d.on)
        {
            // One lock spans both steps, so the start flag and the note on or off change together.
            const juce::ScopedLock lock (getRenderLock());
            note->setActiveAtStart (d.on->getValue());
            if (d.on->getValue())
                midiNoteOnByIndex (n, 0);
            else
                midiNoteOffByIndex (n, 0);
        }
        else if (p == d.pan)
        {
            note->setPan ((float) d.pan->getValue());
        }
        else if (p == d.gain)
        {
            note->setGain ((float) d.gain->getValue());
        }
        else if (p == d.tuning)
        {
            setNoteCurrentFrequency (n, (float) d.tuning->getValue());
        }
        else if (p == d.detune)
        {
            setNoteTranposisition (n, (int) d.detune->getValue());
            // DRONE_NOTE has no branch here, so its own notification changes no note. The fine
            // tuning comes after the transposition because its range is built around the note's
            // native frequency.
            d.note->setValue (getNoteMidiNote (n), false);
            updateFineTuning (n, true);
        }
        else if (p == d.sample)
        {
            const int id = d.sample->getSelectedId();
            if (id > 0)
            {
                // Undoes sampleItemId(): id 305 gives instrument 305 / 100 - 1 = 2 and sample 305
                // % 100 - 1 = 4. An id of 0 would give -1 for both, hence the test above.
                setNoteSample (n, id / 100 - 1, id % 100 - 1);
                // Reads everything back from the note, as another sample can change its native
                // frequency and so the tuning range.
                updateDroneParameter (n);
            }
        }
    }

    // Reached for whatever parameter arrives, even one that matched no branch. The silent
    // refreshes below avoid it, so loading values does not mark the preset as modified.
    if (presetModified != nullptr)
        presetModified->setValue (true, false);
}

void KelDroneSource::updateDroneParameter (int n)
{
    auto* note = getNote (n);
    if (note == nullptr || ! juce::isPositiveAndBelow (n, numDrones))
        return;

    auto& d = drones[(size_t) n];
    d.pan->setValue (note->getPan(), true);
    d.gain->setValue (note->getGain(), true);
    d.detune->setValue (note->getToneTransposition(), true);
    d.note->setValue (getNoteMidiNote (n), true);
    d.on->setValue (note->isActiveAtStart(), true);
    d.sample->setSelectedId (sampleItemId (note->getInstrumentIndex(), note->getSampleIndex()), true);
    updateFineTuning (n, true);
}

void KelDroneSource::updateFineTuning (int n, bool silent)
{
    if (getNote (n) == nullptr || ! juce::isPositiveAndBelow (n, numDrones))
        return;

    auto* tuning = drones[(size_t) n].tuning;
    const double native = getNoteNativeFrequency (n);
    // The range goes first, because the parameter holds its value within it. A native frequency of
    // 200 allows 180 to 220; a current 210 set under an older range ending at 150 would be cut.
    tuning->setRange (native * 0.9, native * 1.1, 0.01);
    tuning->setValue (getNoteCurrentFrequency (n), silent);
}

void KelDroneSource::updateParameter()
{
    for (int n = 0; n < numDrones; ++n)
        updateDroneParameter (n);
}

void KelDroneSource::setGlobalTransposition (int steps)
{
    // The base class shifts the notes first; the loop then reads the shifted values back.
    KelVoiceSource::setGlobalTransposition (steps);
    for (int n = 0; n < juce::jmin (numDrones, getNumNotes()); ++n)
    {
        drones[(size_t) n].note->setValue (getNoteMidiNote (n), true);
        updateFineTuning (n, true);
    }
}

void KelDroneSource::loadVoiceCharaceristics (const juce::XmlElement* element)
{
    KelVoiceSource::loadVoiceCharaceristics (element);

    DiagnosticLog::printf ("Bourdon : ");
    // Filled by the base class call above, and kept for duplicateTuning().
    const auto& previous = getRow (0).previousNotes;
    for (int i = 0; i < previous.size(); ++i)
        DiagnosticLog::printf ("Drone %d, MIDI note %d, frequency %lf\n", i, previous[i]->getMidiNote(),
                               (double) previous[i]->getNoteFrequency());
}

void KelDroneSource::duplicateTuning (const KelChanterSource& chanterSource)
{
    const int a = chanterSource.getTmpFondamentalNote();
    const float fF = chanterSource.getTmpFondamentalFreq();
    const auto& previous = getRow (0).previousNotes;

    for (int n = 0; n < juce::jmin (numDrones, previous.size()); ++n)
    {
        auto& d = drones[(size_t) n];
        const int b = previous[n]->getMidiNote();
        // Keeps the preset's interval between drone and chanter, moved to the current fundamental.
        // With b = 46, a = 70 and a fundamental of 72, the target is 48; a drone now at note 47
        // with detune 1 gets 48 + 1 - 47 = 2.
        d.detune->setValue ((b - a + fundamental->getValue()) + d.detune->getValue() - d.note->getValue(), false);

        const float fd = previous[n]->getNoteFrequency();
        // Scales the current fundamental tuning by the preset's drone to chanter ratio: 480 with a
        // pitch of 1, fF = 464 and fd = 116 gives 480 / 4 = 120. It follows the detune step, whose
        // reaction rewrites DRONE_TUNING through updateFineTuning(). The tests keep zero out of
        // the divisions.
        if (fF > 0 && fd > 0 && getGlobalPitch() > 0)
            d.tuning->setValue (fundamentalTuning->getValue() / getGlobalPitch() / (fF / fd), false);
    }
}
