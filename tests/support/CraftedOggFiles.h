#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

/** Ogg files made in the test from an intact Ogg Vorbis stream, page by page and bit by bit:
    copies under another serial number, setup headers with codebooks no floor or residue uses,
    identification headers that claim what no encoder writes, damaged setups, links that hold
    only headers, runs of empty packets, and the first pages of other codecs' streams to chain
    after a Vorbis link; and valid Vorbis streams built whole, whose work is in floor 0, the
    residue, channel coupling, or codewords of up to 27 bits in books of up to 523,774 entries.
    Chains are plain concatenations of whole links; a copy cut short is RecordedAudioFiles::cut.
*/
namespace CraftedOggFiles
{
    /** One Ogg page, as its header fields and its body. */
    struct Page
    {
        enum Flags { continued = 1, first = 2, last = 4 };

        int version = 0, flags = 0;
        juce::int64 granule = 0;
        juce::uint32 serial = 0, sequence = 0;
        std::vector<juce::uint8> segments;  ///< the lacing values, 255 for each piece of a packet that goes on
        juce::MemoryBlock body;
    };

    /** Ogg's CRC-32 of the bytes: polynomial 0x04c11db7, not reflected, starting from 0. */
    inline juce::uint32 crc (const juce::uint8* data, size_t size)
    {
        static const auto table = []
        {
            std::array<juce::uint32, 256> t {};

            for (juce::uint32 i = 0; i < 256; ++i)
            {
                auto value = i << 24;

                for (int b = 0; b < 8; ++b)
                    value = (value & 0x80000000u) != 0 ? (value << 1) ^ 0x04c11db7u : value << 1;

                t[i] = value;
            }

            return t;
        }();

        juce::uint32 value = 0;

        for (size_t i = 0; i < size; ++i)
            value = (value << 8) ^ table[(value >> 24) ^ data[i]];

        return value;
    }

    /** The pages of an Ogg file, in file order, whatever stream each belongs to. */
    inline std::vector<Page> pages (const juce::MemoryBlock& file)
    {
        const auto* data = static_cast<const juce::uint8*> (file.getData());
        const auto little = [data] (size_t at, int numBytes)
        {
            juce::uint64 value = 0;

            for (int i = numBytes; --i >= 0;)
                value = (value << 8) | data[at + (size_t) i];

            return value;
        };

        std::vector<Page> result;

        for (size_t at = 0; at + 27 <= file.getSize();)
        {
            jassert (std::memcmp (data + at, "OggS", 4) == 0);
            const size_t numSegments = data[at + 26];
            size_t bodySize = 0;

            for (size_t i = 0; i < numSegments && at + 27 + i < file.getSize(); ++i)
                bodySize += data[at + 27 + i];

            if (at + 27 + numSegments + bodySize > file.getSize())
                break;

            Page page;
            page.version = data[at + 4];
            page.flags = data[at + 5];
            page.granule = (juce::int64) little (at + 6, 8);
            page.serial = (juce::uint32) little (at + 14, 4);
            page.sequence = (juce::uint32) little (at + 18, 4);
            page.segments.assign (data + at + 27, data + at + 27 + numSegments);
            page.body = juce::MemoryBlock (data + at + 27 + numSegments, bodySize);
            result.push_back (std::move (page));
            at += 27 + numSegments + bodySize;
        }

        return result;
    }

    /** The pages written one after the other, each with its CRC worked out afresh. */
    inline juce::MemoryBlock bytes (const std::vector<Page>& pages)
    {
        juce::MemoryOutputStream out;

        for (const auto& page : pages)
        {
            juce::MemoryOutputStream one;
            one.write ("OggS", 4);
            one.writeByte ((char) page.version);
            one.writeByte ((char) page.flags);
            one.writeInt64 (page.granule);
            one.writeInt ((int) page.serial);
            one.writeInt ((int) page.sequence);
            one.writeInt (0);
            one.writeByte ((char) page.segments.size());
            one.write (page.segments.data(), page.segments.size());
            one << page.body;

            auto block = one.getMemoryBlock();
            const auto sum = crc (static_cast<const juce::uint8*> (block.getData()), block.getSize());

            for (size_t i = 0; i < 4; ++i)
                block[22 + i] = (char) (sum >> (8 * i));

            out << block;
        }

        return out.getMemoryBlock();
    }

    /** The whole packets of one logical stream, joined up across its pages. */
    inline std::vector<juce::MemoryBlock> packets (const std::vector<Page>& pages, juce::uint32 serial)
    {
        std::vector<juce::MemoryBlock> result;
        juce::MemoryBlock packet;

        for (const auto& page : pages)
        {
            if (page.serial != serial)
                continue;

            size_t offset = 0;

            for (const auto lace : page.segments)
            {
                packet.append (static_cast<const char*> (page.body.getData()) + offset, lace);
                offset += lace;

                if (lace < 255)
                {
                    result.push_back (packet);
                    packet.reset();
                }
            }
        }

        return result;
    }

    /** Pages of one stream holding the packets back to back, laced, up to 255 segments a page,
        numbered from the sequence number given; a page on which a packet ends has granule
        position 0 (these are header packets), one on which none ends has -1. */
    inline std::vector<Page> paged (const std::vector<juce::MemoryBlock>& packets, juce::uint32 serial,
                                    juce::uint32 sequence)
    {
        std::vector<Page> result;
        Page page;
        page.granule = -1;

        const auto finishPage = [&] (int nextFlags)
        {
            page.serial = serial;
            page.sequence = sequence++;
            result.push_back (std::move (page));
            page = {};
            page.flags = nextFlags;
            page.granule = -1;
        };

        for (const auto& packet : packets)
        {
            size_t offset = 0, lace = 0;

            do
            {
                if (page.segments.size() == 255)
                    finishPage (offset > 0 ? Page::continued : 0);

                lace = juce::jmin ((size_t) 255, packet.getSize() - offset);
                page.segments.push_back ((juce::uint8) lace);
                page.body.append (static_cast<const char*> (packet.getData()) + offset, lace);
                offset += lace;
            }
            while (lace == 255);

            page.granule = 0;
        }

        if (! page.segments.empty())
            finishPage (0);

        return result;
    }

    /** The pages of a stream's first packets as encoders write them: the first packet alone on
        the stream's first page, the others packed onto the pages after it. */
    inline std::vector<Page> headerPages (const std::vector<juce::MemoryBlock>& headerPackets, juce::uint32 serial)
    {
        auto result = paged ({ headerPackets.front() }, serial, 0);
        result.front().flags |= Page::first;

        const auto rest = paged ({ headerPackets.begin() + 1, headerPackets.end() }, serial, 1);
        result.insert (result.end(), rest.begin(), rest.end());
        return result;
    }

    /** The three header packets (identification, comment, setup) of the file's first stream. */
    inline std::vector<juce::MemoryBlock> headers (const juce::MemoryBlock& file)
    {
        const auto all = pages (file);
        auto result = packets (all, all.front().serial);
        jassert (result.size() >= 3);
        result.resize (3);
        return result;
    }

    /** How many pages, from the first, it takes for three packets to end: the header pages of
        a file whose first page begins its only stream. */
    inline size_t numHeaderPages (const std::vector<Page>& all)
    {
        size_t next = 0;

        for (int ended = 0; next < all.size() && ended < 3; ++next)
            for (const auto lace : all[next].segments)
                ended += lace < 255 ? 1 : 0;

        return next;
    }

    /** The file with its first stream's header pages written afresh from these header packets,
        and that stream's later pages renumbered if the count of header pages changed. */
    inline juce::MemoryBlock withHeaders (const juce::MemoryBlock& file,
                                          const std::vector<juce::MemoryBlock>& headerPackets)
    {
        const auto all = pages (file);
        const auto serial = all.front().serial;
        auto next = numHeaderPages (all);

        auto result = headerPages (headerPackets, serial);
        auto sequence = result.back().sequence;

        for (; next < all.size(); ++next)
        {
            result.push_back (all[next]);

            if (all[next].serial == serial)
                result.back().sequence = ++sequence;
        }

        return bytes (result);
    }

    /** The same file with every page's serial number replaced, so that copies chain the same
        way every time (the framework's writer picks a random one). */
    inline juce::MemoryBlock withSerial (const juce::MemoryBlock& file, juce::uint32 serial)
    {
        auto all = pages (file);

        for (auto& page : all)
            page.serial = serial;

        return bytes (all);
    }

    /** The three header packets of the file's first stream alone as a link of their own: no
        audio, granule positions 0. */
    inline juce::MemoryBlock headersOnly (const juce::MemoryBlock& file, juce::uint32 serial)
    {
        auto result = headerPages (headers (file), serial);
        result.back().flags |= Page::last;
        return bytes (result);
    }

    /** The file's identification header claiming another channel count, sample rate and pair
        of block sizes (as powers of two). On a mono stream the setup still reads for any count
        of channels: its one mapping has a single submap and no coupling. */
    inline juce::MemoryBlock withIdentification (const juce::MemoryBlock& file, int channels, juce::uint32 rate,
                                                 int blocksizeExponent0, int blocksizeExponent1)
    {
        auto changed = headers (file);
        auto& identification = changed[0];
        identification[11] = (char) channels;

        for (size_t i = 0; i < 4; ++i)
            identification[12 + i] = (char) (rate >> (8 * i));

        identification[28] = (char) (blocksizeExponent0 | (blocksizeExponent1 << 4));
        return withHeaders (file, changed);
    }

    /** Vorbis packs its headers' fields least significant bit first. */
    struct BitReader
    {
        const juce::MemoryBlock& bytes;
        size_t position = 0;

        juce::uint32 read (int numBits)
        {
            const auto* data = static_cast<const juce::uint8*> (bytes.getData());
            juce::uint32 value = 0;

            for (int i = 0; i < numBits; ++i, ++position)
                if (position / 8 < bytes.getSize())
                    value |= (juce::uint32) ((data[position / 8] >> (position % 8)) & 1) << i;

            return value;
        }
    };

    /** Bits packed the way BitReader reads them. */
    struct BitWriter
    {
        std::vector<juce::uint8> bytes;
        size_t position = 0;

        void write (juce::uint32 value, int numBits)
        {
            jassert (numBits >= 0 && numBits <= 32);

            for (int i = 0; i < numBits;)
            {
                if (position % 8 == 0)
                    bytes.push_back (0);

                const auto at = (int) (position % 8), count = juce::jmin (8 - at, numBits - i);
                bytes.back() = (juce::uint8) (bytes.back() | (((value >> i) & ((1u << count) - 1)) << at));
                i += count;
                position += (size_t) count;
            }
        }

        /** Bits from..to (not included) of the packet, unchanged. */
        void copy (const juce::MemoryBlock& packet, size_t from, size_t to)
        {
            BitReader in { packet, from };

            while (in.position < to)
                write (in.read (1), 1);
        }
    };

    /** The bits a number takes: 0 for 0, 1 for 1, 2 for 2 and 3, and so on. */
    inline int ilog (juce::uint64 value)
    {
        int bits = 0;

        for (; value > 0; value >>= 1)
            ++bits;

        return bits;
    }

    /** The values a lookup of type 1 holds in each dimension: the largest r with r to the power
        of the dimensions no more than the entries. */
    inline juce::uint64 lookup1Values (juce::uint64 entries, juce::uint64 dimensions)
    {
        const auto fits = [=] (juce::uint64 r)
        {
            juce::uint64 power = 1;

            for (juce::uint64 d = 0; d < dimensions; ++d)
                if ((power *= r) > entries)
                    return false;

            return true;
        };

        jassert (dimensions > 0);
        auto r = (juce::uint64) std::floor (std::pow ((double) entries, 1.0 / (double) dimensions));

        while (r > 0 && ! fits (r))
            --r;

        while (fits (r + 1))
            ++r;

        return r;
    }

    /** The bit offsets in a Vorbis setup packet at which each of its codebooks starts, then the
        offset at which they end (where the time domain transforms start). */
    inline std::vector<size_t> codebookOffsets (const juce::MemoryBlock& setup)
    {
        BitReader in { setup, 7 * 8 };
        const auto numBooks = in.read (8) + 1;
        std::vector<size_t> offsets;

        for (juce::uint32 book = 0; book < numBooks; ++book)
        {
            offsets.push_back (in.position);
            const auto sync = in.read (24);
            jassertquiet (sync == 0x564342);
            const auto dimensions = in.read (16), entries = in.read (24);

            if (in.read (1) == 1)
            {
                in.read (5);

                for (juce::uint32 current = 0; current < entries && in.position < setup.getSize() * 8;)
                    current += in.read (ilog (entries - current));
            }
            else
            {
                const auto sparse = in.read (1) == 1;

                for (juce::uint32 entry = 0; entry < entries; ++entry)
                    if (! sparse || in.read (1) == 1)
                        in.read (5);
            }

            const auto lookup = in.read (4);

            if (lookup == 1 || lookup == 2)
            {
                in.read (32);
                in.read (32);
                const auto valueBits = in.read (4) + 1;
                in.read (1);
                in.position += valueBits * (lookup == 1 ? lookup1Values (entries, dimensions)
                                                        : (juce::uint64) entries * dimensions);
            }
        }

        offsets.push_back (in.position);
        return offsets;
    }

    /** The file's setup header with this many codebooks more after its last one, used by no
        floor or residue: each of one dimension and this many entries (2 to 2^24 - 1), no
        lookup, their codeword lengths given in order and filling the code exactly, n entries
        taking 2^(L+1) - n codewords of L bits and the rest L + 1 bits, L = floor (log2 n).
        One book of 2^23 - 1 entries made libvorbis 1.3.7 run out of stack building its
        decoder (8 bytes on the stack per entry); 200 of 2^19 - 1 entries take it seconds.
        The rest of the setup follows bit for bit. */
    inline juce::MemoryBlock withUnusedCodebooks (const juce::MemoryBlock& file, int count, juce::uint32 entries)
    {
        jassert (entries >= 2 && entries < (1u << 24));
        auto changed = headers (file);
        const auto& setup = changed[2];
        const auto offsets = codebookOffsets (setup);
        const auto numBooks = offsets.size() - 1;
        jassert (numBooks + (size_t) count <= 256);

        // The setup ends on its framing bit; the zeros that pad its last byte are not copied.
        auto end = setup.getSize() * 8;

        while (end > offsets.back() && BitReader { setup, end - 1 }.read (1) == 0)
            --end;

        BitWriter out;
        out.copy (setup, 0, 7 * 8);
        out.write ((juce::uint32) (numBooks + (size_t) count - 1), 8);
        out.copy (setup, 8 * 8, offsets.back());

        const auto shortLength = ilog (entries) - 1;
        const auto shortCodes = (2u << shortLength) - entries;

        for (int book = 0; book < count; ++book)
        {
            out.write (0x564342, 24);
            out.write (1, 16);
            out.write (entries, 24);
            out.write (1, 1);
            out.write ((juce::uint32) shortLength - 1, 5);
            out.write (shortCodes, ilog (entries));

            if (shortCodes < entries)
                out.write (entries - shortCodes, ilog (entries - shortCodes));

            out.write (0, 4);
        }

        out.copy (setup, offsets.back(), end);
        changed[2] = juce::MemoryBlock (out.bytes.data(), out.bytes.size());
        return withHeaders (file, changed);
    }

    /** The file with the sync pattern of its setup's second codebook broken (one bit flipped),
        which libvorbis refuses as a bad header; the pages' CRCs hold, so the damage reaches the
        decoder. */
    inline juce::MemoryBlock withDamagedSetup (const juce::MemoryBlock& file)
    {
        auto changed = headers (file);
        const auto offsets = codebookOffsets (changed[2]);
        jassert (offsets.size() > 2);
        changed[2][offsets[1] / 8] ^= (char) (1 << (offsets[1] % 8));
        return withHeaders (file, changed);
    }

    /** A comment packet as Vorbis, Opus and Speex lay it out, with no comments: its vendor
        string's length and the string, then a count of 0. */
    inline juce::MemoryBlock comments (const char* prefix, const juce::String& vendor)
    {
        juce::MemoryOutputStream out;
        out.write (prefix, std::strlen (prefix));
        out.writeInt ((int) vendor.getNumBytesAsUTF8());
        out.write (vendor.toRawUTF8(), vendor.getNumBytesAsUTF8());
        out.writeInt (0);
        return out.getMemoryBlock();
    }

    /** The first two pages of an Ogg Opus stream: an OpusHead packet (version 1, stereo, 312
        samples of pre-skip, 48000 Hz input, no gain, channel mapping family 0) on the first
        page, then an OpusTags packet on the next; the stream's end is not among them. */
    inline juce::MemoryBlock opusHeaders (juce::uint32 serial)
    {
        juce::MemoryOutputStream head;
        head.write ("OpusHead", 8);
        head.writeByte (1);
        head.writeByte (2);
        head.writeShort (312);
        head.writeInt (48000);
        head.writeShort (0);
        head.writeByte (0);

        return bytes (headerPages ({ head.getMemoryBlock(), comments ("OpusTags", "libopus 1.3.1") }, serial));
    }

    /** The first two pages of an Ogg Speex stream: the 80-byte Speex header (version "1.2",
        wideband mode at 16000 Hz, mono, variable bitrate off, one 320-sample frame a packet) on
        the first page, then a comment packet on the next; the stream's end is not among them. */
    inline juce::MemoryBlock speexHeaders (juce::uint32 serial)
    {
        juce::MemoryOutputStream head;
        head.write ("Speex   ", 8);
        head.write ("1.2", 3);
        head.writeRepeatedByte (0, 17);

        for (const int field : { 1, 80, 16000, 1, 4, 1, -1, 320, 0, 1, 0, 0, 0 })
            head.writeInt (field);

        return bytes (headerPages ({ head.getMemoryBlock(), comments ("", "Encoded with Speex 1.2") }, serial));
    }

    /** A float as Vorbis setups pack it: 21 bits of mantissa, then a sign and 10 bits of
        exponent, biased so that the value is mantissa * 2^(exponent - 788). */
    inline juce::uint32 vorbisFloat (double value)
    {
        if (value == 0.0)
            return 0;

        int exponent = 0;
        auto mantissa = (juce::uint32) std::lround (std::frexp (std::abs (value), &exponent) * (1 << 21));

        if (mantissa >= (1u << 21))
            mantissa >>= 1, ++exponent;

        return (value < 0.0 ? 0x80000000u : 0u) | ((juce::uint32) (exponent + 767) << 21) | mantissa;
    }

    /** A Vorbis identification header: no bitrates, the framing bit set. */
    inline juce::MemoryBlock identificationHeader (int channels, juce::uint32 rate, int blockExponent0, int blockExponent1)
    {
        juce::MemoryOutputStream identification;
        identification.writeByte (1);
        identification.write ("vorbis", 6);
        identification.writeInt (0);
        identification.writeByte ((char) channels);
        identification.writeInt ((int) rate);
        identification.writeRepeatedByte (0, 12);
        identification.writeByte ((char) (blockExponent0 | (blockExponent1 << 4)));
        identification.writeByte (1);
        return identification.getMemoryBlock();
    }

    /** A Vorbis comment header of no comments, under this vendor string. */
    inline juce::MemoryBlock commentHeader (const juce::String& vendor)
    {
        auto comment = comments ("\x03vorbis", vendor);
        comment.append ("\x01", 1);
        return comment;
    }

    /** The start of a setup header: its packet type and "vorbis", then the count of codebooks. */
    inline BitWriter setupHeader (int numBooks)
    {
        BitWriter setup;

        for (const auto* c = "\x05vorbis"; *c != 0; ++c)
            setup.write ((juce::uint8) *c, 8);

        setup.write ((juce::uint32) numBooks - 1, 8);
        return setup;
    }

    /** A codebook's lookup: for types 1 and 2 the values, one bit each, that count from the
        minimum in steps of delta; nothing for type 0. */
    inline void writeLookup (BitWriter& setup, int lookup, const std::vector<int>& values, double minimum, double delta,
                             bool sequence)
    {
        setup.write ((juce::uint32) lookup, 4);

        if (lookup != 0)
        {
            setup.write (vorbisFloat (minimum), 32);
            setup.write (vorbisFloat (delta), 32);
            setup.write (0, 4);
            setup.write (sequence ? 1 : 0, 1);

            for (const auto v : values)
                setup.write ((juce::uint32) v, 1);
        }
    }

    /** A codebook of two entries whose codewords are one bit each (the first entry's 0, the
        second's 1), then its lookup (see writeLookup). */
    inline void twoEntryBook (BitWriter& setup, int dimensions, int lookup, const std::vector<int>& values,
                              double minimum, double delta, bool sequence)
    {
        setup.write (0x564342, 24);
        setup.write ((juce::uint32) dimensions, 16);
        setup.write (2, 24);
        setup.write (0, 2);
        setup.write (0, 10);
        writeLookup (setup, lookup, values, minimum, delta, sequence);
    }

    /** The codewords libvorbis gives entries of these codeword lengths (1 to 32 bits), as its
        _make_words does: each entry in turn the lowest codeword of its length that no codeword
        before it takes, starts or lies under, its first bit the most significant. Empty when the
        lengths overfill the tree or leave part of it without a codeword. */
    inline std::vector<juce::uint32> canonicalCodewords (const std::vector<juce::uint8>& lengths)
    {
        juce::uint32 marker[33] {};
        std::vector<juce::uint32> result;
        result.reserve (lengths.size());

        for (const int length : lengths)
        {
            jassert (length >= 1 && length <= 32);
            auto entry = marker[length];

            if (length < 32 && (entry >> length) != 0)
                return {};

            result.push_back (entry);

            // The shorter codewords on the path up to this one move on past it.
            for (int j = length; j > 0; --j)
            {
                if ((marker[j] & 1) != 0)
                {
                    marker[j] = j == 1 ? marker[1] + 1 : marker[j - 1] << 1;
                    break;
                }

                ++marker[j];
            }

            // The longer ones that would have hung from it hang from the next one instead.
            for (int j = length + 1; j < 33 && (marker[j] >> 1) == entry; ++j)
            {
                entry = marker[j];
                marker[j] = marker[j - 1] << 1;
            }
        }

        for (int i = 1; i < 33; ++i)
            if ((marker[i] & (0xffffffffu >> (32 - i))) != 0)
                return {};

        return result;
    }

    /** The entries of a Vorbis codebook in which some have codewords of a chosen length, and
        how a packet holds each entry's codeword.

        Those codewords fill the tree under one node, as few of them as fit (at least one, or
        atLeast); the other entries fill the rest of the tree as evenly as they can, in
        codewords of two lengths a bit apart, so that the code is complete, as libvorbis
        demands. When the chosen length is longer than the others those entries come last, so
        that the lengths never decrease and a setup states them in a few bytes, as counts of
        each length (its "ordered" flag); when it is shorter they come first, and the same
        holds. longFirst puts them first whatever their length: then a setup states every
        entry's length, five bits each.

        libvorbis decodes a codeword of up to the bits of its book's first table (5 to 8: the
        bits of the count of entries less 4) with one look-up; a longer one by bisecting the
        book's sorted codewords from the range that table gives, which for a book of hundreds
        of thousands of entries is most of the book: 19 steps over 2 MB of codewords. */
    struct LongCodewords
    {
        LongCodewords (juce::uint32 entries, int codewordBits, bool longFirst = false, juce::uint32 atLeast = 1)
            : bits (codewordBits)
        {
            jassert (entries >= 2 && entries < (1u << 24) && codewordBits >= 1 && codewordBits <= 32);

            for (int node = codewordBits; node >= 1 && lengths.empty(); --node)
            {
                const auto numLong = (juce::uint64) 1 << (codewordBits - node);

                if (numLong < atLeast || numLong >= entries)
                    continue;

                // The other 2^node - 1 nodes at that depth, taken down to `depth`, give `places`
                // codewords: `shorter` entries take two of them each a bit further up, the rest one.
                const auto rest = (juce::uint64) entries - numLong;

                for (int depth = juce::jmax (node, 2); depth <= 32; ++depth)
                {
                    const auto places = (((juce::uint64) 1 << node) - 1) << (depth - node);

                    if (places > 2 * rest)
                        break;

                    if (places < rest)
                        continue;

                    const auto shorter = places - rest, longer = 2 * rest - places;
                    const auto first = longFirst || codewordBits < depth;

                    if (first)
                        lengths.insert (lengths.end(), (size_t) numLong, (juce::uint8) codewordBits);

                    lengths.insert (lengths.end(), (size_t) shorter, (juce::uint8) (depth - 1));
                    lengths.insert (lengths.end(), (size_t) longer, (juce::uint8) depth);

                    if (! first)
                        lengths.insert (lengths.end(), (size_t) numLong, (juce::uint8) codewordBits);

                    firstLong = first ? 0 : entries - (juce::uint32) numLong;
                    this->numLong = (juce::uint32) numLong;
                    break;
                }
            }

            jassert (lengths.size() == entries);
            ordered = std::is_sorted (lengths.begin(), lengths.end());

            const auto words = canonicalCodewords (lengths);
            jassert (words.size() == entries);
            packed.resize (words.size());

            // A decoder reads a codeword's most significant bit first, and a packet's bits from
            // the lowest of each byte: the codeword goes in reversed.
            for (size_t i = 0; i < words.size(); ++i)
                for (int b = 0; b < lengths[i]; ++b)
                    packed[i] |= ((words[i] >> b) & 1) << (lengths[i] - 1 - b);
        }

        juce::uint32 numEntries() const         { return (juce::uint32) lengths.size(); }

        /** The entries whose codewords are of the chosen length, taken in turn: the i-th. */
        juce::uint32 longEntry (juce::int64 i) const    { return firstLong + (juce::uint32) (i % numLong); }

        /** Writes the entry's codeword into a packet as a decoder reads it. */
        void write (BitWriter& packet, juce::uint32 entry) const    { packet.write (packed[entry], lengths[entry]); }

        int bits;                       ///< the chosen codeword length
        bool ordered = true;            ///< true when the lengths never decrease
        /** The entries whose codewords are of the chosen length: numLong of them from firstLong. */
        juce::uint32 firstLong = 0, numLong = 0;
        std::vector<juce::uint8> lengths;

    private:
        std::vector<juce::uint32> packed;
    };

    /** The codebook of these codewords in a setup, of these dimensions: its codeword lengths as
        counts of each length where they never decrease, else each entry's; then its lookup (see
        writeLookup). */
    inline void longCodewordBook (BitWriter& setup, const LongCodewords& code, int dimensions, int lookup,
                                  const std::vector<int>& values, double minimum, double delta, bool sequence)
    {
        const auto entries = code.numEntries();
        setup.write (0x564342, 24);
        setup.write ((juce::uint32) dimensions, 16);
        setup.write (entries, 24);
        setup.write (code.ordered ? 1 : 0, 1);

        if (code.ordered)
        {
            setup.write ((juce::uint32) code.lengths.front() - 1, 5);

            for (juce::uint32 i = 0; i < entries;)
            {
                juce::uint32 count = 0;

                while (i + count < entries && code.lengths[i + count] == code.lengths[i])
                    ++count;

                // Lengths between this one and the next that no entry has count none.
                const auto next = i + count < entries ? code.lengths[i + count] : code.lengths[i] + 1;
                setup.write (count, ilog (entries - i));
                i += count;

                for (int length = code.lengths[i - 1] + 1; length < next; ++length)
                    setup.write (0, ilog (entries - i));
            }
        }
        else
        {
            setup.write (0, 1);

            for (const auto length : code.lengths)
                setup.write ((juce::uint32) length - 1, 5);
        }

        writeLookup (setup, lookup, values, minimum, delta, sequence);
    }

    /** A whole stream: its three header packets on their pages, then its audio packets packed
        onto pages (a page ends past 240 segments or 4 KB, and a packet of more goes on over
        pages of 255), each page with the granule position of the last packet that ends on it,
        the last page flagged as the stream's end. */
    inline juce::MemoryBlock streamOf (const std::vector<juce::MemoryBlock>& headerPackets,
                                       const std::vector<juce::MemoryBlock>& audioPackets,
                                       const std::vector<juce::int64>& granules, juce::uint32 serial)
    {
        jassert (audioPackets.size() == granules.size() && ! audioPackets.empty());
        auto result = headerPages (headerPackets, serial);
        Page page;
        page.granule = -1;

        const auto finishPage = [&] (int flags)
        {
            page.serial = serial;
            page.sequence = result.back().sequence + 1;
            page.flags |= flags;
            result.push_back (std::move (page));
            page = {};
            page.granule = -1;
        };

        for (size_t i = 0; i < audioPackets.size(); ++i)
        {
            const auto& packet = audioPackets[i];

            for (size_t offset = 0;;)
            {
                if (page.segments.size() == 255)
                {
                    // The next page goes on with this packet.
                    finishPage (0);
                    page.flags = Page::continued;
                }

                const auto lace = juce::jmin ((size_t) 255, packet.getSize() - offset);
                page.segments.push_back ((juce::uint8) lace);
                page.body.append (static_cast<const char*> (packet.getData()) + offset, lace);
                offset += lace;

                if (lace < 255)
                    break;
            }

            page.granule = granules[i];
            const auto lastPacket = i + 1 == audioPackets.size();

            if (page.segments.size() > 240 || page.body.getSize() > 4096 || lastPacket)
                finishPage (lastPacket ? Page::last : 0);
        }

        return bytes (result);
    }

    /** A stream of audio packets all on blocks of one size, giving this many samples: the
        packets' bits come from writePacket, told the samples the packets before it gave and the
        total; each packet after the first gives half a block, and the granule positions count
        them, cut to the total where trimmed is true. */
    inline juce::MemoryBlock streamOfPackets (const juce::MemoryBlock& identification, const char* vendor,
                                              const BitWriter& setup, juce::int64 total, int blockSize,
                                              bool trimmed, juce::uint32 serial,
                                              const std::function<void (BitWriter&, juce::int64, juce::int64)>& writePacket)
    {
        std::vector<juce::MemoryBlock> audio;
        std::vector<juce::int64> granules;
        juce::int64 produced = 0;

        for (bool first = true; produced < total || first; first = false)
        {
            BitWriter packet;
            writePacket (packet, produced, total);

            if (! first)
                produced += blockSize / 2;

            audio.emplace_back (packet.bytes.data(), packet.bytes.size());
            granules.push_back (trimmed ? juce::jmin (produced, total) : produced);
        }

        return streamOf ({ identification, commentHeader (vendor), juce::MemoryBlock (setup.bytes.data(), setup.bytes.size()) },
                         audio, granules, serial);
    }

    /** The same, the seconds given long at the rate. */
    inline juce::MemoryBlock streamOfPackets (const juce::MemoryBlock& identification, const char* vendor,
                                              const BitWriter& setup, double seconds, juce::uint32 rate, int blockSize,
                                              bool trimmed, juce::uint32 serial,
                                              const std::function<void (BitWriter&, juce::int64, juce::int64)>& writePacket)
    {
        return streamOfPackets (identification, vendor, setup, (juce::int64) (seconds * rate), blockSize, trimmed, serial,
                                writePacket);
    }

    /** The samples a stream of this many packets on blocks of this size gives: half a block for
        each after the first. */
    inline juce::int64 samplesOfBlocks (int numPackets, int blockSize)
    {
        jassert (numPackets >= 1);
        return (juce::int64) (numPackets - 1) * (blockSize / 2);
    }

    /** A book of long codewords as a shape states it: none where it has no entries. */
    struct LongBook
    {
        juce::uint32 entries = 0;
        int codewordBits = 27;
    };

    /** The entries of the largest book a setup may hold beside a few small ones: 514 short of
        the 2^19 decode table entries our libvorbis allows a setup. Four setups of it fit the
        bound a chain's setups have in all. */
    constexpr juce::uint32 bigBookEntries = 523774;

    /** A floor 0 as a setup states it: the order of its line spectral pairs and the size of its
        bark map. */
    struct FloorZero
    {
        int order = 0, barkMapSize = 0;
    };

    /** The shape of a Vorbis stream whose every floor is of type 0. */
    struct FloorZeroShape
    {
        int channels = 2;
        juce::uint32 rate = 44100;
        int blockExponent0 = 8, blockExponent1 = 11;
        /** A floor for each mode: the first on short blocks, a second on long ones. Every packet
            is of the last mode. */
        std::vector<FloorZero> floors;
        double seconds = 1.0;
        /** Where it has entries, the book of one dimension every floor reads its coefficients
            through, a codeword each, all of them of its long codewords; else each floor has a
            book of two entries of one-bit codewords that gives all its coefficients at once. */
        LongBook coefficientBook {};
        /** When above 0, the audio packets, in place of the seconds. */
        int blocks = 0;
    };

    /** A Vorbis stream of floor 0, as only the encoder's betas of 2000 and 2001 wrote it, with
        setup and packets built bit by bit: about 10 bits a channel a packet.

        The setup holds a two-entry book for each floor whose entries both give line spectral
        pairs spread evenly over (0, pi), a single residue of type 1 over the lowest 8 bins with
        a one-bit phrase book and a one-bit book of 8 values (0 for its first entry, 1 for its
        second), and a mapping and mode per floor. Each packet gives every channel its floor
        (amplitude 40 of 63 over 60 dB) and the residue's second entry for the first half of the
        stream, the first (silence under the floor) after: a tone that stops.

        With a coefficient book of long codewords its one book takes the place of the floors'
        books: its entries all give pi / (order + 1), which the floor adds up to the same pairs,
        and a packet holds a codeword of it for every coefficient of every channel. */
    inline juce::MemoryBlock floorZeroStream (const FloorZeroShape& shape, juce::uint32 serial = 1)
    {
        jassert (! shape.floors.empty() && shape.floors.size() <= 2);
        const auto numFloors = (int) shape.floors.size();
        const auto longBook = shape.coefficientBook.entries > 0;
        std::unique_ptr<LongCodewords> coefficients;

        auto setup = setupHeader (2 + (longBook ? 1 : numFloors));
        twoEntryBook (setup, 1, 0, {}, 0.0, 0.0, false);
        std::vector<int> residueValues (16, 0);
        std::fill (residueValues.begin() + 8, residueValues.end(), 1);
        twoEntryBook (setup, 8, 2, residueValues, 0.0, 1.0, false);

        if (longBook)
        {
            jassert (numFloors == 1);
            coefficients = std::make_unique<LongCodewords> (shape.coefficientBook.entries, shape.coefficientBook.codewordBits);
            longCodewordBook (setup, *coefficients, 1, 1, std::vector<int> ((size_t) coefficients->numEntries(), 1), 0.0,
                              juce::MathConstants<double>::pi / (shape.floors.front().order + 1), false);
        }
        else
        {
            for (const auto& floor : shape.floors)
                twoEntryBook (setup, floor.order, 2, std::vector<int> ((size_t) (2 * floor.order), 1), 0.0,
                              juce::MathConstants<double>::pi / (floor.order + 1), true);
        }

        setup.write (0, 6);
        setup.write (0, 16);
        setup.write ((juce::uint32) numFloors - 1, 6);

        for (int i = 0; i < numFloors; ++i)
        {
            setup.write (0, 16);
            setup.write ((juce::uint32) shape.floors[(size_t) i].order, 8);
            setup.write (44100, 16);
            setup.write ((juce::uint32) shape.floors[(size_t) i].barkMapSize, 16);
            setup.write (6, 6);
            setup.write (60, 8);
            setup.write (0, 4);
            setup.write ((juce::uint32) (longBook ? 2 : 2 + i), 8);
        }

        setup.write (0, 6);
        setup.write (1, 16);
        setup.write (0, 24);
        setup.write (8, 24);
        setup.write (7, 24);
        setup.write (0, 6);
        setup.write (0, 8);
        setup.write (1, 4);
        setup.write (1, 8);

        setup.write ((juce::uint32) numFloors - 1, 6);

        for (int i = 0; i < numFloors; ++i)
        {
            setup.write (0, 16);
            setup.write (0, 4);
            setup.write (0, 8);
            setup.write ((juce::uint32) i, 8);
            setup.write (0, 8);
        }

        setup.write ((juce::uint32) numFloors - 1, 6);

        for (int i = 0; i < numFloors; ++i)
        {
            setup.write ((juce::uint32) i, 1);
            setup.write (0, 32);
            setup.write ((juce::uint32) i, 8);
        }

        setup.write (1, 1);

        const auto mode = numFloors - 1;
        const auto blockSize = 1 << (mode == 0 ? shape.blockExponent0 : shape.blockExponent1);
        const auto total = shape.blocks > 0 ? samplesOfBlocks (shape.blocks, blockSize) : (juce::int64) (shape.seconds * shape.rate);
        juce::int64 codeword = 0;

        return streamOfPackets (identificationHeader (shape.channels, shape.rate, shape.blockExponent0, shape.blockExponent1),
                                "floor 0", setup, total, blockSize, false, serial,
                                [&] (BitWriter& packet, juce::int64 produced, juce::int64 all)
        {
            packet.write (0, 1);
            packet.write ((juce::uint32) mode, ilog ((juce::uint64) mode));

            if (mode == 1)
                packet.write (3, 2);

            for (int ch = 0; ch < shape.channels; ++ch)
            {
                // The amplitude, the book's number and the codewords.
                packet.write (40, 6 + 1);

                if (coefficients == nullptr)
                    packet.write (0, 1);
                else
                    for (int c = 0; c < shape.floors.front().order; ++c)
                        coefficients->write (packet, coefficients->longEntry (codeword++));
            }

            const auto on = produced < all / 2 ? 1u : 0u;

            for (int ch = 0; ch < shape.channels; ++ch)
                packet.write (0, 1);

            for (int ch = 0; ch < shape.channels; ++ch)
                packet.write (on, 1);
        });
    }

    /** The shape of a Vorbis stream whose decoding work is all in its residue and the coupling
        of its channels, or in the long codewords of its books. By default the stream of about
        1 KB: 4 s of 64 channels at 48 kHz whose residue of type 2 has 8 stages of a book of
        65535 dimensions. */
    struct ResidueShape
    {
        int channels = 64;          ///< 1 to 255
        juce::uint32 rate = 48000;
        /** The block sizes as powers of two (6 to 13); every audio packet is on long blocks. */
        int blockExponent0 = 8, blockExponent1 = 13;
        int residueType = 2;        ///< 0, 1 or 2
        /** The stages (1 to 8) of the residue's class in use, each of them with the value book. */
        int stages = 8;
        /** The values of a partition, the residue's grouping. By default 1023 frames of 64
            channels (or 2046 of 32): one codeword of the default book covers them, and every
            partition of residue 2 starts on a frame. */
        int partitionSize = 65472;
        /** The dimensions of the value book: how many values one codeword (of one bit) adds to. */
        int bookDimension = 65535;
        int lookupType = 1;         ///< 1 or 2
        /** The mapping's coupling steps (0 to 256), step i pairing channel i % channels with
            the channel after it; at least two channels. */
        int couplingSteps = 0;
        /** False: every codeword is of the same entry. True: each codeword's entry is picked by
            a generator of fixed seed, and under a lookup of type 2 each value of both entries
            is a random sign. */
        bool randomValues = false;
        /** Posts of the floor besides its two ends (0, or 2 to 63): pairs of them, the last three
            where odd, each a partition of a class whose values need no bits, or read through
            floorBook where it has entries. They lie at 1, 2, 3 and on, over a range of half a
            long block, or up to 64 where the posts need it (libvorbis clips the floor at the
            block). */
        int floorPosts = 0;
        double seconds = 4.0;
        /** Where the residue ends (libvorbis stops it at the block); 0 decodes nothing. */
        int residueEnd = (1 << 24) - 1;
        /** When above 0, the audio packets, in place of the seconds. */
        int blocks = 0;
        /** False: every partition is of the first class. True: every other one is of the second,
            which decodes no values. */
        bool alternateClasses = false;
        /** Books of long codewords (LongCodewords) where they have entries. floorBook: one book
            every floor post's class codeword and post codeword is read through; the floor's
            ends are at the top (255 at multiplier 1) and every post of those long codewords,
            the last entries of a large book, renders there too (its value past the floor's
            range), as does a post of entry 0 (unused), so that the floor is the same flat line
            whatever the book's codeword length. phraseBook: the book of the partitions' class
            words, the two classes its first two entries, both of long codewords (stated one by
            one). valueBook: a value book of one dimension, every entry +1 as the second entry
            of the default book of one dimension, each codeword of its long ones. */
        LongBook floorBook {}, phraseBook {}, valueBook {};
    };

    /** A floor of type 1 in a setup, after its type: its posts (see ResidueShape::floorPosts)
        over a range of 2^rangeBits, at this multiplier (1 to 4), their classes reading them
        through the book of that number, or no book where it is below 0. */
    inline void writeFloorOne (BitWriter& setup, int posts, int rangeBits, int multiplier, int book)
    {
        jassert (posts == 0 || (posts >= 2 && posts <= 63 && posts < (1 << rangeBits)));
        const auto partitions = posts / 2, numClasses = posts % 2 == 1 ? 2 : juce::jmin (partitions, 1);
        setup.write ((juce::uint32) partitions, 5);

        for (int i = 0; i < partitions; ++i)
            setup.write (posts % 2 == 1 && i == partitions - 1 ? 1 : 0, 4);

        for (int c = 0; c < numClasses; ++c)
        {
            setup.write ((juce::uint32) c + 1, 3);
            setup.write (book >= 0 ? 1 : 0, 2);

            if (book >= 0)
            {
                setup.write ((juce::uint32) book, 8);
                setup.write ((juce::uint32) book + 1, 8);
                setup.write ((juce::uint32) book + 1, 8);
            }
            else
            {
                setup.write (0, 8);
            }
        }

        setup.write ((juce::uint32) multiplier - 1, 2);
        setup.write ((juce::uint32) rangeBits, 4);

        for (int post = 1; post <= posts; ++post)
            setup.write ((juce::uint32) post, rangeBits);
    }

    /** A valid Vorbis stream whose packets ask for their work in the residue and the channel
        coupling, built bit by bit, a few bits asking for a block's worth of values; or for work
        in long codewords that libvorbis decodes by bisection.

        The setup holds a phrase book (one dimension, two entries of one-bit codewords) and a
        value book of bookDimension dimensions, two entries of one-bit codewords and values -1
        and +1. A lookup of type 1 of two entries holds one value for every dimension, +1, so
        that both entries give +1 throughout (on one dimension it holds two, -1 and +1); one of
        type 2 gives the first entry -1 and the second +1 throughout, or random signs. Its one
        floor of type 1 has its two end posts and floorPosts more, at multiplier 4 (six bits a
        post) over half the long block. Its one residue runs from 0 to residueEnd, as far as its
        24 bits reach by default (libvorbis stops it at the block), in partitions of
        partitionSize values, of two classes: the first has the value book in every stage, the
        second none. One mapping of one submap couples channels as asked, and its one mode is of
        long blocks. Books of long codewords take the place of the phrase book, the value book,
        or come third for the floor (see ResidueShape::floorBook).

        Every packet gives the floors two posts of 1 and each partition the first class, then
        every stage the codewords that cover it. Residue 2 decodes every channel's values as
        soon as one channel has a floor, so there only the first channel has one: the default
        stream's packets take 15 bytes for 8 stages of 262,144 values. Residues 0 and 1 decode
        the channels with a floor alone, and there every channel has one. The last page's
        granule position ends the stream at its length to the sample. */
    inline juce::MemoryBlock residueStream (const ResidueShape& shape, juce::uint32 serial = 1)
    {
        jassert (shape.channels >= 1 && shape.channels <= 255);
        jassert (shape.residueType >= 0 && shape.residueType <= 2 && shape.stages >= 1 && shape.stages <= 8);
        jassert (shape.lookupType == 1 || shape.lookupType == 2);
        jassert (shape.couplingSteps <= 256 && (shape.couplingSteps == 0 || shape.channels >= 2));
        jassert (shape.partitionSize >= 1 && shape.partitionSize <= (1 << 24) && shape.bookDimension >= 1);
        jassert (shape.valueBook.entries == 0 || (shape.bookDimension == 1 && shape.lookupType == 1));

        juce::Random random (1);
        std::unique_ptr<LongCodewords> floorCode, phraseCode, valueCode;
        auto setup = setupHeader (shape.floorBook.entries > 0 ? 3 : 2);

        if (shape.phraseBook.entries > 0)
        {
            phraseCode = std::make_unique<LongCodewords> (shape.phraseBook.entries, shape.phraseBook.codewordBits, true, 2);
            longCodewordBook (setup, *phraseCode, 1, 0, {}, 0.0, 0.0, false);
        }
        else
        {
            twoEntryBook (setup, 1, 0, {}, 0.0, 0.0, false);
        }

        if (shape.valueBook.entries > 0)
        {
            valueCode = std::make_unique<LongCodewords> (shape.valueBook.entries, shape.valueBook.codewordBits);
            longCodewordBook (setup, *valueCode, 1, 1, std::vector<int> ((size_t) valueCode->numEntries(), 1), -1.0, 2.0, false);
        }
        else
        {
            std::vector<int> values;

            if (shape.lookupType == 1)
            {
                const auto numValues = (int) lookup1Values (2, (juce::uint64) shape.bookDimension);
                values = numValues == 1 ? std::vector<int> { 1 } : std::vector<int> { 0, 1 };
            }
            else
            {
                for (int entry = 0; entry < 2; ++entry)
                    for (int d = 0; d < shape.bookDimension; ++d)
                        values.push_back (shape.randomValues ? (random.nextBool() ? 1 : 0) : entry);
            }

            twoEntryBook (setup, shape.bookDimension, shape.lookupType, values, -1.0, 2.0, false);
        }

        if (shape.floorBook.entries > 0)
        {
            floorCode = std::make_unique<LongCodewords> (shape.floorBook.entries, shape.floorBook.codewordBits);
            longCodewordBook (setup, *floorCode, 1, 0, {}, 0.0, 0.0, false);
        }

        setup.write (0, 6);
        setup.write (0, 16);

        // Floor 1 whose posts, past its two ends, come in partitions of two (or three) posts.
        const auto rangeBits = juce::jmax (shape.blockExponent1 - 1, ilog ((juce::uint64) shape.floorPosts));
        const auto multiplier = floorCode != nullptr ? 1 : 4;
        setup.write (0, 6);
        setup.write (1, 16);
        writeFloorOne (setup, shape.floorPosts, rangeBits, multiplier, floorCode != nullptr ? 2 : -1);

        const juce::uint32 cascade = (1u << shape.stages) - 1;
        setup.write (0, 6);
        setup.write ((juce::uint32) shape.residueType, 16);
        setup.write (0, 24);
        setup.write ((juce::uint32) shape.residueEnd, 24);
        setup.write ((juce::uint32) shape.partitionSize - 1, 24);
        setup.write (1, 6);
        setup.write (0, 8);
        setup.write (cascade & 7, 3);
        setup.write (cascade > 7 ? 1 : 0, 1);

        if (cascade > 7)
            setup.write (cascade >> 3, 5);

        setup.write (0, 4);

        for (int stage = 0; stage < shape.stages; ++stage)
            setup.write (1, 8);

        setup.write (0, 6);
        setup.write (0, 16);
        setup.write (0, 1);
        setup.write (shape.couplingSteps > 0 ? 1 : 0, 1);

        if (shape.couplingSteps > 0)
        {
            setup.write ((juce::uint32) shape.couplingSteps - 1, 8);
            const auto bits = ilog ((juce::uint64) shape.channels - 1);

            for (int step = 0; step < shape.couplingSteps; ++step)
            {
                setup.write ((juce::uint32) (step % shape.channels), bits);
                setup.write ((juce::uint32) ((step + 1) % shape.channels), bits);
            }
        }

        setup.write (0, 2);
        setup.write (0, 8);
        setup.write (0, 8);
        setup.write (0, 8);

        setup.write (0, 6);
        setup.write (1, 1);
        setup.write (0, 32);
        setup.write (0, 8);
        setup.write (1, 1);

        // What libvorbis reads of a packet: residue 2 one vector of every channel's values
        // interleaved, residues 0 and 1 a vector a channel, each cut into partitions.
        const auto halfBlock = (1 << shape.blockExponent1) / 2;
        const auto interleaved = shape.residueType == 2;
        const auto numVectors = interleaved ? 1 : shape.channels;
        const auto vectorSize = interleaved ? halfBlock * shape.channels : halfBlock;
        const auto numPartitions = juce::jmin (vectorSize, shape.residueEnd) / shape.partitionSize;

        const auto codewordsIn = [&shape, interleaved] (int partition)
        {
            const auto size = shape.partitionSize, dimensions = shape.bookDimension;

            if (! interleaved)
                return shape.residueType == 0 ? size / dimensions : (size + dimensions - 1) / dimensions;

            // Residue 2 fills whole frames: from the frame its partition starts in up to the
            // frame the next partition starts in.
            const auto from = partition * size / shape.channels, to = (partition + 1) * size / shape.channels;
            return ((to - from) * shape.channels + dimensions - 1) / dimensions;
        };

        const auto classOf = [&shape] (int partition) { return shape.alternateClasses ? (juce::uint32) partition % 2 : 0u; };
        const auto total = shape.blocks > 0 ? samplesOfBlocks (shape.blocks, 2 * halfBlock) : (juce::int64) (shape.seconds * shape.rate);
        juce::int64 floorWords = 0, valueWords = 0;

        return streamOfPackets (identificationHeader (shape.channels, shape.rate, shape.blockExponent0, shape.blockExponent1),
                                "residue", setup, total, 2 * halfBlock, true, serial,
                                [&] (BitWriter& packet, juce::int64, juce::int64)
        {
            packet.write (0, 1);
            packet.write (3, 2);

            for (int ch = 0; ch < shape.channels; ++ch)
            {
                const auto hasFloor = ! interleaved || ch == 0;
                packet.write (hasFloor ? 1 : 0, 1);

                if (hasFloor && floorCode == nullptr)
                {
                    packet.write (1, 6);
                    packet.write (1, 6);
                }
                else if (hasFloor)
                {
                    packet.write (255, 8);
                    packet.write (255, 8);

                    // Each partition's class word, then its posts.
                    for (int p = 0; p < shape.floorPosts / 2; ++p)
                        for (int w = (shape.floorPosts % 2 == 1 && p == shape.floorPosts / 2 - 1) ? 4 : 3; --w >= 0;)
                            floorCode->write (packet, floorCode->longEntry (floorWords++));
                }
            }

            for (int stage = 0; stage < shape.stages; ++stage)
            {
                for (int partition = 0; partition < numPartitions; ++partition)
                {
                    if (stage == 0)
                        for (int v = 0; v < numVectors; ++v)
                            if (phraseCode != nullptr)
                                phraseCode->write (packet, classOf (partition));
                            else
                                packet.write (classOf (partition), 1);

                    if (classOf (partition) != 0)
                        continue;

                    for (int v = 0; v < numVectors; ++v)
                        for (int c = codewordsIn (partition); --c >= 0;)
                            if (valueCode != nullptr)
                                valueCode->write (packet, valueCode->longEntry (valueWords++));
                            else
                                packet.write (shape.randomValues ? (random.nextBool() ? 1 : 0) : 1, 1);
                }
            }
        });
    }

    /** A stream whose every floor 1 post and class word is a long codeword of one large book
        (ResidueShape::floorBook): by default 1,000 blocks of 64 samples in 64 channels at
        256 kHz, 63 posts a floor, codewords of 27 bits in a book of bigBookEntries, 20 MB. That
        asks a little under the most work a second our libvorbis lets a setup's floors and
        blocks ask, and a residue of no values. */
    struct LongFloorOneShape
    {
        int channels = 64;
        juce::uint32 rate = 256000;
        int blocks = 1000;
        int codewordBits = 27;
        juce::uint32 bookEntries = bigBookEntries;
        int posts = 63;
        /** The residue's values (0 to 32), a partition of a one-bit codeword under the floor;
            by default none, and the stream is silent. */
        int residueValues = 0;
    };

    inline juce::MemoryBlock longFloorOneStream (const LongFloorOneShape& shape, juce::uint32 serial = 1)
    {
        return residueStream ({ .channels = shape.channels, .rate = shape.rate, .blockExponent0 = 6, .blockExponent1 = 6,
                                .residueType = 1, .stages = 1, .partitionSize = juce::jmax (1, shape.residueValues),
                                .bookDimension = juce::jmax (1, shape.residueValues), .floorPosts = shape.posts,
                                .residueEnd = shape.residueValues, .blocks = shape.blocks,
                                .floorBook = { shape.bookEntries, shape.codewordBits } },
                              serial);
    }

    /** A chain of those streams: leading links of a few blocks each, their books decoded, then
        one of many blocks. By default three links of 2 blocks, then 600 blocks: four setups of
        the big book, as many as the bound on a chain's setups lets a read through. */
    struct LongFloorOneChainShape
    {
        LongFloorOneShape link {};
        int leadingLinks = 3, leadingBlocks = 2;
        int blocks = 600;
    };

    inline juce::MemoryBlock longFloorOneChain (const LongFloorOneChainShape& shape, juce::uint32 firstSerial = 1)
    {
        juce::MemoryBlock bytes;
        auto link = shape.link;

        for (int i = 0; i <= shape.leadingLinks; ++i)
        {
            link.blocks = i < shape.leadingLinks ? shape.leadingBlocks : shape.blocks;
            const auto stream = longFloorOneStream (link, firstSerial + (juce::uint32) i);
            bytes.append (stream.getData(), stream.getSize());
        }

        return bytes;
    }

    /** A stream of residue 1 whose partitions' class words are long codewords of a large book
        (ResidueShape::phraseBook), every other partition a codeword of one bit for two values
        and the rest none: by default 100 blocks of 8192 samples in 64 channels at 384 kHz,
        words of 27 bits in a book of bigBookEntries, 45 MB. */
    struct LongPhraseWordsShape
    {
        int channels = 64;
        juce::uint32 rate = 384000;
        int blocks = 100;
        int codewordBits = 27;
        juce::uint32 bookEntries = bigBookEntries;
        int blockExponent = 13;
    };

    inline juce::MemoryBlock longPhraseWordsStream (const LongPhraseWordsShape& shape, juce::uint32 serial = 1)
    {
        return residueStream ({ .channels = shape.channels, .rate = shape.rate, .blockExponent1 = shape.blockExponent,
                                .residueType = 1, .stages = 1, .partitionSize = 2, .bookDimension = 2, .blocks = shape.blocks,
                                .alternateClasses = true, .phraseBook = { shape.bookEntries, shape.codewordBits } },
                              serial);
    }

    /** A stream of residue 1 whose every value is a long codeword of a book of one dimension
        (ResidueShape::valueBook): by default 100 blocks of 8192 samples in 64 channels at
        384 kHz, words of 27 bits in a book of 2^17 entries, 88 MB. */
    struct LongValueWordsShape
    {
        int channels = 64;
        juce::uint32 rate = 384000;
        int blocks = 100;
        int codewordBits = 27;
        juce::uint32 bookEntries = 1u << 17;
        int blockExponent = 13;
    };

    inline juce::MemoryBlock longValueWordsStream (const LongValueWordsShape& shape, juce::uint32 serial = 1)
    {
        return residueStream ({ .channels = shape.channels, .rate = shape.rate, .blockExponent1 = shape.blockExponent,
                                .residueType = 1, .stages = 1, .partitionSize = 1 << (shape.blockExponent - 1),
                                .bookDimension = 1, .blocks = shape.blocks,
                                .valueBook = { shape.bookEntries, shape.codewordBits } },
                              serial);
    }

    /** A mono stream of floor 0 of order 255 whose every coefficient is a long codeword of one
        book (FloorZeroShape::coefficientBook): by default 10,376 blocks of 64 samples (4 s) at
        83 kHz, a bark map of one value, codewords of 27 bits in a book of 2^18 - 16 entries
        (2^18 with its values would fill a setup's decode tables alone), 9 MB. That asks a
        little under the most work a second our libvorbis lets floor 0 ask. */
    struct LongFloorZeroShape
    {
        juce::uint32 rate = 83000;
        int blocks = 10376;
        int codewordBits = 27;
        juce::uint32 bookEntries = (1u << 18) - 16;
        int order = 255;
    };

    inline juce::MemoryBlock longFloorZeroStream (const LongFloorZeroShape& shape, juce::uint32 serial = 1)
    {
        return floorZeroStream ({ 1, shape.rate, 6, 6, { { shape.order, 1 } }, 0.0, { shape.bookEntries, shape.codewordBits },
                                  shape.blocks },
                                serial);
    }

    /** The file's pages up to the first audio page on which a packet ends, then this many
        pages of the file's stream or of another, at that page's granule position, that hold
        emptyPackets packets of no bytes between them, 255 to a page while they last (a page of
        none takes 27 bytes), then the rest of its pages, numbered on. */
    inline juce::MemoryBlock withEmptyPages (const juce::MemoryBlock& file, juce::int64 numPages, juce::int64 emptyPackets,
                                             bool ofAnotherStream)
    {
        const auto all = pages (file);
        auto next = numHeaderPages (all);

        while (next < all.size() && (all[next].segments.empty() || all[next].segments.back() == 255))
            ++next;

        jassert (next < all.size());
        juce::MemoryOutputStream out;
        out << bytes ({ all.begin(), all.begin() + (std::ptrdiff_t) next + 1 });

        auto sequence = all[next].sequence;
        Page empty;
        empty.serial = all[next].serial + (ofAnotherStream ? 1 : 0);
        empty.granule = all[next].granule;

        for (juce::int64 i = 0; i < numPages; ++i, emptyPackets -= (juce::int64) empty.segments.size())
        {
            empty.segments.assign ((size_t) juce::jlimit ((juce::int64) 0, (juce::int64) 255, emptyPackets), 0);
            empty.sequence = ofAnotherStream ? (juce::uint32) i : ++sequence;
            out << bytes ({ empty });
        }

        for (auto rest = all.begin() + (std::ptrdiff_t) next + 1; rest != all.end(); ++rest)
        {
            auto page = *rest;

            if (page.serial == all[next].serial)
                page.sequence = ++sequence;

            out << bytes ({ page });
        }

        return out.getMemoryBlock();
    }

    /** The file with this many empty packets (of no bytes) after its first audio page, 255 to a
        page of 282 bytes: 100 million of them take 111 MB. libvorbis takes each for a packet
        that is not audio and moves on to the next. */
    inline juce::MemoryBlock withEmptyPackets (const juce::MemoryBlock& file, juce::int64 count)
    {
        return withEmptyPages (file, (count + 254) / 255, count, false);
    }

    /** Junk as no encoder writes it: "OggS\xff\xff\xff" over and over, this many bytes. Every
        "OggS" in it claims a page of some 41 KB that libogg checksums before moving on. */
    inline juce::MemoryBlock junk (size_t size)
    {
        static const char pattern[] = { 'O', 'g', 'g', 'S', '\xff', '\xff', '\xff' };
        juce::MemoryBlock result (size);

        for (size_t i = 0; i < size; ++i)
            result[i] = pattern[i % sizeof (pattern)];

        return result;
    }

    /** The header pages of the file's first stream alone, as they begin it: no audio follows,
        and the stream does not end. */
    inline juce::MemoryBlock headerPagesOnly (const juce::MemoryBlock& file)
    {
        return bytes (headerPages (headers (file), pages (file).front().serial));
    }

    /** The file's header pages as they are, then its audio packets, taken in turn and again
        from the first until there are this many pages, each alone on a page of the stream that
        claims to end it, at granule position 0: every block a decoder reads is trimmed to
        nothing. */
    inline juce::MemoryBlock eachPacketOnAnEndPage (const juce::MemoryBlock& file, int numPages)
    {
        const auto all = pages (file);
        const auto serial = all.front().serial;
        std::vector<Page> result (all.begin(), all.begin() + (std::ptrdiff_t) numHeaderPages (all));

        const auto ofStream = packets (all, serial);
        jassert (ofStream.size() > 3);
        const std::vector<juce::MemoryBlock> audio (ofStream.begin() + 3, ofStream.end());

        for (int i = 0; i < numPages; ++i)
        {
            auto page = paged ({ audio[(size_t) i % audio.size()] }, serial, result.back().sequence + 1);
            jassert (page.size() == 1);
            page.front().flags = Page::last;
            result.push_back (std::move (page.front()));
        }

        return bytes (result);
    }

    /** The file's first page, then empty first pages (27 bytes each, no segments) of other
        streams, each under a serial number of its own, as many as fit in this many bytes, then
        the rest of the file. */
    inline juce::MemoryBlock withForeignBeginnings (const juce::MemoryBlock& file, size_t numBytes)
    {
        const auto all = pages (file);
        std::vector<Page> result { all.front() };

        for (size_t i = 0; i < numBytes / 27; ++i)
        {
            Page page;
            page.flags = Page::first;
            page.serial = all.front().serial + 1 + (juce::uint32) i;
            result.push_back (std::move (page));
        }

        result.insert (result.end(), all.begin() + 1, all.end());
        return bytes (result);
    }

    /** The file's comment header written afresh: its vendor string, these comments, then this
        many empty ones. */
    inline juce::MemoryBlock withComments (const juce::MemoryBlock& file, const juce::StringArray& comments,
                                           juce::int64 numEmpty = 0)
    {
        auto changed = headers (file);
        const auto* old = static_cast<const juce::uint8*> (changed[1].getData());
        const auto vendorLength = (size_t) (old[7] | old[8] << 8 | old[9] << 16 | (juce::uint32) old[10] << 24);

        juce::MemoryOutputStream out;
        out.write (old, 11 + vendorLength);
        out.writeInt (comments.size() + (int) numEmpty);

        for (const auto& comment : comments)
        {
            out.writeInt ((int) comment.getNumBytesAsUTF8());
            out.write (comment.toRawUTF8(), comment.getNumBytesAsUTF8());
        }

        out.writeRepeatedByte (0, (size_t) numEmpty * 4);
        out.writeByte (1);
        changed[1] = out.getMemoryBlock();
        return withHeaders (file, changed);
    }

    /** Pages of the stream, numbered from the sequence number given, that hold one packet whose
        lacing never ends: 255 segments of 255 bytes each, numBytes in all (rounded up to pages). */
    inline std::vector<Page> endlessPacketPages (juce::uint32 serial, juce::uint32 sequence, size_t numBytes)
    {
        std::vector<Page> result;

        for (size_t done = 0; done < numBytes; done += 255 * 255)
        {
            Page page;
            page.flags = result.empty() ? 0 : Page::continued;
            page.granule = -1;
            page.serial = serial;
            page.sequence = sequence++;
            page.segments.assign (255, 255);
            page.body.setSize (255 * 255, true);
            result.push_back (std::move (page));
        }

        return result;
    }

    /** The file's first page, then a packet whose lacing never ends (see endlessPacketPages)
        where its comment header would be: the stream's headers never end. */
    inline juce::MemoryBlock withEndlessCommentPacket (const juce::MemoryBlock& file, size_t numBytes)
    {
        auto result = pages (file);
        result.resize (1);
        const auto endless = endlessPacketPages (result.front().serial, 1, numBytes);
        result.insert (result.end(), endless.begin(), endless.end());
        return bytes (result);
    }

    /** The whole file, its last page no longer ending the stream, then a packet of the stream
        whose lacing never ends (see endlessPacketPages). */
    inline juce::MemoryBlock withEndlessPacketAfter (const juce::MemoryBlock& file, size_t numBytes)
    {
        auto result = pages (file);
        result.back().flags &= ~Page::last;
        const auto endless = endlessPacketPages (result.front().serial, result.back().sequence + 1, numBytes);
        result.insert (result.end(), endless.begin(), endless.end());
        return bytes (result);
    }

    /** The file's first page, then this many pages of another stream, which never begins, each
        of this many segments of 255 bytes (a full page by default, 65 KB; 0 makes pages of 27
        bytes), then the rest of the file: between the stream's identification and comment
        headers. */
    inline juce::MemoryBlock withForeignPagesInTheHeaders (const juce::MemoryBlock& file, int numPages,
                                                           int segmentsEach = 255)
    {
        const auto all = pages (file);
        std::vector<Page> result { all.front() };

        for (int i = 0; i < numPages; ++i)
        {
            Page page;
            page.flags = i > 0 ? Page::continued : 0;
            page.granule = -1;
            page.serial = all.front().serial + 1;
            page.sequence = (juce::uint32) i + 1;
            page.segments.assign ((size_t) segmentsEach, 255);
            page.body.setSize ((size_t) segmentsEach * 255, true);
            result.push_back (std::move (page));
        }

        result.insert (result.end(), all.begin() + 1, all.end());
        return bytes (result);
    }

    /** The whole file, its last page no longer ending the stream, then this many full pages of
        the stream holding 255 packets of 254 bytes each that are not audio (each begins with
        a header packet's type bit), as many as fit. */
    inline juce::MemoryBlock withPagesOfPacketsNotAudio (const juce::MemoryBlock& file, int numPages)
    {
        auto result = pages (file);
        result.back().flags &= ~Page::last;
        const auto last = result.back();

        for (int i = 0; i < numPages; ++i)
        {
            Page page;
            page.granule = last.granule;
            page.serial = last.serial;
            page.sequence = last.sequence + 1 + (juce::uint32) i;
            page.segments.assign (255, 254);
            page.body.setSize (255 * 254, true);

            for (size_t p = 0; p < 255; ++p)
                page.body[p * 254] = 0x7f;

            result.push_back (std::move (page));
        }

        return bytes (result);
    }
}
