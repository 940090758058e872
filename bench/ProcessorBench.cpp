#include "bench/BenchAudio.h"
#include "processor/ClickLayer.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

// The whole audio callback (hand-overs, parameter snapshot, engine, silence floor) against the
// engine alone under the same load: the default kick at 48 kHz, retriggered every 650 ms.
// Real-time factors are reported as the rate counter "realtime_x" (higher is better); items are
// samples.

namespace
{
    constexpr double rate = 48000.0;

    template <typename Render>
    void playKicks (benchmark::State& state, int blockSize, Render&& render)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer noteMidi, noMidi;
        noteMidi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);

        const int blocksPerNote = std::max (1, (int) (0.65 * rate) / blockSize);
        int block = 0;

        // The callback may consume its MIDI buffer, so each block gets a fresh copy.
        juce::MidiBuffer blockMidi;
        blockMidi.ensureSize (256);

        for (auto _ : state)
        {
            blockMidi.clear();
            blockMidi.addEvents (block == 0 ? noteMidi : noMidi, 0, -1, 0);
            render (buffer, blockMidi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            block = (block + 1) % blocksPerNote;
        }

        reportAudio (state, blockSize, rate);
    }

    /** The engine alone with the processor's start-up click: the baseline. */
    void engineOnly (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        Tolvane engine;
        engine.prepare (rate, blockSize);
        engine.click = ClickLayer::makeBuiltinClick();
        const auto params = KickParams::fromSources ({});
        const EnvelopeSet env;

        playKicks (state, blockSize, [&] (auto& buffer, auto& midi) { engine.process (buffer, midi, params, env); });
    }

    /** The processor's callback with blocks of the prepared size. */
    void audioCallback (benchmark::State& state)
    {
        const int blockSize = (int) state.range (0);
        PelloryProcessor processor;
        processor.prepareToPlay (rate, blockSize);

        playKicks (state, blockSize, [&] (auto& buffer, auto& midi) { processor.processBlock (buffer, midi); });
    }

    /** The processor's callback with blocks eight times the prepared 512, rendered in pieces. */
    void audioCallbackLongBlocks (benchmark::State& state)
    {
        PelloryProcessor processor;
        processor.prepareToPlay (rate, 512);

        playKicks (state, 4096, [&] (auto& buffer, auto& midi) { processor.processBlock (buffer, midi); });
    }
}

BENCHMARK (engineOnly)->Arg (64)->Arg (512);
BENCHMARK (audioCallback)->Arg (64)->Arg (512);
BENCHMARK (audioCallbackLongBlocks);

#include "bench/BenchMain.h"
