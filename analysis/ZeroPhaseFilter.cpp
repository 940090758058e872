/*
 * Filters a block in place through two cascaded second-order sections, first in time order and
 * then on the reversed block, so that the second trip cancels the phase shift of the first. The
 * coefficients are worked out once per call and shared by both trips, while filter states last for
 * a single section pass.
 */
#include "analysis/ZeroPhaseFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace SampleAnalysis
{
namespace
{
    // 1/Q of the two sections of a fourth-order Butterworth (Q = 0.5412 and 1.3066).
    constexpr double sectionDamping[2] = { 1.8477458110719926, 0.7653451855312071 };

    juce::IIRCoefficients makeSection (double n, double d, bool highpass) noexcept
    {
        const auto c = 1.0 / (1.0 + d * n + n * n);
        const auto a2 = c * (1.0 - d * n + n * n);

        if (highpass)
            return { c, -2.0 * c, c, 1.0, 2.0 * c * (n * n - 1.0), a2 };

        return { c, 2.0 * c, c, 1.0, 2.0 * c * (1.0 - n * n), a2 };
    }

    void runSection (const juce::IIRCoefficients& coefficients, float* samples, int numSamples) noexcept
    {
        juce::IIRFilter filter;   // fresh states for every pass: nothing is primed from the ends
        filter.setCoefficients (coefficients);
        filter.processSamples (samples, numSamples);
    }
}

void filtfilt (float* samples, int numSamples, double sampleRate, float cutoffHz, bool highpass) noexcept
{
    jassert (sampleRate > 0.0);
    jassert (numSamples >= 0);

    if (samples == nullptr || numSamples <= 0)
        return;

    const auto k = std::tan (3.141592653589793 * (double) cutoffHz / sampleRate);
    // The low-pass takes the reciprocal so that both types share the formulas for c and a2. At a
    // cutoff of a quarter of the sample rate k is 1, so n is 1 either way and the a1 term
    // vanishes.
    const auto n = highpass ? k : 1.0 / k;

    const juce::IIRCoefficients sections[2] = { makeSection (n, sectionDamping[0], highpass),
                                                makeSection (n, sectionDamping[1], highpass) };

    runSection (sections[0], samples, numSamples);
    runSection (sections[1], samples, numSamples);
    // Running over reversed samples turns the sections' delay into an equal advance; the last
    // reversal restores time order.
    std::reverse (samples, samples + numSamples);
    runSection (sections[0], samples, numSamples);
    runSection (sections[1], samples, numSamples);
    std::reverse (samples, samples + numSamples);
}
}
