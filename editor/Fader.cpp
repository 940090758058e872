/*
 * Sets up a relative-drag slider and its caption inside a parent component, then ties the slider
 * to a parameter; the binding is made last and released first.
 */
#include "editor/Fader.h"
#include "editor/Theme.h"

Fader::Fader (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
              const juce::String& displayName, juce::Component& parent)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setPopupDisplayEnabled (true, false, &parent);
    slider.setDoubleClickReturnValue (true, 0.0);
    slider.setSliderSnapsToMousePosition (false);
    slider.setMouseDragSensitivity (pixelsForFullRange);
    slider.setVelocityBasedMode (false);

    label.setText (displayName, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (Theme::sans (8.5f, juce::Font::bold).withExtraKerningFactor (0.1f));
    label.setColour (juce::Label::textColourId, Theme::dimText);

    parent.addAndMakeVisible (slider);
    parent.addAndMakeVisible (label);

    // Made after the slider is set up, because attaching pushes the parameter's range and current
    // value into it.
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);
}

Fader::~Fader()
{
    // The attachment listens to the slider, so it must go while the slider still exists.
    attachment.reset();
}
