#include "editor/EnvelopeEditor.h"
#include "engine/Tolvane.h"
#include "processor/PluginProcessor.h"
#include "support/CurveFixtures.h"
#include "support/ProcessorRig.h"
#include "support/ShapeRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    constexpr double hostRate = 44100.0;

    /** The kick's length: 600 ms, the default, in the single precision the glue reads it in. */
    constexpr float lengthSeconds = 0.6f;
    constexpr double samplesPerUnit = (double) lengthSeconds * hostRate;

    /** Samples of the click: 0.2 s at the host rate. */
    constexpr int clickLength = 8820;

    float clickValue (int ch, int i)
    {
        return 0.5f * std::sin (0.013f * (float) i + (float) ch) + 0.0001f * (float) (i % 7);
    }

    /** A time in ms as a fraction of the kick. */
    float normalised (double ms)
    {
        return (float) (ms / 1000.0 / (double) lengthSeconds);
    }

    /** The sample of a time in ms, as the glue counts it (truncated). */
    std::int64_t sampleOf (double ms)
    {
        return (std::int64_t) ((double) normalised (ms) * samplesPerUnit);
    }

    /** x - y as a phase difference in cycles, -0.5..0.5. */
    double phaseDistance (double x, double y)
    {
        return std::remainder (x - y, 1.0);
    }

    /** The twenty curves of a set, in their fixed order. */
    std::vector<const Envelope*> allCurves (const EnvelopeSet& set)
    {
        std::vector<const Envelope*> out { &set.pitch, &set.amp, &set.clickAmp, &set.dist, &set.harm };

        for (const auto& c : set.curves)
            out.push_back (&c);

        return out;
    }
}

/** A SYNTHESIS kick (INIT) of 600 ms whose body falls evenly from 70 Hz to 55 Hz, drawn with a
    pitch point every 5 ms as an analysed kick has, with a natural phase lock at 0.8 (480 ms); a
    stereo wave table of 60 cycles 10 ms apart; a mono click of 0.2 s with a ramp mask; and a
    curve editor on it. */
class PhaseGlue : public ::testing::Test
{
protected:
    void SetUp() override
    {
        p.initPreset();
        ProcessorRig::settle();
        ASSERT_FLOAT_EQ (p.readParams().length, 600.0f);

        EnvelopeSet set;
        set.pitch.kind = 0;
        set.pitch.points.clear();

        for (int i = 0; i <= gridPoints; ++i)
        {
            EnvelopePoint point;
            point.t = (float) i / gridPoints;
            point.v = 70.0f - 15.0f * point.t;
            set.pitch.points.push_back (point);
        }

        set.pitch.capturePhaseLock (lockIndex, lengthSeconds, hostRate);
        set.amp = CurveFixtures::makeCurve (1, { { 0.0f, 1.0f }, { 0.1f, 0.9f }, { 0.31f, 0.8f }, { 0.35f, 0.7f },
                                                 { 0.42f, 0.6f }, { 0.7f, 0.3f }, { 1.0f, 0.0f } });
        set.clickAmp = CurveFixtures::makeCurve (1, { { 0.0f, 1.0f }, { 1.0f, 1.0f } });
        set.curves[Curve::oscDrive] = CurveFixtures::makeCurve (1, { { 0.0f, 0.2f }, { 0.34f, 0.9f }, { 0.6f, 0.4f }, { 1.0f, 0.5f } });
        p.setEnvelopes (set);

        std::vector<ShapeRows::Wave> waves;

        for (int r = 0; r < 60; ++r)
            waves.push_back (ShapeRows::sine (1.0, 0.002 * r, 0.2, 2, 0.01 * r));

        auto shape = ShapeRows::shapeOf (waves);
        shape.side = shape.table;
        p.setOscShape (shape);
        ASSERT_NE (p.activeShape.load(), nullptr);
        ASSERT_EQ (p.activeShape.load()->numCycles(), 60);
        ASSERT_EQ (p.activeShape.load()->side.size(), p.activeShape.load()->table.size());

        auto click = std::make_shared<ClickSample>();
        click->buffer.setSize (1, clickLength);
        click->mask.setSize (1, clickLength);
        click->sampleRate = hostRate;
        click->name = "Glue click";

        for (int i = 0; i < clickLength; ++i)
        {
            click->buffer.setSample (0, i, clickValue (0, i));
            click->mask.setSample (0, i, (float) i / clickLength);
        }

        p.setClickSampleBuffer (click, {});
        ProcessorRig::settle();
        p.undoStack.clear();

        editor = std::make_unique<EnvelopeEditor> (p);
    }

    /** The oscillator phase of every sample of the kick as the engine plays it, from the note
        start, in cycles 0..1 (no start phase, no key tracking, no pitch offset). */
    std::vector<float> phaseTrace()
    {
        Tolvane engine;
        engine.prepare (hostRate, 512);
        engine.click = p.activeClick.load();
        engine.shape = p.activeShape.load();

        auto params = p.readParams();
        params.oscPhase = 0.0f;
        params.keytrack = false;
        params.pitchOffset = 0.0f;

        std::vector<float> phase;
        engine.tracePhase = &phase;
        juce::AudioBuffer<float> out;
        engine.renderOneShot (out, 36, params, *p.getEnvelopes());
        return phase;
    }

    /** The trace with whole cycles counted in. */
    static std::vector<double> unwrapped (const std::vector<float>& trace)
    {
        std::vector<double> out (trace.size());

        for (size_t i = 1; i < trace.size(); ++i)
            out[i] = out[i - 1] + phaseDistance (trace[i], trace[i - 1]);

        if (! out.empty())
            out[0] = trace[0];

        for (size_t i = 1; i < trace.size(); ++i)
            out[i] += trace[0];

        return out;
    }

    /** Pitch points 0, 5, 10 .. 600 ms. */
    static constexpr int gridPoints = 120;

    /** The locked pitch point, at 480 ms. */
    static constexpr int lockIndex = 96;

    PelloryProcessor p;
    std::unique_ptr<EnvelopeEditor> editor;
};

//==============================================================================
TEST_F (PhaseGlue, ShortAndLeftwardDragsLockAPitchPointAtThePhaseOfTheDragsStart)
{
    struct Case
    {
        const char* label;
        double fromMs, toMs;
        int index;        // of the locked point
        size_t points;    // on the pitch curve afterwards
        float t;          // of the locked point
    };

    const Case cases[] = {
        { "2 ms to the left", 250.0, 248.0, 50, 122, normalised (248.0) },
        { "2 ms to the right (0.12 cycles)", 250.0, 252.0, 51, 122, normalised (252.0) },
        { "9 cycles to the left", 400.0, 247.0, 50, 122, normalised (247.0) },
        { "ending 0.3 ms from a point locks it", 298.3, 300.3, 60, 121, 60.0f / gridPoints },
    };

    const auto before = phaseTrace();
    const auto pitchBefore = p.getEnvelopes()->pitch;
    const float laterLockBefore = pitchBefore.points[lockIndex].lp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto steps = p.undoStack.size();
        const auto documentBefore = ProcessorRig::documentText (p);

        editor->gluePhase (c.fromMs / 1000.0, c.toMs / 1000.0);

        ASSERT_EQ (p.undoStack.size(), steps + 1);
        EXPECT_FALSE (p.undoStack.back().withClick);

        const auto& pitch = p.getEnvelopes()->pitch;
        ASSERT_EQ (pitch.points.size(), c.points);
        EXPECT_EQ (editor->selection, std::set<int> { c.index });

        const auto& locked = pitch.points[(size_t) c.index];
        EXPECT_TRUE (locked.lock);
        EXPECT_NEAR (locked.t, c.t, 1.0e-6f);

        // The lock phase is the phase the oscillator had where the drag began.
        const auto from = (size_t) sampleOf (c.fromMs), to = (size_t) sampleOf (c.toMs);
        EXPECT_NEAR (phaseDistance (locked.lp, before[from]), 0.0, 2.0e-3);

        // The later lock moved by the same phase as everything after the drag's end.
        const auto later = *std::find_if (pitch.points.begin(), pitch.points.end(),
                                          [] (const EnvelopePoint& q) { return std::abs (q.t - 0.8f) < 1.0e-6f; });
        ASSERT_TRUE (later.lock);
        EXPECT_NEAR (phaseDistance (later.lp, laterLockBefore + before[from] - before[to]), 0.0, 2.0e-3);

        // The engine reaches both lock phases where the points lie.
        const auto after = phaseTrace();

        for (const auto* point : { &locked, &later })
        {
            const auto k = (size_t) std::ceil ((double) point->t * samplesPerUnit);
            ASSERT_LT (k, after.size());
            EXPECT_NEAR (phaseDistance (after[k], point->lp), 0.0, 3.0e-3) << "at t = " << point->t;
        }

        p.undo();
        EXPECT_TRUE (ProcessorRig::documentText (p) == documentBefore) << "the document differs";
        editor->refreshFromProcessor();
        editor->selection.clear();
    }
}

TEST_F (PhaseGlue, LongRightwardDragsCutWholeCyclesOutOfCurvesWaveTableAndClick)
{
    struct Case
    {
        const char* label;
        double fromMs;
        double dragCycles;   // how far the drag reaches, in oscillator cycles
        int cutCycles;
        bool clickCut;
    };

    const Case cases[] = {
        { "3.4 cycles cut 3, inside the click", 50.0, 3.4, 3, true },
        { "2.5 cycles cut 3, the click ends inside the cut", 180.0, 2.5, 3, true },
        { "0.6 cycles cut 1, after the click", 200.0, 0.6, 1, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);

        const auto before = unwrapped (phaseTrace());
        const auto fromSample = sampleOf (c.fromMs);
        const float a = normalised (c.fromMs);

        // The drag ends a sample past where the phase passes dragCycles; the cut ends at the
        // first sample whose phase is cutCycles on from the drag's start.
        auto reach = [&] (double cycles)
        {
            auto i = (size_t) fromSample;

            while (i < before.size() && before[i] - before[(size_t) fromSample] < cycles)
                ++i;

            return i;
        };

        const auto dragEnd = reach (c.dragCycles) + 1;
        const auto cutEnd = reach (c.cutCycles);
        const float b = (float) ((double) cutEnd / samplesPerUnit);
        const float d = b - a;
        const float sampleSlack = (float) (1.5 / samplesPerUnit);

        // A point just past the cut's end must not land on the cut's start.
        const auto pristine = p.getEnvelopes();
        {
            auto set = *pristine;
            set.amp.points.push_back ({ b + 0.00006f, 0.65f });
            set.amp.sortPoints();
            p.setEnvelopes (set);
            editor->refreshFromProcessor();
        }

        const auto curvesBefore = p.getEnvelopes();
        const auto shapeBefore = p.activeShape.load();
        const auto clickBefore = p.activeClick.load();
        const auto documentBefore = ProcessorRig::documentText (p);
        const auto steps = p.undoStack.size();

        editor->gluePhase (c.fromMs / 1000.0, ((double) dragEnd + 0.5) / hostRate);

        ASSERT_EQ (p.undoStack.size(), steps + 1);
        EXPECT_TRUE (p.undoStack.back().withClick);
        EXPECT_FLOAT_EQ (p.readParams().length, 600.0f);

        // Curves: every one of the twenty loses the points inside the cut and moves the later
        // ones back by the cut's length, never closer than 0.0001 to its start.
        const auto curvesAfter = p.getEnvelopes();
        const auto oldCurves = allCurves (*curvesBefore), newCurves = allCurves (*curvesAfter);

        for (size_t curve = 0; curve < oldCurves.size(); ++curve)
        {
            SCOPED_TRACE ("curve " + std::to_string (curve));
            std::vector<float> expected;

            for (const auto& point : oldCurves[curve]->points)
            {
                if (oldCurves[curve]->points.size() < 2 || point.t <= a + 1.0e-6f)
                    expected.push_back (point.t);
                else if (point.t >= b + sampleSlack)
                    expected.push_back (std::max (point.t - d, a + 1.0e-4f));
                else
                    ASSERT_LT (point.t, b - sampleSlack) << "a point lies too near the cut's end to tell";
            }

            const auto& got = newCurves[curve]->points;
            ASSERT_EQ (got.size(), expected.size());

            for (size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR (got[i].t, expected[i], sampleSlack + 1.0e-6f) << "point " << i;
        }

        const auto& amp = curvesAfter->amp.points;
        const auto nearEnd = std::find_if (amp.begin(), amp.end(), [] (const EnvelopePoint& q) { return q.v == 0.65f; });
        ASSERT_NE (nearEnd, amp.end());
        EXPECT_NEAR (nearEnd->t, a + 1.0e-4f, 1.0e-6f);

        // The cut ended where the engine's phase had gone on by whole cycles from the drag's
        // start, not at the drag's end.
        const auto moved = std::find_if (amp.begin(), amp.end(), [] (const EnvelopePoint& q) { return q.v == 0.3f; });
        ASSERT_NE (moved, amp.end());
        const double cutEndSample = (double) (a + 0.7f - moved->t) * samplesPerUnit;
        const double phaseAtCutEnd = before[(size_t) std::lround (cutEndSample)] - before[(size_t) fromSample];
        EXPECT_GT (phaseAtCutEnd, c.cutCycles - 2.0e-3);
        EXPECT_LT (phaseAtCutEnd, c.cutCycles + 3.0e-3);

        // What followed the cut now plays from the drag's start on, at the phases it had.
        const auto after = phaseTrace();

        for (std::int64_t j : { 0, 50, 500, 3000 })
        {
            const auto oldSample = (size_t) ((std::int64_t) cutEnd + j);
            const auto newSample = (size_t) (fromSample + j);
            ASSERT_LT (oldSample, before.size());
            EXPECT_NEAR (phaseDistance (after[newSample], before[oldSample]), 0.0, 0.01) << "j = " << j;
        }

        // Wave table: the cycles starting inside the cut are gone, later ones earlier by the
        // cut's length, every kept row as it was; the side table is dropped.
        const auto shape = p.activeShape.load();
        ASSERT_NE (shape, nullptr);
        ASSERT_TRUE (shape->isWaveTable());
        EXPECT_TRUE (shape->side.empty());

        std::vector<size_t> kept;

        for (size_t r = 0; r < shapeBefore->cycleTimes.size(); ++r)
        {
            const float u = shapeBefore->cycleTimes[r] / (float) lengthSeconds;

            if (! (u > a + 1.0e-6f && u < b - 1.0e-6f))
                kept.push_back (r);
        }

        ASSERT_LT (kept.size(), shapeBefore->cycleTimes.size());
        ASSERT_EQ ((size_t) shape->numCycles(), kept.size());

        for (size_t i = 0; i < kept.size(); ++i)
        {
            const float old = shapeBefore->cycleTimes[kept[i]];
            const float expectedTime = old / (float) lengthSeconds >= b ? old - d * (float) lengthSeconds : old;
            EXPECT_NEAR (shape->cycleTimes[i], expectedTime, 2.0 / hostRate);
            EXPECT_EQ (std::memcmp (&shape->table[i * OscShape::rowSize], &shapeBefore->table[kept[i] * OscShape::rowSize],
                                    sizeof (float) * OscShape::rowSize), 0) << "row " << i;
        }

        // Click: the material after the cut's end moves back to its start through a short
        // crossfade; the mask follows it without one.
        const auto click = p.activeClick.load();

        if (! c.clickCut)
        {
            EXPECT_EQ (click, clickBefore);
        }
        else
        {
            const int ka = (int) std::round ((double) a * samplesPerUnit);
            const int cut = clickLength - click->buffer.getNumSamples();
            const int kb = ka + cut;
            const int fade = 22; // half a millisecond at 44.1 kHz
            ASSERT_GT (cut, 0);
            EXPECT_NEAR (kb, std::min ((double) clickLength, (double) b * samplesPerUnit), 1.5);
            ASSERT_EQ (click->mask.getNumSamples(), click->buffer.getNumSamples());
            EXPECT_EQ (click->name, clickBefore->name);

            const auto* s = clickBefore->buffer.getReadPointer (0);
            const auto* m = clickBefore->mask.getReadPointer (0);

            for (int i = 0; i < ka; ++i)
                ASSERT_EQ (click->buffer.getSample (0, i), s[i]) << "sample " << i;

            for (int j = 0; kb + j < clickLength; ++j)
            {
                const float got = click->buffer.getSample (0, ka + j);
                EXPECT_EQ (click->mask.getSample (0, ka + j), m[kb + j]) << "mask " << j;

                if (j >= fade)
                    ASSERT_EQ (got, s[kb + j]) << "sample " << ka + j;
                else
                    ASSERT_LE (std::abs (got - s[kb + j]), std::abs (s[ka + j] - s[kb + j]) + 1.0e-6f);
            }

            if (clickLength - kb > fade)
            {
                // Halfway through the crossfade both sources weigh the same.
                const int j = fade / 2;
                EXPECT_NEAR (click->buffer.getSample (0, ka + j), 0.5f * (s[ka + j] + s[kb + j]), 0.05f * std::abs (s[ka + j] - s[kb + j]) + 1.0e-6f);
            }
        }

        // One undo gives back the kick before, click and wave table included.
        p.undo();
        EXPECT_TRUE (ProcessorRig::documentText (p) == documentBefore) << "the document differs";
        EXPECT_EQ (p.activeClick.load(), clickBefore);
        ASSERT_NE (p.activeShape.load(), nullptr);
        EXPECT_EQ (p.activeShape.load()->table, shapeBefore->table);
        EXPECT_EQ (p.activeShape.load()->side, shapeBefore->side);
        EXPECT_EQ (p.activeShape.load()->cycleTimes, shapeBefore->cycleTimes);

        p.setEnvelopes (*pristine);
        editor->refreshFromProcessor();
    }
}

TEST_F (PhaseGlue, DragsTooShortOrEndingAtTheKicksEdgesChangeNothing)
{
    struct Case
    {
        const char* label;
        double fromMs, toMs;
        bool changes;
    };

    const Case cases[] = {
        { "shorter than 0.00001 of the kick", 300.0, 300.005, false },
        { "ending at 0.05 %", 300.0, 0.3, false },
        { "ending at 99.95 %", 300.0, 599.7, false },
        { "beginning at 0.05 %, ending in the middle", 0.3, 300.0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto curves = p.getEnvelopes();
        const auto click = p.activeClick.load();
        const auto shape = p.activeShape.load();
        const auto version = p.stateVersion.load();
        const auto steps = p.undoStack.size();

        editor->gluePhase (c.fromMs / 1000.0, c.toMs / 1000.0);

        if (c.changes)
        {
            EXPECT_EQ (p.undoStack.size(), steps + 1);
            EXPECT_NE (p.getEnvelopes(), curves);
            EXPECT_GT (p.stateVersion.load(), version);
            p.undo();
            editor->refreshFromProcessor();
        }
        else
        {
            EXPECT_EQ (p.undoStack.size(), steps);
            EXPECT_EQ (p.getEnvelopes(), curves);
            EXPECT_EQ (p.activeClick.load(), click);
            EXPECT_EQ (p.activeShape.load(), shape);
            EXPECT_EQ (p.stateVersion.load(), version);
            EXPECT_TRUE (editor->selection.empty());
        }
    }
}

TEST_F (PhaseGlue, ABendOntoThePitchCurvesFirstPointPublishesNothingAndLeavesNoStrayPoint)
{
    // One step waits to be redone; a bend that finds no point to lock must leave it there.
    p.pushUndo (false);
    p.undo();
    ProcessorRig::settle();
    const auto undoSteps = p.undoStack.size();
    ASSERT_EQ (p.redoStack.size(), 1u);

    auto set = *p.getEnvelopes();
    set.pitch = CurveFixtures::makeCurve (0, { { 0.1f, 70.0f }, { 1.0f, 55.0f } });
    p.setEnvelopes (set);
    editor->refreshFromProcessor();

    const auto published = p.getEnvelopes();
    const auto version = p.stateVersion.load();

    for (double toMs : { 30.0, 60.2 }) // before the first point, and within 0.5 ms of it
    {
        SCOPED_TRACE (toMs);
        editor->gluePhase (0.1, toMs / 1000.0);

        EXPECT_EQ (p.getEnvelopes(), published);
        EXPECT_EQ (p.stateVersion.load(), version);
        EXPECT_TRUE (ProcessorRig::samePoints (editor->workingSet.pitch, published->pitch));
        EXPECT_TRUE (editor->selection.empty());
        EXPECT_EQ (p.undoStack.size(), undoSteps) << "no empty undo step";
        EXPECT_EQ (p.redoStack.size(), 1u) << "the redo step survives";
    }
}
