#include "engine/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (FastMath, TanhFollowsTheDoublePrecisionFunction)
{
    // The drive's range (up to 13 times a full-scale sample), both sides of the polynomial's
    // switch at |2x| = 0.5, tiny arguments and the saturated ends.
    for (int k = -14000; k <= 14000; ++k)
    {
        const float x = (float) k * 0.001f;
        const double expected = std::tanh ((double) x);
        ASSERT_NEAR (FastMath::tanh (x), expected, 1.0e-6 * std::abs (expected)) << "x " << x;
    }

    for (float x : { 1.0e-30f, -1.0e-7f, 0.2499f, 0.2501f, -0.2501f, 8.99f, 9.01f, -9.01f, 1.0e30f, -1.0e30f })
    {
        const double expected = std::tanh ((double) x);
        EXPECT_NEAR (FastMath::tanh (x), expected, 1.0e-6 * std::abs (expected)) << "x " << x;
    }

    EXPECT_TRUE (std::isnan (FastMath::tanh (std::numeric_limits<float>::quiet_NaN())));
}
