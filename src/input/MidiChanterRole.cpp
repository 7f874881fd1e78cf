/*
 * Handles the chanter's side of incoming MIDI: pitch wheel moves become a pitch bend value, and
 * note numbers are rewritten to instrument notes. Each note-on records in chanterSent what it
 * became, and the matching note-off reads that record, so a note ends under the number it started
 * with even if the mapping changes in between.
 */
#include "MidiChanterRole.h"

#include "EngineMapper.h"
#include "MidiKeyboardRole.h"
#include "MidiMapper.h"
#include "PitchWheel.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelNoteEnumParameter.h"
#include "app/KelNoteParameter.h"
#include "app/KelParameterManager.h"

namespace
{
constexpr int wheelJump = 6000; // a jump from this far to exactly 0 is a glitch
} // namespace

MidiChanterRole::MidiChanterRole (KelParameterManager& registry, const EngineMapper& mapper,
                                  MidiKeyboardRole& keyboardRole)
    : translation (mapper), keyboard (keyboardRole),
      chanterPitchBendOn (registry.findParameterAs<KelBoolParameter> ("MIDI_CHANTER_PITCHBEND")),
      pitchBend (registry.findParameterAs<KelDoubleParameter> ("PITCHBEND")),
      chanterLearn (registry.findParameterAs<KelBoolParameter> ("MIDI_CHANTER_LEARN")),
      chanterFondamental (dynamic_cast<KelNoteParameter*> (KelParameterManager::getCommonParameter ("MIDI_BB3_EQUIV"))),
      chanterOutNote (registry.findParameterAs<KelNoteEnumParameter> ("MIDI_CHANTER_OUT_NOTE")),
      glissandoNote (registry.findParameterAs<KelNoteParameter> ("GLISSANDO_NOTE")),
      glissando (registry.findParameterAs<KelDoubleParameter> ("GLISSANDO"))
{
    // The learn branch of process() uses this pointer directly, so the parameter must exist and
    // have this type.
    jassert (chanterFondamental != nullptr);
    chanterSent.fill (-1);
}

MidiRoleResult MidiChanterRole::process (juce::MidiMessage& message, int& rewrittenNote) noexcept
{
    if (message.isPitchWheel() && chanterPitchBendOn->getValue())
    {
        const int value = message.getPitchWheelValue();
        // After 8192 a 0 is ignored, and lastPitchWheel stays 8192, so further zeros are ignored
        // too. A wheel passing through 3000 on its way down does reach 0.
        if (! (value == 0 && lastPitchWheel >= wheelJump))
        {
            pitchBend->setValue (pitchWheelRatio (value), false);
            lastPitchWheel = value;
        }
        return MidiRoleResult::used;
    }

    // JUCE counts a note-on with velocity 0 as a note-off when asked with true, so such messages
    // take the note-off path.
    const bool noteOn = message.isNoteOn();
    if (! noteOn && ! message.isNoteOff (true))
        return MidiRoleResult::passed;

    const int n = message.getNoteNumber();

    if (noteOn && chanterLearn->getValue())
    {
        // Learning the device's reference note: the note passes as it is.
        chanterFondamental->setValue (n, false);
        // Recorded so that the note-off keeps this number although the reference note has just
        // moved.
        chanterSent[(size_t) n] = n;
        return MidiRoleResult::used;
    }

    if (noteOn)
    {
        keyboard.setLastNote (n);
        if (const auto* controler = translation.getCurrentControler())
        {
            const int index = controler->getMidiNoteIndex (n);
            // Ids start at 1, so index 0 selects id 1. A note the definition lacks leaves the
            // selection alone.
            if (index >= 0)
                chanterOutNote->setSelectedId (index + 1, false);
        }
        glissandoNote->setValue (0, false);
        glissando->setValue (0, false);

        const int target = translation.translateChanterToInstrumentNote (n);
        rewrittenNote = target;
        // Without a translation the record is -1, and the note-off will translate afresh.
        chanterSent[(size_t) n] = target == MidiMapper::noSuchNote ? -1 : target;
        if (target != MidiMapper::noSuchNote)
            message.setNoteNumber (target);
        return MidiRoleResult::used;
    }

    // A note-off ends what its note-on became, whatever changed since.
    int target = chanterSent[(size_t) n];
    // Cleared at once, so a second note-off can't reuse an old record.
    chanterSent[(size_t) n] = -1;
    if (target < 0)
        target = translation.translateChanterToInstrumentNote (n);
    if (target == MidiMapper::noSuchNote)
        return MidiRoleResult::dropped;

    message.setNoteNumber (target);
    rewrittenNote = target;
    return MidiRoleResult::used;
}
