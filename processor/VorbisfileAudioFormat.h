#pragma once

#include "processor/ReadOnlyAudioFormat.h"

/** Reads Ogg Vorbis files through libvorbisfile (the plug-in's own build).

    A reader decodes the stream when it is created, up to maxSeconds at the rate of the stream's
    first link and never more than ClickLayer::maxFileSamples frames, and keeps the first two
    channels' samples as the 32-bit floats libvorbisfile gives; what follows is never decoded,
    and the headers of a link past it are never read. A stream with more channels than
    ClickLayer::maxFileChannels is refused before anything is decoded.

    A chain of streams reads on while its links share the first one's rate and channel count,
    over at most maxLinks links. The audio ends, keeping what came before, at the first link of
    another rate or channel count, one that is not Vorbis or whose headers fail, and at the
    first read that fails inside a link (a hole or damage in the stream). A stream from which no
    audio decodes is refused. The reader reports the file's channel count. There is no writer.

    The plug-in's libvorbis bounds the rest of what a file may ask of a read: a setup whose decode
    tables, floor 0, residue or channel coupling ask for far more than encoders ever wrote fails its
    link (and refuses the file when it is the first); the read decodes no more blocks once they
    have given the frames kept and a few blocks more for each link, counted before a page's end
    trims them, or once the work it counts as it reads (every codeword, packet, page, header and
    link's decoder at what it costs, from the first page on) passes a budget some 1.13 times what
    the heaviest file an encoder writes at full scale counts; the audio ends once 64 KiB of junk
    between pages and of streams' first pages has been passed over, once the setups of a chain's
    links together pass four times the bound of one, and at a packet larger than its kind needs
    (a comment header of more than 48 MiB, a setup of more than 4 MiB, audio of more than 8 MiB),
    which libogg would otherwise hold whole; a comment header keeps its first 65,536 comments.
*/
class VorbisfileAudioFormat : public ReadOnlyAudioFormat
{
public:
    /** The most audio a reader decodes, at the first link's rate. */
    static constexpr double maxSeconds = 4.0;

    /** The most links of a chain a reader follows. Each link brings headers of its own to parse,
        however little audio it holds: this bounds that work for a file of many tiny links. */
    static constexpr int maxLinks = 16;

    VorbisfileAudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    bool isCompressed() override { return true; }

    /** A reader for the stream, or nullptr (the stream then deleted only when asked) when
        libvorbisfile cannot open it or no audio decodes from it. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    /** Decodes the stream as a reader does: its first two channels' audio into audio (resized
        to hold it), the frames decoded, the first link's rate and the stream's channel count.
        False when libvorbisfile cannot open the stream, the stream has more channels than a file
        may have, or no audio decodes from it.

        @param workLimitNanoseconds  a work budget of the read's own, in nanoseconds as
                                     libvorbis counts its work; 0 for libvorbis's
        @param workCounted           where given, set to the work the read counted (ns)
    */
    static bool decode (juce::InputStream& input, juce::AudioBuffer<float>& audio, int& numFrames, long& rate,
                        int& channels, double workLimitNanoseconds = 0.0, double* workCounted = nullptr);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorbisfileAudioFormat)
};
