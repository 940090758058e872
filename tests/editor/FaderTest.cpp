#include "editor/Fader.h"
#include "processor/PluginProcessor.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
    float plainValue (PelloryProcessor& p, const juce::String& id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }
}

TEST (Fader, DragsRelativelyOverTwoHundredSixtyPixelsAndDoubleClickReturnsToZero)
{
    PelloryProcessor processor;
    juce::Component parent;
    parent.setSize (100, 200);
    Fader fader (processor.parameters, "punchGain", "PUNCH", parent);
    fader.slider.setBounds (10, 10, 20, 120);
    fader.slider.onDragStart = [&processor] { processor.pushUndo (false); };

    ASSERT_EQ (parent.getNumChildComponents(), 2);
    EXPECT_EQ (parent.getChildComponent (0), &fader.slider);
    EXPECT_EQ (parent.getChildComponent (1), &fader.label);
    EXPECT_EQ (fader.label.getText(), "PUNCH");

    const auto undoBefore = processor.undoStack.size();

    // A press at the very bottom does not make the thumb jump there.
    fader.slider.mouseDown (SyntheticMouse::at (fader.slider, 10, 119));
    EXPECT_NEAR (plainValue (processor, "punchGain"), 0.0f, 1.0e-4f);

    // 65 px down is a quarter of the range: 32 dB / 4 = 8 dB.
    fader.slider.mouseDrag (SyntheticMouse::at (fader.slider, 10, 184, juce::ModifierKeys::leftButtonModifier, 1, 10, 119));
    fader.slider.mouseUp (SyntheticMouse::at (fader.slider, 10, 184, {}, 1, 10, 119));
    EXPECT_NEAR (plainValue (processor, "punchGain"), -8.0f, 0.051f);
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);

    // Dragging up past the top stops at the range's end.
    SyntheticMouse::drag (fader.slider, 10, 60, 10, -400);
    EXPECT_NEAR (plainValue (processor, "punchGain"), 8.0f, 1.0e-4f);

    fader.slider.mouseDoubleClick (SyntheticMouse::at (fader.slider, 10, 60, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_NEAR (plainValue (processor, "punchGain"), 0.0f, 1.0e-4f);

    // Host automation reaches the slider through the attachment.
    processor.setParam ("punchGain", -12.0f);
    EXPECT_NEAR (fader.slider.getValue(), -12.0, 1.0e-4);
}
