#include "app/NumberFormatter.h"

#include <gtest/gtest.h>

#include <limits>

TEST (NumberFormatter, FormatsLikeTheDisplayRule)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };

    const Case cases[] = {
        { 0.25, 1, "0.3" }, // half rounds up, not to even
        { 0.125, 2, "0.13" },
        { -0.001, 1, "-0.0" }, // a negative value keeps its sign
        { -1.25, 1, "-1.3" },
        { 0.0, 1, "0.0" },
        { 2.0, 2, "2.00" },
        { 439.996, 2, "440.00" },
        { 123456.5, 6, "123456.500000" },
        { 440.0, 0, "440" }, // no decimals: general form, 6 digits
        { -43.0, 0, "-43" },
        { 0.57 * 100, 0, "57" },
        { 0.123, 0, "0.123" },
        { 1234567.0, 0, "1.23457e+06" },
        { 0.1, 8, "0.1" }, // above 6 decimals: general form
        { 1.0e21, 2, "1e+21" }, // too large for fixed point
        { 9.5e18, 1, "9500000000000000000.0" }, // past a 64-bit integer once scaled
        { -1.0e19, 6, "-10000000000000000000.000000" },
        { 9.9e19, 2, "99000000000000000000.00" },
        { 9.2e12, 6, "9200000000000.000000" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.value, 10) + " to " + juce::String (c.decimals));
        EXPECT_EQ (NumberFormatter::format (c.value, c.decimals), juce::String (c.expected));
    }
}

TEST (NumberFormatter, FileFormIsGeneralWithTwentyDigits)
{
    EXPECT_EQ (NumberFormatter::formatForFile (5.0), "5");
    EXPECT_EQ (NumberFormatter::formatForFile (0.5), "0.5");
    EXPECT_EQ (NumberFormatter::formatForFile (-3.0), "-3");
    EXPECT_EQ (NumberFormatter::formatForFile (0.1), "0.10000000000000000555");
}
