#include "processor/VorbisfileAudioFormat.h"
#include "processor/ClickLayer.h"
#include "processor/DecodedAudioReader.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <climits>

namespace
{
    const char* const oggFormatName = "Ogg-Vorbis file";


    size_t readFrom (void* buffer, size_t size, size_t count, void* source)
    {
        if (size == 0)
            return 0;

        const auto wanted = (int) juce::jmin (size * count, (size_t) INT_MAX);
        const auto numRead = static_cast<juce::InputStream*> (source)->read (buffer, wanted);
        return numRead > 0 ? (size_t) numRead / size : 0;
    }
}

/* The stream is opened as a stream, without seeking: libvorbisfile then reads the headers of the
   first link alone and reaches each later link only when the audio does, so that nothing past the
   audio kept is parsed, and a chain whose later link is damaged or not Vorbis still gives its
   leading links. */
bool VorbisfileAudioFormat::decode (juce::InputStream& input, juce::AudioBuffer<float>& audio, int& numFrames,
                                    long& rate, int& channels, double workLimitNanoseconds, double* workCounted)
{
    OggVorbis_File file;
    const ov_callbacks callbacks { readFrom, nullptr, nullptr, nullptr };

    // libvorbisfile ends the read once its work passes the budget of a read, from the first
    // page on, the headers' pages among them, and holds no packet past the bytes its kind
    // needs. The frames kept are not known before the first link's rate: at first the most
    // any rate keeps, then the frames of that rate (below).
    ov_stream_bounds bounds {};
    bounds.decode_limit = ClickLayer::maxFileSamples;
    bounds.work_limit = workLimitNanoseconds;

    // On failure libvorbisfile has cleared the file itself.
    if (ov_open_stream_callbacks (&input, &file, &bounds, callbacks) != 0)
        return false;

    const auto* first = ov_info (&file, -1);

    if (first != nullptr && first->rate > 0 && first->channels > 0
        && first->channels <= (int) ClickLayer::maxFileChannels)
    {
        rate = first->rate;
        channels = first->channels;
        const auto maxFrames = (int) juce::jmin ((juce::int64) ClickLayer::maxFileSamples,
                                                 (juce::int64) (VorbisfileAudioFormat::maxSeconds * (double) rate));

        // libvorbisfile ends the read once its blocks have given these frames, and a few blocks
        // more for each link, counted before trimming, so that blocks a page's end trims to
        // nothing are not decoded without end.
        file.decode_limit = maxFrames;

        // A second's worth to begin with: the frames that come decide the length.
        audio.setSize (juce::jmin (channels, 2), (int) juce::jmin ((long) maxFrames, rate));

        // Every pass decodes at least one frame, moves on to the next link or ends the audio.
        while (numFrames < maxFrames)
        {
            const auto linkBefore = file.current_link;
            float** pcm = nullptr;
            int link = -1;
            const auto got = ov_read_float (&file, &pcm, maxFrames - numFrames, &link);

            // A link past the last one followed ends the audio; no link after it is parsed.
            if (file.current_link >= VorbisfileAudioFormat::maxLinks)
                break;

            // Read as a stream, libvorbisfile reports a hole once where a link begins; a hole
            // anywhere else is lost data, and the audio ends there.
            if (got == OV_HOLE && file.current_link != linkBefore)
                continue;

            // The end of the stream, a hole in it, damage, or a link whose headers fail or
            // that is not Vorbis: the audio ends here.
            if (got <= 0 || pcm == nullptr)
                break;

            // The samples come at the format of the link they were decoded from.
            const auto* info = ov_info (&file, link);

            if (info == nullptr || info->rate != rate || info->channels != channels)
                break;

            const auto frames = (int) juce::jmin ((long) (maxFrames - numFrames), got);
            DecodedAudioReader::makeRoom (audio, numFrames + frames, maxFrames);

            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
                audio.copyFrom (ch, numFrames, pcm[ch], frames);

            numFrames += frames;
        }
    }

    if (workCounted != nullptr)
        *workCounted = file.work;

    ov_clear (&file);
    return numFrames > 0;
}

VorbisfileAudioFormat::VorbisfileAudioFormat()
    : ReadOnlyAudioFormat (oggFormatName, ".ogg")
{
}

juce::Array<int> VorbisfileAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000 };
}

juce::AudioFormatReader* VorbisfileAudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                                 bool deleteStreamIfOpeningFails)
{
    juce::AudioBuffer<float> audio;
    int numFrames = 0;
    long rate = 0;
    int channels = 0;

    if (sourceStream != nullptr && decode (*sourceStream, audio, numFrames, rate, channels))
        return new DecodedAudioReader (sourceStream, oggFormatName, std::move (audio), numFrames, (double) rate,
                                       (unsigned int) channels, 32);

    if (deleteStreamIfOpeningFails)
        delete sourceStream;

    return nullptr;
}
