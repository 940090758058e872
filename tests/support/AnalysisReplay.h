#pragma once

#include "analysis/SampleAnalysis.h"
#include "tests/support/EngineKick.h"

#include <memory>

/** Plays an analysis result back with the engine. */
namespace AnalysisReplay
{
    /** The engine's replay of an analysis: its pitch and amplitude curves, start phase and length
        (held within 50..3000 ms), no click, at the analysed rate.
        @param shape  the wave table to play; null plays the sine oscillator
    */
    inline EngineKick::Design designOf (const SampleAnalysis::Result& result, std::shared_ptr<const OscShape> shape = nullptr)
    {
        EngineKick::Design d;
        d.sampleRate = result.sampleRate;
        d.lengthMs = juce::jlimit (50.0f, 3000.0f, result.lengthMs);
        d.pitch = result.pitch;
        d.amp = result.amp;
        d.oscPhase = result.startPhase;
        d.clickOn = false;
        d.shape = std::move (shape);
        return d;
    }
}
