#include "processor/Mpg123AudioFormat.h"
#include "processor/DecodedAudioReader.h"
#include "processor/SndfileAudioFormat.h"

#include <mpg123.h>

#include <cstring>
#include <vector>

namespace
{
    const char* const mp3FormatName = "MP3 file";

    struct HandleDeleter
    {
        void operator() (mpg123_handle* h) const noexcept { mpg123_delete (h); }
    };

    using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

    /** A handle that puts out 32-bit floats at every rate it knows, with the library's own
        defaults otherwise, as the mpg123 program has them: among them gapless decoding, the
        limit of 64 KiB of junk before the first frame and 1024 bytes for a resync later. The
        input is read as a stream that cannot seek, buffered by the library (as the program
        reads a pipe), so that it can look ahead at the next header and guess the size of a
        free-format frame. ID3v2 tags are skipped, never parsed or kept: the reader uses none of
        what they say, and parsing them held a tag whole and compared each text frame with every
        one before it. */
    Handle openFloatDecoder()
    {
        [[maybe_unused]] static const int initialised = mpg123_init();

        int error = MPG123_OK;
        Handle h (mpg123_new (nullptr, &error));

        if (h == nullptr || error != MPG123_OK)
            return {};

        mpg123_param (h.get(), MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_SEEKBUFFER | MPG123_SKIP_ID3V2, 0.0);
        mpg123_format_none (h.get());

        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        return h;
    }

    /** The size of the ID3v2 tag whose 10-byte header is given (header, frames and footer),
        or 0 when the bytes are no such header. */
    juce::int64 id3v2TagSize (const unsigned char* header) noexcept
    {
        if (header[0] != 'I' || header[1] != 'D' || header[2] != '3' || header[3] == 0xff || header[4] == 0xff
            || ((header[6] | header[7] | header[8] | header[9]) & 0x80) != 0)
            return 0;

        const auto size = (juce::int64) header[6] << 21 | (juce::int64) header[7] << 14
                        | (juce::int64) header[8] << 7 | (juce::int64) header[9];
        const bool hasFooter = (header[5] & 0x10) != 0;
        return 10 + size + (hasFooter ? 10 : 0);
    }

    /** Reads past the ID3v2 tags at the start of the stream a block of in's size at a time,
        skipping the part of a tag beyond the block by the tag's declared size. Every byte read
        is added to bytesRead, and no block is read once that reaches the limit of bytes before
        audio. Returns how many of the bytes after the tags are at the start of in. */
    size_t skipId3v2Tags (juce::InputStream& input, std::vector<unsigned char>& in, size_t& bytesRead,
                          const Mpg123AudioFormat::Limits& limits)
    {
        constexpr size_t headerSize = 10;
        size_t start = 0, end = 0; // the part of in not yet looked at

        for (;;)
        {
            if (end - start < headerSize && bytesRead < limits.bytesBeforeAudio)
            {
                std::memmove (in.data(), in.data() + start, end - start);
                end -= start;
                start = 0;

                const auto numRead = input.read (in.data() + end, (int) (in.size() - end));

                if (numRead > 0)
                {
                    end += (size_t) numRead;
                    bytesRead += (size_t) numRead;
                }
            }

            if (end - start < headerSize)
                break;

            const auto tagSize = (size_t) id3v2TagSize (in.data() + start);

            if (tagSize == 0)
                break;

            if (tagSize <= end - start)
            {
                start += tagSize;
                continue;
            }

            const auto rest = (juce::int64) (tagSize - (end - start));
            start = end = 0;

            if (! input.setPosition (input.getPosition() + rest))
                input.skipNextBytes (rest);
        }

        std::memmove (in.data(), in.data() + start, end - start);
        return end - start;
    }

    /** The input as libmpg123 reads it through its reader callback: first the bytes after the
        ID3v2 tags that were read while looking for them, then the rest of the stream. It gives
        nothing more, the end of the input as far as the library can tell, once the limit of
        bytes before audio has been read while no audio has come out, tags included, and once
        the limit of bytes read has been read in all. */
    struct Source
    {
        juce::InputStream& input;
        const unsigned char* pending;
        size_t numPending;
        size_t bytesRead;
        const Mpg123AudioFormat::Limits& limits;
        bool audioCameOut = false;

        static mpg123_ssize_t read (void* handle, void* buffer, size_t count)
        {
            auto& source = *static_cast<Source*> (handle);

            if (source.numPending > 0)
            {
                const auto n = juce::jmin (count, source.numPending);
                std::memcpy (buffer, source.pending, n);
                source.pending += n;
                source.numPending -= n;
                return (mpg123_ssize_t) n;
            }

            const auto limit = source.audioCameOut ? source.limits.bytesRead
                                                   : juce::jmin (source.limits.bytesBeforeAudio, source.limits.bytesRead);

            if (source.bytesRead >= limit)
                return 0;

            const auto numRead = source.input.read (buffer, (int) juce::jmin (count, limit - source.bytesRead, (size_t) 1 << 20));

            if (numRead <= 0)
                return 0;

            source.bytesRead += (size_t) numRead;
            return numRead;
        }
    };

    /** The stream's audio, decoded up to the cap. False when no frame decodes.

        libmpg123 pulls the input itself, so that a search for the first frame runs within one
        call over as much input as it needs, and gives up where the mpg123 program gives up on
        a file: after 64 KiB of junk, and passing over free-format headers once it has guessed
        five frame sizes. (Fed block by block, the library would start both counts again with
        every block, and take the dither in a PCM WAV file's samples for frames further on.)
        One frame is decoded at a time, and a new output format is reported before the first
        frame that has it: a stream stops at a change with every frame before it kept. */
    bool decode (juce::InputStream& input, const Mpg123AudioFormat::Limits& limits,
                 juce::AudioBuffer<float>& audio, int& numFrames, double& rate)
    {
        const auto decoder = openFloatDecoder();

        if (decoder == nullptr)
            return false;

        auto* h = decoder.get();
        std::vector<unsigned char> in (16384);
        size_t bytesRead = 0;
        const auto numAfterTags = skipId3v2Tags (input, in, bytesRead, limits);
        Source source { input, in.data(), numAfterTags, bytesRead, limits };

        if (mpg123_replace_reader_handle (h, Source::read, nullptr, nullptr) != MPG123_OK
            || mpg123_open_handle (h, &source) != MPG123_OK)
            return false;

        long formatRate = 0;
        int channels = 0;
        int maxFrames = 0;

        while (numFrames < maxFrames || channels == 0)
        {
            unsigned char* decoded = nullptr;
            size_t numBytes = 0;
            const auto result = mpg123_decode_frame (h, nullptr, &decoded, &numBytes);

            if (result == MPG123_NEW_FORMAT)
            {
                long newRate = 0;
                int newChannels = 0, encoding = 0;

                if (mpg123_getformat (h, &newRate, &newChannels, &encoding) != MPG123_OK
                    || encoding != MPG123_ENC_FLOAT_32 || newRate <= 0 || newChannels < 1 || newChannels > 2)
                    break;

                if (channels != 0 && (newRate != formatRate || newChannels != channels))
                    break;

                if (channels == 0)
                {
                    formatRate = newRate;
                    channels = newChannels;
                    maxFrames = (int) (Mpg123AudioFormat::maxSeconds * (double) formatRate);
                    audio.setSize (channels, maxFrames);
                }

                continue;
            }

            if (result != MPG123_OK || channels == 0)
                break;

            if (decoded == nullptr || numBytes == 0)
                continue;

            source.audioCameOut = true;

            const auto* samples = reinterpret_cast<const float*> (decoded);
            const auto frames = juce::jmin ((int) (numBytes / sizeof (float)) / channels, maxFrames - numFrames);

            for (int ch = 0; ch < channels; ++ch)
            {
                auto* dest = audio.getWritePointer (ch, numFrames);

                for (int i = 0; i < frames; ++i)
                    dest[i] = samples[(size_t) (i * channels + ch)];
            }

            numFrames += frames;
        }

        if (channels == 0 || numFrames == 0)
            return false;

        rate = (double) formatRate;
        return true;
    }
}

Mpg123AudioFormat::Mpg123AudioFormat()
    : Mpg123AudioFormat (Limits {})
{
}

Mpg123AudioFormat::Mpg123AudioFormat (Limits limitsToUse)
    : ReadOnlyAudioFormat (mp3FormatName, ".mp3"), limits (limitsToUse)
{
}

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

namespace
{
    /** True when the stream opens as a WAV or AIFF file of audio that libsndfile reads: whatever
        its name says, there is no MPEG stream in it for libmpg123 to search, and a sample pattern
        in it can look like MPEG frames. MP3 inside a WAV file, which our libsndfile has no reader
        for, is left to libmpg123. Only a stream that starts with a RIFF, RIFX, RF64 or FORM id is
        offered to libsndfile. The stream is back where it was afterwards. */
    bool opensAsWavOrAiff (juce::InputStream& input)
    {
        const auto start = input.getPosition();
        char id[4] {};
        const auto isContainer = input.read (id, 4) == 4
                              && (std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RIFX", 4) == 0
                                  || std::memcmp (id, "RF64", 4) == 0 || std::memcmp (id, "FORM", 4) == 0);
        input.setPosition (start);

        if (! isContainer)
            return false;

        SndfileAudioFormat sndfile;
        std::unique_ptr<juce::AudioFormatReader> reader (sndfile.createReaderFor (&input, false));

        if (reader != nullptr)
            reader->input = nullptr; // the stream stays the caller's

        input.setPosition (start);
        return reader != nullptr;
    }
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    juce::AudioBuffer<float> audio;
    int numFrames = 0;
    double rate = 0.0;

    if (sourceStream != nullptr && ! opensAsWavOrAiff (*sourceStream) && decode (*sourceStream, limits, audio, numFrames, rate))
    {
        const auto channels = (unsigned int) audio.getNumChannels();
        return new DecodedAudioReader (sourceStream, mp3FormatName, std::move (audio), numFrames, rate, channels, 32);
    }

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
