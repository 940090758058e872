/*
 * Exercises the range fader, one track with a low cut handle (0) and a high cut handle (1), by
 * calling its mouse, text and menu functions directly. RangeFaderRig supplies a processor, its
 * editor and a separate fader of fixed size, so pixel positions can be worked out by hand. Changes
 * travel both ways: setParam on the processor moves the handles, and drags, double clicks and
 * slope choices write parameters and add undo steps. The tests count those steps and undo them to
 * see that one action is one step.
 */
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    /** A processor, its window and a range fader of the window's size (150 x 54). */
    struct RangeFaderRig
    {
        // Members are built in the order they are declared, so the editor exists before the fader
        // takes a reference to it. The size is set by hand because no parent lays this fader out.
        RangeFaderRig()
            : editor (dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded())),
              fader (*editor)
        {
            fader.setSize (150, 54);
        }

        ~RangeFaderRig()
        {
            // Runs before the members are destroyed, so the processor lets go of the editor while
            // it still exists. After that fader, editor and processor go in that order.
            processor.editorBeingDeleted (editor.get());
        }

        float hz (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

        // Keep this order of the three: each is built from the one before it and has to be
        // destroyed before it.
        PelloryProcessor processor;
        std::unique_ptr<PelloryEditor> editor;
        PelloryEditor::RangeFader fader;
    };

    /** Counts gesture begins and ends of one parameter. */
    struct GestureCounter : juce::AudioProcessorParameter::Listener
    {
        // Registers itself for its whole lifetime, so the parameter has to outlive the counter;
        // declare it after the rig.
        explicit GestureCounter (juce::AudioProcessorParameter& p) : param (p) { param.addListener (this); }
        ~GestureCounter() override { param.removeListener (this); }
        void parameterValueChanged (int, float) override {}
        // The conditional yields the counter itself, not a copy, so the increment lands in begins
        // or ends.
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }

        juce::AudioProcessorParameter& param;
        int begins = 0, ends = 0;
    };
}

TEST (RangeFader, LogScaleSpansTwentyHertzToSeventeenKilohertzAndTiesPickTheLowCut)
{
    RangeFaderRig rig;
    auto& f = rig.fader;

    // Track from x 12 to 138 (width - 24 long).
    EXPECT_NEAR (f.xForFrequency (20.0f), 12.0f, 1.0e-4f);
    EXPECT_NEAR (f.xForFrequency (17000.0f), 138.0f, 1.0e-3f);
    // On a log scale the geometric mean lies halfway: sqrt(20 * 17000) is about 583 Hz, at (12 +
    // 138) / 2 = 75.
    EXPECT_NEAR (f.xForFrequency (std::sqrt (20.0f * 17000.0f)), 75.0f, 1.0e-3f);

    for (const auto hz : { 20.0f, 55.0f, 440.0f, 3000.0f, 17000.0f })
        EXPECT_NEAR (f.frequencyForX (f.xForFrequency (hz)), hz, hz * 1.0e-4f);

    // Positions beyond the track are held to its ends, so a drag may leave the fader without
    // giving a frequency out of range.
    EXPECT_NEAR (f.frequencyForX (-50.0f), 20.0f, 1.0e-3f);
    EXPECT_NEAR (f.frequencyForX (500.0f), 17000.0f, 0.1f);

    // Defaults: both handles at their OFF ends; the attachments read the parameters at once.
    EXPECT_FLOAT_EQ (f.hpHz, 20.0f);
    EXPECT_FLOAT_EQ (f.lpHz, 17000.0f);

    rig.processor.setParam ("masterHP", 100.0f);
    rig.processor.setParam ("masterLP", 1000.0f);
    rig.processor.setParam ("masterLPSlope", 3.0f);
    EXPECT_NEAR (f.hpHz, 100.0f, 0.01f);
    EXPECT_NEAR (f.lpHz, 1000.0f, 0.1f);
    EXPECT_EQ (f.lpSlope, 3);

    // The nearer handle in pixels wins. 100 Hz lies near x 42 and 1000 Hz near x 85, so the border
    // is near x 64, and a tenth of a pixel either side decides.
    const auto middle = 0.5f * (f.xForFrequency (f.hpHz) + f.xForFrequency (f.lpHz));
    struct Case { float x; int handle; };
    // The fader accepts x from 0 up to but not including its width of 150; outside that the answer
    // is -1, no handle.
    for (const auto& c : { Case { 0.0f, 0 }, Case { middle - 0.1f, 0 }, Case { middle + 0.1f, 1 }, Case { 149.9f, 1 },
                           Case { -0.1f, -1 }, Case { 150.0f, -1 } })
        EXPECT_EQ (f.handleAt (c.x), c.handle) << "x " << c.x;

    // With both handles on one spot every x is a tie, and the low cut wins it, for hovering too.
    rig.processor.setParam ("masterHP", 500.0f);
    rig.processor.setParam ("masterLP", 500.0f);
    for (const auto x : { 0.0f, f.xForFrequency (500.0f), 149.0f })
        EXPECT_EQ (f.handleAt (x), 0) << "x " << x;

    // x 140 lies right of both handles, where the high cut might be expected, yet the tie still
    // goes to handle 0.
    f.mouseMove (SyntheticMouse::at (f, 140.0f, 5.0f, {}));
    EXPECT_EQ (f.hover, 0);
    f.mouseExit (SyntheticMouse::at (f, 140.0f, 5.0f, {}));
    EXPECT_EQ (f.hover, -1);
}

TEST (RangeFader, DraggingAHandleIsOneGestureAndStopsShortOfTheOtherHandle)
{
    struct Case
    {
        const char* name;
        float hp, lp;  // start values in Hz
        float fromHz;  // where the drag starts (picks the handle)
        // A negative value stands for the position of 2000 Hz, which has to be computed from the
        // fader; 0 is a real position, the left edge.
        float toX;     // where it ends
        const char* movedId;
        float expectedHz;
        bool ctrl = false; // Ctrl held: the command key on Linux, not a menu click
    };

    // Two limits act on each handle and the tighter one wins. The low cut stops at 10000 Hz or at
    // the high cut / 1.06, so 1000 gives about 943. The high cut stops at 80 Hz or at the low cut
    // * 1.06, so 500 gives 530.
    const Case cases[] {
        { "low cut to the right end, high cut OFF", 20.0f, 17000.0f, 20.0f, 149.0f, "masterHP", 10000.0f },
        { "low cut up to the high cut", 20.0f, 1000.0f, 20.0f, 149.0f, "masterHP", 1000.0f / 1.06f },
        { "low cut past the left end", 300.0f, 17000.0f, 300.0f, 0.0f, "masterHP", 20.0f },
        { "high cut to the left end, low cut OFF", 20.0f, 17000.0f, 17000.0f, 0.0f, "masterLP", 80.0f },
        { "high cut down to the low cut", 500.0f, 5000.0f, 5000.0f, 0.0f, "masterLP", 530.0f },
        { "high cut inside the range", 20.0f, 5000.0f, 5000.0f, -1.0f, "masterLP", 2000.0f },
        { "high cut inside the range with Ctrl held", 20.0f, 5000.0f, 5000.0f, -1.0f, "masterLP", 2000.0f, true },
    };

    for (const auto& c : cases)
    {
        // A new rig for each case, so that no value or undo step is left from the one before.
        RangeFaderRig rig;
        auto& f = rig.fader;
        rig.processor.setParam ("masterHP", c.hp);
        rig.processor.setParam ("masterLP", c.lp);

        auto& moved = *rig.processor.parameters.getParameter (c.movedId);
        // Attached after the start values are set, so only the drag is counted.
        GestureCounter gestures (moved);
        const auto undoBefore = rig.processor.undoStack.size();

        const auto fromX = f.xForFrequency (c.fromHz);
        const auto toX = c.toX >= 0.0f ? c.toX : f.xForFrequency (2000.0f);

        const auto press = c.ctrl ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)
                                  : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        f.mouseDown (SyntheticMouse::at (f, fromX, 30.0f, press));
        EXPECT_EQ (f.dragging, juce::String (c.movedId) == "masterHP" ? 0 : 1) << c.name;
        // Two moves, the first halfway, show that further movement neither begins another gesture
        // nor adds an undo step.
        f.mouseDrag (SyntheticMouse::at (f, 0.5f * (fromX + toX), 30.0f, juce::ModifierKeys::leftButtonModifier, 1, fromX, 30.0f));
        f.mouseDrag (SyntheticMouse::at (f, toX, 30.0f, juce::ModifierKeys::leftButtonModifier, 1, fromX, 30.0f));
        EXPECT_EQ (gestures.begins, 1) << c.name;
        // Checked before the release: the gesture has to stay open as long as the button is held.
        EXPECT_EQ (gestures.ends, 0) << c.name;
        f.mouseUp (SyntheticMouse::at (f, toX, 30.0f, {}, 1, fromX, 30.0f));

        EXPECT_NEAR (rig.hz (c.movedId), c.expectedHz, c.expectedHz * 0.002f) << c.name;
        EXPECT_EQ (gestures.ends, 1) << c.name;
        EXPECT_EQ (f.dragging, -1) << c.name;
        EXPECT_EQ (rig.processor.undoStack.size(), undoBefore + 1) << c.name;

        // One undo has to bring back the value from before the press, not the halfway point of the
        // drag.
        rig.processor.undo();
        EXPECT_NEAR (rig.hz (c.movedId), juce::String (c.movedId) == "masterHP" ? c.hp : c.lp, 0.01f) << c.name;
    }
}

TEST (RangeFader, DoubleClickSwitchesTheNearerHandleOffAndTheBoxesTellTheValues)
{
    RangeFaderRig rig;
    auto& f = rig.fader;

    struct TextCase { float hp; int hpSlope; float lp; int lpSlope; const char* low; const char* high; };
    // The slope index gives 12 + 6 * index dB, so 4 is 36 dB. The rows also sit on the borders:
    // 20.5 Hz and 16900 Hz already read OFF while 20.6 and 16899 do not, and kHz with two decimals
    // starts at 1000 Hz.
    const TextCase texts[] {
        { 20.6f, 0, 16899.0f, 4, "21 Hz / 12 dB", "16.90 kHz / 36 dB" },
        { 20.5f, 1, 16900.0f, 1, "OFF", "OFF" },
        { 120.0f, 2, 1250.0f, 0, "120 Hz / 24 dB", "1.25 kHz / 12 dB" },
        { 999.0f, 3, 1000.0f, 1, "999 Hz / 30 dB", "1.00 kHz / 18 dB" },
    };

    for (const auto& t : texts)
    {
        rig.processor.setParam ("masterHP", t.hp);
        rig.processor.setParam ("masterHPSlope", (float) t.hpSlope);
        rig.processor.setParam ("masterLP", t.lp);
        rig.processor.setParam ("masterLPSlope", (float) t.lpSlope);
        EXPECT_EQ (f.valueText (0), t.low);
        EXPECT_EQ (f.valueText (1), t.high);
    }

    // On a tie (both handles on one spot) the low cut is taken; then the high cut.
    rig.processor.setParam ("masterHP", 2000.0f);
    // Setting parameters directly isn't bound by the gap that a drag keeps, so both handles can
    // share one spot.
    rig.processor.setParam ("masterLP", 2000.0f);
    const auto undoBefore = rig.processor.undoStack.size();

    f.mouseDoubleClick (SyntheticMouse::at (f, f.xForFrequency (2000.0f), 30.0f, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (rig.hz ("masterHP"), 20.0f);
    EXPECT_NEAR (rig.hz ("masterLP"), 2000.0f, 0.2f);
    EXPECT_EQ (f.valueText (0), "OFF");
    EXPECT_EQ (rig.processor.undoStack.size(), undoBefore + 1);

    // The same spot again: the low cut has gone to the left end, so the high cut is now the nearer
    // handle.
    f.mouseDoubleClick (SyntheticMouse::at (f, f.xForFrequency (2000.0f), 30.0f, juce::ModifierKeys::leftButtonModifier, 2));
    EXPECT_FLOAT_EQ (rig.hz ("masterLP"), 17000.0f);
    EXPECT_EQ (f.valueText (1), "OFF");
    EXPECT_EQ (rig.processor.undoStack.size(), undoBefore + 2);

    rig.processor.undo();
    EXPECT_NEAR (rig.hz ("masterLP"), 2000.0f, 0.2f);
}

TEST (RangeFader, SlopeChoiceIsOneUndoStepAndDismissingChangesNothing)
{
    RangeFaderRig rig;
    auto& f = rig.fader;
    const auto undoBefore = rig.processor.undoStack.size();

    // The second argument is the menu's result, where 0 means dismissed; the slope index is the
    // result minus one, so 5 stores index 4.
    f.applySlopeChoice (1, 0);
    EXPECT_EQ (rig.processor.undoStack.size(), undoBefore);
    EXPECT_EQ (f.lpSlope, 0);

    f.applySlopeChoice (1, 5);
    EXPECT_EQ (f.lpSlope, 4);
    EXPECT_EQ (rig.processor.parameters.getParameter ("masterLPSlope")->getCurrentValueAsText(), "36 dB");
    EXPECT_EQ (rig.processor.undoStack.size(), undoBefore + 1);

    f.applySlopeChoice (0, 3);
    EXPECT_EQ (f.hpSlope, 2);
    EXPECT_EQ (f.lpSlope, 4);
    EXPECT_EQ (rig.processor.undoStack.size(), undoBefore + 2);

    // Takes back only the last choice, the low cut's, which returns to index 0.
    rig.processor.undo();
    EXPECT_EQ (f.hpSlope, 0);
}

TEST (RangeFader, PaintsEveryHandleStateIntoAnImage)
{
    RangeFaderRig rig;
    auto& f = rig.fader;

    // Both handles at their OFF ends, then well apart, then 9000 and 9500 Hz, which are only about
    // one pixel apart on this track.
    for (const auto& setup : { std::make_pair (20.0f, 17000.0f), std::make_pair (150.0f, 4000.0f), std::make_pair (9000.0f, 9500.0f) })
    {
        rig.processor.setParam ("masterHP", setup.first);
        rig.processor.setParam ("masterLP", setup.second);

        for (int state = 0; state < 3; ++state)
        {
            // State 0 has no curve and no hover (-1), state 1 lights and hovers the low cut, state
            // 2 the high cut.
            f.curveOn[0] = state == 1;
            f.curveOn[1] = state == 2;
            f.hover = state - 1;
            const auto image = f.createComponentSnapshot (f.getLocalBounds());
            EXPECT_EQ (image.getWidth(), 150);
            EXPECT_EQ (image.getHeight(), 54);
        }
    }

    EXPECT_FALSE (f.getTooltip().isEmpty());
}
