#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Parsing XML that comes from outside: host state, preset files, remembered documents.

    The framework's parser trusts its input in ways a hostile document exploits: it descends
    once per nesting level, it never finishes on a processing instruction followed by text inside
    an element, and its UTF-8 reading steps over the end of the text after a broken lead byte or
    an unfinished character reference. Every reader here runs preScan() over the bytes first and
    refuses what fails it, so such text never reaches the parser. UTF-16 text with a byte-order
    mark is turned into UTF-8 first.
*/
struct UntrustedXml
{
    UntrustedXml() = delete;

    /** The deepest element nesting a document may have; a state document has four levels
        (root, envelopes, curve, point). */
    static constexpr int maxNestingDepth = 32;

    /** True when the bytes are well-formed UTF-8: no stray continuation or invalid lead bytes,
        no truncated, overlong or surrogate sequences, nothing above U+10FFFF. */
    static bool isValidUtf8 (const char* text, size_t size) noexcept;

    /** True when the framework's parser may be given the text. The text counts up to its first
        zero byte (or size) and must be valid UTF-8. The scan reads the text the way the parser
        does and stops where it stops (at the end of the root element); the text need not be
        complete. It refuses:
        - elements nested deeper than maxDepth;
        - "<?" anywhere from the root's start tag on (in a quoted value, a comment or a tag as
          well): the parser loops for ever on a processing instruction followed by text;
        - a doctype that holds "<", "[" or "%": it would declare entities, which the parser
          expands without end when one names itself;
        - an "&" in an attribute value or in text between tags that starts no complete
          reference; in comments and CDATA sections "&" is plain text;
        - a start tag that the parser gives up on, or that holds, outside its values, a
          character beyond ASCII or an information separator (U+001C to U+001F): whether the
          parser takes those for white space or for part of a name depends on the C library's
          locale, so names are ASCII.
        @param text      UTF-8 bytes of the document
        @param size      number of bytes
        @param maxDepth  the deepest nesting allowed
    */
    static bool preScan (const char* text, size_t size, int maxDepth = maxNestingDepth) noexcept;

    /** The document in text bytes, or nullptr when it fails preScan() or does not parse.
        Bytes that start with a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian)
        are UTF-16 up to their first zero unit and are read as the same text in UTF-8; they are
        refused when a surrogate lacks its partner or half a unit is left at the end. */
    static std::unique_ptr<juce::XmlElement> parse (const char* text, size_t size);

    /** The document in a text; as parse (const char*, size_t). */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The document in a file; a UTF-8 byte-order mark is skipped, and UTF-16 is read as by
        parse (const char*, size_t). nullptr when the file cannot be read, fails preScan() or
        does not parse. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::File& file);

    /** The document in a stream, read to its end; as parse (const juce::File&). */
    static std::unique_ptr<juce::XmlElement> parse (juce::InputStream& stream);

    /** The document in the framework's binary wrapping of state (AudioProcessor::copyXmlToBinary:
        a magic number, a 32-bit length, then the text), or nullptr as for parse(). */
    static std::unique_ptr<juce::XmlElement> parseFromBinary (const void* data, int sizeInBytes);
};
