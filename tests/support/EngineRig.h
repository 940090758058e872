#pragma once

#include "engine/Tolvane.h"

#include <cmath>
#include <vector>

/** Small helpers for driving a Tolvane engine in tests: MIDI events, block-wise rendering into one
    long buffer, and level measurements. */
namespace EngineRig
{
    struct Event
    {
        int sample;                 ///< absolute sample position in the whole render
        juce::uint8 bytes[3];
    };

    inline Event noteOn (int sample, int key, int velocity = 127) { return { sample, { 0x90, (juce::uint8) key, (juce::uint8) velocity } }; }
    inline Event noteOff (int sample, int key) { return { sample, { 0x80, (juce::uint8) key, 0 } }; }
    inline Event controller (int sample, int number, int value = 0) { return { sample, { 0xb0, (juce::uint8) number, (juce::uint8) value } }; }
    inline Event pitchWheel (int sample, int value14)
    {
        return { sample, { 0xe0, (juce::uint8) (value14 & 0x7f), (juce::uint8) ((value14 >> 7) & 0x7f) } };
    }

    /** Renders numSamples through process() in blocks of blockSize, each event in its block. */
    inline juce::AudioBuffer<float> render (Tolvane& engine, const KickParams& params, const EnvelopeSet& env,
                                            const std::vector<Event>& events, int numSamples, int blockSize,
                                            int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        out.clear();
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int len = juce::jmin (blockSize, numSamples - start);
            block.setSize (channels, len, false, false, true);
            midi.clear();

            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + len)
                    midi.addEvent (e.bytes, 3, e.sample - start);

            engine.process (block, midi, params, env);

            for (int ch = 0; ch < channels; ++ch)
                out.copyFrom (ch, start, block, ch, 0, len);
        }

        return out;
    }

    inline float peak (const float* x, int start, int end)
    {
        float p = 0.0f;
        for (int i = start; i < end; ++i)
            p = std::max (p, std::abs (x[i]));
        return p;
    }

    inline double rms (const float* x, int start, int end)
    {
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += (double) x[i] * x[i];
        return end > start ? std::sqrt (sum / (end - start)) : 0.0;
    }

    inline double toDb (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }

    /** Frequency from the mean spacing of rising zero crossings in [start, end). */
    inline double zeroCrossingFrequency (const float* x, int start, int end, double sampleRate)
    {
        double first = -1.0, last = -1.0;
        int crossings = 0;

        for (int i = start + 1; i < end; ++i)
        {
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            {
                const double pos = (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
                if (first < 0.0)
                    first = pos;
                else
                    ++crossings;
                last = pos;
            }
        }

        return crossings > 0 ? sampleRate * crossings / (last - first) : 0.0;
    }

    /** Amplitude of the component at frequency hz in [start, end), by a single-bin DFT. */
    inline double toneAmplitude (const float* x, int start, int end, double hz, double sampleRate)
    {
        double re = 0.0, im = 0.0;
        for (int i = start; i < end; ++i)
        {
            const double w = juce::MathConstants<double>::twoPi * hz * i / sampleRate;
            re += x[i] * std::cos (w);
            im -= x[i] * std::sin (w);
        }
        return 2.0 * std::sqrt (re * re + im * im) / (end - start);
    }

    /** An envelope set with a flat pitch and a flat amplitude (simple sine tests). */
    inline EnvelopeSet flatKick (float hz, float amp = 1.0f)
    {
        EnvelopeSet env;
        env.pitch.points = { EnvelopePoint { 0.0f, hz }, EnvelopePoint { 1.0f, hz } };
        env.amp.points = { EnvelopePoint { 0.0f, amp }, EnvelopePoint { 1.0f, amp } };
        env.clickAmp.points.clear();
        return env;
    }

    /** Parameters for a plain oscillator test: no click, no output gain, no velocity scaling. */
    inline KickParams plainParams()
    {
        KickParams p;
        p.clickOn = false;
        p.outGain = 0.0f;
        p.velocity = 0.0f;
        return p;
    }
}
