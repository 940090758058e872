// A whole kick import of a 3 s stereo kick file, for each choice: reading the file, analysing it
// and publishing curves, wave table, click and source on the processor, undo step included.
// Then the file door alone: 4 s of a stereo WAV or AIFF file read as clicks and kicks are read
// (the container's first bytes, then the plug-in's own libsndfile), beside libsndfile alone and
// the framework's own reader of the same file.

#include "processor/ClickLayer.h"
#include "processor/PluginProcessor.h"

#include "tests/support/KickSignals.h"
#include "tests/support/TestAudioFiles.h"

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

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

    /** 4 s of a stereo kick at 44.1 kHz as a 24-bit WAV (format 0) or AIFF (format 1) file. */
    juce::File fourSecondStereoFile (int format)
    {
        const auto audio = TestAudioFiles::tones (2, 4 * 44100, 44100.0, 60.0);
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (format == 0 ? "door-bench.wav" : "door-bench.aiff");
        TestAudioFiles::write (file, audio, 44100.0);
        return file;
    }

    void readFourSecondFileThroughTheDoor (benchmark::State& state)
    {
        const auto file = fourSecondStereoFile ((int) state.range (0));
        juce::AudioFormatManager formats;
        ClickLayer::registerFileFormats (formats);

        for (auto _ : state)
        {
            juce::AudioBuffer<float> audio;
            double rate = 0.0;
            juce::String name;

            if (! ClickLayer::readAudioFile (formats, file, audio, rate, name))
            {
                state.SkipWithError ("the file was refused");
                break;
            }

            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }

        file.deleteFile();
    }

    void readFourSecondFileThroughLibsndfileAlone (benchmark::State& state)
    {
        const auto file = fourSecondStereoFile ((int) state.range (0));

        for (auto _ : state)
        {
            SF_INFO info {};
            auto* opened = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);

            if (opened == nullptr)
            {
                state.SkipWithError ("libsndfile refused the file");
                break;
            }

            std::vector<float> samples ((size_t) (info.frames * info.channels));
            sf_readf_float (opened, samples.data(), info.frames);
            sf_close (opened);
            benchmark::DoNotOptimize (samples.data());
        }

        file.deleteFile();
    }

    void readFourSecondFileThroughTheFrameworkReader (benchmark::State& state)
    {
        const auto file = fourSecondStereoFile ((int) state.range (0));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        for (auto _ : state)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            benchmark::DoNotOptimize (audio.getReadPointer (0));
        }

        file.deleteFile();
    }
}

BENCHMARK (importThreeSecondStereoKick)->ArgName ("choice")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (readFourSecondFileThroughTheDoor)->ArgName ("aiff")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (readFourSecondFileThroughLibsndfileAlone)->ArgName ("aiff")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (readFourSecondFileThroughTheFrameworkReader)->ArgName ("aiff")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

#include "bench/BenchMain.h"
