#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Writes a MIDI tune as ABC music text: one voice in bars of 2, 3 or 4
    quarter notes, lengths quantised to sixty-fourth notes, notes shorter than
    the grace threshold written as grace groups, notes that cross a bar line
    split and joined by a slur, the whole tune inside one repeat.

    Plain text work, no files: the tune player's export writes the result.
    Any thread.
*/
class AbcWriter
{
public:
    struct Settings
    {
        juce::String title, author;
        int measure = 3; // 1 for 2/4, 2 for 3/4, 3 for 4/4
        float graceThreshold = 3.0f; // sixty-fourths; shorter notes are graces
        double beatsPerTick = 0; // quarter notes a tick lasts
        int transposition = 0; // added to every note number
        double tempo = 0; // quarter notes a minute, truncated
    };

    /** The whole ABC text: the header lines, then the notes on one line; every
        line ends with a line feed. */
    static juce::String write (const juce::MidiMessageSequence& sequence, const Settings& settings);

    /** Quarter notes in a bar of that measure: 2, 3, or 4 for anything else. */
    static int beatsPerBar (int measure) noexcept;

    /** The ABC name of a MIDI note (0..127) in E flat, an octave below it
        ("C" for 72), with an accidental when the key signature does not give
        its pitch; empty outside 0..127. In a bar, write() adds the marks that
        earlier accidentals make necessary. */
    static juce::String noteName (int note);

    /** The unit suffix of a length of sixty-fourths (unit a sixteenth):
        "" for 4, "2" for 8, "/2" for 2, "7/2" for 14. */
    static juce::String lengthSuffix (int sixtyFourths);

private:
    AbcWriter() = delete;
};
