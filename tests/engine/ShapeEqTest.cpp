/*
 * Checks the pair of filters that ShapeEq::design writes for one shape value, by their gain at
 * chosen frequencies and by how they are written. The tests start from makeIdentity, let design
 * fill both objects and read the result back through magnitudeDb. Without tilt only the first
 * filter is designed; with tilt the two form a high and a low shelf around one pivot.
 */
#include "engine/ShapeEq.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 96000.0;    // the EQ runs inside the 2x oversampled loop of a 48 kHz engine

    double magnitudeDb (const ShapeEq::Coefficients& c, double frequency)
    {
        return juce::Decibels::gainToDecibels (c.getMagnitudeForFrequency (frequency, rate), -300.0);
    }

    struct MagnitudeCase
    {
        float shape;
        bool tilt;
        bool filterB;
        double frequency;
        double expectedDb;
        double toleranceDb;
        const char* label;
    };

    // Peak and darkening shelf follow |shape|^1.3, so half the shape gives 18 * 0.406 = 7.31 dB,
    // while tilt is linear: -0.4 of the 10 dB range lifts the lows by 4 dB.
    const MagnitudeCase magnitudeCases[] = {
        { 1.0f, false, false, 5000.0, 18.0, 0.01, "full presence peak" },
        { 0.5f, false, false, 5000.0, 7.31, 0.01, "18 * 0.5^1.3" },
        { 1.0f, false, false, 60.0, 0.0, 0.1, "peak leaves the lows alone" },
        { -1.0f, false, false, 10000.0, -8.0, 0.01, "shelf at its corner: half the gain" },
        { -1.0f, false, false, 45000.0, -16.0, 0.2, "full darkening shelf" },
        { -0.5f, false, false, 45000.0, -6.50, 0.2, "-16 * 0.5^1.3" },
        { -1.0f, false, false, 100.0, 0.0, 0.05, "shelf leaves the lows alone" },
        { 1.0f, true, false, 45000.0, 10.0, 0.2, "tilt: high shelf up" },
        { 1.0f, true, false, 800.0, 5.0, 0.01, "tilt: high shelf at its pivot" },
        { 1.0f, true, true, 20.0, -10.0, 0.2, "tilt: low shelf down" },
        { 1.0f, true, true, 800.0, -5.0, 0.01, "tilt: low shelf at its pivot" },
        { -0.4f, true, true, 20.0, 4.0, 0.2, "negative tilt lifts the lows" },
        { 3.0f, false, false, 5000.0, 18.0, 0.01, "shape clamped to 1" },
    };
}

TEST (ShapeEq, DesignMagnitudes)
{
    for (const auto& c : magnitudeCases)
    {
        auto a = ShapeEq::makeIdentity();
        auto b = ShapeEq::makeIdentity();
        ShapeEq::design (rate, c.shape, c.tilt, *a, *b);
        EXPECT_NEAR (magnitudeDb (c.filterB ? *b : *a, c.frequency), c.expectedDb, c.toleranceDb) << c.label;
    }
}

TEST (ShapeEq, ShelfQFollowsItsGain)
{
    EXPECT_NEAR (ShapeEq::shelfQ (ShapeEq::shelfGainDb (-1.0f)), 0.555f, 0.001f);
    EXPECT_NEAR (ShapeEq::shelfQ (ShapeEq::shelfGainDb (-0.5f)), 0.585f, 0.001f);
    EXPECT_NEAR (ShapeEq::shelfGainDb (-1.0f), -16.0f, 1.0e-5f);
    EXPECT_NEAR (ShapeEq::peakGainDb (1.0f), 18.0f, 1.0e-5f);
}

TEST (ShapeEq, RedesignWritesInPlaceWithoutAllocating)
{
    auto a = ShapeEq::makeIdentity();
    auto b = ShapeEq::makeIdentity();
    const auto* objectA = a.get();
    EXPECT_DOUBLE_EQ (magnitudeDb (*a, 3000.0), 0.0) << "the identity passes everything";
    EXPECT_EQ (a->getFilterOrder(), 2u);

    // Opened after the identities exist, so that only what design itself allocates is counted.
    AllocationCounter::Scope scope;

    for (int i = 0; i < 200; ++i)
    {
        // Runs from -1.00 to 0.99 in steps of 0.01 with tilt on the odd steps, so peak, darkening
        // shelf and tilt are all written.
        const auto shape = -1.0f + (float) i / 100.0f;
        ShapeEq::design (rate, shape, (i & 1) != 0, *a, *b);
    }

    EXPECT_EQ (scope.allocations(), 0);
    EXPECT_EQ (a.get(), objectA);
    EXPECT_EQ (a->getFilterOrder(), 2u);
}

TEST (ShapeEq, WithoutTiltTheSecondFilterKeepsItsDesign)
{
    auto a = ShapeEq::makeIdentity();
    auto b = ShapeEq::makeIdentity();
    ShapeEq::design (rate, 0.8f, true, *a, *b);
    // Roughly -8 dB. The untilted design below must leave it there, so whoever applies the filters
    // has to go by the tilt flag and cannot expect a flat second filter.
    const auto tilted = magnitudeDb (*b, 20.0);

    ShapeEq::design (rate, -0.3f, false, *a, *b);
    EXPECT_DOUBLE_EQ (magnitudeDb (*b, 20.0), tilted);
}
