// Hostile input for every decoder of the stored state: a shared preset or a host project is
// outside input. Truncated, corrupted and huge-claim texts must neither crash nor hang, and no
// decoder may hold more memory than its input and its documented limits justify.

#include "engine/Envelope.h"
#include "engine/OscShape.h"
#include "processor/ClickCoding.h"
#include "processor/PluginProcessor.h"
#include "processor/StateRestore.h"
#include "support/AllocationCounter.h"
#include "support/ShapeRows.h"

#include <cctype>
#include <cstring>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

namespace
{
    constexpr std::int64_t kilobyte = 1024;
    constexpr std::int64_t megabyte = 1024 * kilobyte;

    // Decodes standard base64, the form of the click audio texts. The shape texts use the other
    // JUCE form, MemoryBlock's own encoding with a size and a dot in front, so the two pairs of
    // helpers must not be mixed.
    juce::MemoryBlock bytesOfBase64 (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, text);
        return out.getMemoryBlock();
    }

    juce::String base64Of (const juce::MemoryBlock& block)
    {
        return juce::Base64::toBase64 (block.getData(), block.getSize());
    }

    // Points into the block's own storage, so it is valid only until the block is resized or
    // destroyed.
    juce::uint8* bytesOf (juce::MemoryBlock& block) { return static_cast<juce::uint8*> (block.getData()); }

    /** Copies of block cut at many lengths, from nothing to one byte short. */
    std::vector<juce::MemoryBlock> truncations (const juce::MemoryBlock& block, size_t denseUpTo)
    {
        std::vector<juce::MemoryBlock> out;
        // The block must hold at least one byte: the last cut is at size - 1, which wraps round to
        // a huge count for an empty block.
        const auto size = block.getSize();
        // At least 1, since size / 40 is 0 for a block under 40 bytes and the loop would then
        // stand still at n = denseUpTo.
        const auto step = std::max ((size_t) 1, size / 40);

        // Byte by byte through the header, then in strides. With 4000 bytes and denseUpTo 64 the
        // lengths are 0 to 64, then 164, 264 and so on up to 3964, and the line after the loop
        // adds 3999.
        for (size_t n = 0; n < size; n += (n < denseUpTo ? 1 : step))
            out.emplace_back (block.getData(), n);

        out.emplace_back (block.getData(), size - 1);
        return out;
    }

    /** Copies of block with a few random bytes changed, half of them within the first headerBytes. */
    std::vector<juce::MemoryBlock> corruptions (const juce::MemoryBlock& block, size_t headerBytes, int count, juce::int64 seed)
    {
        // A fixed seed gives the same copies on each run, so a failure can be repeated.
        juce::Random random (seed);
        std::vector<juce::MemoryBlock> out;

        for (int i = 0; i < count; ++i)
        {
            auto copy = block;
            const auto changes = 1 + random.nextInt (8);

            for (int c = 0; c < changes; ++c)
            {
                // Even-numbered changes go to the header and odd ones anywhere, so a single change
                // hits the header and three changes hit it at least twice. Both ranges must be
                // above 0, as nextInt needs a positive limit.
                const auto range = (c % 2 == 0) ? std::min (headerBytes, copy.getSize()) : copy.getSize();
                bytesOf (copy)[(size_t) random.nextInt ((int) range)] = (juce::uint8) random.nextInt (256);
            }

            out.push_back (std::move (copy));
        }

        return out;
    }

    /** Copies of text with a few random characters replaced by random printable ones. */
    std::vector<juce::String> textCorruptions (const juce::String& text, int count, juce::int64 seed)
    {
        // The text must not be empty, because a position is drawn from its length. The
        // replacements are the codes 32 to 126, which include quotes, angle brackets and dots, so
        // the structure of a text is damaged as well as its values.
        juce::Random random (seed);
        std::vector<juce::String> out;

        for (int i = 0; i < count; ++i)
        {
            auto chars = text.toStdString();
            const auto changes = 1 + random.nextInt (6);

            for (int c = 0; c < changes; ++c)
                chars[(size_t) random.nextInt ((int) chars.size())] = (char) (32 + random.nextInt (95));

            out.emplace_back (chars);
        }

        return out;
    }

    /** The text with every element and attribute name the framework's XML parser would read
        given a valid first character ('_' for a digit, '-' or '.').

        The parser accepts such names but asserts in debug builds that they are invalid. A curve's
        points are read whatever their element name and their attributes by exact name, so a
        renamed node decodes just as the broken one would. The scan follows the parser: comments,
        processing instructions, CDATA and closing tags are skipped, quoted values are left alone,
        and a tag ends where the parser stops reading it.
    */
    juce::String withValidXmlNames (const juce::String& text)
    {
        auto s = text.toStdString();
        const auto n = s.size();
        // The read position shared by the lambdas below. They move it forward and keep it at most
        // n, which s.compare needs, since it throws for a start beyond the end. Names are patched
        // one character for one, so n stays right throughout.
        size_t i = 0;

        const auto at = [&] (size_t k) { return k < n ? s[k] : '\0'; };
        const auto startsHere = [&] (const char* prefix) { return s.compare (i, std::strlen (prefix), prefix) == 0; };
        const auto skipPast = [&] (const char* end)
        {
            // An unclosed construct moves the position to the end of the text, which ends the
            // scan.
            const auto found = s.find (end, i);
            i = found == std::string::npos ? n : found + std::strlen (end);
        };

        const auto skipSpace = [&]
        {
            // Loops because spaces, comments and processing instructions may follow one another in
            // any order between the parts of a tag.
            for (;;)
            {
                while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n'))
                    ++i;

                if (startsHere ("<!--"))     { i += 4; skipPast ("-->"); }
                else if (startsHere ("<?"))  { i += 2; skipPast ("?>"); }
                else                         return;
            }
        };

        // Moves past a name and repairs its first character, so an attribute 0t="1" becomes
        // _t="1". Without a name character at the position it returns false and leaves the
        // position where it was.
        const auto readName = [&]
        {
            const auto start = i;

            // The casts matter: the character functions are undefined for negative values, which a
            // plain char can hold.
            while (i < n && (std::isalnum ((unsigned char) s[i]) || s[i] == '_' || s[i] == '-' || s[i] == ':' || s[i] == '.'))
                ++i;

            if (i == start)
                return false;

            if (std::isdigit ((unsigned char) s[start]) || s[start] == '-' || s[start] == '.')
                s[start] = '_';

            return true;
        };

        while (i < n)
        {
            // The special openings are tested before the general case, as they start with the same
            // bracket and would otherwise be read as a tag with a missing name.
            if (s[i] != '<')                      { ++i; continue; }
            if (startsHere ("<!--"))              { i += 4; skipPast ("-->"); continue; }
            if (startsHere ("<?"))                { i += 2; skipPast ("?>"); continue; }
            if (startsHere ("<![CDATA["))         { i += 9; skipPast ("]]>"); continue; }
            if (startsHere ("</"))                { i += 2; skipPast (">"); continue; }

            // Stepping over the bracket first guarantees progress: if no name follows, the outer
            // loop resumes at the character that stopped the name, which may itself open a tag.
            ++i;
            skipSpace();

            if (! readName())
                continue;

            // One attribute per pass: name, equals sign, quoted value. Anything else, such as a
            // closing bracket or a slash, ends the tag and returns control to the outer loop.
            for (;;)
            {
                skipSpace();

                if (! readName())
                    break;

                skipSpace();

                if (at (i) != '=')
                    break;

                ++i;
                skipSpace();
                // Kept as a terminated string because skipPast searches for a string. At the end
                // of the text it holds two zeros, and the check below leaves the loop.
                const char quote[] = { at (i), 0 };

                if (quote[0] != '"' && quote[0] != '\'')
                    break;

                ++i;
                // Jumps over the whole value, so brackets inside the quotes are not taken for
                // markup.
                skipPast (quote);
            }
        }

        return juce::String (s);
    }

    // Builds a valid stream with the processor's own encoder, for the other helpers to damage. The
    // signal is a decaying sine, and the second channel runs at twice the frequency of the first,
    // so the two channels differ.
    juce::MemoryBlock flacBytesOf (int numChannels, int numSamples, double rate)
    {
        ClickSample click;
        click.sampleRate = rate;
        click.buffer.setSize (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                click.buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (i * (ch + 1))) * std::exp (-0.001f * (float) i));

        // encodeClick takes this by reference. The value it leaves here is not used, since the
        // tests pass decodeClick a scale of their own.
        float scale = 1.0f;
        return bytesOfBase64 (PelloryProcessor::encodeClick (click, scale));
    }

    /** Ways a stream header can lie. The stream info block sits after the 4-byte magic and its
        4-byte block header: block sizes at 8..11, rate, channels, bits and length at 18..25. */
    std::vector<juce::MemoryBlock> headerLies (const juce::MemoryBlock& stream)
    {
        // Fields share bytes, hence the masks: byte 20 holds the last 4 bits of the rate, 3 bits
        // of channels less one and the top bit of the sample width less one; byte 21 holds the
        // other 4 width bits and the top 4 of the 36-bit length. 32 bits is stored as 31, binary
        // 11111, which sets bit 0 of byte 20 and the upper half of byte 21. The stream must have
        // at least 26 bytes.
        std::vector<std::function<void (juce::uint8*)>> patches {
            [] (juce::uint8* b) { b[21] |= 0x0f; b[22] = b[23] = b[24] = b[25] = 0xff; }, // 2^36 - 1 samples
            [] (juce::uint8* b) { b[21] &= 0xf0; b[22] = b[23] = b[24] = b[25] = 0; },    // length unknown
            [] (juce::uint8* b) { b[22] = 0x00; b[23] = 0x17; b[24] = 0x70; b[25] = 0x00; }, // 1.5 M samples
            [] (juce::uint8* b) { b[20] = (juce::uint8) ((b[20] & 0xf1) | (7 << 1)); },    // 8 channels
            [] (juce::uint8* b) { b[18] = b[19] = 0; b[20] &= 0x0f; },                    // rate 0
            [] (juce::uint8* b) { b[10] = b[11] = 0xff; },                                 // 65535-sample blocks
            [] (juce::uint8* b) { b[8] = b[9] = b[10] = 0; b[11] = 16; },                  // 16-sample blocks
            [] (juce::uint8* b) { b[20] |= 0x01; b[21] |= 0xf0; },                        // 32 bits
            [] (juce::uint8* b) { b[20] &= 0xfe; b[21] = (juce::uint8) ((b[21] & 0x0f) | 0x30); }, // 4 bits
            [] (juce::uint8* b) { b[5] = 0xff; b[6] = 0xff; b[7] = 0xff; },                // huge block length
            [] (juce::uint8* b) { b[4] = 0x7f; },                                          // not stream info
        };

        std::vector<juce::MemoryBlock> out;

        // Three streams come from each patch, 33 from the 11 patches. The 60-byte cut still
        // contains the 42 bytes of magic, block header and stream info, so the lie itself stays
        // complete.
        for (const auto& patch : patches)
        {
            auto copy = stream;
            patch (bytesOf (copy));
            out.push_back (copy);

            // The same lie with almost nothing behind it.
            out.emplace_back (copy.getData(), std::min ((size_t) 60, copy.getSize()));

            // ...and combined with the huge length.
            auto both = copy;
            // Applied after the patch, so the huge length wins: for the first three patches, which
            // change the same length bits, this copy claims 2^36 - 1 samples too.
            bytesOf (both)[21] |= 0x0f;
            bytesOf (both)[22] = bytesOf (both)[23] = bytesOf (both)[24] = bytesOf (both)[25] = 0xff;
            out.push_back (both);
        }

        return out;
    }

    // Returns void because the ASSERT macros need it. A failure leaves this function only, so the
    // calling test goes on with its next text while the failure stays recorded. The channel and
    // length checks come first, as the loop reads by them.
    void expectSaneClick (const ClickSample& click)
    {
        ASSERT_GE (click.buffer.getNumChannels(), 1);
        ASSERT_LE (click.buffer.getNumChannels(), 2);
        ASSERT_GE (click.buffer.getNumSamples(), 1);
        ASSERT_LE (click.buffer.getNumSamples(), ClickCoding::maxDecodedSamples);
        ASSERT_GT (click.sampleRate, 0.0);

        for (int ch = 0; ch < click.buffer.getNumChannels(); ++ch)
            for (int i = 0; i < click.buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (click.buffer.getSample (ch, i)));
    }
}

TEST (StoredFormFuzz, TheByteCounterSeesBothAllocators)
{
    AllocationCounter::Scope scope;
    // The volatile pointer keeps the compiler from removing a malloc and free pair whose memory is
    // not used.
    void* volatile p = std::malloc ((size_t) megabyte);
    auto q = std::make_unique<char[]> ((size_t) megabyte);
    // p is freed before the peak is read, while q is still held. The expected 2 MB therefore shows
    // that the counter keeps the highest level rather than the current one, and that it adds
    // malloc and new together.
    std::free (p);
    EXPECT_GE (scope.peakBytes(), 2 * megabyte);

    // A counter that counted nothing would make every zero-allocation test pass.
    EXPECT_GE (scope.allocations(), 1);
    EXPECT_GE (scope.frees(), 1);
}

TEST (StoredFormFuzz, ClickAudioTexts)
{
    // The decoded audio may take the cap's worth of samples for two channels; the codec needs
    // its frame buffers (up to 8 channels of 65536 samples, twice over); the input is copied.
    constexpr auto audioCap = 2 * (std::int64_t) ClickCoding::maxDecodedSamples * (std::int64_t) sizeof (float);
    // 8 channels of 65536 four-byte samples are 2 MB, and twice over 4 MB, so this limit leaves
    // room to spare while a buffer sized by a claimed length of 2^36 samples would far exceed it.
    constexpr auto codecCap = 16 * megabyte;

    std::vector<juce::String> texts;

    for (const auto& seed : { flacBytesOf (1, 3000, 44100.0), flacBytesOf (2, 9000, 48000.0) })
    {
        for (const auto& b : truncations (seed, 64)) texts.push_back (base64Of (b));
        for (const auto& b : headerLies (seed)) texts.push_back (base64Of (b));
        // 42 bytes reach to the end of the stream info block. The seed is the stream's size, so
        // the two streams get different changes.
        for (const auto& b : corruptions (seed, 42, 150, (juce::int64) seed.getSize())) texts.push_back (base64Of (b));

        const auto text = base64Of (seed);
        for (const auto& t : textCorruptions (text, 40, 7)) texts.push_back (t);
        // 37 leaves a remainder of 1 when divided by 4, so successive cuts at 0, 37, 74 and 111
        // stop at every position within a base64 group of four. The first text is empty.
        for (int n = 0; n < text.length(); n += 37) texts.push_back (text.substring (0, n));
    }

    for (const auto& text : texts)
    {
        // Declared outside the inner block so that the result outlives the counter's scope. The
        // scope covers the decoding alone, and the checks on the result afterwards do not add to
        // the measured peak.
        std::shared_ptr<ClickSample> click;
        {
            AllocationCounter::Scope scope;
            click = PelloryProcessor::decodeClick (text, 2.0f, "fuzz");
            ASSERT_LE (scope.peakBytes(), audioCap + codecCap + 4 * (std::int64_t) text.getNumBytesAsUTF8())
                << text.substring (0, 80);
        }

        if (click != nullptr)
            expectSaneClick (*click);
    }
}

TEST (StoredFormFuzz, ClickAudioLongerThanTheCapIsCutAtTheCap)
{
    // A genuine stream, 20000 samples longer than the cap: here the decoder has to shorten the
    // audio and keep its rate, whereas a damaged stream may also be refused with a null result.
    const auto text = base64Of (flacBytesOf (1, ClickCoding::maxDecodedSamples + 20000, 384000.0));
    const auto click = PelloryProcessor::decodeClick (text, 1.0f, {});
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (click->buffer.getNumSamples(), ClickCoding::maxDecodedSamples);
    EXPECT_EQ (click->sampleRate, 384000.0);
}

TEST (StoredFormFuzz, ClickMaskTexts)
{
    constexpr int n = 1000;
    ClickSample click;
    click.buffer.setSize (1, n);
    click.buffer.clear();
    click.mask.setSize (1, n);

    for (int i = 0; i < n; ++i)
        click.mask.setSample (0, i, (float) i / n);

    const auto text = ClickCoding::encodeMask (click);
    // Everything after the first dot, so that the counts below can be put in front of an otherwise
    // intact body.
    const auto body = text.fromFirstOccurrenceOf (".", false, false);

    std::vector<juce::String> texts;
    for (int len = 0; len < text.length(); len += 7) texts.push_back (text.substring (0, len));
    for (const auto& t : textCorruptions (text, 200, 11)) texts.push_back (t);
    // 1001 and 999 miss the click's 1000 samples by one. 4294967296 is 2^32, which turns into 0
    // when cut to 32 bits, and 18446744073709551615 is 2^64 - 1, which turns into -1 when read as
    // signed. Others test signs, spaces, exponents and a missing dot.
    for (const auto* count : { "-1.", "4294967296.", "18446744073709551615.", "99999999999999999999999.",
                               "1001.", "999.", " 1000.", "1e3.", "0x3e8.", "+1000.", ".", "1000" })
    {
        texts.push_back (juce::String (count) + body);
        texts.push_back (juce::String (count) + "AB");
    }

    for (const auto& t : texts)
    {
        // A new target for each text, so a mask left by an earlier text cannot pass for this
        // one's. Its buffer supplies the length that the mask has to match.
        ClickSample target;
        target.buffer.setSize (1, n);
        {
            AllocationCounter::Scope scope;
            ClickCoding::decodeMask (t, target);
            // A mask of 1000 floats takes 4000 bytes. The limit of 8000 bytes plus 64 KB depends
            // on the click's length and not on the count that the text claims.
            ASSERT_LE (scope.peakBytes(), 8 * n + 64 * kilobyte) << t.substring (0, 40);
        }

        const auto size = target.mask.getNumSamples();
        // A mask is either refused whole or covers the full click; a partial one fails. The range
        // check below also fails for NaN, as comparisons with it are false.
        ASSERT_TRUE (size == 0 || size == n) << t.substring (0, 40);

        for (int i = 0; i < size; ++i)
            ASSERT_TRUE (target.mask.getSample (0, i) >= 0.0f && target.mask.getSample (0, i) <= 1.0f);
    }
}

TEST (StoredFormFuzz, ShapeTexts)
{
    using namespace ShapeRows;
    auto shape = shapeOf ({ sine (1.0, 1.0), sine (0.9, 1.1, 0.2, 2), sine (0.8, 1.2, 0.1, 3) });
    // A copy of the table gives a side of matching size, so the undamaged pair of texts describes
    // a complete stereo shape.
    shape.side = shape.table;

    const auto text = shape.toStoredForm();
    const auto sideText = shape.toStoredSideForm();
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));

    // Takes the block by value, so the original stays intact and calls can be nested. Index 1
    // writes bytes 4 to 7 and needs 8 bytes; a shorter block comes back unchanged.
    auto setFloat = [] (juce::MemoryBlock b, size_t index, float value)
    {
        if (b.getSize() >= 4 * (index + 1))
            std::memcpy (bytesOf (b) + 4 * index, &value, sizeof (float));
        return b;
    };

    std::vector<juce::MemoryBlock> blocks;
    for (const auto& b : truncations (block, 16)) blocks.push_back (b);
    for (const auto& b : corruptions (block, 8, 150, 5)) blocks.push_back (b);

    // Values that go wrong when turned into an integer: 2.9999 truncates to 2, 2147483648 is one
    // above the largest 32-bit int, and NaN and infinity have no integer value at all.
    const float counts[] = { 0.0f, 1.0f, 2.0f, 2.9999f, 4.0f, 1.0e6f, 1.0e9f, 2147483648.0f, 4294967296.0f,
                             3.0e38f, -1.0f, 1.0e-40f, std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity() };
    const float rowSizes[] = { 1023.0f, 1024.0f, 1024.5f, 1025.0f, 1281.0f, 1281.9f, 1282.0f, 65536.0f,
                               -1281.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() };

    for (const auto c : counts)
        for (const auto k : rowSizes)
        {
            blocks.push_back (setFloat (setFloat (block, 0, c), 1, k));
            // The same claims with 64 bytes in total, which is 16 floats including the two just
            // written, so a large claim has almost no data behind it.
            blocks.push_back (setFloat (setFloat (juce::MemoryBlock (block.getData(), 64), 0, c), 1, k));
        }

    juce::Random random (3);

    for (int i = 0; i < 100; ++i)
    {
        juce::uint32 bits = (juce::uint32) random.nextInt();
        float value;
        // Copying raw bits reaches any float pattern, including NaNs, infinities and denormals,
        // which random numbers from a range would hardly produce.
        std::memcpy (&value, &bits, sizeof (float));
        blocks.push_back (setFloat (block, (size_t) random.nextInt ((int) (block.getSize() / 4)), value));
    }

    // Shape text and side text. Most entries damage one and keep the other valid, so a fault in
    // the side is met by a shape that decodes and is not hidden by an earlier refusal.
    std::vector<std::pair<juce::String, juce::String>> inputs;

    for (const auto& b : blocks)
        inputs.emplace_back (b.toBase64Encoding(), sideText);

    // Changes are confined to the first 200 characters, where the size prefix and the leading
    // floats are; spread over the whole text, few would land there.
    for (const auto& t : textCorruptions (text.substring (0, 200), 50, 13))
        inputs.emplace_back (t + text.substring (200), sideText);

    // Replaces the size in front of the dot, first for the shape, then for the side, then for both
    // with only a few characters of data behind them.
    for (const auto* lie : { "4000000000.", "-8.", "99999999999999999999.", "20516." })
    {
        inputs.emplace_back (lie + text.fromFirstOccurrenceOf (".", false, false), sideText);
        inputs.emplace_back (text, lie + sideText.fromFirstOccurrenceOf (".", false, false));
        inputs.emplace_back (juce::String (lie) + "AAAA", juce::String (lie) + "AAAA");
    }

    for (const auto& t : textCorruptions (sideText.substring (0, 100), 30, 17))
        inputs.emplace_back (text, t + sideText.substring (100));

    for (const auto& [shapeText, side] : inputs)
    {
        OscShape out;
        bool ok = false;
        {
            AllocationCounter::Scope scope;
            ok = OscShape::fromStoredForm (shapeText, side, out);
            const auto inputBytes = (std::int64_t) (shapeText.getNumBytesAsUTF8() + side.getNumBytesAsUTF8());
            // The limit grows with the input and not with the claimed counts: texts of 100 bytes
            // together may use 800 bytes above the fixed megabyte.
            ASSERT_LE (scope.peakBytes(), 8 * inputBytes + megabyte) << shapeText.substring (0, 40);
        }

        // Refusal is a valid outcome. Once a shape is accepted, the checks below must hold in
        // full: the side and the tail row are each either absent or of complete size, and the
        // values are finite.
        if (! ok)
            continue;

        ASSERT_TRUE (out.isWaveTable());
        ASSERT_TRUE (out.side.empty() || out.side.size() == out.table.size());
        ASSERT_TRUE (out.tailRow.empty() || out.tailRow.size() == (size_t) OscShape::rowSize);

        for (const auto* values : { &out.cycleTimes, &out.table, &out.side, &out.tailRow })
            for (const auto x : *values)
                ASSERT_TRUE (std::isfinite (x));
    }
}

TEST (StoredFormFuzz, CurveNodes)
{
    Envelope pitch;
    pitch.kind = 0;

    // Twenty points with times from 0 to 0.95 and values falling from 2000 to 100. Both states of
    // lock and kf occur among them.
    for (int i = 0; i < 20; ++i)
    {
        EnvelopePoint p;
        p.t = 0.05f * (float) i;
        p.v = 2000.0f / (float) (i + 1);
        p.c = -0.3f;
        p.lock = i % 3 == 0;
        p.lp = 0.25f;
        p.kf = i == 7;
        pitch.points.push_back (p);
    }

    const auto text = pitch.toValueTree ("pitch").toXmlString();

    std::vector<juce::String> texts;
    for (int n = 0; n < text.length(); n += 13) texts.push_back (text.substring (0, n));
    for (const auto& t : textCorruptions (text, 300, 19)) texts.push_back (t);

    // 1e39 and 3.4028236e38 are finite as doubles but lie above the largest float, so they can
    // become infinite on narrowing, and 1e-50 is too small for a float.
    for (const auto* value : { "nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e-50", "0x10", "", "  5", "1e99999999999",
                               "-", "e", "1e", "--1", "3.4028236e38" })
    {
        texts.push_back (text.replace ("t=\"0.05\"", juce::String ("t=\"") + value + "\""));
        texts.push_back (text.replace ("v=\"2000.0\"", juce::String ("v=\"") + value + "\""));
        // The search text stops before the closing quote because more digits may follow. The added
        // x attribute takes them up: c="-0.3000001" with nan becomes c="nan" x="000001", which is
        // still well-formed.
        texts.push_back (text.replace ("c=\"-0.3", juce::String ("c=\"") + value + "\" x=\""));
    }

    texts.push_back (text.replace ("t=\"0.05\"", "t=\"" + juce::String::repeatedString ("9", 10000) + "\""));

    // Has two points, so the minimum of two checked below also holds when the decoder returns the
    // fallback.
    Envelope fallback;
    fallback.points.resize (2);
    fallback.points[1].t = 1.0f;

    for (const auto& t : texts)
    {
        const auto xml = juce::parseXML (withValidXmlNames (t));

        // Text that the XML parser rejects yields no node, so there is nothing for the curve
        // decoder to read.
        if (xml == nullptr)
            continue;

        // Built before the counter's scope opens, so the tree's own memory is not charged to the
        // curve decoder.
        const auto node = StateRestore::treeFromXml (*xml);
        Envelope out;
        {
            AllocationCounter::Scope scope;
            out = Envelope::fromValueTree (node, fallback);
            // 64 bytes for each child above a fixed 64 KB: a node with 20 children may use 66816
            // bytes.
            ASSERT_LE (scope.peakBytes(), 64 * kilobyte + 64 * (std::int64_t) node.getNumChildren()) << t.substring (0, 60);
        }

        ASSERT_GE (out.points.size(), 2u);

        for (size_t i = 0; i < out.points.size(); ++i)
        {
            const auto& p = out.points[i];
            ASSERT_TRUE (std::isfinite (p.t) && std::isfinite (p.v) && std::isfinite (p.c) && std::isfinite (p.lp));

            // Times must not decrease, but equal ones are allowed. Both values are known to be
            // finite here, the earlier one from the previous pass.
            if (i > 0)
                ASSERT_LE (out.points[i - 1].t, p.t);
        }
    }
}
