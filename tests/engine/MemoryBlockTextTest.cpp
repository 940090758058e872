/*
 * Checks MemoryBlockText against JUCE's own base64 text for memory blocks, which is a byte count,
 * a full stop and then the characters. Blocks of several sizes go through encode and decode and
 * are compared with the framework's result; malformed texts must be refused and leave an empty
 * block.
 */
#include "engine/MemoryBlockText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // The size is also the random seed, so a given size gives the same bytes in each run.
    juce::MemoryBlock someBytes (size_t size)
    {
        juce::MemoryBlock block (size);
        juce::Random random (size);
        random.fillBitsRandomly (block.getData(), block.getSize());
        return block;
    }
}

namespace
{
    /** Compares two blocks byte by byte; JUCE's own operator== hands memcmp a null pointer for
        two empty blocks. */
    bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        return a.getSize() == b.getSize()
            && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
    }
}

TEST (MemoryBlockText, ReadsWhatTheFrameworkWrites)
{
    // Three bytes fill four characters exactly, so the sizes 0 to 7 cover an empty block and each
    // remainder of a division by three.
    for (const size_t size : { 0, 1, 2, 3, 4, 5, 6, 7, 64, 1000 })
    {
        const auto bytes = someBytes (size);
        const auto text = MemoryBlockText::encode (bytes.getData(), bytes.getSize());
        EXPECT_EQ (text, bytes.toBase64Encoding());

        juce::MemoryBlock back;
        // The limit passed is the block's exact size, so a count equal to the limit has to be
        // accepted.
        ASSERT_TRUE (MemoryBlockText::decode (text, back, size)) << size;
        EXPECT_TRUE (sameBytes (back, bytes)) << size;

        // The framework's reader agrees, also on characters it skips or counts as zero.
        const auto noisy = text.replace ("A", juce::String::fromUTF8 ("A\xc2\xa0")).replace ("B", "-");
        juce::MemoryBlock framework;
        framework.fromBase64Encoding (noisy);
        ASSERT_TRUE (MemoryBlockText::decode (noisy, back, size)) << size;
        EXPECT_TRUE (sameBytes (back, framework)) << size;
    }
}

TEST (MemoryBlockText, RefusedTextsLeaveTheOutputEmpty)
{
    const auto bytes = someBytes (6);
    const auto good = MemoryBlockText::encode (bytes.getData(), bytes.getSize());
    // The text from the full stop on, with the stop kept: "6" + data is the good text again. Its
    // first five characters are the stop and four characters, which carry 3 bytes and not 6.
    const auto data = good.fromFirstOccurrenceOf (".", true, false);

    const std::pair<const char*, juce::String> cases[] {
        { "no full stop", "6" },
        { "no count", data },
        { "sign", "+6" + data },
        { "negative count", "-6" + data },
        { "count over the limit", "7" + data + "AAAA" },
        { "count beyond the characters", "6" + data.substring (0, 5) },
        { "twenty digits", "00000000000000000006" + data },
        { "overlong digit in the count", juce::String::fromUTF8 ("\xc0\xb6") + data },
        { "overlong digit after a digit", juce::String::fromUTF8 ("0\xc0\xb6") + data },
        { "overlong full stop", "6" + juce::String::fromUTF8 ("\xc0\xae") + data.substring (1) },
        { "three-byte digit", juce::String::fromUTF8 ("\xe0\x80\xb6") + data },
        { "truncated lead byte", juce::String::fromUTF8 ("\xe0\xb6" "6") + data },
    };

    for (const auto& [label, text] : cases)
    {
        // The block starts with 16 bytes, so a size of 0 afterwards shows that the refusal emptied
        // it.
        juce::MemoryBlock out (16, true);
        EXPECT_FALSE (MemoryBlockText::decode (text, out, 6)) << label;
        EXPECT_EQ (out.getSize(), 0u) << label;
    }
}
