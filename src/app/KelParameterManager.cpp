/*
 * Builds parameters from table rows, finds them by name and moves the application-wide ones to and
 * from an XML configuration file. InitCommonParameter must come first: it creates the singleton
 * and the common list, which InitCommonMidiParameter then extends along with the MIDI-learn list.
 * An engine registry built after that adds its own parameters and attaches the MIDI-learn
 * descriptors. A change to a setting owned here goes through parameterChanged and saveConfig to
 * the SettingsSaver, which is given writeConfig to run. The values loadConfig sets here are set
 * silently, so reading the file does not ask for it to be written again.
 */
#include "KelParameterManager.h"

#include "CommonParameterTable.h"
#include "DataFolder.h"
#include "EngineParameterTable.h"
#include "KelBoolParameter.h"
#include "KelDoubleParameter.h"
#include "KelNoteEnumParameter.h"
#include "KelNoteParameter.h"
#include "KelStringEnumParameter.h"
#include "KelStringParameter.h"
#include "MidiConfiguration.h"
#include "NotationManager.h"
#include "ProgramChangeTable.h"
#include "SafeXmlReader.h"
#include "SettingsSaver.h"
#include "Translation.h"
#include "XmlFileWriter.h"

KelParameterManager* KelParameterManager::singleton = nullptr;
int KelParameterManager::nbInstance = 0;
juce::OwnedArray<KelParameter> KelParameterManager::commonParameterList;
juce::OwnedArray<KelMIDIParameter> KelParameterManager::midiParameterList;

namespace
{
// The output modes, by item id.
const char* const outputModeKeys[] = { "_stereo", "_chanter_left_drone_right", "_mono" };
// Must equal the number of keys above: it bounds both the loop that fills the list and the range
// of modes loadConfig accepts.
constexpr int numOutputModes = 3;

// Written to every configuration; a file older than this shows the first-run pages.
constexpr int configVersion = 3;
constexpr int firstConfiguredVersion = 3;
} // namespace

std::unique_ptr<KelParameter> KelParameterManager::createParameter (const ParameterRow& r)
{
    using Kind = ParameterRow::Kind;
    switch (r.kind)
    {
        case Kind::number:
            return std::make_unique<KelDoubleParameter> (r.name, r.label, r.group, r.minimum, r.maximum, r.step,
                                                         r.defaultValue, r.decimals, r.microFactor, r.unit, r.dB,
                                                         r.displayScale, r.displayOffset);
        case Kind::note: return std::make_unique<KelNoteParameter> (r.name, r.label, r.group, (int) r.defaultValue);
        case Kind::toggle: return std::make_unique<KelBoolParameter> (r.name, r.label, r.group, r.defaultValue != 0);
        case Kind::text: return std::make_unique<KelStringParameter> (r.name, r.label, r.group, r.defaultText);
        case Kind::list:
            return std::make_unique<KelStringEnumParameter> (r.name, r.label, r.group, r.firstFlag, r.keepsDropDown);
        case Kind::noteList: return std::make_unique<KelNoteEnumParameter> (r.name, r.label, r.group);
    }

    jassertfalse;
    return {};
}

// The common registry gets a saver and leaves its own list empty. An engine registry gets the
// engine rows instead, then walks the MIDI-learn list; findParameter also searches the common
// list, so application-wide parameters receive their descriptors here too. A descriptor added
// after this loop is not attached by it, so the MIDI-learn list has to be filled before an engine
// registry is made.
KelParameterManager::KelParameterManager (bool common) : isCommon (common)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (isCommon)
    {
        configSaver = std::make_unique<SettingsSaver> (&KelParameterManager::writeConfig);
        return;
    }

    for (const auto& row : getEngineParameterTable())
        parameterList.add (createParameter (row).release());

    // Exact lookups: a descriptor must never land on the fallback parameter.
    for (auto* descriptor : midiParameterList)
        if (auto* parameter = findParameter (descriptor->getName()))
            parameter->setMIDIParameter (descriptor);
}

KelParameterManager::~KelParameterManager()
{
    // Last to first, as they were made.
    for (int i = parameterList.size(); --i >= 0;)
        parameterList.remove (i);

    // The MIDI-learn list stays: the final configuration save still needs it,
    // and DeleteCommonParameter empties it.
}

// The owner is attached last, so filling the output mode list cannot reach it. That owner is the
// singleton, which must already exist; a row not marked as owned gets no owner here.
void KelParameterManager::addCommon (const ParameterRow& row, bool ownedByRegistry)
{
    auto* parameter = commonParameterList.add (createParameter (row).release());

    if (parameter->getName() == "AUDIO_OUTPUT_TYPE")
    {
        // static_cast checks nothing: the table row of this name has to be of the list kind, for
        // which createParameter makes this class.
        auto* list = static_cast<KelStringEnumParameter*> (parameter);
        for (int i = 0; i < numOutputModes; ++i)
            list->addItem (i + 1, outputModeKeys[i]);
        list->setSelectedId (1, true);
        list->finalizeList();
    }

    if (ownedByRegistry)
        parameter->setParameterOwner (singleton);
}

void KelParameterManager::InitCommonParameter()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (nbInstance == 0)
    {
        // Assigned before the loop, because addCommon hands this pointer to the parameters the
        // registry owns.
        singleton = new KelParameterManager (true);

        // The settings of the configuration file that this registry keeps.
        const juce::StringArray ownedHere { "AUDIO_OUTPUT_TYPE", "NEED_INIT", "HINT_NUMBER", "TOUCH_SCREEN" };
        for (const auto& row : getCommonParameterTable())
            addCommon (row, ownedHere.contains (row.name));
    }

    ++nbInstance;
}

void KelParameterManager::InitCommonMidiParameter()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (nbInstance != 1)
        return;

    // addCommon does not look for an existing name, so this belongs once in a start-up. A repeated
    // row would be hidden anyway, since findIn stops at the first match.
    for (const auto& row : getCommonMidiParameterTable())
        addCommon (row, true);

    for (const auto& entry : getMidiLearnTable())
        setMidifiable (entry.name, entry.continuous, entry.label, entry.group);
}

void KelParameterManager::DeleteCommonParameter()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (--nbInstance != 0)
        return;

    // Comes before any teardown: writeConfig reads the common parameters and the MIDI-learn list,
    // and the saver itself belongs to the singleton.
    singleton->configSaver->saveNow();

    delete singleton;
    // From here getConfigSaver answers null, so a saveConfig made while the parameters below are
    // destroyed does nothing.
    singleton = nullptr;

    for (int i = commonParameterList.size(); --i >= 0;)
        commonParameterList.remove (i);

    midiParameterList.clear();
    ProgramChangeTable::loadPC (nullptr); // the next run reads its own
}

void KelParameterManager::setMidifiable (const juce::String& name, bool continuous, const juce::String& label,
                                         const juce::String& group)
{
    if (getMIDIParameter (name) != nullptr)
        return;

    auto* descriptor = midiParameterList.add (new KelMIDIParameter (name, label, group));
    // The index is that of the row just added, so the first entry gets 0 and the third gets 2, the
    // same number getMIDIParam takes.
    descriptor->setMidifiable (continuous, midiParameterList.size() - 1);
}

KelParameter* KelParameterManager::findIn (const juce::OwnedArray<KelParameter>& list, const juce::String& name)
{
    for (auto* parameter : list)
        if (parameter->getName() == name)
            return parameter;

    return nullptr;
}

// The registry's own list is searched first, so its parameter hides a common one of the same name.
KelParameter* KelParameterManager::findParameter (const juce::String& name) const
{
    if (auto* own = findIn (parameterList, name))
        return own;

    return findIn (commonParameterList, name);
}

KelParameter* KelParameterManager::getParameter (const juce::String& name) const
{
    if (auto* found = findParameter (name))
        return found;

    // An empty list gives null here, which is how the common registry answers an unknown name.
    return parameterList.getFirst();
}

KelParameter* KelParameterManager::getCommonParameter (const juce::String& name)
{
    return findIn (commonParameterList, name);
}

KelMIDIParameter* KelParameterManager::getMIDIParameter (const juce::String& name)
{
    for (auto* descriptor : midiParameterList)
        if (descriptor->getName() == name)
            return descriptor;

    return nullptr;
}

int KelParameterManager::getNbMIDIParam()
{
    return midiParameterList.size();
}

KelMIDIParameter* KelParameterManager::getMIDIParam (int index)
{
    return midiParameterList[index];
}

int KelParameterManager::getNumCommonParameters() noexcept
{
    return commonParameterList.size();
}

KelParameter* KelParameterManager::getCommonParameterAt (int index) noexcept
{
    return commonParameterList[index];
}

void KelParameterManager::setParameterStringValue (const juce::String& name, const juce::String& value)
{
    // dynamic_cast passes a null through, so an absent name and a parameter of another kind end
    // the same way.
    if (auto* text = dynamic_cast<KelStringParameter*> (findParameter (name)))
        text->setValue (value, false);
}

juce::String KelParameterManager::getParameterStringValue (const juce::String& name) const
{
    if (auto* text = dynamic_cast<KelStringParameter*> (findParameter (name)))
        return text->getValue();

    return {};
}

void KelParameterManager::parameterChanged (KelParameter*)
{
    // Which setting changed does not matter, since writeConfig writes the whole file each time.
    saveConfig();
}

juce::File KelParameterManager::getConfigFile()
{
    return DataFolder::get().getChildFile ("kel_config.xml");
}

SettingsSaver* KelParameterManager::getConfigSaver() noexcept
{
    return singleton != nullptr ? singleton->configSaver.get() : nullptr;
}

void KelParameterManager::saveConfig()
{
    // Even on the message thread: a sweep of a setting writes one file, not
    // one per step.
    if (auto* saver = getConfigSaver())
        saver->requestSave();
}

// Rebuilds the whole document from the current parameters, keeping nothing from the file on disk.
// With an empty common list it reports success and leaves the file alone, as there would be no
// settings to describe.
bool KelParameterManager::writeConfig()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (commonParameterList.isEmpty())
        return true;

    // Answers an item id, which counts from 1, while the file counts from 0. The mono output has
    // id 3 and is written as 2; loadConfig adds the one back.
    const auto selectedIdOf = [] (const char* name) {
        auto* list = dynamic_cast<KelEnumParameter*> (getCommonParameter (name));
        return list != nullptr ? list->getSelectedId() : KelEnumParameter::noSelection;
    };
    const auto isOn = [] (const char* name) {
        auto* toggle = dynamic_cast<KelBoolParameter*> (getCommonParameter (name));
        return toggle != nullptr && toggle->getValue();
    };
    auto* hints = dynamic_cast<KelDoubleParameter*> (getCommonParameter ("HINT_NUMBER"));

    juce::XmlElement root ("KEL_CONFIG");
    root.setAttribute ("source", "pc_mac");
    root.setAttribute ("notation", selectedIdOf ("NOTATION") - 1);
    XmlFileWriter::setBoolAttribute (root, "droneOnOff", isOn ("DRONE_AUTO_ON_OFF"));
    root.setAttribute ("audioChannelSplit", selectedIdOf ("AUDIO_OUTPUT_TYPE") - 1);
    XmlFileWriter::setBoolAttribute (root, "touchScreen", isOn ("TOUCH_SCREEN"));
    root.setAttribute ("version", configVersion);
    XmlFileWriter::setDoubleAttribute (root, "hint_number", hints != nullptr ? hints->getValue() : 0.0);

    // The MIDI element is written from the parameters, the MIDI-learn list
    // and the program-change table, which outlive the engines.
    MidiConfiguration::saveConfig (&root);

    Translation::saveConfig (&root);

    return XmlFileWriter::write (root, getConfigFile());
}

// A missing or unreadable file leaves the settings as they were. Silent here means that the owner
// is passed over; listeners still hear of a changed value.
void KelParameterManager::loadConfig()
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto file = getConfigFile();
    if (! file.existsAsFile())
        return;

    const auto root = SafeXmlReader::parseFile (file);
    if (root == nullptr)
        return;

    MidiConfiguration::loadConfig (root->getChildByName ("MIDI"));

    if (auto* language = root->getChildByName ("LANGUAGE"))
        Translation::loadConfig (language);

    if (auto* touch = dynamic_cast<KelBoolParameter*> (getCommonParameter ("TOUCH_SCREEN")))
        touch->setValue (root->getBoolAttribute ("touchScreen", false), true);

    NotationManager::loadConfig (root.get());

    if (auto* output = dynamic_cast<KelEnumParameter*> (getCommonParameter ("AUDIO_OUTPUT_TYPE")))
    {
        // An unknown mode would leave the output silent: keep stereo instead.
        const int mode = SafeXmlReader::getIntAttribute (*root, "audioChannelSplit", 0);
        // A stored 2 selects id 3, while 3 or -1 falls outside the range and selects id 1.
        output->setSelectedId (mode >= 0 && mode < numOutputModes ? mode + 1 : 1, true);
    }

    if (auto* drones = dynamic_cast<KelBoolParameter*> (getCommonParameter ("DRONE_AUTO_ON_OFF")))
        drones->setValue (root->getBoolAttribute ("droneOnOff", false), true);

    if (auto* hints = dynamic_cast<KelDoubleParameter*> (getCommonParameter ("HINT_NUMBER")))
        hints->setValue (SafeXmlReader::getIntAttribute (*root, "hint_number", 0), true);

    // A missing version counts as 2, so such a file leaves NEED_INIT untouched; one written by
    // writeConfig carries 3 and turns it off.
    if (SafeXmlReader::getIntAttribute (*root, "version", 2) >= firstConfiguredVersion)
        if (auto* needInit = dynamic_cast<KelBoolParameter*> (getCommonParameter ("NEED_INIT")))
            needInit->setValue (false, true);
}
