#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

/** Small WAV files (RIFF, RIFX and RF64) with LIST and INFO chunks, written byte by byte: ones
    whose list entries libsndfile 1.2.0 reads for ever, and intact ones with the lists that
    recorders and editors write. Each holds 16-bit audio whose samples are known. */
namespace ListChunkFiles
{
    using juce::uint32;

    enum class Container { riff, rifx, rf64 };

    /** One chunk: its id, its bytes and, when it claims another size, that size. */
    struct Chunk
    {
        const char* id;
        juce::MemoryBlock body;
        std::optional<uint32> claimed;
    };

    /** One entry of a list: an id, the size written after it and the bytes that follow. */
    struct Entry
    {
        const char* id;
        uint32 size;
        juce::MemoryBlock bytes;
    };

    /** Writes numbers in the container's byte order. */
    struct Writer
    {
        bool bigEndian = false;
        juce::MemoryOutputStream out;

        Writer& id (const char* fourCC)             { out.write (fourCC, 4); return *this; }
        Writer& u16 (int value)                     { bigEndian ? out.writeShortBigEndian ((short) value) : out.writeShort ((short) value); return *this; }
        Writer& u32 (uint32 value)                  { bigEndian ? out.writeIntBigEndian ((int) value) : out.writeInt ((int) value); return *this; }
        Writer& bytes (const juce::MemoryBlock& b)  { out.write (b.getData(), b.getSize()); return *this; }

        juce::MemoryBlock block() const { return out.getMemoryBlock(); }
    };

    inline juce::MemoryBlock text (const char* s)
    {
        return { s, std::strlen (s) };
    }

    /** An entry whose size is that of its bytes, with the pad byte an odd size asks for. */
    inline Entry textEntry (const char* id, const char* s)
    {
        auto bytes = text (s);
        const auto size = (uint32) bytes.getSize();

        if (size % 2 != 0)
            bytes.append ("", 1);

        return { id, size, bytes };
    }

    /** The frames of every file: a ramp, one sample per 16-bit step of 123. */
    inline int sampleValue (int frame)
    {
        return (frame * 123) % 30000 - 15000;
    }

    inline Chunk format (Container c, int channels = 1)
    {
        Writer w { c == Container::rifx };
        w.u16 (1).u16 (channels).u32 (44100).u32 (44100u * 2u * (uint32) channels).u16 (2 * channels).u16 (16);
        return { "fmt ", w.block(), {} };
    }

    inline Chunk data (Container c, int frames)
    {
        Writer w { c == Container::rifx };

        for (int i = 0; i < frames; ++i)
            w.u16 (sampleValue (i));

        return { "data", w.block(), {} };
    }

    /** A LIST chunk of the type ("INFO", "adtl") and entries, or its entries alone as an INFO
        chunk when the type is empty. */
    inline Chunk list (Container c, const char* type, const std::vector<Entry>& entries, std::optional<uint32> claimed = {})
    {
        Writer w { c == Container::rifx };

        if (type != nullptr)
            w.id (type);

        for (const auto& e : entries)
            w.id (e.id).u32 (e.size).bytes (e.bytes);

        return { type != nullptr ? "LIST" : "INFO", w.block(), claimed };
    }

    /** The file: the container's header (and for RF64 a ds64 chunk whose table's length is
        `tableLength`), then the chunks, each padded to an even length. */
    inline juce::MemoryBlock wav (Container c, const std::vector<Chunk>& chunks, uint32 tableLength = 0)
    {
        Writer body { c == Container::rifx };
        body.id ("WAVE");

        juce::int64 audioBytes = 0;

        for (const auto& chunk : chunks)
            if (juce::String (chunk.id) == "data")
                audioBytes += (juce::int64) chunk.body.getSize();

        if (c == Container::rf64)
        {
            body.id ("ds64").u32 (28);
            body.out.writeInt64 (0); // the file's size less eight, filled in below
            body.out.writeInt64 (audioBytes);
            body.out.writeInt64 (audioBytes / 2);
            body.u32 (tableLength);
        }

        for (const auto& chunk : chunks)
        {
            const auto isAudio = juce::String (chunk.id) == "data";
            const auto size = c == Container::rf64 && isAudio ? 0xffffffffu : (uint32) chunk.body.getSize();
            body.id (chunk.id).u32 (chunk.claimed.value_or (size)).bytes (chunk.body);

            if (chunk.body.getSize() % 2 != 0)
                body.out.writeByte (0);
        }

        auto block = body.block();

        if (c == Container::rf64)
        {
            const auto riffBytes = juce::ByteOrder::swapIfBigEndian ((juce::uint64) block.getSize() + 4);
            block.copyFrom (&riffBytes, 12, sizeof (riffBytes));
        }

        Writer file { c == Container::rifx };
        file.id (c == Container::riff ? "RIFF" : c == Container::rifx ? "RIFX" : "RF64");
        file.u32 (c == Container::rf64 ? 0xffffffffu : (uint32) block.getSize());
        file.bytes (block);
        return file.block();
    }

    /** A file by name. */
    struct Named
    {
        const char* fileName;
        juce::MemoryBlock bytes;
    };

    /** The 66-byte file of the report: 16-bit mono at 22050 Hz, one frame, and a LIST INFO chunk
        whose only entry "ZZZZ" claims 0xfffffff8 bytes. */
    inline juce::MemoryBlock reproducer()
    {
        juce::MemoryBlock bytes;
        bytes.loadFromHexString ("52494646 3a000000 57415645 666d7420 10000000 01000100 22560000 44ac0000 02001000"
                                 "4c495354 0c000000 494e464f 5a5a5a5a f8ffffff 64617461 02000000 0000");
        return bytes;
    }

    /** A RIFX file whose audio is followed by a chunk with an id of control bytes. libsndfile
        steps on five bytes and finds a JUNK chunk, which it skips, then a LIST chunk it reads
        for ever. A big-endian size whose last three bytes are "JUN" is below 5 MB: zeros after
        the list make the file longer, so that libsndfile takes it. */
    inline juce::MemoryBlock listAfterDamagedId()
    {
        constexpr auto c = Container::rifx;
        auto bytes = wav (c, { format (c), data (c, 7) });  // 58 bytes: the damaged id is read at 58

        Writer tail { true };
        tail.out.write ("\x01\x02\x03\x04\x00", 5);     // the id, and the first byte of its size
        tail.id ("JUNK").u32 (6).out.write ("junk..", 6);
        {
            const auto listChunk = list (c, "INFO", { Entry { "ZZZZ", 0xfffffff8u, {} } });
            tail.id ("LIST").u32 ((uint32) listChunk.body.getSize()).bytes (listChunk.body);
        }
        tail.out.writeRepeatedByte (0, 5 * 1024 * 1024);

        bytes.append (tail.block().getData(), tail.block().getSize());
        const auto riffSize = juce::ByteOrder::swapIfLittleEndian ((uint32) bytes.getSize() - 8);
        bytes.copyFrom (&riffSize, 4, 4);
        return bytes;
    }

    /** A cue chunk that claims four bytes but counts two points: libsndfile reads the points,
        jumps back, and reads on with its stream 48 bytes ahead of its parser. It takes the audio
        to start there and seeks past it from there, then reads the next chunk from what its
        buffer holds: the start of the audio, where a LIST chunk waits. */
    inline juce::MemoryBlock listInAudioAfterShortCue()
    {
        constexpr auto c = Container::riff;
        Writer cue;
        cue.u32 (2);

        Writer audio;
        const auto listChunk = list (c, "INFO", { Entry { "ZZZZ", 0xfffffff8u, {} } });
        audio.id ("LIST").u32 ((uint32) listChunk.body.getSize()).bytes (listChunk.body);
        audio.out.writeRepeatedByte (0, 100);

        return wav (c, { format (c), Chunk { "cue ", cue.block(), {} }, Chunk { "data", audio.block(), 40 },
                         Chunk { "JUNK", juce::MemoryBlock (1000, true), {} } });
    }

    /** A file the door must read, with the frames it holds. */
    struct Readable
    {
        const char* fileName;
        juce::MemoryBlock bytes;
        int frames;
    };

    /** Bytes of 16-bit mono audio at 22050 Hz: a RIFF header of the file's size, a format chunk,
        then the rest. */
    inline juce::MemoryBlock riffOf (const juce::MemoryBlock& afterFormat)
    {
        Writer w;
        w.id ("fmt ").u32 (16).u16 (1).u16 (1).u32 (22050).u32 (44100).u16 (2).u16 (16).bytes (afterFormat);
        const auto body = w.block();

        Writer file;
        file.id ("RIFF").u32 ((uint32) body.getSize() + 4).id ("WAVE").bytes (body);
        return file.block();
    }

    /** An "acid" chunk of size 0, whose reader reads 24 bytes and jumps back over them: they stay
        in libsndfile's header buffer. They hold a data chunk's header, which it takes from there
        while it seeks past the audio in the stream (so that the audio counts from 16 bytes on),
        then a LIST chunk holding "ZZZZ", whose size it reads from the stream after the audio:
        0xfffffff8. The audio is `audioBytes` bytes of 0x11. With eight, this is the 84-byte file
        of the report. */
    inline juce::MemoryBlock listReadAheadOfTheAudio (int audioBytes)
    {
        Writer w;
        w.id ("acid").u32 (0).id ("data").u32 ((uint32) audioBytes).id ("LIST").u32 (12).id ("INFO").id ("ZZZZ");
        w.out.writeRepeatedByte (0x11, (size_t) audioBytes);
        w.u32 (0xfffffff8u).u32 (0);
        return riffOf (w.block());
    }

    /** A WAV file whose LIST INFO chunk, after 8 frames of audio, fills libsndfile's header
        buffer with text entries until an entry's text starts at `textStart` bytes of the buffer
        (which holds what libsndfile read, the audio left out) and is `textSize` bytes long. The
        buffer first grows to twice the first text's 2000 bytes, then doubles until the next
        size would pass 100 KiB: it stops at 64000 bytes. A text that would cross that is not
        read, and libsndfile takes its first bytes for an entry, "ZZZZ" claiming `claimed` bytes. */
    inline juce::MemoryBlock textAcrossTheHeaderLimit (int textStart = 64000 - 1000, int textSize = 2000,
                                                       uint32 claimed = 0xfffffff8u)
    {
        constexpr int audioBytes = 16, fillerText = 2000;
        constexpr int listEntriesStart = 12 + 24 + 8 + 8 + 4; // RIFF, fmt, data header, LIST header, INFO
        std::vector<Entry> entries;
        auto filler = textStart - 8 - listEntriesStart;  // the filler entries, headers included
        jassert (filler >= 8 && filler % 2 == 0 && textSize % 2 == 0 && textSize >= 8);

        while (filler > 0)
        {
            auto size = filler - 8 >= fillerText + 8 + 8 ? fillerText : filler - 8;
            entries.push_back ({ "ISFT", (uint32) size, juce::MemoryBlock ((size_t) size, false) });
            entries.back().bytes.fillWith ('t');
            filler -= 8 + size;
        }

        Writer text;
        text.id ("ZZZZ").u32 (claimed);
        text.out.writeRepeatedByte (0, (size_t) textSize - 8);
        entries.push_back ({ "ICMT", (uint32) textSize, text.block() });

        Writer audio;
        audio.out.writeRepeatedByte (0x22, audioBytes);
        return wav (Container::riff, { format (Container::riff), Chunk { "data", audio.block(), {} },
                                       list (Container::riff, "INFO", entries) });
    }

    /** An RF64 file whose ds64 chunk gives its table's length as `tableLength`: libsndfile's
        jump back over 2 GiB or more goes nowhere and it reads on from the table. The audio,
        `audioBytes` bytes, is followed by a LIST chunk whose entry claims 0xfffffff8 bytes. */
    inline juce::MemoryBlock rf64WithLongTable (uint32 tableLength, int audioBytes)
    {
        constexpr auto c = Container::rf64;
        juce::MemoryBlock audio ((size_t) audioBytes);

        // An empty block has no data for JUCE's fillWith to hand memset.
        if (audioBytes > 0)
            audio.fillWith (0x33);

        return wav (c, { format (c), Chunk { "data", audio, {} }, list (c, "INFO", { Entry { "ZZZZ", 0xfffffff8u, {} } }) },
                    tableLength);
    }

    /** A 112-byte RF64 file whose ds64 chunk gives the audio a length of `dataBytes`, then a mono
        22050 Hz format, a data chunk whose 32-bit size defers to ds64, a stereo 44100 Hz format
        and eight bytes. A data length that is negative, or larger than the file, sends libsndfile's
        step over the audio before the file's start or past its end. */
    inline juce::MemoryBlock rf64WithImpossibleDataLength (juce::int64 dataBytes)
    {
        juce::MemoryOutputStream out;
        const auto format = [&out] (int channels, int rate)
        {
            out.write ("fmt ", 4);
            out.writeInt (16);
            out.writeShort (1);
            out.writeShort ((short) channels);
            out.writeInt (rate);
            out.writeInt (rate * channels * 2);
            out.writeShort ((short) (channels * 2));
            out.writeShort (16);
        };

        out.write ("RF64", 4);
        out.writeInt (-1);
        out.write ("WAVE", 4);
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (104);       // the RIFF size
        out.writeInt64 (dataBytes); // the data size
        out.writeInt64 (0);         // the frame count
        out.writeInt (0);           // the table's length
        format (1, 22050);
        out.write ("data", 4);
        out.writeInt (-1);
        format (2, 44100);
        out.writeInt64 (0x0123456789abcdefLL);
        return out.getMemoryBlock();
    }

    /** Files on which Debian's libsndfile 1.2.0 never returns (or, for the two with 0xfffffff0
        and 0xfffffffc, files whose LIST entries skip backwards where it happens to find its way
        out), with the frames the plug-in's own libsndfile reads in each: its list parse ends
        where a size would lead it back. */
    inline std::vector<Readable> looping()
    {
        constexpr auto riff = Container::riff;
        const auto bad = [] (uint32 size, const char* id = "ZZZZ") { return Entry { id, size, {} }; };
        const auto sound = [] { return std::vector<Entry> { textEntry ("ISFT", "Lavf59.27.100"), textEntry ("INAM", "kick"),
                                                             textEntry ("ICMT", "take 3") }; };
        const auto withSound = [&] (Entry last) { auto entries = sound(); entries.push_back (last); return entries; };

        return {
            { "the report's 66 bytes.wav",                      reproducer(), 1 },
            { "an unknown entry of 0xfffffff7 bytes.wav",        wav (riff, { format (riff), list (riff, "INFO", { bad (0xfffffff7, "abcd") }), data (riff, 8) }), 8 },
            { "an unknown entry of 0xfffffff8 bytes.wav",        wav (riff, { format (riff), list (riff, "INFO", { bad (0xfffffff8, "\x01\x02\x03\x04") }), data (riff, 8) }), 8 },
            { "the list before the format.wav",                  wav (riff, { list (riff, "INFO", { bad (0xfffffff8) }), format (riff), data (riff, 8) }), 8 },
            { "the list after the audio.wav",                    wav (riff, { format (riff), data (riff, 8), list (riff, "INFO", { bad (0xfffffff8) }) }), 8 },
            { "the entry in an adtl list.wav",                   wav (riff, { format (riff), data (riff, 8), list (riff, "adtl", { bad (0xfffffff8) }) }), 8 },
            { "a second list after a sound one.wav",             wav (riff, { format (riff), list (riff, "INFO", sound()), data (riff, 8),
                                                                              list (riff, "INFO", { bad (0xfffffff8) }) }), 8 },
            { "a list claiming more than the file holds.wav",    wav (riff, { format (riff), data (riff, 8), list (riff, "INFO", { bad (0xfffffff8) }, 4000) }), 8 },
            { "an INFO chunk without a list.wav",                wav (riff, { format (riff), list (riff, nullptr, withSound (bad (0xfffffff8))), data (riff, 8) }), 8 },
            { "big-endian RIFX.wav",                             wav (Container::rifx, { format (Container::rifx), list (Container::rifx, "INFO", { bad (0xfffffff8) }),
                                                                                         data (Container::rifx, 8) }), 8 },
            { "RF64 with a ds64 chunk.wav",                      wav (Container::rf64, { format (Container::rf64), list (Container::rf64, "INFO", { bad (0xfffffff8) }),
                                                                                         data (Container::rf64, 8) }), 8 },
            { "the list after a damaged chunk id.wav",           listAfterDamagedId(), 7 },
            { "a list in the audio after a short cue chunk.wav", listInAudioAfterShortCue(), 20 },
            { "0xfffffff0 after three sound entries.wav",        wav (riff, { format (riff), list (riff, "INFO", withSound (bad (0xfffffff0))), data (riff, 8) }), 8 },
            { "an unknown entry of 0xfffffffc bytes.wav",        wav (riff, { format (riff), list (riff, "INFO", { bad (0xfffffffc) }), data (riff, 8) }), 8 },
            { "the report's 84 bytes, a list read ahead.wav",    listReadAheadOfTheAudio (8), 4 },
            { "a list read ahead, past 100 KiB of audio.wav",    listReadAheadOfTheAudio (200000), 100000 },
            { "a text across the header buffer's limit.wav",     textAcrossTheHeaderLimit(), 8 },
            { "RF64 with a 2 GiB table, a list past 100 KiB.wav", rf64WithLongTable (0x80000000u, 200000), 100000 },
        };
    }

    /** Intact files with lists as writers leave them, and list entries whose sizes lie near the
        looping ones but which libsndfile steps over at once: all read their frames. */
    inline std::vector<Readable> readable()
    {
        constexpr auto riff = Container::riff;
        constexpr int frames = 300;
        const auto entry = [] (uint32 size) { return Entry { "ZZZZ", size, {} }; };
        const auto sound = [] { return std::vector<Entry> { textEntry ("ISFT", "Lavf59.27.100"), textEntry ("INAM", "kick"),
                                                             textEntry ("ICMT", "take 3") }; };
        const auto withSound = [&] (Entry last) { auto entries = sound(); entries.push_back (last); return entries; };

        // Labels and notes for two cue points, after the audio, as editors write them.
        juce::MemoryBlock label1, label2, note;
        {
            Writer w; w.u32 (1).bytes (text ("attack")).out.writeShort (0); label1 = w.block();
            Writer v; v.u32 (2).bytes (text ("tail")).out.writeShort (0);   label2 = v.block();
            Writer n; n.u32 (1).bytes (text ("hard")).out.writeShort (0);   note = n.block();
        }

        std::vector<Readable> files {
            { "ffmpeg LIST INFO.wav",                 wav (riff, { format (riff), list (riff, "INFO", { textEntry ("ISFT", "Lavf59.27.100") }), data (riff, frames) }), frames },
            { "sox LIST INFO with a comment.wav",     wav (riff, { format (riff), list (riff, "INFO", { textEntry ("ICMT", "Processed by SoX") }), data (riff, frames) }), frames },
            { "an unknown entry of sane size.wav",    wav (riff, { format (riff), list (riff, "INFO", { textEntry ("ISFT", "Lavf59.27.100"),
                                                                                                        Entry { "IXYZ", 6, text ("abcdef") } }), data (riff, frames) }), frames },
            { "adtl labels and notes after the audio.wav",
                                                      wav (riff, { format (riff), data (riff, frames),
                                                                   list (riff, "adtl", { Entry { "labl", (uint32) label1.getSize(), label1 },
                                                                                         Entry { "labl", (uint32) label2.getSize(), label2 },
                                                                                         Entry { "note", (uint32) note.getSize(), note } }) }), frames },
            { "a list of zeros.wav",                  wav (riff, { format (riff), Chunk { "LIST", juce::MemoryBlock (64, true), {} }, data (riff, frames) }), frames },
            { "RIFX with a list.wav",                 wav (Container::rifx, { format (Container::rifx), list (Container::rifx, "INFO", sound()), data (Container::rifx, frames) }), frames },
            { "RF64 with a list.wav",                 wav (Container::rf64, { format (Container::rf64), list (Container::rf64, "INFO", sound()), data (Container::rf64, frames) }), frames },
            { "an odd-sized text entry.wav",          wav (riff, { format (riff), list (riff, "INFO", { textEntry ("INAM", "odd") }), data (riff, frames) }), frames },
        };

        for (const auto size : { 0x80000000u, 0xc0000000u, 0xffffff00u, 0xfffffff0u })
        {
            static const char* const alone[] { "0x80000000 alone.wav", "0xc0000000 alone.wav", "0xffffff00 alone.wav", "0xfffffff0 alone.wav" };
            static const char* const after[] { "0x80000000 after three sound entries.wav", "0xc0000000 after three sound entries.wav",
                                               "0xffffff00 after three sound entries.wav", nullptr };
            const auto index = size == 0x80000000u ? 0 : size == 0xc0000000u ? 1 : size == 0xffffff00u ? 2 : 3;

            files.push_back ({ alone[index], wav (riff, { format (riff), list (riff, "INFO", { entry (size) }), data (riff, frames) }), frames });

            if (after[index] != nullptr)
                files.push_back ({ after[index], wav (riff, { format (riff), list (riff, "INFO", withSound (entry (size))), data (riff, frames) }), frames });
        }

        return files;
    }

    /** The sample rate of the file's first format chunk, read in its container's byte order; 0
        when there is none. */
    inline double formatRate (const juce::MemoryBlock& bytes)
    {
        const auto* b = static_cast<const char*> (bytes.getData());
        const auto bigEndian = bytes.getSize() >= 4 && std::memcmp (b, "RIFX", 4) == 0;

        for (size_t i = 12; i + 16 <= bytes.getSize(); ++i)
            if (std::memcmp (b + i, "fmt ", 4) == 0)
                return (double) (bigEndian ? juce::ByteOrder::bigEndianInt (b + i + 12)
                                           : juce::ByteOrder::littleEndianInt (b + i + 12));

        return 0.0;
    }

    /** A file written into a folder, with the frames it holds and the rate it gives. */
    struct Written
    {
        juce::File file;
        int frames;
        double rate;
    };

    /** Writes each file into the folder under its own name. */
    inline std::vector<Written> writeAll (const juce::File& folder, const std::vector<Readable>& files)
    {
        std::vector<Written> written;

        for (const auto& f : files)
        {
            written.push_back ({ folder.getChildFile (f.fileName), f.frames, formatRate (f.bytes) });
            written.back().file.replaceWithData (f.bytes.getData(), f.bytes.getSize());
        }

        return written;
    }
}
