#pragma once

#include <array>
#include <cmath>

/** Cutoff smoothing, cutoff remaps and blend weights of the effect chain's filters.

    The master low cut fades in between 20 and 21 Hz and moves its real cutoff from 3 Hz up to
    24 Hz between 21 and 24 Hz; the master high cut moves its real cutoff from 15 kHz up to
    0.45 of the rate between 15 and 16.5 kHz and fades out between 16.5 and 17 kHz. The
    post-shaper filters of serial mode blend in near the ends of their ranges.
*/
struct FilterMaps
{
    /** Moves a log-smoothed frequency one sample towards its target.
        @param smoothed     the smoothed value in Hz; a value <= 0 jumps to the target
        @param target       the target in Hz
        @param coefficient  the one-pole coefficient, exp (-1 / (time constant * rate))
    */
    static double smoothLog (double smoothed, double target, double coefficient) noexcept
    {
        if (smoothed <= 0.0)
            return target;

        if (smoothed == target)
            return smoothed;

        return smoothed * std::pow (target / smoothed, 1.0 - coefficient);
    }

    /** The smooth step (3 - 2k) k^2 of a position k already limited to 0..1. */
    static float smoothStep (float k) noexcept { return (3.0f - 2.0f * k) * k * k; }

    /** The cutoff in Hz that the master low cut uses for a smoothed frequency h in Hz.
        @param edge  the upper limit, 0.45 times the rate
    */
    static float lowCutCutoff (float h, float edge) noexcept;

    /** The weight 0..1 with which the master low cut's output replaces its input. */
    static float lowCutWeight (float h) noexcept;

    /** The cutoff in Hz that the master high cut uses for an effective frequency l in Hz.
        @param edge  0.45 times the rate, where the high cut ends up above 16.5 kHz
    */
    static float highCutCutoff (float l, float edge) noexcept;

    /** The weight 0..1 with which the master high cut's output replaces its input. */
    static float highCutWeight (float l) noexcept;

    /** The weight 0..1 of the serial-mode post high-pass at a smoothed frequency h in Hz. */
    static float postHighPassWeight (float h) noexcept;

    /** The weight 0..1 of the serial-mode post low-pass at a smoothed frequency l in Hz. */
    static float postLowPassWeight (float l) noexcept;

    /** Slope index 0..4 (12 to 36 dB per octave) of a slope parameter; others count as the nearest end. */
    static int slopeIndex (int slope) noexcept;

    /** Whether a slope index has a first-order section. */
    static bool hasFirstOrder (int slopeIndex) noexcept { return (slopeIndex & 1) != 0; }

    /** The number of second-order sections of a slope index. */
    static int numSections (int slopeIndex) noexcept { return (slopeIndex + 2) / 2; }

    /** The resonance of each second-order section: the Butterworth pole Qs of orders 2 to 6. */
    static constexpr std::array<std::array<float, 3>, 5> sectionQ {{
        { 0.70710677f, 0.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f },
        { 0.5411961f, 1.3065629f, 0.0f },
        { 0.618034f, 1.618034f, 0.0f },
        { 0.5176381f, 0.70710677f, 1.9318516f }
    }};
};
