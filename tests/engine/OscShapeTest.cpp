/*
 * Builds wave tables from synthetic cycles and checks how OscShape measures, cuts, extends and
 * stores them. Wave functions become rows of 1281 floats: 1024 samples, a wrap sample and 256
 * guard samples. The cleaning is tested with chosen cases and against plainCleaning, a direct
 * version of its rules, on random tables. The tail is computed from the rows that are left, so
 * tests that use both steps call dropUnreliableTail before computeTail. The last tests read and
 * write the stored text, including older row sizes and malformed blocks.
 */
#include "engine/OscShape.h"
#include "support/ShapeRows.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>

using namespace ShapeRows;

namespace
{
    constexpr double pi = juce::MathConstants<double>::pi;

    /** wave times an envelope that is 1 up to phase 0.7 and falls to level by phase 0.75. */
    Wave fadingEnd (Wave wave, double level)
    {
        return [=] (double p)
        {
            // Taking the phase within its cycle repeats the envelope for phases of 1 and above,
            // such as those of the wrap and guard samples. With level 0.2, phase 0.725 gives 1 -
            // 0.8 * 0.025 / 0.05 = 0.6.
            const auto q = p - std::floor (p);
            const auto env = q < 0.7 ? 1.0 : (q < 0.75 ? 1.0 + (level - 1.0) * (q - 0.7) / 0.05 : level);
            return wave (p) * env;
        };
    }

    // The offset lifts each sample alike. A row therefore still closes on itself, but starts with
    // a step when the row before it has no offset.
    Wave plus (Wave wave, double offset)
    {
        return [=] (double p) { return wave (p) + offset; };
    }

    juce::String storedText (const std::vector<float>& floats, size_t extraBytes = 0)
    {
        juce::MemoryBlock block (floats.data(), floats.size() * sizeof (float));
        // The added bytes are zero and are counted in the text's length, so a caller can make a
        // block that doesn't end on a whole float.
        block.setSize (block.getSize() + extraBytes, true);
        return block.toBase64Encoding();
    }

    /** The floats of a stored block: header N and K, N times, then N rows of K values. */
    std::vector<float> storedFloats (float n, float k, int cycles, int floatsPerRow)
    {
        // n and k go into the header alone, while cycles and floatsPerRow set how much data
        // follows. A test can so write a header that contradicts its data.
        std::vector<float> f { n, k };

        for (int i = 0; i < cycles; ++i)
            f.push_back (0.01f * (float) i);

        for (int i = 0; i < cycles; ++i)
            for (int s = 0; s < floatsPerRow; ++s)
                f.push_back ((float) std::sin (2.0 * pi * s / 1024.0 + 1.0));

        return f;
    }
}

TEST (OscShape, FundamentalOfSyntheticRows)
{
    // A residualTolerance above 100 turns residualDb into an upper bound. The residual is the
    // share of the energy outside the fundamental: amplitudes 0.5 and 0.5 leave half, 10 * log10
    // (0.5) = -3.01 dB, and 0.8 with 0.3 leaves 0.09 / 0.73, about -9.09 dB.
    struct Case { Wave wave; float amp, phase, residualDb, residualTolerance; };
    const Case cases[] = {
        { sine (1.0, 0.3), 1.0f, 0.3f, -80.0f, 1000.0f },            // a pure sine: very negative
        { sine (0.5, -2.0, 0.5, 2), 0.5f, -2.0f, -3.0103f, 0.01f },  // half the energy in an overtone
        { sine (0.8, 1.0, 0.3, 3), 0.8f, 1.0f, -9.0914f, 0.01f },
        { [] (double) { return 0.0; }, 0.0f, 0.0f, 0.0f, 1.0e-6f },
        { [] (double) { return 0.5; }, 0.0f, 0.0f, 0.0f, 0.01f },   // a constant: nothing explained
    };

    for (const auto& c : cases)
    {
        std::vector<float> row;
        appendRow (row, c.wave);
        const auto f = OscShape::fundamentalOf (row.data());
        EXPECT_NEAR (f.amp, c.amp, 1.0e-5f);

        // Without a fundamental the phase has no meaning, so it is compared only for a positive
        // amplitude.
        if (c.amp > 0.0f)
            EXPECT_NEAR (f.phase, c.phase, 1.0e-5f);

        // What is left of a pure sine is rounding error, so its exact level can't be predicted.
        if (c.residualTolerance > 100.0f)
            EXPECT_LT (f.residualDb, c.residualDb);
        else
            EXPECT_NEAR (f.residualDb, c.residualDb, c.residualTolerance);
    }
}

TEST (OscShape, PhaseDistanceWrapsAroundTheCircle)
{
    // The distance is the shorter way round: 3 and -3 lie 6 apart on the line, but 2 pi - 6, about
    // 0.283, on the circle. Half a turn is the largest distance there is.
    const std::tuple<float, float, float> cases[] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, -1.0f, 2.0f },
                                                      { 3.0f, -3.0f, 6.2831855f - 6.0f },
                                                      { -0.1f, 0.1f, 0.2f }, { 3.1415927f, 0.0f, 3.1415927f } };

    for (const auto& [a, b, d] : cases)
        EXPECT_NEAR (OscShape::phaseDistance (a, b), d, 1.0e-6f) << a << " " << b;
}

namespace
{
    /** clean cycles, then ragged ones: a weaker fundamental with an unexplained third harmonic. */
    std::vector<Wave> cleanThenRagged (int clean, int ragged)
    {
        // The ragged cycles leave 0.233 squared / (0.7 squared + 0.233 squared), about a tenth of
        // the energy or -10 dB. That is too little for the cut from the middle on, so they can go
        // only by comparison with the median residual.
        std::vector<Wave> waves ((size_t) clean, sine (1.0, 1.0));
        waves.insert (waves.end(), (size_t) ragged, sine (0.7, 1.0, 0.233, 3));
        return waves;
    }
}

TEST (OscShape, DropUnreliableTailKeepsTrustworthyCycles)
{
    const auto good = sine (1.0, 1.0);

    struct Case { const char* what; std::vector<Wave> waves; size_t expectedCycles; };
    // With six cycles, judging starts at index 3. There amplitude 0.5 with an equal overtone
    // leaves -3 dB and cuts, while an overtone of 1/6 leaves -10 dB and passes. For 30 clean and
    // 10 ragged cycles the median is taken over indices 20 to 38, ten clean and nine ragged, so it
    // is a clean value and the ragged end goes. With 22 and 18 only two of those are clean, the
    // median is ragged, and nothing stands out.
    const Case cases[] = {
        { "two cycles are never cut", { good, sine (0.01, -2.0, 0.3, 5) }, 2 },
        { "a weak, overtone-rich cycle from the middle on cuts the shape",
          { good, good, good, sine (0.5, 1.0, 0.5, 2), good, good }, 3 },
        { "the same cycle at -10 dB residual passes", { good, good, good, sine (0.5, 1.0, 1.0 / 6.0, 2), good, good }, 6 },
        { "the same cycle at amplitude 0.6 passes", { good, good, good, sine (0.6, 1.0, 0.6, 2), good, good }, 6 },
        { "cycles before the middle are not judged", { good, good, sine (0.3, 1.0, 0.3, 2), good, good, good }, 6 },
        { "a last cycle in antiphase goes", { good, good, good, good, sine (1.0, 1.0 + pi) }, 4 },
        { "a last cycle 0.4 rad away stays", { good, good, good, good, sine (1.0, 1.4) }, 5 },
        { "a last cycle fading to a fifth goes", { good, good, fadingEnd (good, 0.2) }, 2 },
        { "a last cycle fading to 0.3 stays", { good, good, fadingEnd (good, 0.3) }, 3 },
        { "a jump at the seam goes", { sine (1.0, 0.0), sine (1.0, 0.0), plus (sine (1.0, 0.0), 0.1) }, 2 },
        { "a small step at the seam stays", { sine (1.0, 0.0), sine (1.0, 0.0), plus (sine (1.0, 0.0), 0.04) }, 3 },
        { "an unexplained residual at the end goes", { good, good, good, good, good, sine (0.8, 1.0, 0.35, 3) }, 5 },
        { "...but only from five cycles on", { good, good, good, sine (0.8, 1.0, 0.35, 3) }, 4 },
        { "a last cycle at less than half the level goes", { good, good, good, sine (0.45, 1.0, 0.0) }, 3 },
        { "a ragged end goes cycle by cycle", cleanThenRagged (30, 10), 30 },
        { "...unless ragged cycles hold the median of the later half", cleanThenRagged (22, 18), 40 },
        { "a ragged cycle before a run of phase jumps goes against the cycles before it",
          raggedEndAfterPhaseJumps(), 7 },
        { "a ragged end around a square at the float limit goes", raggedEndAroundASquareAtFloatLimit(), 12 },
        { "...and after squares at the float limit among the sines", raggedEndAfterSquaresAtFloatLimit(), 40 },
    };

    // The squares of the last two cases leave a residual that is not a number.
    std::vector<float> square;
    appendRow (square, squareAtFloatLimit());
    // Checked first because a square with an ordinary residual would let the last two cases pass
    // without testing how such a value is ordered.
    ASSERT_TRUE (std::isnan (OscShape::fundamentalOf (square.data()).residualDb));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto shape = shapeOf (c.waves);
        const auto original = shape;
        // The side table starts as a copy of the table, so it has to be cut to the same length.
        shape.side = shape.table;
        shape.dropUnreliableTail();

        // The fatal checks come first because the comparisons below walk over the cut shape's
        // length and would read past the original if the shape had grown.
        ASSERT_EQ (shape.cycleTimes.size(), c.expectedCycles);
        ASSERT_TRUE (shape.isWaveTable());
        EXPECT_EQ (shape.side.size(), shape.table.size());
        // Cleaning may shorten the shape from its end but not alter a value that stays.
        EXPECT_TRUE (std::equal (shape.table.begin(), shape.table.end(), original.table.begin()));
        EXPECT_TRUE (std::equal (shape.cycleTimes.begin(), shape.cycleTimes.end(), original.cycleTimes.begin()));
    }
}

namespace
{
    /** The cleaning done the plain way, as the number of cycles it keeps: every rule of
        dropUnreliableTail, with the median of the later half sorted afresh each time it is asked
        for, a residual that is not a number after every other. medianRangeLeftBehind counts the
        times the median is asked for when the last cycle left lies below the rows it was last
        taken over: the cycles in between went for other reasons. */
    size_t plainCleaning (const OscShape& shape, int& medianRangeLeftBehind)
    {
        // Row r starts at r * rowSize; the pointers stay valid because the shape isn't changed
        // here.
        const auto rowOf = [&] (size_t r) { return shape.table.data() + r * (size_t) OscShape::rowSize; };
        const auto peak = [] (const float* x, int begin, int end)
        {
            float p = 0.0f;

            for (int i = begin; i < end; ++i)
                p = std::max (p, std::abs (x[i]));

            return p;
        };

        // n is the number of cycles still kept. The rows themselves don't change, so each
        // fundamental is measured once, before the first cut.
        auto n = shape.cycleTimes.size();
        std::vector<OscShape::Fundamental> f;

        for (size_t r = 0; r < n; ++r)
            f.push_back (OscShape::fundamentalOf (rowOf (r)));

        // First rule, going forwards: the first weak and overtone-rich cycle takes all later ones
        // with it. Starting at index 2 or later keeps at least two cycles.
        for (auto j = std::max ((size_t) 2, n / 2); j < n; ++j)
        {
            // A residual that is not a number compares false here, so such a cycle doesn't cut the
            // shape at this step.
            if (f[j].amp < 0.6f && f[j].residualDb > -6.0f)
            {
                n = j;
                break;
            }
        }

        // These two only serve the count in medianRangeLeftBehind and have no influence on the
        // cycles kept.
        size_t previousLow = 0;
        bool asked = false;

        // Takes the residuals from index n / 2 up to the cycle before the last, so the cycle being
        // judged doesn't weigh in. n is captured by reference, and the range moves down as cycles
        // go. For an even count the upper of the two middle values is used: n = 5 gives indices 2
        // and 3, and the larger residual.
        const auto median = [&]
        {
            std::vector<float> residuals;

            for (auto r = n / 2; r <= n - 2; ++r)
                residuals.push_back (f[r].residualDb);

            // Asked at n = 40, the range starts at index 20. If the next ask comes at n = 20, the
            // last cycle is index 19, below that start, and the ask is counted.
            if (asked && n - 1 < previousLow)
                ++medianRangeLeftBehind;

            asked = true;
            previousLow = n / 2;
            // A plain less-than is no valid ordering once a value is not a number, and std::sort
            // then has undefined behaviour. This comparison puts such values at the end and treats
            // them as equal to each other.
            std::sort (residuals.begin(), residuals.end(),
                       [] (float a, float b) { return std::isnan (b) ? ! std::isnan (a) : a < b; });
            return residuals[residuals.size() / 2];
        };

        // Second part, going backwards from the end. It stops at two cycles, since each check
        // needs the cycle before the last.
        while (n >= 3)
        {
            const auto* last = rowOf (n - 1);
            const auto* prev = rowOf (n - 2);
            const auto& fl = f[n - 1];
            const auto& fp = f[n - 2];

            // The order matters: the median is asked for only if the four cheaper checks let the
            // cycle pass and it is weak with a high residual. Moving it forward would change
            // medianRangeLeftBehind. n >= 5 also keeps the median's range from being empty. At the
            // seam a first sample of 0.1 after a wrap sample near 0 goes, while 0.04 is under the
            // 0.05 floor and stays.
            const auto drop = OscShape::phaseDistance (fl.phase, fp.phase) > 0.5f
                           || fl.amp < 0.5f * fp.amp
                           || peak (last, 768, 1024) < 0.25f * peak (last, 0, 256)
                           || (std::abs (last[0]) > 0.05f && std::abs (last[0]) > 4.0f * std::abs (prev[1024]))
                           || (n >= 5 && fl.amp < 0.85f && fl.residualDb > -15.0f && fl.residualDb > median() + 6.0f);

            // The first cycle that passes ends the cleaning, so a bad cycle that lies before a
            // good one is kept.
            if (! drop)
                break;

            --n;
        }

        return n;
    }

    /** A random table from runs of cycle kinds: good sines, runs of phase jumps, weak cycles,
        runs of ragged cycles with a strong third harmonic, fading ends, jumps at the seam and
        sines of other levels. Half the tables end in ragged cycles, phase jumps and ragged
        cycles again, so that the cleaning drops many cycles in a row between two asks for the
        median. */
    std::vector<Wave> randomWaves (juce::Random& random)
    {
        const auto between = [&] (double low, double high) { return low + (high - low) * random.nextDouble(); };
        // Shared by the lambdas below: phaseJumps moves it on, and the runs that follow continue
        // from the new phase.
        auto phase = between (-pi, pi);
        std::vector<Wave> waves;

        // Amplitudes from 0.9 stay above the 0.85 of the residual check, and neighbours in a run
        // differ by at most 0.2 rad, well under the 0.5 that drops a cycle.
        const auto good = [&] (int length)
        {
            for (int i = 0; i < length; ++i)
                waves.push_back (sine (between (0.9, 1.0), phase + between (-0.1, 0.1)));
        };

        const auto phaseJumps = [&] (int length)
        {
            for (int i = 0; i < length; ++i)
            {
                // Each step is between 0.6 rad and half a turn, so within the run a cycle is more
                // than 0.5 rad from the one before it and goes when it is the last.
                phase += between (0.6, pi);
                waves.push_back (sine (between (0.8, 1.0), phase));
            }
        };

        // Amplitudes of 0.6 to 0.84 escape the cut from the middle on but fall under 0.85. The
        // third harmonic leaves a residual of about -15 to -6 dB, so these cycles are mostly
        // decided by the median.
        const auto ragged = [&] (int length)
        {
            for (int i = 0; i < length; ++i)
                waves.push_back (sine (between (0.6, 0.84), phase, between (0.15, 0.35), 3));
        };

        // At least two good cycles come first, so each table can be cleaned and has a sound cycle
        // to compare with.
        good (2 + random.nextInt (12));

        for (auto runs = random.nextInt (5); --runs >= 0;)
        {
            // The length counts for the runs; the weak, fading and offset kinds add a single
            // cycle.
            const auto length = 1 + random.nextInt (8);

            switch (random.nextInt (7))
            {
                case 0:  good (length); break;
                case 1:  phaseJumps (length); break;
                case 2:  ragged (length); break;
                case 3:  waves.push_back (sine (between (0.3, 0.58), phase, between (0.3, 0.6), 2)); break;
                case 4:  waves.push_back (fadingEnd (sine (1.0, phase), between (0.05, 0.2))); break;
                case 5:  waves.push_back (plus (sine (1.0, phase), between (-0.3, 0.3))); break;
                default:
                    for (int i = 0; i < length; ++i)
                        waves.push_back (sine (between (0.2, 1.0), phase));
                    break;
            }
        }

        if (random.nextBool())
        {
            // Cleaning from the end, the last ragged run asks for the median. The jumps before it,
            // up to 24, go by their phase without asking, and the first ragged run then asks from
            // much further down.
            ragged (1 + random.nextInt (3));
            phaseJumps (1 + random.nextInt (24));
            ragged (1 + random.nextInt (4));
        }

        return waves;
    }
}

TEST (OscShape, DropUnreliableTailKeepsWhatThePlainCleaningKeeps)
{
    // The fixed seed gives the same 400 tables in each run, so a failing index can be repeated and
    // the two totals at the end don't vary.
    juce::Random random (20261217);
    int medianRangeLeftBehind = 0, cyclesDropped = 0;

    for (int i = 0; i < 400; ++i)
    {
        SCOPED_TRACE (i);
        auto shape = shapeOf (randomWaves (random));
        shape.side = shape.table;
        const auto original = shape;
        // plainCleaning takes the shape as const, so it can run on the same object before the real
        // cleaning changes it.
        const auto expected = plainCleaning (shape, medianRangeLeftBehind);

        shape.dropUnreliableTail();

        ASSERT_EQ (shape.cycleTimes.size(), expected);
        ASSERT_EQ (shape.table.size(), expected * (size_t) OscShape::rowSize);
        EXPECT_TRUE (std::equal (shape.table.begin(), shape.table.end(), original.table.begin()));
        EXPECT_TRUE (std::equal (shape.cycleTimes.begin(), shape.cycleTimes.end(), original.cycleTimes.begin()));
        // Both tables held the same values before, so equality shows that they were cut at the
        // same row.
        EXPECT_EQ (shape.side, shape.table);
        cyclesDropped += original.numCycles() - shape.numCycles();
    }

    // The tables reach the cases that matter: many cycles going, and the median asked for again
    // only after the last cycle left fell below the rows it was last taken over.
    EXPECT_GT (cyclesDropped, 2000);
    EXPECT_GT (medianRangeLeftBehind, 40);
}

namespace
{
    bool allFinite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float x) { return std::isfinite (x); });
    }

    /** A row at the float limit: a sine scaled to reach it, whose fundamental stays within the
        float range, a flattened sine or a clipped one, whose fundamental lies beyond it, or the
        square whose residual is not a number (counted in squares). */
    Wave randomRowAtFloatLimit (juce::Random& random, int& squares)
    {
        // A phase anywhere on the circle, from -pi up to pi.
        const auto phase = -pi + 2.0 * pi * random.nextDouble();

        switch (random.nextInt (4))
        {
            case 0:  return atFloatLimit (sine (0.9 + 0.1 * random.nextDouble(), phase));
            // The overtone's phase is three times the fundamental's, which keeps the two in step:
            // the waveform has the same flattened form at each phase and is only shifted.
            case 1:  return atFloatLimit (sine (1.0, phase, 0.3, 3, 3.0 * phase), 1.0 + random.nextDouble());
            case 2:  return atFloatLimit (sine (1.0, phase), 1.01 + random.nextDouble());
            default: ++squares; return squareAtFloatLimit();
        }
    }
}

TEST (OscShape, DropUnreliableTailAtTheFloatLimitKeepsWhatThePlainCleaningKeeps)
{
    juce::Random random (20261218);
    int squares = 0, keptEndsAtTheLimit = 0;

    for (int i = 0; i < 400; ++i)
    {
        SCOPED_TRACE (i);

        // randomWaves with rows at the float limit among the later cycles and, in half the
        // tables, after the last.
        auto waves = randomWaves (random);

        for (auto count = 1 + random.nextInt (4); --count >= 0;)
        {
            const auto first = waves.size() / 3;
            // The + 1 lets the position be the end of the list as well. Starting a third of the
            // way in puts rows on both sides of the middle, where judging begins.
            const auto at = first + (size_t) random.nextInt ((int) (waves.size() - first) + 1);
            waves.insert (waves.begin() + (std::ptrdiff_t) at, randomRowAtFloatLimit (random, squares));
        }

        if (random.nextBool())
            for (auto count = 1 + random.nextInt (3); --count >= 0;)
                waves.push_back (randomRowAtFloatLimit (random, squares));

        auto shape = shapeOf (waves);
        shape.side = shape.table;

        // plainCleaning needs a counter, but its value isn't used in this test.
        int medianRangeLeftBehind = 0;
        const auto kept = plainCleaning (shape, medianRangeLeftBehind);

        // The expected shape is the original cut to the plain count, with its tail computed from
        // that. A difference in the cleaning would so show in the tail as well.
        auto expected = shape;
        expected.cycleTimes.resize (kept);
        expected.table.resize (kept * (size_t) OscShape::rowSize);
        expected.side.resize (expected.table.size());
        expected.computeTail();

        shape.dropUnreliableTail();
        // The tail has to come after the cleaning, or it would describe cycles that were dropped.
        shape.computeTail();

        ASSERT_EQ (shape.cycleTimes.size(), kept);
        EXPECT_TRUE (shape.cycleTimes == expected.cycleTimes);
        EXPECT_TRUE (shape.table == expected.table);
        EXPECT_TRUE (shape.side == expected.side);
        EXPECT_EQ (shape.tailValid, expected.tailValid);
        // A value that is not a number is unequal even to itself, so this fails if the amplitude
        // is one, also where the tail is not valid.
        EXPECT_EQ (shape.tailAmp, expected.tailAmp);
        EXPECT_EQ (shape.tailPhase, expected.tailPhase);
        EXPECT_TRUE (shape.tailRow == expected.tailRow);
        EXPECT_TRUE (allFinite (shape.tailRow));

        if (shape.tailValid)
            EXPECT_TRUE (std::isfinite (shape.tailAmp) && std::isfinite (shape.tailPhase));

        // The last float is a guard sample of the last kept row. Ordinary rows reach about 1, so
        // 1e30 separates them clearly from rows at the limit.
        keptEndsAtTheLimit += std::abs (shape.table.back()) > 1.0e30f;
    }

    // The tables reach the cases that matter: squares whose residual is not a number, and kept
    // cycles ending at the float limit.
    EXPECT_GT (squares, 300);
    EXPECT_GT (keptEndsAtTheLimit, 40);
}

TEST (OscShape, TailRowRebuildsTheLastCyclesFromSixHarmonics)
{
    struct Case { const char* what; std::vector<Wave> waves; Wave expected; float expectedPhase; };
    // The three averaged cycles have overtones of 0.2, 0.4 and 0.3, whose mean is the expected
    // 0.3. In the last case the first cycle is in antiphase and carries an overtone of 0.5, which
    // would appear in the row if it were averaged in.
    const Case cases[] = {
        { "one cycle is its own tail", { sine (0.9, 0.5, 0.3, 2) }, sine (0.9, 0.5, 0.3, 2), 0.5f },
        { "harmonics and offsets below 1 % are dropped",
          { [] (double p) { return sine (1.0, 0.2, 0.005, 3) (p) + 0.004; } }, sine (1.0, 0.2), 0.2f },
        { "the seventh harmonic is beyond the tail", { sine (1.0, -1.0, 0.3, 7) }, sine (1.0, -1.0), -1.0f },
        { "three matching cycles are averaged",
          { sine (1.0, 0.7, 0.2, 2), sine (1.0, 0.7, 0.4, 2), sine (1.0, 0.7, 0.3, 2) }, sine (1.0, 0.7, 0.3, 2), 0.7f },
        { "averaging stops at the first cycle that does not match",
          { sine (1.0, 0.7 + pi, 0.5, 2), sine (1.0, 0.7), sine (1.0, 0.7) }, sine (1.0, 0.7), 0.7f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto shape = shapeOf (c.waves);
        shape.computeTail();

        ASSERT_TRUE (shape.tailValid);
        ASSERT_EQ (shape.tailRow.size(), (size_t) OscShape::rowSize);

        std::vector<float> expected;
        appendRow (expected, c.expected);
        float peak = 0.0f;

        for (auto x : expected)
            peak = std::max (peak, std::abs (x));

        float worst = 0.0f;

        // The tail row is scaled to a peak of 1, so the expected row is divided by its own peak
        // before the comparison.
        for (size_t l = 0; l < expected.size(); ++l)
            worst = std::max (worst, std::abs (shape.tailRow[l] - expected[l] / peak));

        EXPECT_LT (worst, 2.0e-4f);
        EXPECT_NEAR (shape.tailPhase, c.expectedPhase, 1.0e-4f);
        // The fundamental's amplitude is given on the scale of the tail row, so it is divided by
        // the same peak.
        EXPECT_NEAR (shape.tailAmp, 1.0f / peak * (float) OscShape::fundamentalOf (expected.data()).amp, 1.0e-4f);

        // The wrap sample equals sample 0 and the guard samples repeat samples 1 to 256.
        EXPECT_EQ (shape.tailRow[1024], shape.tailRow[0]);

        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (shape.tailRow[(size_t) (1025 + i)], shape.tailRow[(size_t) (1 + i)]);
    }
}

TEST (OscShape, TailWithoutRow)
{
    // An unreliable last row: the previous cycle's fundamental continues, as a plain sine.
    auto antiphase = shapeOf ({ sine (0.8, 1.0), sine (0.8, 1.0 + pi) });
    antiphase.computeTail();
    EXPECT_TRUE (antiphase.tailValid);
    EXPECT_TRUE (antiphase.tailRow.empty());
    // Amplitude and phase come from the first cycle: the phase is 1 and not 1 + pi, and without a
    // row the amplitude stays at 0.8 with no scaling to a peak.
    EXPECT_NEAR (antiphase.tailAmp, 0.8f, 1.0e-5f);
    EXPECT_NEAR (antiphase.tailPhase, 1.0f, 1.0e-5f);

    // Silent last rows: no tail.
    const auto silence = [] (double) { return 0.0; };
    auto silent = shapeOf ({ sine (1.0, 0.0), silence, silence });
    // A row left from before shows that computing a missing tail clears it.
    silent.tailRow.assign (OscShape::rowSize, 1.0f);
    silent.computeTail();
    EXPECT_FALSE (silent.tailValid);
    EXPECT_TRUE (silent.tailRow.empty());

    // No wave table: only the flag changes.
    auto broken = shapeOf ({ sine (1.0, 0.0), sine (1.0, 0.0) });
    // One float less, and the table is no longer a whole number of rows.
    broken.table.pop_back();
    broken.tailValid = true;
    // An old amplitude that has to survive, since without a wave table the computation stops
    // before it writes the other tail values.
    broken.tailAmp = 0.3f;
    broken.computeTail();
    EXPECT_FALSE (broken.tailValid);
    EXPECT_EQ (broken.tailAmp, 0.3f);
}

TEST (OscShape, TailOfRowsAtTheFloatLimitHoldsOnlyFiniteValues)
{
    const auto good = sine (1.0, 1.0);
    const auto scaled = atFloatLimit (good);
    // With its overtone of 0.3 in step, the sum peaks at about 0.92 of the fundamental. Once the
    // peak is at the float limit, the fundamental is about 1.09 times the limit and no longer fits
    // a float.
    const auto flattened = atFloatLimit (sine (1.0, 1.0, 0.3, 3, 3.0), 1.01);
    const auto clipped = atFloatLimit (good, 1.01);
    const auto clippedWithOvertone = atFloatLimit (sine (0.8, 1.0, 0.3, 3));
    const auto square = squareAtFloatLimit();

    struct Case { const char* what; std::vector<Wave> waves; bool expectedValid; bool expectedRow; };
    // Validity and row are expected separately. A tail can be valid without a row, when the
    // fundamental is finite but the rebuilt harmonics are not; a fundamental beyond the range
    // leaves neither.
    const Case cases[] = {
        { "sines scaled to reach the limit", { good, good, scaled, scaled }, true, true },
        { "flattened sines whose fundamental lies beyond the float range, and whose row does not",
          { good, good, flattened, flattened }, true, true },
        { "clipped sines whose fundamental lies beyond the float range",
          { good, good, clipped, clipped, clipped }, false, false },
        { "clipped sines whose fundamental lies within it, but not their six harmonics",
          { good, good, clippedWithOvertone, clippedWithOvertone }, true, false },
        { "squares whose residual is not a number", { good, square, square }, false, false },
        { "a sine after a clipped one, which the tail goes back to: no row, and a fundamental beyond the float range",
          { good, clipped, good }, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto shape = shapeOf (c.waves);
        shape.computeTail();

        EXPECT_TRUE (allFinite (shape.tailRow));
        EXPECT_EQ (shape.tailValid, c.expectedValid);
        // Needed beside the check for finite values, which an empty row passes as well.
        EXPECT_EQ (shape.tailRow.size(), c.expectedRow ? (size_t) OscShape::rowSize : 0u);

        if (shape.tailValid)
            EXPECT_TRUE (std::isfinite (shape.tailAmp) && std::isfinite (shape.tailPhase));
    }
}

TEST (OscShape, FromLegacyRowLayouts)
{
    for (const int k : { 1024, 1025 })
    {
        SCOPED_TRACE (k);
        std::vector<float> rows;

        // The second row is shifted by 1 rad, so swapped rows would show. In rows of 1025 the last
        // sample is raised by 0.125 and so differs from sample 0, which tells a copied wrap sample
        // from a rebuilt one.
        for (int b = 0; b < 2; ++b)
            for (int s = 0; s < k; ++s)
                rows.push_back ((float) std::sin (2.0 * pi * s / 1024.0 + b) + (s == 1024 ? 0.125f : 0.0f));

        // Three cycle times with data for two rows: the times are all kept, and the table holds
        // the rows that exist.
        const auto shape = OscShape::fromLegacy ({ 0.0f, 0.01f, 0.02f }, rows, k);
        EXPECT_TRUE (shape.legacy);
        EXPECT_TRUE (shape.side.empty());
        ASSERT_EQ (shape.cycleTimes.size(), 3u);
        ASSERT_EQ (shape.table.size(), 2u * OscShape::rowSize); // the third row is missing

        for (size_t b = 0; b < 2; ++b)
        {
            const auto* src = rows.data() + b * (size_t) k;
            const auto* dst = shape.table.data() + b * (size_t) OscShape::rowSize;
            EXPECT_TRUE (std::equal (src, src + 1024, dst));
            // Rows of 1024 carry no wrap sample, so it is taken from sample 0; rows of 1025 keep
            // the one they stored.
            EXPECT_EQ (dst[1024], k == 1024 ? src[0] : src[1024]);
            EXPECT_TRUE (std::equal (src + 1, src + 257, dst + 1025));
        }

        // Now times and rows agree in number, which gives a complete wave table and with it a
        // tail.
        const auto complete = OscShape::fromLegacy ({ 0.0f, 0.01f }, rows, k);
        EXPECT_TRUE (complete.isWaveTable());
        EXPECT_TRUE (complete.tailValid);
    }
}

TEST (OscShape, StoredFormRoundTripWithSideTable)
{
    // Reading cleans the shape, so the cycles must all pass for the tables to come back unchanged:
    // the phases are 0.1 rad apart and the amplitudes fall gently from 1.0 to 0.8.
    auto shape = shapeOf ({ sine (1.0, 1.0), sine (0.9, 1.1, 0.1, 2), sine (0.8, 1.2, 0.1, 3) });
    shape.side = shapeOf ({ sine (0.2, 0.0), sine (0.1, 0.5), sine (0.05, 1.0) }).table;

    const auto text = shape.toStoredForm();
    const auto sideText = shape.toStoredSideForm();

    // Little-endian floats: N, 1281, the times, the rows.
    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));
    // Two header floats, three times and 3 * 1281 row values make 3848 floats or 15392 bytes. The
    // check is fatal because the bytes are read directly below.
    ASSERT_EQ (block.getSize(), 4u * (2 + 3 + 3 * 1281));
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (bytes[0], 0x00); EXPECT_EQ (bytes[1], 0x00); EXPECT_EQ (bytes[2], 0x40); EXPECT_EQ (bytes[3], 0x40); // 3.0f
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), 0x44a02000u); // 1281.0f

    OscShape back;
    ASSERT_TRUE (OscShape::fromStoredForm (text, sideText, back));
    EXPECT_FALSE (back.legacy);
    // Exact comparison, because the text carries the bytes of the floats and nothing is rounded on
    // the way.
    EXPECT_EQ (back.cycleTimes, shape.cycleTimes);
    EXPECT_EQ (back.table, shape.table);
    EXPECT_EQ (back.side, shape.side);
    EXPECT_TRUE (back.tailValid);

    // A side text of the wrong length leaves a valid shape without side table.
    auto shortSide = shape;
    // One value short of the table, the side table has no stored form, and the text is empty.
    shortSide.side.pop_back();
    EXPECT_TRUE (shortSide.toStoredSideForm().isEmpty());

    const juce::String wrongSides[] = { {}, storedText (std::vector<float> (shape.table.size() - 1, 0.1f)),
                                        storedText (std::vector<float> (shape.table.size() + 1, 0.1f)), "garbage" };

    for (const auto& side : wrongSides)
    {
        OscShape noSide;
        ASSERT_TRUE (OscShape::fromStoredForm (text, side, noSide));
        EXPECT_TRUE (noSide.side.empty());
        EXPECT_EQ (noSide.table, shape.table);
    }

    // No wave table, no stored form.
    EXPECT_TRUE (OscShape().toStoredForm().isEmpty());
}

TEST (OscShape, StoredFormIsCleanedOnReading)
{
    const auto good = sine (1.0, 1.0);
    const auto shape = shapeOf ({ good, good, good, good, sine (1.0, 1.0 + pi) });

    OscShape back;
    // The antiphase cycle is dropped before the tail is computed. If it were still there, the tail
    // would have a fundamental but no row, so the full row checked below also proves the order of
    // the two steps.
    ASSERT_TRUE (OscShape::fromStoredForm (shape.toStoredForm(), {}, back));
    EXPECT_EQ (back.cycleTimes.size(), 4u);
    EXPECT_TRUE (back.tailValid);
    EXPECT_EQ (back.tailRow.size(), (size_t) OscShape::rowSize);
}

TEST (OscShape, LegacyStoredBlocksBecomeLegacyShapes)
{
    // Two header floats and two times come first, so row b starts at index 4 + b * 1025 and its
    // wrap sample lies 1024 further on.
    auto floats = storedFloats (2.0f, 1025.0f, 2, 1025);
    floats[2 + 2 + 1024] = 0.5f;        // the first row's stored wrap sample
    floats[2 + 2 + 1025 + 1024] = 0.25f; // the second's

    OscShape back;
    ASSERT_TRUE (OscShape::fromStoredForm (storedText (floats), {}, back));
    EXPECT_TRUE (back.legacy);
    ASSERT_EQ (back.table.size(), 2u * OscShape::rowSize);
    EXPECT_EQ (back.table[1024], 0.5f);
    EXPECT_EQ (back.table[OscShape::rowSize + 1024], 0.25f);

    // Read into the same object, so the earlier table has to be replaced. These rows have no wrap
    // sample, and sample 0 takes its place.
    ASSERT_TRUE (OscShape::fromStoredForm (storedText (storedFloats (3.0f, 1024.0f, 3, 1024)), {}, back));
    EXPECT_TRUE (back.legacy);
    EXPECT_EQ (back.table[1024], back.table[0]);
}

TEST (OscShape, MalformedStoredBlocksGiveNoShape)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    auto withNanRow = storedFloats (2.0f, 1281.0f, 2, 1281);
    // After two header floats and two times, index 100 is sample 96 of the first row.
    withNanRow[100] = nan;
    auto withInfTime = storedFloats (2.0f, 1281.0f, 2, 1281);
    // Index 3 is the second cycle's time.
    withInfTime[3] = inf;

    auto oneMore = storedFloats (2.0f, 1281.0f, 2, 1281);
    oneMore.push_back (0.0f);
    auto oneLess = storedFloats (2.0f, 1281.0f, 2, 1281);
    oneLess.pop_back();

    struct Case { const char* what; juce::String text; };
    // The header is read as floats, and converting one outside the int range, or one that is not a
    // number, is undefined in C++. Such a header has to be refused before the conversion:
    // 2147483648 is one more than the largest 32-bit int. The last text claims a billion bytes but
    // carries four characters, which is 3 bytes.
    const Case cases[] = {
        { "rows of 1282", storedText (storedFloats (2.0f, 1282.0f, 2, 1282)) },
        { "rows of 1280", storedText (storedFloats (2.0f, 1280.0f, 2, 1280)) },
        { "no cycles", storedText (storedFloats (0.0f, 1281.0f, 0, 1281)) },
        { "negative cycles", storedText (storedFloats (-2.0f, 1281.0f, 2, 1281)) },
        { "one float too many", storedText (oneMore) },
        { "one float too few", storedText (oneLess) },
        { "cycle count not a number", storedText (storedFloats (nan, 1281.0f, 2, 1281)) },
        { "row size not a number", storedText (storedFloats (2.0f, nan, 2, 1281)) },
        { "huge cycle count", storedText (storedFloats (3.0e38f, 1281.0f, 2, 1281)) },
        { "cycle count at the int limit", storedText (storedFloats (2147483648.0f, 1025.0f, 2, 1025)) },
        { "a row value not a number", storedText (withNanRow) },
        { "an infinite cycle time", storedText (withInfTime) },
        { "under 8 bytes", storedText ({ 1.0f }) },
        { "empty", {} },
        { "not memory-block text", "AAAA" },
        { "claims more bytes than it carries", "1000000000.AAAA" },
    };

    for (const auto& c : cases)
    {
        OscShape out;
        // A marker value: a refused text must leave the caller's shape as it was.
        out.cycleTimes = { 7.0f };
        EXPECT_FALSE (OscShape::fromStoredForm (c.text, {}, out)) << c.what;
        EXPECT_EQ (out.cycleTimes, std::vector<float> { 7.0f }) << c.what;
    }

    // The exact count is accepted, and bytes short of a whole float are ignored.
    OscShape out;
    EXPECT_TRUE (OscShape::fromStoredForm (storedText (storedFloats (2.0f, 1281.0f, 2, 1281)), {}, out));
    // Three extra bytes don't make a float and are passed over; a fourth would give the case with
    // one float too many, which is refused.
    EXPECT_TRUE (OscShape::fromStoredForm (storedText (storedFloats (2.0f, 1281.0f, 2, 1281), 3), {}, out));
}
