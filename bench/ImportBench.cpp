// A whole kick import of a 3 s stereo kick file, for each choice: reading the file, analysing it
// and publishing curves, wave table, click and source on the processor, undo step included.
// Then the file door alone: 4 s of a stereo WAV, AIFF, FLAC, Ogg Vorbis or MP3 file read as
// clicks and kicks are read (for WAV and AIFF the container's first bytes, then the plug-in's own
// libsndfile; the framework's readers for FLAC and Ogg Vorbis; libmpg123 for MP3), beside
// libsndfile alone (WAV and AIFF) and the framework's own reader of the same file (all but MP3,
// which it does not read here), and crafted WAV files: a chain of tiny ID3v2 tags in front of
// one, and IMA ADPCM in blocks of one sample. Last, small crafted Ogg Vorbis files whose headers ask for far
// more than the door keeps, junk between pages, floor 0 as its encoders wrote it, valid streams
// whose packets ask for their work in the residue and channel coupling, packets each alone on a
// page that ends the stream, and megabytes of other streams' first pages, read through the door.
// Then the files of OggWorkFiles at the sizes they were measured at, whose work is in long
// codewords or empty packets, and the heaviest files the encoder writes, each reporting beside
// its time the work libvorbis counted for it (counted_s, from a read through libvorbisfile as
// the door reads); they are made once in the folder ogg-work beside the benchmark and kept there.
// Then the crafted MP3 files of CraftedMp3Files::shapes at the sizes they were measured at: 1 s
// of the benchmark's MP3 frames, a tag or run of tags libmpg123 took seconds or hundreds of
// megabytes to pass over, and 4 s more.
// Last, crafted FLAC files of up to 17 GB, written sparse, whose bytes outside the audio (or
// inside one frame) took a read as long as the file: see craftedFlacFile.

#include "bench/BenchMp3.h"
#include "bench/OggWorkFiles.h"
#include "processor/ClickLayer.h"
#include "processor/PluginProcessor.h"

#include "tests/support/CodecAudioFiles.h"
#include "tests/support/CraftedMp3Files.h"
#include "tests/support/CraftedFlacFiles.h"
#include "tests/support/CraftedOggFiles.h"
#include "tests/support/KickSignals.h"
#include "tests/support/TestAudioFiles.h"

#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
    /** A 3 s stereo kick at 44.1 kHz that sounds for the whole 3 s, with a noise transient and
        a narrower right channel, as a 24-bit WAV file. */
    juce::File threeSecondStereoKick()
    {
        const double rate = 44100.0;

        KickSignals::SweptKick kick;
        kick.endHz = 45.0f;
        kick.decaySeconds = 1.5f;
        kick.seconds = 3.0f;
        kick.noiseMs = 4.0f;
        const auto mono = kick.render (rate);

        juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
        stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
        stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
        stereo.applyGain (1, 0, mono.getNumSamples(), 0.7f);

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("import-bench-kick.wav");
        TestAudioFiles::write (file, stereo, rate);
        return file;
    }

    void importThreeSecondStereoKick (benchmark::State& state)
    {
        const int choice = (int) state.range (0);
        const auto file = threeSecondStereoKick();

        PelloryProcessor processor;
        processor.prepareToPlay (44100.0, 512);

        for (auto _ : state)
        {
            const auto message = processor.importWithChoice (file, choice);

            if (message.isNotEmpty())
            {
                state.SkipWithError (message.toRawUTF8());
                break;
            }

            // Let the asynchronous update that the import scheduled run outside the timing.
            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            state.ResumeTiming();
        }

        file.deleteFile();
    }

    /** 4 s of a stereo kick at 44.1 kHz: format 0 a 24-bit WAV, 1 a 24-bit AIFF, 2 a 24-bit
        FLAC, 3 an Ogg Vorbis (192 kbit/s) file, all written here; 4 an MP3 file (128 kbit/s) of
        the frames in BenchMp3.h, a little over 4 s of them.
    */
    juce::File fourSecondStereoFile (int format)
    {
        static const char* const names[] { "door-bench.wav", "door-bench.aiff", "door-bench.flac",
                                           "door-bench.ogg", "door-bench.mp3" };
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (names[format]);

        if (format == 4)
        {
            const auto frames = BenchMp3::repeatedKickFrames (4.0);
            file.replaceWithData (frames.getData(), frames.getSize());
            return file;
        }

        const auto audio = TestAudioFiles::tones (2, 4 * 44100, 44100.0, 60.0);
        TestAudioFiles::write (file, audio, 44100.0);
        return file;
    }

    /** The bytes of an Ogg Vorbis file of a decaying tone, as the framework's writer writes it. */
    juce::MemoryBlock oggOf (int channels, double seconds, double rate)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("crafted-bench-base.ogg");
        TestAudioFiles::write (file, TestAudioFiles::tones (channels, (int) (seconds * rate), rate, 60.0), rate);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        file.deleteFile();
        return bytes;
    }

    /** Crafted Ogg Vorbis files whose headers ask for far more than the door keeps: 0, 0.5 s of
        mono 22.05 kHz audio whose setup holds 200 unused codebooks of 2^19 - 1 entries (7 KB);
        1, 5 s of mono 8 kHz audio, then 200 links whose setup holds an unused book of 2^23 - 1
        entries (0.9 MB); 2, the 0.5 s file's header claiming 255 channels at 384 kHz and blocks
        of 256 and 8192 samples; 3, the 0.5 s file then 100 links of the 2^23 - 1 entry book.

        Streams of floor 0, 4 s at 384 kHz: 4, 64 channels, order 255 over a bark map of 65535
        on blocks of 8192 samples (31 KB); 5, the same in 8 channels (5 KB); 6, 64 channels at
        order 32 (31 KB); 7, 64 channels at order 1 on blocks of 256 (990 KB). Junk between
        pages ("OggS\xff\xff\xff" over and over): 8, the 0.5 s file then 1 MB of it; 9, then 4
        MB; 10, the 0.5 s file's header pages then 1 MB. Setups over a chain: 11, the 0.5 s file
        then 20 links of headers alone whose setup holds an unused book of 2^19 - 2^15 entries
        (under the bound of one setup); 12, 16 links of 0.2 s of six channels at 48 kHz written
        at quality 10, the largest setups the encoder writes. Floor 0 that reads: 13, 2 s of
        stereo at 48 kHz as the encoder's betas wrote it; 14, 4 s of mono at 254 kHz on blocks
        of 64 samples, order 1 over a bark map of 65535, a little under the work floor 0 may ask.

        Valid streams whose work is in the residue and channel coupling, 4 s of 64 channels on
        blocks of 8192 samples (CraftedOggFiles::residueStream): 15, residue 2 of 8 stages of a
        book of 65535 dimensions at 48 kHz (1 KB); 16, the same at 384 kHz (6 KB); 17, that with
        256 coupling steps over random values; 18, residue 2 in 32 channels at 384 kHz; 19 and
        20, residues 0 and 1 of 8 stages of a book of 4096 dimensions at 384 kHz (66 KB); 21,
        residue 2 of one stage with 256 coupling steps over random values at 384 kHz. Packets
        each alone on a page that ends the stream at granule position 0: 22 and 23, those of 15
        on 100 and 800 pages; 24, those of residue 2 of one stage at 48 kHz on 5,900 pages;
        25 and 26, floor 0 of order 255 over a bark map of 65535 in 64 channels at a claimed
        1 Hz on 100 and 400 pages. Other streams' first pages (27 bytes each) after the first
        page of the 0.5 s file: 27, 2 MB of them; 28, 4 MB. The heaviest that read, ended by the
        work a read may take: 29, residue 2 of 8 stages in 16 channels at 384 kHz (2.5 KB); 30,
        residue 2 of 8 stages in 8 channels at 384 kHz, partitions of one value, each of a
        one-bit codeword (14 MB). What a read takes in and holds around the audio, each in the
        0.5 s file, near or past libvorbisfile's bounds: 31, a comment header of 11.5 million
        empty comments (46 MB, under the 48 MiB a comment header may hold); 32, one comment of
        47 MiB, as cover art in base 64; 33, a packet whose lacing never ends where the comment
        header would be (64 MB); 34, one after the audio (16 MB); 35, 4,000 full pages of
        another stream between the identification and comment headers (260 MB); 36, 4,000 full
        pages of 254-byte packets that are not audio after the audio (260 MB).
    */
    juce::File craftedOggFile (int shape)
    {
        const auto mono = CraftedOggFiles::withSerial (oggOf (1, 0.5, 22050.0), 1);
        juce::MemoryBlock bytes;

        const auto chain = [&bytes] (const juce::MemoryBlock& first, const juce::MemoryBlock& link, int times)
        {
            bytes = first;

            for (int i = 0; i < times; ++i)
            {
                const auto numbered = CraftedOggFiles::withSerial (link, (juce::uint32) (100 + i));
                bytes.append (numbered.getData(), numbered.getSize());
            }
        };

        const auto hugeBook = CraftedOggFiles::withUnusedCodebooks (mono, 1, (1u << 23) - 1);

        const auto floorZero = [] (int channels, juce::uint32 rate, int exponent, int order, int barkMapSize, double seconds)
        {
            return CraftedOggFiles::floorZeroStream ({ channels, rate, exponent, exponent, { { order, barkMapSize } }, seconds });
        };

        if (shape == 0)         bytes = CraftedOggFiles::withUnusedCodebooks (mono, 200, (1u << 19) - 1);
        else if (shape == 1)    chain (CraftedOggFiles::withSerial (oggOf (1, 5.0, 8000.0), 2), hugeBook, 200);
        else if (shape == 2)    bytes = CraftedOggFiles::withIdentification (mono, 255, 384000, 8, 13);
        else if (shape == 3)    chain (mono, hugeBook, 100);
        else if (shape == 4)    bytes = floorZero (64, 384000, 13, 255, 65535, 4.0);
        else if (shape == 5)    bytes = floorZero (8, 384000, 13, 255, 65535, 4.0);
        else if (shape == 6)    bytes = floorZero (64, 384000, 13, 32, 65535, 4.0);
        else if (shape == 7)    bytes = floorZero (64, 384000, 8, 1, 65535, 4.0);
        else if (shape == 8)    bytes = CodecAudioFiles::chain ({ mono, CraftedOggFiles::junk (1 << 20) });
        else if (shape == 9)    bytes = CodecAudioFiles::chain ({ mono, CraftedOggFiles::junk (4 << 20) });
        else if (shape == 10)   bytes = CodecAudioFiles::chain ({ CraftedOggFiles::headerPagesOnly (mono), CraftedOggFiles::junk (1 << 20) });
        else if (shape == 11)   chain (mono, CraftedOggFiles::headersOnly (CraftedOggFiles::withUnusedCodebooks (mono, 1, (1u << 19) - (1u << 15)), 0), 20);
        else if (shape == 12)   chain ({}, CodecAudioFiles::ogg (TestAudioFiles::tones (6, 9600, 48000.0, 60.0), 48000.0, 10), 16);
        else if (shape == 13)   bytes = CraftedOggFiles::floorZeroStream ({ 2, 48000, 8, 11, { { 20, 64 }, { 32, 256 } }, 2.0 });
        else if (shape == 14)   bytes = floorZero (1, 254000, 6, 1, 65535, 4.0);
        else if (shape == 15)   bytes = CraftedOggFiles::residueStream ({});
        else if (shape == 16)   bytes = CraftedOggFiles::residueStream ({ .rate = 384000 });
        else if (shape == 17)   bytes = CraftedOggFiles::residueStream ({ .rate = 384000, .lookupType = 2, .couplingSteps = 256, .randomValues = true });
        else if (shape == 18)   bytes = CraftedOggFiles::residueStream ({ .channels = 32, .rate = 384000 });
        else if (shape == 19)   bytes = CraftedOggFiles::residueStream ({ .rate = 384000, .residueType = 0, .partitionSize = 4096, .bookDimension = 4096 });
        else if (shape == 20)   bytes = CraftedOggFiles::residueStream ({ .rate = 384000, .residueType = 1, .partitionSize = 4096, .bookDimension = 4096 });
        else if (shape == 21)   bytes = CraftedOggFiles::residueStream ({ .rate = 384000, .stages = 1, .lookupType = 2, .couplingSteps = 256, .randomValues = true });
        else if (shape == 22)   bytes = CraftedOggFiles::eachPacketOnAnEndPage (CraftedOggFiles::residueStream ({}), 100);
        else if (shape == 23)   bytes = CraftedOggFiles::eachPacketOnAnEndPage (CraftedOggFiles::residueStream ({}), 800);
        else if (shape == 24)   bytes = CraftedOggFiles::eachPacketOnAnEndPage (CraftedOggFiles::residueStream ({ .stages = 1 }), 5900);
        else if (shape == 25)   bytes = CraftedOggFiles::eachPacketOnAnEndPage (floorZero (64, 1, 13, 255, 65535, 4 * 4096.0), 100);
        else if (shape == 26)   bytes = CraftedOggFiles::eachPacketOnAnEndPage (floorZero (64, 1, 13, 255, 65535, 4 * 4096.0), 400);
        else if (shape == 27)   bytes = CraftedOggFiles::withForeignBeginnings (mono, 2 << 20);
        else if (shape == 28)   bytes = CraftedOggFiles::withForeignBeginnings (mono, 4 << 20);
        else if (shape == 29)   bytes = CraftedOggFiles::residueStream ({ .channels = 16, .rate = 384000 });
        else if (shape == 31)   bytes = CraftedOggFiles::withComments (mono, {}, 11 << 20);
        else if (shape == 32)   bytes = CraftedOggFiles::withComments (mono, { "METADATA_BLOCK_PICTURE=" + juce::String::repeatedString ("A", 47 << 20) });
        else if (shape == 33)   bytes = CraftedOggFiles::withEndlessCommentPacket (mono, 64 << 20);
        else if (shape == 34)   bytes = CraftedOggFiles::withEndlessPacketAfter (mono, 16 << 20);
        else if (shape == 35)   bytes = CraftedOggFiles::withForeignPagesInTheHeaders (mono, 4000);
        else if (shape == 36)   bytes = CraftedOggFiles::withPagesOfPacketsNotAudio (mono, 4000);
        else                    bytes = CraftedOggFiles::residueStream ({ .channels = 8, .rate = 384000, .partitionSize = 1,
                                                                          .bookDimension = 1, .randomValues = true });

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("crafted-bench-" + juce::String (shape) + ".ogg");
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** 4 s of 8 channels of 32-bit white noise at 705.6 kHz through libFLAC's encoder at
        level 0: its subframes are verbatim. */
    juce::MemoryBlock heaviestFlac()
    {
        const unsigned rate = 705600, channels = 8;
        juce::Random random (3);
        std::vector<FLAC__int32> samples ((size_t) rate * channels);
        juce::MemoryOutputStream out;

        auto* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels (encoder, channels);
        FLAC__stream_encoder_set_bits_per_sample (encoder, 32);
        FLAC__stream_encoder_set_sample_rate (encoder, rate);
        FLAC__stream_encoder_set_streamable_subset (encoder, false);
        FLAC__stream_encoder_set_compression_level (encoder, 0);
        const auto written = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t count, uint32_t, uint32_t, void* o)
        {
            return static_cast<juce::MemoryOutputStream*> (o)->write (buffer, count) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                                       : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        };

        bool ok = FLAC__stream_encoder_init_stream (encoder, written, nullptr, nullptr, nullptr, &out) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;

        for (int second = 0; ok && second < 4; ++second)
        {
            for (auto& sample : samples)
                sample = (FLAC__int32) random.nextInt();

            ok = FLAC__stream_encoder_process_interleaved (encoder, samples.data(), rate);
        }

        FLAC__stream_encoder_finish (encoder);
        FLAC__stream_encoder_delete (encoder);
        return out.getMemoryBlock();
    }

    /** Crafted FLAC files at the sizes they were first measured at and four times those, made of
        4 s of a stereo 24-bit FLAC file at 44.1 kHz (`flac` below) and written sparse: runs of
        zeros (0, 1, 2: 1, 4 and 16 GB) before "fLaC"; (3, 4, 5) after the metadata; (6, 7, 8)
        after the first and only frame of a file of 4096 samples; 16 MiB SEEKTABLE blocks after
        STREAMINFO (9, 10: 256 and 1024 of them, 4.3 and 17 GB); PADDING blocks (11, 12: 256
        and 1024); 256 APPLICATION blocks (13) and 1024 PICTURE blocks (14); empty PADDING
        blocks (15, 16: 16 and 64 million, 64 and 256 MB, written out); ID3v2 tags of 256 MiB in
        front (17, 18: 16 and 64 of them); 6.7 million empty ID3v2 tags in front (19, 64 MB,
        written out); and a frame of a mono file whose subframe's wasted bits are counted in
        unary over a run of zeros (20, 21, 22: 1, 4 and 16 GB). Last (23), the heaviest file
        the bounds keep whole: 4 s of 8 channels of 32-bit white noise at 705.6 kHz, written by
        libFLAC's encoder at level 0 (verbatim subframes, 90.4 MB), of which a read keeps
        1,536,000 frames.
    */
    juce::File craftedFlacFile (int shape)
    {
        const auto rate = 44100.0;
        const auto flac = CodecAudioFiles::flac (TestAudioFiles::tones (2, 4 * 44100, rate, 60.0), rate);
        const auto oneFrame = CodecAudioFiles::flac (TestAudioFiles::tones (2, 4096, rate, 60.0), rate);
        const auto mono = CodecAudioFiles::flac (TestAudioFiles::tones (1, 4096, rate, 60.0), rate);
        const auto gigabytes = [] (int n) { return (juce::int64) n << 30; };
        const int sizes[] { 1, 4, 16 };

        CraftedFlacFiles::Layout layout;
        using namespace CraftedFlacFiles;

        if (shape < 3)          layout = withRun (flac, 0, gigabytes (sizes[shape]));
        else if (shape < 6)     layout = withRun (flac, metadataEnd (flac), gigabytes (sizes[shape - 3]));
        else if (shape < 9)     layout = withRun (oneFrame, oneFrame.getSize(), gigabytes (sizes[shape - 6]));
        else if (shape < 11)    layout = withBlocks (flac, seekTable, shape == 9 ? 256 : 1024);
        else if (shape < 13)    layout = withBlocks (flac, padding, shape == 11 ? 256 : 1024);
        else if (shape == 13)   layout = withBlocks (flac, application, 256);
        else if (shape == 14)   layout = withBlocks (flac, picture, 1024);
        else if (shape < 17)
        {
            // Written out whole: a block header is not zeros.
            const auto count = shape == 15 ? 16 << 20 : 64 << 20;
            juce::MemoryOutputStream blocks;

            for (int i = 0; i < count; ++i)
                blocks << blockHeader (padding, 0);

            layout = withAfterStreamInfo (flac, { { blocks.getMemoryBlock() } });
        }
        else if (shape < 19)    layout = behindId3Tags (flac, shape == 17 ? 16 : 64, (1u << 28) - 1);
        else if (shape == 19)
        {
            const auto tags = bytesOf (behindId3Tags ({}, (64 << 20) / 10, 0));
            layout = { { tags }, { flac } };
        }
        else if (shape < 23)    layout = withZerosInAFrame (mono, gigabytes (sizes[shape - 20]));
        else                    layout = { { heaviestFlac() } };

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("crafted-bench-" + juce::String (shape) + ".flac");
        writeSparse (file, layout);
        return file;
    }

    /** Reads the file as clicks and kicks are read, once per iteration, and deletes it after
        unless it is kept. A refusal stops the benchmark unless one is expected. */
    void readThroughTheDoor (benchmark::State& state, const juce::File& file, bool mayBeRefused, bool keep = false)
    {
        juce::AudioFormatManager formats;
        ClickLayer::registerFileFormats (formats);

        for (auto _ : state)
        {
            juce::AudioBuffer<float> audio;
            double rate = 0.0;
            juce::String name;
            const auto read = ClickLayer::readAudioFile (formats, file, audio, rate, name);

            if (! read && ! mayBeRefused)
            {
                state.SkipWithError ("the file was refused");
                break;
            }

            benchmark::DoNotOptimize (audio.getArrayOfReadPointers());
            state.counters["frames"] = audio.getNumSamples();
        }

        if (! keep)
            file.deleteFile();
    }

    void readOggWorkFileThroughTheDoor (benchmark::State& state)
    {
        const auto shapes = OggWorkFiles::all();
        // 1.3 GB in all, kept beside the benchmark (in the build folder) rather than in the
        // working folder, which scripts/bench makes the source tree.
        const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile ("ogg-work");
        folder.createDirectory();
        const auto file = OggWorkFiles::fileOf (folder, shapes[(size_t) state.range (0)]);
        state.counters["counted_s"] = OggWorkFiles::readAsTheDoor (file).counted;
        // Trimmed blocks that give no frame before the budget ends the read are refused.
        readThroughTheDoor (state, file, true, true);
    }

    void readCraftedOggFileThroughTheDoor (benchmark::State& state)
    {
        readThroughTheDoor (state, craftedOggFile ((int) state.range (0)), true);
    }

    void readCraftedMp3FileThroughTheDoor (benchmark::State& state)
    {
        const auto shape = CraftedMp3Files::shapes()[(size_t) state.range (0)];
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("crafted-bench-" + shape.fileName + ".mp3");
        BenchMp3::writeFramesAround (file, shape.between);
        readThroughTheDoor (state, file, false);
    }

    void readCraftedFlacFileThroughTheDoor (benchmark::State& state)
    {
        readThroughTheDoor (state, craftedFlacFile ((int) state.range (0)), true);
    }

    void readFourSecondFileThroughTheDoor (benchmark::State& state)
    {
        readThroughTheDoor (state, fourSecondStereoFile ((int) state.range (0)), false);
    }

    /** Crafted WAV files read through the door: 0, a 96 MB chain of 12-byte ID3v2 tags in front
        of a second of mono audio (refused after the most tags the door steps over); 1, 4 s of
        mono IMA ADPCM at 384 kHz in blocks of one sample each, 1.5 million blocks of 4 bytes. */
    juce::File craftedWavFile (int shape)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("crafted-bench-" + juce::String (shape) + ".wav");
        juce::FileOutputStream out (file);
        out.setPosition (0);
        out.truncate();

        const auto writeWav = [&out] (int formatTag, juce::uint32 rate, int blockAlign, int bits, const juce::MemoryBlock& extra,
                                      const juce::MemoryBlock& data)
        {
            const auto fmtBytes = 16 + (int) extra.getSize();
            out.write ("RIFF", 4);
            out.writeInt (4 + 8 + fmtBytes + 8 + (int) data.getSize());
            out.write ("WAVEfmt ", 8);
            out.writeInt (fmtBytes);
            out.writeShort ((short) formatTag);
            out.writeShort (1);
            out.writeInt ((int) rate);
            out.writeInt ((int) rate * blockAlign);
            out.writeShort ((short) blockAlign);
            out.writeShort ((short) bits);
            out << extra;
            out.write ("data", 4);
            out.writeInt ((int) data.getSize());
            out << data;
        };

        if (shape == 0)
        {
            const char tag[12] { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 2, 0, 0 };

            for (int i = 0; i < 8'000'000; ++i)
                out.write (tag, sizeof (tag));

            juce::MemoryBlock pcm (2 * 44100, true);
            writeWav (1, 44100, 2, 16, {}, pcm);
        }
        else
        {
            const auto blocks = 4 * 384000;
            juce::MemoryBlock data ((size_t) blocks * 4, true);
            juce::Random random (1);

            for (int i = 0; i < blocks; ++i)
                static_cast<char*> (data.getData())[i * 4] = (char) random.nextInt (256);

            const juce::uint16 extra[] { 2, 1 }; // cbSize, then one sample a block
            writeWav (0x11, 384000, 4, 4, juce::MemoryBlock (extra, sizeof (extra)), data);
        }

        return file;
    }

    void readCraftedWavFileThroughTheDoor (benchmark::State& state)
    {
        const auto shape = (int) state.range (0);
        readThroughTheDoor (state, craftedWavFile (shape), shape == 0);
    }

    void readFourSecondFileThroughLibsndfileAlone (benchmark::State& state)
    {
        const auto file = fourSecondStereoFile ((int) state.range (0));

        for (auto _ : state)
        {
            SF_INFO info {};
            auto* opened = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

            if (opened == nullptr)
            {
                state.SkipWithError ("libsndfile refused the file");
                break;
            }

            std::vector<float> samples ((size_t) (info.frames * info.channels));
            sf_readf_float (opened, samples.data(), info.frames);
            sf_close (opened);
            benchmark::DoNotOptimize (samples.data());
        }

        file.deleteFile();
    }

    void readFourSecondFileThroughTheFrameworkReader (benchmark::State& state)
    {
        const auto file = fourSecondStereoFile ((int) state.range (0));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

            if (reader == nullptr)
            {
                state.SkipWithError ("the framework refused the file");
                break;
            }

            juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }

        file.deleteFile();
    }
}

BENCHMARK (importThreeSecondStereoKick)->ArgName ("choice")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
// format: 0 WAV, 1 AIFF, 2 FLAC, 3 Ogg Vorbis, 4 MP3 (see fourSecondStereoFile)
BENCHMARK (readFourSecondFileThroughTheDoor)->ArgName ("format")->DenseRange (0, 4)->Unit (benchmark::kMillisecond);
BENCHMARK (readFourSecondFileThroughLibsndfileAlone)->ArgName ("format")->DenseRange (0, 1)->Unit (benchmark::kMillisecond);
// shape: see craftedWavFile
BENCHMARK (readCraftedWavFileThroughTheDoor)->ArgName ("shape")->DenseRange (0, 1)->Unit (benchmark::kMillisecond);
BENCHMARK (readFourSecondFileThroughTheFrameworkReader)->ArgName ("format")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
// shape: see craftedOggFile
BENCHMARK (readCraftedOggFileThroughTheDoor)->ArgName ("shape")->DenseRange (0, 36)->Unit (benchmark::kMillisecond);
// file: see OggWorkFiles::all
BENCHMARK (readOggWorkFileThroughTheDoor)->ArgName ("file")->DenseRange (0, 24)->Unit (benchmark::kMillisecond);
// shape: see CraftedMp3Files::shapes
BENCHMARK (readCraftedMp3FileThroughTheDoor)->ArgName ("shape")->DenseRange (0, 7)->Unit (benchmark::kMillisecond);

// shape: see craftedFlacFile
BENCHMARK (readCraftedFlacFileThroughTheDoor)->ArgName ("shape")->DenseRange (0, 23)->Unit (benchmark::kMillisecond);

#include "bench/BenchMain.h"
