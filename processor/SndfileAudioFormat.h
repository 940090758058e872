#pragma once

#include "processor/ReadOnlyAudioFormat.h"

/** Reads WAV (RIFF, RIFX, WAVE_FORMAT_EXTENSIBLE, RF64) and AIFF/AIFC files through libsndfile,
    in place of the framework's WAV and AIFF readers. The libsndfile is the plug-in's own static
    build (see scripts/lib/debian-source.sh), whose WAV and RF64 header parsers never go back.

    libsndfile takes a file's audio as what the file holds: a header written before the length
    was known (a recorder writing to a pipe, a take cut short, a copy cut short) gives the whole
    frames present, and a chunk after the audio that claims more than the file holds is passed
    over. A reader decodes every sample encoding libsndfile knows (8-bit unsigned up to 64-bit
    floating point, companded and ADPCM codings) into 32-bit floats.

    Only a stream whose first twelve bytes open a RIFF/RIFX/RF64 WAVE or a FORM AIFF/AIFC
    container reaches libsndfile: no other of its readers parses a file behind these names.
    ID3v2 tags in front of a WAV or AIFF file are stepped over, and the file behind them read,
    as libsndfile reads the same file by path, up to maxTagsBeforeContainer tags holding at most
    maxTagBytesBeforeContainer bytes in all; a file with more in front is refused.

    A reader's lengthInSamples is the number of frames libsndfile finds; when a read meets the
    end of the decodable audio earlier, the frames it could not decode are given as silence and
    lengthInSamples drops to the frames that did decode. There is no writer.
*/
class SndfileAudioFormat : public ReadOnlyAudioFormat
{
public:
    /** The most ID3v2 tags stepped over in front of a container. Tag writers put one there. */
    static constexpr int maxTagsBeforeContainer = 16;

    /** The most bytes of ID3v2 tags in front of a container, headers included: as much as one
        tag can declare, so that a tag carrying cover art (tens of MB at most) is stepped over. */
    static constexpr juce::int64 maxTagBytesBeforeContainer = (juce::int64) 1 << 28;

    /** @param maxTags      the most ID3v2 tags stepped over in front of a container
        @param maxTagBytes  the most bytes those tags may take in all */
    explicit SndfileAudioFormat (int maxTags = maxTagsBeforeContainer, juce::int64 maxTagBytes = maxTagBytesBeforeContainer);

    juce::Array<int> getPossibleSampleRates() override { return {}; }

    /** A reader for the stream, or nullptr (the stream then deleted only when asked) when it is
        of unknown length or no WAV or AIFF file, libsndfile refuses it, or its rate is below
        1 Hz. The reader owns the stream and reads it whenever samples are asked for. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

private:
    const int maxTagsInFront;
    const juce::int64 maxTagBytesInFront;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileAudioFormat)
};
