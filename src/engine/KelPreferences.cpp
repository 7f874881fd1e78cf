/*
 * Moves preferences between an XML root and the engine's parameters, and writes them to disk
 * through a saver. At start, read() finds a root and apply() hands its values to the parameters;
 * build() later makes a root with the same attribute names, so a name changed in one must change
 * in the other. Saving exists only between startSaving() and stopSaving(), and the root it writes
 * comes from the caller's function, which can add to what build() gives.
 */
#include "KelPreferences.h"

#include "app/DataFolder.h"
#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringParameter.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"

// The pointers are looked up once, and apply() and build() use them directly, so each name must
// already be registered with the expected type.
KelPreferences::KelPreferences (const KelParameterManager& registry)
    : presetName (registry.findParameterAs<KelStringParameter> ("PRESET_NAME")),
      volume (registry.findParameterAs<KelDoubleParameter> ("VOLUME")),
      overrideA (registry.findParameterAs<KelBoolParameter> ("OVERRIDE")),
      la440 (registry.findParameterAs<KelBoolParameter> ("LA440")),
      tempered (registry.findParameterAs<KelBoolParameter> ("TEMPERED")),
      la3Frequency (registry.findParameterAs<KelDoubleParameter> ("LA3_FREQUENCY")),
      recorderAutoStop (registry.findParameterAs<KelBoolParameter> ("RECORDER_AUTO_STOP")),
      recorderLastFile (registry.findParameterAs<KelStringParameter> ("RECORDER_LAST_FILE")),
      presetLastImportExport (registry.findParameterAs<KelStringParameter> ("PRESET_LAST_IMPORT_EXPORT")),
      midiLastImportExport (registry.findParameterAs<KelStringParameter> ("MIDI_LAST_IMPORT_EXPORT")),
      backgroundAllowed (registry.findParameterAs<KelBoolParameter> ("BACKGROUND_ALLOWED"))
{}

KelPreferences::~KelPreferences() = default;

juce::File KelPreferences::getFile()
{
    return DataFolder::getLocal().getChildFile ("kel_prefs.xml");
}

std::unique_ptr<juce::XmlElement> KelPreferences::read()
{
    auto file = getFile();
    // Only a missing file leads to the configuration. A preferences file that exists but does not
    // parse gives null, not the configuration's values.
    if (! file.existsAsFile())
        file = KelParameterManager::getConfigFile();
    return SafeXmlReader::parseFile (file);
}

std::optional<double> KelPreferences::apply (const juce::XmlElement& root)
{
    JUCE_ASSERT_MESSAGE_THREAD
    deviceSetup.load (root.getChildByName ("DEVICESETUP"));

    // A missing attribute keeps the current volume. This value is set with notification, unlike
    // the recorder and folder values below, which are set silently.
    volume->setValue ((float) root.getDoubleAttribute ("Volume", volume->getValue()), false);

    // Here a missing attribute means off, whatever the parameter held before.
    recorderAutoStop->setValue (root.getBoolAttribute ("recordAutoOnOff", false), true);
    recorderLastFile->setValue (root.getStringAttribute ("recordLastFile"), true);

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    presetLastImportExport->setValue (root.getStringAttribute ("presetLastImportExport", documents), true);
    midiLastImportExport->setValue (root.getStringAttribute ("midiLastImportExport", documents), true);

    backgroundAllowed->setValue (root.getBoolAttribute ("background", false), false);

    // Counts the hints already shown; a later file may not take them back.
    if (auto* hints = dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("HINT_NUMBER")))
        if (hints->getValue() < 1)
            hints->setValue (SafeXmlReader::getIntAttribute (root, "hint_number", 0), false);

    tempered->setValue (root.getBoolAttribute ("Tempered", tempered->getValue()), false);
    la440->setValue (root.getBoolAttribute ("La440", la440->getValue()), false);
    overrideA->setValue (root.getBoolAttribute ("OverrideA3", overrideA->getValue()), false);

    // Read from the parameter, not the root, so a root without OverrideA3 follows the switch as it
    // stands. When it is off, A3 is not read and LA3_FREQUENCY keeps its value.
    if (! overrideA->getValue())
        return std::nullopt;

    // The pitch follows the frequency as the parameter holds it: within its range.
    const float a3 = (float) root.getDoubleAttribute ("A3", 440.0);
    la3Frequency->setValue (a3, false);
    // Clamped like the parameter, so the pitch and the shown value agree: with a range of 400 to
    // 480, a stored 500 gives 480 for both.
    return juce::jlimit (la3Frequency->getMinimum(), la3Frequency->getMaximum(), (double) a3);
}

std::unique_ptr<juce::XmlElement> KelPreferences::build() const
{
    auto root = std::make_unique<juce::XmlElement> ("KEL_CONFIG");
    // apply() does not read this one back; selecting the preset is left to the engine.
    root->setAttribute ("LastPresetName", presetName->getValue());
    XmlFileWriter::setDoubleAttribute (*root, "Volume", volume->getValue());
    XmlFileWriter::setBoolAttribute (*root, "OverrideA3", overrideA->getValue());
    XmlFileWriter::setBoolAttribute (*root, "La440", la440->getValue());
    XmlFileWriter::setBoolAttribute (*root, "Tempered", tempered->getValue());
    // Written even while the override is off, although apply() uses it only when it is on.
    XmlFileWriter::setDoubleAttribute (*root, "A3", la3Frequency->getValue());
    XmlFileWriter::setBoolAttribute (*root, "recordAutoOnOff", recorderAutoStop->getValue());
    root->setAttribute ("recordLastFile", recorderLastFile->getValue());
    root->setAttribute ("presetLastImportExport", presetLastImportExport->getValue());
    root->setAttribute ("midiLastImportExport", midiLastImportExport->getValue());
    XmlFileWriter::setBoolAttribute (*root, "background", backgroundAllowed->getValue());
    // Puts back the element that apply() loaded, so a build() before any apply() has no setup from
    // a file to write.
    deviceSetup.save (root.get());
    return root;
}

void KelPreferences::startSaving (std::function<std::unique_ptr<juce::XmlElement>()> buildRoot)
{
    // The function is moved into the saver because it is called long after this method returns. It
    // must give a non-null root, and whatever it refers to must live until stopSaving().
    saver = std::make_unique<SettingsSaver> ([buildRoot = std::move (buildRoot)] {
        JUCE_ASSERT_MESSAGE_THREAD
        return XmlFileWriter::write (*buildRoot(), getFile());
    });
}

void KelPreferences::stopSaving()
{
    // The last save calls the builder once more, so stop while the objects it reads still exist. A
    // second call finds no saver and does nothing.
    if (saver != nullptr)
        saver->saveNow();
    saver.reset();
}

void KelPreferences::requestSave() noexcept
{
    if (saver != nullptr)
        saver->requestSave();
}
