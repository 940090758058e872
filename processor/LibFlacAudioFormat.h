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

    A read takes in a bounded amount whatever the file's size (Bounds): libFLAC reads through its
    read callback, which ends the input (an abort, so libFLAC stops inside the call it is in) once
    the read has met an error, taken the frames kept or a frame of another format, and once the
    bytes before the first frame or from it on pass their bound; the loop ends once the metadata
    blocks pass theirs. libFLAC reports lost sync at the first byte of junk, before "fLaC" and
    before, between and after frames, so a search for sync never goes past the bytes it has
    already buffered. What it holds is bounded too: it parses only STREAMINFO and SEEKTABLE blocks
    (a block holds at most 16 MiB), and skips the others.
*/
class LibFlacAudioFormat : public ReadOnlyAudioFormat
{
public:
    /** The most audio a reader decodes. */
    static constexpr double maxSeconds = 4.0;

    /** What one read may take in before it ends, whatever the file's size. */
    struct Bounds
    {
        /** Bytes read before the first frame: ID3v2 tags in front of "fLaC" and the metadata
            blocks, skipped or parsed. Cover art is the largest that real files carry: a PICTURE
            block holds at most 16 MiB, and a file may carry several, or art in an ID3v2 tag as
            well; seek tables of even a day of audio at a point a second take 1.5 MB. Passing
            over 128 MiB takes 0.15 s, parsing it as seek tables 0.4 s. */
        juce::int64 metadataBytes = (juce::int64) 128 << 20;

        /** Metadata blocks read: encoders write up to seven kinds, with a picture or a few. An
            empty block is 4 bytes and still costs a call into libFLAC, some 36 ns: 64 MB of
            them took 0.6 s. */
        int metadataBlocks = 1024;

        /** Bytes read from the first frame on: 4 s of 8 channels of 32-bit samples at
            705.6 kHz in verbatim subframes, the most that frames of the audio kept hold, take
            90.3 MB, with their frame and subframe headers under 96 MiB. */
        juce::int64 frameBytes = (juce::int64) 96 << 20;
    };

    /** The bounds reads take: Bounds{} unless a ScopedBounds has set others. */
    static Bounds currentBounds();

    /** Sets the bounds reads take for as long as it lives, then puts back the ones before; tests
        set them low so that small files pass them. */
    class ScopedBounds
    {
    public:
        explicit ScopedBounds (const Bounds& bounds);
        ~ScopedBounds();

    private:
        Bounds previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedBounds)
    };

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
