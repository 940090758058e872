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

    /** The captions' font: the text face at 10.5 px, bold, extra kerning factor 0.12. */
    juce::Font caption();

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

    // Further tones and the translucent forms of the palette, named where they are drawn.
    inline const juce::Colour keyHover         { 0xffd0d3d8u }; ///< a white key under the mouse
    inline const juce::Colour homeKeyText      { 0xff368c76u }; ///< the home key's name on the keyboard
    inline const juce::Colour offHandle        { 0xff8a8f96u }; ///< a range fader handle at its OFF end
    inline const juce::Colour accentBorder     { 0xcc4cc4a6u }; ///< tooltip border, title dot, notice outline
    inline const juce::Colour pillOn           { 0xe64cc4a6u }; ///< a pill switch when on
    inline const juce::Colour faderFill        { 0xd94cc4a6u }; ///< vertical fader fill
    inline const juce::Colour passband         { 0x8c4cc4a6u }; ///< the range fader's passband
    inline const juce::Colour helpSwitchHover  { 0xe69aa0a6u }; ///< help switch under the mouse
    inline const juce::Colour noteText         { 0xcc9aa0a6u }; ///< explanatory notes on a card
    inline const juce::Colour versionText      { 0xb29aa0a6u }; ///< the footer's version line
    inline const juce::Colour helpSwitchIdle   { 0x999aa0a6u }; ///< help switch at rest
    inline const juce::Colour scaleDot         { 0x8c9aa0a6u }; ///< scale dots of a knob
    inline const juce::Colour disabledArrow    { 0x809aa0a6u }; ///< undo and redo arrows when disabled
    inline const juce::Colour faderTrack       { 0x739aa0a6u }; ///< vertical fader track
    inline const juce::Colour dimOverlay       { 0x8c000000u }; ///< dims the window behind the import card
}
