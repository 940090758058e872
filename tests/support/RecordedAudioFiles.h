#pragma once

#include "support/KickSignals.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

/** Intact WAV and AIFF files whose headers claim more than they hold, as recorders and copies
    leave them, written byte by byte with the header values those writers use: a recorder writing
    to a pipe cannot go back to fill in the sizes, a recorder killed mid-take leaves its
    placeholders over the audio it wrote, a copy cut short keeps the true sizes of the whole. */
namespace RecordedAudioFiles
{
    /** The audio of every file: a 1-second stereo kick at 44100 Hz, its right channel quieter. */
    inline juce::AudioBuffer<float> kick()
    {
        KickSignals::SweptKick design;
        design.seconds = 1.0f;
        design.noiseMs = 2.0f;
        const auto mono = design.render (44100.0);

        juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
        stereo.clear();
        stereo.addFrom (0, 0, mono, 0, 0, mono.getNumSamples());
        stereo.addFrom (1, 0, mono, 0, 0, mono.getNumSamples(), 0.7f);
        return stereo;
    }

    /** Interleaved integer PCM: 8-bit unsigned (as WAV stores it), 16 or 24 bits. */
    inline juce::MemoryBlock pcm (const juce::AudioBuffer<float>& audio, int bits, bool bigEndian)
    {
        juce::MemoryOutputStream out;
        const auto scale = (double) ((1 << (bits - 1)) - 1);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            {
                const auto value = (int) std::lround (juce::jlimit (-1.0, 1.0, (double) audio.getSample (ch, i)) * scale);

                if (bits == 8)
                {
                    out.writeByte ((char) (value + 128));
                    continue;
                }

                for (int b = 0; b < bits / 8; ++b)
                {
                    const auto shift = bigEndian ? bits - 8 * (b + 1) : 8 * b;
                    out.writeByte ((char) ((value >> shift) & 0xff));
                }
            }
        }

        return out.getMemoryBlock();
    }

    /** A WAV format chunk at 44100 Hz, up to the sample size; an extensible one goes on. */
    inline void writeFormatChunk (juce::MemoryOutputStream& out, int chunkBytes, int formatTag, int channels,
                                  int blockAlign, int bits)
    {
        out.write ("fmt ", 4);
        out.writeInt (chunkBytes);
        out.writeShort ((short) formatTag);
        out.writeShort ((short) channels);
        out.writeInt (44100);
        out.writeInt (44100 * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
    }

    /** A WAV file at 44100 Hz of the audio's channels. Sizes not given are the true ones. */
    struct Wav
    {
        int bits = 16;
        bool extensible = false; ///< WAVE_FORMAT_EXTENSIBLE and a fact chunk, as sox writes 24 bits
        bool infoList = false;   ///< a LIST INFO chunk before the audio, as ffmpeg writes
        std::optional<juce::uint32> riffBytes, dataBytes, factFrames;
        int droppedBytes = 0;    ///< bytes left out at the end of the audio (the data size says so)

        juce::MemoryBlock bytes (const juce::AudioBuffer<float>& audio) const
        {
            const auto channels = audio.getNumChannels();
            const auto align = channels * bits / 8;
            auto samples = pcm (audio, bits, false);
            samples.setSize (samples.getSize() - (size_t) droppedBytes);

            juce::MemoryOutputStream body;
            body.write ("WAVE", 4);
            writeFormatChunk (body, extensible ? 40 : 16, extensible ? 0xfffe : 1, channels, align, bits);

            if (extensible)
            {
                body.writeShort (22);
                body.writeShort ((short) bits);
                body.writeInt (channels == 2 ? 3 : 4);
                const juce::uint8 pcmGuid[16] { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
                body.write (pcmGuid, sizeof (pcmGuid));

                body.write ("fact", 4);
                body.writeInt (4);
                body.writeInt ((int) factFrames.value_or ((juce::uint32) (samples.getSize() / (size_t) align)));
            }

            if (infoList)
            {
                body.write ("LIST", 4);
                body.writeInt (26);
                body.write ("INFOISFT", 8);
                body.writeInt (14);
                body.write ("Lavf59.27.100", 14);
            }

            body.write ("data", 4);
            body.writeInt ((int) dataBytes.value_or ((juce::uint32) samples.getSize()));
            body << samples;

            if (samples.getSize() % 2 != 0)
                body.writeByte (0);

            juce::MemoryOutputStream out;
            out.write ("RIFF", 4);
            out.writeInt ((int) riffBytes.value_or ((juce::uint32) body.getDataSize()));
            out << body.getMemoryBlock();
            return out.getMemoryBlock();
        }
    };

    /** A 16-bit AIFF file (AIFC, uncompressed, as sox writes it, when asked) at 44100 Hz. Sizes
        not given are the true ones. */
    struct Aiff
    {
        bool aifc = false;
        std::optional<juce::uint32> formBytes, commonFrames, soundBytes;

        juce::MemoryBlock bytes (const juce::AudioBuffer<float>& audio) const
        {
            const auto samples = pcm (audio, 16, true);

            juce::MemoryOutputStream body;
            body.write (aifc ? "AIFC" : "AIFF", 4);

            if (aifc)
            {
                body.write ("FVER", 4);
                body.writeIntBigEndian (4);
                body.writeIntBigEndian ((int) 0xa2805140);
            }

            body.write ("COMM", 4);
            body.writeIntBigEndian (aifc ? 38 : 18);
            body.writeShortBigEndian ((short) audio.getNumChannels());
            body.writeIntBigEndian ((int) commonFrames.value_or ((juce::uint32) audio.getNumSamples()));
            body.writeShortBigEndian (16);
            const juce::uint8 rate44100[10] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
            body.write (rate44100, sizeof (rate44100));

            if (aifc)
            {
                body.write ("NONE", 4);
                body.write ("\x0enot compressed", 16); // a Pascal string padded to an even length
            }

            body.write ("SSND", 4);
            body.writeIntBigEndian ((int) soundBytes.value_or ((juce::uint32) (8 + samples.getSize())));
            body.writeIntBigEndian (0);
            body.writeIntBigEndian (0);
            body << samples;

            juce::MemoryOutputStream out;
            out.write ("FORM", 4);
            out.writeIntBigEndian ((int) formBytes.value_or ((juce::uint32) body.getDataSize()));
            out << body.getMemoryBlock();
            return out.getMemoryBlock();
        }
    };

    /** The first numBytes bytes. */
    inline juce::MemoryBlock cut (const juce::MemoryBlock& bytes, size_t numBytes)
    {
        return { bytes.getData(), juce::jmin (numBytes, bytes.getSize()) };
    }

    /** A WAV (RIFF) or AIFF (FORM) file with one more chunk at its end: its type, the length it
        claims and the bytes it holds, the container's size grown by what was added. */
    inline juce::MemoryBlock withChunk (const juce::MemoryBlock& file, const char* type, juce::uint32 claimedLength,
                                        const juce::MemoryBlock& held)
    {
        const bool bigEndian = file.getSize() >= 4 && std::memcmp (file.getData(), "FORM", 4) == 0;
        juce::MemoryOutputStream out;
        out << file;
        out.write (type, 4);

        if (bigEndian)
            out.writeIntBigEndian ((int) claimedLength);
        else
            out.writeInt ((int) claimedLength);

        out << held;

        auto bytes = out.getMemoryBlock();
        const auto grown = (juce::uint32) (bytes.getSize() - 8);

        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (4 + i)] = (char) (grown >> (bigEndian ? 24 - 8 * i : 8 * i));

        return bytes;
    }

    /** A file and what it holds: its frames are the first `frames` frames of the intact file,
        the same audio in the same encoding with true sizes. */
    struct Recorded
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        juce::MemoryBlock intact;
        int frames;
    };

    /** Every such file once, each named after what left it so. */
    inline std::vector<Recorded> all()
    {
        const auto audio = kick();
        const auto frames = audio.getNumSamples();
        const auto frameBytes = [] (int bits) { return 2 * bits / 8; };

        // Placeholder sizes: ffmpeg's, sox's (16 and 8 bits; 24 bits with a fact chunk) and arecord's.
        const auto ffmpeg = Wav { 16, false, true, 0xffffffffu, 0xffffffffu, {} };
        const auto sox16 = Wav { 16, false, false, 0x7ffff024u, 0x7ffff000u, {} };
        const auto sox24 = Wav { 24, true, false, 0x7ffff044u, 0x7fffeffcu, 0x155552aau };
        const auto sox8 = Wav { 8, false, false, 0x7ffff024u, 0x7ffff000u, {} };
        const auto arecord = Wav { 16, false, false, 0x80000024u, 0x80000000u, {} };
        const auto soxAiff = Aiff { false, 0x7f000050u, 0x1fc00000u, 0x7f000008u };
        const auto soxAifc = Aiff { true, 0x7f00004eu, 0x1fc00000u, 0x7f000008u };

        const auto intact16 = Wav { 16 }.bytes (audio);
        const auto intact24 = Wav { 24 }.bytes (audio);
        const auto intact24x = Wav { 24, true }.bytes (audio);
        const auto intact8 = Wav { 8 }.bytes (audio);
        const auto intactAiff = Aiff {}.bytes (audio);
        const auto intactAifc = Aiff { true }.bytes (audio);

        // A take killed after 0.6 s, in the middle of a frame; a copy cut short at half its bytes.
        const auto killedAt = [&] (const juce::MemoryBlock& file, size_t audioStart, int bits)
        {
            return cut (file, audioStart + (size_t) (26460 * frameBytes (bits) + frameBytes (bits) - 1));
        };
        const auto wavAudioStart = (size_t) 44, ffmpegAudioStart = (size_t) 78, aiffAudioStart = (size_t) 54;
        const auto held = [&] (size_t fileBytes, size_t audioStart, int bits)
        {
            return (int) ((fileBytes - audioStart) / (size_t) frameBytes (bits));
        };

        Wav shortLastFrame { 24 };
        shortLastFrame.droppedBytes = 1;

        juce::MemoryOutputStream cue;   // one cue point of 24 bytes after the count, a byte short
        cue.writeInt (1);
        cue.writeRepeatedByte (0, 23);
        juce::MemoryOutputStream adtl;  // a label list whose label runs past the end
        adtl.write ("adtllabl", 8);
        adtl.writeInt (40);
        adtl.writeInt (1);
        adtl.write ("Kick", 4);

        const auto halfOf = [] (const juce::MemoryBlock& file) { return cut (file, file.getSize() / 2); };
        const auto cutCopy = halfOf (intact24);
        const auto cutAiff = halfOf (intactAiff);

        return {
            { "ffmpeg to a pipe.wav",            ffmpeg.bytes (audio),  intact16,   frames },
            { "sox to a pipe, 16 bits.wav",      sox16.bytes (audio),   intact16,   frames },
            { "sox to a pipe, 24 bits.wav",      sox24.bytes (audio),   intact24x,  frames },
            { "sox to a pipe, 8 bits.wav",       sox8.bytes (audio),    intact8,    frames },
            { "arecord to a pipe.wav",           arecord.bytes (audio), intact16,   frames },
            { "sox to a pipe.aiff",              soxAiff.bytes (audio), intactAiff, frames },
            { "sox to a pipe, AIFC.aif",         soxAifc.bytes (audio), intactAifc, frames },
            { "ffmpeg killed mid-take.wav",      killedAt (ffmpeg.bytes (audio), ffmpegAudioStart, 16), intact16,   26460 },
            { "sox killed mid-take, 8 bits.wav", killedAt (sox8.bytes (audio), wavAudioStart, 8),       intact8,    26460 },
            { "sox killed mid-take.aiff",        killedAt (soxAiff.bytes (audio), aiffAudioStart, 16),  intactAiff, 26460 },
            { "a copy cut short.wav",            cutCopy, intact24,   held (cutCopy.getSize(), wavAudioStart, 24) },
            { "a copy cut short.aiff",           cutAiff, intactAiff, held (cutAiff.getSize(), aiffAudioStart, 16) },
            { "last frame a byte short.wav",     cut (intact24, intact24.getSize() - 1), intact24, frames - 1 },
            { "data size ending mid-frame.wav",  shortLastFrame.bytes (audio), intact24, frames - 1 },
            { "cue chunk a byte short.wav",      withChunk (intact16, "cue ", 28, cue.getMemoryBlock()), intact16, frames },
            { "smpl chunk cut short.wav",        withChunk (intact16, "smpl", 60, juce::MemoryBlock (36, true)), intact16, frames },
            { "bext chunk cut short.wav",        withChunk (intact16, "bext", 602, juce::MemoryBlock (2, true)), intact16, frames },
            { "adtl list cut short.wav",         withChunk (intact16, "LIST", 100, adtl.getMemoryBlock()), intact16, frames },
            { "INST chunk cut short.aiff",       withChunk (intactAiff, "INST", 20, juce::MemoryBlock (6, true)), intactAiff, frames },
            { "smpl chunk claiming 4 GB.wav",    withChunk (intact16, "smpl", 0xfffffff0u, juce::MemoryBlock (60, true)), intact16, frames },
            { "adtl list claiming 4 GB.wav",     withChunk (intact16, "LIST", 0xfffffff0u, adtl.getMemoryBlock()), intact16, frames },
            { "bext chunk claiming 1 GB.wav",    withChunk (intact16, "bext", 0x40000000u, juce::MemoryBlock (602, true)), intact16, frames },
            { "INST chunk claiming 4 GB.aiff",   withChunk (intactAiff, "INST", 0xfffffff0u, juce::MemoryBlock (20, true)), intactAiff, frames },
        };
    }

    /** A stream that reports the whole block as its length but ends after the first
        `available` bytes, as a file does that is cut short while it is read. */
    struct EndingEarlyStream : juce::MemoryInputStream
    {
        EndingEarlyStream (const juce::MemoryBlock& bytes, size_t available)
            : juce::MemoryInputStream (bytes, true), end ((juce::int64) available) {}

        int read (void* destination, int howMany) override
        {
            const auto left = juce::jmax ((juce::int64) 0, end - getPosition());
            return juce::MemoryInputStream::read (destination, (int) juce::jmin ((juce::int64) howMany, left));
        }

        juce::int64 end;
    };

    /** A file written and its intact counterpart ("intact " + its name) beside it. */
    struct Written
    {
        juce::File file, intact;
    };

    inline Written write (const Recorded& r, const juce::File& folder)
    {
        const Written written { folder.getChildFile (r.fileName), folder.getChildFile (juce::String ("intact ") + r.fileName) };
        written.file.replaceWithData (r.bytes.getData(), r.bytes.getSize());
        written.intact.replaceWithData (r.intact.getData(), r.intact.getSize());
        return written;
    }
}
