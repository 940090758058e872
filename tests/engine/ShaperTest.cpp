/*
 * Pins down the shaper's static curves by hand-worked points and its analog mode by its
 * antiderivative form. distort keeps no state; processAnalog drives the input, then returns the
 * mean of analogCurve between the previous and the present driven value, taken as a difference of
 * analogIntegral. The previous value, its integral and a valid flag live with the caller and
 * AnalogState refers to them, so the result depends on the order of calls. The last test measures
 * how much aliasing this saves.
 */
#include "engine/Shaper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    struct TransferCase
    {
        int type;
        float amount;
        float x;
        float expected;
    };

    // Expected values worked out by hand from each shaper's definition.
    const TransferCase transferCases[] = {
        { Shaper::soft, 0.0f, 0.5f, 0.606776f },     // tanh (0.5) / tanh (1)
        { Shaper::soft, 0.0f, -1.5f, -1.188492f },
        { Shaper::soft, 0.5f, 0.2f, 0.976398f },     // drive 11, normalised by tanh (4)
        { Shaper::soft, 1.0f, 0.5f, 1.000671f },
        { Shaper::hard, 0.0f, 0.5f, 0.5f },
        { Shaper::hard, 0.0f, 1.5f, 1.0f },
        { Shaper::hard, 0.0f, -1.5f, -1.0f },
        { Shaper::hard, 0.5f, 0.2f, 0.333333f },     // clipped at 1, divided by min (c, 3)
        { Shaper::tube, 0.0f, 0.5f, 0.622459f },
        { Shaper::tube, 0.0f, -0.5f, -0.467177f },   // the softer negative side
        { Shaper::tube, 0.5f, -0.9f, -1.051366f },
        { Shaper::tube, 1.0f, 0.5f, 1.052396f },
        { Shaper::fold, 0.0f, 0.5f, 0.5f },
        { Shaper::fold, 0.0f, 1.5f, 0.5f },          // folded back from 1
        { Shaper::fold, 0.0f, -1.5f, -0.5f },
        { Shaper::fold, 0.5f, 0.5f, 0.0f },          // drive 4: h = 3
        { Shaper::fold, 0.5f, -0.9f, 0.4f },         // negative remainder wrapped
        { Shaper::fold, 1.0f, 0.5f, -0.5f },
        { Shaper::off, 1.0f, 0.7f, 0.7f },
        { 9, 1.0f, -0.3f, -0.3f },
    };
}

// Fold at amount 0.5 shows the wrap: -0.9 * 4 = -3.6, h = -3.6 + 1 = -2.6, brought into 0..4 as
// 1.4, and 1 - |1.4 - 2| = 0.4. An unknown type such as 9 must return its input, as off does.
TEST (Shaper, MemorylessTransferAtChosenPoints)
{
    for (const auto& c : transferCases)
        EXPECT_NEAR (Shaper::distort (c.x, c.type, c.amount), c.expected, 2.0e-5f)
            << "type " << c.type << " amount " << c.amount << " x " << c.x;
}

TEST (Shaper, AnalogCurveAndItsAntiderivative)
{
    EXPECT_EQ (Shaper::analogCurve (0.0), 0.0);
    EXPECT_NEAR (Shaper::analogCurve (0.5), 0.5259359, 1.0e-6);
    EXPECT_NEAR (Shaper::analogCurve (40.0), 1.0, 1.0e-9);
    // The curve is lopsided: it saturates at 1 above zero but near -1.822 below, so even a
    // symmetrical input gains a constant offset.
    EXPECT_NEAR (Shaper::analogCurve (-40.0), -1.8221188, 1.0e-6);

    // The antiderivative must stay exact far out, where a naive log (cosh) overflows.
    for (const double z : { -800.0, -20.0, -1.3, -0.3, 0.0, 0.7, 3.0, 20.0, 800.0 })
    {
        // Central difference: its own error is of the order of h squared, and far out, where the
        // integral is well over 1000, rounding adds only about 1e-9, so the tolerance of 1e-5
        // leaves room for both.
        const double h = 1.0e-4;
        const auto slope = (Shaper::analogIntegral (z + h) - Shaper::analogIntegral (z - h)) / (2.0 * h);
        EXPECT_TRUE (std::isfinite (Shaper::analogIntegral (z))) << z;
        EXPECT_NEAR (slope, Shaper::analogCurve (z), 1.0e-5) << z;
    }
}

TEST (Shaper, AnalogUsesAntiderivativeDifferences)
{
    double last = 0.0, lastIntegral = 0.0;
    bool hasLast = false;
    const Shaper::AnalogState state { last, lastIntegral, hasLast };

    // Amount 0.5 drives by 24 * 0.25 + 1 = 7.
    const auto first = Shaper::processAnalog (0.1f, 0.5f, false, 0.9f, state);
    EXPECT_NEAR (first, Shaper::analogCurve (7.0 * 0.1f), 1.0e-6) << "no previous input: the plain curve";
    EXPECT_TRUE (hasLast);
    EXPECT_DOUBLE_EQ (last, 7.0 * (double) 0.1f);

    const auto second = Shaper::processAnalog (0.3f, 0.5f, false, 0.2f, state);
    const double p = 7.0 * (double) 0.1f, u = 7.0 * (double) 0.3f;
    // The mean of the curve between 0.7 and 2.1: the rise of the integral divided by 1.4.
    EXPECT_NEAR (second, (Shaper::analogIntegral (u) - Shaper::analogIntegral (p)) / (u - p), 1.0e-6);

    // Here u - p is 0 and the quotient would be 0 / 0, so the plain curve has to step in.
    const auto same = Shaper::processAnalog (0.3f, 0.5f, false, 0.2f, state);
    EXPECT_NEAR (same, Shaper::analogCurve (u), 1.0e-6) << "equal inputs use the curve at the midpoint";
}

TEST (Shaper, AnalogNoiseIsASmallOffsetOfTheDrivenInput)
{
    double last = 0.0, lastIntegral = 0.0;
    bool hasLast = false;
    const Shaper::AnalogState state { last, lastIntegral, hasLast };

    EXPECT_EQ (Shaper::processAnalog (0.0f, 0.0f, false, 0.99f, state), 0.0f) << "without noise the value is ignored";

    // Noise value r moves the driven input by (0.0004 + 0.0012 amount) (2r - 1).
    struct Case { float amount, noise; double offset; };
    // First row: (0.0004 + 0) * (1.5 - 1) = 0.0002. A noise value of 0.5 is the centre and moves
    // nothing.
    const Case cases[] = { { 0.0f, 0.75f, 0.0002 }, { 0.0f, 0.0f, -0.0004 }, { 1.0f, 0.25f, -0.0008 }, { 0.5f, 0.5f, 0.0 } };

    for (const auto& c : cases)
    {
        // Forgets the previous row; otherwise the result would be the mean of the curve between
        // two offsets instead of its value at one.
        hasLast = false;
        EXPECT_NEAR (Shaper::processAnalog (0.0f, c.amount, true, c.noise, state), Shaper::analogCurve (c.offset), 1.0e-9)
            << "amount " << c.amount << " noise " << c.noise;
    }
}

TEST (Shaper, AnalogAntiAliasingLowersFoldedHarmonics)
{
    // A loud 7 kHz sine at 96 kHz: the shaper's harmonics above 48 kHz fold back between the
    // true harmonics. The antiderivative form must leave clearly less energy there than the
    // plain curve does.
    constexpr int n = 4800;                        // 20 Hz bins
    // 7000 Hz falls exactly on bin 350, so the buffer holds 350 whole cycles and the tone does not
    // leak into neighbouring bins.
    constexpr double rate = 96000.0, freq = 7000.0;

    double last = 0.0, lastIntegral = 0.0;
    bool hasLast = false;
    const Shaper::AnalogState state { last, lastIntegral, hasLast };

    std::vector<double> shaped (n), plain (n);

    for (int i = 0; i < n; ++i)
    {
        const auto x = (float) (0.9 * std::sin (juce::MathConstants<double>::twoPi * freq * i / rate));
        shaped[(size_t) i] = Shaper::processAnalog (x, 1.0f, false, 0.5f, state);
        // 25 is the drive processAnalog uses at amount 1, 24 * 1 + 1, so the two signals differ
        // only in the anti-aliasing.
        plain[(size_t) i] = Shaper::analogCurve (25.0 * (double) x);
    }

    std::vector<std::complex<double>> twiddle (n);

    for (int k = 0; k < n; ++k)
        twiddle[(size_t) k] = std::polar (1.0, -juce::MathConstants<double>::twoPi * k / n);

    const auto foldedEnergy = [&] (const std::vector<double>& y)
    {
        double energy = 0.0;

        // Starts above bin 0, since the constant offset of the lopsided curve is no folded
        // harmonic.
        for (int bin = 1; bin < n / 2; ++bin)
        {
            // An example of what stays in the sum: the 7th harmonic, 49 kHz, folds to 47 kHz,
            // which is bin 2350 and no multiple of 350.
            if (bin % 350 == 0)                     // the harmonics of 7 kHz
                continue;

            std::complex<double> sum;

            for (int i = 0; i < n; ++i)
                sum += y[(size_t) i] * twiddle[(size_t) ((bin * i) % n)];

            energy += std::norm (sum);
        }

        return energy;
    };

    // The transform is not scaled, which cancels in the ratio; -6 dB means about a quarter of the
    // energy.
    const auto gainDb = 10.0 * std::log10 (foldedEnergy (shaped) / foldedEnergy (plain));
    EXPECT_LT (gainDb, -6.0);
}
