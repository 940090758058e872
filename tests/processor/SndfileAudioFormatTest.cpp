#include "processor/SndfileAudioFormat.h"
#include "support/RecordedAudioFiles.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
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
                ASSERT_NEAR (buffer.getSample (ch, i), expected, 1.0 / 32767.0) << ch << " " << index;
            }
        }
    }

    // The right channel alone, into a one-channel buffer.
    juce::AudioBuffer<float> right (1, 100);
    ASSERT_TRUE (reader->read (&right, 0, 100, 2000, false, true));
    EXPECT_NEAR (right.getSample (0, 50), audio.getSample (1, 2050), 1.0 / 32767.0);
}

TEST (SndfileAudioFormat, AStreamEndingBeforeItsLengthGivesTheFramesThatCameAndShortensTheReader)
{
    const auto audio = TestAudioFiles::tones (2, 10000, 44100.0);
    const auto bytes = wavOf (audio);

    SndfileAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new RecordedAudioFiles::EndingEarlyStream (bytes, 44 + 4 * 6000 + 2), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, 10000);

    juce::AudioBuffer<float> buffer (2, 10000);
    ASSERT_TRUE (reader->read (&buffer, 0, 10000, 0, true, true));
    EXPECT_EQ (reader->lengthInSamples, 6000);
    EXPECT_NEAR (buffer.getSample (0, 5999), audio.getSample (0, 5999), 1.0 / 32767.0);
    EXPECT_EQ (buffer.getMagnitude (6000, 4000), 0.0f);
}

TEST (SndfileAudioFormat, RefusesWhatIsNoWavOrAiffAndDeletesTheStreamOnlyWhenAsked)
{
    struct WatchedStream : juce::MemoryInputStream
    {
        WatchedStream (const juce::MemoryBlock& bytes, bool& deleted)
            : juce::MemoryInputStream (bytes, false), flag (deleted) {}
        ~WatchedStream() override { flag = true; }
        bool& flag;
    };

    // A Sun/NeXT file, which libsndfile reads too, and a FLAC file: neither is taken behind a
    // WAV or AIFF name.
    juce::MemoryOutputStream au;
    au.write (".snd", 4);
    au.writeIntBigEndian (24);
    au.writeIntBigEndian (200);
    au.writeIntBigEndian (3); // 16-bit linear
    au.writeIntBigEndian (8000);
    au.writeIntBigEndian (1);
    au.writeRepeatedByte (1, 200);

    juce::MemoryBlock flac;
    {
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
        EXPECT_EQ (format.createReaderFor (&kept, false), nullptr) << bytes.getSize();
        EXPECT_FALSE (deleted);

        bool deletedToo = false;
        EXPECT_EQ (format.createReaderFor (new WatchedStream (bytes, deletedToo), true), nullptr) << bytes.getSize();
        EXPECT_TRUE (deletedToo);
    }

    for (const auto* name : { "/x/kick.wav", "/x/kick.WAV", "/x/kick.aif", "/x/kick.aiff" })
        EXPECT_TRUE (format.canHandleFile (juce::File (name))) << name;

    EXPECT_FALSE (format.canHandleFile (juce::File ("/x/kick.flac")));
    EXPECT_EQ (format.createWriterFor (nullptr, 44100.0, 1u, 16, {}, 0), nullptr);
}
