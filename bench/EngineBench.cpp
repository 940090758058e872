#include "engine/Tolvane.h"

#include <benchmark/benchmark.h>

// Real-time factors: seconds of audio rendered per second of processing, reported as the rate
// counter "realtime_x" (printed with a "/s" suffix; higher is better). The kick is the default one
// as the plug-in plays it: default curves, every parameter at its default.

namespace
{
    constexpr double rate = 48000.0;

    void reportRealtimeFactor (benchmark::State& state, double audioSecondsPerIteration)
    {
        state.counters["realtime_x"] = benchmark::Counter (audioSecondsPerIteration * (double) state.iterations(),
                                                           benchmark::Counter::kIsRate);
    }

    /** The default kick (default curves and parameters, 600 ms) as a one-shot render. */
    void defaultKickOneShot (benchmark::State& state)
    {
        Tolvane engine;
        engine.prepare (rate, 512);
        const auto params = KickParams::fromSources ({});
        const EnvelopeSet env;
        juce::AudioBuffer<float> out;

        for (auto _ : state)
        {
            engine.renderOneShot (out, 36, params, env);
            benchmark::DoNotOptimize (out.getReadPointer (0));
        }

        reportRealtimeFactor (state, (double) out.getNumSamples() / rate);
    }

    /** Block-wise playback of the default kick, retriggered every 650 ms, in blocks of range(0). */
    void defaultKickProcess (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        Tolvane engine;
        engine.prepare (rate, blockSize);
        const auto params = KickParams::fromSources ({});
        const EnvelopeSet env;

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer noteMidi, noMidi;
        const juce::uint8 noteOn[] = { 0x90, 36, 127 };
        noteMidi.addEvent (noteOn, 3, 0);

        const int blocksPerNote = (int) (0.65 * rate) / blockSize;
        int block = 0;

        for (auto _ : state)
        {
            engine.process (buffer, block == 0 ? noteMidi : noMidi, params, env);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            block = (block + 1) % blocksPerNote;
        }

        reportRealtimeFactor (state, (double) blockSize / rate);
    }
}

BENCHMARK (defaultKickOneShot)->Unit (benchmark::kMillisecond);
BENCHMARK (defaultKickProcess)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
