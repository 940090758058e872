/*
 * Runs channel 0 of a bus through three stages in a fixed order: a shaper with filters and EQ at
 * twice the sample rate, the kick's high-pass and low-pass, and the master low and high cuts.
 * processBlock decides once per block which stages run, cuts the block at note starts and restarts
 * a stage's state there. The stages share noteTime, which added to i / rate gives the time since
 * the kick began and so the position on the knob curves. Filter memory and smoothed cutoffs last
 * from call to call, and prepare has to run before the first one.
 */
#include "engine/FxChain.h"

#include "engine/FilterMaps.h"
#include "engine/ShapeEq.h"
#include "engine/Shaper.h"

#include <cmath>

namespace
{
    using SvfType = juce::dsp::StateVariableTPTFilterType;
    using FirstOrderType = juce::dsp::FirstOrderTPTFilterType;

    // A Q of 1 / sqrt (2) gives a second-order filter its flattest passband.
    constexpr float butterworthQ = 0.70710678f;

    /** The value of a knob curve at normalised time t in the parameter's unit. */
    float curveValue (const EnvelopeSet& envelopes, int slot, float t) noexcept
    {
        // The slot picks both the curve and the conversion into its unit, so the two cannot get
        // mixed up.
        return Curve::toParamValue (slot, envelopes.curves[(size_t) slot].valueAt (t));
    }

    float dbToGain (float db) noexcept
    {
        // Levels of -100 dB and less give exactly 0, so the bottom of the range is silence; -20 dB
        // gives 0.1 and +20 dB gives 10.
        return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
    }

    float kickLengthSeconds (const KickParams& params) noexcept
    {
        // Turns milliseconds into seconds and stays at 10 ms or more, as the stages divide by the
        // result: 500 gives 0.5 and 0 gives 0.01.
        return std::max (params.length * 0.001f, 0.01f);
    }

    /** The constant value of a curve whose points all hold the same value, if it is such a curve. */
    std::optional<float> constantValue (const Envelope& curve) noexcept
    {
        // A curve without points counts as constant too, at 50 for kind 0 and at 0 otherwise;
        // returning here also keeps front() off an empty list.
        if (curve.points.empty())
            return curve.kind == 0 ? 50.0f : 0.0f;

        const auto v = curve.points.front().v;

        // The comparison is exact, so a single point that differs slightly sends the caller back
        // to lookups per sample.
        for (const auto& point : curve.points)
            if (point.v != v)
                return std::nullopt;

        return v;
    }

    /** Whether a cutoff moved far enough from the last one to recompute coefficients. */
    bool movedBeyond (float value, float last, float tolerance) noexcept
    {
        // The tolerance is relative: with last = 1000 and tolerance = 0.003, a move of more than 3
        // Hz counts. A last of -1 makes the right side negative, so the next cutoff passes
        // whatever it is; the code stores -1 to force new coefficients.
        return std::abs (value - last) > tolerance * last;
    }
}

//==============================================================================
Tolvane::FxChain::FxChain()
{
    // This one stage doubles the rate. The factor 2 is also written into the buffer sizes and
    // filter rate in prepare and into the design rate in updateEq, so adding a stage here means
    // changing those too.
    oversampler.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                      0.05f, -90.0f, 0.06f, -75.0f);

    for (auto* f : { &distHighPass, &kickHighPass })
        f->setType (SvfType::highpass);

    for (auto* f : { &distLowPass, &kickLowPass })
        f->setType (SvfType::lowpass);

    for (auto& f : masterHighPass)
        f.setType (SvfType::highpass);

    for (auto& f : masterLowPass)
        f.setType (SvfType::lowpass);

    masterHighPassFirst.setType (FirstOrderType::highpass);
    masterLowPassFirst.setType (FirstOrderType::lowpass);

    // These four keep this resonance, while the master sections get theirs from
    // FilterMaps::sectionQ when a slope is set.
    for (auto* f : { &distHighPass, &distLowPass, &kickHighPass, &kickLowPass })
        f->setResonance (butterworthQ);
}

Tolvane::FxChain::~FxChain() = default;

// Sizes buffers and filters for blocks of up to maxBlockSize samples and forgets the cutoffs and
// EQ shape belonging to the last rate, so that the next block computes coefficients for the new
// one.
void Tolvane::FxChain::prepare (double newSampleRate, int maxBlockSize)
{
    jassert (newSampleRate > 0.0 && maxBlockSize > 0);
    sampleRate = newSampleRate;

    oversampler.initProcessing ((size_t) maxBlockSize);

    // There are two entries per bus sample, one for each oversampled sample. processFx indexes
    // them up to the length of its stretch, which therefore must not exceed maxBlockSize.
    for (auto* scratch : { &scratchBand, &scratchWet, &scratchMix, &scratchGain, &scratchAmount, &scratchFade, &scratchTime, &scratchNoise })
        scratch->assign ((size_t) (2 * maxBlockSize), 0.0f);

    scratchMode.assign ((size_t) (2 * maxBlockSize), ShaperMode::none);

    const juce::dsp::ProcessSpec oversampled { 2.0 * sampleRate, (juce::uint32) (2 * maxBlockSize), 1 };
    distHighPass.prepare (oversampled);
    distLowPass.prepare (oversampled);

    // Both EQ filters get a biquad before playback, so every later design is written into
    // their coefficients in place.
    eqFilterA.coefficients = ShapeEq::makeIdentity();
    eqFilterB.coefficients = ShapeEq::makeIdentity();
    eqFilterA.prepare (oversampled);
    eqFilterB.prepare (oversampled);

    const juce::dsp::ProcessSpec plain { sampleRate, (juce::uint32) maxBlockSize, 1 };
    kickHighPass.prepare (plain);
    masterHighPassFirst.prepare (plain);
    masterLowPassFirst.prepare (plain);

    for (auto& f : masterHighPass)
        f.prepare (plain);

    for (auto& f : masterLowPass)
        f.prepare (plain);

    kickLowPass.prepare (plain);

    // The EQ filters hold identity biquads at this point. Without this line updateEq would take an
    // unchanged shape as already designed and leave them flat.
    eqShapeLast.reset();
    // reset leaves these four alone, because the coefficients they describe stay valid at the same
    // rate; a new rate makes them stale.
    kickHighPassCutoff = kickLowPassCutoff = -1.0f;
    distHighPassCutoff = distLowPassCutoff = -1.0f;

    reset();
}

// Clears what playback leaves behind but keeps the buffers and the last dist and kick cutoffs. A
// smoothed value of -1 makes smoothLog jump to its first target, so nothing glides in from an
// older setting.
void Tolvane::FxChain::reset() noexcept
{
    kickHighPassSmooth = kickLowPassSmooth = -1.0;
    distHighPassSmooth = distLowPassSmooth = -1.0;
    distHighPassOn = distLowPassOn = false;
    oversampler.reset();
    distHighPass.reset();
    distLowPass.reset();
    eqFilterA.reset();
    eqFilterB.reset();
    kickHighPass.reset();
    kickLowPass.reset();
    resetMaster();
    analogHasLast = false;
    analogLastInput = 0.0;
    analogLastIntegral = 0.0;
    // The fixed seed makes the noise sequence repeat after a reset. The restarts at note starts do
    // not touch it, so consecutive kicks get different stretches of it.
    noise.setSeed (7);
    // -1 means that no type has been seen yet, so the first serial type starts at full strength
    // instead of fading in.
    fxTypeNow = fxTypeBefore = -1;
    fxFade = 1.0f;
    // A time this large clamps to the end of the curves, where they rest until noteTime is set for
    // a kick.
    noteTime = 1.0e9;
}

// Also serves as the master stage's restart at a note start. A slope of -1 equals no slope index,
// so the next sample that goes through a cut rewrites its resonances as well as its cutoff.
void Tolvane::FxChain::resetMaster() noexcept
{
    masterHighPassFirst.reset();
    masterLowPassFirst.reset();

    for (auto& f : masterHighPass)
        f.reset();

    for (auto& f : masterLowPass)
        f.reset();

    masterHighPassSmooth = masterLowPassSmooth = -1.0;
    masterHighPassOn = masterLowPassOn = false;
    masterHighPassCutoff = masterLowPassCutoff = -1.0f;
    masterHighPassSlope = masterLowPassSlope = -1;
}

// Restarts the shaper stage for a new kick. The two types and fxFade are left out on purpose of
// continuity: a crossfade under way carries on across the note start. The last cutoffs stay as
// well, since the filters' coefficients still match them.
void Tolvane::FxChain::resetFxState() noexcept
{
    oversampler.reset();
    distHighPass.reset();
    distLowPass.reset();
    eqFilterA.reset();
    eqFilterB.reset();
    analogHasLast = false;
    distHighPassSmooth = distLowPassSmooth = -1.0;
    distHighPassOn = distLowPassOn = false;
}

// The first sample of the new kick sets both smoothed cutoffs straight to their targets, so the
// kick does not begin with the rest of an old glide.
void Tolvane::FxChain::resetKickState() noexcept
{
    kickHighPass.reset();
    kickLowPass.reset();
    kickHighPassSmooth = kickLowPassSmooth = -1.0;
}

//==============================================================================
bool Tolvane::FxChain::fxStageRuns (const KickParams& params, const EnvelopeSet& envelopes) const noexcept
{
    // In serial mode the stage must also run when fxType has gone to 0: the last type is still in
    // fxTypeNow, so the first such call starts the fade-out, and fxFade below 1 keeps the stage
    // alive until it is finished.
    return params.fxType > 0
        || eqOn
        || envelopes.curveOn[Curve::eqShape]
        || (params.fxSerial && (fxTypeNow > 0 || fxFade < 1.0f));
}

bool Tolvane::FxChain::kickStageRuns (const KickParams& params, const EnvelopeSet& envelopes) const noexcept
{
    // 21 and 19900 Hz are also the limits past which processKickFilter bypasses its filters. With
    // kickFilter off the stage is skipped whatever the knobs and curves say.
    return params.kickFilter
        && (params.clickHP > 21.0f || params.clickLP < 19900.0f
            || envelopes.curveOn[Curve::clickHP] || envelopes.curveOn[Curve::clickLP]);
}

bool Tolvane::FxChain::masterStageRuns (const KickParams& params, const EnvelopeSet& envelopes) const noexcept
{
    // The two On flags keep the stage running after a knob has gone back to its end, until the
    // smoothed cutoff arrives there and the loop clears them; otherwise a filter would drop out in
    // mid-glide. The weight is about 0.001 at 20.02 Hz and 0.003 at 16983 Hz, so switching there
    // makes hardly a step.
    return params.masterHP > 20.02f || params.masterLP < 16983.0f
        || envelopes.curveOn[Curve::masterHP] || envelopes.curveOn[Curve::masterLP]
        || masterHighPassOn || masterLowPassOn;
}

// A stage finishes the whole block before the next one starts, going stretch by stretch. With 512
// samples at 48 kHz and notes at 100 and 300, the stretches are 0..100 on clockBeforeNoteOns,
// 100..300 with noteTime = -100 / 48000, and 300..512 on the noteTime the chain came in with. The
// offsets must ascend, as a smaller one after a larger would send samples through a stage twice.
void Tolvane::FxChain::processBlock (juce::AudioBuffer<float>& bus, int numSamples, const int* noteOns, int numNoteOns,
                                     const KickParams& params, const EnvelopeSet& envelopes,
                                     std::optional<double> clockBeforeNoteOns) noexcept
{
    jassert (bus.getNumChannels() >= 1 && numSamples <= bus.getNumSamples());
    jassert (numNoteOns == 0 || noteOns != nullptr);

    // Has to come before the three checks, because fxStageRuns reads the eqOn that it sets.
    updateEq (params.eqShape, params.shapeTilt);

    const auto runFx = fxStageRuns (params, envelopes);
    const auto runKick = kickStageRuns (params, envelopes);
    const auto runMaster = masterStageRuns (params, envelopes);

    using Stage = void (FxChain::*) (juce::AudioBuffer<float>&, int, int, const KickParams&, const EnvelopeSet&) noexcept;
    using Restart = void (FxChain::*)() noexcept;

    // The stages read noteTime; each stretch before a note start holds the previous kick.
    const auto clockAtEnd = noteTime;

    const auto runStage = [&] (Stage stage, Restart restart)
    {
        int b = 0;

        for (int k = 0; k < numNoteOns; ++k)
        {
            const auto o = juce::jlimit (0, numSamples, noteOns[k]);
            // The stages count i from the start of the block, so a kick that began at sample b
            // needs the offset -b / sampleRate. The first stretch belongs to a kick from before
            // the block, hence the clock passed in.
            noteTime = k == 0 ? clockBeforeNoteOns.value_or (clockAtEnd) : -(double) b / sampleRate;

            // Two notes at one offset, or a note at 0, leave an empty stretch; the restart still
            // runs.
            if (b < o)
                (this->*stage) (bus, b, o, params, envelopes);

            (this->*restart)();
            b = o;
        }

        // Puts the clock back for the last stretch, and with it for the next stage and the caller.
        noteTime = clockAtEnd;
        (this->*stage) (bus, b, numSamples, params, envelopes);
    };

    if (runFx)
        runStage (&FxChain::processFx, &FxChain::resetFxState);

    if (runKick)
        runStage (&FxChain::processKickFilter, &FxChain::resetKickState);

    if (runMaster)
        runStage (&FxChain::processMasterFilter, &FxChain::resetMaster);
}

//==============================================================================
void Tolvane::FxChain::updateEq (float shape, bool tilt) noexcept
{
    // Redesigns the two biquads just when the shape has moved by 0.0001 or the tilt has flipped,
    // which makes it cheap enough to call per sample. Within 0.001 of zero the EQ is off but
    // eqShapeLast stays, still describing the design in the filters, so a return to that shape
    // costs nothing.
    const auto s = juce::jlimit (-1.0f, 1.0f, shape);
    eqOn = std::abs (s) > 0.001f;

    if (! eqOn)
        return;

    if (eqShapeLast.has_value() && std::abs (*eqShapeLast - s) < 0.0001f && tilt == eqTiltLast)
        return;

    eqShapeLast = s;
    eqTiltLast = tilt;
    // Writes into the coefficients that prepare created, at twice the rate because the EQ runs on
    // the oversampled signal.
    ShapeEq::design (2.0 * sampleRate, s, tilt, *eqFilterA.coefficients, *eqFilterB.coefficients);
}

float Tolvane::FxChain::applyShaper (int type, float b, float amount, bool addNoise, float noiseValue) noexcept
{
    // Analog gets the noise and the analogLast members, its memory from sample to sample; for
    // other types noiseValue is ignored.
    if (type == Shaper::analog)
        return Shaper::processAnalog (b, amount, addNoise, noiseValue, { analogLastInput, analogLastIntegral, analogHasLast });

    return Shaper::distort (b, type, amount);
}

// Without fxSerial the dist filters cut a band out of the input in front of the shaper; with it
// the same two filters follow the shaper and their cutoffs glide. eqOn and the EQ design come from
// the latest updateEq, so a direct caller has to call that first. noteTime is taken as fixed, so
// the range must lie within one kick.
void Tolvane::FxChain::processFx (juce::AudioBuffer<float>& bus, int start, int end,
                                  const KickParams& params, const EnvelopeSet& envelopes) noexcept
{
    jassert (0 <= start && start <= end && end <= bus.getNumSamples());

    const auto fs = sampleRate;
    // The filters run at 2 fs and can reach up to fs, so 0.9 fs keeps a margin: 43200 Hz at a 48
    // kHz rate.
    const auto filterLimit = (float) (0.9 * fs);
    const auto limitCutoff = [filterLimit] (float hz) { return juce::jlimit (10.0f, filterLimit, hz); };

    const auto hpCurveOn = envelopes.curveOn[Curve::distHP];
    const auto lpCurveOn = envelopes.curveOn[Curve::distLP];

    // Sets the knob's value once per change. In serial mode the loop sets the smoothed cutoff
    // again before filtering if it is more than 0.1 percent away, so the knob still glides.
    if (! hpCurveOn && params.distHP != distHighPassCutoff)
    {
        distHighPass.setCutoffFrequency (limitCutoff (params.distHP));
        distHighPassCutoff = params.distHP;
    }

    if (! lpCurveOn && params.distLP != distLowPassCutoff)
    {
        distLowPass.setCutoffFrequency (limitCutoff (params.distLP));
        distLowPassCutoff = params.distLP;
    }

    const auto blockGain = dbToGain (params.distGain);
    const auto n = end - start;

    // fxTypeNow is kept up to date in serial mode alone. An empty stretch gets this far too, so a
    // fade may start in one stretch and first advance in a later one.
    if (params.fxSerial && params.fxType != fxTypeNow)
    {
        const auto wasNone = fxTypeNow < 0;
        fxTypeBefore = fxTypeNow;
        fxTypeNow = params.fxType;
        fxFade = wasNone ? 1.0f : 0.0f;
    }

    // Has to come before factor, which divides by n.
    if (n <= 0)
        return;

    // The block points into the bus, so processSamplesDown at the end writes the result over the
    // input.
    juce::dsp::AudioBlock<float> block (bus.getArrayOfWritePointers(), 1, (size_t) start, (size_t) n);
    auto up = oversampler.processSamplesUp (block);
    auto* y = up.getChannelPointer (0);
    const auto numUp = (int) up.getNumSamples();
    const auto factor = (double) numUp / (double) n;

    // Both values are per oversampled sample: at 48 kHz with factor 2, the 3 ms time constant is
    // 288 samples and the 10 ms fade takes 960 steps.
    const auto a = std::exp (-1.0 / (fs * 0.003 * factor));
    const auto fadeStep = (float) (1.0 / (fs * 0.01 * factor));
    const auto lengthSeconds = (double) kickLengthSeconds (params);

    const auto serial = params.fxSerial;
    const auto fxType = params.fxType;
    const auto addNoise = params.fxNoise;
    const auto distHP = params.distHP;
    const auto distLP = params.distLP;
    const auto distAmt = params.distAmt;
    const auto flatMix = constantValue (envelopes.dist);   // a flat mix curve needs no lookups
    const auto amountCurveOn = envelopes.curveOn[Curve::distAmt];
    const auto gainCurveOn = envelopes.curveOn[Curve::distGain];
    const auto eqCurveOn = envelopes.curveOn[Curve::eqShape];
    // If no curve is followed, tn stays 0 and goes unused, which saves a division per sample.
    const auto needsTime = ! flatMix.has_value() || hpCurveOn || lpCurveOn || amountCurveOn || gainCurveOn || eqCurveOn;

    // Three passes over the oversampled stretch: what each sample asks of the shaper, the
    // shaper itself in a tight loop (in sample order, so the Analog shaper's memory and noise
    // advance exactly as sample by sample), then the mix, the serial post filters and the EQ.
    // The filters and their state are worked on as local copies, which the stores to the
    // oversampled block cannot alias; they are written back after the loops.
    auto hpFilter = distHighPass;
    auto hpCutoff = distHighPassCutoff;
    auto hpOn = distHighPassOn;
    auto hpSmooth = distHighPassSmooth;
    auto lpFilter = distLowPass;
    auto lpCutoff = distLowPassCutoff;
    auto lpOn = distLowPassOn;
    auto lpSmooth = distLowPassSmooth;

    auto* band = scratchBand.data();
    auto* wet = scratchWet.data();
    auto* mixes = scratchMix.data();
    auto* gains = scratchGain.data();
    auto* amounts = scratchAmount.data();
    auto* fades = scratchFade.data();
    auto* times = scratchTime.data();
    auto* modes = scratchMode.data();
    bool anyShaping = false;

    for (int i = 0; i < numUp; ++i)
    {
        const auto x = y[i];
        // At 48 kHz with start and noteTime 0, factor 2 and a 500 ms kick, i = 960 is bus sample
        // 480 or 10 ms, so tn = 0.02. Past the kick's length it stays at 1.
        const auto tn = needsTime ? (float) juce::jlimit (0.0, 1.0, (((double) i / factor + start) / fs + noteTime) / lengthSeconds)
                                  : 0.0f;
        // Stored ahead of the continue below, since an EQ curve needs the position of unshaped
        // samples too.
        times[i] = tn;

        const auto crossfading = serial && fxFade < 1.0f;

        if (! (fxType > 0 || (crossfading && fxTypeBefore > 0)))
        {
            // The other arrays keep old entries for this sample, so the later passes must test the
            // mode before using them.
            modes[i] = ShaperMode::none;
            continue;
        }

        anyShaping = true;
        auto mix = flatMix.has_value() ? *flatMix : envelopes.dist.valueAt (tn);
        auto b = x;

        if (! serial)
        {
            // These cutoffs follow their curves without smoothing and need a move of 0.3 percent
            // for new coefficients. With hp at 21 Hz or less and lp at 19900 Hz or more, both
            // filters are left out and b is the whole input.
            const auto hp = hpCurveOn ? curveValue (envelopes, Curve::distHP, tn) : distHP;
            const auto lp = lpCurveOn ? curveValue (envelopes, Curve::distLP, tn) : distLP;

            if (hpCurveOn && movedBeyond (hp, hpCutoff, 0.003f))
            {
                hpFilter.setCutoffFrequency (limitCutoff (hp));
                hpCutoff = hp;
            }

            if (lpCurveOn && movedBeyond (lp, lpCutoff, 0.003f))
            {
                lpFilter.setCutoffFrequency (limitCutoff (lp));
                lpCutoff = lp;
            }

            if (hp > 21.0f)
                b = hpFilter.processSample (b);

            if (lp < 19900.0f)
                b = lpFilter.processSample (b);
        }

        amounts[i] = amountCurveOn ? curveValue (envelopes, Curve::distAmt, tn) : distAmt;
        gains[i] = gainCurveOn ? dbToGain (curveValue (envelopes, Curve::distGain, tn)) : blockGain;
        band[i] = b;

        if (! crossfading)
        {
            modes[i] = ShaperMode::plain;
        }
        else
        {
            // The sample uses the position from before the step, so a fade begins with the old
            // type alone.
            const auto f = fxFade;
            fxFade = std::min (1.0f, f + fadeStep);

            // A fade from or to type 0 needs one shaper, as scaling the mix moves between dry and
            // shaped signal. With f = 0.25 and a mix of 0.8, coming from type 0 gives 0.2 and
            // going to it gives 0.6.
            if (fxTypeBefore == 0)
            {
                modes[i] = ShaperMode::newOnly;
                mix *= f;
            }
            else if (fxTypeNow == 0)
            {
                modes[i] = ShaperMode::oldOnly;
                mix *= 1.0f - f;
            }
            else
            {
                modes[i] = ShaperMode::both;
                fades[i] = f;
            }
        }

        mixes[i] = mix;
    }

    if (anyShaping)
    {
        // The Analog shaper takes one noise value per evaluation (at most one per sample, as a
        // crossfade is between two different types). Drawing them ahead keeps the generator's
        // sequence and takes it off the shaper's path.
        const auto analogIn = [this, fxType] (ShaperMode mode)
        {
            switch (mode)
            {
                case ShaperMode::plain:   return fxType == Shaper::analog;
                case ShaperMode::newOnly: return fxTypeNow == Shaper::analog;
                case ShaperMode::oldOnly: return fxTypeBefore == Shaper::analog;
                case ShaperMode::both:    return fxTypeNow == Shaper::analog || fxTypeBefore == Shaper::analog;
                case ShaperMode::none:
                default:                  return false;
            }
        };

        auto* noiseValues = scratchNoise.data();

        // Values are drawn even with fxNoise off, so switching it does not shift the sequence.
        for (int i = 0; i < numUp; ++i)
            if (analogIn (modes[i]))
                noiseValues[i] = noise.nextFloat();

        for (int i = 0; i < numUp; ++i)
        {
            // May be an old value where no Analog shaper takes part; applyShaper does not use it
            // then.
            const auto r = noiseValues[i];

            switch (modes[i])
            {
                // Uses fxType because fxTypeNow is stale outside serial mode. The fade modes arise
                // in serial mode, where both type members are current.
                case ShaperMode::plain:   wet[i] = applyShaper (fxType, band[i], amounts[i], addNoise, r); break;
                case ShaperMode::newOnly: wet[i] = applyShaper (fxTypeNow, band[i], amounts[i], addNoise, r); break;
                case ShaperMode::oldOnly: wet[i] = applyShaper (fxTypeBefore, band[i], amounts[i], addNoise, r); break;

                case ShaperMode::both:
                {
                    const auto before = applyShaper (fxTypeBefore, band[i], amounts[i], addNoise, r);
                    const auto now = applyShaper (fxTypeNow, band[i], amounts[i], addNoise, r);
                    wet[i] = before + (now - before) * fades[i];
                    break;
                }

                case ShaperMode::none:
                default:
                    break;
            }
        }
    }

    // A fixed EQ without shaping needs no loop per sample and goes straight to the block version
    // below.
    if (anyShaping || eqCurveOn)
    {
        for (int i = 0; i < numUp; ++i)
        {
            const auto x = y[i];
            auto out = x;
            const auto tn = times[i];

            if (modes[i] != ShaperMode::none)
            {
                const auto mix = mixes[i];

                if (! serial)
                {
                    // The shaped band replaces the plain one and the rest of x stays: with x =
                    // 0.5, band 0.3 and a gained wet of 0.6, out is 0.8 at mix 1 and 0.65 at mix
                    // 0.5.
                    out = x + (gains[i] * wet[i] - band[i]) * mix;
                }
                else
                {
                    auto s = gains[i] * wet[i];

                    const auto hpTarget = hpCurveOn ? curveValue (envelopes, Curve::distHP, tn) : distHP;
                    hpSmooth = FilterMaps::smoothLog (hpSmooth, hpTarget, a);
                    const auto h = (float) hpSmooth;

                    // With its curve on, the filter runs even where its weight is 0, so its memory
                    // is settled when the curve rises past 20 Hz.
                    if (hpCurveOn || h > 20.02f)
                    {
                        // After a bypass the filter holds memory from older samples, so it starts
                        // empty, and the -1 forces coefficients for the present h.
                        if (! hpOn)
                        {
                            hpFilter.reset();
                            hpCutoff = -1.0f;
                            hpOn = true;
                        }

                        if (movedBeyond (h, hpCutoff, 0.001f))
                        {
                            hpFilter.setCutoffFrequency (limitCutoff (h));
                            hpCutoff = h;
                        }

                        const auto p = hpFilter.processSample (s);
                        // The weight reaches 1 at 24 Hz, so the blend meets the plain filter
                        // output there without a step.
                        s = h < 24.0f ? s + FilterMaps::postHighPassWeight (h) * (p - s) : p;
                    }
                    else
                    {
                        hpOn = false;
                    }

                    const auto lpTarget = lpCurveOn ? curveValue (envelopes, Curve::distLP, tn) : distLP;
                    lpSmooth = FilterMaps::smoothLog (lpSmooth, lpTarget, a);
                    const auto l = (float) lpSmooth;

                    // Mirrors the high-pass at the top: the weight is about 0.0001 at 19980 Hz and
                    // grows to 1 at 17000 Hz.
                    if (lpCurveOn || l < 19980.0f)
                    {
                        if (! lpOn)
                        {
                            lpFilter.reset();
                            lpCutoff = -1.0f;
                            lpOn = true;
                        }

                        if (movedBeyond (l, lpCutoff, 0.001f))
                        {
                            lpFilter.setCutoffFrequency (limitCutoff (l));
                            lpCutoff = l;
                        }

                        const auto p = lpFilter.processSample (s);
                        s = l > 17000.0f ? s + FilterMaps::postLowPassWeight (l) * (p - s) : p;
                    }
                    else
                    {
                        lpOn = false;
                    }

                    // Mixing comes after both filters, so they affect the shaped part and leave
                    // the dry x as it is.
                    out = x + (s - x) * mix;
                }
            }

            // With its curve on, the EQ follows the curve sample by sample; otherwise its design
            // holds for the whole stretch and it runs over the block below.
            if (eqCurveOn)
            {
                // The curve's unit is ten times that of updateEq: a value of 5 asks for a shape of
                // 0.5.
                updateEq (curveValue (envelopes, Curve::eqShape, tn) / 10.0f, params.shapeTilt);

                if (eqOn)
                {
                    out = eqFilterA.processSample (out);

                    // The tilt's low shelf only runs while the EQ is on.
                    if (params.shapeTilt)
                        out = eqFilterB.processSample (out);
                }
            }

            y[i] = out;
        }
    }

    // Has to follow the loop above, so that the EQ works on the mixed signal in y.
    if (! eqCurveOn && eqOn)
    {
        const juce::dsp::ProcessContextReplacing<float> context (up);
        eqFilterA.process (context);

        if (params.shapeTilt)
            eqFilterB.process (context);
    }

    // Each local copy the loops change needs its line here, or the next stretch would go on from
    // old state.
    distHighPass = hpFilter;
    distHighPassCutoff = hpCutoff;
    distHighPassOn = hpOn;
    distHighPassSmooth = hpSmooth;
    distLowPass = lpFilter;
    distLowPassCutoff = lpCutoff;
    distLowPassOn = lpOn;
    distLowPassSmooth = lpSmooth;

    // Flushes values that have decayed to almost nothing, which can slow float arithmetic. Done
    // before the copies, it would be undone by them.
    distHighPass.snapToZero();
    distLowPass.snapToZero();
    eqFilterA.snapToZero();
    eqFilterB.snapToZero();

    // The way back down filters out what the shaper created above the bus's range.
    oversampler.processSamplesDown (block);
}

//==============================================================================
void Tolvane::FxChain::processKickFilter (juce::AudioBuffer<float>& bus, int start, int end,
                                          const KickParams& params, const EnvelopeSet& envelopes) noexcept
{
    // Runs the high-pass and then the low-pass at the bus rate, with cutoffs gliding on a 3 ms
    // time constant. Filters past their limits are bypassed, and the smoothing goes on meanwhile.
    jassert (0 <= start && start <= end && end <= bus.getNumSamples());

    const auto fs = sampleRate;
    const auto a = std::exp (-1.0 / (0.003 * fs));
    const auto lengthSeconds = (double) kickLengthSeconds (params);
    const auto upperLimit = (float) (0.45 * fs);
    const auto hpCurveOn = envelopes.curveOn[Curve::clickHP];
    const auto lpCurveOn = envelopes.curveOn[Curve::clickLP];
    auto* data = bus.getWritePointer (0);

    // The loop works on local copies of the filters and their state, which the stores to the
    // bus cannot alias, so they stay in registers; they are written back after it.
    auto highPassSmooth = kickHighPassSmooth;
    auto lowPassSmooth = kickLowPassSmooth;
    auto highPass = kickHighPass;
    auto lowPass = kickLowPass;
    auto highPassCutoff = kickHighPassCutoff;
    auto lowPassCutoff = kickLowPassCutoff;

    for (int i = start; i < end; ++i)
    {
        const auto tn = hpCurveOn || lpCurveOn ? (float) juce::jlimit (0.0, 1.0, ((double) i / fs + noteTime) / lengthSeconds)
                                               : 0.0f;

        const auto hpTarget = hpCurveOn ? curveValue (envelopes, Curve::clickHP, tn) : params.clickHP;
        highPassSmooth = FilterMaps::smoothLog (highPassSmooth, hpTarget, a);
        const auto h = (float) highPassSmooth;

        // Stays outside the bypass test below, so the filter already has a fitting cutoff when h
        // rises past 21 Hz.
        if (movedBeyond (h, highPassCutoff, 0.001f))
        {
            highPass.setCutoffFrequency (juce::jlimit (20.0f, upperLimit, h));
            highPassCutoff = h;
        }

        const auto lpTarget = lpCurveOn ? curveValue (envelopes, Curve::clickLP, tn) : params.clickLP;
        lowPassSmooth = FilterMaps::smoothLog (lowPassSmooth, lpTarget, a);
        const auto l = (float) lowPassSmooth;

        // lowPassCutoff keeps l itself and not the limited value. At a 32 kHz rate the limit is
        // 14400 Hz, and comparing l = 20000 with that would set the filter again on every sample.
        if (movedBeyond (l, lowPassCutoff, 0.001f))
        {
            lowPass.setCutoffFrequency (juce::jlimit (20.0f, upperLimit, l));
            lowPassCutoff = l;
        }

        auto y = data[i];

        if (h > 21.0f)
            y = highPass.processSample (y);

        if (l < 19900.0f)
            y = lowPass.processSample (y);

        data[i] = y;
    }

    kickHighPassSmooth = highPassSmooth;
    kickLowPassSmooth = lowPassSmooth;
    kickHighPass = highPass;
    kickLowPass = lowPass;
    kickHighPassCutoff = highPassCutoff;
    kickLowPassCutoff = lowPassCutoff;

    kickHighPass.snapToZero();
    kickLowPass.snapToZero();
}

// Sends a sample through the low cut and then the high cut. A cut is an optional first-order
// filter followed by one to three second-order sections: slope index 3 has the first-order filter
// and two sections, which makes order 5 or 30 dB per octave. Near the ends of their ranges the
// cuts are blended with their input, so they can switch on and off without a click.
void Tolvane::FxChain::processMasterFilter (juce::AudioBuffer<float>& bus, int start, int end,
                                            const KickParams& params, const EnvelopeSet& envelopes) noexcept
{
    jassert (0 <= start && start <= end && end <= bus.getNumSamples());

    const auto fs = sampleRate;
    const auto a = std::exp (-1.0 / (0.003 * fs));
    const auto lengthSeconds = (double) kickLengthSeconds (params);
    // Stays below half the rate, the highest frequency the signal can hold: 21600 of 24000 Hz at a
    // 48 kHz rate.
    const auto edge = (float) (0.45 * fs);
    const auto hs = FilterMaps::slopeIndex (params.masterHPSlope);
    const auto ls = FilterMaps::slopeIndex (params.masterLPSlope);
    const auto hpCurveOn = envelopes.curveOn[Curve::masterHP];
    const auto lpCurveOn = envelopes.curveOn[Curve::masterLP];
    auto* data = bus.getWritePointer (0);

    // The loop works on local copies of the filters and their state, which the stores to the
    // bus cannot alias, so they stay in registers; they are written back after it.
    auto hpFirst = masterHighPassFirst;
    auto hpSections = masterHighPass;
    auto hpCutoff = masterHighPassCutoff;
    auto hpSlope = masterHighPassSlope;
    auto hpOn = masterHighPassOn;
    auto hpSmooth = masterHighPassSmooth;
    auto lpFirst = masterLowPassFirst;
    auto lpSections = masterLowPass;
    auto lpCutoff = masterLowPassCutoff;
    auto lpSlope = masterLowPassSlope;
    auto lpOn = masterLowPassOn;
    auto lpSmooth = masterLowPassSmooth;

    for (int i = start; i < end; ++i)
    {
        const auto tn = hpCurveOn || lpCurveOn ? (float) juce::jlimit (0.0, 1.0, ((double) i / fs + noteTime) / lengthSeconds)
                                               : 0.0f;

        const auto hpTarget = hpCurveOn ? curveValue (envelopes, Curve::masterHP, tn) : params.masterHP;
        hpSmooth = FilterMaps::smoothLog (hpSmooth, hpTarget, a);
        const auto h = (float) hpSmooth;

        const auto lpTarget = lpCurveOn ? curveValue (envelopes, Curve::masterLP, tn) : params.masterLP;
        lpSmooth = FilterMaps::smoothLog (lpSmooth, lpTarget, a);

        auto x = data[i];

        if (hpCurveOn || h > 20.02f)
        {
            // Memory from before a bypass or from another slope does not fit the filter now
            // needed, so the sections start empty.
            if (! (hpOn && hs == hpSlope))
            {
                hpFirst.reset();

                for (auto& f : hpSections)
                    f.reset();

                hpCutoff = -1.0f;
                hpOn = true;
            }

            // hpCutoff holds h from before the remap, so both sides of the comparison are on the
            // same scale.
            if (movedBeyond (h, hpCutoff, 0.001f) || hs != hpSlope)
            {
                const auto f = FilterMaps::lowCutCutoff (h, edge);

                if (FilterMaps::hasFirstOrder (hs))
                    hpFirst.setCutoffFrequency (f);

                for (int j = 0; j < FilterMaps::numSections (hs); ++j)
                {
                    auto& section = hpSections[(size_t) j];

                    // Resonance depends on the slope alone. hpSlope must still hold the old index
                    // here, so it is updated after the loop.
                    if (hs != hpSlope)
                        section.setResonance (FilterMaps::sectionQ[(size_t) hs][(size_t) j]);

                    section.setCutoffFrequency (f);
                }

                hpCutoff = h;
                hpSlope = hs;
            }

            auto y = x;

            if (FilterMaps::hasFirstOrder (hs))
                y = hpFirst.processSample (y);

            // Written out with constant indices, so the sections' state can live in registers.
            const auto sections = FilterMaps::numSections (hs);
            y = hpSections[0].processSample (y);

            if (sections > 1)
                y = hpSections[1].processSample (y);

            if (sections > 2)
                y = hpSections[2].processSample (y);

            // At h = 20.5 the weight is about 0.51, so roughly half the signal comes from the
            // filter, which sits at 3 Hz there.
            x = h >= 21.0f ? y : x + FilterMaps::lowCutWeight (h) * (y - x);
        }
        else
        {
            hpOn = false;
        }

        // The high cut never lies below 1.06 times the low cut.
        const auto l = std::max (1.06f * h, (float) lpSmooth);

        // With h = 1000 and lpSmooth at 500, l is 1060 Hz. A low cut above about 16022 Hz lifts l
        // past the limit and, without a curve, turns the high cut off.
        if (lpCurveOn || l < 16983.0f)
        {
            if (! (lpOn && ls == lpSlope))
            {
                lpFirst.reset();

                for (auto& f : lpSections)
                    f.reset();

                lpCutoff = -1.0f;
                lpOn = true;
            }

            if (movedBeyond (l, lpCutoff, 0.001f) || ls != lpSlope)
            {
                const auto f = FilterMaps::highCutCutoff (l, edge);

                if (FilterMaps::hasFirstOrder (ls))
                    lpFirst.setCutoffFrequency (f);

                for (int j = 0; j < FilterMaps::numSections (ls); ++j)
                {
                    auto& section = lpSections[(size_t) j];

                    if (ls != lpSlope)
                        section.setResonance (FilterMaps::sectionQ[(size_t) ls][(size_t) j]);

                    section.setCutoffFrequency (f);
                }

                lpCutoff = l;
                lpSlope = ls;
            }

            auto y = x;

            if (FilterMaps::hasFirstOrder (ls))
                y = lpFirst.processSample (y);

            // Written out with constant indices, so the sections' state can live in registers.
            const auto sections = FilterMaps::numSections (ls);
            y = lpSections[0].processSample (y);

            if (sections > 1)
                y = lpSections[1].processSample (y);

            if (sections > 2)
                y = lpSections[2].processSample (y);

            // From 16500 Hz down the filter's output stands alone; at 16750 Hz the weight is about
            // 0.49.
            x = l <= 16500.0f ? y : x + FilterMaps::highCutWeight (l) * (y - x);
        }
        else
        {
            lpOn = false;
        }

        data[i] = x;
    }

    // Filters, cutoff and slope describe one another and have to be written back together; a new
    // slope without its sections would leave old resonances in use.
    masterHighPassFirst = hpFirst;
    masterHighPass = hpSections;
    masterHighPassCutoff = hpCutoff;
    masterHighPassSlope = hpSlope;
    masterHighPassOn = hpOn;
    masterHighPassSmooth = hpSmooth;
    masterLowPassFirst = lpFirst;
    masterLowPass = lpSections;
    masterLowPassCutoff = lpCutoff;
    masterLowPassSlope = lpSlope;
    masterLowPassOn = lpOn;
    masterLowPassSmooth = lpSmooth;

    masterHighPassFirst.snapToZero();
    masterLowPassFirst.snapToZero();

    for (auto& f : masterHighPass)
        f.snapToZero();

    for (auto& f : masterLowPass)
        f.snapToZero();
}

//==============================================================================
// The engine's chain operations.

void Tolvane::processChain (FxChain& chain, juce::AudioBuffer<float>& bus, bool splitAtNoteOns)
{
    // With splitAtNoteOns the chain gets the block's note offsets and the clock from before the
    // first of them. Without it no note start reaches the chain, so its stages run the block in
    // one piece and are not restarted.
    jassert (blockParams != nullptr && blockEnvelopes != nullptr);

    chain.processBlock (bus, blockLength,
                        splitAtNoteOns ? noteOnOffsets.data() : nullptr,
                        splitAtNoteOns ? noteOnCount : 0,
                        *blockParams, *blockEnvelopes,
                        splitAtNoteOns ? std::optional<double> (clockAtBlockStart) : std::nullopt);
}

// Runs the stage on one range without the run check, note splitting and updateEq call of
// processBlock, which are left to the caller.
void Tolvane::processFx (FxChain& chain, juce::AudioBuffer<float>& bus, int start, int end,
                         const KickParams& params, const EnvelopeSet& envelopes)
{
    chain.processFx (bus, start, end, params, envelopes);
}

// Needs no chain, so Shaper::analog goes to Shaper::distort here as well, without the memory and
// noise that applyShaper gives it.
float Tolvane::distort (float x, int type, float amount)
{
    return Shaper::distort (x, type, amount);
}

// Sets the EQ state that a following processFx uses; with the EQ curve on, processFx replaces it
// as it goes.
void Tolvane::updateEq (FxChain& chain, float shapeValue, bool tilt)
{
    chain.updateEq (shapeValue, tilt);
}

// Smoothing and filter memory carry on from the last call, so ranges have to be passed in the
// order of time.
void Tolvane::processKickFilter (FxChain& chain, juce::AudioBuffer<float>& bus, int start, int end,
                                 const KickParams& params, const EnvelopeSet& envelopes)
{
    chain.processKickFilter (bus, start, end, params, envelopes);
}

// Does not ask masterStageRuns first. With both curves off and the smoothed cutoffs at their ends,
// samples come out unchanged.
void Tolvane::processMasterFilter (FxChain& chain, juce::AudioBuffer<float>& bus, int start, int end,
                                   const KickParams& params, const EnvelopeSet& envelopes)
{
    chain.processMasterFilter (bus, start, end, params, envelopes);
}
