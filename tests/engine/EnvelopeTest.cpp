/*
 * Compares Envelope::valueAt with hand-worked values and with a slow double-precision reference
 * that follows the definition step by step. The curve and pt helpers build envelopes in place, and
 * referenceValueAt supplies the expected value wherever no closed number is at hand. The tests go
 * from single cases through jumps and random point sets to extreme tensions, where the reference
 * itself overflows and only bounds and direction can be checked. Evaluation relies on points
 * ordered by time, which sortPoints provides, so the random envelopes are sorted before use.
 */
#include "engine/Envelope.h"
#include "engine/EnvelopeSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
    // Stores the points as listed, without sorting, so a caller that evaluates the result must
    // list them by rising time.
    Envelope curve (int kind, std::initializer_list<EnvelopePoint> pts)
    {
        Envelope e;
        e.kind = kind;
        e.points = pts;
        return e;
    }

    EnvelopePoint pt (float t, float v, float c = 0.0f)
    {
        EnvelopePoint p;
        p.t = t;
        p.v = v;
        p.c = c;
        return p;
    }

    /** The evaluation written out literally, with a linear segment search, in double precision. */
    double referenceValueAt (const Envelope& e, double t)
    {
        // Needs sorted points and a t that is a number. With NaN every comparison below is false
        // and the search would run past the last point, so the NaN case is checked against a fixed
        // value instead.
        const auto& p = e.points;

        if (p.empty())
            return e.kind == 0 ? 50.0 : 0.0;

        if (t <= p.front().t)
            return p.front().v;

        if (t >= p.back().t)
            return p.back().v;

        // Finds the first point at or after t. The two early returns leave t strictly between the
        // first and last times, so i stays in range. When two points share a time, t equal to it
        // ends the earlier segment and gives the value before the jump.
        size_t i = 1;
        while (i < p.size() && ! (t <= p[i].t))
            ++i;

        // Points may lie closer together than float steps can resolve well, so the length has a
        // floor of 1e-6 and u is clamped to 0..1.
        const double dt = std::max ((double) p[i].t - p[i - 1].t, 1.0e-6);
        const double u = std::clamp ((t - p[i - 1].t) / dt, 0.0, 1.0);
        double a = p[i - 1].v, b = p[i].v;

        // Pitch is interpolated in log frequency, so halfway from 100 to 400 Hz is 200 Hz. The
        // floor of 1 keeps the logarithm finite for a stored 0, which then acts as 1 Hz inside a
        // segment, while the early returns hand it back as stored.
        if (e.kind == 0)
        {
            a = std::log (std::max (a, 1.0));
            b = std::log (std::max (b, 1.0));
        }

        // The sign flips for rising segments so that positive tension lifts the curve above its
        // straight line in both directions. With tension 0.5 at the midpoint, 0 to 1 gives 0.818
        // and 1 to 0 gives 1 - 0.182, the same 0.818.
        double shape = 6.0 * p[i - 1].c;
        if (a < b)
            shape = -shape;

        // The quotient becomes 0 / 0 as the shape goes to 0, so shapes below 1e-4 use the straight
        // line.
        const double s = std::abs (shape) < 1.0e-4 ? u : (std::exp (shape * u) - 1.0) / (std::exp (shape) - 1.0);
        const double y = a + (b - a) * s;
        return e.kind == 0 ? std::exp (y) : y;
    }
}

TEST (Envelope, ValueAtCases)
{
    const EnvelopeSet defaults;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* label;
        Envelope env;
        float t;
        float expected;
        float tolerance;
    };

    const Case cases[] = {
        { "empty pitch curve", curve (0, {}), 0.3f, 50.0f, 0.0f },
        { "empty amplitude curve", curve (1, {}), 0.3f, 0.0f, 0.0f },
        { "single point before", curve (1, { pt (0.5f, 0.7f) }), 0.0f, 0.7f, 0.0f },
        { "single point after", curve (1, { pt (0.5f, 0.7f) }), 0.9f, 0.7f, 0.0f },
        { "flat curve", curve (1, { pt (0.0f, 0.4f, 0.8f), pt (1.0f, 0.4f) }), 0.37f, 0.4f, 1.0e-6f },
        { "zero tension is straight", curve (1, { pt (0.0f, 0.0f), pt (1.0f, 1.0f) }), 0.25f, 0.25f, 1.0e-6f },
        { "tiny tension is straight", curve (1, { pt (0.0f, 0.0f, 1.0e-5f), pt (1.0f, 1.0f) }), 0.25f, 0.25f, 1.0e-6f },
        { "straight in log frequency", curve (0, { pt (0.0f, 100.0f), pt (1.0f, 400.0f) }), 0.5f, 200.0f, 1.0e-3f },
        { "default pitch bowed below its line", defaults.pitch, 0.03f, 197.9f, 0.05f },
        { "default pitch start", defaults.pitch, 0.0f, 1200.0f, 0.0f },
        { "default pitch end holds", defaults.pitch, 0.8f, 50.0f, 0.0f },
        { "default amp start", defaults.amp, 0.0f, 0.85f, 0.0f },
        { "default amp end", defaults.amp, 1.0f, 0.0f, 0.0f },
        { "default click amp after its fall", defaults.clickAmp, 0.5f, 0.0f, 0.0f },
        { "zero pitch as last point is returned as stored", curve (0, { pt (0.0f, 100.0f), pt (0.5f, 0.0f) }), 0.7f, 0.0f, 0.0f },
        { "zero pitch inside acts as 1 Hz", curve (0, { pt (0.0f, 100.0f), pt (0.5f, 0.0f), pt (1.0f, 100.0f) }), 0.5f, 1.0f, 1.0e-4f },
        { "rising positive tension rises early", curve (1, { pt (0.0f, 0.0f, 0.5f), pt (1.0f, 1.0f) }), 0.5f,
          (float) ((std::exp (-1.5) - 1.0) / (std::exp (-3.0) - 1.0)), 1.0e-5f },
        { "falling positive tension stays high", curve (1, { pt (0.0f, 1.0f, 0.5f), pt (1.0f, 0.0f) }), 0.5f,
          (float) (1.0 - (std::exp (1.5) - 1.0) / (std::exp (3.0) - 1.0)), 1.0e-5f },
        { "not a number gives the first point", curve (1, { pt (0.0f, 0.3f), pt (1.0f, 0.9f) }), nan, 0.3f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const float v = c.env.valueAt (c.t);
        // A tolerance of 0 marks values that are returned as stored, without arithmetic, and must
        // match exactly.
        if (c.tolerance == 0.0f)
            EXPECT_EQ (v, c.expected) << c.label;
        else
            EXPECT_NEAR (v, c.expected, c.tolerance) << c.label;
    }

    // The straight line in log frequency that the default segment bows below.
    EXPECT_NEAR (std::exp (0.5 * (std::log (1200.0) + std::log (140.0))), 409.9, 0.05);
}

TEST (Envelope, EqualTimesJump)
{
    // At 0.4999 the first segment has reached 0.2 * 0.9998, just under 0.2. At 0.5001 the flat
    // last segment gives 0.8. The two points at 0.5 must not produce a ramp or a division by zero.
    const auto e = curve (1, { pt (0.0f, 0.0f), pt (0.5f, 0.2f), pt (0.5f, 0.8f), pt (1.0f, 0.8f) });
    EXPECT_NEAR (e.valueAt (0.4999f), 0.2f, 1.0e-3f);
    EXPECT_NEAR (e.valueAt (0.5001f), 0.8f, 1.0e-3f);
}

TEST (Envelope, BinarySearchMatchesLinearDefinition)
{
    // The fixed seed repeats the same envelopes on each run, so a failure can be reproduced.
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> tension (-1.5f, 1.5f);

    std::vector<Envelope> envs;
    const EnvelopeSet defaults;
    envs.push_back (defaults.pitch);
    envs.push_back (defaults.amp);
    envs.push_back (defaults.clickAmp);

    for (int n : { 2, 3, 7, 40, 300 })
    {
        for (int kind : { 0, 1 })
        {
            Envelope e;
            e.kind = kind;
            for (int k = 0; k < n; ++k)
                e.points.push_back (pt (unit (rng) * 1.2f, kind == 0 ? 20.0f + 4000.0f * unit (rng) : unit (rng), tension (rng)));
            // Some repeated times.
            e.points[(size_t) n / 2].t = e.points.front().t;
            // The times were drawn at random and one was overwritten, so the order has to be
            // restored before either evaluation may search the points. With n = 2 both points
            // share one time and the envelope is a pure step.
            e.sortPoints();
            envs.push_back (e);
        }
    }

    for (const auto& e : envs)
    {
        // Times were drawn from 0 to 1.2, so -0.02 to 1.3 also covers the stretches before the
        // first and after the last point.
        for (int k = -20; k <= 1300; ++k)
        {
            const float t = (float) k / 1000.0f;
            const double expected = referenceValueAt (e, t);
            ASSERT_NEAR (e.valueAt (t), expected, 2.0e-5 * std::max (1.0, std::abs (expected)))
                << "kind " << e.kind << ", " << e.points.size() << " points, t " << t;
        }

        // Exactly at each point's time.
        for (const auto& p : e.points)
        {
            // A search that treats t equal to a point's time differently from the reference would
            // pick the wrong side of a jump, which the millisecond grid above can miss.
            const double expected = referenceValueAt (e, p.t);
            ASSERT_NEAR (e.valueAt (p.t), expected, 2.0e-5 * std::max (1.0, std::abs (expected)));
        }
    }
}

TEST (Envelope, LargeTensionsStayBetweenTheEndPoints)
{
    // Rising and falling amplitude and pitch segments with tensions far beyond the editor's -1..1:
    // where the double-precision formula still holds, the values follow it; for any finite
    // tension they are finite, lie between the end values and move one way only.
    struct Case
    {
        float tension;
        bool compareWithDouble;
    };

    const float huge = std::numeric_limits<float>::max();

    // Tension 14 gives a shape of 84, close to where exp overflows in float (about 88). Tension
    // 100 gives 600, which only double can still hold. From 1e6 on exp overflows in double too, so
    // the reference is no longer usable.
    const Case cases[] = {
        { 14.0f, true }, { 20.0f, true }, { -20.0f, true }, { 50.0f, true }, { 100.0f, true }, { -100.0f, true },
        { 1.0e6f, false }, { -1.0e6f, false }, { 1.0e37f, false }, { huge, false }, { -huge, false },
    };

    for (const auto& c : cases)
    {
        const Envelope segments[] = {
            curve (1, { pt (0.0f, 1.0f, c.tension), pt (1.0f, 0.0f) }),
            curve (1, { pt (0.0f, 0.1f, c.tension), pt (1.0f, 0.9f) }),
            curve (0, { pt (0.0f, 2000.0f, c.tension), pt (1.0f, 40.0f) }),
            curve (0, { pt (0.0f, 40.0f, c.tension), pt (1.0f, 2000.0f) }),
        };

        for (const auto& e : segments)
        {
            const float a = e.points[0].v, b = e.points[1].v;
            float previous = a;

            for (int k = 0; k <= 1000; ++k)
            {
                const float t = (float) k / 1000.0f;
                const float v = e.valueAt (t);
                const auto where = ::testing::Message() << "tension " << c.tension << ", kind " << e.kind
                                                        << ", from " << a << " to " << b << ", t " << t;

                ASSERT_TRUE (std::isfinite (v)) << where;
                // The end values are zero or positive, so scaling them by a tiny factor widens the
                // range for rounding. Where the lower end is 0, the bound stays exactly 0.
                ASSERT_GE (v, std::min (a, b) * (1.0f - 1.0e-6f)) << where;
                ASSERT_LE (v, std::max (a, b) * (1.0f + 1.0e-6f)) << where;
                const float slack = 1.0e-6f * std::abs (previous);
                ASSERT_TRUE (b > a ? v >= previous - slack : v <= previous + slack) << where;
                previous = v;

                if (c.compareWithDouble)
                {
                    const double expected = referenceValueAt (e, t);
                    ASSERT_NEAR (v, expected, 2.0e-5 * std::max (1.0, std::abs (expected))) << where;
                }
            }

            // The last point's time returns the stored value, so the end is exact whatever the
            // tension.
            EXPECT_EQ (e.valueAt (1.0f), b);
        }
    }
}

TEST (Envelope, SortPointsOrdersByTime)
{
    auto e = curve (1, { pt (0.9f, 1.0f), pt (0.1f, 2.0f), pt (0.5f, 3.0f), pt (0.0f, 4.0f) });
    e.sortPoints();
    ASSERT_EQ (e.points.size(), 4u);
    for (size_t i = 1; i < e.points.size(); ++i)
        EXPECT_LE (e.points[i - 1].t, e.points[i].t);
    // The value 4 was listed last with time 0, so finding it in front shows that values move
    // together with their times.
    EXPECT_EQ (e.points.front().v, 4.0f);
}
