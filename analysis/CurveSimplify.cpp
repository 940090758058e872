/*
 * Thins a polyline to a point budget by running Douglas-Peucker from scratch at a growing
 * tolerance until few enough points are left. simplify owns the marks and sets the two end ones;
 * douglasPeucker only adds marks between them, so they must be cleared before each try.
 */
#include "analysis/CurveSimplify.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace SampleAnalysis
{
void douglasPeucker (const std::vector<Pt>& points, int a, int b, float tolerance, std::vector<std::uint8_t>& keep)
{
    jassert (a >= 0 && b < (int) points.size() && keep.size() == points.size());

    // Recurse into the left stretch only and carry on with the right one here, so the
    // depth follows the chain of left stretches alone.
    while (b > a + 1)
    {
        const auto& pa = points[(size_t) a];
        const auto& pb = points[(size_t) b];
        const float dx = pb.t - pa.t;
        const float dy = pb.v - pa.v;
        const float length = std::sqrt (dx * dx + dy * dy);

        int farthest = -1;
        float largest = 0.0f;

        for (int i = a + 1; i < b; ++i)
        {
            const auto& p = points[(size_t) i];
            float distance;

            if (length >= 1.0e-9f)
                distance = std::abs (dy * p.t - dx * p.v + pb.t * pa.v - pb.v * pa.t) / length;
            else
                distance = std::sqrt ((p.t - pa.t) * (p.t - pa.t) + (p.v - pa.v) * (p.v - pa.v));

            // The first inner point is taken even at distance 0, so farthest is a valid index by
            // the time a point is marked.
            if (farthest < 0 || distance > largest)
            {
                farthest = i;
                largest = distance;
            }
        }

        if (! (largest > tolerance))
            return;

        keep[(size_t) farthest] = 1;
        douglasPeucker (points, a, farthest, tolerance, keep);
        // The marked point becomes the new left end, so the stretch shrinks on every round and the
        // loop must end.
        a = farthest;
    }
}

std::vector<Pt> simplify (const std::vector<Pt>& points, float epsilon, int maxPoints)
{
    const auto count = points.size();

    if (count < 3)
        return points;

    std::vector<std::uint8_t> keep (count);
    std::vector<Pt> kept;
    kept.reserve (count);
    float tolerance = epsilon;

    for (int attempt = 0; attempt < 12; ++attempt)
    {
        std::fill (keep.begin(), keep.end(), std::uint8_t (0));
        keep.front() = 1;
        keep.back() = 1;
        douglasPeucker (points, 0, (int) count - 1, tolerance, keep);

        kept.clear();

        for (size_t i = 0; i < count; ++i)
            if (keep[i] != 0)
                kept.push_back (points[i]);

        if ((int) kept.size() <= maxPoints)
            return kept;

        // The growth is geometric: from 0.01 the twelfth and last try runs at 0.01 x 1.6^11, about
        // 1.76. A starting tolerance of 0 would stay 0 on every try.
        tolerance *= 1.6f;
    }

    return { points.front(), points.back() };
}
}
