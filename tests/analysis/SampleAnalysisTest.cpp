#include "analysis/SampleAnalysis.h"

#include "support/AnalysisReplay.h"
#include "support/EngineKick.h"
#include "support/KickSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

using SampleAnalysis::analyse;
using SampleAnalysis::Result;
using SampleAnalysis::Settings;

namespace
{
    juce::AudioBuffer<float> fromFunction (int numSamples, const std::function<float (int)>& f)
    {
        juce::AudioBuffer<float> buffer (1, numSamples);

        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (0, i, f (i));

        return buffer;
    }

    Settings withSplit (float splitHz)
    {
        Settings s;
        s.splitHz = splitHz;
        return s;
    }

    /** Seconds of the analysed kick: lengthMs as the analysis worked it out. */
    float lengthSeconds (const Result& r) { return r.lengthMs * 0.001f; }

    double rms (const float* x, int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / std::max (1, to - from));
    }
}

TEST (SampleAnalysis, FailureMessages)
{
    const double rate = 44100.0;
    const auto sine = [rate] (double hz, float level) {
        return [=] (int i) { return level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate); };
    };

    Settings tinyStretch;
    tinyStretch.maxSeconds = 0.001f;   // 44 samples

    std::mt19937 random (3);
    std::uniform_real_distribution<float> whisper (-9.0e-6f, 9.0e-6f);

    // A 5 kHz burst, all top: its body below 100 Hz barely moves and crosses zero upward at most twice.
    const auto burst = fromFunction (8000, [] (int i) {
        if (i < 1000 || i >= 1200)
            return 0.0f;
        const float w = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) (i - 1000) / 200.0f);
        return w * std::sin (2.0f * juce::MathConstants<float>::pi * 5000.0f * (float) i / 44100.0f);
    });

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> sample;
        Settings settings;
        const char* error;
    };

    const Case cases[] = {
        { "63 samples", fromFunction (63, sine (440.0, 0.5f)), {}, "Sample too short" },
        { "no channels", juce::AudioBuffer<float>(), {}, "Sample too short" },
        { "64 samples of silence", fromFunction (64, [] (int) { return 0.0f; }), {}, "Sample is silent" },
        { "peak below 1e-5", fromFunction (4000, [&] (int) { return whisper (random); }), {}, "Sample is silent" },
        { "an impulse 20 samples before the end", fromFunction (2000, [] (int i) { return i == 1980 ? 1.0f : 0.0f; }), {},
          "No transient found" },
        { "a stretch of 44 samples", fromFunction (8000, sine (100.0, 0.9f)), tinyStretch, "No transient found" },
        { "DC alone", fromFunction (4000, [] (int) { return 0.5f; }), {}, "No pitch found (try a higher split frequency)" },
        { "a burst high above the crossover", burst, withSplit (100.0f), "No pitch found (try a higher split frequency)" },
        { "a 10 Hz sine: every cycle out of range", fromFunction (22050, sine (10.0, 0.9f)), {}, "Too few cycles found" },
        { "one cycle, then below the stop level",
          KickSignals::cycles (rate, { { 100.0f, 1.0f }, { 100.0f, 0.003f }, { 100.0f, 0.003f } }), withSplit (20000.0f),
          "Too few cycles found" },
    };

    for (const auto& c : cases)
    {
        const auto result = analyse (c.sample, rate, c.settings);
        EXPECT_FALSE (result.ok) << c.name;
        EXPECT_EQ (result.error, juce::String (c.error)) << c.name;
        EXPECT_EQ (result.sampleRate, rate) << c.name;
        EXPECT_TRUE (result.pitch.points.empty() && result.amp.points.empty()) << c.name;
        EXPECT_EQ (result.lengthMs, 0.0f) << c.name;
        EXPECT_EQ (result.startPhase, 0.0f) << c.name;
        EXPECT_EQ (result.top.getNumChannels(), 0) << c.name;
    }
}

TEST (SampleAnalysis, CycleRules)
{
    // Whole sine cycles; a split high above them (clamped to 0.4 of the rate) leaves the body as it is.
    const double rate = 44100.0;
    const auto settings = withSplit (20000.0f);

    using Cycles = std::vector<std::pair<float, float>>;
    const auto repeat = [] (Cycles list, int times, float hz, float level) {
        for (int i = 0; i < times; ++i)
            list.push_back ({ hz, level });
        return list;
    };

    struct Case
    {
        const char* name;
        Cycles cycles;
        std::vector<float> expectedHz;        // frequency of each pitch point after the first
        std::vector<bool> expectedLocks;      // lock flag of each pitch point after the first
    };

    const Case cases[] = {
        { "a quiet cycle that jumps 50 % ends the list",
          repeat (repeat ({}, 5, 100.0f, 1.0f), 3, 150.0f, 0.1f),
          { 100, 100, 100, 100, 100 }, { true, true, true, true, true } },
        { "a loud cycle with the same jump is accepted",
          repeat (repeat ({}, 5, 100.0f, 1.0f), 3, 150.0f, 0.5f),
          { 100, 100, 100, 100, 100, 150, 150, 150 }, { true, true, true, true, true, true, true, true } },
        { "a jump at the very end is dropped",
          repeat (repeat ({}, 6, 100.0f, 1.0f), 1, 200.0f, 1.0f),
          { 100, 100, 100, 100, 100, 100 }, { true, true, true, true, true, true } },
        { "but never below three cycles",
          repeat (repeat ({}, 2, 100.0f, 1.0f), 1, 200.0f, 1.0f),
          { 100, 100, 200 }, { true, true, true } },
        { "a cycle above 4000 Hz is skipped and the list goes on",
          repeat (repeat (repeat ({}, 3, 100.0f, 1.0f), 1, 5000.0f, 1.0f), 3, 100.0f, 1.0f),
          { 100, 100, 100, 100, 100, 100 }, { true, true, true, true, true, true } },
        { "quiet cycles after the last locked one are simplified",
          repeat (repeat ({}, 3, 100.0f, 1.0f), 10, 100.0f, 0.1f),
          { 100, 100, 100, 100, 100 }, { true, true, true, false, false } },
    };

    for (const auto& c : cases)
    {
        const auto result = analyse (KickSignals::cycles (rate, c.cycles), rate, settings);
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;

        const auto& points = result.pitch.points;
        ASSERT_EQ (points.size(), c.expectedHz.size() + 1) << c.name;
        EXPECT_EQ (result.pitch.kind, 0);

        // The signal starts a quarter cycle before its first upward crossing, at 3/4 of a cycle.
        EXPECT_NEAR (result.startPhase, 0.75f, 0.01f) << c.name;
        EXPECT_EQ (points[0].t, 0.0f) << c.name;
        EXPECT_FALSE (points[0].lock) << c.name;
        EXPECT_NEAR (points[0].v, c.expectedHz[0], 0.01f * c.expectedHz[0]) << c.name;

        for (size_t k = 0; k < c.expectedHz.size(); ++k)
        {
            const auto& p = points[k + 1];
            EXPECT_NEAR (p.v, c.expectedHz[k], 0.01f * c.expectedHz[k]) << c.name << ", point " << k + 1;
            EXPECT_EQ (p.lock, c.expectedLocks[k]) << c.name << ", point " << k + 1;
            EXPECT_FLOAT_EQ (p.lp, p.lock ? std::fmod (1.0f - result.startPhase, 1.0f) : 0.0f) << c.name;
            EXPECT_FALSE (p.kf || p.al) << c.name;
            EXPECT_GT (p.t, points[k].t) << c.name;
        }
    }
}

TEST (SampleAnalysis, LengthAndAnalysedStretch)
{
    // A steady 60 Hz tone of 5 s: only maxSeconds of it are analysed.
    const double rate = 48000.0;
    const auto tone = fromFunction ((int) (5 * rate), [rate] (int i) {
        return 0.7f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * i / rate);
    });

    for (float maxSeconds : { 3.0f, 1.0f })
    {
        Settings settings;
        settings.maxSeconds = maxSeconds;
        const auto result = analyse (tone, rate, settings);
        ASSERT_TRUE (result.ok) << result.error;
        EXPECT_EQ (result.top.getNumSamples(), (int) (maxSeconds * rate));
        EXPECT_LE (result.lengthMs, 1000.0f * maxSeconds);
        EXPECT_GT (result.lengthMs, 1000.0f * maxSeconds - 50.0f);
    }

    // A kick that fades out: its length ends 30 ms after the last cycle, inside the trimmed stretch.
    KickSignals::SweptKick kick;
    kick.decaySeconds = 0.05f;
    const auto result = analyse (kick.render (rate), rate, {});
    ASSERT_TRUE (result.ok) << result.error;

    const auto& amp = result.amp.points;
    ASSERT_GE (amp.size(), 3u);
    EXPECT_EQ (amp.front().t, 0.0f);
    EXPECT_EQ (amp.front().v, 0.0f);
    EXPECT_EQ (amp.back().t, 1.0f);
    EXPECT_EQ (amp.back().v, 0.0f);

    // The last pitch point is the last cycle's start; that cycle ends one period later.
    const auto& last = result.pitch.points.back();
    const float lastEnd = last.t * lengthSeconds (result) + 1.0f / last.v;
    EXPECT_NEAR (lengthSeconds (result) - lastEnd, 0.03f, 2.0e-4f);
    EXPECT_LT (result.top.getNumSamples(), (int) (kick.seconds * rate));
    EXPECT_LT (result.lengthMs, 1000.0f * result.top.getNumSamples() / (float) rate);
}

TEST (SampleAnalysis, TrimsFromJustBeforeTheTransientToJustAfterTheDecay)
{
    // A 100 Hz cosine burst of 4000 samples at 0.8 (the peak), with optional steady levels
    // before and after it. The analysed stretch, and so the top, runs from 0.5 ms (22 samples)
    // before the first sample at 2 % of the peak to 20 ms (882 samples) after the last one at
    // 0.1 %, within the file.
    const double rate = 44100.0;

    struct Case
    {
        const char* name;
        int numSamples;
        int burstAt;
        float before;       // level from sample 500 up to the burst
        float after;        // level from the burst's end up to sample 9000
        int expectedLength;
    };

    const Case cases[] = {
        { "after silence", 20000, 2000, 0.0f, 0.0f, 6000 + 882 - 1978 },
        { "within the first 0.5 ms: from sample 0", 20000, 10, 0.0f, 0.0f, 4010 + 882 },
        { "decay cut off by the end of the file", 6000, 2000, 0.0f, 0.0f, 6000 - 1978 },
        { "a level under 2 % before it does not start the stretch", 20000, 2000, 0.015f, 0.0f, 6000 + 882 - 1978 },
        { "a level over 2 % before it does", 20000, 2000, 0.017f, 0.0f, 6000 + 882 - 478 },
        { "a level just over 0.1 % after it extends the stretch", 20000, 2000, 0.0f, 0.00081f, 9000 + 882 - 1978 },
        { "a level just under 0.1 % after it does not", 20000, 2000, 0.0f, 0.00079f, 6000 + 882 - 1978 },
    };

    const auto make = [rate] (const Case& c, int shift)
    {
        return fromFunction (c.numSamples + shift, [&] (int i) {
            i -= shift;
            const int burstEnd = c.burstAt + 4000;
            if (i >= c.burstAt && i < burstEnd)
                return 0.8f * (float) std::cos (2.0 * juce::MathConstants<double>::pi * 100.0 * (i - c.burstAt) / rate);
            if (i >= 500 && i < c.burstAt)
                return c.before;
            if (i >= burstEnd && i < 9000)
                return c.after;
            return 0.0f;
        });
    };

    for (const auto& c : cases)
    {
        const auto result = analyse (make (c, 0), rate, {});
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;
        EXPECT_EQ (result.top.getNumSamples(), c.expectedLength) << c.name;
        EXPECT_LE (result.lengthMs, 1000.0f * (float) c.expectedLength / (float) rate) << c.name;
    }

    // Every time counts from the trim start: more silence in front changes nothing.
    const auto first = analyse (make (cases[0], 0), rate, {});
    const auto later = analyse (make (cases[0], 1000), rate, {});
    ASSERT_TRUE (first.ok && later.ok);
    EXPECT_EQ (later.lengthMs, first.lengthMs);
    EXPECT_EQ (later.startPhase, first.startPhase);
    ASSERT_EQ (later.pitch.points.size(), first.pitch.points.size());

    for (size_t k = 0; k < first.pitch.points.size(); ++k)
        EXPECT_EQ (later.pitch.points[k].t, first.pitch.points[k].t) << "pitch point " << k;

    ASSERT_EQ (later.top.getNumSamples(), first.top.getNumSamples());

    for (int i = 0; i < first.top.getNumSamples(); ++i)
        ASSERT_EQ (later.top.getSample (0, i), first.top.getSample (0, i)) << "top sample " << i;
}

TEST (SampleAnalysis, FollowsSweptKicks)
{
    // Plain synthesis: swept, decaying sines with a noise transient, also clipped, with a DC
    // offset, and stereo with opposite channels (only the first channel is read).
    struct Case
    {
        const char* name;
        KickSignals::SweptKick kick;
        double rate;
        float clipAt;       // 0 for no clipping
        float dcOffset;
        float pitchTolerance;   // relative
        float residualDb;       // largest level of the top over the body, relative to the sample; 0 for no check
    };

    KickSignals::SweptKick low;
    low.noiseMs = 3.0f;

    KickSignals::SweptKick high = low;
    high.startHz = 400.0f;
    high.endHz = 90.0f;
    high.sweepSeconds = 0.02f;
    high.decaySeconds = 0.08f;

    KickSignals::SweptKick longKick = low;
    longKick.endHz = 42.0f;
    longKick.decaySeconds = 0.5f;
    longKick.seconds = 2.5f;

    const Case cases[] = {
        { "low kick, 44.1 kHz", low, 44100.0, 0.0f, 0.0f, 0.005f, -24.0f },
        { "low kick, 48 kHz", low, 48000.0, 0.0f, 0.0f, 0.005f, -24.0f },
        { "low kick, 96 kHz", low, 96000.0, 0.0f, 0.0f, 0.005f, -24.0f },
        { "high kick, 44.1 kHz", high, 44100.0, 0.0f, 0.0f, 0.005f, -24.0f },
        { "long kick, 48 kHz", longKick, 48000.0, 0.0f, 0.0f, 0.005f, -24.0f },
        // The clipped body's odd harmonics below the crossover stay in the top.
        { "clipped kick", low, 44100.0, 0.3f, 0.0f, 0.005f, -12.0f },
        // Crossings drift as the sine fades toward the offset, and the cycle peaks include it.
        { "kick with a DC offset", low, 44100.0, 0.0f, 0.1f, 0.04f, 0.0f },
    };

    for (const auto& c : cases)
    {
        auto sample = c.kick.render (c.rate);
        auto* x = sample.getWritePointer (0);

        for (int i = 0; i < sample.getNumSamples(); ++i)
        {
            if (c.clipAt > 0.0f)
                x[i] = juce::jlimit (-c.clipAt, c.clipAt, x[i]);
            x[i] += c.dcOffset;
        }

        const auto result = analyse (sample, c.rate, {});
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;
        EXPECT_EQ (result.sampleRate, c.rate);

        const float lengthS = lengthSeconds (result);
        const auto& points = result.pitch.points;
        ASSERT_GE (points.size(), 3u) << c.name;
        EXPECT_GE (result.startPhase, 0.0f);
        EXPECT_LT (result.startPhase, 1.0f);

        // Sample 0 of the result is the trim start, which is sample 0 of these kicks: their first
        // sample is already above 2 % of the peak.
        const float bodyEnd = points.back().t * lengthS;
        int checked = 0;

        for (float t = 0.01f; t < bodyEnd; t += 0.002f)
        {
            // A cycle's point sits at its start and carries its mean frequency, which the sweep
            // reaches about half a cycle later.
            const double known = c.kick.frequencyAt (t + 0.5 / c.kick.frequencyAt (t));
            const float found = result.pitch.valueAt (t / lengthS);
            EXPECT_NEAR (found / known, 1.0, c.pitchTolerance) << c.name << " at " << t << " s";
            ++checked;
        }

        EXPECT_GT (checked, 20) << c.name;

        // Mono top of the whole trimmed stretch; over the body, what the sine leaves is small.
        ASSERT_EQ (result.top.getNumChannels(), 1);
        const int bodyStart = (int) (0.01 * c.rate);
        const int bodyStop = (int) (0.8 * bodyEnd * c.rate);
        const float peak = sample.getMagnitude (0, 0, sample.getNumSamples());
        // Measured around the top's mean, which holds any DC offset.
        std::vector<float> top (result.top.getReadPointer (0) + bodyStart, result.top.getReadPointer (0) + bodyStop);
        const float mean = std::accumulate (top.begin(), top.end(), 0.0f) / (float) top.size();
        for (auto& v : top)
            v -= mean;
        const double residual = rms (top.data(), 0, (int) top.size());
        const double original = rms (sample.getReadPointer (0), bodyStart, bodyStop) / peak;
        if (c.residualDb < 0.0f)
            EXPECT_LT (20.0 * std::log10 (residual / original), c.residualDb) << c.name;
    }
}

TEST (SampleAnalysis, ReadsOnlyTheFirstChannel)
{
    KickSignals::SweptKick kick;
    kick.noiseMs = 2.0f;
    const auto mono = kick.render (44100.0);

    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    stereo.applyGain (1, 0, stereo.getNumSamples(), -1.0f);

    const auto fromMono = analyse (mono, 44100.0, {});
    const auto fromStereo = analyse (stereo, 44100.0, {});
    ASSERT_TRUE (fromMono.ok && fromStereo.ok);

    ASSERT_EQ (fromStereo.pitch.points.size(), fromMono.pitch.points.size());
    for (size_t i = 0; i < fromMono.pitch.points.size(); ++i)
    {
        EXPECT_EQ (fromStereo.pitch.points[i].t, fromMono.pitch.points[i].t);
        EXPECT_EQ (fromStereo.pitch.points[i].v, fromMono.pitch.points[i].v);
    }

    EXPECT_EQ (fromStereo.lengthMs, fromMono.lengthMs);
    EXPECT_EQ (fromStereo.top.getNumChannels(), 1);
    ASSERT_EQ (fromStereo.top.getNumSamples(), fromMono.top.getNumSamples());
    for (int i = 0; i < fromMono.top.getNumSamples(); ++i)
        ASSERT_EQ (fromStereo.top.getSample (0, i), fromMono.top.getSample (0, i)) << i;
}

TEST (SampleAnalysis, TopModes)
{
    const double rate = 44100.0;
    KickSignals::SweptKick kick;
    kick.noiseMs = 4.0f;
    const auto sample = kick.render (rate);

    Settings settings;
    const auto subtracted = analyse (sample, rate, settings);
    settings.mode = 1;
    const auto highPassed = analyse (sample, rate, settings);
    settings.mode = 2;
    const auto none = analyse (sample, rate, settings);

    ASSERT_TRUE (subtracted.ok && highPassed.ok && none.ok);

    // The curves do not depend on the top mode.
    EXPECT_EQ (highPassed.pitch.points.size(), subtracted.pitch.points.size());
    EXPECT_EQ (none.amp.points.size(), subtracted.amp.points.size());
    EXPECT_EQ (none.lengthMs, subtracted.lengthMs);

    EXPECT_EQ (none.top.getNumSamples(), 0);
    ASSERT_EQ (highPassed.top.getNumChannels(), 1);
    ASSERT_EQ (highPassed.top.getNumSamples(), subtracted.top.getNumSamples());

    // The high-passed top holds the noise burst and little of the body below 600 Hz.
    const auto* top = highPassed.top.getReadPointer (0);
    const int burst = (int) (0.004 * rate);
    const float peak = sample.getMagnitude (0, 0, sample.getNumSamples());
    EXPECT_GT (rms (top, 0, burst), 0.5 * rms (sample.getReadPointer (0), 0, burst) * kick.noiseLevel / peak);
    EXPECT_LT (rms (top, burst * 3, (int) (0.3 * rate)), 0.01 * rms (sample.getReadPointer (0), burst * 3, (int) (0.3 * rate)) / peak);
}

namespace
{
    /** A short tonal click of 6 ms. */
    std::shared_ptr<const ClickSample> tonalClick (double rate)
    {
        auto click = std::make_shared<ClickSample>();
        const int n = (int) (0.006 * rate);
        click->buffer.setSize (1, n);
        click->sampleRate = rate;

        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            click->buffer.setSample (0, i, (float) (0.6 * std::exp (-t / 0.0015) * std::sin (2.0 * juce::MathConstants<double>::pi * 2500.0 * t)));
        }

        return click;
    }

    struct EngineCase
    {
        const char* name;
        EngineKick::Design design;
        float bodyFrom;   // seconds: where the click no longer disturbs the body
    };

    std::vector<EngineCase> engineCases()
    {
        using EngineKick::curve;
        std::vector<EngineCase> cases;

        EngineKick::Design d;
        d.sampleRate = 44100.0;
        d.lengthMs = 400.0f;
        d.pitch = curve (0, { { 0.0f, 180.0f, -0.4f }, { 0.2f, 55.0f, 0.0f }, { 1.0f, 45.0f, 0.0f } });
        d.amp = curve (1, { { 0.0f, 0.9f, 0.0f }, { 0.5f, 0.6f, 0.4f }, { 1.0f, 0.0f, 0.0f } });
        cases.push_back ({ "400 ms at 44.1 kHz, noise click", d, 0.035f });

        d.sampleRate = 48000.0;
        d.lengthMs = 250.0f;
        d.pitch = curve (0, { { 0.0f, 330.0f, -0.5f }, { 0.15f, 110.0f, 0.0f }, { 1.0f, 85.0f, 0.0f } });
        d.click = tonalClick (d.sampleRate);
        cases.push_back ({ "250 ms at 48 kHz, high, tonal click", d, 0.012f });

        d.sampleRate = 96000.0;
        d.lengthMs = 900.0f;
        d.pitch = curve (0, { { 0.0f, 120.0f, -0.3f }, { 0.3f, 48.0f, 0.0f }, { 1.0f, 40.0f, 0.0f } });
        d.amp = curve (1, { { 0.0f, 1.0f, 0.0f }, { 0.7f, 0.5f, 0.5f }, { 1.0f, 0.0f, 0.0f } });
        d.click = tonalClick (d.sampleRate);
        cases.push_back ({ "900 ms at 96 kHz, low, tonal click", d, 0.012f });

        d.sampleRate = 32000.0;
        d.lengthMs = 600.0f;
        d.pitch = curve (0, { { 0.0f, 220.0f, -0.6f }, { 0.1f, 70.0f, -0.2f }, { 1.0f, 50.0f, 0.0f } });
        d.click = nullptr;
        cases.push_back ({ "600 ms at 32 kHz, noise click", d, 0.035f });

        return cases;
    }
}

TEST (SampleAnalysis, RoundTripThroughTheEngine)
{
    for (const auto& c : engineCases())
    {
        const auto& design = c.design;
        const double rate = design.sampleRate;
        const auto source = EngineKick::render (design);
        const float peak = source.getMagnitude (0, 0, source.getNumSamples());

        const auto result = analyse (source, rate, {});
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;

        // The recovered pitch follows the designed curve over the body, until the body has faded
        // below 15 % of its peak (the last locked cycle).
        const float lengthS = lengthSeconds (result);
        const float designS = EngineKick::lengthSeconds (design);
        const auto& points = result.pitch.points;
        float lastLocked = 0.0f;

        for (const auto& p : points)
            if (p.lock)
                lastLocked = p.t * lengthS;

        EXPECT_GT (lastLocked, 0.3f * designS) << c.name;
        float worst = 0.0f;

        for (float t = c.bodyFrom; t < lastLocked; t += 0.001f)
        {
            const float halfCycle = 0.5f / design.pitch.valueAt (t / designS);
            const float known = design.pitch.valueAt ((t + halfCycle) / designS);
            worst = std::max (worst, std::abs (result.pitch.valueAt (t / lengthS) / known - 1.0f));
        }

        EXPECT_LT (worst, 0.02f) << c.name << ": largest relative pitch error over the body";

        // The top plus the engine's re-synthesis of the body gives back the original, normalised.
        const auto body = EngineKick::render (AnalysisReplay::designOf (result));
        const auto& top = result.top;
        ASSERT_EQ (top.getNumChannels(), 1);

        double errorSum = 0.0, signalSum = 0.0;

        for (int i = 0; i < top.getNumSamples(); ++i)
        {
            const float original = source.getSample (0, i) / peak;
            const float rebuilt = top.getSample (0, i) + (i < body.getNumSamples() ? body.getSample (0, i) : 0.0f);
            errorSum += (double) (rebuilt - original) * (rebuilt - original);
            signalSum += (double) original * original;
        }

        EXPECT_LT (10.0 * std::log10 (errorSum / signalSum), -90.0) << c.name << ": rebuilt against original, dB";
    }
}

TEST (SampleAnalysis, LocksLandTheOscillatorOnTheAnalysedPhase)
{
    for (const auto& c : engineCases())
    {
        const auto result = analyse (EngineKick::render (c.design), c.design.sampleRate, {});
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;

        // Each locked point is the start of an analysed cycle, where the original crosses zero
        // upward: there the engine's oscillator, started at startPhase, is at a whole cycle.
        auto replay = AnalysisReplay::designOf (result); // the body that the top leaves over
        std::vector<float> phase;
        EngineKick::render (replay, &phase);

        replay.withLocks = false;
        std::vector<float> unlockedPhase;
        EngineKick::render (replay, &unlockedPhase);

        const double samplesPerUnit = (double) EngineKick::lengthSeconds (replay) * replay.sampleRate;
        int locks = 0;
        float worst = 0.0f, worstUnlocked = 0.0f;

        for (const auto& p : result.pitch.points)
        {
            if (! p.lock)
                continue;

            const auto s = (size_t) std::ceil ((double) p.t * samplesPerUnit);
            ASSERT_LT (s, phase.size()) << c.name;

            const auto offWholeCycle = [] (float q) { return std::abs (q - std::round (q)); };
            worst = std::max (worst, offWholeCycle (phase[s]));
            worstUnlocked = std::max (worstUnlocked, offWholeCycle (unlockedPhase[s]));
            ++locks;
        }

        EXPECT_GT (locks, 5) << c.name;
        EXPECT_LT (worst, 2.0e-3f) << c.name << ": phase off a whole cycle at a locked point, in cycles";
        EXPECT_GT (worstUnlocked, 0.1f) << c.name << ": without the locks the curve alone drifts";
    }
}
