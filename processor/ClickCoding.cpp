/*
 * Turns a click's audio and its oscillator mask into two separate texts and back. Audio is brought
 * within full scale, compressed as FLAC and written as base-64; the scale is handed back beside
 * the text, and the decoder multiplies it in again. The mask is checked against the click's sample
 * count, so the audio must already be in the click when decodeMask runs.
 */
#include "processor/ClickCoding.h"
#include "processor/PluginProcessor.h"
#include "engine/MemoryBlockText.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

namespace
{
    constexpr int flacBitsPerSample = 24;
    constexpr int flacQualityIndex = 5;

    // A FLAC frame describes at most 65536 samples per channel and takes at least 10 bytes
    // (a 6-byte header, a constant subframe of 2 bytes, a 2-byte footer), which bounds the
    // samples a stream of a given size can really hold, whatever its header claims.
    constexpr juce::int64 minFlacFrameBytes = 10;
    constexpr juce::int64 maxFlacFrameSamples = 65536;

    // The added 1 covers the part of a frame that the division drops: 25 bytes give (2 + 1) *
    // 65536 = 196608 samples.
    juce::int64 samplesBoundForBytes (size_t numBytes) noexcept
    {
        return ((juce::int64) numBytes / minFlacFrameBytes + 1) * maxFlacFrameSamples;
    }
}

juce::String PelloryProcessor::encodeClick (const ClickSample& click, float& scaleOut)
{
    // A deep copy, because the gain below would otherwise change the caller's click.
    juce::AudioBuffer<float> copy (click.buffer);
    const auto numChannels = copy.getNumChannels();
    const auto numSamples = copy.getNumSamples();

    float peak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
        peak = juce::jmax (peak, copy.getMagnitude (ch, 0, numSamples));

    if (numChannels == 0 || copy.hasBeenCleared())
    {
        scaleOut = 1.0f;
    }
    else
    {
        // A peak of 2 gives scale 2 and halves the samples; a peak of 0.5 gives scale 1 and leaves
        // them as they are.
        scaleOut = juce::jmax (peak, 1.0f);

        if (peak > 1.0f)
            copy.applyGain (1.0f / peak);
    }

    juce::MemoryBlock flacBytes;
    auto stream = std::make_unique<juce::MemoryOutputStream> (flacBytes, false);
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream.get(), click.sampleRate,
                                                                          (unsigned int) numChannels,
                                                                          flacBitsPerSample, {},
                                                                          flacQualityIndex));
    // Without a writer the stream still belongs to the unique_ptr, which frees it on return.
    if (writer == nullptr)
        return {};

    juce::ignoreUnused (stream.release()); // the writer owns the stream now
    writer->writeFromAudioSampleBuffer (copy, 0, numSamples);
    writer.reset(); // completes the stream and trims the block to its size

    return juce::Base64::toBase64 (flacBytes.getData(), flacBytes.getSize());
}

std::shared_ptr<ClickSample> PelloryProcessor::decodeClick (const juce::String& text, float scale,
                                                       const juce::String& name)
{
    juce::MemoryOutputStream decoded; // starts with room for 256 bytes and grows

    if (! juce::Base64::convertFromBase64 (decoded, text) || decoded.getDataSize() == 0)
        return {};

    // The input stream below reads this block without copying it, so the block is declared before
    // the reader and outlives it.
    const auto bytes = decoded.getMemoryBlock();
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader (
        flac.createReaderFor (new juce::MemoryInputStream (bytes, false), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0
        || ! (reader->sampleRate > 0.0))
        return {};

    // A 100-byte stream that claims 10 million samples gets (10 + 1) * 65536 = 720896, since that
    // is below maxDecodedSamples.
    const auto numSamples = (int) juce::jmin (reader->lengthInSamples, (juce::int64) ClickCoding::maxDecodedSamples,
                                              samplesBoundForBytes (bytes.getSize()));
    const auto numChannels = (int) juce::jmin (reader->numChannels, 2u);

    auto click = std::make_shared<ClickSample>();
    click->buffer.setSize (numChannels, numSamples);
    click->name = name;

    if (! reader->read (&click->buffer, 0, numSamples, 0, true, true))
        return {};

    // A scale that is not finite (a damaged state) would turn the audio into infinities.
    if (scale > 1.0f && std::isfinite (scale))
        click->buffer.applyGain (scale);

    click->sampleRate = reader->sampleRate;
    return click;
}

juce::uint8 ClickCoding::maskByte (float value) noexcept
{
    if (! (value > 0.0f))
        return 0;

    return (juce::uint8) std::nearbyint (juce::jmin (value, 1.0f) * 255.0f);
}

juce::String ClickCoding::encodeMask (const ClickSample& click)
{
    const auto n = click.mask.getNumSamples();

    // decodeMask accepts only one byte per click sample, so a mask of another length is not
    // written at all.
    if (n <= 0 || click.mask.getNumChannels() < 1 || n != click.buffer.getNumSamples())
        return {};

    juce::HeapBlock<juce::uint8> bytes ((size_t) n);
    const auto* values = click.mask.getReadPointer (0);

    for (int i = 0; i < n; ++i)
        bytes[i] = maskByte (values[i]);

    return MemoryBlockText::encode (bytes.get(), (size_t) n);
}

bool ClickCoding::decodeMask (const juce::String& text, ClickSample& click)
{
    // Dropping the old mask first means that a failure below leaves the click without one.
    click.mask.setSize (0, 0);

    const auto n = click.buffer.getNumSamples();
    juce::MemoryBlock block;

    // The size comparison also refuses a text that decodes to fewer than n bytes, which would make
    // the loop read past the block.
    if (n <= 0 || ! MemoryBlockText::decode (text, block, (size_t) n) || block.getSize() != (size_t) n)
        return false;

    click.mask.setSize (1, n);
    auto* values = click.mask.getWritePointer (0);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    for (int i = 0; i < n; ++i)
        values[i] = (float) bytes[i] / 255.0f;

    return true;
}
