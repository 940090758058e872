#include "engine/CycleSine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (CycleSine, FollowsTheDoublePrecisionSine)
{
    // Phases over the oscillator's range and the harmonics' multiples of it, the folding points,
    // negative phases and a phase far from zero, against std::sin in double precision.
    constexpr double twoPi = 6.283185307179586476925;
    double worst = 0.0;

    for (int k = -40000; k <= 160000; ++k)
    {
        const double p = (double) k / 40000.0 + 1.0e-9 * (double) (k % 7);
        worst = std::max (worst, std::abs ((double) sineOfCycles (p) - std::sin (twoPi * p)));
    }

    for (double p : { 0.0, 0.25, 0.5, 0.75, 1.0, -0.25, 0.2500001, 0.7499999, 12345.125, -9876.625 })
        worst = std::max (worst, std::abs ((double) sineOfCycles (p) - std::sin (twoPi * p)));

    EXPECT_LT (worst, 2.0e-7);
}

TEST (CycleSine, PhasesThatAreNoNumberOrHugeGiveZero)
{
    for (double p : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity(), 1.0e300 })
        EXPECT_EQ (sineOfCycles (p), 0.0f) << p;
}
