#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** True when a mouse press asks for a context menu.

    On Linux that is the right button alone. Ctrl is the command key there, so a press with Ctrl
    held is a plain press of its button and keeps the gestures the command key gives it (fine
    drags, the SMOOTH brush). On macOS, where the command key is a key of its own, a Ctrl-click
    is the platform's popup gesture and counts as well.

    @param mods  the modifier keys and buttons of the press
*/
inline bool isPopupClick (const juce::ModifierKeys& mods) noexcept
{
    // The framework's popup flag is exactly this: the right button, and on macOS Ctrl too.
    return mods.isPopupMenu();
}
