/*
 * Tests SndfileListCheck, which decides from a stream whether libsndfile may be given it. Fixed
 * files cover both answers, short hand-built ones cover input without a plain WAVE header, and a
 * child process tries random variations. In that child, mutate makes a file, mayOpen filters it,
 * describeOpening stores it as hex, and an alarm is set around the opening. If the alarm fires,
 * reportHang prints the hex and ends the process, so the text has to be complete before the alarm
 * is set.
 */
#include "processor/SndfileAudioFormat.h"
#include "processor/SndfileListCheck.h"
#include "support/ListChunkFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace
{
    bool mayOpen (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream stream (bytes, false);
        return SndfileListCheck::mayOpen (stream);
    }

    //==============================================================================
    // What a child process is opening, in hex, for its alarm handler to print.
    char openingHex[2 * 65536 + 64];
    size_t openingHexLength = 0;

    void describeOpening (const juce::MemoryBlock& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        openingHexLength = 0;

        // Two digits go in per round and the spare third place keeps room for the newline, so a
        // file too long for the buffer is cut short instead of overrunning it.
        for (size_t i = 0; i < bytes.getSize() && openingHexLength + 3 < sizeof (openingHex); ++i)
        {
            openingHex[openingHexLength++] = digits[b[i] >> 4];
            openingHex[openingHexLength++] = digits[b[i] & 15];
        }

        openingHex[openingHexLength++] = '\n';
    }

    // Runs inside a signal handler, possibly in the middle of an allocation, so it keeps to write
    // and _exit and formats nothing. Exit code 3 makes the parent's test fail.
    extern "C" void reportHang (int)
    {
        static const char text[] = "libsndfile did not return on a file the check let through:\n";
        [[maybe_unused]] auto written = ::write (2, text, sizeof (text) - 1);
        written = ::write (2, openingHex, openingHexLength);
        ::_exit (3);
    }

    /** One of the seeds with a few of its bytes changed the ways that reach the list parser's
        edges: a word set to a size near 4 GB or a random one, a byte changed, bytes cut out. */
    juce::MemoryBlock mutate (juce::MemoryBlock bytes, juce::Random& random)
    {
        const auto edits = 1 + random.nextInt (3);

        for (int e = 0; e < edits && bytes.getSize() > 16; ++e)
        {
            const auto size = (int) bytes.getSize();
            // Gives 12 to size - 5, so the first twelve bytes keep their place and a four-byte
            // write stays inside the block. The loop's condition keeps the argument of nextInt
            // above zero.
            const auto at = 12 + random.nextInt (size - 16);

            switch (random.nextInt (4))
            {
                case 0:
                {
                    // Sizes near 4 GB wrap when a header or padding is added in 32 bits:
                    // 0xfffffff8 + 8 is 0.
                    const juce::uint32 nearWrap[] { 0xfffffff8u, 0xfffffff7u, 0xfffffff0u, 0xfffffffcu, 0xffffff00u,
                                                    0x80000000u, 0xc0000000u, 0xfffffffeu, 0u, 1u, 3u, 8u };
                    auto value = random.nextBool() ? nearWrap[random.nextInt (12)] : (juce::uint32) random.nextInt();

                    if (random.nextBool())
                        value = juce::ByteOrder::swap (value);

                    // Rounded down to an even offset, where RIFF chunks start; 12 is even, so the
                    // file's head stays untouched.
                    bytes.copyFrom (&value, at & ~1, 4);
                    break;
                }
                case 1:
                    bytes[(size_t) at] = (char) random.nextInt (256);
                    break;
                case 2:
                    // Cutting an odd number of bytes shifts what follows off its even offsets. At
                    // least five bytes remain from `at`, so the count is always valid.
                    bytes.removeSection ((size_t) at, (size_t) (1 + random.nextInt (juce::jmin (8, size - at))));
                    break;
                default:
                    bytes.copyFrom (random.nextBool() ? "LIST" : random.nextBool() ? "INFO" : "data", at, 4);
                    break;
            }
        }

        return bytes;
    }

    /** Opens variations of every file, those the check lets through with libsndfile, and exits
        with 0 when enough of both kinds were met. */
    [[noreturn]] void openVariationsAndExit()
    {
        std::vector<juce::MemoryBlock> seeds;

        // Edits do not lengthen a file, so variations of these seeds fit the hex buffer whole.
        for (const auto& f : ListChunkFiles::looping())
            if (f.bytes.getSize() < 65536)
                seeds.push_back (f.bytes);

        for (const auto& f : ListChunkFiles::readable())
            seeds.push_back (f.bytes);

        std::signal (SIGALRM, reportHang);
        // The fixed seed gives the same variations on each run, so a failure can be repeated.
        juce::Random random (20261217);
        int opened = 0, refused = 0;

        for (int i = 0; i < 20000; ++i)
        {
            const auto bytes = mutate (seeds[(size_t) random.nextInt ((int) seeds.size())], random);

            if (! mayOpen (bytes))
            {
                ++refused;
                continue;
            }

            describeOpening (bytes);
            ::alarm (20);
            SndfileAudioFormat format;
            // The temporary reader is destroyed within this statement, so the alarm covers opening
            // and closing but no reading of samples.
            std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
            ::alarm (0);
            ++opened;
        }

        std::fprintf (stderr, "opened %d, refused %d\n", opened, refused);
        // The two minimums keep the test from passing when the check refuses nearly everything or
        // lets everything through.
        std::_Exit (opened > 10000 && refused > 100 ? 0 : 1);
    }
}

//==============================================================================
TEST (SndfileListCheck, RefusesFilesOnWhichLibsndfileNeverReturns)
{
    for (const auto& file : ListChunkFiles::looping())
    {
        juce::MemoryInputStream stream (file.bytes, false);
        stream.setPosition (0);
        EXPECT_FALSE (SndfileListCheck::mayOpen (stream)) << file.fileName;
        // The check has to put the stream back where it was, also when it refuses.
        EXPECT_EQ (stream.getPosition(), 0) << file.fileName;
    }
}

TEST (SndfileListCheck, ListsAsWritersLeaveThemAndSizesBesideTheLoopingOnesRead)
{
    for (const auto& file : ListChunkFiles::readable())
    {
        SCOPED_TRACE (file.fileName);
        EXPECT_TRUE (mayOpen (file.bytes));

        SndfileAudioFormat format;
        const std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (file.bytes, true), true));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->lengthInSamples, file.frames);

        juce::AudioBuffer<float> audio (1, file.frames);
        ASSERT_TRUE (reader->read (&audio, 0, file.frames, 0, true, false));

        // A 16-bit value divided by 32768 is exact in a float, so the samples can be compared for
        // equality.
        for (int i = 0; i < file.frames; ++i)
            ASSERT_EQ (audio.getSample (0, i), (float) ListChunkFiles::sampleValue (i) / 32768.0f) << "frame " << i;
    }
}

TEST (SndfileListCheck, OtherFilesAndStreamsPassUntouched)
{
    // A ten-byte version 3 tag header with size 4, four body bytes, then the container's letters
    // at offset 14.
    const auto id3 = [] (const char* container)
    {
        juce::MemoryOutputStream out;
        out.write ("ID3\x03\0\0\0\0\0\x04", 10);
        out.write ("\0\0\0\0", 4);
        out.write (container, 4);
        out.writeRepeatedByte (0, 40);
        return out.getMemoryBlock();
    };

    struct Case { const char* what; juce::MemoryBlock bytes; bool passes; };
    // The AIFF literal is split after \x10 because the A that follows would be taken as another
    // hex digit.
    const Case cases[] {
        { "nothing",                 {},                                                    true },
        { "a few bytes",             juce::MemoryBlock ("RIFF", 4),                         true },
        { "an AIFF header",          juce::MemoryBlock ("FORM\0\0\0\x10" "AIFFCOMM", 16),   true },
        { "RIFF that is not WAVE",   juce::MemoryBlock ("RIFF\x10\0\0\0" "AVI LIST", 16),   true },
        { "an ID3 tag before AIFF",  id3 ("FORM"),                                          true },
        { "an ID3 tag before RIFF",  id3 ("RIFF"),                                          false },
        { "an ID3 tag before RF64",  id3 ("RF64"),                                          false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mayOpen (c.bytes), c.passes) << c.what;
}

TEST (SndfileListCheck, LibsndfileReturnsOnEveryFileTheCheckLetsThrough)
{
    // A child process opens thousands of variations of the files above; an alarm ends it, with
    // the file it was opening, when libsndfile does not return.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // Code 0 comes only from a finished run that met both minimums; a hang gives 3, and a crash is
    // no normal exit at all.
    EXPECT_EXIT (openVariationsAndExit(), ::testing::ExitedWithCode (0), "");
}
