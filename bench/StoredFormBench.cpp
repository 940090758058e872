// Cost of the stored forms on the message thread: click audio coding, reading a stored wave
// table (with its cleaning and tail), and writing the whole state document.

#include "engine/OscShape.h"
#include "processor/ClickCoding.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{
    ClickSample stereoClick (double rate, double seconds)
    {
        ClickSample click;
        click.sampleRate = rate;
        const auto n = (int) (rate * seconds);
        click.buffer.setSize (2, n);
        juce::Random random (42);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                click.buffer.setSample (ch, i, (float) (std::exp (-i / (0.05 * rate)) * (std::sin (0.02 * i * (ch + 1)) + 0.1 * random.nextFloat())));

        return click;
    }

    OscShape shapeOf (int cycles)
    {
        OscShape shape;

        for (int c = 0; c < cycles; ++c)
        {
            shape.cycleTimes.push_back (0.01f * (float) c);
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
}

static void BM_EncodeClickOneSecondStereo48k (benchmark::State& state)
{
    const auto click = stereoClick (48000.0, 1.0);

    for (auto _ : state)
    {
        float scale = 1.0f;
        benchmark::DoNotOptimize (ClickCoding::encodeClick (click, scale));
    }
}
BENCHMARK (BM_EncodeClickOneSecondStereo48k)->Unit (benchmark::kMillisecond);

static void BM_DecodeClickOneSecondStereo48k (benchmark::State& state)
{
    float scale = 1.0f;
    const auto text = ClickCoding::encodeClick (stereoClick (48000.0, 1.0), scale);

    for (auto _ : state)
        benchmark::DoNotOptimize (ClickCoding::decodeClick (text, scale, "bench"));
}
BENCHMARK (BM_DecodeClickOneSecondStereo48k)->Unit (benchmark::kMillisecond);

static void BM_ShapeFromStoredForm (benchmark::State& state)
{
    const auto shape = shapeOf ((int) state.range (0));
    const auto text = shape.toStoredForm();
    const auto sideText = shape.toStoredSideForm();

    for (auto _ : state)
    {
        OscShape out;
        benchmark::DoNotOptimize (OscShape::fromStoredForm (text, sideText, out));
    }
}
BENCHMARK (BM_ShapeFromStoredForm)->Arg (60)->Arg (600)->Unit (benchmark::kMillisecond);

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

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
