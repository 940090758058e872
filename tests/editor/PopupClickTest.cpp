/*
 * Checks isPopupClick against a table of mouse button and modifier combinations, without a window
 * or real mouse events.
 */
#include "editor/PopupClick.h"

#include <gtest/gtest.h>

namespace
{
    using Mods = juce::ModifierKeys;
}

TEST (PopupClick, OnlyTheRightButtonOpensMenusOnLinux)
{
    struct Case
    {
        const char* name;
        Mods mods;
        bool popup;
    };

    // Ctrl appears with both buttons because it must not decide: the right button opens a menu
    // with or without it, the left with neither.
    const Case cases[] = {
        { "right button", Mods (Mods::rightButtonModifier), true },
        { "right button with Ctrl", Mods (Mods::rightButtonModifier | Mods::ctrlModifier), true },
        { "left button", Mods (Mods::leftButtonModifier), false },
        { "left button with Ctrl, the command key", Mods (Mods::leftButtonModifier | Mods::ctrlModifier), false },
        { "left button with shift and alt", Mods (Mods::leftButtonModifier | Mods::shiftModifier | Mods::altModifier), false },
        { "middle button", Mods (Mods::middleButtonModifier), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isPopupClick (c.mods), c.popup) << c.name;
}
