#include "analysis/SampleAnalysis.h"

#include "support/AnalysisReplay.h"
#include "support/EngineKick.h"
#include "support/KickSignals.h"

#include <gtest/gtest.h>

#include <cmath>

using SampleAnalysis::analyse;
using SampleAnalysis::Result;
using SampleAnalysis::Settings;

namespace
{
    Settings synthesis()
    {
        Settings s;
        s.synthesis = true;
        return s;
    }
}

TEST (SynthesisAnalysis, WaveTableReplaysTheKickSampleBySample)
{
    // Kicks of the sine oscillator, with and without the second harmonic, started at odd phases.
    // The analysis cuts one row per oscillator cycle along the phase the voice will have; played
    // by the engine with the analysed curves and rows, the kick comes back sample by sample. The
    // rows are only exact when they are cut along the voice's own phase law and when their guard
    // samples continue each cycle into the next, where the voice crossfades rows.
    using EngineKick::curve;

    struct Case
    {
        const char* name;
        EngineKick::Design design;
    };

    std::vector<Case> cases;
    EngineKick::Design d;
    d.clickOn = false;

    d.sampleRate = 44100.0;
    d.lengthMs = 400.0f;
    d.pitch = curve (0, { { 0.0f, 180.0f, -0.4f }, { 0.2f, 55.0f, 0.0f }, { 1.0f, 45.0f, 0.0f } });
    d.amp = curve (1, { { 0.0f, 0.9f, 0.0f }, { 0.5f, 0.6f, 0.4f }, { 0.85f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    d.harmonics = 0.5f;
    d.oscPhase = 0.3f;
    cases.push_back ({ "400 ms at 44.1 kHz with its second harmonic", d });

    d.sampleRate = 48000.0;
    d.lengthMs = 250.0f;
    d.pitch = curve (0, { { 0.0f, 330.0f, -0.5f }, { 0.15f, 110.0f, 0.0f }, { 1.0f, 85.0f, 0.0f } });
    d.harmonics = 0.0f;
    d.oscPhase = 0.0f;
    cases.push_back ({ "250 ms at 48 kHz, high sine", d });

    d.sampleRate = 96000.0;
    d.lengthMs = 900.0f;
    d.pitch = curve (0, { { 0.0f, 120.0f, -0.3f }, { 0.3f, 48.0f, 0.0f }, { 1.0f, 40.0f, 0.0f } });
    d.amp = curve (1, { { 0.0f, 1.0f, 0.0f }, { 0.7f, 0.5f, 0.5f }, { 1.0f, 0.0f, 0.0f } });
    d.harmonics = 0.3f;
    d.oscPhase = 0.6f;
    cases.push_back ({ "900 ms at 96 kHz, low, to the very end", d });

    for (const auto& c : cases)
    {
        const auto source = EngineKick::render (c.design);
        const auto trim = SampleAnalysis::trimOf (source, c.design.sampleRate);
        const auto result = analyse (source, c.design.sampleRate, synthesis());
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;
        ASSERT_GE (result.shape.numCycles(), 10) << c.name;

        const auto replay = EngineKick::render (AnalysisReplay::designOf (result, std::make_shared<OscShape> (result.shape)));
        const int n = (int) (result.lengthMs * 0.001f * (float) c.design.sampleRate);
        ASSERT_LE (n, replay.getNumSamples()) << c.name;
        ASSERT_LE (trim.start + n, source.getNumSamples()) << c.name;

        double errorSum = 0.0, signalSum = 0.0;
        float worst = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const float original = source.getSample (0, trim.start + i) / trim.peak;
            const float error = replay.getSample (0, i) - original;
            errorSum += (double) error * error;
            signalSum += (double) original * original;
            worst = std::max (worst, std::abs (error));
        }

        EXPECT_LT (10.0 * std::log10 (errorSum / signalSum), -80.0) << c.name << ": replay against the original, dB";
        EXPECT_LT (worst, 3.0e-3f) << c.name << ": largest sample error, the original's peak being 1";
    }
}

namespace
{
    /** The cycles that a pitch curve runs through between two of its points, sample by sample
        over the analysed length. */
    double cyclesBetween (const Envelope& pitch, float ta, float tb, float lengthS, double rate)
    {
        const double samplesPerUnit = (double) lengthS * rate;
        double count = 0.0;

        for (auto s = (long) std::ceil (ta * samplesPerUnit); s < (long) std::ceil (tb * samplesPerUnit); ++s)
            count += std::max (pitch.valueAt ((float) (s / samplesPerUnit)), 1.0f) / rate;

        return count;
    }

    /** A sine of fixed frequency starting at an upward crossing, whose first `wholeCycles`
        cycles are at full level and whose last stretch, up to `endPhase` of one more cycle, is
        at `lastLevel` (a cosine instead with lastCosine); the sample ends there. */
    juce::AudioBuffer<float> cutSine (double rate, double hz, int wholeCycles, double endPhase, float lastLevel,
                                      bool lastCosine = false)
    {
        const int n = (int) std::lround ((wholeCycles + endPhase) * rate / hz);
        const int split = (int) std::lround (wholeCycles * rate / hz);
        juce::AudioBuffer<float> x (1, n);

        for (int i = 0; i < n; ++i)
        {
            const double angle = juce::MathConstants<double>::twoPi * hz * i / rate;
            const double last = lastCosine ? std::cos (angle) : std::sin (angle);
            x.setSample (0, i, i < split ? (float) std::sin (angle) : lastLevel * (float) last);
        }

        return x;
    }

    const float* row (const OscShape& shape, int r)
    {
        return shape.table.data() + (size_t) r * OscShape::rowSize;
    }

    /** Captures what an analysis writes to standard error, with the dump switched on or off. */
    std::string dumpOf (const juce::AudioBuffer<float>& sample, double rate, const char* value,
                        const Settings& settings = synthesis())
    {
        if (value != nullptr)
            setenv ("TOLVANE_DEBUGPITCH", value, 1);
        else
            unsetenv ("TOLVANE_DEBUGPITCH");

        testing::internal::CaptureStderr();
        const auto result = analyse (sample, rate, settings);
        const auto text = testing::internal::GetCapturedStderr();
        unsetenv ("TOLVANE_DEBUGPITCH");
        EXPECT_TRUE (result.ok);
        return text;
    }
}

TEST (SynthesisAnalysis, ResultLayout)
{
    // A kick followed by silence: the rows of the cycles that sound, none for the silence the
    // analysed length reaches into.
    const double rate = 44100.0;
    std::vector<std::pair<float, float>> cycles;

    for (int k = 0; k < 14; ++k)
        cycles.push_back ({ 140.0f - 5.0f * (float) k, 0.9f - 0.05f * (float) k });

    // In the silence a faint tone far below the rows' quiet level (0.1 % of the peak).
    auto sample = KickSignals::cycles (rate, cycles);
    const int soundEndSample = sample.getNumSamples() - (int) (0.1 * rate);

    for (int i = soundEndSample; i < sample.getNumSamples(); ++i)
        sample.setSample (0, i, 4.0e-4f * (float) std::sin (juce::MathConstants<double>::twoPi * 300.0 * i / rate));

    for (int mode : { 0, 1, 2 })
    {
        auto settings = synthesis();
        settings.mode = mode;
        const auto result = analyse (sample, rate, settings);
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_EQ (result.top.getNumSamples(), 0) << "mode " << mode;

        // Pitch: the start, then one locked, automatically locked point per cycle middle.
        const auto& pitch = result.pitch.points;
        ASSERT_EQ (pitch.size(), cycles.size() + 1) << "the faint tone closes the last cycle";
        EXPECT_EQ (pitch[0].t, 0.0f);
        EXPECT_FALSE (pitch[0].lock);
        const float lockPhase = std::fmod (2.5f - result.startPhase, 1.0f);

        for (size_t k = 1; k < pitch.size(); ++k)
        {
            EXPECT_TRUE (pitch[k].lock && pitch[k].al && ! pitch[k].kf) << "point " << k;
            EXPECT_EQ (pitch[k].lp, lockPhase);
            EXPECT_EQ (pitch[k].c, 0.0f);
            EXPECT_GT (pitch[k].t, pitch[k - 1].t);
        }

        // The table: rows of 1281 values at their own peak of 1, one per increasing start time.
        const auto& shape = result.shape;
        ASSERT_TRUE (shape.isWaveTable());
        EXPECT_TRUE (shape.side.empty());
        EXPECT_FALSE (shape.legacy);
        EXPECT_TRUE (shape.tailValid);
        EXPECT_GE (shape.numCycles(), (int) cycles.size());

        for (int r = 0; r < shape.numCycles(); ++r)
        {
            float peak = 0.0f;
            for (int j = 0; j < OscShape::rowSize; ++j)
                peak = std::max (peak, std::abs (row (shape, r)[j]));
            EXPECT_FLOAT_EQ (peak, 1.0f) << "row " << r;

            if (r > 0)
                EXPECT_GT (shape.cycleTimes[(size_t) r], shape.cycleTimes[(size_t) r - 1]);
        }

        // Amplitude: from time 0, one point per oscillator cycle, 0 for the silent ones, (1, 0)
        // at the end; the rows' levels follow the cycles' levels.
        const auto& amp = result.amp.points;
        EXPECT_EQ (amp.front().t, 0.0f);
        EXPECT_EQ (amp.back().t, 1.0f);
        EXPECT_EQ (amp.back().v, 0.0f);
        EXPECT_GE (amp.size(), (size_t) shape.numCycles() + 2) << "quiet cycles keep their points";

        const float lengthS = result.lengthMs * 0.001f;
        const float soundEnd = (float) (soundEndSample / rate) / lengthS;
        int silent = 0;

        for (const auto& p : amp)
        {
            EXPECT_TRUE (p.c == 0.0f && ! p.lock && ! p.al);
            EXPECT_GE (p.v, 0.0f);
            EXPECT_LE (p.v, 1.0f);

            if (p.t > soundEnd + 0.02f && p.t < 1.0f)
            {
                EXPECT_EQ (p.v, 0.0f) << "at " << p.t;
                ++silent;
            }
        }

        EXPECT_GE (silent, 1);

        // Each row's level is the largest value over its cycle, the sample's peak being 1.
        const auto trimmedPeak = sample.getMagnitude (0, 0, sample.getNumSamples());

        for (int r = 1; r + 1 < shape.numCycles(); ++r)
        {
            const int from = (int) std::lround (shape.cycleTimes[(size_t) r] * rate);
            const int to = (int) std::lround (shape.cycleTimes[(size_t) r + 1] * rate);
            const float level = sample.getMagnitude (0, from, to - from) / trimmedPeak;
            EXPECT_NEAR (result.amp.valueAt (shape.cycleTimes[(size_t) r] / lengthS), level, 0.02f) << "row " << r;
        }
    }
}

TEST (SynthesisAnalysis, RefinementRunsOneCycleFromMiddleToMiddle)
{
    // Cycles whose frequency falls fast from one to the next: straight lines in log frequency
    // between the cycle middles miss the cycles' own counts at first; the refined curve runs
    // through one cycle between every two middles.
    const double rate = 48000.0;
    std::vector<std::pair<float, float>> cycles;

    for (float hz : { 420.0f, 260.0f, 170.0f, 120.0f, 90.0f, 72.0f, 62.0f, 56.0f, 52.0f, 50.0f, 49.0f, 48.0f, 48.0f, 47.0f, 47.0f, 46.0f, 46.0f, 46.0f })
        cycles.push_back ({ hz, 0.9f });

    const auto sample = KickSignals::cycles (rate, cycles);

    const auto dump = dumpOf (sample, rate, "");
    float rawWorst = 0.0f;
    {
        juce::StringArray entries;
        entries.addTokens (juce::String (dump).fromFirstOccurrenceOf (":", false, false).trim(), " ", {});

        for (const auto& e : entries)
            rawWorst = std::max (rawWorst, std::abs (e.fromFirstOccurrenceOf ("/", false, false).getFloatValue() - 1.0f));
    }
    EXPECT_GT (rawWorst, 0.03f) << "the raw curve leaves the refinement work to do: " << dump;

    const auto result = analyse (sample, rate, synthesis());
    ASSERT_TRUE (result.ok);
    const auto& points = result.pitch.points;
    const float lengthS = result.lengthMs * 0.001f;
    ASSERT_EQ (points.size(), cycles.size());

    for (size_t k = 2; k < points.size(); ++k)
        EXPECT_NEAR (cyclesBetween (result.pitch, points[k - 1].t, points[k].t, lengthS, rate), 1.0, 0.03)
            << "between points " << k - 1 << " and " << k;

    // A steady tone already runs one cycle between middles: the first pass ends the refinement
    // and the points keep the frequencies measured between the crossings.
    const auto steady = KickSignals::cycles (rate, std::vector<std::pair<float, float>> (12, { 100.0f, 0.8f }));
    const auto held = analyse (steady, rate, synthesis());
    ASSERT_TRUE (held.ok);
    const float* x = steady.getReadPointer (0);
    std::vector<float> crossings;

    for (int i = 0; i + 1 < steady.getNumSamples(); ++i)
        if (x[i] <= 0.0f && x[i + 1] > 0.0f)
            crossings.push_back ((float) i - x[i] / (x[i + 1] - x[i]));

    ASSERT_EQ (held.pitch.points.size(), crossings.size());

    for (size_t k = 1; k < crossings.size(); ++k)
    {
        const float measured = (float) rate / (crossings[k] - crossings[k - 1]);
        EXPECT_NEAR (held.pitch.points[k].v / measured, 1.0f, 1.0e-5f) << "point " << k;
    }
}

TEST (SynthesisAnalysis, DebugDumpOfTheRawCycles)
{
    const double rate = 44100.0;
    KickSignals::SweptKick kick;
    const auto sample = kick.render (rate);
    const auto points = analyse (sample, rate, synthesis()).pitch.points.size();
    ASSERT_GT (points, 31u);

    const std::string header = "ruwe cycli (Hz / telling tussen middens):";

    for (const char* value : { "", "1" })
    {
        const auto text = dumpOf (sample, rate, value);
        ASSERT_EQ (text.rfind (header, 0), 0u) << "value \"" << value << "\": " << text;
        ASSERT_EQ (text.back(), '\n');

        // Points 2 to 29: 28 entries of frequency and count.
        const auto entries = juce::StringArray::fromTokens (juce::String (text.substr (header.size())).trim(), " ", {});
        ASSERT_EQ (entries.size(), 28) << text;

        for (const auto& e : entries)
        {
            EXPECT_TRUE (e.containsOnly ("0123456789./")) << e;
            EXPECT_EQ (e.fromFirstOccurrenceOf (".", false, false).length(), 3) << e;
        }
    }

    EXPECT_EQ (dumpOf (sample, rate, nullptr), "");

    // A short kick dumps one entry for each point from index 2 on: three cycles, four points.
    const auto shortKick = KickSignals::cycles (rate, { { 100.0f, 0.9f }, { 100.0f, 0.9f }, { 95.0f, 0.8f }, { 90.0f, 0.7f } });
    const auto text = dumpOf (shortKick, rate, "");
    EXPECT_EQ (juce::StringArray::fromTokens (juce::String (text.substr (header.size())).trim(), " ", {}).size(), 2) << text;
}

TEST (SynthesisAnalysis, CrossingsCloserThanTheLeastGapCountAsOne)
{
    // A steady tone with a two-sample wiggle just after one upward crossing: a second upward
    // crossing 2 samples (45 us) after the first.
    const double rate = 44100.0;
    auto sample = KickSignals::cycles (rate, std::vector<std::pair<float, float>> (10, { 100.0f, 0.8f }));
    float* x = sample.getWritePointer (0);
    int wiggle = 0;

    for (int i = 0, crossings = 0; i + 1 < sample.getNumSamples(); ++i)
        if (x[i] <= 0.0f && x[i + 1] > 0.0f && ++crossings == 4)
            wiggle = i + 2;

    x[wiggle] = 0.5f;
    x[wiggle + 1] = -0.3f;

    struct Case
    {
        float minCrossingMs;
        size_t points;
        bool clampedCycle;
    };

    // Within the least gap the second crossing is passed over; without a gap it makes a cycle of
    // 45 us, whose frequency is held at 4000 Hz and which is kept (the dump shows the raw
    // cycles; the refinement moves the point afterwards).
    for (const auto& c : { Case { 0.5f, 10, false }, Case { 0.1f, 10, false }, Case { 0.0f, 11, true } })
    {
        auto settings = synthesis();
        settings.minCrossingMs = c.minCrossingMs;
        const auto result = analyse (sample, rate, settings);
        ASSERT_TRUE (result.ok);
        EXPECT_EQ (result.pitch.points.size(), c.points) << "least gap " << c.minCrossingMs << " ms";

        const auto dump = juce::String (dumpOf (sample, rate, "", settings));

        EXPECT_EQ (dump.contains (" 4000/"), c.clampedCycle) << "least gap " << c.minCrossingMs << " ms: " << dump;
    }
}


TEST (SynthesisAnalysis, LastCycleIsDroppedOrCompleted)
{
    // A 100 Hz tone: six cycles at full level, then the sample ends inside a seventh cycle of
    // its own level. Six rows come from the whole cycles; the seventh oscillator cycle is the
    // cut-off one.
    const double rate = 44100.0;

    struct Case
    {
        const char* name;
        double endPhase;
        float lastLevel;
        bool dropped;
        float continuation;   // level of the rest of the cycle after the cut; 0 for a bridge
        bool cosine = false;  // the cut-off cycle is a cosine: it starts at its level
    };

    // Borrowed samples are scaled by the ratio of the two cycles at the cut, at most by 0.5..2:
    // the 0.6 cycle continues at 0.6, the 0.2 cycle at 0.5.
    const Case cases[] = {
        { "ends below 0.75, under a quarter of the level before: dropped", 0.5, 0.2f, true, 0.0f },
        { "ends below 0.75 at 0.6 of the level: continued from the cycle before", 0.6, 0.6f, false, 0.6f },
        { "ends at 0.8 at a fifth of the level: kept, continued at half level", 0.8, 0.2f, false, 0.5f },
        { "ends at its zero crossing: bridged onto its start", 0.5, 0.6f, false, 0.0f },
        { "a cosine ending at its zero crossing: bridged up to its start", 0.25, 0.6f, false, 0.0f, true },
    };

    for (const auto& c : cases)
    {
        const auto sample = cutSine (rate, 100.0, 6, c.endPhase, c.lastLevel, c.cosine);
        const auto result = analyse (sample, rate, synthesis());
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;

        const auto& shape = result.shape;
        const auto& amp = result.amp.points;
        ASSERT_EQ (amp.size(), 8u) << c.name << ": seven oscillator cycles and the end";
        EXPECT_NEAR (amp[6].t * result.lengthMs * 0.001f, 0.06f, 1.0e-4f) << c.name;

        if (c.dropped)
        {
            EXPECT_EQ (shape.numCycles(), 6) << c.name;
            EXPECT_NEAR (amp[6].v, c.lastLevel, 1.0e-3f) << c.name << ": a dropped cycle keeps its raw level";
            continue;
        }

        ASSERT_EQ (shape.numCycles(), 7) << c.name;
        const float* last = row (shape, 6);

        for (int j = 0; j <= 256; ++j)
            ASSERT_EQ (last[OscShape::cycleSize + j], last[j]) << c.name << ": the last row wraps onto itself at " << j;

        // The row is the cycle's own samples up to the cut, then the continuation, divided by
        // the largest value of the two; that value is the cycle's level.
        const int cut = (int) (c.endPhase * OscShape::cycleSize);
        std::vector<float> expected (OscShape::cycleSize);
        float peak = 0.0f;

        for (int j = 0; j < OscShape::cycleSize; ++j)
        {
            const double angle = juce::MathConstants<double>::twoPi * j / OscShape::cycleSize;
            const float sine = (float) std::sin (angle);

            if (c.cosine)
            {
                // From 0 at the cut up to the cycle's first value with a raised cosine.
                const double x = (j - cut) / (double) (OscShape::cycleSize - cut);
                expected[(size_t) j] = c.lastLevel * (float) (j < cut ? std::cos (angle) : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x));
            }
            else
            {
                expected[(size_t) j] = sine * (j < cut ? c.lastLevel : c.continuation);
            }

            peak = std::max (peak, std::abs (expected[(size_t) j]));
        }

        float worstOwn = 0.0f, worstContinued = 0.0f;

        for (int j = 0; j < OscShape::cycleSize; ++j)
        {
            const float error = std::abs (last[j] - expected[(size_t) j] / peak);

            if (j < cut - 8)
                worstOwn = std::max (worstOwn, error);
            else if (j > cut + 40 && j < 1000)
                worstContinued = std::max (worstContinued, error);
        }

        EXPECT_LT (worstOwn, 0.01f) << c.name;
        EXPECT_LT (worstContinued, c.continuation > 0.0f || c.cosine ? 0.02f : 0.05f) << c.name;
        EXPECT_NEAR (amp[6].v, peak, 0.01f) << c.name << ": the row's level";
    }
}

TEST (SynthesisAnalysis, FewerThanTwoRowsGiveNoWaveTable)
{
    // Two analysis cycles that fall into one oscillator cycle and a dropped end: a loud positive
    // lobe and a long faint negative stretch make a 50 Hz cycle, then one 1 kHz cycle at a fifth
    // of the level ends the sample 3 samples after its end. One loud point at 50 Hz and the next
    // at 1 kHz: the refined curve runs at about 160 Hz after the second middle, so the sample
    // ends at about 0.6 of the second oscillator cycle, which is dropped.
    const double rate = 44100.0;
    std::vector<float> x;

    for (int i = 0; i <= 132; ++i)
        x.push_back ((float) std::sin (juce::MathConstants<double>::pi * i / 132.0));

    while (x.size() < 882)
        x.push_back (-0.002f);

    for (int j = 0; j < 48; ++j)
        x.push_back (0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * j / 44.1));

    juce::AudioBuffer<float> sample (1, (int) x.size());
    sample.copyFrom (0, 0, x.data(), (int) x.size());

    const auto result = analyse (sample, rate, synthesis());
    ASSERT_TRUE (result.ok) << result.error;
    EXPECT_EQ (result.pitch.points.size(), 3u);
    EXPECT_TRUE (result.pitch.points[1].lock && result.pitch.points[2].lock);

    const auto& shape = result.shape;
    EXPECT_TRUE (shape.cycleTimes.empty());
    EXPECT_TRUE (shape.table.empty());
    EXPECT_FALSE (shape.tailValid);
    EXPECT_FALSE (shape.isWaveTable());

    // Both oscillator cycles keep their amplitude points: the row's level, the dropped cycle's
    // raw level.
    ASSERT_EQ (result.amp.points.size(), 3u);
    EXPECT_NEAR (result.amp.points[0].v, 1.0f, 0.01f);
    EXPECT_NEAR (result.amp.points[1].v, 0.2f, 0.01f);
}
