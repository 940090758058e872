#pragma once

#include "processor/ReadOnlyAudioFormat.h"

/** Reads MP3 files (MPEG-1, -2 and 2.5, layers I to III) through libmpg123.

    A reader decodes the stream when it is created, up to maxSeconds of audio, and keeps the
    samples as 32-bit floats, one or two channels; what follows is never decoded, and the input
    is read no further than the block of libmpg123's that brought the last of it. A stream that
    changes its rate or channel count keeps every frame before the change and stops there.
    A WAV or AIFF file that libsndfile reads (a PCM WAV file named .mp3, say) holds no MPEG audio
    and is refused before libmpg123 searches it; MP3 inside a WAV file is read. Otherwise the
    stream is refused where the mpg123 program refuses a file: when 64 KiB of junk (what follows
    a RIFF header's "data" tag included) bring no frame header that the next one agrees with,
    free-format headers counting only until the sizes of five have been guessed. ID3v2 tags at
    the start are skipped by their declared size, read only as far as the blocks that hold their
    headers; when maxBytesBeforeAudio bytes read, tags included, bring no audio, the
    stream is refused without being read any further. Tags inside the stream (ID3v2, ID3v1, APE)
    are skipped, never kept, and once maxBytesRead bytes have been read in all, the input
    ends there, keeping the audio before it. There is no writer.
*/
class Mpg123AudioFormat : public ReadOnlyAudioFormat
{
public:
    /** The most audio a reader decodes. */
    static constexpr double maxSeconds = 4.0;

    /** The most input read before audio comes out, ID3v2 tags at the start included as far as
        they are read (a tag's part skipped by its declared size is not): far more than a real
        stream needs to find its first frame. */
    static constexpr size_t maxBytesBeforeAudio = 256 * 1024;

    /** The most input read in all, the start's tags included as far as they are read: 4 MiB is
        more than twice the bytes of 4 s of the densest stream libmpg123 reads (free-format layer
        I frames of its largest frame size, 3456 bytes, at 48 kHz: 1.73 MB, with the junk it
        passes over between frames), and 64 MiB is for tags inside the stream, which a stream of
        joined files carries before each file's audio: cover art of tens of megabytes. This
        bounds a read's time too: the costliest bytes measured, a run of empty ID3v2 tags, take
        libmpg123 some 6 ns each, 0.45 s for the whole limit, a fifth of the time of the heaviest
        file an encoder writes (an Ogg Vorbis file). */
    static constexpr size_t maxBytesRead = ((size_t) 4 << 20) + ((size_t) 64 << 20);

    /** What a read may take in: the product's limits, or lower ones for a test. */
    struct Limits
    {
        size_t bytesBeforeAudio = maxBytesBeforeAudio;
        size_t bytesRead = maxBytesRead;
    };

    Mpg123AudioFormat();
    explicit Mpg123AudioFormat (Limits limitsToUse);

    juce::Array<int> getPossibleSampleRates() override;
    bool isCompressed() override { return true; }

    /** A reader for the stream, or nullptr (the stream then deleted only when asked) when it
        holds no MPEG audio frame that decodes. */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

private:
    Limits limits;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mpg123AudioFormat)
};
