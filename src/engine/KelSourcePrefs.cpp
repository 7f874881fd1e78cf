// The engine's preferences: what the user last had on this machine, read at
// start-up and written by the message-thread poller whenever it changes.

#include "KelSource.h"

#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelStringParameter.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"
#include "effects/Metronome.h"
#include "input/BWWReader.h"


juce::File KelSource::getPrefsFile()
{
    return DataFolder::getLocal().getChildFile ("kel_prefs.xml");
}

void KelSource::loadPrefs()
{
    // Until a first save, the configuration stands in: same root, and the hint count.
    auto file = getPrefsFile();
    if (! file.existsAsFile())
        file = KelParameterManager::getConfigFile();

    const auto root = SafeXmlReader::parseFile (file);
    loadPrefsFromXML (root.get());
}

bool KelSource::loadPrefsFromXML (const juce::XmlElement* root)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (root == nullptr)
        return false;

    tunePlayer->loadConfig (root->getChildByName ("MUSICREADER"));
    if (root->getChildByName ("METRONOME") != nullptr)
        metronome->loadPrefs (root);
    deviceSetup.load (root->getChildByName ("DEVICESETUP"));

    volume->setValue ((float) root->getDoubleAttribute ("Volume", volume->getValue()), false);

    recorderAutoStop->setValue (root->getBoolAttribute ("recordAutoOnOff", false), true);
    recorderLastFile->setValue (root->getStringAttribute ("recordLastFile"), true);

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    presetLastImportExport->setValue (root->getStringAttribute ("presetLastImportExport", documents), true);
    midiLastImportExport->setValue (root->getStringAttribute ("midiLastImportExport", documents), true);

    backgroundAllowed->setValue (root->getBoolAttribute ("background", false), false);

    // Counts the hints already shown; a later file may not take them back.
    if (auto* hints = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER")))
        if (hints->getValue() < 1)
            hints->setValue (SafeXmlReader::getIntAttribute (*root, "hint_number", 0), false);

    tempered->setValue (root->getBoolAttribute ("Tempered", tempered->getValue()), false);
    la440->setValue (root->getBoolAttribute ("La440", la440->getValue()), false);
    overrideA->setValue (root->getBoolAttribute ("OverrideA3", overrideA->getValue()), false);

    if (overrideA->getValue())
    {
        // The pitch follows the frequency as the parameter holds it: within its range.
        const float a3 = (float) root->getDoubleAttribute ("A3", 440.0);
        la3Frequency->setValue (a3, false);
        const double heard = juce::jlimit (la3Frequency->getMinimum(), la3Frequency->getMaximum(), (double) a3);

        const float f = chanter->getFondamentaleInitialFreq();
        const float r = (float) aboveFundamental (fundamental->getValue());
        if (f > 0)
            setGlobalPitch (heard / f / r, true);
    }

    const auto name = root->getStringAttribute ("LastPresetName");
    int code = name.isNotEmpty() ? getPresetCode (name) : SafeXmlReader::getIntAttribute (*root, "LastPreset", -1);
    const bool named = presetAt (code) != nullptr;
    if (! named)
        code = currentPresetCode;

    setCurrentPreset (code);
    return named;
}

std::unique_ptr<juce::XmlElement> KelSource::buildPrefs() const
{
    auto root = std::make_unique<juce::XmlElement> ("KEL_CONFIG");
    root->setAttribute ("LastPresetName", presetName->getValue());
    XmlFileWriter::setDoubleAttribute (*root, "Volume", volume->getValue());
    XmlFileWriter::setBoolAttribute (*root, "OverrideA3", overrideA->getValue());
    XmlFileWriter::setBoolAttribute (*root, "La440", la440->getValue());
    XmlFileWriter::setBoolAttribute (*root, "Tempered", tempered->getValue());
    XmlFileWriter::setDoubleAttribute (*root, "A3", la3Frequency->getValue());
    XmlFileWriter::setBoolAttribute (*root, "recordAutoOnOff", recorderAutoStop->getValue());
    root->setAttribute ("recordLastFile", recorderLastFile->getValue());
    root->setAttribute ("presetLastImportExport", presetLastImportExport->getValue());
    root->setAttribute ("midiLastImportExport", midiLastImportExport->getValue());
    XmlFileWriter::setBoolAttribute (*root, "background", backgroundAllowed->getValue());

    deviceSetup.save (root.get());
    tunePlayer->saveConfig (root.get());
    metronome->savePrefs (root.get());
    return root;
}

void KelSource::savePrefs() noexcept
{
    if (prefsSaver != nullptr)
        prefsSaver->requestSave();
}

bool KelSource::writePrefs()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return XmlFileWriter::write (*buildPrefs(), getPrefsFile());
}
