#include "analysis/ZeroPhaseFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr double pi = 3.141592653589793;

    /** Level in dB of a steady sine after the filter, measured away from the block's ends. */
    double filteredSineGainDb (double frequencyHz, double sampleRate, float cutoffHz, bool highpass)
    {
        const int numSamples = (int) sampleRate;   // one second
        std::vector<float> block ((size_t) numSamples);

        for (int i = 0; i < numSamples; ++i)
            block[(size_t) i] = (float) std::sin (2.0 * pi * frequencyHz * i / sampleRate);

        SampleAnalysis::filtfilt (block.data(), numSamples, sampleRate, cutoffHz, highpass);

        // Project the middle half onto the input sine and cosine: amplitude and phase.
        double s = 0.0, c = 0.0;
        for (int i = numSamples / 4; i < 3 * numSamples / 4; ++i)
        {
            const auto w = 2.0 * pi * frequencyHz * i / sampleRate;
            s += block[(size_t) i] * std::sin (w);
            c += block[(size_t) i] * std::cos (w);
        }

        const auto n = numSamples / 2;
        return 20.0 * std::log10 (std::sqrt (s * s + c * c) * 2.0 / n);
    }

    /** The bilinear fourth-order Butterworth magnitude squared (forward and backward), in dB. */
    double expectedGainDb (double frequencyHz, double sampleRate, double cutoffHz, bool highpass)
    {
        const auto warped = std::tan (pi * frequencyHz / sampleRate) / std::tan (pi * cutoffHz / sampleRate);
        const auto ratio = highpass ? 1.0 / warped : warped;
        return -20.0 * std::log10 (1.0 + std::pow (ratio, 8.0));
    }
}

TEST (ZeroPhaseFilter, MagnitudeIsTheSquaredButterworthResponse)
{
    struct Case { double frequencyHz; double sampleRate; float cutoffHz; bool highpass; };
    const Case cases[] = {
        { 100.0,   44100.0,  600.0f, false },
        { 600.0,   44100.0,  600.0f, false },   // -6 dB at the cutoff
        { 1200.0,  44100.0,  600.0f, false },
        { 3000.0,  44100.0,  600.0f, false },
        { 60.0,    48000.0,   60.0f, false },
        { 8000.0,  96000.0, 4000.0f, false },
        { 300.0,   44100.0,  600.0f, true },
        { 600.0,   44100.0,  600.0f, true },
        { 5000.0,  44100.0,  600.0f, true },
        { 17640.0, 44100.0, 17640.0f, false },  // cutoff at 0.4 of the rate
    };

    for (const auto& c : cases)
    {
        const auto measured = filteredSineGainDb (c.frequencyHz, c.sampleRate, c.cutoffHz, c.highpass);
        const auto expected = expectedGainDb (c.frequencyHz, c.sampleRate, c.cutoffHz, c.highpass);
        EXPECT_NEAR (measured, expected, expected > -40.0 ? 0.05 : 0.5)
            << c.frequencyHz << " Hz through " << (c.highpass ? "high" : "low") << "-pass at " << c.cutoffHz
            << " Hz, rate " << c.sampleRate;
    }

    EXPECT_NEAR (filteredSineGainDb (600.0, 44100.0, 600.0f, false), -6.02, 0.05);
}

TEST (ZeroPhaseFilter, HasZeroPhase)
{
    // A sine at the cutoff, where each single pass shifts it by 180 degrees, comes out in phase.
    const double rate = 44100.0;
    const double frequency = 600.0;
    const int numSamples = 44100;
    std::vector<float> block ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        block[(size_t) i] = (float) std::sin (2.0 * pi * frequency * i / rate);

    SampleAnalysis::filtfilt (block.data(), numSamples, rate, 600.0f, false);

    double s = 0.0, c = 0.0;
    for (int i = numSamples / 4; i < 3 * numSamples / 4; ++i)
    {
        s += block[(size_t) i] * std::sin (2.0 * pi * frequency * i / rate);
        c += block[(size_t) i] * std::cos (2.0 * pi * frequency * i / rate);
    }
    EXPECT_NEAR (std::atan2 (c, s), 0.0, 1.0e-3) << "phase in radians";

    // A symmetric pulse in the middle of a long block keeps its centre and its symmetry.
    for (bool highpass : { false, true })
    {
        const int length = 20001;
        const int centre = length / 2;
        std::vector<float> pulse ((size_t) length, 0.0f);

        for (int i = -40; i <= 40; ++i)
            pulse[(size_t) (centre + i)] = 0.5f + 0.5f * (float) std::cos (pi * i / 40.0);

        SampleAnalysis::filtfilt (pulse.data(), length, rate, 300.0f, highpass);

        int peakIndex = 0;
        for (int i = 1; i < length; ++i)
            if (std::abs (pulse[(size_t) i]) > std::abs (pulse[(size_t) peakIndex]))
                peakIndex = i;

        EXPECT_EQ (peakIndex, centre) << (highpass ? "high-pass" : "low-pass");

        float asymmetry = 0.0f, peak = std::abs (pulse[(size_t) centre]);
        for (int i = 1; i < 2000; ++i)
            asymmetry = std::max (asymmetry, std::abs (pulse[(size_t) (centre + i)] - pulse[(size_t) (centre - i)]));

        EXPECT_LT (asymmetry, 1.0e-4f * peak) << (highpass ? "high-pass" : "low-pass");
    }
}

TEST (ZeroPhaseFilter, TinyBlocks)
{
    SampleAnalysis::filtfilt (nullptr, 0, 44100.0, 600.0f, false);

    // One sample: every pass starts from zero states, so only b0 of each section acts, twice.
    const double rate = 44100.0;
    const float cutoff = 600.0f;

    for (bool highpass : { false, true })
    {
        const auto k = std::tan (pi * (double) cutoff / rate);
        const auto n = highpass ? k : 1.0 / k;
        const auto b0 = [n] (double d) { return (float) (1.0 / (1.0 + d * n + n * n)); };
        const float g1 = b0 (1.8477458110719926), g2 = b0 (0.7653451855312071);

        float one = 0.75f;
        SampleAnalysis::filtfilt (&one, 1, rate, cutoff, highpass);
        EXPECT_FLOAT_EQ (one, 0.75f * g1 * g2 * g1 * g2) << (highpass ? "high-pass" : "low-pass");
    }
}
