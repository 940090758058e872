#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A slim vertical slider with its name under it: the region gains PUNCH, BODY and TAIL. Drags
    are relative (260 pixels of vertical movement cover the whole range), the parameter's value
    text floats beside the thumb while dragging, and a double-click returns to 0.

    Owned by value by the window, which also gives the slider its drag-start action. Message
    thread only.
*/
struct Fader
{
    /** Builds the fader and adds the slider, then the label, to parent, both visible.
        @param state        the processor's parameter tree
        @param paramId      id of the parameter the fader controls
        @param displayName  the name shown under the fader ("PUNCH", "BODY", "TAIL")
        @param parent       the component the two parts are added to
    */
    Fader (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
           const juce::String& displayName, juce::Component& parent);

    ~Fader();

    /** Pixels of vertical mouse movement that move the fader over its whole range. */
    static constexpr int pixelsForFullRange = 260;

    /** The vertical slider. */
    juce::Slider slider;

    /** The display name. */
    juce::Label label;

    /** Binds the slider to the parameter. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (Fader)
};
