#pragma once

#include "engine/Envelope.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** Evaluates a curve at times that never decrease, walking its segments instead of searching
    them, with each segment's logarithms and shape divisor worked out once when the cursor enters
    it. Gives exactly Envelope::valueAt's result for every t that is a number (the same operations
    on the same types). The curve must not change while a cursor walks it; make a new cursor
    after a change.
*/
class EnvelopeCursor
{
public:
    explicit EnvelopeCursor (const Envelope& e) noexcept
        : points (e.points), isPitch (e.kind == 0) {}

    /** Where time t falls on the curve: before the first point (segment 0, the first point's
        value), after the last point (segment = number of points, the last value), or on the
        segment that ends at point segment, at the fraction u of its duration. */
    struct Place
    {
        std::size_t segment = 0;
        float u = 0.0f;
    };

    /** Where t falls; t must not be below the previous call's t. */
    Place locate (float t) noexcept
    {
        const auto n = points.size();

        if (n == 0 || t <= points.front().t || n == 1)
            return { 0, 0.0f };

        if (t >= points.back().t)
            return { n, 0.0f };

        if (index == 0 || points[index].t < t)
        {
            index = std::max<std::size_t> (index, 1);

            while (index < n - 1 && points[index].t < t)
                ++index;

            enterSegment();
        }

        float u = (t - startTime) / duration;
        u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
        return { index, u };
    }

    /** The curve's value at normalised time t; t must not be below the previous call's t. */
    float valueAt (float t) noexcept
    {
        const auto place = locate (t);

        if (place.segment == 0)
            return points.empty() ? (isPitch ? 50.0f : 0.0f) : points.front().v;

        if (place.segment == points.size())
            return points.back().v;

        return segment.valueAt (place.u);
    }

    /** One segment's interpolation: its end values on the interpolation scale (ln Hz on a pitch
        curve) and its shape. Depends on the two points' values and tension only, not on their
        times. */
    struct Segment
    {
        float a = 0.0f, b = 0.0f, exponent = 0.0f, shapeDivisor = 1.0f;
        bool isShaped = false, isPitch = false;

        Segment() = default;

        Segment (const EnvelopePoint& p0, const EnvelopePoint& p1, bool pitch) noexcept
            : a (p0.v), b (p1.v), isPitch (pitch)
        {
            if (isPitch)
            {
                a = std::log (std::max (a, 1.0f));
                b = std::log (std::max (b, 1.0f));
            }

            exponent = 6.0f * p0.c;

            if (a < b)
                exponent = -exponent;

            isShaped = std::abs (exponent) >= 1.0e-4f;
            shapeDivisor = isShaped ? std::expm1 (exponent) : 1.0f;
        }

        /** The value at the fraction u (0..1) of the segment. */
        float valueAt (float u) const noexcept
        {
            float s = u;

            if (isShaped)
                s = std::expm1 (exponent * u) / shapeDivisor;

            const float y = a + (b - a) * s;
            return isPitch ? std::exp (y) : y;
        }
    };

private:
    void enterSegment() noexcept
    {
        const auto& p0 = points[index - 1];
        const auto& p1 = points[index];

        startTime = p0.t;
        duration = std::max (p1.t - p0.t, 1.0e-6f);
        segment = Segment (p0, p1, isPitch);
    }

    const std::vector<EnvelopePoint>& points;
    const bool isPitch;
    std::size_t index = 0; // the segment's end point; 0 until the cursor enters a segment
    float startTime = 0.0f, duration = 1.0f;
    Segment segment;
};
