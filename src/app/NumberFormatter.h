#pragma once

#include <juce_core/juce_core.h>

/** The one way numbers are turned into text for the user.

    With 1 to 6 decimals: fixed point, the magnitude times 10^decimals plus 0.5,
    truncated, and a "-" for any negative value (so -0.001 to one decimal is
    "-0.0"). Otherwise (0 or more than 6 decimals, or a magnitude of 1e20 and
    above): the general form with 6 significant digits, or with `decimals`
    significant digits when that is above 0. Any thread; no allocation beyond
    the returned String.
*/
class NumberFormatter
{
public:
    static juce::String format (double value, int decimals);

    /** General notation with up to 20 significant digits, as the XML files
        store doubles (5 is "5", 0.5 is "0.5"). */
    static juce::String formatForFile (double value);

private:
    static juce::String formatGeneral (double value, int precision);

    NumberFormatter() = delete;
};
