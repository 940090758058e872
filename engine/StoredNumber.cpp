#include "engine/StoredNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
    bool isSpace (char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

    /** Whether a number text that is out of the double range is so because it is tiny. */
    bool isTiny (const char* begin, const char* end) noexcept
    {
        const auto* exponent = std::find_if (begin, end, [] (char c) { return c == 'e' || c == 'E'; });

        if (exponent != end)
            return exponent + 1 < end && exponent[1] == '-';

        // Without an exponent only a long run of zeros after the point makes it tiny.
        return std::all_of (begin, std::find (begin, end, '.'), [] (char c) { return c == '0'; });
    }
}

double StoredNumber::parse (const juce::String& text) noexcept
{
    const char* p = text.toRawUTF8();
    const char* end = p + text.getNumBytesAsUTF8();

    while (p < end && isSpace (*p))
        ++p;

    bool negative = false;

    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';

    // from_chars takes no sign of its own before "nan" or "inf", nor a "+" anywhere.
    if (p < end && (*p == '-' || *p == '+'))
        return 0.0;

    double value = 0.0;
    const auto [last, error] = std::from_chars (p, end, value, std::chars_format::general);

    if (error == std::errc::result_out_of_range)
        value = isTiny (p, last) ? 0.0 : std::numeric_limits<double>::infinity();
    else if (error != std::errc())
        value = 0.0;

    return negative ? -value : value;
}

double StoredNumber::read (const juce::var& value, double fallback) noexcept
{
    if (value.isString())
        return parse (value.toString());

    if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return (double) value;

    return fallback;
}

int StoredNumber::readInt (const juce::var& value, int fallback, int lowest, int highest) noexcept
{
    const auto number = read (value, std::numeric_limits<double>::quiet_NaN());

    if (std::isnan (number))
        return fallback;

    // Limited as a double first: only then is the conversion defined.
    return (int) std::trunc (juce::jlimit ((double) lowest, (double) highest, number));
}

bool StoredNumber::hasLongExponent (const juce::String& text) noexcept
{
    const char* p = text.toRawUTF8();
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };

    while (isSpace (*p))
        ++p;

    if (*p == '-' || *p == '+')
        ++p;

    const auto* mantissa = p;

    while (isDigit (*p) || *p == '.')
        ++p;

    if (p == mantissa || (*p != 'e' && *p != 'E'))
        return false;

    ++p;

    if (*p == '-' || *p == '+')
        ++p;

    int digits = 0;

    while (isDigit (*p++))
        ++digits;

    return digits > 6;
}

bool StoredNumber::readFlag (const juce::var& value) noexcept
{
    if (value.isString())
    {
        const auto text = value.toString().trim();

        if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
            return true;
    }

    const auto number = read (value);
    return ! std::isnan (number) && std::trunc (number) != 0.0;
}
