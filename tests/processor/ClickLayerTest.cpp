/*
 * Follows clicks from their sources (a formula, embedded resources and audio files) into the
 * processor's active click, out to state properties, and back when a project is restored. File
 * tests write exact bytes to a scratch folder, read them through ClickLayer::readAudioFile and
 * then often repeat the trip through a PelloryProcessor. Two contracts recur: a refused read or
 * load leaves outputs, click, state and version untouched, while installing a click moves
 * stateVersion by one. Reads that might never end run against a deadline and own what they touch,
 * and the heaviest run in a child process. Rendering tests switch the oscillator off, so what
 * sounds is the click.
 */
#include "processor/ClickCoding.h"
#include "processor/ClickLayer.h"
#include "processor/PluginProcessor.h"
#include "processor/SndfileAudioFormat.h"
#include "support/AllocationCounter.h"
#include "support/ClickFileDoors.h"
#include "support/CodecAudioFiles.h"
#include "support/DamagedAudioFiles.h"
#include "support/IsolatedRun.h"
#include "support/ListChunkFiles.h"
#include "support/ProcessorRig.h"
#include "support/RecordedAudioFiles.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <BinaryData.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{
    /** The formats the processor reads. Each test owns one, so the formats are gone before
        the leak detector counts what is left at exit.
    */
    struct FileFormats : juce::AudioFormatManager
    {
        FileFormats() { ClickLayer::registerFileFormats (*this); }
    };
}

//==============================================================================
TEST (ClickLayer, BuiltinClickFollowsItsFormulaExactly)
{
    const auto click = ClickLayer::makeBuiltinClick();
    ASSERT_NE (click, nullptr);
    ASSERT_EQ (click->buffer.getNumChannels(), 1);
    // 1764 samples are 40 ms at 44.1 kHz.
    ASSERT_EQ (click->buffer.getNumSamples(), 1764);
    EXPECT_EQ (click->sampleRate, 44100.0);
    EXPECT_EQ (click->name, "Built-in click");
    EXPECT_EQ (click->mask.getNumSamples(), 0);

    // Reference in long double: a sweep 2500 Hz -> 700 Hz with a phase advanced before use,
    // plus the noise of the seed-7 generator.
    juce::Random random (7);
    long double phase = 0.0L;
    double worst = 0.0;

    for (int i = 0; i < 1764; ++i)
    {
        const long double t = i / 44100.0L;
        // The sweep falls geometrically. The exponent is 1 at the start, giving 2500 Hz, and 1/e
        // after 4 ms, giving about 1118 Hz; as it nears zero the frequency settles at 700 Hz.
        const long double f = 700.0L * std::pow (2500.0L / 700.0L, std::exp (-t / 0.004L));
        phase += f / 44100.0L;
        const long double tone = std::sin (2.0L * juce::MathConstants<long double>::pi * phase) * std::exp (-t / 0.007L);
        // Exactly one nextFloat per sample, in sample order: an extra or missing draw would shift
        // the noise for the rest of the click.
        const long double noise = (2.0L * random.nextFloat() - 1.0L) * std::exp (-t / 0.0025L);
        // The factors are floats widened to long double, so the reference carries their float
        // rounding. Writing 0.9L instead would move that factor by about 2.4e-8.
        const long double expected = (long double) 0.9f * (tone + (long double) 0.35f * noise);
        worst = std::max (worst, (double) std::abs (expected - (long double) click->buffer.getSample (0, i)));
    }

    EXPECT_LT (worst, 1.0e-6);

    // Identical at every start.
    const auto again = ClickLayer::makeBuiltinClick();

    for (int i = 0; i < 1764; ++i)
        ASSERT_EQ (again->buffer.getSample (0, i), click->buffer.getSample (0, i)) << i;

    // Its first instant: 2500 Hz, one step of phase.
    juce::Random first (7);
    // At time zero the decay factors are all 1, so the first sample needs neither loop nor
    // envelope. Its phase is already one step in, 2500 / 44100 of a cycle.
    const double expected0 = 0.9f * (std::sin (juce::MathConstants<double>::twoPi * 2500.0 / 44100.0)
                                     + 0.35f * (2.0 * first.nextFloat() - 1.0));
    EXPECT_NEAR (click->buffer.getSample (0, 0), expected0, 1.0e-7);
}

TEST (ClickLayer, BlankClickIsTwoHundredMillisecondsOfSilence)
{
    // The length is 0.2 times the rate in whole samples: 22050.5 Hz gives 4410.1, hence 4410.
    const std::pair<double, int> cases[] = { { 44100.0, 8820 }, { 48000.0, 9600 }, { 96000.0, 19200 }, { 22050.5, 4410 } };

    for (const auto& [rate, samples] : cases)
    {
        SCOPED_TRACE (rate);
        const auto click = ClickLayer::makeBlankClick (rate);
        ASSERT_EQ (click->buffer.getNumChannels(), 1);
        EXPECT_EQ (click->buffer.getNumSamples(), samples);
        EXPECT_EQ (click->sampleRate, rate);
        EXPECT_EQ (click->name, " ");
        EXPECT_FALSE (click->hasMask());
        EXPECT_EQ (click->buffer.getMagnitude (0, 0, samples), 0.0f);
    }
}

//==============================================================================
TEST (ClickLayer, ReadsAtMostFourSecondsOfOneOrTwoChannels)
{
    const auto folder = makeScratchFolder ("ClickLayer/read");
    FileFormats formats;

    struct Case
    {
        const char* file;
        int channels;
        double rate, seconds;
        int expectedChannels, expectedSamples;
    };

    // The four-channel file checks the limit of two channels, and the six-second file the limit of
    // four seconds: 264600 frames are cut to 4 * 44100 = 176400.
    const Case cases[] = {
        { "mono.wav",        1, 44100.0, 0.5, 1, 22050 },
        { "stereo.aiff",     2, 48000.0, 0.3, 2, 14400 },
        { "quad.wav",        4, 44100.0, 0.2, 2, 8820 },
        { "long stereo.wav", 2, 44100.0, 6.0, 2, 176400 },
        { "hires.flac",      1, 96000.0, 0.25, 1, 24000 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.file);
        const auto file = folder.getChildFile (tc.file);
        const auto audio = TestAudioFiles::tones (tc.channels, (int) (tc.rate * tc.seconds), tc.rate);
        ASSERT_TRUE (TestAudioFiles::write (file, audio, tc.rate));

        // Starts empty, so the sizes checked below come from the read.
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String name;
        ASSERT_TRUE (ClickLayer::readAudioFile (formats, file, buffer, rate, name));

        EXPECT_EQ (buffer.getNumChannels(), tc.expectedChannels);
        EXPECT_EQ (buffer.getNumSamples(), tc.expectedSamples);
        EXPECT_EQ (rate, tc.rate);
        EXPECT_EQ (name, file.getFileNameWithoutExtension());

        // The channels kept are the file's first ones, in order (within 24-bit resolution).
        for (int ch = 0; ch < tc.expectedChannels; ++ch)
            for (int i = 0; i < tc.expectedSamples; i += 997)
                ASSERT_NEAR (buffer.getSample (ch, i), audio.getSample (ch, i), 1.0e-6f) << "channel " << ch << " sample " << i;
    }
}

TEST (ClickLayer, NonFiniteSamplesOfAFloatFileReadAsSilence)
{
    const auto file = makeScratchFolder ("ClickLayer/nonfinite").getChildFile ("float.wav");
    auto audio = TestAudioFiles::tones (2, 4410, 44100.0);
    // Isolated bad values at known places, with finite neighbours that must come through
    // unchanged.
    audio.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    audio.setSample (1, 20, std::numeric_limits<float>::infinity());
    audio.setSample (1, 30, -std::numeric_limits<float>::infinity());

    {
        // JUCE opens an output stream at the end of an existing file, so one left by an earlier
        // run has to go first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        // 32 bits makes the WAV writer store floats, which can hold NaN and infinity; integer
        // formats could not carry them.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 44100.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // Ownership moves only once a writer exists. Until then the unique_ptr still frees the
        // stream if creation fails.
        juce::ignoreUnused (stream.release());
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    FileFormats formats;
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String name;
    ASSERT_TRUE (ClickLayer::readAudioFile (formats, file, buffer, rate, name));
    ASSERT_EQ (buffer.getNumSamples(), 4410);

    EXPECT_EQ (buffer.getSample (0, 10), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 20), 0.0f);
    EXPECT_EQ (buffer.getSample (1, 30), 0.0f);
    // The sample beside the NaN is compared exactly, which shows that just the bad value is
    // replaced and not its surroundings.
    EXPECT_EQ (buffer.getSample (0, 11), audio.getSample (0, 11));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (ClickLayer, FilesThatAreNotAudioOrNotRegularLeaveTheOutputsAlone)
{
    const auto folder = makeScratchFolder ("ClickLayer/not-audio");
    FileFormats formats;
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is not a wave file at all");
    const auto pipe = folder.getChildFile ("pipe.wav");
    // Opening a pipe that nobody writes to blocks, so the reader has to recognise it as no regular
    // file before opening it; otherwise this test would hang.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto subFolder = folder.getChildFile ("folder.wav");
    subFolder.createDirectory();

    // The last entry is a File without a path, as a caller may hold when no file was chosen.
    for (const auto& file : { text, pipe, subFolder, folder.getChildFile ("missing.wav"), juce::File() })
    {
        SCOPED_TRACE (file.getFullPathName());
        // Three samples, a rate of 123 and a set name are marks: a refusal that had already
        // written one of the outputs would change them.
        juce::AudioBuffer<float> buffer (1, 3);
        buffer.clear();
        double rate = 123.0;
        juce::String name ("untouched");

        EXPECT_FALSE (ClickLayer::readAudioFile (formats, file, buffer, rate, name));
        EXPECT_EQ (buffer.getNumSamples(), 3);
        EXPECT_EQ (rate, 123.0);
        EXPECT_EQ (name, "untouched");
    }
}

TEST (ClickLayer, HeadersClaimingThousandsOfChannelsAreRefused)
{
    // A WAV or AIFF header with frames wider than the reader's scratch buffer: before the channel
    // limit, reading such a file never returned.
    const auto folder = makeScratchFolder ("ClickLayer/wide");
    FileFormats formats;

    // One whole 16-bit frame of audio (at least 64 bytes), in a data chunk that says so.
    const auto writeHeader = [] (const juce::File& file, bool aiff, int channels, int rate)
    {
        // One 16-bit frame takes two bytes per channel: 130 bytes for 65 channels, 131070 for
        // 65535.
        const auto dataBytes = std::max (64, 2 * channels);
        juce::MemoryOutputStream out;

        if (aiff)
        {
            // The form size counts 4 bytes for "AIFF", 26 for the common chunk with its header, 16
            // for the sound chunk's header, offset and block size, and then the audio.
            out.write ("FORM", 4); out.writeIntBigEndian (4 + 26 + 16 + dataBytes); out.write ("AIFF", 4);
            out.write ("COMM", 4); out.writeIntBigEndian (18);
            out.writeShortBigEndian ((short) channels); out.writeIntBigEndian (1000);
            out.writeShortBigEndian (16);
            // 80-bit extended sample rate: 2^14 * 1.xxx, exponent 16383 + 23 for about 16.8 MHz.
            out.writeShortBigEndian ((short) (16383 + 23)); out.writeIntBigEndian ((int) ((unsigned) rate << 8)); out.writeIntBigEndian (0);
            out.write ("SSND", 4); out.writeIntBigEndian (8 + dataBytes); out.writeIntBigEndian (0); out.writeIntBigEndian (0);
        }
        else
        {
            // 36 is 4 bytes for "WAVE", 24 for the format chunk with its header and 8 for the data
            // chunk's header.
            out.write ("RIFF", 4); out.writeInt (36 + dataBytes); out.write ("WAVE", 4);
            out.write ("fmt ", 4); out.writeInt (16);
            out.writeShort (1); out.writeShort ((short) channels); out.writeInt (rate);
            // The product is formed in 64 bits and then cut to the field's 32: 16777215 * 2 *
            // 65535 is about 2.2e12. The block size is cut as well, from 131070 to 65534.
            out.writeInt ((int) (juce::uint32) ((juce::uint64) rate * 2u * (juce::uint64) channels)); out.writeShort ((short) (2 * channels)); out.writeShort (16);
            out.write ("data", 4); out.writeInt (dataBytes);
        }

        for (int i = 0; i < dataBytes; ++i)
            out.writeByte ((char) i);

        return file.replaceWithData (out.getData(), out.getDataSize());
    };

    struct Case { const char* file; bool aiff; int channels; int rate; bool readable; };
    // 64 and 65 channels stand on either side of the limit, so moving it by one makes a row fail.
    const Case cases[] = {
        { "wide.wav",   false, 65535, 16777215, false },
        { "wide.aiff",  true,  65535, 16777215, false },
        { "3000.wav",   false, 3000,  44100,    false },
        { "65.wav",     false, 65,    44100,    false },
        { "64.wav",     false, 64,    44100,    true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = folder.getChildFile (c.file);
        ASSERT_TRUE (writeHeader (file, c.aiff, c.channels, c.rate));

        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String name;
        EXPECT_EQ (ClickLayer::readAudioFile (formats, file, buffer, rate, name), c.readable);

        if (c.readable)
            EXPECT_EQ (buffer.getNumChannels(), 2);
    }
}

TEST (ClickLayer, DamagedWavAndAiffFilesAreRefusedBeforeTheirReaderIsAskedForSamples)
{
    const auto files = DamagedAudioFiles::writeAll (makeScratchFolder ("ClickLayer/damaged"));

    for (const auto& file : files)
    {
        // What the read gives, as text: a refusal must leave the outputs alone.
        const auto outcome = DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds, [file]
        {
            // What the read touches lives inside the lambda, its copy of the file included. A read
            // still running after the deadline therefore refers to nothing that the loop has
            // already destroyed.
            FileFormats formats;
            juce::AudioBuffer<float> buffer (1, 3);
            buffer.clear();
            double rate = 123.0;
            juce::String name ("untouched");

            // A wrongly accepted file is described in full, so the failure message says what the
            // reader made of it.
            if (ClickLayer::readAudioFile (formats, file, buffer, rate, name))
                return "read " + juce::String (buffer.getNumSamples()) + " samples of " + juce::String (buffer.getNumChannels())
                       + " channels at " + juce::String (rate) + " Hz, peak " + juce::String (buffer.getMagnitude (0, buffer.getNumSamples()));

            return juce::String (buffer.getNumSamples() == 3 && rate == 123.0 && name == "untouched" ? "refused" : "outputs touched");
        });

        // Tells three failures apart: audio was returned, the outputs were touched, or no answer
        // came in time.
        EXPECT_EQ (outcome.value_or ("still reading after the deadline"), "refused") << file.getFileName();
    }
}

// WAV files whose LIST entries claim sizes that lead back before them: libsndfile ends the list
// there and reads the audio. The click reader keeps their own rate and at most four seconds.
TEST (ClickLayer, FilesWhoseListEntriesLeadBackReadTheFramesTheyHold)
{
    // Returned whole from the lambda, so an overrunning read cannot write into variables of this
    // test.
    struct Read
    {
        bool ok = false;
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String name;
    };

    for (const auto& written : ListChunkFiles::writeAll (makeScratchFolder ("ClickLayer/list-chunks"), ListChunkFiles::looping()))
    {
        const auto file = written.file;
        SCOPED_TRACE (file.getFileName());

        const auto read = DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds, [file]
        {
            FileFormats formats;
            Read r;
            r.ok = ClickLayer::readAudioFile (formats, file, r.buffer, r.rate, r.name);
            return r;
        });

        if (! read.has_value())
        {
            ADD_FAILURE() << "still reading after the deadline";
            // Goes on to the next file rather than ending the test, so one endless read does not
            // hide the others.
            continue;
        }

        ASSERT_TRUE (read->ok);
        EXPECT_EQ (read->rate, written.rate);
        EXPECT_EQ (read->name, file.getFileNameWithoutExtension());
        ASSERT_EQ (read->buffer.getNumChannels(), 1);
        // The expected length is the shorter of the frames written and four seconds at the file's
        // own rate.
        ASSERT_EQ (read->buffer.getNumSamples(), std::min (written.frames, (int) (4.0 * written.rate)));

        const auto* samples = read->buffer.getReadPointer (0);
        // Bytes of a list entry misread as audio could give wild values, so the samples must be
        // finite and within full scale.
        EXPECT_TRUE (std::all_of (samples, samples + read->buffer.getNumSamples(),
                                  [] (float x) { return std::isfinite (x) && std::abs (x) <= 1.0f; }));
    }
}

TEST (ClickLayer, WellFormedFilesAtTheEdgesOfTheChecksStillRead)
{
    using namespace DamagedAudioFiles;
    const auto folder = makeScratchFolder ("ClickLayer/well-formed");

    juce::MemoryOutputStream quarterFloats;

    // Written big-endian, as AIFF stores its samples; sixteen floats make 64 bytes.
    for (int i = 0; i < 16; ++i)
        quarterFloats.writeIntBigEndian (0x3e800000); // 0.25f

    Wav oddEightBit;
    oddEightBit.bits = 8;
    // 63 bytes is an odd length. RIFF pads odd chunks to an even size, and the next setting but
    // one leaves that byte out.
    oddEightBit.audio = pattern (63);
    oddEightBit.padOddData = false; // the data chunk ends where the file does

    Wav rf64;
    rf64.rf64 = true;
    rf64.audio = pattern (64);

    Aiff withOffset { 1, 32, 16, nullptr, true, pattern (64) };
    withOffset.offset = 4;

    const Aiff floatAiff { 1, 16, 32, "fl32", true, quarterFloats.getMemoryBlock() };

    // An "fl32" sound is 32-bit floating point whatever sample size the common chunk gives.
    const Aiff floatAiffSaying16 { 1, 16, 16, "fl32", true, quarterFloats.getMemoryBlock() };

    // Samples of 12 bits, each in a 16-bit word.
    Wav twelveBits;
    twelveBits.bits = 12;
    // Two bytes per frame, though 12 bits would fit in one and a half: the frame count has to come
    // from the block size, 64 / 2 = 32.
    twelveBits.blockAlign = 2;
    twelveBits.audio = pattern (64);

    // Category tags whose last one starts a byte before the chunk's end: JUCE's reader would
    // look at the two bytes after it.
    Aiff withCategories { 1, 32, 16, nullptr, true, pattern (64) };
    // The enlarged block is filled with zeros, so the tag set at index 50, the last byte, is the
    // only one.
    withCategories.categories.setSize (51, true);
    withCategories.categories[50] = 'A';

    struct Case
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        int samples;
    };

    // The counts follow from the frame sizes: 63 one-byte frames, 64 bytes as 32 two-byte frames,
    // and 64 bytes as 16 four-byte floats.
    const Case cases[] {
        { "odd 8-bit without a pad byte.wav", oddEightBit.bytes(), 63 },
        { "rf64.wav",                         rf64.bytes(),        32 },
        { "sound data offset.aiff",           withOffset.bytes(),  32 },
        { "32-bit floating point.aiff",       floatAiff.bytes(),   16 },
        { "category tags ending short.aiff",  withCategories.bytes(), 32 },
        { "fl32 saying 16 bits.aiff",         floatAiffSaying16.bytes(), 16 },
        { "12 bits in 16-bit words.wav",      twelveBits.bytes(), 32 },
    };

    FileFormats formats;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = folder.getChildFile (c.fileName);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String name;
        ASSERT_TRUE (ClickLayer::readAudioFile (formats, file, buffer, rate, name));
        EXPECT_EQ (buffer.getNumSamples(), c.samples);
        EXPECT_EQ (rate, 44100.0);
    }

    // The floating-point samples are read as they are.
    for (const auto* fileName : { "32-bit floating point.aiff", "fl32 saying 16 bits.aiff" })
    {
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String name;
        ASSERT_TRUE (ClickLayer::readAudioFile (formats, folder.getChildFile (fileName), buffer, rate, name));
        // Sample 15 tells floats from integers. Read as 16-bit words, it would be the low half of
        // the eighth float, 0x0000, and give 0 instead of 0.25.
        EXPECT_EQ (buffer.getSample (0, 15), 0.25f) << fileName;
    }
}

// Recorders writing to a pipe, takes cut short and copies cut short leave headers that claim
// more than the file holds; the audio they hold is intact, and is what the file gives.
TEST (ClickLayer, FilesWhoseHeaderClaimsMoreThanTheyHoldGiveTheWholeFramesTheyHold)
{
    const auto folder = makeScratchFolder ("ClickLayer/recorded");
    FileFormats formats;

    for (const auto& r : RecordedAudioFiles::all())
    {
        SCOPED_TRACE (r.fileName);
        // Writes the file under test and an intact counterpart, which supplies the expected
        // samples through the same reader.
        const auto [file, intactFile] = RecordedAudioFiles::write (r, folder);

        juce::AudioBuffer<float> intact;
        double rate = 0.0;
        juce::String name;
        ASSERT_TRUE (ClickLayer::readAudioFile (formats, intactFile, intact, rate, name));
        // The intact file may hold more frames than survive in the other; the comparison below
        // covers the first r.frames.
        ASSERT_GE (intact.getNumSamples(), r.frames);

        juce::AudioBuffer<float> buffer;
        rate = 0.0;
        // Opened after the intact file has been read, so the peak belongs to the second read
        // alone.
        const AllocationCounter::Scope scope;
        ASSERT_TRUE (ClickLayer::readAudioFile (formats, file, buffer, rate, name));

        // A chunk claiming gigabytes is never allocated, whoever reads it.
        EXPECT_LT (scope.peakBytes(), 16 * 1024 * 1024);
        EXPECT_EQ (rate, 44100.0);
        ASSERT_EQ (buffer.getNumChannels(), 2);
        ASSERT_EQ (buffer.getNumSamples(), r.frames);

        // Counted rather than asserted one by one, so a failing file gives one number instead of
        // thousands of messages.
        int differing = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < r.frames; ++i)
                differing += buffer.getSample (ch, i) != intact.getSample (ch, i) ? 1 : 0;

        EXPECT_EQ (differing, 0);
        // Two silent buffers would also compare as equal, so the first half has to hold audible
        // signal.
        EXPECT_GT (buffer.getMagnitude (0, r.frames / 2), 0.1f);
    }
}

TEST (ClickLayer, AudioEndingBeforeTheFramesItsReaderCountedIsNeverPadded)
{
    // WAV files whose reads stop 6000 frames in, while the reader counted all 10000.
    struct EndingEarly : SndfileAudioFormat
    {
        // Swaps the incoming stream for one that stops early, then lets the normal reader open it.
        // The bytes are copied out before the incoming stream is deleted.
        juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
        {
            juce::MemoryBlock bytes;
            in->readIntoMemoryBlock (bytes);

            if (deleteStreamIfOpeningFails)
                delete in;

            // 44 header bytes, 6000 frames of 4 bytes and 2 more put the end at byte 24046,
            // halfway through a frame. That half frame must not be counted.
            return SndfileAudioFormat::createReaderFor (
                new RecordedAudioFiles::EndingEarlyStream (bytes, 44 + 4 * 6000 + 2), true);
        }
    };

    const auto audio = TestAudioFiles::tones (2, 10000, 44100.0);
    const auto bytes = RecordedAudioFiles::Wav {}.bytes (audio);
    const auto file = makeScratchFolder ("ClickLayer/ending-early").getChildFile ("ending early.wav");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::AudioFormatManager formats;
    // The manager takes ownership of the format. It is the only one registered, so no other reader
    // can open the file in its place.
    formats.registerFormat (new EndingEarly(), true);
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String name;
    ASSERT_TRUE (ClickLayer::readAudioFile (formats, file, buffer, rate, name));
    EXPECT_EQ (buffer.getNumSamples(), 6000);
    // The last frame kept is checked to one 16-bit step, which shows that it is audio from the
    // file and not padding.
    EXPECT_NEAR (buffer.getSample (1, 5999), audio.getSample (1, 5999), 1.0 / 32767.0);
}

TEST (ClickLayer, FloatingPointWavFilesOf64BitsRead)
{
    const auto file = makeScratchFolder ("ClickLayer/double").getChildFile ("double.wav");
    const auto audio = TestAudioFiles::tones (2, 4410, 48000.0);

    juce::MemoryOutputStream samples;

    // WAV frames are interleaved, so the channel loop is the inner one.
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            samples.writeDouble ((double) audio.getSample (ch, i));

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (36 + (int) samples.getDataSize());
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    // Format tag 3 is IEEE floating point. Two channels of 8 bytes give the 16-byte frames that
    // the byte rate and block size below must agree on.
    out.writeShort (3);
    out.writeShort (2);
    out.writeInt (48000);
    out.writeInt (48000 * 16);
    out.writeShort (16);
    out.writeShort (64);
    out.write ("data", 4);
    out.writeInt ((int) samples.getDataSize());
    out << samples.getMemoryBlock();
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    FileFormats formats;
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    juce::String name;
    ASSERT_TRUE (ClickLayer::readAudioFile (formats, file, buffer, rate, name));
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (buffer.getNumSamples(), 4410);

    // Exact equality is right here: a float widened to double and narrowed again keeps its value.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4410; i += 101)
            ASSERT_EQ (buffer.getSample (ch, i), audio.getSample (ch, i)) << ch << " " << i;
}

//==============================================================================
TEST (ClickLayer, FactoryClicksAreFoundByExactNameAndMixedToMono)
{
    const auto names = ClickLayer::factoryClickNames();
    const juce::StringArray expected { "Click 1", "Click 2", "Click 3", "Click 4", "Click 5", "Click 6",
                                       "Click 7", "Click 8", "Click 9", "Click 10", "Click 11" };
    EXPECT_EQ (names, expected);

    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        const auto click = ClickLayer::readFactoryClick (name);
        ASSERT_NE (click, nullptr);
        EXPECT_EQ (click->buffer.getNumChannels(), 1);
        EXPECT_GT (click->buffer.getNumSamples(), 0);
        EXPECT_EQ (click->name, name);
        EXPECT_FALSE (click->hasMask());
    }

    // The misses cover another letter case, an added extension, a number past the last, an empty
    // name and names outside the list.
    for (const auto* missing : { "click 4", "Click 4.wav", "Click 12", "", "quillmere-wordmark", "presets" })
        EXPECT_EQ (ClickLayer::readFactoryClick (missing), nullptr) << missing;

    // A stereo 48 kHz resource becomes the average of its two channels at 48 kHz.
    juce::WavAudioFormat wav;
    // The stream refers to the embedded bytes without copying them, which works because they last
    // as long as the program.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (
        new juce::MemoryInputStream (BinaryData::Click_9_wav, (size_t) BinaryData::Click_9_wavSize, false), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->numChannels, 2u);
    ASSERT_EQ (reader->sampleRate, 48000.0);
    juce::AudioBuffer<float> stereo (2, (int) reader->lengthInSamples);
    // Reads both channels of the resource separately, so the mix can be worked out here
    // independently of readFactoryClick.
    reader->read (&stereo, 0, stereo.getNumSamples(), 0, true, true);

    const auto mono = ClickLayer::readFactoryClick ("Click 9");
    ASSERT_EQ (mono->buffer.getNumSamples(), stereo.getNumSamples());
    EXPECT_EQ (mono->sampleRate, 48000.0);

    for (int i = 0; i < stereo.getNumSamples(); ++i)
        ASSERT_NEAR (mono->buffer.getSample (0, i), 0.5f * (stereo.getSample (0, i) + stereo.getSample (1, i)), 1.0e-7f) << i;
}

TEST (ClickLayer, FileClickNamesFollowTheClickFolder)
{
    const juce::File clicks ("/home/someone/.vst3/presets/Quillmere Audio/Tolvane/Clicks");

    // Inside the click folder the name is the relative path, elsewhere just the file's own name.
    // Only the last extension goes, so "Rim.v2.wav" keeps "Rim.v2", and a folder called ClicksX
    // does not count as Clicks.
    const std::pair<juce::File, juce::String> cases[] = {
        { clicks.getChildFile ("Snappy/Tick.wav"),        "Snappy/Tick" },
        { clicks.getChildFile ("Perc/Snap.aiff"),         "Perc/Snap" },
        { clicks.getChildFile ("Top.flac"),               "Top" },
        { clicks.getChildFile ("Deep/er/Rim.v2.wav"),     "Deep/er/Rim.v2" },
        { clicks.getChildFile ("NoExtension"),            "NoExtension" },
        { juce::File ("/home/someone/Desktop/Snap.aiff"), "Snap" },
        { juce::File ("/home/someone/ClicksX/Snap.wav"),  "Snap" },
    };

    for (const auto& [file, name] : cases)
        EXPECT_EQ (ClickLayer::fileClickName (file, clicks), name) << file.getFullPathName();
}

//==============================================================================
TEST (ClickLayer, StateKeepsTheAudioOnlyOfClicksThatExistNowhereElse)
{
    // A copy of the blank click, since the mask has to be added to an object this test may change.
    auto withMask = std::make_shared<ClickSample> (*ClickLayer::makeBlankClick (44100.0));
    withMask->mask.setSize (1, withMask->buffer.getNumSamples());
    // setSize does not clear the samples it allocates, so the mask is zeroed before its one point
    // is set.
    withMask->mask.clear();
    withMask->mask.setSample (0, 10, 1.0f);

    auto shortMask = std::make_shared<ClickSample> (*withMask);
    // One sample short. Length alone decides whether the mask is stored, so what it contains does
    // not matter.
    shortMask->mask.setSize (1, withMask->buffer.getNumSamples() - 1);

    const auto builtin = ClickLayer::makeBuiltinClick();
    const auto factory = ClickLayer::readFactoryClick ("Click 4");
    auto fileClick = std::make_shared<ClickSample>();
    fileClick->buffer = TestAudioFiles::tones (2, 2000, 48000.0, 300.0, 1.6f);
    fileClick->sampleRate = 48000.0;
    fileClick->name = "Snap";
    auto empty = std::make_shared<ClickSample>();

    struct Case
    {
        const char* kind;
        // Not owning: the shared pointers above keep the clicks alive for as long as the table is
        // used.
        const ClickSample* click;
        juce::String path;
        bool isBuiltin;
        bool hasPath, hasAudio, hasMask;
    };

    // The path decides whether audio is kept: "factory:" in exactly that spelling names an
    // embedded click that can be found again, while "Factory:" counts as a user path and keeps its
    // audio. A missing click keeps its path but has no audio to store.
    const Case cases[] = {
        { "built-in",                 builtin.get(),   "",                        true,  false, false, false },
        { "factory",                  factory.get(),   "factory:Click 4",         false, true,  false, false },
        { "user file",                fileClick.get(), "/clicks/Snap.wav",        false, true,  true,  false },
        { "blank with a fitting mask", withMask.get(), "",                        false, false, true,  true },
        { "mask of another length",   shortMask.get(), "",                        false, false, true,  false },
        { "no click",                 nullptr,         "/clicks/Gone.wav",        false, true,  false, false },
        { "no samples",               empty.get(),     "",                        false, false, false, false },
        { "factory case matters",     fileClick.get(), "Factory:Click 4",         false, true,  true,  false },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.kind);
        juce::ValueTree state ("PelloryState");

        // Leftovers of an earlier click must not survive.
        for (const auto* id : { "clickSamplePath", "clickData", "clickScale", "clickName", "clickMask" })
            state.setProperty (id, "stale", nullptr);

        ClickLayer::storeClickProperties (state, tc.click, tc.path, tc.isBuiltin);

        EXPECT_EQ (state.hasProperty ("clickSamplePath"), tc.hasPath);
        if (tc.hasPath)
            EXPECT_EQ (state["clickSamplePath"].toString(), tc.path);

        for (const auto* id : { "clickData", "clickScale", "clickName" })
            EXPECT_EQ (state.hasProperty (id), tc.hasAudio) << id;

        EXPECT_EQ (state.hasProperty ("clickMask"), tc.hasMask);

        if (tc.hasAudio)
        {
            EXPECT_EQ (state["clickName"].toString(), tc.click->name);
            // The property must be a double, not text or an integer; it is narrowed to float again
            // when handed to decodeClick.
            EXPECT_TRUE (state["clickScale"].isDouble());
            const auto decoded = PelloryProcessor::decodeClick (state["clickData"].toString(),
                                                           (float) (double) state["clickScale"], "x");
            ASSERT_NE (decoded, nullptr);
            EXPECT_EQ (decoded->buffer.getNumChannels(), tc.click->buffer.getNumChannels());
            EXPECT_EQ (decoded->buffer.getNumSamples(), tc.click->buffer.getNumSamples());
            EXPECT_EQ (decoded->sampleRate, tc.click->sampleRate);
            // Decoding with the stored scale has to restore the level as well as the length, so
            // the peaks are compared too.
            EXPECT_NEAR (decoded->buffer.getMagnitude (0, decoded->buffer.getNumSamples()),
                         tc.click->buffer.getMagnitude (0, tc.click->buffer.getNumSamples()), 1.0e-5f);
        }
    }
}

TEST (ClickLayer, SourcePropertiesFollowTheSample)
{
    juce::ValueTree state ("PelloryState");
    auto kick = std::make_shared<ClickSample>();
    kick->buffer = TestAudioFiles::tones (1, 4410, 44100.0, 55.0, 2.5f);
    kick->name = "Kick";

    ClickLayer::storeSourceProperties (state, kick.get());
    EXPECT_EQ (state["sourceName"].toString(), "Kick");
    EXPECT_NEAR ((double) state["sourceScale"], kick->buffer.getMagnitude (0, 4410), 1.0e-6);
    // Rules out a scale capped at one, with which a peak this high could not be restored.
    EXPECT_GT ((double) state["sourceScale"], 2.0);
    const auto decoded = PelloryProcessor::decodeClick (state["sourceData"].toString(), (float) (double) state["sourceScale"], "Kick");
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (decoded->buffer.getNumSamples(), 4410);

    const ClickSample empty;

    // The cast gives both list entries one pointer type, without which the list's type could not
    // be deduced.
    for (const ClickSample* cleared : { (const ClickSample*) nullptr, &empty })
    {
        // Stores a real sample first each time, so the clearing call has properties to remove.
        ClickLayer::storeSourceProperties (state, kick.get());
        ClickLayer::storeSourceProperties (state, cleared);
        EXPECT_FALSE (state.hasProperty ("sourceData"));
        EXPECT_FALSE (state.hasProperty ("sourceScale"));
        EXPECT_FALSE (state.hasProperty ("sourceName"));
    }
}

//==============================================================================
namespace
{
    /** A wave table of `cycles` sine rows at 100 Hz, decaying slowly, optionally with a side table. */
    OscShape sineShape (int cycles, bool withSide)
    {
        OscShape shape;

        for (int c = 0; c < cycles; ++c)
        {
            // Cycles start 0.01 s apart, which is what makes the pitch 100 Hz.
            shape.cycleTimes.push_back ((float) c * 0.01f);

            // The sine's period is cycleSize while the loop runs to rowSize, so entries past one
            // cycle continue into the next. Each row gets the same sine at full level.
            for (int k = 0; k < OscShape::rowSize; ++k)
                shape.table.push_back ((float) std::sin (juce::MathConstants<double>::twoPi * k / OscShape::cycleSize));
        }

        // The side table is a quarter of the main one and exactly as long, the length it needs in
        // order to be stored.
        if (withSide)
            for (size_t i = 0; i < shape.table.size(); ++i)
                shape.side.push_back (0.25f * shape.table[i]);

        return shape;
    }

    // Reads the cycle count from the front of the stored form, where it is kept as a float. Text
    // that does not decode, or decodes to fewer than 8 bytes, gives -1, which no real shape can
    // match.
    int storedCycleCount (const juce::var& text)
    {
        juce::MemoryBlock block;

        if (! block.fromBase64Encoding (text.toString()) || block.getSize() < 8)
            return -1;

        float n = 0.0f;
        // Copied bytewise, as the block holds raw bytes and not a float object.
        std::memcpy (&n, block.getData(), sizeof (float));
        return (int) n;
    }
}

TEST (ClickLayer, ShapePropertiesKeepTheShapeAsHandedOver)
{
    struct Case
    {
        const char* name;
        OscShape shape;
        bool stored, sideStored;
    };

    auto shortSide = sineShape (8, true);
    // One float short is the smallest mismatch, so it tells an exact length check from a rough
    // one.
    shortSide.side.pop_back();
    auto ragged = sineShape (8, false);
    ragged.table.pop_back();

    // A side table of the wrong length is dropped by itself and the shape stays; a main table of
    // the wrong length, or one without cycles, means that nothing is stored or published.
    const Case cases[] = {
        { "mono wave table",        sineShape (8, false), true,  false },
        { "stereo wave table",      sineShape (8, true),  true,  true },
        { "side one float short",   shortSide,            true,  false },
        { "no cycles",              OscShape(),           false, false },
        { "table one float short",  ragged,               false, false },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        juce::ValueTree state ("PelloryState");
        // Stale values show that a refused shape also removes what an earlier one left.
        state.setProperty ("oscShape", "stale", nullptr);
        state.setProperty ("oscShapeSide", "stale", nullptr);

        const auto published = ClickLayer::storeShapeProperties (state, tc.shape);

        EXPECT_EQ (state.hasProperty ("oscShape"), tc.stored);
        EXPECT_EQ (state.hasProperty ("oscShapeSide"), tc.sideStored);
        EXPECT_EQ (published != nullptr, tc.stored);

        if (! tc.stored)
            continue;

        // Stored uncleaned, published cleaned: reading the stored form back (which cleans the
        // same way) gives the published shape.
        EXPECT_EQ (storedCycleCount (state["oscShape"]), tc.shape.numCycles());
        OscShape restored;
        // A missing side property converts to an empty string, so the mono case goes through the
        // same call.
        ASSERT_TRUE (OscShape::fromStoredForm (state["oscShape"].toString(), state["oscShapeSide"].toString(), restored));
        EXPECT_EQ (restored.cycleTimes, published->cycleTimes);
        EXPECT_EQ (restored.table, published->table);
        EXPECT_EQ (restored.side, published->side);
        EXPECT_EQ (restored.tailValid, published->tailValid);
        EXPECT_EQ (restored.tailRow, published->tailRow);
        EXPECT_TRUE (published->tailValid);
    }
}

//==============================================================================
namespace
{
    // Looks for the five properties that storeClickProperties writes or removes; a new one there
    // has to be added here.
    bool hasAnyClickProperty (const juce::ValueTree& state)
    {
        for (const auto* id : { "clickSamplePath", "clickData", "clickScale", "clickName", "clickMask" })
            if (state.hasProperty (id))
                return true;

        return false;
    }

    /** Plays one note through the audio callback with the oscillator off and the click layer at
        full level over the whole kick, and returns channel 0 of the render.
    */
    juce::AudioBuffer<float> renderClickOnly (PelloryProcessor& p, double rate, int numSamples)
    {
        p.parameters.getParameter ("oscOn")->setValueNotifyingHost (0.0f);

        auto env = std::make_shared<EnvelopeSet>();
        // Two points at level 1, at the start and the end, keep the click's envelope flat, so the
        // render shows the click's own shape.
        env->clickAmp.points = { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
        {
            // The envelopes are replaced while envLock is held, and the scope releases it before
            // the processor is prepared.
            const juce::SpinLock::ScopedLockType lock (p.envLock);
            p.publishedEnvelopes = std::move (env);
        }

        constexpr int blockSize = 512;
        // Preparing comes first, then the note, then the blocks, so the note falls at the start of
        // the render and not in some earlier one.
        p.prepareToPlay (rate, blockSize);
        p.triggerNote (36, 1.0f);

        juce::AudioBuffer<float> out (1, numSamples);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            // The last block may be shorter: 22050 samples are 43 blocks of 512 and one of 34.
            const int len = std::min (blockSize, numSamples - start);
            // The final argument keeps the memory already allocated when the block shrinks.
            block.setSize (2, len, false, false, true);
            midi.clear();
            p.processBlock (block, midi);
            out.copyFrom (0, start, block, 0, 0, len);
        }

        return out;
    }

    /** The first and last sample above the level (linear), or { -1, -1 }. */
    std::pair<int, int> extentAbove (const juce::AudioBuffer<float>& audio, float level)
    {
        // Both stay at -1 when nothing exceeds the level, so callers must check first before using
        // the span.
        int first = -1, last = -1;

        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (0, i)) > level)
            {
                if (first < 0)
                    first = i;

                last = i;
            }

        return { first, last };
    }

    /** Frequency from the mean spacing of rising zero crossings within [start, end). */
    double crossingFrequency (const juce::AudioBuffer<float>& audio, int start, int end, double rate)
    {
        int count = 0, first = -1, last = -1;

        // Starts at 1 at the earliest, because each step also looks at the sample before it.
        for (int i = std::max (1, start); i < end; ++i)
            if (audio.getSample (0, i - 1) < 0.0f && audio.getSample (0, i) >= 0.0f)
            {
                if (first < 0)
                    first = i;

                last = i;
                ++count;
            }

        // Between count crossings lie count - 1 periods: crossings at 10, 54 and 98 at 44100 Hz
        // give 44100 * 2 / 88, about 1002 Hz. With fewer than two there is no spacing to divide
        // by, and the result is 0.
        return count > 1 ? rate * (count - 1) / (last - first) : 0.0;
    }
}

TEST (ClickLayer, ProcessorStartsWithTheBuiltinClickAndNoStoredClick)
{
    PelloryProcessor p;
    ASSERT_NE (p.builtinClick, nullptr);
    EXPECT_EQ (p.builtinClick->name, "Built-in click");
    EXPECT_EQ (p.builtinClick->buffer.getNumSamples(), 1764);

    // Without a preset named "default" to load at start-up, the built-in click stays.
    ProcessorRig::withoutStartupPreset (p);
    const auto click = p.activeClick.load();
    // Compares pointers: the active click is the built-in object itself and not an equal copy.
    EXPECT_EQ (click, p.builtinClick);
    EXPECT_EQ (p.clickName, "Built-in click");
    EXPECT_FALSE (hasAnyClickProperty (p.parameters.state));
    EXPECT_EQ (p.sourceSample.load(), nullptr);
    EXPECT_EQ (p.activeShape.load(), nullptr);
    EXPECT_TRUE (PelloryProcessor::clickDirectory().isDirectory());
}

TEST (ClickLayer, EachKindOfClickLeavesItsStateProperties)
{
    const auto folder = makeScratchFolder ("ClickLayer/kinds");
    const auto file = folder.getChildFile ("Snap.wav");
    ASSERT_TRUE (TestAudioFiles::write (file, TestAudioFiles::tones (2, 4800, 48000.0), 48000.0));

    PelloryProcessor p;
    // Prepared at 96 kHz because the blank click takes its length from the host's rate.
    p.prepareToPlay (96000.0, 256);

    struct Case
    {
        const char* kind;
        std::function<bool (PelloryProcessor&)> install;
        juce::String path, name;
        // audioStored stands for clickData, clickScale and clickName together, which appear or
        // vanish as one.
        bool audioStored, removesImportedTop;
    };

    // The rows run in order on one processor, so each click has to remove the properties of the
    // one before. Blank and none keep importedTop; the other three remove it.
    const Case cases[] = {
        { "factory",  [] (auto& q) { return q.loadFactoryClick ("Click 4"); },        "factory:Click 4",       "Click 4",        false, true },
        { "file",     [&] (auto& q) { return q.loadClickSample (file); },             file.getFullPathName(),  "Snap",           true,  true },
        { "blank",    [] (auto& q) { q.setBlankClick(); return true; },               "",                      " ",              true,  false },
        { "built-in", [] (auto& q) { q.clearClickSample(); return true; },            "",                      "Built-in click", false, true },
        { "none",     [] (auto& q) { q.setClickSampleBuffer (nullptr, ""); return true; }, "",                 "",               false, false },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.kind);
        // A ValueTree is a handle to shared data, so changes made through this copy reach the
        // processor's own state.
        auto state = p.parameters.state;
        state.setProperty ("importedTop", "/kicks/Kick.wav", nullptr);
        // Read after importedTop has been set, so the difference below belongs to the install
        // alone.
        const auto versionBefore = p.stateVersion.load();

        ASSERT_TRUE (tc.install (p));

        // Exactly one step: an install that touches several properties still counts as a single
        // change.
        EXPECT_EQ (p.stateVersion.load(), versionBefore + 1);
        EXPECT_EQ (p.clickName, tc.name);
        EXPECT_EQ (state["clickSamplePath"].toString(), tc.path);
        EXPECT_EQ (state.hasProperty ("clickSamplePath"), tc.path.isNotEmpty());
        EXPECT_EQ (state.hasProperty ("clickData"), tc.audioStored);
        EXPECT_EQ (state.hasProperty ("clickScale"), tc.audioStored);
        EXPECT_EQ (state.hasProperty ("clickName"), tc.audioStored);
        EXPECT_FALSE (state.hasProperty ("clickMask"));
        EXPECT_EQ (state.hasProperty ("importedTop"), ! tc.removesImportedTop);

        const auto click = p.activeClick.load();
        EXPECT_EQ (click == nullptr, juce::String (tc.kind) == "none");

        if (click != nullptr)
            EXPECT_EQ (click->name, tc.name);
    }

    // The blank click follows the host's rate: 0.2 s at 96 kHz.
    p.setBlankClick();
    EXPECT_EQ (p.activeClick.load()->buffer.getNumSamples(), 19200);
    EXPECT_EQ (p.activeClick.load()->sampleRate, 96000.0);
}

TEST (ClickLayer, FailedLoadsChangeNothing)
{
    const auto folder = makeScratchFolder ("ClickLayer/failed-loads");
    const auto text = folder.getChildFile ("text.wav");
    text.replaceWithText ("no audio here");
    const auto pipe = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    PelloryProcessor p;
    // Starts from a factory click instead of the built-in one, so falling back to the default
    // would be noticed too.
    ASSERT_TRUE (p.loadFactoryClick ("Click 2"));
    p.parameters.state.setProperty ("importedTop", "/kicks/Kick.wav", nullptr);
    const auto click = p.activeClick.load();
    // createCopy makes a deep copy. A plain copy would share the live data and so compare as equal
    // whatever changed.
    const auto stateBefore = p.parameters.state.createCopy();
    const auto version = p.stateVersion.load();

    // The first three fail on the name, the others on the file: text, a pipe, a folder and a path
    // with nothing there.
    const std::function<bool()> attempts[] = {
        [&] { return p.loadFactoryClick ("click 2"); },
        [&] { return p.loadFactoryClick ("Click 12"); },
        [&] { return p.loadFactoryClick ("presets"); },
        [&] { return p.loadClickSample (text); },
        [&] { return p.loadClickSample (pipe); },
        [&] { return p.loadClickSample (folder); },
        [&] { return p.loadClickSample (folder.getChildFile ("missing.wav")); },
    };

    for (const auto& attempt : attempts)
    {
        EXPECT_FALSE (attempt());
        EXPECT_EQ (p.activeClick.load(), click);
        EXPECT_EQ (p.clickName, "Click 2");
        EXPECT_EQ (p.stateVersion.load(), version);
        // Compares the whole tree, so importedTop and the click's path are covered without being
        // listed.
        EXPECT_TRUE (p.parameters.state.isEquivalentTo (stateBefore));
    }
}

TEST (ClickLayer, DamagedFilesAreRefusedAsClicksAndWhenAProjectNamesThem)
{
    const auto files = DamagedAudioFiles::writeAll (makeScratchFolder ("ClickLayer/damaged-clicks"));

    for (const auto& file : files)
    {
        SCOPED_TRACE (file.getFileName());

        // Each file gets a processor of its own: one left behind by a read that never returns
        // stays with that read.
        auto p = std::make_shared<PelloryProcessor>();
        ASSERT_TRUE (p->loadFactoryClick ("Click 2"));
        const auto click = p->activeClick.load();
        // A deep copy again, so it keeps what the state was before the load.
        const auto stateBefore = p->parameters.state.createCopy();
        const auto version = p->stateVersion.load();

        const auto loaded = loadClickWithinTheDeadline (p, file);
        if (! loaded.has_value())
        {
            ADD_FAILURE() << "still loading after the deadline";
            // Leaves this processor to the read that is still using it and moves on to the next
            // file.
            continue;
        }

        EXPECT_FALSE (*loaded) << "loaded as " << p->activeClick.load()->buffer.getNumSamples() << " samples";
        EXPECT_TRUE (p->activeClick.load() == click);
        EXPECT_EQ (p->clickName, "Click 2");
        EXPECT_EQ (p->stateVersion.load(), version);
        EXPECT_TRUE (p->parameters.state.isEquivalentTo (stateBefore));

        // A project whose click is this file opens with the built-in click.
        const auto restored = restoreProjectNamingWithinTheDeadline (p, file);
        // Distinguishes a restore that ended with the wrong click from one that never ended.
        EXPECT_EQ (restored.value_or ("still restoring after the deadline"), "Built-in click");
        EXPECT_TRUE (p->activeClick.load() == p->builtinClick);
    }
}

// The same files as clicks: the click layer refuses only files it cannot read, so each loads,
// a single silent frame as much as the rest, and a project naming one opens with it.
TEST (ClickLayer, FilesWhoseListEntriesLeadBackLoadAsClicksAndWhenAProjectNamesThem)
{
    for (const auto& written : ListChunkFiles::writeAll (makeScratchFolder ("ClickLayer/list-chunk-clicks"), ListChunkFiles::looping()))
    {
        const auto file = written.file;
        const auto name = file.getFileNameWithoutExtension();
        // The length is worked out from what was written, not from an earlier read, so an error in
        // the reader cannot confirm itself.
        const auto samples = std::min (written.frames, (int) (4.0 * written.rate));
        SCOPED_TRACE (file.getFileName());

        // A processor per file, as a read that never returns would keep it.
        auto p = std::make_shared<PelloryProcessor>();
        ASSERT_TRUE (p->loadFactoryClick ("Click 2"));
        // Taken after the factory click, whose own install has already moved the version.
        const auto version = p->stateVersion.load();

        const auto loaded = loadClickWithinTheDeadline (p, file);
        if (! loaded.has_value())
        {
            ADD_FAILURE() << "still loading after the deadline";
            continue;
        }

        ASSERT_TRUE (*loaded);
        const auto click = p->activeClick.load();
        EXPECT_EQ (click->name, name);
        EXPECT_EQ (click->sampleRate, written.rate);
        EXPECT_EQ (click->buffer.getNumSamples(), samples);
        EXPECT_EQ (p->clickName, name);
        EXPECT_EQ (p->stateVersion.load(), version + 1);
        EXPECT_EQ (p->parameters.state["clickSamplePath"].toString(), file.getFullPathName());
        EXPECT_TRUE (p->parameters.state.hasProperty ("clickData"));

        // Puts another click in place again, so the restore has to bring the file back and cannot
        // pass by finding it still active.
        ASSERT_TRUE (p->loadFactoryClick ("Click 2"));
        const auto restored = restoreProjectNamingWithinTheDeadline (p, file);
        EXPECT_EQ (restored.value_or ("still restoring after the deadline"), name);

        if (restored.has_value())
        {
            // Read only when the restore has finished; until then another thread may still be
            // changing the processor.
            EXPECT_EQ (p->activeClick.load()->buffer.getNumSamples(), samples);
            EXPECT_EQ (p->parameters.state["clickSamplePath"].toString(), file.getFullPathName());
        }
    }
}

TEST (ClickLayer, FilesWhoseHeaderClaimsMoreThanTheyHoldLoadAsClicksAndWhenAProjectNamesThem)
{
    const auto folder = makeScratchFolder ("ClickLayer/recorded-clicks");
    PelloryProcessor p;

    for (const auto& r : RecordedAudioFiles::all())
    {
        SCOPED_TRACE (r.fileName);
        const auto file = RecordedAudioFiles::write (r, folder).file;

        // Each step starts from the factory click, so neither the load nor the restore can pass on
        // what the step before left active.
        ASSERT_TRUE (p.loadFactoryClick ("Click 2"));
        ASSERT_TRUE (p.loadClickSample (file));
        EXPECT_EQ (p.activeClick.load()->buffer.getNumSamples(), r.frames);
        EXPECT_EQ (p.clickName, file.getFileNameWithoutExtension());

        ASSERT_TRUE (p.loadFactoryClick ("Click 2"));
        // The smallest project for this purpose: it names the file but carries no stored audio, so
        // the click has to come from the file itself.
        juce::XmlElement document ("PelloryState");
        document.setAttribute ("cutVer", 2);
        document.setAttribute ("clickSamplePath", file.getFullPathName());
        p.applyStateXml (document);
        EXPECT_EQ (p.clickName, file.getFileNameWithoutExtension());
        EXPECT_EQ (p.activeClick.load()->buffer.getNumSamples(), r.frames);
    }
}

//==============================================================================
namespace
{
    /** What a file reads as: nothing, or audio at a rate. */
    struct Read
    {
        bool ok = false;
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
    };

    /** The file as the plug-in reads it. */
    Read readThroughThePlugin (const juce::File& file)
    {
        FileFormats formats;
        Read read;
        juce::String name;
        read.ok = ClickLayer::readAudioFile (formats, file, read.audio, read.rate, name);
        return read;
    }

    /** The bytes read by one of the framework's own readers as readAudioFile reads a file: at
        most 4 seconds from the start, the first two channels. */
    Read readThroughTheFramework (juce::AudioFormat& format, const juce::MemoryBlock& bytes)
    {
        const std::unique_ptr<juce::AudioFormatReader> reader (
            format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
        Read read;

        if (reader == nullptr)
            return read;

        // 4.5 s at 44.1 kHz are 198450 frames, of which 176400 are read. The minimum is taken in
        // 64 bits, so a long file's length is not narrowed before it is limited.
        const auto numSamples = (int) juce::jmin (reader->lengthInSamples, (juce::int64) (4.0 * reader->sampleRate));
        read.audio.setSize (reader->numChannels >= 2 ? 2 : 1, numSamples);
        // The buffer's memory starts undefined, so clearing it keeps the bitwise comparison
        // repeatable should the reader fill less than it was asked for.
        read.audio.clear();
        read.ok = reader->read (&read.audio, 0, numSamples, 0, true, true);
        read.rate = reader->sampleRate;
        return read;
    }

    /** True when both hold the same number of channels and samples, every sample with the
        same bits. */
    bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        // The sizes must match first, as memcmp below reads as many samples from b as a holds.
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        // Comparing bits is stricter than comparing values: 0 and -0 differ, while a NaN equals an
        // identical NaN.
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), (size_t) a.getNumSamples() * sizeof (float)) != 0)
                return false;

        return true;
    }

    // Serves as both message and comparison key: two refused reads give the same text, whatever
    // their other fields hold.
    juce::String describe (const Read& read)
    {
        if (! read.ok)
            return "refused";

        return juce::String (read.audio.getNumChannels()) + " channels of " + juce::String (read.audio.getNumSamples())
             + " samples at " + juce::String (read.rate) + " Hz";
    }

    /** Where the two reads differ, one line each; empty when they do not. */
    juce::String differences (const Read& actual, const Read& expected)
    {
        // Shape and rate are settled first, so "the samples differ" always means equal format with
        // different content.
        if (describe (actual) != describe (expected))
            return "read as " + describe (actual) + ", expected " + describe (expected) + "\n";

        return sameAudio (actual.audio, expected.audio) ? juce::String() : "the samples differ\n";
    }

    /** Reads the file, loads it as the click and restores a project naming it, each as the
        file it reads as (the first two) or refused when there is none. The failures, a line
        each. */
    juce::String readLoadAndRestore (const juce::File& file, const juce::File& readsAs)
    {
        // Failures are collected as text instead of being raised here, so the same function serves
        // directly and inside a child process.
        Checks checks;
        const auto read = readThroughThePlugin (file);
        // An empty File stands for "must be refused"; the default Read then has ok false, and
        // describe gives "refused" for it.
        const auto expected = readsAs == juce::File() ? Read() : readThroughThePlugin (readsAs);
        // Guards the reference: if its own file were refused, two refusals would agree and look
        // like success.
        checks.expect (readsAs == juce::File() || expected.ok, "the file it reads as is refused");
        checks.failures << differences (read, expected);

        // A processor left behind by a read that never returns stays with that read.
        auto p = std::make_shared<PelloryProcessor>();
        p->loadFactoryClick ("Click 2");
        const auto click = p->activeClick.load();
        const auto version = p->stateVersion.load();

        const auto loaded = loadClickWithinTheDeadline (p, file);
        checks.expect (loaded.has_value(), "still loading the click after the deadline");

        // Stops here because the unfinished load still holds the processor; a restore on top of it
        // would race with that load.
        if (! loaded.has_value())
            return checks.failures;

        checks.expect (*loaded == expected.ok, juce::String ("the click load ") + (*loaded ? "succeeded" : "failed"));

        // A load either gives exactly the reference audio and rate or leaves pointer, name and
        // version as they were before it.
        if (expected.ok)
            checks.expect (sameAudio (p->activeClick.load()->buffer, expected.audio)
                               && p->activeClick.load()->sampleRate == expected.rate,
                           "the click is not what the file reads as");
        else
            checks.expect (p->activeClick.load() == click && p->clickName == "Click 2" && p->stateVersion.load() == version,
                           "the failed load changed the click");

        const auto restored = restoreProjectNamingWithinTheDeadline (p, file);
        checks.expectEqual (restored.value_or ("still restoring after the deadline"),
                            expected.ok ? file.getFileNameWithoutExtension() : juce::String ("Built-in click"),
                            "the restored click's name");

        // The name alone would not show that the restore decoded the same samples.
        if (restored.has_value() && expected.ok)
            checks.expect (sameAudio (p->activeClick.load()->buffer, expected.audio), "the restored click is not what the file reads as");

        return checks.failures;
    }
}

// Every shape of file the framework's FLAC and Ogg Vorbis writers make reads through the
// plug-in's readers exactly as through the framework's own: the same frames, channels, rate
// and sample bits, up to the 4 seconds read.
TEST (ClickLayer, IntactFlacAndOggFilesReadAsTheFrameworksOwnReadersReadThem)
{
    const auto folder = makeScratchFolder ("ClickLayer/intact-codec-files");

    struct Row
    {
        const char* label;
        bool isFlac;
        int channels;
        double rate, seconds;
        int bits, quality;
    };

    // The two 4.5 s stereo rows pass the four-second limit, and the rows with more than two
    // channels test the choice of the first two. The bits column is used for FLAC only; the Ogg
    // writer is not given it.
    const Row rows[] {
        { "FLAC 16-bit mono 44.1 kHz",             true,  1, 44100.0,  0.5, 16, 5 },
        { "FLAC 16-bit stereo 48 kHz, level 0",    true,  2, 48000.0,  0.5, 16, 0 },
        { "FLAC 24-bit stereo 96 kHz, level 8",    true,  2, 96000.0,  0.3, 24, 8 },
        { "FLAC 24-bit mono 8 kHz",                true,  1, 8000.0,   1.0, 24, 5 },
        { "FLAC 24-bit stereo 192 kHz",            true,  2, 192000.0, 0.2, 24, 5 },
        { "FLAC 24-bit four channels 22.05 kHz",   true,  4, 22050.0,  0.5, 24, 5 },
        { "FLAC 16-bit stereo 44.1 kHz, 4.5 s",    true,  2, 44100.0,  4.5, 16, 5 },
        { "Ogg mono 44.1 kHz, quality 0",          false, 1, 44100.0,  0.5, 32, 0 },
        { "Ogg stereo 48 kHz, quality 3",          false, 2, 48000.0,  0.5, 32, 3 },
        { "Ogg stereo 44.1 kHz, quality 6",        false, 2, 44100.0,  0.5, 32, 6 },
        { "Ogg mono 22.05 kHz, quality 10",        false, 1, 22050.0,  0.5, 32, 10 },
        { "Ogg stereo 96 kHz, quality 5",          false, 2, 96000.0,  0.3, 32, 5 },
        { "Ogg five channels 48 kHz, quality 4",   false, 5, 48000.0,  0.3, 32, 4 },
        { "Ogg stereo 32 kHz, 4.5 s",              false, 2, 32000.0,  4.5, 32, 6 },
        // The heaviest setups the encoder writes (64 channels at quality 10, up to 192 kHz), and
        // more than a reader keeps of them.
        { "Ogg 64 channels 192 kHz, quality 10",   false, 64, 192000.0, 0.1, 32, 10 },
        { "Ogg 64 channels 8 kHz, quality 10, 4.5 s", false, 64, 8000.0, 4.5, 32, 10 },
    };

    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;

    for (const auto& row : rows)
    {
        const auto audio = TestAudioFiles::tones (row.channels, (int) (row.rate * row.seconds), row.rate);
        // The extension goes into the file's name, which later decides which of the framework's
        // readers supplies the reference.
        files.emplace_back (juce::String (row.label) + (row.isFlac ? ".flac" : ".ogg"),
                            row.isFlac ? CodecAudioFiles::flac (audio, row.rate, row.bits, row.quality)
                                       : CodecAudioFiles::ogg (audio, row.rate, row.quality));
    }

    // Two links of one format play as one stream, whether a link's audio fills one page or many.
    const auto link = [] (double seconds, double baseHz)
    {
        return CodecAudioFiles::ogg (TestAudioFiles::tones (2, (int) (seconds * 44100.0), 44100.0, baseHz), 44100.0);
    };
    // The links differ in base frequency, so a repeated or missing link changes the samples. At
    // 1.5 s and 1.0 s, the chain stays under the four-second limit.
    files.emplace_back ("Ogg chain of two stereo 44.1 kHz links.ogg", CodecAudioFiles::chain ({ link (1.5, 220.0), link (1.0, 330.0) }));
    files.emplace_back ("Ogg chain of two one-page links.ogg", CodecAudioFiles::chain ({ link (0.3, 220.0), link (0.3, 330.0) }));

    // As many links as a reader follows, each with the largest setup the encoder writes (six
    // channels at 48 kHz, quality 10): the setups of the whole chain are built.
    std::vector<juce::MemoryBlock> largest;
    // 9600 frames at 48 kHz are 0.2 s, so sixteen links last 3.2 s and the read reaches the last
    // of them.
    const auto sixChannels = CodecAudioFiles::ogg (TestAudioFiles::tones (6, 9600, 48000.0), 48000.0, 10);

    for (int i = 0; i < VorbisfileAudioFormat::maxLinks; ++i)
        largest.push_back (CraftedOggFiles::withSerial (sixChannels, (juce::uint32) (i + 1)));

    files.emplace_back ("Ogg chain of sixteen six-channel links at quality 10.ogg", CodecAudioFiles::chain (largest));

    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE (name);
        ASSERT_FALSE (bytes.isEmpty());
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        juce::FlacAudioFormat flac;
        juce::OggVorbisAudioFormat ogg;
        // The cast to the base class gives both branches of the conditional a common type.
        const auto framework = readThroughTheFramework (name.endsWith (".flac") ? (juce::AudioFormat&) flac : ogg, bytes);
        // The reference has to succeed with audio in it; otherwise two refusals or two empty reads
        // would pass as agreement.
        ASSERT_TRUE (framework.ok);
        ASSERT_GT (framework.audio.getNumSamples(), 0);
        EXPECT_EQ (differences (readThroughThePlugin (file), framework), "");
    }
}

// Chains of Ogg Vorbis streams whose links differ in rate or channels or whose later link is
// not Vorbis, cut or damaged, Ogg headers that ask for millions of codebook entries or 255
// channels, FLAC files cut short, without a length or in an Ogg container, and FLAC files whose
// junk, metadata or frame of zeros libFLAC read through whole, however large. The framework's
// readers crashed on the chains whose second link has fewer channels, played the others at the
// first link's format, and padded the FLAC files with silence or read them as silence; libvorbis
// 1.3.7 divided by zero on one fuzzed file, handed libogg a stale page on another, overflowed
// its stack on the huge books and spent seconds and gigabytes on the rest, and seconds on floor
// 0 of high orders in many channels, on residue of many stages and channels, on coupling and
// floor 1 posts, on blocks that pages ending the stream trim to nothing, on runs of other
// streams' first pages, on junk after the pages and on a chain of large setups; a
// chain with a bad later link was refused whole. Each reads as the audio that decodes in the
// first link's format, or is refused, whether read, loaded as the click or named by a project;
// those that crashed or ran unbounded run in a child with 1 GiB of address space to spare.
TEST (ClickLayer, OggChainsAndDamagedFlacFilesReadTheAudioThatDecodesInTheFirstFormat)
{
    const auto folder = makeScratchFolder ("ClickLayer/codec-faults");
    const auto faults = CodecAudioFiles::all ([] (int channels, int samples, double rate)
    {
        return TestAudioFiles::tones (channels, samples, rate);
    });

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.fileName);
        const auto file = folder.getChildFile (fault.fileName);
        ASSERT_TRUE (file.replaceWithData (fault.bytes.getData(), fault.bytes.getSize()));
        // Stays an empty File when the fault has no audio to give, which readLoadAndRestore takes
        // as a file to be refused.
        auto readsAs = juce::File();

        if (! fault.readsAs.isEmpty())
        {
            // Written under the same extension as the faulty file, and under another name so that
            // the two do not overwrite each other.
            readsAs = folder.getChildFile (juce::String ("reads as ") + fault.fileName);
            ASSERT_TRUE (readsAs.replaceWithData (fault.readsAs.getData(), fault.readsAs.getSize()));
        }

        // Holds until the end of this iteration, so it covers the read, the load and the restore
        // alike. Faults without bounds of their own get the default ones.
        const LibFlacAudioFormat::ScopedBounds flacBounds (fault.flacBounds.value_or (LibFlacAudioFormat::Bounds {}));

        // Only the faults marked as crashing or unbounded pay for a child process; the others run
        // here, where a failure is easier to debug.
        if (fault.crashed || fault.unbounded)
            runInChildWithin (CodecAudioFiles::maxExtraBytes, [file, readsAs] { return readLoadAndRestore (file, readsAs); });
        else
            EXPECT_EQ (readLoadAndRestore (file, readsAs), "");
    }
}

TEST (ClickLayer, FileClicksKeepTheirChannelsRateAndAtMostFourSeconds)
{
    PelloryProcessor p;
    const auto clicks = PelloryProcessor::clickDirectory();
    const auto elsewhere = makeScratchFolder ("ClickLayer/file-clicks");

    struct Case
    {
        juce::File file;
        int channels;
        double rate, seconds;
        juce::String name;
        int expectedChannels, expectedSamples;
    };

    // The first two rows use the same kind of file, inside and outside the click folder, so only
    // the place explains the difference in name. The last two exceed the channel and the length
    // limits.
    const Case cases[] = {
        { clicks.getChildFile ("Perc/Snap.aiff"),    1, 44100.0, 0.1, "Perc/Snap",    1, 4410 },
        { elsewhere.getChildFile ("Snap.aiff"),      1, 44100.0, 0.1, "Snap",         1, 4410 },
        { clicks.getChildFile ("Wide.flac"),         2, 48000.0, 0.2, "Wide",         2, 9600 },
        { elsewhere.getChildFile ("Quad.wav"),       4, 22050.0, 0.1, "Quad",         2, 2205 },
        { elsewhere.getChildFile ("Long.wav"),       2, 44100.0, 6.0, "Long",         2, 176400 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.file.getFullPathName());
        // The Perc folder may not exist yet, and the file cannot be written without it.
        tc.file.getParentDirectory().createDirectory();
        ASSERT_TRUE (TestAudioFiles::write (tc.file, TestAudioFiles::tones (tc.channels, (int) (tc.rate * tc.seconds), tc.rate), tc.rate));

        ASSERT_TRUE (p.loadClickSample (tc.file));
        const auto click = p.activeClick.load();
        EXPECT_EQ (click->name, tc.name);
        EXPECT_EQ (p.clickName, tc.name);
        EXPECT_EQ (click->buffer.getNumChannels(), tc.expectedChannels);
        EXPECT_EQ (click->buffer.getNumSamples(), tc.expectedSamples);
        EXPECT_EQ (click->sampleRate, tc.rate);
        EXPECT_EQ (p.parameters.state["clickSamplePath"].toString(), tc.file.getFullPathName());
        // A user file's audio goes into the state with its name, so the display name has to match
        // here as well.
        EXPECT_EQ (p.parameters.state["clickName"].toString(), tc.name);
    }
}

TEST (ClickLayer, AClickAtAnotherRatePlaysAtItsOwnPitchAndLength)
{
    // A 100 ms, 1 kHz burst at 48 kHz played by a host at 44.1 kHz.
    const auto folder = makeScratchFolder ("ClickLayer/other-rate");
    const auto file = folder.getChildFile ("Burst.wav");
    juce::AudioBuffer<float> burst (1, 4800);

    for (int i = 0; i < 4800; ++i)
        burst.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0));

    ASSERT_TRUE (TestAudioFiles::write (file, burst, 48000.0));

    PelloryProcessor p;
    ASSERT_TRUE (p.loadClickSample (file));

    const double hostRate = 44100.0;
    // Half a second of output leaves ample room after the 100 ms burst, so a click that plays too
    // long is not cut off by the render.
    const auto out = renderClickOnly (p, hostRate, 22050);
    // -40 dB is 0.01 in linear terms, well under the burst's 0.5.
    const auto [first, last] = extentAbove (out, juce::Decibels::decibelsToGain (-40.0f));

    ASSERT_GE (first, 0) << "the click sounds";
    // Played without rate conversion, the 4800 samples would last 108.8 ms at 44.1 kHz and sound
    // at 918.75 Hz, both outside the tolerances here.
    EXPECT_NEAR ((last - first) / hostRate * 1000.0, 100.0, 2.0) << "ms";
    // 200 samples are left out at each end, so the edges of the burst do not disturb the zero
    // crossings.
    EXPECT_NEAR (crossingFrequency (out, first + 200, last - 200, hostRate), 1000.0, 10.0);
}

TEST (ClickLayer, EveryFactoryClickLoadsAndSounds)
{
    PelloryProcessor p;

    // The kick without its click is silent here: the oscillator is off.
    p.setClickSampleBuffer (std::make_shared<ClickSample> (*ClickLayer::makeBlankClick (44100.0)), {});
    const auto silent = renderClickOnly (p, 44100.0, 8192);
    // This baseline is what lets the loop below credit whatever it hears to the factory click.
    EXPECT_LT (silent.getMagnitude (0, 0, silent.getNumSamples()), 1.0e-6f);

    for (const auto& name : ClickLayer::factoryClickNames())
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (p.loadFactoryClick (name));
        EXPECT_EQ (p.clickName, name);

        // 8192 samples are 16 whole blocks, about 186 ms. The same processor is prepared and
        // triggered afresh for each click.
        const auto out = renderClickOnly (p, 44100.0, 8192);
        const auto peakDb = juce::Decibels::gainToDecibels (out.getMagnitude (0, 0, out.getNumSamples()));
        // The window runs from 0.1 to about 2 in linear terms, which catches both a nearly silent
        // click and a badly overloaded one.
        EXPECT_GT (peakDb, -20.0f);
        EXPECT_LT (peakDb, 6.0f);

        // The peak alone need not reveal a NaN, since comparisons with one are false, so the
        // samples are tested one by one.
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (0, i)));
    }
}

TEST (ClickLayer, SourceAndShapeGoIntoTheStateWithoutMovingTheVersion)
{
    PelloryProcessor p;
    const auto version = p.stateVersion.load();
    // Shares its data with the processor's state, so the checks below see each change without
    // fetching it again.
    auto state = p.parameters.state;

    auto kick = std::make_shared<ClickSample>();
    kick->buffer = TestAudioFiles::tones (2, 8820, 44100.0, 55.0);
    kick->name = "Kick";
    p.setSourceSample (kick);
    // The processor keeps the very object it was given, not a copy.
    EXPECT_EQ (p.sourceSample.load(), kick);
    EXPECT_TRUE (state.hasProperty ("sourceData"));
    EXPECT_EQ (state["sourceName"].toString(), "Kick");

    p.setSourceSample (nullptr);
    EXPECT_EQ (p.sourceSample.load(), nullptr);
    EXPECT_FALSE (state.hasProperty ("sourceData") || state.hasProperty ("sourceScale") || state.hasProperty ("sourceName"));

    p.setOscShape (sineShape (8, true));
    const auto shape = p.activeShape.load();
    ASSERT_NE (shape, nullptr);
    EXPECT_TRUE (shape->isWaveTable());
    // The shape handed over comes from sineShape, which does not set the tail; it is found when
    // the shape is published.
    EXPECT_TRUE (shape->tailValid);
    EXPECT_TRUE (state.hasProperty ("oscShape"));
    EXPECT_TRUE (state.hasProperty ("oscShapeSide"));

    // A shape without cycles acts as the way to remove one: the active shape becomes null and both
    // properties go.
    p.setOscShape (OscShape());
    EXPECT_EQ (p.activeShape.load(), nullptr);
    EXPECT_FALSE (state.hasProperty ("oscShape") || state.hasProperty ("oscShapeSide"));

    // Checked once at the end, so it covers the four calls above, the clearing ones as well as the
    // setting ones.
    EXPECT_EQ (p.stateVersion.load(), version);
}
