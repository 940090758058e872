/*
 * Checks how an envelope's locked points become lock spans: stretches of the kick with a steady
 * extra rate that brings the oscillator to a chosen phase at each lock. Most tests build a pitch
 * curve, call computePhaseLocks with a kick length and sample rate, and compare the spans and
 * natural phases with worked figures or with a slow reference that repeats the sum sample by
 * sample. Others cover capturing a point's present phase as its lock, and a full render whose
 * traced phase must meet the locks. Point times are fractions of the kick length, and phases are
 * in cycles.
 */
#include "engine/EnvelopeSet.h"
#include "engine/Tolvane.h"
#include "support/CurveFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using CurveFixtures::lockedPoint;
using CurveFixtures::makeCurve;

namespace
{
    /** The lock spans worked out the plain way: the curve searched afresh at every sample. */
    std::vector<LockSpan> referenceSpans (const Envelope& pitch, float lengthSeconds, double sampleRate, std::vector<float>& phases)
    {
        std::vector<LockSpan> spans;
        phases.clear();
        const double d = (double) lengthSeconds * sampleRate;
        float previous = 0.0f;
        double accumulated = 0.0;

        // A point lies no further out than the end of the longest kick (3 s, and a margin).
        const auto latest = (float) std::max (1.0, 3.003 / (double) lengthSeconds);

        // Each point is taken by copy, so bounding its time below leaves the caller's curve alone.
        for (auto p : pitch.points)
        {
            p.t = std::min (p.t, latest);

            // A lock at time 0, or at the same time as the last counted lock, has no stretch to
            // spread a correction over. It is skipped without moving previous, so the next lock
            // still measures from the last one that counted.
            if (! p.lock || ! (p.t > previous))
                continue;

            // Each stretch is summed on its own before it joins the running total. The results are
            // compared for exact equality, so the order of the additions matters down to the
            // rounding.
            double sum = 0.0;

            // The range is half open: a sample exactly on a lock belongs to the stretch after it,
            // so no sample is counted twice. Pitch below 1 Hz counts as 1 Hz.
            for (auto k = (long long) std::ceil (previous * d); k < (long long) std::ceil (p.t * d); ++k)
                sum += (double) std::max (pitch.valueAt ((float) ((double) k / d)), 1.0f) / sampleRate;

            accumulated += sum;
            const double natural = accumulated - std::floor (accumulated);
            phases.push_back ((float) natural);
            double correction = p.lp - natural;
            // Taking off the nearest whole cycle leaves the shorter way round, at most half a
            // cycle. From 0.9375 to 0.0625 the difference is -0.875, which rounds to -1 and leaves
            // +0.125.
            correction -= std::round (correction);
            // The rate is in cycles per second. The divisor is at least 0.1 ms, so locks almost on
            // top of each other can't push the rate beyond 5000.
            spans.push_back ({ previous, p.t, (float) (correction / std::max ((double) ((p.t - previous) * lengthSeconds), 1.0e-4)) });
            // From here the total stands on the lock phase, give or take whole cycles, and the
            // next stretch builds on that.
            accumulated += correction;
            previous = p.t;
        }

        return spans;
    }

    Envelope flatPitch (float hz) { return makeCurve (0, { { 0.0f, hz }, { 1.0f, hz } }); }
}

TEST (PhaseLocks, SpansForAFlatCurve)
{
    struct Case
    {
        const char* label;
        // At lockTime 0.625 the lock falls at sample 62.5, so 63 samples count: 63/16 = 3.9375, a
        // natural phase of 0.9375.
        float lockTime, lockPhase;
        float expectedNatural, expectedRate;
    };

    // 100 Hz over a 62.5 ms kick at 1600 Hz: 100 samples per unit of time, each adding 1/16 cycle.
    // (Times and lengths are binary fractions, so the sample counts are exact.)
    const std::vector<Case> cases {
        { "a quarter cycle added over 31.25 ms", 0.5f, 0.375f, 0.125f, 0.25f / 0.03125f },
        { "0.9375 to 0.0625 goes forward by 0.125", 0.625f, 0.0625f, 0.9375f, 0.125f / 0.0390625f },
        { "0.9375 to 0.5 goes back by 0.4375", 0.625f, 0.5f, 0.9375f, -0.4375f / 0.0390625f },
        { "a lock on the natural phase adds nothing", 0.25f, 0.5625f, 0.5625f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto pitch = flatPitch (100.0f);
        // Inserted between the two end points, so the times stay in ascending order without a
        // sort.
        pitch.points.insert (pitch.points.begin() + 1, lockedPoint (c.lockTime, 100.0f, c.lockPhase));

        std::vector<LockSpan> spans;
        std::vector<float> phases;
        pitch.computePhaseLocks (0.0625f, 1600.0, spans, &phases);

        ASSERT_EQ (spans.size(), 1u) << c.label;
        ASSERT_EQ (phases.size(), 1u) << c.label;
        // The remainder measures the distance round the circle, so 0.99999 and 0 count as close.
        EXPECT_NEAR (std::remainder (phases[0] - c.expectedNatural, 1.0f), 0.0f, 1.0e-5f) << c.label;
        EXPECT_EQ (spans[0].t0, 0.0f) << c.label;
        EXPECT_EQ (spans[0].t1, c.lockTime) << c.label;
        EXPECT_NEAR (spans[0].rate, c.expectedRate, 1.0e-3f) << c.label;
    }
}

TEST (PhaseLocks, SeveralLocksCarryEachCorrectionForward)
{
    auto pitch = flatPitch (100.0f);
    pitch.points.insert (pitch.points.begin() + 1, lockedPoint (0.5f, 100.0f, 0.375f));
    // The curve's end point can be a lock too; its span runs up to t = 1.
    pitch.points.back().lock = true;
    pitch.points.back().lp = 0.75f;

    std::vector<LockSpan> spans;
    std::vector<float> phases;
    pitch.computePhaseLocks (0.0625f, 1600.0, spans, &phases);

    // The first lock adds a quarter cycle (3.125 -> 3.375); the next 50 samples add 3.125 more,
    // so the second lock starts from 0.5, not from the 0.25 the curve alone would give.
    ASSERT_EQ (spans.size(), 2u);
    ASSERT_EQ (phases.size(), 2u);
    EXPECT_NEAR (phases[0], 0.125f, 1.0e-6f);
    EXPECT_NEAR (phases[1], 0.5f, 1.0e-6f);
    EXPECT_EQ (spans[1].t0, 0.5f);
    EXPECT_EQ (spans[1].t1, 1.0f);
    EXPECT_NEAR (spans[1].rate, 0.25f / 0.03125f, 1.0e-4f);
}

TEST (PhaseLocks, LocksThatDoNotCount)
{
    struct Case
    {
        const char* label;
        Envelope pitch;
        // The end times of the spans that should come out. Each span starts where the one before
        // it ended, and the first starts at 0.
        std::vector<float> expectedEnds;
    };

    auto withLocks = [] (std::vector<EnvelopePoint> points)
    {
        Envelope e;
        e.kind = 0;
        e.points = std::move (points);
        return e;
    };

    auto unlocked = lockedPoint (0.3f, 80.0f, 0.5f);
    unlocked.lock = false;

    const std::vector<Case> cases {
        { "no locked points", EnvelopeSet().pitch, {} },
        { "a lock at the start", withLocks ({ lockedPoint (0.0f, 200.0f, 0.3f), lockedPoint (0.5f, 60.0f, 0.2f) }), { 0.5f } },
        { "a lock at the same time as the previous one",
          withLocks ({ lockedPoint (0.0f, 200.0f, 0.0f), lockedPoint (0.4f, 90.0f, 0.1f), lockedPoint (0.4f, 90.0f, 0.9f), lockedPoint (0.7f, 50.0f, 0.0f) }),
          { 0.4f, 0.7f } },
        { "unlocked points between locks", withLocks ({ lockedPoint (0.1f, 200.0f, 0.6f), unlocked, lockedPoint (0.9f, 50.0f, 0.3f) }), { 0.1f, 0.9f } },
    };

    for (const auto& c : cases)
    {
        std::vector<LockSpan> spans { { 0.1f, 0.2f, 3.0f } }; // replaced, not appended to
        std::vector<float> phases { 0.5f };
        c.pitch.computePhaseLocks (0.5f, 48000.0, spans, &phases);

        ASSERT_EQ (spans.size(), c.expectedEnds.size()) << c.label;
        EXPECT_EQ (phases.size(), spans.size()) << c.label;

        for (std::size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_EQ (spans[i].t0, i == 0 ? 0.0f : c.expectedEnds[i - 1]) << c.label;
            EXPECT_EQ (spans[i].t1, c.expectedEnds[i]) << c.label;
            // Rate times the span's seconds (the kick is 0.5 s long) gives back the correction,
            // which must not exceed half a cycle.
            EXPECT_LE (std::abs (spans[i].rate) * (spans[i].t1 - spans[i].t0) * 0.5f, 0.5f + 1.0e-5f) << c.label;
        }
    }
}

TEST (PhaseLocks, LocksPastTheEndOfTheLongestKickCountAsLyingThere)
{
    // Shortening a 3 s kick to 0.5 s leaves its points up to t = 6; one stored further out
    // (a damaged or crafted document) is worked out as if it lay at the longest kick's end.
    const auto latest = 3.0f / 0.5f;

    struct Case
    {
        const char* label;
        std::vector<float> lockTimes;
        std::vector<float> expectedEnds;
    };

    // In the last case both far locks are brought to the same time, so the second counts as a
    // duplicate and two spans remain, not three. Unbounded, 5.0e17 would mean about 1.2e22
    // samples, too many for a 64-bit count.
    const Case cases[] = {
        { "a lock left past the end by shortening", { 0.2f, 5.9f }, { 0.2f, 5.9f } },
        { "a lock far past the end", { 0.2f, 1.0e7f }, { 0.2f, latest } },
        { "locks beyond 2^63 samples and near the float maximum", { 0.2f, 5.0e17f, 3.4e38f }, { 0.2f, latest } },
    };

    for (const auto& c : cases)
    {
        auto pitch = makeCurve (0, { { 0.0f, 100.0f } });

        for (const auto t : c.lockTimes)
            pitch.points.push_back (lockedPoint (t, 100.0f, 0.25f));

        std::vector<LockSpan> spans;
        std::vector<float> phases;
        pitch.computePhaseLocks (0.5f, 48000.0, spans, &phases);

        ASSERT_EQ (spans.size(), c.expectedEnds.size()) << c.label;

        for (std::size_t i = 0; i < spans.size(); ++i)
        {
            // The bound includes a small margin, 3.003 / 0.5 = 6.006 rather than 6. The relative
            // tolerance allows 0.0066 there, just enough to take it in.
            EXPECT_NEAR (spans[i].t1, c.expectedEnds[i], c.expectedEnds[i] * 0.0011f) << c.label;
            EXPECT_TRUE (std::isfinite (spans[i].rate) && std::isfinite (phases[i])) << c.label;
        }

        // Capturing the phase of the far point works out the same bounded stretch.
        auto captured = pitch;
        // Unlocked first, so that finding it locked afterwards shows the capture did it.
        captured.points.back().lock = false;
        captured.capturePhaseLock ((int) captured.points.size() - 1, 0.5f, 48000.0);
        EXPECT_TRUE (captured.points.back().lock) << c.label;
        EXPECT_TRUE (captured.points.back().lp >= 0.0f && captured.points.back().lp < 1.0f) << c.label;
    }
}

TEST (PhaseLocks, LocksVeryCloseTogetherKeepAFiniteRate)
{
    auto pitch = makeCurve (0, { { 0.0f, 60.0f } });
    pitch.points.push_back (lockedPoint (0.5f, 60.0f, 0.0f));
    pitch.points.push_back (lockedPoint (0.500001f, 60.0f, 0.5f));

    std::vector<LockSpan> spans;
    // The phases are optional: null is passed when only the spans are wanted.
    pitch.computePhaseLocks (0.01f, 48000.0, spans, nullptr);

    ASSERT_EQ (spans.size(), 2u);
    EXPECT_TRUE (std::isfinite (spans[1].rate));
    // The second lock comes one sample after the first, which adds 60/48000 = 0.00125 cycle. The
    // remaining 0.49875 over the 0.1 ms minimum gives a rate of about 4987.5.
    EXPECT_LE (std::abs (spans[1].rate), 5000.0f);
    EXPECT_GT (std::abs (spans[1].rate), 4000.0f);
}

TEST (PhaseLocks, TheCursorGivesTheSameResultsAsASearchPerSample)
{
    // A kick with a lock on nearly every cycle, tensions of every sign, pitch values below 1 Hz,
    // two points at the same time and points beyond the end.
    std::mt19937 random (1234);
    // The fixed seed keeps the curve the same from run to run with a given standard library.
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    Envelope pitch;
    pitch.kind = 0;
    float t = 0.0f;

    for (int i = 0; i < 400; ++i)
    {
        auto p = lockedPoint (t, 20.0f + 2000.0f * unit (random) * unit (random), unit (random), 2.0f * unit (random) - 1.0f);
        p.lock = unit (random) < 0.9f;
        pitch.points.push_back (p);
        t += 0.003f * unit (random);
    }

    pitch.points[17].v = 0.25f;
    pitch.points[30].t = pitch.points[29].t;
    // The 400 points end at 1.197 at the latest, so this one is always the last.
    pitch.points.push_back (lockedPoint (1.3f, 40.0f, 0.5f));
    pitch.sortPoints();

    // At 3 s the time bound is 1.001, so the point at 1.3 is pulled in; at the shorter lengths it
    // stays put. At 0.01 s there are only 480 samples per unit of time, so many neighbouring locks
    // have no sample between them.
    for (const auto& [lengthSeconds, sampleRate] : std::vector<std::pair<float, double>> { { 3.0f, 96000.0 }, { 0.6f, 44100.0 }, { 0.01f, 48000.0 } })
    {
        std::vector<float> expectedPhases, phases;
        const auto expected = referenceSpans (pitch, lengthSeconds, sampleRate, expectedPhases);

        std::vector<LockSpan> spans;
        pitch.computePhaseLocks (lengthSeconds, sampleRate, spans, &phases);

        ASSERT_EQ (spans.size(), expected.size());
        // Exact equality on purpose: a tolerance would hide a sample counted in the wrong stretch
        // or a changed order of summing.
        ASSERT_EQ (phases, expectedPhases);

        for (std::size_t i = 0; i < spans.size(); ++i)
        {
            EXPECT_EQ (spans[i].t0, expected[i].t0) << i;
            EXPECT_EQ (spans[i].t1, expected[i].t1) << i;
            EXPECT_EQ (spans[i].rate, expected[i].rate) << i;
        }
    }
}

TEST (PhaseLocks, CaptureKeepsThePhaseThePointHasNow)
{
    auto pitch = makeCurve (0, { { 0.0f, 900.0f, -0.5f }, { 0.1f, 120.0f, -0.2f }, { 0.4f, 70.0f }, { 0.8f, 45.0f }, { 1.0f, 40.0f } });
    pitch.points[1].lock = true;
    pitch.points[1].lp = 0.3f;
    const float lengthSeconds = 0.5f;
    const double rate = 48000.0;

    std::vector<LockSpan> before, after;
    std::vector<float> phasesBefore, phasesAfter;
    pitch.computePhaseLocks (lengthSeconds, rate, before, &phasesBefore);

    // The capture works on a copy, because the untouched curve is the starting point for the cases
    // further down.
    auto captured = pitch;
    captured.capturePhaseLock (3, lengthSeconds, rate);
    EXPECT_TRUE (captured.points[3].lock);
    EXPECT_GT (captured.points[3].lp, 0.0f);
    EXPECT_LT (captured.points[3].lp, 1.0f);

    captured.computePhaseLocks (lengthSeconds, rate, after, &phasesAfter);

    // One span more, which adds (next to) nothing: the sound stays as it was.
    ASSERT_EQ (after.size(), before.size() + 1);
    EXPECT_EQ (after[0].rate, before[0].rate);
    // The captured phase already includes the correction of the lock at 0.1, so the new span from
    // 0.1 to 0.8 has nothing left to correct.
    EXPECT_NEAR (after[1].rate, 0.0f, 1.0e-5f);
    EXPECT_NEAR (phasesAfter[1], captured.points[3].lp, 1.0e-6f);

    // A point at the start does not count: locked, with lock phase 0.
    auto atStart = pitch;
    // A phase other than 0, so that the reset to 0 can be seen.
    atStart.points[0].lp = 0.6f;
    atStart.capturePhaseLock (0, lengthSeconds, rate);
    EXPECT_TRUE (atStart.points[0].lock);
    EXPECT_EQ (atStart.points[0].lp, 0.0f);

    // The curve has five points, so 5 is the first index past the end. Indices outside the curve
    // must change nothing.
    for (int index : { -1, 5, 99 })
    {
        auto outside = pitch;
        outside.capturePhaseLock (index, lengthSeconds, rate);
        ASSERT_EQ (outside.points.size(), pitch.points.size());

        for (std::size_t i = 0; i < pitch.points.size(); ++i)
        {
            EXPECT_EQ (outside.points[i].lock, pitch.points[i].lock) << index;
            EXPECT_EQ (outside.points[i].lp, pitch.points[i].lp) << index;
        }
    }
}

TEST (PhaseLocks, ARenderLandsTheOscillatorOnEachLockPhase)
{
    const double sampleRate = 48000.0;
    KickParams params;
    params.length = 600.0f;
    const float lengthSeconds = std::max (params.length * 0.001f, 0.01f);
    const double samplesPerUnit = (double) lengthSeconds * sampleRate;

    EnvelopeSet set;
    const std::vector<float> lockTimes { 0.02f, 0.1f, 0.35f, 0.7f };

    for (float t : lockTimes)
    {
        // The point goes onto the existing curve, and the returned index is where it landed.
        const auto index = (std::size_t) set.pitch.insertPointOnCurve (t);
        set.pitch.points[index].lock = true;
    }

    // Lock phases a good way off the phases the curve alone gives.
    std::vector<LockSpan> unusedSpans;
    std::vector<float> natural;
    set.pitch.computePhaseLocks (lengthSeconds, sampleRate, unusedSpans, &natural);
    // The loop below pairs phases with locked points by counting, which holds only if every lock
    // produced a span.
    ASSERT_EQ (natural.size(), lockTimes.size());

    std::size_t lock = 0;

    for (auto& p : set.pitch.points)
    {
        if (p.lock)
        {
            // The offsets grow from 0.3 to 0.6 of a cycle, and fmod keeps the result below 1.
            p.lp = std::fmod (natural[lock] + 0.3f + 0.1f * (float) lock, 1.0f);
            ++lock;
        }
    }

    // Worked out again now that the lock phases have changed; these are the spans the render
    // receives with the set.
    set.pitch.computePhaseLocks (lengthSeconds, sampleRate, set.lockSpans, nullptr);

    Tolvane engine;
    engine.prepare (sampleRate, 512);
    std::vector<float> phase;
    // Set before the render, which fills it with the oscillator's phase, one value per sample.
    engine.tracePhase = &phase;
    juce::AudioBuffer<float> out;
    engine.renderOneShot (out, 36, params, set);

    for (const auto& p : set.pitch.points)
    {
        if (! p.lock)
            continue;

        // The oscillator's phase at the lock is its phase on the first sample at or after it.
        const auto k = (std::size_t) std::ceil ((double) p.t * samplesPerUnit);
        ASSERT_LT (k, phase.size());
        // Compared round the circle, since a lock phase near 0 may be met from just below 1.
        EXPECT_NEAR (std::remainder (phase[k] - p.lp, 1.0f), 0.0f, 2.0e-3f) << "lock at " << p.t;
    }
}
