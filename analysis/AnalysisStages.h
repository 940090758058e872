#pragma once

#include "analysis/SampleAnalysis.h"

#include <vector>

/** The stages that the SAMPLE and SYNTHESIS analyses share, and their working data.
    Internal to the analysis.
*/
namespace SampleAnalysis::Stages
{
    /** One accepted cycle: the stretch between two upward zero crossings of the body. */
    struct Cyc
    {
        float start = 0.0f;       /**< crossing that opens the cycle, in fractional samples */
        float end = 0.0f;         /**< crossing that closes it, in fractional samples */
        float startTime = 0.0f;   /**< start / rate, in seconds */
        float midTime = 0.0f;     /**< (start + end) / 2 / rate, in seconds */
        float frequency = 0.0f;   /**< in Hz */
        float peak = 0.0f;        /**< largest absolute body value over the cycle */
    };

    /** The working data of one analysis call. */
    struct Working
    {
        double rate = 44100.0;              /**< sample rate in Hz */
        float rateF = 44100.0f;             /**< the same as a float */
        int len = 0;                        /**< trimmed length in samples */
        std::vector<float> orig;            /**< trimmed sample divided by its peak */
        std::vector<float> lowPassed;       /**< the low-passed body (SAMPLE only) */
        const float* body = nullptr;        /**< lowPassed, or orig itself when there is no low-pass */
        float crossoverHz = 0.0f;           /**< the clamped crossover (SAMPLE only) */
        std::vector<float> crossings;       /**< upward zero crossings of the body, fractional samples */
        float bodyPeak = 0.0f;              /**< largest absolute body value */
        float loudLevel = 0.0f;             /**< 0.15 x bodyPeak */
        std::vector<Cyc> cycles;            /**< the accepted cycles */
        float lastEnd = 0.0f;               /**< end of the last cycle in seconds */
        float lengthS = 0.0f;               /**< length of the analysed kick in seconds */
    };

    /** Checks, trims and normalises the sample, finds the crossings and the cycles, and works
        out the length and start phase into result. Returns the failure message, or an empty
        text when the analysis can go on.
    */
    juce::String findCycles (const juce::AudioBuffer<float>& sample, const Settings& settings,
                             Working& work, Result& result);

    /** The SYNTHESIS finish after findCycles: one locked pitch point per cycle middle refined
        until the curve runs one oscillator cycle from middle to middle, the wave table cut along
        the oscillator's phase, and the amplitude curve of the rows. Sets result.ok. */
    void synthesise (Working& work, Result& result);

    /** The oscillator phase in cycles at every sample of orig, by the voice's law for a kick
        played at its own pitch: the pitch curve plus the lock offset of the span, held within
        1 Hz and 0.45 of the rate, advanced sample by sample from the start phase. */
    std::vector<float> phaseTrace (const Working& work, const Result& result);

    /** A count of samples from seconds, truncated toward zero and kept within int range. */
    int samplesFor (double seconds, double rate) noexcept;

    /** The largest absolute value of count floats. */
    float largestMagnitude (const float* x, int count) noexcept;
}
