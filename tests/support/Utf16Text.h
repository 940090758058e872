#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** UTF-16 text as a file or a host might hold it, built without the framework's converters. */
namespace Utf16Text
{
    /** The UTF-16 code units of a text, behind a byte-order mark (U+FEFF). */
    inline std::vector<juce::uint16> unitsWithByteOrderMark (const juce::String& text)
    {
        std::vector<juce::uint16> units { 0xfeff };

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = (juce::uint32) *p;

            if (c >= 0x10000)
            {
                units.push_back ((juce::uint16) (0xd800 + ((c - 0x10000) >> 10)));
                units.push_back ((juce::uint16) (0xdc00 + ((c - 0x10000) & 0x3ff)));
            }
            else
            {
                units.push_back ((juce::uint16) c);
            }
        }

        return units;
    }

    /** The code units as bytes, little- or big-endian. */
    inline juce::MemoryBlock bytes (const std::vector<juce::uint16>& units, bool bigEndian)
    {
        juce::MemoryBlock block (units.size() * 2);
        auto* b = static_cast<juce::uint8*> (block.getData());

        for (size_t i = 0; i < units.size(); ++i)
        {
            const auto high = (juce::uint8) (units[i] >> 8), low = (juce::uint8) (units[i] & 0xff);
            b[2 * i] = bigEndian ? high : low;
            b[2 * i + 1] = bigEndian ? low : high;
        }

        return block;
    }

    /** The text as UTF-16 bytes behind a byte-order mark. */
    inline juce::MemoryBlock encode (const juce::String& text, bool bigEndian)
    {
        return bytes (unitsWithByteOrderMark (text), bigEndian);
    }
}
