#include "bench/BenchAudio.h"
#include "engine/Tolvane.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** The snapshot of a freshly loaded plug-in: the knobs at their defaults. */
    KickParams defaultKick()
    {
        KickParams params;
        params.masterLP = 17000.0f;
        return params;
    }

    /** The default kick with every chain stage running: the Analog shaper in serial mode, the
        shape EQ with tilt, the kick filter and both master cuts at 36 dB per octave. */
    KickParams everyStage()
    {
        auto params = defaultKick();
        params.fxSerial = true;
        params.fxType = 5;
        params.distAmt = 0.5f;
        params.eqShape = 0.4f;
        params.shapeTilt = true;
        params.kickFilter = true;
        params.clickHP = 30.0f;
        params.clickLP = 15000.0f;
        params.masterHP = 30.0f;
        params.masterHPSlope = 4;
        params.masterLP = 14000.0f;
        params.masterLPSlope = 4;
        return params;
    }

    /** Renders one default kick (its 600 ms and 50 ms more) block by block through process().
        The counter "realtime" is the seconds of audio rendered per second of CPU time; items are
        samples. */
    void renderKick (benchmark::State& state, const KickParams& params)
    {
        Tolvane engine;
        engine.prepare (rate, blockSize);
        const EnvelopeSet envelopes;
        const int total = (int) ((params.length * 0.001 + 0.05) * rate);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer noteOn, none;
        noteOn.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);

        // As in the audio callback.
        const juce::ScopedNoDenormals noDenormals;

        for (auto _ : state)
        {
            engine.reset();

            for (int done = 0; done < total; done += blockSize)
            {
                engine.process (buffer, done == 0 ? noteOn : none, params, envelopes);
                benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
            }
        }

        const int renderedSamples = (total + blockSize - 1) / blockSize * blockSize;
        reportAudio (state, renderedSamples, rate, "realtime");
    }

    void dryKick (benchmark::State& state) { renderKick (state, defaultKick()); }
    void kickThroughEveryStage (benchmark::State& state) { renderKick (state, everyStage()); }

    /** As above, with serial mode's post high-pass and low-pass running as well. */
    void kickThroughEveryStageAndPostFilters (benchmark::State& state)
    {
        auto params = everyStage();
        params.distHP = 40.0f;
        params.distLP = 12000.0f;
        renderKick (state, params);
    }
}

BENCHMARK (dryKick)->Unit (benchmark::kMillisecond);
BENCHMARK (kickThroughEveryStage)->Unit (benchmark::kMillisecond);
BENCHMARK (kickThroughEveryStageAndPostFilters)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
