#include "bench/BenchAudio.h"
#include "engine/Tolvane.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Real-time factors: seconds of audio rendered per second of processing, reported as the rate
// counter "realtime_x" (printed with a "/s" suffix; higher is better), and items per second as
// samples per second. The kick is the default one as the plug-in plays it: default curves, every
// parameter at its default. Beside it runs the floor: the same length of kick from a plain sinf
// loop with exponential pitch and amplitude decay; the run ends with the one-shot's time as a
// multiple of the floor's.

namespace
{
    constexpr double rate = 48000.0;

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

        reportAudio (state, out.getNumSamples(), rate);
    }

    /** The floor: as many samples of a kick from sinf, the pitch falling exponentially from
        1200 Hz to 50 Hz and the level from 1 to silence, into a buffer of the same size. The
        count is taken from one untimed one-shot render of the default kick. */
    void sinfKickFloor (benchmark::State& state)
    {
        juce::AudioBuffer<float> oneShot;
        {
            Tolvane engine;
            engine.prepare (rate, 512);
            engine.renderOneShot (oneShot, 36, KickParams::fromSources ({}), EnvelopeSet());
        }

        const int n = oneShot.getNumSamples();
        std::vector<float> out ((size_t) n);
        const float twoPi = juce::MathConstants<float>::twoPi;
        const float pitchDecay = std::exp (-1.0f / (0.02f * (float) rate));
        const float ampDecay = std::exp (-1.0f / (0.15f * (float) rate));

        for (auto _ : state)
        {
            float sweep = 1150.0f, amp = 1.0f, phase = 0.0f;

            for (int i = 0; i < n; ++i)
            {
                out[(size_t) i] = amp * std::sin (phase);
                phase += twoPi * (50.0f + sweep) / (float) rate;
                phase = phase >= twoPi ? phase - twoPi : phase;
                sweep *= pitchDecay;
                amp *= ampDecay;
            }

            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }

        reportAudio (state, n, rate);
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

        reportAudio (state, blockSize, rate);
    }

    /** The console output, then the one-shot's time per sample as a multiple of the floor's. */
    class RatioReporter : public benchmark::ConsoleReporter
    {
    public:
        RatioReporter() : ConsoleReporter (OO_Tabular) {}

        void ReportRuns (const std::vector<Run>& runs) override
        {
            for (const auto& run : runs)
                if (run.run_type == Run::RT_Iteration && ! run.error_occurred && run.iterations > 0)
                    timePerIteration[run.run_name.function_name] = run.GetAdjustedCPUTime();

            ConsoleReporter::ReportRuns (runs);
        }

        void Finalize() override
        {
            ConsoleReporter::Finalize();

            const auto subject = timePerIteration.find ("defaultKickOneShot");
            const auto floor = timePerIteration.find ("sinfKickFloor");

            // Both render the same number of samples in the same time unit, so their times
            // compare directly.
            if (subject != timePerIteration.end() && floor != timePerIteration.end() && floor->second > 0.0)
                std::printf ("defaultKickOneShot takes %.2fx the time of the sinf floor\n", subject->second / floor->second);
        }

    private:
        std::map<std::string, double> timePerIteration;
    };
}

BENCHMARK (sinfKickFloor)->Unit (benchmark::kMillisecond);
BENCHMARK (defaultKickOneShot)->Unit (benchmark::kMillisecond);
BENCHMARK (defaultKickProcess)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
