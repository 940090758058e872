/*
 * Distorts single samples, either through a stateless curve chosen by type or through a biased
 * tanh with memory. The second path outputs the curve's average between the previous and current
 * driven input, taken from its integral. Its samples must therefore arrive in order, with separate
 * state for each signal.
 */
#include "engine/Shaper.h"

#include <cmath>

namespace
{
    constexpr double tanhOfBias = 0.2913126124515909;    // tanh (0.3)
    constexpr double curveScale = 1.4110594001952546;    // 1 / (1 - tanh (0.3))
    constexpr double logTwo = 0.6931471805599453;
}

float Shaper::distort (float x, int type, float amount) noexcept
{
    const auto c = 40.0f * amount * amount + 1.0f;

    switch (type)
    {
        case soft:
            return std::tanh (c * x) / std::tanh (std::min (c, 4.0f));

        case hard:
            return juce::jlimit (-1.0f, 1.0f, c * x) / std::min (c, 3.0f);

        case tube:
        {
            const auto e = c * x;
            const auto h = e >= 0.0f ? 1.0f - std::exp (-e) : std::exp (0.7f * e) - 1.0f;
            return h / (1.0f - std::exp (-std::min (c, 3.0f)));
        }

        case fold:
        {
            // Triangle of period 4: amount 1 and x 0.5 give 4.5, which wraps to 0.5 and returns
            // -0.5.
            auto h = std::fmod ((6.0f * amount + 1.0f) * x + 1.0f, 4.0f);

            // fmod keeps the dividend's sign, so negative remainders are moved up by one period.
            if (h < 0.0f)
                h += 4.0f;

            return h < 2.0f ? h - 1.0f : 3.0f - h;
        }

        default:
            return x;
    }
}

double Shaper::analogCurve (double z) noexcept
{
    return (std::tanh (z + 0.3) - tanhOfBias) * curveScale;
}

double Shaper::analogIntegral (double z) noexcept
{
    // log cosh (z + 0.3) written as |x| + log1p (exp (-2|x|)) - ln 2, which never overflows.
    const auto x = std::abs (z + 0.3);
    return (x + std::log1p (std::exp (-2.0 * x)) - logTwo - tanhOfBias * z) * curveScale;
}

float Shaper::processAnalog (float b, float amount, bool addNoise, float noise, AnalogState state) noexcept
{
    const auto drive = 24.0 * (double) amount * (double) amount + 1.0;
    auto u = drive * (double) b;

    if (addNoise)
        u += (0.0004 + 0.0012 * (double) amount) * (2.0 * (double) noise - 1.0);

    const auto integral = analogIntegral (u);
    double w;

    if (state.hasLast)
    {
        const auto p = state.lastInput;
        const auto du = u - p;

        // A tiny step would make the quotient divide by almost zero and lose precision, so the
        // curve at the midpoint replaces it.
        if (std::abs (du) >= 1.0e-6)
            w = (integral - state.lastIntegral) / du;
        else
            w = analogCurve (0.5 * (u + p));
    }
    else
    {
        w = analogCurve (u);
    }

    // The members are references, so these writes reach the caller although state is passed by
    // value.
    state.lastInput = u;
    state.lastIntegral = integral;
    state.hasLast = true;
    return (float) w;
}
