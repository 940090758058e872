#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of both editors: the palette's colours on the framework's colour ids, the text
    face on the fonts of buttons, combo boxes and menus, and the drawing of text buttons, toggles, linear and rotary sliders,
    tooltips and call-out boxes. Everything else is juce::LookAndFeel_V4 unchanged.

    The main window owns one and sets it on itself, so every child inherits it; menus and
    panels outside its component tree are given it explicitly. A label keeps the font it was
    given (the framework's own rule), so each caption shows its own size and weight.
*/
class KickLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KickLookAndFeel();
    ~KickLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    /** The laid-out text of a tooltip: the whole text in the 12 px plain text face and the
        text colour, centred-left, wrapped by word, lines balanced within 260 px.
        Used for both the bounds and the drawing of tooltips, so they agree.
    */
    static juce::TextLayout tooltipLayout (const juce::String& text);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KickLookAndFeel)
};
