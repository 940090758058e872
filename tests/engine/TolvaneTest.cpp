/*
 * Renders kicks through the whole engine and compares samples, often against another render of the
 * same kick instead of stored data. prepare must come first; after that process, or the helper
 * render, takes notes with parameters and envelopes, and an event is heard L samples after its
 * position. Expected positions therefore carry + L, except with renderOneShot, which removes the
 * delay. Besides pitch, level and stereo, the tests guard what happens where two kicks meet: which
 * samples fade, which clock their curves follow and which keys are still held.
 */
#include "engine/Tolvane.h"
#include "support/AllocationCounter.h"
#include "support/EngineRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace EngineRig;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int L = 72; // look-ahead at 48 kHz

    // 576 samples at this rate.
    const int releaseSamples = (int) std::ceil (0.012 * rate); // the 12 ms release

    // k counts backwards from the last sample before the new onset: k = 0 gives 0 and k = L - 1 =
    // 71 gives 1. Heard in time order the gain therefore falls over L samples and reaches zero
    // just before the new kick.
    float raisedCosineFadeOut (int k) { return 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) k / (float) (L - 1)); }

    /** The release's raised-cosine gain j samples after it starts; 0 once it is over. */
    float releaseFade (int j)
    {
        // 1 at j = 0, one half at j = 288, and from j = 576 on a plain 0, because the cosine
        // itself would rise again.
        return j < releaseSamples ? 0.5f + 0.5f * std::cos (juce::MathConstants<float>::pi * (float) j / (float) releaseSamples) : 0.0f;
    }

    /** Renders the events in a fresh engine prepared for blockSize. */
    juce::AudioBuffer<float> renderFresh (const KickParams& params, const EnvelopeSet& env, const std::vector<Event>& events,
                                          int numSamples, int blockSize)
    {
        // A new engine for each call, so no look-ahead content, held key or running voice from an
        // earlier render can reach this one.
        Tolvane engine;
        engine.prepare (rate, blockSize);
        return render (engine, params, env, events, numSamples, blockSize);
    }
}

TEST (Tolvane, LookaheadAndOneShotLength)
{
    struct Case
    {
        double rate;
        float lengthMs;
        int lookahead;
        int oneShotSamples;
    };

    // The look-ahead is 1.5 ms in whole samples (22050 Hz: 33.075 gives 33), except that the 8000
    // Hz row gets 16 where 1.5 ms would be 12. The one-shot lasts 50 ms longer than the kick: 0.15
    // s * 22050 = 3307.5 gives 3307.
    const Case cases[] = {
        { 8000.0, 600.0f, 16, 5200 },
        { 22050.0, 100.0f, 33, 3307 },
        { 44100.0, 600.0f, 66, 28665 },
        { 48000.0, 600.0f, 72, 31200 },
        { 96000.0, 250.0f, 144, 28800 },
    };

    for (const auto& c : cases)
    {
        Tolvane engine;
        engine.prepare (c.rate, 512);
        EXPECT_EQ (engine.lookahead, c.lookahead) << c.rate;

        KickParams params;
        params.length = c.lengthMs;
        juce::AudioBuffer<float> out;
        engine.renderOneShot (out, 36, params, EnvelopeSet());
        EXPECT_EQ (out.getNumSamples(), c.oneShotSamples) << c.rate;
        // The default parameters give no side signal, so a single channel comes back.
        EXPECT_EQ (out.getNumChannels(), 1);
        EXPECT_GT (peak (out.getReadPointer (0), 0, out.getNumSamples()), 0.1f);
    }
}

TEST (Tolvane, OneShotMatchesBlockRenderWithoutTheDelay)
{
    Tolvane engine;
    engine.prepare (rate, 100);
    const KickParams params;
    const EnvelopeSet env;

    juce::AudioBuffer<float> oneShot;
    engine.renderOneShot (oneShot, 40, params, env);

    const int n = oneShot.getNumSamples();
    // The same engine goes on to play live, so this also relies on the one-shot having left no
    // state behind. The extra L samples let the delayed signal reach the one-shot's last sample.
    const auto live = render (engine, params, env, { noteOn (0, 40) }, n + L, 64, 1);

    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (oneShot.getSample (0, i), live.getSample (0, i + L), 1.0e-6f) << i;

    // The one-shot left the engine reset: nothing sounds without a new note.
    EXPECT_EQ (peak (render (engine, params, env, {}, 4096, 64).getReadPointer (0), 0, 4096), 0.0f);
}

TEST (Tolvane, NoteOffWithAndWithoutKeytrack)
{
    const auto env = flatKick (100.0f);
    const int offAt = 4800;

    const auto full = renderFresh (plainParams(), env, { noteOn (0, 36) }, 24000, 64);
    const float* s = full.getReadPointer (0);
    // A full-scale sine has an RMS of sqrt (0.5). This makes sure that the reference sounds over
    // the whole span before the comparisons below rely on it.
    EXPECT_NEAR (rms (s, L, 24000), std::sqrt (0.5), 0.01);

    // A note-off counts only when the key sets the pitch. Without key tracking the kick plays to
    // its end: the output has to be bit for bit the same as without the note-off, and the note
    // still counts as playing.
    for (bool keytrack : { false, true })
    {
        Tolvane engine;
        engine.prepare (rate, 64);
        auto params = plainParams();
        params.keytrack = keytrack;

        const auto out = render (engine, params, env, { noteOn (0, 36), noteOff (offAt, 36) }, 24000, 64);
        const float* x = out.getReadPointer (0);

        if (keytrack)
        {
            // The 12 ms raised-cosine release, then exact silence.
            for (int j = 0; j < releaseSamples; ++j)
            {
                // The release begins at the note-off, heard L samples later, and multiplies what
                // the held kick would have played at that same moment.
                const float fade = releaseFade (j);
                ASSERT_NEAR (x[offAt + L + j], s[offAt + L + j] * fade, 1.0e-5f) << j;
            }

            EXPECT_EQ (peak (x, offAt + L + releaseSamples, 24000), 0.0f);
            EXPECT_EQ (engine.playingNote.load(), -1);
        }
        else
        {
            for (int i = 0; i < 24000; ++i)
                ASSERT_EQ (x[i], s[i]) << i;

            EXPECT_EQ (engine.playingNote.load(), 36);
        }
    }
}

TEST (Tolvane, VelocityScaling)
{
    struct Case
    {
        int velocity;
        float amount;
        float expectedGain;
    };

    // The gain is 1 - (1 - velocity / 127) * amount: velocity 64 at amount 0.5 gives 1 - 0.496 *
    // 0.5 = 0.752. Amount 0 ignores the velocity and amount 1 follows it in full.
    const Case cases[] = {
        { 127, 0.5f, 1.0f },
        { 64, 0.5f, 1.0f - (1.0f - 64.0f / 127.0f) * 0.5f },
        { 64, 0.0f, 1.0f },
        { 1, 1.0f, 1.0f / 127.0f },
        { 100, 1.0f, 100.0f / 127.0f },
    };

    const auto env = flatKick (100.0f);

    for (const auto& c : cases)
    {
        Tolvane engine;
        engine.prepare (rate, 64);
        auto params = plainParams();
        params.velocity = c.amount;
        const auto out = render (engine, params, env, { noteOn (0, 36, c.velocity) }, 9600, 64);
        // The tolerance scales with the expected gain, so the quiet 1/127 row is checked about as
        // strictly as the loud ones; the small constant is a floor.
        EXPECT_NEAR (peak (out.getReadPointer (0), 0, 9600), c.expectedGain, 1.0e-3f * c.expectedGain + 1.0e-5f)
            << "velocity " << c.velocity << ", amount " << c.amount;
    }
}

// A hard retrigger has no overlap. When the note at p arrives, the L samples before it have not
// yet left the engine, so they can still be faded. The old kick is at zero on the last sample
// before the onset, and the new one starts without any fade-in.
TEST (Tolvane, HardRetriggerFadesTheOldSoundToZeroAtTheNewOnset)
{
    const auto env = flatKick (100.0f);
    auto params = plainParams();
    params.softRetrigger = false;
    const int n = 24000;

    const auto single = renderFresh (params, env, { noteOn (0, 36) }, n, 64);
    const float* s = single.getReadPointer (0);

    // A retrigger on a block start (the fade lies in the look-ahead ring) and inside a block.
    for (int p : { 9600, 9630 })
    {
        // 9600 is 150 blocks of 64, so all 72 faded samples come from before the block. 9630 lies
        // 30 samples into a block, which splits the fade into 30 samples there and 42 before it.
        const auto out = renderFresh (params, env, { noteOn (0, 36), noteOn (p, 36) }, n, 64);
        const float* x = out.getReadPointer (0);

        for (int i = 0; i < p - L; ++i)
            ASSERT_EQ (x[i + L], s[i + L]) << "untouched before the fade, p " << p;

        for (int k = 0; k < L; ++k)
            ASSERT_NEAR (x[p - 1 - k + L], s[p - 1 - k + L] * raisedCosineFadeOut (k), 1.0e-6f) << "k " << k << ", p " << p;

        EXPECT_EQ (x[p - 1 + L], 0.0f);

        // The new kick has to repeat the single kick from its first sample, so nothing of the old
        // kick's phase or envelope position may carry over.
        for (int j = 0; j < n - p - L; ++j)
            ASSERT_NEAR (x[p + L + j], s[L + j], 1.0e-5f) << "new kick, p " << p;

        // Left and right carry the same (mid) signal: no side here.
        EXPECT_EQ (out.getSample (1, p + L + 10), x[p + L + 10]);
    }
}

// Unlike in the hard case, the old kick is left alone up to the onset and then runs on under the
// new one for 576 samples.
TEST (Tolvane, SoftRetriggerFadesTheOldSoundOverTwelveMilliseconds)
{
    const auto env = flatKick (100.0f);
    const auto params = plainParams();
    const int n = 24000;
    const int p = 9630;

    const auto single = renderFresh (params, env, { noteOn (0, 36) }, n, 64);
    const float* s = single.getReadPointer (0);

    const auto out = renderFresh (params, env, { noteOn (0, 36), noteOn (p, 36) }, n, 64);
    const float* x = out.getReadPointer (0);

    for (int i = 0; i < p; ++i)
        ASSERT_NEAR (x[i + L], s[i + L], 1.0e-6f);

    for (int j = 0; j < 2000; ++j)
    {
        const float fade = releaseFade (j);
        // Both parts come from one reference: s[L + j] is the new kick at age j and s[p + L + j]
        // the old one at age p + j. At j = 288 the old one counts half.
        const float expected = s[L + j] + (j < releaseSamples ? s[p + L + j] * fade : 0.0f);
        ASSERT_NEAR (x[p + L + j], expected, 2.0e-3f) << j;
    }
}

// One fading tail exists at a time. When the third note arrives, the first kick's fade is just 100
// samples old and its gain still near 0.93, so a tail kept by mistake would show clearly in the
// sums below.
TEST (Tolvane, AThirdNoteReplacesTheFadingTail)
{
    const auto env = flatKick (100.0f);
    const auto params = plainParams();
    const int n = 12000;
    const int p2 = 4800, p3 = 4900; // within one 480-sample block and within 12 ms

    const auto single = renderFresh (params, env, { noteOn (0, 36) }, n, 480);
    const float* s = single.getReadPointer (0);

    const auto out = renderFresh (params, env, { noteOn (0, 36), noteOn (p2, 36), noteOn (p3, 36) }, n, 480);
    const float* x = out.getReadPointer (0);

    // From the third note on: the third kick plus the second one fading; the first is gone.
    for (int j = 0; j < 600; ++j)
    {
        const float fade = releaseFade (j);
        // The second kick is p3 - p2 = 100 samples old at the third onset, hence its offset into
        // the reference.
        ASSERT_NEAR (x[p3 + L + j], s[L + j] + s[p3 - p2 + L + j] * fade, 2.0e-3f) << j;
    }
}

TEST (Tolvane, LegatoGlidesInsteadOfRetriggering)
{
    const auto env = flatKick (100.0f);
    auto params = plainParams();
    params.keytrack = true;
    params.legato = true;
    params.glide = 200.0f;
    // 72000 samples, longer than the render, so the end of the kick does not disturb the last
    // frequency window.
    params.length = 1500.0f;

    Tolvane engine;
    engine.prepare (rate, 64);
    // A glide takes 200 ms = 9600 samples, so the windows for a settled pitch begin that long
    // after the key change. The halfway window, 4200 to 5400, is centred on 4800 and needs a wide
    // tolerance because the pitch moves during it.
    const int second = 9600, release = 38400, n = 60000;
    const auto out = render (engine, params, env, { noteOn (0, 36), noteOn (second, 48), noteOff (release, 48) }, n, 64);
    const float* x = out.getReadPointer (0);

    // Key 36 plays the envelope's own 100 Hz; key 48 lies an octave higher and doubles it.
    EXPECT_NEAR (zeroCrossingFrequency (x, L + 100, second + L, rate), 100.0, 0.2);
    // Halfway through the glide the key offset is 6 semitones.
    EXPECT_NEAR (zeroCrossingFrequency (x, second + L + 4200, second + L + 5400, rate), 100.0 * std::sqrt (2.0), 4.0);
    EXPECT_NEAR (zeroCrossingFrequency (x, second + L + 9600, release + L, rate), 200.0, 0.3);
    // Releasing the upper key glides back to the held one.
    EXPECT_NEAR (zeroCrossingFrequency (x, release + L + 9600, n, rate), 100.0, 0.3);
    EXPECT_EQ (engine.playingNote.load(), 36);

    // No retrigger: the level runs on without a new onset.
    EXPECT_NEAR (peak (x, second + L - 480, second + L + 480), 1.0f, 1.0e-3f);
}

TEST (Tolvane, PortamentoGlidesFromThePreviousKey)
{
    const auto env = flatKick (100.0f);
    auto params = plainParams();
    params.keytrack = true;
    params.porta = true;
    params.glide = 200.0f;

    Tolvane engine;
    engine.prepare (rate, 64);
    const int second = 9600;
    // Key 48 is up again before key 36 arrives, so portamento, unlike legato, starts from the last
    // key played although none is held. The release is over by then as well: 4800 + 576 lies
    // before 9600.
    const auto out = render (engine, params, env, { noteOn (0, 48), noteOff (4800, 48), noteOn (second, 36) }, 28800, 64);
    const float* x = out.getReadPointer (0);

    // In its first 600 samples the glide is still close to the old key's 200 Hz; after 9600
    // samples it has arrived.
    EXPECT_NEAR (zeroCrossingFrequency (x, second + L, second + L + 600, rate), 200.0, 3.0);
    EXPECT_NEAR (zeroCrossingFrequency (x, second + L + 9600, 28800, rate), 100.0, 0.3);

    // Without portamento the second kick starts at its own pitch.
    params.porta = false;
    const auto direct = renderFresh (params, env, { noteOn (0, 48), noteOff (4800, 48), noteOn (second, 36) }, 28800, 64);
    EXPECT_NEAR (zeroCrossingFrequency (direct.getReadPointer (0), second + L, second + L + 1200, rate), 100.0, 0.5);
}

TEST (Tolvane, PitchBendIsSmoothedPerBlock)
{
    const auto env = flatKick (100.0f);
    auto params = plainParams();
    params.keytrack = true;
    params.bendUp = 2.0f;

    Tolvane engine;
    engine.prepare (rate, 480);
    // The 14-bit wheel runs up to 16383 with its centre at 8192, so its top position is 8191 /
    // 8192, just short of 1.
    const float target = 8191.0f / 8192.0f;
    // 480 of 960 samples: each block closes half of the remaining distance, which gives about 0.5,
    // 0.75 and 0.875 in turn.
    const float share = 480.0f / (0.02f * 48000.0f);

    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;
    const juce::uint8 wheelTop[] = { 0xe0, 0x7f, 0x7f };
    const juce::uint8 note[] = { 0x90, 36, 127 };
    midi.addEvent (note, 3, 0);
    midi.addEvent (wheelTop, 3, 0);

    float expected = 0.0f;

    for (int b = 0; b < 6; ++b)
    {
        engine.process (block, midi, params, env);
        // The events belong to the first block only; left in the buffer, they would trigger the
        // note again in each block.
        midi.clear();
        // The wheel moves the target; smoothing starts with the next block.
        if (b > 0)
            expected += (target - expected) * share;
        EXPECT_NEAR (engine.bendValue.load(), expected, 1.0e-6f) << "block " << b;
    }

    const auto settled = render (engine, params, env, {}, 9600, 480);
    // The bend range is 2 semitones, so the settled pitch is close to 100 * 2^(2 / 12), about
    // 112.2 Hz.
    EXPECT_NEAR (zeroCrossingFrequency (settled.getReadPointer (0), 0, 9600, rate), 100.0 * std::pow (2.0, 2.0 * target / 12.0), 0.3);

    // Without key tracking the bend does nothing.
    Tolvane plain;
    plain.prepare (rate, 480);
    params.keytrack = false;
    const auto out = render (plain, params, env, { noteOn (0, 36), pitchWheel (0, 16383) }, 19200, 480);
    EXPECT_NEAR (zeroCrossingFrequency (out.getReadPointer (0), 9600, 19200, rate), 100.0, 0.2);
}

// With legato, releasing key 48 glides back to a key that is still held. Key 36 is never released
// here, so playingNote tells whether the controller made the engine forget it: after 120 and 123
// it is forgotten and the release ends the voice, after 64 it is not.
TEST (Tolvane, AllNotesOffAndAllSoundOffClearHeldKeysOnly)
{
    const auto env = flatKick (100.0f);
    auto params = plainParams();
    params.keytrack = true;
    params.legato = true;

    struct Case
    {
        int controller;
        int noteAfterRelease; // -1: the release ended the voice; 36: it glided back to the held key
    };

    const Case cases[] = { { 120, -1 }, { 123, -1 }, { 64, 36 } };

    for (const auto& c : cases)
    {
        Tolvane engine;
        engine.prepare (rate, 64);
        const auto out = render (engine, params, env,
                                 { noteOn (0, 36), noteOn (960, 48), controller (1920, c.controller), noteOff (4800, 48) },
                                 9600, 64);
        const float* x = out.getReadPointer (0);

        // The controller does not stop the sound.
        EXPECT_NEAR (rms (x, 1920 + L, 4800 + L), std::sqrt (0.5), 0.01) << c.controller;
        EXPECT_EQ (engine.playingNote.load(), c.noteAfterRelease) << c.controller;
    }
}

TEST (Tolvane, StereoClickGivesMidAndSide)
{
    auto clickSample = std::make_shared<ClickSample>();
    // The same rate as the engine, so the click can be compared sample by sample without
    // resampling.
    clickSample->sampleRate = rate;
    // 480 samples are 10 ms. The two channels get different waves below, so that there is a side
    // signal to test.
    clickSample->buffer.setSize (2, 480);
    for (int i = 0; i < 480; ++i)
    {
        clickSample->buffer.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));
        clickSample->buffer.setSample (1, i, 0.3f * std::cos (0.11f * (float) i));
    }

    EnvelopeSet env;
    // A level curve flat at 1, together with the oscillator switched off, leaves the unscaled
    // click as the only sound.
    env.clickAmp.points = { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };
    KickParams params = plainParams();
    params.clickOn = true;
    params.oscOn = false;

    Tolvane engine;
    engine.prepare (rate, 64);
    engine.click = clickSample;

    juce::AudioBuffer<float> out;
    engine.renderOneShot (out, 36, params, env);
    // The click has a side signal, so two channels come back. Mid plus side and mid minus side
    // have to restore the left and right source samples.
    ASSERT_EQ (out.getNumChannels(), 2);

    for (int i = 0; i < 480; ++i)
    {
        ASSERT_NEAR (out.getSample (0, i), clickSample->buffer.getSample (0, i), 1.0e-6f) << i;
        ASSERT_NEAR (out.getSample (1, i), clickSample->buffer.getSample (1, i), 1.0e-6f) << i;
    }

    EXPECT_EQ (peak (out.getReadPointer (0), 480, out.getNumSamples()), 0.0f);

    // A one-channel buffer receives the mid signal only.
    const auto mono = render (engine, params, env, { noteOn (0, 36) }, 1024, 64, 1);
    for (int i = 0; i < 480; ++i)
        ASSERT_NEAR (mono.getSample (0, i + L),
                     0.5f * (clickSample->buffer.getSample (0, i) + clickSample->buffer.getSample (1, i)), 1.0e-6f);
}

TEST (Tolvane, NonFiniteOutputResetsTheEngineAndSilencesTheBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // A wave table with one finite row; its side table is optionally poisoned.
    const auto makeShape = [] (float sideValue)
    {
        auto s = std::make_shared<OscShape>();
        s->cycleTimes = { 0.0f };
        s->table.resize (OscShape::rowSize);
        for (int k = 0; k < OscShape::rowSize; ++k)
            s->table[(size_t) k] = std::sin (juce::MathConstants<float>::twoPi * (float) k / 1024.0f);
        // One constant fills the whole side table, so a bad value is met wherever the side is
        // read.
        s->side.assign (s->table.size(), sideValue);
        return s;
    };

    struct Case
    {
        const char* label;
        float pitchAt05;
        bool stereoShape;
        float sideValue;
    };

    // The first row gets its bad value from the pitch envelope. The other two get it from the side
    // table while the mid stays finite, so a check of the mid signal alone would miss them.
    const Case cases[] = {
        { "not a number in the mid signal", nan, false, 0.0f },
        { "not a number in the side signal only", 100.0f, true, nan },
        { "infinite side signal", 100.0f, true, std::numeric_limits<float>::infinity() },
    };

    for (const auto& c : cases)
    {
        auto env = flatKick (100.0f);
        // 0.05 of the 600 ms kick is 30 ms or 1440 samples, so the bad pitch is reached well
        // before sample 4800, where the check for silence begins.
        env.pitch.points = { EnvelopePoint { 0.0f, 100.0f }, EnvelopePoint { 0.05f, c.pitchAt05 }, EnvelopePoint { 1.0f, 100.0f } };

        Tolvane engine;
        engine.prepare (rate, 64);
        if (c.stereoShape)
            engine.setShape (makeShape (c.sideValue));
        auto params = plainParams();
        params.synthMode = true;

        const auto out = render (engine, params, env, { noteOn (0, 36) }, 9600, 64);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 9600; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i))) << c.label << " at " << i;

        // The engine was reset: silence from the poisoned block on.
        EXPECT_EQ (peak (out.getReadPointer (0), 4800, 9600), 0.0f) << c.label;
        EXPECT_EQ (peak (out.getReadPointer (1), 4800, 9600), 0.0f) << c.label;

        // A new note plays again.
        engine.setShape (nullptr);
        // The same engine without another prepare: the reset has to leave it ready to play as soon
        // as the bad table and envelope are gone.
        const auto again = render (engine, params, flatKick (100.0f), { noteOn (0, 36) }, 4800, 64);
        EXPECT_GT (peak (again.getReadPointer (0), 0, 4800), 0.5f) << c.label;
    }
}

TEST (Tolvane, OutputGainCurveFollowsTheNoteClock)
{
    auto env = flatKick (100.0f);
    // Two points at 0.5 make a jump instead of a ramp, so both levels can be measured right up to
    // it.
    env.curves[Curve::outGain].points = { EnvelopePoint { 0.0f, 0.8f }, EnvelopePoint { 0.5f, 0.8f },
                                          EnvelopePoint { 0.5f, 0.7f }, EnvelopePoint { 1.0f, 0.7f } };
    env.curveOn[Curve::outGain] = true;
    const auto params = plainParams();

    Tolvane engine;
    engine.prepare (rate, 512);
    const int start = 1000; // inside a block
    const auto out = render (engine, params, env, { noteOn (start, 36) }, 30000, 512);
    const float* x = out.getReadPointer (0);
    // Counted from the note at 1000 and not from a block start: 1000 + 72 + 14400 = 15472.
    const int step = start + L + 14400; // half of 600 ms

    EXPECT_NEAR (peak (x, step - 2000, step - 2), 1.0f, 1.0e-3f);       // 0.8 -> 0 dB
    EXPECT_NEAR (peak (x, step + 2, step + 2000), 0.5012f, 1.0e-3f);    // 0.7 -> -6 dB

    KickParams quiet = params;
    // -100 dB has to mean exact silence, not a factor of 0.00001.
    quiet.outGain = -100.0f;
    Tolvane muted;
    muted.prepare (rate, 512);
    EXPECT_EQ (peak (render (muted, quiet, flatKick (100.0f), { noteOn (0, 36) }, 4800, 512).getReadPointer (0), 0, 4800), 0.0f);
}

TEST (Tolvane, OutputGainCurveKeepsTheFadingTailOnItsOwnClock)
{
    // The output gain rises from -48 dB to 0 dB over the kick's first fifth. A soft retrigger
    // late in the kick must leave the fading old kick at 0 dB (its own time), while the new one
    // starts at -48 dB.
    auto env = flatKick (100.0f);
    env.curves[Curve::outGain].points = { EnvelopePoint { 0.0f, 0.0f }, EnvelopePoint { 0.2f, 0.8f },
                                          EnvelopePoint { 1.0f, 0.8f } };
    env.curveOn[Curve::outGain] = true;
    const auto params = plainParams();
    const int n = 24000;
    // 19230 / 28800 is about 0.67 of the kick, long after the curve's rise ends at 0.2.
    const int p = 19230;

    const auto single = renderFresh (params, env, { noteOn (0, 36) }, n, 64);
    const float* s = single.getReadPointer (0);

    const auto out = renderFresh (params, env, { noteOn (0, 36), noteOn (p, 36) }, n, 64);
    const float* x = out.getReadPointer (0);

    // Makes sure that the old kick is loud while it fades; if it were quiet, the sum below would
    // hold even with the wrong clock.
    EXPECT_GT (peak (s, p + L, p + L + releaseSamples), 0.5f);

    for (int j = 0; j < releaseSamples + 200; ++j)
    {
        const float fade = releaseFade (j);
        // The reference already contains the output gain at each kick's own age, so the tail is
        // taken at age p + j. Read on the new kick's clock, it would fall by 48 dB at the onset.
        ASSERT_NEAR (x[p + L + j], s[L + j] + s[p + L + j] * fade, 2.0e-3f) << j;
    }
}

TEST (Tolvane, CurvesKeepAHardRetriggeredKickOnItsOwnClock)
{
    // A hard retrigger inside a block: the old kick's samples of that block keep reading the
    // curves at the old kick's time, in the output gain and in the effect chain alike, and the
    // new kick starts on its own clock. Where the curve only scales the signal, the faded last L
    // samples of the old kick are the faded reference too.
    struct Case
    {
        const char* label;
        // Set where the curve is a plain factor on the signal. Only then can the last L old
        // samples be predicted as reference times fade, so the other case skips that comparison.
        bool fadeIsAProduct;
        std::function<void (EnvelopeSet&, KickParams&)> set;
    };

    const Case cases[] = {
        { "output gain curve, -48 dB at the start", true, [] (EnvelopeSet& env, KickParams&)
          {
              env.curves[Curve::outGain].points = { EnvelopePoint { 0.0f, 0.0f }, EnvelopePoint { 0.2f, 0.8f },
                                                    EnvelopePoint { 1.0f, 0.8f } };
              env.curveOn[Curve::outGain] = true;
          } },
        { "distortion mix of a silent shaper, dry at the start", false, [] (EnvelopeSet& env, KickParams& params)
          {
              // At -100 dB the distorted path is silent, so the mix works as a mute: audible up to
              // 0.1 of the kick, silent from 0.2. At the retrigger the old kick is already muted,
              // while the new one has to start audible.
              env.dist.points = { EnvelopePoint { 0.0f, 0.0f }, EnvelopePoint { 0.1f, 0.0f },
                                  EnvelopePoint { 0.2f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } };
              params.fxType = 2;
              params.distGain = -100.0f;
          } },
    };

    const int n = 24000;
    const int blockSize = 512;

    for (const auto& c : cases)
    {
        auto env = flatKick (100.0f);
        auto params = plainParams();
        params.softRetrigger = false;
        c.set (env, params);

        Tolvane reference;
        reference.prepare (rate, blockSize);
        const auto single = render (reference, params, env, { noteOn (0, 36) }, n, blockSize);
        const float* s = single.getReadPointer (0);

        // 286 samples into a block, so the block starts with old sound that is not faded; and 40
        // samples in, so the fade reaches back into the look-ahead ring.
        for (int p : { 19230, 18984 })
        {
            Tolvane engine;
            engine.prepare (rate, blockSize);
            const auto out = render (engine, params, env, { noteOn (0, 36), noteOn (p, 36) }, n, blockSize);
            const float* x = out.getReadPointer (0);

            // For p = 19230 the block begins at 18944, so 214 old samples that are not faded share
            // it with the new onset. They are the ones that would go wrong if the whole block read
            // its curves on the new clock.
            for (int i = 0; i < p - L; ++i)
                ASSERT_NEAR (x[i + L], s[i + L], 1.0e-6f) << c.label << ": old kick before the fade, p " << p << ", i " << i;

            for (int k = 0; k < L && c.fadeIsAProduct; ++k)
                ASSERT_NEAR (x[p - 1 - k + L], s[p - 1 - k + L] * raisedCosineFadeOut (k), 1.0e-6f) << c.label << ": k " << k << ", p " << p;

            for (int j = 0; j < n - p - L; ++j)
                ASSERT_NEAR (x[p + L + j], s[L + j], 1.0e-5f) << c.label << ": new kick, p " << p << ", j " << j;
        }
    }
}

TEST (Tolvane, ProcessAllocatesNothingAfterPrepare)
{
    auto clickSample = std::make_shared<ClickSample>();
    clickSample->buffer.setSize (2, 2000);
    clickSample->mask.setSize (1, 2000);
    for (int i = 0; i < 2000; ++i)
    {
        clickSample->buffer.setSample (0, i, std::sin (0.1f * (float) i));
        clickSample->buffer.setSample (1, i, std::sin (0.13f * (float) i));
        clickSample->mask.setSample (0, i, 0.5f);
    }

    auto shape = std::make_shared<OscShape>();
    // Rows 5 ms apart, the last one at 195 ms, so the engine has many rows to move through.
    for (int r = 0; r < 40; ++r)
        shape->cycleTimes.push_back (0.005f * (float) r);
    shape->table.resize (shape->cycleTimes.size() * OscShape::rowSize);
    for (size_t k = 0; k < shape->table.size(); ++k)
        shape->table[k] = std::sin (juce::MathConstants<float>::twoPi * (float) (k % OscShape::rowSize) / 1024.0f);
    shape->side = shape->table;
    shape->tailValid = true;
    shape->tailAmp = 0.5f;

    EnvelopeSet env;
    env.curveOn[Curve::outGain] = true;
    env.curves[Curve::outGain].points = { EnvelopePoint { 0.0f, 0.8f }, EnvelopePoint { 1.0f, 0.6f } };
    env.curveOn[Curve::clickHP] = true;
    env.curves[Curve::clickHP].points = { EnvelopePoint { 0.0f, 0.3f }, EnvelopePoint { 1.0f, 0.1f } };
    env.lockSpans = { LockSpan { 0.0f, 0.1f, 3.0f }, LockSpan { 0.1f, 0.2f, -2.0f } };
    env.pitch.points[2].kf = true;
    // The marked point's time is held twice, in the point and in kfTime, so both are set to the
    // same value.
    env.kfTime = env.pitch.points[2].t;

    KickParams params;
    params.keytrack = true;
    params.attackGain = 2.0f;
    params.bodyGain = -3.0f;
    params.clickHP = 300.0f;
    params.clickLP = 8000.0f;
    params.porta = true;

    Tolvane engine;
    engine.prepare (44100.0, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    // Events lie in the first 21 blocks only, the rest stay empty. They are filled before counting
    // starts, because adding to a MidiBuffer can allocate.
    std::vector<juce::MidiBuffer> blocks (200);
    const juce::uint8 on36[] = { 0x90, 36, 100 }, on48[] = { 0x90, 48, 90 }, off48[] = { 0x80, 48, 0 };
    const juce::uint8 wheel[] = { 0xe0, 0x00, 0x60 }, cc[] = { 0xb0, 123, 0 };
    blocks[0].addEvent (on36, 3, 10);
    blocks[3].addEvent (wheel, 3, 100);
    blocks[5].addEvent (on48, 3, 200);
    // Key 48 again without a release in between, this time on the first sample of a block; the
    // last note below falls on the final sample, 511.
    blocks[6].addEvent (on48, 3, 0);
    blocks[7].addEvent (off48, 3, 300);
    blocks[9].addEvent (cc, 3, 5);
    blocks[20].addEvent (on36, 3, 511);

    // Hard retriggers, too.
    KickParams hard = params;
    hard.softRetrigger = false;
    hard.legato = true;

    // Every stage of the effect chains running, with the shape-EQ curve moving.
    KickParams allStages = params;
    allStages.fxSerial = true;
    allStages.fxType = 5;
    allStages.shapeTilt = true;
    allStages.kickFilter = true;
    allStages.masterHP = 45.0f;
    allStages.masterHPSlope = 4;
    allStages.masterLP = 9000.0f;
    allStages.masterLPSlope = 4;
    KickParams allStagesBand = allStages;
    allStagesBand.fxSerial = false;
    allStagesBand.distHP = 300.0f;

    EnvelopeSet moving = env;
    moving.curveOn[Curve::eqShape] = true;
    moving.curves[Curve::eqShape].points = { EnvelopePoint { 0.0f, 0.1f }, EnvelopePoint { 1.0f, 0.9f } };
    moving.curveOn[Curve::distLP] = true;
    moving.curves[Curve::distLP].points = { EnvelopePoint { 0.0f, 0.9f }, EnvelopePoint { 1.0f, 0.4f } };

    // Everything is handed over before counting, as the processor would do before a block.
    engine.click = clickSample;
    engine.setShape (shape);

    // Created before the scope opens, since the buffer's own memory must not be counted.
    juce::AudioBuffer<float> shortBlock (2, 64);
    AllocationCounter::Scope scope;

    // Changes at block 30 from the serial route to the other one, because a switch of parameters
    // between blocks must not allocate either.
    for (size_t b = 0; b < 60; ++b)
        engine.process (buffer, blocks[b], b < 30 ? allStages : allStagesBand, moving);

    for (size_t b = 0; b < blocks.size(); ++b)
        engine.process (buffer, blocks[b], b < 100 ? params : hard, env);

    // In the loop above, hard takes over at block 100, where the blocks hold no more events. Its
    // retriggers and legato therefore happen here, with the notes of the first 21 blocks.
    for (size_t b = 0; b < 50; ++b)
        engine.process (buffer, blocks[b], hard, env);

    // A block shorter than the prepared 512 samples, with a note in it, has to manage with the
    // existing memory too.
    engine.process (shortBlock, blocks[0], params, env);

    EXPECT_EQ (scope.allocations(), 0);
}
