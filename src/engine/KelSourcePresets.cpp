// The engine's presets: the library turned into the preset lists, a preset
// applied to the sound and the sound stored as a preset, stepping, saving,
// deleting, importing, exporting and copying presets.

#include "KelSource.h"

#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/QuestionConfirmer.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"
#include "effects/KelGenericEffect.h"
#include "input/EngineMapper.h"
#include "input/MorvinControl.h"

namespace
{
// Folder headings and presets share one list of ids. Folder f has the id (f + 1) * 1000, so folder
// 0 is 1000, and a preset's code lies in its folder's thousand without being a multiple of it.
bool isFolderEntry (int id)
{
    return id % 1000 == 0;
}
} // namespace

juce::File KelSource::getUserPresetFile()
{
    return PresetStore::getUserPresetFile();
}

void KelSource::loadPresetLists()
{
    presets.load (*catalogue);
}

// Rebuilds the selection lists from the library, user folders first, then factory folders, each
// sorted by name. What gets sorted are indices, so a preset's code still tells its place in the
// library and not its place on screen. Empty folders are left out, which incPreset and decPreset
// rely on: a heading is followed by at least one preset.
void KelSource::buildPresetList()
{
    juce::Array<int> userFolders, factoryFolders;
    for (int i = 0; i < presets.getNumFolders(); ++i)
        if (presets.getFolder (i)->size() > 0)
            (presets.getFolder (i)->isFactory() ? factoryFolders : userFolders).add (i);

    const auto byName = [this] (juce::Array<int>& folders) {
        std::stable_sort (folders.begin(), folders.end(), [this] (int a, int b) {
            return presets.getFolder (a)->getName().compareIgnoreCase (presets.getFolder (b)->getName()) < 0;
        });
    };
    byName (userFolders);
    byName (factoryFolders);

    presetList->clear();
    presetFolderChooserList->clear();
    presetChooserList->clear();

    for (const auto* group : { &userFolders, &factoryFolders })
    {
        for (const int f : *group)
        {
            auto* folder = presets.getFolder (f);
            presetList->addItem ((f + 1) * 1000, folder->getName());

            juce::Array<int> order;
            for (int p = 0; p < folder->size(); ++p)
                order.add (p);
            std::stable_sort (order.begin(), order.end(), [folder] (int a, int b) {
                return PresetList::nameOf (*folder->getPreset (a))
                           .compareIgnoreCase (PresetList::nameOf (*folder->getPreset (b)))
                       < 0;
            });
            for (const int p : order)
                presetList->addItem (PresetStore::codeOf (f, p), PresetList::nameOf (*folder->getPreset (p)));
        }
    }
    presetList->finalizeList();
    presetList->setSelectedId (currentPresetCode, true);

    presetListPlug->clear();
    for (int i = 0; i < presetList->getNumItems(); ++i)
    {
        // Splits the full list by kind: presets go to the plug and chooser lists, headings to the
        // folder chooser. Both keep the sorted order.
        const int id = presetList->getItemId (i);
        const auto text = presetList->getItemKey (i);
        if (id % 1000 > 0)
        {
            presetListPlug->addItem (id, text);
            presetChooserList->addItem (id, text);
        }
        else
        {
            presetFolderChooserList->addItem (id, text);
        }
    }
    presetFolderChooserList->finalizeList();
    presetListPlug->finalizeList();
    presetChooserList->finalizeList();
}

juce::String KelSource::getPresetName (int code) const
{
    auto* preset = presets.presetAt (code);
    return preset != nullptr ? PresetList::nameOf (*preset) : juce::String ("DEFAULT");
}

int KelSource::getPresetCode (const juce::String& name) const
{
    return presets.getCode (name);
}

bool KelSource::getIsPresetFactory (int code) const
{
    auto* preset = presets.presetAt (code);
    return preset != nullptr && preset->getBoolAttribute ("FACTORY");
}

// Queues a preset for timerCallback to load, so it may be called where loading is not allowed. The
// value -1 means that nothing is queued. Without force, a request for the current preset is
// ignored.
void KelSource::setNextPresetCode (int code, bool force)
{
    if (code != currentPresetCode || force)
        nextPresetCode = code;
}

// Loads a queued preset on the message thread once an audio block has seen it and set
// presetMarked.
void KelSource::timerCallback()
{
    // While a save or a delete asks its question, codes may be about to move.
    const int code = nextPresetCode;
    if (code < 0 || presetLoading || ! presetMarked || presetEdits > 0)
        return;

    // Both are cleared before the load, so a request that arrives while it runs stays queued for a
    // later tick.
    presetMarked = false;
    nextPresetCode = -1;
    setCurrentPreset (code);
}

// Collects in pins the samples both voices use now and those the preset will need. The caller has
// to keep pins until it has released the engine lock.
void KelSource::pinSamples (const juce::XmlElement& preset, SamplePins& pins)
{
    // Decoding happens here, before the engine lock, and the audio the preset
    // replaces is freed after it, so the swap under it is short.
    chanter->pinSamplesInUse (pins);
    drones->pinSamplesInUse (pins);

    for (auto* voiceElement : preset.getChildWithTagNameIterator ("VOICE"))
    {
        // A VOICE without the ISCHANTER attribute counts as the chanter, here and when the preset
        // is loaded.
        KelVoiceSource* voice = voiceElement->getBoolAttribute ("ISCHANTER", true) ? (KelVoiceSource*) chanter.get()
                                                                                   : (KelVoiceSource*) drones.get();
        for (auto* note : voiceElement->getChildIterator())
        {
            for (int i = 0; i < voice->getNumInstruments(); ++i)
            {
                auto* instrument = voice->getInstrument (i);
                // The first instrument with the note's name is used, and the break ends the search
                // there.
                if (instrument->getName() != note->getStringAttribute ("INSTRUMENT", "DEFAULT"))
                    continue;
                pins.add (instrument->getSample (
                    instrument->getSampleDataByName (note->getStringAttribute ("SAMPLE", "DEFAULT"))));
                break;
            }
        }
    }
}

// Switches to a preset and, if it can't be loaded, goes back to the one before. While
// presetLoading is set, processBlock outputs silence. The code is checked before the flag is
// exchanged, so an unknown code leaves the flag alone, and a nested call finds it set and returns.
void KelSource::setCurrentPreset (int code)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (presets.presetAt (code) == nullptr || presetLoading.exchange (true))
        return;

    const int previousCode = currentPresetCode;
    // Remembered now because the load replaces the voices' configuration; the note is struck again
    // at the end, so a held note carries on with the new sound.
    const int soundingNote = chanter->isPlaying() ? currentNote.load() : -1;

    auto* element = presets.presetAt (code);
    bool loaded = false;
    if (element != nullptr)
    {
        currentPresetCode = code;
        loaded = loadCurrentPresetContent (*element, false);
    }

    // A failed load may have changed part of the sound, so the previous preset is loaded in full
    // again. If it is the very element that just failed, a second try is skipped.
    if (! loaded)
    {
        currentPresetCode = previousCode;
        if (auto* previous = presets.presetAt (previousCode); previous != nullptr && previous != element)
            loadCurrentPresetContent (*previous, false);
    }

    // Read again after a possible return to the previous preset, so the folder, the flags and both
    // lists show what is really loaded.
    const int current = currentPresetCode;
    if (auto* folder = presets.getFolder (PresetStore::folderIndexOf (current)))
        presetFolder->setValue (folder->getName(), false);
    if (auto* preset = presets.presetAt (current))
    {
        presetFactory->setValue (preset->getBoolAttribute ("FACTORY"), false);
        presetUser->setValue (! preset->getBoolAttribute ("READONLY"), false);
    }
    presetList->setSelectedId (current, false);
    presetChooserList->setSelectedId (current, false);

    if (soundingNote >= 0)
    {
        // The audio thread may be using the chanter, so the strike and currentNote change together
        // under the lock.
        const juce::ScopedLock lock (engineLock);
        chanter->midiNoteOn (soundingNote, 0);
        currentNote = soundingNote;
    }

    // Cleared last, so the first audible block finds the note already restored.
    presetLoading = false;
}

// Applies a preset element to the whole engine. On failure it returns false with the sound half
// changed, and the caller has to load another preset. The pins are declared outside the locked
// scope so that they outlive it.
bool KelSource::loadCurrentPresetContent (const juce::XmlElement& preset, bool modified)
{
    JUCE_ASSERT_MESSAGE_THREAD

    SamplePins pins;
    pinSamples (preset, pins);

    bool result = true;
    {
        const juce::ScopedLock lock (engineLock);

        const int version = preset.getIntAttribute ("VERSION", 2);
        // Effects without an element in this preset would otherwise keep the settings of the one
        // before.
        for (auto* effect : effects)
            effect->resetToDefault();

        // Older presets kept the humanize settings on the root.
        for (const auto& [attribute, name] : { std::pair { "HUMANIZEPITCH", "HUMANIZE_TONE" },
                                               { "HUMANIZEVOLUME", "HUMANIZE_VOLUME" },
                                               { "HUMANIZERATE", "HUMANIZE_RATE" } })
        {
            // A missing attribute gives the parameter's default. This runs before the children are
            // read, so an effect's own element can still replace the value.
            auto* p = find<KelDoubleParameter> (name);
            p->setValue ((float) preset.getDoubleAttribute (attribute, p->getDefaultValue()), true);
        }
        find<KelBoolParameter> ("HUMANIZE_ON")->setValue (preset.getBoolAttribute ("HUMANIZEON", false), true);

        // The parts a preset may leave out are emptied first: the second voice, the mapper's
        // settings and the sensor's. The sensor gets a null element when there is no MORVIN child.
        chanter->loadSecondVoiceConfig (nullptr);
        mapper.forEngine().reinitMidiMapper();
        sensorControl->loadConfig (preset.getChildByName ("MORVIN"));

        for (auto* child : preset.getChildIterator())
        {
            if (child->hasTagName ("VOICE"))
            {
                if (child->getBoolAttribute ("ISCHANTER", true))
                {
                    result = chanter->loadConfig (child);
                    if (result)
                        chanter->setIsTempered (tempered->getValue(), false);
                }
                else
                {
                    result = drones->loadConfig (child);
                }
            }
            else if (child->hasTagName ("SECOND_VOICE"))
            {
                result = chanter->loadSecondVoiceConfig (child);
            }
            else
            {
                // Any other child is offered to every effect along with the preset's version.
                for (auto* effect : effects)
                    effect->loadConfig (child, version);
                if (child->hasTagName ("MIDI"))
                    mapper.forEngine().loadPresetConfig (child);
            }

            // Stops at the first failure; otherwise the next voice would overwrite result and hide
            // it.
            if (! result)
                break;
        }

        if (result)
        {
            mapper.forEngine().setCurrentModeById (preset.getIntAttribute ("MODE", 0));
            presetName->setValue (preset.getStringAttribute ("NAME", "DEFAULT"), true);

            tone->setValue ((double) (float) preset.getIntAttribute ("GLOBALTRANSPOSITION", 0), true);
            // Read back from the parameter, so the chanter, the mapper and the drones all shift by
            // the number of steps it really holds.
            const int steps = (int) tone->getValue();
            chanter->setGlobalTransposition (steps);
            mapper.forEngine().setGlobalTransposition (steps);
            drones->setGlobalTransposition (steps);

            setGlobalPitch ((float) preset.getDoubleAttribute ("GLOBALPITCH", 1.0), false);

            gain->setValue ((float) preset.getDoubleAttribute ("GAIN", 1.0), true);
            if (preset.hasAttribute ("BOURDONPRESENCE"))
                balance->setValue ((float) preset.getDoubleAttribute ("BOURDONPRESENCE", 1.0), true);
            else
                balance->setValue (1.0 - 0.5 * (float) preset.getDoubleAttribute ("CHANTERGAIN", 1.0), true);
            valveOn->setValue (preset.getBoolAttribute ("VALVEON", false), true);
            valveVolume->setValue ((float) preset.getDoubleAttribute ("VALVEVOLUME", 1.0), true);
        }
    }

    if (! result)
        return false;

    // The reference is a computed value, so it counts as 440 Hz when it lies within 0.001 of it.
    la440->setValue (std::abs (la3Frequency->getValue() - 440.0) <= 0.001, true);

    // Only a file name: no preset may point the picture outside its folder.
    auto image = preset.getStringAttribute ("IMAGE").fromLastOccurrenceOf ("/", false, false);
    if (image.isEmpty())
    {
        image = "ghb.png";
        const auto instrument = find<KelStringEnumParameter> ("CHANTER_LIST")->getValueAsString();
        const std::pair<const char*, const char*> pictures[] = { { "uil", "uilleanpipe.png" },
                                                                 { "gaita", "gaita.png" },
                                                                 { "biniou", "biniou_koz.png" },
                                                                 { "musette", "cornemuse_centre.png" } };
        // The loop runs to the end, so if a name holds several of these words the last match wins.
        // With no match the default picture stays.
        for (const auto& [word, picture] : pictures)
            if (instrument.containsIgnoreCase (word))
                image = picture;
    }
    presetImage->setValue (image, false);
    // A preset's spreader must not escape a mono output's lock.
    applyOutputMode();
    presetModified->setValue (modified, false);
    return true;
}

// Edits can nest, since saving with a move calls deleteCurrentPreset. The queue is cleared when
// the outermost edit ends, and until then timerCallback loads nothing.
void KelSource::endPresetEdit()
{
    // Codes may have moved: what was queued meanwhile would load another preset.
    if (--presetEdits == 0)
    {
        nextPresetCode = -1;
        presetMarked = false;
    }
}

//==============================================================================
void KelSource::resetPreset()
{
    // Forced, because the code equals the current one and would otherwise be ignored.
    setNextPresetCode (currentPresetCode, true);
}

// Steps through the list as shown on screen, wraps at the end and skips headings. With the ids
// 1000, 1001, 1002, 2000, 2001, the step from 1002 meets the heading 2000 and takes 2001, and the
// step from 2001 wraps to 1000 and takes 1001. A current preset missing from the list starts at
// the top.
void KelSource::incPreset()
{
    const int count = presetList->getNumItems();
    if (count == 0)
        return;

    int position = -1;
    for (int i = 0; i < count && position < 0; ++i)
        if (presetList->getItemId (i) == currentPresetCode)
            position = i;

    int p = position + 1;
    if (p >= count)
        p = 0;
    if (isFolderEntry (presetList->getItemId (p)))
        p = (p + 1) % count;

    const int code = presetList->getItemId (p);
    DiagnosticLog::printf ("NextId : %d\n", code);
    setNextPresetCode (code, false);
}

void KelSource::decPreset()
{
    const int count = presetList->getNumItems();
    if (count == 0)
        return;

    // Starting from count makes a preset that is not in the list step back to the last entry.
    int n = count;
    for (int i = 0; i < count; ++i)
        if (presetList->getItemId (i) == currentPresetCode)
            n = i;
    if (n == 0)
        n = count;

    int p = n - 1;
    // The entry before a heading ends the previous folder. With the ids 1000, 1001, 1002, 2000,
    // 2001, stepping back from 2001 gives 1002; from 1001 nothing precedes the heading, so it
    // wraps to 2001.
    if (isFolderEntry (presetList->getItemId (p)))
        p = n > 1 ? n - 2 : count - 1;
    if (p < 0)
        p = count - 1;

    const int code = presetList->getItemId (p);
    DiagnosticLog::printf ("NextId : %d\n", code);
    setNextPresetCode (code, false);
}

void KelSource::updatePresetChooser (bool onlyFolder)
{
    const int folderCode = presetFolderChooserList->getSelectedId();
    presetChooserList->clear();
    for (int i = 0; i < presetList->getNumItems(); ++i)
    {
        const int id = presetList->getItemId (i);
        // The integer division drops the position within the folder: 2001 / 1000 * 1000 is 2000,
        // the id of its heading.
        if (! isFolderEntry (id) && (! onlyFolder || id / 1000 * 1000 == folderCode))
            presetChooserList->addItem (id, presetList->getItemKey (i));
    }
    presetChooserList->finalizeList();
}

bool KelSource::saveUserPresetList()
{
    return presets.saveUserPresets();
}

bool KelSource::exportCurrentPreset (const juce::String& path)
{
    // A relative path is resolved against the working directory, while an absolute one is used as
    // given.
    return presets.exportPreset (currentPresetCode, juce::File::getCurrentWorkingDirectory().getChildFile (path));
}

bool KelSource::exportPCList (const juce::File& file) const
{
    return presets.exportPCList (file);
}

bool KelSource::importPCList (const juce::File& file)
{
    return presets.importPCList (file);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KelSource::buildCurrentPresetContent() const
{
    // Writes the live state, unsaved changes included, in the form loadCurrentPresetContent reads.
    // No FACTORY or READONLY mark is set, so the stored result counts as a user preset.
    auto preset = std::make_unique<juce::XmlElement> ("PRESET");
    preset->setAttribute ("VERSION", 3);
    preset->setAttribute ("NAME", presetName->getValue());
    XmlFileWriter::setDoubleAttribute (*preset, "GLOBALPITCH", globalPitch);
    XmlFileWriter::setDoubleAttribute (*preset, "GLOBALTRANSPOSITION", tone->getValue());
    XmlFileWriter::setDoubleAttribute (*preset, "BOURDONPRESENCE", balance->getValue());
    preset->setAttribute ("IMAGE", presetImage->getValue());
    XmlFileWriter::setDoubleAttribute (*preset, "GAIN", gain->getValue());
    XmlFileWriter::setBoolAttribute (*preset, "VALVEON", valveOn->getValue());
    XmlFileWriter::setDoubleAttribute (*preset, "VALVEVOLUME", valveVolume->getValue());
    preset->setAttribute ("MODE", mapper.forEngine().getCurrentModeId());

    chanter->saveConfig (preset.get());
    drones->saveConfig (preset.get());
    sensorControl->saveConfig (preset.get());
    for (auto* effect : effects)
        effect->saveConfig (preset.get());
    mapper.forEngine().savePresetConfig (preset.get());
    return preset;
}

bool KelSource::saveCurrentPreset()
{
    const int folderIndex = PresetStore::folderIndexOf (currentPresetCode);
    auto* folder = presets.getFolder (folderIndex);
    // Saves into the preset's own folder without a question, so a preset of the same name there is
    // overwritten.
    return saveCurrentPresetInFolderAs (presetName->getValue(), folderIndex,
                                        folder != nullptr ? folder->getName() : juce::String(), false, true, false);
}

// Stores the current sound, or the temporary preset, under a name in a folder; with move the
// current preset is deleted as well. presetEdits is raised throughout so the timer can't load a
// code that is about to shift, and for that reason each exit goes through done. The result tells
// whether the file was written: after a failed write the preset is still in memory and selected.
bool KelSource::saveCurrentPresetInFolderAs (const juce::String& name, int folderIndex, const juce::String& folderName,
                                             bool move, bool noConfirm, bool fromTemporary)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++presetEdits;
    const auto done = [this] (bool saved) {
        endPresetEdit();
        return saved;
    };

    if (fromTemporary && ! presets.hasTemporary())
        return done (false);

    // A typed name of an existing folder is that folder.
    if (! juce::isPositiveAndBelow (folderIndex, presets.getNumFolders()))
        folderIndex = presets.findFolder (folderName);

    const int currentFolder = PresetStore::folderIndexOf (currentPresetCode);
    const int currentIndex = PresetStore::presetIndexOf (currentPresetCode);

    int foundIndex = -1;
    const int foundFolder = presets.find (name, foundIndex);
    bool replace = false;
    // A name already in the target folder is overwritten, after a question unless noConfirm is
    // set. One found in a folder that is neither the target nor the current one is refused. One
    // found in the current folder, with another as target, is accepted as a move but not as a
    // copy.
    if (foundFolder >= 0)
    {
        if (foundFolder == folderIndex)
        {
            if (! noConfirm
                && ! QuestionConfirmer::ask (QuestionConfirmer::Icon::warning, "_Overwrite_confirmation",
                                             "_Do_you_want_to_overwrite_the_preset?", "_Overwrite", "_cancel"))
                return done (false);
            replace = true;
        }
        else if (foundFolder != currentFolder)
        {
            WarningPresenter::show ("_existing_preset", "_A_preset_with_the_same_name_already_exists_in_other_folder");
            return done (false);
        }
        else if (! move)
        {
            WarningPresenter::show ("_existing_preset", "_You_can't_make_a_copy_of_a_preset_with_the_same_name");
            return done (false);
        }
    }

    // Overwriting adds no entry, so the limit matters only for a new preset. A folder yet to be
    // created is not tested.
    if (! replace && folderIndex >= 0 && presets.getFolder (folderIndex)->size() >= PresetList::maxPresets)
    {
        WarningPresenter::show ("_error", presets.getFolder (folderIndex)->getName() + ": "
                                              + juce::String (PresetList::maxPresets) + " presets at most");
        return done (false);
    }

    // Read before the deletion, while the preset still holds its number, and given to the stored
    // one afterwards.
    const int programChange = move ? mapper.forEngine().getCurrentPC() : -1;

    // Set before the content is built, because buildCurrentPresetContent takes the name from this
    // parameter.
    presetName->setValue (name, false);
    std::unique_ptr<juce::XmlElement> element;
    if (fromTemporary)
    {
        // An exported factory preset carries its marks in the file; the copy
        // the user stores is the user's, like any preset of their own.
        element = presets.takeTemporary();
        element->removeAttribute ("FACTORY");
        element->removeAttribute ("READONLY");
        element->setAttribute ("NAME", name);
    }
    else
    {
        element = buildCurrentPresetContent();
    }

    if (move)
    {
        // Saving onto the current preset itself is a plain overwrite.
        const bool ontoCurrent = replace && foundFolder == currentFolder && foundIndex == currentIndex;
        if (! ontoCurrent)
        {
            deleteCurrentPreset (false);
            if (replace)
            {
                // The deletion may have moved the preset to replace.
                foundIndex = presets.findIn (folderIndex, name);
                replace = foundIndex >= 0;
            }
        }
    }

    if (folderIndex < 0)
        folderIndex = presets.addFolder (folderName.isNotEmpty() ? folderName : "USER");

    // An index of -1 adds a new preset instead of replacing one. The returned code is where it now
    // lives.
    const int code = presets.store (std::move (element), folderIndex, replace ? foundIndex : -1);

    if (move)
    {
        mapper.forEngine().setCurrentPC (programChange);
        KelParameterManager::saveConfig();
    }

    setCurrentPreset (code);
    const bool written = saveUserPresetList();
    // Rebuilt after the switch, so the list selects the stored preset.
    buildPresetList();
    return done (written);
}

// Deletes the current preset after a question. Read-only presets and the last one left are
// refused, so there is still a preset to fall back on. With select false the caller has to choose
// what to load next, as the moving save does.
void KelSource::deleteCurrentPreset (bool select)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* preset = presets.presetAt (currentPresetCode);
    if (preset == nullptr)
        return;

    if (preset->getBoolAttribute ("READONLY"))
    {
        WarningPresenter::show ("_error", "_factory_preset_cant_be_deleted");
        return;
    }
    if (presets.count() <= 1)
    {
        WarningPresenter::show ("_error", "_last_preset_cant_be_deleted");
        return;
    }

    ++presetEdits;
    if (! QuestionConfirmer::ask (QuestionConfirmer::Icon::question, "_deletation_confirmation",
                                  "_do_you_want_to_delete_the_preset", "_delete", "_cancel"))
    {
        endPresetEdit();
        return;
    }

    const bool restored = presets.remove (currentPresetCode);
    saveUserPresetList();

    if (select)
    {
        // When remove returns true the current code is loaded again; otherwise the first preset of
        // the library takes over.
        if (restored)
        {
            setCurrentPreset (currentPresetCode);
        }
        else if (const int first = presets.getFirstCode(); first >= 0)
        {
            setCurrentPreset (first);
        }
    }

    buildPresetList();
    endPresetEdit();
}

//==============================================================================
int KelSource::loadTemporaryPreset (const juce::String& path)
{
    return presets.loadTemporary (juce::File::getCurrentWorkingDirectory().getChildFile (path));
}

juce::String KelSource::getTemporaryPresetName() const
{
    return presets.getTemporaryName();
}

// Takes the tuning and mode of another preset while the current one stays selected. An unknown
// code changes nothing.
void KelSource::duplicateTuning (int code)
{
    const auto* preset = presets.presetAt (code);
    if (preset == nullptr)
        return;

    for (auto* voice : preset->getChildWithTagNameIterator ("VOICE"))
    {
        if (voice->getBoolAttribute ("ISCHANTER", true))
            chanter->loadVoiceCharaceristics (voice);
        else
            drones->loadVoiceCharaceristics (voice);
    }

    // The chanter comes first, because the shown tuning and the drones are both derived from it.
    // With a fundamental of 466 Hz and a global pitch of 1.01, fondTuning becomes 470.66.
    chanter->duplicateTuning();
    fondTuning->setValue (chanter->getFondamentaleInitialFreq() * globalPitch, true);
    drones->duplicateTuning (*chanter);
    mapper.forEngine().setCurrentModeById (preset->getIntAttribute ("MODE", 0));
}

void KelSource::duplicateEffects (int code)
{
    const auto* preset = presets.presetAt (code);
    if (preset == nullptr)
        return;

    const int version = preset->getIntAttribute ("VERSION", 2);
    // Nothing is reset beforehand, unlike when a preset is loaded, so an effect for which the
    // source has no element keeps its settings.
    for (auto* child : preset->getChildIterator())
        for (auto* effect : effects)
            effect->loadConfig (child, version);

    // A copied spreader must not escape a mono output's lock.
    applyOutputMode();
}

juce::StringArray KelSource::getPresetFolderNames() const
{
    // Neither sorted nor filtered, so unlike the lists from buildPresetList this one can include
    // empty folders.
    juce::StringArray names;
    for (auto* folder : presets.getFolders())
        names.add (folder->getName());
    return names;
}
