#pragma once

#include "support/CraftedMp3Files.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

/** FLAC files made from an intact one whose bytes outside the audio, or inside a frame, take a
    read as long as the file is: runs of zeros or 0xFF bytes before "fLaC", after the metadata or
    after the first frame, metadata blocks of 16 MiB (seek tables, padding or any other kind) or
    of none, ID3v2 tags in front, and a frame whose subframe reads its wasted bits as a run of
    zeros. A file is laid out as pieces, each some bytes followed by a run of one byte value, so
    that a file of gigabytes of zeros can be written sparse (writeSparse) and small ones held
    whole (bytesOf).
*/
namespace CraftedFlacFiles
{
    /** Some bytes, then `runLength` bytes of `runByte`. */
    struct Piece
    {
        juce::MemoryBlock bytes;
        juce::int64 runLength = 0;
        juce::uint8 runByte = 0;
    };

    using Layout = std::vector<Piece>;

    inline juce::int64 sizeOf (const Layout& layout)
    {
        juce::int64 size = 0;

        for (const auto& piece : layout)
            size += (juce::int64) piece.bytes.getSize() + piece.runLength;

        return size;
    }

    /** The file's bytes whole: for layouts of a few megabytes at most. */
    inline juce::MemoryBlock bytesOf (const Layout& layout)
    {
        juce::MemoryOutputStream out;

        for (const auto& piece : layout)
        {
            out << piece.bytes;
            out.writeRepeatedByte (piece.runByte, (size_t) piece.runLength);
        }

        return out.getMemoryBlock();
    }

    /** Writes the file with its runs of zeros as holes, so that it takes no room on the disk
        whatever its size; runs of other bytes are written out. False when it cannot. */
    inline bool writeSparse (const juce::File& file, const Layout& layout)
    {
        file.deleteFile();
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

        if (fd < 0)
            return false;

        bool ok = true;
        off_t at = 0;
        std::vector<char> run ((size_t) 1 << 20);

        for (const auto& piece : layout)
        {
            ok = ok && ::pwrite (fd, piece.bytes.getData(), piece.bytes.getSize(), at) == (ssize_t) piece.bytes.getSize();
            at += (off_t) piece.bytes.getSize();

            if (piece.runByte == 0)
            {
                at += (off_t) piece.runLength;
                continue;
            }

            std::fill (run.begin(), run.end(), (char) piece.runByte);

            for (auto left = piece.runLength; ok && left > 0; )
            {
                const auto n = (size_t) juce::jmin (left, (juce::int64) run.size());
                ok = ::pwrite (fd, run.data(), n, at) == (ssize_t) n;
                at += (off_t) n;
                left -= (juce::int64) n;
            }
        }

        ok = ok && ::ftruncate (fd, at) == 0;
        return ::close (fd) == 0 && ok;
    }

    /** The bytes of a FLAC file up to the end of its metadata ("fLaC" and every block), or the
        whole file when its last block is not marked. */
    inline size_t metadataEnd (const juce::MemoryBlock& flac)
    {
        const auto* b = static_cast<const juce::uint8*> (flac.getData());
        size_t at = 4;

        while (at + 4 <= flac.getSize())
        {
            const bool last = (b[at] & 0x80) != 0;
            at += 4 + (((size_t) b[at + 1] << 16) | ((size_t) b[at + 2] << 8) | b[at + 3]);

            if (last)
                return juce::jmin (at, flac.getSize());
        }

        return flac.getSize();
    }

    inline juce::MemoryBlock slice (const juce::MemoryBlock& bytes, size_t from, size_t to)
    {
        return { static_cast<const char*> (bytes.getData()) + from, to - from };
    }

    /** A metadata block's header: not the last, of the type and length. */
    inline juce::MemoryBlock blockHeader (int type, juce::uint32 length)
    {
        const juce::uint8 header[] { (juce::uint8) (type & 0x7f), (juce::uint8) (length >> 16), (juce::uint8) (length >> 8),
                                     (juce::uint8) length };
        return { header, sizeof (header) };
    }

    /** The largest block: 16 MiB less a byte. */
    constexpr juce::uint32 largestBlock = 0xffffff;

    enum BlockType { padding = 1, application = 2, seekTable = 3, vorbisComment = 4, cueSheet = 5, picture = 6 };

    /** The file with the pieces (whole metadata blocks) after its STREAMINFO block, which the
        file's first block must be; when STREAMINFO was its last block, an empty PADDING block
        marked last ends them. */
    inline Layout withAfterStreamInfo (const juce::MemoryBlock& flac, Layout blocks)
    {
        const size_t afterStreamInfo = 4 + 4 + 34;
        auto head = slice (flac, 0, afterStreamInfo);
        const bool wasLast = (head[4] & 0x80) != 0;
        head[4] = (char) (head[4] & 0x7f);

        blocks.insert (blocks.begin(), { head });

        if (wasLast)
        {
            auto lastHeader = blockHeader (padding, 0);
            lastHeader[0] = (char) (lastHeader[0] | 0x80);
            blocks.push_back ({ lastHeader });
        }

        blocks.push_back ({ slice (flac, afterStreamInfo, flac.getSize()) });
        return blocks;
    }

    /** The file with `count` blocks of the type, each `length` bytes of zeros, after its
        STREAMINFO block. */
    inline Layout withBlocks (const juce::MemoryBlock& flac, int type, int count, juce::uint32 length = largestBlock)
    {
        Layout blocks;

        for (int i = 0; i < count; ++i)
            blocks.push_back ({ blockHeader (type, length), length });

        return withAfterStreamInfo (flac, std::move (blocks));
    }

    /** The file with a run of the byte after its first `at` bytes. */
    inline Layout withRun (const juce::MemoryBlock& flac, size_t at, juce::int64 length, juce::uint8 byte = 0)
    {
        return { { slice (flac, 0, at), length, byte }, { slice (flac, at, flac.getSize()) } };
    }

    /** The file behind `count` ID3v2 tags, each of `length` bytes of zeros after its header. */
    inline Layout behindId3Tags (const juce::MemoryBlock& flac, int count, juce::uint32 length)
    {
        juce::MemoryOutputStream header;
        CraftedMp3Files::writeId3v2Header (header, 4, length);
        Layout layout;

        for (int i = 0; i < count; ++i)
            layout.push_back ({ header.getMemoryBlock(), (juce::int64) length });

        layout.push_back ({ flac });
        return layout;
    }

    /** FLAC's CRC-8 of a frame header: polynomial 0x07, from 0. */
    inline juce::uint8 crc8 (const juce::uint8* data, size_t size)
    {
        juce::uint8 crc = 0;

        for (size_t i = 0; i < size; ++i)
        {
            crc ^= data[i];

            for (int b = 0; b < 8; ++b)
                crc = (juce::uint8) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
        }

        return crc;
    }

    /** The metadata of a mono file, then a frame of 192 samples whose first subframe says it has
        wasted bits and counts them in unary: libFLAC reads the run of `length` zeros that
        follows as one count, inside the frame. */
    inline Layout withZerosInAFrame (const juce::MemoryBlock& monoFlac, juce::int64 length)
    {
        // Sync, fixed block size; 192 samples, the rate and sample size of STREAMINFO; mono;
        // frame 0; then the header's CRC-8 and a constant subframe with wasted bits.
        juce::uint8 frame[] { 0xff, 0xf8, 0x10, 0x00, 0x00, 0x00, 0x01 };
        frame[5] = crc8 (frame, 5);
        return { { slice (monoFlac, 0, metadataEnd (monoFlac)) }, { { frame, sizeof (frame) }, length } };
    }
}
