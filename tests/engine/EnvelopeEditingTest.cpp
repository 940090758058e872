/*
 * Checks the edits that rewrite an envelope's points: rescaling to a new sound length, inserting a
 * point, bending a segment through a wanted middle value and cutting out a span. Times are
 * fractions of the sound's length, so pitch times must change to stay at the same milliseconds,
 * while the other curves are squeezed to keep ending at 1. Results are compared point by point or
 * by shape, the latter also through a double-precision evaluator that has to follow the engine's
 * formula. Kind 0 interpolates on a logarithmic scale, kind 1 linearly.
 */
#include "engine/EnvelopeSet.h"
#include "support/CurveFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using CurveFixtures::makeCurve;
using CurveFixtures::describe;

namespace
{
    // Times need a tight absolute tolerance because squeezed points may sit only 0.000001 apart.
    // Values are compared relatively above 1, so 1200 may be off by 0.012, and absolutely below
    // it.
    void expectPoints (const Envelope& e, const std::vector<std::pair<float, float>>& expected, const std::string& label)
    {
        ASSERT_EQ (e.points.size(), expected.size()) << label << ": " << describe (e);

        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_NEAR (e.points[i].t, expected[i].first, 2.0e-7) << label << " point " << i << ": " << describe (e);
            EXPECT_NEAR (e.points[i].v, expected[i].second, 1.0e-5 * std::max (1.0f, std::abs (expected[i].second)))
                << label << " point " << i << ": " << describe (e);
        }
    }

    /** The curve's value at t with the segment shape worked out in double precision, so that a
        comparison of two curves sees their shapes rather than single-precision rounding. */
    double preciseValueAt (const Envelope& e, double t)
    {
        // Needs at least one point, with the points sorted by time. Before the first and after the
        // last point the curve holds their values.
        const auto& p = e.points;
        const bool isPitch = e.kind == 0;

        if (t <= p.front().t)
            return p.front().v;

        if (t >= p.back().t)
            return p.back().v;

        std::size_t i = 1;

        // Ends in range because t is below the last point's time here.
        while (p[i].t < t)
            ++i;

        // Pitch is interpolated in log frequency, with values under 1 Hz counted as 1 so that the
        // logarithm never goes below zero.
        const auto scale = [isPitch] (double v) { return isPitch ? std::log (std::max (v, 1.0)) : v; };
        const double a = scale (p[i - 1].v), b = scale (p[i].v);
        // The floor on the segment's length avoids dividing by zero when two points share a time.
        const double u = std::clamp ((t - p[i - 1].t) / std::max ((double) p[i].t - p[i - 1].t, 1.0e-6), 0.0, 1.0);
        // The sign follows the direction, so positive tension bows the curve upwards either way.
        // With tension 1, a rising segment has covered about 95% of its way by the middle, a
        // falling one only about 5%.
        const double c = (a < b ? -6.0 : 6.0) * p[i - 1].c;
        // Near zero tension the quotient tends to 0 / 0, so the straight line takes its place.
        const double y = a + (b - a) * (std::abs (c) < 1.0e-4 ? u : std::expm1 (c * u) / std::expm1 (c));
        return isPitch ? std::exp (y) : y;
    }

    enum class Slot { pitch, amp, clickAmp, dist, harm, knob };

    // Returns a reference into the set, so the same call serves to plant a curve before the edit
    // and to read it afterwards.
    Envelope& curveOf (EnvelopeSet& set, Slot slot)
    {
        switch (slot)
        {
            case Slot::pitch:    return set.pitch;
            case Slot::amp:      return set.amp;
            case Slot::clickAmp: return set.clickAmp;
            case Slot::dist:     return set.dist;
            case Slot::harm:     return set.harm;
            case Slot::knob:     break;
        }

        // One element stands for the whole array of knob curves.
        return set.curves[7];
    }
}

// Pitch times are multiplied by old length over new length and may pass 1. The other curves keep a
// last point at 1, with earlier points that would overshoot packed just before it. When shortened,
// dist and the knob curve end on the value they had at the new end, whereas amp and clickAmp keep
// their last value.
TEST (EnvelopeEditing, RescaleForLengthKeepsPitchTimesAndSqueezesTheOthers)
{
    struct Case
    {
        const char* label;
        Slot slot;
        Envelope curve;
        float oldLength, newLength;
        std::vector<std::pair<float, float>> expected;
    };

    // The expected points below are written out from these defaults, so changing a default curve
    // means changing those rows.
    const Envelope defaultAmp = EnvelopeSet().amp;
    const Envelope defaultPitch = EnvelopeSet().pitch;

    // Going from 600 to 300 ms, the pitch point at 0.06 is at 36 ms and moves to 0.12. The amp
    // point at 0.55 would land on 1.1, so it goes to 0.999999, one step before the end; two such
    // points take 0.999998 and 0.999999 and keep their order. The knob curve's new end is the old
    // 0.5, halfway between 0.6 and 1.0, hence 0.8.
    const std::vector<Case> cases {
        { "amp lengthened", Slot::amp, defaultAmp, 600.0f, 1200.0f, { { 0.0f, 0.85f }, { 0.275f, 0.72f }, { 1.0f, 0.0f } } },
        { "amp shortened", Slot::amp, defaultAmp, 600.0f, 300.0f, { { 0.0f, 0.85f }, { 0.999999f, 0.72f }, { 1.0f, 0.0f } } },
        { "pitch shortened", Slot::pitch, defaultPitch, 600.0f, 300.0f, { { 0.0f, 1200.0f }, { 0.12f, 140.0f }, { 0.44f, 50.0f } } },
        { "pitch lengthened", Slot::pitch, defaultPitch, 600.0f, 1200.0f, { { 0.0f, 1200.0f }, { 0.03f, 140.0f }, { 0.11f, 50.0f } } },
        { "pitch beyond the end", Slot::pitch, makeCurve (0, { { 0.0f, 100.0f }, { 0.8f, 60.0f } }), 600.0f, 200.0f,
          { { 0.0f, 100.0f }, { 2.4f, 60.0f } } },
        { "new length below 1 ms counts as 1 ms", Slot::pitch, defaultPitch, 600.0f, 0.25f,
          { { 0.0f, 1200.0f }, { 36.0f, 140.0f }, { 132.0f, 50.0f } } },
        { "first point moves to zero", Slot::harm, makeCurve (1, { { 0.1f, 0.2f }, { 0.5f, 0.6f }, { 1.0f, 0.6f } }), 100.0f, 100.0f,
          { { 0.0f, 0.2f }, { 0.5f, 0.6f }, { 1.0f, 0.6f } } },
        { "dist ends on its value at the new end", Slot::dist, makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 1.0f } }), 600.0f, 300.0f,
          { { 0.0f, 0.0f }, { 1.0f, 0.5f } } },
        { "knob curve ends on its value at the new end", Slot::knob,
          makeCurve (1, { { 0.0f, 0.2f }, { 0.25f, 0.6f }, { 0.75f, 1.0f }, { 1.0f, 0.0f } }), 400.0f, 200.0f,
          { { 0.0f, 0.2f }, { 0.5f, 0.6f }, { 0.999999f, 1.0f }, { 1.0f, 0.8f } } },
        { "clickAmp keeps its last value", Slot::clickAmp, makeCurve (1, { { 0.0f, 1.0f }, { 1.0f, 0.3f } }), 600.0f, 300.0f,
          { { 0.0f, 1.0f }, { 1.0f, 0.3f } } },
        { "points beyond the end squeeze in order", Slot::amp,
          makeCurve (1, { { 0.0f, 1.0f }, { 0.3f, 0.9f }, { 0.6f, 0.8f }, { 0.8f, 0.7f }, { 1.0f, 0.0f } }), 600.0f, 300.0f,
          { { 0.0f, 1.0f }, { 0.6f, 0.9f }, { 0.999998f, 0.8f }, { 0.999999f, 0.7f }, { 1.0f, 0.0f } } },
        { "one point is left alone", Slot::amp, makeCurve (1, { { 0.4f, 0.5f } }), 600.0f, 300.0f, { { 0.4f, 0.5f } } },
    };

    for (const auto& c : cases)
    {
        EnvelopeSet set;
        // Only the slot under test is replaced; the rest of the set keeps its defaults.
        curveOf (set, c.slot) = c.curve;
        set.rescaleForLength (c.oldLength, c.newLength);
        expectPoints (curveOf (set, c.slot), c.expected, c.label);
    }
}

TEST (EnvelopeEditing, RescaleKeepsFlagsAndTensionsWithTheirPoints)
{
    EnvelopeSet set;
    set.pitch = makeCurve (0, { { 0.0f, 1000.0f, 0.3f }, { 0.2f, 100.0f, -0.4f }, { 0.5f, 60.0f } });
    set.pitch.points[1].lock = true;
    set.pitch.points[1].lp = 0.75f;
    set.pitch.points[1].al = true;
    set.pitch.points[2].kf = true;

    // The point at 0.2 of 500 ms is at 100 ms, which is 0.1 of 1000 ms. Only the times may change.
    set.rescaleForLength (500.0f, 1000.0f);

    const auto& p = set.pitch.points;
    ASSERT_EQ (p.size(), 3u);
    EXPECT_FLOAT_EQ (p[0].c, 0.3f);
    EXPECT_FLOAT_EQ (p[1].t, 0.1f);
    EXPECT_FLOAT_EQ (p[1].c, -0.4f);
    EXPECT_TRUE (p[1].lock && p[1].al);
    EXPECT_FLOAT_EQ (p[1].lp, 0.75f);
    EXPECT_TRUE (p[2].kf);
    EXPECT_FLOAT_EQ (p[2].t, 0.25f);
}

TEST (EnvelopeEditing, RescaleKeepsTheSoundAtAbsoluteTimes)
{
    // Pitch is a function of absolute time: the same Hz at the same millisecond after any rescale.
    EnvelopeSet set;
    // A copy, since the rescale changes the set in place.
    const auto before = set.pitch;
    set.rescaleForLength (600.0f, 900.0f);

    // The same millisecond is a different fraction on each side: 300 ms is 0.5 before and a third
    // after. The allowed difference is 0.1% of the frequency.
    for (float ms = 0.0f; ms <= 600.0f; ms += 7.5f)
        EXPECT_NEAR (set.pitch.valueAt (ms / 900.0f), before.valueAt (ms / 600.0f), 1.0e-3f * before.valueAt (ms / 600.0f))
            << ms << " ms";
}

TEST (EnvelopeEditing, InsertPointKeepsTheCurvesShape)
{
    struct Case
    {
        const char* label;
        Envelope curve;
        float t;
    };

    // The times lie strictly between existing points, so a segment is split each time. The curves
    // cover both directions, both signs of tension, the 1 Hz floor and a tension outside -1 to 1.
    const std::vector<Case> cases {
        { "default pitch, first segment", EnvelopeSet().pitch, 0.03f },
        { "default pitch, second segment near its end", EnvelopeSet().pitch, 0.2f },
        { "rising pitch, strong positive tension", makeCurve (0, { { 0.0f, 40.0f, 0.9f }, { 1.0f, 3000.0f } }), 0.37f },
        { "falling amp, negative tension", makeCurve (1, { { 0.0f, 1.0f, -0.8f }, { 1.0f, 0.1f } }), 0.61f },
        { "rising amp, full tension", makeCurve (1, { { 0.0f, 0.05f, 1.0f }, { 0.5f, 0.95f }, { 1.0f, 0.4f } }), 0.1f },
        { "pitch values below 1 Hz", makeCurve (0, { { 0.0f, 0.5f, 0.4f }, { 1.0f, 200.0f } }), 0.5f },
        { "amp with the tension beyond the editors' range", makeCurve (1, { { 0.0f, 0.9f, 1.3f }, { 1.0f, 0.2f } }), 0.45f },
    };

    for (const auto& c : cases)
    {
        auto edited = c.curve;
        const int index = edited.insertPointOnCurve (c.t);

        // Index 0 would mean a point put before the first; the check also keeps the casts below
        // from wrapping a negative index.
        ASSERT_GT (index, 0) << c.label;
        ASSERT_EQ (edited.points.size(), c.curve.points.size() + 1) << c.label;
        EXPECT_FLOAT_EQ (edited.points[(std::size_t) index].t, c.t) << c.label;
        EXPECT_FALSE (edited.points[(std::size_t) index].lock) << c.label;

        double worst = 0.0, worstInSinglePrecision = 0.0;

        for (int k = 0; k <= 2000; ++k)
        {
            const double t = k / 2000.0;
            const double expected = preciseValueAt (c.curve, t);
            // Errors are relative, with a floor so that values near zero do not inflate them.
            const double scale = std::max (std::abs (expected), 1.0e-3);
            worst = std::max (worst, std::abs (preciseValueAt (edited, t) - expected) / scale);
            worstInSinglePrecision = std::max (worstInSinglePrecision,
                                               std::abs (edited.valueAt ((float) t) - c.curve.valueAt ((float) t)) / scale);
        }

        // The double-precision comparison shows that the split keeps the shape; the looser limit
        // below it leaves room for rounding in valueAt.
        EXPECT_LT (worst, 1.0e-6) << c.label << ": " << describe (edited);
        EXPECT_LT (worstInSinglePrecision, 4.0e-6) << c.label << " (as the engine evaluates it)";
    }
}

TEST (EnvelopeEditing, InsertOnTheDefaultPitchCurveSplitsItsTension)
{
    auto pitch = EnvelopeSet().pitch;
    const int index = pitch.insertPointOnCurve (0.03f);

    ASSERT_EQ (index, 1);
    // Time 0.03 is the middle of the first segment. The exponent is 6 * -0.55 = -3.3, so about
    // 0.839 of the way from log 1200 to log 140 is done, giving 197.9 Hz.
    EXPECT_NEAR (pitch.points[1].v, 197.9f, 0.05f);
    EXPECT_LT (pitch.points[0].c, 0.0f);
    EXPECT_LT (pitch.points[1].c, 0.0f);
    EXPECT_GT (pitch.points[0].c, -0.55f); // each half is shorter, so it bends less
    // The old second point moved up one index and took its tension along.
    EXPECT_FLOAT_EQ (pitch.points[2].c, -0.35f);
}

TEST (EnvelopeEditing, InsertAtTheEdgesAndOnStraightSegments)
{
    {
        // A quarter of the way from 0.2 to 0.6 is 0.3, and splitting a straight segment must leave
        // two straight ones.
        auto amp = makeCurve (1, { { 0.0f, 0.2f }, { 1.0f, 0.6f } });
        EXPECT_EQ (amp.insertPointOnCurve (0.25f), 1);
        EXPECT_FLOAT_EQ (amp.points[1].v, 0.3f);
        EXPECT_EQ (amp.points[0].c, 0.0f);
        EXPECT_EQ (amp.points[1].c, 0.0f);
    }
    {
        // Times past the end are limited to 1, and the new point takes the held last value.
        auto pitch = EnvelopeSet().pitch;
        EXPECT_EQ (pitch.insertPointOnCurve (1.5f), 3);
        EXPECT_FLOAT_EQ (pitch.points[3].t, 1.0f);
        EXPECT_FLOAT_EQ (pitch.points[3].v, 50.0f);
    }
    {
        // A negative time is limited to 0. The new point takes the first point's value, and the
        // old first point keeps its tension at index 1.
        auto amp = makeCurve (1, { { 0.3f, 0.4f, 0.5f }, { 0.6f, 0.1f } });
        EXPECT_EQ (amp.insertPointOnCurve (-2.0f), 0);
        EXPECT_FLOAT_EQ (amp.points[0].t, 0.0f);
        EXPECT_FLOAT_EQ (amp.points[0].v, 0.4f);
        EXPECT_FLOAT_EQ (amp.points[1].c, 0.5f);
    }
    {
        auto single = makeCurve (1, { { 0.5f, 0.7f } });
        EXPECT_EQ (single.insertPointOnCurve (0.5f), 1) << "at the last point's time goes to the end";
        // Acts on the curve that already has two points; 0.2 lies before both, so it takes the
        // front and the held value.
        EXPECT_EQ (single.insertPointOnCurve (0.2f), 0);
        EXPECT_FLOAT_EQ (single.points[0].v, 0.7f);
    }
    // With no points there is nothing to evaluate, so the new point gets a value by kind: 50 for
    // pitch, 0 for amplitude.
    for (int kind : { 0, 1 })
    {
        Envelope empty;
        empty.kind = kind;
        EXPECT_EQ (empty.insertPointOnCurve (0.4f), 0);
        ASSERT_EQ (empty.points.size(), 1u);
        EXPECT_FLOAT_EQ (empty.points[0].v, kind == 0 ? 50.0f : 0.0f);
    }
}

TEST (EnvelopeEditing, TensionForMidPassesTheValueAtTheMiddle)
{
    // The middle of a segment with tension 1 or -1 lies this far along its rise.
    const float fullBend = 1.0f / (1.0f + std::exp (-3.0f));

    struct Case
    {
        const char* label;
        Envelope curve;
        float wantedFraction;  // of the segment's rise, on its interpolation scale
        float expectedFraction;
    };

    // A fraction of 0.95 is still reachable, as full tension gives about 0.953; 1.7 and -0.4 are
    // not, so their tension stops at 1 or -1.
    const std::vector<Case> cases {
        { "falling amp bowed up", makeCurve (1, { { 0.0f, 1.0f }, { 1.0f, 0.0f } }), 0.2f, 0.2f },
        { "falling amp bowed down", makeCurve (1, { { 0.0f, 1.0f }, { 1.0f, 0.0f } }), 0.8f, 0.8f },
        { "rising amp", makeCurve (1, { { 0.0f, 0.1f }, { 0.5f, 0.9f } }), 0.7f, 0.7f },
        { "straight", makeCurve (1, { { 0.0f, 0.1f }, { 0.5f, 0.9f } }), 0.5f, 0.5f },
        { "rising pitch", makeCurve (0, { { 0.0f, 50.0f }, { 1.0f, 800.0f } }), 0.35f, 0.35f },
        { "falling pitch", makeCurve (0, { { 0.0f, 1200.0f }, { 0.06f, 140.0f } }), 0.9f, 0.9f },
        { "near the end", makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 1.0f } }), 0.95f, 0.95f },
        // Beyond the reach of the tension range the segment bends fully and no further.
        { "beyond the end", makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 1.0f } }), 1.7f, fullBend },
        { "before the start", makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 1.0f } }), -0.4f, 1.0f - fullBend },
    };

    for (const auto& c : cases)
    {
        const bool isPitch = c.curve.kind == 0;
        const auto scale = [isPitch] (float v) { return isPitch ? std::log (std::max (v, 1.0f)) : v; };
        const float a = scale (c.curve.points[0].v);
        const float b = scale (c.curve.points[1].v);

        auto bent = c.curve;
        // The wanted middle is passed on the interpolation scale, so for pitch it is a logarithm
        // and not Hz. From 50 to 800 Hz, a fraction of 0.35 means about 132 Hz.
        bent.points[0].c = bent.tensionForMid (0, a + (b - a) * c.wantedFraction);

        EXPECT_GE (bent.points[0].c, -1.0f) << c.label;
        EXPECT_LE (bent.points[0].c, 1.0f) << c.label;

        const float middle = 0.5f * (bent.points[0].t + bent.points[1].t);
        EXPECT_NEAR ((scale (bent.valueAt (middle)) - a) / (b - a), c.expectedFraction, 1.0e-5f) << c.label;
    }

    // A flat segment has no rise to take a fraction of, and no tension could bend it, so the
    // answer is 0.
    const auto flat = makeCurve (1, { { 0.0f, 0.4f }, { 1.0f, 0.4f } });
    EXPECT_EQ (flat.tensionForMid (0, 0.9f), 0.0f);
}

TEST (EnvelopeEditing, CutSpanRemovesTheSpanAndClosesTheGap)
{
    struct Case
    {
        const char* label;
        std::vector<float> times;
        float from, to;
        std::vector<float> expected;
    };

    // Cutting 0.2 to 0.5 removes the point at 0.3 and moves 0.6 to 0.3 and 1.0 to 0.7. A point at
    // 0.5 would land exactly on the span's start, so it goes 0.0001 beyond. A lone point stays at
    // 0.6 although it lies after the span.
    const std::vector<Case> cases {
        { "points inside go, later ones move back", { 0.0f, 0.3f, 0.6f, 1.0f }, 0.2f, 0.5f, { 0.0f, 0.3f, 0.7f } },
        { "a point at the span's end is raised past its start", { 0.0f, 0.5f, 1.0f }, 0.2f, 0.5f, { 0.0f, 0.2001f, 0.7f } },
        { "a point at the span's start stays", { 0.0f, 0.2f, 1.0f }, 0.2f, 0.5f, { 0.0f, 0.2f, 0.7f } },
        { "one point is left alone", { 0.6f }, 0.2f, 0.5f, { 0.6f } },
    };

    for (const auto& c : cases)
    {
        Envelope e;

        for (float t : c.times)
        {
            EnvelopePoint p;
            p.t = t;
            p.v = t;
            e.points.push_back (p);
        }

        e.cutSpan (c.from, c.to);

        ASSERT_EQ (e.points.size(), c.expected.size()) << c.label << ": " << describe (e);

        // The tolerance is a hundredth of that 0.0001 step, so a point left at 0.2 would fail.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR (e.points[i].t, c.expected[i], 1.0e-6f) << c.label << " point " << i;
    }

    // A moved point keeps its value, tension and flags.
    auto pitch = makeCurve (0, { { 0.0f, 300.0f }, { 0.8f, 70.0f, 0.25f } });
    pitch.points[1].lock = true;
    pitch.points[1].lp = 0.4f;
    pitch.cutSpan (0.1f, 0.3f);
    EXPECT_NEAR (pitch.points[1].t, 0.6f, 1.0e-6f);
    EXPECT_EQ (pitch.points[1].v, 70.0f);
    EXPECT_EQ (pitch.points[1].c, 0.25f);
    EXPECT_TRUE (pitch.points[1].lock);
    EXPECT_EQ (pitch.points[1].lp, 0.4f);
}

TEST (EnvelopeEditing, CutSpanOnTheSetTouchesAllTwentyCurvesOnlyForAValidSpan)
{
    EnvelopeSet set;
    // The default pitch curve ends at 0.22, before the span cut below, and would not move; this
    // one reaches 1, so its last point has to shift.
    set.pitch = makeCurve (0, { { 0.0f, 900.0f }, { 0.2f, 100.0f }, { 1.0f, 40.0f } });

    // The middle point at 0.4 lies inside the span, so each of these curves must come out with two
    // points.
    for (auto& curve : set.curves)
        curve = makeCurve (1, { { 0.0f, 0.1f }, { 0.4f, 0.5f }, { 1.0f, 0.9f } });

    // A start below 0, an end above 1, a span of only 0.000005 and a reversed span: each is
    // refused as a whole and the curves stay as they were.
    for (const auto& [from, to] : std::vector<std::pair<float, float>> { { -0.1f, 0.5f }, { 0.5f, 1.2f }, { 0.5f, 0.500005f }, { 0.6f, 0.3f } })
    {
        auto copy = set;
        EXPECT_FALSE (copy.cutSpan (from, to)) << from << ".." << to;
        EXPECT_EQ (copy.amp.points.size(), set.amp.points.size());
        EXPECT_FLOAT_EQ (copy.amp.points.back().t, 1.0f);
    }

    ASSERT_TRUE (set.cutSpan (0.3f, 0.5f));

    // The span is 0.2 long, so a last point at 1 moves to 0.8.
    for (const Envelope* e : { &set.pitch, &set.amp, &set.clickAmp, &set.dist, &set.harm })
        EXPECT_NEAR (e->points.back().t, 0.8f, 1.0e-6f) << describe (*e);

    for (const auto& curve : set.curves)
    {
        ASSERT_EQ (curve.points.size(), 2u);
        EXPECT_NEAR (curve.points.back().t, 0.8f, 1.0e-6f);
    }
}
