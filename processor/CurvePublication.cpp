// Curve publication and the synchronisation of knobs and curves.
//
// setEnvelopes is the only writer of the published curve set: it completes the set, swaps it in
// under the spin lock and then moves the tied knobs to what the curves say. The asynchronous
// update goes the other way: after a parameter change it moves the curves to what the knobs say
// and publishes them again.

#include "processor/PluginProcessor.h"
#include "engine/StoredNumber.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The largest value of a curve, at least 0 (0 for an empty curve). */
    float peakOf (const Envelope& envelope) noexcept
    {
        float peak = 0.0f;

        for (const auto& p : envelope.points)
            peak = std::max (peak, p.v);

        return peak;
    }

    /** Moves a curve to its knob: a curve at zero becomes flat at the knob, any other curve is
        scaled so that its peak lands on the knob. */
    void followKnob (Envelope& envelope, float knob) noexcept
    {
        const float peak = peakOf (envelope);

        if (envelope.points.empty() || std::abs (knob - peak) <= 1.0e-4f)
            return;

        for (auto& p : envelope.points)
            p.v = juce::jlimit (0.0f, 1.0f, peak < 1.0e-4f ? knob : p.v * knob / peak);
    }

    /** Drops the points of a curve that hold a number that is not finite and limits every
        value to lowest..highest. A curve inside its range keeps its exact values. */
    void limitToRange (Envelope& envelope, float lowest, float highest)
    {
        auto& points = envelope.points;

        points.erase (std::remove_if (points.begin(), points.end(),
                                      [] (const EnvelopePoint& p)
                                      {
                                          return ! (std::isfinite (p.t) && std::isfinite (p.v)
                                                    && std::isfinite (p.c) && std::isfinite (p.lp));
                                      }),
                      points.end());

        for (auto& p : points)
            p.v = juce::jlimit (lowest, highest, p.v);
    }

    /** True when a knob curve has two or more points whose values are not all within 1e-4 of the
        first point's value. */
    bool isCurveOn (const Envelope& envelope) noexcept
    {
        const auto& points = envelope.points;

        if (points.size() < 2)
            return false;

        return std::any_of (points.begin() + 1, points.end(),
                            [first = points.front().v] (const EnvelopePoint& p) { return std::abs (p.v - first) > 1.0e-4f; });
    }
}

//==============================================================================
void PelloryProcessor::limitToRanges (EnvelopeSet& set)
{
    limitToRange (set.pitch, lowestPitchHz, highestPitchHz);

    for (auto* curve : { &set.amp, &set.clickAmp, &set.dist, &set.harm })
        limitToRange (*curve, 0.0f, 1.0f);

    for (auto& curve : set.curves)
        limitToRange (curve, 0.0f, 1.0f);
}

float PelloryProcessor::regionThreshold (const juce::ValueTree& state, const juce::Identifier& property, float defaultHz)
{
    const auto hz = (float) StoredNumber::read (state.getProperty (property), (double) defaultHz);
    return std::isfinite (hz) ? hz : defaultHz;
}

void PelloryProcessor::setEnvelopes (EnvelopeSet set)
{
    // The last guard before the audio thread: whatever made the set, the engine never plays a
    // value outside its curve's range.
    limitToRanges (set);

    const auto lengthMs = readParams().length;
    const auto& state = parameters.state;

    set.hzAttack = regionThreshold (state, "hzAttack", 4000.0f);
    set.hzPunch = regionThreshold (state, "hzPunch", 262.0f);
    set.hzBody = regionThreshold (state, "hzBody", 65.0f);

    set.pitch.computePhaseLocks (std::max (lengthMs * 0.001f, 0.01f), hostSampleRate, set.lockSpans, nullptr);

    set.kfTime = -1.0f;

    for (const auto& p : set.pitch.points)
    {
        if (p.kf)
        {
            set.kfTime = p.t;
            break;
        }
    }

    for (int slot = 0; slot < Curve::numSlots; ++slot)
        set.curveOn[(std::size_t) slot] = isCurveOn (set.curves[(std::size_t) slot]);

    const float harmPeak = peakOf (set.harm);
    const float distPeak = peakOf (set.dist);

    std::shared_ptr<const EnvelopeSet> previous = std::make_shared<const EnvelopeSet> (std::move (set));

    {
        const juce::SpinLock::ScopedLockType lock (envLock);
        std::swap (publishedEnvelopes, previous);
    }

    retired.retire (std::move (previous)); // the audio thread may still render with it

    if (std::abs (parameterValue ("oscHarm") - harmPeak) > 1.0e-4f)
        setParam ("oscHarm", harmPeak);

    if (std::abs (parameterValue ("distMix") - distPeak) > 1.0e-4f)
        setParam ("distMix", distPeak);

    for (int slot = 0; slot < Curve::numSlots; ++slot)
    {
        const auto current = getEnvelopes();
        const auto& curve = current->curves[(std::size_t) slot];

        if (curve.points.size() < 2)
            continue;

        auto* parameter = parameters.getParameter (Curve::paramId (slot));

        if (parameter == nullptr)
            continue;

        const float target = parameter->getNormalisableRange().convertFrom0to1 (juce::jlimit (0.0f, 1.0f, curve.points.front().v));
        const float value = parameterValue (Curve::paramId (slot));

        if (std::abs (value - target) > 1.0e-4f * std::max (std::abs (target), 1.0f))
            setParam (Curve::paramId (slot), target);
    }
}

//==============================================================================
void PelloryProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Never set a parameter from in here: the framework holds this parameter's listener lock,
    // and a host that is not told of a change made inside a parameter callback would keep a
    // pair the kick does not have. The other one of the pair follows on the message thread.
    if (parameterID == "distType")
        pendingCoupling.store (Coupling::fromDistType);
    else if (parameterID == "fxType")
        pendingCoupling.store (loadingState.load() ? Coupling::none : Coupling::fromFxType);

    updatePending.store (true);
    triggerAsyncUpdate();
}

void PelloryProcessor::applyPendingCoupling()
{
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    const auto source = pendingCoupling.exchange (Coupling::none);
    const float shaper = parameterValue ("distType");
    const float effect = parameterValue ("fxType");

    const char* follower = nullptr;
    float target = 0.0f;

    if (source == Coupling::fromDistType)
    {
        // The effect type takes the shaper, except that Off leaves Analog alone.
        if (std::abs (effect - shaper) > 0.5f && ! (shaper < 0.5f && effect > 4.5f))
            follower = "fxType", target = shaper;
    }
    else if (source == Coupling::fromFxType)
    {
        // The shaper takes the effect type; Analog has none, so it takes Off.
        target = effect <= 4.5f ? effect : 0.0f;

        if (std::abs (shaper - target) > 0.5f)
            follower = "distType";
    }

    if (follower != nullptr)
    {
        if (onMessageThread)
        {
            setParamAsEdit (follower, target);
        }
        else
        {
            // A host's save or restore on its own thread: the document needs the pair now, and
            // the host hears of it from the message thread.
            setParam (follower, target);
            owedHostEdit.store (source);
        }
    }

    if (onMessageThread)
    {
        const auto owed = owedHostEdit.exchange (Coupling::none);

        if (owed != Coupling::none)
        {
            const auto* followed = owed == Coupling::fromDistType ? "fxType" : "distType";
            setParamAsEdit (followed, parameterValue (followed));
        }
    }
}

void PelloryProcessor::handleAsyncUpdate()
{
    const juce::ScopedLock lock (updateLock);
    updatePending.store (false);

    applyPendingCoupling();

    const auto lengthMs = readParams().length;
    auto work = *getEnvelopes();

    if (std::abs (lengthMs - cachedLength) > 0.01f)
    {
        work.rescaleForLength (cachedLength, lengthMs);
        cachedLength = lengthMs;
    }

    followKnob (work.harm, parameterValue ("oscHarm"));
    followKnob (work.dist, parameterValue ("distMix"));

    for (int slot = 0; slot < Curve::numSlots; ++slot)
    {
        auto& curve = work.curves[(std::size_t) slot];
        auto* parameter = parameters.getParameter (Curve::paramId (slot));

        if (curve.points.size() < 2 || parameter == nullptr)
            continue;

        const auto& range = parameter->getNormalisableRange();
        const float knob = juce::jlimit (range.start, range.end, parameterValue (Curve::paramId (slot)));
        const float shift = range.convertTo0to1 (knob) - curve.points.front().v;

        if (std::abs (shift) > 1.0e-4f)
            for (auto& p : curve.points)
                p.v = juce::jlimit (0.0f, 1.0f, p.v + shift);
    }

    setEnvelopes (std::move (work));

    const float split = parameterValue ("importSplit");

    if (std::abs (split - cachedImportSplit) > 0.5f)
    {
        cachedImportSplit = split;

        // Only a SAMPLE kick follows the crossover: a SYNTHESIS kick has none, and a sampler
        // kick plays its sample whole.
        if (stateCache.importChoice.load() == 0)
            resplit (false);
    }

    ++stateVersion;
}

void PelloryProcessor::completePendingUpdates()
{
    const juce::ScopedLock lock (updateLock);

    // An update that moves a knob onto its curve schedules one more, which finds the pair in
    // step; the bound only guards against a pair that never settles.
    for (int round = 0; round < 8 && updatePending.load(); ++round)
        handleAsyncUpdate();
}

//==============================================================================
void PelloryProcessor::setParam (const juce::String& id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (std::isfinite (plainValue) ? parameter->convertTo0to1 (plainValue)
                                                                     : parameter->getDefaultValue());
}

void PelloryProcessor::setParamAsEdit (const juce::String& id, float plainValue)
{
    if (auto* parameter = parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        setParam (id, plainValue);
        parameter->endChangeGesture();
    }
}

float PelloryProcessor::parameterValue (const juce::String& id) const
{
    const auto* value = parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

//==============================================================================
void PelloryProcessor::refreshStateCache()
{
    static const juce::Identifier kDriveScale ("driveScale"), kShapeTilt ("shapeTilt"), kKeyHome ("keyHome"),
                                  kKickFilter ("kickFilter"), kDriveSoft ("driveSoft"), kSoftRetrigger ("softRetrigger"),
                                  kFxSerial ("fxSerial"), kClickSoft ("clickSoft"), kImportChoice ("importChoice");

    const auto& state = parameters.state;
    const auto readInt = [&state] (const juce::Identifier& id, int fallback) { return StoredNumber::readInt (state.getProperty (id), fallback); };

    // The drive factor scales a drive of 0..1 and stays within that; the home key is a MIDI note.
    const auto driveScale = (float) StoredNumber::read (state.getProperty (kDriveScale), 1.0);
    stateCache.driveScale.store (std::isnan (driveScale) ? 1.0f : juce::jlimit (0.0f, 1.0f, driveScale));
    stateCache.shapeTilt.store (readInt (kShapeTilt, 0));
    stateCache.keyHome.store (StoredNumber::readInt (state.getProperty (kKeyHome), 36, 0, 127));
    stateCache.kickFilter.store (readInt (kKickFilter, 0));
    stateCache.driveSoft.store (readInt (kDriveSoft, 0));
    stateCache.softRetrigger.store (readInt (kSoftRetrigger, 1));
    stateCache.fxSerial.store (readInt (kFxSerial, 0));
    stateCache.clickSoft.store (readInt (kClickSoft, 0));
    stateCache.importChoice.store (readInt (kImportChoice, 0));
}

void PelloryProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshStateCache();
}

void PelloryProcessor::valueTreeRedirected (juce::ValueTree&)
{
    refreshStateCache();
}

bool PelloryProcessor::cutSpan (float from, float to)
{
    auto set = *getEnvelopes();

    if (! set.cutSpan (from, to))
        return false;

    setEnvelopes (std::move (set));
    return true;
}
