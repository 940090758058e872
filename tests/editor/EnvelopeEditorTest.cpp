/*
 * Checks the envelope editor's coordinate mapping, view handling, curve exchange, drawing and
 * tooltips against figures worked out for one fixed component size. A time runs from 0 to 1 over
 * the kick and becomes an axis position, linear or logarithmic, which the view's start and end
 * then stretch over the plot; a value goes through the scale of the current target. Curves reach
 * the editor's working set from the processor by a refresh and go back by a commit, so several
 * tests compare the two copies. The tests set the editor's fields directly and then call the
 * method under test, which makes the order matter wherever a call resets the view or builds a
 * path. GoogleTest constructs a fresh fixture for each test, so no state carries over between
 * them.
 */
#include "editor/EnvelopeEditor.h"
#include "processor/PluginProcessor.h"
#include "support/CurveFixtures.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    using Target = EnvelopeEditor::Target;

    /** A processor at its defaults (600 ms, no pitch offset) with a curve editor of 652 x 458 px,
        which gives the plot (52, 36, 584, 400). */
    struct EnvelopeEditorFixture : ::testing::Test
    {
        EnvelopeEditorFixture()
        {
            // This runs before the editor is constructed, so anything the editor takes from the
            // processor at that moment already comes from the state the tests count on.
            ProcessorRig::withoutStartupPreset (processor);
            editor = std::make_unique<EnvelopeEditor> (processor);
            editor->setSize (652, 458);
        }

        // Puts the editor into a given view without going through zoom or pan, so none of their
        // limits apply. Start and end are axis positions, not times: on the log axis a start of
        // 0.5 means t = 0.135.
        void setView (bool logAxis, float start, float end)
        {
            // The axis has to be set before the view, because a change of axis resets the view to
            // 0..1 and would wipe out the two values written below.
            editor->setLogTime (logAxis);
            editor->viewStart = start;
            editor->viewEnd = end;
        }

        // Members are destroyed in reverse order, so the processor has to be declared before the
        // editor: the editor was built on a reference to it and must go first.
        PelloryProcessor processor;
        std::unique_ptr<EnvelopeEditor> editor;
    };

    // These two logarithms normalise the scales. The log time axis is ln(1 + 40 t) / ln 41, which
    // gives exactly 1 at t = 1; the pitch scale is ln(f / 20) / ln 200, which gives 1 at 4000 Hz
    // because 4000 / 20 = 200.
    const float ln41 = std::log (41.0f);
    const float ln200 = std::log (200.0f);
}

TEST_F (EnvelopeEditorFixture, PlotAreaLeavesTheMarginsAndNeverGoesNegative)
{
    // The margins are 52 px left, 36 top, 16 right and 22 bottom: 652 - 52 - 16 = 584 and 458 - 36
    // - 22 = 400.
    EXPECT_EQ (editor->plotArea(), juce::Rectangle<float> (52.0f, 36.0f, 584.0f, 400.0f));

    // The margins alone need 68 x 58 px, so here both differences are negative and have to be held
    // at 0, while the plot's corner stays at (52, 36).
    editor->setSize (40, 30);
    EXPECT_EQ (editor->plotArea(), juce::Rectangle<float> (52.0f, 36.0f, 0.0f, 0.0f));

    // A plot without size maps every pixel to the view's start and the scale's bottom.
    EXPECT_FLOAT_EQ (editor->xToTime (500.0f), 0.0f);
    // The bottom is 20 because a new editor shows the pitch curve and the pitch offset is 0.
    EXPECT_FLOAT_EQ (editor->yToValue (0.0f), 20.0f);
}

TEST_F (EnvelopeEditorFixture, TimeMapsToPixelsAndBackOnBothAxes)
{
    struct Case
    {
        bool logAxis;
        float viewStart, viewEnd;
        float t, x;
    };

    // Works out the expected pixel on the log axis: the time becomes an axis position, then its
    // share of the view is scaled to 584 px. For t = 0.1 in the full view that is ln 5 / ln 41 =
    // 0.433, so x is about 305.
    const auto logX = [] (float t, float start, float end)
    {
        return 52.0f + (std::log1p (40.0f * t) / ln41 - start) / (end - start) * 584.0f;
    };

    const Case cases[] = {
        { false, 0.0f, 1.0f, 0.0f, 52.0f },
        { false, 0.0f, 1.0f, 0.5f, 344.0f },
        { false, 0.0f, 1.0f, 1.0f, 636.0f },
        { false, 0.25f, 0.5f, 0.375f, 344.0f },
        { false, 0.25f, 0.5f, 0.3f, 52.0f + 0.2f * 584.0f },
        { true, 0.0f, 1.0f, 0.1f, logX (0.1f, 0.0f, 1.0f) },  // the first tenth takes 43 %
        { true, 0.0f, 1.0f, 0.5f, logX (0.5f, 0.0f, 1.0f) },  // the first half 82 %
        { true, 0.5f, 1.0f, (std::sqrt (41.0f) - 1.0f) / 40.0f, 52.0f }, // [0.5, 1] starts at t = 0.135
        { true, 0.5f, 1.0f, 1.0f, 636.0f },
        { true, 0.2f, 0.3f, 0.04f, logX (0.04f, 0.2f, 0.3f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("log " + std::to_string (c.logAxis) + " view " + std::to_string (c.viewStart) + ".."
                      + std::to_string (c.viewEnd) + " t " + std::to_string (c.t));
        setView (c.logAxis, c.viewStart, c.viewEnd);

        EXPECT_NEAR (editor->timeToX (c.t), c.x, 0.01f);
        // The way back is checked from the expected pixel and not from the result of timeToX, so
        // an error made equally in both directions cannot cancel out.
        EXPECT_NEAR (editor->xToTime (c.x), c.t, 1.0e-5f);
    }

    // The log rows of the table take their expectation from logX, so logX itself is held against
    // rounded percentages here. Half a pixel of tolerance covers the rounding.
    EXPECT_NEAR (logX (0.1f, 0.0f, 1.0f), 52.0f + 0.433f * 584.0f, 0.5f);
    EXPECT_NEAR (logX (0.5f, 0.0f, 1.0f), 52.0f + 0.82f * 584.0f, 0.5f);

    // Times outside the view land outside the plot; pixels outside the plot give the view's ends.
    setView (false, 0.25f, 0.5f);
    // (0.1 - 0.25) / 0.25 = -0.6, so the point lies 0.6 plot widths left of the plot. timeToX does
    // not clamp, whereas xToTime does.
    EXPECT_NEAR (editor->timeToX (0.1f), 52.0f - 0.6f * 584.0f, 0.01f);
    EXPECT_FLOAT_EQ (editor->xToTime (-300.0f), 0.25f);
    EXPECT_FLOAT_EQ (editor->xToTime (900.0f), 0.5f);

    setView (true, 0.5f, 1.0f);
    // xToAxis stops one step earlier than xToTime: it gives the position along the axis without
    // undoing the logarithm. Pixel 344 is the middle of the plot, hence 0.75 in a view of 0.5..1,
    // and pixel 10 is clamped to the view's start.
    EXPECT_NEAR (editor->xToAxis (10.0f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (editor->xToAxis (344.0f), 0.75f, 1.0e-6f);
}

TEST_F (EnvelopeEditorFixture, ValuesMapToPixelsAndBackOnEveryScale)
{
    // Pairs a value with its pixel and with the value read back from that pixel. The last two
    // differ from a plain round trip where v lies outside the scale: 9000 Hz is drawn at the top
    // edge, and the top edge reads back as 4000 Hz.
    struct Case
    {
        Target target;
        float pitchOffset;
        float v, y;     // y of v
        float yBack;    // value that y gives back
    };

    // Takes the frequency after the pitch offset, since that is what the scale shows. A point
    // stored at 100 Hz with an offset of +12 semitones sounds at 200 Hz and is drawn at 436 -
    // 0.4346 * 400, about 262; reading that pixel takes the offset off again and gives 100.
    const auto pitchY = [] (float soundingHz) { return 436.0f - std::log (soundingHz / 20.0f) / ln200 * 400.0f; };

    const Case cases[] = {
        { Target::pitch, 0.0f, 20.0f, 436.0f, 20.0f },
        { Target::pitch, 0.0f, 4000.0f, 36.0f, 4000.0f },
        { Target::pitch, 0.0f, 200.0f, pitchY (200.0f), 200.0f },
        { Target::pitch, 0.0f, 10.0f, 436.0f, 20.0f },      // below 20 Hz: the bottom edge
        { Target::pitch, 0.0f, 9000.0f, 36.0f, 4000.0f },   // above 4000 Hz: the top edge
        { Target::pitch, 12.0f, 100.0f, pitchY (200.0f), 100.0f }, // drawn at its sounding pitch
        { Target::pitch, -24.0f, 400.0f, pitchY (100.0f), 400.0f },
        { Target::amp, 12.0f, 0.25f, 336.0f, 0.25f },      // the offset moves pitch only
        { Target::dist, 0.0f, 1.5f, 36.0f, 1.0f },
        { Target::harm, 0.0f, -1.0f, 436.0f, 0.0f },
        { Target::curve, 0.0f, 0.75f, 136.0f, 0.75f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("target " + std::to_string ((int) c.target) + " offset " + std::to_string (c.pitchOffset)
                      + " v " + std::to_string (c.v));
        ProcessorRig::setPlain (processor, "pitchOffset", c.pitchOffset);
        editor->target = c.target;

        EXPECT_NEAR (editor->valueToY (c.v), c.y, 0.01f);
        // The tolerance grows with the value because pitch runs up to 4000, where float logarithms
        // lose absolute precision. The small constant keeps it above zero for rows that read back
        // 0.
        EXPECT_NEAR (editor->yToValue (c.y), c.yBack, c.yBack * 1.0e-4f + 1.0e-5f);
    }

    // Pixels above and below the plot give the scale's ends.
    editor->target = Target::amp;
    EXPECT_FLOAT_EQ (editor->yToValue (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (editor->yToValue (800.0f), 0.0f);

    // An octave up moves the whole pitch curve up by ln 2 / ln 200 of the plot height.
    editor->target = Target::pitch;
    ProcessorRig::setPlain (processor, "pitchOffset", 0.0f);
    const auto before = editor->valueToY (80.0f);
    ProcessorRig::setPlain (processor, "pitchOffset", 12.0f);
    // The y axis points down, so a higher pitch has a smaller y and the difference is taken as
    // before minus after. The shift is about 52.3 px, the same for any frequency that stays within
    // the scale.
    EXPECT_NEAR (before - editor->valueToY (80.0f), std::log (2.0f) / ln200 * 400.0f, 0.01f);
}

TEST_F (EnvelopeEditorFixture, ZoomKeepsTheCentreAndStopsAtItsLimits)
{
    // The centre is an axis position and the factor multiplies the view's width: below 1 zooms in,
    // above 1 zooms out.
    struct Case
    {
        float lengthMs;
        float viewStart, viewEnd, centre, factor;
        float expectStart, expectEnd;
    };

    // The narrowest view is half a millisecond as a share of the kick's length, 0.0005 / 0.6 =
    // 0.00083, but at least 0.0002. At 3000 ms the half millisecond would be only 0.00017, so the
    // lower bound takes over.
    const auto narrow600 = 0.0005f / 0.6f;

    // Both ends keep their proportion to the centre. In the first row 0.3 - 0.3 * 0.5 = 0.15 and
    // 0.3 + 0.7 * 0.5 = 0.65. In the fourth the plain result would be 0.75..1.15; it is shifted
    // left by 0.15 to 0.6..1, so the doubled width of 0.4 is kept instead of being cut off.
    const Case cases[] = {
        { 600.0f, 0.0f, 1.0f, 0.3f, 0.5f, 0.15f, 0.65f },             // centre stays put
        { 600.0f, 0.4f, 0.6f, 0.5f, 1.0e-6f, 0.5f - narrow600 / 2.0f, 0.5f + narrow600 / 2.0f }, // half a ms of 600 ms
        { 3000.0f, 0.4f, 0.6f, 0.5f, 1.0e-6f, 0.4999f, 0.5001f },      // never below 0.0002
        { 600.0f, 0.8f, 1.0f, 0.85f, 2.0f, 0.6f, 1.0f },              // out at the right end: viewEnd stays 1
        { 600.0f, 0.0f, 0.2f, 0.05f, 2.0f, 0.0f, 0.4f },              // out at the left end
        { 600.0f, 0.3f, 0.5f, 0.4f, 100.0f, 0.0f, 1.0f },             // out past the whole kick
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("length " + std::to_string (c.lengthMs) + " view " + std::to_string (c.viewStart) + ".."
                      + std::to_string (c.viewEnd) + " factor " + std::to_string (c.factor));
        ProcessorRig::setPlain (processor, "length", c.lengthMs);
        // The zoom limit depends on the length, so the row stops here if the parameter did not
        // take the value, before misleading view errors follow.
        ASSERT_NEAR (processor.readParams().length, c.lengthMs, 0.01f);
        setView (false, c.viewStart, c.viewEnd);

        editor->zoomAround (c.centre, c.factor);

        EXPECT_NEAR (editor->viewStart, c.expectStart, 1.0e-6f);
        EXPECT_NEAR (editor->viewEnd, c.expectEnd, 1.0e-6f);
    }

    // Zooming about the mouse keeps the time under it.
    ProcessorRig::setPlain (processor, "length", 600.0f);
    setView (true, 0.0f, 1.0f);
    const auto mouseX = 200.0f;
    const auto timeUnderMouse = editor->xToTime (mouseX);
    // zoomAround wants an axis position, so the mouse goes through xToAxis and not xToTime. On the
    // log axis the two differ widely: pixel 200 is position 0.253 but time 0.039.
    editor->zoomAround (editor->xToAxis (mouseX), 0.25f);
    EXPECT_NEAR (editor->xToTime (mouseX), timeUnderMouse, 1.0e-5f);
    EXPECT_NEAR (editor->viewEnd - editor->viewStart, 0.25f, 1.0e-6f);
}

TEST_F (EnvelopeEditorFixture, PanKeepsTheWidthAndStopsAtBothEnds)
{
    struct Case
    {
        float delta, expectStart;
    };

    // All rows start from the view 0.2..0.4. With a width of 0.2 the start can only lie between 0
    // and 0.8, which is where the deltas of -1 and 5 end up.
    const Case cases[] = { { 0.1f, 0.3f }, { -1.0f, 0.0f }, { 5.0f, 0.8f }, { -0.15f, 0.05f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("delta " + std::to_string (c.delta));
        setView (false, 0.2f, 0.4f);
        editor->panBy (c.delta);
        EXPECT_NEAR (editor->viewStart, c.expectStart, 1.0e-6f);
        EXPECT_NEAR (editor->viewEnd - editor->viewStart, 0.2f, 1.0e-6f);
    }
}

TEST_F (EnvelopeEditorFixture, SwitchingTheAxisResetsAZoomedViewAndAnUnchangedAxisKeepsIt)
{
    setView (false, 0.2f, 0.3f);
    // The axis is linear already, so this call must leave the zoom alone; only a real change
    // resets it.
    editor->setLogTime (false);
    EXPECT_FLOAT_EQ (editor->viewStart, 0.2f);
    EXPECT_FLOAT_EQ (editor->viewEnd, 0.3f);

    editor->setLogTime (true);
    EXPECT_TRUE (editor->logTime);
    EXPECT_FLOAT_EQ (editor->viewStart, 0.0f);
    EXPECT_FLOAT_EQ (editor->viewEnd, 1.0f);

    // Only the start is moved, since the switch above has left the end at 1. That is enough to
    // show that going back to linear resets the view as well.
    editor->viewStart = 0.5f;
    editor->setLogTime (false);
    EXPECT_FALSE (editor->logTime);
    EXPECT_FLOAT_EQ (editor->viewStart, 0.0f);
}

TEST_F (EnvelopeEditorFixture, ScrollThumbIsAtLeastFourteenPixelsAndFollowsTheView)
{
    struct Case
    {
        float viewStart, viewEnd;
        juce::Rectangle<float> thumb;
    };

    // The thumb is as wide as the view's share of 584 px, and its travel is what the thumb leaves
    // free. Its position is start / (1 - view width) of that travel: for 0.5..0.75 that is 2/3 of
    // 438 = 292 px, so x = 344. Dividing by the free part lets a thumb widened to 14 px still
    // reach the right end exactly, 0.99 / 0.99 * 570.
    const Case cases[] = {
        { 0.0f, 1.0f, { 52.0f, 437.0f, 584.0f, 5.0f } },
        { 0.0005f, 0.9999f, { 52.0f, 437.0f, 0.9994f * 584.0f, 5.0f } },  // 0.999 or more: at the left edge
        { 0.5f, 0.75f, { 52.0f + 0.5f / 0.75f * (584.0f - 146.0f), 437.0f, 146.0f, 5.0f } },
        { 0.99f, 1.0f, { 52.0f + 570.0f, 437.0f, 14.0f, 5.0f } },         // never narrower than 14 px
        { 0.0f, 0.001f, { 52.0f, 437.0f, 14.0f, 5.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("view " + std::to_string (c.viewStart) + ".." + std::to_string (c.viewEnd));
        setView (false, c.viewStart, c.viewEnd);
        const auto thumb = editor->scrollThumb();
        EXPECT_NEAR (thumb.getX(), c.thumb.getX(), 0.01f);
        EXPECT_NEAR (thumb.getY(), c.thumb.getY(), 0.01f);
        EXPECT_NEAR (thumb.getWidth(), c.thumb.getWidth(), 0.01f);
        EXPECT_NEAR (thumb.getHeight(), c.thumb.getHeight(), 0.01f);
    }
}

TEST_F (EnvelopeEditorFixture, EnvReturnsTheTargetsWorkingCurve)
{
    auto& set = editor->workingSet;
    editor->curveId = 20; // clamped to the last slot

    struct Case
    {
        int target;
        const Envelope* curve;
    };

    // The numbers are the raw values of the target. Those that belong to no curve, 9 and -1, fall
    // back to the clickAmp curve, so env() has something to refer to for them too.
    const Case cases[] = {
        { 0, &set.pitch }, { 1, &set.amp }, { 2, &set.clickAmp }, { 3, &set.dist }, { 4, &set.harm },
        { 5, &set.curves[14] }, { 9, &set.clickAmp }, { -1, &set.clickAmp },
    };

    for (const auto& c : cases)
    {
        editor->target = static_cast<Target> (c.target);
        // Addresses are compared, not contents: env() has to refer to the curve inside the working
        // set, so that an edit made through it is what commit later publishes.
        EXPECT_EQ (&editor->env(), c.curve) << "target " << c.target;
    }
}

TEST_F (EnvelopeEditorFixture, HitTestPrefersTheHigherIndexAndSkipsPointsOffTheView)
{
    editor->target = Target::amp;
    // Points 1 and 2 coincide on purpose. The hit must go to 2, the higher index.
    editor->workingSet.amp = CurveFixtures::makeCurve (1, { { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 0.5f, 0.5f }, { 0.9f, 0.0f } });
    const juce::Point<float> middlePoint (344.0f, 236.0f);

    EXPECT_EQ (editor->hitPoint (middlePoint), 2);
    // The distance is measured diagonally: 6 px each way is 8.5 px and hits, 7 px each way is 9.9
    // px and misses, so the radius lies between the two.
    EXPECT_EQ (editor->hitPoint (middlePoint + juce::Point<float> (6.0f, 6.0f)), 2);  // 8.5 px away
    EXPECT_EQ (editor->hitPoint (middlePoint + juce::Point<float> (7.0f, 7.0f)), -1); // 9.9 px away
    EXPECT_EQ (editor->hitPoint ({ 52.0f, 36.0f }), 0);

    setView (false, 0.6f, 1.0f);
    // In this view t = 0.5 maps to 52 - 0.25 * 584 = -94. The probe sits on the plot's left edge
    // at the point's own height, so a point wrongly held at the edge would be hit here.
    EXPECT_EQ (editor->hitPoint ({ 52.0f, 236.0f }), -1); // t = 0.5 lies left of the view

    // A pitch point beyond the kick's end is never hit, even where it is drawn.
    setView (false, 0.0f, 1.0f);
    editor->target = Target::pitch;
    editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 200.0f }, { 1.2f, 50.0f } });
    // At t = 1.2 the point is drawn at x = 752.8, right of the plot, and the probe lies exactly on
    // it. Distance therefore cannot be what rules it out.
    EXPECT_EQ (editor->hitPoint ({ editor->timeToX (1.2f), editor->valueToY (50.0f) }), -1);
    EXPECT_EQ (editor->hitPoint ({ 52.0f, editor->valueToY (200.0f) }), 0);

    // The tension handle sits on the curve at the segment's middle time.
    editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 400.0f, 0.5f }, { 0.4f, 50.0f } });
    const auto handle = editor->handlePos (0);
    EXPECT_NEAR (handle.x, editor->timeToX (0.2f), 1.0e-3f);
    // The first segment has a tension of 0.5, so the handle's height has to come from the bent
    // curve through valueAt and not from the mean of the two end values.
    EXPECT_NEAR (handle.y, editor->valueToY (editor->workingSet.pitch.valueAt (0.2f)), 1.0e-3f);
}

TEST_F (EnvelopeEditorFixture, CurvePathSamplesTheCurveOncePerPixelColumn)
{
    editor->workingSet.amp = CurveFixtures::makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
    const auto path = editor->curvePath (editor->workingSet.amp, false);

    int vertices = 0;
    juce::Point<float> last;

    // A path of one start point and straight lines gives one iterator step per vertex, with the
    // vertex in x1 and y1.
    for (juce::Path::Iterator it (path); it.next();)
    {
        ++vertices;
        last = { it.x1, it.y1 };
    }

    // 584 pixel columns need 585 vertices, because both edges of the plot are included. The curve
    // rises from 0 to 1, so it begins at the bottom, 436, and ends at (636, 36).
    EXPECT_EQ (vertices, 585);
    EXPECT_NEAR (last.x, 636.0f, 1.0e-4f);
    EXPECT_NEAR (last.y, 36.0f, 1.0e-3f);
    EXPECT_NEAR (path.getBounds().getX(), 52.0f, 1.0e-4f);
    EXPECT_NEAR (path.getBounds().getBottom(), 436.0f, 1.0e-3f);
}

TEST_F (EnvelopeEditorFixture, KnobCurveValueTextUsesTheParametersOwnTextAndUnit)
{
    struct Case
    {
        int slot;
        const char* id;
    };

    const Case cases[] = { { Curve::clickHP, "clickHP" }, { Curve::oscDrive, "oscDrive" }, { Curve::outGain, "outGain" } };

    for (const auto& c : cases)
    {
        editor->curveId = c.slot;
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);

        for (auto v : { 0.0f, 0.3f, 1.0f })
        {
            // Curve values are normalised, 0 to 1, which is also what getText expects. The unit is
            // a separate label and may be empty, in which case no trailing space may appear.
            auto expected = parameter->getText (v, 0);

            if (parameter->getLabel().isNotEmpty())
                expected << " " << parameter->getLabel();

            EXPECT_EQ (editor->curveValueText (v), expected) << c.id << " at " << v;
        }

        // Values beyond 1 are held at 1 before they are turned into text.
        EXPECT_EQ (editor->curveValueText (1.7f), editor->curveValueText (1.0f)) << c.id;
    }

    editor->curveId = Curve::clickHP;
    // The loop builds its expectation from the parameter's own label, so this fixes one unit
    // literally.
    EXPECT_TRUE (editor->curveValueText (0.0f).endsWith (" Hz"));
}

TEST_F (EnvelopeEditorFixture, CommitPublishesTheWorkingCopySortedAndMovesTheStateVersion)
{
    editor->target = Target::amp;
    // The points at 0.7 and 0.4 are out of order, as they can be in the working copy until commit
    // sorts them by time.
    editor->workingSet.amp = CurveFixtures::makeCurve (1, { { 0.0f, 1.0f }, { 0.7f, 0.2f }, { 0.4f, 0.6f }, { 1.0f, 0.0f } });
    editor->workingSet.clickAmp = CurveFixtures::makeCurve (1, { { 0.0f, 0.3f }, { 1.0f, 0.3f } });

    const auto versionBefore = processor.stateVersion.load();
    const auto undoBefore = processor.undoStack.size();

    editor->commit();

    // One commit raises the version by exactly one, however many curves have changed.
    EXPECT_EQ (processor.stateVersion.load(), versionBefore + 1);
    EXPECT_EQ (processor.undoStack.size(), undoBefore); // commit takes no undo step

    const auto published = processor.getEnvelopes();
    // The two assertions end the test here if the set or its points are absent, since the loop
    // below would otherwise read through a null pointer or past the end.
    ASSERT_NE (published, nullptr);
    ASSERT_EQ (published->amp.points.size(), 4u);

    const float times[] = { 0.0f, 0.4f, 0.7f, 1.0f };
    const float values[] = { 1.0f, 0.6f, 0.2f, 0.0f };

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (published->amp.points[i].t, times[i]);
        EXPECT_FLOAT_EQ (published->amp.points[i].v, values[i]);
    }

    // The whole working copy goes, not just the shown curve; the working copy is sorted too.
    EXPECT_FLOAT_EQ (published->clickAmp.valueAt (0.5f), 0.3f);
    EXPECT_FLOAT_EQ (editor->workingSet.amp.points[1].t, 0.4f);

    // A knob curve drawn in the editor is switched on by the publication.
    editor->target = Target::curve;
    editor->curveId = Curve::distAmt;
    editor->workingSet.curves[Curve::distAmt] = CurveFixtures::makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 0.8f } });
    // The points are only put into the slot and curveOn is not touched by hand, so the flag
    // checked below has to come from the commit.
    editor->commit();
    EXPECT_EQ (processor.stateVersion.load(), versionBefore + 2);
    EXPECT_TRUE (processor.getEnvelopes()->curveOn[Curve::distAmt]);
}

TEST_F (EnvelopeEditorFixture, RefreshPicksUpAPublishedChangeAndKeepsTheView)
{
    // Index 7 exists in neither of the curves published below, yet the refresh keeps the selection
    // as it is. Code that uses the selection must therefore cope with indices past the end of the
    // curve.
    editor->selection = { 0, 7 };
    setView (false, 0.1f, 0.3f);
    editor->workingSet.amp.points.clear(); // an unpublished edit that the refresh drops

    // Copies the published set, so the curves that are not replaced below go back unchanged.
    EnvelopeSet changed (*processor.getEnvelopes());
    changed.amp = CurveFixtures::makeCurve (1, { { 0.0f, 0.9f }, { 0.25f, 0.4f, -0.3f }, { 1.0f, 0.0f } });
    changed.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 1.0f, 45.0f } });
    processor.setEnvelopes (changed);

    editor->refreshFromProcessor();

    ASSERT_EQ (editor->workingSet.amp.points.size(), 3u);
    EXPECT_FLOAT_EQ (editor->workingSet.amp.points[1].v, 0.4f);
    EXPECT_FLOAT_EQ (editor->workingSet.amp.points[1].c, -0.3f);
    EXPECT_FLOAT_EQ (editor->workingSet.pitch.valueAt (1.0f), 45.0f);
    EXPECT_EQ (editor->selection, (std::set<int> { 0, 7 }));
    EXPECT_FLOAT_EQ (editor->viewStart, 0.1f);
    EXPECT_FLOAT_EQ (editor->viewEnd, 0.3f);

    // The working copy is private: editing it leaves the published set alone.
    editor->workingSet.amp.points[1].v = 0.1f;
    EXPECT_FLOAT_EQ (processor.getEnvelopes()->amp.points[1].v, 0.4f);
}

TEST_F (EnvelopeEditorFixture, AKnobCurveNotInUseShowsAsAFlatLineAtTheKnobUntilCommitted)
{
    ProcessorRig::setPlain (processor, "clickLP", 5000.0f);
    const auto knob = processor.parameters.getParameter ("clickLP")->getValue();
    // Makes sure the knob stands clearly above 0, so that a flat line at 0 could not pass for one
    // at the knob.
    ASSERT_GT (knob, 0.05f);

    // A curve counts as in use only from two points on. With one point, here at (0.3, 0.9), the
    // refresh must show the knob's line and ignore that point.
    for (int pointsBefore : { 0, 1 })
    {
        SCOPED_TRACE (std::to_string (pointsBefore) + " point(s) before");
        EnvelopeSet set (*processor.getEnvelopes());
        set.curves[Curve::clickLP] = pointsBefore == 0 ? Envelope {} : CurveFixtures::makeCurve (1, { { 0.3f, 0.9f } });
        processor.setEnvelopes (set);

        editor->target = Target::curve;
        editor->curveId = Curve::clickLP;
        // Target and slot are set before the refresh, because the flat line is filled in only for
        // the knob curve being shown.
        editor->refreshFromProcessor();

        const auto& line = editor->env();
        ASSERT_EQ (line.points.size(), 2u);
        EXPECT_EQ (line.kind, 1);
        EXPECT_FLOAT_EQ (line.points[0].t, 0.0f);
        EXPECT_FLOAT_EQ (line.points[1].t, 1.0f);
        EXPECT_FLOAT_EQ (line.points[0].v, knob);
        EXPECT_FLOAT_EQ (line.points[1].v, knob);
        EXPECT_FALSE (line.points[0].lock || line.points[0].kf || line.points[0].al);
        // The line exists in the working copy alone: the published curve still has its 0 or 1
        // points, so merely looking at a knob does not switch its curve on.
        EXPECT_EQ (processor.getEnvelopes()->curves[Curve::clickLP].points.size(), (size_t) pointsBefore);
    }

    // Another target leaves the unused knob curve as published.
    editor->target = Target::amp;
    editor->refreshFromProcessor();
    // The single point is the one published in the loop's last pass. It comes through as it is,
    // without a flat line in its place.
    EXPECT_EQ (editor->workingSet.curves[Curve::clickLP].points.size(), 1u);
}

TEST_F (EnvelopeEditorFixture, WaveformAveragesStereoAndFollowsTheView)
{
    juce::AudioBuffer<float> stereo (2, 100);

    for (int i = 0; i < 100; ++i)
    {
        stereo.setSample (0, i, 1.0f);
        stereo.setSample (1, i, -0.5f);
    }

    // 100 samples at 200 Hz last 0.5 s, exactly the length given, so the render covers the whole
    // kick. The mean of the channels is (1 - 0.5) / 2 = 0.25.
    editor->setWaveform (stereo, 0.5f, 200.0);
    ASSERT_EQ (editor->monoPreview.getNumChannels(), 1);
    ASSERT_EQ (editor->monoPreview.getNumSamples(), 100);
    EXPECT_FLOAT_EQ (editor->monoPreview.getSample (0, 50), 0.25f);
    EXPECT_FLOAT_EQ (editor->lengthSeconds, 0.5f);
    EXPECT_DOUBLE_EQ (editor->sampleRate, 200.0);

    // A flat render draws a flat line at a quarter of the half height above the centre line,
    // across the whole plot, three vertices per pixel.
    const auto bounds = editor->wavePath.getBounds();
    // Full scale is 198 px either side of the centre line at 236, which leaves 2 px free at the
    // top and bottom of the plot. A level of 0.25 lies at 236 - 49.5 = 186.5.
    EXPECT_NEAR (bounds.getY(), 236.0f - 0.25f * 198.0f, 1.0e-3f);
    EXPECT_NEAR (bounds.getHeight(), 0.0f, 1.0e-3f);
    EXPECT_NEAR (bounds.getX(), 52.0f, 1.0e-4f);
    // The right edge is tested loosely because, at three vertices per pixel, the last one may lie
    // a third of a pixel before 636.
    EXPECT_GT (bounds.getRight(), 635.5f);

    // A mono render is taken as it is; a ramp shows the view's stretch of it.
    juce::AudioBuffer<float> ramp (1, 101);

    for (int i = 0; i <= 100; ++i)
        ramp.setSample (0, i, (float) i / 100.0f);

    // setView only writes the fields, so the view must be in place before setWaveform, which
    // builds the path for the view it finds.
    setView (false, 0.0f, 0.5f);
    editor->setWaveform (ramp, 1.0f, 100.0);
    EXPECT_FLOAT_EQ (editor->monoPreview.getSample (0, 100), 1.0f);
    const auto half = editor->wavePath.getBounds();
    EXPECT_NEAR (half.getY(), 236.0f - 0.5f * 198.0f, 0.5f);   // the ramp reaches 0.5 at the view's end
    EXPECT_NEAR (half.getBottom(), 236.0f, 1.0e-3f);

    // A render shorter than the kick holds its last sample; an empty render draws nothing.
    editor->setWaveform (ramp, 4.0f, 100.0);
    EXPECT_NEAR (editor->wavePath.getBounds().getY(), 236.0f - 198.0f, 1.0e-3f);

    editor->setWaveform (juce::AudioBuffer<float> (), 1.0f, 100.0);
    EXPECT_TRUE (editor->wavePath.isEmpty());
}

TEST_F (EnvelopeEditorFixture, PaintsEveryStateIntoAnImage)
{
    auto& pitch = editor->workingSet.pitch;
    // The last point lies beyond the kick's end, and the flags below give points 1 and 2 their
    // special markers, so one curve brings out several kinds of drawing at once.
    pitch = CurveFixtures::makeCurve (0, { { 0.0f, 900.0f, 0.4f }, { 0.1f, 120.0f }, { 0.5f, 60.0f }, { 1.2f, 50.0f } });
    pitch.points[1].lock = true;
    pitch.points[2].kf = true;
    editor->hoverPoint = 1;
    editor->hoverHandle = 0;
    // Index 40 does not exist, so painting has to cope with a selection that points past the
    // curve.
    editor->selection = { 2, 40 };
    editor->noteFlash = 0.7f;
    editor->rubberBand = true;
    editor->rubberBandRect = { 100.0f, 100.0f, 80.0f, 60.0f };

    juce::AudioBuffer<float> render (2, 4410);

    for (int i = 0; i < render.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            render.setSample (c, i, std::sin ((float) i * 0.05f) * std::exp (-(float) i / 2000.0f));

    editor->setWaveform (render, 0.6f, 44100.0);

    struct State
    {
        Target target;
        bool logAxis, draw;
        float viewStart, viewEnd;
    };

    const State states[] = {
        { Target::pitch, false, false, 0.0f, 1.0f },
        { Target::pitch, true, false, 0.2f, 0.25f },
        { Target::amp, false, false, 0.0f, 0.01f },
        { Target::curve, true, false, 0.0f, 1.0f },
        { Target::pitch, false, true, 0.0f, 0.02f },
        { Target::dist, false, true, 0.0f, 1.0f },
    };

    for (const auto& s : states)
    {
        editor->target = s.target;
        setView (s.logAxis, s.viewStart, s.viewEnd);
        editor->drawMode = s.draw;

        // The snapshot paints the component at once into an image, so neither a window nor a
        // running message loop is needed.
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        ASSERT_EQ (image.getWidth(), 652);
        ASSERT_EQ (image.getHeight(), 458);
        // Pixel (2, 2) lies in the margin, away from the plot, so it must show the plain
        // background in every state.
        EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff1b1d20u) << "target " << (int) s.target;
    }

    // A hover index past the curve's end and a curve without points paint as well.
    editor->drawMode = false;
    editor->target = Target::harm;
    editor->workingSet.harm.points.clear();
    editor->hoverPoint = 12;
    EXPECT_FALSE (editor->createComponentSnapshot (editor->getLocalBounds()).isNull());
}

// Nothing above the plot is drawn over text: the LIN/LOG switch and the zoom readout stay clear
// of every line and marker of the region strip, and each region's label keeps its distance from
// its own marker, in any view and at any gain.
TEST_F (EnvelopeEditorFixture, TheSwitchTheZoomReadoutAndTheRegionLabelsStandClearOfTheRegionStrip)
{
    // Falls through all three thresholds (4000, 262 and 65 Hz): four regions.
    editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 6000.0f }, { 0.05f, 300.0f },
                                                              { 0.3f, 100.0f }, { 1.0f, 40.0f } });

    struct View { bool logAxis; float start, end; };
    const View views[] { { false, 0.0f, 1.0f }, { false, 0.0f, 0.3f }, { true, 0.0f, 1.0f }, { true, 0.1f, 0.6f } };

    for (const auto& view : views)
    {
        for (const float gain : { -24.0f, 0.0f, 8.0f })
        {
            for (const int dragged : { -1, 1 })
            {
                SCOPED_TRACE (juce::String (view.logAxis ? "LOG " : "LIN ") + juce::String (view.start) + ".."
                              + juce::String (view.end) + ", " + juce::String (gain) + " dB, dragged " + juce::String (dragged));
                setView (view.logAxis, view.start, view.end);
                // Set before regionMarks() is called, like the view and the gains, because the
                // marks are computed from the state at that moment.
                editor->regionDrag = dragged;

                for (const auto* id : KickParams::regionGainIds)
                    processor.setParam (id, gain);

                const auto marks = editor->regionMarks();
                // Without marks the loops below would check nothing and pass. Four cannot be
                // demanded in every view: at t = 0.3 the curve has only come down to 100 Hz, so
                // the region below 65 Hz is out of sight in the second one.
                ASSERT_GE (marks.size(), 2u);

                const std::pair<const char*, juce::Rectangle<float>> texts[] {
                    { "LIN/LOG", editor->axisSwitchArea() }, { "zoom readout", editor->zoomReadoutArea() },
                };

                for (const auto& m : marks)
                {
                    const std::pair<const char*, juce::Rectangle<float>> drawn[] {
                        { "baseline", m.baseline }, { "separator", m.separator }, { "dot", m.dot },
                        { "stem", m.stem }, { "label", m.label },
                    };

                    for (const auto& [textName, text] : texts)
                        for (const auto& [part, area] : drawn)
                            EXPECT_FALSE (text.intersects (area))
                                << textName << " " << text.toString() << " meets the " << part << " "
                                << area.toString() << " of region " << m.region;

                    // A mark may have no label, and then there is no distance to measure.
                    // Otherwise the label must begin at least 2 px right of the dot or the stem,
                    // whichever reaches further.
                    if (! m.label.isEmpty())
                        EXPECT_GE (m.label.getX() - std::max (m.dot.getRight(), m.stem.getRight()), 2.0f)
                            << "the label of region " << m.region << " touches its marker";
                }
            }
        }
    }
}

TEST_F (EnvelopeEditorFixture, TooltipFollowsThePlaceUnderTheMouse)
{
    editor->workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 200.0f }, { 0.5f, 60.0f }, { 1.0f, 50.0f } });
    editor->workingSet.pitch.points[1].lock = true;
    editor->workingSet.pitch.points[1].kf = true;

    // Ends before the closing bracket, because the pitch curve goes on with the semitone hint
    // inside it while the other curves close it at once.
    const juce::String pointStart ("Point: drag to move (shift = vertical only, ctrl = fine");

    struct Case
    {
        Target target;
        bool draw;
        juce::Point<float> mouse;
        int hoverPoint, hoverHandle;
        juce::String expectedStart;
        bool locked;
    };

    // The rows show the order of precedence: draw mode, then the LIN/LOG switch, then the region
    // strip, then a hovered point, a handle, and last the general help. The first three rows keep
    // hoverPoint at 1 to prove that the place wins over the hover.
    const Case cases[] = {
        { Target::pitch, true, { 600.0f, 25.0f }, 1, -1, "DRAW: drag over the waveform", false },
        { Target::pitch, false, { 600.0f, 25.0f }, 1, -1, "Time axis: LIN or LOG", false },
        { Target::pitch, false, { 200.0f, 20.0f }, 1, -1, "ATTACK / PUNCH / BODY / TAIL", false },
        { Target::pitch, false, { 200.0f, 200.0f }, 1, -1, pointStart + ", alt = snap to semitones", true },
        { Target::pitch, false, { 200.0f, 200.0f }, 0, -1, pointStart + ", alt = snap to semitones", false },
        { Target::pitch, false, { 200.0f, 200.0f }, -1, 0, "Drag the handle to bend the segment.", false },
        { Target::pitch, false, { 200.0f, 200.0f }, -1, -1, "Scroll = zoom, arrows = pan", false },
    };

    for (const auto& c : cases)
    {
        editor->target = c.target;
        editor->drawMode = c.draw;
        editor->mousePos = c.mouse;
        editor->hoverPoint = c.hoverPoint;
        editor->hoverHandle = c.hoverHandle;

        const auto tip = editor->getTooltip();
        EXPECT_TRUE (tip.startsWith (c.expectedStart)) << tip;
        // One flag serves both texts, since point 1 is both locked and marked kf, and point 0 is
        // neither.
        EXPECT_EQ (tip.contains ("LOCKED:"), c.locked) << tip;
        EXPECT_EQ (tip.contains ("KEY:"), c.locked) << tip;
        EXPECT_FALSE (tip.containsIgnoreCase ("cmd")) << "Linux has no cmd key: " << tip;
    }

    // The command key is named as Linux users know it.
    editor->drawMode = true;
    EXPECT_TRUE (editor->getTooltip().contains ("Ctrl-drag = Smooth, Alt-drag = Eraser.")) << editor->getTooltip();
    editor->drawMode = false;
    editor->hoverPoint = -1;
    editor->hoverHandle = -1;
    EXPECT_TRUE (editor->getTooltip().endsWith ("Ctrl+C / Ctrl+V: copy / paste points.")) << editor->getTooltip();

    // On the amp curve a point's text holds only what every curve shares.
    editor->drawMode = false;
    editor->target = Target::amp;
    editor->mousePos = { 200.0f, 200.0f };
    editor->hoverPoint = 1;
    // Compared in full, unlike the rows above. Point 1 of the pitch curve is still locked, so this
    // also shows that the flags are read from the curve on display.
    EXPECT_EQ (editor->getTooltip(), pointStart + "). Double-click or backspace: delete.");
}
