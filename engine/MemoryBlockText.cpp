#include "engine/MemoryBlockText.h"

juce::String MemoryBlockText::encode (const void* data, size_t size)
{
    return juce::MemoryBlock (data, size).toBase64Encoding();
}

bool MemoryBlockText::decode (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
{
    out.reset();

    const auto dot = text.indexOfChar ('.');

    if (dot <= 0 || dot > 19)
        return false;

    std::uint64_t claimed = 0;

    for (int i = 0; i < dot; ++i)
    {
        const auto c = text[i];

        if (c < '0' || c > '9')
            return false;

        claimed = claimed * 10 + (std::uint64_t) (c - '0');
    }

    // Every character after the full stop carries 6 bits (the framework's reader skips
    // characters outside its alphabet, so this is an upper bound on what the text can fill).
    const auto numChars = (std::uint64_t) (text.length() - dot - 1);

    if (claimed > (std::uint64_t) maxBytes || claimed * 8 > numChars * 6)
        return false;

    if (! out.fromBase64Encoding (text))
    {
        out.reset();
        return false;
    }

    return out.getSize() == (size_t) claimed;
}
