/*
 * Turns MIDI note numbers into names from three tables, chosen by an atomic index that any thread
 * may read. After construction the index changes in two ways: loading sets it together with the
 * list's selection, silently, while a user's choice arrives through parameterChanged(), which also
 * saves the configuration and sends a change message. The list's item ids are the index plus one.
 */
#include "NotationManager.h"

#include "KelParameterManager.h"
#include "KelStringEnumParameter.h"
#include "SafeXmlReader.h"

NotationManager* NotationManager::singleton = nullptr;
int NotationManager::nbInstance = 0;
std::atomic<int> NotationManager::notationIndex { NotationManager::international };

namespace
{
const char* const internationalNames[] = { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
const char* const bretonNames[] = { "Do", "Reb", "Re", "Mib", "Mi", "Fa", "Solb", "Sol", "Lab", "La", "Sib", "Si" };

// The chanter's range in pipe names, from MIDI note 68; no octave.
constexpr int firstScottishNote = 68;
const char* const scottishNames[] = { "Low G", "Low G#", "Low A", "Low A#", "B",      "C",       "C#",     "D",
                                      "D#",    "E",      "F",     "F#",     "High G", "High G#", "High A", "High A#" };
// 68 plus 16 names less one makes 83 the last note with a pipe name.
constexpr int lastScottishNote = firstScottishNote + (int) (sizeof (scottishNames) / sizeof (scottishNames[0])) - 1;

const char* const notationKeys[] = { "_international", "_bretonne", "_scottish" };
} // namespace

NotationManager::NotationManager()
{
    // The index is static, so without this a new instance would start with the choice left by an
    // earlier one.
    notationIndex = international;

    notationParameter = dynamic_cast<KelStringEnumParameter*> (KelParameterManager::getCommonParameter ("NOTATION"));
    if (notationParameter == nullptr)
        return;

    notationParameter->setParameterOwner (this);
    for (int i = 0; i < 3; ++i)
        notationParameter->addItem (i + 1, notationKeys[i]);
    // Silent, so that parameterChanged() does not save the configuration before the stored one has
    // been read.
    notationParameter->setSelectedId (1, true);
    notationParameter->finalizeList();
}

NotationManager::~NotationManager() = default;

juce::String NotationManager::getNoteName (int note)
{
    return getNoteName (note, notationIndex);
}

juce::String NotationManager::getNoteName (int note, int notation)
{
    if (note < 0 || note > 127)
        return "-";

    // Outside 68 to 83 the Scottish notation falls through to the international names with their
    // octave: 67 is "G3" and 84 is "C5".
    if (notation == scottish && note >= firstScottishNote && note <= lastScottishNote)
        return scottishNames[note - firstScottishNote];

    const auto* names = notation == breton ? bretonNames : internationalNames;
    // Note 60 gives 60 / 12 - 2 = 3, hence "C3"; note 0 is "C-2".
    return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
}

void NotationManager::loadConfig (const juce::XmlElement* root)
{
    if (singleton == nullptr || root == nullptr)
        return;

    const int index = SafeXmlReader::getIntAttribute (*root, "notation", 0);
    if (index < international || index > scottish)
        return; // a damaged file keeps the default rather than selecting nothing

    // Set directly, because the silent selection below does not lead to parameterChanged().
    notationIndex = index;
    if (singleton->notationParameter != nullptr)
        singleton->notationParameter->setSelectedId (index + 1, true);
}

void NotationManager::parameterChanged (KelParameter* p)
{
    if (p == nullptr || p != notationParameter)
        return;

    notationIndex = notationParameter->getSelectedId() - 1;
    KelParameterManager::saveConfig();
    sendChangeMessage();
}
