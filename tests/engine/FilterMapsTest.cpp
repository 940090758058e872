/*
 * Checks the functions that turn filter knob positions into working cutoffs and blend weights, the
 * smoothing of a cutoff in the log domain, and the table of section Qs behind the slopes. Near the
 * ends of the knob ranges the cutoff maps and the weights work together: the cutoff is pushed
 * outwards while the weight fades the filter out. The maps are tested through one table of
 * function pointers, and the slope sections are multiplied up and compared with the Butterworth
 * formula.
 */
#include "engine/FilterMaps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    struct MapCase
    {
        const char* label;
        // A plain one-argument pointer, so maps that also take an upper limit are wrapped in small
        // functions that fix the limit.
        float (*map) (float);
        float input;
        float expected;
        float tolerance;
    };

    // The limit is 0.45 of the sample rate: 19845 Hz at 44.1 kHz and 21600 Hz at 48 kHz. The high
    // cut remap ends at this limit, which is why the same 16 kHz knob gives different cutoffs at
    // the two rates.
    float lowCut44 (float h) { return FilterMaps::lowCutCutoff (h, 0.45f * 44100.0f); }
    float highCut44 (float l) { return FilterMaps::highCutCutoff (l, 0.45f * 44100.0f); }
    float highCut48 (float l) { return FilterMaps::highCutCutoff (l, 0.45f * 48000.0f); }

    // Rows just beside a breakpoint check that the pieces meet. The low cut stretches 21..24 Hz to
    // 3..24 Hz, so 23.999 must give nearly 24 before the plain range goes on. Its midpoint of 8.94
    // Hz is close to the geometric mean of 3 and 24, not to the arithmetic 13.5.
    const MapCase mapCases[] = {
        { "low cut below 21 Hz works at 3 Hz", lowCut44, 20.5f, 3.0f, 1.0e-5f },
        { "low cut remap starts at 3 Hz", lowCut44, 21.0f, 3.0f, 1.0e-4f },
        { "low cut remap midway", lowCut44, 22.5f, 8.94f, 0.01f },
        { "low cut remap reaches 24 Hz", lowCut44, 23.999f, 24.0f, 0.01f },
        { "low cut above the remap", lowCut44, 1000.0f, 1000.0f, 1.0e-3f },
        { "low cut limited to 0.45 fs", lowCut44, 30000.0f, 19845.0f, 0.01f },
        { "low cut fades in", FilterMaps::lowCutWeight, 20.5f, 0.509f, 0.001f },
        { "low cut off at 20 Hz", FilterMaps::lowCutWeight, 20.0f, 0.0f, 1.0e-6f },
        { "low cut fully in from 21 Hz", FilterMaps::lowCutWeight, 21.0f, 1.0f, 1.0e-6f },
        { "low cut fully in just below 21 Hz", FilterMaps::lowCutWeight, 20.999f, 1.0f, 1.0e-4f },
        { "high cut below the remap", highCut44, 15000.0f, 15000.0f, 0.01f },
        { "high cut remap at 44.1 kHz", highCut44, 16000.0f, 18528.0f, 2.0f },
        { "high cut remap at 48 kHz", highCut48, 16000.0f, 19751.0f, 2.0f },
        { "high cut remap reaches 0.45 fs", highCut44, 16499.0f, 19845.0f, 1.0f },
        { "high cut above the remap", highCut44, 16900.0f, 19845.0f, 0.01f },
        { "high cut limited to 20 Hz", highCut44, 5.0f, 20.0f, 1.0e-5f },
        { "high cut fully in up to 16.5 kHz", FilterMaps::highCutWeight, 16500.0f, 1.0f, 1.0e-6f },
        { "high cut fades out", FilterMaps::highCutWeight, 16900.0f, 0.102f, 0.001f },
        { "high cut gone at 17 kHz", FilterMaps::highCutWeight, 17000.0f, 0.0f, 1.0e-6f },
        { "post high-pass off at 20 Hz", FilterMaps::postHighPassWeight, 20.0f, 0.0f, 1.0e-6f },
        { "post high-pass blend at 22 Hz", FilterMaps::postHighPassWeight, 22.0f, 0.534f, 0.001f },
        { "post high-pass fully in at 24 Hz", FilterMaps::postHighPassWeight, 24.0f, 1.0f, 1.0e-6f },
        { "post low-pass fully in at 17 kHz", FilterMaps::postLowPassWeight, 17000.0f, 1.0f, 1.0e-6f },
        { "post low-pass gone at 20 kHz", FilterMaps::postLowPassWeight, 20000.0f, 0.0f, 1.0e-6f },
    };
}

TEST (FilterMaps, RemapsAndBlendsAtTheRangeEnds)
{
    for (const auto& c : mapCases)
        EXPECT_NEAR (c.map (c.input), c.expected, c.tolerance) << c.label;
}

TEST (FilterMaps, LogSmoothingHasA3msTimeConstant)
{
    constexpr double rate = 48000.0;
    const auto a = std::exp (-1.0 / (0.003 * rate));

    EXPECT_EQ (FilterMaps::smoothLog (-1.0, 440.0, a), 440.0) << "an unset value starts at its target";
    EXPECT_EQ (FilterMaps::smoothLog (440.0, 440.0, a), 440.0);

    // From 100 Hz to 10 kHz: after 3 ms the log distance has shrunk to 1/e.
    double m = 100.0;

    // 3 ms are 144 samples at 48 kHz. Each step multiplies the log distance to the target by exp
    // (-1 / 144), so after 144 steps exp (-1) of it is left.
    for (int i = 0; i < (int) (0.003 * rate); ++i)
        m = FilterMaps::smoothLog (m, 10000.0, a);

    EXPECT_NEAR (std::log (10000.0 / m) / std::log (100.0), std::exp (-1.0), 1.0e-6);
}

TEST (FilterMaps, SlopeSections)
{
    struct SlopeCase { int slope, index, sections; bool firstOrder; };
    const SlopeCase cases[] = {
        { -3, 0, 1, false }, { 0, 0, 1, false }, { 1, 1, 1, true }, { 2, 2, 2, false },
        { 3, 3, 2, true }, { 4, 4, 3, false }, { 9, 4, 3, false },
    };

    for (const auto& c : cases)
    {
        // Slopes outside 0..4 are clamped, so -3 acts as 0 and 9 as 4. The index then fixes the
        // order as index + 2: index 3 is order 5, made of two second-order sections and one
        // first-order section.
        const auto s = FilterMaps::slopeIndex (c.slope);
        EXPECT_EQ (s, c.index) << c.slope;
        EXPECT_EQ (FilterMaps::numSections (s), c.sections) << c.slope;
        EXPECT_EQ (FilterMaps::hasFirstOrder (s), c.firstOrder) << c.slope;

        // Cascaded as analogue prototypes, the sections must give the Butterworth magnitude
        // 1 / sqrt (1 + w^(2 order)) of the slope's order at every frequency.
        const auto order = s + 2;

        for (const double w : { 0.5, 1.0, 2.0, 4.0 })
        {
            // The squared magnitudes of the sections multiply. For index 0 at w = 2 the single
            // section with Q = 0.7071 gives 1 / (9 + 8) = 1 / 17, which is the Butterworth 1 / (1
            // + 2^4), or -12.30 dB.
            double power = c.firstOrder ? 1.0 / (1.0 + w * w) : 1.0;

            for (int j = 0; j < FilterMaps::numSections (s); ++j)
            {
                const double q = FilterMaps::sectionQ[(size_t) s][(size_t) j];
                power /= (1.0 - w * w) * (1.0 - w * w) + (w / q) * (w / q);
            }

            EXPECT_NEAR (10.0 * std::log10 (power), -10.0 * std::log10 (1.0 + std::pow (w, 2.0 * order)), 1.0e-4)
                << "slope " << c.slope << " at w = " << w;
        }
    }
}
