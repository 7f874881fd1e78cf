/*
 * Turns a tune parser's reports into trace text. The text is put together only while
 * Tracer::isListening() holds, so a parse nobody follows costs no string building; positions are
 * ignored.
 */
#include "TuneParseTrace.h"

#include "Tune.h"

#include "app/KelDoubleParameter.h"
#include "app/Tracer.h"

void TuneParseTrace::unknownWord (const juce::String& word, TunePosition)
{
    if (Tracer::isListening())
        Tracer::trace ("unknown word : " + word + "\n");
}

void TuneParseTrace::error (const juce::String&, TunePosition) {}

void TuneParseTrace::musicLine (const juce::String& text, TunePosition)
{
    if (Tracer::isListening())
    {
        Tracer::trace ("\n--Interpretation mesure--\n");
        Tracer::trace ("token: " + text + "\n");
    }
}

void TuneParseTrace::word (const juce::String& word, TunePosition)
{
    if (Tracer::isListening())
        Tracer::trace ("tokenWord : " + word + "\n");
}

void TuneParseTrace::textLine (const Tune& tune, TunePosition)
{
    // The newest comment (none yet while only the title was read).
    if (Tracer::isListening())
    {
        Tracer::trace ("\n--Interpretation comment--\n");
        // With no comments the index is -1, for which StringArray gives an empty string, so just a
        // line break is traced.
        Tracer::trace (tune.comments[tune.comments.size() - 1] + "\n");
    }
}

void TuneParseTrace::tempoLine (int value, TunePosition)
{
    // The tempo as the parameter will hold it: whole numbers within its range.
    if (Tracer::isListening())
    {
        // jlimit needs an upper bound no lower than the lower one, which jmax ensures. In a range
        // of 20 to 200, a value of 500 is traced as 200.
        const double kept =
            juce::jlimit (tempo.getMinimum(), juce::jmax (tempo.getMinimum(), tempo.getMaximum()), (double) value);
        Tracer::trace ("\n--Interpretation tempo--\n");
        Tracer::trace (juce::String::formatted ("tempo %f", kept) + "\n");
    }
}
