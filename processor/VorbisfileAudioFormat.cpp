#include "processor/VorbisfileAudioFormat.h"
#include "processor/ClickLayer.h"
#include "processor/DecodedAudioReader.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>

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

    int seekIn (void* source, ogg_int64_t offset, int whence)
    {
        auto* input = static_cast<juce::InputStream*> (source);

        if (whence == SEEK_CUR)
            offset += input->getPosition();
        else if (whence == SEEK_END)
            offset += input->getTotalLength();

        return offset >= 0 && input->setPosition (offset) ? 0 : -1;
    }

    long tellIn (void* source)
    {
        return (long) static_cast<juce::InputStream*> (source)->getPosition();
    }

    /** The stream's audio from its start, while the links keep the first one's rate and
        channel count, up to the cap. False when libvorbisfile cannot open the stream or no
        audio decodes from it. */
    bool decode (juce::InputStream& input, juce::AudioBuffer<float>& audio, int& numFrames, long& rate, int& channels)
    {
        OggVorbis_File file;
        const ov_callbacks callbacks { readFrom, seekIn, nullptr, tellIn };

        // On failure libvorbisfile has cleared the file itself.
        if (ov_open_callbacks (&input, &file, nullptr, 0, callbacks) != 0)
            return false;

        const auto* first = ov_info (&file, 0);

        // libvorbisfile can leave a chain whose first link's audio fits on one page positioned
        // past that link: the audio is read from its start, as the framework's reader reads it.
        const auto atStart = ov_pcm_tell (&file) == 0 || ov_pcm_seek (&file, 0) == 0;

        if (atStart && first != nullptr && first->rate > 0 && first->channels > 0)
        {
            rate = first->rate;
            channels = first->channels;
            const auto maxFrames = (int) juce::jmin ((juce::int64) ClickLayer::maxFileSamples,
                                                     (juce::int64) (VorbisfileAudioFormat::maxSeconds * (double) rate));

            // Room for the frames the stream's granule positions announce (a second's worth when
            // they announce none), never more than the cap: the frames that come decide the length.
            const auto announced = ov_pcm_total (&file, -1);
            audio.setSize (juce::jmin (channels, 2), announced > 0 ? (int) juce::jmin ((ogg_int64_t) maxFrames, announced)
                                                                   : (int) juce::jmin ((long) maxFrames, rate));

            // Every pass decodes at least one frame or ends the audio.
            while (numFrames < maxFrames)
            {
                float** pcm = nullptr;
                int link = -1;
                const auto got = ov_read_float (&file, &pcm, maxFrames - numFrames, &link);

                // The end of the stream, a hole in it or damage: the audio ends here.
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

        ov_clear (&file);
        return numFrames > 0;
    }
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
