#include "processor/UntrustedXml.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>

namespace
{
    bool startsWith (const char* text, size_t size, size_t at, const char* prefix) noexcept
    {
        const auto length = std::strlen (prefix);
        return at + length <= size && std::memcmp (text + at, prefix, length) == 0;
    }

    /** The index just past the first occurrence of terminator from at, or size when it is absent. */
    size_t skipPast (const char* text, size_t size, size_t at, const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);

        for (size_t i = at; i + length <= size; ++i)
            if (std::memcmp (text + i, terminator, length) == 0)
                return i + length;

        return size;
    }

    /** Where the framework's binary wrapping of state starts its text, and how long that is. */
    bool textOfBinary (const void* data, int sizeInBytes, const char*& text, size_t& size) noexcept
    {
        constexpr juce::uint32 magic = 0x21324356;

        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
            return false;

        const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (length <= 0)
            return false;

        text = static_cast<const char*> (data) + 8;
        size = (size_t) juce::jmin (sizeInBytes - 8, length);
        return true;
    }
}

bool UntrustedXml::isValidUtf8 (const char* text, size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    size_t i = 0;

    while (i < size)
    {
        const auto lead = bytes[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        unsigned char low = 0x80, high = 0xbf; // the allowed range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; }
        else if (lead == 0xe0)                 { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                 { extra = 2; high = 0x9f; } // no surrogates
        else if (lead >= 0xe1 && lead <= 0xef) { extra = 2; }
        else if (lead == 0xf0)                 { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) { extra = 3; }
        else if (lead == 0xf4)                 { extra = 3; high = 0x8f; } // nothing above U+10FFFF
        else                                   { return false; }

        if (size - i <= extra)
            return false;

        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

bool UntrustedXml::preScan (const char* text, size_t size, int maxDepth) noexcept
{
    if (text == nullptr)
        return true;

    // The parser reads up to the first zero byte.
    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, size)))
        size = (size_t) (end - text);

    if (! isValidUtf8 (text, size))
        return false;

    // The parser reads past the end of the text after an unfinished character reference
    // ("<a>&#x"): every "&" must start a complete reference.
    for (size_t a = 0; a < size; ++a)
    {
        if (text[a] != '&')
            continue;

        size_t k = a + 1;
        const bool numeric = k < size && text[k] == '#';
        const bool hex = numeric && k + 1 < size && (text[k + 1] == 'x' || text[k + 1] == 'X');
        k += hex ? 2 : (numeric ? 1 : 0);
        const auto start = k;

        while (k < size && (hex ? std::isxdigit ((unsigned char) text[k]) != 0
                                : numeric ? std::isdigit ((unsigned char) text[k]) != 0
                                          : (std::isalnum ((unsigned char) text[k]) != 0 || text[k] == '_' || text[k] == '-' || text[k] == '.')))
            ++k;

        if (k == start || k >= size || text[k] != ';')
            return false;
    }

    int depth = 0;
    bool insideRoot = false;
    size_t i = 0;

    while (i < size)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (text, size, i, "<!--"))      { i = skipPast (text, size, i + 4, "-->"); continue; }
        if (startsWith (text, size, i, "<![CDATA[")) { i = skipPast (text, size, i + 9, "]]>"); continue; }

        if (startsWith (text, size, i, "<!"))
        {
            // A declaration (a doctype) may name things but declare none: the parser expands
            // entities declared in a doctype recursively, and one that names itself never ends.
            const auto end = skipPast (text, size, i + 2, ">");
            const char declares[] = "<[%";

            if (std::find_first_of (text + i + 2, text + end, declares, declares + 3) != text + end)
                return false;

            i = end;
            continue;
        }

        if (startsWith (text, size, i, "<?"))   { i = skipPast (text, size, i + 2, "?>"); continue; }

        const bool closing = startsWith (text, size, i, "</");
        size_t j = i + 1;
        char quote = 0;

        for (; j < size; ++j)
        {
            const char c = text[j];

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }
        }

        const bool selfClosing = j < size && text[j - 1] == '/';

        // The framework's parser loops for ever on a processing instruction followed by text
        // inside an element, and it does not read quotes and tags the way this scan does: from
        // the root's start tag on, "<?" is refused wherever it stands.
        if (! closing && ! insideRoot)
        {
            insideRoot = true;

            const char instruction[] = "<?";

            if (std::search (text + i, text + size, instruction, instruction + 2) != text + size)
                return false;
        }

        if (closing)
            depth = std::max (0, depth - 1);
        else if (! selfClosing && ++depth > maxDepth)
            return false;

        i = j + 1;
    }

    return true;
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const char* text, size_t size)
{
    if (text == nullptr || size > (size_t) std::numeric_limits<int>::max() || ! preScan (text, size))
        return {};

    if (const auto* end = static_cast<const char*> (std::memchr (text, 0, size)))
        size = (size_t) (end - text);

    return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const juce::String& text)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (juce::InputStream& stream)
{
    juce::MemoryBlock bytes;

    if (stream.readIntoMemoryBlock (bytes) == 0)
        return {};

    const auto* text = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();

    if (startsWith (text, size, 0, "\xef\xbb\xbf"))
    {
        text += 3;
        size -= 3;
    }

    return parse (text, size);
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const juce::File& file)
{
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return {};

    return parse (stream);
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parseFromBinary (const void* data, int sizeInBytes)
{
    const char* text = nullptr;
    size_t size = 0;

    if (! textOfBinary (data, sizeInBytes, text, size))
        return {};

    return parse (text, size);
}
