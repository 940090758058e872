#pragma once

#include <juce_core/juce_core.h>

/** How long the window's status message (the toast) stays: 4 s for a text of at most 70
    characters (Unicode code points), 20 s for a longer one. Times are wall-clock milliseconds.
*/
class ToastModel
{
public:
    /** Texts longer than this many code points stay for longMs. */
    static constexpr int shortTextLength = 70;
    static constexpr int shortMs = 4000;
    static constexpr int longMs = 20000;

    /** How long a toast with this text stays, in milliseconds. */
    static int durationMs (const juce::String& text);

    /** The wall-clock time in milliseconds at which a toast shown at nowMs ends. */
    static juce::int64 expiryFor (const juce::String& text, juce::int64 nowMs);

    /** The current wall-clock time in milliseconds. */
    static juce::int64 nowMs();

    ToastModel() = delete;
};
