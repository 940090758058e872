#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PelloryProcessor;

/** The main editor window. */
class PelloryEditor : public juce::AudioProcessorEditor
{
public:
    explicit PelloryEditor (PelloryProcessor&);
    ~PelloryEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    PelloryProcessor& processor;
    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelloryEditor)
};
