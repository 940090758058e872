/*
 * Checks how long a toast stays up, which depends on the text's length in characters, with the
 * step between 70 and 71. The first test calls the model with a fixed clock value; the second goes
 * through a real editor and brackets its expiry between two clock readings.
 */
#include "editor/PluginEditor.h"
#include "editor/ToastModel.h"
#include "processor/PluginProcessor.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

TEST (ToastModel, ShortTextsStayFourSecondsLongerOnesTwenty)
{
    const juce::String eAcute = juce::String::fromUTF8 ("\xc3\xa9");

    const struct
    {
        juce::String text;
        int expectedMs;
    } cases[] = {
        { {}, 4000 },
        { juce::String::repeatedString ("A", 70), 4000 },
        { juce::String::repeatedString ("A", 71), 20000 },
        // Characters, not bytes: 70 two-byte characters are still a short text.
        { juce::String::repeatedString (eAcute, 70), 4000 },
        { juce::String::repeatedString (eAcute, 71), 20000 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ToastModel::durationMs (c.text), c.expectedMs) << c.text.length();
        EXPECT_EQ (ToastModel::expiryFor (c.text, 1'700'000'000'000), 1'700'000'000'000 + c.expectedMs);
    }
}

TEST (ToastModel, EditorToastReplacesTheLastAndEndsOnTheWallClock)
{
    // Declared first so that it is destroyed last, after the editor and the processor that run
    // under it.
    ScopedHome home ("toast-");
    PelloryProcessor processor;
    PelloryEditor editor (processor);

    // A reading on each side allows for time passing during the calls.
    const auto before = juce::Time::currentTimeMillis();
    editor.showToast ("FIRST");
    editor.showToast (juce::String::repeatedString ("B", 71));
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_EQ (editor.getToastText(), juce::String::repeatedString ("B", 71));
    EXPECT_GE (editor.getToastExpiry(), before + 20000);
    EXPECT_LE (editor.getToastExpiry(), after + 20000);
}
