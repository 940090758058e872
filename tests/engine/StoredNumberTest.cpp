/*
 * Exercises the conversion of stored text and juce::var values to numbers and on/off flags. parse
 * reads the number at the start of a text and yields 0 when there is none, read adds a fallback
 * for values that cannot hold a number, and readFlag turns stored values into a bool.
 * hasLongExponent judges the spelling alone. Much of the weight lies on exponents with very many
 * digits, which must end in infinity or zero.
 */
#include "engine/StoredNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (StoredNumber, ReadsTextLikeTheFrameworkButNeverOverflows)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();

    struct Case { const char* text; double value; };
    // Reading stops at the first character that does not fit: "1e" keeps the 1, "0x10" ends after
    // the 0. A zero mantissa stays 0 however large the exponent.
    const Case cases[] {
        { "0.5", 0.5 }, { "-2", -2.0 }, { "+3", 3.0 }, { "  \t7", 7.0 }, { "12abc", 12.0 },
        { "1e3", 1000.0 }, { "1e", 1.0 }, { ".25", 0.25 }, { "65.40599822998047", 65.40599822998047 },
        { "", 0.0 }, { "abc", 0.0 }, { "-", 0.0 }, { "--1", 0.0 }, { "+-1", 0.0 }, { "0x10", 0.0 },
        { "inf", inf }, { "-Infinity", -inf }, { "1e400", inf }, { "-1e400", -inf },
        { "1e999999999999", inf }, { "-1e99999999999999999999", -inf },
        { "1e-999999999999", 0.0 }, { "0e999999999999", 0.0 }, { "0.1e-999999999999", 0.0 },
        { "1e-400", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StoredNumber::parse (c.text), c.value) << c.text;

    EXPECT_TRUE (std::isnan (StoredNumber::parse ("nan")));
    EXPECT_TRUE (std::isnan (StoredNumber::parse ("-NaN")));
    // -0.0 compares equal to 0.0, so the sign needs its own check.
    EXPECT_TRUE (std::signbit (StoredNumber::parse ("-1e-999999999999")));

    // Digits beyond any double, with and without a point.
    EXPECT_EQ (StoredNumber::parse (juce::String::repeatedString ("9", 400)), inf);
    EXPECT_EQ (StoredNumber::parse ("0." + juce::String::repeatedString ("0", 400) + "1"), 0.0);
}

TEST (StoredNumber, ReadsValuesAndFlagsOfEveryType)
{
    EXPECT_EQ (StoredNumber::read (juce::var ("2.5")), 2.5);
    EXPECT_EQ (StoredNumber::read (juce::var (3)), 3.0);
    EXPECT_EQ (StoredNumber::read (juce::var ((juce::int64) 1 << 40)), 1099511627776.0);
    EXPECT_EQ (StoredNumber::read (juce::var (0.25)), 0.25);
    EXPECT_EQ (StoredNumber::read (juce::var (true)), 1.0);
    EXPECT_EQ (StoredNumber::read (juce::var(), 7.0), 7.0);
    EXPECT_EQ (StoredNumber::read (juce::var (juce::Array<juce::var> { 1, 2 }), 7.0), 7.0);

    struct Case { juce::var value; bool flag; };
    // Numeric text needs a magnitude of at least 1: "0.5" is off, "-3" is on.
    const Case cases[] {
        { "1", true }, { "0", false }, { "0.5", false }, { "-3", true }, { "true", true }, { " YES ", true },
        { "no", false }, { "", false }, { "nan", false }, { "inf", true }, { "1e999999999999", true },
        { "-2147483648", true }, { "99999999999999999999", true }, { 1, true }, { 0.0, false }, { juce::var(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StoredNumber::readFlag (c.value), c.flag) << c.value.toString();
}

TEST (StoredNumber, FindsNumbersWithLongExponents)
{
    // The limit lies between six and seven exponent digits. Leading zeros count, so +0000001 is
    // long although its value is 1, and an e without digits before it starts no number.
    const std::pair<const char*, bool> cases[] {
        { "1e999999999999", true }, { " -2.5E+0000001", true }, { ".5e-1234567x", true }, { "7e1234567", true },
        { "1e123456", false }, { "1e400", false }, { "e1234567", false }, { "Kick 1e1234567", false },
        { "nan", false }, { "", false }, { "12", false }, { "1.5e", false },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ (StoredNumber::hasLongExponent (text), expected) << text;
}
