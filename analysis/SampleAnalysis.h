#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "analysis/CurveSimplify.h"
#include "analysis/ZeroPhaseFilter.h"
#include "engine/Envelope.h"
#include "engine/OscShape.h"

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
}
