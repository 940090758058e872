#include "editor/EnvelopeEditor.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    using DrawTool = EnvelopeEditor::DrawTool;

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
}

juce::String PelloryProcessor::applyDrawnWave (const std::vector<std::pair<float, float>>& points, int tool,
                                               bool rightToLeft)
{
    if (stateCache.importChoice.load() != 1)
        return notSynthesisMessage;

    if (points.size() < 2)
        return {};

    const auto kind = strokeToolOf (tool);

    // A click layer to draw on: the blank click with neutral click controls. The step keeps
    // the click it replaces, so that undo brings back a click that was only switched off.
    if (! readParams().clickOn || activeClick.load() == nullptr)
    {
        pushUndo (true);
        setBlankClick();
        setParam ("clickOn", 1.0f);
        setParam ("clickGain", 0.0f);
        setParam ("clickPitch", 0.0f);
        setParam ("clickStart", 0.0f);
        setParam ("clickLength", 1.0f);
    }

    const auto published = activeClick.load();

    if (published == nullptr || published->buffer.getNumSamples() < 2 || published->buffer.getNumChannels() < 1)
        return notSynthesisMessage;

    const auto params = readParams();

    // The kick as it sounds now without effects and click filters: what a fade fades.
    juce::AudioBuffer<float> reference;
    {
        previewEngine.click = published;
        previewEngine.shape = activeShape.load();

        auto curves = *getEnvelopes();

        for (int slot = Curve::clickHP; slot <= Curve::eqShape; ++slot)
            curves.curveOn[(size_t) slot] = false;

        auto plain = readParams();
        plain.fxType = 0;
        plain.eqShape = 0.0f;
        plain.kickFilter = false;
        plain.clickHP = 20.0f;
        plain.clickLP = 20000.0f;

        previewEngine.renderOneShot (reference, stateCache.keyHome.load(), plain, curves);

        if (reference.getNumChannels() >= 2)
            reference = monoMix (reference);
    }

    const auto curves = getEnvelopes();
    const double hostRate = hostSampleRate;
    const ClickGain clickGain (params, *curves);
    const float lengthSeconds = std::max (params.length / 1000.0f, 0.01f);

    // Click sample k sounds at kick time (k - s0) / rate.
    const int n0 = published->buffer.getNumSamples();
    const double rate = std::exp2 ((double) params.clickPitch / 12.0) * published->sampleRate;
    const double s0 = params.clickSoft ? (double) params.clickStart * params.clickStart * n0
                                       : (double) params.clickStart * n0;

    jassert (rate > 0.0);

    const float tFirst = points.front().first;
    const float tLast = points.back().first;
    const double sStart = tFirst * rate + s0;
    const double sEnd = tLast * rate + s0;

    auto drawn = std::make_shared<ClickSample> (*published);
    const int numChannels = drawn->buffer.getNumChannels();

    // A click that plays whole grows to the stroke's end, while it stays under 4 s long.
    const double need = std::ceil (sEnd) + 2.0;

    if (need > n0 && params.clickLength >= 0.999f && (need - s0) / rate < 4.0)
    {
        juce::AudioBuffer<float> longer (numChannels, (int) need);
        longer.clear();

        for (int ch = 0; ch < numChannels; ++ch)
            longer.copyFrom (ch, 0, drawn->buffer, ch, 0, n0);

        drawn->buffer = std::move (longer);
    }

    const int n = drawn->buffer.getNumSamples();

    // The mask covers the whole click. A mask the engine ignored (one of another length) is
    // not revived: it starts from silence, like a missing one.
    if (drawn->mask.getNumChannels() != 1 || drawn->mask.getNumSamples() != n)
    {
        juce::AudioBuffer<float> mask (1, n);
        mask.clear();

        if (published->hasMask())
            mask.copyFrom (0, 0, published->mask, 0, 0, std::min (n, published->mask.getNumSamples()));

        drawn->mask = std::move (mask);
    }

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
                                                      : std::max (2.0, std::min (0.25 * span, 0.00025 * rate));

    if (kind == DrawTool::eraser)
    {
        int radius = (int) (0.002 * rate);

        if (radius < 3)
            radius = 2;

        const int reach = (int) std::max (0.25 * span, 0.0003 * rate);
        radius = reach < 2 ? 2 : std::min (radius, reach);

        smoothUnderStroke (drawn->buffer, first, last, radius, sStart, sEnd, edgeWidth);
    }
    else
    {
        // A fade keeps the stereo difference of a stereo click, faded with the kick.
        juce::AudioBuffer<float> channelZero;

        if (kind == DrawTool::fade && numChannels >= 2)
        {
            channelZero.setSize (1, n);
            channelZero.copyFrom (0, 0, drawn->buffer, 0, 0, n);
        }

        float* x = drawn->buffer.getWritePointer (0);
        float* m = drawn->mask.getWritePointer (0);
        size_t cursor = 1;
        int written = 0;

        for (int k = first; k <= last; ++k)
        {
            const float t = (float) ((k - s0) / rate);
            const float tn = juce::jlimit (0.0f, 1.0f, t / lengthSeconds);
            const float gain = clickGain.at (tn);

            if (! (gain >= audibleGain))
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
            x[k] = juce::jlimit (-sampleLimit, sampleLimit, x[k] + (target / gain - x[k]) * weight);
            m[k] = std::max (m[k], weight);
            ++written;
        }

        if (written == 0)
            return zoomInMessage;

        for (int ch = 1; ch < numChannels; ++ch)
        {
            float* y = drawn->buffer.getWritePointer (ch);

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

    pushUndo (true);
    setClickSampleBuffer (std::move (drawn), {});
    ++stateVersion;
    return {};
}
