#include "processor/UntrustedXml.h"
#include "support/Utf16Text.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace
{
    /** The framework's binary wrapping of state (copyXmlToBinary) around any bytes. */
    juce::MemoryBlock wrappedAsState (const juce::MemoryBlock& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getSize());
        out.write (text.getData(), text.getSize());
        return out.getMemoryBlock();
    }
}

TEST (UntrustedXml, NestingCheckCountsElementsNotTextOrQuotes)
{
    struct Case
    {
        const char* text;
        int depth;
    };

    const Case cases[] {
        { "<a><b><c/></b></a>", 2 },
        { "<a x=\"<b><c>\"><b/></a>", 1 },
        { "<?xml version=\"1.0\"?><!-- <a><b> --><a><![CDATA[<b><c>]]></a>", 1 },
        { "<a><b><c><d>", 4 },
        { "<a></a><b></b><c></c>", 1 },
    };

    for (const auto& c : cases)
    {
        const auto size = std::strlen (c.text);
        EXPECT_TRUE (UntrustedXml::preScan (c.text, size, c.depth)) << c.text;
        EXPECT_FALSE (UntrustedXml::preScan (c.text, size, c.depth - 1)) << c.text;
    }
}

TEST (UntrustedXml, RefusesProcessingInstructionsInsideTheDocumentAndBrokenUtf8)
{
    struct Case
    {
        const char* label;
        const char* text;
        bool accepted;
    };

    const Case cases[] {
        { "declaration, comment and doctype before the root", "<?xml version=\"1.0\"?><!DOCTYPE a><!--c--><a/>", true },
        { "instruction then text inside the root", "<a><?b?>c</a>", false },
        { "instruction inside a child", "<a><b><?b?></b></a>", false },
        { "instruction after the root", "<a/><?b?>", false },
        { "instruction text in a quoted value", "<a x=\"<?b?>\">c</a>", false },
        { "instruction in a comment", "<a><!--<?b?>-->c</a>", false },
        { "instruction after a quote in a tag name", "<p d=\"\"><p\"<??>}", false },
        { "instruction inside a start tag", "<P><e c i<??>t", false },
        { "less-than and question mark escaped", "<a x=\"&lt;?\">&lt;?</a>", true },
        { "character references", "<a x=\"&#38;&#x26;&quot;\">&amp;&#x1F941;</a>", true },
        { "unfinished hexadecimal reference", "<a>&#x", false },
        { "unfinished references", "<a>&#</a>", false },
        { "bare ampersand", "<a>&</a>", false },
        { "ampersands in comments", "<!-- kick & snare --><a><!-- &#x --></a>", true },
        { "ampersands in a CDATA section", "<a><![CDATA[ x & y &#x ]]></a>", true },
        { "bare ampersand after a comment", "<a><!-- & -->&</a>", false },
        { "bare ampersand after a CDATA section", "<a><![CDATA[&]]>&</a>", false },
        { "comment opener in a quoted value", "<a x=\"<!--\">&#x</a>", false },
        { "unfinished reference in what only looks like a comment", "<r><a \"<b x=\"><!-- \">&#x", false },
        { "no-break space between attributes", "<a x=\"1\"\xc2\xa0y=\"2\"/>", false },
        { "two-, three- and four-byte characters", "<a x=\"\xc3\xa4\">\xe2\x82\xac\xf0\x9f\xa5\x81</a>", true },
        { "a zero byte ends the text", "<a/>\0\xff", true },
        { "invalid lead byte", "<e>\xff>", false },
        { "stray continuation byte", "<a>\x80</a>", false },
        { "lead byte at the end", "<a>\xc3", false },
        { "truncated three-byte sequence", "<a>\xe2\x82</a>", false },
        { "overlong slash", "<a>\xc0\xaf</a>", false },
        { "overlong three-byte zero", "<a>\xe0\x80\x80</a>", false },
        { "surrogate", "<a>\xed\xa0\x80</a>", false },
        { "above U+10FFFF", "<a>\xf4\x90\x80\x80</a>", false },
        { "five-byte lead", "<a>\xf8\x88\x80\x80\x80</a>", false },
        { "an entity that names itself", "<!DOCTYPE r [<!ENTITY a \"&ba;\">]><r>&a;</r>", false },
        { "entities declared in the doctype", "<!DOCTYPE r [<!ENTITY a \"b\">]><r>&a;</r>", false },
    };

    for (const auto& c : cases)
    {
        // The zero-byte case runs past its literal's first terminator.
        const auto size = std::strcmp (c.label, "a zero byte ends the text") == 0 ? 6 : std::strlen (c.text);
        EXPECT_EQ (UntrustedXml::preScan (c.text, size), c.accepted) << c.label;
        EXPECT_EQ (UntrustedXml::parse (c.text, size) != nullptr, c.accepted) << c.label;
    }
}

TEST (UntrustedXml, ReadsTheFrameworksBinaryWrapping)
{
    juce::XmlElement document ("PelloryState");
    document.setAttribute ("presetName", juce::String::fromUTF8 ("K\xc3\xa4"));
    juce::MemoryBlock data;
    juce::AudioProcessor::copyXmlToBinary (document, data);

    const auto back = UntrustedXml::parseFromBinary (data.getData(), (int) data.getSize());
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (&document, false));

    // Wrong magic number, a length of zero, nothing after the header, or refused text.
    auto badMagic = data;
    static_cast<char*> (badMagic.getData())[0] ^= 1;
    auto noLength = data;
    std::memset (static_cast<char*> (noLength.getData()) + 4, 0, 4);
    const char hangs[] = "VC2!\x0d\0\0\0<a><?b?>c</a>";

    EXPECT_EQ (UntrustedXml::parseFromBinary (badMagic.getData(), (int) badMagic.getSize()), nullptr);
    EXPECT_EQ (UntrustedXml::parseFromBinary (noLength.getData(), (int) noLength.getSize()), nullptr);
    EXPECT_EQ (UntrustedXml::parseFromBinary (data.getData(), 8), nullptr);
    EXPECT_EQ (UntrustedXml::parseFromBinary (hangs, (int) sizeof (hangs) - 1), nullptr);
}

TEST (UntrustedXml, NestingCheckReadsTagsTheWayTheParserDoes)
{
    // The parser leaves a start tag at a quote that follows no "=", and at an attribute value
    // without quotes, and it ends an end tag at its first ">". What follows is content to it:
    // elements nested there count, however the text looks to a reader that keeps to quotes.
    const auto deep = juce::String::repeatedString ("<c>", UntrustedXml::maxNestingDepth + 8);

    struct Case
    {
        const char* label;
        juce::String text;
    };

    const Case cases[] {
        { "stray quote in a start tag", "<r><a \"<b x=\"><!-- \">" + deep },
        { "quotes in an end tag", "<r><a></a x=\">" + deep + "\">" },
        { "unquoted attribute value", "<r><a x=y \">" + deep + "\">" },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (UntrustedXml::preScan (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8())) << c.label;
        EXPECT_EQ (UntrustedXml::parse (c.text), nullptr) << c.label;
    }
}

TEST (UntrustedXml, ReadsUtf16WithAByteOrderMarkAsTheSameDocument)
{
    const auto text = juce::String::fromUTF8 ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"
                                              "<PelloryState presetName=\"K\xc3\xa4\xe2\x82\xac\xf0\x9f\xa5\x81\">"
                                              "<!-- kick and snare --><c x=\"&amp;\"/></PelloryState>\r\n");
    const auto expected = UntrustedXml::parse (text);
    ASSERT_NE (expected, nullptr);

    for (const bool bigEndian : { false, true })
    {
        SCOPED_TRACE (bigEndian ? "big-endian" : "little-endian");
        const auto bytes = Utf16Text::encode (text, bigEndian);

        const auto xml = UntrustedXml::parse (static_cast<const char*> (bytes.getData()), bytes.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->isEquivalentTo (expected.get(), false));

        juce::MemoryInputStream stream (bytes, false);
        const auto fromStream = UntrustedXml::parse (stream);
        ASSERT_NE (fromStream, nullptr);
        EXPECT_TRUE (fromStream->isEquivalentTo (expected.get(), false));

        const auto state = wrappedAsState (bytes);
        const auto fromState = UntrustedXml::parseFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (fromState, nullptr);
        EXPECT_TRUE (fromState->isEquivalentTo (expected.get(), false));
    }
}

TEST (UntrustedXml, RefusesBrokenUtf16AndWhatItsUtf8TwinWouldBeRefusedFor)
{
    // The units of a text with every '~' replaced by the units given.
    const auto unitsWith = [] (const char* text, std::vector<juce::uint16> replacement)
    {
        std::vector<juce::uint16> units;

        for (const auto u : Utf16Text::unitsWithByteOrderMark (text))
        {
            if (u == '~')
                units.insert (units.end(), replacement.begin(), replacement.end());
            else
                units.push_back (u);
        }

        return units;
    };

    struct Case
    {
        const char* label;
        std::vector<juce::uint16> units;
        bool accepted;
    };

    const Case cases[] {
        { "surrogate pair", unitsWith ("<a x=\"~\"/>", { 0xd83e, 0xdd41 }), true },
        { "a zero unit ends the text", unitsWith ("<a/>~", { 0, 0xdc00, 0xd800 }), true },
        { "high surrogate before another character", unitsWith ("<a x=\"~\"/>", { 0xd83e }), false },
        { "two high surrogates", unitsWith ("<a x=\"~\"/>", { 0xd83e, 0xd83e, 0xdd41 }), false },
        { "lone low surrogate", unitsWith ("<a x=\"~\"/>", { 0xdd41 }), false },
        { "high surrogate at the end", unitsWith ("<a/>~", { 0xd83e }), false },
        { "instruction then text inside the root", unitsWith ("<a><?b?>c</a>", {}), false },
        { "unfinished hexadecimal reference", unitsWith ("<a>&#x", {}), false },
        { "ampersand in a comment", unitsWith ("<a><!--&--></a>", {}), true },
    };

    for (const auto& c : cases)
    {
        for (const bool bigEndian : { false, true })
        {
            const auto bytes = Utf16Text::bytes (c.units, bigEndian);
            const auto* data = static_cast<const char*> (bytes.getData());
            EXPECT_EQ (UntrustedXml::parse (data, bytes.getSize()) != nullptr, c.accepted) << c.label << ", " << bigEndian;
        }
    }

    // An odd number of bytes leaves half a unit.
    auto odd = Utf16Text::encode ("<a/>", false);
    odd.append ("\n", 1);
    EXPECT_EQ (UntrustedXml::parse (static_cast<const char*> (odd.getData()), odd.getSize()), nullptr);

    // A byte-order mark alone holds no document.
    EXPECT_EQ (UntrustedXml::parse ("\xff\xfe", 2), nullptr);
    EXPECT_EQ (UntrustedXml::parse ("\xfe\xff", 2), nullptr);
}
