#include "analysis/SampleAnalysis.h"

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
        kick.seconds = 3.2f;
        kick.noiseMs = 4.0f;
        return kick.render (rate);
    }

    void analyseThreeSecondKick (benchmark::State& state)
    {
        const double rate = 44100.0;
        const auto sample = threeSecondKick (rate);
        SampleAnalysis::Settings settings;
        settings.mode = (int) state.range (0);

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
            SampleAnalysis::filtfilt (sample.getWritePointer (0), n, 44100.0, 600.0f, false);
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK (analyseThreeSecondKick)->ArgName ("topMode")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (filterThreeSeconds)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
