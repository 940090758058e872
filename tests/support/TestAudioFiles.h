#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <cmath>

/** Writes test audio made by plain synthesis into files of the framework's formats. */
namespace TestAudioFiles
{
    /** A decaying sine per channel, channel c at (c + 1) times the base frequency, so that
        channels can be told apart after reading.
    */
    inline juce::AudioBuffer<float> tones (int numChannels, int numSamples, double sampleRate,
                                           double baseHz = 220.0, float level = 0.5f)
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                audio.setSample (ch, i, level * (float) (std::sin (juce::MathConstants<double>::twoPi * baseHz * (ch + 1) * i / sampleRate)
                                                         * std::exp (-i / sampleRate / 0.5)));

        return audio;
    }

    /** Writes audio as a 24-bit file; the format follows the extension (.wav, .aif/.aiff, .flac,
        or .ogg, which is lossy Ogg Vorbis at 192 kbit/s).
        @returns true when the whole file was written
    */
    inline bool write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
    {
        std::unique_ptr<juce::AudioFormat> format;
        const auto ext = file.getFileExtension().toLowerCase();

        if (ext == ".wav")                          format = std::make_unique<juce::WavAudioFormat>();
        else if (ext == ".aif" || ext == ".aiff")   format = std::make_unique<juce::AiffAudioFormat>();
        else if (ext == ".flac")                    format = std::make_unique<juce::FlacAudioFormat>();
        else if (ext == ".ogg")                     format = std::make_unique<juce::OggVorbisAudioFormat>();
        else                                        return false;

        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), ext == ".ogg" ? 32 : 24, {},
            ext == ".ogg" ? 6 : 0));

        if (writer == nullptr)
            return false;

        juce::ignoreUnused (stream.release());
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
}
