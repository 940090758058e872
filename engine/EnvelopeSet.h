#pragma once

#include "engine/Envelope.h"

#include <array>
#include <juce_core/juce_core.h>

/** The borders of the four regions Attack, Punch, Body and Tail, as fractions of the kick's
    length, and the blend of the four region gains over them. */
struct Regions
{
    /** End of Attack, start of Punch. */
    float attackEnd = 1.0f;

    /** End of Punch, start of Body; never below attackEnd. */
    float punchEnd = 1.0f;

    /** End of Body, start of Tail; never below punchEnd. */
    float bodyEnd = 1.0f;

    /** The linear gain at normalised time t for the four region gains in dB (attack, punch,
        body, tail), with raised-cosine crossfades around the three borders.
        @param t         time as a fraction of the kick's length (0..1)
        @param regions   the region borders
        @param gainsDb   four gains in dB in the order attack, punch, body, tail
    */
    static float smoothGain (float t, const Regions& regions, const float* gainsDb) noexcept;

    /** The four region gains in dB (attack, punch, body, tail) as linear factors. */
    static std::array<float, 4> gainFactors (const float* gainsDb) noexcept;

    /** smoothGain for gains already turned into factors by gainFactors: the same value, without
        the four powers per call. */
    static float smoothFactor (float t, const Regions& regions, const std::array<float, 4>& factors) noexcept;
};

/** The 15 knob-curve slots, each tied to a parameter. */
struct Curve
{
    /** Slot numbers; each is named after its parameter id. */
    enum Slot
    {
        oscDrive = 0,
        oscH2,
        oscH3,
        oscH4,
        clickPitch,
        clickHP,
        clickLP,
        distAmt,
        distGain,
        distHP,
        distLP,
        eqShape,
        outGain,
        masterHP,
        masterLP,
        numSlots
    };

    /** The parameter id of a slot 0..14. */
    static juce::String paramId (int slot);

    /** The upper-case display name of a slot 0..14. */
    static juce::String displayName (int slot);

    /** The slot whose parameter id equals id exactly (case-sensitive), or -1. */
    static int fromParamId (const juce::String& id);

    /** Maps a curve value to the slot's parameter value: v is clamped to 0..1, raised to the power
        1/skew when the slot is skewed, and spread over the parameter's range (the parameter's own
        normalised range, without its step).
        @param slot  the slot 0..14
        @param v     the curve value, nominally 0..1
        @returns     the parameter value in the parameter's own unit
    */
    static float toParamValue (int slot, float v) noexcept;
};

/** All curves of a kick. A value type: copies are independent. */
struct EnvelopeSet
{
    /** Builds the default kick's curves. */
    EnvelopeSet();

    EnvelopeSet (const EnvelopeSet&) = default;
    EnvelopeSet (EnvelopeSet&&) noexcept = default;
    EnvelopeSet& operator= (const EnvelopeSet&) = default;
    EnvelopeSet& operator= (EnvelopeSet&&) noexcept = default;
    ~EnvelopeSet() = default;

    /** Pitch curve in Hz (kind 0). */
    Envelope pitch;

    /** Oscillator amplitude, 0..1. */
    Envelope amp;

    /** Click layer amplitude, 0..1. */
    Envelope clickAmp;

    /** Wet mix of the effect stage, 0..1. */
    Envelope dist;

    /** Harmonics level, 0..1. */
    Envelope harm;

    /** The knob curves, indexed by Curve slot (values 0..1). */
    std::array<Envelope, Curve::numSlots> curves;

    /** True when knob curve i holds two or more points whose values are not all within 1e-4 of
        the first point's value (kept by the processor's publication). */
    std::array<bool, Curve::numSlots> curveOn {};

    /** Phase-lock spans computed from the locked pitch points, in ascending time order. */
    std::vector<LockSpan> lockSpans;

    /** Region threshold in Hz: Attack ends where the pitch falls to this. */
    float hzAttack = 4000.0f;

    /** Region threshold in Hz: Punch ends where the pitch falls to this. */
    float hzPunch = 262.0f;

    /** Region threshold in Hz: Body ends where the pitch falls to this. */
    float hzBody = 65.0f;

    /** Time t of the first pitch point with kf, -1 when there is none. */
    float kfTime = -1.0f;

    /** The region borders where the pitch curve passes hzAttack, hzPunch and hzBody, each found
        by a scan of 401 evenly spaced times. */
    [[nodiscard]] Regions regions() const noexcept;

    /** Rescales all twenty curves for a new kick length so that every point keeps its absolute
        time. Pitch points may end up beyond 1; every other curve is squeezed into the new length
        and ends there with the value it had at that time (amp and clickAmp with their old end
        value). Lock spans are not touched: the publication recomputes them.
        @param oldLength  the length the curves were made for, in ms
        @param newLength  the new length in ms (below 1 ms counts as 1 ms)
    */
    void rescaleForLength (float oldLength, float newLength);

    /** Cuts the span from..to (normalised times) out of all twenty curves (see Envelope::cutSpan).
        @returns false, changing nothing, unless 0 <= from, to <= 1 and to > from + 1e-5
    */
    bool cutSpan (float from, float to);
};
