#pragma once

#include "BWWEmbellishments.h"
#include "Tune.h"
#include "TuneParseListener.h"

#include <juce_core/juce_core.h>

#include <array>

/** Reads a BWW tune's text into a Tune: its notes in play order (repeats
    written out), meter factor, title, comments and tempo. Words no rule
    takes are skipped and told to the listener with their line and column.
    Plain work on bytes: no engine, no file, no parameter.
*/
class BWWTuneParser
{
public:
    /** Tune files are read whole up to this size; larger ones are refused. */
    static constexpr juce::int64 largestFile = 4 * 1024 * 1024;

    /** Reads the bytes (UTF-8 or Windows-1252, told apart from the whole
        block; lines ended by LF, CRLF or CR) into the tune. False, with an
        error told, when they hold no note. */
    static bool parse (const juce::MemoryBlock& bytes, Tune& tune, TuneParseListener& listener);

    /** The same for text already decoded. */
    static bool parse (const juce::String& text, Tune& tune, TuneParseListener& listener);

private:
    BWWTuneParser (Tune& tuneToFill, TuneParseListener& listenerToTell);

    bool read (const juce::String& text);

    // A line of the file: its text (the trimmed line or part of it) and the
    // column, in the line as written, where that text starts.
    void addMesure (const juce::String& line, int lineNumber, int column);
    void addComment (const juce::String& line, TunePosition where);
    void addTempo (const juce::String& line, TunePosition where);

    // The rules of a music line, in the order they are asked: each answers
    // whether it took the word.
    bool processArmure (const juce::String& word);
    bool processTempo (const juce::String& word);
    bool processNote (const juce::String& word);
    bool processRepriseTab (const juce::String& word, const juce::String& previousWord);
    bool processDot (const juce::String& word);
    bool addMovement (const BWWEmbellishments::Family& family, const juce::String& word);
    bool processMovement (const juce::String& word);

    // Adds an entry in the key: appended, or put before the current last entry.
    void addNote (int note, float duration, bool grace, bool beforeLast);
    void markRepeat (int kind);

    // Writes the repeats out.
    void postProcessReprise();

    // Semitones for C, D, E, F, G, A, B. Each staff starts on the pipe
    // scale, as pipers read a staff without key signature: C and F sharp.
    static constexpr std::array<int, 7> pipeScale { 1, 0, 0, 1, 0, 0, 0 };

    Tune& tune;
    TuneParseListener& listener;
    std::array<int, 7> keyOffsets = pipeScale;
    bool titlePending = true;
    // The last three melody entries, newest first (-1: none), for dots and triplets.
    std::array<int, 3> lastMelody { -1, -1, -1 };
};
