#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Single-precision functions for the per-sample paths, several times cheaper than the C
    library's expm1f and tanhf (which is built on expm1f) and within a few units in the last
    place of them. */
namespace FastMath
{
    /** exp (x) - 1, within 3e-7 of it relative to the result: a Taylor polynomial of degree 9
        below |x| = 0.5 (truncation error below 3e-10), exp (x) - 1 above, where the result is
        at least 0.39 in size, so exp's rounding stays below 2e-7 of it. */
    forcedinline float expMinusOne (float x) noexcept
    {
        if (std::abs (x) < 0.5f)
            return x * (1.0f + x * (1.0f / 2.0f + x * (1.0f / 6.0f + x * (1.0f / 24.0f + x * (1.0f / 120.0f
                     + x * (1.0f / 720.0f + x * (1.0f / 5040.0f + x * (1.0f / 40320.0f + x * (1.0f / 362880.0f)))))))));

        return std::exp (x) - 1.0f;
    }

    /** tanh (x) as e / (e + 2) with e = expMinusOne (2 x), within 1e-6 of it relative to the
        result; beyond |x| = 9 it is +-1 (tanh (9) rounds to 1 in single precision). A NaN gives
        a NaN. */
    forcedinline float tanh (float x) noexcept
    {
        if (std::abs (x) > 9.0f)
            return x > 0.0f ? 1.0f : -1.0f;

        const float e = expMinusOne (2.0f * x);
        return e / (e + 2.0f);
    }
}
