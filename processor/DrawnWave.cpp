#include "engine/ClickTiming.h"
#include "processor/PluginProcessor.h"
#include "processor/StrokeTool.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    using DrawTool = StrokeTool;

    const char* const notSynthesisMessage = "Draw works on the click of a SYNTHESIS kick";
    const char* const zoomInMessage = "Zoom in on the click to draw";

    /** A level of 0.001 or more is needed to draw: below it a click sample would have to grow
        beyond reason to be heard. */
    constexpr float audibleGain = 0.001f;

    /** Written click samples are limited to this magnitude. */
    constexpr float sampleLimit = 4.0f;

    /** A distance that counts as "no edge" in the edge weights. */
    constexpr double noEdge = 1.0e9;

    /** What a stroke does; every tool number the editor does not send works as smooth. */
    DrawTool strokeToolOf (int tool) noexcept
    {
        switch (tool)
        {
            case (int) DrawTool::complex: return DrawTool::complex;
            case (int) DrawTool::eraser:  return DrawTool::eraser;
            case (int) DrawTool::fade:    return DrawTool::fade;
            default:                      return DrawTool::smooth;
        }
    }

    double decibelsToGain (float db) noexcept
    {
        return db <= -100.0f ? 0.0 : std::pow (10.0, db / 20.0);
    }

    /** The factor by which a click sample reaches the output of a velocity-127 note at a kick
        time: the clickAmp curve, the click and output gains and, when any is set, the region
        gains. */
    class ClickGain
    {
    public:
        ClickGain (const KickParams& params, const EnvelopeSet& curves)
            : clickAmp (curves.clickAmp),
              regions (curves.regions()),
              gainsDb (params.regionGainsDb()),
              useRegions (gainsDb[0] != 0.0f || gainsDb[1] != 0.0f || gainsDb[2] != 0.0f || gainsDb[3] != 0.0f),
              fixedGain (decibelsToGain (params.outGain) * decibelsToGain (params.clickGain))
        {
        }

        /** @param tn  kick time as a fraction of the kick's length, 0..1 */
        float at (float tn) const noexcept
        {
            const double region = useRegions ? (double) Regions::smoothGain (tn, regions, gainsDb.data()) : 1.0;
            return (float) ((double) clickAmp.valueAt (tn) * fixedGain * region);
        }

    private:
        const Envelope& clickAmp;
        const Regions regions;
        const std::array<float, 4> gainsDb;
        const bool useRegions;
        const double fixedGain;
    };

    /** The stroke's amplitude at time t: held at both ends, linear between the points. The
        cursor is the index of the last segment found; times asked for must not decrease. */
    float strokeValueAt (const std::vector<std::pair<float, float>>& points, float t, size_t& cursor) noexcept
    {
        if (t <= points.front().first)
            return points.front().second;

        if (t >= points.back().first)
            return points.back().second;

        cursor = std::max (cursor, (size_t) 1);

        while (cursor < points.size() - 1 && points[cursor].first < t)
            ++cursor;

        const auto& a = points[cursor - 1];
        const auto& b = points[cursor];
        const float x = (t - a.first) / std::max (b.first - a.first, 0.000001f);
        return a.second + (b.second - a.second) * x;
    }

    /** Raised-cosine weight of click sample k near the stroke's ends; a stroke that begins at
        the click's first sample or reaches its end is not blended there. */
    double edgeWeight (int k, double sStart, double sEnd, int n, double edgeWidth) noexcept
    {
        const double dS = sStart <= 1.0 ? noEdge : k - sStart;
        const double dE = sEnd >= n - 2 ? noEdge : sEnd - k;
        const double d = std::min (dS, dE);

        if (d < edgeWidth)
            return 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * d / edgeWidth);

        return 1.0;
    }

    /** The fade factor of click sample k: 0..1, rising across the stroke for a fade in and
        falling for a fade out. */
    float fadeFactor (int k, double sStart, double sEnd, bool fadeIn) noexcept
    {
        if (k < sStart)
            return fadeIn ? 0.0f : 1.0f;

        if (k > sEnd)
            return fadeIn ? 1.0f : 0.0f;

        const double c = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (k - sStart) / std::max (sEnd - sStart, 1.0));
        return (float) (fadeIn ? c : 1.0 - c);
    }

    /** The mono render at a kick time, linearly interpolated; 0 off its ends. */
    float renderAt (const juce::AudioBuffer<float>& render, float t, double hostRate) noexcept
    {
        const double position = (double) t * hostRate;

        if (! (position >= 0.0))
            return 0.0f;

        const double whole = std::floor (position);

        if (whole + 1.0 >= (double) render.getNumSamples())
            return 0.0f;

        const int i = (int) whole;
        const float frac = (float) (position - whole);
        const float* data = render.getReadPointer (0);
        return data[i] + (data[i + 1] - data[i]) * frac;
    }

    /** The eraser: a triangular moving average of half-width r over samples first..last of
        every channel, blended in by the edge weights. */
    void smoothUnderStroke (juce::AudioBuffer<float>& audio, int first, int last, int r,
                            double sStart, double sEnd, double edgeWidth)
    {
        const int n = audio.getNumSamples();
        std::vector<float> before ((size_t) n);

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            float* x = audio.getWritePointer (ch);
            std::copy (x, x + n, before.begin());

            for (int k = first; k <= last; ++k)
            {
                double sum = 0.0, weights = 0.0;

                for (int j = std::max (-r, -k); j <= r && k + j < n; ++j)
                {
                    const double weight = 1.0 - std::abs (j) / (double) (r + 1);
                    sum += weight * before[(size_t) (k + j)];
                    weights += weight;
                }

                const double average = weights > 0.0 ? sum / weights : (double) before[(size_t) k];
                const double w = edgeWeight (k, sStart, sEnd, n, edgeWidth);
                x[k] = (float) (x[k] + (average - x[k]) * w);
            }
        }
    }

    //==============================================================================
    /** Makes sure there is a click layer to draw on: with the click off or missing, the blank
        click with neutral click controls. The step keeps the click it replaces, so that undo
        brings back a click that was only switched off. */
    void setUpClickToDrawOn (PelloryProcessor& processor)
    {
        if (processor.readParams().clickOn && processor.activeClick.load() != nullptr)
            return;

        processor.pushUndo (true);
        processor.setBlankClick();
        processor.setParam ("clickOn", 1.0f);
        processor.setParam ("clickGain", 0.0f);
        processor.setParam ("clickPitch", 0.0f);
        processor.setParam ("clickStart", 0.0f);
        processor.setParam ("clickLength", 1.0f);
    }

    /** The kick as it sounds now without effects and click filters, mono: what a fade fades. */
    juce::AudioBuffer<float> renderReference (PelloryProcessor& processor, std::shared_ptr<const ClickSample> click)
    {
        auto curves = *processor.getEnvelopes();

        for (int slot = Curve::clickHP; slot <= Curve::eqShape; ++slot)
            curves.curveOn[(size_t) slot] = false;

        auto plain = processor.readParams();
        plain.fxType = 0;
        plain.eqShape = 0.0f;
        plain.kickFilter = false;
        plain.clickHP = 20.0f;
        plain.clickLP = 20000.0f;

        juce::AudioBuffer<float> reference;
        processor.renderPreviewWith (reference, processor.stateCache.keyHome.load(), std::move (click), plain, curves);

        if (reference.getNumChannels() >= 2)
            reference = PelloryProcessor::monoMix (reference);

        return reference;
    }

    /** A copy of the published click to draw into: grown to the stroke's end when the whole
        click plays and it stays under 4 s, with a mask as long as itself. */
    std::shared_ptr<ClickSample> clickToDrawInto (const ClickSample& published, const KickParams& params,
                                                  const ClickTiming& timing, double sEnd)
    {
        auto drawn = std::make_shared<ClickSample> (published);
        const int n0 = published.buffer.getNumSamples();
        const int numChannels = drawn->buffer.getNumChannels();
        const double need = std::ceil (sEnd) + 2.0;

        if (need > n0 && params.clickLength >= 0.999f && (need - timing.s0) / timing.rate < 4.0)
        {
            juce::AudioBuffer<float> longer (numChannels, (int) need);
            longer.clear();

            for (int ch = 0; ch < numChannels; ++ch)
                longer.copyFrom (ch, 0, drawn->buffer, ch, 0, n0);

            drawn->buffer = std::move (longer);
        }

        const int n = drawn->buffer.getNumSamples();

        // The mask covers the whole click and keeps the values of a mask that applied. A mask of
        // another length is one the engine ignores (the oscillator plays unducked under it): it
        // is not revived, or a stroke would silence the oscillator far from where it was drawn.
        if (drawn->mask.getNumChannels() != 1 || drawn->mask.getNumSamples() != n)
        {
            juce::AudioBuffer<float> mask (1, n);
            mask.clear();

            if (published.hasMask())
                mask.copyFrom (0, 0, published.mask, 0, 0, std::min (n, published.mask.getNumSamples()));

            drawn->mask = std::move (mask);
        }

        return drawn;
    }

    /** The eraser's half-width in samples: 2 ms of the click's playback, less for short strokes
        (a quarter of the stroke, at least 0.3 ms), never below 2. */
    int eraserRadius (double rate, double span) noexcept
    {
        int radius = (int) (0.002 * rate);

        if (radius < 3)
            radius = 2;

        const int reach = (int) std::max (0.25 * span, 0.0003 * rate);
        return reach < 2 ? 2 : std::min (radius, reach);
    }

    /** What COMPLEX, SMOOTH and FADE write into channel 0 and the mask over first..last. */
    struct StrokeWriter
    {
        DrawTool kind;
        bool fadeIn;
        double sStart, sEnd, edgeWidth, hostRate;
        const ClickTiming& timing;
        const ClickGain& gain;
        const juce::AudioBuffer<float>& reference;
        const std::vector<std::pair<float, float>>& points;
        float lengthSeconds;

        /** @returns  the number of samples written (inaudible ones are skipped) */
        int write (ClickSample& click, int first, int last) const
        {
            float* x = click.buffer.getWritePointer (0);
            float* m = click.mask.getWritePointer (0);
            const int n = click.buffer.getNumSamples();
            size_t cursor = 1;
            int written = 0;

            for (int k = first; k <= last; ++k)
            {
                const float t = (float) ((k - timing.s0) / timing.rate);
                const float g = gain.at (juce::jlimit (0.0f, 1.0f, t / lengthSeconds));

                if (! (g >= audibleGain))
                    continue;

                float target = 0.0f, weight = 1.0f;

                if (kind == DrawTool::fade)
                {
                    target = renderAt (reference, t, hostRate) * fadeFactor (k, sStart, sEnd, fadeIn);
                }
                else
                {
                    target = strokeValueAt (points, t, cursor);
                    weight = (float) edgeWeight (k, sStart, sEnd, n, edgeWidth);
                }

                // The click sample that makes the output follow the target at this instant.
                x[k] = juce::jlimit (-sampleLimit, sampleLimit, x[k] + (target / g - x[k]) * weight);
                m[k] = std::max (m[k], weight);
                ++written;
            }

            return written;
        }

        /** The other channels over first..last: the same as channel 0, or for a fade their own
            difference from channel 0 (as it was before, in channelZero) faded with the kick. */
        void copyToOtherChannels (ClickSample& click, const juce::AudioBuffer<float>& channelZero,
                                  int first, int last) const
        {
            const float* x = click.buffer.getReadPointer (0);

            for (int ch = 1; ch < click.buffer.getNumChannels(); ++ch)
            {
                float* y = click.buffer.getWritePointer (ch);

                if (kind == DrawTool::fade)
                {
                    const float* original = channelZero.getReadPointer (0);

                    for (int k = first; k <= last; ++k)
                        y[k] = (y[k] - original[k]) * fadeFactor (k, sStart, sEnd, fadeIn) + x[k];
                }
                else
                {
                    std::copy (x + first, x + last + 1, y + first);
                }
            }
        }
    };
}

juce::String PelloryProcessor::applyDrawnWave (const std::vector<std::pair<float, float>>& points, int tool,
                                               bool rightToLeft)
{
    if (stateCache.importChoice.load() != 1)
        return notSynthesisMessage;

    if (points.size() < 2)
        return {};

    const auto kind = strokeToolOf (tool);
    setUpClickToDrawOn (*this);

    const auto published = activeClick.load();

    if (published == nullptr || published->buffer.getNumSamples() < 2 || published->buffer.getNumChannels() < 1)
        return notSynthesisMessage;

    const auto params = readParams();
    // Only a fade reads the kick under the stroke.
    const auto reference = kind == DrawTool::fade ? renderReference (*this, published) : juce::AudioBuffer<float>();
    const auto curves = getEnvelopes();
    const ClickGain clickGain (params, *curves);
    const ClickTiming timing (params, *published);
    jassert (timing.rate > 0.0);

    const double sStart = timing.positionOf (points.front().first);
    const double sEnd = timing.positionOf (points.back().first);
    auto drawn = clickToDrawInto (*published, params, timing, sEnd);
    const int n = drawn->buffer.getNumSamples();

    // A fade in reaches back to the click's start, a fade out on to its end.
    const bool fadeIn = ! rightToLeft;
    double firstSample = std::max (0.0, std::ceil (sStart));
    double lastSample = std::min (std::floor (sEnd), (double) (n - 1));

    if (kind == DrawTool::fade)
    {
        if (fadeIn)
            firstSample = 0.0;
        else
            lastSample = (double) (n - 1);
    }

    // Also refuses a stroke whose times are not numbers.
    if (! (firstSample <= lastSample))
        return zoomInMessage;

    const int first = (int) firstSample;
    const int last = (int) lastSample;
    const double span = sEnd - sStart;
    const double edgeWidth = kind == DrawTool::smooth ? std::max (2.0, 0.25 * span)
                                                      : std::max (2.0, std::min (0.25 * span, 0.00025 * timing.rate));

    if (kind == DrawTool::eraser)
    {
        smoothUnderStroke (drawn->buffer, first, last, eraserRadius (timing.rate, span), sStart, sEnd, edgeWidth);
    }
    else
    {
        // A fade keeps the stereo difference of a stereo click, faded with the kick.
        juce::AudioBuffer<float> channelZero;

        if (kind == DrawTool::fade && drawn->buffer.getNumChannels() >= 2)
        {
            channelZero.setSize (1, n);
            channelZero.copyFrom (0, 0, drawn->buffer, 0, 0, n);
        }

        const StrokeWriter writer { kind, fadeIn, sStart, sEnd, edgeWidth, hostSampleRate, timing, clickGain,
                                    reference, points, params.lengthSeconds() };

        if (writer.write (*drawn, first, last) == 0)
            return zoomInMessage;

        writer.copyToOtherChannels (*drawn, channelZero, first, last);
    }

    pushUndo (true);
    setClickSampleBuffer (std::move (drawn), {});
    ++stateVersion;
    return {};
}
