#pragma once

// Ogg Vorbis files that spend a read's work where libvorbis once counted too little of it, at
// the sizes they were measured at: floor 1 posts, residue class words and values, and floor 0
// coefficients that are codewords of 27 bits (or 9, or 2) in books of up to 523,774 entries, a
// chain of four setups of the largest, 100 million empty packets; and the heaviest files
// libvorbis's encoder writes. Beside them, a read of a file through the plug-in's own Ogg
// Vorbis decode, giving the work libvorbis counted for it.

#include "processor/VorbisfileAudioFormat.h"

#include "tests/support/CodecAudioFiles.h"
#include "tests/support/CraftedOggFiles.h"
#include "tests/support/TestAudioFiles.h"

#include <functional>
#include <vector>

namespace OggWorkFiles
{
    /** A file of the set: its file name and how to make its bytes. */
    struct Shape
    {
        const char* fileName;
        std::function<juce::MemoryBlock()> make;
    };

    /** 4 s of full-scale white noise in 64 channels at 200 kHz, written by libvorbisenc (through
        the framework's writer) at quality 10, or a part of it this many seconds long. */
    inline juce::MemoryBlock whiteNoise (double seconds, juce::uint32 serial)
    {
        const double rate = 200000.0;
        juce::AudioBuffer<float> noise (64, (int) (seconds * rate));
        juce::Random random ((juce::int64) serial);

        for (int ch = 0; ch < noise.getNumChannels(); ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        return CraftedOggFiles::withSerial (CodecAudioFiles::ogg (noise, rate, 10), serial);
    }

    /** Every file of the set, in order:
        0 to 2, floor 1 of 63 posts on blocks of 64 samples in 64 channels at 256 kHz, every
        post and class word a codeword of 27 bits in a book of 523,774 entries
        (CraftedOggFiles::LongFloorOneShape): 1,000, 8,000 and 20,100 blocks (20.5, 164 and
        413 MB); 3 and 4, the same of 9-bit codewords, 1,000 and 20,100 blocks; 5 and 6, of
        2-bit codewords. 7, three links of 2 blocks of that floor, then a link of 600. 8,
        residue 1 of 64 channels at 384 kHz whose class words are 27 bits in a book of 523,774
        entries, 100 blocks of 8192 samples (45 MB); 9, residue 1 whose every value is 27 bits in
        a book of 2^17 entries, 100 blocks (88 MB). 10, floor 0 of order 255 in mono at 83 kHz,
        every coefficient 27 bits in a book of 2^18 - 16 entries, 4 s (10,376 blocks, 9 MB).
        11, 4 s of mono at 44.1 kHz with 100 million empty packets after its first audio page
        (111 MB). 12, 4 s of full-scale white noise in 64 channels at 200 kHz at quality 10 (the
        heaviest file the encoder writes); 13, a chain of 16 links of 0.26 s of it.
        From 14, the heaviest streams of an earlier audit inside the setup bounds
        (CraftedOggFiles::residueStream, 4 s): 14, residue 1 of 3 stages of one-bit codewords in
        64 channels at 200 kHz; 15, residue 1 of 8 stages on partitions of one value in 8
        channels at 384 kHz; 16, residue 2 of 8 stages over 16 channels at 384 kHz; 17, the same
        over 8 channels on partitions of one value; 18, floor 1 of 64 posts on blocks of 256 in
        64 channels at 200 kHz; 19, residue 1 on blocks of 64 in 64 channels at 256 kHz; 20,
        256 coupling steps of random values in stereo at 352.8 kHz; 21, random values of a
        lookup of type 2 in 64 channels at 200 kHz; 22, 16 links of residue 2 over 16 channels, each 100 packets on
        pages that end the stream at granule position 0; 23, floor 0 of order 1 over a bark map
        of 65535 on blocks of 64 in mono at 254 kHz; 24, 4 s of mono at 44.1 kHz with 100 MB of
        empty pages of another stream after its first audio page.
    */
    inline std::vector<Shape> all()
    {
        const auto floorOne = [] (int bits, int blocks)
        {
            return [=] { return CraftedOggFiles::longFloorOneStream ({ .blocks = blocks, .codewordBits = bits }); };
        };

        const auto residue = [] (CraftedOggFiles::ResidueShape shape)
        {
            return [=] { return CraftedOggFiles::residueStream (shape); };
        };

        return {
            { "floor-1-27-bit-1000-blocks.ogg",   floorOne (27, 1000) },
            { "floor-1-27-bit-8000-blocks.ogg",   floorOne (27, 8000) },
            { "floor-1-27-bit-20100-blocks.ogg",  floorOne (27, 20100) },
            { "floor-1-9-bit-1000-blocks.ogg",    floorOne (9, 1000) },
            { "floor-1-9-bit-20100-blocks.ogg",   floorOne (9, 20100) },
            { "floor-1-2-bit-1000-blocks.ogg",    floorOne (2, 1000) },
            { "floor-1-2-bit-20100-blocks.ogg",   floorOne (2, 20100) },
            { "floor-1-chain-3-links-then-600-blocks.ogg", [] { return CraftedOggFiles::longFloorOneChain ({}); } },
            { "residue-class-words-27-bit.ogg",   [] { return CraftedOggFiles::longPhraseWordsStream ({}); } },
            { "residue-values-27-bit.ogg",        [] { return CraftedOggFiles::longValueWordsStream ({}); } },
            { "floor-0-order-255-27-bit.ogg",     [] { return CraftedOggFiles::longFloorZeroStream ({}); } },
            { "100-million-empty-packets.ogg",    []
              {
                  const auto tones = TestAudioFiles::tones (1, 4 * 44100, 44100.0, 60.0);
                  return CraftedOggFiles::withEmptyPackets (CodecAudioFiles::ogg (tones, 44100.0, 4), 100000000);
              } },
            { "white-noise-64-channels-200-kHz-q10.ogg", [] { return whiteNoise (4.0, 1); } },
            { "white-noise-16-links-of-0.26-s.ogg", []
              {
                  std::vector<juce::MemoryBlock> links;

                  for (juce::uint32 serial = 1; serial <= 16; ++serial)
                      links.push_back (whiteNoise (0.26, serial));

                  return CodecAudioFiles::chain (links);
              } },
            { "residue-1-3-stages-64-channels-200-kHz.ogg", residue ({ .rate = 200000, .residueType = 1, .stages = 3, .partitionSize = 32,
                                                                       .bookDimension = 1, .randomValues = true }) },
            { "residue-1-8-stages-of-one-value-8-channels.ogg", residue ({ .channels = 8, .rate = 384000, .residueType = 1, .partitionSize = 1,
                                                                           .bookDimension = 1, .randomValues = true }) },
            { "residue-2-8-stages-16-channels.ogg", residue ({ .channels = 16, .rate = 384000 }) },
            { "residue-2-8-stages-of-one-value-8-channels.ogg", residue ({ .channels = 8, .rate = 384000, .partitionSize = 1, .bookDimension = 1,
                                                                           .randomValues = true }) },
            { "floor-1-64-posts-blocks-of-256.ogg", residue ({ .rate = 200000, .blockExponent0 = 8, .blockExponent1 = 8, .stages = 1,
                                                               .partitionSize = 128, .bookDimension = 128, .floorPosts = 62 }) },
            { "blocks-of-64-64-channels.ogg",     residue ({ .rate = 256000, .blockExponent0 = 6, .blockExponent1 = 6, .residueType = 1,
                                                             .stages = 1, .partitionSize = 32, .bookDimension = 32, .floorPosts = 30 }) },
            { "256-coupling-steps-stereo.ogg",    residue ({ .channels = 2, .rate = 352800, .stages = 1, .lookupType = 2, .couplingSteps = 256,
                                                             .randomValues = true }) },
            { "random-lookup-2-values-64-channels.ogg", residue ({ .rate = 200000, .stages = 1, .lookupType = 2, .randomValues = true }) },
            { "16-links-of-100-end-of-stream-pages.ogg", []
              {
                  std::vector<juce::MemoryBlock> links;

                  for (juce::uint32 serial = 1; serial <= 16; ++serial)
                      links.push_back (CraftedOggFiles::eachPacketOnAnEndPage (
                          CraftedOggFiles::residueStream ({ .channels = 16, .rate = 384000, .seconds = 0.1 }, serial), 100));

                  return CodecAudioFiles::chain (links);
              } },
            { "floor-0-order-1-bark-65535-blocks-of-64.ogg", []
              {
                  return CraftedOggFiles::floorZeroStream ({ 1, 254000, 6, 6, { { 1, 65535 } }, 4.0 });
              } },
            { "100-MB-of-another-streams-empty-pages.ogg", []
              {
                  const auto tones = TestAudioFiles::tones (1, 4 * 44100, 44100.0, 60.0);
                  return CraftedOggFiles::withEmptyPages (CodecAudioFiles::ogg (tones, 44100.0, 4), (100 << 20) / 27, 0, true);
              } },
        };
    }

    /** The file of the shape in the folder, written there first when it is not: a file once
        made is kept, and read again as it is. */
    inline juce::File fileOf (const juce::File& folder, const Shape& shape)
    {
        const auto file = folder.getChildFile (shape.fileName);

        if (file.getSize() == 0)
        {
            const auto bytes = shape.make();
            const auto partial = file.getSiblingFile (file.getFileName() + ".part");
            partial.replaceWithData (bytes.getData(), bytes.getSize());
            partial.moveFileTo (file);
        }

        return file;
    }

    /** What a read made of a file. */
    struct Read
    {
        juce::int64 frames = 0;
        /** The work libvorbis counted, in seconds, and the wall time the read took. */
        double counted = 0.0, seconds = 0.0;
    };

    /** Reads the file through VorbisfileAudioFormat's own decode, with a work budget of its own
        in seconds where workLimit is above 0, else libvorbis's. */
    inline Read readAsTheDoor (const juce::File& file, double workLimit = 0.0)
    {
        Read result;
        const auto start = juce::Time::getHighResolutionTicks();
        juce::FileInputStream input (file);

        if (! input.openedOk())
            return result;

        juce::AudioBuffer<float> audio;
        int numFrames = 0, channels = 0;
        long rate = 0;
        double counted = 0.0;
        VorbisfileAudioFormat::decode (input, audio, numFrames, rate, channels, workLimit * 1.0e9, &counted);

        result.frames = numFrames;
        result.counted = counted / 1.0e9;
        result.seconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
        return result;
    }
}
