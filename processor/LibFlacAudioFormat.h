#pragma once

#include "processor/ReadOnlyAudioFormat.h"

/** Reads native FLAC files through libFLAC (the plug-in's own build).

    A reader decodes the stream when it is created, up to maxSeconds at the rate its STREAMINFO
    block gives and never more than ClickLayer::maxFileSamples frames, and keeps the first two
    channels' samples as floats equal to what the framework's FLAC reader gives: each sample
    shifted into the top bits of a 32-bit integer, then scaled as AudioFormatReader::read scales
    integer samples. What follows is never decoded. The audio is the frames that decode, whatever length STREAMINFO gives (none,
    when the encoder wrote to a pipe): it ends at the first error libFLAC reports (a damaged or
    cut frame, lost sync) and at the first frame whose rate, channel count or sample size differs
    from STREAMINFO, keeping the frames before. A stream that reports an error before its
    STREAMINFO (anything but an ID3v2 tag in front of "fLaC", such as an Ogg FLAC stream), or
    from which no frame decodes, is refused. The reader reports the file's channel count. There
    is no writer.
*/
class LibFlacAudioFormat : public ReadOnlyAudioFormat
{
public:
    /** The most audio a reader decodes. */
    static constexpr double maxSeconds = 4.0;

    LibFlacAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    bool isCompressed() override { return true; }

    /** A reader for the stream, or nullptr (the stream then deleted only when asked) when no
        frame of it decodes. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibFlacAudioFormat)
};
