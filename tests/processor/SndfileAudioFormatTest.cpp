/*
 * Checks that SndfileAudioFormat turns WAV and AIFF streams into JUCE readers with the right
 * samples, and refuses other input. Audio is built in memory, wrapped in a container, opened
 * through the format, and compared either with its source samples or with what libsndfile gives
 * for the same file opened by path. For the second comparison outcomeOf and outcomeByPath render
 * both sides as text in one layout, so that shape, rate and samples are matched by a single string
 * compare. Streams that end early, hide their length or record their use stand in for awkward
 * sources.
 */
#include "processor/SndfileAudioFormat.h"
#include "support/ListChunkFiles.h"
#include "support/RecordedAudioFiles.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstring>
#include <utility>
#include <vector>

namespace
{
    // The stream copies the bytes, so the reader may outlive the block passed in. The format is a
    // local that is gone when this returns, so the reader has to work without it.
    std::unique_ptr<juce::AudioFormatReader> readerFor (const juce::MemoryBlock& bytes)
    {
        SndfileAudioFormat format;
        return std::unique_ptr<juce::AudioFormatReader> (
            format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
    }

    /** A stereo 16-bit WAV file of the audio, with its true sizes. */
    juce::MemoryBlock wavOf (const juce::AudioBuffer<float>& audio)
    {
        return RecordedAudioFiles::Wav {}.bytes (audio);
    }

}

TEST (SndfileAudioFormat, ReadsAnyRangeOfFramesAsFloatsIntoTheChannelsAsked)
{
    const auto audio = TestAudioFiles::tones (2, 5000, 44100.0);
    const auto reader = readerFor (wavOf (audio));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->lengthInSamples, 5000);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_TRUE (reader->usesFloatingPointData);

    // Ranges out of order, across the reader's blocks, and past the end (silence there).
    struct Range { int start, count; };

    // The third range covers frames 4900 to 5199: its first 100 are compared with the audio and
    // the other 200 with zero. The first range stops exactly at the last frame, 4999.
    for (const auto range : { Range { 4000, 1000 }, Range { 0, 4500 }, Range { 4900, 300 }, Range { 17, 1 } })
    {
        juce::AudioBuffer<float> buffer (2, range.count);
        buffer.clear();
        ASSERT_TRUE (reader->read (&buffer, 0, range.count, range.start, true, true));

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < range.count; ++i)
            {
                const auto index = range.start + i;
                const auto expected = index < 5000 ? audio.getSample (ch, index) : 0.0f;
                // The file holds 16-bit samples, so a value may come back up to a rounding step
                // away from the float it was made from.
                ASSERT_NEAR (buffer.getSample (ch, i), expected, 1.0 / 32767.0) << ch << " " << index;
            }
        }
    }

    // The right channel alone, into a one-channel buffer.
    juce::AudioBuffer<float> right (1, 100);
    // With the left flag off and the right one on, JUCE puts the reader's second channel into the
    // buffer's first. Sample 50 of the buffer is then frame 2000 + 50 of the file.
    ASSERT_TRUE (reader->read (&right, 0, 100, 2000, false, true));
    EXPECT_NEAR (right.getSample (0, 50), audio.getSample (1, 2050), 1.0 / 32767.0);
}

TEST (SndfileAudioFormat, AStreamEndingBeforeItsLengthGivesTheFramesThatCameAndShortensTheReader)
{
    const auto audio = TestAudioFiles::tones (2, 10000, 44100.0);
    const auto bytes = wavOf (audio);

    SndfileAudioFormat format;
    // The stream gives out after 24046 bytes: 44 of header, 6000 stereo frames of 4 bytes each,
    // and 2 bytes that are half a frame. The header still promises 10000 frames, which is what the
    // reader reports until a read meets the end.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new RecordedAudioFiles::EndingEarlyStream (bytes, 44 + 4 * 6000 + 2), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 10000);

    juce::AudioBuffer<float> buffer (2, 10000);
    // The read succeeds although the data runs out, and the length drops to the 6000 whole frames.
    // The buffer was not cleared beforehand, so the zeros expected from frame 6000 on have to come
    // from the reader.
    ASSERT_TRUE (reader->read (&buffer, 0, 10000, 0, true, true));
    EXPECT_EQ (reader->lengthInSamples, 6000);
    EXPECT_NEAR (buffer.getSample (0, 5999), audio.getSample (0, 5999), 1.0 / 32767.0);
    EXPECT_EQ (buffer.getMagnitude (6000, 4000), 0.0f);
}

TEST (SndfileAudioFormat, RefusesWhatIsNoWavOrAiffAndDeletesTheStreamOnlyWhenAsked)
{
    struct WatchedStream : juce::MemoryInputStream
    {
        // The block is not copied and the flag is held by reference, so both must outlive the
        // stream.
        WatchedStream (const juce::MemoryBlock& bytes, bool& deleted)
            : juce::MemoryInputStream (bytes, false), flag (deleted) {}
        ~WatchedStream() override { flag = true; }
        bool& flag;
    };

    // A Sun/NeXT file, which libsndfile reads too, and a FLAC file: neither is taken behind a
    // WAV or AIFF name.
    juce::MemoryOutputStream au;
    // Six words of four bytes make up the 24-byte header whose length the second word states. The
    // third word announces the 200 data bytes that follow.
    au.write (".snd", 4);
    au.writeIntBigEndian (24);
    au.writeIntBigEndian (200);
    au.writeIntBigEndian (3); // 16-bit linear
    au.writeIntBigEndian (8000);
    au.writeIntBigEndian (1);
    au.writeRepeatedByte (1, 200);

    juce::MemoryBlock flac;
    {
        // The inner scope ends the writer, and its output stream with it, before `flac` is used:
        // the encoder finishes the file and the memory stream trims the block to size when they
        // are destroyed.
        const auto audio = TestAudioFiles::tones (1, 1000, 44100.0);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::FlacAudioFormat().createWriterFor (
            new juce::MemoryOutputStream (flac, false), 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    const juce::MemoryBlock text ("this is not audio", 17);
    SndfileAudioFormat format;

    for (const auto& bytes : { juce::MemoryBlock(), text, au.getMemoryBlock(), flac })
    {
        bool deleted = false;
        WatchedStream kept (bytes, deleted);
        // `kept` lives on the stack, so the format must leave it alone when told not to delete it.
        // The flag is looked at inside the round, because the stream's own destructor sets it when
        // the round ends.
        EXPECT_EQ (format.createReaderFor (&kept, false), nullptr) << bytes.getSize();
        EXPECT_FALSE (deleted);

        bool deletedToo = false;
        EXPECT_EQ (format.createReaderFor (new WatchedStream (bytes, deletedToo), true), nullptr) << bytes.getSize();
        EXPECT_TRUE (deletedToo);
    }

    // The test puts no files at these paths, so the answer has to come from the name, with the
    // extension in either case.
    for (const auto* name : { "/x/kick.wav", "/x/kick.WAV", "/x/kick.aif", "/x/kick.aiff" })
        EXPECT_TRUE (format.canHandleFile (juce::File (name))) << name;

    EXPECT_FALSE (format.canHandleFile (juce::File ("/x/kick.flac")));
    EXPECT_EQ (format.createWriterFor (nullptr, 44100.0, 1u, 16, {}, 0), nullptr);
}

namespace
{
    /** An ID3v2 tag of that version, whose size field counts `bytes` after its ten-byte header. */
    juce::MemoryBlock id3Tag (int version, int bytes)
    {
        juce::MemoryOutputStream out;
        out.write ("ID3", 3);
        out.writeByte ((char) version);
        out.writeByte (0);
        out.writeByte (0);

        // The size is stored as four groups of seven bits, highest first, with the top bit of each
        // byte clear. 200 becomes 0, 0, 1, 72, because 1 * 128 + 72 = 200.
        for (const auto shift : { 21, 14, 7, 0 })
            out.writeByte ((char) ((bytes >> shift) & 0x7f));

        // At most 300 body bytes are written, whatever the size field claims. The sizes used in
        // these tests are below that, so their tags are whole.
        out.writeRepeatedByte (0, (size_t) juce::jmax (0, juce::jmin (bytes, 300)));
        return out.getMemoryBlock();
    }

    juce::MemoryBlock joined (std::initializer_list<juce::MemoryBlock> parts)
    {
        juce::MemoryBlock bytes;

        for (const auto& part : parts)
            bytes.append (part.getData(), part.getSize());

        return bytes;
    }

    /** What a reader makes of the file: refused, or its shape and its samples as text. */
    juce::String outcomeOf (juce::AudioFormatReader* reader)
    {
        if (reader == nullptr)
            return "refused";

        // The buffer takes the length the reader promises before the read, so the text of a file
        // cut short still shows that length, as outcomeByPath does with `info.frames`.
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        juce::String text;
        text << audio.getNumChannels() << " x " << audio.getNumSamples() << " at " << reader->sampleRate << ":";

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                text << " " << audio.getSample (ch, i);

        return text;
    }

    /** The same, through libsndfile opening the file by path. */
    juce::String outcomeByPath (const juce::File& file)
    {
        SF_INFO info {};
        auto* opened = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

        if (opened == nullptr)
            return "refused";

        // libsndfile hands back interleaved frames, with frame i of channel ch at i * channels +
        // ch. The loops below go channel by channel, the order in which outcomeOf writes.
        std::vector<float> frames ((size_t) (info.frames * info.channels));
        const auto got = (int) sf_readf_float (opened, frames.data(), info.frames);
        sf_close (opened);

        juce::String text;
        // The rate is an int here and a double in the JUCE reader; without the cast the two texts
        // could differ in how they print the same number.
        text << info.channels << " x " << info.frames << " at " << (double) info.samplerate << ":";

        // Frames that were announced but not delivered are written as zero, matching the silence a
        // reader gives there.
        for (int ch = 0; ch < info.channels; ++ch)
            for (int i = 0; i < (int) info.frames; ++i)
                text << " " << (i < got ? frames[(size_t) (i * info.channels + ch)] : 0.0f);

        return text;
    }
}

TEST (SndfileAudioFormat, ReadsWhatFollowsID3v2TagsAsLibsndfileReadsTheFileByPath)
{
    const auto audio = TestAudioFiles::tones (2, 300, 44100.0);
    const auto wav = wavOf (audio);
    const auto aiff = RecordedAudioFiles::Aiff {}.bytes (audio);

    // The RIFF size: true, smaller than what follows (a tag or junk after the audio), or larger
    // than the file.
    const auto withRiffSize = [&wav] (juce::uint32 size)
    {
        // The RIFF size sits in bytes 4 to 7, little-endian. It is changed in a copy, so the other
        // rows still start from a true WAV.
        auto bytes = wav;
        const auto little = juce::ByteOrder::swapIfBigEndian (size);
        bytes.copyFrom (&little, 4, 4);
        return bytes;
    };

    // Just the first four letters change. The numbers after them stay little-endian, also in the
    // RIFX case, and no chunk is added for RF64.
    auto rf64 = wav;
    rf64.copyFrom ("RF64", 0, 4);
    auto rifx = wav;
    rifx.copyFrom ("RIFX", 0, 4);

    // `reads` pins the outcome itself, because the comparison with libsndfile would also hold if
    // both sides refused everything.
    struct Row { const char* name; juce::MemoryBlock bytes; bool reads; };
    // A tag takes ten bytes plus its size. In "a tag reaching the end" that is 30 bytes with 10
    // left over, too few for a twelve-byte RIFF header. The RIFF size of 600 ends inside the
    // audio, which holds 300 * 4 = 1200 bytes.
    const Row rows[] {
        { "WAV behind a tag",                          joined ({ id3Tag (3, 200), wav }), true },
        { "WAV behind two tags",                       joined ({ id3Tag (4, 20), id3Tag (2, 2), wav }), true },
        { "WAV with bytes after its RIFF size",        joined ({ id3Tag (3, 64), wav, juce::MemoryBlock (500, true) }), true },
        { "WAV whose RIFF size passes the end",        joined ({ id3Tag (3, 64), withRiffSize (0x7ffff000u) }), true },
        { "WAV whose RIFF size is near 4 GiB",         joined ({ id3Tag (3, 64), withRiffSize (0xfffffffcu) }), false },
        { "WAV whose RIFF size is small",              joined ({ id3Tag (3, 64), withRiffSize (600) }), true },
        { "AIFF behind a tag",                         joined ({ id3Tag (3, 100), aiff }), true },
        { "RF64 behind a tag",                         joined ({ id3Tag (3, 100), rf64 }), false },
        { "RIFX bytes behind a tag",                   joined ({ id3Tag (3, 100), rifx }), false },
        { "a tag reaching the end",                    joined ({ id3Tag (3, 20), juce::MemoryBlock (10, true) }), false },
        { "a tag of a later version",                  joined ({ id3Tag (5, 20), wav }), false },
        { "a tag and nothing after",                   id3Tag (3, 100), false },
        { "a tag of ten bytes",                        joined ({ id3Tag (3, 0), wav }), false },
    };

    // createTempFile only picks an unused name, so the folder still has to be created.
    const auto folder = juce::File::createTempFile ("tolvane-id3");
    ASSERT_TRUE (folder.createDirectory());

    for (const auto& row : rows)
    {
        const auto file = folder.getChildFile (juce::String (row.name) + ".wav");
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));

        SndfileAudioFormat format;
        // The released file stream belongs to the format from here on, and to the reader if there
        // is one. It is closed at the end of the round, before the folder is deleted.
        const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));
        const auto ours = outcomeOf (reader.get());

        EXPECT_EQ (ours, outcomeByPath (file)) << row.name;
        EXPECT_EQ (ours != "refused", row.reads) << row.name << ": " << ours.substring (0, 40);
    }

    folder.deleteRecursively();
}

// Each tag in front costs a step over the stream, so a file of millions of tiny tags took a
// read each for as long as it went on: the tags stepped over are bounded by count and by bytes.
TEST (SndfileAudioFormat, StepsOverNoMoreID3v2TagsInFrontThanItsBounds)
{
    const auto wav = wavOf (TestAudioFiles::tones (1, 200, 44100.0));
    const auto tags = [] (int count, int bytes)
    {
        juce::MemoryBlock all;

        // bytes + 10 is the whole length of a tag only while `bytes` is at most 300, where id3Tag
        // stops writing; a larger value would read past its block.
        for (int i = 0; i < count; ++i)
            all.append (id3Tag (3, bytes).getData(), (size_t) bytes + 10);

        return all;
    };

    const auto read = [] (SndfileAudioFormat& format, const juce::MemoryBlock& bytes)
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
        return outcomeOf (reader.get());
    };

    // `smallBytes` keeps the usual bound on the count but allows 60 bytes of tags, so that three
    // small tags are enough to reach the byte bound.
    SndfileAudioFormat plain, smallBytes (SndfileAudioFormat::maxTagsBeforeContainer, 60);
    const auto expected = read (plain, wav);
    ASSERT_NE (expected, "refused");

    const auto most = SndfileAudioFormat::maxTagsBeforeContainer;
    EXPECT_EQ (read (plain, joined ({ tags (most, 2), wav })), expected);
    EXPECT_EQ (read (plain, joined ({ tags (most + 1, 2), wav })), "refused");
    // Headers count towards the bytes: three tags of 10 + 10 make 60 and pass, while two of those
    // and one of 10 + 11 make 61 and fail. Counting the bodies alone would give 31 and let the
    // second file through.
    EXPECT_EQ (read (smallBytes, joined ({ tags (3, 10), wav })), expected);
    EXPECT_EQ (read (smallBytes, joined ({ tags (2, 10), tags (1, 11), wav })), "refused");
    EXPECT_EQ (read (smallBytes, joined ({ tags (1, 100), wav })), "refused");
}

TEST (SndfileAudioFormat, HandsLibsndfileNothingButWavAndAiffAndNoStreamOfUnknownLength)
{
    /** A stream that notes how far into it anything has read. */
    struct WatchedStream : juce::MemoryInputStream
    {
        WatchedStream (const juce::MemoryBlock& bytes, bool lengthKnown)
            : juce::MemoryInputStream (bytes, true), known (lengthKnown) {}

        // -1 is how a JUCE stream says that its length is not known.
        juce::int64 getTotalLength() override { return known ? juce::MemoryInputStream::getTotalLength() : -1; }

        int read (void* destination, int howMany) override
        {
            const auto got = juce::MemoryInputStream::read (destination, howMany);
            // The highest position after a read is kept, so going back to the start does not hide
            // how far an earlier read went. A seek alone does not raise it.
            furthest = juce::jmax (furthest, getPosition());
            return got;
        }

        bool known;
        juce::int64 furthest = 0;
    };

    const auto wav = wavOf (TestAudioFiles::tones (1, 500, 44100.0));

    // Containers that libsndfile would parse with readers of their own: none gets further than
    // the twelve bytes that tell what it is.
    const auto withHead = [&wav] (const char* first, const char* third)
    {
        // The rest stays a valid WAV of over 1000 bytes, so there is plenty to read for anything
        // that goes on past the head. Copying by a count of four also keeps the zero bytes inside
        // the literals.
        auto bytes = wav;
        bytes.copyFrom (first, 0, 4);
        bytes.copyFrom (third, 8, 4);
        return bytes;
    };

    for (const auto& [first, third] : std::initializer_list<std::pair<const char*, const char*>> {
             { "riff", "WAVE" }, { "caff", "desc" }, { "OggS", "\0\0\0\0" }, { "fLaC", "\0\0\0\"" }, { "FORM", "8SVX" },
             { "RIFF", "AVI " }, { "BW64", "WAVE" }, { ".snd", "\0\0\0\3" }, { "NIST", "_1A\n" }, { "\xff\xfb\x90\x00", "\0\0\0\0" } })
    {
        SndfileAudioFormat format;
        // The stream stays with the test, on the stack and passed with `false`, because its mark
        // is read after the refusal.
        WatchedStream stream (withHead (first, third), true);
        EXPECT_EQ (format.createReaderFor (&stream, false), nullptr) << first;
        EXPECT_LE (stream.furthest, 12) << first;
    }

    // The same WAV file is read when its length is known, and refused when it is not.
    for (const auto known : { true, false })
    {
        SndfileAudioFormat format;
        auto* stream = new WatchedStream (wav, known);
        const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream, true));
        EXPECT_EQ (reader != nullptr, known);
    }
}

// The door's stream moves as lseek moves a file: a seek before the start fails and the position
// stays where it was, so libsndfile's parse goes on from there as it does when it opens the file by
// path, and a seek past the end is taken, whatever the distance (a file system may refuse a position
// beyond the largest file it holds, which no stream has).
TEST (SndfileAudioFormat, ReadsAFileWhoseHeaderSeeksWhereNoFileReachesAsLibsndfileReadsItByPath)
{
    const auto folder = juce::File::createTempFile ("tolvane-seek");
    ASSERT_TRUE (folder.createDirectory());

    // The name carries the length, so writing a length again replaces the same file. The check is
    // an EXPECT because an ASSERT cannot return from a lambda that gives back a value.
    const auto write = [&folder] (juce::int64 dataBytes)
    {
        const auto bytes = ListChunkFiles::rf64WithImpossibleDataLength (dataBytes);
        const auto file = folder.getChildFile ("seek " + juce::String (dataBytes) + ".wav");
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    };

    // Opens the same bytes as a file stream and as a memory stream. The two must agree, so a
    // difference in how these streams seek cannot show in the result.
    const auto throughTheDoor = [] (const juce::File& file)
    {
        SndfileAudioFormat format;
        const std::unique_ptr<juce::AudioFormatReader> fromFile (format.createReaderFor (file.createInputStream().release(), true));
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto fromMemory = outcomeOf (readerFor (bytes).get());
        const auto outcome = outcomeOf (fromFile.get());
        EXPECT_EQ (fromMemory, outcome) << file.getFileName();
        return outcome;
    };

    const auto justPastTheEnd = outcomeByPath (write (200));
    ASSERT_TRUE (justPastTheEnd.startsWith ("1 x 16 at 22050")) << justPastTheEnd;

    struct Row { juce::int64 dataBytes; juce::String expected; };
    // The cast comes before the shift because an int cannot be shifted by 32 or more. The last two
    // rows borrow the text for 200 instead of asking libsndfile by path.
    const Row rows[] {
        { -((juce::int64) 1 << 32), outcomeByPath (write (-((juce::int64) 1 << 32))) },
        { -2,                       outcomeByPath (write (-2)) },
        { 200,                      justPastTheEnd },
        { (juce::int64) 1 << 44,    justPastTheEnd },
        { (juce::int64) 1 << 62,    justPastTheEnd },
    };

    // These pin the two negative lengths as differing from each other and from the 16-frame
    // result, so the rows cannot agree merely because libsndfile has one answer for everything.
    EXPECT_TRUE (rows[0].expected.startsWith ("2 x 8 at 44100")) << rows[0].expected;
    EXPECT_EQ (rows[1].expected, "refused");

    for (const auto& row : rows)
        EXPECT_EQ (throughTheDoor (write (row.dataBytes)), row.expected) << row.dataBytes;

    folder.deleteRecursively();
}
