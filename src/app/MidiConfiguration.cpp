/*
 * Writes the MIDI settings held in the common parameters to one XML element and reads them back
 * into the same parameters. Loading takes the plain values first, then the roles, the channels,
 * the learned bindings and the program changes; the order matters, as the role step overrides
 * switches already read and a channel may fall back on the one before it. A reference note found
 * in the element is also held in a static until it is taken once.
 */
#include "MidiConfiguration.h"

#include "KelBoolParameter.h"
#include "KelDoubleParameter.h"
#include "KelMIDIParameter.h"
#include "KelNoteParameter.h"
#include "KelParameterManager.h"
#include "KelStringEnumParameter.h"
#include "ProgramChangeTable.h"
#include "SafeXmlReader.h"
#include "XmlFileWriter.h"

#include <cmath>

namespace
{
constexpr int allItem = 1;
constexpr int keyboardRoleType = 1; // controlerType 1: a keyboard, no MIDI chanter
constexpr double defaultHoldTime = (double) 0.1f; // given in single precision

template <typename Kind> Kind* common (const char* name)
{
    // The cast gives null for a parameter of another kind as well as for a missing one, so each
    // caller tests the result and has its own fallback.
    return dynamic_cast<Kind*> (KelParameterManager::getCommonParameter (name));
}

bool isOn (const char* name)
{
    auto* toggle = common<KelBoolParameter> (name);
    return toggle != nullptr && toggle->getValue();
}

void setOn (const char* name, bool on)
{
    if (auto* toggle = common<KelBoolParameter> (name))
        toggle->setValue (on, true);
}

int selectedId (const char* name)
{
    auto* list = common<KelStringEnumParameter> (name);
    // A missing list reads as item 1, which saveConfig writes as channel 0, meaning all.
    return list != nullptr ? list->getSelectedId() : allItem;
}

/** A stored channel (0 all, 1..15 a channel) as its list item; anything
    else would leave the role deaf, so it reads as all. */
void selectChannel (const char* name, int channel)
{
    // Item ids start at 1: channel 0 selects item 1 and channel 15 item 16, while -1 or 16 selects
    // item 1.
    if (auto* list = common<KelStringEnumParameter> (name))
        list->setSelectedId (channel >= 0 && channel <= 15 ? channel + 1 : allItem, true);
}

bool hasAttribute (const juce::XmlElement& e, const char* name)
{
    return e.hasAttribute (name);
}
} // namespace

int MidiConfiguration::configuredReference = -1;

int MidiConfiguration::takeConfiguredReference() noexcept
{
    // Cleared before it is returned, so a second call gets -1 until another load finds a
    // reference.
    const int reference = configuredReference;
    configuredReference = -1;
    return reference;
}

void MidiConfiguration::forgetConfiguredReference() noexcept
{
    configuredReference = -1;
}

//==============================================================================
void MidiConfiguration::saveConfig (juce::XmlElement* root)
{
    if (root == nullptr)
        return;

    auto* midi = new juce::XmlElement ("MIDI");
    auto* detune = common<KelDoubleParameter> ("MIDI_KEYBOARD_DETUNE");
    auto* holdTime = common<KelDoubleParameter> ("MIDI_HOLDTIME");
    auto* reference = common<KelNoteParameter> ("MIDI_BB3_EQUIV");

    XmlFileWriter::setDoubleAttribute (*midi, "transpose", detune != nullptr ? detune->getValue() : 0.0);
    midi->setAttribute ("ChanterMidiChannel", selectedId ("MIDI_CHANTER_CHANNEL") - 1);
    XmlFileWriter::setBoolAttribute (*midi, "ChanterMidiON", isOn ("MIDI_CHANTER_ON"));
    midi->setAttribute ("KeyboardMidiChannel", selectedId ("MIDI_KEYBOARD_CHANNEL") - 1);
    XmlFileWriter::setBoolAttribute (*midi, "KeyboardMidiON", isOn ("MIDI_KEYBOARD_ON"));
    midi->setAttribute ("ControlMidiChannel", selectedId ("MIDI_CONTROL_CHANNEL") - 1);
    // The definition's id is written as it is, without the shift the channels get, because
    // loadConfig compares it with the list's ids directly.
    midi->setAttribute ("controlerType", selectedId ("MIDI_CHANTER_TYPE_DEFAULT"));
    midi->setAttribute ("chanterFondamental", reference != nullptr ? reference->getValue() : 70);
    XmlFileWriter::setBoolAttribute (*midi, "ChanterModeMgtOn", isOn ("MIDI_CHANTER_MODE_MGT_ON"));
    XmlFileWriter::setBoolAttribute (*midi, "Staccato", isOn ("MIDI_STACCATO"));
    XmlFileWriter::setBoolAttribute (*midi, "Velocity", isOn ("MIDI_VELOCITY"));
    XmlFileWriter::setDoubleAttribute (*midi, "Holdtime", holdTime != nullptr ? holdTime->getValue() : defaultHoldTime);

    for (int row = 0; row < KelParameterManager::getNbMIDIParam(); ++row)
    {
        auto* d = KelParameterManager::getMIDIParam (row);
        // A value of -1 marks a row with no binding. It gets no element, and loading leaves
        // parameters without an element as they were.
        if (d == nullptr || d->getMidiCCValue() == -1)
            continue;
        auto* binding = midi->createNewChildElement ("MIDI_PARAM");
        binding->setAttribute ("name", d->getName());
        binding->setAttribute ("value", d->getMidiCCValue());
        XmlFileWriter::setBoolAttribute (*binding, "CC", d->isMidiCC());
        XmlFileWriter::setBoolAttribute (*binding, "inversed", d->isInverted());
        // The file holds the switch type less one; loadConfig adds the one back.
        binding->setAttribute ("toggle", d->getSwitchType() - 1);
    }

    ProgramChangeTable::savePC (midi);
    // The root owns the element from here on and deletes it with its other children.
    root->addChildElement (midi);
}

void MidiConfiguration::loadConfig (const juce::XmlElement* midi)
{
    if (midi == nullptr)
        return;

    const auto& e = *midi;
    const auto integer = [&] (const char* name, int fallback) {
        return SafeXmlReader::getIntAttribute (e, name, fallback);
    };

    if (auto* detune = common<KelDoubleParameter> ("MIDI_KEYBOARD_DETUNE"))
        detune->setValue (integer ("transpose", 0), true);
    if (auto* reference = common<KelNoteParameter> ("MIDI_BB3_EQUIV"))
    {
        // The reference kept below is read back from the parameter, so it is the value the
        // parameter settled on and not the raw number in the file.
        reference->setValue (integer ("chanterFondamental", 70), true);
        // Without a stored reference, the definition selected below brings its own.
        configuredReference = hasAttribute (e, "chanterFondamental") ? reference->getValue() : -1;
    }

    setOn ("MIDI_CHANTER_ON", integer ("ChanterMidiON", 1) != 0);
    setOn ("MIDI_KEYBOARD_ON", integer ("KeyboardMidiON", 1) != 0);
    setOn ("MIDI_CHANTER_MODE_MGT_ON", integer ("ChanterModeMgtOn", 1) != 0);
    setOn ("MIDI_VELOCITY", integer ("Velocity", 0) != 0);
    setOn ("MIDI_STACCATO", integer ("Staccato", 0) != 0);
    if (auto* holdTime = common<KelDoubleParameter> ("MIDI_HOLDTIME"))
    {
        const double seconds = e.getDoubleAttribute ("Holdtime", defaultHoldTime);
        // A NaN or an infinity in the file is replaced by the default before it can reach the
        // parameter.
        holdTime->setValue (std::isfinite (seconds) ? seconds : defaultHoldTime, true);
    }

    auto* definitions = common<KelStringEnumParameter> ("MIDI_CHANTER_TYPE_DEFAULT");
    // A chanterMidi of 1 decides the roles alone: generic definition, chanter on, keyboard off,
    // whatever controlerType and the switches read above say. saveConfig does not write this
    // attribute.
    if (integer ("chanterMidi", 0) == 1)
    {
        if (definitions != nullptr)
            definitions->setSelectedId (genericControlerId, true);
        setOn ("MIDI_KEYBOARD_ON", false);
        setOn ("MIDI_CHANTER_ON", true);
    }
    else
    {
        // Without the attribute, the current selection stands in for the stored type and goes
        // through the same tests, so a selection of 1 also turns the keyboard role on.
        const int type =
            integer ("controlerType", definitions != nullptr ? definitions->getSelectedId() : genericControlerId);
        // Type 1 overrides the three switches read earlier and leaves the selected definition
        // alone.
        if (type == keyboardRoleType)
        {
            setOn ("MIDI_KEYBOARD_ON", true);
            setOn ("MIDI_CHANTER_ON", false);
            setOn ("MIDI_CHANTER_MODE_MGT_ON", false);
        }
        else if (definitions != nullptr && definitions->containsId (type))
        {
            // An id no definition has keeps the selection.
            definitions->setSelectedId (type, true);
        }
    }

    // The old attributes count from 0, -1 being all; anything else reads as all.
    const auto countedFromZero = [&] (const char* name) {
        // A stored 0 becomes channel 1 and 14 becomes 15. A missing attribute gives -1 and so 0,
        // and 15 or more gives 0 too.
        const int v = integer (name, -1);
        return v >= -1 && v < 15 ? v + 1 : 0;
    };

    // The attribute "channel" wins when both are present. The result is brought into range at once
    // because it is also the keyboard's fallback.
    int chanter = hasAttribute (e, "channel") ? countedFromZero ("channel") : integer ("ChanterMidiChannel", 0);
    if (chanter < 0 || chanter > 15)
        chanter = 0;
    selectChannel ("MIDI_CHANTER_CHANNEL", chanter);

    // A missing channel follows the one before it: with only a chanter channel of 3 stored,
    // keyboard and control become 3 as well, and all three lists show item 4.
    int keyboard = integer ("KeyboardMidiChannel", chanter);
    if (keyboard < 0 || keyboard > 15)
        keyboard = 0;
    selectChannel ("MIDI_KEYBOARD_CHANNEL", keyboard);

    // Needs no range check of its own: nothing falls back on it, and selectChannel() turns a value
    // out of range into all.
    const int control = hasAttribute (e, "controlChannel") ? countedFromZero ("controlChannel")
                                                           : integer ("ControlMidiChannel", keyboard);
    selectChannel ("MIDI_CONTROL_CHANNEL", control);

    for (auto* binding : e.getChildWithTagNameIterator ("MIDI_PARAM"))
    {
        auto* d = KelParameterManager::getMIDIParameter (binding->getStringAttribute ("name"));
        // A binding whose name matches no parameter is skipped, and the rest still load.
        if (d == nullptr)
            continue;
        d->setMidiCC (SafeXmlReader::getIntAttribute (*binding, "CC", 0) != 0);
        d->setMidiCCValue (SafeXmlReader::getIntAttribute (*binding, "value", 0));
        // Adding one undoes the shift made on saving; a number beyond the last type ends as
        // automatic.
        d->setSwitchType (juce::jlimit ((int) KelMIDIParameter::momentary, (int) KelMIDIParameter::automatic,
                                        SafeXmlReader::getIntAttribute (*binding, "toggle", 0) + 1));
        d->setInverted (SafeXmlReader::getIntAttribute (*binding, "inversed", 0) != 0);
    }

    ProgramChangeTable::loadPC (midi);

    // What was read is the starting state, not a player's choice: its change
    // messages go now, before an engine listens and would apply a definition.
    for (auto* name :
         { "MIDI_CHANTER_TYPE_DEFAULT", "MIDI_CHANTER_ON", "MIDI_KEYBOARD_ON", "MIDI_CHANTER_MODE_MGT_ON" })
        if (auto* parameter = KelParameterManager::getCommonParameter (name))
            parameter->dispatchPendingMessages();
}
