/*
 * Turns clicks into the text forms kept in saved state and back, and compares what returns with
 * what went in. Audio travels as Base64 of a FLAC stream beside a separate scale, while a mask
 * travels as one byte per sample in JUCE's own length-prefixed text. The scale that encodeClick
 * writes through its reference argument has to reach decodeClick, or clicks with peaks above one
 * come back too quiet. A failed step shows as empty text from the encoders, a null click from
 * decodeClick, and false with an emptied mask from decodeMask.
 */
#include "processor/ClickCoding.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
    /** A click-like test signal: a decaying sweep plus noise, scaled to the given peak. */
    ClickSample makeClick (int numChannels, double rate, int numSamples, float peak)
    {
        ClickSample click;
        click.sampleRate = rate;
        click.name = "test";
        click.buffer.setSize (numChannels, numSamples);
        // The seed comes from the shape, so equal arguments give equal noise and a failure can be
        // repeated: two channels of 4800 samples use seed 6800.
        juce::Random random (numChannels * 1000 + numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            double phase = 0.0;

            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = i / rate;
                // The phase counts cycles and is accumulated, because the frequency changes at
                // each sample: 3300 Hz at the start, about 1404 Hz after 5 ms, then towards 300
                // Hz.
                phase += (300.0 + 3000.0 * std::exp (-t / 0.005)) / rate;
                const auto env = std::exp (-t / 0.02);
                // Adding ch as a phase offset in radians makes stereo channels differ, so swapped
                // or merged channels would show in a comparison.
                click.buffer.setSample (ch, i, (float) (env * (0.8 * std::sin (juce::MathConstants<double>::twoPi * phase + ch)
                                                               + 0.2 * (2.0 * random.nextDouble() - 1.0))));
            }
        }

        // The magnitude is taken across the channels together, so one gain sets the peak and keeps
        // their balance. The signal must not be silent, as its magnitude is the divisor.
        click.buffer.applyGain (peak / click.buffer.getMagnitude (0, numSamples));
        return click;
    }

    juce::MemoryBlock decodeStandardBase64 (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
        return out.getMemoryBlock();
    }

    std::unique_ptr<juce::AudioFormatReader> openFlac (const juce::MemoryBlock& bytes)
    {
        juce::FlacAudioFormat flac;
        // The reader owns the memory stream, and the final true has the stream deleted when no
        // reader can be made.
        return std::unique_ptr<juce::AudioFormatReader> (flac.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    }

    juce::String flacText (const juce::AudioBuffer<float>& audio, double rate)
    {
        juce::MemoryBlock bytes;
        {
            // The inner scope destroys the writer before the bytes are encoded as text; that is
            // when the FLAC stream is finished and flushed into the block.
            juce::FlacAudioFormat flac;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                flac.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                      (unsigned int) audio.getNumChannels(), 24, {}, 5));
            EXPECT_NE (writer, nullptr);
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize());
    }
}

TEST (ClickCoding, AudioRoundTripsWithinTwentyFourBitsForMonoAndStereoAtSeveralRates)
{
    struct Case { int channels; double rate; int samples; float peak; };
    // Peaks on both sides of one, and exactly one, cover clicks stored as they are and clicks that
    // must be scaled down to fit.
    const Case cases[] = { { 1, 44100.0, 1764, 0.7f }, { 2, 48000.0, 4800, 0.7f },
                           { 1, 96000.0, 9600, 2.5f }, { 2, 192000.0, 5000, 2.5f },
                           { 2, 22050.0, 1000, 1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, " + juce::String (c.rate) + " Hz, peak " + juce::String (c.peak));
        const auto click = makeClick (c.channels, c.rate, c.samples, c.peak);

        // An impossible value, so an encoder that never writes the scale is noticed.
        float scale = -1.0f;
        const auto text = PelloryProcessor::encodeClick (click, scale);
        ASSERT_TRUE (text.isNotEmpty());
        // Quiet clicks are not raised: a peak of 0.7 gives scale 1, a peak of 2.5 gives 2.5.
        EXPECT_FLOAT_EQ (scale, std::max (c.peak, 1.0f));

        // The stored stream is 24-bit FLAC with the click's channels and rate.
        const auto reader = openFlac (decodeStandardBase64 (text));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ ((int) reader->numChannels, c.channels);
        EXPECT_EQ (reader->lengthInSamples, c.samples);

        // The name comes from the argument, not from the stream: the click was encoded as "test".
        const auto decoded = PelloryProcessor::decodeClick (text, scale, "back");
        ASSERT_NE (decoded, nullptr);
        EXPECT_EQ (decoded->buffer.getNumChannels(), c.channels);
        EXPECT_EQ (decoded->buffer.getNumSamples(), c.samples);
        EXPECT_EQ (decoded->sampleRate, c.rate);
        EXPECT_EQ (decoded->name, "back");
        EXPECT_EQ (decoded->mask.getNumSamples(), 0);

        // One 24-bit step is 1/2^23, and decoding multiplies the rounding error by the scale. At
        // scale 2.5 the allowance is 2.5 * 2.5 / 8388608, about 7.5e-7.
        const auto tolerance = 2.5f * scale / (float) (1 << 23);
        float worst = 0.0f;

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.samples; ++i)
                worst = std::max (worst, std::abs (decoded->buffer.getSample (ch, i) - click.buffer.getSample (ch, i)));

        EXPECT_LE (worst, tolerance);
        EXPECT_NEAR (decoded->buffer.getMagnitude (0, c.samples), c.peak, tolerance);
    }
}

TEST (ClickCoding, TextIsStandardBase64WithoutLineBreaks)
{
    float scale = 0.0f;
    // Noise in 20000 stereo samples compresses poorly, so the text is long enough for a wrapping
    // encoder to break it.
    const auto text = PelloryProcessor::encodeClick (makeClick (2, 44100.0, 20000, 0.9f), scale);

    ASSERT_TRUE (text.isNotEmpty());
    EXPECT_EQ (text.length() % 4, 0);
    EXPECT_TRUE (text.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="));
    // The sixth character also holds the top four bits of the byte after the marker. They are zero
    // because the stream information block has type 0 and is not the last metadata block.
    EXPECT_TRUE (text.startsWith ("ZkxhQw")); // "fLaC"
}

TEST (ClickCoding, ScaleAtOrBelowOneOrNotFiniteLeavesTheStoredLevel)
{
    const auto click = makeClick (1, 44100.0, 2000, 0.5f);
    float scale = 0.0f;
    const auto text = PelloryProcessor::encodeClick (click, scale);
    // The loop below compares with the stored level, which equals the click's own only while the
    // scale is one.
    ASSERT_EQ (scale, 1.0f);

    // Applied as given, 0.5 would halve the peak to 0.25, zero would silence it, -3 would raise it
    // to 1.5, and the non-finite values would spoil the samples.
    for (const auto s : { 0.5f, 1.0f, 0.0f, -3.0f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN() })
    {
        const auto decoded = PelloryProcessor::decodeClick (text, s, {});
        ASSERT_NE (decoded, nullptr);
        EXPECT_NEAR (decoded->buffer.getMagnitude (0, 2000), 0.5f, 1.0e-6f) << "scale " << s;
    }
}

TEST (ClickCoding, StreamsOfMoreThanTwoChannelsDecodeToTheirFirstTwo)
{
    juce::AudioBuffer<float> audio (3, 500);

    // Amplitudes of 0.1, 0.2 and 0.3 identify the channels, so a mix-down or a wrong choice would
    // change the magnitudes compared below.
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 500; ++i)
            audio.setSample (ch, i, 0.1f * (float) (ch + 1) * std::sin (0.05f * (float) i));

    const auto decoded = PelloryProcessor::decodeClick (flacText (audio, 48000.0), 1.0f, "three");
    ASSERT_NE (decoded, nullptr);
    ASSERT_EQ (decoded->buffer.getNumChannels(), 2);
    EXPECT_NEAR (decoded->buffer.getMagnitude (0, 0, 500), audio.getMagnitude (0, 0, 500), 1.0e-6f);
    EXPECT_NEAR (decoded->buffer.getMagnitude (1, 0, 500), audio.getMagnitude (1, 0, 500), 1.0e-6f);
}

TEST (ClickCoding, SilentAndEmptyClicks)
{
    ClickSample silent;
    silent.buffer.setSize (1, 8820);
    silent.buffer.clear();
    float scale = 0.0f;
    const auto text = PelloryProcessor::encodeClick (silent, scale);
    // A peak of zero still gives scale one, which keeps the scaling free of a division by zero.
    EXPECT_EQ (scale, 1.0f);
    const auto decoded = PelloryProcessor::decodeClick (text, scale, " ");
    ASSERT_NE (decoded, nullptr);
    EXPECT_EQ (decoded->buffer.getNumSamples(), 8820);
    EXPECT_EQ (decoded->buffer.getMagnitude (0, 8820), 0.0f);

    // No channels: the writer refuses, and the text is empty.
    scale = 0.0f;
    EXPECT_TRUE (PelloryProcessor::encodeClick (ClickSample {}, scale).isEmpty());
    // The scale was reset to zero above, so this shows it is written even when encoding fails.
    EXPECT_EQ (scale, 1.0f);

    // A rate the writer refuses: empty text.
    auto badRate = makeClick (1, 44100.0, 100, 0.5f);
    // The rate is changed only after makeClick has used it as a divisor.
    badRate.sampleRate = 0.0;
    EXPECT_TRUE (PelloryProcessor::encodeClick (badRate, scale).isEmpty());

    // Channels but no samples: a stream without samples gives no click.
    ClickSample noSamples;
    noSamples.buffer.setSize (2, 0);
    // The literal 1.0f keeps the result independent of argument evaluation order, since the inner
    // call writes scale.
    EXPECT_EQ (PelloryProcessor::decodeClick (PelloryProcessor::encodeClick (noSamples, scale), 1.0f, {}), nullptr);
}

TEST (ClickCoding, TextsThatHoldNoReadableStreamGiveNoClick)
{
    float scale = 0.0f;
    const auto good = PelloryProcessor::encodeClick (makeClick (1, 44100.0, 3000, 0.5f), scale);

    juce::MemoryBlock wav;
    {
        // A well-formed WAV file: it is audio, yet the decoder must take FLAC and nothing else.
        juce::WavAudioFormat format;
        juce::AudioBuffer<float> audio (1, 100);
        audio.clear();
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (wav, false), 44100.0, 1, 24, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, 100);
    }

    // The cut at 40 lies between groups of four characters, so the stray newline or space is the
    // one thing wrong. The '-' belongs to the URL variant of Base64, not to the standard alphabet.
    const juce::String cases[] = {
        {},
        good.substring (0, 40) + "\n" + good.substring (40),
        good.substring (0, 40) + " " + good.substring (40),
        good.replaceCharacter ('A', '-'),
        juce::Base64::toBase64 (wav.getData(), wav.getSize()),
        juce::Base64::toBase64 ("not audio at all", 16),
        "====",
    };

    for (const auto& text : cases)
        EXPECT_EQ (PelloryProcessor::decodeClick (text, 1.0f, {}), nullptr) << text.substring (0, 60);
}

TEST (ClickCoding, MaskBytesAndTheirText)
{
    ClickSample click;
    click.buffer.setSize (1, 3);
    click.buffer.clear();
    click.mask.setSize (1, 3);
    click.mask.setSample (0, 0, -0.2f);
    click.mask.setSample (0, 1, 0.5f);
    click.mask.setSample (0, 2, 1.7f);

    const auto text = ClickCoding::encodeMask (click);
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));
    ASSERT_EQ (block.getSize(), 3u);
    EXPECT_EQ ((juce::uint8) block[0], 0);
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ ((juce::uint8) block[1], 128);
    EXPECT_EQ ((juce::uint8) block[2], 255);
    // JUCE's MemoryBlock text starts with the byte count and a dot and uses its own alphabet, so
    // it cannot be read as standard Base64.
    EXPECT_TRUE (text.startsWith ("3."));

    ClickSample back;
    // The buffer's length has to be set before decoding, because the mask is accepted only if it
    // matches.
    back.buffer.setSize (1, 3);
    ASSERT_TRUE (ClickCoding::decodeMask (text, back));
    ASSERT_EQ (back.mask.getNumChannels(), 1);
    ASSERT_EQ (back.mask.getNumSamples(), 3);
    EXPECT_FLOAT_EQ (back.mask.getSample (0, 0), 0.0f);
    // The byte form is not exact: 128 / 255 is 0.50196, slightly above the 0.5 that went in.
    EXPECT_NEAR (back.mask.getSample (0, 1), 0.50196f, 1.0e-5f);
    EXPECT_FLOAT_EQ (back.mask.getSample (0, 2), 1.0f);
}

TEST (ClickCoding, MaskByteRounding)
{
    // The NaN needs a rule of its own, as converting one to an integer is undefined in C++; it
    // becomes zero, while infinity clamps to 255.
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 1.0f, 255 }, { 0.5f, 128 }, { 0.2f, 51 },
                                            { -1.0f, 0 }, { 7.0f, 255 },
                                            { std::numeric_limits<float>::quiet_NaN(), 0 },
                                            { std::numeric_limits<float>::infinity(), 255 } };

    for (const auto& [value, byte] : cases)
        EXPECT_EQ ((int) ClickCoding::maskByte (value), byte) << value;
}

TEST (ClickCoding, MasksOfAnotherLengthAreNeitherWrittenNorRead)
{
    ClickSample click;
    click.buffer.setSize (1, 1001);
    click.buffer.clear();
    click.mask.setSize (1, 1000);
    click.mask.clear();
    EXPECT_TRUE (ClickCoding::encodeMask (click).isEmpty());

    click.mask.setSize (0, 0);
    EXPECT_TRUE (ClickCoding::encodeMask (click).isEmpty());

    juce::HeapBlock<char> bytes (1000, true);
    const auto text1000 = juce::MemoryBlock (bytes.get(), 1000).toBase64Encoding();

    // A fitting mask is put in place first, so the refusal below must actively empty it rather
    // than merely leave it alone.
    click.mask.setSize (1, 1001);
    EXPECT_FALSE (ClickCoding::decodeMask (text1000, click));
    EXPECT_EQ (click.mask.getNumSamples(), 0);

    ClickSample exact;
    exact.buffer.setSize (1, 1000);
    EXPECT_TRUE (ClickCoding::decodeMask (text1000, exact));
    EXPECT_EQ (exact.mask.getNumSamples(), 1000);

    // No count, no dot, a negative count, one beyond an int, and 1001 against a 1000-sample click.
    // The mask decoded above is still in place for the first text, which must clear it.
    for (const auto* text : { "", "garbage", "1000", "-5.AAAA", "99999999999999.AAAA", "1001.AAAA" })
    {
        EXPECT_FALSE (ClickCoding::decodeMask (text, exact)) << text;
        EXPECT_EQ (exact.mask.getNumSamples(), 0) << text;
    }
}
