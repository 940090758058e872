/*
 * Times the sample analysis on synthetic kicks of about three seconds, and the zero-phase filter
 * on its own. Each benchmark renders its input before the timed loop, so only the analysis or
 * filter call is measured. The two engine-kick benchmarks use the same sound at the same rate, so
 * their times can be compared to see what the synthesis setting costs.
 */
#include "analysis/SampleAnalysis.h"

#include "tests/support/EngineKick.h"
#include "tests/support/KickSignals.h"

#include <benchmark/benchmark.h>

namespace
{
    /** A kick that sounds for the whole 3 s the analysis looks at, with a noise transient. */
    juce::AudioBuffer<float> threeSecondKick (double rate)
    {
        KickSignals::SweptKick kick;
        kick.endHz = 45.0f;
        kick.decaySeconds = 1.5f;
        // Keep this above 3 s: filterThreeSeconds takes 3 * 44100 = 132300 samples from this
        // buffer without checking its length.
        kick.seconds = 3.2f;
        kick.noiseMs = 4.0f;
        return kick.render (rate);
    }

    /** A 3 s kick of the engine: falling pitch, long decay and the noise click. */
    juce::AudioBuffer<float> threeSecondEngineKick (double rate)
    {
        EngineKick::Design d;
        d.sampleRate = rate;
        d.lengthMs = 3000.0f;
        d.pitch = EngineKick::curve (0, { { 0.0f, 200.0f, -0.5f }, { 0.05f, 60.0f, 0.0f }, { 1.0f, 42.0f, 0.0f } });
        d.amp = EngineKick::curve (1, { { 0.0f, 1.0f, 0.0f }, { 0.8f, 0.4f, 0.4f }, { 1.0f, 0.0f, 0.0f } });
        return EngineKick::render (d);
    }

    void analyseThreeSecondKick (benchmark::State& state)
    {
        const double rate = 44100.0;
        const auto sample = threeSecondKick (rate);
        SampleAnalysis::Settings settings;
        // The mode comes from the Arg values at the registration, so 0, 1 and 2 are timed as
        // separate runs.
        settings.mode = (int) state.range (0);

        for (auto _ : state)
        {
            auto result = SampleAnalysis::analyse (sample, rate, settings);
            // Uses the result, so that the compiler can't drop the analysis as dead work.
            benchmark::DoNotOptimize (result.ok);
        }
    }

    void analyseThreeSecondEngineKick (benchmark::State& state)
    {
        const double rate = 44100.0;
        const auto sample = threeSecondEngineKick (rate);

        for (auto _ : state)
        {
            auto result = SampleAnalysis::analyse (sample, rate, {});
            benchmark::DoNotOptimize (result.ok);
        }
    }

    /** The wave-table analysis of the 3 s engine kick: the refinement passes integrate the
        pitch curve over the whole kick, then the table is cut. */
    void analyseThreeSecondKickAsSynthesis (benchmark::State& state)
    {
        const double rate = 44100.0;
        const auto sample = threeSecondEngineKick (rate);
        SampleAnalysis::Settings settings;
        settings.synthesis = true;

        for (auto _ : state)
        {
            auto result = SampleAnalysis::analyse (sample, rate, settings);
            benchmark::DoNotOptimize (result.ok);
        }
    }

    void filterThreeSeconds (benchmark::State& state)
    {
        auto sample = threeSecondKick (44100.0);
        const int n = (int) (3 * 44100);

        for (auto _ : state)
        {
            // The buffer is not restored between iterations: each one filters the output of the
            // one before. A fresh copy here would add the copying to the measured time.
            SampleAnalysis::filtfilt (sample.getWritePointer (0), n, 44100.0, 600.0f, false);
            // The filter's only product is the written samples, so the compiler is told that
            // memory is observed.
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (analyseThreeSecondKick)->ArgName ("topMode")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (analyseThreeSecondEngineKick)->Unit (benchmark::kMillisecond);
BENCHMARK (analyseThreeSecondKickAsSynthesis)->Unit (benchmark::kMillisecond);
BENCHMARK (filterThreeSeconds)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
