#include "processor/ClickLayer.h"
#include "processor/LibFlacAudioFormat.h"
#include "support/CodecAudioFiles.h"
#include "support/CraftedFlacFiles.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    /** What a read of the bytes gives: the frames decoded (-1 when refused) and how far into the
        bytes it read. */
    struct Taken
    {
        int frames = -1;
        juce::int64 bytes = 0;
    };

    Taken readWithin (const juce::MemoryBlock& file)
    {
        juce::MemoryInputStream stream (file, false);
        LibFlacAudioFormat format;
        const std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (&stream, false));
        Taken taken { reader != nullptr ? (int) reader->lengthInSamples : -1, stream.getPosition() };

        if (reader != nullptr)
            reader->input = nullptr; // the stream is this function's

        return taken;
    }

    juce::AudioBuffer<float> firstSamples (const juce::AudioBuffer<float>& audio, int samples)
    {
        juce::AudioBuffer<float> first (audio.getNumChannels(), samples);

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            first.copyFrom (ch, 0, audio, ch, 0, samples);

        return first;
    }

    /** 2 s of stereo 24-bit audio at 48 kHz, in frames of 4096 samples as the framework writes. */
    juce::AudioBuffer<float> twoSeconds() { return TestAudioFiles::tones (2, 96000, 48000.0); }
}

// Every loop in which libFLAC passes over bytes outside the audio, or inside one frame, ends
// within its bound, however many bytes the file holds: junk before "fLaC", after the metadata or
// after a frame ends the read once libFLAC reports lost sync (within the few kilobytes it has
// buffered, well under the bounds here), and metadata blocks of any kind, ID3v2 tags, and the
// bytes from the first frame on end it once they pass their bound. A file within every bound
// reads whole.
TEST (LibFlacAudioFormat, ReadsTakeInNoMoreThanTheirBounds)
{
    const double rate = 48000.0;
    const auto whole = CodecAudioFiles::flac (twoSeconds(), rate);
    const auto oneFrame = CodecAudioFiles::flac (firstSamples (twoSeconds(), 4096), rate);
    const auto mono = CodecAudioFiles::flac (TestAudioFiles::tones (1, 4096, rate), rate);
    const auto afterMetadata = (juce::int64) CraftedFlacFiles::metadataEnd (whole);
    const juce::int64 run = 4 << 20, kiB = 1 << 10;

    const LibFlacAudioFormat::Bounds low { .metadataBytes = 128 * kiB, .metadataBlocks = 16, .frameBytes = 64 * kiB };
    const LibFlacAudioFormat::ScopedBounds bounds (low);

    using namespace CraftedFlacFiles;
    const auto emptyBlocks = [&whole] (int count)
    {
        Layout blocks;

        for (int i = 0; i < count; ++i)
            blocks.push_back ({ blockHeader (padding, 0) });

        return withAfterStreamInfo (whole, blocks);
    };

    struct Row
    {
        const char* label;
        Layout file;
        int frames;             ///< -1 for a refusal, 0 for fewer than the file holds
        juce::int64 mostBytes;  ///< the most of the file a read takes
    };

    const Row rows[] {
        { "zeros before fLaC",                  withRun (whole, 0, run),                               -1, 64 * kiB },
        { "0xFF before fLaC",                   withRun (whole, 0, run, 0xff),                         -1, 64 * kiB },
        { "zeros after the metadata",           withRun (whole, (size_t) afterMetadata, run),          -1, afterMetadata + 64 * kiB },
        { "0xFF after the metadata",            withRun (whole, (size_t) afterMetadata, run, 0xff),    -1, afterMetadata + 64 * kiB },
        { "zeros after the first frame",        withRun (oneFrame, oneFrame.getSize(), run),           4096, (juce::int64) oneFrame.getSize() + 64 * kiB },
        { "0xFF after the first frame",         withRun (oneFrame, oneFrame.getSize(), run, 0xff),     4096, (juce::int64) oneFrame.getSize() + 64 * kiB },
        { "seek tables",                        withBlocks (whole, seekTable, 4, 64 * kiB),           -1, low.metadataBytes },
        { "padding",                            withBlocks (whole, padding, 4, 64 * kiB),             -1, low.metadataBytes },
        { "Vorbis comments",                    withBlocks (whole, vorbisComment, 4, 64 * kiB),       -1, low.metadataBytes },
        { "pictures",                           withBlocks (whole, picture, 4, 64 * kiB),             -1, low.metadataBytes },
        { "blocks of an unknown kind",          withBlocks (whole, 100, 4, 64 * kiB),                 -1, low.metadataBytes },
        { "ID3v2 tags in front",                behindId3Tags (whole, 4, 64 * kiB),                   -1, low.metadataBytes },
        { "empty ID3v2 tags in front",          { { bytesOf (behindId3Tags ({}, 100000, 0)) }, { whole } }, -1, low.metadataBytes },
        { "more blocks than a read takes",      emptyBlocks (low.metadataBlocks),                      -1, 64 * kiB },
        { "zeros inside a frame",               withZerosInAFrame (mono, run),                         -1, low.metadataBytes + low.frameBytes },
        { "frames past the bound",              { { whole } },                                         0,  low.metadataBytes + low.frameBytes },
        { "metadata and frames within bounds",  withBlocks (oneFrame, seekTable, 1, 64 * kiB),         4096, (juce::int64) oneFrame.getSize() + 64 * kiB + 8 },
    };

    ASSERT_GT (whole.getSize(), (size_t) low.frameBytes);
    ASSERT_LT (whole.getSize(), (size_t) low.frameBytes * 2);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.label);
        const auto taken = readWithin (bytesOf (row.file));

        if (row.frames == 0)
            EXPECT_TRUE (taken.frames > 0 && taken.frames < 96000) << taken.frames << " frames";
        else
            EXPECT_EQ (taken.frames, row.frames);

        EXPECT_LE (taken.bytes, row.mostBytes);
    }
}

// A file as the flac encoder writes it with cover art, tags, a seek table and padding (here
// through libFLAC's own encoder, as the flac program does): a picture of 16 MB,
// 100,000 seek points (a day of audio at a point a second takes 86,400) and an ID3v2 tag with
// art in front read whole under the product's bounds, as the framework's reader reads them.
TEST (LibFlacAudioFormat, FilesWithLargeCoverArtAndSeekTablesReadWhole)
{
    const double rate = 44100.0;
    const auto audio = TestAudioFiles::tones (2, (int) (4.5 * rate), rate);
    std::vector<FLAC__int32> interleaved;

    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            interleaved.push_back ((FLAC__int32) std::lround (audio.getSample (ch, i) * 32767.0f));

    auto* pictureBlock = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PICTURE);
    auto* seekTableBlock = FLAC__metadata_object_new (FLAC__METADATA_TYPE_SEEKTABLE);
    auto* tagsBlock = FLAC__metadata_object_new (FLAC__METADATA_TYPE_VORBIS_COMMENT);
    auto* paddingBlock = FLAC__metadata_object_new (FLAC__METADATA_TYPE_PADDING);

    // 16 MB of art, about the most libFLAC's encoder writes in a block (its writer holds a block
    // of up to 16 MiB with its header).
    std::vector<FLAC__byte> art (16000000, 0x5a);
    std::memcpy (art.data(), "\x89PNG", 4);
    char mime[] = "image/png";
    FLAC__byte description[] = "Front";
    pictureBlock->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
    pictureBlock->data.picture.width = pictureBlock->data.picture.height = 3000;
    pictureBlock->data.picture.depth = 24;
    ASSERT_TRUE (FLAC__metadata_object_picture_set_mime_type (pictureBlock, mime, true));
    ASSERT_TRUE (FLAC__metadata_object_picture_set_description (pictureBlock, description, true));
    ASSERT_TRUE (FLAC__metadata_object_picture_set_data (pictureBlock, art.data(), (FLAC__uint32) art.size(), true));
    ASSERT_TRUE (FLAC__metadata_object_seektable_template_append_spaced_points (seekTableBlock, 100000, (FLAC__uint64) audio.getNumSamples()));

    FLAC__StreamMetadata_VorbisComment_Entry entry;
    ASSERT_TRUE (FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair (&entry, "TITLE", "Kick"));
    ASSERT_TRUE (FLAC__metadata_object_vorbiscomment_append_comment (tagsBlock, entry, false));
    paddingBlock->length = 8192;

    FLAC__StreamMetadata* blocks[] { tagsBlock, seekTableBlock, pictureBlock, paddingBlock };
    juce::MemoryOutputStream out;
    auto* encoder = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (encoder, 2);
    FLAC__stream_encoder_set_bits_per_sample (encoder, 16);
    FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) rate);
    FLAC__stream_encoder_set_compression_level (encoder, 5);
    FLAC__stream_encoder_set_metadata (encoder, blocks, 4);

    const auto written = [] (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t count, uint32_t, uint32_t, void* o)
    {
        return static_cast<juce::MemoryOutputStream*> (o)->write (buffer, count) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                                                   : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    };

    const auto init = FLAC__stream_encoder_init_stream (encoder, written, nullptr, nullptr, nullptr, &out);
    const auto encoded = init == FLAC__STREAM_ENCODER_INIT_STATUS_OK
                      && FLAC__stream_encoder_process_interleaved (encoder, interleaved.data(), (unsigned) audio.getNumSamples())
                      && FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);

    for (auto* block : blocks)
        FLAC__metadata_object_delete (block);

    ASSERT_TRUE (encoded);
    const auto flac = out.getMemoryBlock();
    ASSERT_GT (flac.getSize(), art.size() + 100000 * 18);

    // An ID3v2 tag with 8 MB of art in front, as some taggers write.
    const auto tagged = CraftedFlacFiles::bytesOf (CraftedFlacFiles::behindId3Tags (flac, 1, 8 << 20));

    const auto folder = makeScratchFolder ("LibFlacAudioFormat/cover-art");

    for (const auto& [name, bytes] : { std::pair { "cover art.flac", flac }, std::pair { "behind an ID3v2 tag.flac", tagged } })
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile (name);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        juce::AudioFormatManager formats;
        ClickLayer::registerFileFormats (formats);
        juce::AudioBuffer<float> read;
        double readRate = 0.0;
        juce::String readName;
        ASSERT_TRUE (ClickLayer::readAudioFile (formats, file, read, readRate, readName));

        juce::FlacAudioFormat framework;
        const std::unique_ptr<juce::AudioFormatReader> reader (framework.createReaderFor (new juce::MemoryInputStream (flac, false), true));
        ASSERT_NE (reader, nullptr);
        const auto frames = (int) juce::jmin (reader->lengthInSamples, (juce::int64) (4.0 * rate));
        juce::AudioBuffer<float> expected (2, frames);
        ASSERT_TRUE (reader->read (&expected, 0, frames, 0, true, true));

        EXPECT_EQ (readRate, rate);
        ASSERT_EQ (read.getNumChannels(), 2);
        ASSERT_EQ (read.getNumSamples(), frames);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (read.getReadPointer (ch), expected.getReadPointer (ch), (size_t) frames * sizeof (float)), 0);
    }
}
