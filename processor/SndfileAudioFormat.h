#pragma once

#include "processor/ReadOnlyAudioFormat.h"

/** Reads WAV (RIFF, WAVE_FORMAT_EXTENSIBLE, RF64) and AIFF/AIFC files through the system's
    libsndfile, in place of the framework's WAV and AIFF readers.

    libsndfile takes a file's audio as what the file holds: a header written before the length
    was known (a recorder writing to a pipe, a take cut short, a copy cut short) gives the whole
    frames present, and a chunk after the audio that claims more than the file holds is passed
    over. A reader decodes every sample encoding libsndfile knows (8-bit unsigned up to 64-bit
    floating point, companded and ADPCM codings) into 32-bit floats. Files of other containers
    that libsndfile would also recognise behind these extensions are refused.

    A reader's lengthInSamples is the number of frames libsndfile finds; when a read meets the
    end of the decodable audio earlier, the frames it could not decode are given as silence and
    lengthInSamples drops to the frames that did decode. There is no writer.
*/
class SndfileAudioFormat : public ReadOnlyAudioFormat
{
public:
    SndfileAudioFormat();

    juce::Array<int> getPossibleSampleRates() override { return {}; }

    /** A reader for the stream, or nullptr (the stream then deleted only when asked) when
        libsndfile refuses it, it is no WAV or AIFF file, its rate is below 1 Hz, or it is a WAV
        file on which libsndfile would never return (see SndfileListCheck). The reader
        owns the stream and reads it whenever samples are asked for. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SndfileAudioFormat)
};
