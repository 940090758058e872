/*
 * Checks the default contents of EnvelopeSet, the region borders it scans out of its pitch curve,
 * the gain blend across such borders and the mapping from curve positions to parameter values.
 * EnvelopeSet::regions turns the pitch curve and three Hz thresholds into the borders that a
 * Regions value holds, and Regions::smoothGain reads borders like these together with four dB
 * gains. The Curve functions are looked up by slot or id and need no set. Expected values come
 * from hand-worked numbers or closed formulas.
 */
#include "engine/EnvelopeSet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Builds a pitch envelope (kind 0) whose points keep their default tension. The points stay in
    // the order given, so list them by rising time.
    Envelope pitchCurve (std::initializer_list<std::pair<float, float>> tv)
    {
        Envelope e;
        e.kind = 0;
        for (auto [t, v] : tv)
        {
            EnvelopePoint p;
            p.t = t;
            p.v = v;
            e.points.push_back (p);
        }
        return e;
    }

    float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }
}

TEST (EnvelopeSet, DefaultsAndValueSemantics)
{
    EnvelopeSet set;
    EXPECT_EQ (set.pitch.kind, 0);
    EXPECT_EQ (set.amp.kind, 1);
    ASSERT_EQ (set.pitch.points.size(), 3u);
    EXPECT_EQ (set.pitch.points[1].t, 0.06f);
    EXPECT_EQ (set.pitch.points[1].v, 140.0f);
    EXPECT_EQ (set.pitch.points[1].c, -0.35f);
    EXPECT_EQ (set.amp.points[1].c, 0.55f);
    EXPECT_EQ (set.clickAmp.points[0].c, 0.6f);
    EXPECT_EQ (set.dist.points.size(), 2u);
    EXPECT_EQ (set.harm.valueAt (0.5f), 0.0f);
    for (int i = 0; i < Curve::numSlots; ++i)
    {
        EXPECT_TRUE (set.curves[(size_t) i].points.empty());
        EXPECT_FALSE (set.curveOn[(size_t) i]);
    }
    EXPECT_TRUE (set.lockSpans.empty());
    EXPECT_EQ (set.hzAttack, 4000.0f);
    EXPECT_EQ (set.hzPunch, 262.0f);
    EXPECT_EQ (set.hzBody, 65.0f);
    EXPECT_EQ (set.kfTime, -1.0f);

    // The copy must own its points: writing 999 into it leaves the 1200 in the source untouched.
    // The move then carries the changed 999 along.
    EnvelopeSet copy (set);
    copy.pitch.points[0].v = 999.0f;
    EXPECT_EQ (set.pitch.points[0].v, 1200.0f);

    EnvelopeSet moved (std::move (copy));
    EXPECT_EQ (moved.pitch.points[0].v, 999.0f);
}

TEST (EnvelopeSet, RegionBordersFollowThePitchCurve)
{
    EnvelopeSet set;
    const auto r = set.regions();

    // The default pitch starts below hzAttack, so Attack is empty.
    EXPECT_EQ (r.attackEnd, 0.0f);

    // Each border is the first scan step at or below its threshold.
    const auto checkBorder = [&] (float border, float start, float hz)
    {
        EXPECT_LE (set.pitch.valueAt (border), hz);
        // The scan takes 400 steps from the previous border to 1, so from a start of 0 one step is
        // 0.0025. One step earlier the pitch must still be above the threshold, which rules out a
        // border placed too late.
        const float previous = border - (1.0f - start) / 400.0f;
        EXPECT_GT (set.pitch.valueAt (previous), hz);
    };
    checkBorder (r.punchEnd, r.attackEnd, set.hzPunch);
    checkBorder (r.bodyEnd, r.punchEnd, set.hzBody);
    EXPECT_GT (r.punchEnd, 0.0f);
    EXPECT_LT (r.punchEnd, 0.06f);
    EXPECT_GT (r.bodyEnd, 0.06f);
    EXPECT_LT (r.bodyEnd, 0.22f);

    // This pitch ends at 4500 Hz, still above the highest threshold of 4000 Hz, so no scan finds
    // its step and the borders all fall back to 1.
    set.pitch = pitchCurve ({ { 0.0f, 8000.0f }, { 0.5f, 5000.0f }, { 1.0f, 4500.0f } });
    const auto never = set.regions();
    EXPECT_EQ (never.attackEnd, 1.0f);
    EXPECT_EQ (never.punchEnd, 1.0f);
    EXPECT_EQ (never.bodyEnd, 1.0f);

    // The pitch starts at 40 Hz, already below the 65 Hz body threshold, so each scan stops where
    // it starts and all borders are 0.
    set.pitch = pitchCurve ({ { 0.0f, 40.0f }, { 1.0f, 30.0f } });
    const auto low = set.regions();
    EXPECT_EQ (low.attackEnd, 0.0f);
    EXPECT_EQ (low.punchEnd, 0.0f);
    EXPECT_EQ (low.bodyEnd, 0.0f);
}

TEST (Regions, SmoothGainCases)
{
    const float gains[4] = { -6.0f, 3.0f, -12.0f, 6.0f };
    const float g[4] = { dbToGain (-6.0f), dbToGain (3.0f), dbToGain (-12.0f), dbToGain (6.0f) };
    // The table expects the full punch gain at 0.105 already, so the window at the attack border
    // reaches at most 0.005 past it, far less than a quarter of the 0.1 wide attack.
    const Regions r { 0.1f, 0.3f, 0.6f };
    // Punch window half-width: 0.25 * min (0.3, 0.2) = 0.05; body: 0.25 * min (0.4, 0.3) = 0.075.
    const Regions allOne { 1.0f, 1.0f, 1.0f };
    // Crossfade weight a quarter of the way through a window.
    const float quarter = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * 0.25f);

    struct Case
    {
        const char* label;
        Regions regions;
        float t;
        float expected;
    };

    // The punch window runs from 0.25 to 0.35, so 0.275 lies a quarter of the way in: the weight
    // is 0.146 and the gain about 1.413 * 0.854 + 0.251 * 0.146 = 1.24. With all borders at 1, the
    // body window starts at 0.98, so 0.99 is again a quarter in.
    const Case cases[] = {
        { "inside attack", r, 0.05f, g[0] },
        { "inside punch", r, 0.2f, g[1] },
        { "inside body", r, 0.45f, g[2] },
        { "inside tail", r, 0.8f, g[3] },
        { "attack border midpoint", r, 0.1f, 0.5f * (g[0] + g[1]) },
        { "attack window edge", r, 0.105f, g[1] },
        { "punch border midpoint", r, 0.3f, 0.5f * (g[1] + g[2]) },
        { "punch window quarter", r, 0.275f, g[1] * (1.0f - quarter) + g[2] * quarter },
        { "before punch window", r, 0.25f, g[1] },
        { "body border midpoint", r, 0.6f, 0.5f * (g[2] + g[3]) },
        { "before body window", r, 0.525f, g[2] },
        { "all borders at 1: attack far from the end", allOne, 0.5f, g[0] },
        { "all borders at 1: body window wins", allOne, 0.99f, g[2] * (1.0f - quarter) + g[3] * quarter },
        { "all borders at 1: at the end", allOne, 1.0f, 0.5f * (g[2] + g[3]) },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (Regions::smoothGain (c.t, c.regions, gains), c.expected, 1.0e-4f) << c.label;

    // 0 dB is a factor of 1, so a dip or bump here would mean that the crossfade weights do not
    // add up to 1.
    const float zero[4] = {};
    for (int k = 0; k <= 100; ++k)
    {
        EXPECT_NEAR (Regions::smoothGain ((float) k / 100.0f, r, zero), 1.0f, 1.0e-6f);
        EXPECT_NEAR (Regions::smoothGain ((float) k / 100.0f, allOne, zero), 1.0f, 1.0e-6f);
    }
}

TEST (Curve, IdsNamesAndMapping)
{
    struct IdCase
    {
        const char* id;
        int slot;
    };

    // Matching is case sensitive, and an id without a curve slot gives -1.
    const IdCase ids[] = {
        { "oscDrive", 0 }, { "oscH4", 3 }, { "clickPitch", 4 }, { "clickHP", 5 }, { "eqShape", 11 },
        { "masterLP", 14 }, { "length", -1 }, { "masterlp", -1 }, { "MasterLP", -1 }, { "", -1 },
    };

    for (const auto& c : ids)
        EXPECT_EQ (Curve::fromParamId (c.id), c.slot) << c.id;

    for (int slot = 0; slot < Curve::numSlots; ++slot)
        EXPECT_EQ (Curve::fromParamId (Curve::paramId (slot)), slot);

    EXPECT_EQ (Curve::displayName (Curve::masterHP), "LOW CUT");
    EXPECT_EQ (Curve::displayName (Curve::distAmt), "DIST AMOUNT");

    struct MapCase
    {
        int slot;
        float v;
        float expected;
        float tolerance;
    };

    // Positions are clamped to 0..1 before they are mapped. Frequencies run logarithmically, so
    // 0.5 gives the geometric mean of the range: 20 * 1000^0.5 = 632.46. A tolerance of 0 demands
    // the exact value.
    const MapCase maps[] = {
        { Curve::clickHP, 0.5f, 632.46f, 0.05f },
        { Curve::clickHP, 0.0f, 20.0f, 0.0f },
        { Curve::clickHP, 1.0f, 20000.0f, 0.01f },
        { Curve::clickHP, -0.5f, 20.0f, 0.0f },
        { Curve::clickHP, 1.7f, 20000.0f, 0.01f },
        { Curve::oscH2, 0.3f, 0.3f, 0.0f },
        { Curve::oscDrive, 2.0f, 1.0f, 0.0f },
        { Curve::clickPitch, 0.75f, 12.0f, 1.0e-5f },
        { Curve::distGain, 0.5f, -6.0f, 1.0e-5f },
        { Curve::distHP, 0.5f, std::sqrt (20.0f * 5000.0f), 0.05f },
        { Curve::distLP, 0.5f, std::sqrt (100.0f * 20000.0f), 0.1f },
        { Curve::eqShape, 0.25f, -5.0f, 1.0e-5f },
        { Curve::outGain, 1.0f, 12.0f, 1.0e-5f },
        { Curve::masterHP, 0.5f, std::sqrt (20.0f * 10000.0f), 0.05f },
        { Curve::masterLP, 0.5f, std::sqrt (80.0f * 17000.0f), 0.1f },
        { Curve::masterLP, 0.0f, 80.0f, 0.0f },
    };

    for (const auto& c : maps)
        EXPECT_NEAR (Curve::toParamValue (c.slot, c.v), c.expected, c.tolerance)
            << Curve::paramId (c.slot) << " at " << c.v;
}
