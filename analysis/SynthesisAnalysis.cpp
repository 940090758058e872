// The SYNTHESIS finish of the kick analysis: a locked pitch point at every cycle middle, refined
// until the curve runs exactly one oscillator cycle from middle to middle, and a wave table cut
// from the sample along the phase the engine's oscillator will have when it plays the curve.

#include "analysis/AnalysisStages.h"
#include "engine/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace SampleAnalysis::Stages
{
namespace
{
    constexpr int maxPasses = 200;
    constexpr float convergedError = 0.03f;
    constexpr float guardEnd = 0.252f;     // the guard region reaches a little past phase 1.25
    constexpr int bridgePoints = 32;

    float clampFrequency (double f) noexcept
    {
        const auto v = (float) f;
        return v < 20.0f ? 20.0f : std::min (v, 4000.0f);
    }

    /** Counts the oscillator cycles that a pitch curve runs through between two neighbouring
        points from index 1 on: the curve's frequency summed over the whole samples from the
        first point's time up to the second's.

        The points' times never change while the frequencies are corrected, so where each sample
        falls on the curve is found once; a count then costs one exponential per sample.
    */
    class CycleCounter
    {
    public:
        CycleCounter (const Envelope& pitch, float lengthS, double sampleRate)
            : points (pitch.points), isPitch (pitch.kind == 0), samplesPerUnit ((double) lengthS * sampleRate),
              rate (sampleRate)
        {
            const auto n = points.size();
            jassert (n >= 2);

            first = firstSample (points[1].t);
            const auto end = std::max (first, firstSample (points[n - 1].t));
            places.reserve ((size_t) (end - first));
            EnvelopeCursor cursor (pitch);

            for (auto s = first; s < end; ++s)
                places.push_back (cursor.locate (timeOf (s)));

            segments.resize (n);
            refresh();
        }

        /** Takes the points' current frequencies. */
        void refresh() noexcept
        {
            for (size_t k = 1; k < points.size(); ++k)
                segments[k] = EnvelopeCursor::Segment (points[k - 1], points[k], isPitch);
        }

        /** Cycles between point k - 1 and point k (k >= 2) at the frequencies of the last
            refresh. */
        double between (size_t k) const noexcept
        {
            const auto s0 = firstSample (points[k - 1].t);
            const auto s1 = firstSample (points[k].t);
            double sum = 0.0; // Hz times samples: one division by the rate at the end

            for (auto s = s0; s < s1; ++s)
                sum += (double) std::max (valueAt (places[(size_t) (s - first)]), 1.0f);

            return sum / rate;
        }

    private:
        std::int64_t firstSample (float t) const noexcept
        {
            return (std::int64_t) std::ceil ((double) t * samplesPerUnit);
        }

        float timeOf (std::int64_t s) const noexcept
        {
            return (float) ((double) s / samplesPerUnit);
        }

        float valueAt (const EnvelopeCursor::Place& place) const noexcept
        {
            if (place.segment == 0)
                return points.front().v;

            if (place.segment == points.size())
                return points.back().v;

            return segments[place.segment].valueAt (place.u);
        }

        const std::vector<EnvelopePoint>& points;
        const bool isPitch;
        const double samplesPerUnit;
        const double rate;
        std::int64_t first = 0;
        std::vector<EnvelopeCursor::Place> places;
        std::vector<EnvelopeCursor::Segment> segments;
    };

    /** Point 0 at the start with the first cycle's frequency, then one locked point per cycle at
        its middle. A middle is half a cycle after a whole oscillator cycle: lock phase
        0.5 - startPhase, with 2 added to keep the argument positive. */
    void buildLockedPitchCurve (const Working& work, Result& result)
    {
        auto& points = result.pitch.points;
        points.clear();
        points.reserve (work.cycles.size() + 1);

        EnvelopePoint first;
        first.v = work.cycles.front().frequency;
        points.push_back (first);

        const float lockPhase = std::fmod (2.5f - result.startPhase, 1.0f);

        for (const auto& cycle : work.cycles)
        {
            EnvelopePoint p;
            p.t = cycle.midTime / work.lengthS;
            p.v = cycle.frequency;
            p.lock = true;
            p.lp = lockPhase;
            p.al = true;
            points.push_back (p);
        }
    }

    /** With TOLVANE_DEBUGPITCH in the environment: the raw cycles before the refinement, each
        with its frequency and the cycles the curve runs through since the point before. */
    void dumpRawCycles (const Working& work, const Envelope& pitch)
    {
        std::fputs ("ruwe cycli (Hz / telling tussen middens):", stderr);
        const auto& points = pitch.points;

        if (points.size() >= 3)
        {
            const CycleCounter counter (pitch, work.lengthS, work.rate);
            const size_t last = std::min<size_t> (points.size() - 1, 29);

            for (size_t k = 2; k <= last; ++k)
                std::fprintf (stderr, " %.0f/%.3f", (double) points[k].v, counter.between (k));
        }

        std::fputc ('\n', stderr);
    }

    /** Corrects the frequencies of the locked points from index 2 on, pass by pass, until the
        curve runs within 0.03 cycles of one cycle between every two neighbouring middles, and
        leaves the curve at the best set measured.

        A count between points k - 1 and k reads the curve only through points k - 2 to k (k - 2
        for a sample that falls exactly on point k - 1), so a count is taken again only when one
        of those three moved in the pass before.
    */
    void refine (const Working& work, Envelope& pitch)
    {
        auto& points = pitch.points;
        const size_t n = points.size();

        std::vector<double> counts (n, 1.0);
        std::vector<double> measured (n, 1.0);   // the last count taken between k - 1 and k
        std::vector<bool> moved (n, true);       // the frequency changed since its counts were taken
        std::vector<float> next (n, 0.0f);
        std::vector<float> bestSet;
        float best = 1.0e9f;
        CycleCounter counter (pitch, work.lengthS, work.rate);

        for (int pass = 0; pass < maxPasses; ++pass)
        {
            std::fill (counts.begin(), counts.end(), 1.0);
            float maxError = 0.0f;
            counter.refresh();

            for (size_t k = 2; k < n; ++k)
            {
                if (! points[k].lock)
                    continue;

                if (moved[k] || moved[k - 1] || moved[k - 2])
                    measured[k] = counter.between (k);

                counts[k] = measured[k];
                maxError = std::max (maxError, (float) std::abs (counts[k] - 1.0));
            }

            std::fill (moved.begin(), moved.end(), false);

            if (best > maxError)
            {
                bestSet.resize (n);

                for (size_t k = 0; k < n; ++k)
                    bestSet[k] = points[k].v;

                best = maxError;
            }

            if (maxError < convergedError)
                break;

            for (size_t k = 2; k < n; ++k)
            {
                next[k] = points[k].v;

                if (! points[k].lock)
                    continue;

                double g = 1.0 / juce::jlimit (0.25, 4.0, counts[k]);

                if (k + 1 < n && points[k + 1].lock)
                    g = std::sqrt (g / juce::jlimit (0.25, 4.0, counts[k + 1]));

                next[k] = clampFrequency (std::sqrt (g) * (double) points[k].v);
            }

            for (size_t k = 2; k < n; ++k)
            {
                if (next[k] != points[k].v)
                {
                    points[k].v = next[k];
                    moved[k] = true;
                }
            }
        }

        if (bestSet.size() == n)
            for (size_t k = 0; k < n; ++k)
                points[k].v = bestSet[k];
    }

    /** One oscillator cycle: the samples [a, b) between two wraps of the phase trace. */
    struct OscCycle
    {
        int a = 0;
        int b = 0;
    };

    std::vector<OscCycle> oscillatorCycles (const std::vector<float>& trace, int n)
    {
        std::vector<OscCycle> cycles;
        int a = 0;

        for (int i = 1; i < n; ++i)
        {
            if (trace[(size_t) i - 1] > trace[(size_t) i])
            {
                if (i - a >= 2)
                    cycles.push_back ({ a, i });

                a = i;
            }
        }

        if (n - a >= 2)
            cycles.push_back ({ a, n });

        return cycles;
    }

    void sortByPhase (std::vector<PhaseValue>& points)
    {
        std::stable_sort (points.begin(), points.end(),
                          [] (const PhaseValue& x, const PhaseValue& y) { return x.phase < y.phase; });
    }

    /** Cuts the rows of the wave table and records each oscillator cycle's level. */
    class TableCutter
    {
    public:
        TableCutter (const Working& w, const std::vector<float>& phases, int end)
            : work (w), orig (w.orig.data()), trace (phases.data()), n (end) {}

        /** Fills shape with the rows of the cycles that give one; levels receives every cycle's
            recorded level (the row's level, 0 for a quiet cycle, the raw peak for a dropped one). */
        void cut (const std::vector<OscCycle>& cycles, OscShape& shape, std::vector<float>& levels)
        {
            levels.clear();
            levels.reserve (cycles.size());
            shape.table.reserve (cycles.size() * (size_t) OscShape::rowSize);
            shape.cycleTimes.reserve (cycles.size());
            row.resize ((size_t) OscShape::rowSize);

            for (size_t c = 0; c < cycles.size(); ++c)
            {
                const auto [a, b] = cycles[c];
                const float rawPeak = largestMagnitude (orig + a, b - a);

                collectCycle (a, b);
                sortByPhase (pairs);

                const bool isLast = b == n;

                if (isLast)
                {
                    const float previousLevel = c > 0 ? levels[c - 1] : 0.0f;

                    // A cut-off end that never reached three quarters of a cycle and is much
                    // quieter than the cycle before is left out.
                    if (pairs.back().phase < 0.75f && 0.25f * previousLevel > rawPeak)
                    {
                        levels.push_back (rawPeak);
                        continue;
                    }

                    completeLastCycle (a, b, rawPeak, c > 0 ? &cycles[c - 1] : nullptr);
                }

                resampleRow (pairs, row.data());

                const float rowMax = largestMagnitude (row.data(), OscShape::rowSize);

                if (rowMax < 1.0e-6f || rowMax < 0.001f * work.bodyPeak)
                {
                    levels.push_back (0.0f);
                    continue;
                }

                for (auto& x : row)
                    x /= rowMax;

                // Nothing follows the last cycle: it wraps onto its own start.
                if (isLast)
                    std::copy (row.begin(), row.begin() + (OscShape::rowSize - OscShape::cycleSize),
                               row.begin() + OscShape::cycleSize);

                levels.push_back (rowMax);
                shape.table.insert (shape.table.end(), row.begin(), row.end());
                shape.cycleTimes.push_back ((float) a / work.rateF);
            }
        }

    private:
        /** The sample before the cycle (one phase back), the cycle's own samples, and the samples
            that follow it up to just past phase 1.25 or the next wrap, one phase on. */
        void collectCycle (int a, int b)
        {
            pairs.clear();

            if (a > 0)
                pairs.push_back ({ trace[a - 1] - 1.0f, orig[a - 1] });

            for (int s = a; s < b; ++s)
                pairs.push_back ({ trace[s], orig[s] });

            for (int s = b; s < n; ++s)
            {
                if (s > b && trace[s] < trace[s - 1])
                    break;

                pairs.push_back ({ trace[s] + 1.0f, orig[s] });

                if (trace[s] > guardEnd)
                    break;
            }
        }

        /** Closes a cycle that the end of the analysed stretch cut off: with the end of the
            previous cycle matched in level at the junction when it continues the cut-off one,
            else with a raised-cosine bridge onto its own first value; its own start becomes its
            guard. */
        void completeLastCycle (int a, int b, float rawPeak, const OscCycle* previous)
        {
            const float lastPhase = pairs.back().phase;
            const float lastValue = orig[b - 1];
            const float firstValue = orig[a];

            borrowed.clear();
            float anchor = 0.0f;

            if (previous != nullptr)
            {
                for (int s = previous->a; s < a; ++s)
                {
                    if (trace[s] > lastPhase - 0.03f)
                    {
                        borrowed.push_back ({ trace[s], orig[s] });

                        if (trace[s] <= lastPhase + 1.0e-4f)
                            anchor = orig[s];
                    }
                }
            }

            const float quiet = 0.05f * rawPeak;

            if (borrowed.size() >= 2 && std::abs (anchor) > quiet && std::abs (lastValue) > quiet
                && lastValue / anchor > 0.0f)
            {
                const float scale = juce::jlimit (0.5f, 2.0f, lastValue / anchor);

                for (const auto& p : borrowed)
                    if (p.phase > lastPhase + 1.0e-4f)
                        pairs.push_back ({ p.phase, p.value * scale });
            }
            else
            {
                for (int q = 1; q <= bridgePoints; ++q)
                {
                    const float x = (float) q * (1.0f / (float) bridgePoints);
                    const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * x);
                    pairs.push_back ({ lastPhase + x * (1.0f - lastPhase), lastValue + (firstValue - lastValue) * w });
                }
            }

            for (int s = a; s < b && trace[s] < guardEnd; ++s)
                pairs.push_back ({ trace[s] + 1.0f, orig[s] });

            sortByPhase (pairs);
        }

        const Working& work;
        const float* orig;
        const float* trace;
        const int n;
        std::vector<PhaseValue> pairs, borrowed;
        std::vector<float> row;
    };

    /** One point per oscillator cycle at its start with its recorded level, from time 0 to
        (1, 0). */
    void buildAmpCurve (const Working& work, const std::vector<OscCycle>& cycles,
                        const std::vector<float>& levels, Envelope& amp)
    {
        auto& points = amp.points;
        points.clear();
        points.reserve (cycles.size() + 2);

        const auto addPoint = [&points] (float t, float v) {
            EnvelopePoint p;
            p.t = t;
            p.v = juce::jlimit (0.0f, 1.0f, v);
            points.push_back (p);
        };

        const bool startsLate = ! cycles.empty() && (float) cycles.front().a / work.rateF / work.lengthS > 0.0f;

        if (cycles.empty())
            addPoint (0.0f, 0.0f);
        else if (startsLate)
            addPoint (0.0f, std::max (levels.front(), 0.0f));

        for (size_t c = 0; c < cycles.size(); ++c)
            addPoint ((float) cycles[c].a / work.rateF / work.lengthS, std::max (levels[c], 0.0f));

        addPoint (1.0f, 0.0f);
    }
}

void synthesise (Working& work, Result& result)
{
    buildLockedPitchCurve (work, result);

    if (std::getenv ("TOLVANE_DEBUGPITCH") != nullptr)
        dumpRawCycles (work, result.pitch);

    refine (work, result.pitch);

    const auto trace = phaseTrace (work, result);
    const auto samples = (std::int64_t) std::ceil ((double) work.lengthS * work.rate);
    const int n = (int) std::min<std::int64_t> (samples, work.len);
    const auto cycles = oscillatorCycles (trace, n);

    auto& shape = result.shape;
    shape = OscShape();
    std::vector<float> levels;
    TableCutter (work, trace, n).cut (cycles, shape, levels);

    // A single row is no wave table: the kick plays its sine along the curves.
    if (shape.cycleTimes.size() < 2)
    {
        shape.cycleTimes.clear();
        shape.table.clear();
    }

    shape.computeTail();

    buildAmpCurve (work, cycles, levels, result.amp);
    result.ok = true;
}
}
