/*
 * Checks how KickParams::fromSources turns raw parameter values into the typed snapshot. The first
 * test feeds it untouched Sources and compares the result with literals and with a default-built
 * KickParams, which differ in the high cut. The second runs a table of read rules: each case
 * changes a few fields of a fresh Sources, converts it, and hands the snapshot to a predicate. The
 * cases cover scaling, rounding of choices, switch thresholds and the click band, whose handling
 * depends on the kick filter.
 */
#include "engine/KickParams.h"

#include <gtest/gtest.h>

#include <functional>

TEST (KickParams, DefaultSourcesGiveTheDefaultSnapshotExceptHighCut)
{
    // The empty braces build a Sources from its own defaults, so this checks those defaults
    // together with the conversion.
    const auto p = KickParams::fromSources ({});
    const KickParams d;
    EXPECT_EQ (p.length, d.length);
    EXPECT_EQ (p.keyHome, 36);
    EXPECT_EQ (p.oscH2, 1.0f);
    EXPECT_TRUE (p.oscOn);
    EXPECT_TRUE (p.clickOn);
    EXPECT_TRUE (p.fxNoise);
    EXPECT_TRUE (p.softRetrigger);
    EXPECT_FALSE (p.synthMode);
    EXPECT_EQ (p.outGain, -2.0f);
    EXPECT_EQ (p.clickHP, 20.0f);
    EXPECT_EQ (p.clickLP, 20000.0f);
    // The parameter's default high cut is 17000 Hz; a hand-built snapshot holds 20000.
    EXPECT_EQ (p.masterLP, 17000.0f);
    EXPECT_EQ (d.masterLP, 20000.0f);
}

TEST (KickParams, ReadRules)
{
    using S = KickParams::Sources;

    // One row of the table. All rows share a single expectation, so the label is what tells a
    // failing case apart.
    struct Case
    {
        const char* label;
        std::function<void (S&)> set;
        std::function<bool (const KickParams&)> check;
    };

    // The predicates compare floats exactly, so the inputs need results without a rounding
    // difference: halving 0.8f gives exactly 0.4f, and -7.5 / 10 is -0.75. Two switch rules
    // differ: the float switches turn on above one half, so 0.5 is off and 0.51 on, while the
    // cached integer ones turn on for any value but zero, -1 included.
    const Case cases[] = {
        { "drive scaled by the cached scale", [] (S& s) { s.oscDrive = 0.8f; s.driveScale = 0.5f; },
          [] (const KickParams& p) { return p.oscDrive == 0.4f; } },
        { "crossed click band without kick filter opens up", [] (S& s) { s.clickHP = 5000.0f; s.clickLP = 300.0f; },
          [] (const KickParams& p) { return p.clickHP == 20.0f && p.clickLP == 20000.0f; } },
        { "equal click band without kick filter opens up", [] (S& s) { s.clickHP = 500.0f; s.clickLP = 500.0f; },
          [] (const KickParams& p) { return p.clickHP == 20.0f && p.clickLP == 20000.0f; } },
        { "equal click band with kick filter stays", [] (S& s) { s.clickHP = 500.0f; s.clickLP = 500.0f; s.kickFilter = 1; },
          [] (const KickParams& p) { return p.kickFilter && p.clickHP == 500.0f && p.clickLP == 500.0f; } },
        { "open click band stays", [] (S& s) { s.clickHP = 200.0f; s.clickLP = 9000.0f; },
          [] (const KickParams& p) { return p.clickHP == 200.0f && p.clickLP == 9000.0f; } },
        { "shape divided by ten", [] (S& s) { s.eqShape = -7.5f; },
          [] (const KickParams& p) { return p.eqShape == -0.75f; } },
        { "import choice 1 is synthesis", [] (S& s) { s.importChoice = 1; },
          [] (const KickParams& p) { return p.synthMode; } },
        { "import choice 2 is not synthesis", [] (S& s) { s.importChoice = 2; },
          [] (const KickParams& p) { return ! p.synthMode; } },
        { "choices truncate toward zero", [] (S& s) { s.fxType = 4.99f; s.masterHPSlope = 2.7f; s.masterLPSlope = 0.9f; },
          [] (const KickParams& p) { return p.fxType == 4 && p.masterHPSlope == 2 && p.masterLPSlope == 0; } },
        { "switch at exactly one half is off", [] (S& s) { s.keytrack = 0.5f; s.legato = 0.51f; s.porta = 0.49f; },
          [] (const KickParams& p) { return ! p.keytrack && p.legato && ! p.porta; } },
        { "switches off", [] (S& s) { s.oscOn = 0.0f; s.clickOn = 0.0f; s.fxNoise = 0.0f; },
          [] (const KickParams& p) { return ! p.oscOn && ! p.clickOn && ! p.fxNoise; } },
        { "cached switches on when not zero", [] (S& s) { s.driveSoft = 2; s.clickSoft = -1; s.fxSerial = 1; s.shapeTilt = 3; s.softRetrigger = 0; },
          [] (const KickParams& p) { return p.driveSoft && p.clickSoft && p.fxSerial && p.shapeTilt && ! p.softRetrigger; } },
        { "plain values pass through", [] (S& s) { s.length = 1234.0f; s.pitchOffset = -3.5f; s.keyHome = 48; s.attackGain = 4.0f; s.tailGain = -9.0f; s.glide = 120.0f; },
          [] (const KickParams& p) { return p.length == 1234.0f && p.pitchOffset == -3.5f && p.keyHome == 48
                                             && p.regionGainsDb()[0] == 4.0f && p.regionGainsDb()[3] == -9.0f && p.glide == 120.0f; } },
    };

    for (const auto& c : cases)
    {
        // A new Sources for each case keeps one case's changes out of the next.
        S s;
        c.set (s);
        EXPECT_TRUE (c.check (KickParams::fromSources (s))) << c.label;
    }
}
