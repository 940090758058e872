#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

/** Mouse events made by hand, for driving a component's handlers directly without a window. */
namespace SyntheticMouse
{
    /** An event at (x, y) in the component's own coordinates.
        @param downX, downY  where the button went down (defaults to the event's own position)
    */
    inline juce::MouseEvent at (juce::Component& c, float x, float y,
                                juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                int clicks = 1, float downX = -1.0e9f, float downY = -1.0e9f)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> position (x, y);
        const auto down = downX > -1.0e8f ? juce::Point<float> (downX, downY) : position;
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, down, now, clicks, position != down);
    }

    /** A left-button drag of a component from one point to another: down, one drag event, up. */
    inline void drag (juce::Component& c, float fromX, float fromY, float toX, float toY)
    {
        c.mouseDown (at (c, fromX, fromY));
        c.mouseDrag (at (c, toX, toY, juce::ModifierKeys::leftButtonModifier, 1, fromX, fromY));
        c.mouseUp (at (c, toX, toY, juce::ModifierKeys(), 1, fromX, fromY));
    }
}
