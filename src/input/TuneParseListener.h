#pragma once

#include <juce_core/juce_core.h>

struct Tune;

/** Where a tune parser met something. A text tune counts lines and columns
    from 1 (line 0: the text as a whole); a binary one gives the byte offset. */
struct TunePosition
{
    int line = 0;
    int column = 0;
    juce::int64 offset = 0;

    bool operator== (const TunePosition& other) const noexcept
    {
        return line == other.line && column == other.column && offset == other.offset;
    }
};

/** Hears what a tune parser met while it read, in reading order. The two
    reports a parse gives are unknown words and errors; the steps below them
    are there for a trace and do nothing unless overridden. */
class TuneParseListener
{
public:
    virtual ~TuneParseListener() = default;

    /** A word of a music line that no rule of the format takes: skipped. */
    virtual void unknownWord (const juce::String& word, TunePosition where) = 0;

    /** Why the bytes make no tune; the parse then fails. */
    virtual void error (const juce::String& message, TunePosition where) = 0;

    /** A music line about to be read, its quoted texts taken out. */
    virtual void musicLine (const juce::String&, TunePosition) {}

    /** One word of that line, before any rule is asked about it. */
    virtual void word (const juce::String&, TunePosition) {}

    /** A quoted text line was read into the tune being built. */
    virtual void textLine (const Tune&, TunePosition) {}

    /** A tempo line, with the number it gives as read. */
    virtual void tempoLine (int, TunePosition) {}
};
