#include "AbcWriter.h"

#include "app/DiagnosticLog.h"

#include <array>
#include <numeric>

namespace
{
// How each pitch class is spelt in E flat: its letter (0 C to 6 B) and its
// accidental (-1 flat, 0 natural). C sharp and F sharp are spelt D flat and
// G flat, as they always were.
struct Spelling
{
    int letter, accidental;
};

constexpr std::array<Spelling, 12> spellings { {
    { 0, 0 },
    { 1, -1 },
    { 1, 0 },
    { 2, -1 },
    { 2, 0 },
    { 3, 0 },
    { 4, -1 },
    { 4, 0 },
    { 5, -1 },
    { 5, 0 },
    { 6, -1 },
    { 6, 0 },
} };

// The key signature of "K:Eb": E, A and B flat.
constexpr std::array<int, 7> keyAccidentals { 0, 0, -1, 0, 0, -1, -1 };

constexpr std::array<char, 7> letters { 'C', 'D', 'E', 'F', 'G', 'A', 'B' };

// The names stand an octave below the notes: 72 is written "C", which ABC
// reads as 60.
constexpr int writtenOctaveShift = 12;

// "C" to "B" is ABC's octave 5 of twelve semitones (60 to 71).
constexpr int upperCaseOctave = 5;

constexpr int lowestNote = 0, highestNote = 127;

using LetterMarks = std::array<bool, 7>;

/** The ABC name of a MIDI note (0..127): with an accidental when it is off
    the key signature or its letter already has one in the bar (marked). */
juce::String spell (int note, LetterMarks& marked)
{
    const int written = note - writtenOctaveShift;
    const int pitchClass = ((written % 12) + 12) % 12;
    const int octave = (written - pitchClass) / 12 - upperCaseOctave;
    const auto spelling = spellings[(size_t) pitchClass];
    auto& letterMarked = marked[(size_t) spelling.letter];

    juce::String name;
    if (letterMarked || spelling.accidental != keyAccidentals[(size_t) spelling.letter])
    {
        name << (spelling.accidental < 0 ? "_" : "=");
        letterMarked = true;
    }

    const char letter = letters[(size_t) spelling.letter];
    if (octave <= 0)
        name << juce::String::charToString (letter) << juce::String::repeatedString (",", -octave);
    else
        name << juce::String::charToString ((juce::juce_wchar) (letter - 'A' + 'a'))
             << juce::String::repeatedString ("'", octave - 1);
    return name;
}

// Length classes of a number of sixty-fourths: the first whose limit it is
// below. From 80 on, the integer part with no suffix.
struct LengthClass
{
    float below;
    int steps;
    const char* suffix; // in sixteenths, the unit of "L:1/16"
};

constexpr std::array<LengthClass, 11> lengthClasses { {
    { 2.5f, 2, "/2" },
    { 3.5f, 3, "3/4" },
    { 5.0f, 4, "" },
    { 7.0f, 6, "3/2" },
    { 10.0f, 8, "2" },
    { 14.0f, 12, "3" },
    { 20.0f, 16, "4" },
    { 28.0f, 24, "6" },
    { 40.0f, 32, "8" },
    { 56.0f, 48, "12" },
    { 80.0f, 64, "16" },
} };

// What is left of a note past the bar line up to this is float noise: the
// note ends at the bar line.
constexpr float endTolerance = 0.001f;

// Notes closer together than this (in ticks) are not two notes.
constexpr double sameTime = 0.000001;

constexpr int sixtyFourthsPerBeat = 16;

struct Writer
{
    const int barLength;
    juce::String& out;
    int p = 0; // position in the bar, sixty-fourths
    bool graceOpen = false, slurOpen = false;
    int named = -1; // the last note that had a name
    // Letters written with an accidental in this bar: ABC holds an accidental
    // to the bar line, so a later note of the letter needs its own.
    LetterMarks markedInBar {};

    juce::String nameOf (int note) { return note >= lowestNote ? spell (note, markedInBar) : juce::String(); }

    void writeNote (int note, float length, bool grace)
    {
        if (note >= lowestNote && note <= highestNote)
            named = note;
        else
            DiagnosticLog::printf ("note inconnue : %d\n", note);

        float remaining = length;
        while (remaining > 0)
        {
            bool split = false;
            juce::String s;
            if (grace)
            {
                remaining = 0;
                s << (graceOpen ? "" : "{") << nameOf (named);
                graceOpen = true;
                if (slurOpen)
                    s << ")";
                slurOpen = false;
            }
            else
            {
                int steps = (int) remaining;
                juce::String suffix;
                for (const auto& lengthClass : lengthClasses)
                    if (remaining < lengthClass.below)
                    {
                        steps = lengthClass.steps;
                        suffix = lengthClass.suffix;
                        break;
                    }

                if (p + steps > barLength)
                {
                    const int toBar = barLength - p;
                    suffix = AbcWriter::lengthSuffix (toBar);
                    // A remainder of nothing (or less, from the class
                    // rounding) ends the note at the bar line.
                    if (remaining - (float) toBar <= endTolerance)
                        remaining = 0;
                    else
                    {
                        remaining -= (float) toBar;
                        split = true;
                    }
                    p = barLength;
                }
                else
                {
                    p += steps;
                    remaining = 0;
                }

                if (graceOpen)
                    s << "}";
                if (split && ! slurOpen)
                {
                    s << "(";
                    slurOpen = true;
                }
                s << nameOf (named) << suffix;
                graceOpen = false;
                if (! split && slurOpen)
                {
                    s << ")";
                    slurOpen = false;
                }
            }

            out << s;
            if (p == barLength)
            {
                out << " | ";
                p = 0;
                markedInBar = {};
            }
            else if (p == sixtyFourthsPerBeat && ! grace)
            {
                out << " ";
            }
        }
    }
};

juce::String singleLine (const juce::String& text)
{
    return text.replace ("\r\n", " ").replaceCharacters ("\r\n", "  ");
}
} // namespace

int AbcWriter::beatsPerBar (int measure) noexcept
{
    switch (measure)
    {
        case 1: return 2;
        case 2: return 3;
        default: return 4;
    }
}

juce::String AbcWriter::noteName (int note)
{
    if (note < lowestNote || note > highestNote)
        return {};
    LetterMarks marked {};
    return spell (note, marked);
}

juce::String AbcWriter::lengthSuffix (int sixtyFourths)
{
    for (const auto& lengthClass : lengthClasses)
        if (lengthClass.steps == sixtyFourths)
            return lengthClass.suffix;

    // Any other length exactly, as a fraction of the sixteenth in lowest terms.
    constexpr int perUnit = 4;
    const int divisor = std::gcd (sixtyFourths, perUnit);
    const int numerator = sixtyFourths / divisor, denominator = perUnit / divisor;
    if (denominator == 1)
        return juce::String (numerator);
    return (numerator == 1 ? juce::String() : juce::String (numerator)) + "/" + juce::String (denominator);
}

juce::String AbcWriter::write (const juce::MidiMessageSequence& sequence, const Settings& settings)
{
    const int beats = beatsPerBar (settings.measure);
    juce::String out;
    out << "X:1\n"
        << "T:" << singleLine (settings.title) << "\n"
        << "C:" << singleLine (settings.author) << "\n"
        << "R:"
        << "unknown rythm"
        << "\n"
        << juce::String::formatted ("M:%d/%d", beats, 4) << "\n"
        << "L:1/16\n"
        << juce::String::formatted ("Q:1/%d=%d", 4, (int) settings.tempo) << "\n"
        << "K:Eb\n"
        << "|: ";

    // The last note-off closes the last note; without one, no event does.
    const int numEvents = sequence.getNumEvents();
    int closingIndex = -1;
    for (int i = numEvents - 1; i >= 1 && closingIndex < 0; --i)
        if (sequence.getEventPointer (i)->message.isNoteOff (true))
            closingIndex = i;

    const int barLength = sixtyFourthsPerBeat * beats;
    Writer writer { barLength, out };
    int previousNote = -1;
    double previousOnset = -1;
    float graceTime = 0;

    for (int i = 0; i < numEvents; ++i)
    {
        const auto& message = sequence.getEventPointer (i)->message;
        if (! message.isNoteOn (false) && i != closingIndex)
            continue;

        const double t = message.getTimeStamp();
        if (previousOnset > -1 && t - previousOnset > sameTime)
        {
            const auto length = (float) ((t - previousOnset) * settings.beatsPerTick * sixtyFourthsPerBeat);
            const int note = previousNote + settings.transposition;
            if (length < settings.graceThreshold)
            {
                graceTime += length;
                if (length > 0)
                    writer.writeNote (note, length, true);
            }
            else
            {
                const float melodyLength = graceTime + length;
                graceTime = 0;
                if (melodyLength > 0)
                    writer.writeNote (note, melodyLength, false);
            }
        }
        else if (previousOnset <= -1)
        {
            // The bars count from the tune's start, which may be well before
            // the first note (a take's count-in).
            writer.p = (int) ((double) (juce::int64) t * settings.beatsPerTick * sixtyFourthsPerBeat) % barLength;
        }

        previousOnset = t;
        previousNote = message.getNoteNumber();
    }

    if (writer.graceOpen)
        out << "}";
    out << " :| \n";
    return out;
}
