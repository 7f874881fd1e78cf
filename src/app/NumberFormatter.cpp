/*
 * Writes numbers as text by one of three routes: digits taken from a scaled integer, the C library
 * when that integer would not fit, or a stream for the general form and for files.
 */
#include "NumberFormatter.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <locale>
#include <sstream>

juce::String NumberFormatter::formatGeneral (double value, int precision)
{
    std::ostringstream out;
    // The global locale could bring a decimal comma or digit grouping; the classic one does not.
    out.imbue (std::locale::classic());
    if (precision > 0)
        out.precision (precision);
    out << value;
    return juce::String (out.str());
}

juce::String NumberFormatter::format (double value, int decimals)
{
    // A NaN fails the range tests and takes the general form, so it does not reach the integer
    // cast.
    if (decimals > 0 && decimals < 7 && value > -1.0e20 && value < 1.0e20)
    {
        // Past what a 64-bit integer holds, the digits come from the C library;
        // a double that large has no fraction left to round anyway.
        const double scaled = std::pow (10.0, decimals) * std::abs (value) + 0.5;
        if (scaled >= 9.0e18)
        {
            char wide[64];
            std::snprintf (wide, sizeof (wide), "%.*f", decimals, value);
            return juce::String (wide);
        }

        char buffer[48];
        char* const end = buffer + sizeof (buffer);
        char* t = end;
        auto digits = (std::int64_t) scaled;
        *--t = 0;

        // Digits go in from the right, at least decimals + 1 of them, so small values keep their
        // zeros: 0.05 to two decimals has the digits 5 and writes 5, 0, the point, then 0.
        for (int places = decimals; places >= 0 || digits > 0; --places)
        {
            if (places == 0)
                *--t = '.';

            *--t = (char) ('0' + (int) (digits % 10));
            digits /= 10;
        }

        if (value < 0)
            *--t = '-';

        return juce::String (t);
    }

    return formatGeneral (value, decimals);
}

juce::String NumberFormatter::formatForFile (double value)
{
    return formatGeneral (value, 20);
}
