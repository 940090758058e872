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

    /** The level that rows at the float limit reach: a finite float, so a stored form holding it
        is read back. */
    constexpr double floatLimit = 3.4e38;

    /** wave times gain times floatLimit, clipped at +-floatLimit. A sine scaled so a little beyond
        it, or a flatter wave scaled to it, has a fundamental beyond the float range. */
    inline Wave atFloatLimit (const Wave& wave, double gain = 1.0)
    {
        return [=] (double p) { return juce::jlimit (-floatLimit, floatLimit, gain * floatLimit * wave (p)); };
    }

    /** A sine in phase 0 with a third harmonic, 27.9 times over the float limit and clipped there:
        nearly a square at +-3.4e38. Its samples cancel exactly in the cosine sum of
        OscShape::fundamentalOf, so its fundamental has phase 0 and an amplitude beyond the float
        range, and its residual is not a number. */
    inline Wave squareAtFloatLimit()
    {
        return atFloatLimit (sine (1.0, 0.0, 0.3, 3), 27.9);
    }

    /** A run of rows in a compact table description. */
    struct Run
    {
        enum Kind
        {
            sines,               /**< amplitude level in the table's phase */
            phaseJumps,          /**< amplitude level, each half a cycle from the row before */
            ragged,              /**< amplitude 0.7 in the table's phase, with a third harmonic of level */
            squaresAtFloatLimit  /**< squareAtFloatLimit(), whatever the level */
        };

        Kind kind;
        int count = 1;
        double level = 1.0;
    };

    /** The rows of runs, in a table whose phase starts at 1 radian and turns by half a cycle at
        each phase jump. */
    inline std::vector<Wave> wavesOf (const std::vector<Run>& runs)
    {
        const auto pi = juce::MathConstants<double>::pi;
        auto phase = 1.0;
        std::vector<Wave> waves;

        for (const auto& run : runs)
        {
            for (int i = 0; i < run.count; ++i)
            {
                switch (run.kind)
                {
                    case Run::sines:
                        waves.push_back (sine (run.level, phase));
                        break;

                    case Run::phaseJumps:
                        phase = phase == 1.0 ? 1.0 + pi : 1.0;
                        waves.push_back (sine (run.level, phase));
                        break;

                    case Run::ragged:
                        waves.push_back (sine (0.7, phase, run.level, 3));
                        break;

                    case Run::squaresAtFloatLimit:
                        waves.push_back (squareAtFloatLimit());
                        break;
                }
            }
        }

        return waves;
    }

    /** 16 cycles: 12 sines, then ragged cycles with a square at the float limit as the second.
        The last cycle goes for its residual, the next two for the phase jump at the square, and
        the first ragged cycle for its residual against a median taken after the square left the
        rows it is taken over. The cleaning keeps the 12 sines. */
    inline std::vector<Wave> raggedEndAroundASquareAtFloatLimit()
    {
        return wavesOf ({ { Run::sines, 12 }, { Run::ragged, 1, 0.2 }, { Run::squaresAtFloatLimit },
                          { Run::ragged, 2, 0.2 } });
    }

    /** 52 cycles: 24 sines, 4 squares at the float limit, 12 sines, then ragged cycles with
        another square as the second, and 4 phase jumps. The cleaning drops the jumps, the fifth
        square and the cycle after it for their phase, and the ragged cycles for their residual,
        against medians over later halves that hold squares. It keeps the first 40 cycles. */
    inline std::vector<Wave> raggedEndAfterSquaresAtFloatLimit()
    {
        return wavesOf ({ { Run::sines, 24 }, { Run::squaresAtFloatLimit, 4 }, { Run::sines, 12 },
                          { Run::ragged, 1, 0.2 }, { Run::squaresAtFloatLimit }, { Run::ragged, 4, 0.2 },
                          { Run::ragged, 2, 0.3 }, { Run::phaseJumps, 4 } });
    }
}
