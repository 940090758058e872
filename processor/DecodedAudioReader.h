#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cstring>
#include <type_traits>
#include <vector>

/** A reader over audio that its format decoded when the reader was made: one or two channels
    of 32-bit samples, floats or integers whose top bits hold the sample (as the framework's
    integer readers hand them out, for AudioFormatReader::read to scale into floats).

    The reader reports the file's channel count; channels past the kept ones read as silence,
    and so does anything past the decoded length. It owns the stream it was made for, but never
    reads it.
*/
template <typename Sample>
class DecodedAudioReader : public juce::AudioFormatReader
{
    static_assert (sizeof (Sample) == sizeof (int) && (std::is_same_v<Sample, float> || std::is_same_v<Sample, int>));

public:
    /** The decoded samples of the file's first channels (one or two), all of one length. */
    using Channels = std::vector<std::vector<Sample>>;

    DecodedAudioReader (juce::InputStream* stream, const juce::String& nameOfFormat, Channels decoded,
                        double rate, unsigned int fileChannels, unsigned int bits)
        : juce::AudioFormatReader (stream, nameOfFormat), channels (std::move (decoded))
    {
        jassert (! channels.empty() && channels.size() <= 2 && channels.size() <= fileChannels);

        sampleRate = rate;
        bitsPerSample = bits;
        lengthInSamples = (juce::int64) channels.front().size();
        numChannels = fileChannels;
        usesFloatingPointData = std::is_same_v<Sample, float>;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);

        if (numSamples <= 0)
            return true;

        for (int ch = 0; ch < numDestChannels; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;

            auto* dest = destChannels[ch] + startOffsetInDestBuffer;

            if (ch < (int) channels.size())
                std::memcpy (dest, channels[(size_t) ch].data() + startSampleInFile, (size_t) numSamples * sizeof (int));
            else
                std::memset (dest, 0, (size_t) numSamples * sizeof (int));
        }

        return true;
    }

private:
    Channels channels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecodedAudioReader)
};
