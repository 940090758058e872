/*
 * Checks SampleAnalysis::simplify, which thins a curve to the points that stand out by more than a
 * tolerance, raising that tolerance until a point budget holds. A table of small curves pins
 * single rules with exact results, a second test brackets the last tolerance tried from both
 * sides, and a third checks general properties on a long random walk. All comparisons go through
 * one bytewise point comparison, so a kept point must be an unchanged copy of an input point.
 */
#include "analysis/CurveSimplify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using SampleAnalysis::Pt;

namespace
{
    // Compares bytes, not values: 0.0f and -0.0f count as different, and no rounding is forgiven.
    bool identical (const Pt& a, const Pt& b)
    {
        return std::memcmp (&a, &b, sizeof (Pt)) == 0;
    }

    ::testing::AssertionResult samePoints (const std::vector<Pt>& actual, const std::vector<Pt>& expected)
    {
        // Equal sizes are settled first, so the loop below can index both vectors with one i.
        if (actual.size() != expected.size())
            return ::testing::AssertionFailure() << actual.size() << " points, expected " << expected.size();

        for (size_t i = 0; i < actual.size(); ++i)
            if (! identical (actual[i], expected[i]))
                return ::testing::AssertionFailure() << "point " << i << " is (" << actual[i].t << ", " << actual[i].v
                                                     << "), expected (" << expected[i].t << ", " << expected[i].v << ")";

        return ::testing::AssertionSuccess();
    }
}

TEST (CurveSimplify, Cases)
{
    const Pt a { 0.0f, 0.0f };

    struct Case
    {
        const char* name;
        std::vector<Pt> input;
        float epsilon;
        // End points outrank this budget: the row of two points has 1 here and still expects both
        // back.
        int maxPoints;
        std::vector<Pt> expected;
    };

    // Tolerances sit close on either side of the distance under test: (0.3, 0.4) lies 0.5 from the
    // origin, so it stays at 0.49 and goes at 0.51. In the infinite line row, (5, 5.001) is about
    // 5.66 from the end point (1, 1) but only 0.0007 from the line through both ends, so measuring
    // to the segment would keep it and fail the row.
    const std::vector<Case> cases = {
        { "no points", {}, 0.1f, 0, {} },
        { "one point", { { 0.3f, 2.0f } }, 0.1f, 0, { { 0.3f, 2.0f } } },
        { "two points", { { 0.0f, 1.0f }, { 1.0f, 9.0f } }, 100.0f, 1, { { 0.0f, 1.0f }, { 1.0f, 9.0f } } },
        { "points on the line go even at tolerance 0",
          { a, { 1.0f, 1.0f }, { 2.0f, 2.0f }, { 3.0f, 3.0f } }, 0.0f, 10, { a, { 3.0f, 3.0f } } },
        { "a distance equal to the tolerance is dropped",
          { a, { 1.0f, 0.5f }, { 2.0f, 0.0f } }, 0.5f, 10, { a, { 2.0f, 0.0f } } },
        { "a distance just above the tolerance stays",
          { a, { 1.0f, 0.5f }, { 2.0f, 0.0f } }, 0.49f, 10, { a, { 1.0f, 0.5f }, { 2.0f, 0.0f } } },
        { "a budget of one leaves the end points",
          { a, { 1.0f, 5.0f }, { 2.0f, -5.0f }, { 3.0f, 0.0f } }, 0.001f, 1, { a, { 3.0f, 0.0f } } },
        { "coinciding end points measure from the first point",
          { a, { 0.3f, 0.4f }, { 0.0f, 0.0f } }, 0.49f, 10, { a, { 0.3f, 0.4f }, { 0.0f, 0.0f } } },
        { "coinciding end points, point within the tolerance",
          { a, { 0.3f, 0.4f }, { 0.0f, 0.0f } }, 0.51f, 10, { a, { 0.0f, 0.0f } } },
        { "the distance is to the infinite line",
          { a, { 5.0f, 5.001f }, { 1.0f, 1.0f } }, 0.01f, 10, { a, { 1.0f, 1.0f } } },
        { "on equal distances the lowest index wins",
          { a, { 1.0f, 1.0f }, { 2.0f, 1.0f }, { 3.0f, 0.0f } }, 0.5f, 10, { a, { 1.0f, 1.0f }, { 3.0f, 0.0f } } },
        // At tolerance 1 all five stay; at 1.6 the point 1.2 off goes and the one 1.715 off stays.
        { "the tolerance grows by 1.6 until the budget holds",
          { a, { 1.0f, 1.2f }, { 2.0f, 0.0f }, { 3.0f, 5.0f }, { 4.0f, 0.0f } }, 1.0f, 4,
          { a, { 2.0f, 0.0f }, { 3.0f, 5.0f }, { 4.0f, 0.0f } } },
        // 100 grows to 100 * 1.6^11 = 17592 at the twelfth try, which still keeps the middle point.
        { "twelve tries at most, then the end points",
          { a, { 1.0f, 20000.0f }, { 2.0f, 0.0f } }, 1.0f, 2, { a, { 2.0f, 0.0f } } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (samePoints (SampleAnalysis::simplify (c.input, c.epsilon, c.maxPoints), c.expected)) << c.name;
}

TEST (CurveSimplify, TwelfthToleranceIsTheLast)
{
    // A loop (end points at the origin) with a far point P1 = (0, 1e6) and, before it, a point P2
    // at distance d from the vertical line through the origin and P1. Tries 1 to 11 keep all
    // four points; whether P2 goes at the twelfth tolerance epsilon * 1.6^11 decides between
    // {origin, P1, origin} and the fallback {origin, origin}.
    const float epsilon = 1.0f;
    // Eleven growths bring 1 to about 175.92; the eleventh try still stands at about 109.95.
    float twelfth = epsilon;
    for (int i = 0; i < 11; ++i)
        twelfth *= 1.6f;

    const Pt origin { 0.0f, 0.0f }, far { 0.0f, 1.0e6f };

    // P2 is about 174.2 off, 1% inside the twelfth tolerance, so its removal brings four points
    // down to the budget of 3. The margin leaves room for float rounding in the growth.
    const std::vector<Pt> goesAtTwelfth { origin, { twelfth * 0.99f, 1.0f }, far, origin };
    EXPECT_TRUE (samePoints (SampleAnalysis::simplify (goesAtTwelfth, epsilon, 3), { origin, far, origin }));

    // At about 177.7 off, P2 outlasts the twelfth try; four points still exceed 3, so even the far
    // point is given up.
    const std::vector<Pt> staysAtTwelfth { origin, { twelfth * 1.01f, 1.0f }, far, origin };
    EXPECT_TRUE (samePoints (SampleAnalysis::simplify (staysAtTwelfth, epsilon, 3), { origin, origin }));
}

TEST (CurveSimplify, ResultIsASubsequenceWithinTheBudget)
{
    // The seed fixes the generator, but the standard leaves the normal distribution's algorithm to
    // the library, so the checks below assert properties that hold for any walk instead of exact
    // points.
    std::mt19937 random (1234);
    std::normal_distribution<float> step (0.0f, 0.05f);

    std::vector<Pt> walk;
    float v = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        v += step (random);
        walk.push_back ({ (float) i / 1999.0f, v });
    }

    for (int budget : { 2, 3, 10, 48, 96 })
    {
        const auto reduced = SampleAnalysis::simplify (walk, 0.005f, budget);
        // Must be an ASSERT: front() and back() below are undefined on an empty vector.
        ASSERT_GE (reduced.size(), 2u);
        EXPECT_LE ((int) reduced.size(), budget);
        EXPECT_TRUE (identical (reduced.front(), walk.front()));
        EXPECT_TRUE (identical (reduced.back(), walk.back()));

        // j only moves forward and steps past each match, so a point out of order or returned
        // twice runs the search to the end of walk and fails.
        size_t j = 0;
        for (const auto& p : reduced)
        {
            while (j < walk.size() && ! identical (walk[j], p))
                ++j;
            ASSERT_LT (j, walk.size()) << "a point that is not in the input, or out of order, budget " << budget;
            ++j;
        }
    }
}
