#include "editor/EnvelopeEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorRig.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    using DrawTool = EnvelopeEditor::DrawTool;
    using Mods = juce::ModifierKeys;
    using Stroke = std::vector<std::pair<float, float>>;

    const Mods left = Mods::leftButtonModifier;
    const Mods alt = Mods (Mods::leftButtonModifier | Mods::altModifier);
    const Mods ctrl = Mods (Mods::leftButtonModifier | Mods::ctrlModifier);

    constexpr double hostRate = 44100.0;

    /** The kick's length after INIT, ms. */
    constexpr float kickMs = 600.0f;

    int sampleAt (double ms)
    {
        return (int) std::lround (ms * hostRate / 1000.0);
    }
}

/** A new SYNTHESIS kick (INIT, 600 ms) with a curve editor of 652 x 458 px, whose plot is
    (52, 36, 584, 400): the centre line is at y 236 and amplitude 1 lies 198 px above it. */
class DrawMode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p.initPreset();
        ProcessorRig::settle();
        ASSERT_FLOAT_EQ (p.readParams().length, kickMs);

        editor = std::make_unique<EnvelopeEditor> (p);
        editor->setSize (652, 458);
        editor->onStatus = [this] (const juce::String& text) { statuses.add (text); };
        editor->setDrawMode (true);
        p.undoStack.clear();
    }

    /** Shows fromMs..toMs of the kick on the linear axis. */
    void view (float fromMs, float toMs)
    {
        editor->viewStart = fromMs / kickMs;
        editor->viewEnd = toMs / kickMs;
    }

    /** The pixel x of a kick time in ms under the current view. */
    float xAt (float ms) const { return editor->timeToX (ms / kickMs); }

    static float yAt (float amplitude) { return 236.0f - 198.0f * amplitude; }

    /** A stroke of the mouse through (ms, amplitude) points: press at the first, one drag
        event at each of the others, release at the last. */
    void strokeThrough (const std::vector<std::pair<float, float>>& points, Mods mods = left)
    {
        const auto x0 = xAt (points.front().first), y0 = yAt (points.front().second);
        editor->mouseDown (SyntheticMouse::at (*editor, x0, y0, mods));

        for (size_t i = 1; i < points.size(); ++i)
            editor->mouseDrag (SyntheticMouse::at (*editor, xAt (points[i].first), yAt (points[i].second), mods, 1, x0, y0));

        const auto& last = points.back();
        editor->mouseUp (SyntheticMouse::at (*editor, xAt (last.first), yAt (last.second), Mods(), 1, x0, y0));
    }

    /** A level line at amplitude a from fromMs to toMs, one point every ms. */
    static std::vector<std::pair<float, float>> level (float fromMs, float toMs, float a)
    {
        std::vector<std::pair<float, float>> points;

        for (auto ms = fromMs; ms <= toMs + 0.001f; ms += 1.0f)
            points.emplace_back (ms, a);

        return points;
    }

    std::shared_ptr<const ClickSample> click() { return p.activeClick.load(); }

    juce::AudioBuffer<float> render()
    {
        juce::AudioBuffer<float> out;
        p.renderPreview (out, -1);
        return out;
    }

    PelloryProcessor p;
    std::unique_ptr<EnvelopeEditor> editor;
    juce::StringArray statuses;
};

//==============================================================================
TEST_F (DrawMode, AComplexStrokeBecomesWhatPlaysInOneUndoStep)
{
    view (10, 30);
    const auto before = click();
    const auto plain = render();
    const auto versionBefore = p.stateVersion.load();

    strokeThrough (level (14, 26, 0.5f));

    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString (" | ");
    EXPECT_TRUE (editor->stroke.empty());
    EXPECT_NE (click(), before);
    EXPECT_EQ (p.undoStack.size(), 1u);
    EXPECT_GT (p.stateVersion.load(), versionBefore);

    // Away from the blends at its ends the output is the drawn level, the oscillator ducked.
    const auto drawn = render();

    for (int k = sampleAt (16); k <= sampleAt (24); k += 7)
    {
        SCOPED_TRACE (k);
        EXPECT_NEAR (drawn.getSample (0, k), 0.5f, 0.02f);
    }

    // Outside the stroke nothing moved.
    for (const auto k : { sampleAt (5), sampleAt (40), sampleAt (150) })
        EXPECT_NEAR (drawn.getSample (0, k), plain.getSample (0, k), 1.0e-4f) << k;

    // The one undo step gives the previous click back.
    p.undo();
    EXPECT_EQ (click(), before);
}

TEST_F (DrawMode, EachToolStartsOnlyWithinItsVisibleSpan)
{
    struct Case
    {
        const char* name;
        DrawTool chosen;
        Mods mods;
        bool logAxis;
        float fromMs, toMs; // the view; on the LOG axis as times too
        DrawTool expectedTool;
        const char* refusal; // nullptr when the stroke starts
    };

    const char* const over25 = "ZOOM IN TO 25 MS OR LESS TO DRAW";
    const char* const over100 = "ZOOM IN TO 100 MS OR LESS TO DRAW";

    const Case cases[] = {
        { "complex at 20 ms", DrawTool::complex, left, false, 0, 20, DrawTool::complex, nullptr },
        { "complex at 25 ms", DrawTool::complex, left, false, 100, 125, DrawTool::complex, nullptr },
        { "complex at 60 ms", DrawTool::complex, left, false, 0, 60, DrawTool::complex, over25 },
        { "alt makes it the eraser, which starts at 60 ms", DrawTool::complex, alt, false, 0, 60, DrawTool::eraser, nullptr },
        { "ctrl makes it smooth, which starts at 60 ms", DrawTool::complex, ctrl, false, 0, 60, DrawTool::smooth, nullptr },
        { "smooth at 100 ms", DrawTool::smooth, left, false, 200, 300, DrawTool::smooth, nullptr },
        { "smooth at 150 ms", DrawTool::smooth, left, false, 0, 150, DrawTool::smooth, over100 },
        { "fade at 60 ms", DrawTool::fade, left, false, 0, 60, DrawTool::fade, nullptr },
        { "eraser over the whole kick", DrawTool::eraser, left, false, 0, 600, DrawTool::eraser, over100 },
        { "glue over the whole kick", DrawTool::glue, left, false, 0, 600, DrawTool::glue, nullptr },
        { "complex on LOG over 20 ms", DrawTool::complex, left, true, 0, 20, DrawTool::complex, nullptr },
        { "complex on LOG over the later 519 ms", DrawTool::complex, left, true, 81, 600, DrawTool::complex, over25 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        statuses.clear();
        editor->setLogTime (c.logAxis);
        editor->viewStart = editor->timeToAxis (c.fromMs / kickMs);
        editor->viewEnd = editor->timeToAxis (c.toMs / kickMs);
        editor->drawTool = c.chosen;

        const auto mid = 0.5f * (c.fromMs + c.toMs);
        editor->mouseDown (SyntheticMouse::at (*editor, xAt (mid), yAt (0.2f), c.mods));

        EXPECT_EQ (editor->strokeTool, c.expectedTool);

        if (c.refusal != nullptr)
        {
            EXPECT_TRUE (editor->stroke.empty());
            EXPECT_EQ (statuses, juce::StringArray (c.refusal));
        }
        else
        {
            ASSERT_EQ (editor->stroke.size(), 1u);
            EXPECT_NEAR (editor->stroke[0].first, mid / 1000.0f, 0.002f * (c.toMs - c.fromMs) / 1000.0f);
            EXPECT_NEAR (editor->stroke[0].second, 0.2f, 1.0e-4f);
            EXPECT_TRUE (statuses.isEmpty());
        }

        // A refused stroke stays refused through its drag and release: nothing is drawn.
        if (c.refusal != nullptr)
        {
            const auto before = click();
            editor->mouseDrag (SyntheticMouse::at (*editor, xAt (mid) + 40.0f, yAt (0.4f), c.mods));
            editor->mouseUp (SyntheticMouse::at (*editor, xAt (mid) + 40.0f, yAt (0.4f), Mods()));
            EXPECT_EQ (click(), before);
            EXPECT_TRUE (p.undoStack.empty());
        }

        editor->stroke.clear();
    }
}

TEST_F (DrawMode, ModifierKeysPickTheStrokeToolAndItsCursor)
{
    struct Case
    {
        Mods mods;
        DrawTool chosen, expected;
    };

    const Case cases[] = {
        { Mods(), DrawTool::fade, DrawTool::fade },
        { Mods (Mods::altModifier), DrawTool::fade, DrawTool::eraser },
        { Mods (Mods::commandModifier), DrawTool::glue, DrawTool::smooth },
        { Mods (Mods::altModifier | Mods::commandModifier), DrawTool::complex, DrawTool::eraser },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (EnvelopeEditor::effectiveTool (c.mods, c.chosen), c.expected);

        editor->drawTool = c.chosen;
        editor->mouseMove (SyntheticMouse::at (*editor, 300.0f, 200.0f, c.mods));
        EXPECT_TRUE (editor->getMouseCursor() == EnvelopeEditor::toolCursor (c.expected));
    }

    // Outside the plot the cursor is the arrow.
    editor->mouseMove (SyntheticMouse::at (*editor, 20.0f, 200.0f, Mods()));
    EXPECT_TRUE (editor->getMouseCursor() == juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (DrawMode, TheGlueToolHandsItsDragToThePhaseGlue)
{
    // Over the whole kick, a drag of a few ms to the left bends the pitch: a locked point
    // appears where the drag ended.
    editor->drawTool = DrawTool::glue;
    const auto lockedPoints = [this]
    {
        int n = 0;

        for (const auto& point : p.getEnvelopes()->pitch.points)
            n += point.lock ? 1 : 0;

        return n;
    };

    const auto locksBefore = lockedPoints();
    strokeThrough ({ { 100.0f, 0.1f }, { 99.0f, 0.2f }, { 97.0f, 0.3f } });

    EXPECT_TRUE (editor->stroke.empty());
    EXPECT_EQ (p.undoStack.size(), 1u);
    ASSERT_EQ (lockedPoints(), locksBefore + 1);

    const auto end = editor->xToTime (xAt (97.0f));
    const auto& pitch = p.getEnvelopes()->pitch.points;
    const auto hit = std::find_if (pitch.begin(), pitch.end(), [end] (const EnvelopePoint& point)
    {
        return point.lock && std::abs (point.t - end) < 1.0e-4f;
    });
    EXPECT_NE (hit, pitch.end()) << "the lock sits at the drag's end";
    EXPECT_TRUE (statuses.isEmpty());
}

TEST_F (DrawMode, FadeDirectionAndBackEndRefusalsReachTheStatus)
{
    view (0, 100);
    editor->drawTool = DrawTool::fade;

    // Right to left ending 5 ms after the note start: refused, nothing drawn.
    strokeThrough ({ { 40.0f, 0.0f }, { 20.0f, 0.0f }, { 5.0f, 0.0f } });
    EXPECT_EQ (statuses, juce::StringArray ("A FADE OUT CAN'T START AT THE BEGINNING (DRAG LEFT TO RIGHT FOR A FADE IN)"));
    EXPECT_TRUE (p.undoStack.empty());

    // The same drag left to right fades in.
    statuses.clear();
    const auto plain = render();
    strokeThrough ({ { 5.0f, 0.0f }, { 20.0f, 0.0f }, { 40.0f, 0.0f } });
    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString (" | ");
    EXPECT_EQ (p.undoStack.size(), 1u);
    const auto faded = render();
    EXPECT_LT (faded.getRMSLevel (0, sampleAt (1), sampleAt (3)), 1.0e-4f);
    EXPECT_NEAR (faded.getRMSLevel (0, sampleAt (50), sampleAt (20)), plain.getRMSLevel (0, sampleAt (50), sampleAt (20)), 1.0e-3f);

    // Where the click layer is silenced the back end refuses, upper-cased for the user.
    statuses.clear();
    editor->workingSet.clickAmp.points = { { 0.0f, 0.0f }, { 1.0f, 0.0f } };
    editor->commit();
    view (10, 30);
    editor->drawTool = DrawTool::complex;
    const auto before = click();
    strokeThrough (level (14, 26, 0.5f));
    EXPECT_EQ (statuses, juce::StringArray ("ZOOM IN ON THE CLICK TO DRAW"));
    EXPECT_EQ (click(), before);
}

TEST_F (DrawMode, StrokePolylineKeepsTheLatestPassPerColumnInTimeOrder)
{
    view (0, 20);
    const auto L = kickMs / 1000.0f;
    const auto secondsAtX = [&] (float x) { return editor->xToTime (x) * L; };

    // Drawn left to right or right to left, the same four columns give the same line, unsmoothed.
    Stroke forwards, backwards;

    for (const auto x : { 200.0f, 210.0f, 220.0f, 230.0f })
        forwards.emplace_back (secondsAtX (x), x / 1000.0f);

    backwards.assign (forwards.rbegin(), forwards.rend());

    editor->stroke = forwards;
    const auto fromLeft = editor->strokePolyline (DrawTool::complex);
    editor->stroke = backwards;
    EXPECT_EQ (editor->strokePolyline (DrawTool::complex), fromLeft);
    EXPECT_EQ (fromLeft, forwards);

    // A zig-zag over column 210 keeps its later pass there.
    editor->stroke = { { secondsAtX (200.0f), 0.1f }, { secondsAtX (210.0f), 0.2f }, { secondsAtX (220.0f), 0.3f },
                       { secondsAtX (210.0f), -0.4f } };
    const auto zigzag = editor->strokePolyline (DrawTool::complex);
    ASSERT_EQ (zigzag.size(), 3u);
    EXPECT_FLOAT_EQ (zigzag[1].second, -0.4f);

    // Fade and glue keep the two ends, earlier first; an end within 3 px of the plot's left
    // edge goes to the kick's start even when the view starts at 2 ms.
    view (2, 22);
    editor->stroke = { { secondsAtX (300.0f), 0.0f }, { secondsAtX (250.0f), 0.5f }, { secondsAtX (54.0f), 0.0f } };
    const auto fade = editor->strokePolyline (DrawTool::fade);
    ASSERT_EQ (fade.size(), 2u);
    EXPECT_EQ (fade[0].first, 0.0f);
    EXPECT_FLOAT_EQ (fade[1].first, secondsAtX (300.0f));

    const auto complex = editor->strokePolyline (DrawTool::complex);
    ASSERT_EQ (complex.size(), 3u);
    EXPECT_EQ (complex.front().first, 0.0f);

    // A spike in a long stroke is flattened harder by SMOOTH (six passes or more) than by
    // COMPLEX (two).
    editor->stroke.clear();

    for (int x = 100; x < 140; ++x)
        editor->stroke.emplace_back (secondsAtX ((float) x), x == 120 ? 1.0f : 0.0f);

    const auto smoothPeak = editor->strokePolyline (DrawTool::smooth)[20].second;
    const auto complexPeak = editor->strokePolyline (DrawTool::complex)[20].second;
    EXPECT_LT (complexPeak, 0.5f);
    EXPECT_LT (smoothPeak, 0.7f * complexPeak);
    EXPECT_GT (smoothPeak, 0.0f);
}

TEST_F (DrawMode, OutsideDrawModeAPlotDragDrawsNothing)
{
    editor->setDrawMode (false);
    view (10, 30);
    const auto before = click();
    const auto versionBefore = p.stateVersion.load();

    strokeThrough (level (14, 26, 0.5f));

    EXPECT_TRUE (editor->stroke.empty());
    EXPECT_EQ (click(), before);
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_EQ (p.stateVersion.load(), versionBefore);
}

TEST_F (DrawMode, LeavingAndEnteringKeepsTheToolAndResetsTheView)
{
    // The tool menu's result handling: a tool item chooses it, dismissing changes nothing.
    editor->chooseTool (4);
    EXPECT_EQ (editor->drawTool, DrawTool::fade);
    editor->chooseTool (0);
    EXPECT_EQ (editor->drawTool, DrawTool::fade);

    view (10, 30);
    editor->selection = { 1, 2 };
    editor->stroke = { { 0.02f, 0.1f } };

    editor->setDrawMode (false);
    EXPECT_FALSE (editor->drawMode);
    EXPECT_EQ (editor->viewStart, 0.0f);
    EXPECT_EQ (editor->viewEnd, 1.0f);
    EXPECT_TRUE (editor->selection.empty());
    EXPECT_TRUE (editor->stroke.empty());

    editor->setDrawMode (true);
    EXPECT_EQ (editor->drawTool, DrawTool::fade);

    // A right-click in the plot adds nothing to a stroke.
    view (10, 30);
    editor->mouseDown (SyntheticMouse::at (*editor, 300.0f, 200.0f, Mods (Mods::rightButtonModifier)));
    EXPECT_TRUE (editor->stroke.empty());
    editor->mouseUp (SyntheticMouse::at (*editor, 300.0f, 200.0f, Mods()));
    EXPECT_TRUE (p.undoStack.empty());
}

TEST_F (DrawMode, APressBesideThePlotEndsItsRubberBandOnRelease)
{
    // Left of the plot a press is no stroke: it starts a rubber band as outside draw mode, and
    // the release ends it.
    view (10, 30);
    editor->mouseDown (SyntheticMouse::at (*editor, 20.0f, 200.0f, left));
    EXPECT_TRUE (editor->rubberBand);
    EXPECT_TRUE (editor->stroke.empty());
    editor->mouseDrag (SyntheticMouse::at (*editor, 200.0f, 260.0f, left, 1, 20.0f, 200.0f));
    editor->mouseUp (SyntheticMouse::at (*editor, 200.0f, 260.0f, Mods(), 1, 20.0f, 200.0f));

    EXPECT_FALSE (editor->rubberBand);
    EXPECT_TRUE (p.undoStack.empty());
}

TEST_F (DrawMode, TheHintNamesTheToolAndTheZoomItNeeds)
{
    struct Case
    {
        DrawTool tool;
        float viewMs;
        const char* hint;
    };

    const Case cases[] = {
        { DrawTool::complex, 20, "complex: what you draw is what plays   (ctrl = smooth, alt = eraser)" },
        { DrawTool::complex, 60, "zoom in to 25 ms or less to draw" },
        { DrawTool::smooth, 60, "smooth: rounds your stroke and blends it into the waveform   (alt = eraser)" },
        { DrawTool::smooth, 150, "zoom in to 100 ms or less to draw" },
        { DrawTool::eraser, 60, "eraser: smooths out the bumps in your stroke   (ctrl = smooth)" },
        { DrawTool::eraser, 150, "zoom in to 100 ms or less to draw" },
        { DrawTool::fade, 150, "zoom in to 100 ms or less to draw" },
        { DrawTool::glue, 600, "glue: drag a spot of the waveform to where it belongs; the cycles in between are cut out" },
    };

    for (const auto& c : cases)
    {
        view (0, c.viewMs);
        editor->drawTool = c.tool;
        EXPECT_EQ (editor->drawHint(), c.hint);
    }

    // The hint follows the chosen tool, not the one the modifier keys would give a stroke.
    editor->drawTool = DrawTool::smooth;
    editor->strokeTool = DrawTool::complex;
    view (0, 60);
    EXPECT_EQ (editor->drawHint(), cases[2].hint);
}

TEST_F (DrawMode, TheStrokeInProgressIsDrawnWhereTheMouseWent)
{
    view (10, 30);
    editor->drawTool = DrawTool::complex;
    const auto row = (int) yAt (0.8f);
    const auto plain = editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (300, row);

    editor->mouseDown (SyntheticMouse::at (*editor, 200.0f, yAt (0.8f), left));

    for (float x = 205.0f; x <= 400.0f; x += 5.0f)
        editor->mouseDrag (SyntheticMouse::at (*editor, x, yAt (0.8f), left, 1, 200.0f, yAt (0.8f)));

    const auto drawn = editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (300, row);
    EXPECT_NE (drawn.getARGB(), plain.getARGB());
    EXPECT_NEAR (drawn.getFloatGreen(), 0xc4 / 255.0f, 0.08f);
    EXPECT_NEAR (drawn.getFloatRed(), 0x4c / 255.0f, 0.08f);
}

TEST_F (DrawMode, ASingleEraserClickSmoothsAboutTwentyTwoPixels)
{
    // A jagged stroke first, so that the click layer has something to smooth.
    view (10, 30);
    std::vector<std::pair<float, float>> jagged;

    for (auto ms = 12.0f; ms <= 28.0f; ms += 0.1f)
        jagged.emplace_back (ms, std::fmod (ms, 2.0f) < 1.0f ? 0.6f : -0.6f);

    strokeThrough (jagged);
    ASSERT_EQ (p.undoStack.size(), 1u);
    const auto drawn = click();
    const auto roughBefore = render();

    // An alt-click (the eraser) at 20 ms: one stroke point, widened to 22 px for the back end.
    editor->mouseDown (SyntheticMouse::at (*editor, xAt (20.0f), yAt (0.0f), alt));
    editor->mouseUp (SyntheticMouse::at (*editor, xAt (20.0f), yAt (0.0f), Mods()));

    EXPECT_TRUE (statuses.isEmpty()) << statuses.joinIntoString (" | ");
    EXPECT_NE (click(), drawn);
    EXPECT_EQ (p.undoStack.size(), 2u);

    // 22 px of a 20 ms view are 0.75 ms: the step at 20 ms is smoothed, 2 ms away nothing
    // changed.
    const auto after = render();
    float largestChange = 0.0f;

    for (int k = sampleAt (19.7); k <= sampleAt (20.3); ++k)
        largestChange = std::max (largestChange, std::abs (after.getSample (0, k) - roughBefore.getSample (0, k)));

    EXPECT_GT (largestChange, 0.03f);
    EXPECT_NEAR (after.getSample (0, sampleAt (22.5)), roughBefore.getSample (0, sampleAt (22.5)), 1.0e-4f);
}
