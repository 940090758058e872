// Writes the crafted seeds of the Ogg kick import fuzz target, crafted-*.ogg, from an oggenc
// stream (fuzz/seeds/ogg/mono-22050-q0.ogg; scripts/make-codec-seeds runs it):
//
//     MakeCraftedOggSeeds <oggenc stream> <folder>
//
// Random mutation does not reach these shapes, since each needs several header fields changed
// together: a setup with an unused codebook of 2^23 - 1 entries stated in a few bytes (past what
// libvorbis is allowed to build) and one of 2^14 (within it); the stream followed by 20 links of
// headers alone, with the big book or without it; 18 copies of the stream chained (more links
// than the reader follows); identification headers claiming 64 channels (the most a file may
// have) and 255 channels at 384 kHz with blocks of 256 and 8192 samples; the stream followed by
// junk, and two copies with junk between them. Streams built whole, bit by bit: floor 0 as the
// encoder's betas wrote it and at orders and bark maps that ask for much work; a valid stream of
// about 1 KB (4 s of 64 channels at 48 kHz) whose residue of type 2 has 8 stages of a book of
// 65535 dimensions; packets each alone on a page that ends the stream at granule position 0, 100
// of them, of such a stream of one stage and of floor 0 in 64 channels at a claimed 1 Hz; and the
// stream's first page followed by 128 KiB of other streams' first pages. Every page's CRC is
// right, so the damage reaches the decoder. The same input gives the same bytes.

#include "support/CodecAudioFiles.h"
#include "support/CraftedOggFiles.h"

#include <cstring>
#include <iostream>
#include <utility>
#include <vector>

namespace
{
    using Seeds = std::vector<std::pair<const char*, juce::MemoryBlock>>;

    /** Each seed's name (without "crafted-" and ".ogg") and bytes, made from the stream. */
    Seeds craftedSeeds (const juce::MemoryBlock& oggenc)
    {
        using namespace CraftedOggFiles;
        using CodecAudioFiles::chain;

        const auto whole = withSerial (oggenc, 1);
        const auto huge = withUnusedCodebooks (whole, 1, (1u << 23) - 1);

        const auto followedBy20HeaderOnlyLinks = [&whole] (const juce::MemoryBlock& headersFrom)
        {
            std::vector<juce::MemoryBlock> links { whole };

            for (juce::uint32 i = 0; i < 20; ++i)
                links.push_back (headersOnly (headersFrom, 2 + i));

            return chain (links);
        };

        std::vector<juce::MemoryBlock> copies;

        for (juce::uint32 i = 0; i < 18; ++i)
            copies.push_back (withSerial (whole, 1 + i));

        // The floor 0 streams' floors: order and bark map size, on short blocks then long ones.
        const std::vector<FloorZero> betas { { 20, 64 }, { 32, 256 } }, heaviest { { 255, 65535 } };

        Seeds seeds;
        seeds.emplace_back ("unused-book-of-8388607-entries", huge);
        seeds.emplace_back ("unused-book-of-16384-entries", withUnusedCodebooks (whole, 1, 1u << 14));
        seeds.emplace_back ("then-20-header-only-links", followedBy20HeaderOnlyLinks (whole));
        seeds.emplace_back ("then-20-header-only-links-with-a-huge-book", followedBy20HeaderOnlyLinks (huge));
        seeds.emplace_back ("18-links", chain (copies));
        seeds.emplace_back ("64-channels", withIdentification (whole, 64, 22050, 8, 11));
        seeds.emplace_back ("255-channels-384000", withIdentification (whole, 255, 384000, 8, 13));
        seeds.emplace_back ("then-junk", chain ({ whole, junk (3000) }));
        seeds.emplace_back ("junk-between-links", chain ({ whole, junk (700), withSerial (whole, 2) }));
        seeds.emplace_back ("floor0-betas-stereo-44100", floorZeroStream ({ 2, 44100, 8, 11, betas, 0.2 }));
        seeds.emplace_back ("floor0-betas-mono-48000-short", floorZeroStream ({ 1, 48000, 8, 11, { { 12, 64 } }, 0.2 }));
        seeds.emplace_back ("floor0-order-1-bark-1-blocks-64", floorZeroStream ({ 1, 22050, 6, 6, { { 1, 1 } }, 0.1 }));
        seeds.emplace_back ("floor0-order-2-bark-16-blocks-128-1024",
                            floorZeroStream ({ 2, 16000, 7, 10, { { 2, 16 }, { 8, 128 } }, 0.2 }));
        seeds.emplace_back ("floor0-order-64-bark-4096-blocks-512", floorZeroStream ({ 1, 32000, 9, 9, { { 64, 4096 } }, 0.1 }));
        seeds.emplace_back ("floor0-order-255-bark-65535-blocks-8192", floorZeroStream ({ 1, 44100, 13, 13, heaviest, 0.3 }));
        seeds.emplace_back ("floor0-order-255-64-channels-384000", floorZeroStream ({ 64, 384000, 13, 13, heaviest, 0.03 }));
        seeds.emplace_back ("floor0-order-1-64-channels-384000-blocks-256",
                            floorZeroStream ({ 64, 384000, 8, 8, { { 1, 65535 } }, 0.005 }));
        seeds.emplace_back ("residue-2-8-stages-64-channels", residueStream ({}));
        seeds.emplace_back ("100-end-of-stream-pages", eachPacketOnAnEndPage (residueStream ({ .stages = 1 }), 100));
        // Five packets of blocks of 8192 at a claimed 1 Hz: 16384 s.
        seeds.emplace_back ("floor0-1-hz-end-of-stream-pages",
                            eachPacketOnAnEndPage (floorZeroStream ({ 64, 1, 13, 13, heaviest, 4.0 * 4096 }), 100));
        seeds.emplace_back ("128-KiB-of-foreign-first-pages", withForeignBeginnings (whole, 128 << 10));
        // Codewords of 27 bits in a book of 523,774 entries, which libvorbis finds by a search of
        // 19 steps: every floor 1 post and class word of 8 channels, and a residue's values
        // through a book of 2^17 entries; and a run of empty packets.
        seeds.emplace_back ("floor1-27-bit-codewords", longFloorOneStream ({ .channels = 8, .blocks = 40 }));
        seeds.emplace_back ("residue-values-27-bit-codewords", longValueWordsStream ({ .channels = 2, .blocks = 4, .blockExponent = 8 }));
        seeds.emplace_back ("then-10000-empty-packets", withEmptyPackets (whole, 10000));
        // Comment headers of many empty comments and of cover art; packets whose lacing never
        // ends where the comment header would be and after the audio; another stream's pages
        // between the headers; full pages of packets that are not audio after the audio.
        seeds.emplace_back ("5000-empty-comments", withComments (whole, { "TITLE=kick" }, 5000));
        seeds.emplace_back ("cover-art-comment", withComments (whole, { "METADATA_BLOCK_PICTURE=" + juce::String::repeatedString ("QUJD", 4000) }));
        seeds.emplace_back ("endless-comment-packet", withEndlessCommentPacket (whole, 60000));
        seeds.emplace_back ("then-an-endless-packet", withEndlessPacketAfter (whole, 60000));
        seeds.emplace_back ("foreign-pages-in-the-headers", withForeignPagesInTheHeaders (whole, 100, 0));
        seeds.emplace_back ("then-pages-of-packets-not-audio", withPagesOfPacketsNotAudio (whole, 1));
        return seeds;
    }

    /** True for bytes that begin with an Ogg page whose stream holds three header packets. */
    bool isOggVorbis (const juce::MemoryBlock& bytes)
    {
        if (bytes.getSize() < 27 || std::memcmp (bytes.getData(), "OggS", 4) != 0)
            return false;

        const auto all = CraftedOggFiles::pages (bytes);
        return ! all.empty() && CraftedOggFiles::packets (all, all.front().serial).size() > 3;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: MakeCraftedOggSeeds <oggenc stream> <folder>\n"
                     "writes the Ogg kick import's crafted seeds, crafted-*.ogg, into the folder\n";
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto source = cwd.getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto folder = cwd.getChildFile (juce::String::fromUTF8 (argv[2]));
    juce::MemoryBlock oggenc;

    if (! source.loadFileAsData (oggenc) || ! isOggVorbis (oggenc))
    {
        std::cerr << source.getFullPathName() << " is not an Ogg Vorbis stream with audio\n";
        return 1;
    }

    if (! folder.createDirectory())
    {
        std::cerr << "cannot make " << folder.getFullPathName() << "\n";
        return 1;
    }

    for (const auto& [name, bytes] : craftedSeeds (oggenc))
    {
        const auto file = folder.getChildFile (juce::String ("crafted-") + name + ".ogg");

        // Written to a sibling, then renamed over the file: the framework's stream would append.
        if (! file.replaceWithData (bytes.getData(), bytes.getSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    return 0;
}
