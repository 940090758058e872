#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

/** Reports a benchmark that renders audio: the real-time factor (seconds of audio rendered per
    second of processing, higher is better) as the rate counter counterName, and the samples as
    items.

    @param samplesPerIteration  the samples one iteration renders (per channel)
    @param sampleRate           the rate they are rendered at, in Hz
*/
inline void reportAudio (benchmark::State& state, int samplesPerIteration, double sampleRate,
                         const char* counterName = "realtime_x")
{
    state.counters[counterName] = benchmark::Counter ((double) samplesPerIteration / sampleRate * (double) state.iterations(),
                                                      benchmark::Counter::kIsRate);
    state.SetItemsProcessed ((int64_t) samplesPerIteration * (int64_t) state.iterations());
}
