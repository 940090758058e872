#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Fonts and colours of both editors: one text face for all text, one title font, and the
    palette every painting uses by value.
*/
namespace Theme
{
    /** The one text face of both editors. */
    inline constexpr const char* faceName = "Helvetica Neue";

    /** A font of the text face.
        @param height      font height in pixels
        @param styleFlags  the framework's style flags (juce::Font::plain 0, juce::Font::bold 1)
        Where the system has no "Helvetica Neue", the embedded Liberation Sans of the same
        weight (Regular or Bold) stands in, so text keeps its widths, kerning and weight.
    */
    juce::Font sans (float height, int styleFlags);

    /** The header title font: the text face at 15 px, typeface style "Thin", extra kerning
        factor 0.4. Where the system has no "Helvetica Neue", the embedded Liberation Sans
        Regular stands in.
    */
    juce::Font wordmark();

    /** The embedded face that stands in for a font of the text face: Liberation Sans Bold for
        a bold font, Regular otherwise. Null when the font names another face or the system has
        "Helvetica Neue" itself.
    */
    juce::Typeface::Ptr standInFor (const juce::Font& font);

    // Palette (ARGB).
    inline const juce::Colour windowBackground { 0xff26282cu }; ///< window and main editor background
    inline const juce::Colour headerTop        { 0xff3b3e44u }; ///< top of the header band gradient
    inline const juce::Colour headerBottom     { 0xff2a2d31u }; ///< bottom of the header band gradient
    inline const juce::Colour deepest          { 0xff17181bu }; ///< the one-pixel lines under the header and above the footer, keytrack strip, keyboard
    inline const juce::Colour footer           { 0xff222428u }; ///< footer band
    inline const juce::Colour field            { 0xff1b1d20u }; ///< fields and plots: slider and combo-box backgrounds, toggle boxes, curve plot, text fields
    inline const juce::Colour panel            { 0xff2e3136u }; ///< panels and buttons: text-button face, popup menu, tooltip, call-out box
    inline const juce::Colour outline          { 0xff3a3e44u }; ///< outlines and separators
    inline const juce::Colour dimText          { 0xff9aa0a6u }; ///< dim text and secondary marks
    inline const juce::Colour text             { 0xffe8eaedu }; ///< text and thumbs
    inline const juce::Colour accent           { 0xff4cc4a6u }; ///< accent: buttons when on, slider fill, ticks, menu highlight
    inline const juce::Colour onAccent         { 0xff10231cu }; ///< text on the accent
    inline const juce::Colour toastText        { 0xffd98b6au }; ///< toast text
    inline const juce::Colour lightGrey        { 0xffb8bcc2u }; ///< bend wheel and pill switches
    inline const juce::Colour knobTop          { 0xff43474eu }; ///< top of the knob body gradient
    inline const juce::Colour knobBottom       { 0xff26292du }; ///< bottom of the knob body gradient
    inline const juce::Colour knobOutline      { 0xff141619u }; ///< knob body outline
}
