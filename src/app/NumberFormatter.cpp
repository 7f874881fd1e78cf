#include "NumberFormatter.h"

#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>

juce::String NumberFormatter::formatGeneral (double value, int precision)
{
    std::ostringstream out;
    out.imbue (std::locale::classic());
    if (precision > 0)
        out.precision (precision);
    out << value;
    return juce::String (out.str());
}

juce::String NumberFormatter::format (double value, int decimals)
{
    if (decimals > 0 && decimals < 7 && value > -1.0e20 && value < 1.0e20)
    {
        char buffer[48];
        char* const end = buffer + sizeof (buffer);
        char* t = end;
        auto digits = (std::int64_t) (std::pow (10.0, decimals) * std::abs (value) + 0.5);
        *--t = 0;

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
