#include "processor/Mpg123AudioFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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
