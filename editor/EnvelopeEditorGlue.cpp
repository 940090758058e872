// The GLUE tool's back end: bends the pitch by a locked point, or cuts whole oscillator cycles out
// of the kick.

#include "editor/EnvelopeEditor.h"

#include "engine/ClickTiming.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
    /** Shortest glue drag, as a fraction of the kick. */
    constexpr float minimumDrag = 0.00001f;

    /** Drags ending this close to the kick's start or end do nothing. */
    constexpr float endMargin = 0.001f;

    /** Points and cycles this close to a cut's borders count as on them. */
    constexpr float borderSlack = 0.000001f;

    /** The fractional part of x, 0..1. */
    double frac (double x)
    {
        return x - std::floor (x);
    }

    /** The oscillator's rate in Hz at successive samples from the note start: the pitch curve
        plus the offset of the lock span holding the sample's time. Samples must be asked for in
        ascending order. */
    class PhaseRate
    {
    public:
        PhaseRate (const Envelope& pitchCurve, const std::vector<LockSpan>& lockSpans,
                   double sampleRate, double lengthSeconds)
            : pitch (pitchCurve), spans (lockSpans), samplesPerUnit (sampleRate * lengthSeconds)
        {
        }

        /** Hz at sample i. */
        double at (std::int64_t i)
        {
            const auto t = (float) ((double) i / samplesPerUnit);

            // Spans ending at or before t can hold no later time either.
            while (first < spans.size() && spans[first].t1 <= t)
                ++first;

            double offset = 0.0;

            for (auto s = first; s < spans.size(); ++s)
            {
                if (spans[s].t0 <= t && t < spans[s].t1)
                {
                    offset = spans[s].rate;
                    break;
                }
            }

            return (double) pitch.valueAt (t) + offset;
        }

    private:
        const Envelope& pitch;
        const std::vector<LockSpan>& spans;
        const double samplesPerUnit;
        std::size_t first = 0;
    };

    /** The oscillator phase in cycles after count samples from the note start. */
    double phaseAfter (PhaseRate& rate, std::int64_t count, double sampleRate)
    {
        double phase = 0.0;

        for (std::int64_t i = 0; i < count; ++i)
            phase += rate.at (i) / sampleRate;

        return phase;
    }

    /** The wave table without the cycles whose start lies inside the cut a..b, later cycles
        earlier by the cut's length; no side table and no tail. */
    OscShape cutShape (const OscShape& shape, float a, float b, float lengthSeconds)
    {
        OscShape out;
        out.legacy = shape.legacy;

        const float d = b - a;
        const auto rows = (std::size_t) OscShape::rowSize;

        for (std::size_t r = 0; r < shape.cycleTimes.size(); ++r)
        {
            const float c = shape.cycleTimes[r];
            const float u = c / lengthSeconds;

            if (u > a + borderSlack && u < b - borderSlack)
                continue;

            out.cycleTimes.push_back (u >= b - borderSlack ? c - d * lengthSeconds : c);
            out.table.insert (out.table.end(), shape.table.begin() + (std::ptrdiff_t) (r * rows),
                              shape.table.begin() + (std::ptrdiff_t) ((r + 1) * rows));
        }

        return out;
    }

    /** The click with the material between its samples ka and kb taken out: what followed kb
        moves back to ka, entering with a raised-cosine crossfade of half a millisecond of the
        click's own time, and the mask follows without one. */
    std::shared_ptr<ClickSample> cutClick (const ClickSample& click, int ka, int kb)
    {
        const int n = click.buffer.getNumSamples();
        const int cut = kb - ka;
        jassert (0 <= ka && ka < kb && kb <= n);

        auto out = std::make_shared<ClickSample> (click);

        int fade = (int) (0.0005 * click.sampleRate);
        fade = fade < 2 ? 1 : std::min (fade, cut);

        for (int ch = 0; ch < click.buffer.getNumChannels(); ++ch)
        {
            const float* source = click.buffer.getReadPointer (ch);
            float* dest = out->buffer.getWritePointer (ch);

            for (int j = 0; kb + j < n; ++j)
            {
                const double w = j < fade ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (j + 1) / (fade + 1))
                                          : 1.0;
                dest[ka + j] = (float) ((1.0 - w) * source[ka + j] + w * source[kb + j]);
            }
        }

        const bool maskFits = click.mask.getNumChannels() >= 1 && click.mask.getNumSamples() == n;

        if (maskFits)
        {
            const float* source = click.mask.getReadPointer (0);
            float* dest = out->mask.getWritePointer (0);

            for (int j = 0; kb + j < n; ++j)
                dest[ka + j] = source[kb + j];
        }

        out->buffer.setSize (out->buffer.getNumChannels(), n - cut, true);

        if (maskFits)
            out->mask.setSize (out->mask.getNumChannels(), n - cut, true);

        return out;
    }

    /** The oscillator's phase in cycles at the samples where a glue drag began and ended. */
    struct GluePhases
    {
        double from = 0.0, to = 0.0;
    };

    GluePhases phasesAt (const Envelope& pitch, const std::vector<LockSpan>& spans, double rate,
                         float kickSeconds, std::int64_t fromSample, std::int64_t toSample)
    {
        // One pass from the note start to the earlier sample, then on to the later one.
        PhaseRate oscillator (pitch, spans, rate, kickSeconds);
        const auto first = std::min (fromSample, toSample);
        const double phaseFirst = phaseAfter (oscillator, first, rate);
        double phaseSecond = phaseFirst;

        for (auto i = std::max<std::int64_t> (first, 0); i < std::max (fromSample, toSample); ++i)
            phaseSecond += oscillator.at (i) / rate;

        return fromSample <= toSample ? GluePhases { phaseFirst, phaseSecond } : GluePhases { phaseSecond, phaseFirst };
    }
}

void EnvelopeEditor::gluePhase (double from, double to)
{
    if (! std::isfinite (from) || ! std::isfinite (to))
        return;

    const auto kickLength = kickSeconds();
    const float a = (float) (from / kickLength);
    const float b0 = (float) (to / kickLength);

    if (std::abs (b0 - a) < minimumDrag || b0 <= endMargin || b0 >= 1.0f - endMargin)
        return;

    const auto published = processor.getEnvelopes();
    jassert (published != nullptr);

    if (published == nullptr)
        return;

    const double rate = processor.hostSampleRate;
    const double samplesPerUnit = (double) kickLength * rate;
    const auto fromSample = (std::int64_t) ((double) a * samplesPerUnit);
    const auto phases = phasesAt (workingSet.pitch, published->lockSpans, rate, kickLength,
                                  fromSample, (std::int64_t) ((double) b0 * samplesPerUnit));

    // Whole cycles between the two spots, halves away from zero.
    const auto cycles = (std::int64_t) std::round (phases.to - phases.from);

    if (b0 > a && cycles > 0)
        glueCut (a, fromSample, cycles, phases.from, *published, kickLength);
    else
        glueBend (b0, kickLength, phases.from, phases.to);
}

void EnvelopeEditor::glueBend (float b0, float kickLength, double phaseFrom, double phaseTo)
{
    auto& pitch = workingSet.pitch.points;
    const float nearby = 0.5f / (1000.0f * kickLength);
    int index = -1;

    for (int i = 0; i < (int) pitch.size(); ++i)
    {
        if (std::abs (pitch[(size_t) i].t - b0) < nearby)
        {
            index = i;
            break;
        }
    }

    const bool inserted = index < 0;

    if (inserted)
        index = workingSet.pitch.insertPointOnCurve (b0);

    // The curve's first point cannot be locked: nothing to do, and no undo step for it. A point
    // inserted for it goes again, so the working copy keeps showing the published curve.
    if (index <= 0 || index >= (int) pitch.size())
    {
        if (inserted && index == 0 && ! pitch.empty())
            pitch.erase (pitch.begin());

        return;
    }

    // The step holds the published curves, which the working copy's insertion has not touched.
    processor.pushUndo (false);

    auto& locked = pitch[(size_t) index];
    locked.lock = true;
    locked.lp = (float) frac (phaseFrom);

    // Everything after the point moves by the same phase and keeps its spacing in cycles.
    for (auto i = (size_t) index + 1; i < pitch.size(); ++i)
        if (pitch[i].lock)
            pitch[i].lp = (float) frac ((double) pitch[i].lp + phaseFrom - phaseTo);

    selection = { index };
    commit();
}

void EnvelopeEditor::glueCut (float a, std::int64_t fromSample, std::int64_t cycles, double phaseFrom,
                              const EnvelopeSet& published, float kickLength)
{
    // The cut ends at the first sample whose phase is whole cycles on from the drag's start.
    const double rate = processor.hostSampleRate;
    const auto kickSamples = (std::int64_t) (rate * kickLength);
    auto i = fromSample;

    // A drag from before the note start has no cut to look for.
    if (a >= 0.0f && i < kickSamples)
    {
        PhaseRate oscillator (workingSet.pitch, published.lockSpans, rate, kickLength);
        double phase = phaseFrom;

        do
        {
            const double hz = oscillator.at (i);
            ++i;

            if (i >= kickSamples)
                break;

            phase += hz / rate;
        }
        while (phase < phaseFrom + (double) cycles);
    }

    const auto b = (float) ((double) i / rate / kickLength);

    if (b > 1.0f || a < 0.0f || b <= a + minimumDrag)
    {
        refreshFromProcessor();
        return;
    }

    const auto shapeBefore = processor.activeShape.load();
    const bool withWaveTable = shapeBefore != nullptr && shapeBefore->isWaveTable();

    // The document keeps the wave table, which a plain step does not hold.
    processor.pushUndo (true, withWaveTable);

    auto curves = *processor.getEnvelopes();
    curves.cutSpan (a, b);

    if (withWaveTable)
        processor.setOscShape (cutShape (*shapeBefore, a, b, kickLength));

    if (const auto click = processor.activeClick.load(); click != nullptr && click->buffer.getNumSamples() >= 3)
    {
        const ClickTiming timing (processor.readParams(), *click);
        const int n = click->buffer.getNumSamples();

        const auto position = [&] (float t) { return std::round (timing.positionOf ((double) t * kickLength)); };
        const int ka = (int) juce::jlimit (0.0, (double) n, position (a));
        const int kb = std::max (ka, (int) std::min ((double) n, position (b)));

        if (kb > ka)
            processor.setClickSampleBuffer (cutClick (*click, ka, kb), {});
    }

    processor.setEnvelopes (std::move (curves));
    processor.stateVersion.fetch_add (1);
    refreshFromProcessor();
}
