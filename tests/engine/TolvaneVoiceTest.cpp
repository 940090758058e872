/*
 * Plays single kicks through the Tolvane engine and compares the rendered samples with signals
 * written out in closed form, or with measurements such as peak, RMS and zero-crossing frequency.
 * The tests take plain parameters and a flat envelope set from the rig, change the few settings
 * under test, and render either through play, which builds a fresh engine per call, or on an
 * engine of their own where they need several notes, traces or a table swap in mid-note. Engines
 * are prepared first and given their click or wave table afterwards. Signals from render arrive L
 * samples late, so note sample i is read at L + i, while renderOneShot output is read without that
 * shift.
 */
#include "engine/Tolvane.h"
#include "support/CurveFixtures.h"
#include "support/EngineRig.h"

#include <gtest/gtest.h>

using namespace EngineRig;

namespace
{
    // Clicks made here carry this rate too, so click sample i lands on note sample i without
    // resampling, and expected values can be compared index by index.
    constexpr double rate = 48000.0;
    // Delay in samples between a note-on and its first output sample, caused by the engine's
    // look-ahead. An expectation that leaves it out is 1.5 ms early at 48 kHz.
    constexpr int L = 72;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Renders one note, started at sample 0, on a new engine in blocks of 256. No voice, noise or
    // table state carries over between calls, so two results differ only through their arguments.
    // Key 36 is the default because it is the key at which key tracking leaves the pitch
    // unchanged.
    juce::AudioBuffer<float> play (const KickParams& params, const EnvelopeSet& env, int numSamples, int key = 36,
                                   std::shared_ptr<const ClickSample> click = nullptr,
                                   std::shared_ptr<const OscShape> shape = nullptr)
    {
        Tolvane engine;
        engine.prepare (rate, 256);
        engine.click = std::move (click);
        engine.shape = std::move (shape);
        return render (engine, params, env, { noteOn (0, key) }, numSamples, 256);
    }

    // Builds a mono click of n samples from a function of the sample index. The mask stays unset,
    // so a test that wants ducking has to add one itself.
    std::shared_ptr<ClickSample> makeClick (int n, const std::function<float (int)>& value)
    {
        auto c = std::make_shared<ClickSample>();
        c->sampleRate = rate;
        c->buffer.setSize (1, n);
        for (int i = 0; i < n; ++i)
            c->buffer.setSample (0, i, value (i));
        return c;
    }

    /** A wave table of cycles at 100 Hz whose rows are sines of the given amplitude. */
    std::shared_ptr<OscShape> sineShape (int cycles, float rowAmplitude = 1.0f)
    {
        auto s = std::make_shared<OscShape>();
        for (int r = 0; r < cycles; ++r)
            s->cycleTimes.push_back (0.01f * (float) r);
        // A row is longer than the period it stores: the sine repeats every 1024 entries, and the
        // entries after that run on into the next period. The modulo by rowSize restarts the phase
        // at 0 for each row.
        s->table.resize ((size_t) cycles * OscShape::rowSize);
        for (size_t k = 0; k < s->table.size(); ++k)
            s->table[k] = rowAmplitude * std::sin (twoPi * (float) (k % OscShape::rowSize) / 1024.0f);
        return s;
    }

    /** The shape with side rows: its rows at sideLevel. */
    std::shared_ptr<OscShape> withSide (std::shared_ptr<OscShape> s, float sideLevel)
    {
        // Fills in the side rows on the object passed in and returns that same object, so the
        // caller's shape changes as well. The side table must match the main table in size, and it
        // is in phase with it, which makes the two channels scaled copies of one sine.
        s->side.resize (s->table.size());
        for (size_t k = 0; k < s->side.size(); ++k)
            s->side[k] = sideLevel * s->table[k];
        return s;
    }
}

TEST (TolvaneVoice, OscillatorFrequencyFromCurveKeyAndOffset)
{
    // One pitch setting and the frequency it should give. The curve value is scaled by
    // 2^(semitones / 12), where the semitones are the offset plus, with tracking on, the key's
    // distance from 36.
    struct Case
    {
        const char* label;
        float curveHz;
        float pitchOffset;
        bool keytrack;
        int key;
        double expectedHz;
    };

    // Traced through: key 48 with tracking is 12 semitones above 36, so 100 Hz becomes 200 Hz, and
    // an offset of -12 brings it back to 100 Hz. Key 60 in the first row changes nothing because
    // tracking is off. An offset of -48 divides 10 Hz by 16 to 0.625 Hz, which is raised to the 1
    // Hz floor. The ceiling is 0.45 * 48000 = 21600 Hz.
    const Case cases[] = {
        { "curve", 100.0f, 0.0f, false, 60, 100.0 },
        { "offset an octave up", 100.0f, 12.0f, false, 36, 200.0 },
        { "key tracking an octave up", 100.0f, 0.0f, true, 48, 200.0 },
        { "key and offset cancel", 100.0f, -12.0f, true, 48, 100.0 },
        { "below 1 Hz plays 1 Hz", 0.5f, 0.0f, false, 36, 1.0 },
        { "large negative offset plays 1 Hz", 10.0f, -48.0f, false, 36, 1.0 },
        { "held at 0.45 of the rate", 30000.0f, 0.0f, false, 36, 0.45 * rate },
    };

    for (const auto& c : cases)
    {
        auto params = plainParams();
        params.pitchOffset = c.pitchOffset;
        params.keytrack = c.keytrack;
        const auto out = play (params, flatKick (c.curveHz), 12000, c.key);

        for (int i = 0; i < 12000 - L; i += 7)
        {
            // Comparing the waveform rather than a measured frequency also checks the start phase,
            // and a small pitch error shows up because its phase error grows over the 12000
            // samples.
            const double expected = std::sin (juce::MathConstants<double>::twoPi * c.expectedHz * i / rate);
            ASSERT_NEAR (out.getSample (0, i + L), expected, 5.0e-3) << c.label << " at " << i;
        }
    }
}

TEST (TolvaneVoice, KickEndsAtItsLengthUnlessTheClickRunsOn)
{
    // 0.6 s * 48000 = 28800 note samples, moved by the look-ahead. This is the first index after
    // the kick.
    const int end = L + 28800; // 600 ms

    auto params = plainParams();
    const auto out = play (params, flatKick (100.0f), 40000);
    // At 100 Hz a cycle is 480 samples, so the kick ends after exactly 60 cycles. Its last sample
    // is one step before a zero crossing, about -0.013: small, but not zero.
    EXPECT_NE (out.getSample (0, end - 1), 0.0f);
    EXPECT_EQ (peak (out.getReadPointer (0), end, 40000), 0.0f);

    // A one-second click keeps the voice alive; only the click sounds after the kick.
    params.clickOn = true;
    // A click envelope held at 1 from start to end leaves the click sample's own level unchanged,
    // so the constant 0.25 can be expected directly.
    auto env = flatKick (100.0f);
    env.clickAmp.points = { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };
    Tolvane engine;
    engine.prepare (rate, 256);
    // 48000 samples outlast the 40000 rendered ones, so the click is still sounding when rendering
    // stops.
    engine.click = makeClick (48000, [] (int) { return 0.25f; });
    const auto withClick = render (engine, params, env, { noteOn (0, 36) }, 40000, 256);

    // Note sample 28680 is 59.75 cycles in, where the sine is at -1, so the sum of click and
    // oscillator is about -0.75 here.
    EXPECT_NEAR (withClick.getSample (0, end - 120), 0.25f + std::sin (twoPi * 100.0f * (28800 - 120) / 48000.0f), 1.0e-3f);
    for (int i = end; i < 40000; ++i)
        ASSERT_NEAR (withClick.getSample (0, i), 0.25f, 1.0e-6f) << i;
    // The note still counts as playing although its oscillator has ended, because the click has
    // samples left.
    EXPECT_EQ (engine.playingNote.load(), 36);
}

TEST (TolvaneVoice, NoiseClickIsRepeatableAndFallsToSilenceIn30Ms)
{
    auto params = plainParams();
    params.clickOn = true;
    params.oscOn = false;
    auto env = flatKick (100.0f);
    env.clickAmp.points = { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };

    Tolvane engine;
    engine.prepare (rate, 256);
    // No click sample is set, so the engine plays its built-in noise. The second note at 4800
    // comes well after the first click has died out, which keeps the two bursts from overlapping.
    const auto out = render (engine, params, env, { noteOn (0, 36), noteOn (4800, 36) }, 9600, 256);
    const float* x = out.getReadPointer (0);
    // 30 ms at 48 kHz.
    const int clickSamples = 1440;

    for (int i = 0; i < clickSamples; ++i)
    {
        // The noise must stay under a squared linear fall: halfway, at sample 720, u is 0.5 and
        // the bound is 0.25. The small margin allows for float rounding.
        const float u = 1.0f - (float) i / (float) clickSamples;
        ASSERT_LE (std::abs (x[L + i]), u * u + 1.0e-6f) << i;
        ASSERT_EQ (x[L + i], x[4800 + L + i]) << "the same noise at every note, " << i;
    }

    // The bound above would also hold for silence, so the first 5 ms must carry real level.
    EXPECT_GT (rms (x, L, L + 240), 0.3);
    EXPECT_EQ (peak (x, L + clickSamples, 4800 + L), 0.0f);
}

TEST (TolvaneVoice, ClickWindow)
{
    const int n = 10000;
    // Every sample of the ramp has its own non-zero value, 1/10000 apart. A window that starts one
    // sample off therefore misses the 1e-6 tolerance.
    const auto ramp = makeClick (n, [] (int i) { return (float) (i + 1) / 10000.0f; });

    // Click settings as fractions of the sample, and the window and fade lengths, in samples, they
    // should give. The end is exclusive, and a fade of 0 means none.
    struct Case
    {
        const char* label;
        float clickStart;
        float clickLength;
        bool soft;
        int start;
        int end;
        int fadeIn;
        int fadeOut;
    };

    // The length is a fraction of what remains after the start: start 0.5 of 10000 is 5000, and
    // half of the remaining 5000 ends the window at 7500. With soft on, the start is squared: 0.25
    // gives 2500, and half of the remaining 7500 ends at 6250. The fade-in is 144 samples (3 ms),
    // and 375 is a tenth of that 3750-sample window. An edge that coincides with the edge of the
    // sample gets no fade.
    const Case cases[] = {
        { "whole sample", 0.0f, 1.0f, false, 0, 10000, 0, 0 },
        { "second half, half of it", 0.5f, 0.5f, false, 5000, 7500, 0, 0 },
        { "soft start is squared", 0.5f, 0.5f, true, 2500, 6250, 144, 375 },
        { "soft over the whole sample has no fades", 0.0f, 1.0f, true, 0, 10000, 0, 0 },
        { "soft to the end has no fade-out", 0.2f, 1.0f, true, 400, 10000, 144, 0 },
    };

    for (const auto& c : cases)
    {
        auto params = plainParams();
        params.clickOn = true;
        params.oscOn = false;
        params.clickStart = c.clickStart;
        params.clickLength = c.clickLength;
        params.clickSoft = c.soft;
        auto env = flatKick (100.0f);
        env.clickAmp.points = { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };

        const auto out = play (params, env, 12000, 36, ramp);
        const float* x = out.getReadPointer (0) + L;
        const int length = c.end - c.start;

        for (int i = 0; i < length; ++i)
        {
            float g = 1.0f;
            // Raised-cosine gain from 0 at the first sample through 0.5 at sample 72 of 144
            // towards 1.
            if (c.fadeIn > 0 && i < c.fadeIn)
                g = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) i / (float) c.fadeIn);
            // The same curve mirrored. For a window of 3750 with a fade of 375 it starts to act
            // after index 3375, where it equals 1, and the last sample is close to zero without
            // reaching it. Multiplying keeps the fade-in's gain if the two ever overlap.
            if (c.fadeOut > 0 && i > length - c.fadeOut)
                g *= 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) (length - i) / (float) c.fadeOut);

            ASSERT_NEAR (x[i], ramp->buffer.getSample (0, c.start + i) * g, 1.0e-6f) << c.label << " at " << i;
        }

        // Nothing may leak out beyond the window, although the sample itself goes on in the cases
        // that stop early.
        EXPECT_EQ (peak (x, length, 12000 - L), 0.0f) << c.label;
    }
}

TEST (TolvaneVoice, MaskDucksTheOscillatorOnlyWhenItFitsTheClick)
{
    struct Case
    {
        int maskLength;
        bool ducks;
    };

    // The mask is used just when it has as many samples as the click. One sample fewer or more,
    // 479 or 481, and it is ignored as a whole rather than cut or padded.
    for (const auto& c : { Case { 480, true }, Case { 479, false }, Case { 481, false } })
    {
        // A silent click leaves the oscillator as the sole thing heard, so the peak shows the
        // mask's effect directly.
        auto click = makeClick (480, [] (int) { return 0.0f; });
        click->mask.setSize (1, c.maskLength);
        // A mask value of 1 means full ducking, so an accepted mask must give exact silence.
        for (int i = 0; i < c.maskLength; ++i)
            click->mask.setSample (0, i, 1.0f);

        auto params = plainParams();
        params.clickOn = true;
        const auto out = play (params, flatKick (100.0f), 2400, 36, click);
        const float* x = out.getReadPointer (0) + L;

        EXPECT_EQ (peak (x, 0, 480) == 0.0f, c.ducks) << c.maskLength;
        // After the click's 480 samples the oscillator must be back at full level whether or not
        // the mask was accepted. The range spans more than three cycles, so it contains a true
        // peak.
        EXPECT_NEAR (peak (x, 480, 2000), 1.0f, 1.0e-3f) << c.maskLength;
    }
}

TEST (TolvaneVoice, ClickFiltersActOnTheClick)
{
    struct Case
    {
        const char* label;
        float clickHP;
        float clickLP;
        float expectedLateLevel; // level of a constant click after 50 ms
    };

    // 20 Hz and 20000 Hz switch the filters off. This shows in the first row: a 20 Hz high-pass
    // that really ran would pull a constant close to zero within 50 ms, yet 0.5 is expected.
    const Case cases[] = {
        { "no filtering", 20.0f, 20000.0f, 0.5f },
        { "high-pass removes the constant", 1000.0f, 20000.0f, 0.0f },
        { "low-pass passes the constant", 20.0f, 1000.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto params = plainParams();
        params.clickOn = true;
        params.oscOn = false;
        params.clickHP = c.clickHP;
        params.clickLP = c.clickLP;
        auto env = flatKick (100.0f);
        env.clickAmp.points = { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };

        const auto out = play (params, env, 9600, 36, makeClick (9600, [] (int) { return 0.5f; }));
        // By 2400 samples the start transient of a 1000 Hz filter has long settled, leaving its
        // response to the constant.
        EXPECT_NEAR (out.getSample (0, L + 2400), c.expectedLateLevel, 1.0e-3f) << c.label;
    }

    // A low-pass takes out a tone far above its cutoff.
    auto params = plainParams();
    params.clickOn = true;
    params.oscOn = false;
    params.clickLP = 500.0f;
    auto env = flatKick (100.0f);
    env.clickAmp.points = { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };
    const auto out = play (params, env, 9600, 36, makeClick (9600, [] (int i) { return 0.5f * std::sin (twoPi * 8000.0f * (float) i / 48000.0f); }));
    // 0.5 * 0.707 is the RMS of the unfiltered tone, so the filter must take off at least 40 dB at
    // 8000 Hz, sixteen times its cutoff. Measuring starts 50 ms in, past the transient.
    EXPECT_LT (rms (out.getReadPointer (0), L + 2400, L + 4800), 0.5 * 0.707 * 0.01);
}

TEST (TolvaneVoice, HarmonicsAndDrive)
{
    auto env = flatKick (100.0f);
    env.harm.points = { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };

    auto params = plainParams();
    params.oscH2 = 1.0f;
    params.oscH3 = 0.5f;
    auto out = play (params, env, 9600);
    const float* x = out.getReadPointer (0);
    EXPECT_NEAR (toneAmplitude (x, L, L + 4800, 100.0, rate), 1.0, 1.0e-3);
    // A harmonic's level is 0.6 * envelope * knob: 0.6 * 1 * 1 for the second, and 0.6 * 1 * 0.5 =
    // 0.3 for the third. The 4800-sample range holds ten whole cycles of 100 Hz, so the three
    // tones do not disturb each other's measurement.
    EXPECT_NEAR (toneAmplitude (x, L, L + 4800, 200.0, rate), 0.6, 1.0e-3);
    EXPECT_NEAR (toneAmplitude (x, L, L + 4800, 300.0, rate), 0.3, 1.0e-3);

    // Harmonics whose multiple reaches half the rate are left out.
    const auto high = play (params, flatKick (15000.0f), 4800);
    // The second harmonic of 15000 Hz would be 30000 Hz, above the 24000 Hz limit. Turning the
    // harmonics envelope up must then leave the output equal to the last bit.
    auto highEnv = flatKick (15000.0f);
    highEnv.harm = env.harm;
    const auto highWithHarmonics = play (params, highEnv, 4800);
    for (int i = 0; i < 4800; ++i)
        ASSERT_EQ (high.getSample (0, i), highWithHarmonics.getSample (0, i)) << i;

    struct DriveCase
    {
        const char* label;
        float drive;
        bool soft;
        float k; // expected tanh factor, 0 = unchanged
    };

    // The two hard cases fit k = 1 + 12 * drive: 0.5 gives 7 and 1 gives 13. The soft case at 0.5
    // has 6, which is 12 * 0.5. Zero drive bypasses the shaper instead of using k = 1, and so does
    // a soft drive as small as 0.00005.
    const DriveCase drives[] = {
        { "no drive", 0.0f, false, 0.0f },
        { "full drive", 1.0f, false, 13.0f },
        { "half drive", 0.5f, false, 7.0f },
        { "soft drive", 0.5f, true, 6.0f },
        { "soft drive below the threshold", 0.00005f, true, 0.0f },
    };

    for (const auto& c : drives)
    {
        auto p = plainParams();
        p.oscDrive = c.drive;
        p.driveSoft = c.soft;
        const auto driven = play (p, flatKick (100.0f), 4800);

        for (int i = 0; i < 4800 - L; i += 3)
        {
            const float s = std::sin (twoPi * 100.0f * (float) i / 48000.0f);
            // Dividing by tanh(k) keeps a full-scale peak at 1, so drive changes the waveform but
            // not its peak level.
            const float expected = c.k > 0.0f ? std::tanh (c.k * s) / std::tanh (c.k) : s;
            ASSERT_NEAR (driven.getSample (0, i + L), expected, 2.0e-3f) << c.label << " at " << i;
        }
    }
}

TEST (TolvaneVoice, TheOscillatorFollowsItsCurvesSampleBySample)
{
    // Shaped pitch, amplitude and harmonics curves with several segments each, a phase lock,
    // an H2 knob curve and a flat harmonics case, played in 64-sample blocks, against the
    // oscillator written out with each curve's valueAt at every sample, the phase in double
    // and std::sin.
    using CurveFixtures::makeCurve;

    struct Case
    {
        const char* label;
        Envelope harm;
    };

    const Case cases[] = {
        { "shaped harmonics", makeCurve (1, { { 0.0f, 0.0f, 0.6f }, { 0.15f, 0.8f, -0.4f }, { 0.5f, 0.3f, 0.0f }, { 1.0f, 0.0f, 0.0f } }) },
        { "flat harmonics", makeCurve (1, { { 0.0f, 0.4f, 0.3f }, { 1.0f, 0.4f, 0.0f } }) },
        { "harmonics off", makeCurve (1, { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }) },
    };

    auto params = plainParams();
    params.length = 300.0f;
    params.oscPhase = 0.25f;
    params.oscH3 = 0.5f;
    // The kick length in seconds, and it must stay equal to params.length, which is in
    // milliseconds. Curve times are fractions of it.
    const double lambda = 0.3;

    EnvelopeSet env;
    env.pitch = makeCurve (0, { { 0.0f, 900.0f, -0.6f }, { 0.05f, 160.0f, -0.3f }, { 0.3f, 60.0f, 0.2f }, { 1.0f, 45.0f, 0.0f } });
    env.pitch.points[2].lock = true;
    env.pitch.points[2].lp = 0.4f;
    // Writes its result into env.lockSpans. It has to run after the pitch points and the lock flag
    // are set, since the spans are derived from them. The single locked point should give exactly
    // one span, which the loop below relies on when it takes the front.
    env.pitch.computePhaseLocks ((float) lambda, rate, env.lockSpans, nullptr);
    ASSERT_EQ (env.lockSpans.size(), 1u);
    // Two points at time 0.2 make the amplitude jump from 0.7 to 0.9, so the step must fall on the
    // same sample in the engine and in the reference.
    env.amp = makeCurve (1, { { 0.0f, 1.0f, 0.4f }, { 0.2f, 0.7f, 0.4f }, { 0.2f, 0.9f, -0.5f }, { 1.0f, 0.0f, 0.0f } });
    env.clickAmp.points.clear();
    env.curves[Curve::oscH2] = makeCurve (1, { { 0.0f, 1.0f, 0.5f }, { 0.6f, 0.2f, 0.0f }, { 1.0f, 0.2f, 0.0f } });
    // With the flag set, the curve takes the place of the fixed H2 knob. H3 has no curve and stays
    // at its parameter value, the 0.5 in the reference below.
    env.curveOn[Curve::oscH2] = true;

    for (const auto& c : cases)
    {
        env.harm = c.harm;

        Tolvane engine;
        engine.prepare (rate, 64);
        const int n = (int) (lambda * rate);
        const auto out = render (engine, params, env, { noteOn (0, 36) }, n + L, 64);

        // Phase is counted in cycles, so 0.25 starts the sine at its peak.
        double phase = params.oscPhase, time = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const double tn = time / lambda;
            const float tc = (float) std::min (tn, 1.0);
            const auto& span = env.lockSpans.front();
            // A span includes its start and excludes its end. Its rate is in Hz and is added to
            // the pitch curve before the frequency is clamped.
            const float lockRate = (double) span.t0 <= tn && tn < (double) span.t1 ? span.rate : 0.0f;
            const float f = std::clamp (env.pitch.valueAt ((float) tn) + lockRate, 1.0f, (float) (0.45 * rate));
            const float a = env.amp.valueAt ((float) tn);
            const float hm = env.harm.valueAt ((float) tn);
            float s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * phase);

            if (hm > 0.0f)
            {
                const float h[] = { std::clamp (env.curves[Curve::oscH2].valueAt (tc), 0.0f, 1.0f), 0.5f };
                float sum = 0.0f;

                for (int k = 0; k < 2; ++k)
                    if (0.5 * rate > (k + 2.0) * f)
                        sum += h[k] * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (k + 2.0) * phase);

                s += 0.6f * hm * sum;
            }

            ASSERT_NEAR (out.getSample (0, L + i), s * a, 2.0e-6f) << c.label << " at sample " << i;

            // The phase advances after the sample is computed, so the frequency found at sample i
            // first affects sample i + 1. Moving this step up would shift the whole reference by
            // one sample of phase.
            phase += (double) f / rate;
            // Dropping whole cycles does not alter the harmonics, because they run at integer
            // multiples of the phase.
            phase -= std::floor (phase);
            time += 1.0 / rate;
        }
    }
}

TEST (TolvaneVoice, RegionGainsScaleTheirRegions)
{
    // 100 Hz until half the kick, then 50 Hz: Body ends at 0.5 (where the pitch passes 65 Hz).
    EnvelopeSet env = flatKick (100.0f);
    // The two points at 0.5 make the pitch drop at once from 100 to 50 Hz.
    env.pitch.points = { EnvelopePoint { 0.0f, 100.0f }, EnvelopePoint { 0.5f, 100.0f },
                         EnvelopePoint { 0.5f, 50.0f }, EnvelopePoint { 1.0f, 50.0f } };

    // Gains in dB and the peaks they should give, as 10^(dB / 20): -6 gives 0.5012, -12 gives
    // 0.2512 and 3 gives 1.4125. The last case also shows that levels above 1 are not clipped.
    struct Case
    {
        float bodyGain;
        float tailGain;
        float bodyLevel;
        float tailLevel;
    };

    for (const auto& c : { Case { -6.0f, 0.0f, 0.5012f, 1.0f }, Case { 0.0f, -12.0f, 1.0f, 0.2512f }, Case { 3.0f, 3.0f, 1.4125f, 1.4125f } })
    {
        auto params = plainParams();
        params.bodyGain = c.bodyGain;
        params.tailGain = c.tailGain;
        const auto out = play (params, env, 28800);
        const float* x = out.getReadPointer (0) + L;

        // Body from 0.12 to 0.38 of the kick, tail from 0.62 on (outside the crossfade windows).
        EXPECT_NEAR (peak (x, 3000, 10000), c.bodyLevel, 2.0e-3f) << c.bodyGain;
        EXPECT_NEAR (peak (x, 18000, 28000), c.tailLevel, 2.0e-3f) << c.tailGain;
    }
}

TEST (TolvaneVoice, KeyTrackingStartsAtTheKeyTrackingPoint)
{
    auto env = flatKick (100.0f);
    // Inserted second so the points stay in time order. Its value equals the flat curve's, so the
    // frequency can change just through key tracking.
    env.pitch.points.insert (env.pitch.points.begin() + 1, EnvelopePoint { 0.3f, 100.0f });
    env.pitch.points[1].kf = true;
    // The key tracking time is set by hand here and has to agree with the marked point's time.
    env.kfTime = 0.3f;

    auto params = plainParams();
    params.keytrack = true;
    const auto out = play (params, env, 28800, 48);
    const float* x = out.getReadPointer (0) + L;
    const int kfSample = 8640; // 0.3 of 600 ms

    EXPECT_NEAR (zeroCrossingFrequency (x, 0, kfSample, rate), 100.0, 0.2);
    // Key 48 doubles the 100 Hz after the point, while before it the key has no effect. The first
    // 10 ms after the switch are skipped.
    EXPECT_NEAR (zeroCrossingFrequency (x, kfSample + 480, 28000, rate), 200.0, 0.2);
}

TEST (TolvaneVoice, LockSpansOffsetTheFrequency)
{
    auto env = flatKick (100.0f);
    // The spans meet at 0.25, note sample 7200, and the second ends at 14400. The frequencies are
    // 100 + 50 = 150, then 100 - 20 = 80, then plain 100 Hz. The measured ranges stay about 100
    // samples clear of these edges.
    env.lockSpans = { LockSpan { 0.0f, 0.25f, 50.0f }, LockSpan { 0.25f, 0.5f, -20.0f } };
    const auto out = play (plainParams(), env, 28800);
    const float* x = out.getReadPointer (0) + L;

    EXPECT_NEAR (zeroCrossingFrequency (x, 0, 7100, rate), 150.0, 0.3);
    EXPECT_NEAR (zeroCrossingFrequency (x, 7300, 14300, rate), 80.0, 0.3);
    EXPECT_NEAR (zeroCrossingFrequency (x, 14500, 28000, rate), 100.0, 0.2);
}

TEST (TolvaneVoice, WaveTableRowsReplaceTheSine)
{
    const auto params = plainParams();
    const auto env = flatKick (100.0f);
    const int n = 28800 + L; // the whole kick
    const auto sine = play (params, env, n);

    // A table of sine rows plays the sine; the end fade takes the last 5 ms.
    const auto shape = sineShape (60);
    const auto table = play (params, env, n, 36, nullptr, shape);

    for (int i = L; i < n - 240; ++i)
        ASSERT_NEAR (table.getSample (0, i), sine.getSample (0, i), 2.0e-3f) << i;

    // 240 samples are half a cycle at 100 Hz, so this range contains a full peak and a missing
    // fade cannot hide in it.
    EXPECT_NEAR (peak (sine.getReadPointer (0), n - 240, n), 1.0f, 0.05f);
    // Without the fade the sine would still reach about 0.31 in its last 24 samples, so 0.05 is a
    // real test of it.
    EXPECT_LT (peak (table.getReadPointer (0), n - 24, n), 0.05f);
    EXPECT_NEAR (peak (table.getReadPointer (0), n - 480, n - 240), 1.0f, 0.05f);

    // A legacy table has no end fade.
    auto legacy = std::make_shared<OscShape> (*shape);
    legacy->legacy = true;
    const auto legacyOut = play (params, env, n, 36, nullptr, legacy);
    EXPECT_NEAR (peak (legacyOut.getReadPointer (0), n - 240, n), 1.0f, 0.05f);

    struct Case
    {
        const char* label;
        size_t tableSize;
        bool silent;
    };

    // A zero table of the right size silences the oscillator; one of any other size is ignored.
    for (const auto& c : { Case { "right size", 4 * 1281, true }, Case { "one float short", 4 * 1281 - 1, false } })
    {
        auto zero = std::make_shared<OscShape>();
        // Four cycle times call for four rows of 1281 floats. The size must match exactly. When it
        // does not, the plain sine is heard.
        zero->cycleTimes = { 0.0f, 0.01f, 0.02f, 0.03f };
        zero->table.assign (c.tableSize, 0.0f);
        const auto out = play (params, env, 9600, 36, nullptr, zero);
        EXPECT_EQ (peak (out.getReadPointer (0), L, 9600) == 0.0f, c.silent) << c.label;
    }
}

TEST (TolvaneVoice, WaveTableSideRowsGiveStereo)
{
    const auto shape = withSide (sineShape (60), 0.5f);

    Tolvane engine;
    engine.prepare (rate, 256);
    engine.setShape (shape);
    juce::AudioBuffer<float> out;
    engine.renderOneShot (out, 36, plainParams(), flatKick (100.0f));
    ASSERT_EQ (out.getNumChannels(), 2);

    for (int i = 0; i < 9600; i += 5)
    {
        const float s = std::sin (twoPi * 100.0f * (float) i / 48000.0f);
        // The left channel is main minus side and the right is main plus side: 1 - 0.5 = 0.5 and 1
        // + 0.5 = 1.5.
        ASSERT_NEAR (out.getSample (0, i), 0.5f * s, 2.0e-3f) << i;
        ASSERT_NEAR (out.getSample (1, i), 1.5f * s, 2.0e-3f) << i;
    }
}

TEST (TolvaneVoice, WaveTableTailAfterTheLastCycle)
{
    struct Case
    {
        const char* label;
        bool tailValid;
        bool legacy;
        float tailRowAmplitude; // 0: no tail row
        float expectedLatePeak;
    };

    // Ten rows of 480 samples end at note sample 4800. A valid tail then plays a sine at tailAmp,
    // or the tail row if there is one, at the row's own level: 0.25, not scaled by the 0.5. The
    // legacy flag overrides a valid tail.
    const Case cases[] = {
        { "tail sine", true, false, 0.0f, 0.5f },
        { "tail row", true, false, 0.25f, 0.25f },
        { "no tail: the last row runs on", false, false, 0.0f, 1.0f },
        { "legacy: the last row runs on", true, true, 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        auto shape = sineShape (10);
        shape->tailValid = c.tailValid;
        shape->legacy = c.legacy;
        shape->tailAmp = 0.5f;
        if (c.tailRowAmplitude > 0.0f)
        {
            shape->tailRow.resize (OscShape::rowSize);
            for (int k = 0; k < OscShape::rowSize; ++k)
                shape->tailRow[(size_t) k] = c.tailRowAmplitude * std::sin (twoPi * (float) k / 1024.0f);
        }

        Tolvane engine;
        engine.prepare (rate, 256);
        engine.setShape (shape);
        std::vector<float> phases, levels;
        std::vector<int> rows;
        // The traces must be attached before rendering, and the vectors are filled while it runs.
        engine.tracePhase = &phases;
        engine.traceCycle = &rows;
        engine.traceAmp = &levels;

        const auto out = render (engine, plainParams(), flatKick (100.0f), { noteOn (0, 36) }, 14400, 256);
        EXPECT_NEAR (peak (out.getReadPointer (0), L + 9600, 14400), c.expectedLatePeak, 5.0e-3f) << c.label;

        // The traces follow the voice sample by sample: rows rise to the last one, then the tail.
        ASSERT_EQ (phases.size(), (size_t) 14400) << c.label;
        ASSERT_EQ (rows.size(), phases.size());
        EXPECT_EQ (rows[100], 0);
        // Traces are indexed by note sample without the look-ahead: 480 * 9 + 100 lies inside the
        // tenth cycle, row 9. A row of -1 marks the tail.
        EXPECT_EQ (rows[480 * 9 + 100], 9);
        EXPECT_EQ (rows.back(), c.tailValid && ! c.legacy ? -1 : 9) << c.label;
        // 240 samples into a 480-sample cycle is half a cycle.
        EXPECT_NEAR (phases[240], 0.5f, 1.0e-3f);
    }
}

TEST (TolvaneVoice, NewerTablesCrossfadeRowsLegacyTablesSwitchHard)
{
    // Rows alternate between a cosine and its negative, so a hard switch jumps by about 2.
    auto shape = std::make_shared<OscShape>();
    for (int r = 0; r < 50; ++r)
        shape->cycleTimes.push_back (0.01f * (float) r);
    shape->table.resize (shape->cycleTimes.size() * OscShape::rowSize);
    for (size_t k = 0; k < shape->table.size(); ++k)
    {
        const auto row = k / OscShape::rowSize;
        const float sign = row % 2 == 0 ? 1.0f : -1.0f;
        shape->table[k] = sign * std::cos (twoPi * (float) (k % OscShape::rowSize) / 1024.0f);
    }

    struct Case
    {
        bool legacy;
        float minJump;
        float maxJump;
    };

    // The cosine itself moves at most 2 * pi / 480, about 0.013, per sample. A crossfade spreads
    // the change of 2 over 0.225 * 480 = 108 samples, about 0.019 per sample on average, so the
    // steps stay under 0.05. A hard switch takes it in one step.
    for (const auto& c : { Case { false, 0.0f, 0.05f }, Case { true, 1.5f, 2.1f } })
    {
        // Copied for each case, so the legacy flag does not carry over into the shared table.
        auto s = std::make_shared<OscShape> (*shape);
        s->legacy = c.legacy;
        const auto out = play (plainParams(), flatKick (100.0f), 14400, 36, nullptr, s);
        const float* x = out.getReadPointer (0) + L;

        float jump = 0.0f;
        for (int i = 481; i < 14000; ++i)
            jump = std::max (jump, std::abs (x[i] - x[i - 1]));

        EXPECT_GE (jump, c.minJump) << c.legacy;
        EXPECT_LE (jump, c.maxJump) << c.legacy;

        // After the first 0.225 of a cycle the new row plays alone (cycle 5 is a negative cosine).
        const int i = 480 * 5 + 200;
        EXPECT_NEAR (x[i], -std::cos (twoPi * 200.0f / 480.0f), 2.0e-3f) << c.legacy;
    }
}

TEST (TolvaneVoice, AShorterTablePublishedWhileANoteRingsPlaysFromThen)
{
    // Rows and side rows of a 40-cycle table until about 0.27 s into the note (0.33 of a cycle
    // past cycle 27, after its crossfade), then a 2-cycle table of half the level: the voice's
    // rows, its crossfade row and the side rows must come from the new table, which from the
    // swap on plays exactly as it would have from the note start.
    const auto longShape = withSide (sineShape (40), 0.25f);
    const auto shortShape = withSide (sineShape (2, 0.5f), 0.25f);
    const auto params = plainParams();
    const auto env = flatKick (100.0f);
    constexpr int block = 64;
    // A whole number of blocks, 13120 samples, so the swap falls between two blocks and both
    // engines keep the same block grid.
    constexpr int swapAt = 205 * block;
    constexpr int total = swapAt + 4800;

    Tolvane engine;
    engine.prepare (rate, block);
    engine.setShape (longShape);
    const auto before = render (engine, params, env, { noteOn (0, 36) }, swapAt, block);
    engine.setShape (shortShape);
    // No events are passed: the note from the first render keeps ringing, and the new table has to
    // take over inside that voice.
    const auto after = render (engine, params, env, {}, total - swapAt, block);

    Tolvane reference;
    reference.prepare (rate, block);
    reference.setShape (shortShape);
    const auto expected = render (reference, params, env, { noteOn (0, 36) }, total, block);

    // The left channel of the long table peaks at 1 - 0.25 = 0.75, that of the short one at 0.5 -
    // 0.125 = 0.375, so a level above 0.5 can come just from the long table.
    EXPECT_GT (peak (before.getReadPointer (0), L, swapAt), 0.5f) << "the long table played";

    // The look-ahead still holds L samples of the long table after the swap.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = L; i < total - swapAt; ++i)
            ASSERT_NEAR (after.getSample (ch, i), expected.getSample (ch, swapAt + i), 1.0e-5f) << "channel " << ch << " at " << swapAt + i;
}
