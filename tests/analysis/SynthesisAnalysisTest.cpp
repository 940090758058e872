#include "analysis/SampleAnalysis.h"

#include "support/EngineKick.h"
#include "support/KickSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using SampleAnalysis::analyse;
using SampleAnalysis::Result;
using SampleAnalysis::Settings;

namespace
{
    Settings synthesis()
    {
        Settings s;
        s.synthesis = true;
        return s;
    }

    /** The engine's replay of a SYNTHESIS analysis: its curves, start phase and length, and the
        wave table as the analysis made it. */
    EngineKick::Design playback (const Result& result)
    {
        EngineKick::Design d;
        d.sampleRate = result.sampleRate;
        d.lengthMs = juce::jlimit (50.0f, 3000.0f, result.lengthMs);
        d.pitch = result.pitch;
        d.amp = result.amp;
        d.oscPhase = result.startPhase;
        d.clickOn = false;
        d.shape = std::make_shared<OscShape> (result.shape);
        return d;
    }
}

TEST (SynthesisAnalysis, WaveTableReplaysTheKickSampleBySample)
{
    // Kicks of the sine oscillator, with and without the second harmonic, started at odd phases.
    // The analysis cuts one row per oscillator cycle along the phase the voice will have; played
    // by the engine with the analysed curves and rows, the kick comes back sample by sample. The
    // rows are only exact when they are cut along the voice's own phase law and when their guard
    // samples continue each cycle into the next, where the voice crossfades rows.
    using EngineKick::curve;

    struct Case
    {
        const char* name;
        EngineKick::Design design;
    };

    std::vector<Case> cases;
    EngineKick::Design d;
    d.clickOn = false;

    d.sampleRate = 44100.0;
    d.lengthMs = 400.0f;
    d.pitch = curve (0, { { 0.0f, 180.0f, -0.4f }, { 0.2f, 55.0f, 0.0f }, { 1.0f, 45.0f, 0.0f } });
    d.amp = curve (1, { { 0.0f, 0.9f, 0.0f }, { 0.5f, 0.6f, 0.4f }, { 0.85f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    d.harmonics = 0.5f;
    d.oscPhase = 0.3f;
    cases.push_back ({ "400 ms at 44.1 kHz with its second harmonic", d });

    d.sampleRate = 48000.0;
    d.lengthMs = 250.0f;
    d.pitch = curve (0, { { 0.0f, 330.0f, -0.5f }, { 0.15f, 110.0f, 0.0f }, { 1.0f, 85.0f, 0.0f } });
    d.harmonics = 0.0f;
    d.oscPhase = 0.0f;
    cases.push_back ({ "250 ms at 48 kHz, high sine", d });

    d.sampleRate = 96000.0;
    d.lengthMs = 900.0f;
    d.pitch = curve (0, { { 0.0f, 120.0f, -0.3f }, { 0.3f, 48.0f, 0.0f }, { 1.0f, 40.0f, 0.0f } });
    d.amp = curve (1, { { 0.0f, 1.0f, 0.0f }, { 0.7f, 0.5f, 0.5f }, { 1.0f, 0.0f, 0.0f } });
    d.harmonics = 0.3f;
    d.oscPhase = 0.6f;
    cases.push_back ({ "900 ms at 96 kHz, low, to the very end", d });

    for (const auto& c : cases)
    {
        const auto source = EngineKick::render (c.design);
        const auto trim = SampleAnalysis::trimOf (source, c.design.sampleRate);
        const auto result = analyse (source, c.design.sampleRate, synthesis());
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;
        ASSERT_GE (result.shape.numCycles(), 10) << c.name;

        const auto replay = EngineKick::render (playback (result));
        const int n = (int) (result.lengthMs * 0.001f * (float) c.design.sampleRate);
        ASSERT_LE (n, replay.getNumSamples()) << c.name;
        ASSERT_LE (trim.start + n, source.getNumSamples()) << c.name;

        double errorSum = 0.0, signalSum = 0.0;
        float worst = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const float original = source.getSample (0, trim.start + i) / trim.peak;
            const float error = replay.getSample (0, i) - original;
            errorSum += (double) error * error;
            signalSum += (double) original * original;
            worst = std::max (worst, std::abs (error));
        }

        EXPECT_LT (10.0 * std::log10 (errorSum / signalSum), -80.0) << c.name << ": replay against the original, dB";
        EXPECT_LT (worst, 3.0e-3f) << c.name << ": largest sample error, the original's peak being 1";
    }
}
