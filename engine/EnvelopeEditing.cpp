// Edits that change curves while keeping the sound they describe: rescaling for a new kick
// length, inserting a point on a curve, bending a segment through a value at its middle, and
// cutting a span of time out of a curve.

#include "engine/Envelope.h"
#include "engine/EnvelopeSet.h"

#include <algorithm>
#include <cmath>

#include <juce_core/juce_core.h>

namespace
{
    double interpolationValue (const Envelope& envelope, float v) noexcept;

    /** The segment shape's value at the middle of a segment for shape exponent c. */
    double midShape (double c) noexcept
    {
        if (std::abs (c) < 1.0e-4)
            return 0.5;

        return std::expm1 (0.5 * c) / std::expm1 (c);
    }

    /** The value, on the interpolation scale, of the segment from point i to point i + 1 at time
        t; the segment shape of Envelope::valueAt worked out in double precision. */
    double segmentValue (const Envelope& envelope, std::size_t i, float t) noexcept
    {
        const auto& p0 = envelope.points[i];
        const auto& p1 = envelope.points[i + 1];
        const double a = interpolationValue (envelope, p0.v);
        const double b = interpolationValue (envelope, p1.v);
        const double u = std::clamp (((double) t - p0.t) / std::max ((double) p1.t - p0.t, 1.0e-6), 0.0, 1.0);
        double c = 6.0 * (double) p0.c;

        if (a < b)
            c = -c;

        const double s = std::abs (c) < 1.0e-4 ? u : std::expm1 (c * u) / std::expm1 (c);
        return a + (b - a) * s;
    }

    /** A point's value on the scale its segment is interpolated on. */
    double interpolationValue (const Envelope& envelope, float v) noexcept
    {
        return envelope.kind == 0 ? std::log (std::max ((double) v, 1.0)) : (double) v;
    }

    void rescaleCurve (Envelope& envelope, bool isPitch, bool keepsLastValue, float growth, float oldTimeAtNewEnd)
    {
        auto& points = envelope.points;
        const auto n = points.size();

        if (n < 2)
            return;

        const float endValue = keepsLastValue ? points.back().v : envelope.valueAt (oldTimeAtNewEnd);

        points.front().t = 0.0f;

        if (isPitch)
        {
            // Pitch points keep their absolute times, even beyond the new end.
            for (std::size_t i = 1; i < n; ++i)
                points[i].t = std::max (points[i].t * growth, 1.0e-6f);
        }
        else
        {
            // Points beyond the new end squeeze in front of it, 1e-6 apart, in their order.
            for (std::size_t i = 1; i + 1 < n; ++i)
            {
                const float upper = 1.0f - (float) (n - 1 - i) * 1.0e-6f;
                points[i].t = std::min (std::max (points[i].t * growth, 1.0e-6f), upper);
            }

            points.back().t = 1.0f;
            points.back().v = endValue;
        }

        envelope.sortPoints();
    }
}

void EnvelopeSet::rescaleForLength (float oldLength, float newLength)
{
    const float growth = oldLength / std::max (newLength, 1.0f);
    const float oldTimeAtNewEnd = std::min (1.0f / growth, 1.0f);

    rescaleCurve (pitch, true, false, growth, oldTimeAtNewEnd);
    rescaleCurve (amp, false, true, growth, oldTimeAtNewEnd);
    rescaleCurve (clickAmp, false, true, growth, oldTimeAtNewEnd);
    rescaleCurve (dist, false, false, growth, oldTimeAtNewEnd);
    rescaleCurve (harm, false, false, growth, oldTimeAtNewEnd);

    for (auto& curve : curves)
        rescaleCurve (curve, false, false, growth, oldTimeAtNewEnd);
}

bool EnvelopeSet::cutSpan (float from, float to)
{
    if (! (from >= 0.0f && from <= 1.0f && to >= 0.0f && to <= 1.0f && to > from + 1.0e-5f))
        return false;

    for (auto* curve : { &pitch, &amp, &clickAmp, &dist, &harm })
        curve->cutSpan (from, to);

    for (auto& curve : curves)
        curve.cutSpan (from, to);

    return true;
}

void Envelope::cutSpan (float from, float to)
{
    if (points.size() < 2)
        return;

    const float length = to - from;

    points.erase (std::remove_if (points.begin(), points.end(),
                                  [from, to] (const EnvelopePoint& p)
                                  { return p.t > from + 1.0e-6f && p.t < to - 1.0e-6f; }),
                  points.end());

    for (auto& p : points)
        if (p.t >= to - 1.0e-6f)
            p.t = std::max (p.t - length, from + 1.0e-4f);

    sortPoints();
}

float Envelope::tensionForMid (std::size_t segment, float value) const
{
    jassert (segment + 1 < points.size());

    if (segment + 1 >= points.size())
        return 0.0f;

    const double a = interpolationValue (*this, points[segment].v);
    const double b = interpolationValue (*this, points[segment + 1].v);

    if (std::abs (b - a) < 1.0e-6)
        return 0.0f;

    const double wanted = std::clamp (((double) value - a) / (b - a), 0.02, 0.98);

    // The middle's shape value falls as the exponent grows.
    double low = -6.0, high = 6.0;

    for (int i = 0; i < 40; ++i)
    {
        const double middle = 0.5 * (low + high);

        if (midShape (middle) > wanted)
            low = middle;
        else
            high = middle;
    }

    double tension = 0.5 * (low + high) / 6.0;

    if (a < b)
        tension = -tension;

    return (float) std::clamp (tension, -1.0, 1.0);
}

int Envelope::insertPointOnCurve (float t)
{
    t = std::clamp (t, 0.0f, 1.0f);

    EnvelopePoint point;
    point.t = t;

    if (points.empty())
    {
        point.v = kind == 0 ? 50.0f : 0.0f;
        points.push_back (point);
        return 0;
    }

    if (points.size() == 1 || t <= points.front().t || t >= points.back().t)
    {
        point.v = valueAt (t);

        if (t >= points.back().t)
        {
            points.push_back (point);
            return (int) points.size() - 1;
        }

        points.insert (points.begin(), point);
        return 0;
    }

    // A is the last point before t; t lies strictly inside the curve, so B exists.
    std::size_t a = 0;

    while (a + 1 < points.size() && points[a + 1].t < t)
        ++a;

    const float leftTime = points[a].t;
    const float rightTime = points[a + 1].t;
    const bool isBent = std::abs (points[a].c) >= 1.0e-4f;

    point.v = valueAt (t);
    // The old curve's values at the middles of the two halves, on the interpolation scale.
    const auto leftMiddle = (float) segmentValue (*this, a, 0.5f * (leftTime + t));
    const auto rightMiddle = (float) segmentValue (*this, a, 0.5f * (t + rightTime));

    points[a].c = 0.0f;
    points.insert (points.begin() + (std::ptrdiff_t) a + 1, point);

    if (isBent)
    {
        const float leftTension = tensionForMid (a, leftMiddle);
        const float rightTension = tensionForMid (a + 1, rightMiddle);
        points[a].c = leftTension;
        points[a + 1].c = rightTension;
    }

    return (int) a + 1;
}
