#pragma once

#include "MidiRoleResult.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

class KelParameterManager;
class KelBoolParameter;
class KelDoubleParameter;

/** The MIDI mapper's keyboard roles (a MIDI keyboard, and the on-screen
    keyboards on their own channel): one note at a time, the last key held
    sounding, shifted by the keyboard transposition; the pitch wheel bends
    the chanter. Owned by the mapper; everything runs on the audio thread and
    never allocates. */
class MidiKeyboardRole
{
public:
    /** What a note-on becomes when its shifted number falls outside 0..127. */
    static constexpr int noSuchNote = 128;

    explicit MidiKeyboardRole (KelParameterManager& registry);

    /** Rewrites the message to the note the chanter plays now; the note's
        number, or noSuchNote, goes to rewrittenNote. untransposed: the
        on-screen keyboards, never shifted. */
    MidiRoleResult process (juce::MidiMessage& message, bool untransposed, int& rewrittenNote) noexcept;

    /** The last note-on of any role: a key released out of order leaves the
        last note to sound again. */
    void setLastNote (int note) noexcept { lastNote = note; }

    /** Forgets the held keys: the chanter was stopped, no release is owed. */
    void panic() noexcept;

private:
    KelBoolParameter* chanterPitchBendOn = nullptr;
    KelDoubleParameter* pitchBend = nullptr;
    KelDoubleParameter* keyboardTransposition = nullptr;

    int lastNote = -1;
    std::array<int, 128> heldNotes {};
    std::array<float, 128> heldVelocities {};
    int numHeld = 0;
    int keyboardSounding = -1; // the note the keyboard roles last sent

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiKeyboardRole)
};
