/*
 * Turns frequencies into filter cutoffs and blend weights and keeps no state. A position from 0 to
 * 1 comes from the logarithm of a frequency ratio, scaled between two corner frequencies, and
 * smoothStep rounds off its ends so that neighbouring ranges join without a kink.
 */
#include "engine/FilterMaps.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Reciprocals of ln (24/21), ln (21/20), ln (16500/15000) and ln (17000/16500).
    constexpr float lowCutRemapScale = 7.488873f;
    constexpr float lowCutBlendScale = 20.495953f;
    constexpr float highCutRemapScale = 10.492056f;
    constexpr float highCutBlendScale = 33.497543f;

    float limit01 (float k) noexcept { return std::clamp (k, 0.0f, 1.0f); }
}

// At h = 22.45 the position is 0.5 and f is 3 * 2^1.5 = 8.49 Hz; at 24 it reaches 3 * 8 = 24,
// where the first branch takes over.
float FilterMaps::lowCutCutoff (float h, float edge) noexcept
{
    float f;

    if (h >= 24.0f)
        f = h;
    else if (h >= 21.0f)
        f = 3.0f * std::exp2 (3.0f * smoothStep (limit01 (std::log (h / 21.0f) * lowCutRemapScale)));
    else
        f = 3.0f;

    return std::clamp (f, 3.0f, std::max (edge, 3.0f));
}

float FilterMaps::lowCutWeight (float h) noexcept
{
    if (h >= 21.0f)
        return 1.0f;

    return smoothStep (limit01 (std::log (std::max (h / 20.0f, 1.0f)) * lowCutBlendScale));
}

// With edge = 21600, l = 15732 has position 0.5 and gives 18000 Hz.
float FilterMaps::highCutCutoff (float l, float edge) noexcept
{
    float f;

    if (l <= 15000.0f)
        f = l;
    else if (l <= 16500.0f)
        f = edge * std::pow (15000.0f / edge, smoothStep (limit01 (std::log (16500.0f / l) * highCutRemapScale)));
    else
        f = edge;

    return std::clamp (f, 20.0f, std::max (edge, 20.0f));
}

float FilterMaps::highCutWeight (float l) noexcept
{
    if (l <= 16500.0f)
        return 1.0f;

    return smoothStep (limit01 (std::log (std::max (17000.0f / l, 1.0f)) * highCutBlendScale));
}

float FilterMaps::postHighPassWeight (float h) noexcept
{
    if (h >= 24.0f)
        return 1.0f;

    return smoothStep (limit01 (std::log (std::max (h / 20.0f, 1.0f)) * 5.4848f));
}

float FilterMaps::postLowPassWeight (float l) noexcept
{
    if (l <= 17000.0f)
        return 1.0f;

    return smoothStep (limit01 (std::log (std::max (20000.0f / l, 1.0f)) * 6.1532f));
}

int FilterMaps::slopeIndex (int slope) noexcept
{
    return std::clamp (slope, 0, 4);
}
