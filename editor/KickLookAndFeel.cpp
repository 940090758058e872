#include "editor/KickLookAndFeel.h"
#include "editor/Theme.h"

namespace
{
    /** A rectangle whose width and height are clamped to at least 0. */
    juce::Rectangle<float> box (float x, float y, float width, float height)
    {
        return { x, y, juce::jmax (0.0f, width), juce::jmax (0.0f, height) };
    }

    /** The point at angle @p angle (radians clockwise from twelve o'clock) and radius
        @p radius from (cx, cy). */
    juce::Point<float> pointOnCircle (float cx, float cy, float radius, float angle)
    {
        return { cx + radius * std::sin (angle), cy - radius * std::cos (angle) };
    }
}

KickLookAndFeel::KickLookAndFeel()
{
    using namespace juce;

    const std::initializer_list<std::pair<int, Colour>> palette {
        { ResizableWindow::backgroundColourId, Theme::windowBackground },
        { Label::textColourId, Theme::text },
        { Slider::rotarySliderFillColourId, Theme::accent },
        { Slider::rotarySliderOutlineColourId, Theme::field },
        { Slider::thumbColourId, Theme::text },
        { Slider::trackColourId, Theme::accent },
        { Slider::backgroundColourId, Theme::field },
        { Slider::textBoxTextColourId, Theme::text },
        { Slider::textBoxOutlineColourId, Colours::transparentBlack },
        { Slider::textBoxBackgroundColourId, Colours::transparentBlack },
        { TextButton::buttonColourId, Theme::panel },
        { TextButton::buttonOnColourId, Theme::accent },
        { TextButton::textColourOffId, Theme::text },
        { TextButton::textColourOnId, Theme::onAccent },
        { ComboBox::backgroundColourId, Theme::field },
        { ComboBox::textColourId, Theme::text },
        { ComboBox::outlineColourId, Theme::outline },
        { ComboBox::arrowColourId, Theme::dimText },
        { PopupMenu::backgroundColourId, Theme::panel },
        { PopupMenu::textColourId, Theme::text },
        { PopupMenu::highlightedBackgroundColourId, Theme::accent },
        { PopupMenu::highlightedTextColourId, Theme::onAccent },
        { ToggleButton::textColourId, Theme::text },
        { ToggleButton::tickColourId, Theme::accent },
        { TooltipWindow::backgroundColourId, Theme::panel },
        { TooltipWindow::textColourId, Theme::text },
    };

    for (const auto& [id, colour] : palette)
        setColour (id, colour);
}

KickLookAndFeel::~KickLookAndFeel() = default;

//==============================================================================
void KickLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour,
                                            bool isHighlighted, bool isDown)
{
    auto colour = button.getToggleState() ? button.findColour (juce::TextButton::buttonOnColourId)
                                          : backgroundColour;
    if (isHighlighted)
        colour = colour.brighter (0.08f);

    if (isDown)
        colour = colour.darker (0.15f);

    g.setColour (colour);
    g.fillRoundedRectangle (box (0.5f, 0.5f, (float) button.getWidth() - 1.0f, (float) button.getHeight() - 1.0f), 5.0f);
}

juce::Font KickLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return Theme::sans (12.5f, juce::Font::plain);
}

void KickLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                        bool isHighlighted, bool)
{
    const auto width = (float) button.getWidth();
    const auto height = (float) button.getHeight();
    const auto side = juce::jmin (width, height);
    const auto isOn = button.getToggleState();

    const auto tickBox = box (4.0f, 4.0f, side - 8.0f, height - 8.0f);
    g.setColour (Theme::field);
    g.fillRoundedRectangle (tickBox, 3.0f);
    g.setColour (isOn ? Theme::accent : (isHighlighted ? Theme::dimText : Theme::outline));
    g.drawRoundedRectangle (tickBox, 3.0f, 1.2f);

    if (isOn)
    {
        g.setColour (Theme::accent);
        g.fillRoundedRectangle (box (7.5f, 7.5f, side - 15.0f, height - 15.0f), 1.5f);
    }

    g.setFont (Theme::caption());
    g.setColour (isOn ? Theme::text : Theme::dimText);
    g.drawText (button.getButtonText(), box (side + 2.0f, 0.0f, width - side - 2.0f, height),
                juce::Justification::centredLeft, true);
}

juce::Font KickLookAndFeel::getPopupMenuFont()
{
    return Theme::sans (13.0f, juce::Font::plain);
}

juce::Font KickLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::sans (12.5f, juce::Font::plain);
}

//==============================================================================
void KickLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float, float,
                                        juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    if (style == juce::Slider::LinearVertical)
    {
        const auto cx = fx + fw / 2.0f;
        // A range without 0 puts the zero mark at the nearer end; the value is limited first
        // because the range's mapping asserts on values outside it.
        const auto zeroValue = juce::jlimit (slider.getMinimum(), slider.getMaximum(), 0.0);
        const auto zeroProportion = (float) slider.valueToProportionOfLength (zeroValue);
        const auto zeroY = fy + (1.0f - zeroProportion) * fh;

        g.setColour (Theme::faderTrack);
        g.fillRoundedRectangle (box (cx - 1.5f, fy, 3.0f, fh), 1.5f);

        g.setColour (Theme::faderFill);
        g.fillRoundedRectangle (box (cx - 2.0f, juce::jmin (zeroY, sliderPos), 4.0f, std::abs (zeroY - sliderPos)), 2.0f);

        g.setColour (Theme::dimText);
        g.fillRect (box (cx - 5.0f, zeroY - 0.5f, 10.0f, 1.0f));

        g.setColour (Theme::text);
        g.fillEllipse (box (cx - 4.5f, sliderPos - 4.5f, 9.0f, 9.0f));
        return;
    }

    const auto cy = fy + fh / 2.0f;

    g.setColour (Theme::field);
    g.fillRoundedRectangle (box (fx, cy - 2.0f, fw, 4.0f), 2.0f);

    g.setColour (Theme::accent);
    g.fillRoundedRectangle (box (fx, cy - 2.0f, sliderPos - fx, 4.0f), 2.0f);

    g.setColour (Theme::text);
    g.fillEllipse (box (sliderPos - 5.0f, cy - 5.0f, 10.0f, 10.0f));
}

void KickLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPos, float startAngle, float endAngle,
                                        juce::Slider& slider)
{
    const auto area = box ((float) x + 4.0f, (float) y + 4.0f, (float) width - 8.0f, (float) height - 8.0f);
    const auto cx = area.getCentreX();
    const auto cy = area.getCentreY();
    const auto r = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f;

    g.setColour (Theme::scaleDot);

    for (int i = 0; i <= 10; ++i)
    {
        const auto dot = pointOnCircle (cx, cy, r, startAngle + (float) i * (endAngle - startAngle) / 10.0f);
        g.fillEllipse (box (dot.x - 1.1f, dot.y - 1.1f, 2.2f, 2.2f));
    }

    const auto rb = r - 8.0f;
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);

    // isEnabled() is false also when a parent is disabled.
    const auto pointerColour = slider.isEnabled() ? Theme::text : Theme::dimText;

    // The pointer runs from 0.35 rb to rb - 4 on the body. Where that leaves no pointer (SHAPE,
    // GLIDE), the knob has no body and its pointer runs from the centre to just inside the scale.
    if (rb - 4.0f <= 0.35f * rb)
    {
        if (r > 3.0f)
        {
            g.setColour (pointerColour);
            g.drawLine ({ { cx, cy }, pointOnCircle (cx, cy, r - 3.0f, angle) }, 2.2f);
        }

        return;
    }

    const auto body = box (cx - rb, cy - rb, 2.0f * rb, 2.0f * rb);
    g.setGradientFill (juce::ColourGradient (Theme::knobTop, cx, cy - rb, Theme::knobBottom, cx, cy + rb, false));
    g.fillEllipse (body);
    g.setColour (Theme::knobOutline);
    g.drawEllipse (body, 1.6f);

    g.setColour (pointerColour);
    g.drawLine ({ pointOnCircle (cx, cy, 0.35f * rb, angle), pointOnCircle (cx, cy, rb - 4.0f, angle) }, 2.2f);
}

//==============================================================================
juce::TextLayout KickLookAndFeel::tooltipLayout (const juce::String& text)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centredLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, Theme::sans (12.0f, juce::Font::plain), Theme::text);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (attributed, 260.0f, 10000000.0f);
    return layout;
}

juce::Rectangle<int> KickLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    const auto layout = tooltipLayout (tipText);
    const auto w = (int) std::ceil (layout.getWidth()) + 18;
    const auto h = (int) std::ceil (layout.getHeight()) + 14;

    const auto x = screenPos.x > parentArea.getX() + parentArea.getWidth() / 2 ? screenPos.x - (w + 12)
                                                                              : screenPos.x + 22;
    const auto y = screenPos.y > parentArea.getY() + parentArea.getHeight() / 2 ? screenPos.y - (h + 8)
                                                                               : screenPos.y + 8;

    // Shrunk to the area first, then moved inside it.
    const auto fittedWidth = juce::jmin (w, parentArea.getWidth());
    const auto fittedHeight = juce::jmin (h, parentArea.getHeight());

    return { juce::jlimit (parentArea.getX(), parentArea.getRight() - fittedWidth, x),
             juce::jlimit (parentArea.getY(), parentArea.getBottom() - fittedHeight, y),
             fittedWidth, fittedHeight };
}

void KickLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto fw = (float) width, fh = (float) height;

    g.setColour (Theme::panel);
    g.fillRoundedRectangle (box (0.0f, 0.0f, fw, fh), 6.0f);
    g.setColour (Theme::accentBorder);
    g.drawRoundedRectangle (box (0.5f, 0.5f, fw - 1.0f, fh - 1.0f), 6.0f, 1.0f);

    tooltipLayout (text).draw (g, box (9.0f, 7.0f, fw - 18.0f, fh - 14.0f));
}

//==============================================================================
void KickLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g,
                                                const juce::Path& outline, juce::Image&)
{
    g.setColour (Theme::panel);
    g.fillPath (outline);
    g.setColour (Theme::outline);
    g.strokePath (outline, juce::PathStrokeType (1.0f));
}

int KickLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox&)
{
    return 12;
}

float KickLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox&)
{
    return 6.0f;
}
