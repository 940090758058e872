#include "processor/SndfileAudioFormat.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace
{
    const char* const sndfileFormatName = "WAV or AIFF file";

    //==============================================================================
    /** What libsndfile reads through: the stream from `base` on, as a file of `length` bytes.

        With an ID3v2 tag in front, positions count from the container behind it and the length
        is the one libsndfile takes when it opens the same file by path; without one, the whole
        stream is the file. */
    struct SndfileStream
    {
        juce::InputStream& in;
        juce::int64 base = 0, length = 0;

        /** Where libsndfile reads next, in the stream's own positions: as with a file, it may lie
            past the end, where reads give nothing. */
        juce::int64 position = 0;

        /** The stream's total length. */
        juce::int64 end = 0;
    };

    SndfileStream& streamOf (void* user) noexcept
    {
        return *static_cast<SndfileStream*> (user);
    }

    sf_count_t streamLength (void* user)
    {
        return (sf_count_t) streamOf (user).length;
    }

    /** Moves as lseek moves a file: a target before the stream's start fails with -1 and leaves
        the position where it was; one past the end is taken, and reads from there give nothing. */
    sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
    {
        auto& stream = streamOf (user);
        juce::int64 origin = stream.base;

        if (whence == SEEK_CUR)
            origin = stream.position;
        else if (whence == SEEK_END)
            origin = stream.end;

        // Offsets come from the file's own header: a sum beyond 64 bits is no position either.
        constexpr auto most = std::numeric_limits<juce::int64>::max();
        constexpr auto least = std::numeric_limits<juce::int64>::min();

        if ((offset > 0 && origin > most - offset) || (offset < 0 && origin < least - offset) || origin + offset < 0)
            return -1;

        stream.position = origin + offset;
        return (sf_count_t) (stream.position - stream.base);
    }

    sf_count_t streamRead (void* destination, sf_count_t count, void* user)
    {
        auto& stream = streamOf (user);
        auto& in = stream.in;
        auto* bytes = static_cast<char*> (destination);
        sf_count_t done = 0;

        // Past the end there is nothing to read; a file stream is never asked to go there.
        if (stream.position >= stream.end
            || (in.getPosition() != stream.position && ! in.setPosition (stream.position)))
            return 0;

        while (done < count)
        {
            const auto chunk = (int) juce::jmin (count - done, (sf_count_t) (1 << 30));
            const auto got = in.read (bytes + done, chunk);

            if (got <= 0)
                break;

            done += got;
        }

        stream.position += done;
        return done;
    }

    sf_count_t streamWrite (const void*, sf_count_t, void*)
    {
        return 0;
    }

    sf_count_t streamTell (void* user)
    {
        auto& stream = streamOf (user);
        return (sf_count_t) (stream.position - stream.base);
    }

    SF_VIRTUAL_IO streamIo { streamLength, streamSeek, streamRead, streamWrite, streamTell };

    //==============================================================================
    /** Where libsndfile may read the stream, or nothing when it must not see it at all.

        Only a RIFF, RIFX or RF64 WAVE file or a FORM AIFF or AIFC file goes on, so that none of
        libsndfile's other readers parses a file behind these names. ID3v2 tags in front of it
        are stepped over as libsndfile steps over them when it opens a file by path: there the
        container behind the tags is an embedded file, whose length its own size sets when the
        file holds more, and which cannot be RF64. A tag too short for libsndfile to step over
        in step is refused, and so are more tags, or more bytes of them, than the bounds allow:
        each step reads the stream, so a chain of tiny tags would otherwise cost a read each
        for as long as the file goes on. */
    std::optional<SndfileStream> containerIn (juce::InputStream& in, int maxTags, juce::int64 maxTagBytes)
    {
        const auto length = in.getTotalLength();

        if (length < 0)
            return {}; // a stream of unknown length

        const auto start = in.getPosition();
        juce::int64 base = 0;
        int numTags = 0;
        juce::uint8 head[12];

        for (;;)
        {
            if (! in.setPosition (start + base) || in.read (head, sizeof (head)) != (int) sizeof (head))
                return {};

            if (std::memcmp (head, "ID3", 3) != 0 || head[3] < 2 || head[3] > 4)
                break;

            // The tag's size: seven bits from each of four bytes, after its ten-byte header.
            const auto tagBytes = (juce::int64) (((head[6] & 0x7f) << 21) | ((head[7] & 0x7f) << 14)
                                                 | ((head[8] & 0x7f) << 7) | (head[9] & 0x7f)) + 10;

            // libsndfile reads on from twelve bytes into a tag shorter than that, with the file
            // shifted against its idea of where it starts.
            if (tagBytes < 12 || base + tagBytes >= length - start)
                return {};

            if (++numTags > maxTags || base + tagBytes > maxTagBytes)
                return {};

            base += tagBytes;
        }

        const auto is = [&head] (int at, const char* id) { return std::memcmp (head + at, id, 4) == 0; };
        const auto rf64 = is (0, "RF64");
        const bool wav = (is (0, "RIFF") || is (0, "RIFX") || rf64) && is (8, "WAVE");
        const bool aiff = is (0, "FORM") && (is (8, "AIFF") || is (8, "AIFC"));

        if (! (wav || aiff))
            return {};

        SndfileStream stream { in, start + base, length - start, start + base, length };

        if (base > 0)
        {
            if (rf64)
                return {};

            const auto size = is (0, "RIFF") ? juce::ByteOrder::littleEndianInt (head + 4)
                                             : juce::ByteOrder::bigEndianInt (head + 4);

            // A size this close to 4 GiB leaves libsndfile a file too short to hold audio.
            if (size > 0xffffffffu - 8)
                return {};

            stream.length = juce::jmin (stream.length, (juce::int64) size + 8);
        }

        if (! in.setPosition (stream.base))
            return {};

        return stream;
    }

    /** The bits a stored sample has; 16 for the companded and ADPCM codings. */
    unsigned int bitsOf (int format) noexcept
    {
        switch (format & SF_FORMAT_SUBMASK)
        {
            case SF_FORMAT_PCM_S8:
            case SF_FORMAT_PCM_U8:  return 8;
            case SF_FORMAT_PCM_24:  return 24;
            case SF_FORMAT_PCM_32:
            case SF_FORMAT_FLOAT:   return 32;
            case SF_FORMAT_DOUBLE:  return 64;
            default:                return 16;
        }
    }

    //==============================================================================
    class SndfileReader final : public juce::AudioFormatReader
    {
    public:
        SndfileReader (std::unique_ptr<SndfileStream> streamToRead, SNDFILE* openedFile, const SF_INFO& info)
            : AudioFormatReader (&streamToRead->in, sndfileFormatName), stream (std::move (streamToRead)), file (openedFile)
        {
            sampleRate = (double) info.samplerate;
            numChannels = (unsigned int) info.channels;
            lengthInSamples = (juce::int64) info.frames;
            bitsPerSample = bitsOf (info.format);
            usesFloatingPointData = true;
        }

        ~SndfileReader() override
        {
            sf_close (file);
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples, lengthInSamples);

            if (numSamples <= 0)
                return true;

            if (startSampleInFile != position)
            {
                if (sf_seek (file, (sf_count_t) startSampleInFile, SEEK_SET) < 0)
                    return false;

                position = startSampleInFile;
            }

            const auto channels = (size_t) numChannels;
            scratch.resize (blockFrames * channels);
            int done = 0;

            while (done < numSamples)
            {
                const auto wanted = juce::jmin ((int) blockFrames, numSamples - done);
                const auto got = (int) sf_readf_float (file, scratch.data(), (sf_count_t) wanted);

                if (got <= 0)
                    break;

                for (int ch = 0; ch < numDestChannels; ++ch)
                {
                    if (auto* dest = reinterpret_cast<float*> (destChannels[ch]))
                    {
                        dest += startOffsetInDestBuffer + done;

                        for (int i = 0; i < got; ++i)
                            dest[i] = scratch[(size_t) i * channels + (size_t) ch];
                    }
                }

                done += got;
                position += got;

                if (got < wanted)
                    break;
            }

            if (done < numSamples)
            {
                // The audio ends before the frames libsndfile counted.
                for (int ch = 0; ch < numDestChannels; ++ch)
                    if (auto* dest = destChannels[ch])
                        juce::zeromem (dest + startOffsetInDestBuffer + done, (size_t) (numSamples - done) * sizeof (int));

                lengthInSamples = startSampleInFile + done;
            }

            return true;
        }

    private:
        static constexpr size_t blockFrames = 4096;

        std::unique_ptr<SndfileStream> stream;
        SNDFILE* file;
        juce::int64 position = 0;
        std::vector<float> scratch;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileReader)
    };
}

//==============================================================================
SndfileAudioFormat::SndfileAudioFormat (int maxTags, juce::int64 maxTagBytes)
    : ReadOnlyAudioFormat (sndfileFormatName, ".wav .aif .aiff"), maxTagsInFront (maxTags), maxTagBytesInFront (maxTagBytes)
{
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    if (auto stream = containerIn (*sourceStream, maxTagsInFront, maxTagBytesInFront))
    {
        auto opened = std::make_unique<SndfileStream> (*stream);
        SF_INFO info {};

        if (auto* file = sf_open_virtual (&streamIo, SFM_READ, &info, opened.get()))
        {
            if (info.samplerate >= 1 && info.channels >= 1 && info.frames >= 0)
                return new SndfileReader (std::move (opened), file, info);

            sf_close (file);
        }
    }

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
