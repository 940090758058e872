#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "analysis/CurveSimplify.h"
#include "analysis/ZeroPhaseFilter.h"
#include "engine/Envelope.h"
#include "engine/OscShape.h"

#include <vector>

/** Kick analysis: turns a kick sample into the curves, length, start phase, wave table and
    top layer from which the engine re-synthesises it. Pure functions without state; they run
    synchronously on the message thread.
*/
namespace SampleAnalysis
{
    /** The input of an analysis besides the audio. */
    struct Settings
    {
        /** Crossover frequency between body and top, in Hz. */
        float splitHz = 600.0f;

        /** Top mode: 0 top = the sample minus the sine re-synthesis of the body,
            1 top = the sample high-passed at the crossover, 2 no top. */
        int mode = 0;

        /** Longest stretch analysed, in seconds from the trim start. */
        float maxSeconds = 3.0f;

        /** Run the wave-table (SYNTHESIS) analysis instead of the SAMPLE analysis. */
        bool synthesis = false;

        /** Least distance of two accepted zero crossings in the SYNTHESIS analysis, in ms. */
        float minCrossingMs = 0.5f;
    };

    /** The output of an analysis. Every time counts from the trim start of the sample and
        every level is relative to the sample's peak. */
    struct Result
    {
        /** True when the analysis succeeded. */
        bool ok = false;

        /** Empty on success, else the reason of the failure. */
        juce::String error;

        /** Pitch curve in Hz over normalised time. */
        Envelope pitch { 0, {} };

        /** Amplitude curve, values 0..1. */
        Envelope amp { 1, {} };

        /** Empty for SAMPLE; the wave table for SYNTHESIS. */
        OscShape shape;

        /** Length of the analysed kick in ms. */
        float lengthMs = 0.0f;

        /** Oscillator start phase in cycles (0..1): started there, the oscillator crosses zero
            upward at the start of the first analysed cycle. */
        float startPhase = 0.0f;

        /** The top layer: one channel of the analysed length, or no samples (top mode 2 and the
            SYNTHESIS analysis). */
        juce::AudioBuffer<float> top;

        /** The sample rate the analysis was given, in Hz (set also on failure). */
        double sampleRate = 0.0;
    };

    /** Analyses one kick sample.

        @param sample      the mono sample; only its first channel is read, over its whole length
        @param sampleRate  the sample's own rate in Hz, above 0
        @param settings    the analysis settings
        @returns           the result; on failure ok is false, error holds the message and
                           every other member except sampleRate keeps its default
    */
    Result analyse (const juce::AudioBuffer<float>& sample, double sampleRate, const Settings& settings);

    /** Where analyse() starts reading a sample and the level it divides by. */
    struct Trim
    {
        /** Index of the sample that becomes sample 0 of the analysis: 0.5 ms before the first
            sample at 2 % of the peak, never below 0. */
        int start = 0;

        /** Largest absolute value of the sample's first channel; 0 for a sample without samples. */
        float peak = 0.0f;
    };

    /** The trim start and peak that analyse() finds for this sample (first channel only). For a
        sample whose peak is below 1e-5 the start is 0.
        @param sample      the sample as given to analyse()
        @param sampleRate  its rate in Hz, above 0
    */
    Trim trimOf (const juce::AudioBuffer<float>& sample, double sampleRate);

    /** One point of a cycle's waveform: the oscillator phase in cycles and the value there. */
    struct PhaseValue
    {
        float phase = 0.0f;
        float value = 0.0f;
    };

    /** Resamples (phase, value) points, sorted by phase, into one wave-table row: value j at
        phase j / 1024 for j = 0 .. OscShape::rowSize - 1. Phases at or before the first point
        take its value, phases at or after the last point take the last value, the rest are
        interpolated linearly between the last point at or below the phase and the next one.
        One forward sweep.
        @param points  at least one point, ascending in phase
        @param row     OscShape::rowSize floats to write
    */
    void resampleRow (const std::vector<PhaseValue>& points, float* row) noexcept;
}
