#include "processor/SndfileListCheck.h"

#include <cstring>
#include <limits>
#include <vector>

namespace
{
    using juce::int64;
    using juce::uint32;

    /** A chunk id as libsndfile compares it: its four bytes in file order. */
    constexpr uint32 id (const char (&text)[5]) noexcept
    {
        return (uint32) (juce::uint8) text[0] | ((uint32) (juce::uint8) text[1] << 8)
             | ((uint32) (juce::uint8) text[2] << 16) | ((uint32) (juce::uint8) text[3] << 24);
    }

    bool isOneOf (uint32 value, std::initializer_list<uint32> ids) noexcept
    {
        for (auto i : ids)
            if (value == i)
                return true;

        return false;
    }

    bool isPrintable (uint32 value) noexcept
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            const auto c = (value >> shift) & 0xff;

            if (c < 0x20 || c > 0x7e)
                return false;
        }

        return true;
    }

    /** The INFO entries libsndfile reads as text. */
    bool isTextEntry (uint32 value) noexcept
    {
        return isOneOf (value, { id ("ISFT"), id ("ICOP"), id ("IARL"), id ("IART"), id ("ICMT"), id ("ICRD"), id ("IENG"),
                                 id ("IGNR"), id ("INAM"), id ("IPRD"), id ("ISBJ"), id ("ISRC"), id ("IAUT"), id ("ITRK") });
    }

    /** The chunks libsndfile's WAV parser steps over by their size. */
    bool isSkippedWavChunk (uint32 value) noexcept
    {
        return isOneOf (value, { id ("PAD "), id ("iXML"), id ("strc"), id ("afsp"), id ("clm "), id ("elmo"), id ("levl"),
                                 id ("plst"), id ("minf"), id ("elm1"), id ("regn"), id ("ovwf"), id ("inst"), id ("AFAn"),
                                 id ("umid"), id ("SyLp"), id ("Cr8r"), id ("JUNK"), id ("_PMX"), id ("DISP"), id ("MEXT"),
                                 id ("FLLR") });
    }

    //==============================================================================
    /** The stream, read through one small window; each window loaded counts against a budget. */
    class WindowedBytes
    {
    public:
        explicit WindowedBytes (juce::InputStream& s) : stream (s), length (s.getTotalLength()) {}

        int64 size() const noexcept { return length; }

        /** True when all bytes of [position, position + count) were read: false past the end, or
            once the budget is spent. */
        bool read (int64 position, void* destination, int count)
        {
            if (position < 0 || count < 0 || position > length - count)
                return false;

            auto* out = static_cast<char*> (destination);

            if (count > (int) sizeof (window))
                return ++loads <= maxLoads && stream.setPosition (position) && stream.read (out, count) == count;

            while (count > 0)
            {
                if (position < windowStart || position >= windowStart + windowBytes)
                    if (! load (position))
                        return false;

                const auto offset = (int) (position - windowStart);
                const auto taken = juce::jmin (count, windowBytes - offset);
                std::memcpy (out, window + offset, (size_t) taken);
                out += taken;
                position += taken;
                count -= taken;
            }

            return true;
        }

        bool spent() const noexcept { return loads > maxLoads; }

    private:
        bool load (int64 position)
        {
            if (++loads > maxLoads || ! stream.setPosition (position))
                return false;

            windowStart = position;
            windowBytes = juce::jmax (0, stream.read (window, (int) juce::jmin ((int64) sizeof (window), length - position)));
            return windowBytes > 0;
        }

        // A file's chunk headers seldom need more than a few windows; a thousand chunks far
        // apart are no recorder's or editor's work.
        static constexpr int maxLoads = 1024;

        juce::InputStream& stream;
        const int64 length;
        char window[2048];
        int64 windowStart = 0;
        int windowBytes = 0;
        int loads = 0;
    };

    //==============================================================================
    /** Follows libsndfile's header parsers over one file.

        It keeps what their reads depend on: the position the parser reads next, and the position
        of the stream beneath its header buffer, which runs ahead after a backward jump inside the
        buffer and is what the parser measures the file by. Reads past the end of the file end
        the walk: libsndfile's reads fail there too, and its parsers stop.
    */
    class HeaderWalk
    {
    public:
        explicit HeaderWalk (WindowedBytes& b) : bytes (b), fileLength (b.size()) {}

        /** The verdict for the whole file. */
        bool mayOpen()
        {
            char head[12] {};

            if (! bytes.read (0, head, 12))
                return true;

            const auto first = word (head), third = word (head + 8);

            if (juce::String (head, 3) == "ID3" && (head[3] == 2 || head[3] == 3 || head[3] == 4))
                return ! hidesRiffBehindTag (head);

            if (third != id ("WAVE"))
                return true;

            if (first == id ("RIFF") || first == id ("RIFX"))
                walkWav (first == id ("RIFX"));
            else if (first == id ("RF64"))
                walkRf64();

            return ! refused && ! bytes.spent();
        }

    private:
        /** Four bytes as libsndfile compares them with a chunk id. */
        static uint32 word (const char* p) noexcept
        {
            return juce::ByteOrder::littleEndianInt (p);
        }

        /** A size or count in the byte order the parser reads them in. */
        uint32 inOrder (const char* p) const noexcept
        {
            return bigEndian ? juce::ByteOrder::bigEndianInt (p) : juce::ByteOrder::littleEndianInt (p);
        }

        /** libsndfile reads past an ID3v2 tag at the start and opens what follows at an offset its
            virtual reads do not apply; a WAV file there is not followed but refused, as is a
            second tag. No WAV or AIFF writer puts a tag in front of its file. */
        bool hidesRiffBehindTag (const char* head)
        {
            int64 tagBytes = 0;

            for (int i = 6; i < 10; ++i)
                tagBytes = (tagBytes << 7) | (head[i] & 0x7f);

            char next[4] {};

            if (! bytes.read (10 + tagBytes, next, 4))
                return false;

            const auto after = word (next);
            return after == id ("RIFF") || after == id ("RIFX") || after == id ("RF64")
                || juce::String (next, 3) == "ID3";
        }

        //==============================================================================
        // The parser's reads and jumps.

        bool readMarker (uint32& out)
        {
            char b[4];

            if (! bytes.read (position, b, 4))
                return false;

            out = word (b);
            jump (4);
            return true;
        }

        bool readSize (uint32& out)
        {
            char b[4];

            if (! bytes.read (position, b, 4))
                return false;

            out = inOrder (b);
            jump (4);
            return true;
        }

        /** Reads count bytes the parser only steps through. */
        bool readOver (int64 count)
        {
            if (count < 0 || position > fileLength - count)
                return false;

            jump (count);
            return true;
        }

        /** A read or a jump by the parser, forwards, or back within what its buffer holds: the
            stream beneath only ever moves on. */
        void jump (int64 delta) noexcept
        {
            position += delta;
            streamPosition = juce::jmax (streamPosition, position);
        }

        bool stepAllowed() noexcept
        {
            // Each step takes at least four bytes of libsndfile's header buffer, which it never
            // grows past 100 KiB: by then its reads fail and its parsers stop.
            return ++steps <= maxSteps;
        }

        //==============================================================================
        /** wavlike_subchunk_parse over a LIST or INFO chunk whose data starts at the current
            position. Returns false when the parser reads no further (the end of the file, or the
            walk refused the file); otherwise the position is where the chunk walk goes on. */
        bool walkList (uint32 length)
        {
            [[maybe_unused]] const auto start = position;

            if (length <= 8)
            {
                // Taken for a broken chunk: a marker, then a jump to the chunk's end.
                uint32 ignored;
                if (! readMarker (ignored))
                    return false;

                jump ((int64) (juce::int32) (length - 4));
                return true;
            }

            if (streamPosition + (int64) length > fileLength)
                length = (uint32) (fileLength - streamPosition);

            uint32 done = 0;

            while (done < length)
            {
                if (! stepAllowed())
                    return false;

                uint32 entry;
                if (! readMarker (entry))
                    return false;

                done += 4;

                if (entry == id ("adtl") || entry == id ("INFO"))
                    continue;

                if (entry == id ("exif"))
                {
                    if (length > done)
                    {
                        done += walkExif (length - done);

                        if (ended)
                            return false;
                    }

                    continue;
                }

                if (entry == id ("data"))
                {
                    // Backs out: the chunk walk reads this marker next.
                    jump (-4);
                    return true;
                }

                if (entry == 0)
                    break;

                uint32 size;

                if (entry == id ("labl"))
                {
                    uint32 label;
                    if (! readSize (size) || ! readSize (label))
                        return false;

                    done += 8;
                    size -= 4;
                    size += size & 1;

                    if (size < 1 || size >= 2048 || done + size > length)
                        break;

                    if (! readOver (size))
                        return false;

                    done += size;
                    continue;
                }

                if (! readSize (size))
                    return false;

                done += 4;
                size += size & 1;

                if (isTextEntry (entry))
                {
                    if (size >= 2048 || done + size > length)
                        break;

                    if (! readOver (size))
                        return false;

                    done += size;
                    continue;
                }

                if (isOneOf (entry, { id ("DISP"), id ("ltxt"), id ("note") }))
                    break;

                if (done + size > length)
                    break;

                // The sum above wrapped, or the chunk is over 2 GB: libsndfile skips by the size
                // as a signed int, backwards, and reads the same entries again.
                if ((juce::int32) size < 0)
                {
                    refused = true;
                    return false;
                }

                if (! readOver (size))
                    return false;

                done += size;
            }

            if (length > done)
            {
                const auto rest = (juce::int32) (length - done);

                if (rest < 0)
                {
                    refused = true;
                    return false;
                }

                jump (rest);
            }

            jassert (position >= start);
            return true;
        }

        /** exif_subchunk_parse: the bytes it counts, which run ahead of what it reads. */
        uint32 walkExif (uint32 length)
        {
            uint32 done = 0;

            while (done < length)
            {
                uint32 marker;

                if (! stepAllowed() || ! readMarker (marker))
                {
                    ended = true;
                    return done;
                }

                done += 4;

                if (marker == id ("ever"))
                {
                    if (! readOver (8))
                    {
                        ended = true;
                        return done;
                    }

                    done += 8;
                }
                else if (marker == id ("olym"))
                {
                    uint32 size;

                    if (! readSize (size))
                    {
                        ended = true;
                        return done;
                    }

                    done += 4;

                    if (size > length || done + size > length)
                        continue;

                    size += size & 1;

                    if ((juce::int32) size < 0)
                    {
                        refused = ended = true;
                        return done;
                    }

                    if (! readOver (size))
                    {
                        ended = true;
                        return done;
                    }

                    done += size;
                }
                else if (isOneOf (marker, { id ("emnt"), id ("emdl"), id ("ecor"), id ("etim"), id ("erel"), id ("eucm") }))
                {
                    uint32 size;

                    if (! readSize (size))
                    {
                        ended = true;
                        return done;
                    }

                    done += 8;
                    size += size & 1;

                    if (size >= 4096)
                        return done;

                    std::vector<char> text ((size_t) size + 1, 0);

                    if (! bytes.read (position, text.data(), (int) size))
                    {
                        ended = true;
                        return done;
                    }

                    jump (size);
                    done += size;

                    if (marker == id ("emdl") && std::strlen (text.data()) == size)
                    {
                        jump (2);
                        done += 2;
                    }

                    if (size > length)
                        return done;
                }
            }

            return done;
        }

        //==============================================================================
        /** Where the walk cannot follow libsndfile: every LIST or INFO id in the next 100 KiB, the
            most libsndfile's header buffer holds, is walked as a list, in either byte order. */
        void scanFrom (int64 from)
        {
            const auto count = (int) juce::jmin ((int64) 100 * 1024, fileLength - from);

            if (count < 8)
                return;

            std::vector<char> region ((size_t) count);

            if (! bytes.read (from, region.data(), count))
                return;

            for (int i = 0; i + 8 <= count && ! refused; ++i)
            {
                const auto marker = word (region.data() + i);

                if (marker != id ("LIST") && marker != id ("INFO"))
                    continue;

                for (const auto order : { false, true })
                {
                    bigEndian = order;
                    position = streamPosition = from + i + 4;
                    uint32 size;

                    if (! readSize (size))
                        continue;

                    ended = false;

                    if (! walkList (size) && ! refused && steps > maxSteps)
                        refused = true; // not every list could be walked
                }
            }
        }

        //==============================================================================
        /** Skips by the size as libsndfile does, as a signed int. False (refused) when that goes
            back before the chunk, which libsndfile survives only when the size exceeds the file
            and its loop ends after the chunk. */
        bool skipChunk (uint32 size)
        {
            const auto delta = (juce::int32) size;

            if (delta >= 0)
            {
                jump (delta);
                return true;
            }

            if ((int64) size < fileLength)
            {
                refused = true;
                return false;
            }

            return true; // the parser stops after this chunk
        }

        /** A chunk neither parser knows: skipped by its size when its id is text; otherwise, when
            the stream is off a four-byte boundary, the parser resynchronises five bytes after the
            chunk's start.
            False where the parser stops. */
        bool stepOverUnknown (uint32 marker, uint32 size)
        {
            if (isPrintable (marker))
                return skipChunk (size);

            if ((streamPosition & 3) == 0)
                return false;

            jump (-3);
            return true;
        }

        /** True when libsndfile's loop ends after a chunk of this size. */
        bool parserStops (uint32 size, bool sizeCounts) const noexcept
        {
            return (sizeCounts && (int64) size >= fileLength) || streamPosition >= fileLength - 4;
        }

        /** After a chunk of this kind the parser reads on from the stream's own position, which
            the walk can follow only when no read-ahead lies between. */
        bool lostUnlessInStep()
        {
            if (streamPosition == position)
                return false;

            scanFrom (position);
            return true;
        }

        //==============================================================================
        /** wav_read_header: RIFF or RIFX. */
        void walkWav (bool rifx)
        {
            bigEndian = rifx;
            position = 0;
            streamPosition = 12; // the twelve bytes that told the container

            uint32 riffSize = 0, size = 0;
            bool haveRiff = false, haveFmt = false;

            for (;;)
            {
                if (! stepAllowed())
                    return;

                jump (size & 1);
                size = 0;
                [[maybe_unused]] const auto chunkStart = position;
                uint32 marker;

                if (! readMarker (marker) || ! readSize (size) || marker == 0)
                    return;

                if (marker == id ("RIFF") || marker == id ("RIFX"))
                {
                    if (haveRiff)
                        return;

                    haveRiff = true;
                    riffSize = size;

                    if (fileLength < (int64) (uint32) (riffSize + 8))
                        riffSize = (uint32) (fileLength - 8);

                    uint32 wave;
                    if (! readMarker (wave) || wave != id ("WAVE"))
                        return;

                    size = 0;
                }
                else if (marker == id ("fmt "))
                {
                    if (! haveFmt)
                    {
                        // The format reader fails on less than 16 bytes, and consumes the rest.
                        if ((juce::int32) size < 16)
                            return;

                        haveFmt = true;
                        jump (size);
                    }
                }
                else if (marker == id ("data"))
                {
                    if (! haveFmt || lostUnlessInStep())
                        return;

                    // The audio is skipped by a seek from the stream's position.
                    const auto dataOffset = streamPosition;
                    auto dataLength = (int64) size;

                    if (size == 0 && riffSize == 8 && fileLength > 44)
                        dataLength = fileLength - dataOffset;

                    dataLength = juce::jmin (dataLength, fileLength - dataOffset) + (size & 1);
                    size = 0;
                    position = streamPosition = dataOffset + dataLength;
                }
                else if (marker == id ("fact"))
                {
                    if (! readOver (4))
                        return;

                    if (size > 4 && ! skipChunk (size - 4))
                        return;
                }
                else if (marker == id ("cue "))
                {
                    if (! walkCue (size))
                        return;
                }
                else if (marker == id ("smpl"))
                {
                    if (! walkSmpl (size))
                        return;
                }
                else if (marker == id ("acid"))
                {
                    // Reads 24 bytes, then jumps to the chunk's even end, back when it is shorter.
                    if (! readOver (24))
                        return;

                    const auto rest = (juce::int32) (size + (size & 1) - 24);

                    if (rest >= -24)
                        jump (rest);
                    else if (! skipChunk (size))
                        return;
                }
                else if (marker == id ("LIST") || marker == id ("INFO"))
                {
                    if (! walkList (size))
                        return;
                }
                else if (marker == id ("cart"))
                {
                    if (! walkCart (size))
                        return;
                }
                else if (marker == id ("bext") || marker == id ("PEAK") || isSkippedWavChunk (marker))
                {
                    if (! skipChunk (size))
                        return;
                }
                else
                {
                    if (size >= 0xffff0000)
                        return;

                    if ((marker & 0x00ffffff) == id ("TAG\0") && streamPosition - 8 + 128 == fileLength)
                        return;

                    if (! stepOverUnknown (marker, size))
                        return;
                }

                jassert (position > chunkStart);

                if (parserStops (size, true))
                    return;
            }
        }

        /** The cue chunk: its points are read, then the parser jumps to the chunk's end from
            wherever that left it. Points are read little-endian from then on. */
        bool walkCue (uint32 size)
        {
            const auto start = position;
            uint32 count;

            if (! readSize (count))
                return false;

            if (count <= 2500)
            {
                const auto read = 4 + 24 * (int64) count;

                if (count > 0 && ! readOver (read - 4))
                    return false;

                if (count > 0)
                    bigEndian = false;
            }

            const auto target = start + (int64) (juce::int32) size;

            if ((juce::int32) size < 0)
                return skipChunk (size);

            jump (target - position);
            return true;
        }

        /** wav_read_smpl_chunk: eight fields, the sampler data size, the loops and the sampler
            data, read to the chunk's even length. */
        bool walkSmpl (uint32 size)
        {
            const auto length = size + (size & 1);
            char fields[32];

            if (! bytes.read (position, fields, 32))
                return false;

            jump (32);
            const auto loops = inOrder (fields + 28);

            if (loops == 0 && length == 32)
                return true;

            if (! readOver (4))
                return false;

            if (loops != 0)
            {
                // Shorter than its fields: its loop over the loops reads on until reads fail.
                if (length < 36)
                    return false;

                return readOver ((int64) length - 36);
            }

            if ((juce::int32) (length - 36) <= 0)
                return true;

            return readOver ((int64) length - 36);
        }

        /** wavlike_read_cart_chunk: consumes its size; one it parses leaves later sizes read
            little-endian. */
        bool walkCart (uint32 size)
        {
            constexpr uint32 minimum = 2048, largest = 2048 + 4 + 16 * 1024 - 4;

            if (size >= minimum && size < largest)
            {
                bigEndian = false;
                return readOver (size);
            }

            return skipChunk (size);
        }

        //==============================================================================
        /** rf64_read_header. */
        void walkRf64()
        {
            bigEndian = false;
            position = 12;
            streamPosition = 12;

            juce::int64 riffSize = 0, ds64DataLength = 0, dataLength = 0;
            bool haveDs64 = false, haveFmt = false;

            for (;;)
            {
                if (! stepAllowed())
                    return;

                uint32 marker, size;

                if (! readMarker (marker) || ! readSize (size) || marker == 0)
                    return;

                [[maybe_unused]] const auto chunkStart = position - 8;

                if (marker == id ("ds64"))
                {
                    if (! haveDs64)
                    {
                        char fields[28];

                        if (! bytes.read (position, fields, 28))
                            return;

                        jump (28);
                        riffSize = (int64) juce::ByteOrder::littleEndianInt64 (fields);
                        ds64DataLength = (int64) juce::ByteOrder::littleEndianInt64 (fields + 8);
                        const auto tableLength = juce::ByteOrder::littleEndianInt (fields + 24);

                        if ((juce::int32) tableLength < 0)
                        {
                            scanFrom (position);
                            return;
                        }

                        jump (tableLength);
                        const auto read = 28 + tableLength;

                        if (size != read && size >= read + 4)
                        {
                            uint32 next;
                            if (! readMarker (next))
                                return;

                            if (next == id ("fmt "))
                            {
                                jump (-4);
                            }
                            else if ((juce::int32) (size - read - 4) < 0)
                            {
                                scanFrom (position);
                                return;
                            }
                            else
                            {
                                jump ((juce::int32) (size - read - 4));
                            }
                        }
                    }

                    haveDs64 = true;
                }
                else if (marker == id ("fmt "))
                {
                    if ((juce::int32) size < 16)
                        return;

                    haveFmt = true;
                    jump (size);
                }
                else if (marker == id ("LIST") || marker == id ("INFO"))
                {
                    if (! walkList (size))
                        return;
                }
                else if (marker == id ("PEAK"))
                {
                    if (! (haveDs64 && haveFmt) || ! skipChunk (size))
                        return;
                }
                else if (marker == id ("data"))
                {
                    if (lostUnlessInStep())
                        return;

                    if (haveDs64)
                        dataLength = ds64DataLength;
                    else if (size != 0xffffffff)
                        dataLength = size;

                    const auto dataOffset = streamPosition;

                    if (size == 0 && riffSize == 8 && fileLength > 44)
                        dataLength = fileLength - dataOffset;

                    // A length below zero seeks back onto this chunk or before it.
                    if (dataLength < 0)
                    {
                        refused = true;
                        return;
                    }

                    const auto target = dataLength > std::numeric_limits<int64>::max() - dataOffset
                                          ? std::numeric_limits<int64>::max() : dataOffset + dataLength;
                    position = streamPosition = target;
                }
                else if (marker == id ("bext") || marker == id ("JUNK") || marker == id ("PAD "))
                {
                    if (! skipChunk (size))
                        return;
                }
                else if (marker == id ("cart"))
                {
                    if (! walkCart (size))
                        return;
                }
                else
                {
                    if (size >= 0xffff0000 || ! stepOverUnknown (marker, size))
                        return;
                }

                jassert (position > chunkStart);

                if (parserStops (size, marker != id ("data")))
                    return;
            }
        }

        static constexpr int maxSteps = 32768;

        WindowedBytes& bytes;
        const int64 fileLength;
        int64 position = 0, streamPosition = 0;
        bool bigEndian = false, refused = false, ended = false;
        int steps = 0;
    };
}

//==============================================================================
bool SndfileListCheck::mayOpen (juce::InputStream& stream)
{
    const auto start = stream.getPosition();

    // Nothing bounds a walk over a stream of unknown length.
    if (stream.getTotalLength() < 0)
        return false;

    WindowedBytes bytes (stream);
    const auto verdict = HeaderWalk (bytes).mayOpen();
    stream.setPosition (start);
    return verdict;
}
