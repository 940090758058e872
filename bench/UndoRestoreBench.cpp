// Cost of the message-thread work around a whole kick: applying a state document, taking undo
// steps (plain and full), undo and redo, and the preview render and WAV export.

#include "processor/PluginProcessor.h"
#include "bench/BenchSignals.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
    /** An imported SYNTHESIS-like kick: a stored stereo click of 0.5 s, a 3 s stereo source at
        48 kHz and a wave table of 300 cycles with its side table. */
    void makeRichKick (PelloryProcessor& p)
    {
        p.setClickSampleBuffer (BenchSignals::stereoSample (48000.0, 0.5, "Top"), {});
        p.setSourceSample (BenchSignals::stereoSample (48000.0, 3.0, "Source"));
        p.setOscShape (BenchSignals::shapeOf (300, 0.004f));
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

#include "bench/BenchMain.h"
