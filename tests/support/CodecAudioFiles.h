#pragma once

#include "processor/LibFlacAudioFormat.h"
#include "processor/VorbisfileAudioFormat.h"
#include "support/CraftedFlacFiles.h"
#include "support/CraftedMp3Files.h"
#include "support/CraftedOggFiles.h"
#include "support/DamagedAudioFiles.h"
#include "support/Mp3Files.h"
#include "support/RecordedAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/** FLAC and Ogg Vorbis files written by the framework's own writers, and the ones made from
    them that earlier readers got wrong: chains of Ogg Vorbis streams whose links differ or whose
    later link is not Vorbis, cut or damaged, Ogg Vorbis headers that ask libvorbis for far more
    than the file door keeps, FLAC files cut short or without a length, and an Ogg FLAC stream
    behind a .flac name. */
namespace CodecAudioFiles
{
    /** The bytes of a file the framework's writer makes of the audio, or an empty block. */
    inline juce::MemoryBlock write (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate,
                                    int bits, int quality)
    {
        juce::MemoryBlock bytes;
        {
            auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, quality));

            if (writer == nullptr)
                return {};

            juce::ignoreUnused (stream.release());

            if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
                return {};
        }
        return bytes;
    }

    /** An Ogg Vorbis stream of the audio, at the writer's quality index (0 to 10). */
    inline juce::MemoryBlock ogg (const juce::AudioBuffer<float>& audio, double rate, int quality = 6)
    {
        juce::OggVorbisAudioFormat format;
        return write (format, audio, rate, 32, quality);
    }

    /** A FLAC file of the audio, of 16 or 24 bits, at the writer's compression level (0 to 8). */
    inline juce::MemoryBlock flac (const juce::AudioBuffer<float>& audio, double rate, int bits = 24, int level = 5)
    {
        juce::FlacAudioFormat format;
        return write (format, audio, rate, bits, level);
    }

    /** Ogg streams one after the other: a chain of links. */
    inline juce::MemoryBlock chain (const std::vector<juce::MemoryBlock>& links)
    {
        juce::MemoryBlock bytes;

        for (const auto& link : links)
            bytes.append (link.getData(), link.getSize());

        return bytes;
    }

    /** The FLAC file with a total of no samples in its STREAMINFO block, as an encoder that
        writes to a pipe leaves it: the field is 36 bits from the low half of byte 21 on. */
    inline juce::MemoryBlock withoutLength (juce::MemoryBlock bytes)
    {
        jassert (bytes.getSize() > 26 && bytes[0] == 'f' && bytes[4] == 0);
        bytes[21] = (char) (bytes[21] & 0xf0);

        for (size_t i = 22; i < 26; ++i)
            bytes[i] = 0;

        return bytes;
    }

    /** A 750-byte Ogg FLAC stream: 0.1 s of a 440 Hz tone at half scale, mono, 8000 Hz, 16 bits,
        written by flac 1.4.2 (--ogg --no-padding). */
    inline juce::MemoryBlock oggFlac()
    {
        return DamagedAudioFiles::fromBase64 (
            "T2dnUwACAAAAAAAAAADWesFDAAAAAGWu7L8BM39GTEFDAQAAAmZMYUMAAAAiEAAQAAACBwACBwH0APAAAAMgVEK3ZEA7OwTMQkWW"
            "G1QjfE9nZ1MAAAAAAAAAAAAA1nrBQwEAAACWc2vDASwEAAAoIAAAAHJlZmVyZW5jZSBsaWJGTEFDIDEuNC4yIDIwMjIxMDIyAAAA"
            "AE9nZ1MAAAAAAAAAAAAA1nrBQwIAAAB12qNaARaDAAASAAAAAAAAAAAAAAAAAAAAAAMgT2dnUwAEIAMAAAAAAADWesFDAwAAAGHe"
            "XDED//8J//h0CAADH/dKAlQVTyj+NvE+/j8atKiGifCQjg23cojAADICuF4bxeE04G0lElmYUb78v3olKJCtU6V2tloY61utRtQ7"
            "EGxAlQYEWGRRXWfMEQIYakuOU9K+yCGEGIRJ+dyu8RGIGMIhMiu6ivFiCCCGIYkrqU6v4zECCGIRF56UVbKIYhCDEbRXc5SyIhhj"
            "GEN2U78cufGIYIIhiVVcpT0umIYIYgmy07lP7MQYRAhtKqiuersQgwhDG9xyK5VtzCCEEM2zq5Rf/iEGYQNMznpQtesyDDGIQmlP"
            "R+fqSmCEMYzSupTq6siGDEEMmqqU6utEoxDEMNGQ685SzVhmCGMbXHKUqr2xhDCDNN4OK9OTiZhDCDIiKp+KW2swxARsRK7l4X2Q"
            "wxCBCJofk4/V6ZGCCEGTfOcp1/xCDMMYkmFUqnfZmGIIEQtqpTq6qiMIMwZE15TlXr2EIIYg0yOVyu/5kEJgRDMSudVKPtWIEMII"
            "mzrxXd4iCCECEImrnKp+ViGEIEMaxnKdS+9hDMGMRN+ornvqDIYQIyE7qR+OtvGMIQQ2TUdXcq7MwggQiZOpyu70kIMMQgxaPCjr"
            "yqzQIEIxhP+UtFeJSDGEYxo/dRVFS5hGmTJEyRCgSYFGBVjUaFPJNwS9VnVbrVZlWTDq1s/T6tKLw3louno/iYNo6BbDQDqAUFB4");
    }

    /** Comments as a tagger writes them: title, artist, and a front cover as a FLAC picture
        block in base 64 (METADATA_BLOCK_PICTURE) of a PNG of about this many bytes. */
    inline juce::StringArray taggedWithCoverArt (size_t pictureBytes)
    {
        juce::MemoryOutputStream block;
        const auto field = [&block] (juce::uint32 value) { block.writeIntBigEndian ((int) value); };
        const juce::String mime ("image/png"), description ("front");
        field (3);
        field ((juce::uint32) mime.length());
        block << mime;
        field ((juce::uint32) description.length());
        block << description;

        for (const auto value : { 600u, 600u, 24u, 0u, (juce::uint32) pictureBytes })
            field (value);

        block.write ("\x89PNG\r\n\x1a\n", 8);
        juce::Random random (3);

        for (size_t i = 8; i < pictureBytes; ++i)
            block.writeByte ((char) random.nextInt (256));

        return { "TITLE=Kick 12", "ARTIST=Tolvane", "METADATA_BLOCK_PICTURE=" + juce::Base64::toBase64 (block.getData(), block.getDataSize()) };
    }

    /** Makes test audio of a number of channels and samples at a rate. */
    using MakeAudio = std::function<juce::AudioBuffer<float> (int channels, int samples, double rate)>;

    /** A file that the framework's readers got wrong (or one that must read whole), and what
        the plug-in reads of it. */
    struct Fault
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        /** A file whose whole audio this one reads as, under a name of the same extension;
            empty when this one is refused. */
        juce::MemoryBlock readsAs;
        /** True when a reader ended the process on it: the framework's, or ours over
            libvorbis 1.3.7 as Debian builds it. */
        bool crashed = false;
        /** True when libvorbis 1.3.7 took seconds and up to gigabytes to read it: tests read it
            with a bounded address space (maxExtraBytes). */
        bool unbounded = false;
        /** The bounds FLAC reads take while the file is read, where not the product's: set
            low, so that a small file passes them. */
        std::optional<LibFlacAudioFormat::Bounds> flacBounds;
    };

    /** The address space a test gives the reads of one file beyond what it has mapped. */
    constexpr size_t maxExtraBytes = (size_t) 1 << 30;

    /** Each such file once, made of the audio the function makes: chains whose second link has
        fewer channels (which crashed the framework's reader), chains whose links differ in rate
        or channels (which it played at the first link's format), FLAC files that it padded with
        silence up to their STREAMINFO length or read as silence where they hold no frame, a
        FLAC file whose STREAMINFO gives no length, and FLAC files whose bytes outside the audio
        took libFLAC as long as the file: junk before "fLaC", after the metadata or after the
        first frame, more metadata blocks than a read takes, and (read with the bounds set low)
        seek tables, padding, pictures and ID3v2 tags past the bytes a read takes before its
        first frame, and a frame of zeros past those it takes from there on. Then the Ogg files that libvorbis 1.3.7
        crashed on or spent seconds and gigabytes on (two files found by fuzzing; codebooks of
        millions of entries, used by nothing, in the setup of a file or of every link of a chain;
        255 channels), a valid book
        of a size encoders never write, and chains whose leading links were refused with a later
        one: a link of Opus, Speex or Ogg FLAC, one cut short or damaged, and more links than a
        reader follows. Last, small Ogg files that took libvorbis seconds: valid streams of floor
        0 at high orders in 8 and 64 channels at 384 kHz, a megabyte of junk after a stream or
        after its headers, and a stream followed by 20 links whose setups are each a little under
        the bound of one. Then valid streams of 1 to 66 KB whose packets ask for their work
        in the residue: 8 stages of books of 65535 dimensions over 64 and 32 channels, books of
        4096 over a residue of type 1, 256 steps of coupling over random values; streams whose
        every packet is alone on a page that ends the stream at granule position 0 (of floor 1,
        and of floor 0 at a claimed 1 Hz); floor 1 of 32 posts on blocks of 64 samples in 64
        channels at 384 kHz; and a stream whose first page is followed by 128 KB
        of other streams' first pages, or by just three of them, which reads. Then small
        streams that read whole and spend their work where libvorbis once counted too little of
        it: floor 1 posts and residue class words that are codewords of 27 bits in a book of
        523,774 entries, each reading as the same stream of short codewords, and a run of
        empty packets after a stream's first page. Last, MP3 files of two copies of a LAME
        file with tags between them that libmpg123 took seconds or held megabytes to pass over
        at larger sizes: ID3v2 tags parsed, of many text frames, or skipped, APE tags and a run
        of empty ID3v2 tags; each reads as the two copies with one empty ID3v2 tag between.
    */
    inline std::vector<Fault> all (const MakeAudio& make)
    {
        const auto link = [&make] (int channels, double rate) { return ogg (make (channels, (int) (rate / 2), rate), rate); };

        const auto stereo48 = link (2, 48000.0), mono48 = link (1, 48000.0), five48 = link (5, 48000.0);
        const auto stereo44 = link (2, 44100.0), mono44 = link (1, 44100.0);

        // Whole frames of 4096 samples: the first ten of a FLAC file hold the same bytes as a
        // file of those samples alone, so cutting the longer file 100 bytes past them leaves
        // just those ten whole.
        const double rate = 48000.0;
        const auto audio = make (2, 2 * (int) rate, rate);
        juce::AudioBuffer<float> tenFrames (2, 10 * 4096);
        for (int ch = 0; ch < 2; ++ch)
            tenFrames.copyFrom (ch, 0, audio, ch, 0, tenFrames.getNumSamples());

        const auto whole = flac (audio, rate);
        const auto firstTen = flac (tenFrames, rate);

        // A file of one frame, a mono one, and the bounds FLAC reads take in the rows that
        // pass them: 96 KiB of metadata, 16 blocks, 128 KiB of frames.
        juce::AudioBuffer<float> oneFrameAudio (2, 4096);
        for (int ch = 0; ch < 2; ++ch)
            oneFrameAudio.copyFrom (ch, 0, audio, ch, 0, 4096);

        const auto oneFrame = flac (oneFrameAudio, rate);
        const auto monoFlac = flac (make (1, 4096, rate), rate);
        const LibFlacAudioFormat::Bounds low { .metadataBytes = 96 << 10, .metadataBlocks = 16, .frameBytes = 128 << 10 };
        const auto crafted = [] (const CraftedFlacFiles::Layout& layout) { return CraftedFlacFiles::bytesOf (layout); };
        const auto emptyBlocks = [&whole] (int count)
        {
            CraftedFlacFiles::Layout blocks;

            for (int i = 0; i < count; ++i)
                blocks.push_back ({ CraftedFlacFiles::blockHeader (CraftedFlacFiles::padding, 0) });

            return CraftedFlacFiles::bytesOf (CraftedFlacFiles::withAfterStreamInfo (whole, blocks));
        };
        using CraftedFlacFiles::withRun, CraftedFlacFiles::withBlocks, CraftedFlacFiles::metadataEnd;

        // Every link of the chains below under a serial number of its own.
        juce::uint32 serial = 1;
        const auto numbered = [&serial] (const juce::MemoryBlock& stream) { return CraftedOggFiles::withSerial (stream, serial++); };
        const auto repeated = [&] (std::vector<juce::MemoryBlock> leading, const juce::MemoryBlock& stream, int times)
        {
            for (int i = 0; i < times; ++i)
                leading.push_back (numbered (stream));

            return chain (leading);
        };

        const auto mono22 = numbered (link (1, 22050.0));
        const auto millionsOfEntries = CraftedOggFiles::withUnusedCodebooks (mono22, 1, (1u << 23) - 1);
        const auto fiveSeconds = numbered (ogg (make (1, 5 * 8000, 8000.0), 8000.0));
        const auto stereo = numbered (ogg (make (2, 22050, 44100.0), 44100.0)), stereo2 = numbered (ogg (make (2, 22050, 44100.0), 44100.0, 4));
        const auto longStereo = numbered (ogg (make (2, (int) (4.5 * 44100.0), 44100.0), 44100.0));
        const auto mono8 = numbered (ogg (make (1, 8000, 8000.0), 8000.0)), mono8b = numbered (ogg (make (1, 8000, 8000.0), 8000.0, 3));
        const auto mono8c = numbered (mono8b);
        const auto shortLink = ogg (make (2, 2205, 44100.0), 44100.0);

        // Valid streams of floor 0 whose headers ask for seconds of work: 4 s at 384 kHz, on
        // blocks of 2^exponent samples.
        const auto floorZero = [&serial] (int channels, juce::uint32 rate, int exponent, int order, int barkMapSize)
        {
            return CraftedOggFiles::floorZeroStream ({ channels, rate, exponent, exponent, { { order, barkMapSize } }, 4.0 }, serial++);
        };

        // Valid streams whose packets ask for their work in the residue and channel coupling,
        // 4 s long: 1 KB at 48 kHz, up to 66 KB where every channel of 64 has its floor.
        const auto residue = [&serial] (const CraftedOggFiles::ResidueShape& shape)
        {
            return CraftedOggFiles::residueStream (shape, serial++);
        };

        // Streams whose floor posts or residue class words are codewords of 27 bits in a book of
        // 523,774 entries, each reading as the same stream of short codewords.
        const auto longFloorOne = [&serial] (int bits)
        {
            return CraftedOggFiles::longFloorOneStream ({ .channels = 8, .rate = 48000, .blocks = 24, .codewordBits = bits,
                                                          .residueValues = 32 }, serial++);
        };

        // A LAME file of a stereo kick, and something between two copies of it; after a tag,
        // libmpg123 starts its next frame afresh, so any tag reads as an ID3v2 tag of nothing.
        const auto mp3Kick = Mp3Files::stereoKick44100();
        const auto mp3Between = [&mp3Kick] (const std::function<void (juce::OutputStream&)>& write)
        {
            return CraftedMp3Files::between (mp3Kick, write, mp3Kick);
        };
        const auto mp3Twice = mp3Between ([] (juce::OutputStream& o) { CraftedMp3Files::writeId3v2Tag (o, 4, 0); });

        // A setup a little under the most one setup may ask for, with an unused book.
        const auto largeSetup = CraftedOggFiles::withUnusedCodebooks (mono22, 1, (1u << 19) - (1u << 15));

        // The first page of a link holds its identification header alone: 58 bytes.
        const auto afterFirstPage = RecordedAudioFiles::cut (numbered (stereo2), 58);
        const auto insideSetup = RecordedAudioFiles::cut (mono8c, 58 + 400);

        return {
            { "stereo, then mono.ogg",                chain ({ stereo48, mono48 }), stereo48, true },
            { "five channels, then two.ogg",          chain ({ five48, stereo48 }), five48,   true },
            { "five channels, then one.ogg",          chain ({ five48, mono48 }),   five48,   true },
            { "44.1 kHz, then 48 kHz.ogg",            chain ({ stereo44, stereo48 }), stereo44 },
            { "mono, then stereo.ogg",                chain ({ mono44, stereo44 }), mono44 },
            { "cut inside its eleventh frame.flac",   RecordedAudioFiles::cut (whole, firstTen.getSize() + 100), firstTen },
            { "cut before its first frame.flac",      RecordedAudioFiles::cut (whole, 200), {} },
            { "Ogg FLAC stream.flac",                 oggFlac(), {} },
            { "no length, written to a pipe.flac",    withoutLength (whole), whole },
            { "1 MB of zeros before fLaC.flac",       crafted (withRun (whole, 0, 1 << 20)), {} },
            { "1 MB of 0xFF after the metadata.flac", crafted (withRun (whole, metadataEnd (whole), 1 << 20, 0xff)), {} },
            { "1 MB of zeros after the first frame.flac", crafted (withRun (oneFrame, oneFrame.getSize(), 1 << 20)), oneFrame },
            { "more metadata blocks than a read takes.flac", emptyBlocks (LibFlacAudioFormat::Bounds{}.metadataBlocks), {} },
            { "as many metadata blocks as a read takes.flac", emptyBlocks (LibFlacAudioFormat::Bounds{}.metadataBlocks - 2), whole },
            { "seek tables past the bound.flac",      crafted (withBlocks (whole, CraftedFlacFiles::seekTable, 2, 64 << 10)), {}, false, false, low },
            { "padding past the bound.flac",          crafted (withBlocks (whole, CraftedFlacFiles::padding, 2, 64 << 10)), {}, false, false, low },
            { "pictures past the bound.flac",         crafted (withBlocks (whole, CraftedFlacFiles::picture, 2, 64 << 10)), {}, false, false, low },
            { "ID3v2 tags past the bound.flac",       crafted (CraftedFlacFiles::behindId3Tags (whole, 2, 64 << 10)), {}, false, false, low },
            { "metadata within the bound.flac",       crafted (withBlocks (whole, CraftedFlacFiles::seekTable, 1, 64 << 10)), whole, false, false, low },
            { "zeros in a frame past the bound.flac", crafted (CraftedFlacFiles::withZerosInAFrame (monoFlac, 256 << 10)), {}, false, false, low },

            { "no partitions per word.ogg",             DamagedAudioFiles::oggDividingByZero(), {}, true },
            { "seeking onto a stale page.ogg",          DamagedAudioFiles::oggSeekingOntoAStalePage(), {}, true },
            { "a book of millions of entries.ogg",      millionsOfEntries, {}, true },
            { "then 100 links with such a book.ogg",    repeated ({ mono22 }, millionsOfEntries, 100), mono22, true, true },
            { "200 books of 2^19 entries.ogg",          CraftedOggFiles::withUnusedCodebooks (mono22, 200, (1u << 19) - 1), {}, false, true },
            { "5 s, then 200 such links.ogg",           repeated ({ fiveSeconds }, millionsOfEntries, 200), fiveSeconds, false, true },
            { "255 channels at 384 kHz.ogg",            CraftedOggFiles::withIdentification (mono22, 255, 384000, 8, 13), {}, false, true },
            { "an unused book of 4096 entries.ogg",     CraftedOggFiles::withUnusedCodebooks (mono22, 1, 4096), mono22 },

            { "stereo, then Opus.ogg",                  chain ({ stereo, CraftedOggFiles::opusHeaders (serial++) }), stereo },
            { "stereo, then Speex.ogg",                 chain ({ stereo, CraftedOggFiles::speexHeaders (serial++) }), stereo },
            { "stereo, then Ogg FLAC.ogg",              chain ({ stereo, oggFlac() }), stereo },
            { "two stereo links, then Opus.ogg",        chain ({ stereo, stereo2, CraftedOggFiles::opusHeaders (serial++) }), chain ({ stereo, stereo2 }) },
            { "4.5 s, then Opus.ogg",                   chain ({ longStereo, CraftedOggFiles::opusHeaders (serial++) }), longStereo },
            { "stereo, then a link cut after its first page.ogg", chain ({ stereo, afterFirstPage }), stereo },
            { "two mono links, then one cut in its setup.ogg",    chain ({ mono8, mono8b, insideSetup }), chain ({ mono8, mono8b }) },
            { "stereo, then a damaged setup.ogg",       chain ({ stereo, CraftedOggFiles::withDamagedSetup (numbered (stereo2)) }), stereo },
            { "more links than a reader follows.ogg",   repeated ({}, shortLink, VorbisfileAudioFormat::maxLinks + 4),
                                                        repeated ({}, shortLink, VorbisfileAudioFormat::maxLinks) },

            { "floor 0 of order 255, 64 channels.ogg",  floorZero (64, 384000, 13, 255, 65535), {} },
            { "floor 0 of order 255, 8 channels.ogg",   floorZero (8, 384000, 13, 255, 65535), {} },
            { "floor 0 of order 32, 64 channels.ogg",   floorZero (64, 384000, 13, 32, 65535), {} },
            { "floor 0 of order 1, short blocks.ogg",   floorZero (64, 384000, 8, 1, 65535), {} },
            { "mono, then 1 MB of junk.ogg",            chain ({ mono22, CraftedOggFiles::junk (1 << 20) }), mono22 },
            { "headers, then 1 MB of junk.ogg",         chain ({ CraftedOggFiles::headerPagesOnly (mono22), CraftedOggFiles::junk (1 << 20) }), {} },
            { "then 20 links of large setups.ogg",      repeated ({ mono22 }, CraftedOggFiles::headersOnly (largeSetup, 0), 20), mono22 },

            { "residue 2, 8 stages, 64 channels.ogg",   residue ({}), {} },
            { "residue 2, 8 stages, 64 channels, 384 kHz.ogg", residue ({ .rate = 384000 }), {} },
            { "residue 2, 32 channels, 384 kHz.ogg",    residue ({ .channels = 32, .rate = 384000 }), {} },
            { "residue 1, books of 4096, 64 channels.ogg",
              residue ({ .rate = 384000, .residueType = 1, .partitionSize = 4096, .bookDimension = 4096 }), {} },
            { "256 coupling steps, 64 channels.ogg",
              residue ({ .rate = 384000, .stages = 1, .lookupType = 2, .couplingSteps = 256, .randomValues = true }), {} },
            { "100 end-of-stream pages.ogg",            CraftedOggFiles::eachPacketOnAnEndPage (residue ({ .stages = 1 }), 100), {} },
            { "floor 0 at 1 Hz on 100 end-of-stream pages.ogg",
              CraftedOggFiles::eachPacketOnAnEndPage (CraftedOggFiles::floorZeroStream ({ 64, 1, 13, 13, { { 255, 65535 } }, 4 * 4096.0 }, serial++), 100), {} },
            { "floor 1 of 32 posts on blocks of 64, 64 channels.ogg",
              residue ({ .rate = 384000, .blockExponent0 = 6, .blockExponent1 = 6, .stages = 1, .partitionSize = 32,
                         .bookDimension = 32, .floorPosts = 30, .seconds = 0.05 }), {} },
            { "128 KB of other streams' first pages.ogg", CraftedOggFiles::withForeignBeginnings (mono22, 128 << 10), {} },
            { "three other streams' first pages.ogg",   CraftedOggFiles::withForeignBeginnings (mono22, 3 * 27), mono22 },

            { "floor 1 of 27-bit codewords, 8 channels.ogg", longFloorOne (27), longFloorOne (2) },
            { "residue class words of 27 bits.ogg",     CraftedOggFiles::longPhraseWordsStream ({ .channels = 4, .blocks = 3 }, serial++),
                                                        CraftedOggFiles::longPhraseWordsStream ({ .channels = 4, .blocks = 3, .bookEntries = 0 }, serial++) },
            { "then 100,000 empty packets.ogg",         CraftedOggFiles::withEmptyPackets (mono22, 100000), mono22 },

            { "tagged, with 40 KB of cover art.ogg",    CraftedOggFiles::withComments (stereo, taggedWithCoverArt (40000)), stereo },
            { "70,000 empty comments.ogg",              CraftedOggFiles::withComments (mono22, { "TITLE=kick" }, 70000), mono22 },
            { "a comment header that never ends.ogg",   CraftedOggFiles::withEndlessCommentPacket (mono22, 256 << 10), {} },
            { "4 pages of another stream in the headers.ogg", CraftedOggFiles::withForeignPagesInTheHeaders (mono22, 4), mono22 },
            { "then a packet that never ends.ogg",      CraftedOggFiles::withEndlessPacketAfter (mono22, 256 << 10),
                                                        CraftedOggFiles::withEndlessPacketAfter (mono22, 0) },
            { "then pages of packets not audio.ogg",    CraftedOggFiles::withPagesOfPacketsNotAudio (mono22, 4),
                                                        CraftedOggFiles::withEndlessPacketAfter (mono22, 0) },

            { "a tag of 5,000 TXXX frames between frames.mp3", mp3Between ([] (juce::OutputStream& o) { CraftedMp3Files::writeTxxxTag (o, 5000); }),
                                                        mp3Twice },
            { "an APE tag between frames.mp3",          mp3Between ([] (juce::OutputStream& o) { CraftedMp3Files::writeApeTag (o, 100000); }), mp3Twice },
            { "an ID3v2.5 tag between frames.mp3",      mp3Between ([] (juce::OutputStream& o) { CraftedMp3Files::writeId3v2Tag (o, 5, 100000); }), mp3Twice },
            { "an ID3v2.4 tag between frames.mp3",      mp3Between ([] (juce::OutputStream& o) { CraftedMp3Files::writeId3v2Tag (o, 4, 100000); }), mp3Twice },
            { "10,000 empty tags between frames.mp3",   mp3Between ([] (juce::OutputStream& o) { CraftedMp3Files::writeEmptyId3v2Tags (o, 10000); }),
                                                        mp3Twice },
        };
    }
}
