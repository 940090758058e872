#pragma once

#include <juce_core/juce_core.h>

/** The framework's memory-block base-64 text ("<byte count>.<characters>", 6 bits per character,
    lowest bits first), with a reader that is safe on untrusted text.

    The framework's own reader sizes the block from the count before the full stop without
    looking at it, so a text claiming billions of bytes (or a negative count) allocates that
    much. decode() checks the count first: it must be plain decimal digits, no larger than the
    caller's limit, and no larger than the characters present can carry.
*/
struct MemoryBlockText
{
    /** The memory-block base-64 text of size bytes at data. */
    static juce::String encode (const void* data, size_t size);

    /** Decodes text into out.

        @param text      memory-block base-64 text
        @param out       receives the bytes; left empty on failure
        @param maxBytes  the largest byte count the caller accepts
        @returns false when the text has no full stop, its count is not a decimal number, or the
                 count exceeds maxBytes or what the characters after the full stop can carry.
    */
    static bool decode (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes);

    MemoryBlockText() = delete;
};
