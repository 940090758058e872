/*
 * Turns text length into an end time: shown at 1000, 70 characters end at 5000 and 71 at 21000.
 */
#include "editor/ToastModel.h"

int ToastModel::durationMs (const juce::String& text)
{
    // juce::String::length counts code points, not bytes.
    return text.length() <= shortTextLength ? shortMs : longMs;
}

juce::int64 ToastModel::expiryFor (const juce::String& text, juce::int64 now)
{
    return now + durationMs (text);
}

juce::int64 ToastModel::nowMs()
{
    return juce::Time::currentTimeMillis();
}
