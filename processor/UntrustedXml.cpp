#include "processor/UntrustedXml.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>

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

    /** White space to the parser in every locale. */
    bool isSpace (unsigned char c) noexcept
    {
        return c == ' ' || (c >= 9 && c <= 13);
    }

    /** Bytes that the parser takes for white space or for part of a name as the C library's
        locale says: the information separators and everything beyond ASCII. */
    bool dependsOnLocale (unsigned char c) noexcept
    {
        return (c >= 0x1c && c <= 0x1f) || c >= 0x80;
    }

    /** The characters of tag and attribute names below U+0080. */
    bool isNameChar (unsigned char c) noexcept
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** The index just past a complete reference ("&amp;", "&#38;", "&#x26;") that starts at
        at, or 0 when the "&" there starts none. */
    size_t skipReference (const char* text, size_t size, size_t at) noexcept
    {
        size_t k = at + 1;
        const bool numeric = k < size && text[k] == '#';
        const bool hex = numeric && k + 1 < size && (text[k + 1] == 'x' || text[k + 1] == 'X');
        k += hex ? 2 : (numeric ? 1 : 0);
        const auto start = k;

        while (k < size && (hex ? std::isxdigit ((unsigned char) text[k]) != 0
                                : numeric ? std::isdigit ((unsigned char) text[k]) != 0
                                          : (std::isalnum ((unsigned char) text[k]) != 0 || text[k] == '_' || text[k] == '-' || text[k] == '.')))
            ++k;

        return k == start || k >= size || text[k] != ';' ? 0 : k + 1;
    }

    /** Follows the framework's parser (XmlDocument) through valid UTF-8 text without building
        anything, and applies the refusals listed at UntrustedXml::preScan where the parser
        would meet them.

        The parser reads a start tag as a name and attributes name = "value", each part possibly
        after white space or comments; it ends an element without content at a value without
        quotes, and gives up on anything else. Having given up its result is nothing, but it
        goes on reading the rest as content of the element around, in ways a reader keeping to
        quotes would not expect: such a tag is refused. It ends an end tag at its first ">",
        quotes or not. It replaces references in attribute values and in text between tags,
        and nowhere else. It reads no further than the end of the root element.
    */
    class ParserWalk
    {
    public:
        ParserWalk (const char* textToWalk, size_t sizeInBytes) noexcept
            : text (textToWalk), size (sizeInBytes) {}

        bool isSafe (int maxDepth) noexcept
        {
            // Before the root: white space, comments, processing instructions and a doctype.
            if (! skipSpace())
                return false;

            if (isAt ("<!DOCTYPE"))
            {
                const auto end = skipPast (text, size, i + 9, ">");
                const char declares[] = "<[%";

                if (std::find_first_of (text + i + 9, text + end, declares, declares + 3) != text + end)
                    return false;

                i = end;

                if (! skipSpace())
                    return false;
            }

            // Anything else than a tag here gives no document.
            if (i >= size || text[i] != '<')
                return true;

            const char instruction[] = "<?";

            if (std::search (text + i, text + size, instruction, instruction + 2) != text + size)
                return false;

            int depth = 0;

            for (;;)
            {
                const auto tag = readStartTag();

                if (tag == Tag::refused)
                    return false;

                if (tag == Tag::cut)
                    return true;

                if (tag == Tag::opened && ++depth > maxDepth)
                    return false;

                if (depth == 0)
                    return true;

                const auto content = readContent (depth);

                if (content != Content::atStartTag)
                    return content != Content::refused;
            }
        }

    private:
        enum class Tag { refused, cut, opened, closed };
        enum class Content { refused, finished, atStartTag };

        bool isAt (const char* prefix) const noexcept
        {
            return startsWith (text, size, i, prefix);
        }

        /** As the parser's skipping of white space, comments and processing instructions; false
            when it stops at a byte that the parser may take for white space or not. */
        bool skipSpace() noexcept
        {
            while (i < size)
            {
                if (isSpace ((unsigned char) text[i]))
                    ++i;
                else if (isAt ("<!--"))
                    i = skipPast (text, size, i + 4, "-->");
                else if (isAt ("<?"))
                    i = skipPast (text, size, i + 2, "?>");
                else
                    return ! dependsOnLocale ((unsigned char) text[i]);
            }

            return true;
        }

        /** Past one character of a value or of text, or past a whole reference; false at an
            "&" that starts no complete reference. */
        bool step() noexcept
        {
            if (text[i] != '&')
            {
                ++i;
                return true;
            }

            i = skipReference (text, size, i);
            return i != 0;
        }

        void skipName() noexcept
        {
            while (i < size && isNameChar ((unsigned char) text[i]))
                ++i;
        }

        /** From the "<" of a start tag to just past it. An element ends without content at
            "/>" and at an attribute value without quotes. */
        Tag readStartTag() noexcept
        {
            ++i;

            if (i < size && ! isNameChar ((unsigned char) text[i]) && ! skipSpace())
                return Tag::refused;

            if (i >= size)
                return Tag::cut;

            if (! isNameChar ((unsigned char) text[i]))
                return Tag::refused;

            skipName();

            for (;;)
            {
                if (! skipSpace())
                    return Tag::refused;

                if (i >= size)
                    return Tag::cut;

                if (isAt ("/>"))
                {
                    i += 2;
                    return Tag::closed;
                }

                if (text[i] == '>')
                {
                    ++i;
                    return Tag::opened;
                }

                if (! isNameChar ((unsigned char) text[i]))
                    return Tag::refused;

                skipName();

                if (! skipSpace())
                    return Tag::refused;

                if (i >= size)
                    return Tag::cut;

                if (text[i] != '=')
                    return Tag::refused;

                ++i;

                if (! skipSpace())
                    return Tag::refused;

                if (i >= size)
                    return Tag::cut;

                const char quote = text[i];

                if (quote != '"' && quote != '\'')
                    return Tag::closed;

                for (++i; i < size && text[i] != quote;)
                    if (! step())
                        return Tag::refused;

                if (i >= size)
                    return Tag::cut;

                ++i;
            }
        }

        /** Text, comments, CDATA sections and end tags up to the next start tag, or up to the
            end of the root element. */
        Content readContent (int& depth) noexcept
        {
            while (i < size)
            {
                if (text[i] != '<')
                {
                    if (! step())
                        return Content::refused;

                    continue;
                }

                if (isAt ("</"))
                {
                    const auto* close = static_cast<const char*> (std::memchr (text + i, '>', size - i));

                    // Without a ">" the parser steps out of every element here.
                    if (close == nullptr)
                        return Content::finished;

                    i = (size_t) (close - text) + 1;

                    if (--depth == 0)
                        return Content::finished;
                }
                else if (isAt ("<![CDATA["))
                {
                    i = skipPast (text, size, i + 9, "]]>");
                }
                else if (isAt ("<!--"))
                {
                    i = skipPast (text, size, i + 4, "-->");
                }
                else
                {
                    return Content::atStartTag;
                }
            }

            return Content::finished;
        }

        const char* const text;
        const size_t size;
        size_t i = 0;
    };

    /** The UTF-16 text behind a byte-order mark (FF FE little-endian, FE FF big-endian) as
        UTF-8, up to its first zero unit. False when a surrogate lacks its partner or half a
        unit is left at the end. */
    bool utf16ToUtf8 (const char* text, size_t size, std::string& utf8)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (text);
        const bool bigEndian = bytes[0] == 0xfe;
        const auto unitAt = [&] (size_t k)
        {
            return bigEndian ? (juce::uint32) (bytes[k] << 8 | bytes[k + 1])
                             : (juce::uint32) (bytes[k + 1] << 8 | bytes[k]);
        };

        utf8.clear();
        utf8.reserve (size / 2 * 3);

        for (size_t k = 2; k < size; k += 2)
        {
            if (k + 1 >= size)
                return false;

            auto c = unitAt (k);

            if (c == 0)
                break;

            if (c >= 0xdc00 && c <= 0xdfff)
                return false;

            if (c >= 0xd800 && c <= 0xdbff)
            {
                if (k + 3 >= size)
                    return false;

                const auto low = unitAt (k + 2);

                if (low < 0xdc00 || low > 0xdfff)
                    return false;

                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                k += 2;
            }

            char encoded[4];
            juce::CharPointer_UTF8 end (encoded);
            end.write ((juce::juce_wchar) c);
            utf8.append (encoded, (size_t) (end.getAddress() - encoded));
        }

        return true;
    }

    std::unique_ptr<juce::XmlElement> parseUtf8 (const char* text, size_t size)
    {
        if (size > (size_t) std::numeric_limits<int>::max() || ! UntrustedXml::preScan (text, size))
            return {};

        if (const auto* end = static_cast<const char*> (std::memchr (text, 0, size)))
            size = (size_t) (end - text);

        return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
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

    return ParserWalk { text, size }.isSafe (maxDepth);
}

std::unique_ptr<juce::XmlElement> UntrustedXml::parse (const char* text, size_t size)
{
    if (text == nullptr)
        return {};

    if (startsWith (text, size, 0, "\xff\xfe") || startsWith (text, size, 0, "\xfe\xff"))
    {
        std::string utf8;

        if (! utf16ToUtf8 (text, size, utf8))
            return {};

        return parseUtf8 (utf8.data(), utf8.size());
    }

    return parseUtf8 (text, size);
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
