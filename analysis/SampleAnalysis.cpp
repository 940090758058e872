/*
 * Trims and normalises a kick sample, cuts its body into cycles at the upward zero crossings and
 * turns those into curves. analyse drives it: findCycles fills the Working record that the later
 * stages read, then either synthesise finishes the result or the builders here make the pitch
 * curve, the amplitude curve and the top, in that order, because the subtracted top plays back
 * both finished curves. phaseTrace rebuilds the oscillator's phase from the pitch curve for that
 * subtraction and for synthesise.
 */
#include "analysis/SampleAnalysis.h"

#include "analysis/AnalysisStages.h"
#include "engine/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace SampleAnalysis
{
namespace Stages
{
int samplesFor (double seconds, double rate) noexcept
{
    const auto count = seconds * rate;
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined. 0.0005 s at 44100 Hz is 22.05, which gives 22.
    return (int) juce::jlimit ((double) std::numeric_limits<int>::min(),
                               (double) std::numeric_limits<int>::max(), count);
}

float largestMagnitude (const float* x, int count) noexcept
{
    float peak = 0.0f;

    // With peak as the first argument, std::max keeps it when the sample is NaN, so NaN values do
    // not spread into the levels derived from it.
    for (int i = 0; i < count; ++i)
        peak = std::max (peak, std::abs (x[i]));

    return peak;
}

std::vector<float> phaseTrace (const Working& work, const Result& result)
{
    const auto r = work.rate;
    const auto rf = work.rateF;
    const auto lengthS = work.lengthS;
    const float maxFrequency = (float) (0.45 * r);

    std::vector<LockSpan> spans;
    result.pitch.computePhaseLocks (lengthS, r, spans, nullptr);

    std::vector<float> trace ((size_t) work.len);
    EnvelopeCursor pitch (result.pitch);
    size_t span = 0;
    double p = result.startPhase;

    for (int i = 0; i < work.len; ++i)
    {
        const float t = (float) i / rf / lengthS;

        // The index only moves forward because t rises with i, so the spans must be in ascending
        // time. A sample in a gap between spans gets offset 0.
        while (span < spans.size() && ! (t < spans[span].t1))
            ++span;

        const float offset = span < spans.size() && spans[span].t0 <= t ? spans[span].rate : 0.0f;

        // The trimmed sample can run past lengthS, where t exceeds 1; the lookup then stays at the
        // curve's end.
        float f = pitch.valueAt (std::min (t, 1.0f)) + offset;
        f = f < 1.0f ? 1.0f : std::min (f, maxFrequency);

        // Stored before the advance, so entry 0 is the start phase itself. The running phase is a
        // double to keep rounding from building up over many samples.
        trace[(size_t) i] = (float) p;
        p = std::fmod (p + (double) f / r, 1.0);
    }

    return trace;
}

juce::String findCycles (const juce::AudioBuffer<float>& sample, const Settings& settings, Working& work, Result& result)
{
    const auto r = work.rate;
    const auto rf = work.rateF;
    const int n = sample.getNumChannels() > 0 ? sample.getNumSamples() : 0;

    if (n < 64)
        return "Sample too short";

    const float* x = sample.getReadPointer (0);
    const auto trim = trimOf (sample, r);
    const float peak = trim.peak;

    if (! (peak >= 1.0e-5f))
        return "Sample is silent";

    // Trim: from 0.5 ms before the first sample at 2 % of the peak to 20 ms after the last one
    // at 0.1 %, and no longer than maxSeconds.
    const int start = trim.start;

    const float endLevel = 0.001f * peak;
    // This value stands when no later sample reaches the end level, for example when the peak is
    // the very first sample.
    int e = start + 1;

    for (int j = n - 1; j > start; --j)
    {
        if (std::abs (x[j]) >= endLevel)
        {
            e = j + 1;
            break;
        }
    }

    // The sums are made in 64 bits because samplesFor can return the largest int. At 44100 Hz the
    // tail is 882 samples and the default limit of 3 s is 132300.
    int end = (int) std::min<juce::int64> (n, (juce::int64) e + samplesFor (0.02, r));
    end = (int) std::min<juce::int64> (end, (juce::int64) start + samplesFor ((double) settings.maxSeconds, r));

    const int len = end - start;

    if (len < 64)
        return "No transient found";

    work.len = len;
    work.orig.resize ((size_t) len);
    const float gain = 1.0f / peak;

    for (int i = 0; i < len; ++i)
        work.orig[(size_t) i] = x[start + i] * gain;

    if (settings.synthesis)
    {
        // body borrows this buffer, as it does lowPassed in the other branch, so neither vector
        // may be resized while body is in use.
        work.body = work.orig.data();
    }
    else
    {
        work.crossoverHz = settings.splitHz < 60.0f ? 60.0f : std::min (settings.splitHz, 0.4f * rf);
        work.lowPassed = work.orig;
        // The filter works in place on a copy; orig has to stay unfiltered because the top is made
        // from it.
        filtfilt (work.lowPassed.data(), len, r, work.crossoverHz, false);
        work.body = work.lowPassed.data();
    }

    const float* body = work.body;

    // Upward zero crossings, in fractional samples.
    const float minGap = settings.synthesis ? (float) ((double) settings.minCrossingMs * 0.001 * r) : 0.0f;
    work.crossings.clear();

    for (int i = 0; i < len - 1; ++i)
    {
        if (body[i] <= 0.0f && body[i + 1] > 0.0f)
        {
            // Linear interpolation: values -0.1 and 0.3 at i = 10 give 10 + 0.1 / 0.4 = 10.25. The
            // crossing test makes the divisor positive, and a sample of exactly 0 opens one
            // crossing, not two.
            const float position = (float) i - body[i] / (body[i + 1] - body[i]);

            // The gap counts from the last accepted crossing, so of a tight cluster the first one
            // stays. At 44100 Hz, 0.5 ms is 22.05 samples.
            if (! settings.synthesis || work.crossings.empty() || position - work.crossings.back() >= minGap)
                work.crossings.push_back (position);
        }
    }

    if (work.crossings.size() < 3)
        return "No pitch found (try a higher split frequency)";

    // These levels follow the body's own peak, which filtering may have moved away from 1. A peak
    // of 0.8 gives a stop level of 0.0032 and a loud level of 0.12.
    work.bodyPeak = largestMagnitude (body, len);
    const float stopLevel = 0.004f * work.bodyPeak;
    work.loudLevel = 0.15f * work.bodyPeak;

    // Cycles: consecutive crossings, until the body falls quiet or a quiet cycle jumps in pitch.
    work.cycles.clear();
    work.cycles.reserve (work.crossings.size() - 1);

    for (size_t k = 0; k + 1 < work.crossings.size(); ++k)
    {
        const float c0 = work.crossings[k];
        const float c1 = work.crossings[k + 1];
        float f = 1.0f / std::max ((c1 - c0) / rf, 1.0e-6f);

        // SYNTHESIS pulls the frequency into range and so keeps the cycle, while SAMPLE drops it
        // at the range test below: 15 Hz becomes 20 Hz in one and is skipped in the other.
        if (settings.synthesis)
            f = f < 20.0f ? 20.0f : std::min (f, 4000.0f);

        const int i0 = (int) c0;
        const int i1 = std::min ((int) c1, len - 1);
        float cyclePeak = 0.0f;

        for (int i = i0; i <= i1; ++i)
            cyclePeak = std::max (cyclePeak, std::abs (body[i]));

        // A quiet cycle ends the search for good, even if louder ones follow; an out-of-range
        // pitch only skips its own cycle.
        if (cyclePeak < stopLevel)
            break;

        if (f < 20.0f || f > 4000.0f)
            continue;

        // Loud cycles may jump freely, which lets a fast pitch sweep through. After a 60 Hz cycle,
        // a quiet one at 70 Hz (ratio 1.17) stays and one at 80 Hz (1.33) stops the search.
        if (! work.cycles.empty() && cyclePeak < work.loudLevel
            && std::abs (f / work.cycles.back().frequency - 1.0f) > 0.25f)
            break;

        work.cycles.push_back ({ c0, c1, c0 / rf, (c0 + c1) * 0.5f / rf, f, cyclePeak });
    }

    // A jump in pitch at the very end is a stray cycle, not the kick.
    while (work.cycles.size() >= 4)
    {
        // Loud cycles are tested here too. Each removal compares the new last pair, and at least
        // three cycles are left.
        const auto& last = work.cycles[work.cycles.size() - 1];
        const auto& before = work.cycles[work.cycles.size() - 2];

        if (! (std::abs (last.frequency / before.frequency - 1.0f) > 0.25f))
            break;

        work.cycles.pop_back();
    }

    if (work.cycles.size() <= 1)
        return "Too few cycles found";

    work.lastEnd = work.cycles.back().end / rf;
    // Adds 30 ms after the last cycle, but not beyond the trimmed sample. All normalised curve
    // times are divided by this length.
    work.lengthS = std::min (work.lastEnd + 0.03f, (float) len / rf);
    result.lengthMs = 1000.0f * work.lengthS;

    const auto& first = work.cycles.front();
    // Runs the first cycle's frequency back to time 0. At 50 Hz with a start at 0.004 s this is
    // -0.2; fmod keeps the sign, so adding 1 gives 0.8, and the oscillator gains the missing 0.2
    // by 0.004 s.
    float phase = std::fmod (-first.frequency * first.startTime, 1.0f);

    if (phase < 0.0f)
        phase += 1.0f;

    result.startPhase = phase;
    return {};
}
}

namespace
{
    using Stages::Working;

    void buildPitchCurve (const Working& work, Result& result)
    {
        const auto& cycles = work.cycles;
        auto& points = result.pitch.points;
        // Start phase plus lock phase is a whole number of cycles, so a locked cycle start falls
        // on an upward zero: 0.8 pairs with 0.2. The fmod turns 1 into 0 when the start phase is
        // 0.
        const float lockPhase = std::fmod (1.0f - result.startPhase, 1.0f);

        points.clear();
        points.reserve (cycles.size() + 1);

        EnvelopePoint first;
        first.t = 0.0f;
        first.v = cycles.front().frequency;
        points.push_back (first);

        size_t lastLocked = 0;

        for (size_t k = 0; k < cycles.size(); ++k)
        {
            EnvelopePoint p;
            p.t = cycles[k].startTime / work.lengthS;
            p.v = cycles[k].frequency;

            if (cycles[k].peak >= work.loudLevel)
            {
                p.lock = true;
                p.lp = lockPhase;
                lastLocked = k;
            }

            points.push_back (p);
        }

        // Thin out the unlocked tail after the last locked cycle, in log frequency.
        const size_t keepCount = lastLocked + 2;

        // Cycle k sits at point k + 1, so the kept part ends with the last locked cycle: index 5
        // keeps 7 points. The size is at least keepCount, so the unsigned subtraction cannot wrap.
        if (points.size() - keepCount > 2)
        {
            std::vector<Pt> tail;
            tail.reserve (points.size() - keepCount);

            for (size_t i = keepCount; i < points.size(); ++i)
                tail.push_back ({ points[i].t, std::log2 (points[i].v) });

            // The values are in octaves, so on a level stretch 0.005 is about 0.35 % in frequency,
            // whatever the pitch.
            const auto reduced = simplify (tail, 0.005f, 48);
            points.resize (keepCount);

            for (const auto& q : reduced)
            {
                EnvelopePoint p;
                p.t = q.t;
                p.v = std::exp2 (q.v);
                points.push_back (p);
            }
        }
    }

    void buildAmpCurve (const Working& work, Result& result)
    {
        const auto& cycles = work.cycles;
        std::vector<Pt> line;
        line.reserve (cycles.size() + 4);

        line.push_back ({ 0.0f, 0.0f });

        // Skipped when the first cycle starts at 0, where it would repeat the point above; the
        // check on lengthS below does the same for the end.
        if (cycles.front().startTime > 0.0f)
            line.push_back ({ cycles.front().startTime / work.lengthS, 0.0f });

        for (const auto& cycle : cycles)
            line.push_back ({ cycle.midTime / work.lengthS, cycle.peak });

        line.push_back ({ work.lastEnd / work.lengthS, 0.0f });

        if (work.lengthS > work.lastEnd)
            line.push_back ({ 1.0f, 0.0f });

        const auto reduced = simplify (line, 0.01f, 96);
        auto& points = result.amp.points;
        points.clear();
        points.reserve (reduced.size());

        for (const auto& q : reduced)
        {
            EnvelopePoint p;
            p.t = q.t;
            // The body is filtered after the division by the sample's peak, so its cycle peaks are
            // not bound to 1 before this.
            p.v = juce::jlimit (0.0f, 1.0f, q.v);
            points.push_back (p);
        }
    }

    /** The top as the sample minus the sine that the engine's oscillator plays from the curves:
        the same phase law as the voice, with the lock offsets of the new pitch curve. */
    void subtractResynthesis (const Working& work, Result& result)
    {
        const auto rf = work.rateF;
        const auto lengthS = work.lengthS;
        const auto phase = phaseTrace (work, result);

        float* top = result.top.getWritePointer (0);
        const float* orig = work.orig.data();

        for (int i = 0; i < work.len; ++i)
        {
            const float t = (float) i / rf / lengthS;
            float y = 0.0f;

            // From t = 1 on y stays 0, so the top carries the sample unchanged there.
            if (t < 1.0f)
                y = result.amp.valueAt (t) * std::sin (2.0f * juce::MathConstants<float>::pi * phase[(size_t) i]);

            top[i] = orig[i] - y;
        }
    }

    void buildTop (const Settings& settings, const Working& work, Result& result)
    {
        if (settings.mode == 2)
            return;

        result.top.setSize (1, work.len);

        if (settings.mode == 1)
        {
            result.top.copyFrom (0, 0, work.orig.data(), work.len);
            filtfilt (result.top.getWritePointer (0), work.len, work.rate, work.crossoverHz, true);
            return;
        }

        // Any mode other than 1 and 2 ends up here.
        subtractResynthesis (work, result);
    }
}

Trim trimOf (const juce::AudioBuffer<float>& sample, double sampleRate)
{
    Trim trim;
    const int n = sample.getNumChannels() > 0 ? sample.getNumSamples() : 0;

    if (n == 0)
        return trim;

    const float* x = sample.getReadPointer (0);
    trim.peak = Stages::largestMagnitude (x, n);

    if (! (trim.peak >= 1.0e-5f))
        return trim;

    // The peak itself reaches the level, so the search ends within the sample.
    const float startLevel = 0.02f * trim.peak;
    int firstLoud = 0;

    while (std::abs (x[firstLoud]) < startLevel)
        ++firstLoud;

    // At 44100 Hz this steps back 22 samples, so a first loud sample at index 10 gives start 0.
    trim.start = std::max (0, firstLoud - Stages::samplesFor (0.0005, sampleRate));
    return trim;
}

void resampleRow (const std::vector<PhaseValue>& points, float* row) noexcept
{
    jassert (! points.empty());

    if (points.empty())
    {
        std::fill (row, row + OscShape::rowSize, 0.0f);
        return;
    }

    const auto& first = points.front();
    const auto& last = points.back();
    const size_t count = points.size();
    size_t below = 0; // the last point at or below the phase

    for (int j = 0; j < OscShape::rowSize; ++j)
    {
        const float q = (float) j * (1.0f / (float) OscShape::cycleSize);

        if (q <= first.phase)
        {
            row[j] = first.value;
            continue;
        }

        if (q >= last.phase)
        {
            row[j] = last.value;
            continue;
        }

        // The phase q only rises with j, so the sweep never steps back. Among points of equal
        // phase it settles on the last one.
        while (below + 1 < count && points[below + 1].phase <= q)
            ++below;

        const auto& p0 = points[below];
        // This index is valid because q is below the last point's phase here, so below cannot have
        // reached the last point.
        const auto& p1 = points[below + 1];
        const float span = std::max (p1.phase - p0.phase, 1.0e-9f);
        row[j] = p0.value + (p1.value - p0.value) * ((q - p0.phase) / span);
    }
}

Result analyse (const juce::AudioBuffer<float>& sample, double sampleRate, const Settings& settings)
{
    jassert (sampleRate > 0.0);

    Result result;
    result.sampleRate = sampleRate;

    Working work;
    work.rate = sampleRate;
    work.rateF = (float) sampleRate;

    result.error = Stages::findCycles (sample, settings, work, result);

    if (result.error.isNotEmpty())
        return result;

    if (settings.synthesis)
    {
        // This sets ok itself and leaves the top without samples.
        Stages::synthesise (work, result);
        return result;
    }

    buildPitchCurve (work, result);
    buildAmpCurve (work, result);
    buildTop (settings, work, result);
    result.ok = true;
    return result;
}
}
