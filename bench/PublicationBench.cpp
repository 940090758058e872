// Cost of publishing curves: the lock spans are integrated over every sample of the kick on the
// message thread, so a long kick at a high rate with a lock on every cycle is the worst case.
// The whole publication should take well under an editor frame (aim: under 10 ms).

#include "engine/EnvelopeSet.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float kickSeconds = 3.0f;
    constexpr double sampleRate = 96000.0;

    /** A 3 s kick whose pitch falls from 300 Hz to 45 Hz, with a locked point on every cycle
        start, as a synthesis import makes it. */
    EnvelopeSet lockedKick()
    {
        EnvelopeSet set;
        set.pitch.points.clear();
        double seconds = 0.0;
        int cycle = 0;

        while (seconds < kickSeconds)
        {
            const double hz = 45.0 + 255.0 * std::exp (-seconds / 0.08);
            EnvelopePoint p;
            p.t = (float) (seconds / kickSeconds);
            p.v = (float) hz;
            p.c = -0.1f;
            p.lock = cycle > 0;
            p.al = true;
            p.lp = (float) (0.05 * (cycle % 7));
            set.pitch.points.push_back (p);
            seconds += 1.0 / hz;
            ++cycle;
        }

        return set;
    }

    /** The same integration with the curve searched afresh at every sample, as a baseline. */
    double searchedPerSample (const Envelope& pitch)
    {
        const double d = (double) kickSeconds * sampleRate;
        float previous = 0.0f;
        double accumulated = 0.0;

        for (const auto& p : pitch.points)
        {
            if (! p.lock || ! (p.t > previous))
                continue;

            for (auto k = (long long) std::ceil (previous * d); k < (long long) std::ceil (p.t * d); ++k)
                accumulated += (double) std::max (pitch.valueAt ((float) (k / d)), 1.0f) / sampleRate;

            accumulated += p.lp;
            previous = p.t;
        }

        return accumulated;
    }
}

static void BM_ComputePhaseLocks (benchmark::State& state)
{
    const auto set = lockedKick();
    std::vector<LockSpan> spans;

    for (auto _ : state)
    {
        set.pitch.computePhaseLocks (kickSeconds, sampleRate, spans, nullptr);
        benchmark::DoNotOptimize (spans.data());
    }

    state.counters["locks"] = (double) spans.size();
}
BENCHMARK (BM_ComputePhaseLocks)->Unit (benchmark::kMillisecond);

static void BM_SearchPerSampleBaseline (benchmark::State& state)
{
    const auto set = lockedKick();

    for (auto _ : state)
        benchmark::DoNotOptimize (searchedPerSample (set.pitch));
}
BENCHMARK (BM_SearchPerSampleBaseline)->Unit (benchmark::kMillisecond);

static void BM_SetEnvelopes (benchmark::State& state)
{
    PelloryProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    processor.setParam ("length", kickSeconds * 1000.0f);
    const auto set = lockedKick();

    for (auto _ : state)
        processor.setEnvelopes (set);

    state.counters["locks"] = (double) processor.getEnvelopes()->lockSpans.size();
}
BENCHMARK (BM_SetEnvelopes)->Unit (benchmark::kMillisecond);

#include "bench/BenchMain.h"
