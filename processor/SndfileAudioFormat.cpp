#include "processor/SndfileAudioFormat.h"
#include "processor/SndfileListCheck.h"

#include <sndfile.h>

#include <cstdio>
#include <limits>
#include <vector>

namespace
{
    const char* const sndfileFormatName = "WAV or AIFF file";

    //==============================================================================
    // libsndfile reads through these, from the juce::InputStream handed over as user data.

    juce::InputStream& streamOf (void* user) noexcept
    {
        return *static_cast<juce::InputStream*> (user);
    }

    sf_count_t streamLength (void* user)
    {
        return (sf_count_t) streamOf (user).getTotalLength();
    }

    sf_count_t streamSeek (sf_count_t offset, int whence, void* user)
    {
        auto& in = streamOf (user);
        juce::int64 base = 0;

        if (whence == SEEK_CUR)
            base = in.getPosition();
        else if (whence == SEEK_END)
            base = in.getTotalLength();

        // Offsets come from the file's own header: keep the sum from overflowing.
        constexpr auto most = std::numeric_limits<juce::int64>::max();
        const auto target = offset > 0 && base > most - offset ? most : base + offset;

        in.setPosition (juce::jmax ((juce::int64) 0, target));
        return (sf_count_t) in.getPosition();
    }

    sf_count_t streamRead (void* destination, sf_count_t count, void* user)
    {
        auto& in = streamOf (user);
        auto* bytes = static_cast<char*> (destination);
        sf_count_t done = 0;

        while (done < count)
        {
            const auto chunk = (int) juce::jmin (count - done, (sf_count_t) (1 << 30));
            const auto got = in.read (bytes + done, chunk);

            if (got <= 0)
                break;

            done += got;
        }

        return done;
    }

    sf_count_t streamWrite (const void*, sf_count_t, void*)
    {
        return 0;
    }

    sf_count_t streamTell (void* user)
    {
        return (sf_count_t) streamOf (user).getPosition();
    }

    SF_VIRTUAL_IO streamIo { streamLength, streamSeek, streamRead, streamWrite, streamTell };

    bool isWavOrAiff (int format) noexcept
    {
        const auto container = format & SF_FORMAT_TYPEMASK;
        return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64
            || container == SF_FORMAT_AIFF;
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
        SndfileReader (juce::InputStream* stream, SNDFILE* openedFile, const SF_INFO& info)
            : AudioFormatReader (stream, sndfileFormatName), file (openedFile)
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

        SNDFILE* file;
        juce::int64 position = 0;
        std::vector<float> scratch;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileReader)
    };
}

//==============================================================================
SndfileAudioFormat::SndfileAudioFormat()
    : ReadOnlyAudioFormat (sndfileFormatName, ".wav .aif .aiff")
{
}

juce::AudioFormatReader* SndfileAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                              bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    // libsndfile never returns from opening some crafted WAV files: those are refused first.
    if (SndfileListCheck::mayOpen (*sourceStream))
    {
        SF_INFO info {};

        if (auto* file = sf_open_virtual (&streamIo, SFM_READ, &info, sourceStream))
        {
            if (isWavOrAiff (info.format) && info.samplerate >= 1 && info.channels >= 1 && info.frames >= 0)
                return new SndfileReader (sourceStream, file, info);

            sf_close (file);
        }
    }

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
