// The plug-in's own libsndfile: Debian's source with its WAV and RF64 header parsers mended so that
// they never go back. It reads every file Debian's libsndfile reads exactly as that one does, and
// returns on the files that one never returns on.

#include "processor/SndfileAudioFormat.h"
#include "support/DamagedAudioFiles.h"
#include "support/ListChunkFiles.h"
#include "support/RecordedAudioFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <dlfcn.h>
#include <optional>
#include <unistd.h>

namespace
{
    //==============================================================================
    /** A file in memory, read through libsndfile's virtual I/O. */
    struct MemoryFile
    {
        const juce::MemoryBlock& bytes;
        sf_count_t position = 0;

        static MemoryFile& of (void* user) { return *static_cast<MemoryFile*> (user); }

        static sf_count_t length (void* user) { return (sf_count_t) of (user).bytes.getSize(); }

        /** As lseek: nothing before the start, anything after the end. */
        static sf_count_t seek (sf_count_t offset, int whence, void* user)
        {
            auto& f = of (user);
            const auto origin = whence == SEEK_CUR ? f.position : whence == SEEK_END ? length (user) : 0;

            if (offset < -origin || offset > std::numeric_limits<sf_count_t>::max() - origin)
                return -1;

            f.position = origin + offset;
            return f.position;
        }

        static sf_count_t read (void* destination, sf_count_t count, void* user)
        {
            auto& f = of (user);
            const auto got = juce::jlimit ((sf_count_t) 0, juce::jmax ((sf_count_t) 0, length (user) - f.position), count);
            if (got > 0)
                std::memcpy (destination, static_cast<const char*> (f.bytes.getData()) + f.position, (size_t) got);

            f.position += got;
            return got;
        }

        static sf_count_t write (const void*, sf_count_t, void*) { return 0; }
        static sf_count_t tell (void* user) { return of (user).position; }
    };

    /** The calls a test makes, from the plug-in's libsndfile or from another copy. */
    struct Library
    {
        decltype (&sf_open_virtual) open = sf_open_virtual;
        decltype (&sf_readf_float) readFrames = sf_readf_float;
        decltype (&sf_close) close = sf_close;
    };

    /** Debian's own libsndfile, loaded beside the plug-in's without taking its place; empty
        where it is not installed. */
    std::optional<Library> systemLibrary()
    {
        auto* handle = ::dlopen ("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return {};

        Library library;
        library.open = reinterpret_cast<decltype (library.open)> (::dlsym (handle, "sf_open_virtual"));
        library.readFrames = reinterpret_cast<decltype (library.readFrames)> (::dlsym (handle, "sf_readf_float"));
        library.close = reinterpret_cast<decltype (library.close)> (::dlsym (handle, "sf_close"));
        return library;
    }

    /** What a library makes of a file: refused, or its format and every sample it decodes. */
    struct Decoded
    {
        bool opened = false;
        SF_INFO info {};
        std::vector<float> samples;

        bool operator== (const Decoded& other) const
        {
            return opened == other.opened && info.frames == other.info.frames && info.samplerate == other.info.samplerate
                && info.channels == other.info.channels && info.format == other.info.format
                && samples.size() == other.samples.size()
                && (samples.empty() || std::memcmp (samples.data(), other.samples.data(), samples.size() * sizeof (float)) == 0);
        }
    };

    Decoded decode (const Library& library, const juce::MemoryBlock& bytes)
    {
        SF_VIRTUAL_IO io { MemoryFile::length, MemoryFile::seek, MemoryFile::read, MemoryFile::write, MemoryFile::tell };
        MemoryFile file { bytes };
        Decoded decoded;
        auto* opened = library.open (&io, SFM_READ, &decoded.info, &file);

        if (opened == nullptr)
            return decoded;

        decoded.opened = true;
        decoded.samples.resize ((size_t) (juce::jmin (decoded.info.frames, (sf_count_t) 1 << 22) * decoded.info.channels));
        const auto got = library.readFrames (opened, decoded.samples.data(), (sf_count_t) decoded.samples.size() / decoded.info.channels);
        decoded.samples.resize ((size_t) (got * decoded.info.channels));
        library.close (opened);
        return decoded;
    }

    //==============================================================================
    // What a child process is opening, in hex, for its alarm handler to print.
    char openingHex[2 * 65536 + 64];
    size_t openingHexLength = 0;

    void describeOpening (const juce::MemoryBlock& bytes)
    {
        static const char digits[] = "0123456789abcdef";
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());
        openingHexLength = 0;

        for (size_t i = 0; i < bytes.getSize() && openingHexLength + 3 < sizeof (openingHex); ++i)
        {
            openingHex[openingHexLength++] = digits[b[i] >> 4];
            openingHex[openingHexLength++] = digits[b[i] & 15];
        }

        openingHex[openingHexLength++] = '\n';
    }

    extern "C" void reportHang (int)
    {
        static const char text[] = "the door did not return on this file (its first 64 KiB in hex):\n";
        [[maybe_unused]] auto written = ::write (2, text, sizeof (text) - 1);
        written = ::write (2, openingHex, openingHexLength);
        ::_exit (3);
    }

    /** A file with a few of its bytes changed the ways that reach a header parser's edges: a
        word set to a size near 4 GiB or a random one, a byte changed, bytes cut out, an id
        written over. */
    juce::MemoryBlock mutate (juce::MemoryBlock bytes, juce::Random& random)
    {
        const auto edits = 1 + random.nextInt (3);

        for (int e = 0; e < edits && bytes.getSize() > 16; ++e)
        {
            const auto size = (int) bytes.getSize();
            const auto at = 12 + random.nextInt (size - 16);

            switch (random.nextInt (4))
            {
                case 0:
                {
                    const juce::uint32 nearWrap[] { 0xfffffff8u, 0xfffffff7u, 0xfffffff0u, 0xfffffffcu, 0xffffff00u,
                                                    0x80000000u, 0xc0000000u, 0xfffffffeu, 0u, 1u, 3u, 8u };
                    auto value = random.nextBool() ? nearWrap[random.nextInt (12)] : (juce::uint32) random.nextInt();

                    if (random.nextBool())
                        value = juce::ByteOrder::swap (value);

                    bytes.copyFrom (&value, at & ~1, 4);
                    break;
                }
                case 1:
                    bytes[(size_t) at] = (char) random.nextInt (256);
                    break;
                case 2:
                    bytes.removeSection ((size_t) at, (size_t) (1 + random.nextInt (juce::jmin (8, size - at))));
                    break;
                default:
                    bytes.copyFrom (random.nextBool() ? "LIST" : random.nextBool() ? "INFO" : "data", at, 4);
                    break;
            }
        }

        return bytes;
    }

    /** The layouts on which Debian's libsndfile loses its way, at many sizes and offsets: a text
        across the header buffer's limit, a list read ahead of the audio, past any amount of
        audio, and an RF64 table of 2 GiB or more with a list after the audio. */
    std::vector<juce::MemoryBlock> layouts()
    {
        using namespace ListChunkFiles;
        std::vector<juce::MemoryBlock> files;
        const juce::uint32 claims[] { 0xfffffff8u, 0xfffffff7u, 0xfffffff0u, 0xfffffffcu, 0xffffff00u, 0x80000000u };

        for (int textStart = 64000 - 2046; textStart <= 64000 - 16; textStart += 62)
            for (const auto textSize : { 8, 16, 1000, 2046 })
                for (const auto claimed : claims)
                    if (textStart + textSize >= 64000)
                        files.push_back (textAcrossTheHeaderLimit (textStart, textSize, claimed));

        for (const auto audioBytes : { 0, 2, 6, 8, 10, 24, 100, 4096, 65536, 102398, 102400, 102402, 150000, 300000 })
        {
            files.push_back (listReadAheadOfTheAudio (audioBytes));

            for (const auto table : { 0x80000000u, 0x80000004u, 0xc0000000u, 0xfffffff0u, 0xfffffffcu, 0xffffffffu })
                files.push_back (rf64WithLongTable (table, audioBytes));
        }

        return files;
    }

    /** Opens every layout, the crafted files and many variations of them through the door, each
        under an alarm, and exits with 0 when all returned. */
    [[noreturn]] void openEveryLayoutAndExit()
    {
        std::vector<juce::MemoryBlock> seeds;

        for (const auto& f : ListChunkFiles::looping())
            if (f.bytes.getSize() < 65536)
                seeds.push_back (f.bytes);

        for (const auto& f : ListChunkFiles::readable())
            seeds.push_back (f.bytes);

        auto files = layouts();
        files.insert (files.end(), seeds.begin(), seeds.end());
        juce::Random random (20261217);

        for (int i = 0; i < 20000; ++i)
            files.push_back (mutate (seeds[(size_t) random.nextInt ((int) seeds.size())], random));

        std::signal (SIGALRM, reportHang);
        int opened = 0;

        for (const auto& bytes : files)
        {
            describeOpening (bytes);
            ::alarm (20);
            SndfileAudioFormat format;

            if (std::unique_ptr<juce::AudioFormatReader> reader { format.createReaderFor (new juce::MemoryInputStream (bytes, true), true) })
            {
                ++opened;
                juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 20));
                reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            }

            ::alarm (0);
        }

        std::fprintf (stderr, "%d files, %d opened\n", (int) files.size(), opened);
        std::_Exit (opened > 1000 ? 0 : 1);
    }
}

//==============================================================================
TEST (OwnLibsndfile, ReadsEveryFileDebiansLibsndfileReadsSampleForSample)
{
    const auto system = systemLibrary();

    if (! system.has_value())
        GTEST_SKIP() << "no libsndfile.so.1 on this machine to compare with";

    struct Named { juce::String name; juce::MemoryBlock bytes; };
    std::vector<Named> files;

    for (const auto& r : RecordedAudioFiles::all())
    {
        files.push_back ({ r.fileName, r.bytes });
        files.push_back ({ juce::String ("intact ") + r.fileName, r.intact });
    }

    for (const auto& r : ListChunkFiles::readable())
        files.push_back ({ r.fileName, r.bytes });

    for (const auto& d : DamagedAudioFiles::all())
        files.push_back ({ d.fileName, d.bytes });

    for (const auto dataBytes : { -((juce::int64) 1 << 32), (juce::int64) -2, (juce::int64) 200, (juce::int64) 1 << 44 })
        files.push_back ({ "RF64 whose data length is " + juce::String (dataBytes),
                           ListChunkFiles::rf64WithImpossibleDataLength (dataBytes) });

    int read = 0;

    for (const auto& f : files)
    {
        // Where Debian's library never returns, there is nothing to compare with.
        const auto theirs = DamagedAudioFiles::finishWithin (10.0, [library = *system, bytes = f.bytes] { return decode (library, bytes); });

        if (! theirs.has_value())
        {
            ADD_FAILURE() << f.name << ": Debian's libsndfile never returns on it";
            continue;
        }

        const auto ours = decode (Library {}, f.bytes);
        EXPECT_TRUE (ours == *theirs) << f.name << ": " << ours.info.frames << " frames against " << theirs->info.frames;
        read += theirs->opened ? 1 : 0;
    }

    EXPECT_GT (read, 20);
}

TEST (OwnLibsndfile, ReadsListsAsWritersLeaveThemAndTheFilesDebiansLibsndfileNeverReturnsOn)
{
    for (const auto& file : ListChunkFiles::readable())
    {
        SndfileAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (file.bytes, false), true));
        ASSERT_NE (reader, nullptr) << file.fileName;
        ASSERT_EQ (reader->lengthInSamples, file.frames) << file.fileName;

        juce::AudioBuffer<float> audio (1, file.frames);
        ASSERT_TRUE (reader->read (&audio, 0, file.frames, 0, true, false)) << file.fileName;

        for (int i = 0; i < file.frames; ++i)
            ASSERT_EQ (audio.getSample (0, i), (float) ListChunkFiles::sampleValue (i) / 32768.0f) << file.fileName << ", frame " << i;
    }

    // The crafted files: the parse of a list ends where a size would lead it back, and the rest
    // of the header is read as before.
    for (const auto& file : ListChunkFiles::looping())
    {
        const auto outcome = DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds, [bytes = file.bytes]
        {
            SndfileAudioFormat format;
            std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (bytes, true), true));
            return reader != nullptr ? reader->lengthInSamples : (juce::int64) -1;
        });

        ASSERT_TRUE (outcome.has_value()) << file.fileName << ": still opening after the deadline";
        EXPECT_EQ (*outcome, file.frames) << file.fileName;
    }
}

TEST (OwnLibsndfile, ReturnsOnEveryLayoutThatLedDebiansLibsndfileAstray)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (openEveryLayoutAndExit(), ::testing::ExitedWithCode (0), "");
}
