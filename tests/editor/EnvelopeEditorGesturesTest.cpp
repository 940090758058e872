#include "editor/EnvelopeEditor.h"
#include "processor/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/CurveFixtures.h"
#include "support/ProcessorRig.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{
    using Target = EnvelopeEditor::Target;
    using Mods = juce::ModifierKeys;

    const Mods left = Mods::leftButtonModifier;

    /** A processor at its defaults with a curve editor of 652 x 458 px, whose plot is
        (52, 36, 584, 400): x = 52 + 584 t and y = 436 - 400 v on the amp curve, which is set to
        five points (0, 0), (0.25, 0.5), (0.5, 0.8), (0.75, 0.3), (1, 0). */
    struct GesturesFixture : ::testing::Test
    {
        GesturesFixture()
        {
            ProcessorRig::withoutStartupPreset (processor);
            editor = std::make_unique<EnvelopeEditor> (processor);
            editor->setSize (652, 458);
            editor->target = Target::amp;
            editor->workingSet.amp = CurveFixtures::makeCurve (1, { { 0.0f, 0.0f }, { 0.25f, 0.5f }, { 0.5f, 0.8f },
                                                                    { 0.75f, 0.3f }, { 1.0f, 0.0f } });
            editor->commit();
            processor.undoStack.clear();
        }

        static float xOf (float t) { return 52.0f + 584.0f * t; }
        static float yOf (float v) { return 436.0f - 400.0f * v; }

        juce::MouseEvent at (float x, float y, Mods mods = left, int clicks = 1)
        {
            return SyntheticMouse::at (*editor, x, y, mods, clicks);
        }

        /** Press at (x, y), one drag event to (x + dx, y + dy) with dragMods, release. */
        void drag (float x, float y, float dx, float dy, Mods pressMods = left, Mods dragMods = left)
        {
            editor->mouseDown (at (x, y, pressMods));
            editor->mouseDrag (SyntheticMouse::at (*editor, x + dx, y + dy, dragMods, 1, x, y));
            editor->mouseUp (SyntheticMouse::at (*editor, x + dx, y + dy, Mods(), 1, x, y));
        }

        const Envelope& publishedAmp() const { return processor.getEnvelopes()->amp; }

        PelloryProcessor processor;
        std::unique_ptr<EnvelopeEditor> editor;
    };
}

TEST_F (GesturesFixture, PointDragMovesThePointPublishesEveryStepAndTakesOneUndoStep)
{
    const auto undoBefore = processor.undoStack.size();
    const auto versionBefore = processor.stateVersion.load();

    editor->mouseDown (at (xOf (0.5f), yOf (0.8f)));
    EXPECT_EQ (editor->selection, std::set<int> { 2 });
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);

    // The first drag event already moves the point, and publishes it.
    editor->mouseDrag (SyntheticMouse::at (*editor, xOf (0.55f), yOf (0.7f), left, 1, xOf (0.5f), yOf (0.8f)));
    EXPECT_NEAR (publishedAmp().points[2].t, 0.55f, 1.0e-4f);
    EXPECT_NEAR (publishedAmp().points[2].v, 0.7f, 1.0e-4f);
    const auto versionAfterFirst = processor.stateVersion.load();
    EXPECT_GT (versionAfterFirst, versionBefore);

    // Moves are absolute from the press: a second event lands where the mouse is, not further.
    editor->mouseDrag (SyntheticMouse::at (*editor, xOf (0.6f), yOf (0.6f), left, 1, xOf (0.5f), yOf (0.8f)));
    editor->mouseUp (SyntheticMouse::at (*editor, xOf (0.6f), yOf (0.6f), Mods(), 1, xOf (0.5f), yOf (0.8f)));

    EXPECT_NEAR (publishedAmp().points[2].t, 0.6f, 1.0e-4f);
    EXPECT_NEAR (publishedAmp().points[2].v, 0.6f, 1.0e-4f);
    EXPECT_GT (processor.stateVersion.load(), versionAfterFirst);
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
    EXPECT_EQ (editor->dragPoint, -1);

    // Undo gives back the curve from before the press.
    processor.undo();
    EXPECT_NEAR (processor.getEnvelopes()->amp.points[2].t, 0.5f, 1.0e-6f);
}

TEST_F (GesturesFixture, PointDragHonoursFineShiftAndNeighbourBounds)
{
    // Fine mode is read from each drag event; on Linux the command key is Ctrl, held here from
    // the press on as a user holds it.
    struct Case
    {
        const char* name;
        int point;
        Mods pressMods, dragMods;
        float dx, dy;
        float t, v;
    };

    const auto ctrl = Mods (Mods::leftButtonModifier | Mods::commandModifier);
    const auto shift = Mods (Mods::leftButtonModifier | Mods::shiftModifier);

    const Case cases[] = {
        { "plain", 2, left, left, 58.4f, 40.0f, 0.6f, 0.7f },
        { "fine: a fifth both ways", 2, ctrl, ctrl, 58.4f, 40.0f, 0.52f, 0.78f },
        { "fine from the drag events alone", 2, left, ctrl, 58.4f, 40.0f, 0.52f, 0.78f },
        { "shift: value only", 2, shift, shift, 58.4f, 40.0f, 0.5f, 0.7f },
        { "stops short of the right neighbour", 2, left, left, 200.0f, 0.0f, 0.748f, 0.8f },
        { "stops short of the left neighbour", 2, left, left, -200.0f, 0.0f, 0.252f, 0.8f },
        { "value clamps to the plot", 2, left, left, 0.0f, -300.0f, 0.5f, 1.0f },
        { "first point keeps its time", 0, left, left, 100.0f, -80.0f, 0.0f, 0.2f },
        { "last amp point keeps its time", 4, left, left, -100.0f, -80.0f, 1.0f, 0.2f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& start = editor->env().points[(size_t) c.point];
        auto startCopy = editor->workingSet.amp;
        editor->selection.clear();

        drag (xOf (start.t), yOf (start.v), c.dx, c.dy, c.pressMods, c.dragMods);

        EXPECT_NEAR (editor->env().points[(size_t) c.point].t, c.t, 1.0e-4f) << CurveFixtures::describe (editor->env());
        EXPECT_NEAR (editor->env().points[(size_t) c.point].v, c.v, 1.0e-4f);
        editor->workingSet.amp = startCopy;
    }
}

TEST_F (GesturesFixture, GroupDragIsBoundedByUnselectedNeighboursAndShiftPressDropsAPoint)
{
    // Points 1 and 2 move together; each stops 0.002 before point 3, so both may meet.
    editor->selection = { 1, 2 };
    drag (xOf (0.25f), yOf (0.5f), 300.0f, 0.0f);
    EXPECT_NEAR (editor->env().points[1].t, 0.748f, 1.0e-4f);
    EXPECT_NEAR (editor->env().points[2].t, 0.748f, 1.0e-4f);
    EXPECT_NEAR (editor->env().points[3].t, 0.75f, 1.0e-6f);

    // A shift press on a selected point takes it out; the drag moves the rest only.
    editor->workingSet.amp = CurveFixtures::makeCurve (1, { { 0.0f, 0.0f }, { 0.25f, 0.5f }, { 0.5f, 0.8f },
                                                            { 0.75f, 0.3f }, { 1.0f, 0.0f } });
    editor->selection = { 1, 2 };
    const auto shift = Mods (Mods::leftButtonModifier | Mods::shiftModifier);
    drag (xOf (0.25f), yOf (0.5f), 0.0f, -40.0f, shift, shift);
    EXPECT_EQ (editor->selection, std::set<int> { 2 });
    EXPECT_NEAR (editor->env().points[1].v, 0.5f, 1.0e-6f);
    EXPECT_NEAR (editor->env().points[2].v, 0.9f, 1.0e-4f);
}

TEST_F (GesturesFixture, AltDragSnapsPitchPointsToSemitonesOfTheSoundingPitch)
{
    struct Case
    {
        float pitchOffset;
        float startHz;
        float expectedHz;
    };

    // 450 Hz sounds nearest A4; 460 Hz nearest A#4 (466.16 Hz).
    const Case cases[] = {
        { 0.0f, 450.0f, 440.0f },
        { 0.0f, 460.0f, 466.1638f },
        { 12.0f, 225.0f, 220.0f },  // sounds at 450 Hz: stored as half of 440 Hz
        { 12.0f, 230.0f, 233.0819f },
    };

    editor->target = Target::pitch;
    const auto alt = Mods (Mods::leftButtonModifier | Mods::altModifier);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.startHz);
        ProcessorRig::setPlain (processor, "pitchOffset", c.pitchOffset);
        editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.3f, c.startHz }, { 1.0f, 50.0f } });
        editor->selection.clear();

        const auto p = editor->env().points[1];
        drag (editor->timeToX (p.t), editor->valueToY (p.v), 0.0f, 1.0f, left, alt);

        EXPECT_NEAR (editor->env().points[1].v, c.expectedHz, c.expectedHz * 1.0e-4f);
    }

    // The last pitch point moves in time, up to the kick's end.
    ProcessorRig::setPlain (processor, "pitchOffset", 0.0f);
    editor->selection.clear();
    const auto last = editor->env().points[2];
    drag (editor->timeToX (last.t), editor->valueToY (last.v), -58.4f, 0.0f);
    EXPECT_NEAR (editor->env().points[2].t, 0.9f, 1.0e-4f);
    editor->selection.clear();
    drag (editor->timeToX (0.9f), editor->valueToY (last.v), 300.0f, 0.0f);
    EXPECT_NEAR (editor->env().points[2].t, 1.0f, 1.0e-6f);
}

TEST_F (GesturesFixture, TensionHandleDragBendsTheSegmentThroughTheMouse)
{
    for (const bool fine : { false, true })
    {
        SCOPED_TRACE (fine ? "fine" : "plain");
        editor->workingSet.amp = CurveFixtures::makeCurve (1, { { 0.0f, 0.0f }, { 0.25f, 0.5f }, { 0.5f, 0.8f },
                                                                { 0.75f, 0.3f }, { 1.0f, 0.0f } });
        const auto undoBefore = processor.undoStack.size();
        const auto handle = editor->handlePos (1);
        const auto targetY = yOf (0.75f);
        const auto wanted = editor->env().tensionForMid (1, 0.75f);
        ASSERT_GT (std::abs (wanted), 0.05f);

        const auto mods = fine ? Mods (Mods::leftButtonModifier | Mods::commandModifier) : left;
        drag (handle.x, handle.y, 0.0f, targetY - handle.y, mods, mods);

        EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
        EXPECT_NEAR (publishedAmp().points[1].c, fine ? 0.2f * wanted : wanted, 1.0e-5f);

        if (! fine)
            EXPECT_NEAR (editor->env().valueAt (0.375f), 0.75f, 2.0e-3f);
    }

    // A handle of a segment ending beyond the kick's end is never grabbed.
    editor->target = Target::pitch;
    editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.8f, 100.0f }, { 1.2f, 50.0f } });
    editor->setLogTime (false);
    const auto beyond = editor->handlePos (1);
    editor->mouseDown (at (beyond.x, beyond.y));
    EXPECT_EQ (editor->dragHandle, -1);
    EXPECT_TRUE (editor->rubberBand);
}

TEST_F (GesturesFixture, RubberBandSelectsThePointsInsideAndShiftOnlyAdds)
{
    struct Case
    {
        const char* name;
        std::set<int> before;
        float x0, y0, x1, y1;
        bool shift;
        std::set<int> after;
    };

    const Case cases[] = {
        { "band over points 1 and 2", {}, 150.0f, 50.0f, 360.0f, 250.0f, false, { 1, 2 } },
        { "band dragged up-left", {}, 360.0f, 250.0f, 150.0f, 50.0f, false, { 1, 2 } },
        { "a new band replaces the selection", { 0, 4 }, 470.0f, 300.0f, 520.0f, 330.0f, false, { 3 } },
        { "shift keeps and adds", { 0, 4 }, 470.0f, 300.0f, 520.0f, 330.0f, true, { 0, 3, 4 } },
        { "an empty band clears", { 2 }, 100.0f, 60.0f, 120.0f, 80.0f, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->selection = c.before;
        const auto mods = c.shift ? Mods (Mods::leftButtonModifier | Mods::shiftModifier) : left;
        const auto undoBefore = processor.undoStack.size();

        editor->mouseDown (at (c.x0, c.y0, mods));
        EXPECT_TRUE (editor->rubberBand);
        editor->mouseDrag (SyntheticMouse::at (*editor, c.x1, c.y1, mods, 1, c.x0, c.y0));
        EXPECT_EQ (editor->rubberBandRect, juce::Rectangle<float> (std::min (c.x0, c.x1), std::min (c.y0, c.y1),
                                                                   std::abs (c.x1 - c.x0), std::abs (c.y1 - c.y0)));
        editor->mouseUp (SyntheticMouse::at (*editor, c.x1, c.y1, Mods(), 1, c.x0, c.y0));

        EXPECT_EQ (editor->selection, c.after);
        EXPECT_FALSE (editor->rubberBand);
        EXPECT_EQ (processor.undoStack.size(), undoBefore);
    }
}

TEST_F (GesturesFixture, DoubleClickInsertsOnTheCurveOrDeletesAPointLater)
{
    // Insert: on the curve at the clicked time (the mouse height is not used), selected.
    const auto valueAt06 = editor->env().valueAt (0.6f);
    const auto undoBefore = processor.undoStack.size();
    editor->mouseDoubleClick (at (xOf (0.6f), 60.0f, left, 2));
    ASSERT_EQ (publishedAmp().points.size(), 6u);
    EXPECT_NEAR (publishedAmp().points[3].t, 0.6f, 1.0e-4f);
    EXPECT_NEAR (publishedAmp().points[3].v, valueAt06, 1.0e-4f);
    EXPECT_EQ (editor->selection, std::set<int> { 3 });
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);

    // The time of an inserted point stays inside 0.001..0.999.
    editor->mouseDoubleClick (at (635.99f, 60.0f, left, 2));
    ASSERT_EQ (editor->env().points.size(), 7u);
    EXPECT_NEAR (editor->env().points[5].t, 0.999f, 1.0e-6f);

    // The first point and the last amp point are never deleted by a double click.
    editor->mouseDoubleClick (at (xOf (0.0f), yOf (0.0f), left, 2));
    editor->mouseDoubleClick (at (xOf (1.0f), yOf (0.0f), left, 2));
    ProcessorRig::settle (450);
    EXPECT_EQ (editor->env().points.size(), 7u);

    // Delete: 350 ms later, not at once, with its own undo step.
    const auto undoBeforeDelete = processor.undoStack.size();
    editor->mouseDoubleClick (at (xOf (0.25f), yOf (0.5f), left, 2));
    EXPECT_EQ (editor->env().points.size(), 7u);
    ProcessorRig::settle (200);
    EXPECT_EQ (editor->env().points.size(), 7u);
    ProcessorRig::settle (300);
    ASSERT_EQ (publishedAmp().points.size(), 6u);
    EXPECT_NEAR (publishedAmp().points[1].t, 0.5f, 1.0e-6f);
    EXPECT_TRUE (editor->selection.empty());
    EXPECT_EQ (processor.undoStack.size(), undoBeforeDelete + 1);

    // A pending delete does nothing once its editor is gone.
    editor->mouseDoubleClick (at (xOf (0.5f), yOf (0.8f), left, 2));
    editor.reset();
    ProcessorRig::settle (450);
    EXPECT_EQ (publishedAmp().points.size(), 6u);
}

TEST_F (GesturesFixture, DoubleClickStraightensAHandleAndBelowThePlotResetsTheView)
{
    editor->workingSet.amp.points[1].c = 0.6f;
    const auto handle = editor->handlePos (1);
    const auto undoBefore = processor.undoStack.size();
    editor->mouseDoubleClick (at (handle.x, handle.y, left, 2));
    EXPECT_FLOAT_EQ (publishedAmp().points[1].c, 0.0f);
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
    EXPECT_EQ (publishedAmp().points.size(), 5u);

    editor->viewStart = 0.2f;
    editor->viewEnd = 0.3f;
    editor->mouseDoubleClick (at (300.0f, 450.0f, left, 2));
    EXPECT_FLOAT_EQ (editor->viewStart, 0.0f);
    EXPECT_FLOAT_EQ (editor->viewEnd, 1.0f);
}

TEST_F (GesturesFixture, WheelZoomKeepsTheTimeUnderTheMouse)
{
    struct Case
    {
        bool logAxis;
        float viewStart, viewEnd;
        float mouseX, deltaY;
    };

    const Case cases[] = {
        { false, 0.0f, 1.0f, 200.0f, 0.5f },
        { false, 0.2f, 0.6f, 500.0f, 0.25f },
        { false, 0.2f, 0.6f, 300.0f, -0.25f },
        { true, 0.0f, 1.0f, 150.0f, 0.5f },
        { true, 0.3f, 0.7f, 420.0f, 0.3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("log " + std::to_string (c.logAxis) + " x " + std::to_string (c.mouseX));
        editor->setLogTime (c.logAxis);
        editor->viewStart = c.viewStart;
        editor->viewEnd = c.viewEnd;
        const auto timeBefore = editor->xToTime (c.mouseX);

        juce::MouseWheelDetails wheel {};
        wheel.deltaY = c.deltaY;
        editor->mouseWheelMove (at (c.mouseX, 200.0f, Mods()), wheel);

        EXPECT_NEAR (editor->viewEnd - editor->viewStart,
                     (c.viewEnd - c.viewStart) * std::pow (2.0f, -2.0f * c.deltaY), 1.0e-5f);
        EXPECT_NEAR (editor->xToTime (c.mouseX), timeBefore, 1.0e-4f);
    }

    // Shift, or a mostly sideways wheel, pans by half the view per unit instead.
    editor->setLogTime (false);
    editor->viewStart = 0.4f;
    editor->viewEnd = 0.6f;
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    editor->mouseWheelMove (at (300.0f, 200.0f, Mods::shiftModifier), wheel);
    EXPECT_NEAR (editor->viewStart, 0.35f, 1.0e-5f);
    wheel.deltaY = 0.0f;
    wheel.deltaX = -1.0f;
    editor->mouseWheelMove (at (300.0f, 200.0f, Mods()), wheel);
    EXPECT_NEAR (editor->viewStart, 0.45f, 1.0e-5f);
    EXPECT_NEAR (editor->viewEnd, 0.65f, 1.0e-5f);

    // Spreading the fingers narrows the view about the mouse.
    const auto timeBefore = editor->xToTime (400.0f);
    editor->mouseMagnify (at (400.0f, 200.0f, Mods()), 2.0f);
    EXPECT_NEAR (editor->viewEnd - editor->viewStart, 0.1f, 1.0e-5f);
    EXPECT_NEAR (editor->xToTime (400.0f), timeBefore, 1.0e-4f);
}

TEST_F (GesturesFixture, RegionStripDragsSetTheRegionGain)
{
    // A pitch curve that crosses 4000, 262 and 65 Hz well apart, so that all four regions are wide.
    editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 8000.0f }, { 0.3f, 300.0f }, { 0.6f, 60.0f }, { 1.0f, 40.0f } });
    const auto borders = editor->workingSet.regions();
    const float starts[] = { 0.0f, borders.attackEnd, borders.punchEnd, borders.bodyEnd };
    ASSERT_GT (borders.attackEnd, 0.05f);
    ASSERT_GT (borders.punchEnd - borders.attackEnd, 0.05f);
    ASSERT_GT (borders.bodyEnd - borders.punchEnd, 0.05f);
    ASSERT_LT (borders.bodyEnd, 0.95f);

    struct Case
    {
        int region;
        const char* id;
        float dy;
        float gainDb;
    };

    // Four pixels per dB, upwards raises, clamped to -24..8 dB.
    const Case cases[] = {
        { 0, "attackGain", -8.0f, 2.0f },
        { 1, "punchGain", -40.0f, 8.0f },
        { 2, "bodyGain", 100.0f, -24.0f },
        { 3, "tailGain", 10.0f, -2.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        const auto undoBefore = processor.undoStack.size();
        const auto versionBefore = processor.stateVersion.load();

        drag (editor->timeToX (starts[c.region]) + 3.0f, 20.0f, 0.0f, c.dy);

        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.gainDb, 1.0e-4f);
        EXPECT_GT (processor.stateVersion.load(), versionBefore);
        EXPECT_EQ (processor.undoStack.size(), undoBefore);
        EXPECT_EQ (editor->regionDrag, -1);
    }

    // A double click on the strip returns the region's gain to 0 dB.
    editor->mouseDown (at (editor->timeToX (starts[2]) + 3.0f, 20.0f, left, 2));
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("bodyGain")->load(), 0.0f);
    EXPECT_EQ (editor->regionDrag, -1);
}

TEST_F (GesturesFixture, ScrollThumbPressCentresOrKeepsItsGrab)
{
    editor->viewStart = 0.25f;
    editor->viewEnd = 0.5f;
    const auto thumb = editor->scrollThumb();
    ASSERT_NEAR (thumb.getWidth(), 146.0f, 1.0e-3f);

    // Inside the thumb, the view does not jump.
    editor->mouseDown (at (thumb.getX() + 10.0f, 438.0f));
    EXPECT_TRUE (editor->thumbDrag);
    EXPECT_NEAR (editor->viewStart, 0.25f, 1.0e-5f);
    // The thumb travels 438 px for the view's 0.75 of free axis.
    editor->mouseDrag (at (thumb.getX() + 10.0f + 43.8f, 438.0f));
    EXPECT_NEAR (editor->viewStart, 0.325f, 1.0e-5f);
    editor->mouseUp (at (thumb.getX() + 10.0f + 43.8f, 438.0f, Mods()));
    EXPECT_FALSE (editor->thumbDrag);

    // Outside it, the thumb's centre jumps under the mouse.
    editor->mouseDown (at (400.0f, 438.0f));
    EXPECT_NEAR (editor->scrollThumb().getCentreX(), 400.0f, 1.0e-3f);
    editor->mouseUp (at (400.0f, 438.0f, Mods()));

    // Not zoomed in: a press there starts a rubber band.
    editor->viewStart = 0.0f;
    editor->viewEnd = 1.0f;
    editor->mouseDown (at (600.0f, 438.0f));
    EXPECT_FALSE (editor->thumbDrag);
    EXPECT_TRUE (editor->rubberBand);
}

TEST_F (GesturesFixture, OnlyTheRightButtonIsAPopupClickAndCtrlPressesStartTheirGestures)
{
    const auto ctrl = Mods (Mods::leftButtonModifier | Mods::ctrlModifier);

    // A right press on an unselected point selects it alone and schedules the menu; nothing is
    // dragged and no undo step is taken.
    editor->selection = { 1, 3 };
    auto serialBefore = editor->clickSerial;
    auto undoBefore = processor.undoStack.size();
    editor->mouseDown (at (xOf (0.5f), yOf (0.8f), Mods (Mods::rightButtonModifier)));
    EXPECT_EQ (editor->selection, std::set<int> { 2 });
    EXPECT_EQ (editor->clickSerial, serialBefore + 1);
    EXPECT_TRUE (editor->isMenuPending());
    EXPECT_EQ (editor->dragPoint, -1);
    EXPECT_EQ (processor.undoStack.size(), undoBefore);

    // On a selected point the selection stays whole.
    editor->selection = { 1, 2 };
    editor->mouseDown (at (xOf (0.5f), yOf (0.8f), Mods (Mods::rightButtonModifier)));
    EXPECT_EQ (editor->selection, (std::set<int> { 1, 2 }));
    editor->mouseUp (at (xOf (0.5f), yOf (0.8f), Mods()));
    editor->clickSerial += 1; // the pending menu does not open

    // Ctrl is the command key: a Ctrl press grabs the point for a drag, and a Ctrl press on
    // empty space starts a rubber band; neither schedules a menu.
    editor->selection.clear();
    serialBefore = editor->clickSerial;
    undoBefore = processor.undoStack.size();
    editor->mouseDown (at (xOf (0.5f), yOf (0.8f), ctrl));
    EXPECT_EQ (editor->dragPoint, 2);
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
    editor->mouseUp (at (xOf (0.5f), yOf (0.8f), Mods()));

    editor->mouseDown (at (300.0f, 60.0f, ctrl));
    EXPECT_TRUE (editor->rubberBand);
    editor->mouseUp (at (300.0f, 60.0f, Mods()));

    EXPECT_EQ (editor->clickSerial, serialBefore);

    // A Ctrl double click on the curve inserts a point like a plain one.
    editor->mouseDoubleClick (at (xOf (0.6f), 60.0f, ctrl, 2));
    EXPECT_EQ (publishedAmp().points.size(), 6u);
}

TEST_F (GesturesFixture, APendingMenuOrDeleteDiesWithItsEditor)
{
    // A right press and a double click on a point each leave a delayed action behind. When the
    // editor goes before they are due, nothing of them may stay alive: a round of editor,
    // presses and destruction holds no more memory afterwards than a round without presses.
    const auto round = [this] (bool presses)
    {
        auto e = std::make_unique<EnvelopeEditor> (processor);
        e->setSize (652, 458);
        e->target = Target::amp;

        if (presses)
        {
            e->mouseDown (SyntheticMouse::at (*e, xOf (0.5f), yOf (0.8f), Mods (Mods::rightButtonModifier)));
            e->mouseUp (SyntheticMouse::at (*e, xOf (0.5f), yOf (0.8f), Mods()));
            e->mouseDoubleClick (SyntheticMouse::at (*e, xOf (0.25f), yOf (0.5f), left, 2));
        }
    };

    const auto heldAfter = [&round] (bool presses)
    {
        const auto before = AllocationCounter::liveBytes();
        round (presses);
        const auto held = AllocationCounter::liveBytes() - before;
        ProcessorRig::settle (450); // lets what is still due run
        return held;
    };

    editor.reset();

    for (int warmUp = 0; warmUp < 2; ++warmUp) // fills the caches the first editors fill
    {
        heldAfter (true);
        heldAfter (false);
    }

    // Other threads may hold a stray small block at the moment of a reading: the least of three
    // readings of each kind is compared, with room for one such block. What a pending action
    // keeps alive is well over 100 bytes.
    std::int64_t plain = std::numeric_limits<std::int64_t>::max(), pressed = plain;

    for (int reading = 0; reading < 3; ++reading)
    {
        plain = std::min (plain, heldAfter (false));
        pressed = std::min (pressed, heldAfter (true));
    }

    EXPECT_LE (pressed, plain + 32);

    // The delayed delete found no editor to act on.
    EXPECT_EQ (publishedAmp().points.size(), 5u);
}

TEST_F (GesturesFixture, DoubleRightClickOnAPitchPointOpensTheValueBoxAndNoMenu)
{
    editor->target = Target::pitch;
    editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.3f, 120.0f }, { 1.0f, 50.0f } });
    const auto p = editor->env().points[1];
    const auto x = editor->timeToX (p.t), y = editor->valueToY (p.v);

    editor->mouseDown (at (x, y, Mods::rightButtonModifier, 1));
    editor->mouseUp (at (x, y, Mods(), 1));
    editor->mouseDown (at (x, y, Mods::rightButtonModifier, 2));
    editor->mouseUp (at (x, y, Mods(), 2));

    EXPECT_EQ (editor->valueBoxPoint, 1);
    EXPECT_TRUE (editor->valueBox.isVisible());

    // The second click cancelled the first click's menu.
    ProcessorRig::settle (350);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST_F (GesturesFixture, DraggingALockedPitchPointCallsOnLockedPointOnce)
{
    struct Case
    {
        const char* name;
        Target target;
        std::set<int> selection;
        int calls;
    };

    const Case cases[] = {
        { "locked point in the selection", Target::pitch, { 1, 2 }, 1 },
        { "only unlocked points", Target::pitch, { 2 }, 0 },
        { "another curve", Target::amp, { 1, 2 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        editor->target = c.target;
        editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 300.0f } });
        editor->workingSet.pitch.points.push_back (CurveFixtures::lockedPoint (0.3f, 120.0f, 0.25f));
        editor->workingSet.pitch.points.push_back (CurveFixtures::makeCurve (0, { { 0.6f, 60.0f } }).points[0]);
        editor->workingSet.pitch.points.push_back (CurveFixtures::makeCurve (0, { { 1.0f, 50.0f } }).points[0]);
        editor->selection = c.selection;

        int calls = 0;
        editor->onLockedPoint = [&calls] { ++calls; };

        const auto& grabbed = editor->env().points[2];
        const auto x = editor->timeToX (grabbed.t), y = editor->valueToY (grabbed.v);
        editor->mouseDown (at (x, y));
        editor->mouseDrag (SyntheticMouse::at (*editor, x + 5.0f, y, left, 1, x, y));
        editor->mouseDrag (SyntheticMouse::at (*editor, x + 10.0f, y, left, 1, x, y));
        editor->mouseUp (SyntheticMouse::at (*editor, x + 10.0f, y, Mods(), 1, x, y));

        EXPECT_EQ (calls, c.calls);
    }
}

TEST_F (GesturesFixture, HoverTracksPointsAndHandlesAndTheSwitchFlipsTheAxis)
{
    editor->mouseMove (at (xOf (0.5f) + 3.0f, yOf (0.8f), Mods()));
    EXPECT_EQ (editor->hoverPoint, 2);
    EXPECT_EQ (editor->hoverHandle, -1);

    const auto handle = editor->handlePos (2);
    editor->mouseMove (at (handle.x, handle.y + 4.0f, Mods()));
    EXPECT_EQ (editor->hoverPoint, -1);
    EXPECT_EQ (editor->hoverHandle, 2);
    EXPECT_EQ (editor->mousePos, juce::Point<float> (handle.x, handle.y + 4.0f));

    editor->mouseExit (at (0.0f, 0.0f, Mods()));
    EXPECT_EQ (editor->hoverHandle, -1);

    // The LIN/LOG switch sits at the plot's top right, above the plot.
    bool reported = false;
    editor->onLogTimeChanged = [&reported] (bool logAxis) { reported = logAxis; };
    editor->viewStart = 0.2f;
    editor->viewEnd = 0.4f;
    editor->mouseDown (at (620.0f, 28.0f));
    EXPECT_TRUE (editor->logTime);
    EXPECT_TRUE (reported);
    EXPECT_FLOAT_EQ (editor->viewStart, 0.0f);
    EXPECT_FLOAT_EQ (editor->viewEnd, 1.0f);
    EXPECT_FALSE (editor->rubberBand);
}
