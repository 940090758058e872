#include "editor/KickLookAndFeel.h"
#include "editor/Theme.h"

#include <gtest/gtest.h>

namespace
{
    bool systemHasTextFace()
    {
        return juce::Font::findAllTypefaceNames().contains (Theme::faceName);
    }
}

// Without "Helvetica Neue" the framework would fall back glyph by glyph and draw bold as
// regular: the embedded faces stand in, by weight.
TEST (Theme, TheTextFaceFallsBackToTheEmbeddedLiberationSansWithBoldDrawnBold)
{
    if (systemHasTextFace())
        GTEST_SKIP() << "the system has the text face itself";

    const juce::String sample ("IMPORT FAILED: kick drum 808");
    KickLookAndFeel lookAndFeel;

    struct Case { const char* what; juce::Font font; float height; bool bold; float kerning; };
    // The temporary button and combo box live until this initialiser ends, long enough for the
    // look and feel to derive a font from them; the table keeps only the Font values.
    const Case cases[] {
        { "sans plain", Theme::sans (12.5f, juce::Font::plain), 12.5f, false, 0.0f },
        { "sans bold", Theme::sans (10.5f, juce::Font::bold), 10.5f, true, 0.0f },
        { "wordmark", Theme::wordmark(), 15.0f, false, 0.4f },
        { "text button", lookAndFeel.getTextButtonFont (*std::make_unique<juce::TextButton>(), 20), 12.5f, false, 0.0f },
        { "combo box", lookAndFeel.getComboBoxFont (*std::make_unique<juce::ComboBox>()), 12.5f, false, 0.0f },
        { "popup menu", lookAndFeel.getPopupMenuFont(), 13.0f, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto face = c.font.getTypefacePtr();
        // Fatal, because the next lines dereference the face.
        ASSERT_NE (face, nullptr);
        EXPECT_EQ (face->getName(), "Liberation Sans");
        EXPECT_EQ (face->getStyle(), c.bold ? "Bold" : "Regular");
        // Swapping the face must leave the font's own weight, height and kerning as they were
        // asked for.
        EXPECT_EQ (c.font.isBold(), c.bold);
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_FLOAT_EQ (c.font.getExtraKerningFactor(), c.kerning);
    }

    // Bold is drawn with the bold face's heavier, wider glyphs, not the regular ones.
    const auto inkOf = [&sample] (const juce::Font& font)
    {
        juce::Image image (juce::Image::ARGB, 600, 40, true);
        {
            // The inner block ends the Graphics object's life before the pixels are read, so the
            // drawing is complete by then.
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawSingleLineText (sample, 2, 30);
        }

        // Adds up alpha as a fraction of full cover: a half-covered edge pixel counts about 0.5,
        // so the sum measures painted area.
        double ink = 0.0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ink += image.getPixelAt (x, y).getAlpha() / 255.0;

        return ink;
    };

    const auto plain = Theme::sans (24.0f, juce::Font::plain);
    const auto bold = Theme::sans (24.0f, juce::Font::bold);
    // For 28 characters this means more than 10 pixels each, which rules out empty or zero-width
    // glyphs that would make the comparisons below meaningless.
    EXPECT_GT (plain.getStringWidthFloat (sample), 300.0f);
    EXPECT_GT (bold.getStringWidthFloat (sample), plain.getStringWidthFloat (sample));
    // Wider spacing alone adds width but no ink, so a quarter more ink can only come from heavier
    // glyphs.
    EXPECT_GT (inkOf (bold), 1.25 * inkOf (plain));

    EXPECT_EQ (Theme::standInFor (juce::Font ("Liberation Serif", 12.0f, juce::Font::plain)), nullptr);
}

TEST (Theme, PaletteAndTheColoursTheLookAndFeelSetsOnTheFrameworkIds)
{
    const std::pair<juce::Colour, juce::uint32> palette[] {
        { Theme::windowBackground, 0xff26282c }, { Theme::headerTop, 0xff3b3e44 },
        { Theme::headerBottom, 0xff2a2d31 },     { Theme::deepest, 0xff17181b },
        { Theme::footer, 0xff222428 },           { Theme::field, 0xff1b1d20 },
        { Theme::panel, 0xff2e3136 },            { Theme::outline, 0xff3a3e44 },
        { Theme::dimText, 0xff9aa0a6 },          { Theme::text, 0xffe8eaed },
        { Theme::accent, 0xff4cc4a6 },           { Theme::onAccent, 0xff10231c },
        { Theme::toastText, 0xffd98b6a },        { Theme::lightGrey, 0xffb8bcc2 },
        { Theme::knobTop, 0xff43474e },          { Theme::knobBottom, 0xff26292d },
        { Theme::knobOutline, 0xff141619 },
    };

    // The rows carry no names, so the expected value in hex is what identifies a failing one.
    for (const auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb) << juce::String::toHexString ((int) argb);

    using namespace juce;
    KickLookAndFeel lookAndFeel;

    // The two zero entries are fully transparent: a slider's text box shows whatever lies behind
    // it.
    const std::pair<int, uint32> ids[] {
        { ResizableWindow::backgroundColourId, 0xff26282c },
        { Label::textColourId, 0xffe8eaed },
        { Slider::rotarySliderFillColourId, 0xff4cc4a6 },
        { Slider::rotarySliderOutlineColourId, 0xff1b1d20 },
        { Slider::thumbColourId, 0xffe8eaed },
        { Slider::trackColourId, 0xff4cc4a6 },
        { Slider::backgroundColourId, 0xff1b1d20 },
        { Slider::textBoxTextColourId, 0xffe8eaed },
        { Slider::textBoxOutlineColourId, 0x00000000 },
        { Slider::textBoxBackgroundColourId, 0x00000000 },
        { TextButton::buttonColourId, 0xff2e3136 },
        { TextButton::buttonOnColourId, 0xff4cc4a6 },
        { TextButton::textColourOffId, 0xffe8eaed },
        { TextButton::textColourOnId, 0xff10231c },
        { ComboBox::backgroundColourId, 0xff1b1d20 },
        { ComboBox::textColourId, 0xffe8eaed },
        { ComboBox::outlineColourId, 0xff3a3e44 },
        { ComboBox::arrowColourId, 0xff9aa0a6 },
        { PopupMenu::backgroundColourId, 0xff2e3136 },
        { PopupMenu::textColourId, 0xffe8eaed },
        { PopupMenu::highlightedBackgroundColourId, 0xff4cc4a6 },
        { PopupMenu::highlightedTextColourId, 0xff10231c },
        { ToggleButton::textColourId, 0xffe8eaed },
        { ToggleButton::tickColourId, 0xff4cc4a6 },
        { TooltipWindow::backgroundColourId, 0xff2e3136 },
        { TooltipWindow::textColourId, 0xffe8eaed },
    };

    for (const auto& [id, argb] : ids)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), argb) << "colour id 0x" << String::toHexString (id);
}
