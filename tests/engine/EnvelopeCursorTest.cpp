#include "engine/EnvelopeCursor.h"
#include "engine/FastMath.h"
#include "support/CurveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using CurveFixtures::makeCurve;

TEST (EnvelopeCursor, WalksToExactlyTheValuesOfValueAt)
{
    // Shaped pitch and amplitude segments, a zero-length segment, points beyond 1, a single point
    // and no point at all, each walked forward with times that repeat and jump several segments.
    struct Case
    {
        const char* name;
        Envelope curve;
    };

    const std::vector<Case> cases {
        { "shaped pitch", makeCurve (0, { { 0.0f, 1200.0f, -0.55f }, { 0.06f, 140.0f, -0.35f }, { 0.22f, 50.0f, 0.7f }, { 1.0f, 45.0f, 0.0f } }) },
        { "rising pitch below 1 Hz", makeCurve (0, { { 0.1f, 0.2f, 0.8f }, { 0.4f, 300.0f, -1.0f }, { 1.3f, 60.0f, 0.0f } }) },
        { "amplitude with a step", makeCurve (1, { { 0.0f, 0.85f, 0.3f }, { 0.5f, 0.2f, 0.0f }, { 0.5f, 0.9f, -0.6f }, { 1.0f, 0.0f, 0.0f } }) },
        { "steep tensions", makeCurve (1, { { 0.0f, 0.1f, -20.0f }, { 0.3f, 0.9f, 20.0f }, { 0.6f, 0.2f, -3.0e38f }, { 1.0f, 0.7f, 0.0f } }) },
        { "one point", makeCurve (1, { { 0.3f, 0.4f, 0.5f } }) },
        { "empty pitch", makeCurve (0, {}) },
        { "empty amplitude", makeCurve (1, {}) },
    };

    for (const auto& c : cases)
    {
        EnvelopeCursor cursor (c.curve);
        EnvelopeCursor locating (c.curve);
        const auto n = c.curve.points.size();
        std::vector<EnvelopeCursor::Segment> segments (n);

        for (std::size_t k = 1; k < n; ++k)
            segments[k] = EnvelopeCursor::Segment (c.curve.points[k - 1], c.curve.points[k], c.curve.kind == 0);

        for (float t : { -0.5f, 0.0f, 0.0f, 0.01f, 0.06f, 0.2f, 0.2f, 0.35f, 0.5f, 0.5f, 0.77f, 1.0f, 1.2f, 2.0f })
        {
            const float expected = c.curve.valueAt (t);
            EXPECT_EQ (cursor.valueAt (t), expected) << c.name << " at t " << t;

            // locate and a segment made once give the same value without the cursor's own segment.
            const auto place = locating.locate (t);

            if (place.segment > 0 && place.segment < n)
                EXPECT_EQ (segments[place.segment].valueAt (place.u), expected) << c.name << " located at t " << t;
        }
    }
}

TEST (EnvelopeCursor, ExpMinusOneFollowsTheDoublePrecisionFunction)
{
    // Both sides of the switch at |x| = 0.5, tiny and large arguments, and the ends of the range
    // the shape uses (the steep form takes over above 80).
    for (double x : { -1.0e4, -80.0, -20.0, -3.0, -0.50001, -0.5, -0.49999, -0.1, -1.0e-3, -1.0e-7, 0.0,
                      1.0e-7, 1.0e-3, 0.1, 0.49999, 0.5, 0.50001, 1.0, 3.0, 6.0, 20.0, 80.0 })
    {
        const float xf = (float) x;
        const double expected = std::expm1 ((double) xf);
        EXPECT_NEAR (FastMath::expMinusOne (xf), expected, 3.0e-7 * std::abs (expected)) << "x " << x;
    }

    for (int k = -4000; k <= 4000; ++k)
    {
        const float x = (float) k * 0.001f;
        const double expected = std::expm1 ((double) x);
        ASSERT_NEAR (FastMath::expMinusOne (x), expected, 3.0e-7 * std::abs (expected)) << "x " << x;
    }
}
