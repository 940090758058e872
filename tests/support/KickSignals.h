#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>

/** Plainly synthesised kick-like test signals with known pitch and level. */
namespace KickSignals
{
    /** A sine that sweeps exponentially from startHz down to endHz, decays exponentially, and
        optionally starts with a short noise burst. */
    struct SweptKick
    {
        float startHz = 180.0f;      /**< frequency at the start */
        float endHz = 50.0f;         /**< frequency it settles on */
        float sweepSeconds = 0.04f;  /**< time constant of the sweep */
        float decaySeconds = 0.15f;  /**< time constant of the level */
        float seconds = 0.8f;        /**< length of the signal */
        float noiseMs = 0.0f;        /**< length of the noise burst at the start, 0 for none */
        float noiseLevel = 0.5f;     /**< its level */
        float startPhase = 0.75f;    /**< phase in cycles of the sine's first sample */
        float level = 0.8f;          /**< peak level of the sine */

        /** Frequency in Hz at time t in seconds. */
        double frequencyAt (double t) const
        {
            return endHz + (startHz - endHz) * std::exp (-t / sweepSeconds);
        }

        /** Phase in cycles at time t: the integral of frequencyAt plus startPhase. */
        double phaseAt (double t) const
        {
            return startPhase + endHz * t + (startHz - endHz) * sweepSeconds * (1.0 - std::exp (-t / sweepSeconds));
        }

        /** Level of the sine at time t. */
        double levelAt (double t) const
        {
            return level * std::exp (-t / decaySeconds);
        }

        /** Renders the kick, one channel. */
        juce::AudioBuffer<float> render (double sampleRate, unsigned seed = 7) const
        {
            const int n = (int) (seconds * sampleRate);
            juce::AudioBuffer<float> out (1, n);
            std::mt19937 random (seed);
            std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
            const int noiseSamples = (int) (noiseMs * 0.001 * sampleRate);

            for (int i = 0; i < n; ++i)
            {
                const double t = i / sampleRate;
                double v = levelAt (t) * std::sin (2.0 * juce::MathConstants<double>::pi * phaseAt (t));

                if (i < noiseSamples)
                    v += noiseLevel * noise (random) * (1.0 - (double) i / noiseSamples);

                out.setSample (0, i, (float) v);
            }

            return out;
        }
    };

    /** One channel of whole sine cycles between upward zero crossings, each cycle with its own
        frequency and level, followed by silence. A quarter cycle at the first cycle's frequency
        and level leads in, so the first upward crossing lies a quarter cycle after sample 0. */
    inline juce::AudioBuffer<float> cycles (double sampleRate, const std::vector<std::pair<float, float>>& hzAndLevel,
                                            double silenceSeconds = 0.1)
    {
        std::vector<float> x;
        double phase = 0.75;
        double cycleEnd = 2.0;
        double previousHz = 0.0;

        for (auto [hz, level] : hzAndLevel)
        {
            // The first sample of a cycle lies a little past its start: the time since the
            // crossing is kept, so the phase continues at the new frequency.
            if (previousHz > 0.0)
                phase = cycleEnd - 1.0 + (phase - (cycleEnd - 1.0)) * hz / previousHz;

            for (; phase < cycleEnd; phase += hz / sampleRate)
                x.push_back (level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * phase));

            cycleEnd += 1.0;
            previousHz = hz;
        }

        x.resize (x.size() + (size_t) (silenceSeconds * sampleRate), 0.0f);
        juce::AudioBuffer<float> out (1, (int) x.size());
        out.copyFrom (0, 0, x.data(), (int) x.size());
        return out;
    }
}
