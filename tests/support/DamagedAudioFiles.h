/*
 * Builds audio files in memory whose headers may claim other than their bytes hold, so tests can
 * see how readers take them. Aiff and Wav describe a file by its fields, and their bytes() lays
 * out the chunks around the audio; files found by fuzzing are kept as Base64 text and decoded on
 * demand. Both kinds meet in all(), a list of named byte blocks that writeAll() puts on disk.
 * Apart from these stands finishWithin(), which runs a callable on its own thread under a time
 * limit. The functions share no state: each call builds its result afresh.
 */
#pragma once

#include "support/RecordedAudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

/** Small WAV and AIFF files written byte by byte, with headers that declare what their readers
    cannot be trusted with, and a way to call a reader that might never return. */
namespace DamagedAudioFiles
{
    /** Bytes that change from one to the next, standing in for audio. */
    inline juce::MemoryBlock pattern (size_t numBytes)
    {
        // The block's contents are undefined at this point, so the loop below has to fill it to
        // the end. A size of 0 gives an empty block and the loop doesn't run.
        juce::MemoryBlock bytes (numBytes);

        // Each byte is the low eight bits of i * 37 + 11: 11, 48, 85, 122, 159 and so on. As 37 is
        // odd, all 256 byte values appear once before the sequence repeats at i = 256. The same
        // size gives the same bytes on each call, so a failing test can be run again on identical
        // input.
        for (size_t i = 0; i < numBytes; ++i)
            bytes[i] = (char) (i * 37 + 11);

        return bytes;
    }

    /** An AIFF file (AIFC when a compression type is given) at 44100 Hz: a common chunk, then a
        sound data chunk unless there is none. */
    struct Aiff
    {
        // These go into the common chunk as they stand and are not checked against the size of the
        // audio, which is what lets a test declare a frame larger than the whole file. The order
        // of the fields matters too: all() fills this struct by position, so a field added or
        // moved among the first six changes what those lines mean.
        int channels = 1, frames = 0, bits = 16;
        // Must point to at least four characters when set, because exactly four are written and
        // the terminator isn't looked for. The pointer isn't owned, so a string literal is the
        // natural choice. Null makes a plain AIFF file.
        const char* compression = nullptr;
        // When false, audio and offset are ignored and the frame count is still declared, giving a
        // file that promises frames and has nowhere to read them from.
        bool hasData = true;
        // Raw bytes, written unchanged. No byte order is applied, so a test that cares about
        // sample values must supply them big-endian.
        juce::MemoryBlock audio;
        int offset = 0;                     ///< bytes between the data chunk's header and its audio
        juce::MemoryBlock categories;       ///< the tags of a "cate" chunk after the audio; none when empty

        // The chunks are gathered in one stream first and the FORM header is put in front
        // afterwards, as it holds their total size. For a plain AIFF without a data chunk the body
        // is 4 (form type) + 8 (chunk header) + 18 (common chunk) = 30 bytes, and the file is 38.
        // Adding 64 bytes of audio at offset 0 adds 16 + 64, for a file of 118 bytes.
        juce::MemoryBlock bytes() const
        {
            juce::MemoryOutputStream body;
            // The form type has to match the common chunk written below: AIFC has the compression
            // fields at its end, AIFF doesn't. Both places test the same pointer, so they can't
            // disagree.
            body.write (compression != nullptr ? "AIFC" : "AIFF", 4);

            body.write ("COMM", 4);
            // The size leaves out the chunk's own 8-byte header. It is 2 (channels) + 4 (frames) +
            // 2 (bits) + 10 (rate) = 18, and AIFC adds 4 for the compression type and 2 for its
            // name, making 24. A field added to this chunk must be added here too, or a reader
            // will look for the next chunk in the wrong place.
            body.writeIntBigEndian (compression != nullptr ? 24 : 18);
            body.writeShortBigEndian ((short) channels);
            body.writeIntBigEndian (frames);
            // The cast keeps the low 16 bits, so a depth above 32767 still reaches the file as
            // meant: 62272 is 0xF340 and is written as the bytes F3 40. A reader taking the field
            // as signed sees -3264, one taking it as unsigned sees 62272.
            body.writeShortBigEndian ((short) bits);
            // AIFF stores its rate as an 80-bit extended float. The exponent 0x400e is 16398, less
            // the bias of 16383 that is 15, and the mantissa starts with 0xac44, which is 44100
            // with its top bit set. With an exponent of 15 those top 16 bits are the whole number
            // itself, so the remaining bytes are zero.
            const juce::uint8 rate44100[10] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
            body.write (rate44100, sizeof (rate44100));

            if (compression != nullptr)
            {
                body.write (compression, 4);
                // One zero byte is the length of the name and the other is the padding, which
                // makes the two bytes counted in the 24 above. Byte order makes no difference to a
                // zero.
                body.writeShort (0); // an empty name, padded to an even length
            }

            if (hasData)
            {
                // Kept as a signed 64-bit number so that the sum with the two ints below is done
                // in 64 bits and only then cut to the 32 bits of the field.
                const auto claimed = (juce::int64) audio.getSize();
                body.write ("SSND", 4);
                // The 8 stands for the two 4-byte fields that follow, offset and block size, which
                // belong to the chunk's contents. With 64 bytes of audio the size is 72 at offset
                // 0 and 76 at offset 4. The padding byte, if there is one, isn't counted.
                body.writeIntBigEndian ((int) (juce::uint32) (8 + offset + claimed));
                body.writeIntBigEndian (offset);
                // The block size: 0 says that the audio isn't aligned to blocks.
                body.writeIntBigEndian (0);
                // The offset is counted from the end of the two fields above, so just as many
                // zeros are needed for the audio to start where the header says. The offset must
                // not be negative: the cast would turn it into an enormous count.
                body.writeRepeatedByte (0, (size_t) offset);
                body.write (audio.getData(), audio.getSize());

                // Chunks start at even positions, so one of odd length gets a byte that its size
                // leaves out. The 8 bytes of fields are even and can't change the parity, so the
                // offset and the audio decide it: offset 1 with 64 bytes is padded, offset 1 with
                // 63 bytes isn't.
                if (((size_t) offset + audio.getSize()) % 2 != 0)
                    body.writeByte (0);
            }

            // Coming after the sound data, this chunk is found only by a reader that steps over
            // the audio and its padding correctly.
            if (! categories.isEmpty())
            {
                body.write ("cate", 4);
                // The 4 counts the zero word written next, which is part of the chunk's contents.
                // With 5 bytes of tags the size is 9, followed by one byte of padding that isn't
                // counted.
                body.writeIntBigEndian ((int) (4 + categories.getSize()));
                body.writeIntBigEndian (0);
                body.write (categories.getData(), categories.getSize());

                // The zero word in front is 4 bytes long, so the parity of the tags alone tells
                // whether the chunk is odd.
                if (categories.getSize() % 2 != 0)
                    body.writeByte (0);
            }

            juce::MemoryOutputStream out;
            out.write ("FORM", 4);
            // The size covers everything after this field, beginning with the form type at the
            // start of the body, so it is 8 less than the length of the file. The padding of the
            // chunks inside is counted here, though their own sizes leave it out.
            out.writeIntBigEndian ((int) body.getDataSize());
            out << body.getMemoryBlock();
            return out.getMemoryBlock();
        }
    };

    /** A WAV file at 44100 Hz (RF64 when asked): a format chunk, then a data chunk unless there
        is none. */
    struct Wav
    {
        int format = 1; ///< 1 integer PCM, 3 floating point
        // Written as given, like the fields of Aiff. Neither is checked against the audio, so a
        // frame may be larger than all the bytes that follow.
        int channels = 1, bits = 16;
        int blockAlign = 0; ///< bytes per frame; 0 for channels * bits / 8
        // When false, the file ends after its format chunk. An RF64 file then still gives the size
        // of the audio in its ds64 chunk, as that is filled in from the audio field alone.
        bool hasData = true;
        // Raw bytes, written unchanged, so they must be little-endian if their sample values
        // matter.
        juce::MemoryBlock audio;
        // Set to false to make a file whose odd-length audio is its very last byte. It has no
        // effect on audio of even length, and the data chunk's size is the same in both cases.
        bool padOddData = true;
        // Moves the true sizes into a 64-bit ds64 chunk and leaves all ones in the 32-bit fields
        // for the file and its audio.
        bool rf64 = false;

        // Builds the body from "WAVE" onwards, then puts the 8-byte header in front, because the
        // header and the ds64 chunk both need the finished size. Without ds64, a 64-byte audio
        // block gives 4 + 24 + 8 + 64 = 100 bytes of body and a file of 108.
        juce::MemoryBlock bytes() const
        {
            // An explicit value wins even where it contradicts channels and bits, so a test can
            // declare a mismatch. The derived value is a whole-number division: 16-bit mono gives
            // 2, and 4-bit mono gives 0.
            const auto align = blockAlign > 0 ? blockAlign : channels * bits / 8;
            const auto claimed = (juce::int64) audio.getSize();

            juce::MemoryOutputStream body;
            body.write ("WAVE", 4);

            // This has to be the first chunk after "WAVE". A reader needs the sizes in it before
            // it meets the fields that are all ones, and the code below that fills in the file's
            // size counts on its fixed position.
            if (rf64)
            {
                body.write ("ds64", 4);
                // The size of the fields that follow: three 64-bit numbers and one 32-bit number,
                // 24 + 4 = 28. The fields and this number have to change together.
                body.writeInt (28);
                body.writeInt64 (0); // the file's size, filled in below
                body.writeInt64 (claimed);
                // The number of frames: 64 bytes at 2 bytes each give 32. The lower limit of 1
                // keeps the division valid when align is 0, as for 4-bit mono, where the count
                // becomes the number of bytes.
                body.writeInt64 (claimed / juce::jmax (1, align));
                // The length of the table of further chunk sizes. It is 0, so no entries follow
                // and the format chunk comes next.
                body.writeInt (0);
            }

            // This chunk must take 24 bytes with its header: all() cuts a plain WAV file at byte
            // 36, which is 12 bytes of file header and these 24, and expects the data chunk to
            // begin there.
            RecordedAudioFiles::writeFormatChunk (body, 16, format, channels, align, bits);

            if (hasData)
            {
                body.write ("data", 4);
                // For RF64, -1 fills the field with 0xffffffff, the mark that sends a reader to
                // the ds64 chunk. Otherwise the low 32 bits of the true size are written, without
                // the padding byte.
                body.writeInt (rf64 ? -1 : (int) (juce::uint32) claimed);
                body.write (audio.getData(), audio.getSize());

                // The padding byte is counted in the file's size below, since that is taken from
                // the finished block, but not in the size of the data chunk.
                if (padOddData && audio.getSize() % 2 != 0)
                    body.writeByte (0);
            }

            // Taken only when the body is complete, because its length is one of the values to be
            // written. It is a copy, so the change below is made here and the stream isn't used
            // again.
            auto block = body.getMemoryBlock();

            if (rf64)
            {
                // The ds64 chunk's size of everything after the file's size field.
                const auto riffBytes = juce::ByteOrder::swapIfBigEndian ((juce::uint64) block.getSize());
                // Byte 12 is where the first ds64 field starts: 4 bytes for "WAVE", 4 for "ds64"
                // and 4 for the chunk's size. Putting anything before that chunk would move it,
                // and this copy would then overwrite something else. The value was brought into
                // little-endian order first, since copyFrom takes the bytes as they lie in memory.
                // With 64 bytes of audio it is 4 + 36 + 24 + 8 + 64 = 136.
                block.copyFrom (&riffBytes, 12, sizeof (riffBytes));
            }

            juce::MemoryOutputStream out;
            out.write (rf64 ? "RF64" : "RIFF", 4);
            // The size leaves out the tag and this field, 8 bytes in all. For RF64 it is all ones
            // again and the true value is the one copied into the ds64 chunk above.
            out.writeInt (rf64 ? -1 : (int) block.getSize());
            out << block;
            return out.getMemoryBlock();
        }
    };

    /** The bytes a fuzzer's finding was kept as. */
    inline juce::MemoryBlock fromBase64 (const char* text)
    {
        // Four characters become three bytes, less one for each "=" at the end: the 44 characters
        // of fuzzedMp3Wav() end in two of them, so they give 33 - 2 = 31 bytes. That sum is a
        // quick way to check that a pasted finding is complete, as each one's comment states its
        // size.
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, text);
        return out.getMemoryBlock();
    }

    /** A 280-byte AIFF file found by fuzzing the click file path: a common chunk declaring two
        channels of 65523 bits each and a sound data chunk header one byte out of place. Also a
        seed of the click file fuzz target. */
    inline juce::MemoryBlock fuzzedAiff()
    {
        // The compiler joins the quoted pieces into one string, so the places where the lines
        // break mean nothing and no separators may be added between them. The characters
        // themselves must stay as they are: one changed character changes the file, which may then
        // no longer lead a reader down the path it was kept for.
        return fromBase64 (
            "Rk9STQAA4S5BSUZGQ09NTQAAABIAAgAAJYD/80AOu4AAACQAAAAAU1NORAAA4QgAAAAAAAAAAMLL"
            "bhcKiwO1CQCuYv20CvrUEAczPgYKQgT0FgRO9gtt1gPm4fDc3SzlaVXZc2niWUzaOPPj3ZnU+ULe"
            "yZDNIVTW1JvN+J3Yaz3CtGXMrmbEZbnPMcO+oScAAAC6NZPFQJu/IGvLSEvDOdLQZzK07vVSSUZY"
            "wUgAAAAJzB0KFWNjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjuPlQpNDot6tvnon3sSp9"
            "oSwftHNCn3x2aXJvbm1lbnQpAAAAAAEFdm9yYmlzJkJDVgEACAAAgOzSTk9ORcBL2yJMGA==");
    }

    /** An 84-byte RF64 file found by fuzzing the click file path against a sanitized libsndfile:
        its ds64 chunk gives a file size near 2^63, and a LIST chunk ends the file before any
        audio chunk. */
    inline juce::MemoryBlock fuzzedRf64()
    {
        // The size comes from the 64-bit field of the ds64 chunk, so a reader that only checks the
        // 32-bit sizes for large values won't notice it. With no audio chunk to follow, the reader
        // also has to cope with running out of chunks.
        return fromBase64 ("UkY2NL////9XQVZFZHM2NBwA////////////f////////////////wAAiFj///92dnZ2dnZ2dgAAAAD//////wAAiFgBAAIAAAAQAExJU1QFAAAA");
    }

    /** A 31-byte WAV file found by fuzzing the kick import against a sanitized libsndfile: its
        format chunk claims 18 MB of MPEG layer 3, and the file ends inside it. */
    inline juce::MemoryBlock fuzzedMp3Wav()
    {
        // Since the file ends before its format chunk does, there is no data chunk either. A
        // reader has to compare the claimed size with the bytes that are left before it reserves
        // memory or reads on.
        return fromBase64 ("UklGRkgAAABXQVZFZm10IBAAIQFVAAheAQBErAD3/w==");
    }

    /** A 5928-byte FLAC file found by fuzzing the kick import against a sanitized libFLAC: the
        encoder's 24-bit stereo file at 96000 Hz with one byte of a frame changed, whose residuals
        add up beyond 32 bits where libFLAC restores the samples. */
    inline juce::MemoryBlock fuzzedFlac()
    {
        // Neither this file nor the three Ogg Vorbis files below are in the list from all(), so
        // writeAll() doesn't write them. A test that wants one has to call its function and store
        // or decode the bytes itself.
        return fromBase64 (
            "ZkxhQwAAACIQABAAAATxABEyF3ADcAAAFoCHqz8bPmKOL1BzDOpQqeETAwAAEgAAAAAAAAAAAAAAAAAAAAAQAAQAAH0gAAAAcmVm"
            "ZXJlbmNlIGxpYkZMQUMgMS40LjIgMjAyMjEwMjIEAAAACgAAAFRJVExFPUtpY2sOAAAAQVJUSVNUPVRvbHZhbmUKAAAAR0VOUkU9"
            "RHJ1bSMAAABDT01NRU5UPWEgc2hvcnQga2ljayBmb3IgdGhlIGZ1enplcoEAAEAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA//jLnAD2RPLYuvl397zB3XzF/tQFB/ssEIYhiDEYgy500Mo079DJ"
            "80dz73R3OfZkOMAAkAAsAAEAAMAAcAAEAAcAAUAAcAAcAAEAAMAAcAAUAAsAAUAAcAAcAAEAAEAAsAAQgyYAERB4Ah5Clb8AGNv4"
            "Axd8Et68AAMAAsAAcAAMAAcAAcAAsAAEAAsAAMAA8AAEAAsAAMAAMABMAAUAAsAAMAAcAArKtsN+kA3yZZRtAvT/AAC2BwAALRRw"
            "XcQQAAwAAwADwAAwAAwAA0gAA6KJzieH2CdyUonQ9AAA4AACmlaozqMAzkKKZ9cQAAKAABwAAWAABMdoiGreKApRMIca3JnxD3BW"
            "sFqwra8/J0QdwXHyQFwz5c/kKAAAwAAOAABwAAKAADwAAFc3kR8NHhHskZyAJaG9mfjhDu00AUQ4kHUamCaf8rNaVf3jV+GuX3LW"
            "/lJQAANCpoRHydhHoD0J80gAAMAADgAAkAAFgAAcAAC+XrJ2EhDr2F/JdyAAChoYjvmnfTpkdUZMjU4QYvTIwjsRiNWJ0uILLTCM"
            "suJktYmS1EwmiZFwuFUSi0UWLLCsWIMkiyKhRRRFioKiJYSyEwWSSKC0KIsSLBMUKFEGFCiSFhMFkhYkUSJIiiKJEVAskgLEFBES"
            "BQRIQkIUI0JmxqTMSsSM2bEjNkQkJTQmTEzQkJkzIiZGyImRsgkzUTm5oiJkzRtic1bJkyQ3aEkJqSJs1aEU1RuTmuCLIoooWRUJ"
            "ZCMFxEwQwIwmUKyEYotCZLIuKUIwjCDxYmIwuJhOFykuF0icJpUpheJqlJkuhBgQyDUrJlaxDC9YjROUmIy0nFy1qyZcmJxNVhEZ"
            "cq1UmUxMnFNb0zEf0d85kGXmWcQajJhchkaaOvhhGybUadNPTRyenkMnaMjk62Tg3oycnkMTuvJ5DCGX4hl13EaukYjVZGsRoLCG"
            "kyZMmrVMIZWTJk0uVrKaIxcmJkyqlqISt2+RyVHN5kVrqytOTxlaXJ2Un2lMVk8adNlNeThLEyxMTRZZaLSxMlURGLKWLSykqEYR"
            "haiYkxBysIwjC1QQxKUomE0JwssqRcJkspFhLEKIkSKEaRCVtmiIlNWZSEU1JMTmqIkJybNSRNmiIlJMyc0hArBaCyQoWQpCWFCk"
            "RYSigqCyRFhZFEkE0EwlhYsQUikSSKFhGEIYKKRQqCYoWgjCwtIoTETCoWLImEsgpKFi0LLC0VBNCsLRUKwpguFwWlIRgmSxUUiw"
            "ksoli4SYRgjFExJhahNBGShGFxKiiYpULSxVBExWLRZcCGKWE4IYLoTFlYqiWWLilEYKMKsEZQYlouFpUWJkrCZSxMJqFxUWisWo"
            "jF6nWvDXTJyNU11zEMp0jJ0nqa1smumsjXZGgo1MRrrTWmupl8mpq5GJ2rxBithBhGrqg67WRpGVoxc0QwjpIZEMq5eXrVy7EcRi"
            "9B5TLTKMIyaXZMmXZeIYRohhPE5a1WTS8piYYnCGKZTExBgnUWwhhGIyThOlJlrJlykYrVSwkYpiZMrVLJkxdSstViMI0rJiZMqs"
            "l5VYQRkq0RktWWXiaTEymEZaTE0RkRlZWWqlYjFhwjwRxclGFcpaTRMRkmIxa0tWSSLFIoiUSKCSKJFhYolCULIWSEwsJiKgsWJQ"
            "pEoJiRMFkixJIKJYRGCySJKFhMKgmJJJCYUkUSSKgTJFFEkUiiQSxSJJJIlIWJgQwWUUQjBMiUULIsUkSwqKCMKhLCKKKKKFlCok"
            "kkWLIpIqCZFJIRhKSSLEtCiYLDhSiIwJlEqCyxYTItBGJKQuEsixMLKEyJMKSkJhCZFKJRRZFklFilCxGBGhSUhMkTCywmSSwmhR"
            "MIopQjAjFRExSSUiklIRgjCykWhaSSWJZRKhYg8JaFpJREYWRMWLEwmSJiiyUUlCYsIwmEyLLEsgqLFi4LUUSYRi1CMWRismJqQw"
            "T1Vy9ZGTJygsmRlryzC2q4jVamkycuqYnEGCOSOEMXxGgycRlekYnLq1TLqsjLXkycrk1IyqaTEE4mphBivJk1ayNKMI0nEyMtcR"
            "qkyaRicTiMQTRGiGEaiGJkYRxeq5Jy1cRlcTxGUwgxXLWsOEGE1yui2VqYQxGL1ZMQykyaXJiMtcsnE1BtJl2J2EGFDCaTWTEaXL"
            "i9ZelGE1ysmTS0EwoYTSMiNLxMjEyalrWsml4nRGEMXURlTFMmEpiay6lkZVVEZTCGKaUxMmqXE1k0tMXkYQTS0hgjUuiaqqIyqq"
            "XKrSjBDKyYjS1kYRkHxNaTSYmVTC7FySikWRMkTEqC0LJIsUUSUJpG24ikqZnGcRWiaNE4jmubkm22SJom0akU1yaJGDQpFJCYVE"
            "WgmJYTEoWSSLIoTFIVEkkikiwsoQWCGAgwSoiioEMFkolEi0EyKgmJUFlEokoklBGFJBLFhMIwWkJhMUJghgsTEiYWSSWC4oSyUE"
            "0KLFQsUhJzXQim7Vpk4jkpOmSkUkyVEqJWkaolTJySNybkuYNhZRKQtFIpCYqEsIwpEwomFklCYi4LKSJUEyQUhOCTEWUUUUUixS"
            "SSgjETEoTFIpFioWSJihaCUWE0EYJiYJooXBcFpQsWLQtFFJFQsWShGBGJMFhJhSUJiSkiWSRZKJSKKSRME0RMSkWEyRaCMSiDIs"
            "JixZQrEliiyLFlElhcEyLFRQmLLJZUVhMKlRNJMJqsmSZaYmsTVk5a0y0yMI1q1plaMVnd8EG4qXfE360ZtzGg1DrDi174FrjfxR"
            "wQ0+msCeQEDdWfxSykDSQMelGBV8D+M0VMGqlC9xIuuTUlnNtiuOwk3MYiXedR+X375QrRoZBu7tDDCiS++ESrULNeSVayak7dOr"
            "XDjoloOdwRnwDgvppeDXdSUWufdFE/CPbwckljKKf0wIhA4jphxSMQh7BptX6yK/cYBdpCKtAEc8hlCvJVd3EgljxmalE8PPrYNh"
            "OhbyiUVKIaC2hF1C+cwLxG44G7EezxMfNMP48wwqzRAem29ocUXsLTtYK0UiZjIgJgmSQ6hSbkQwlPmnWtk2tXTr8dnuHrtCjjks"
            "owWIlvOb7tVgILX+p2MKgS+OEazB6eWDDbrTJ63Nl3FBu8U04QiCjTlCIKIUHqh+VTUWv9fVidCEduGJYe6CkV6PPCLLYfZMl/yc"
            "ezuf/fNGR/xIiJJsnarvo84yhvMM0Fodm+IrfrcWBPQiV5E3/Eusvfdlh1Cgjof+QqP/cTtycbwevvUmWDnU7mTv95HfFJLxs5rs"
            "58lzGLbd7PbrSlf4Xi8CZGxhPDL+9qDLbODZO5Fu04hIDm+cFKn6X8AI8Fh0QvaJB5Xgx661ck1DEUsOeMxKTWcPggiBnkS2gRve"
            "7ePm718oAXv4z7MNPShzYUfRckabLY5cbMa9Tq0eOI0hWk2f9tmqtFAh3DRaGcNWM223/QKyuhbrRFMK8pVibHnW3bz54WcQLqEB"
            "wVDDxAki/xPTlXiU7icSKXaDx2E0/fIU2Qf0HYhwomtUOL1m9TtCO5mLobo7aJWa8KyNJZFcoFRH1FCxdDzP3XwvVZl8T2ipgAAA"
            "AABAFKgAAAAABLfMAAHAoK5JeIAAqAAEgABoAAaAAGgABIAAaAAGgABoAASAAKgAAIAAaAAIgABIAAiAAGgABIAAiAAGgABoAAaA"
            "AGgACIAASAAKgAAoAAyAAGgABIAAqAAGgABIAAqAAEgACIAAiAAEgACoAASAAKgAAoAA6AACgACoAAKAAOgAAIAA6AACgACIAAiA"
            "AEgACoAAaAAIgABIAA6AACgACBCYxmQZDEQbDIZiEYjMZBEEQxEGxiEwhEIIhmIQzENhoNhMZiEIIjGQ2ExDYzEYhEMzGwjERjIx"
            "GQ2MhsZCYzIyMyMjYyIjY0EbMTMzMyEhMyMjIyIyIiNmzJkRoiIkbZEiJGrJokTBwRiSxKWJZLJZVK0stVlyTJqmtTicuqDJoyMj"
            "W8jvdmQyPT5xo0ej0NHNkGQZH/DIfBObjjjj3jsfBpm0NBkGjh8Pz22cccOxzZxoMKZx4yDm2cbe2cefnnM495ze37zQZD3YxBkM"
            "PG5uGj/h2cc/n8ZDs040ZDWZHbTRraaaC01/38y2X6/I0vky61aYtMIYsmS4uJiDJghhMmFykTC5FlFJKJRRKJQtFEiwmKiJIkiC"
            "iSFiyQRgTIUiIoSgsWJFBYoiIigTCLFBMEkQoKFCELYkRoSIjZs2ZMSs0JTc2zImJERGTNmREREbIjZkzYTImZMSkxIRMjZs0NsS"
            "MSm2JGaGhMiJDbI0ZoSGiEpgwkKCgoJIkSJIkSRJEiiFCgsEwWIohQkhIiQWQWQoJERIWFiwqCkRIiRIihLCyRFEiRKFJITIlEkU"
            "UILQuExMkolJQvFqRZSVCMJpSkpYjFLKotLDCGE5LiYrLlSYrSZLXEYRlZDCMrUxbE8jWsGm+6EFCL6hB7xCLTEiERCDI91CAhEd"
            "aa9d2mQyvIZdTU1NdTXUyGJ6NbI6DxDTrW5NDEdkcjXMnr0ZGu5Oka615HLDWuqpbEa0ZeRq8nJk1yamtMvSNIy01YVymXKZa1qY"
            "jE1WtVwmrLWWqyYmWWkyg2WiMWlqWWliMJwtRGE1RMpWSypYssWUsWFFYsomKlKWKkslKUpRMLJSksLRJgjFKLFBUksJhUVFhZJL"
            "CyKkVFKEwsJhSUklIsSixKCUoWSLEpIsUikopFiUUlCyLCooqFiVClFIKSWCMSUUoWRShLCwmCMSUSLFhYoWFkWKFISxKIMFoLJK"
            "JKJRKFiiUgmFklFEolFCYJkkskpCxYRSKFkosUUWKRLFiyWLFksWgmgmSkWLJaFQtBExJkpFlhNC0WLRSSLKRMIwuFoqQmJi0Wiy"
            "ygqQmWJllRZaKyXCZZWLSipJKKxMstKRcWEmVQmiZahGJlwjEy4rLUXFxMrLUkstRMmQdSVEy1RckmEaSlRMuUTSomktEZWTJlyg"
            "qUpSTF0lKlJZdF5TE0svE5KWXRcsRoJNSTCGEycUy0tRNLLlKi8piZGJrU0nEy8QTE5UyaRicXLVyuSMpky0ymkYmTVq4uWQWTLW"
            "RiZcqZTLWrVwjE1ZMtaTVlxa1WsJTRGWTE1YjE0tZMTLWIxa0uK4XJMTLSYmlhVWWkyrLSYmVZalqrEyxGKy0tSyYtS1BWpZaWia"
            "VYmUmLJhNEyqllZWEYsskxaViwqVi1KqWVSspZUmExMIwtLJaVKyVlKqCqWSYTJWLKliYkyJksWWSqiYqotKWSyomEVisWS0WUsl"
            "lKlUllSTC0qSYTFYqlLKQUwmLJWKqLKkmKWSxaJhaiypUsIwsqWKxZBlSyUkSYTImLKKRZLFlJFFQpJC0hUgjCYqFhEyJi0KwtEm"
            "LFliyxZSLJaFoomExaFpCYsTJZBTCZRZRaExUUioWhGCMiZRZYtFQmEYTFpEmUVBJMWhMlpCZSRZShaLLEyWiyokxaLLKSSRMIwi"
            "opRRMTFkxUiosTQmVC4kyTKJkmSYmJiYmJkGSUSMJlSEYRiy0TExMTKhGKkWkkopRMIyTKSgotJJKLRcLi0WklIrKSiYtKLJiZUi"
            "4TRaCoRhGUlJIjCMXCaLili4rFxWLiyZSkoRi0oKJiMIxMqSiqEYRiZVCZaUVlKUJomVKE0TKkGE0iMIxMRi4Ri1FqEYuLJlSUVi"
            "aLipKLhMtBhGJiaRNFpRcVE0IxcWTLLVpMTUmWky0mVhUwuhNJiZarLVaTEYRiZWTKy1ZakYRiYmWoNZMXCMWsrJkjFMTKyYmVpM"
            "TLJi4RimJiMJwRkHE1LhMtLWJlpcLiy1JliMVwuE0Ri1SMJlkHJiYmVZaWpMqssstSYuEysrLLUtJkmSZBxMrK0RitLLUtJiyYmL"
            "UmJi1VSYmLVJi1CFOP/4exwBBn/1Eh8anVmP4T7o+SPaj0M8aO8zso6jOejlM4qOAzdo2yNijWE06NETOgzBMmDHAxHMHzF+xecX"
            "TFvpaqWWFgZW2VZFRRTCUclCBPOTfkyxLcSikjhHmRlkURD0QoEFBAAW+sevPCnXDmhww3Ea6NJGaDIBhcveXGLPFdSphSMn4TSJ"
            "VEgiLBDEgQ++SNwGOCzBPgiw9o4ozguopgkh+zqGrMGVsmhC3jbtk1rURG0LzOqWtB6q2jvnkPSO4eX99+ag2jSluoOqqtCvix60"
            "a2y5O7q+GQPIurRUo90oqY9O6opU7qw1hq1tdOvxYfsiWarSFrW23cAuTXS7uF5a93ffkBbEFVCfQ50TFF7Rw0g1JVSn0udMvTeU"
            "79QJUT1JdTfVJ1W1W1V+1kFaJWz1xVddYvTe87Baw4sW7H6ygswrOW0HtKbUu1ttjrbG3St9LhW42uWLnm6auu7ty78vHsYefYev"
            "Ye/4fP4fgYfv4gAYgQYgf4gv4g/4hPYhfYhu4h+YiNwAAAAIDqYAAIAAIAAIAAIAAIAAIAAIAAIAAAf///4P///8H///+D////B/"
            "///g////wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g///"
            "/wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4"
            "P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4kPJGusojsQsfieYdQcEa+ZyYqXgWYVOUES8RyQ"
            "q/B5jp3BtfZ0xZeKzSdSwqwJ6jCF5fqe7833/xUHpXU6uVlrc3dkBkklHlsmOmynVr3z455/7F8L9R+Z/dQRoaUV6PVJyl/ThqCV"
            "J6pNWusdWwrpV9bC1jmy1Zz56f9ge4vgfyX6P9o/E/q/5n+6gOoMKFGhyokqLOjVo9KRak2pVqXemXpuLE69PxUMVHFSvU8VS9Vv"
            "VrVe1YrWa1qlbnXJ12NehX32B1hbYl2NVkRZTWYtnHY0BtILT21bteLZe20t0be+4NuKbke5kugLp666u17vS8QvLb0m9lvgb52+"
            "5v1bf+NANoFFBDoL9B6oStCxoZdDmogNEcom1FQotdGGoz9G6o6dHtpA9IhpHVJUpNtKGtSn6VzS0aXVTA6Y3TNKaZTZab5Tladb"
            "TxKe7T86gZUIqh1UUqjRUf6ktUramHU2qnjhKg2VHcqZ5VJyq9lXTKxWVoMraZXKyu/lfXLBOWHssZZZHgAAAAAAcGlgABAACAAE"
            "AAIAAQAAgABAACAAAP///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g"
            "////wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf/"
            "//4P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4P///8H///+D////B////g////wf///4P///"
            "8Op1");
    }

    /** A 3473-byte Ogg Vorbis file found by fuzzing the kick import against a sanitized
        libvorbis: chained streams whose second one's headers break off, on which libvorbisfile's
        search for the streams' bounds gives up without freeing the serial numbers it noted. */
    inline juce::MemoryBlock fuzzedOgg()
    {
        // What goes wrong here is memory that stays allocated, so an ordinary run may show
        // nothing: it takes a build that checks for leaks to tell whether a reader handles this
        // file well.
        return fromBase64 (
            "T2dnUwACAAAAAAAAAAABAAAAAAAAAKmHpnEBHgF2b3JiaXMAAAAAASJWAAAAAAAAwF0AAAAAAACqAU9nZ1MAAAAAAAAAAAAAAQAA"
            "AAEAAACYgXpCDkT///////////////+aA3ZvcmJpczQAAABYaXBoLk9yZyBsaWJWb3JiaXMgSSAyMDIwMDcwNCAoUmVkdWNpbmcg"
            "RW52aXJvbm1lbnQpAAAAAAEFdm9yYmlzIkJDVgEACAAAgCAKGcaA0JBVAAAQAABCiEbGUKeUBJeChRBHxFCHkPNQaukgeEphyZj0"
            "FGsQQgjfe8+99957IDRkFQAABABAGAUOYuAxCUIIoRjFCVGcKQhCCGE5CZZyHjoJQvcghBAu595y7r33HggNWQUAAAIAMAghhBBC"
            "CCGEEEIKKaUUUooppphiyjHHHHPMMcgggww66KSTTjKppJOOMsmoo9RaSi3FFFNsucVYa60159xrUMoYY4wxxhhjjDHGGGOMMcYI"
            "QkNWAQAgAACEQQYZZBBCCCGFFFKKKaYcc8wxx4DQkFUAACAAgAAAAABHkRTJkRzJkSRJsiRL0iTP8izP8ixPEzVRU0VVdVXbtX3b"
            "l33bd3XZt33ZdnVZl2VZd21bl3VX13Vd13Vd13Vd13Vd13Vd13UgNGQVACABAKAjOY4jOY4jOZIjKZIChIasAgBkAAAEAOAojuI4"
            "kiM5lmNJlqRJmuVZnuVpniZqogeEhqwCAAABAAQAAAAAAKAoiuIojiNJlqVpmuepniiKpqqqommqqqqapmmapmmapmmapmmapmma"
            "pmmapmmapmmapmmapmmapmmaQGjIKgBAAgBAx3Ecx1Ecx3EcyZEkCQgNWQUAyAAACADAUBRHkRzLsSTN0izP8jTRMz1XlE3d1FUb"
            "CA1ZBQAAAgAIAAAAAADA8RzP8RxP8iTP8hzP8SRP0jRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN04DQ"
            "kFUAAAIAACCIQoYxIDRkFQAABACAEKKRMdQpJcGlYCHEETHUIeQ8lFo6CJ5SWDImPcUahBDC995z7733HggNWQUAAAEAEEaBgxh4"
            "TIIQQihGcUIUZwqCEEJYToKlnIdOgtA9CCGEy7m3nHvvvQdCQ1YBAIAAAAxCCCGEEEIIIYSQQkophZRiiimmmHLMMccccwwyyCCD"
            "DjrppJNMKumko0wy6ii1llJLMcUUW24x1lprzTn3GpQyxhhjjDHGGGOMMcYYY4wxgtCQVQAACAAAYZBBBhmEEEJIIYWUYoopxxxz"
            "zDEgNGQVAAAIACAAAADAUSRFciRHciRJkizJkjTJszzLszzL00RN1FRRVV3Vdm3f9mXf9l1d9m1ftl1d1mVZ1l3b1mXd1XVd13Vd"
            "13Vd13Vd13Vd13UdCA1ZBQBIAADoSI7jSI7jSI7kSIqkAKEhqwAAGQAAAQA4iqM4juRIjuVYkiVpkmZ5lmd5mqeJmugBoSGrAABA"
            "AAABAAAAAAAoiqI4iuNIkmVpmuZ5qieKoqmqqmiaqqqqpmmapmmapmmapmmapmmapmmapmmapmmapmmapmmapmmaJhAasgoAkAAA"
            "0HEcx3EUx3EcR3IkSQJCQ1YBADIAAAIAMBTFUSTHcixJszTLszxN9EzPFWVTN3XVBkJDVgEAgAAAAgAAAAAAcDzHczzHkzzJszzH"
            "czzJkzRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zQgNGQlAAAEAIAgx7SDJAmEoILkGcQcxKQZhaCC"
            "5DoGJcXkIaegYuQ5yZhB5ILSRaYiCA1ZEQBEAQAAxiDGEHPIOSelkxQ556R0UhoIoaWOUmeptFpizCiV2lKtDYSOUkgto1RiLa12"
            "1EqtJbYCAAACHAAAAiyEQkNWBABRAACEMUgppBRijDnIHESMMegYZIYxBiFzTkHHHIVUKgcddVBSwxhzjkGooINUOkeVg1BSR50A"
            "AIAABwCAAAuh0JAVAUCcAIBBkjTN0jTPszTP8zxRVFVPFFXVEj3T9ExTVT3TVFVTNWVXVE1ZtjzRND3TVFXPNFVVNFXZNU3VdT1V"
            "tWXTVXVZdFXddm3Zt11ZFm5PVWVbVF1bN1VX1lVZtn1Xtm1fEkVVFVXVdT1VdV3VdXXbdF1d91RVdk3XlWXTdW3ZdWVbV2VZ+DVV"
            "lWXTdW3ZdF3ZdmVXt1VZ1m3RdX1dlWXhN2XZ92Vb131Zt5VhdF3bV2VZ901ZFn7ZloXd1XVfmERRVT1VlV1RVV3XdF1bV13XtjXV"
            "lF3TdW3ZVF1ZVmVZ911X1nVNVWXZlGXbNl1XllVZ9nVXlnVbdF1dN2VZ+FVX1nVXt41jtm1fGF1X901Z1n1VlnVf1nVhmHXb1zVV"
            "1X1Tdn3hdGVd2H3fGGZdF47PdX1flW3hWGXZ+HXhF5Zb14Xfc11fV23ZGFbZNobd941h9n3jWHXbGGZbN7q6Thh+YThu3ziqti10"
            "dVtYXt026sZPuI3fqKmqr5uua/ymLPu6rNvCcPu+cnyu6/uqLBu/KtvCb+u6cuy+T/lc1xdWWRaG1ZaFYdZ1YdmFYanaujK8um8c"
            "r60rw+0Ljd9XhqptG8ur28Iw+7bw28JvHLuxMwYAAAw4AAAEmFAGCg1ZEQDECQBYJMnzLMsSRcuyRFE0RVUVRVFVLU0zTU3zTFPT"
            "PNM0TVN1RdNUXUvTTFPzNNPUPM00TdV0VdM0ZVM0Tdc1VdN2RVWVZdWVZVl1XV0WTdOVRdV0ZdNUXVl1XVdWXVeWJU0zTc3zTFPz"
            "PNM0VdOVTVN1XcvzVFPzRNP1RFFVVVNVXVNVZVfzPFP1RE81PVFUVdM1ZdVUVVk2VdOWTVOVZdNVbdlVZVeWXdm2TVWVZVM1Xdl0"
            "Xdd2Xdd2XdkVdknTTFPzPNPUPE81TVN1XVNVXdnyPNX0RFFVNU80VVVVXdc0VVe2PM9UPVFUVU3UVNN0XVlWVVNWRdW0ZVVVddk0"
            "VVl2Zdm2XdV1ZVNVXdlUXVk2VVN2XVe2ubIqq55pyrKpqrZsqqrsyrZt667r6raomrJrmqpsq6qqu7Jr674sy7Ysqqrrmq4qy6aq"
            "yrYsy7ouy7awq65r26bqyrory3RZtV3f9m266rq2r8qur7uybOuu7eqybtu+75mmLJuqKdumqsqyLLu2bcuyL4ym6dqmq9qyqbqy"
            "7bqursuybNuiacqyqbqubaqmLMuybPuyLNu26sq67Nqy7buuLNuybQu77Aqzr7qyrbuybQurq9q27Ns+W1d1VQAAwIADAECACWWg"
            "0JCVAEAUAABgDGOMQWiUcs45CI1SzjkHIXMOQgipZM5BCKGkzDkIpaSUOQehlJRCCKWk1FoIoZSUWisAAKDAAQAgwAZNicUBCg1Z"
            "CQCkAgAYHEfTTNN1ZdkYFssSRVWVZds2hsWyRFFVZdm2hWMTRVWVZdvWdTRRVFVZtm3dV45TVWXZtn1dODJVVZZtW9d9I1WWbVvX"
            "haGSKsu2beu+UUm2bV03huOoJNu27vu+cSzxhaGwLJXwlV84KoEAAPAEBwCgAhtWRzgpGgssNGQlAJABAAAYpJRRSimjlFJKKcaU"
            "UowJAAAYcAAACDChDBQasiIAiAIAAJxzzjnnnHPOOeecc84555xzzjnnGGOMMcYYY4wxxhhjjDHGGGOMMcYYY4wxxhhjjDHGBADs"
            "RDgA7ERYCIWGrAQAwgEAAIQUgpJSKaWUEjnnpJRSSimllMhBCKWUUkoppUTSSSmllFJKKaVxUEoppZRSSimhlFJKKaWUUkoJpZRS"
            "SimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRS"
            "SimllFJKAQAmDw4AUAk2zrCSdFY4GlxoyEoAIDcAAFCKOcYklJBKSCWEEErlGITOSQkptVZCCq2ECjponaOQUkutlZRKSZmEEEIo"
            "oYRSWikltVIyCKGEUEoIIaVSSgmhZVBCCiWUlFJJLbRUSskghFBaCamV1FoKJZWUQSmphJJSKq21lEpKrYPSUimttdZKSiGVllIH"
            "paSWUimltRZKa621TlIpLaTWUmutlVZKKZ2llEpJrbWWWmsppVZCKa200lopJbXWUmstldRaS62l1lJrraXWSiklpZZaa621lloq"
            "KbWUQimllZJCaqml1koqLYTQUkmllVZaaymllEooJZWUWiqptZZSaKWF0kpJJaWWSioppdRSKqGUElIqoZXUUmuppZZKKi211FIr"
            "qZSWSkqpFAAAdOAAABBgRKWF2GnGlUfgiEKGCSgAABAEABiIkJlAoAAKDGQAwAFCghQAUFhgKF3oghAiSBdBFg9cOHHjiRtO6NAG"
            "ABiIkJkAoRgiJGQDwARFhXQAsLjAKF3oghAiSBdBFg9cOHHjiRtO6NACAQAAAAAAAgAfAAAHBhAR0VyGxgZHh8cHSIgIAAAAAAAA"
            "AAAAAACAT75sbwAAT2dnUwACAAAAAAAAAAACAAAAAAAAAFc5AYgBHgF2b3JiaXMAAAAAAkSsAAAAAAAAAHECAAAAAAC4AU9nZ1MA"
            "AAAAAAAAAAAEAAAACAhPZ2dTAARWCg4=");
    }

    /** A 5881-byte Ogg Vorbis file found by fuzzing the kick import: a chain of duplicated pages
        whose first link fits on one page, which libvorbisfile's open leaves past that link. Seeking
        back to its start, libvorbis 1.3.7's ov_pcm_seek_page fed the stream the last page its
        bisection had read, left stale in the sync buffer by later reads, and the next page handed
        to libogg's ogg_stream_pagein moved a negative number of bytes. */
    inline juce::MemoryBlock oggSeekingOntoAStalePage()
    {
        // Opening the file isn't enough to reach the case it was kept for. The stale page is left
        // behind by reads made after the open, so a test has to open the file, read on, and then
        // seek back to the start.
        return fromBase64 (
            "T2dnUwACAAAAAAAAAAABAAAAAAAAAKmHpnEBHgF2b3JiaXMAAAAAASJWAAAAAAAAwF0AAAAAAACqAU9nZ1MAAAAAAAAAAAAAAQAA"
            "AAEAAACYgXpCDkT///////////////+aA3ZvcmJpczQAAABYaXBoLk9yZyBsaWJWb3JiaXMgSSAyMDIwMDcwNCAoUmVkdWNpbmcg"
            "RW52aXJvbm1lbnQpAAAAAAEFdm9yYmlzIkJDVgEACAAAgCAKGcaA0JBVAAAQAABCiEbGUKeUBJeChRBHxFCHkPNQaukgeEphyZj0"
            "FGsQQgjfe8+99957IDRkFQAABABAGAUOYuAxCUIIoRjFCVGcKQhCCGE5CZZyHjoJQvcghBAu595y7r33HggNWQUAAAIAMAghhBBC"
            "CCGEEEIKKaUUUooppphiyjHHHHPMMcgggww66KSTTjKppJOOMsmoo9RaSi3FFFNsucVYa60159xrUMoYY4wxxhhjjDHGGGOMMcYI"
            "QkNWAQAgAACEQQYZZBBCCCGFFFKKKaYcc8wxx4DQkFUAACAAgAAAAABHkRTJkRzJkSRJsiRL0iTP8izP8ixPEzVRU0VVdVXbtX3b"
            "l33bd3XZt33ZdnVZl2VZd21bl3VX13Vd13Vd13Vd13Vd13Vd13UgNGQVACABAKAjOY4jOY4jOZIjKZIChIasAgBkAAAEAOAojuI4"
            "kiM5lmNJlqRJmuVZnuVpniZqogeEhqwCAAABAAQAAAAAAKAoiuIojiNJlqVpmuepniiKpqqqommqqqqapmmapmmapmmapmmapmma"
            "pmmapmmapmmapmmapmmapmmaQGjIKgBAAgBAx3Ecx1Ecx3EcyZEkCQgNWQUAyAAACADAUBRHkRzLsSTN0izP8jTRMz1XlE3d1FUb"
            "CA1ZBQAAAgAIAAAAAADA8RzP8RxP8iTP8hzP8SRP0jRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN04DQ"
            "kFUAAAIAACCIQoYxIDRkFQAABACAEKKRMdQpJcGlYCHEETHUIeQ8lFo6CJ5SWDImPcUahBDC995z7733HggNWQUAAAEAEEaBgxh4"
            "TIIQQihGcUIUZwqCEEJYToKlnIdOgtA9CCGEy7m3nHvvvQdCQ1YBAIAAAAxCCCGEEEIIIYSQQkophZRiiimmmHLMMccccwwyyCCD"
            "DjrppJNMKumko0wy6ii1llJLMcUUW24x1lprzTn3GpQyxhhjjDHGGGOMMcYYY4wxgtCQVQAACAAAYZBBBhmEEEJIIYWUYoopxxxz"
            "zDEgNGQVAAAIACAAAADAUSRFciRHciRJkizJkjTJszzLszzL00RN1FRRVV3Vdm3f9mXf9l1d9m1ftl1d1mVZ1l3b1mXd1XVd13Vd"
            "13Vd13Vd13Vd13UdCA1ZBQBIAADoSI7jSI7jSI7kSIqkAKEhqwAAGQAAAQA4iqM4juRIjuVYkiVpkmZ5lmd5mqeJmugBoSGrAABA"
            "AAABAAAAAAAoiqI4iuNIkmVpmuZ5qieKoqmqqmiaqqqqpmmapmmapmmapmmapmmapmmapmmapmmapmmapmmapmmaJhAasgoAkAAA"
            "0HEcx3EUx3EcR3IkSQJCQ1YBADIAAAIAMBTFUSTHcixJszTLszxN9EzPFWVTN3XVBkJDVgEAgAAAAgAAAAAAcDzHczzHkzzJszzH"
            "czzJkzRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zRN0zQgNGQlAAAEAIAgx7SDJAmEoILkGcQcxKQZhaCC"
            "5DoGJcXkIaegYuQ5yZhB5ILSRaYiCA1ZEQBEAQAAxiDGEHPIOSelkxQ556R0UhoIoaWOUmeptFpizCiV2lKtDYSOUkgto1RiLa12"
            "1EqtJbYCAAACHAAAAiyEQkNWBABRAACEMUgppBRijDnIHESMMegYZIYxBiFzTkHHHIVUKgcddVBSwxhzjkGooINUOkeVg1BSR50A"
            "AIAABwCAAAuh0JAVAUCcAIBBkjTN0jTPszTP8zxRVFVPFFXVEj3T9ExTVT3TVFVTNWVXVE1ZtjzRND3TVFXPNFVVNFXZNU3VdT1V"
            "tWXTVXVZdFXddm3Zt11ZFm5PVWVbVF1bN1VX1lVZtn1Xtm1fEkVVFVXVdT1VdV3VdXXbdF1d91RVdk3XlWXTdW3ZdWVbV2VZ+DVV"
            "lWXTdW3ZdF3ZdmVXt1VZ1m3RdX1dlWXhN2XZ92Vb131Zt5VhdF3bV2VZ901ZFn7ZloXd1XVfmERRVT1VlV1RVV3XdF1bV13XtjXV"
            "lF3TdW3ZVF1ZVmVZ911X1nVNVWXZlGXbNl1XllVZ9nVXlnVbdF1dN2VZ+FVX1nVXt41jtm1fGF1X901Z1n1VlnVf1nVhmHXb1zVV"
            "1X1Tdn3hdGVd2H3fGGZdF47PdX1flW3hWGXZ+HXhF5Zb14Xfc11fV23ZGFbZNobd941h9n3jWHXbGGZbN7q6Thh+YThu3ziqti10"
            "dVtYXt026sZPuI3fqKmqr5uua/ymLPu6rNvCcPu+cnyu6/uqLBu/KtvCb+u6cuy+T/lc1xdWWRaG1ZaFYdZ1YdmFYanaujK8um8c"
            "r60rw+0Ljd9XhqptG8ur28Iw+7bw28JvHLuxMwYAAAw4AAAEmFAGCg1ZEQDECQBYJMnzLMsSRcuyRFE0RVUVRVFVLU0zTU3zTFPT"
            "PNM0TVN1RdNUXUvTTFPzNNPUPM00TdV0VdM0ZVM0Tdc1VdN2RVWVZdWVZVl1XV0WTdOVRdV0ZdNUXVl1XVdWXVeWJU0zTc3zTFPz"
            "PNM0VdOVTVN1XcvzVFPzRNP1RFFVVVNVXVNVZVfzPFP1RE81PVFUVdM1ZdVUVVk2VdOWTVOVZdNVbdlVZVeWXdm2TVWVZVM1Xdl0"
            "Xdd2Xdd2XdkVdknTTFPzPNPUPE81TVN1XVNVXdnyPNX0RFFVNU80VVVVXdc0VVe2PM9UPVFUVU3UVNN0XVlWVVNWRdW0ZVVVddk0"
            "VVl2Zdm2XdV1ZVNVXdlUXVk2VVN2XVe2ubIqq55pyrKpqrZsqqrsyrZt667r6raomrJrmqpsq6qqu7Jr674sy7Ysqqrrmq4qy6aq"
            "yrYsy7ouy7awq65r26bqyrory3RZtV3f9m266rq2r8qur7uybOuu7eqybtu+75mmLJuqKdumqsqyLLu2bcuyL4ym6dqmq9qyqbqy"
            "7bqursuybNuiacqyqbqubaqmLMuybPuyLNu26sq67Nqy7buuLNuybQu77Aqzr7qyrbuybQurq9q27Ns+W1d1VQAAwIADAECACWWg"
            "0JCVAEAUAABgDGOMQWiUcs45CI1SzjkHIXMOQgipZM5BCKGkzDkIpaSUOQehlJRCCKWk1FoIoZSUWisAAKDAAQAgwAZNicUBCg1Z"
            "CQCkAgAYHEfTTNN1ZdkYFssSRVWVZds2hsWyRFFVZdm2hWMTRVWVZdvWdTRRVFVZtm3dV45TVWXZtn1dODJVVZZtW9d9I1WWbVvX"
            "haGSKsu2beu+UUm2bV03huOoJNu27vu+cSzxhaGwLJXwlV84KoEAAPAEBwCgAhtWRzgpGgssNGQlAJABAAAYpJRRSimjlFJKKcaU"
            "UowJAAAYcAAACDChDBQasiIAiAIAAJxzzjnnnHPOOeecc84555xzzjnnGGOMMcYYY4wxxhhjjDHGGGOMMcYYY4wxxhhjjDHGBADs"
            "RDgA7ERYCIWGrAQAwgEAAIQUgpJSKaWUEjnnpJRSSimllMhBCKWUUkoppUTSSSmllFJKKaVxUEoppZRSSimhlFJKKaWUUkoJpZRS"
            "SimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRS"
            "SimllFJKAQAmDw4AUAk2zrCSdFY4GlxoyEoAIDcAAFCKOcYklJBKSCWEEErlGITOSQkptVZCCq2ECjponaOQUkutlZRKSZmEEEIo"
            "oYRSWikltVIyCKGEUEoIIaVSSgmhZVBCCiWUlFJJLbRUSskghFBaCamV1FoKJZWUQSmphJJSKq21lEpKrYPSUimttdZKSiGVllIH"
            "paSWUimltRZKa621TlIpLaTWUmutlVZKKZ2llEpJrbWWWmsppVZCKa200lopJbXWUmstldRaS62l1lJrraXWSiklpZZaa621lloq"
            "KbWUQimllZJCaqml1koqLYTQUkmllVZaaymllEooJZWUWiqptZZSaKWF0kpJJaWWSioppdRSKqGUElIqoZXUUmuppZZKKi211FIr"
            "qZSWSkqpFAAAdOAAABBgRKWF2GnGlUfgiEKGCSgAABAEABiIkJlAoAAKDGQAwAFCghQAUFhgKF3oghAiSBdBFg9cOHHjiRtO6NAG"
            "ABiIkJkAoRgiJGQDwARFhXQAsLjAKF3oghAiSBdBFg9cOHHjiRtO6NACAQAAAAAAAgAfAAAHBhAR0VyGxgZHh8cHSIgIAAAAAAAA"
            "AAAAAACAT2dnUwAEKwUAAAAAAAABAAAAAgAAAL0XwskEhXSIAaq5O+JWiwRl3xA8E10f8GFW6GeFF20163u913ud33stOo2gxH3X"
            "mkeUEvfZYgPo6h8aGW72x4sOPVhfmlzIqdRvm/3R6NCD9frS5KlUCsAyHxp+og1fTG8tUmqteWuoo646oF5K/baJqcs/m3jRoQfr"
            "DrQJE4N2Tv1sGbq+NHkq9WOAVAqqdZ+rfAAAOFPmlQaAkrRmhaf3jDwAANQXY7ndjzru5VWburtNsoX60PFfNslSRKPk1EgwMIAt"
            "aNCHQ4eK591niYu+9kmHKlKKo9ubVD3+y3ayhSWnRV/9lWzJgfgv279SA00RvEkN1KMv24XUQN2hGDPoD5qJR/AAAHC2GgCUUkop"
            "Zcm/5XqOr8u3/r2e00cX42uf6FBTrZMcOvrq5ldqyfq06Mtmk1oYqEej25ucGqiH6HqTU5U60fXGpKTuoroxOVWvR6ObTSpVqYfo"
            "epNTC3UXXW8KqVS9Hn3SmFRqoB6Nbm9SqYF6Irq9KaQW6onoy6aQWqhPi75sbwAAT2dnUwACAAAAAAAAAAACAAAAAAAAAFc5AYgB"
            "HgF2b3JiaXMAAAAAAkSsAAAAAAAAAHECAAAAAAC4AU9nZ1MAAAAAAAAAAAAAAAAAAAAAAAAAAACAAACAAQcAgAATykChISsBgCgA"
            "AIeiWBZwHMsCjmNZQJIsC2BZAE0DeBpAFAGAAACAAgcAqsqyLLu2bcuyL4ym6dqmq9qyqbqy7bqursuybNuiacqyqbqubaqmLMuy"
            "bPuyLNu26sq67Nqy7buuLNuybQu77Aqzr7qyrbuybQur2rbs2z5bV3VVAADAgAMAQIAJZaDQkJWhlJRCCKWk1FoIoZSUWisAAKDA"
            "AQAgwAZNicUBCg1ZCQCkAgAYHEfTTNN1ZdkYFssSRVWVZds2hsWyRFFVZdm2hWMTRVWVZdvWdTRRVFVZtm3dV45TVWXZtn1dODIs"
            "F6+zVVWWbVvXfSNVlm1b14WhkirLtm3rvlFJtm1dN4bjqCTbtu77vnEs8YWhsCyV8JVfOCqBAADwBAcAoAIbVkc4KRoLLDRkJQCQ"
            "AQD/////////////////////////////////////////////////////////////////////////////////////////////////"
            "////////////////////////ABiklFFKKaOUUkopxpRSjAkAABhwAAAIMKEMFBqyIgCIAgAAnHPOOeecc84555xzzjnnnHPOOecY"
            "Y4wxxhhjjDHGGGOMyNDYSLu4gC4DXNDFXQdCCEIQglgcQAEJODjhhife8IQbnKBTVOpAAAAAAAAeAOABACDZACIiopnj6PD4AAkR"
            "GSEpMTlBEQAAAAAAOwD4AABIUoCIiGjmODo8PkBCREZISkxOUAIAAAEEAAAAAEAAAQgICAAAAAAABAAAAAgIT2dnUwAEVgoAAAAA"
            "AAABAAAAAgAAAKOcawUMVFc0pzMtLTRKTgEBDI8Daj5CAjzQOzao+lC2AIR9gE1QwsBCvQAGN3IMIz+hrGrRKKBURU7r9BilymrV"
            "1aqIUlWwRVFAqoVTKHpc6NCwhiVJtG05/uebtbayUj5sANyGpTNR4zgAiTndilbD1aFbwYqKwqWUUkoppZRSSimllFJKKaWUUkop"
            "pZRSSimllFJKKaWUUkoBACYPDgBQCTYAAFCKOcYklJBKSCWEEErlGITOSQkptVZCCq2ECjponaOQUkutlZRKSZmEEEIooYRSWikl"
            "tVIyCKGEUEoIIaVSSgmhZVBCCiWUlFJJLbRUSskghFBaCamV1FoKJZWUQSlaS62l1lJrraXWSiklpZZaa621lloqKbWUQimllZJC"
            "aqml1koqLYTQUkmllVZaaymllEooJZWUWiqptZZSaKWF0tRSKqGUElIqoZXUUmuppZZKKi211FIrqZSWSkqpFAAAdOAAABBgRKWF"
            "2GnGlUfgiEKGCSgAABAEABiIkJlAoAAKDGQAwAFCghQAUFhgKF3oghAiSBdBFg9cOHHjiRtO6NAGABiIkJkAoRgiJGQDwARFhXQA"
            "sLjAKF3oghAiSBdBFg9cOHHjiRtO6NACAQAAAAAAAgAfAAAHBhAR0VyGxgZHh8cHSIgIAAAAAAAAAAAAAACAT2dnUwAEKwUAAAAA"
            "AAABAAAAAgAAAL0XwskEhXSIAaq5O+JWiwRl3xA8E10f8GFW6GeFF20163u913ud33stOo2gxH3XmkeUEvfZYgPo6h8aGW72x4sO"
            "PVhfmlzIqdRvm/3R6NCD9frS5KlUCsAyHxp+og1fTG8tUmqteWuoo646oF5K/baJqcs/m3jRoQfrDrQJE4N2Tv1sGbq+NHkq9WOA"
            "VAqqdZ+rfAAAOFPmlQaAkrRmhaf3jDwAANQXY7ndjzru5VWburtNsoX60PFfNslSRKPk1EgwMIAtaNCHQ4eK591niYu+9kmHKlKK"
            "o9ubVD3+y3ayhSWnRV/9lWzJgfgv279SA00RvEkN1KMv24XUQN2hGDMcAAAAR/AAAHC2GgCUUkopZcm/5XqOr8u3/r2e00cX42uf"
            "6FBgKF3oghAiSBdBFg9cOHHjiRtO6NAGABiIkJkAoRgiJGQDwARFhXQAsLjAKF3oghAiSBdBFg9cOHHjiRtO6NACAQAAAAAAAgAf"
            "AAAHBhAR0VyGxgZHh8cHSIgIAAAAAAAAAAAAAACAT2dnUwAEKwUAAAAAAAABAAAAAgAAAL0XwskEhXSIAaq5O+JWiwRl3xA8E10f"
            "8GFW6GeFF20163u913ud33stOo2gxH3XmkeUEvfZYgPo6h8aGW72x4sOPVhfmlzIqdRvm/3R6NCD9frS5KlUCsAyHxp+og1fTG8t"
            "UmqteWuoo646oF5K/baJqcs/m3jRoQfrDrQJE4N2Tv1sGbq+NHkq9WOAVAqqdZ+rfAAAOFPmlQaAkrRmhaf3jDwAANQXY7ndjzru"
            "5VWburtNsoX60PFfNslSRKPk1EgwMIAtaNCHQ4eK591niYu+9kmHKlKKo9ubVD3+y3ayhSWnRV/9lWzJgfgv279SA00RvEkN1KMv"
            "24XUQN2hGDPoD5qJR/AAAHC2GgCUUkopZcm/5XqOr8u3/r2e00cX42uf6FBTrZMcOvrq5ldqyfq06Mtmk1oYqEej25ucGqiH6HqT"
            "U5U60fXGpKTuoroxOVWvR6ObTSpVqYfoepNTC3UXXW8KqVS9Hn3ZmFRqoB6Nbm9SqYF6Irq9KaQW6onoy6aQWqhPi75sbwAAT2dn"
            "UwACAAAAAAAAAAACAAAhAAAAAFc5AYgBHgF2b3JiDg==");
    }

    /** A 4632-byte Ogg Vorbis file found by fuzzing the kick import against a sanitized
        libvorbis: a residue whose phrase book gives libvorbis 1.3.7's _01inverse (res0.c) no
        partitions per word, by which it divides. */
    inline juce::MemoryBlock oggDividingByZero()
    {
        // A whole-number division by zero can end the process, and finishWithin() is no help
        // against that: it guards against a call that doesn't return, while a crash on its thread
        // takes the test binary down as well.
        return fromBase64 (
            "AAABAAAAHgFwaC5PcmcgbGliVm9yYmlzIEkgMjAyMDA3bnZpcm9ubWVudCkBAAAAkBMAAENPZ2dTAAIAAAAAAAAAAAEAAAAAAAAA"
            "qYemcQEeAXZvcmJpcwAAAAABIlYAAAAAAADAXQAAAAAAAKoBT2dnUwAAAAAAAAAAAAABAAAAAQAAAFdAts4ORP//////////////"
            "/5oDdm9yYmlzNAAAAFhpcGguT3JnIGxpYlZvcmJpcyBJIDIwMjAwNzA0IChSZWR1Y2luZyBFbnZpcm9ubWVudCkAAAAAAQV2b3Ji"
            "aXMiQkNWAQAIAACAIAoZxoDQkFUAABAAAEKIRsZQp5QEl4KFEEfEUIeQ81Bq6SB4SmHJmPQUaxBCCN97z7333nsgNGQVAAAEAEAY"
            "BQ5i4DEJQgihGMUJUZwpCEIIYTkJlnIeOglC9yCEEC7n3nLuvfceCA1ZBQAAAgAwCCGEEEIIIYQQQgoppRRSiimmmGLKMcccc8wx"
            "yCCDDDropJNOMqmkk44yyaij1FpKLcUUU2y5xVhrrTXn3GtQyhhjjDHGGGOMMcYYY4wxxghCQ1YBACAAAIRBBhlkEEIIIYUUUoop"
            "phxzzDHHgNCQVQAAIACAAAAAAEeRFMmRHMmRJEmyJEvSJM/yLM/yLE8TNVFTRVV1Vdu1fduXfdt3ddm3fdl2dVmXZVl3bVuXdVfX"
            "dV3XdV3XdV3XdV3XdV3XdSA0ZBUAIAEAoCM5jiM5jiM5kiMpkgKEhqwCAGQAAAQA4CiO4jiSIzmWY0mWpEma5Vme5WmeJmqiB4SG"
            "rAIAAAEABAAAAAAAoCiK4iiOI0mWpWma56meKIqmqqqiaaqqqpqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZpAaMgq"
            "AEACAEDHcRzHURzHcRzJkSQJCA1ZBQDIAAAIAMBQFEeRHMuxJM3SLM/yNNEzPVeUTd3UVRsIDVkFAAACAAgAAAAAAMDxHM/xHE/y"
            "JM/yHM/xJE/SNE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TgNCQVQAAAgAAIIhChjEgNGQVAAAEAIAQ"
            "opEx1CklwaVgIcQRMdQh5DyUWjoInlJYMiY9xRqEEML33nPvvfceCA1ZBQAAAQAQRoGDGHhMghBCKEZxQhRnCoIQQlhOgqWch06C"
            "0D0IIYTLubece++9B0JDVgEAgAAADEIIIYQQQgghhJBCSimFlGKKKaaYcswxxxxzDDLIIIMOOumkk0wq6aSjTDLqKLWWUksxxRRb"
            "bjHWWmvNOfcalDLGGGOMMcYYY4wxxhhjjDGC0JBVAAAIAABhkEEGGYQQQkghhZRiiinHHHPMMSA0ZBUAAAgAIAAAAMBRJEVyJEdy"
            "JEmSLMmSNMmzPMuzPMsyRE3UVFFVXdV2bd/2Zd/2XV32bV+2XV3WZVnWXdvWZd3VdV3XdV3XdV3XdV3XdV3XdR0IDVkFAEgAAOhI"
            "juNIjuNIjuRIiqQAoSGrAAAZAAABADiKoziO5EiO5ViSJWmSZnmWZ3map4ma6AGhIasAAEAAAAEAAAAAACiKojiK40iSZWma5nmq"
            "J4qiqaqqaJqqqqqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZqmaZomEBqyCgCQAADQcRzHcRTHcRxHciRJAkJDVgEAMgAA"
            "AgAwFMVRJMdyLEmzNMuzPE30TM8VZVM3ddUGQkNWAQCAAAACAAAAAABwPMdzPMeTPMmzPMdzPMmTNE3TNE3TNE3TNE3TNE3TNE3T"
            "NE3TNE3TNE3TNE3TNE3TNE3TNE3TNE3TNCA0ZCUAAAQAgCDHtIMkCYSgguQZxBzEpBmFoILkOgYlxeQhp6Bi5DnJmEHkgtJFpiII"
            "DVkRAEQBAADGIMYQc8g5J6WTFDnnpHRSGgihpY5SZ6m0WmLMKJXaUq0NhI5SSC2jVGItrXbUSq0ltgIAAAIcAAACLIRCQ1YEAFEA"
            "AIQxSCmkFGKMOcgcRIwx6BhkhjEGIXNOQccchVQqBx11UFLDGHOOQaigg1Q6R5WDUFJHnQAAgAAHAIAAC6HQkBUBQJwAgEGSNM3S"
            "NM+zNM/zPFFUVU8UVdUSPdP0TFNVPdNUVVM1ZVdUTVm2PNE0PdNUVc80VVU0Vdk1TdV1PVW1ZdNVdVl0Vd12bdm3XVkWbk9VZVtU"
            "XVs3VVfWVVm2fVe2bV8SRVUVVdV1PVV1XdV1ddt0XV33VFV2TdeVZdN1bdl1ZVtXZVn4NVWVZdN1bdl0Xdl2ZVe3VVnWbdF1fV2V"
            "ZeE3Zdn3ZVvXfVm3lWF0XdtXZVn3TVkWftmWhd3VdV+YRFFVPVWVXVFVXdd0XVtXXde2NdWUXdN1bdlUXVlWZVn3XVfWdU1VZdmU"
            "Zds2XVeWVVn2dVeWdVt0XV03ZVn4VVfWdVe3jWO2bV8YXVf3TVnWfVWWdV/WdWGYddvXNVXVfVN2feF0ZV3Yfd8YZl0Xjs91fV+V"
            "beFYZdn4deEXllvXhd9zXV9XbdkYVtk2ht33jWH2feNYddsYZls3urpOGH5hOG7fOKq2LXR1W1he3Tbqxk+4jd+oqaqvm65r/KYs"
            "+7qs28Jw+75yfK7r+6osG78q28Jv67py7L5P+VzXF1ZZFobVloVh1nVh2YVhqdq6Mry6bxyvrSvD7QuN31eGqm0by6vbwjD7tvDb"
            "wm8cu7EzBgAADDgAAASYUAYKDVkRAMQJAFgkyfMsyxJFy7JEUTRFVRVFUVUtTTNNTfNMU9M80zRNU3VF01RdS9NMU/M009Q8zTRN"
            "1XRV0zRlUzRN1zVV03ZFVZVl1ZVlWXVdXRZN05VF1XRl01RdWXVdV1ZdV5YlTTNNzfNMU/M80zRV05VNU3Vdy/NUU/NE0/VEUVVV"
            "U1VdU1VlV/M8U/VETzU9UVRV0zVl1VRVWTZV05ZNU5Vl01Vt2VVlV5Zd2bZNVZVlUzVd2XRd13Zd13Zd2RV2SdNMU/M809Q8TzVN"
            "U3VdU1Vd2fI81fREUVU1TzRVVVVd1zRVV7Y8z1Q9UVRVTdRU03RdWVZVU1ZF1bRlVVV12TRVWXZl2bZd1XVlU1Vd2VRdWTZVU3Zd"
            "V7a5siqrnmnKsqmqtmyqquzKtm3rruvqtqiasmuaqmyrqqq7smvrvizLtiyqquuarirLpqrKtizLui7LtrCrrmvbpurKuivLdFm1"
            "Xd/2bbrquravyq6vu7Js667t6rJu277vmaYsm6op26aqyrIsu7Zty7IvjKbp2qar2rKpurLtuq6uy7Js26JpyrKpuq5tqqYsy7Js"
            "+7Is27bqyrrs2rLtu64s27JtC7vsCrOvurKtu7JtC6ur2rbs2z5bV3VVAADAgAMAQIAJZaDQkJUAQBQAAGAMY4xBaJRyzjkIjVLO"
            "OQchcw5CCKlkzkEIoaTMOQilpJQ5B6GUlEIIpaTUWgihlJRaKwAAoMABACDABk2JxQEKDVkJAKQCABgcR9NM03Vl2RgWyxJFVZVl"
            "2zaGxbJEUVVl2baFYxNFVZVl29Z1NFFUVVm2bd1XjlNVZdm2fV04MlVVlm1b130jVZZtW9eFoZIqy7Zt675RSbZtXTeG46gk27bu"
            "+75xLPGFobAslfCVXzgqgQAA8AQHAKACG1ZHOCkaCyw0ZCUAkAEAABiklFFKKaOUUkopxpRSjAkAABhwAAAIMKEMFBqyIgCIAgAA"
            "nHPOOeecc84555xzzjnnnHPOOecYY4wxxhhjjDHGGGOMMcYYY4wxxhhjjDHGGGOMMcYEAOxEOADsRFgIhYasBADCAQAAhBSCklIp"
            "pZQSOeeklFJKKaWUyEEIpZRSSimlRNJJKaWUUkoppXFQSimllFJKKaGUUkoppZRSSgmllFJKKaWUUkoppZRSSimllFJKKaWUUkop"
            "pZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoppZRSSimllFJKKaWUUkoBACYPDgBQCTbOsJJ0Vjga"
            "XGjISgAgNwAAUIo5xiSUkEpIJYQQSuUYhM5JCSm1VkIKrYQKOmido5BSS62VlEpJmYQQQiihhFJaKSW1UjIIoYRQSgghpVJKCaFl"
            "UEIKJZSUUkkttFRKySCEUFoJqZXUWgollZRBKamEklIqrbWUSkqtg9JSKa211kpKIZWWUgelpJZSKaW1FkprrbVOUiktpNZSa62V"
            "VkopnaWUSkmttZZaaymlVkIprbTSWikltdZSay2V1FpLraXWUmutpdZKKSWlllprrbWWWioptZRCKaWVkkJqqaXWSiothNBSSaWV"
            "VlprKaWUSigllZRaKqm1llJopYXSSkklpZZKKiml1FIqoZQSUiqhldRSa6mllkoqLbXUUiuplJZKSqkUAAB04AAAEGBEpYXYacaV"
            "R+CIQoYJKAAAEAQAGIiQmUCgAAoMZADAAUKCFABQWGAoXeiCECJIF0EWD1w4ceOJG07o0AYAGIiQmQChGCIkZAPABEWFdACwuMAo"
            "XeiCECJIF0EWD1w4ceOJG07o0AIBAAAAAAACAB8AAAcGEBHRXIbGBkeHxwdIiAgAAAAAAAAAAAAAAIBPZ2dTAAQrBQAAAAEAAAAC"
            "AAQET2dnUwAEVgoAAAAAAAABAAAAAgAAANBOZLYMODkmgSMhJCU7OQEBlGXxGZgSlgUroJg9AJODNgOoNlk9Il3UPG+JZTJMBjUM"
            "NhvrdTIM0dC4NZJh0EyOfDG+ivUZ+gN8ZQUAnK8MA4DzAaagjumBVf00R0oC1hlnBx0OctjXMJ1Mh8o4mU7GoSmTtvkapmemQ6f5"
            "ebvN2weMbzdz/r62G3P+9gBEQAAAAABySsClvKYqpkyRvd8vzjFpk7FjUTKM/m8uYQrgBobN/9hY0qcAbsAPAKDX6/V6vV6Y5NwA"
            "AAAAAAAAAAAAAAAAgJiXkQC1gcb7Ngn98dz6bgg0Xj9pCIRsvqI+zQqV+kb29trbpXe21RlplEY6HB+OJ5thlYZYdujQYwaXrp9p"
            "GiIdOpxHU6Wappk34f2dPG+DfwcycFznxdXYXuXFg6lwDwAQAAAAAADs6RP8VL9qljIl0DVpk3gfXOnFxeg2Wy+uOsX2AAABAAAA"
            "AMD0vQQTTfQsREzVNrcEbOvF0aTuOi92P7cPABAAAAAAAJRTCRabxwKGkUodR5u0vzYAXOPFW3axx67y4mty7AEAAgAAAACAqejg"
            "xY2jSa0x8scu2sQXAGRj5Yo211g5pp8HgMxqpQTKnzNy2IPIMQzDMBzHMQzDMAzDixcvXrx4kTlixIgRI0aMGDFixIgRI0YAPFFf"
            "HkDz9OYArGq3IVNWn4O/zuM6L1++fDku67Iu6/Ly5cuXL1++fPny5cuXL6tqHt7f39/f398BCg44OSaBIyEkJTs5AWmTsWNRMoz+"
            "by5hCk9nZ1MABFYKAAAAAAAAAQAAAAIAAADQTmS2DDg5JoEjISQlOzkBAZRl8RmYEpYFK6CYPQCTgzYDqDZZPSJd1DxviWUyTAY1"
            "DDYb63UyDNHQuDWSYdBMjnwxvor1GfoDfGUFAJyvDAOA8wGmoI7pgVX9NEdKAtYZZwcdDnLY1zCdTIfKOJlOxqEpk7b5GqZnpkOn"
            "+Xm7zdsHjG83c/6+thtz/vYAREAAAAAAckrApbymKqZMkb3fL84xaZOxY1EyjP5vLmEK4AaGzf/YWNKnAG7ADwCg1+v1er1emOTc"
            "AAAAAAAAAAAAAAAAAICYl5EAtYHG+zYJ/fHc+m4INF4/aQiEbL6iPs0KlfpG9vba26V3ttUZaZRGOhwfjiebYZWGWHbo0GMGl66f"
            "aRoiHTqcR1OlmqaZN+H9nTxvg38HMnBc58XV2F7lxYOpcA8AEAAAAAAA7OkT/FS/apYyJdA1aZN4H1zpxcXoNlsvrjrF9gAAAQAA"
            "AADA9L0EE030LERM1Ta3BGzrxdGk7jovdj+3DwAQAAAAAACUUwkWm8cChpFKHUebtL82AFzjxVt2sceu8uJrcuwBAAIAAAAAgKno"
            "4MWNo0mtMfLHLtrEFwBkY+WKNtdYOaafB4DMaqUEyp8zctiDyDEMwzAcxzEMwzAMw4sXL168eJE5YsSIESNGjBgxYsSIESNGADxR"
            "Xx5A8/TmAKxqtyFTVp+Dv87jOi9fvnw5LuuyLuvy8uXLly9fvnz58uXLly+rah7e39/f39/fAQoO");
    }

    /** A file that no reader may be trusted with; its name says what is wrong with it. */
    struct Damaged
    {
        // Not owned, so it must outlive the list; all() uses string literals. It becomes the name
        // of a file in writeAll(), so it needs a fitting extension, no characters that a file name
        // can't have, and to be different from the others, or one file would replace another.
        const char* fileName;
        // The whole file, from its first header byte on, ready to be written to disk or read from
        // memory.
        juce::MemoryBlock bytes;
    };

    /** Each damaged file once. Reading some of them never ended or divided by zero; the others
        read as silence or noise where they should be refused. (The WAV files whose lists loop in
        Debian's libsndfile are ListChunkFiles::looping(): the plug-in's own libsndfile reads
        them.) */
    inline std::vector<Damaged> all()
    {
        // 30000 bits are 3750 bytes per sample, so in mono the block size agrees with the depth
        // and 7500 bytes make two whole frames. The sizes are consistent with each other, which
        // leaves the depth itself as the only thing for a reader to object to.
        Wav wav30000;
        wav30000.bits = 30000;
        wav30000.blockAlign = 3750;
        wav30000.audio = pattern (7500);

        // The bits stay at their default of 16, giving 2 bytes per frame and 32 frames in 64
        // bytes. The sizes all agree, so only the pairing of format 3 with that depth is out of
        // the ordinary.
        Wav floatWav;
        floatWav.format = 3;
        floatWav.audio = pattern (64);

        // The file is just its 12-byte header and the 24-byte format chunk, 36 bytes in all, with
        // a correct file size of 28. The missing audio is the only thing wrong.
        Wav noData;
        noData.hasData = false;

        // The audio lies inside a chunk that claims 4 GB: a reader that steps over that chunk
        // finds no data chunk.
        Wav inside;
        // A well-formed 16-bit mono file to begin with: the damage comes from taking it apart and
        // putting it together again.
        inside.audio = pattern (64);
        const auto insideBytes = inside.bytes();
        // Everything from byte 36 on is the data chunk with its header: 108 - 36 = 72 bytes, of
        // which 64 are audio.
        const auto audioChunk = juce::MemoryBlock (insideBytes.begin() + 36, insideBytes.getSize() - 36);
        // The first part of the file keeps its header and format chunk, and the real data chunk
        // becomes the contents of the bext chunk. The claimed size 0xfffffff0 is 4294967280, only
        // 16 below 2^32, against 72 bytes that are there. A reader that searches for the word
        // "data" instead of stepping from chunk to chunk would still find audio.
        auto dataInsideBext = RecordedAudioFiles::withChunk (RecordedAudioFiles::cut (insideBytes, 36), "bext",
                                                             0xfffffff0u, audioChunk);

        // The Aiff values are, in order, channels, frames, bits, compression, whether there is a
        // data chunk, and audio; offset and categories keep their defaults. At 30000 bits a sample
        // takes 3750 bytes, so 7500 bytes hold two mono frames or one stereo frame, just as
        // declared. At 62272 bits a sample takes 7784 bytes, so 64 bytes don't hold even one of
        // the 8 frames declared. The two files without a data chunk still declare 100 and 1000
        // frames.
        std::vector<Damaged> files {
            { "fuzzed, 65523 bits and a misplaced data chunk.aiff", fuzzedAiff() },
            { "30000 bits.aiff",                                    Aiff { 1, 2, 30000, nullptr, true, pattern (7500) }.bytes() },
            { "62272 bits.aiff",                                    Aiff { 1, 8, 62272, nullptr, true, pattern (64) }.bytes() },
            { "two channels of 30000 bits, one whole frame.aiff",   Aiff { 2, 1, 30000, nullptr, true, pattern (7500) }.bytes() },
            { "16 bits, no data chunk.aiff",                        Aiff { 1, 100, 16, nullptr, false, {} }.bytes() },
            { "30000 bits.wav",                                     wav30000.bytes() },
            { "16-bit floating point.wav",                          floatWav.bytes() },
            { "no data chunk.wav",                                  noData.bytes() },
            { "4 bits, no data chunk.aiff",                         Aiff { 1, 1000, 4, nullptr, false, {} }.bytes() },
            { "data chunk only inside a bext chunk claiming 4 GB.wav", dataInsideBext },
            { "fuzzed RF64, a ds64 chunk claiming 2^63 bytes.wav",   fuzzedRf64() },
            { "fuzzed, MPEG layer 3 format chunk cut short.wav",    fuzzedMp3Wav() },
        };

        return files;
    }

    /** Writes every damaged file into the folder, under its own name. */
    inline std::vector<juce::File> writeAll (const juce::File& folder)
    {
        std::vector<juce::File> files;

        // The list that all() returns is a temporary, but the loop keeps it alive until the last
        // round, so the reference to each entry stays valid. The files come back in the same order
        // as the list, so entry i of one belongs to entry i of the other.
        for (const auto& damaged : all())
        {
            files.push_back (folder.getChildFile (damaged.fileName));
            // Replaces the contents of a file that is there already instead of adding to it, so
            // writing into the same folder twice gives the same files.
            files.back().replaceWithData (damaged.bytes.getData(), damaged.bytes.getSize());
        }

        return files;
    }

    /** Runs work on a thread of its own and waits for it at most `seconds`. A reader that never
        returns would hold the test binary for good: on time-out the thread is left running with
        what it holds (so capture by value) and the result is empty.
    */
    template <typename Work>
    auto finishWithin (double seconds, Work work) -> std::optional<decltype (work())>
    {
        using Result = decltype (work());
        // The task is shared because it may have to outlive this call: after a time-out the
        // function returns while the thread is still inside it, and a task on this stack would be
        // destroyed under its feet.
        auto task = std::make_shared<std::packaged_task<Result()>> (std::move (work));
        // This has to come from the task before the thread starts, so there is something to wait
        // on. A future from a packaged task doesn't wait when it is destroyed, unlike one from
        // std::async, whose destructor would block on the stuck reader and defeat the time limit.
        auto result = task->get_future();
        // The lambda captures the pointer by value, giving the thread its own share of the task.
        // If the work throws, the task stores the exception in the future, so it doesn't escape
        // from the thread and end the program.
        std::thread worker ([task] { (*task)(); });

        // The result is ready when the work has returned or thrown, and both count as finishing in
        // time. The limit is in seconds and may be a fraction, such as 0.5.
        if (result.wait_for (std::chrono::duration<double> (seconds)) != std::future_status::ready)
        {
            // A std::thread that is destroyed while it can still be joined ends the program, and
            // joining would wait for the very call that doesn't return, so letting go is the only
            // way out. The thread may go on using processor time and keep its file open, which
            // matters to a test that then deletes the folder.
            worker.detach();
            return std::nullopt;
        }

        // The result is already there, so this waits only for the last moments of the thread.
        // Joining before get() also makes sure that no thread is left to join if get() throws.
        worker.join();
        // Hands over the value, or throws again in the caller's thread what the work threw. An
        // empty result therefore means a time-out, while a reader that refuses a file by returning
        // false gives an optional that holds false. A test has to check the two separately.
        return result.get();
    }

    /** Long enough for any of these files to be read many times over on a slow machine. */
    constexpr double deadlineSeconds = 30.0;
}
