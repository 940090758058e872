// Cost of the message-thread work around a whole kick: applying a state document, taking undo
// steps (plain and full), undo and redo, and the preview render and WAV export.

#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
    std::shared_ptr<ClickSample> stereoSample (double rate, double seconds, const juce::String& name)
    {
        auto sample = std::make_shared<ClickSample>();
        sample->sampleRate = rate;
        sample->name = name;
        const auto n = (int) (rate * seconds);
        sample->buffer.setSize (2, n);
        juce::Random random (42);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                sample->buffer.setSample (ch, i, (float) (std::exp (-i / (0.05 * rate)) * (std::sin (0.02 * i * (ch + 1)) + 0.1 * random.nextFloat())));

        return sample;
    }

    OscShape shapeOf (int cycles)
    {
        OscShape shape;

        for (int c = 0; c < cycles; ++c)
        {
            shape.cycleTimes.push_back (0.004f * (float) c);
            const auto amp = 1.0 - 0.5 * c / cycles;

            for (int k = 0; k < OscShape::rowSize; ++k)
            {
                const auto w = juce::MathConstants<double>::twoPi * k / OscShape::cycleSize;
                shape.table.push_back ((float) (amp * std::sin (w + 1.0) + 0.1 * std::sin (2.0 * w)));
            }
        }

        shape.side = shape.table;
        return shape;
    }

    /** An imported SYNTHESIS-like kick: a stored stereo click of 0.5 s, a 3 s stereo source at
        48 kHz and a wave table of 300 cycles with its side table. */
    void makeRichKick (PelloryProcessor& p)
    {
        p.setClickSampleBuffer (stereoSample (48000.0, 0.5, "Top"), {});
        p.setSourceSample (stereoSample (48000.0, 3.0, "Source"));
        p.setOscShape (shapeOf (300));
    }
}

static void BM_ApplyStateXmlRichKick (benchmark::State& state)
{
    PelloryProcessor p;
    makeRichKick (p);
    const auto document = p.createStateXml();

    for (auto _ : state)
        p.applyStateXml (*document);
}
BENCHMARK (BM_ApplyStateXmlRichKick)->Unit (benchmark::kMillisecond);

static void BM_TakeSnapshot (benchmark::State& state)
{
    PelloryProcessor p;
    makeRichKick (p);
    const bool withDocument = state.range (0) != 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (p.takeSnapshot (true, withDocument));

    state.SetLabel (withDocument ? "full step" : "plain step with click");
}
BENCHMARK (BM_TakeSnapshot)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

static void BM_UndoRedoPlainStep (benchmark::State& state)
{
    PelloryProcessor p;
    p.pushUndo (false);

    for (auto _ : state)
    {
        p.undo();
        p.redo();
    }
}
BENCHMARK (BM_UndoRedoPlainStep)->Unit (benchmark::kMicrosecond);

static void BM_RenderPreviewDefaultKick (benchmark::State& state)
{
    PelloryProcessor p;
    juce::AudioBuffer<float> buffer;

    for (auto _ : state)
        p.renderPreview (buffer, -1);
}
BENCHMARK (BM_RenderPreviewDefaultKick)->Unit (benchmark::kMillisecond);

static void BM_ExportToWavDefaultKick (benchmark::State& state)
{
    PelloryProcessor p;

    for (auto _ : state)
    {
        const auto file = p.exportToWav (-1);
        state.PauseTiming();
        file.deleteFile();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_ExportToWavDefaultKick)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
