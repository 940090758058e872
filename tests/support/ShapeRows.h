#pragma once

#include "engine/OscShape.h"

#include <juce_core/juce_core.h>
#include <cmath>
#include <functional>
#include <vector>

/** Synthetic wave-table rows for shape tests. */
namespace ShapeRows
{
    /** A signal over the oscillator phase in cycles (any real number). */
    using Wave = std::function<double (double phase)>;

    /** amp * sin (2 pi p + phase) + overtone * sin (2 pi harmonic p + overtonePhase). */
    inline Wave sine (double amp, double phase, double overtone = 0.0, int harmonic = 2, double overtonePhase = 0.0)
    {
        return [=] (double p)
        {
            const auto w = juce::MathConstants<double>::twoPi * p;
            return amp * std::sin (w + phase) + overtone * std::sin (harmonic * w + overtonePhase);
        };
    }

    /** Appends one row of OscShape::rowSize floats: sample k at phase k / 1024, the wrap sample
        at phase 1 and the guard samples past it. */
    inline void appendRow (std::vector<float>& table, const Wave& wave)
    {
        for (int k = 0; k < OscShape::rowSize; ++k)
            table.push_back ((float) wave ((double) k / OscShape::cycleSize));
    }

    /** A shape with one row per wave and cycles 10 ms apart. */
    inline OscShape shapeOf (const std::vector<Wave>& waves)
    {
        OscShape shape;

        for (size_t i = 0; i < waves.size(); ++i)
        {
            shape.cycleTimes.push_back (0.01f * (float) i);
            appendRow (shape.table, waves[i]);
        }

        return shape;
    }

    /** 20 cycles whose cleaning asks for the median of the later half, drops a run of cycles
        without asking for it, then asks again over rows below the first ones: cycles 0..6 are
        sines, 7 is ragged (a third harmonic the fundamental leaves unexplained), 8..18 turn by
        half a cycle each and 19 is ragged in the phase of 18. The cleaning keeps cycles 0..6. */
    inline std::vector<Wave> raggedEndAfterPhaseJumps()
    {
        const auto pi = juce::MathConstants<double>::pi;
        std::vector<Wave> waves (7, sine (1.0, 1.0));
        waves.push_back (sine (0.7, 1.0, 0.233, 3));

        for (int r = 8; r < 19; ++r)
            waves.push_back (sine (1.0, r % 2 == 0 ? 1.0 + pi : 1.0));

        waves.push_back (sine (0.7, 1.0 + pi, 0.233, 3));
        return waves;
    }
}
