/*
 * Couples one rotary slider to one plugin parameter and shows the value as text below it. A change
 * from the user or the host reaches the slider through the attachment, the slider's callback then
 * calls updateValueText(), and the label takes the parameter's own wording.
 */
#include "editor/Knob.h"
#include "editor/Theme.h"

Knob::Knob (juce::AudioProcessorValueTreeState& state, const juce::String& paramId,
            const juce::String& displayName, juce::Component& parent)
    : param (state.getParameter (paramId))
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setPopupDisplayEnabled (false, false, nullptr);
    slider.onValueChange = [this] { updateValueText(); };

    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (Theme::sans (12.0f, juce::Font::plain));
    valueLabel.setColour (juce::Label::textColourId, Theme::text);

    nameLabel.setText (displayName, juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setFont (Theme::caption());
    nameLabel.setColour (juce::Label::textColourId, Theme::dimText);

    parent.addAndMakeVisible (slider);
    parent.addAndMakeVisible (valueLabel);
    parent.addAndMakeVisible (nameLabel);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, paramId, slider);
    // Called by hand because the attachment fires no callback when the parameter's value equals
    // the one the slider already has.
    updateValueText();
}

Knob::~Knob()
{
    attachment.reset();
}

void Knob::updateValueText()
{
    if (param == nullptr)
        return;

    // getText() expects the normalised 0 to 1 value, while the slider holds the plain one. The
    // length 0 sets no limit.
    const auto value = (float) slider.getValue();
    auto text = param->getText (param->convertTo0to1 (value), 0);

    if (param->getLabel().isNotEmpty())
        text << " " << param->getLabel();

    valueLabel.setText (text, juce::dontSendNotification);
}
