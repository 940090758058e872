/*
 * Plays one voice slot sample by sample. noteOn() sets the current slot up; renderVoice() then
 * works out the pitch, takes the oscillator from the wave table or a sine, adds harmonics, drive
 * and click, applies the gains and adds the result to the caller's buses. Time, phase and filter
 * state live in the voice, so a kick carries on across calls and after being copied to the tail
 * slot. waveTableSample() notices a new cycle by comparing the phase with the previous sample's,
 * so lastPhase has to be stored before the phase moves on.
 */
#include "engine/Tolvane.h"
#include "engine/CycleSine.h"
#include "engine/EnvelopeCursor.h"
#include "engine/FastMath.h"
#include "engine/FxChain.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    /** A row (or the tail row) read at phase q with linear interpolation; the guard samples let
        q run up to 1.25 without wrapping. */
    float readRow (const float* row, double q) noexcept
    {
        double x = q * (double) OscShape::cycleSize;
        // The clamp keeps i at 1279 or less, so the read touches row[1280] at the furthest.
        x = x > 0.0 ? (x < 1279.999999 ? x : 1279.999999) : 0.0; // NaN reads position 0
        const int i = (int) x;
        return row[i] + (row[i + 1] - row[i]) * (float) (x - (double) i);
    }

    /** Row r of a table (the table or its side table) read at phase q; a row the table does not
        hold reads 0. */
    float readTableRow (const std::vector<float>& table, int r, double q) noexcept
    {
        if (r < 0 || (size_t) r >= table.size() / (size_t) OscShape::rowSize)
            return 0.0f;

        return readRow (table.data() + (size_t) r * OscShape::rowSize, q);
    }

    /** Channel data interpolated at a fractional position, indices clamped to the data. */
    float readAt (const float* data, int n, double pos) noexcept
    {
        pos = pos > 0.0 ? juce::jmin (pos, (double) n) : 0.0; // NaN reads position 0
        // At pos = n the index is held at n - 1 and the fraction is 0; between n - 1 and n both
        // indices are the last sample, so its value is held. n has to be at least 1.
        const int j = juce::jlimit (0, n - 1, (int) pos);
        const int j1 = juce::jmin (j + 1, n - 1);
        const float frac = (float) (pos - (double) (int) pos);
        return data[j] + (data[j1] - data[j]) * frac;
    }

    float tailValue (const OscShape& shape, double q) noexcept
    {
        // A stored tail row takes precedence; without one the tail is a plain sine with the
        // shape's amplitude and phase.
        if (shape.tailRow.size() >= (size_t) OscShape::rowSize)
            return readRow (shape.tailRow.data(), q);

        return shape.tailAmp * (float) std::sin (twoPi * q + (double) shape.tailPhase);
    }

    /** The oscillator drive for one drive amount d (0..1), its constants worked out once. */
    struct Drive
    {
        // Dividing by tanh (k) keeps an input of 1 at 1 whatever the drive. A soft drive near 0
        // approaches a straight line, but its divisor approaches 0 too, so tiny amounts pass the
        // input through. The other drive starts at k = 1, which is already curved; while a curve
        // moves it, the blend brings it in over the first 0.02 (d = 0.01 gives half), so there is
        // no jump from the undriven sound.
        Drive (float d, bool isSoft, bool curveOn) noexcept
            : k (isSoft ? 12.0f * d : 12.0f * d + 1.0f),
              isIdentity (isSoft && ! (k > 0.001f)),
              isBlended (! isSoft && curveOn),
              divisor (isIdentity ? 1.0f : FastMath::tanh (k)),
              blend (juce::jmin (d / 0.02f, 1.0f))
        {
        }

        float operator() (float s) const noexcept
        {
            if (isIdentity)
                return s;

            const float y = FastMath::tanh (k * s) / divisor;
            return isBlended ? s + (y - s) * blend : y;
        }

        // Members are initialised in the order declared here, and divisor reads k and isIdentity,
        // so those two have to stay ahead of it.
        float k;
        bool isIdentity, isBlended;
        float divisor, blend;
    };

    float gainFactor (bool on, float db) noexcept
    {
        return (on && db > -100.0f) ? std::pow (10.0f, 0.05f * db) : 0.0f;
    }

    void setClickCutoff (TptSvf& filter, float cutoff, double sampleRate) noexcept
    {
        // The upper limit stays below half the sample rate, where the filter's tuning breaks down:
        // 21600 Hz at 48000 Hz.
        const float c = cutoff < 20.0f ? 20.0f : juce::jmin (cutoff, (float) (0.45 * sampleRate));
        filter.setCutoffFrequency (c);
    }

    double frac (double x) noexcept
    {
        return x - std::floor (x);
    }

    /** frac (x) for a phase that has just been advanced: the common case without floor. */
    double wrapPhase (double x) noexcept
    {
        if (x >= 0.0 && x < 1.0)
            return x;

        // One step past the end needs only a subtraction; larger or negative values go through
        // frac(), which also brings a negative phase into 0..1.
        return x >= 1.0 && x < 2.0 ? x - 1.0 : frac (x);
    }
}

Tolvane::Voice::Voice()
{
    clickHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    clickLowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    clickHighPass.setResonance (1.0f / juce::MathConstants<float>::sqrt2);
    clickLowPass.setResonance (1.0f / juce::MathConstants<float>::sqrt2);
}

// Key offset in semitones at a voice time, on a half-cosine path that starts and ends with zero
// slope. From 0 to 12 over 100 ms, it is about 1.76 after 25 ms and 6 after 50 ms. With no glide
// running or a glide time of 0 it is the target itself.
float Tolvane::glidePosition (const Voice& v, double time, const KickParams& params) const noexcept
{
    if (v.glideStart < 0.0 || params.glide <= 0.0f)
        return v.glideTo;

    const double u = juce::jlimit (0.0, 1.0, (time - v.glideStart) / ((double) params.glide * 0.001));
    return v.glideFrom + (v.glideTo - v.glideFrom) * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * u));
}

//==============================================================================
void Tolvane::noteOn (int key, float velocity, const KickParams& params, int offset) noexcept
{
    // Only an idle slot needs this clearing. After a soft hand-over the chain has just been reset,
    // and on a hard retrigger the chain runs on.
    if (! voice.active)
    {
        if (params.fxSerial)
            currentChain->reset();

        currentChain->resetMaster();
    }

    // Negative by the samples before the onset, so the clock reads 0 exactly at sample offset.
    currentChain->noteTime = -(double) offset / sampleRate;

    auto& v = voice;
    v.active = true;
    v.time = 0.0;
    // Equal phases keep the first sample from looking like a wrapped cycle; the row of -1 is what
    // makes waveTableSample() choose one.
    v.phase = v.lastPhase = (double) params.oscPhase;
    v.row = -1;
    v.fadeRow = -1;
    v.fadeToTail = false;
    v.inTail = false;
    v.amp = 0.0f;
    v.release = -1.0;
    v.velocity = velocity;
    v.note = key;

    v.clickHighPass.reset();
    v.clickLowPass.reset();
    // A fixed seed gives each note the same noise click.
    v.noise.setSeed (12345);

    v.glideFrom = v.glideTo = (float) (key - params.keyHome);
    v.glideStart = -1.0;

    const int n = click != nullptr ? click->buffer.getNumSamples() : 0;

    if (n >= 1)
    {
        // The soft mode squares the start knob, giving finer control near the beginning. With n =
        // 1000, a start of 0.5 means sample 250 in soft mode and 500 otherwise; a clickLength of
        // 0.5 then ends the window at 625 or 750, half of what remains.
        const double startFraction = params.clickSoft ? (double) params.clickStart * params.clickStart
                                                      : (double) params.clickStart;
        const double start = startFraction * n;
        v.clickPos = v.clickStartPos = start;
        v.clickEnd = start + (double) params.clickLength * ((double) n - start);
    }
    else
    {
        v.clickPos = v.clickStartPos = 0.0;
        // The noise click counts in engine samples, so its 30 ms are 1440 steps at 48000 Hz.
        v.clickEnd = 0.03 * sampleRate;
    }
}

//==============================================================================
void Tolvane::renderVoice (Voice& v, float* out, float* side, int count, const KickParams& params,
                           const EnvelopeSet& env, int offset) noexcept
{
    const double fs = sampleRate;
    const double dtSample = 1.0 / fs;
    const float maxFrequency = (float) (0.45 * fs);

    // Set-up for the call.
    const float velocityGain = 1.0f - (1.0f - v.velocity) * params.velocity;
    const bool glideActive = params.keytrack && v.glideStart >= 0.0 && params.glide > 0.0f;
    // The start value counts too: a bend that has just returned to zero still has to be ramped
    // down within this block.
    const bool bendActive = params.keytrack && (params.bendUp > 0.0f || params.bendDown > 0.0f)
                         && (bendSmoothed != 0.0f || bendStart != 0.0f);

    float keyOffset = 0.0f;

    if (params.keytrack)
        keyOffset = glideActive ? glidePosition (v, v.time, params) : v.glideTo;

    // With kfTime set, the attack plays without its key offset, which fades in from that time on;
    // this needs a ratio worked out per sample.
    const bool keyStartFade = params.keytrack && env.kfTime >= 0.0f && (keyOffset != 0.0f || glideActive || bendActive);
    const bool perSampleRatio = glideActive || bendActive || keyStartFade;
    const float baseRatio = std::exp2 ((keyOffset + params.pitchOffset) / 12.0f);
    const float offsetRatio = params.pitchFactor();

    const float oscGain = gainFactor (params.oscOn, params.oscGain);
    const float clickGain = gainFactor (params.clickOn, params.clickGain);

    const auto gainsDb = params.regionGainsDb();
    const bool useRegions = gainsDb[0] != 0.0f || gainsDb[1] != 0.0f || gainsDb[2] != 0.0f || gainsDb[3] != 0.0f;
    const auto regionFactors = Regions::gainFactors (gainsDb.data());

    // Both voice slots share these borders, so whichever renders first in the block finds them.
    if (useRegions && ! regionsValid)
    {
        blockRegions = env.regions();
        regionsValid = true;
    }

    const bool hpCurveOn = env.curveOn[(size_t) Curve::clickHP];
    const bool lpCurveOn = env.curveOn[(size_t) Curve::clickLP];

    // A fixed knob value is applied exactly here, before the loop, whose own check lets small
    // differences pass.
    if (! hpCurveOn && v.clickHighPassCutoff != params.clickHP)
    {
        setClickCutoff (v.clickHighPass, params.clickHP, fs);
        v.clickHighPassCutoff = params.clickHP;
    }

    if (! lpCurveOn && v.clickLowPassCutoff != params.clickLP)
    {
        setClickCutoff (v.clickLowPass, params.clickLP, fs);
        v.clickLowPassCutoff = params.clickLP;
    }

    const ClickSample* clickSample = click.get();
    const int clickLength = clickSample != nullptr ? clickSample->buffer.getNumSamples() : 0;
    const bool fromSample = clickSample != nullptr && clickLength >= 2 && clickSample->buffer.getNumChannels() >= 1;
    const float* clickLeft = fromSample ? clickSample->buffer.getReadPointer (0) : nullptr;
    const float* clickRight = fromSample && clickSample->buffer.getNumChannels() >= 2 && side != nullptr
                                ? clickSample->buffer.getReadPointer (1) : nullptr;
    const float* clickMask = fromSample && clickSample->hasMask() ? clickSample->mask.getReadPointer (0) : nullptr;
    const double clickRate = fromSample ? clickSample->sampleRate : fs;
    const double rateRatio = clickRate / fs;
    // Click samples to advance per output sample: a 96000 Hz click in a 48000 Hz engine, pitched
    // up 12 semitones, moves 2 * 2 = 4.
    const double clickStep = rateRatio * std::exp2 ((double) params.clickPitch / 12.0);

    if (fromSample)
        v.clickEnd = juce::jmin (v.clickEnd, (double) clickLength);

    const OscShape* sh = shape.get();
    const bool useTable = sh != nullptr && sh->isWaveTable();
    const bool hasSideTable = useTable && sh->side.size() == sh->table.size();

    // The kick length in seconds, at least 10 ms; it is the divisor that turns voice time into the
    // curves' 0..1.
    const double lambda = juce::jmax ((double) params.length * 0.001, 0.01);
    const double keyFadeWidth = 0.01 / lambda;

    const bool driveCurveOn = env.curveOn[(size_t) Curve::oscDrive];
    const bool pitchCurveOn = env.curveOn[(size_t) Curve::clickPitch];
    const bool isCurrentVoice = &v == &voice;
    const Drive fixedDrive (params.oscDrive, params.driveSoft, false);

    // Cursors on the curves, walked forward with the voice's time. They are made for each call,
    // as the curves may be replaced between blocks; each costs a search and its segment's
    // constants once per call. Every read gives exactly the curve's valueAt.
    EnvelopeCursor pitchCurve (env.pitch), ampCurve (env.amp), harmCurve (env.harm), clickAmpCurve (env.clickAmp);
    EnvelopeCursor driveCurve (env.curves[(size_t) Curve::oscDrive]);
    std::array<EnvelopeCursor, 3> harmonicCurves { EnvelopeCursor (env.curves[(size_t) Curve::oscH2]),
                                                   EnvelopeCursor (env.curves[(size_t) Curve::oscH3]),
                                                   EnvelopeCursor (env.curves[(size_t) Curve::oscH4]) };
    EnvelopeCursor clickPitchCurve (env.curves[(size_t) Curve::clickPitch]);
    EnvelopeCursor clickHighPassCurve (env.curves[(size_t) Curve::clickHP]);
    EnvelopeCursor clickLowPassCurve (env.curves[(size_t) Curve::clickLP]);

    // A harmonics curve that stays at or below 0 adds nothing; it is not read at all.
    const bool harmonicsOff = harmCurve.isConstant() && ! (harmCurve.valueAt (0.0f) > 0.0f);
    const bool clickAmpConstant = clickAmpCurve.isConstant();
    const float clickAmpValue = clickAmpCurve.valueAt (0.0f);
    std::size_t lockSpan = 0; // the first lock span that can still hold the voice's time

    for (int i = 0; i < count; ++i)
    {
        const double tn = v.time / lambda;

        // The voice ends only when both the oscillator's length and the click window are over, as
        // a click may outlast the body.
        if (tn >= 1.0 && v.clickPos >= v.clickEnd)
        {
            v.active = false;
            return;
        }

        float mask = 0.0f;

        // The mask ducks the oscillator under the click. It is read only while the click is
        // audible, so a muted click leaves no hole in the body.
        if (clickMask != nullptr && clickGain > 0.0f && v.clickPos < v.clickEnd)
            mask = juce::jlimit (0.0f, 1.0f, readAt (clickMask, clickLength, v.clickPos));

        // A click that plays past the kick's length goes on reading the curves at their end value.
        const float tc = (float) juce::jmin (tn, 1.0);
        const float d = driveCurveOn ? juce::jlimit (0.0f, 1.0f, driveCurve.valueAt (tc))
                                     : params.oscDrive;

        float mid = 0.0f;
        float oscSide = 0.0f;

        if (tn < 1.0)
        {
            float lockRate = 0.0f;

            if (! env.lockSpans.empty())
            {
                // Spans are ascending and do not overlap: the first ending after tn is the only
                // one that can hold it.
                const auto& spans = env.lockSpans;

                // Time only moves forward within a call, so the index never has to step back.
                while (lockSpan < spans.size() && ! (tn < (double) spans[lockSpan].t1))
                    ++lockSpan;

                if (lockSpan < spans.size() && (double) spans[lockSpan].t0 <= tn)
                    lockRate = spans[lockSpan].rate;
            }

            float ratio = baseRatio;

            if (perSampleRatio)
            {
                float semis = glideActive ? glidePosition (v, v.time, params) : keyOffset;

                if (bendActive)
                {
                    // The position within the whole block, not within this call, keeps the ramp
                    // unbroken when MIDI events split the block. A negative b times bendDown gives
                    // a downward shift.
                    const float b = bendStart + (bendSmoothed - bendStart) * (float) (offset + i)
                                                    / (float) juce::jmax (bendBlockLength, 1);
                    semis += b >= 0.0f ? b * params.bendUp : b * params.bendDown;
                }

                if (keyStartFade)
                {
                    // Up to kfTime the factor is 0, then it rises to 1 over 10 ms. It scales key,
                    // glide and bend together, while offsetRatio stays outside and acts from the
                    // first sample.
                    const double u = juce::jlimit (0.0, 1.0, (tn - (double) env.kfTime) / keyFadeWidth);
                    semis *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * u));
                }

                ratio = std::exp2 (semis / 12.0f) * offsetRatio;
            }

            float f = (pitchCurve.valueAt ((float) tn) + lockRate) * ratio;
            // The lower limit keeps the phase moving even where curve and lock rate sum to zero or
            // less.
            f = f < 1.0f ? 1.0f : juce::jmin (f, maxFrequency);

            if (tracePhase != nullptr && isCurrentVoice)
                tracePhase->push_back ((float) v.phase);

            float s = 0.0f, sideValue = 0.0f, a = 0.0f;

            if (useTable)
            {
                waveTableSample (v, *sh, hasSideTable, tn, ampCurve, s, sideValue, a);
            }
            else
            {
                s = sineOfCycles (v.phase);
                // A voice that still has a row from a shape since taken away keeps that row's held
                // level instead of jumping to the curve.
                a = v.row >= 0 ? v.rowAmp : ampCurve.valueAt ((float) tn);
            }

            v.sideValue = sideValue;
            v.amp = a;
            v.lastPhase = v.phase;

            const float hm = harmonicsOff ? 0.0f : harmCurve.valueAt ((float) tn);

            if (hm > 0.0f)
            {
                float h[3] = { params.oscH2, params.oscH3, params.oscH4 };

                for (size_t k = 0; k < 3; ++k)
                    if (env.curveOn[(size_t) Curve::oscH2 + k])
                        h[k] = juce::jlimit (0.0f, 1.0f, harmonicCurves[k].valueAt (tc));

                float sum = 0.0f;

                for (int k = 0; k < 3; ++k)
                {
                    const int multiple = k + 2;

                    // Harmonics at or above half the sample rate would fold back and are left out:
                    // at 48000 Hz and f = 7000 the third (21000) sounds, the fourth (28000) does
                    // not. Whole multiples of the phase stay continuous when it wraps.
                    if (h[k] > 0.0f && 0.5 * fs > (double) multiple * f)
                        sum += h[k] * sineOfCycles ((double) multiple * v.phase);
                }

                s += 0.6f * hm * sum;
            }

            // Outside synthMode the drive shapes the oscillator alone, before its amplitude is
            // applied, so the distortion does not depend on the envelope. In synthMode the same
            // drive acts further down on oscillator and click together.
            if (! params.synthMode && d > 0.0f)
                s = driveCurveOn ? Drive (d, params.driveSoft, true) (s) : fixedDrive (s);

            v.phase = wrapPhase (v.phase + (double) f / fs);

            if (isCurrentVoice)
            {
                if (traceCycle != nullptr)
                    traceCycle->push_back (v.row);

                if (traceAmp != nullptr)
                    traceAmp->push_back (v.rowAmp);
            }

            // A row holds its level for a whole cycle, so it may still be loud when the kick's
            // length runs out. The last 5 ms fade it to zero; with 2.5 ms left the factor is 0.5.
            if ((v.row >= 0 || v.inTail) && sh != nullptr && ! sh->legacy)
            {
                const double left = (1.0 - tn) * lambda;

                if (left < 0.005)
                    a *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * left / 0.005));
            }

            mid = s * a * oscGain * (1.0f - mask);
            oscSide = a * v.sideValue * oscGain * (1.0f - mask);
        }

        float clickSide = 0.0f;

        if (clickGain <= 0.0f)
        {
            // A silent click counts as finished, so it cannot keep the voice alive past the kick's
            // length.
            v.clickPos = v.clickEnd;
        }
        else if (v.clickPos < v.clickEnd)
        {
            float cm = 0.0f, cs = 0.0f;

            if (fromSample)
            {
                cm = readAt (clickLeft, clickLength, v.clickPos);

                if (clickRight != nullptr)
                {
                    const float cr = readAt (clickRight, clickLength, v.clickPos);
                    // Half difference and half sum, so that mid - side gives the left channel back
                    // and mid + side the right.
                    cs = (cr - cm) * 0.5f;
                    cm = (cr + cm) * 0.5f;
                }

                if (params.clickSoft)
                {
                    float g = 1.0f;
                    // A window that opens at the sample's own start gets no fade-in, which keeps
                    // the recorded attack whole. Otherwise it lasts up to 3 ms, and never longer
                    // than the part skipped.
                    const double fadeIn = juce::jmin (v.clickStartPos, 0.003 * clickRate);

                    if (fadeIn > 1.0 && v.clickPos < v.clickStartPos + fadeIn)
                        g = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (v.clickPos - v.clickStartPos) / fadeIn));

                    // A tenth of the window but at least 5 ms, limited to what lies after the
                    // window, so a window reaching the sample's end gets no fade-out. For a window
                    // of 1000..5000 in 6000 samples at 48000 Hz this is max (400, 240) = 400.
                    const double fadeOut = juce::jmin (juce::jmax (0.1 * (v.clickEnd - v.clickStartPos), 0.005 * clickRate),
                                                       (double) clickLength - v.clickEnd);

                    if (fadeOut > 1.0 && v.clickPos > v.clickEnd - fadeOut)
                        g *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (v.clickEnd - v.clickPos) / fadeOut));

                    cm *= g;
                    cs *= g;
                }

                if (pitchCurveOn)
                {
                    const double cv = juce::jlimit (0.0f, 1.0f, clickPitchCurve.valueAt (tc));
                    // The curve spans two octaves either way: 0 is -24 semitones, 0.5 the original
                    // pitch, 1 is +24.
                    v.clickPos += rateRatio * std::exp2 ((48.0 * cv - 24.0) / 12.0);
                }
                else
                {
                    v.clickPos += clickStep;
                }
            }
            else
            {
                const double u = 1.0 - v.clickPos / v.clickEnd;
                // The square makes the noise fall quickly: a quarter of its level is left half way
                // through.
                cm = (2.0f * v.noise.nextFloat() - 1.0f) * (float) (u * u);
                v.clickPos += 1.0;
            }

            if (! params.kickFilter)
            {
                float hp = params.clickHP;

                if (hpCurveOn)
                    hp = Curve::toParamValue (Curve::clickHP, clickHighPassCurve.valueAt (tc));

                // Coefficients are recomputed only after a change of more than 0.3 %, for instance
                // over 3 Hz at 1000 Hz. The stored -1 passes this test at once, as its threshold
                // is negative.
                if (std::abs (hp - v.clickHighPassCutoff) > 0.003f * v.clickHighPassCutoff)
                {
                    setClickCutoff (v.clickHighPass, hp, fs);
                    v.clickHighPassCutoff = hp;
                }

                // Near the ends of its range a filter is skipped altogether, here up to 21 Hz and
                // for the low-pass from 19900 Hz.
                if (hp > 21.0f)
                    cm = v.clickHighPass.processSample (cm);

                float lp = params.clickLP;

                if (lpCurveOn)
                    lp = Curve::toParamValue (Curve::clickLP, clickLowPassCurve.valueAt (tc));

                if (std::abs (lp - v.clickLowPassCutoff) > 0.003f * v.clickLowPassCutoff)
                {
                    setClickCutoff (v.clickLowPass, lp, fs);
                    v.clickLowPassCutoff = lp;
                }

                if (lp < 19900.0f)
                    cm = v.clickLowPass.processSample (cm);
            }

            // Side samples miss the filters above and share only this gain with the mid.
            const float gc = (clickAmpConstant ? clickAmpValue : clickAmpCurve.valueAt (tc)) * clickGain;
            mid += cm * gc;
            clickSide = cs * gc;
        }

        if (params.synthMode && d > 0.0f)
            mid = driveCurveOn ? Drive (d, params.driveSoft, true) (mid) : fixedDrive (mid);

        // Region gain and velocity scale the finished sum, after the drive, so they change the
        // level but not the amount of distortion.
        float g = (useRegions ? Regions::smoothFactor (tc, blockRegions, regionFactors) : 1.0f) * velocityGain;

        if (v.release >= 0.0)
        {
            // The 12 ms fade passes 0.5 at 6 ms. Once it is over the voice goes idle, and the rest
            // of the stretch keeps what the bus already held.
            if (v.release >= 0.012)
            {
                v.active = false;
                return;
            }

            g *= (float) (0.5 + 0.5 * std::cos (juce::MathConstants<double>::pi * v.release / 0.012));
            v.release += dtSample;
        }

        // Adding rather than assigning lets separate stretches and both voices share a bus.
        out[offset + i] += mid * g;

        if (side != nullptr && (oscSide != 0.0f || clickSide != 0.0f))
            side[offset + i] += (oscSide + clickSide) * g;

        v.time += dtSample;
    }
}

//==============================================================================
void Tolvane::waveTableSample (Voice& v, const OscShape& sh, bool hasSideTable, double tn,
                               EnvelopeCursor& amp, float& s, float& sideValue, float& a) const noexcept
{
    const int numCycles = sh.numCycles();
    const float* ct = sh.cycleTimes.data();

    // The rows were chosen from the table playing then; after a shorter one was published, a row
    // it does not hold is chosen again now, and a crossfade from such a row ends.
    if (v.fadeRow >= numCycles)
        v.fadeRow = -1;

    if (v.row >= numCycles)
        v.row = -1;

    // A new row is taken only where the phase has wrapped, or while none is chosen yet. Changing
    // rows inside a cycle would make the waveform jump.
    if ((v.row < 0 && ! v.inTail) || v.lastPhase > v.phase)
    {
        const double tau = v.time;
        int candidate = -1;
        bool tailCandidate = false;

        // Until the first cycle is at most 1 ms away there is no candidate, and the voice plays a
        // sine.
        if ((double) ct[0] <= tau + 0.001)
        {
            if (tau >= (double) ct[numCycles - 1])
            {
                candidate = numCycles - 1;
            }
            else
            {
                // The first start after tau; the nearest start is it or the one before.
                const auto* next = std::upper_bound (ct, ct + numCycles, tau,
                                                     [] (double t, float c) { return t < (double) c; });
                const int k = (int) (next - ct);
                // A tie goes to the earlier start. With starts at 10 and 14 ms, a time of 11 ms
                // picks the first and 13 ms the second. k is 0 only within the 1 ms lead before
                // the first start.
                candidate = k == 0 ? 0 : (tau - (double) ct[k - 1] > (double) ct[k] - tau ? k : k - 1);
            }
        }

        if (! sh.legacy && sh.tailValid && numCycles >= 2
            && tau > (double) ct[numCycles - 1] + 0.5 * ((double) ct[numCycles - 1] - (double) ct[numCycles - 2]))
        {
            tailCandidate = true;
            candidate = -1;
        }

        bool snap = false;

        if (candidate >= 0)
        {
            const double preceding = candidate > 0 ? (double) ct[candidate] - (double) ct[candidate - 1] : 0.0;

            // Where cycles are shorter than 64 samples and the start is met within 0.6 of a
            // sample, the rows are joined directly without a crossfade.
            if (preceding * sampleRate < 64.0)
                snap = std::abs (tau - (double) ct[candidate]) < 0.6 / sampleRate;
        }

        const bool hasCandidate = candidate >= 0 || tailCandidate;

        if (v.row < 0 || ! hasCandidate || sh.legacy || snap)
        {
            v.fadeRow = -1;
        }
        else
        {
            v.fadeRow = v.row;
            v.fadeAmp = v.rowAmp;
            v.fadeToTail = tailCandidate;

            if (tailCandidate)
            {
                // Value and slope at the last phase give the level of a sine passing through that
                // point: delta is the change over 1/64 cycle turned into change per radian, and
                // the root of the squares is the amplitude. The tail is scaled to that level, at
                // most 1.
                const float y = readTableRow (sh.table, v.row, v.lastPhase);
                v.tailScale = 1.0f;

                if (sh.tailAmp > 1.0e-6f)
                {
                    const float delta = (y - readTableRow (sh.table, v.row, juce::jmax (v.lastPhase - 1.0 / 64.0, 0.0)))
                                      * 64.0f / juce::MathConstants<float>::twoPi;
                    v.tailScale = juce::jlimit (0.0f, 1.0f, std::sqrt (y * y + delta * delta) / sh.tailAmp);
                }

                // The offset makes the scaled tail equal the old row's value at the last phase, so
                // the crossfade starts without a step.
                v.tailOffset = y - v.tailScale * tailValue (sh, v.lastPhase);
            }
        }

        v.inTail = tailCandidate;
        v.row = candidate;
        // The level is held for the whole cycle, whereas the tail and the sine follow the curve
        // sample by sample.
        v.rowAmp = amp.valueAt ((float) tn);
    }

    sideValue = 0.0f;

    if (v.row >= 0)
    {
        s = readTableRow (sh.table, v.row, v.phase);

        if (hasSideTable)
            sideValue = readTableRow (sh.side, v.row, v.phase);

        a = v.rowAmp;
    }
    else if (v.inTail)
    {
        s = tailValue (sh, v.phase);
        a = amp.valueAt ((float) tn);
    }
    else
    {
        s = sineOfCycles (v.phase);
        a = amp.valueAt ((float) tn);
    }

    if (v.fadeRow >= 0)
    {
        // The crossfade covers the first 0.225 of the new cycle. The old row is read one cycle
        // further on, up to phase 1.225, which still lies within its guard samples.
        const double p = v.phase / 0.225;

        if (p >= 1.0 || a <= 1.0e-9f)
        {
            v.fadeRow = -1;
        }
        else
        {
            const float w = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * p));
            const float o = v.fadeToTail ? v.tailScale * s + v.tailOffset
                                         : readTableRow (sh.table, v.fadeRow, v.phase + 1.0);
            const float mixedAmp = v.fadeAmp + (a - v.fadeAmp) * w;

            if (mixedAmp > 1.0e-12f)
            {
                // Dividing by the mixed level makes s times a come out as the weighted sum of both
                // signals at their own levels. With fadeAmp 1, a 0.5 and w 0.5 the level is 0.75,
                // and the old row contributes 0.5 of it. The test above keeps the divisor away
                // from zero.
                s = (s * a * w + o * v.fadeAmp * (1.0f - w)) / mixedAmp;

                if (hasSideTable)
                    sideValue = (sideValue * a * w + readTableRow (sh.side, v.fadeRow, v.phase + 1.0) * v.fadeAmp * (1.0f - w)) / mixedAmp;
            }

            a = mixedAmp;
        }
    }
}
