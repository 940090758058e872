/*
 * Checks a knob bound to a plugin parameter from both directions: parameter changes must reach the
 * value label, and mouse drags on the slider must reach the parameter. Each test builds its own
 * processor and a bare parent component, then compares the label, the child components or the undo
 * stack. Mouse events are synthetic and sent straight to the slider, so no window is opened.
 */
#include "editor/Knob.h"
#include "processor/PluginProcessor.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
    float plainValue (PelloryProcessor& p, const juce::String& id)
    {
        // The id must exist: JUCE returns a null pointer for an unknown one, and it is
        // dereferenced here.
        return p.parameters.getRawParameterValue (id)->load();
    }
}

TEST (Knob, ValueTextFollowsTheParameterWithItsUnitLabel)
{
    struct Case { const char* id; float plain; const char* text; };
    const Case cases[] {
        { "outGain", -2.0f, "-2.0 dB" },
        { "outGain", 6.5f, "6.5 dB" },
        { "clickHP", 120.0f, "120 Hz" },
        { "glide", 75.0f, "75 ms" },
        { "bendUp", 12.0f, "12.0 st" },
    };

    PelloryProcessor processor;
    juce::Component parent;

    for (const auto& c : cases)
    {
        // Built before the parameter is set, so the label must follow a later change and not
        // merely show the value found at construction.
        Knob knob (processor.parameters, c.id, "NAME", parent);
        processor.setParam (c.id, c.plain);
        EXPECT_EQ (knob.valueLabel.getText(), c.text) << c.id << " at " << c.plain;
    }

    // A parameter without a unit label shows its value text alone, with no trailing blank.
    Knob shape (processor.parameters, "eqShape", "SHAPE", parent);
    processor.setParam ("eqShape", 3.5f);
    const auto text = shape.valueLabel.getText();
    EXPECT_FALSE (text.isEmpty());
    EXPECT_FALSE (text.endsWithChar (' ')) << text;
    EXPECT_EQ (text, shape.param->getCurrentValueAsText());
}

TEST (Knob, BuildsItsPartsOnTheParentAndAMissingIdShowsNothing)
{
    PelloryProcessor processor;
    juce::Component parent;

    Knob knob (processor.parameters, "oscDrive", "DRIVE", parent);
    // Asserted, because the child lookups below depend on this count.
    ASSERT_EQ (parent.getNumChildComponents(), 3);
    EXPECT_EQ (parent.getChildComponent (0), &knob.slider);
    EXPECT_EQ (parent.getChildComponent (1), &knob.valueLabel);
    EXPECT_EQ (parent.getChildComponent (2), &knob.nameLabel);
    EXPECT_TRUE (knob.slider.isVisible() && knob.valueLabel.isVisible() && knob.nameLabel.isVisible());
    EXPECT_EQ (knob.nameLabel.getText(), "DRIVE");
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (knob.curveOn);

    Knob missing (processor.parameters, "noSuchParameter", "NONE", parent);
    EXPECT_EQ (missing.param, nullptr);
    EXPECT_TRUE (missing.valueLabel.getText().isEmpty());
    // Moving the slider and then asking for a refresh shows that the text stays empty even when
    // there is a value to show.
    missing.slider.setValue (0.7);
    missing.updateValueText();
    EXPECT_TRUE (missing.valueLabel.getText().isEmpty());
}

TEST (Knob, DragMovesTheParameterAsOneUndoStepTakenAtTheStart)
{
    PelloryProcessor processor;
    juce::Component parent;
    Knob knob (processor.parameters, "glide", "GLIDE", parent);
    knob.slider.setBounds (0, 0, 40, 40);
    // Runs inside mouseDown, before any movement, so the stored step still holds 50 ms.
    knob.slider.onDragStart = [&processor] { processor.pushUndo (false); };

    const auto undoBefore = processor.undoStack.size();
    const auto startNorm = processor.parameters.getParameter ("glide")->getValue(); // 50 ms of 0..500

    // Right and up both turn the knob up; 250 px cover the whole range.
    knob.slider.mouseDown (SyntheticMouse::at (knob.slider, 20, 20));
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
    // 50 px right here and 50 px up in the next event add up to 100 px, or 100 / 250 = 0.4 of the
    // range. From 50 / 500 = 0.1 that gives 0.5, which is 250 ms.
    knob.slider.mouseDrag (SyntheticMouse::at (knob.slider, 70, 20, juce::ModifierKeys::leftButtonModifier, 1, 20, 20));
    knob.slider.mouseDrag (SyntheticMouse::at (knob.slider, 70, -30, juce::ModifierKeys::leftButtonModifier, 1, 20, 20));
    knob.slider.mouseUp (SyntheticMouse::at (knob.slider, 70, -30, {}, 1, 20, 20));

    // The two moves and the release add no further steps.
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
    EXPECT_NEAR (processor.parameters.getParameter ("glide")->getValue(), startNorm + 100.0f / 250.0f, 0.003f);
    EXPECT_NEAR (plainValue (processor, "glide"), 250.0f, 1.0f);
    EXPECT_EQ (knob.valueLabel.getText(), "250 ms");

    processor.undo();
    EXPECT_NEAR (plainValue (processor, "glide"), 50.0f, 0.5f);
    EXPECT_EQ (knob.valueLabel.getText(), "50 ms");
}
