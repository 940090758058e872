#pragma once

#include "engine/ClickSample.h"
#include "engine/EnvelopeSet.h"
#include "engine/KickParams.h"
#include "engine/Tolvane.h"
#include "tests/support/CurveFixtures.h"

#include <memory>
#include <vector>

/** Renders kicks with the engine, its effect chain left transparent (no shaper, no master
    filters, 0 dB output), so a test knows exactly what the oscillator and the click play. */
namespace EngineKick
{
    /** What to render. */
    struct Design
    {
        double sampleRate = 44100.0;
        float lengthMs = 400.0f;
        Envelope pitch { 0, {} };
        Envelope amp { 1, {} };
        float oscPhase = 0.0f;                        /**< start phase in cycles */
        bool clickOn = true;
        std::shared_ptr<const ClickSample> click;    /**< null: the engine's 30 ms noise click */
        bool withLocks = true;                       /**< compute the lock spans of the pitch curve */
        float harmonics = 0.0f;                      /**< level of the flat harm curve (second harmonic) */
        std::shared_ptr<const OscShape> shape;       /**< null: the sine oscillator */
    };

    inline Envelope curve (int kind, std::initializer_list<CurveFixtures::TVC> points);

    /** The kick's length in seconds as the engine uses it. */
    inline float lengthSeconds (const Design& d) { return std::max (d.lengthMs * 0.001f, 0.01f); }

    /** The kick and 50 ms after it: one channel, two (left, right) for a shape with a side table. phaseTrace, when given, receives the
        oscillator phase of every sample from the note start. */
    inline juce::AudioBuffer<float> render (const Design& d, std::vector<float>* phaseTrace = nullptr)
    {
        KickParams params;
        params.length = d.lengthMs;
        params.oscPhase = d.oscPhase;
        params.outGain = 0.0f;
        params.clickOn = d.clickOn;

        EnvelopeSet curves;
        curves.pitch = d.pitch;
        curves.amp = d.amp;
        curves.harm = curve (1, { { 0.0f, d.harmonics, 0.0f }, { 1.0f, d.harmonics, 0.0f } });

        if (d.withLocks)
            curves.pitch.computePhaseLocks (lengthSeconds (d), d.sampleRate, curves.lockSpans, nullptr);

        Tolvane engine;
        engine.prepare (d.sampleRate, 512);
        engine.click = d.click;
        engine.shape = d.shape;
        engine.tracePhase = phaseTrace;

        juce::AudioBuffer<float> out;
        engine.renderOneShot (out, 36, params, curves);
        return out;
    }

    /** A curve from (t, v, c) triples. */
    inline Envelope curve (int kind, std::initializer_list<CurveFixtures::TVC> points)
    {
        return CurveFixtures::makeCurve (kind, points);
    }
}
