#pragma once

#include <juce_dsp/juce_dsp.h>

/** A one-channel topology-preserving-transform state variable filter (12 dB per octave) whose
    per-sample call is inline, for the loops that filter sample by sample.

    It computes exactly what juce::dsp::StateVariableTPTFilter<float> computes for channel 0, with
    the same coefficient formulas and the same defaults (1 kHz, resonance 1 / sqrt 2, 44.1 kHz),
    so it can stand in for one without changing a sample. Life cycle as there: prepare() sets the
    rate and resets; setCutoffFrequency() and setResonance() may be called at any time.
*/
class TptSvf
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    TptSvf() noexcept { update(); }

    void setType (Type newType) noexcept { type = newType; }

    /** @param newCutoffFrequencyHz  above 0 and below half the rate */
    void setCutoffFrequency (float newCutoffFrequencyHz) noexcept
    {
        jassert (newCutoffFrequencyHz > 0.0f && newCutoffFrequencyHz < (float) (sampleRate * 0.5));
        cutoff = newCutoffFrequencyHz;
        update();
    }

    /** @param newResonance  above 0; 1 / sqrt 2 gives a Butterworth response */
    void setResonance (float newResonance) noexcept
    {
        jassert (newResonance > 0.0f);
        resonance = newResonance;
        update();
    }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        jassert (spec.sampleRate > 0.0);
        sampleRate = spec.sampleRate;
        reset();
        update();
    }

    void reset() noexcept { s1 = s2 = 0.0f; }

    /** Flushes denormal state to zero. */
    void snapToZero() noexcept
    {
        juce::dsp::util::snapToZero (s1);
        juce::dsp::util::snapToZero (s2);
    }

    float processSample (float x) noexcept
    {
        const float yHP = h * (x - s1 * (g + R2) - s2);
        const float yBP = yHP * g + s1;
        s1 = yHP * g + yBP;
        const float yLP = yBP * g + s2;
        s2 = yBP * g + yLP;

        switch (type)
        {
            case Type::highpass: return yHP;
            case Type::bandpass: return yBP;
            case Type::lowpass:
            default:             return yLP;
        }
    }

private:
    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    Type type = Type::lowpass;
    double sampleRate = 44100.0;
    float cutoff = 1000.0f, resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
};
