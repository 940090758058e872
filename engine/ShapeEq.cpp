/*
 * Maps one knob value to biquad coefficients written into the caller's objects. The sign of the
 * clamped value selects a peak or a shelf, whose gain follows a power curve. Tilt instead pairs
 * two shelves whose opposite gains are linear in the value.
 */
#include "engine/ShapeEq.h"

#include <cmath>

ShapeEq::Coefficients::Ptr ShapeEq::makeIdentity()
{
    return new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

float ShapeEq::peakGainDb (float shape) noexcept
{
    // Clamping at 0 keeps the fractional power from returning NaN; 0.5 gives about 7.3 dB.
    return 18.0f * std::pow (std::max (shape, 0.0f), 1.3f);
}

float ShapeEq::shelfGainDb (float shape) noexcept
{
    return -16.0f * std::pow (std::abs (std::min (shape, 0.0f)), 1.3f);
}

float ShapeEq::shelfQ (float gainDb) noexcept
{
    // For -16 dB, a is about 0.398 and the resulting Q about 0.555.
    const auto a = std::pow (10.0f, gainDb / 40.0f);
    return 1.0f / std::sqrt ((a + 1.0f / a) * 0.42857146f + 2.0f);   // 0.42857146 = 1 / 0.7 - 1
}

void ShapeEq::design (double sampleRate, float shape, bool tilt, Coefficients& filterA, Coefficients& filterB)
{
    using Maker = juce::dsp::IIR::ArrayCoefficients<float>;
    jassert (sampleRate > 0.0);

    const auto s = juce::jlimit (-1.0f, 1.0f, shape);
    const auto toGain = [] (float db) { return juce::Decibels::decibelsToGain (db, -1000.0f); };

    if (tilt)
    {
        filterA = Maker::makeHighShelf (sampleRate, 800.0f, 0.707f, toGain (10.0f * s));
        filterB = Maker::makeLowShelf (sampleRate, 800.0f, 0.707f, toGain (-10.0f * s));
    }
    else if (s >= 0.0f)
    {
        filterA = Maker::makePeakFilter (sampleRate, 5000.0f, 0.6f, toGain (peakGainDb (s)));
    }
    else
    {
        const auto gainDb = shelfGainDb (s);
        filterA = Maker::makeHighShelf (sampleRate, 10000.0f, shelfQ (gainDb), toGain (gainDb));
    }
}
