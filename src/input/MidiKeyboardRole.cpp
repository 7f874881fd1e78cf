/*
 * Reduces a keyboard to one sounding note by keeping the held keys in the order they were pressed.
 * A press sounds its key; a release brings back the key that has priority, and the last release
 * ends the note that was sent. Each message is rewritten in place, and the same state serves the
 * on-screen keyboards, which are only spared the transposition.
 */
#include "MidiKeyboardRole.h"

#include "PitchWheel.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"

namespace
{
bool isPlayableNumber (int note)
{
    return note >= 0 && note <= 127;
}
} // namespace

MidiKeyboardRole::MidiKeyboardRole (KelParameterManager& registry)
    : chanterPitchBendOn (registry.findParameterAs<KelBoolParameter> ("MIDI_CHANTER_PITCHBEND")),
      pitchBend (registry.findParameterAs<KelDoubleParameter> ("PITCHBEND")),
      keyboardTransposition (
          dynamic_cast<KelDoubleParameter*> (KelParameterManager::getCommonParameter ("MIDI_KEYBOARD_DETUNE")))
{
    jassert (keyboardTransposition != nullptr);
}

void MidiKeyboardRole::panic() noexcept
{
    numHeld = 0;
    // With nothing sounding on record, a key released later is dropped instead of sending a
    // release.
    keyboardSounding = -1;
}

MidiRoleResult MidiKeyboardRole::process (juce::MidiMessage& message, bool untransposed, int& rewrittenNote) noexcept
{
    // With the bend switched off, the wheel is neither a note-on nor a note-off, so it ends as
    // passed.
    if (message.isPitchWheel() && chanterPitchBendOn->getValue())
    {
        pitchBend->setValue (pitchWheelRatio (message.getPitchWheelValue()), false);
        return MidiRoleResult::used;
    }

    const bool noteOn = message.isNoteOn();
    // The true makes a note-on with velocity 0 count as a release, as many keyboards send it.
    if (! noteOn && ! message.isNoteOff (true))
        return MidiRoleResult::passed;

    const auto transposed = [&] (int note) {
        // The cast drops the fraction: key 60 shifted by -12 gives 48, and by -0.5 gives 59.
        const int t = untransposed ? note : (int) ((double) note + keyboardTransposition->getValue());
        return isPlayableNumber (t) ? t : noSuchNote;
    };
    const auto present = [&] (int target) {
        rewrittenNote = target;
        // Without a playable target the message keeps its old number; rewrittenNote alone tells
        // that there is no note.
        keyboardSounding = target == noSuchNote ? -1 : target;
        if (target != noSuchNote)
            message.setNoteNumber (target);
        return MidiRoleResult::used;
    };

    const int n = message.getNoteNumber();
    const int channel = message.getChannel();

    if (noteOn)
    {
        lastNote = n;
        // A repeated note-on for a held key is not stored twice. It keeps its place and first
        // velocity, though the key sounds again.
        bool held = false;
        for (int i = 0; i < numHeld; ++i)
            held = held || heldNotes[(size_t) i] == n;
        if (! held && numHeld < (int) heldNotes.size())
        {
            heldNotes[(size_t) numHeld] = n;
            heldVelocities[(size_t) numHeld] = message.getFloatVelocity();
            ++numHeld;
        }
        return present (transposed (n));
    }

    // With 60, 64 and 67 held in that order, releasing 67 makes 64 the last note.
    if (numHeld > 0 && heldNotes[(size_t) numHeld - 1] == n)
    {
        --numHeld;
        if (numHeld > 0)
            lastNote = heldNotes[(size_t) numHeld - 1];
    }
    else
    {
        // Releasing an earlier key closes its gap, so the others keep their order, and lastNote
        // stays.
        for (int i = 0; i < numHeld; ++i)
        {
            if (heldNotes[(size_t) i] != n)
                continue;
            for (int j = i; j < numHeld - 1; ++j)
            {
                heldNotes[(size_t) j] = heldNotes[(size_t) j + 1];
                heldVelocities[(size_t) j] = heldVelocities[(size_t) j + 1];
            }
            --numHeld;
            break;
        }
    }

    // While keys remain, a release turns into a note-on. Its number 0 is a placeholder that
    // present replaces when the target is playable.
    if (numHeld > 0)
    {
        // The key that now has priority, with its own velocity.
        message = juce::MidiMessage::noteOn (channel, 0, heldVelocities[(size_t) numHeld - 1]);
        return present (transposed (lastNote));
    }

    // The last key is up: release the note that sounds, if any.
    if (keyboardSounding < 0)
        return MidiRoleResult::dropped;
    // Velocity 0 makes this a release. It uses the number that was sent, not the released key's,
    // so a transposition changed meanwhile leaves no note hanging.
    message = juce::MidiMessage::noteOn (channel, keyboardSounding, (juce::uint8) 0);
    rewrittenNote = keyboardSounding;
    keyboardSounding = -1;
    return MidiRoleResult::used;
}
