#pragma once

#include <cmath>
#include <cstdint>

/** sin (2 pi p) for an oscillator phase p in cycles, cheaper than std::sin and within 2e-7 of
    it (far below 24-bit resolution).

    The phase is reduced in double precision, so a phase accumulator kept in double loses none of
    its accuracy here; only the reduced phase, a quarter cycle at most, goes to single precision,
    where a Taylor polynomial of degree 13 (truncation error below 1e-9) gives the sine. A phase
    that is not a number, or beyond 1e15 cycles, gives 0.
*/
inline float sineOfCycles (double p) noexcept
{
    if (! (std::abs (p) < 1.0e15))
        return 0.0f;

    // To -0.5..0.5, then folded to -0.25..0.25 with sin (2 pi (0.5 - x)) = sin (2 pi x).
    double x = p - (double) (std::int64_t) p;

    if (x > 0.5)
        x -= 1.0;
    else if (x < -0.5)
        x += 1.0;

    if (x > 0.25)
        x = 0.5 - x;
    else if (x < -0.25)
        x = -0.5 - x;

    // (2 pi)^n / n! for n = 1, 3, ..., 13, with alternating signs.
    constexpr float c1 = 6.28318530717958648f;
    constexpr float c3 = -41.341702240399755f;
    constexpr float c5 = 81.60524927607504f;
    constexpr float c7 = -76.70585975306136f;
    constexpr float c9 = 42.058693944897634f;
    constexpr float c11 = -15.094642576822984f;
    constexpr float c13 = 3.8199525848482803f;

    const float y = (float) x;
    const float z = y * y;
    return y * (c1 + z * (c3 + z * (c5 + z * (c7 + z * (c9 + z * (c11 + z * c13))))));
}
