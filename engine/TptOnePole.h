#pragma once

#include <juce_dsp/juce_dsp.h>

/** A one-channel first-order topology-preserving-transform filter (6 dB per octave) whose
    per-sample call is inline.

    It computes exactly what juce::dsp::FirstOrderTPTFilter<float> computes for channel 0 in its
    low-pass and high-pass modes, with the same coefficient formula and defaults (1 kHz,
    44.1 kHz), so it can stand in for one without changing a sample.
*/
class TptOnePole
{
public:
    using Type = juce::dsp::FirstOrderTPTFilterType;

    TptOnePole() noexcept { update(); }

    /** @param newType  low-pass or high-pass */
    void setType (Type newType) noexcept
    {
        jassert (newType != Type::allpass);
        isHighPass = newType == Type::highpass;
    }

    /** @param newCutoffFrequencyHz  above 0 and below half the rate */
    void setCutoffFrequency (float newCutoffFrequencyHz) noexcept
    {
        jassert (newCutoffFrequencyHz > 0.0f && newCutoffFrequencyHz < (float) (sampleRate * 0.5));
        cutoff = newCutoffFrequencyHz;
        update();
    }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        jassert (spec.sampleRate > 0.0);
        sampleRate = spec.sampleRate;
        update();
        reset();
    }

    void reset() noexcept { s = 0.0f; }

    /** Flushes a denormal state to zero. */
    void snapToZero() noexcept { juce::dsp::util::snapToZero (s); }

    float processSample (float x) noexcept
    {
        const float v = G * (x - s);
        const float y = v + s;
        s = y + v;
        return isHighPass ? x - y : y;
    }

private:
    void update() noexcept
    {
        const auto g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
        G = g / (1 + g);
    }

    bool isHighPass = false;
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float G = 0.0f;
    float s = 0.0f;
};
