#pragma once

#include "input/BWWTuneParser.h"
#include "input/TuneParseListener.h"

#include <vector>

namespace kel::test
{
/** Keeps what a parser reports, in order. */
struct TuneParseRecord : TuneParseListener
{
    struct Report
    {
        juce::String text;
        TunePosition where;
    };

    std::vector<Report> unknownWords, errors;

    void unknownWord (const juce::String& word, TunePosition where) override
    {
        unknownWords.push_back ({ word, where });
    }
    void error (const juce::String& message, TunePosition where) override { errors.push_back ({ message, where }); }
};

/** A BWW tune's text parsed as the player parses a file's bytes (its UTF-8
    here), with no engine and no file. */
struct BWWParse
{
    void loadText (const juce::String& text)
    {
        tune = Tune();
        reports = TuneParseRecord();
        const auto utf8 = text.toUTF8();
        parsed = BWWTuneParser::parse (juce::MemoryBlock (utf8.getAddress(), utf8.sizeInBytes() - 1), tune, reports);
    }

    /** The entries in play order; none after a failed parse. */
    std::vector<Tune::Entry> entries() const { return parsed ? tune.entries : std::vector<Tune::Entry> {}; }

    /** The words told as unknown, in order. */
    juce::StringArray unknownWords() const
    {
        juce::StringArray words;
        for (const auto& report : reports.unknownWords)
            words.add (report.text);
        return words;
    }

    Tune tune;
    TuneParseRecord reports;
    bool parsed = false;
};
} // namespace kel::test
