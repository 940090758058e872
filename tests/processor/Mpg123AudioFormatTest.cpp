#include "processor/Mpg123AudioFormat.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/ClickFileDoors.h"
#include "support/CraftedMp3Files.h"
#include "support/Mp3Files.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>
#include <optional>

namespace
{
    /** Silent MPEG-1 layer III frames at 44.1 kHz and 128 kbit/s: a header and zeros. */
    juce::MemoryBlock silentFrames (int count, bool stereo)
    {
        juce::MemoryBlock frames;
        const juce::uint8 header[] { 0xff, 0xfb, 0x90, (juce::uint8) (stereo ? 0x00 : 0xc0) };

        for (int frame = 0; frame < count; ++frame)
        {
            frames.append (header, sizeof (header));
            const juce::MemoryBlock body (417 - sizeof (header), true);
            frames.append (body.getData(), body.getSize());
        }

        return frames;
    }

    /** An ID3v2 tag of the given major version holding bodySize bytes of padding, and a footer
        when asked. */
    juce::MemoryBlock id3v2Tag (int version, int bodySize, bool withFooter)
    {
        return CraftedMp3Files::bytesOf ([=] (juce::OutputStream& out)
                                         { CraftedMp3Files::writeId3v2Tag (out, version, (juce::uint32) bodySize, withFooter); });
    }

    std::unique_ptr<juce::AudioFormatReader> readerFor (const void* data, size_t size)
    {
        Mpg123AudioFormat format;
        return std::unique_ptr<juce::AudioFormatReader> (
            format.createReaderFor (new juce::MemoryInputStream (data, size, true), true));
    }

    std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::MemoryBlock& block)
    {
        return readerFor (block.getData(), block.getSize());
    }

    /** What was read from a stream: bytes, and calls to read. Skips by position are not reads. */
    struct Reads
    {
        juce::int64 bytes = 0;
        int calls = 0;
    };

    /** A file's stream that counts what is read from it. */
    class CountingStream : public juce::InputStream
    {
    public:
        CountingStream (const juce::File& file, Reads& counts) : source (file), reads (counts) {}

        juce::int64 getTotalLength() override { return source.getTotalLength(); }
        bool isExhausted() override { return source.isExhausted(); }
        juce::int64 getPosition() override { return source.getPosition(); }
        bool setPosition (juce::int64 newPosition) override { return source.setPosition (newPosition); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto numRead = source.read (destBuffer, maxBytesToRead);
            reads.bytes += juce::jmax (0, numRead);
            ++reads.calls;
            return numRead;
        }

    private:
        juce::FileInputStream source;
        Reads& reads;
    };

    /** The reader for a file, and what was read of it to make it. */
    std::unique_ptr<juce::AudioFormatReader> readerCounting (const juce::File& file, Reads& reads,
                                                             Mpg123AudioFormat::Limits limits = {})
    {
        reads = {};
        Mpg123AudioFormat format (limits);
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new CountingStream (file, reads), true));
    }

    /** Every sample of the reader, which must be finite. */
    void expectFiniteSamples (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> audio ((int) reader.numChannels, (int) reader.lengthInSamples);
        ASSERT_TRUE (reader.read (&audio, 0, audio.getNumSamples(), 0, true, true));

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (ch, i)));
    }
}

TEST (Mpg123AudioFormat, DecodesMonoAndStereoStreamsUpToFourSeconds)
{
    struct Case { int frames; bool stereo; juce::int64 minLength, maxLength; };
    const Case cases[] {
        { 40, false, 30 * 1152, 40 * 1152 },
        { 40, true, 30 * 1152, 40 * 1152 },
        { 200, false, 176400, 176400 }, // 5.2 s cut at 4 s
    };

    for (const auto& c : cases)
    {
        const auto reader = readerFor (silentFrames (c.frames, c.stereo));
        ASSERT_NE (reader, nullptr) << c.frames;
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, c.stereo ? 2u : 1u);
        EXPECT_GE (reader->lengthInSamples, c.minLength) << c.frames;
        EXPECT_LE (reader->lengthInSamples, c.maxLength) << c.frames;
        EXPECT_TRUE (reader->usesFloatingPointData);

        // Reads beyond the end give zeros.
        juce::AudioBuffer<float> tail (2, 100);
        tail.clear();
        tail.setSample (0, 0, 1.0f);
        ASSERT_TRUE (reader->read (&tail, 0, 100, reader->lengthInSamples - 10, true, true));
        EXPECT_EQ (tail.getMagnitude (0, 100), 0.0f);
    }
}

TEST (Mpg123AudioFormat, RefusesWhatIsNoMpegAudioAndDeletesTheStreamOnlyWhenAsked)
{
    struct WatchedStream : juce::MemoryInputStream
    {
        WatchedStream (const char* text, bool& deleted)
            : juce::MemoryInputStream (text, std::strlen (text), false), flag (deleted) {}
        ~WatchedStream() override { flag = true; }
        bool& flag;
    };

    Mpg123AudioFormat format;

    for (const auto* text : { "", "this is not audio", "RIFF....WAVEfmt " })
    {
        bool deleted = false;
        WatchedStream kept (text, deleted);
        EXPECT_EQ (format.createReaderFor (&kept, false), nullptr) << text;
        EXPECT_FALSE (deleted);

        bool deletedToo = false;
        EXPECT_EQ (format.createReaderFor (new WatchedStream (text, deletedToo), true), nullptr) << text;
        EXPECT_TRUE (deletedToo);
    }

    EXPECT_TRUE (format.canHandleFile (juce::File ("/x/kick.MP3")));
    EXPECT_EQ (format.createWriterFor (nullptr, 44100.0, 1u, 16, {}, 0), nullptr);
}

TEST (Mpg123AudioFormat, CraftedMpeg2LayerThreeFrameWithIntensityStereoStaysInBounds)
{
    // An MPEG-2 layer III frame header (22.05 kHz, 48 kbit/s, joint stereo with intensity
    // stereo) and the start of its side information: 15 bytes that sent the framework's own
    // decoder one float past the 576 lines of a granule.
    const juce::uint8 frame[] { 0xff, 0xf3, 0x60, 0x54, 0x00, 0x00, 0xf3, 0x80,
                                0x00, 0xff, 0x00, 0x00, 0xfe, 0xf3, 0x41 };

    for (const int copies : { 1, 2, 50 })
    {
        juce::MemoryBlock stream;

        for (int i = 0; i < copies; ++i)
            stream.append (frame, sizeof (frame));

        if (const auto reader = readerFor (stream))
        {
            EXPECT_LE (reader->numChannels, 2u);
            expectFiniteSamples (*reader);
        }
    }
}

TEST (Mpg123AudioFormat, GivesUpOnALargeFileWithoutFramesAfterABoundedPartOfIt)
{
    const auto folder = makeScratchFolder ("Mpg123AudioFormat/no-frames");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };
    constexpr int megabytes = 64;

    struct Case
    {
        const char* label;
        std::function<void (juce::MemoryBlock&)> fill; // one megabyte after another
    };

    juce::Random random (1234);
    const Case cases[] {
        { "zeros", [] (juce::MemoryBlock& b) { b.fillWith (0); } },
        { "0xff bytes", [] (juce::MemoryBlock& b) { b.fillWith (0xff); } },
        { "random bytes", [&random] (juce::MemoryBlock& b) { random.fillBitsRandomly (b.getData(), b.getSize()); } },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("kick.mp3");
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            juce::MemoryBlock block (1 << 20);

            for (int i = 0; i < megabytes; ++i)
            {
                c.fill (block);
                ASSERT_TRUE (out.write (block.getData(), block.getSize()));
            }
        }

        Reads reads;
        EXPECT_EQ (readerCounting (file, reads), nullptr) << c.label;

        // The bound and at most one more block of input.
        EXPECT_LE (reads.bytes, (juce::int64) Mpg123AudioFormat::maxBytesBeforeAudio + 65536) << c.label;
        file.deleteFile();
    }
}

TEST (Mpg123AudioFormat, SkipsALargeId3v2TagAndReadsNoFurtherThanTheCapNeeds)
{
    const auto folder = makeScratchFolder ("Mpg123AudioFormat/real");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };

    // An ID3v2.4 tag with a 6 MB picture frame, its sizes in 7-bit bytes, before 40 frames.
    const int pictureSize = 6 << 20;
    const int tagSize = 10 + pictureSize; // without the tag's own header
    juce::MemoryOutputStream tagged;
    const auto writeSyncSafe = [&tagged] (int size)
    {
        for (const int shift : { 21, 14, 7, 0 })
            tagged.writeByte ((char) ((size >> shift) & 0x7f));
    };

    tagged.write ("ID3\x04\x00\x00", 6);
    writeSyncSafe (tagSize);
    tagged.write ("APIC", 4);
    writeSyncSafe (pictureSize);
    tagged.write ("\x00\x00", 2);
    juce::MemoryBlock picture ((size_t) pictureSize);
    juce::Random (99).fillBitsRandomly (picture.getData(), picture.getSize());
    tagged << picture;
    tagged << silentFrames (40, true);

    const auto taggedFile = folder.getChildFile ("tagged.mp3");
    ASSERT_TRUE (taggedFile.replaceWithData (tagged.getData(), tagged.getDataSize()));

    Reads reads;
    const auto reader = readerCounting (taggedFile, reads);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_GE (reader->lengthInSamples, 30 * 1152);
    expectFiniteSamples (*reader);
    EXPECT_LT (reads.bytes, tagSize) << "the tag is skipped, not read";

    // A minute of frames: read up to the 4 s cap and at most one more block of input.
    const auto longFile = folder.getChildFile ("long.mp3");
    const auto minute = silentFrames (2300, false);
    ASSERT_TRUE (longFile.replaceWithData (minute.getData(), minute.getSize()));

    const auto capped = readerCounting (longFile, reads);
    ASSERT_NE (capped, nullptr);
    EXPECT_EQ (capped->lengthInSamples, 176400);
    const auto framesForCap = (176400 + 1151) / 1152;
    EXPECT_LE (reads.bytes, (framesForCap + 1) * 417 + 16384);
}

TEST (Mpg123AudioFormat, GivesUpOnALargeFileOfChainedId3v2TagsAfterABoundedPartOfItReadInBlocks)
{
    const auto folder = makeScratchFolder ("Mpg123AudioFormat/chained-tags");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };
    constexpr juce::int64 fileSize = 32 << 20;

    struct Case { const char* label; juce::MemoryBlock tag; };
    const Case cases[] {
        { "empty headers", id3v2Tag (3, 0, false) },
        { "small tags with footers", id3v2Tag (4, 20, true) },
        { "tags larger than a block", id3v2Tag (3, 20000, false) },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("kick.mp3");
        {
            juce::MemoryBlock chunk;

            while (chunk.getSize() < (1 << 20))
                chunk.append (c.tag.getData(), c.tag.getSize());

            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());

            while (out.getPosition() < fileSize)
                ASSERT_TRUE (out.write (chunk.getData(), chunk.getSize()));
        }

        Reads reads;
        EXPECT_EQ (readerCounting (file, reads), nullptr) << c.label;

        // The bound and at most one more block of input, read a block at a time: the
        // tags count as they are read.
        EXPECT_LE (reads.bytes, (juce::int64) Mpg123AudioFormat::maxBytesBeforeAudio + 65536) << c.label;
        EXPECT_LE (reads.calls, 64) << c.label;
        file.deleteFile();
    }
}

TEST (Mpg123AudioFormat, ReadsTheAudioBehindChainedId3v2Tags)
{
    const auto folder = makeScratchFolder ("Mpg123AudioFormat/tags-then-audio");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };

    struct Case { const char* label; std::vector<juce::MemoryBlock> tags; int repeats; };
    const Case cases[] {
        { "two small tags", { id3v2Tag (3, 1000, false), id3v2Tag (4, 200, true) }, 1 },
        { "a small tag and a 3 MB one", { id3v2Tag (3, 500, false), id3v2Tag (4, 3 << 20, false) }, 1 },
        { "tags across block edges", { id3v2Tag (3, 20, false) }, 600 },
    };

    for (const auto& c : cases)
    {
        juce::MemoryBlock stream;

        for (int i = 0; i < c.repeats; ++i)
            for (const auto& tag : c.tags)
                stream.append (tag.getData(), tag.getSize());

        const auto tagsSize = (juce::int64) stream.getSize();
        const auto frames = silentFrames (40, true);
        stream.append (frames.getData(), frames.getSize());

        const auto file = folder.getChildFile ("kick.mp3");
        ASSERT_TRUE (file.replaceWithData (stream.getData(), stream.getSize()));

        Reads reads;
        const auto reader = readerCounting (file, reads);
        ASSERT_NE (reader, nullptr) << c.label;
        EXPECT_EQ (reader->numChannels, 2u) << c.label;
        EXPECT_GE (reader->lengthInSamples, 30 * 1152) << c.label;
        expectFiniteSamples (*reader);

        if (tagsSize > (1 << 20))
            EXPECT_LT (reads.bytes, tagsSize) << c.label << ": the large tag is skipped, not read";
    }
}

namespace
{
    /** Every sample the reader gives for the bytes, or nothing when it refuses them. */
    struct Decoded
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
    };

    std::optional<Decoded> decode (const juce::MemoryBlock& bytes)
    {
        const auto reader = readerFor (bytes);

        if (reader == nullptr)
            return std::nullopt;

        Decoded decoded;
        decoded.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        decoded.rate = reader->sampleRate;

        if (! reader->read (&decoded.audio, 0, decoded.audio.getNumSamples(), 0, true, true))
            return std::nullopt;

        return decoded;
    }

    juce::String hex (std::uint64_t value)
    {
        return juce::String::toHexString ((juce::int64) value).paddedLeft ('0', 16);
    }

    /** Expects the same channels and bit-identical samples. */
    void expectSameAudio (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        EXPECT_EQ (actual.getNumChannels(), expected.getNumChannels());
        EXPECT_EQ (actual.getNumSamples(), expected.getNumSamples());
        EXPECT_EQ (hex (Mp3Files::sampleHash (actual)), hex (Mp3Files::sampleHash (expected)));
    }
}

TEST (Mpg123AudioFormat, IntactFilesReadExactlyAsTheyAlwaysHave)
{
    for (const auto& file : Mp3Files::intact())
    {
        SCOPED_TRACE (file.name);
        const auto decoded = decode (Mp3Files::fromBase64 (file.base64));
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (decoded->audio.getNumSamples(), file.frames);
        EXPECT_EQ (decoded->audio.getNumChannels(), file.channels);
        EXPECT_EQ (decoded->rate, file.rate);
        EXPECT_EQ (hex (Mp3Files::sampleHash (decoded->audio)), hex (file.hash));
    }

    // A stream after some junk reads as the stream alone.
    const auto kick = Mp3Files::monoKick44100();
    const auto alone = decode (kick);
    ASSERT_TRUE (alone.has_value());

    juce::MemoryBlock text;
    text.append ("<html><body>404 Not Found</body></html>\n", 40);
    juce::MemoryBlock noise (3000);
    juce::Random (5).fillBitsRandomly (noise.getData(), noise.getSize());

    for (auto* junk : { &text, &noise })
    {
        const auto decoded = decode (Mp3Files::joined (*junk, kick));
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (decoded->rate, alone->rate);
        expectSameAudio (decoded->audio, alone->audio);
    }
}

// A PCM WAV file named .mp3 holds no MPEG audio, but its samples can look like MPEG frames to
// libmpg123: a 16-bit kick's quiet tail of dither does (ff ff 00 00 is a free-format layer I
// header), and the mpg123 program plays such a file as a few hundred frames of garbage when they
// come within 64 KiB. The reader refuses every WAV file that libsndfile reads, wherever the
// look-alike frames lie.
TEST (Mpg123AudioFormat, PcmWavFilesNamedMp3AreRefusedWhereverTheirSamplesLookLikeFrames)
{
    struct Row { const char* label; juce::MemoryBlock bytes; };
    const Row rows[] {
        { "dither after 4000 bytes of silence", Mp3Files::ditherAfterSilence (4000) },
        { "dither after 64 KiB of silence", Mp3Files::ditherAfterSilence (70000) },
        { "dither after six lone free-format headers", Mp3Files::ditherAfterLoneFreeFormatHeaders() },
    };

    for (const auto& row : rows)
    {
        EXPECT_TRUE (readerFor (row.bytes) == nullptr) << row.label;

        // Behind the WAV header alone, the samples are what libmpg123 takes for a stream.
        const auto samples = row.bytes.getSize() > 44 ? juce::MemoryBlock (static_cast<const char*> (row.bytes.getData()) + 44, row.bytes.getSize() - 44)
                                                      : juce::MemoryBlock();
        if (std::string_view (row.label).find ("4000 bytes") != std::string_view::npos)
            EXPECT_TRUE (readerFor (samples) != nullptr) << row.label << ", without its WAV header";
    }
}

TEST (Mpg123AudioFormat, AStreamThatChangesFormatKeepsEveryFrameBeforeTheChangeAndStopsThere)
{
    struct Row { const char* label; juce::MemoryBlock first, second; int channels; };
    const Row rows[] {
        { "mono, then stereo", Mp3Files::monoKick44100(), Mp3Files::stereoTail44100(), 1 },
        { "44.1 kHz, then 48 kHz", Mp3Files::stereoKick44100(), Mp3Files::stereoTail48000(), 2 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        const auto first = decode (row.first);
        const auto both = decode (Mp3Files::joined (row.first, row.second));
        ASSERT_TRUE (first.has_value());
        ASSERT_TRUE (both.has_value());
        EXPECT_EQ (first->audio.getNumSamples(), 6615);
        EXPECT_EQ (first->audio.getNumChannels(), row.channels);
        EXPECT_EQ (both->rate, 44100.0);
        expectSameAudio (both->audio, first->audio);
    }
}

// The same files as clicks, as kicks to import under every choice and as the click a restored
// project names.
TEST (Mpg123AudioFormat, PcmWavFilesAndStreamsThatChangeFormatThroughEveryDoor)
{
    const auto folder = makeScratchFolder ("Mpg123AudioFormat/doors");

    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        std::optional<Decoded> expected; // nothing: refused
    };

    const Row rows[] {
        { "pcm after little silence.mp3", Mp3Files::ditherAfterSilence (4000), std::nullopt },
        { "pcm after silence.mp3", Mp3Files::ditherAfterSilence (70000), std::nullopt },
        { "pcm after lone headers.mp3", Mp3Files::ditherAfterLoneFreeFormatHeaders(), std::nullopt },
        { "mono then stereo.mp3", Mp3Files::joined (Mp3Files::monoKick44100(), Mp3Files::stereoTail44100()),
          decode (Mp3Files::monoKick44100()) },
        { "44100 then 48000.mp3", Mp3Files::joined (Mp3Files::stereoKick44100(), Mp3Files::stereoTail48000()),
          decode (Mp3Files::stereoKick44100()) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile (row.name);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        const auto name = file.getFileNameWithoutExtension();

        // A processor of its own per file: one left behind by a read that never returns stays
        // with that read.
        auto p = std::make_shared<PelloryProcessor>();
        p->prepareToPlay (44100.0, 512);
        ASSERT_TRUE (p->loadFactoryClick ("Click 2"));
        const auto click = p->activeClick.load();
        const auto stateBefore = p->parameters.state.createCopy();

        const auto loaded = loadClickWithinTheDeadline (p, file);
        ASSERT_TRUE (loaded.has_value()) << "still loading after the deadline";
        EXPECT_EQ (*loaded, row.expected.has_value());

        if (row.expected.has_value())
        {
            expectSameAudio (p->activeClick.load()->buffer, row.expected->audio);
            EXPECT_EQ (p->activeClick.load()->sampleRate, row.expected->rate);
            EXPECT_EQ (p->clickName, name);
        }
        else
        {
            EXPECT_TRUE (p->activeClick.load() == click);
            EXPECT_TRUE (p->parameters.state.isEquivalentTo (stateBefore));
        }

        for (int choice = 0; choice <= 2; ++choice)
        {
            SCOPED_TRACE ("choice " + juce::String (choice));
            const auto source = p->sourceSample.load();
            const auto stateBeforeImport = p->parameters.state.createCopy();
            const auto said = DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds,
                                                               [p, file, choice] { return p->importWithChoice (file, choice); });
            ASSERT_TRUE (said.has_value()) << "still importing after the deadline";

            if (row.expected.has_value())
            {
                EXPECT_EQ (*said, "");
                ASSERT_NE (p->sourceSample.load(), nullptr);
                expectSameAudio (p->sourceSample.load()->buffer, row.expected->audio);
                EXPECT_EQ (p->sourceSample.load()->sampleRate, row.expected->rate);
            }
            else
            {
                EXPECT_EQ (*said, "Cannot read this file");
                EXPECT_TRUE (p->sourceSample.load() == source);
                EXPECT_TRUE (p->parameters.state.isEquivalentTo (stateBeforeImport));
            }
        }

        ASSERT_TRUE (p->loadFactoryClick ("Click 2"));
        const auto restored = restoreProjectNamingWithinTheDeadline (p, file);
        ASSERT_TRUE (restored.has_value()) << "still restoring after the deadline";

        if (row.expected.has_value())
        {
            EXPECT_EQ (*restored, name);
            expectSameAudio (p->activeClick.load()->buffer, row.expected->audio);
        }
        else
        {
            EXPECT_EQ (*restored, "Built-in click");
            EXPECT_TRUE (p->activeClick.load() == p->builtinClick);
        }
    }
}

namespace
{
    /** Every sample of a reader, as Decoded. */
    Decoded samplesOf (juce::AudioFormatReader& reader)
    {
        Decoded decoded;
        decoded.audio.setSize ((int) reader.numChannels, (int) reader.lengthInSamples);
        decoded.rate = reader.sampleRate;
        EXPECT_TRUE (reader.read (&decoded.audio, 0, decoded.audio.getNumSamples(), 0, true, true));
        return decoded;
    }

    /** A tag or run of tags between frames, small enough for a test. */
    struct TagRow
    {
        const char* label;
        std::function<void (juce::OutputStream&)> write;
    };

    /** An ID3v2 tag of nothing: what a stream with a tag between its frames reads as, whatever
        the tag (libmpg123 starts its next frame afresh after any). */
    void writeEmptyTag (juce::OutputStream& out)
    {
        CraftedMp3Files::writeId3v2Tag (out, 4, 0);
    }

    std::vector<TagRow> tagsOfAMegabyte()
    {
        using namespace CraftedMp3Files;
        return {
            { "an APE tag", [] (juce::OutputStream& o) { writeApeTag (o, 1 << 20); } },
            { "an ID3v2 tag of major version 5", [] (juce::OutputStream& o) { writeId3v2Tag (o, 5, 1 << 20); } },
            { "an ID3v2.4 tag of padding", [] (juce::OutputStream& o) { writeId3v2Tag (o, 4, 1 << 20); } },
            { "an ID3v2.3 tag of 50,000 TXXX frames", [] (juce::OutputStream& o) { writeTxxxTag (o, 50000); } },
            { "100,000 empty ID3v2 tags", [] (juce::OutputStream& o) { writeEmptyId3v2Tags (o, 100000); } },
        };
    }
}

// A tag inside the stream is skipped by its size and never held: an APE tag or an ID3v2 tag that
// libmpg123 does not parse was read into its buffer chain 1 KiB at a time, walking the chain
// from its start each time (quadratic) and holding it all, an ID3v2 tag that it parsed was held
// twice over, and each of its text frames compared with every one before it. The stream reads as
// with a tag of nothing there, sample for sample, holding no more than that does beside the copy
// of its bytes that the test's stream keeps.
TEST (Mpg123AudioFormat, TagsInsideTheStreamAreSkippedWithoutBeingHeld)
{
    const auto kick = Mp3Files::stereoKick44100();

    const auto peakOfRead = [] (const juce::MemoryBlock& bytes)
    {
        AllocationCounter::resetPeak();
        const auto before = AllocationCounter::liveBytes();
        const auto decoded = decode (bytes);
        return std::pair { decoded, AllocationCounter::peakLiveBytes() - before - (juce::int64) bytes.getSize() };
    };

    const auto [expected, expectedPeak] = peakOfRead (CraftedMp3Files::between (kick, writeEmptyTag, kick));
    ASSERT_TRUE (expected.has_value());

    for (const auto& row : tagsOfAMegabyte())
    {
        SCOPED_TRACE (row.label);
        const auto [decoded, peak] = peakOfRead (CraftedMp3Files::between (kick, row.write, kick));
        ASSERT_TRUE (decoded.has_value());
        EXPECT_EQ (decoded->rate, expected->rate);
        expectSameAudio (decoded->audio, expected->audio);
        EXPECT_LT (peak, expectedPeak + 64 * 1024) << "of a tag of a megabyte";
    }
}

// Tags inside the stream, empty ones too, count toward the input a read may take in: once it has
// taken in its limit (set low here), the input ends, keeping the frames before.
TEST (Mpg123AudioFormat, TagsInsideTheStreamEndTheInputAtTheLimitOfBytesRead)
{
    const auto folder = makeScratchFolder ("Mpg123AudioFormat/bytes-read");
    const juce::ScopeGuard removeFolder { [folder] { folder.deleteRecursively(); } };
    const auto kick = Mp3Files::stereoKick44100();
    const auto first = decode (kick);
    ASSERT_TRUE (first.has_value());

    const Mpg123AudioFormat::Limits limits { .bytesRead = 256 * 1024 };
    const auto file = folder.getChildFile ("kick.mp3");

    for (const auto& row : tagsOfAMegabyte())
    {
        SCOPED_TRACE (row.label);
        const auto bytes = CraftedMp3Files::between (kick, row.write, kick);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        Reads reads;
        const auto reader = readerCounting (file, reads, limits);
        ASSERT_NE (reader, nullptr);
        expectSameAudio (samplesOf (*reader).audio, first->audio);
        EXPECT_LE (reads.bytes, (juce::int64) limits.bytesRead + 4) << "the limit, and the four bytes of a container's id";
    }

    // Under the limit, the same stream reads whole.
    const auto small = CraftedMp3Files::between (kick, [] (juce::OutputStream& o) { CraftedMp3Files::writeApeTag (o, 100000); }, kick);
    ASSERT_TRUE (file.replaceWithData (small.getData(), small.getSize()));
    Reads reads;
    const auto reader = readerCounting (file, reads, limits);
    ASSERT_NE (reader, nullptr);
    expectSameAudio (samplesOf (*reader).audio, decode (CraftedMp3Files::between (kick, writeEmptyTag, kick))->audio);
}

// Cover art as tag writers store it, an APIC frame of megabytes, in front of a LAME file (which the
// reader skips by its size) and between two of them (which libmpg123 skips): each reads sample for
// sample as the file alone, or as the two with a tag of nothing between them.
TEST (Mpg123AudioFormat, FilesWithCoverArtReadWholeAsWithout)
{
    const auto art = [] (juce::OutputStream& o) { CraftedMp3Files::writeCoverArtTag (o, 3 << 20); };

    for (const auto& file : Mp3Files::intact())
    {
        if (juce::String (file.name).contains ("riff"))
            continue;

        SCOPED_TRACE (file.name);
        const auto bytes = Mp3Files::fromBase64 (file.base64);
        const auto tagged = decode (CraftedMp3Files::between ({}, art, bytes));
        ASSERT_TRUE (tagged.has_value());
        EXPECT_EQ (tagged->audio.getNumSamples(), file.frames);
        EXPECT_EQ (hex (Mp3Files::sampleHash (tagged->audio)), hex (file.hash));

        const auto twice = decode (CraftedMp3Files::between (bytes, art, bytes));
        const auto expected = decode (CraftedMp3Files::between (bytes, writeEmptyTag, bytes));
        ASSERT_TRUE (twice.has_value() && expected.has_value());
        expectSameAudio (twice->audio, expected->audio);
    }
}
