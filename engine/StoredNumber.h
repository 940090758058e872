#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** Numbers read from stored text (state documents, presets), safely.

    The framework's own text-to-number reader overflows a signed integer on an exponent with
    many digits ("1e999999999999"). These readers take the text the same lenient way (leading
    white space, an optional sign, "nan" and "inf", anything after the number ignored, no number
    at all reads as 0) but convert it with std::from_chars, which is exact and cannot overflow.
*/
struct StoredNumber
{
    StoredNumber() = delete;

    /** The number a text holds. A number too large for a double reads as an infinity of its
        sign, one too small as a zero of its sign. */
    static double parse (const juce::String& text) noexcept;

    /** A stored value as a number: text goes through parse(), numbers and booleans are taken
        as they are, and anything else (nothing, an object, an array, binary data) reads as
        fallback. */
    static double read (const juce::var& value, double fallback = 0.0) noexcept;

    /** A stored value as an int: read() truncated toward zero and limited to lowest..highest;
        fallback when the value is missing or not a number (NaN). The framework's own conversion
        of a stored double that does not fit an int is undefined; this one never is. */
    static int readInt (const juce::var& value, int fallback,
                        int lowest = std::numeric_limits<int>::min(), int highest = std::numeric_limits<int>::max()) noexcept;

    /** True when the text starts as a number with an exponent of more than six digits
        ("1e999999999999", "-2.5E+0000001"): the framework's reader must never see such text. */
    static bool hasLongExponent (const juce::String& text) noexcept;

    /** A stored flag: true for "true" or "yes" (any letter case) and for a number whose integer
        part is not zero; NaN is false. */
    static bool readFlag (const juce::var& value) noexcept;
};
