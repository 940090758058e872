// The stereo parts of an import: the mono mix that the analysis reads, the two-channel top of a
// SAMPLE kick and the side table of a SYNTHESIS kick.
//
// The analysis works on the mix from its trim start, divided by the mix's peak; the stereo parts
// line the source up with it the same way, so that mid + side and mid - side give back the
// source's two channels on the analysis's time axis and scale.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The source's two first channels on the analysis's axis: from the trim start of the mix,
        divided by the mix's peak. */
    struct AlignedSource
    {
        AlignedSource (const juce::AudioBuffer<float>& source, const juce::AudioBuffer<float>& mono, double rate)
        {
            const auto trim = SampleAnalysis::trimOf (mono, rate);
            start = std::min (trim.start, source.getNumSamples());
            gain = trim.peak > 0.0f ? 1.0f / trim.peak : 1.0f;
            left = source.getReadPointer (0, start);
            right = source.getReadPointer (1, start);
            length = source.getNumSamples() - start;
        }

        int start = 0;
        float gain = 1.0f;
        const float* left = nullptr;
        const float* right = nullptr;
        int length = 0;
    };

    /** The curves of the side-table render, completed as the processor's publication completes
        them. */
    EnvelopeSet sideRenderCurves (const SampleAnalysis::Result& result, float lengthSeconds, double rate)
    {
        EnvelopeSet curves;
        curves.pitch = result.pitch;
        curves.amp = result.amp;
        curves.clickAmp.kind = 1;
        curves.clickAmp.points.assign (2, EnvelopePoint());
        curves.clickAmp.points[0].v = 1.0f;
        curves.clickAmp.points[1].t = 1.0f;
        curves.clickAmp.points[1].v = 1.0f;

        curves.pitch.computePhaseLocks (lengthSeconds, rate, curves.lockSpans, nullptr);

        curves.kfTime = -1.0f;

        for (const auto& p : curves.pitch.points)
        {
            if (p.kf)
            {
                curves.kfTime = p.t;
                break;
            }
        }

        for (size_t slot = 0; slot < curves.curves.size(); ++slot)
        {
            const auto& points = curves.curves[slot].points;
            curves.curveOn[slot] = points.size() >= 2
                && std::any_of (points.begin() + 1, points.end(), [first = points.front().v] (const EnvelopePoint& p)
                                { return std::abs (p.v - first) > 1.0e-4f; });
        }

        return curves;
    }
}

//==============================================================================
juce::AudioBuffer<float> PelloryProcessor::monoMix (const juce::AudioBuffer<float>& source)
{
    const int channels = source.getNumChannels();

    if (channels <= 1)
        return source;

    const int n = source.getNumSamples();
    juce::AudioBuffer<float> mono (1, n);
    mono.clear();
    const float gain = 1.0f / (float) channels;

    for (int c = 0; c < channels; ++c)
        mono.addFrom (0, 0, source, c, 0, n, gain);

    return mono;
}

//==============================================================================
void PelloryProcessor::stereoResidual (SampleAnalysis::Result& result, const juce::AudioBuffer<float>& source,
                                       const juce::AudioBuffer<float>& mono)
{
    if (! result.ok || source.getNumChannels() < 2 || result.top.getNumSamples() == 0
        || result.top.getNumChannels() != 1 || mono.getNumChannels() < 1)
        return;

    const AlignedSource aligned (source, mono, result.sampleRate);
    const int n = result.top.getNumSamples();
    const int m = std::min ({ n, aligned.length, mono.getNumSamples() - aligned.start });

    juce::AudioBuffer<float> stereo (2, n);
    stereo.clear();

    const float* top = result.top.getReadPointer (0);
    const float* mix = mono.getReadPointer (0, aligned.start);
    float* left = stereo.getWritePointer (0);
    float* right = stereo.getWritePointer (1);
    const float g = aligned.gain;

    for (int i = 0; i < m; ++i)
    {
        // What the analysis re-synthesised of the mix at this sample, taken from both channels.
        const float body = mix[i] * g - top[i];
        left[i] = aligned.left[i] * g - body;
        right[i] = aligned.right[i] * g - body;
    }

    result.top = std::move (stereo);
}

//==============================================================================
void PelloryProcessor::buildOscSide (SampleAnalysis::Result& result, const juce::AudioBuffer<float>& source,
                                     double sourceRate)
{
    auto& shape = result.shape;
    shape.side.clear();

    if (! shape.isWaveTable() || source.getNumChannels() < 2 || sourceRate <= 0.0)
        return;

    // The engine plays the shape as the processor will publish it.
    auto played = std::make_shared<OscShape> (shape);
    played->side.clear();
    played->dropUnreliableTail();
    played->computeTail();

    KickParams params;
    params.length = juce::jlimit (50.0f, 3000.0f, result.lengthMs);
    params.oscPhase = result.startPhase;
    params.clickOn = false;
    params.outGain = 0.0f;
    params.keytrack = false;
    params.keyHome = 36;

    const auto curves = sideRenderCurves (result, params.length * 0.001f, sourceRate);

    std::vector<float> phases, levels;
    std::vector<int> rows;
    juce::AudioBuffer<float> render;

    {
        Tolvane engine;
        engine.prepare (sourceRate, 512);
        engine.setShape (std::move (played));
        engine.tracePhase = &phases;
        engine.traceCycle = &rows;
        engine.traceAmp = &levels;
        engine.renderOneShot (render, 36, params, curves);
    }

    const AlignedSource aligned (source, monoMix (source), sourceRate);
    const float g = aligned.gain;
    const size_t traced = std::min ({ phases.size(), rows.size(), levels.size() });

    // Level fit: the factor that takes the lined-up source to the render's level.
    const int d = (int) std::min ({ (size_t) render.getNumSamples(), traced, (size_t) aligned.length });
    const float* y = render.getReadPointer (0);
    double sumYM = 0.0, sumMM = 0.0;

    for (int i = 0; i < d; ++i)
    {
        const double mid = ((double) (aligned.left[i] * g) + (double) (aligned.right[i] * g)) * 0.5;
        sumYM += (double) y[i] * mid;
        sumMM += mid * mid;
    }

    const double h = sumMM > 1.0e-12 && sumYM > 0.0 ? sumYM / sumMM : 1.0;

    // Per sample: the side signal goes to the row the voice plays, relative to that row's level,
    // and, just after a row change, into the guard region of the row before.
    const int numRows = shape.numCycles();
    std::vector<std::vector<SampleAnalysis::PhaseValue>> pairs ((size_t) numRows);
    std::vector<bool> closed ((size_t) numRows, false);
    const auto isRow = [numRows] (int r) { return r >= 0 && r < numRows; };

    int current = -1, previous = -1;
    float currentLevel = 0.0f, previousLevel = 0.0f, lastPhase = 0.0f;
    bool carry = false, sawSide = false;
    const int e = (int) std::min (traced, (size_t) aligned.length);

    for (int i = 0; i < e; ++i)
    {
        const float side = (float) ((double) (aligned.right[i] * g - aligned.left[i] * g) * h * 0.5);
        const float ph = phases[(size_t) i];
        const int row = rows[(size_t) i];

        if (isRow (row))
        {
            if (row != current)
            {
                if (isRow (current))
                    closed[(size_t) current] = true;

                previous = current;
                previousLevel = currentLevel;
                currentLevel = levels[(size_t) i];
                current = row;
            }
            else if (lastPhase > ph)
            {
                closed[(size_t) current] = true; // wrapped while staying on the row
            }

            if (std::abs (side) > 1.0e-7f)
                sawSide = true;

            if (! closed[(size_t) current] && currentLevel > 1.0e-5f)
                pairs[(size_t) current].push_back ({ ph, side / currentLevel });

            if (isRow (previous) && previous != current && ph <= 0.252f && previousLevel > 1.0e-5f)
                pairs[(size_t) previous].push_back ({ ph + 1.0f, side / previousLevel });
        }
        else
        {
            if (isRow (current))
            {
                closed[(size_t) current] = true;
                carry = true;
                previous = current;
                previousLevel = currentLevel;
            }
            else if (ph > 0.252f || lastPhase > ph)
            {
                carry = false;
            }

            current = -1;

            if (carry && isRow (previous) && previousLevel > 1.0e-5f)
                pairs[(size_t) previous].push_back ({ ph + 1.0f, side / previousLevel });
        }

        lastPhase = ph;
    }

    if (! sawSide)
        return;

    shape.side.assign (shape.table.size(), 0.0f);

    for (int r = 0; r < numRows; ++r)
    {
        auto& rowPairs = pairs[(size_t) r];

        if (rowPairs.size() < 2)
            continue;

        std::stable_sort (rowPairs.begin(), rowPairs.end(),
                          [] (const auto& x, const auto& z) { return x.phase < z.phase; });
        SampleAnalysis::resampleRow (rowPairs, shape.side.data() + (size_t) r * OscShape::rowSize);
    }
}
