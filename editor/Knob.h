#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** A rotary control of the main window: the slider, a live value text under it and the control's
    name. The slider is bound to its parameter by the framework's attachment, so host automation,
    undo and preset loads move it without further code.

    Owned by value by the window, which also gives the slider its drag-start action. Message
    thread only.
*/
struct Knob
{
    /** Builds the knob and adds the slider, the value label and the name label to parent, in
        that order, all visible.
        @param state        the processor's parameter tree
        @param paramId      id of the parameter the knob controls; an id the tree does not hold
                            leaves the value text empty
        @param displayName  the name shown under the knob ("HARM", "DRIVE", ...)
        @param parent       the component the three parts are added to
    */
    Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
          const juce::String& displayName, juce::Component& parent);

    ~Knob();

    /** Rewrites the value label from the slider's current value: the parameter's own value text
        followed by a blank and its unit label when it has one. Does nothing when the parameter
        is missing; sends no change notification. */
    void updateValueText();

    /** The rotary slider. */
    juce::Slider slider;

    /** The value text. */
    juce::Label valueLabel;

    /** The display name. */
    juce::Label nameLabel;

    /** The last seen on-flag of the knob's knob curve (kept by the window's refresh). */
    bool curveOn = false;

    /** The parameter with the knob's id, or null when the tree has no such id. */
    juce::RangedAudioParameter* param = nullptr;

    /** Binds the slider to the parameter. */
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE (Knob)
};
