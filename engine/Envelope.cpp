#include "engine/Envelope.h"
#include "engine/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>

float Envelope::valueAt (float t) const noexcept
{
    const auto n = points.size();

    if (n == 0)
        return kind == 0 ? 50.0f : 0.0f;

    const auto& first = points.front();
    const auto& last = points.back();

    if (t <= first.t || n == 1)
        return first.v;

    if (t >= last.t)
        return last.v;

    // The first point from index 1 on whose time is not below t. A NaN t compares false
    // everywhere and ends up in the first segment.
    auto it = std::lower_bound (points.begin() + 1, points.end() - 1, t,
                                [] (const EnvelopePoint& p, float time) { return p.t < time; });

    if (std::isnan (t))
        it = points.begin() + 1;

    const auto& p1 = *it;
    const auto& p0 = *(it - 1);

    const float dt = std::max (p1.t - p0.t, 1.0e-6f);
    float u = (t - p0.t) / dt;
    u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f; // also maps NaN to 0

    return EnvelopeCursor::Segment (p0, p1, kind == 0).valueAt (u);
}

void Envelope::sortPoints()
{
    std::sort (points.begin(), points.end(),
               [] (const EnvelopePoint& x, const EnvelopePoint& y) { return x.t < y.t; });
}
