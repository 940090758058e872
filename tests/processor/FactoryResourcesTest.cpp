/*
 * Checks the resources compiled into the binary against a table written out by hand: their names,
 * file names, addresses and sizes, and then what they hold. The table drives both the list test
 * and the click test, which decodes its .wav rows and measures the samples, so a resource added to
 * the binary needs a row at the same place. The other tests cover lookups that must fail, the
 * wordmark image and the entries of the preset archive. Everything is read from static memory and
 * nothing is written to it, so the tests can run in any order.
 */
#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    // Holds the addresses of the BinaryData constants themselves, so that a lookup can be compared
    // by pointer and not just by content.
    struct Resource
    {
        const char* name;
        const char* fileName;
        const char* data;
        int size;
    };

    // The resource list in its fixed order.
    const Resource expectedResources[] = {
        { "quillmerewordmark_png", "quillmere-wordmark.png", BinaryData::quillmerewordmark_png, BinaryData::quillmerewordmark_pngSize },
        { "Click_1_wav",  "Click 1.wav",  BinaryData::Click_1_wav,  BinaryData::Click_1_wavSize },
        { "Click_10_wav", "Click 10.wav", BinaryData::Click_10_wav, BinaryData::Click_10_wavSize },
        { "Click_11_wav", "Click 11.wav", BinaryData::Click_11_wav, BinaryData::Click_11_wavSize },
        { "Click_2_wav",  "Click 2.wav",  BinaryData::Click_2_wav,  BinaryData::Click_2_wavSize },
        { "Click_3_wav",  "Click 3.wav",  BinaryData::Click_3_wav,  BinaryData::Click_3_wavSize },
        { "Click_4_wav",  "Click 4.wav",  BinaryData::Click_4_wav,  BinaryData::Click_4_wavSize },
        { "Click_5_wav",  "Click 5.wav",  BinaryData::Click_5_wav,  BinaryData::Click_5_wavSize },
        { "Click_6_wav",  "Click 6.wav",  BinaryData::Click_6_wav,  BinaryData::Click_6_wavSize },
        { "Click_7_wav",  "Click 7.wav",  BinaryData::Click_7_wav,  BinaryData::Click_7_wavSize },
        { "Click_8_wav",  "Click 8.wav",  BinaryData::Click_8_wav,  BinaryData::Click_8_wavSize },
        { "Click_9_wav",  "Click 9.wav",  BinaryData::Click_9_wav,  BinaryData::Click_9_wavSize },
        { "presets_zip",  "presets.zip",  BinaryData::presets_zip,  BinaryData::presets_zipSize },
    };

    // The format deletes the stream even when it cannot make a reader (the true), hence the bare
    // new. The false makes the stream read the static data in place. The result is null for data
    // that is no WAV.
    std::unique_ptr<juce::AudioFormatReader> wavReader (const char* data, int size)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
    }
}

TEST (FactoryResources, ListsHoldTheNamesAndFileNamesInOrder)
{
    // An assertion, because the loop indexes the table with the list's count and would run past
    // the table if the list were longer.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (expectedResources));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto& r = expectedResources[i];
        SCOPED_TRACE (r.name);
        EXPECT_STREQ (BinaryData::namedResourceList[i], r.name);
        EXPECT_STREQ (BinaryData::originalFilenames[i], r.fileName);

        // A size that a successful lookup cannot give, so one left unwritten shows.
        int size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (r.name, size), r.data);
        EXPECT_EQ (size, r.size);
        EXPECT_GT (size, 0);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (r.name), r.fileName);
    }
}

TEST (FactoryResources, UnknownNamesFindNothing)
{
    // Near misses: a file name in place of a resource name, a lower-case letter, a trailing space
    // and a number past the last click.
    const char* const unknown[] = { "Click 4.wav", "click_4_wav", "Click_4_wav ", "Click_12_wav", "", nullptr };

    for (const auto* name : unknown)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        // Not 0 at the start, so the check below shows that a failed lookup writes the size.
        int size = 1234;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);

        if (name != nullptr)
            EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
    }

    // A known name still answers, so the nulls above do not come from a lookup that finds nothing
    // at all.
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("presets_zip"), "presets.zip");
}

TEST (FactoryResources, ClicksAreShortWavClicksThatStartLoudAndEndSilent)
{
    for (const auto& r : expectedResources)
    {
        if (! juce::String (r.fileName).endsWith (".wav"))
            continue;

        SCOPED_TRACE (r.fileName);
        auto reader = wavReader (r.data, r.size);
        ASSERT_NE (reader, nullptr);

        const auto channels = (int) reader->numChannels;
        const auto length = (int) reader->lengthInSamples;
        EXPECT_TRUE (channels == 1 || channels == 2);
        EXPECT_TRUE (reader->sampleRate == 44100.0 || reader->sampleRate == 48000.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_GT (length, 0);
        // At most 200 ms: 8820 samples at 44.1 kHz, 9600 at 48 kHz.
        EXPECT_LE (length, (int) (0.2 * reader->sampleRate)) << "a click, not a sample";

        juce::AudioBuffer<float> audio (channels, length);
        ASSERT_TRUE (reader->read (&audio, 0, length, 0, true, true));

        float peak = 0.0f;
        int peakAt = 0;

        // The strict comparison keeps the first of several equal peaks, and peakAt belongs to the
        // loudest channel.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < length; ++i)
                if (std::abs (audio.getSample (ch, i)) > peak)
                    peak = std::abs (audio.getSample (ch, i)), peakAt = i;

        // -3 dB is a gain of about 0.708, so the peak lies between that and full scale.
        EXPECT_GT (juce::Decibels::gainToDecibels (peak), -3.0f);
        EXPECT_LT (peak, 1.0f);
        EXPECT_LT (peakAt, (int) (0.01 * reader->sampleRate)) << "the transient comes first";

        for (int ch = 0; ch < channels; ++ch)
            EXPECT_LT (std::abs (audio.getSample (ch, length - 1)), 1.0e-3f) << "ends in silence";
    }
}

TEST (FactoryResources, WordmarkIsAnImageAndThePresetArchiveOpens)
{
    const auto image = juce::ImageFileFormat::loadFrom (BinaryData::quillmerewordmark_png,
                                                        (size_t) BinaryData::quillmerewordmark_pngSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_GT (image.getWidth(), 4 * image.getHeight()) << "a wordmark is a wide line of letters";
    EXPECT_TRUE (image.hasAlphaChannel());

    // The archive reads from this stream by reference, so the stream is declared first and
    // outlives it.
    juce::MemoryInputStream stream (BinaryData::presets_zip, (size_t) BinaryData::presets_zipSize, false);
    juce::ZipFile zip (stream);

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto entry = zip.getEntry (i)->filename;
        EXPECT_TRUE (entry.endsWithIgnoreCase (".qvpreset") || entry.endsWithChar ('/')) << entry;
    }
}
