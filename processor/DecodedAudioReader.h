#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

/** A reader over audio that its format decoded when the reader was made: the file's first one or
    two channels as floats, exactly as a reader of the file would hand them out.

    The reader reports the file's channel count; channels past the kept ones read as silence, and
    so does anything past the decoded length. It owns the stream it was made for, but never reads
    it. The decoded audio can also be taken whole (takeAudio), so that it is not copied again.
*/
class DecodedAudioReader : public juce::AudioFormatReader
{
public:
    /** Grows audio (keeping what it holds) to hold at least `frames` frames, doubling its room
        and never past `maxFrames`, so that a decoder can write into it as frames come. */
    static void makeRoom (juce::AudioBuffer<float>& audio, int frames, int maxFrames)
    {
        if (frames > audio.getNumSamples())
            audio.setSize (audio.getNumChannels(), juce::jmin (maxFrames, juce::jmax (frames, 2 * audio.getNumSamples())),
                           true, false, true);
    }

    /** @param decoded       the decoded samples of the file's first channels (one or two),
                             `numFrames` of them
        @param fileChannels  the file's channel count (at least the decoded one's)
        @param bits          the bits of a stored sample */
    DecodedAudioReader (juce::InputStream* stream, const juce::String& nameOfFormat, juce::AudioBuffer<float> decoded,
                        int numFrames, double rate, unsigned int fileChannels, unsigned int bits)
        : juce::AudioFormatReader (stream, nameOfFormat), audio (std::move (decoded))
    {
        jassert (audio.getNumChannels() >= 1 && audio.getNumChannels() <= 2
                 && (unsigned int) audio.getNumChannels() <= fileChannels
                 && numFrames >= 0 && numFrames <= audio.getNumSamples());

        audio.setSize (audio.getNumChannels(), numFrames, true, false, true);
        sampleRate = rate;
        bitsPerSample = bits;
        lengthInSamples = numFrames;
        numChannels = fileChannels;
        usesFloatingPointData = true;
    }

    /** The decoded audio from its start, at most `maxFrames` of it. The reader keeps its length
        but holds no audio any more: its reads then give silence. */
    juce::AudioBuffer<float> takeAudio (int maxFrames)
    {
        audio.setSize (audio.getNumChannels(), juce::jlimit (0, audio.getNumSamples(), maxFrames), true, false, true);
        juce::AudioBuffer<float> taken;
        std::swap (taken, audio);
        return taken;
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

            if (ch < audio.getNumChannels())
                std::memcpy (dest, audio.getReadPointer (ch, (int) startSampleInFile), (size_t) numSamples * sizeof (float));
            else
                std::memset (dest, 0, (size_t) numSamples * sizeof (float));
        }

        return true;
    }

private:
    juce::AudioBuffer<float> audio;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DecodedAudioReader)
};
