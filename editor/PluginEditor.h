#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/KickLookAndFeel.h"

class PelloryProcessor;

/** The main editor window. */
class PelloryEditor : public juce::AudioProcessorEditor
{
public:
    explicit PelloryEditor (PelloryProcessor&);
    ~PelloryEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The help switch of the header: a "?" in a circle, component name "HELP"; a click
        toggles it. In the accent colour while on. */
    class HelpToggle : public juce::Button
    {
    public:
        HelpToggle();
        ~HelpToggle() override;

    protected:
        void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpToggle)
    };

private:
    PelloryProcessor& processor;

    // Constructed before any child and set on the window, so every child inherits it.
    KickLookAndFeel lookAndFeel;

    juce::GenericAudioProcessorEditor generic;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelloryEditor)
};
