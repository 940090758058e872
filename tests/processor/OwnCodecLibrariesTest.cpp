// The plug-in's own libvorbis (with libvorbisfile and libogg), libFLAC and libmpg123: Debian's
// sources built static with Debian's flags, libvorbis with its abort path mended, its decode
// tables built on the heap and bounded. They decode every file exactly as Debian's shared
// libraries do, and refuse the Ogg Vorbis file on which Debian's libvorbis divides by zero and
// setups that ask for tables far larger than encoders write.

#include "support/CodecAudioFiles.h"
#include "support/CraftedMp3Files.h"
#include "support/CraftedOggFiles.h"
#include "support/DamagedAudioFiles.h"
#include "support/LameMp3Files.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
    //==============================================================================
    /** Debian's shared library, loaded beside the plug-in's static copy without taking its place
        or lending it its symbols; empty where it is not installed. */
    void* openSystemLibrary (const char* soname)
    {
        // The sanitizers' runtimes refuse RTLD_DEEPBIND; the copies in this executable are hidden
        // from the dynamic symbol table there too, so Debian's libraries still bind to their own.
       #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
        return ::dlopen (soname, RTLD_NOW | RTLD_LOCAL);
       #else
        return ::dlopen (soname, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
       #endif
    }

    /** The function of that name as the handle's library sees it, when it lives in the shared
        library `from` (libvorbisfile's own functions in libvorbisfile, those of libvorbis it calls
        in libvorbis): not our static copy. */
    template <typename Function>
    void resolve (Function& function, void* handle, const char* name, const char* from, std::string& problems)
    {
        function = reinterpret_cast<Function> (::dlsym (handle, name));
        Dl_info info {};

        if (function == nullptr)
            problems += std::string (name) + " not found; ";
        else if (::dladdr (reinterpret_cast<void*> (function), &info) == 0 || info.dli_fname == nullptr
                 || std::strstr (info.dli_fname, from) == nullptr)
            problems += std::string (name) + " lives in " + (info.dli_fname != nullptr ? info.dli_fname : "nothing") + "; ";
    }

    //==============================================================================
    /** What a library makes of a file: refused or not, its format, the codes its reads returned
        (errors and format changes) and the bytes of every sample it decoded. */
    struct Decoded
    {
        bool opened = false;
        std::vector<juce::int64> format;
        std::vector<juce::int64> codes;
        juce::MemoryBlock samples;
        /** Ours, with a limit: the samples its blocks gave before trimming. */
        juce::int64 samplesDecoded = 0;
        /** Ours, with a limit: the work it counted, in nanoseconds, and what it had counted
            after each call for samples. */
        double work = 0.0;
        std::vector<double> workAfterReads;

        bool operator== (const Decoded& other) const
        {
            return opened == other.opened && format == other.format && codes == other.codes
                && samples.getSize() == other.samples.getSize()
                && (samples.isEmpty() || std::memcmp (samples.getData(), other.samples.getData(), samples.getSize()) == 0);
        }
    };

    std::ostream& operator<< (std::ostream& s, const Decoded& d)
    {
        s << (d.opened ? "opened" : "refused") << ", format";

        for (auto f : d.format)
            s << ' ' << f;

        s << ", " << d.codes.size() << " codes, " << d.samples.getSize() << " bytes of samples";
        return s;
    }

    /** A file in memory, read by any of the libraries' callbacks. */
    struct MemoryFile
    {
        const juce::MemoryBlock& bytes;
        size_t position = 0;

        size_t read (void* destination, size_t count)
        {
            const auto got = juce::jmin (count, bytes.getSize() - position);
            std::memcpy (destination, static_cast<const char*> (bytes.getData()) + position, got);
            position += got;
            return got;
        }

        bool seek (juce::int64 offset, int whence)
        {
            const auto origin = whence == SEEK_CUR ? (juce::int64) position : whence == SEEK_END ? (juce::int64) bytes.getSize() : 0;

            if (origin + offset < 0 || origin + offset > (juce::int64) bytes.getSize())
                return false;

            position = (size_t) (origin + offset);
            return true;
        }
    };

    //==============================================================================
    /** libvorbisfile's calls, from the plug-in's copy or from Debian's. */
    struct Vorbisfile
    {
        decltype (&ov_open_callbacks) open = ov_open_callbacks;
        decltype (&ov_info) info = ov_info;
        decltype (&ov_pcm_total) total = ov_pcm_total;
        decltype (&ov_read_float) readFloat = ov_read_float;
        decltype (&ov_clear) clear = ov_clear;
        /** Opened as a stream, with no seek callback, as the plug-in's reader opens files. */
        bool asStream = false;
        /** Ours only, read as a stream: the frames the read keeps, as the plug-in's reader sets
            them (0 for no limit). */
        ogg_int64_t decodeLimit = 0;
        /** Ours only, with a decode limit: the work a read may do, in nanoseconds as libvorbis
            counts it (0 for its own budget). */
        double workLimit = 0.0;
        /** Ours only: a stream read opened with these bounds, in force from its first page (the
            decode and work limits above are then set by them alone). */
        std::optional<ov_stream_bounds> bounds;
        /** Ours only: the comments the first link keeps, after opening. */
        mutable long commentsKept = -1;
    };

    std::optional<Vorbisfile> systemVorbisfile (std::string& problems)
    {
        auto* handle = openSystemLibrary ("libvorbisfile.so.3");

        if (handle == nullptr)
            return {};

        Vorbisfile v;
        resolve (v.open, handle, "ov_open_callbacks", "libvorbisfile.so", problems);
        resolve (v.info, handle, "ov_info", "libvorbisfile.so", problems);
        resolve (v.total, handle, "ov_pcm_total", "libvorbisfile.so", problems);
        resolve (v.readFloat, handle, "ov_read_float", "libvorbisfile.so", problems);
        resolve (v.clear, handle, "ov_clear", "libvorbisfile.so", problems);

        // What libvorbisfile calls in turn is Debian's libvorbis over Debian's libogg.
        int (*synthesis) (vorbis_block*, ogg_packet*) = nullptr;
        int (*syncInit) (ogg_sync_state*) = nullptr;
        resolve (synthesis, handle, "vorbis_synthesis", "libvorbis.so", problems);
        resolve (syncInit, handle, "ogg_sync_init", "libogg.so", problems);
        return v;
    }

    Decoded decode (const Vorbisfile& library, const juce::MemoryBlock& bytes, size_t maxBytes = 64 << 20)
    {
        MemoryFile file { bytes };
        ov_callbacks callbacks {
            [] (void* d, size_t size, size_t count, void* f) { return static_cast<MemoryFile*> (f)->read (d, size * count) / juce::jmax ((size_t) 1, size); },
            [] (void* f, ogg_int64_t offset, int whence) { return static_cast<MemoryFile*> (f)->seek (offset, whence) ? 0 : -1; },
            nullptr,
            [] (void* f) { return (long) static_cast<MemoryFile*> (f)->position; }
        };

        if (library.asStream)
            callbacks.seek_func = nullptr, callbacks.tell_func = nullptr;

        Decoded decoded;
        OggVorbis_File vf;

        if (library.bounds.has_value() ? ov_open_stream_callbacks (&file, &vf, &*library.bounds, callbacks) != 0
                                       : library.open (&file, &vf, nullptr, 0, callbacks) != 0)
            return decoded;

        decoded.opened = true;

        if (library.bounds.has_value())
            library.commentsKept = vf.vc->comments;

        if (library.decodeLimit > 0)
            vf.decode_limit = library.decodeLimit;

        if (library.workLimit > 0.0)
            vf.work_limit = library.workLimit;

        const auto* info = library.info (&vf, -1);
        decoded.format = { info->channels, info->rate, library.total (&vf, -1) };
        juce::MemoryOutputStream samples (decoded.samples, false);

        for (int errorsInARow = 0; errorsInARow < 16 && samples.getDataSize() < maxBytes;)
        {
            float** pcm = nullptr;
            int section = 0;
            const auto got = library.readFloat (&vf, &pcm, 4096, &section);

            if (library.decodeLimit > 0)
                decoded.workAfterReads.push_back (vf.work);

            if (got == 0)
                break;

            if (got < 0)
            {
                decoded.codes.push_back (got);
                ++errorsInARow;
                continue;
            }

            errorsInARow = 0;
            decoded.codes.push_back (section);

            for (int c = 0; c < library.info (&vf, section)->channels; ++c)
                samples.write (pcm[c], (size_t) got * sizeof (float));
        }

        samples.flush();

        if (library.decodeLimit > 0 || library.bounds.has_value())
            decoded.samplesDecoded = vf.decoded, decoded.work = vf.work;

        library.clear (&vf);
        return decoded;
    }

    //==============================================================================
    /** libFLAC's decoder calls, from the plug-in's copy or from Debian's. */
    struct Flac
    {
        decltype (&FLAC__stream_decoder_new) create = FLAC__stream_decoder_new;
        decltype (&FLAC__stream_decoder_init_stream) init = FLAC__stream_decoder_init_stream;
        decltype (&FLAC__stream_decoder_process_until_end_of_stream) process = FLAC__stream_decoder_process_until_end_of_stream;
        decltype (&FLAC__stream_decoder_get_state) state = FLAC__stream_decoder_get_state;
        decltype (&FLAC__stream_decoder_finish) finish = FLAC__stream_decoder_finish;
        decltype (&FLAC__stream_decoder_delete) destroy = FLAC__stream_decoder_delete;
    };

    std::optional<Flac> systemFlac (std::string& problems)
    {
        auto* handle = openSystemLibrary ("libFLAC.so.12");

        if (handle == nullptr)
            return {};

        Flac f;
        resolve (f.create, handle, "FLAC__stream_decoder_new", "libFLAC.so", problems);
        resolve (f.init, handle, "FLAC__stream_decoder_init_stream", "libFLAC.so", problems);
        resolve (f.process, handle, "FLAC__stream_decoder_process_until_end_of_stream", "libFLAC.so", problems);
        resolve (f.state, handle, "FLAC__stream_decoder_get_state", "libFLAC.so", problems);
        resolve (f.finish, handle, "FLAC__stream_decoder_finish", "libFLAC.so", problems);
        resolve (f.destroy, handle, "FLAC__stream_decoder_delete", "libFLAC.so", problems);
        return f;
    }

    struct FlacClient
    {
        MemoryFile file;
        Decoded& decoded;
        juce::MemoryOutputStream samples { decoded.samples, false };
    };

    Decoded decode (const Flac& library, const juce::MemoryBlock& bytes)
    {
        Decoded decoded;
        FlacClient client { { bytes }, decoded };
        auto* decoder = library.create();

        const auto read = [] (const FLAC__StreamDecoder*, FLAC__byte* buffer, size_t* count, void* c)
        {
            *count = static_cast<FlacClient*> (c)->file.read (buffer, *count);
            return *count > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        };
        const auto seek = [] (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* c)
        {
            return static_cast<FlacClient*> (c)->file.seek ((juce::int64) offset, SEEK_SET) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                                             : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        };
        const auto tell = [] (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* c)
        {
            *offset = static_cast<FlacClient*> (c)->file.position;
            return FLAC__STREAM_DECODER_TELL_STATUS_OK;
        };
        const auto length = [] (const FLAC__StreamDecoder*, FLAC__uint64* size, void* c)
        {
            *size = static_cast<FlacClient*> (c)->file.bytes.getSize();
            return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
        };
        const auto eof = [] (const FLAC__StreamDecoder*, void* c) -> FLAC__bool
        {
            auto& file = static_cast<FlacClient*> (c)->file;
            return file.position >= file.bytes.getSize();
        };
        const auto write = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* c)
        {
            auto& client = *static_cast<FlacClient*> (c);
            client.decoded.codes.push_back (frame->header.blocksize);

            for (unsigned ch = 0; ch < frame->header.channels; ++ch)
                client.samples.write (buffer[ch], frame->header.blocksize * sizeof (FLAC__int32));

            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        };
        const auto metadata = [] (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* c)
        {
            if (m->type == FLAC__METADATA_TYPE_STREAMINFO)
            {
                const auto& info = m->data.stream_info;
                static_cast<FlacClient*> (c)->decoded.format = { info.sample_rate, info.channels, info.bits_per_sample,
                                                                 (juce::int64) info.total_samples };
            }
        };
        const auto error = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* c)
        {
            static_cast<FlacClient*> (c)->decoded.codes.push_back (-1 - (juce::int64) status);
        };

        if (library.init (decoder, read, seek, tell, length, eof, write, metadata, error, &client) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        {
            decoded.opened = library.process (decoder);
            decoded.codes.push_back (-100 - (juce::int64) library.state (decoder));
            library.finish (decoder);
        }

        library.destroy (decoder);
        client.samples.flush();
        return decoded;
    }

    //==============================================================================
    /** libmpg123's calls, from the plug-in's copy or from Debian's. */
    struct Mpg123
    {
        decltype (&mpg123_init) init = mpg123_init;
        decltype (&mpg123_new) create = mpg123_new;
        decltype (&mpg123_delete) destroy = mpg123_delete;
        decltype (&mpg123_param) param = mpg123_param;
        decltype (&mpg123_format_none) formatNone = mpg123_format_none;
        decltype (&mpg123_rates) rates = mpg123_rates;
        decltype (&mpg123_format) format = mpg123_format;
        decltype (&mpg123_open_feed) openFeed = mpg123_open_feed;
        decltype (&mpg123_feed) feed = mpg123_feed;
        decltype (&mpg123_read) read = mpg123_read;
        decltype (&mpg123_getformat) getFormat = mpg123_getformat;
        decltype (&mpg123_current_decoder) decoder = mpg123_current_decoder;
        decltype (&mpg123_replace_reader_handle) replaceReaderHandle = mpg123_replace_reader_handle;
        decltype (&mpg123_open_handle) openHandle = mpg123_open_handle;
        /** Read through a reader callback that cannot seek, with these flags added, as
            processor/Mpg123AudioFormat reads (MPG123_SEEKBUFFER among them); fed otherwise. */
        bool throughReader = false;
        long readerFlags = MPG123_SEEKBUFFER;
    };

    std::optional<Mpg123> systemMpg123 (std::string& problems)
    {
        auto* handle = openSystemLibrary ("libmpg123.so.0");

        if (handle == nullptr)
            return {};

        Mpg123 m;
        resolve (m.init, handle, "mpg123_init", "libmpg123.so", problems);
        resolve (m.create, handle, "mpg123_new", "libmpg123.so", problems);
        resolve (m.destroy, handle, "mpg123_delete", "libmpg123.so", problems);
        resolve (m.param, handle, "mpg123_param", "libmpg123.so", problems);
        resolve (m.formatNone, handle, "mpg123_format_none", "libmpg123.so", problems);
        resolve (m.rates, handle, "mpg123_rates", "libmpg123.so", problems);
        resolve (m.format, handle, "mpg123_format", "libmpg123.so", problems);
        resolve (m.openFeed, handle, "mpg123_open_feed", "libmpg123.so", problems);
        resolve (m.feed, handle, "mpg123_feed", "libmpg123.so", problems);
        resolve (m.read, handle, "mpg123_read", "libmpg123.so", problems);
        resolve (m.getFormat, handle, "mpg123_getformat", "libmpg123.so", problems);
        resolve (m.decoder, handle, "mpg123_current_decoder", "libmpg123.so", problems);
        resolve (m.replaceReaderHandle, handle, "mpg123_replace_reader_handle", "libmpg123.so", problems);
        resolve (m.openHandle, handle, "mpg123_open_handle", "libmpg123.so", problems);
        return m;
    }

    /** Decodes to 32-bit float at the file's own rate, as processor/Mpg123AudioFormat asks. */
    Decoded decode (const Mpg123& library, const juce::MemoryBlock& bytes)
    {
        Decoded decoded;
        library.init();
        int error = 0;
        auto* h = library.create (nullptr, &error);

        if (h == nullptr)
            return decoded;

        library.param (h, MPG123_ADD_FLAGS, MPG123_QUIET | (library.throughReader ? library.readerFlags : 0), 0.0);
        library.formatNone (h);
        const long* rates = nullptr;
        size_t numRates = 0;
        library.rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            library.format (h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        MemoryFile file { bytes };
        const auto readFile = [] (void* handle, void* destination, size_t count) -> mpg123_ssize_t
        {
            return (mpg123_ssize_t) static_cast<MemoryFile*> (handle)->read (destination, count);
        };
        const auto opened = library.throughReader
            ? library.replaceReaderHandle (h, readFile, nullptr, nullptr) == MPG123_OK && library.openHandle (h, &file) == MPG123_OK
            : library.openFeed (h) == MPG123_OK
                  && library.feed (h, static_cast<const unsigned char*> (bytes.getData()), bytes.getSize()) == MPG123_OK;

        if (opened)
        {
            juce::MemoryOutputStream samples (decoded.samples, false);
            std::vector<unsigned char> block (32768);

            for (int reads = 0; reads < 100000; ++reads)
            {
                size_t done = 0;
                const auto result = library.read (h, block.data(), block.size(), &done);
                samples.write (block.data(), done);

                if (result == MPG123_NEW_FORMAT)
                {
                    long rate = 0;
                    int channels = 0, encoding = 0;
                    library.getFormat (h, &rate, &channels, &encoding);
                    decoded.opened = true;
                    decoded.format.insert (decoded.format.end(), { rate, channels, encoding });
                    // The same synth must have been chosen: its name is part of the format.
                    for (const auto* name = library.decoder (h); name != nullptr && *name != 0; ++name)
                        decoded.format.push_back (*name);
                }
                else if (result != MPG123_OK)
                {
                    decoded.codes.push_back (result);

                    if (result == MPG123_NEED_MORE || result == MPG123_DONE || result == MPG123_ERR)
                        break;
                }
            }

            samples.flush();
        }

        library.destroy (h);
        return decoded;
    }

    //==============================================================================
    /** A short kick with noise on top, different on each channel. */
    juce::AudioBuffer<float> kick (int numChannels, double sampleRate, double seconds)
    {
        juce::AudioBuffer<float> audio (numChannels, (int) (sampleRate * seconds));
        juce::Random random (numChannels * 100003 + (int) sampleRate);

        for (int c = 0; c < numChannels; ++c)
        {
            double phase = 0.0;

            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const auto t = i / sampleRate;
                phase += juce::MathConstants<double>::twoPi * (45.0 + 130.0 * std::exp (-t * 25.0)) / sampleRate;
                const auto body = 0.8 * std::exp (-t * 8.0) * std::sin (phase + c * 0.5);
                const auto noise = (0.3 * std::exp (-t * 150.0) + 0.01) * (random.nextFloat() * 2.0f - 1.0f);
                audio.setSample (c, i, (float) (body + noise));
            }
        }

        return audio;
    }

    juce::MemoryBlock write (juce::AudioFormat& format, int numChannels, double sampleRate, int bits, int quality)
    {
        juce::MemoryBlock bytes;
        const auto audio = kick (numChannels, sampleRate, 0.4);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (new juce::MemoryOutputStream (bytes, false), sampleRate,
                                                                                 (unsigned int) numChannels, bits, {}, quality));

        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            ADD_FAILURE() << format.getFormatName() << " did not write " << numChannels << " channels at " << sampleRate << " Hz, " << bits << " bits";

        writer.reset();
        return bytes;
    }

    /** An 8-bit FLAC file, which JUCE's writer does not make, from libFLAC's own encoder. */
    juce::MemoryBlock writeEightBitFlac (int numChannels, unsigned sampleRate)
    {
        juce::MemoryBlock bytes;
        juce::MemoryOutputStream out (bytes, false);
        const auto audio = kick (numChannels, sampleRate, 0.4);
        std::vector<FLAC__int32> interleaved;

        for (int i = 0; i < audio.getNumSamples(); ++i)
            for (int c = 0; c < numChannels; ++c)
                interleaved.push_back (juce::jlimit (-128, 127, juce::roundToInt (audio.getSample (c, i) * 127.0f)));

        auto* encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_channels (encoder, (unsigned) numChannels);
        FLAC__stream_encoder_set_bits_per_sample (encoder, 8);
        FLAC__stream_encoder_set_sample_rate (encoder, sampleRate);
        FLAC__stream_encoder_set_compression_level (encoder, 5);
        const auto written = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t count, uint32_t, uint32_t, void* o)
        {
            return static_cast<juce::MemoryOutputStream*> (o)->write (buffer, count) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                                       : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        };

        const auto ok = FLAC__stream_encoder_init_stream (encoder, written, nullptr, nullptr, nullptr, &out) == FLAC__STREAM_ENCODER_INIT_STATUS_OK
                     && FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (unsigned) audio.getNumSamples())
                     && FLAC__stream_encoder_finish (encoder);
        EXPECT_TRUE (ok) << "8-bit FLAC, " << numChannels << " channels at " << sampleRate << " Hz: "
                         << FLAC__stream_encoder_get_resolved_state_string (encoder);
        FLAC__stream_encoder_delete (encoder);
        out.flush();
        return bytes;
    }

    struct Named
    {
        juce::String name;
        juce::MemoryBlock bytes;
    };

    /** Every file compared, decoded by Debian's copy and by ours. */
    template <typename Library>
    void expectTheSameDecoding (const Library& system, const std::vector<Named>& files, const Library& own = {})
    {
        int decodedByBoth = 0;

        for (const auto& f : files)
        {
            const auto theirs = decode (system, f.bytes);
            const auto ours = decode (own, f.bytes);
            EXPECT_TRUE (ours == theirs) << f.name << ": ours " << ours << ", Debian's " << theirs;
            decodedByBoth += theirs.opened && theirs.samples.getSize() > 0 ? 1 : 0;
        }

        EXPECT_GE (decodedByBoth, (int) files.size() - 2);
    }
}

//==============================================================================
TEST (OwnCodecLibraries, DecodeOggVorbisSampleForSampleAsDebiansLibvorbisfile)
{
    std::string problems;
    const auto system = systemVorbisfile (problems);

    if (! system.has_value())
        GTEST_SKIP() << "no libvorbisfile.so.3 on this machine to compare with";

    ASSERT_TRUE (problems.empty()) << problems;

    juce::OggVorbisAudioFormat format;
    std::vector<Named> files;

    // Qualities from 64 to 500 kbit/s (JUCE's indices 0 to 10), mono and stereo, 22050 to 96000 Hz.
    for (const auto rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
        for (const auto channels : { 1, 2 })
            for (const auto quality : { 0, 4, 7, 10 })
                files.push_back ({ juce::String (channels) + " channels, " + juce::String (rate) + " Hz, quality " + juce::String (quality),
                                   write (format, channels, rate, 16, quality) });

    // A damaged file both refuse after its headers.
    files.push_back ({ "fuzzed, chained streams whose second breaks off", DamagedAudioFiles::fuzzedOgg() });

    // A book larger than encoders write, yet far below what our libvorbis refuses; chains.
    const auto mono = CraftedOggFiles::withSerial (write (format, 1, 22050.0, 16, 4), 1);
    const auto stereo = CraftedOggFiles::withSerial (write (format, 2, 44100.0, 16, 4), 2);
    files.push_back ({ "an unused book of 4096 entries", CraftedOggFiles::withUnusedCodebooks (mono, 1, 4096) });
    files.push_back ({ "two links", CodecAudioFiles::chain ({ mono, stereo }) });
    files.push_back ({ "a link, then Opus", CodecAudioFiles::chain ({ stereo, CraftedOggFiles::opusHeaders (3) }) });
    files.push_back ({ "tagged, with 40 KB of cover art", CraftedOggFiles::withComments (stereo, CodecAudioFiles::taggedWithCoverArt (40000)) });
    files.push_back ({ "two links with 60,000 bytes of junk between them",
                       CodecAudioFiles::chain ({ mono, CraftedOggFiles::junk (60000), stereo }) });

    // Floor 0 as the encoder's betas wrote it (orders 20 and 32 over bark maps of 64 and 256 on
    // blocks of 256 and 2048 samples), and at the most work our libvorbis lets it ask for.
    const std::vector<CraftedOggFiles::FloorZero> betas { { 20, 64 }, { 32, 256 } };
    files.push_back ({ "floor 0, mono 44.1 kHz", CraftedOggFiles::floorZeroStream ({ 1, 44100, 8, 11, betas, 2.0 }) });
    files.push_back ({ "floor 0, stereo 48 kHz", CraftedOggFiles::floorZeroStream ({ 2, 48000, 8, 11, betas, 2.0 }) });
    files.push_back ({ "floor 0, short blocks alone", CraftedOggFiles::floorZeroStream ({ 2, 44100, 8, 8, { betas[0] }, 1.0 }) });
    files.push_back ({ "floor 0 at its bound", CraftedOggFiles::floorZeroStream ({ 2, 183000, 8, 8, { betas[0] }, 1.0 }) });

    // Residue, coupling and floor 1 asking for more work than encoders ask, inside our bounds.
    files.push_back ({ "residue 2 over 16 channels in 8 stages, 384 kHz",
                       CraftedOggFiles::residueStream ({ .channels = 16, .rate = 384000, .seconds = 0.1 }) });
    files.push_back ({ "256 coupling steps in stereo",
                       CraftedOggFiles::residueStream ({ .channels = 2, .stages = 1, .partitionSize = 4096, .bookDimension = 4096,
                                                         .lookupType = 2, .couplingSteps = 256, .randomValues = true, .seconds = 0.2 }) });
    files.push_back ({ "floor 1 of 64 posts on blocks of 256, 8 channels",
                       CraftedOggFiles::residueStream ({ .channels = 8, .blockExponent1 = 8, .residueType = 1, .stages = 1, .partitionSize = 32,
                                                         .bookDimension = 32, .floorPosts = 62, .seconds = 0.2 }) });

    // Streams that spend their work in long codewords: floor 1 posts, a residue's class words and
    // values, floor 0 coefficients through books of up to 523,774 entries; a chain of four setups
    // of the largest; a run of empty packets.
    for (const auto bits : { 27, 9, 2 })
        files.push_back ({ "floor 1 of " + juce::String (bits) + "-bit codewords",
                           CraftedOggFiles::longFloorOneStream ({ .channels = 8, .rate = 48000, .blocks = 24, .codewordBits = bits,
                                                                  .residueValues = 32 }) });

    files.push_back ({ "a chain of four setups of a book of long codewords",
                       CraftedOggFiles::longFloorOneChain ({ .link = { .channels = 2, .rate = 48000, .residueValues = 32 },
                                                             .blocks = 20 }) });
    files.push_back ({ "residue class words of 27 bits", CraftedOggFiles::longPhraseWordsStream ({ .channels = 4, .blocks = 3 }) });
    files.push_back ({ "residue values of 27 bits", CraftedOggFiles::longValueWordsStream ({ .channels = 4, .blocks = 3 }) });
    files.push_back ({ "floor 0 coefficients of 27 bits", CraftedOggFiles::longFloorZeroStream ({ .blocks = 40 }) });
    files.push_back ({ "10,000 empty packets", CraftedOggFiles::withEmptyPackets (mono, 10000) });

    // Opened with seeking, and opened as a stream as the plug-in's reader opens them.
    expectTheSameDecoding (*system, files);

    auto streamed = *system;
    Vorbisfile ownStreamed;
    streamed.asStream = ownStreamed.asStream = true;
    expectTheSameDecoding (streamed, files, ownStreamed);
}

TEST (OwnCodecLibraries, DecodeFlacSampleForSampleAsDebiansLibFLAC)
{
    std::string problems;
    const auto system = systemFlac (problems);

    if (! system.has_value())
        GTEST_SKIP() << "no libFLAC.so.12 on this machine to compare with";

    ASSERT_TRUE (problems.empty()) << problems;

    juce::FlacAudioFormat format;
    std::vector<Named> files;

    for (const auto rate : { 22050.0, 44100.0, 96000.0 })
        for (const auto channels : { 1, 2 })
        {
            for (const auto bits : { 16, 24 })
                for (const auto quality : { 0, 5, 8 })
                    files.push_back ({ juce::String (bits) + " bits, " + juce::String (channels) + " channels, " + juce::String (rate)
                                           + " Hz, level " + juce::String (quality),
                                       write (format, channels, rate, bits, quality) });

            files.push_back ({ "8 bits, " + juce::String (channels) + " channels, " + juce::String (rate) + " Hz",
                               writeEightBitFlac (channels, (unsigned) rate) });
        }

    // A damaged frame whose residuals add up beyond 32 bits.
    files.push_back ({ "fuzzed, a damaged 24-bit frame", DamagedAudioFiles::fuzzedFlac() });

    expectTheSameDecoding (*system, files);
}

TEST (OwnCodecLibraries, DecodeMp3SampleForSampleAsDebiansLibmpg123)
{
    std::string problems;
    const auto system = systemMpg123 (problems);

    if (! system.has_value())
        GTEST_SKIP() << "no libmpg123.so.0 on this machine to compare with";

    ASSERT_TRUE (problems.empty()) << problems;

    std::vector<Named> files;

    for (const auto& f : LameMp3Files::all())
    {
        files.push_back ({ f.fileName, f.bytes });

        // Cut inside a frame: both stop at the same sample.
        files.push_back ({ juce::String ("cut ") + f.fileName, juce::MemoryBlock (f.bytes.getData(), f.bytes.getSize() * 2 / 3) });
    }

    expectTheSameDecoding (*system, files);
}

// Read through a reader that cannot seek, with MPG123_SEEKBUFFER, as the plug-in's MP3 reader
// reads: tags inside the stream that libmpg123 skips (APE tags, ID3v2 tags it does not parse or
// is told to skip), which our libmpg123 skips without buffering, and cover art; parsed, and
// skipped as the reader has them skipped.
TEST (OwnCodecLibraries, DecodeMp3WithTagsInsideThroughAReaderAsDebiansLibmpg123)
{
    std::string problems;
    auto system = systemMpg123 (problems);

    if (! system.has_value())
        GTEST_SKIP() << "no libmpg123.so.0 on this machine to compare with";

    ASSERT_TRUE (problems.empty()) << problems;

    const auto lame = LameMp3Files::all();
    const auto& kick = lame[3].bytes;
    std::vector<Named> files;

    for (const auto& f : lame)
        files.push_back ({ f.fileName, f.bytes });

    using namespace CraftedMp3Files;
    const std::pair<const char*, std::function<void (juce::OutputStream&)>> tags[] {
        { "an APE tag of 1 MB", [] (juce::OutputStream& o) { writeApeTag (o, 1 << 20); } },
        { "an APE tag of 5,000 bytes", [] (juce::OutputStream& o) { writeApeTag (o, 5000); } },
        { "an APE tag of 3,000 bytes", [] (juce::OutputStream& o) { writeApeTag (o, 3000); } },
        { "an ID3v2.5 tag of 1 MB", [] (juce::OutputStream& o) { writeId3v2Tag (o, 5, 1 << 20); } },
        { "an ID3v2.4 tag of 1 MB", [] (juce::OutputStream& o) { writeId3v2Tag (o, 4, 1 << 20); } },
        { "an ID3v2.3 tag of 2,000 TXXX frames", [] (juce::OutputStream& o) { writeTxxxTag (o, 2000); } },
        { "cover art of 2 MB", [] (juce::OutputStream& o) { writeCoverArtTag (o, 2 << 20); } },
        { "1,000 empty ID3v2 tags", [] (juce::OutputStream& o) { writeEmptyId3v2Tags (o, 1000); } },
    };

    for (const auto& [name, write] : tags)
    {
        files.push_back ({ juce::String ("frames, ") + name + ", frames", between (kick, write, kick) });
        files.push_back ({ juce::String ("frames, ") + name + " cut short", RecordedAudioFiles::cut (between (kick, write, kick), kick.getSize() + 2000) });
    }

    Mpg123 ours;
    system->throughReader = ours.throughReader = true;
    expectTheSameDecoding (*system, files, ours);

    system->readerFlags = ours.readerFlags = MPG123_SEEKBUFFER | MPG123_SKIP_ID3V2;
    expectTheSameDecoding (*system, files, ours);
}

// Setups whose decode tables add up to far more than any encoder writes: one unused book of
// 2^23 - 1 entries (on which Debian's libvorbis overflows its stack building the tables) and 200
// of 2^19 - 1 (seconds and a gigabyte). Ours refuses both headers as it unpacks them.
TEST (OwnCodecLibraries, RefuseASetupThatAsksForFarLargerTablesThanEncodersWrite)
{
    juce::OggVorbisAudioFormat format;
    const auto mono = write (format, 1, 22050.0, 16, 4);

    for (const auto& [count, entries] : { std::pair { 1, (1u << 23) - 1 }, std::pair { 200, (1u << 19) - 1 } })
    {
        const auto crafted = CraftedOggFiles::withUnusedCodebooks (mono, count, entries);

        for (const auto asStream : { false, true })
        {
            Vorbisfile ours;
            ours.asStream = asStream;
            EXPECT_FALSE (decode (ours, crafted).opened) << count << " books of " << entries << " entries";
        }
    }
}

// What a stream read may cost, bounded where Debian's libvorbis reads on: floor 0 asking for
// more work a second than 3.8 times the heaviest its encoders asked (the betas' short blocks in
// stereo at 48 kHz; at 184 kHz their shape is past it), more than 64 KiB of junk between pages,
// and setups past four times the bound of one over a chain. Ours refuses the first, and ends
// the others' audio where the bound is passed, keeping what came before.
TEST (OwnCodecLibraries, BoundWhatFloorZeroJunkAndAChainsSetupsAskOfAStreamRead)
{
    std::string problems;
    const auto system = systemVorbisfile (problems);
    juce::OggVorbisAudioFormat format;
    const auto mono = CraftedOggFiles::withSerial (write (format, 1, 22050.0, 16, 4), 1);
    const auto largeSetup = CraftedOggFiles::withUnusedCodebooks (mono, 1, (1u << 19) - (1u << 15));

    // The link after the junk is longer than the page the junk's last false capture claims,
    // which libogg waits for in full before it moves on: 3 s of noise.
    juce::AudioBuffer<float> noise (2, 3 * 44100);
    juce::Random random (7);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < noise.getNumSamples(); ++i)
            noise.setSample (ch, i, random.nextFloat() - 0.5f);

    const auto longLink = CraftedOggFiles::withSerial (CodecAudioFiles::ogg (noise, 44100.0, 10), 2);
    ASSERT_GT (longLink.getSize(), (size_t) 70000);

    std::vector<juce::MemoryBlock> chain { mono };

    for (juce::uint32 serial = 3; serial < 15; ++serial)
        chain.push_back (CraftedOggFiles::headersOnly (largeSetup, serial));

    chain.push_back (longLink);

    Vorbisfile ours;
    ours.asStream = true;
    const auto first = decode (ours, mono);
    ASSERT_GT (first.samples.getSize(), 0u);
    ASSERT_TRUE (decode (ours, largeSetup).opened);

    EXPECT_FALSE (decode (ours, CraftedOggFiles::floorZeroStream ({ 2, 184000, 8, 8, { { 20, 64 } }, 1.0 })).opened);

    for (const auto& [name, bytes] : { std::pair { "a link, 65,536 bytes of junk, a link", CodecAudioFiles::chain ({ mono, CraftedOggFiles::junk (65536), longLink }) },
                                       std::pair { "a link, 20 links of large setups, a link", CodecAudioFiles::chain (chain) } })
    {
        const auto read = decode (ours, bytes);
        EXPECT_TRUE (read.opened && read.samples == first.samples) << name;

        if (system.has_value() && problems.empty())
        {
            auto theirs = *system;
            theirs.asStream = true;
            EXPECT_GT (decode (theirs, bytes).samples.getSize(), 2 * first.samples.getSize()) << name;
        }
    }
}

// What a stream read decodes, bounded where Debian's libvorbis decodes on: blocks that pages
// ending the stream at granule position 0 trim to nothing are decoded no further than the frames
// the read keeps and two long blocks; a stream whose every partition takes every stage of a setup
// our libvorbis lets through ends once its work passes the budget of a read, keeping the samples
// Debian's gives up to there; residue and coupling past what encoders' setups ask are refused.
TEST (OwnCodecLibraries, BoundTheBlocksAndTheWorkAStreamReadDecodes)
{
    std::string problems;
    const auto system = systemVorbisfile (problems);
    const bool compare = system.has_value() && problems.empty();
    auto theirs = system.value_or (Vorbisfile {});
    theirs.asStream = true;

    Vorbisfile ours;
    ours.asStream = true;

    // 100 blocks of 4096 samples, each trimmed away by its page.
    const auto trimmed = CraftedOggFiles::eachPacketOnAnEndPage (CraftedOggFiles::residueStream ({ .stages = 1 }), 100);
    ours.decodeLimit = 48000;
    const auto read = decode (ours, trimmed);
    EXPECT_TRUE (read.opened && read.samples.isEmpty());
    EXPECT_GE (read.samplesDecoded, 48000);
    EXPECT_LE (read.samplesDecoded, 48000 + 2 * 4096 + 4096);

    // 3.5 s of residue 2 over 16 channels in 8 stages at 384 kHz, read with a budget of 1 s of
    // work: it counts several seconds.
    const auto heavy = CraftedOggFiles::residueStream ({ .channels = 16, .rate = 384000, .seconds = 3.5 });
    ours.decodeLimit = 4 * 384000;
    ours.workLimit = 1.0e9;
    const auto bounded = decode (ours, heavy, (size_t) 1 << 30);
    ours.workLimit = 0.0;
    ASSERT_TRUE (bounded.opened);
    EXPECT_GE (bounded.work, 1.0e9);
    const auto frameBytes = (size_t) 16 * sizeof (float);
    EXPECT_GT (bounded.samples.getSize(), 384000 * frameBytes);
    EXPECT_LT (bounded.samples.getSize(), (size_t) (3.5 * 384000) * frameBytes);

    if (compare)
    {
        const auto whole = decode (theirs, heavy, (size_t) 1 << 30);
        ASSERT_EQ (whole.samples.getSize(), (size_t) (3.5 * 384000) * frameBytes);
        // Both hand out blocks of the same size, a channel after another: the prefix matches
        // block by block.
        EXPECT_EQ (std::memcmp (whole.samples.getData(), bounded.samples.getData(), bounded.samples.getSize()), 0);
    }

    for (const auto& [name, shape] : { std::pair { "residue 2, 8 stages, 64 channels", CraftedOggFiles::ResidueShape {} },
                                       std::pair { "256 coupling steps, 64 channels at 384 kHz",
                                                   CraftedOggFiles::ResidueShape { .rate = 384000, .stages = 1, .partitionSize = 4096,
                                                                                   .bookDimension = 4096, .couplingSteps = 256, .seconds = 0.1 } } })
    {
        ours.decodeLimit = 0;
        EXPECT_FALSE (decode (ours, CraftedOggFiles::residueStream (shape)).opened) << name;

        if (compare)
            EXPECT_TRUE (decode (theirs, CraftedOggFiles::residueStream (shape), 4096).opened) << name;
    }
}

// Streams whose work is in codewords of up to 27 bits, in books of up to 523,774 entries, read
// sample for sample as the same streams whose codewords are of a few bits, or one: every codeword
// is written as libvorbis assigns it and decodes to the entry meant, where a codeword out of place
// would end the floor or residue of its packet there. A run of empty packets reads as the stream
// without it.
TEST (OwnCodecLibraries, DecodeStreamsOfLongCodewordsAsTheSameStreamsOfShortOnes)
{
    std::string problems;
    const auto system = systemVorbisfile (problems);
    auto theirs = system.value_or (Vorbisfile {});
    theirs.asStream = true;
    Vorbisfile ours;
    ours.asStream = true;

    juce::OggVorbisAudioFormat format;
    const auto mono = write (format, 1, 22050.0, 16, 4);
    const CraftedOggFiles::LongFloorOneShape floorOne { .channels = 8, .rate = 48000, .blocks = 24, .residueValues = 32 };
    const CraftedOggFiles::LongFloorOneChainShape chain { .link = { .channels = 2, .rate = 48000, .residueValues = 32 }, .blocks = 20 };
    const auto shortFloorOne = [] (auto shape) { shape.codewordBits = 2; return shape; };
    auto shortChain = chain;
    shortChain.link.codewordBits = 2;

    const struct
    {
        const char* name;
        juce::MemoryBlock stream, same;
    } rows[] {
        { "floor 1, 27 bits",        CraftedOggFiles::longFloorOneStream (floorOne), CraftedOggFiles::longFloorOneStream (shortFloorOne (floorOne)) },
        { "floor 1, 9 bits",         CraftedOggFiles::longFloorOneStream ({ .channels = 8, .rate = 48000, .blocks = 24, .codewordBits = 9,
                                                                            .residueValues = 32 }),
                                     CraftedOggFiles::longFloorOneStream (shortFloorOne (floorOne)) },
        { "a chain of floor 1",      CraftedOggFiles::longFloorOneChain (chain), CraftedOggFiles::longFloorOneChain (shortChain) },
        // Packets of 112 and 221 KB, each over pages of 255 segments.
        { "residue class words",     CraftedOggFiles::longPhraseWordsStream ({ .channels = 16, .blocks = 3 }),
                                     CraftedOggFiles::longPhraseWordsStream ({ .channels = 16, .blocks = 3, .bookEntries = 0 }) },
        { "residue values",          CraftedOggFiles::longValueWordsStream ({ .channels = 16, .blocks = 3 }),
                                     CraftedOggFiles::longValueWordsStream ({ .channels = 16, .blocks = 3, .bookEntries = 0 }) },
        { "floor 0 coefficients",    CraftedOggFiles::longFloorZeroStream ({ .blocks = 40 }),
                                     CraftedOggFiles::longFloorZeroStream ({ .blocks = 40, .bookEntries = 0 }) },
        { "a run of empty packets",  CraftedOggFiles::withEmptyPackets (mono, 1000), mono },
    };

    for (const auto& row : rows)
    {
        for (const auto* library : { &ours, &theirs })
        {
            if (library == &theirs && ! (system.has_value() && problems.empty()))
                continue;

            const auto read = decode (*library, row.stream), same = decode (*library, row.same);
            const auto label = juce::String (row.name) + (library == &ours ? ", ours" : ", Debian's");
            EXPECT_TRUE (read.opened && read.samples.getSize() > 0) << label << ": " << read;
            EXPECT_TRUE (read.samples == same.samples) << label << ": " << read << "; " << same;

            const auto* samples = static_cast<const float*> (read.samples.getData());
            const auto peak = std::accumulate (samples, samples + read.samples.getSize() / sizeof (float), 0.0f,
                                               [] (float p, float x) { return juce::jmax (p, std::abs (x)); });
            EXPECT_GT (peak, 0.0f) << label;
        }
    }
}

// A stream read counts every codeword at the cost of its path through its book, and every packet,
// even one that decodes nothing: a stream whose work is in floor 1 posts or residue class words of
// 27 bits, or in a run of empty packets, ends once its work reaches the read's budget, within a
// packet's work past it, and not at the file's end, keeping the samples Debian's libvorbisfile
// gives up to there. The budget is a quarter of the way from what the first call for samples
// counts (the link's decoder built, a book of 523,774 codewords among it) to what the whole read
// counts: a few ms.
TEST (OwnCodecLibraries, EndAStreamReadOnceItsCodewordsAndPacketsReachItsWorkBudget)
{
    std::string problems;
    const auto system = systemVorbisfile (problems);
    auto theirs = system.value_or (Vorbisfile {});
    theirs.asStream = true;

    // The empty packets come after the first audio page of 3 s of mono, which takes several.
    const auto mono = CodecAudioFiles::ogg (kick (1, 22050.0, 3.0), 22050.0, 4);
    const auto floorOne = CraftedOggFiles::longFloorOneStream ({ .channels = 8, .rate = 48000, .blocks = 60, .residueValues = 32 });
    const auto classWords = CraftedOggFiles::longPhraseWordsStream ({ .channels = 4, .blocks = 6 });

    const struct
    {
        const char* name;
        juce::MemoryBlock stream;
        double rate;
        /** The stream whose calls for samples show the most work a packet takes. */
        juce::MemoryBlock packetsOf;
    } rows[] {
        { "floor 1 posts of 27 bits",          floorOne,   48000.0,  floorOne },
        { "residue class words of 27 bits",    classWords, 384000.0, classWords },
        { "a million empty packets",           CraftedOggFiles::withEmptyPackets (mono, 1000000), 22050.0, mono },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Vorbisfile ours;
        ours.asStream = true;
        ours.decodeLimit = (ogg_int64_t) (4.0 * row.rate);

        const auto whole = decode (ours, row.stream);
        ASSERT_TRUE (whole.opened);
        ASSERT_GE (whole.workAfterReads.size(), 3u);
        const auto first = whole.workAfterReads.front();
        const auto limit = first + (whole.work - first) / 4.0;

        const auto steps = decode (ours, row.packetsOf).workAfterReads;
        double heaviestPacket = 0.0;

        for (size_t i = 2; i < steps.size(); ++i)
            heaviestPacket = juce::jmax (heaviestPacket, steps[i] - steps[i - 1]);

        ours.workLimit = limit;
        const auto bounded = decode (ours, row.stream);
        EXPECT_GE (bounded.work, limit);
        EXPECT_LE (bounded.work, limit + heaviestPacket) << "past the budget by " << (bounded.work - limit) << " ns";
        EXPECT_GT (bounded.samples.getSize(), 0u);
        EXPECT_LT (bounded.samples.getSize(), whole.samples.getSize());

        const auto full = system.has_value() && problems.empty() ? decode (theirs, row.stream) : whole;
        EXPECT_TRUE (full.samples == whole.samples);
        ASSERT_LE (bounded.samples.getSize(), full.samples.getSize());
        EXPECT_EQ (std::memcmp (full.samples.getData(), bounded.samples.getData(), bounded.samples.getSize()), 0);
    }
}

// What a stream read takes in and holds before and between its audio, bounded where Debian's
// libvorbisfile reads on: the budget of its work ends it at a page of another stream between
// the headers; a packet that would take libogg past the bytes its kind may hold (a comment or
// setup header, or audio) fails the headers or ends the audio there, keeping the samples before
// it; a comment header keeps its first comments, and the file reads on, sample for sample. Each
// bound is set low here, the read opened with it from its first page.
TEST (OwnCodecLibraries, BoundWhatAStreamReadTakesInAndHoldsAroundItsAudio)
{
    std::string problems;
    const auto system = systemVorbisfile (problems);
    const bool compare = system.has_value() && problems.empty();
    auto theirs = system.value_or (Vorbisfile {});
    theirs.asStream = true;

    juce::OggVorbisAudioFormat format;
    const auto mono = CraftedOggFiles::withSerial (write (format, 1, 22050.0, 16, 4), 1);

    Vorbisfile plain;
    plain.asStream = true;
    const auto whole = decode (plain, mono);
    ASSERT_GT (whole.samples.getSize(), 0u);

    const auto bounded = [] (auto set)
    {
        ov_stream_bounds b {};
        b.decode_limit = 4 * 22050;
        set (b);
        return b;
    };

    const auto picture = "METADATA_BLOCK_PICTURE=" + juce::String::repeatedString ("QUJD", 5000);
    // The stream's last page no longer ends it: a packet after the audio goes on with it.
    const auto notEnded = CraftedOggFiles::withEndlessPacketAfter (mono, 0);

    const struct
    {
        const char* name;
        juce::MemoryBlock stream;
        ov_stream_bounds bounds;
        /** The stream whose whole samples ours reads; empty when ours refuses it. */
        juce::MemoryBlock readsAs;
        /** Debian's opens it. */
        bool theyOpen;
    } rows[] {
        { "2,000 empty pages of another stream between the headers", CraftedOggFiles::withForeignPagesInTheHeaders (mono, 2000, 0),
          bounded ([] (auto& b) { b.work_limit = 1.0e5; }), {}, true },
        { "a comment header that never ends",  CraftedOggFiles::withEndlessCommentPacket (mono, 1 << 20),
          bounded ([] (auto& b) { b.comment_bytes_max = 256 << 10; }), {}, false },
        { "a comment header past its bound",   CraftedOggFiles::withComments (mono, { picture, picture }),
          bounded ([] (auto& b) { b.comment_bytes_max = 30000; }), {}, true },
        { "a comment header within its bound", CraftedOggFiles::withComments (mono, { picture, picture }),
          bounded ([] (auto& b) { b.comment_bytes_max = 50000; }), mono, true },
        { "a setup past its bound",            mono, bounded ([] (auto& b) { b.setup_bytes_max = 1000; }), {}, true },
        { "a packet that never ends after the audio", CraftedOggFiles::withEndlessPacketAfter (mono, 1 << 20),
          bounded ([] (auto& b) { b.audio_bytes_max = 256 << 10; }), notEnded, true },
        { "1,000 empty comments, 10 kept",     CraftedOggFiles::withComments (mono, { "TITLE=kick" }, 1000),
          bounded ([] (auto& b) { b.comments_max = 10; }), mono, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Vorbisfile ours;
        ours.asStream = true;
        ours.bounds = row.bounds;
        const auto read = decode (ours, row.stream);

        if (row.readsAs.isEmpty())
            EXPECT_FALSE (read.opened) << read;
        else
            EXPECT_TRUE (read.opened && read.samples == decode (plain, row.readsAs).samples) << read;

        if (compare)
            EXPECT_EQ (decode (theirs, row.stream).opened, row.theyOpen);
    }

    // Kept: the first comments, in order; the file's samples as before.
    Vorbisfile ours;
    ours.asStream = true;
    ours.bounds = bounded ([] (auto& b) { b.comments_max = 10; });
    EXPECT_TRUE (decode (ours, CraftedOggFiles::withComments (mono, { "TITLE=kick" }, 1000)).samples == whole.samples);
    EXPECT_EQ (ours.commentsKept, 10);
    ours.bounds = bounded ([] (auto&) {});
    EXPECT_TRUE (decode (ours, CraftedOggFiles::withComments (mono, { "TITLE=kick", picture }, 1000)).samples == whole.samples);
    EXPECT_EQ (ours.commentsKept, 1002);
}

TEST (OwnCodecLibraries, RefuseEveryReadOfTheOggVorbisFileWhoseCodebookOverfillsItsTree)
{
    // Debian's libvorbis 1.3.7 divides by zero on the second read of this file.
    const auto decoded = decode (Vorbisfile {}, DamagedAudioFiles::oggDividingByZero());

    ASSERT_TRUE (decoded.opened);
    EXPECT_EQ (decoded.samples.getSize(), 0u);
    ASSERT_EQ (decoded.codes.size(), 16u);

    for (const auto code : decoded.codes)
        EXPECT_EQ (code, OV_EBADLINK);
}
