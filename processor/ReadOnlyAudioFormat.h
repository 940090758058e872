#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** An audio format whose files are only read, in one channel or more: it has no writer. */
class ReadOnlyAudioFormat : public juce::AudioFormat
{
public:
    using juce::AudioFormat::AudioFormat;

    juce::Array<int> getPossibleBitDepths() override { return {}; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    using juce::AudioFormat::createWriterFor;

    /** Always nullptr: the files are only read. */
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};
