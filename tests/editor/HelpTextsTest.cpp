/*
 * Checks the help table in two ways: a sample of texts is compared word for word, and every
 * control listed by allControls() must have a filled, trimmed text of its own. Further tests
 * compare the separate hint, tip and toast strings and look for Mac key names in the control texts
 * and the two longer bodies. Nothing is shared between the tests and no editor is built, so they
 * can run in any order.
 */
#include "editor/HelpTexts.h"

#include <gtest/gtest.h>

#include <set>

using Control = HelpTexts::Control;

TEST (HelpTexts, SpotCheckedTextsAreWordForWord)
{
    // A sample, not the whole table: rewording one of these texts means changing it here too,
    // while a rewording elsewhere goes unnoticed by this test.
    const struct
    {
        Control control;
        const char* text;
    } cases[] = {
        { Control::initButton, "INIT: start a clean kick (one sine on C1 with an empty click to draw in). Resets everything, including the undo history." },
        { Control::undoButton, "Undo (Ctrl+Z)" },
        { Control::redoButton, "Redo (Ctrl+Shift+Z)" },
        { Control::presetPrevButton, "Previous preset" },
        { Control::clickNextButton, "Next click" },
        { Control::exportButton, "Click: save as WAV.  Drag: drop straight into your DAW." },
        { Control::scaleButton, "Interface size (50-150 %)" },
        { Control::keytrackButton, "KEYTRACK: the kick follows the MIDI note (C3 plays it as it is). Right-click a pitch point for 'Keytrack from here': the thump before that point keeps its pitch, only the tail follows the key." },
        { Control::lengthValue, "Length of the kick in ms." },
        { Control::oscGainKnob, "Sine level." },
        { Control::clickGainKnob, "Click level." },
        { Control::clickStartKnob, "START: skips the beginning of the click with a short fade-in. Fine near the start (0.03 = 0.1 % of the click), 1 = the end." },
        { Control::distHPKnob, "HP on the FX signal only, before MIX: keep just the highs of the distortion and blend them in with MIX. Click: curve over time." },
        { Control::noiseButton, "Analog: a touch of vintage noise, on or off" },
        { Control::eqShapeKnob, "Shape: a flat tilt around 800 Hz, up to +/-10 dB. Up = brighter, down = darker. Last stage of the chain.  Click to draw its curve over the kick (starts on the knob)." },
        { Control::alwaysSwitch, "ALWAYS: glide on every note (portamento), not only on overlapping notes. Every new note starts on the previous key and slides to it in GLIDE ms (808 style)." },
        { Control::importSamplerButton, "No analysis: the whole file plays as the click, the oscillator is off. Tolvane is then a sampler for this kick." },
    };

    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports each text that differs.
    for (const auto& c : cases)
        EXPECT_EQ (HelpTexts::textFor (c.control), juce::String (c.text)) << c.text;
}

TEST (HelpTexts, EveryControlHasItsOwnText)
{
    // Catches a case of the table that fell through to another control's text or to none.
    std::set<juce::String> seen;

    // Coverage is as good as allControls(): a control absent from that list is not looked at here,
    // nor in the key name test below.
    for (auto control : HelpTexts::allControls())
    {
        const auto text = HelpTexts::textFor (control);
        EXPECT_TRUE (text.isNotEmpty()) << (int) control;
        EXPECT_EQ (text, text.trim()) << text;
        // insert() returns a pair whose second is false when the text is already in the set, so
        // the later of two controls sharing a text is the one reported.
        EXPECT_TRUE (seen.insert (text).second) << "shared text: " << text;
    }

    // Pins both ends of the list, so one cut short at the front or back fails even though the loop
    // above would pass.
    EXPECT_EQ (HelpTexts::allControls().getFirst(), Control::initButton);
    EXPECT_EQ (HelpTexts::allControls().getLast(), Control::importSamplerButton);
}

TEST (HelpTexts, HintTipAndToastTexts)
{
    // STREQ compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ (HelpTexts::helpHintTitle, "HELP IS ON");
    EXPECT_STREQ (HelpTexts::helpHintBody, "Hold the mouse still on any control for a short explanation. The ? switches it off.");
    EXPECT_STREQ (HelpTexts::lockTipTitle, "THIS POINT IS PHASE LOCKED");
    EXPECT_STREQ (HelpTexts::lockTipBody,
                  "An imported kick has a phase lock on every cycle, so it stays an exact copy. To reshape the pitch freely, take the locks off first: select the points (Ctrl+A = all), right-click and choose Phase lock.");
    EXPECT_STREQ (HelpTexts::helpOffToast, "HELP OFF (THE ? TOP RIGHT SWITCHES IT BACK ON)");
}

// On Linux the command key is Ctrl: no text names the Mac's.
TEST (HelpTexts, KeysAreNamedAsOnLinux)
{
    juce::StringArray texts { HelpTexts::helpHintBody, HelpTexts::lockTipBody };
    for (auto control : HelpTexts::allControls())
        texts.add (HelpTexts::textFor (control));

    // The search also matches inside longer words, so a help text cannot use "command" or
    // "commands" even in its ordinary sense.
    for (const auto& text : texts)
        EXPECT_FALSE (text.containsIgnoreCase ("cmd") || text.containsIgnoreCase ("command")) << text;
}
