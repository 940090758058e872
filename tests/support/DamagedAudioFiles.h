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
        juce::MemoryBlock bytes (numBytes);

        for (size_t i = 0; i < numBytes; ++i)
            bytes[i] = (char) (i * 37 + 11);

        return bytes;
    }

    /** An AIFF file (AIFC when a compression type is given) at 44100 Hz: a common chunk, then a
        sound data chunk unless there is none. */
    struct Aiff
    {
        int channels = 1, frames = 0, bits = 16;
        const char* compression = nullptr;
        bool hasData = true;
        juce::MemoryBlock audio;
        int offset = 0;                     ///< bytes between the data chunk's header and its audio
        juce::MemoryBlock categories;       ///< the tags of a "cate" chunk after the audio; none when empty

        juce::MemoryBlock bytes() const
        {
            juce::MemoryOutputStream body;
            body.write (compression != nullptr ? "AIFC" : "AIFF", 4);

            body.write ("COMM", 4);
            body.writeIntBigEndian (compression != nullptr ? 24 : 18);
            body.writeShortBigEndian ((short) channels);
            body.writeIntBigEndian (frames);
            body.writeShortBigEndian ((short) bits);
            const juce::uint8 rate44100[10] { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
            body.write (rate44100, sizeof (rate44100));

            if (compression != nullptr)
            {
                body.write (compression, 4);
                body.writeShort (0); // an empty name, padded to an even length
            }

            if (hasData)
            {
                const auto claimed = (juce::int64) audio.getSize();
                body.write ("SSND", 4);
                body.writeIntBigEndian ((int) (juce::uint32) (8 + offset + claimed));
                body.writeIntBigEndian (offset);
                body.writeIntBigEndian (0);
                body.writeRepeatedByte (0, (size_t) offset);
                body.write (audio.getData(), audio.getSize());

                if (((size_t) offset + audio.getSize()) % 2 != 0)
                    body.writeByte (0);
            }

            if (! categories.isEmpty())
            {
                body.write ("cate", 4);
                body.writeIntBigEndian ((int) (4 + categories.getSize()));
                body.writeIntBigEndian (0);
                body.write (categories.getData(), categories.getSize());

                if (categories.getSize() % 2 != 0)
                    body.writeByte (0);
            }

            juce::MemoryOutputStream out;
            out.write ("FORM", 4);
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
        int channels = 1, bits = 16;
        int blockAlign = 0; ///< bytes per frame; 0 for channels * bits / 8
        bool hasData = true;
        juce::MemoryBlock audio;
        bool padOddData = true;
        bool rf64 = false;

        juce::MemoryBlock bytes() const
        {
            const auto align = blockAlign > 0 ? blockAlign : channels * bits / 8;
            const auto claimed = (juce::int64) audio.getSize();

            juce::MemoryOutputStream body;
            body.write ("WAVE", 4);

            if (rf64)
            {
                body.write ("ds64", 4);
                body.writeInt (28);
                body.writeInt64 (0); // the file's size, filled in below
                body.writeInt64 (claimed);
                body.writeInt64 (claimed / juce::jmax (1, align));
                body.writeInt (0);
            }

            RecordedAudioFiles::writeFormatChunk (body, 16, format, channels, align, bits);

            if (hasData)
            {
                body.write ("data", 4);
                body.writeInt (rf64 ? -1 : (int) (juce::uint32) claimed);
                body.write (audio.getData(), audio.getSize());

                if (padOddData && audio.getSize() % 2 != 0)
                    body.writeByte (0);
            }

            auto block = body.getMemoryBlock();

            if (rf64)
            {
                // The ds64 chunk's size of everything after the file's size field.
                const auto riffBytes = juce::ByteOrder::swapIfBigEndian ((juce::uint64) block.getSize());
                block.copyFrom (&riffBytes, 12, sizeof (riffBytes));
            }

            juce::MemoryOutputStream out;
            out.write (rf64 ? "RF64" : "RIFF", 4);
            out.writeInt (rf64 ? -1 : (int) block.getSize());
            out << block;
            return out.getMemoryBlock();
        }
    };

    /** The bytes a fuzzer's finding was kept as. */
    inline juce::MemoryBlock fromBase64 (const char* text)
    {
        juce::MemoryOutputStream out;
        juce::Base64::convertFromBase64 (out, text);
        return out.getMemoryBlock();
    }

    /** A 280-byte AIFF file found by fuzzing the click file path: a common chunk declaring two
        channels of 65523 bits each and a sound data chunk header one byte out of place. Also a
        seed of the click file fuzz target. */
    inline juce::MemoryBlock fuzzedAiff()
    {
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
        return fromBase64 ("UkY2NL////9XQVZFZHM2NBwA////////////f////////////////wAAiFj///92dnZ2dnZ2dgAAAAD//////wAAiFgBAAIAAAAQAExJU1QFAAAA");
    }

    /** A 31-byte WAV file found by fuzzing the kick import against a sanitized libsndfile: its
        format chunk claims 18 MB of MPEG layer 3, and the file ends inside it. */
    inline juce::MemoryBlock fuzzedMp3Wav()
    {
        return fromBase64 ("UklGRkgAAABXQVZFZm10IBAAIQFVAAheAQBErAD3/w==");
    }

    /** A file that no reader may be trusted with; its name says what is wrong with it. */
    struct Damaged
    {
        const char* fileName;
        juce::MemoryBlock bytes;
    };

    /** Each damaged file once. Reading some of them never ended or divided by zero; the others
        read as silence or noise where they should be refused. (The WAV files whose lists loop in
        Debian's libsndfile are ListChunkFiles::looping(): the plug-in's own libsndfile reads
        them.) */
    inline std::vector<Damaged> all()
    {
        Wav wav30000;
        wav30000.bits = 30000;
        wav30000.blockAlign = 3750;
        wav30000.audio = pattern (7500);

        Wav floatWav;
        floatWav.format = 3;
        floatWav.audio = pattern (64);

        Wav noData;
        noData.hasData = false;

        // The audio lies inside a chunk that claims 4 GB: a reader that steps over that chunk
        // finds no data chunk.
        Wav inside;
        inside.audio = pattern (64);
        const auto insideBytes = inside.bytes();
        const auto audioChunk = juce::MemoryBlock (insideBytes.begin() + 36, insideBytes.getSize() - 36);
        auto dataInsideBext = RecordedAudioFiles::withChunk (RecordedAudioFiles::cut (insideBytes, 36), "bext",
                                                             0xfffffff0u, audioChunk);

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

        for (const auto& damaged : all())
        {
            files.push_back (folder.getChildFile (damaged.fileName));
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
        auto task = std::make_shared<std::packaged_task<Result()>> (std::move (work));
        auto result = task->get_future();
        std::thread worker ([task] { (*task)(); });

        if (result.wait_for (std::chrono::duration<double> (seconds)) != std::future_status::ready)
        {
            worker.detach();
            return std::nullopt;
        }

        worker.join();
        return result.get();
    }

    /** Long enough for any of these files to be read many times over on a slow machine. */
    constexpr double deadlineSeconds = 30.0;
}
