// Cost of the stored forms on the message thread: click audio coding, reading a stored wave
// table (with its cleaning and tail), and writing and reading the whole state document.

#include "engine/OscShape.h"
#include "processor/ClickCoding.h"
#include "processor/PluginProcessor.h"
#include "processor/UntrustedXml.h"
#include "bench/BenchSignals.h"

#include <benchmark/benchmark.h>
#include <cmath>

static void BM_EncodeClickOneSecondStereo48k (benchmark::State& state)
{
    const auto click = *BenchSignals::stereoSample (48000.0, 1.0);

    for (auto _ : state)
    {
        float scale = 1.0f;
        benchmark::DoNotOptimize (PelloryProcessor::encodeClick (click, scale));
    }
}
BENCHMARK (BM_EncodeClickOneSecondStereo48k)->Unit (benchmark::kMillisecond);

static void BM_DecodeClickOneSecondStereo48k (benchmark::State& state)
{
    float scale = 1.0f;
    const auto text = PelloryProcessor::encodeClick (*BenchSignals::stereoSample (48000.0, 1.0), scale);

    for (auto _ : state)
        benchmark::DoNotOptimize (PelloryProcessor::decodeClick (text, scale, "bench"));
}
BENCHMARK (BM_DecodeClickOneSecondStereo48k)->Unit (benchmark::kMillisecond);

static void BM_ShapeFromStoredForm (benchmark::State& state)
{
    const auto shape = BenchSignals::shapeOf ((int) state.range (0), 0.01f);
    const auto text = shape.toStoredForm();
    const auto sideText = shape.toStoredSideForm();

    for (auto _ : state)
    {
        OscShape out;
        benchmark::DoNotOptimize (OscShape::fromStoredForm (text, sideText, out));
    }
}
BENCHMARK (BM_ShapeFromStoredForm)->Arg (60)->Arg (600)->Unit (benchmark::kMillisecond);

/** A stored shape whose last quarter is cycles with a strong third harmonic: the cleaning drops
    them one at a time, each time against the median of the rows before. */
static void BM_ShapeFromStoredFormWithRaggedEnd (benchmark::State& state)
{
    const auto cycles = (int) state.range (0);
    OscShape shape;

    for (int c = 0; c < cycles; ++c)
    {
        shape.cycleTimes.push_back (0.01f * (float) c);
        const bool ragged = c >= cycles * 3 / 4;

        for (int k = 0; k < OscShape::rowSize; ++k)
        {
            const auto w = juce::MathConstants<double>::twoPi * k / OscShape::cycleSize;
            shape.table.push_back (ragged ? (float) (0.7 * std::sin (w) + 0.233 * std::sin (3.0 * w)) : (float) std::sin (w));
        }
    }

    const auto text = shape.toStoredForm();

    for (auto _ : state)
    {
        OscShape out;
        benchmark::DoNotOptimize (OscShape::fromStoredForm (text, {}, out));
    }
}
BENCHMARK (BM_ShapeFromStoredFormWithRaggedEnd)->Arg (400)->Arg (4000)->Unit (benchmark::kMillisecond);

static void BM_CreateStateXmlWithAllKnobCurves (benchmark::State& state)
{
    PelloryProcessor processor;
    EnvelopeSet set;

    for (int slot = 0; slot < Curve::numSlots; ++slot)
    {
        set.curves[(size_t) slot].points.resize (8);

        for (int i = 0; i < 8; ++i)
            set.curves[(size_t) slot].points[(size_t) i] = { (float) i / 7.0f, (float) (i % 2), 0.2f };

        set.curveOn[(size_t) slot] = true;
    }

    {
        auto shared = std::make_shared<const EnvelopeSet> (set);
        const juce::SpinLock::ScopedLockType lock (processor.envLock);
        processor.publishedEnvelopes = std::move (shared);
    }

    for (auto _ : state)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (BM_CreateStateXmlWithAllKnobCurves)->Unit (benchmark::kMicrosecond);

// Reading back a state that carries a one-second stereo click: the framework's parser alone
// (Arg 0) against the checked read every restore and preset load goes through, its pre-scan
// included (Arg 1).
static void BM_ReadStateDocumentWithClick (benchmark::State& state)
{
    PelloryProcessor processor;
    processor.setClickSampleBuffer (BenchSignals::stereoSample (48000.0, 1.0), {});

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto text = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize())->toString();
    const auto checked = state.range (0) != 0;

    for (auto _ : state)
        benchmark::DoNotOptimize (checked ? UntrustedXml::parse (text) : juce::parseXML (text));

    state.counters["bytes"] = (double) text.getNumBytesAsUTF8();
}
BENCHMARK (BM_ReadStateDocumentWithClick)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

#include "bench/BenchMain.h"
