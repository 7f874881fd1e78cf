// A preset's MIDI element: its chanter definition, pitch wheel, emphasizer,
// glissando, scale modification and custom mode. The configuration's MIDI
// element is MidiConfiguration's.

#include "MidiMapper.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelStringEnumParameter.h"
#include "app/SafeXmlReader.h"
#include "app/XmlFileWriter.h"

#include <cmath>

namespace
{
constexpr int keyboardRoleType = 1; // controlerType 1: a keyboard, no MIDI chanter
constexpr int followDefaultType = -1;
constexpr int customModeId = -2;
} // namespace

//==============================================================================
void MidiMapper::savePresetConfig (juce::XmlElement* preset) const
{
    if (preset == nullptr)
        return;

    auto* midi = new juce::XmlElement ("MIDI");
    // A preset that follows the default stores -1 instead of the selected id, so that loading it
    // picks whatever definition is the default at that time.
    midi->setAttribute ("controlerType", followsDefault ? followDefaultType : currentControllerList->getSelectedId());
    XmlFileWriter::setBoolAttribute (*midi, "PitchBend", chanterPitchBendOn->getValue());
    XmlFileWriter::setDoubleAttribute (*midi, "PitchbendEmphasizer", pitchBendEmphasizer->getValue());
    XmlFileWriter::setBoolAttribute (*midi, "Glissando", midiGlissando->getValue());
    XmlFileWriter::setBoolAttribute (*midi, "AlterationMidi", chanterAlteration->getValue());
    // Other modes leave no Transposer element behind; loadPresetConfig takes its presence as the
    // sign to select modes[0].
    if (getCurrentModeId() == customModeId)
        modes[0]->saveConfig (midi);
    // The preset element owns the new child from here on and deletes it.
    preset->addChildElement (midi);
}

void MidiMapper::loadPresetConfig (const juce::XmlElement* midi)
{
    if (midi == nullptr)
        return;

    const auto& e = *midi;
    // A missing attribute reads as -1, so it follows the default as well.
    const int type = SafeXmlReader::getIntAttribute (e, "controlerType", followDefaultType);
    // A definition no longer installed (its file removed) follows the default too.
    if (type == followDefaultType || type == keyboardRoleType || ! currentControllerList->containsId (type))
    {
        currentControllerList->setSelectedId (defaultControlerItem, true);
        setMIDIControllerById (defaultControlerId(), false);
        followsDefault = true;
    }
    else
    {
        currentControllerList->setSelectedId (type, false);
    }

    chanterPitchBendOn->setValue (SafeXmlReader::getIntAttribute (e, "PitchBend", 1) != 0, false);
    midiGlissando->setValue (SafeXmlReader::getIntAttribute (e, "Glissando", 0) != 0, false);
    // Text such as "nan" or "inf" can parse to a non-finite double, which the next line turns into
    // 0.
    const double emphasizer = e.getDoubleAttribute ("PitchbendEmphasizer", 0.0);
    pitchBendEmphasizer->setValue (std::isfinite (emphasizer) ? emphasizer : 0.0, false);

    // Emptied even when no Transposer element follows, so entries of the previous preset do not
    // carry over into this one.
    currentTable.reInit();
    for (auto* table : e.getChildWithTagNameIterator ("Transposer"))
    {
        // Should the element hold several tables, each overwrites modes[0], so the last one stays.
        modes[0]->loadConfig (table);
        setCurrentModeById (modes[0]->getId());
    }

    chanterAlteration->setValue (SafeXmlReader::getIntAttribute (e, "AlterationMidi", 1) != 0, false);
}
