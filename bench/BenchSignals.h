#pragma once

#include "engine/ClickSample.h"
#include "engine/OscShape.h"

#include <cmath>
#include <memory>

/** Stored content for the benchmarks that write, read and restore a kick's state. */
namespace BenchSignals
{
    /** A two-channel decaying tone with seeded noise, of the given length in seconds. */
    inline std::shared_ptr<ClickSample> stereoSample (double rate, double seconds, const juce::String& name = {})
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

    /** A wave table of the given number of cycles, cycleSeconds apart, with a side table equal
        to its rows. */
    inline OscShape shapeOf (int cycles, float cycleSeconds)
    {
        OscShape shape;

        for (int c = 0; c < cycles; ++c)
        {
            shape.cycleTimes.push_back (cycleSeconds * (float) c);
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
