#include "engine/MemoryBlockText.h"

juce::String MemoryBlockText::encode (const void* data, size_t size)
{
    return juce::MemoryBlock (data, size).toBase64Encoding();
}

bool MemoryBlockText::decode (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    out.reset();

    // The count is read here once, byte by byte (so that no other encoding of a digit or of
    // the full stop counts), and the characters are decoded against it.
    const auto* raw = text.toRawUTF8();
    std::uint64_t claimed = 0;
    int numDigits = 0;

    for (;; ++numDigits)
    {
        const auto c = raw[numDigits];

        if (c == '.')
            break;

        if (c < '0' || c > '9' || numDigits >= 19)
            return false;

        claimed = claimed * 10 + (std::uint64_t) (c - '0');
    }

    if (numDigits == 0)
        return false;

    auto p = juce::CharPointer_UTF8 (raw + numDigits + 1);

    // Every character after the full stop carries at most 6 bits (characters outside the
    // alphabet's span are skipped, so this is an upper bound on what the text can fill).
    const auto numChars = (std::uint64_t) (text.length() - numDigits - 1);

    if (claimed > (std::uint64_t) maxBytes || claimed * 8 > numChars * 6)
        return false;

    // The framework's alphabet ".A-Za-z0-9+", 6 bits per character, lowest bits first.
    // Characters from '+' to 'z' that are not in it count as 0, as the framework's reader has it.
    const auto sixBits = [] (juce::juce_wchar c) -> int
    {
        if (c >= 'A' && c <= 'Z') return (int) (c - 'A') + 1;
        if (c >= 'a' && c <= 'z') return (int) (c - 'a') + 27;
        if (c >= '0' && c <= '9') return (int) (c - '0') + 53;
        if (c == '+')             return 63;
        if (c > '+' && c < 'z')   return 0;
        return -1;
    };

    juce::MemoryBlock bytes ((size_t) claimed, true);
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    const auto numBits = claimed * 8;
    std::uint64_t bit = 0;

    for (auto c = p.getAndAdvance(); c != 0 && bit < numBits; c = p.getAndAdvance())
    {
        const auto value = sixBits (c);

        if (value < 0)
            continue;

        for (int k = 0; k < 6 && bit < numBits; ++k, ++bit)
            if ((value >> k) & 1)
                data[bit >> 3] |= (juce::uint8) (1u << (bit & 7));
    }

    out = std::move (bytes);
    return true;
}
