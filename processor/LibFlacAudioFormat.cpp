#include "processor/LibFlacAudioFormat.h"
#include "processor/ClickLayer.h"
#include "processor/DecodedAudioReader.h"

#include <FLAC/stream_decoder.h>

#include <climits>
#include <memory>
#include <mutex>
#include <utility>

namespace
{
    const char* const flacFormatName = "FLAC file";

    std::mutex boundsLock;
    LibFlacAudioFormat::Bounds boundsInForce;

    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* d) const noexcept { FLAC__stream_decoder_delete (d); }
    };

    /** What the decoder's callbacks gather. */
    struct Decoding
    {
        Decoding (juce::InputStream& in, const LibFlacAudioFormat::Bounds& b) : input (in), bounds (b) {}

        juce::InputStream& input;
        const LibFlacAudioFormat::Bounds bounds;
        juce::int64 metadataBytes = 0, frameBytes = 0; ///< read so far, before the first frame and from it on
        bool hasStreamInfo = false;
        bool ended = false; ///< an error, a frame of another format or the cap: no more audio
        unsigned int rate = 0, channels = 0, bits = 0;
        int maxFrames = 0, numFrames = 0;
        juce::AudioBuffer<float> audio;

        void takeStreamInfo (const FLAC__StreamMetadata_StreamInfo& info)
        {
            if (hasStreamInfo || ended)
                return;

            hasStreamInfo = true;
            rate = info.sample_rate;
            channels = info.channels;
            bits = info.bits_per_sample;

            if (rate == 0 || channels == 0 || bits == 0 || bits > 32)
            {
                ended = true;
                return;
            }

            maxFrames = (int) juce::jmin ((juce::int64) ClickLayer::maxFileSamples,
                                          (juce::int64) (LibFlacAudioFormat::maxSeconds * (double) rate));
            // Room for the frames the header announces (a second's worth when it announces
            // none), never more than the cap: the frames that come decide the length.
            const auto announced = info.total_samples > 0 ? (juce::int64) juce::jmin ((FLAC__uint64) maxFrames, info.total_samples)
                                                          : (juce::int64) juce::jmin ((unsigned int) maxFrames, rate);
            audio.setSize ((int) juce::jmin (channels, 2u), (int) announced);
        }

        bool takeFrame (const FLAC__FrameHeader& header, const FLAC__int32* const buffer[])
        {
            if (! hasStreamInfo || ended || header.sample_rate != rate || header.channels != channels
                || header.bits_per_sample != bits)
            {
                ended = true;
                return false;
            }

            const auto frames = (int) juce::jmin ((juce::int64) header.blocksize, (juce::int64) (maxFrames - numFrames));
            const auto shift = 32 - bits;

            DecodedAudioReader::makeRoom (audio, numFrames + frames, maxFrames);

            // As the framework's FLAC reader: each sample shifted into the top bits of an int,
            // then scaled to a float as its reads scale integer samples.
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            {
                auto* dest = audio.getWritePointer (ch, numFrames);
                auto* shifted = reinterpret_cast<int*> (dest);
                const auto* source = buffer[ch];

                for (int i = 0; i < frames; ++i)
                    shifted[i] = (int) ((juce::uint32) source[i] << shift);

                juce::FloatVectorOperations::convertFixedToFloat (dest, shifted, 1.0f / (float) 0x7fffffff, frames);
            }

            numFrames += frames;
            ended = numFrames >= maxFrames;
            return ! ended;
        }
    };

    bool isInMetadata (FLAC__StreamDecoderState state)
    {
        return state == FLAC__STREAM_DECODER_SEARCH_FOR_METADATA || state == FLAC__STREAM_DECODER_READ_METADATA;
    }

    FLAC__StreamDecoderReadStatus readFrom (const FLAC__StreamDecoder* decoder, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& decoding = *static_cast<Decoding*> (data);

        // Once the audio has ended, or the phase the decoder is in has read all it may, the
        // input ends with an abort: libFLAC stops inside the call it is in, where an end of
        // stream would have it search its buffer for sync again.
        const auto inMetadata = isInMetadata (FLAC__stream_decoder_get_state (decoder));
        auto& taken = inMetadata ? decoding.metadataBytes : decoding.frameBytes;
        const auto left = (inMetadata ? decoding.bounds.metadataBytes : decoding.bounds.frameBytes) - taken;

        if (decoding.ended || left <= 0)
        {
            decoding.ended = true;
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }

        const auto wanted = (int) juce::jmin ((juce::int64) juce::jmin (*bytes, (size_t) INT_MAX), left);
        const auto numRead = wanted > 0 ? decoding.input.read (buffer, wanted) : 0;

        if (numRead <= 0)
        {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }

        taken += numRead;
        *bytes = (size_t) numRead;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* data)
    {
        return static_cast<Decoding*> (data)->input.isExhausted();
    }

    FLAC__StreamDecoderWriteStatus takeFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const buffer[], void* data)
    {
        return static_cast<Decoding*> (data)->takeFrame (frame->header, buffer)
                   ? FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE
                   : FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }

    void takeMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* data)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<Decoding*> (data)->takeStreamInfo (metadata->data.stream_info);
    }

    void takeError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        static_cast<Decoding*> (data)->ended = true;
    }

    /** Decodes the stream from its start until its audio ends. False when no frame decodes. */
    bool decode (Decoding& decoding)
    {
        const std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());

        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder.get(), readFrom, nullptr, nullptr, nullptr, isAtEnd,
                                                 takeFrame, takeMetadata, takeError, &decoding)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        // Each step reads one metadata block or one frame, or meets the end of the input.
        for (int blocks = 0; ! decoding.ended; )
        {
            if (isInMetadata (FLAC__stream_decoder_get_state (decoder.get())) && ++blocks > decoding.bounds.metadataBlocks)
                break;

            if (! FLAC__stream_decoder_process_single (decoder.get()))
                break;

            const auto state = FLAC__stream_decoder_get_state (decoder.get());

            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
                break;
        }

        return decoding.numFrames > 0;
    }
}

LibFlacAudioFormat::Bounds LibFlacAudioFormat::currentBounds()
{
    const std::lock_guard<std::mutex> lock (boundsLock);
    return boundsInForce;
}

LibFlacAudioFormat::ScopedBounds::ScopedBounds (const Bounds& bounds)
{
    const std::lock_guard<std::mutex> lock (boundsLock);
    previous = std::exchange (boundsInForce, bounds);
}

LibFlacAudioFormat::ScopedBounds::~ScopedBounds()
{
    const std::lock_guard<std::mutex> lock (boundsLock);
    boundsInForce = previous;
}

LibFlacAudioFormat::LibFlacAudioFormat()
    : ReadOnlyAudioFormat (flacFormatName, ".flac")
{
}

juce::Array<int> LibFlacAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };
}

juce::AudioFormatReader* LibFlacAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    if (sourceStream != nullptr)
    {
        Decoding decoding (*sourceStream, currentBounds());

        if (decode (decoding))
            return new DecodedAudioReader (sourceStream, flacFormatName, std::move (decoding.audio), decoding.numFrames,
                                           (double) decoding.rate, decoding.channels, decoding.bits);
    }

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
