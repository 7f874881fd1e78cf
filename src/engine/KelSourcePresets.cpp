// The engine's preset library operations: stepping, the chooser, saving,
// deleting, importing, exporting and copying presets.

#include "KelSource.h"

#include "app/DataFolder.h"
#include "app/DiagnosticLog.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/KelStringParameter.h"
#include "app/QuestionConfirmer.h"
#include "app/SafeXmlReader.h"
#include "app/WarningPresenter.h"
#include "app/XmlFileWriter.h"
#include "effects/KelGenericEffect.h"
#include "input/EngineMapper.h"
#include "input/MorvinControl.h"

namespace
{
constexpr const char* userPresetFileName = "kel_preset.PST";

void warnWriteFailed (const juce::File& file, const juce::Result& result)
{
    WarningPresenter::show ("_error", file.getFullPathName() + ": " + result.getErrorMessage());
}

bool isFolderEntry (int id)
{
    return id % 1000 == 0;
}
} // namespace

juce::File KelSource::getUserPresetFile()
{
    return DataFolder::get().getChildFile (userPresetFileName);
}

int KelSource::countPresets() const
{
    int count = 0;
    for (auto* folder : presetFolders)
        count += folder->size();
    return count;
}

int KelSource::findPreset (const juce::String& name, int& presetIndex) const
{
    for (int f = 0; f < presetFolders.size(); ++f)
    {
        for (int p = 0; p < presetFolders[f]->size(); ++p)
        {
            if (PresetList::nameOf (*presetFolders[f]->getPreset (p)) == name)
            {
                presetIndex = p;
                return f;
            }
        }
    }
    presetIndex = -1;
    return -1;
}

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
    setNextPresetCode (currentPresetCode, true);
}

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

    int n = count;
    for (int i = 0; i < count; ++i)
        if (presetList->getItemId (i) == currentPresetCode)
            n = i;
    if (n == 0)
        n = count;

    int p = n - 1;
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
        if (! isFolderEntry (id) && (! onlyFolder || id / 1000 * 1000 == folderCode))
            presetChooserList->addItem (id, presetList->getItemKey (i));
    }
    presetChooserList->finalizeList();
}

//==============================================================================
bool KelSource::removeUnreadableUserFile() const
{
    // A file that is there but not a preset list holds presets the user may
    // still want by hand: put it aside rather than write over it.
    const auto file = getUserPresetFile();
    if (! file.existsAsFile())
        return true;

    const auto root = SafeXmlReader::parseFile (file);
    if (root != nullptr && root->hasTagName (PresetList::rootTag))
        return true;

    auto aside = file.getSiblingFile (file.getFileName() + ".unreadable");
    for (int n = 2; aside.exists(); ++n)
        aside = file.getSiblingFile (file.getFileName() + ".unreadable" + juce::String (n));

    if (! file.moveFileTo (aside))
    {
        warnWriteFailed (file, juce::Result::fail ("it cannot be put aside as " + aside.getFileName()));
        return false;
    }
    DiagnosticLog::printf ("%s could not be read: kept as %s\n", file.getFullPathName().toRawUTF8(),
                           aside.getFullPathName().toRawUTF8());
    return true;
}

bool KelSource::saveUserPresetList()
{
    juce::XmlElement root (PresetList::rootTag);
    for (auto* folder : presetFolders)
    {
        juce::XmlElement* group = nullptr;
        for (int p = 0; p < folder->size(); ++p)
        {
            const auto* preset = folder->getPreset (p);
            if (preset->getBoolAttribute ("READONLY"))
                continue;
            if (group == nullptr)
            {
                group = root.createNewChildElement ("LIST_GROUP");
                group->setAttribute ("NAME", folder->getName());
            }
            group->addChildElement (new juce::XmlElement (*preset));
        }
    }

    if (! removeUnreadableUserFile())
        return false;

    const auto file = getUserPresetFile();
    const auto result = XmlFileWriter::writeWithReason (root, file);
    if (result.failed())
        warnWriteFailed (file, result);
    return result.wasOk();
}

bool KelSource::exportCurrentPreset (const juce::String& path)
{
    const int code = currentPresetCode;
    auto* folder = presetFolders[code / 1000 - 1];
    if (folder == nullptr || folder->getPreset (code % 1000 - 1) == nullptr)
        return false;

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    const auto result = folder->save (file, code % 1000 - 1);
    if (result.failed())
        warnWriteFailed (file, result);
    return result.wasOk();
}

//==============================================================================
std::unique_ptr<juce::XmlElement> KelSource::buildCurrentPresetContent() const
{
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
    const int folderIndex = currentPresetCode / 1000 - 1;
    auto* folder = presetFolders[folderIndex];
    return saveCurrentPresetInFolderAs (presetName->getValue(), folderIndex,
                                        folder != nullptr ? folder->getName() : juce::String(), false, true, false);
}

bool KelSource::saveCurrentPresetInFolderAs (const juce::String& name, int folderIndex, const juce::String& folderName,
                                             bool move, bool noConfirm, bool fromTemporary)
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++presetEdits;
    const auto done = [this] (bool saved) {
        endPresetEdit();
        return saved;
    };

    if (fromTemporary && temporaryPreset == nullptr)
        return done (false);

    // A typed name of an existing folder is that folder.
    if (! juce::isPositiveAndBelow (folderIndex, presetFolders.size()))
    {
        folderIndex = -1;
        for (int f = 0; f < presetFolders.size() && folderIndex < 0; ++f)
            if (presetFolders[f]->getName() == folderName)
                folderIndex = f;
    }

    const int currentFolder = currentPresetCode / 1000 - 1;
    const int currentIndex = currentPresetCode % 1000 - 1;

    int foundIndex = -1;
    const int foundFolder = findPreset (name, foundIndex);
    bool replace = false;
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

    if (! replace && folderIndex >= 0 && presetFolders[folderIndex]->size() >= PresetList::maxPresets)
    {
        WarningPresenter::show ("_error", presetFolders[folderIndex]->getName() + ": "
                                              + juce::String (PresetList::maxPresets) + " presets at most");
        return done (false);
    }

    const int programChange = move ? mapper.forEngine().getCurrentPC() : -1;

    presetName->setValue (name, false);
    std::unique_ptr<juce::XmlElement> element;
    if (fromTemporary)
    {
        // An exported factory preset carries its marks in the file; the copy
        // the user stores is the user's, like any preset of their own.
        element = std::move (temporaryPreset);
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
                int index = -1;
                for (int p = 0; p < presetFolders[folderIndex]->size() && index < 0; ++p)
                    if (PresetList::nameOf (*presetFolders[folderIndex]->getPreset (p)) == name)
                        index = p;
                foundIndex = index;
                replace = index >= 0;
            }
        }
    }

    if (folderIndex < 0)
    {
        auto* created = presetFolders.add (new PresetList (folderName.isNotEmpty() ? folderName : "USER", false, 0));
        sortPresetFolders();
        folderIndex = presetFolders.indexOf (created);
    }

    auto* folder = presetFolders[folderIndex];
    int code;
    if (replace)
    {
        const auto* stored = folder->getPreset (foundIndex);
        if (stored->getBoolAttribute ("READONLY"))
        {
            hiddenPresets.addPreset (new juce::XmlElement (*stored), folder->getName());
            element->setAttribute ("FACTORY", 1);
        }
        else if (stored->getBoolAttribute ("FACTORY"))
        {
            element->setAttribute ("FACTORY", 1);
        }
        folder->setPreset (foundIndex, element.release());
        code = codeOf (folderIndex, foundIndex);
    }
    else
    {
        folder->addPreset (element.release());
        code = codeOf (folderIndex, folder->size() - 1);
    }

    if (move)
    {
        mapper.forEngine().setCurrentPC (programChange);
        KelParameterManager::saveConfig();
    }

    setCurrentPreset (code);
    const bool written = saveUserPresetList();
    buildPresetList();
    return done (written);
}

void KelSource::deleteCurrentPreset (bool select)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const int folderIndex = currentPresetCode / 1000 - 1;
    const int index = currentPresetCode % 1000 - 1;
    auto* preset = presetAt (currentPresetCode);
    if (preset == nullptr)
        return;

    if (preset->getBoolAttribute ("READONLY"))
    {
        WarningPresenter::show ("_error", "_factory_preset_cant_be_deleted");
        return;
    }
    if (countPresets() <= 1)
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

    auto* folder = presetFolders[folderIndex];
    bool restored = false;
    if (preset->getBoolAttribute ("FACTORY"))
    {
        // The factory preset it replaced, from this folder first.
        const int hidden = hiddenPresets.findHidden (PresetList::nameOf (*preset), folder->getName());
        if (hidden >= 0)
        {
            folder->setPreset (index, hiddenPresets.removePreset (hidden, false));
            restored = true;
        }
    }
    if (! restored)
        folder->removePreset (index, true);

    saveUserPresetList();

    if (select)
    {
        if (restored)
        {
            setCurrentPreset (currentPresetCode);
        }
        else
        {
            for (int f = 0; f < presetFolders.size(); ++f)
            {
                if (presetFolders[f]->size() > 0)
                {
                    setCurrentPreset (codeOf (f, 0));
                    break;
                }
            }
        }
    }

    buildPresetList();
    endPresetEdit();
}

//==============================================================================
int KelSource::loadTemporaryPreset (const juce::String& path)
{
    auto folder = PresetList::import (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    if (folder == nullptr || folder->size() != 1)
        return -2;

    temporaryPreset.reset (folder->removePreset (0, false));
    return getPresetCode (PresetList::nameOf (*temporaryPreset));
}

juce::String KelSource::getTemporaryPresetName() const
{
    return temporaryPreset != nullptr ? PresetList::nameOf (*temporaryPreset) : juce::String ("DEFAULT");
}

void KelSource::duplicateTuning (int code)
{
    const auto* preset = presetAt (code);
    if (preset == nullptr)
        return;

    for (auto* voice : preset->getChildWithTagNameIterator ("VOICE"))
    {
        if (voice->getBoolAttribute ("ISCHANTER", true))
            chanter->loadVoiceCharaceristics (voice);
        else
            drones->loadVoiceCharaceristics (voice);
    }

    chanter->duplicateTuning();
    fondTuning->setValue (chanter->getFondamentaleInitialFreq() * globalPitch, true);
    drones->duplicateTuning (*chanter);
    mapper.forEngine().setCurrentModeById (preset->getIntAttribute ("MODE", 0));
}

void KelSource::duplicateEffects (int code)
{
    const auto* preset = presetAt (code);
    if (preset == nullptr)
        return;

    const int version = preset->getIntAttribute ("VERSION", 2);
    for (auto* child : preset->getChildIterator())
        for (auto* effect : effects)
            effect->loadConfig (child, version);

    // A copied spreader must not escape a mono output's lock.
    applyOutputMode();
}
