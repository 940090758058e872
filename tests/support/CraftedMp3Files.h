#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** Tags to put between MP3 frames, written as tag writers write them or as no writer does: ID3v2
    tags of padding under any major version, ID3v2.3 tags of many TXXX frames, an ID3v2.3 tag
    holding a picture (APIC) as tag writers store cover art, APE tags and runs of empty ID3v2
    tags. Each is written to a stream, so that a file of a gigabyte needs no block of that size;
    the shapes list them as files of frames, a tag and more frames, at the sizes that were
    measured, or any multiple of them.
*/
namespace CraftedMp3Files
{
    inline void writeZeros (juce::OutputStream& out, juce::int64 count)
    {
        static const juce::MemoryBlock zeros (1 << 20, true);

        while (count > 0)
        {
            const auto n = juce::jmin (count, (juce::int64) zeros.getSize());
            out.write (zeros.getData(), (size_t) n);
            count -= n;
        }
    }

    /** The 28-bit size as ID3v2 writes it in a tag's header: four bytes of 7 bits. */
    inline void writeSyncSafe (juce::OutputStream& out, juce::uint32 size)
    {
        for (const int shift : { 21, 14, 7, 0 })
            out.writeByte ((char) ((size >> shift) & 0x7f));
    }

    /** An ID3v2 tag's header: the tag's major version, no flags but the footer's, and the size of
        what follows it (without a footer). */
    inline void writeId3v2Header (juce::OutputStream& out, int majorVersion, juce::uint32 bodySize, bool withFooter = false)
    {
        out.write ("ID3", 3);
        out.writeByte ((char) majorVersion);
        out.writeByte (0);
        out.writeByte (withFooter ? 0x10 : 0);
        writeSyncSafe (out, bodySize);
    }

    /** An ID3v2 tag of the major version holding bodySize bytes of padding, and a footer (the
        header again under "3DI") when asked. */
    inline void writeId3v2Tag (juce::OutputStream& out, int majorVersion, juce::uint32 bodySize, bool withFooter = false)
    {
        writeId3v2Header (out, majorVersion, bodySize, withFooter);
        writeZeros (out, bodySize);

        if (withFooter)
        {
            juce::MemoryOutputStream footer;
            writeId3v2Header (footer, majorVersion, bodySize, true);
            auto bytes = footer.getMemoryBlock();
            bytes.copyFrom ("3DI", 0, 3);
            out << bytes;
        }
    }

    /** An ID3v2.3 tag of TXXX frames (user text), each with a description of its own (up to a
        million) and a one-character value, 20 bytes each: libmpg123 compared each such frame
        with every one before it. */
    inline void writeTxxxTag (juce::OutputStream& out, int frames)
    {
        constexpr int frameSize = 20;
        writeId3v2Header (out, 3, (juce::uint32) (frames * frameSize));

        for (int i = 0; i < frames; ++i)
        {
            out.write ("TXXX", 4);
            out.writeIntBigEndian (frameSize - 10); // ID3v2.3 frame sizes are plain 32-bit numbers
            out.writeShort (0);
            const auto description = juce::String::formatted ("d%06d", i % 1000000);
            out.writeByte (0); // ISO-8859-1
            out.write (description.toRawUTF8(), 7);
            out.writeByte (0);
            out.writeByte ('1'); // the value
        }
    }

    /** An ID3v2.3 tag holding one picture as tag writers store cover art (an APIC frame: text
        encoding, MIME type, picture type 3, the front cover, an empty description), of pictureSize
        bytes of noise after a JPEG file's first bytes, and 2 KB of padding. */
    inline void writeCoverArtTag (juce::OutputStream& out, int pictureSize, int seed = 3)
    {
        const char mime[] = "image/jpeg";
        const auto frameBody = 1 + (int) sizeof (mime) + 1 + 1 + pictureSize;
        constexpr int padding = 2048;
        writeId3v2Header (out, 3, (juce::uint32) (10 + frameBody + padding));
        out.write ("APIC", 4);
        out.writeIntBigEndian (frameBody);
        out.writeShort (0);
        out.writeByte (0);
        out.write (mime, sizeof (mime));
        out.writeByte (3);
        out.writeByte (0);

        juce::MemoryBlock picture ((size_t) pictureSize);
        juce::Random (seed).fillBitsRandomly (picture.getData(), picture.getSize());
        const juce::uint8 jpegStart[] { 0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00 };
        picture.copyFrom (jpegStart, 0, juce::jmin (sizeof (jpegStart), picture.getSize()));
        out << picture;
        writeZeros (out, padding);
    }

    /** An APE tag (version 2.000) of bodySize bytes after its 32-byte header: what libmpg123
        skips by the size the header gives. */
    inline void writeApeTag (juce::OutputStream& out, juce::uint32 bodySize)
    {
        out.write ("APETAGEX", 8);
        out.writeInt (2000);
        out.writeInt ((int) bodySize);
        out.writeInt (0);                // items
        out.writeInt ((int) 0xa0000000); // a header, and a tag that holds one
        writeZeros (out, 8);
        writeZeros (out, bodySize);
    }

    /** ID3v2.4 tags of nothing, 10 bytes each, one after the other. */
    inline void writeEmptyId3v2Tags (juce::OutputStream& out, juce::int64 count)
    {
        juce::MemoryOutputStream block;

        for (int i = 0; i < 10000; ++i)
            writeId3v2Header (block, 4, 0);

        for (; count >= 10000; count -= 10000)
            out << block.getMemoryBlock();

        for (; count > 0; --count)
            writeId3v2Header (out, 4, 0);
    }

    /** The bytes a writer puts out. */
    inline juce::MemoryBlock bytesOf (const std::function<void (juce::OutputStream&)>& write)
    {
        juce::MemoryOutputStream out;
        write (out);
        return out.getMemoryBlock();
    }

    /** Frames, what goes between them, and more frames. */
    inline juce::MemoryBlock between (const juce::MemoryBlock& before, const std::function<void (juce::OutputStream&)>& write,
                                      const juce::MemoryBlock& after)
    {
        juce::MemoryOutputStream out;
        out << before;
        write (out);
        out << after;
        return out.getMemoryBlock();
    }

    /** A file of frames, something between them and more frames. */
    struct Shape
    {
        juce::String fileName;
        std::function<void (juce::OutputStream&)> between;
    };

    /** The shapes that took libmpg123 seconds or hundreds of megabytes through the reader, at
        the sizes measured (scale 1) or a multiple of them: 0, an ID3v2.3 tag of 60,000 TXXX
        frames (1.2 MB); 1 to 3, APE tags of 64, 128 and 256 MB; 4, an ID3v2 tag of major version
        5, which libmpg123 skips, of 128 MB, and 5, an ID3v2.4 tag of padding of 256 MiB, which it
        kept, each once for each step of the scale (no tag may be larger than 256 MiB); 6, 32 million empty ID3v2
        tags (320 MB). Then what real files carry inside a stream of joined files: 7, an ID3v2.3
        tag of 40 MB of cover art.
    */
    inline std::vector<Shape> shapes (int scale = 1)
    {
        const auto megabytes = [scale] (juce::int64 mb) { return (juce::uint32) (mb * scale * 1000000); };
        std::vector<Shape> all;
        all.push_back ({ "txxx-" + juce::String (60000 * scale), [scale] (juce::OutputStream& o) { writeTxxxTag (o, 60000 * scale); } });

        for (const int mb : { 64, 128, 256 })
            all.push_back ({ "ape-" + juce::String (mb * scale) + "MB", [size = megabytes (mb)] (juce::OutputStream& o) { writeApeTag (o, size); } });

        all.push_back ({ "id3v2.5-" + juce::String (128 * scale) + "MB", [scale, size = megabytes (128) / (juce::uint32) scale] (juce::OutputStream& o)
                         {
                             for (int i = 0; i < scale; ++i)
                                 writeId3v2Tag (o, 5, size);
                         } });
        all.push_back ({ "id3v2.4-" + juce::String (256 * scale) + "MiB", [scale] (juce::OutputStream& o)
                         {
                             for (int i = 0; i < scale; ++i)
                                 writeId3v2Tag (o, 4, (1u << 28) - 1);
                         } });
        all.push_back ({ "empty-tags-" + juce::String (320 * scale) + "MB", [scale] (juce::OutputStream& o)
                         { writeEmptyId3v2Tags (o, (juce::int64) 32000000 * scale); } });
        all.push_back ({ "cover-art-40MB", [] (juce::OutputStream& o) { writeCoverArtTag (o, 40000000); } });
        return all;
    }
}
