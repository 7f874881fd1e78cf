#pragma once

#include "TuneParseListener.h"

class KelDoubleParameter;

/** Writes what a tune parser reports to the trace, as the player's loads
    always have; nothing while no trace sink listens. Errors are shown to the
    user by the player, not traced. */
class TuneParseTrace : public TuneParseListener
{
public:
    /** The tempo parameter only gives the range a tempo line's number is
        kept in, as it will be set. */
    explicit TuneParseTrace (const KelDoubleParameter& tempoParameter) : tempo (tempoParameter) {}

    void unknownWord (const juce::String& word, TunePosition where) override;
    void error (const juce::String& message, TunePosition where) override;
    void musicLine (const juce::String& text, TunePosition where) override;
    void word (const juce::String& word, TunePosition where) override;
    void textLine (const Tune& tune, TunePosition where) override;
    void tempoLine (int value, TunePosition where) override;

private:
    const KelDoubleParameter& tempo;
};
