#pragma once

#include "engine/Envelope.h"
#include "engine/FastMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** Evaluates a curve at times that never decrease, walking its segments instead of searching
    them, with each segment's logarithms, shape constants and (for equal end values) its one value
    worked out once when the cursor enters it. Gives exactly Envelope::valueAt's result for every
    t that is a number: valueAt evaluates its segment with the same Segment. The curve must not
    change while a cursor walks it; make a new cursor after a change.
*/
class EnvelopeCursor
{
public:
    explicit EnvelopeCursor (const Envelope& e) noexcept
        : points (e.points), isPitch (e.kind == 0)
    {
        flat = ! isPitch;

        for (std::size_t k = 1; flat && k < points.size(); ++k)
            flat = points[k].v == points.front().v;
    }

    /** True for a curve other than the pitch curve whose points all hold one value (or that has
        none): it gives that value, valueAt (0), at every time. */
    [[nodiscard]] bool isConstant() const noexcept { return flat; }

    /** Where time t falls on the curve: before the first point (segment 0, the first point's
        value), after the last point (segment = number of points, the last value), or on the
        segment that ends at point segment, at the fraction u of its duration. */
    struct Place
    {
        std::size_t segment = 0;
        float u = 0.0f;
    };

    /** Where t falls; t must not be below the previous call's t. */
    forcedinline Place locate (float t) noexcept
    {
        const auto n = points.size();

        if (n == 0 || t <= points.front().t || n == 1)
            return { 0, 0.0f };

        if (t >= points.back().t)
            return { n, 0.0f };

        if (index == 0)
        {
            // The first segment entered is searched for, the later ones walked to.
            const auto it = std::lower_bound (points.begin() + 1, points.end() - 1, t,
                                              [] (const EnvelopePoint& p, float time) { return p.t < time; });
            index = (std::size_t) (it - points.begin());
            enterSegment();
        }
        else if (points[index].t < t)
        {
            while (index < n - 1 && points[index].t < t)
                ++index;

            enterSegment();
        }

        float u = (t - startTime) / duration;
        u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;
        return { index, u };
    }

    /** The curve's value at normalised time t; t must not be below the previous call's t. */
    forcedinline float valueAt (float t) noexcept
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
        times. Every constant is worked out here, once per segment.

        The shape is s(u) = expm1 (k u) / expm1 (k) for the exponent k = +-6 times the tension.
        For a steep rise (k above steepExponent, where expm1 (k) nears the float range) the
        same fraction is taken as (exp (k (u - 1)) - exp (-k)) / (1 - exp (-k)), which cannot
        overflow, so any finite tension gives values between the end points. */
    struct Segment
    {
        /** The exponent above which the overflow-free form of the shape is used. */
        static constexpr float steepExponent = 80.0f;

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

            // Beyond 1e30 the shape is a step at either end already; the bound keeps k * 0
            // a number when 6 * c overflows.
            exponent = std::clamp (6.0f * p0.c, -1.0e30f, 1.0e30f);

            if (a < b)
                exponent = -exponent;

            isShaped = std::abs (exponent) >= 1.0e-4f;
            isSteep = isShaped && exponent > steepExponent;

            if (isSteep)
            {
                steepFloor = std::exp (-exponent);
                shapeDivisor = 1.0f - steepFloor;
            }
            else
            {
                shapeDivisor = isShaped ? FastMath::expMinusOne (exponent) : 1.0f;
            }

            // Equal end values: a + 0 * s for every finite s.
            isFlat = a == b;
            const float y = a + 0.0f;
            flatValue = isPitch ? std::exp (y) : y;
        }

        /** Whether the segment holds one value throughout (equal end values). */
        [[nodiscard]] bool isConstant() const noexcept { return isFlat; }

        /** The value at the fraction u (0..1) of the segment. */
        forcedinline float valueAt (float u) const noexcept
        {
            if (isFlat)
                return flatValue;

            float s = u;

            if (isShaped)
                s = isSteep ? (std::exp (exponent * (u - 1.0f)) - steepFloor) / shapeDivisor
                            : FastMath::expMinusOne (exponent * u) / shapeDivisor;

            const float y = a + (b - a) * s;
            return isPitch ? std::exp (y) : y;
        }

    private:
        bool isSteep = false, isFlat = false;
        float steepFloor = 0.0f, flatValue = 0.0f;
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
    bool flat = false;
    std::size_t index = 0; // the segment's end point; 0 until the cursor enters a segment
    float startTime = 0.0f, duration = 1.0f;
    Segment segment;
};
