// The engine's side of the preferences: what its parts keep there, the
// pitch they set and the preset they select.

#include "KelSource.h"

#include "app/KelNoteParameter.h"
#include "app/SafeXmlReader.h"
#include "effects/Metronome.h"
#include "input/BWWReader.h"

juce::File KelSource::getPrefsFile()
{
    return KelPreferences::getFile();
}

void KelSource::loadPrefs()
{
    const auto root = KelPreferences::read();
    loadPrefsFromXML (root.get());
}

// Returns true only when the preferences named a preset that exists. Otherwise the current preset
// is loaded again and the result is false.
bool KelSource::loadPrefsFromXML (const juce::XmlElement* root)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (root == nullptr)
        return false;

    tunePlayer->loadConfig (root->getChildByName ("MUSICREADER"));
    if (root->getChildByName ("METRONOME") != nullptr)
        metronome->loadPrefs (root);

    if (const auto heard = prefs->apply (*root))
    {
        // Turns the stored pitch back into a factor on the chanter's own fundamental. A heard
        // pitch of 470 with f = 235 and r = 2 gives 1.0. The test on f avoids a division by zero.
        const float f = chanter->getFondamentaleInitialFreq();
        const float r = (float) aboveFundamental (fundamental->getValue());
        if (f > 0)
            setGlobalPitch (*heard / f / r, true);
    }

    const auto name = root->getStringAttribute ("LastPresetName");
    // The name is preferred because codes are positions and shift when presets are added or
    // deleted.
    int code = name.isNotEmpty() ? getPresetCode (name) : SafeXmlReader::getIntAttribute (*root, "LastPreset", -1);
    const bool named = presets.presetAt (code) != nullptr;
    if (! named)
        code = currentPresetCode;

    setCurrentPreset (code);
    return named;
}

std::unique_ptr<juce::XmlElement> KelSource::buildPrefs() const
{
    auto root = prefs->build();
    tunePlayer->saveConfig (root.get());
    metronome->savePrefs (root.get());
    return root;
}

void KelSource::savePrefs() noexcept
{
    // Does nothing while prefs does not exist.
    if (prefs != nullptr)
        prefs->requestSave();
}
