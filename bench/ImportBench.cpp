// A whole kick import of a 3 s stereo kick file, for each choice: reading the file, analysing it
// and publishing curves, wave table, click and source on the processor, undo step included.

#include "processor/PluginProcessor.h"

#include "tests/support/KickSignals.h"
#include "tests/support/TestAudioFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace
{
    /** A 3 s stereo kick at 44.1 kHz that sounds for the whole 3 s, with a noise transient and
        a narrower right channel, as a 24-bit WAV file. */
    juce::File threeSecondStereoKick()
    {
        const double rate = 44100.0;

        KickSignals::SweptKick kick;
        kick.endHz = 45.0f;
        kick.decaySeconds = 1.5f;
        kick.seconds = 3.0f;
        kick.noiseMs = 4.0f;
        const auto mono = kick.render (rate);

        juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
        stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
        stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
        stereo.applyGain (1, 0, mono.getNumSamples(), 0.7f);

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile ("import-bench-kick.wav");
        TestAudioFiles::write (file, stereo, rate);
        return file;
    }

    void importThreeSecondStereoKick (benchmark::State& state)
    {
        const int choice = (int) state.range (0);
        const auto file = threeSecondStereoKick();

        PelloryProcessor processor;
        processor.prepareToPlay (44100.0, 512);

        for (auto _ : state)
        {
            const auto message = processor.importWithChoice (file, choice);

            if (message.isNotEmpty())
            {
                state.SkipWithError (message.toRawUTF8());
                break;
            }

            // Let the asynchronous update that the import scheduled run outside the timing.
            state.PauseTiming();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            state.ResumeTiming();
        }

        file.deleteFile();
    }
}

BENCHMARK (importThreeSecondStereoKick)->ArgName ("choice")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);

#include "bench/BenchMain.h"
