#pragma once

#include <vector>

namespace juce
{
    class Identifier;
    class ValueTree;
}

/** One breakpoint of a curve. Every field defaults to zero or false. */
struct EnvelopePoint
{
    /** Time as a fraction of the kick's length (0 = note start, 1 = end). Pitch points may lie
        beyond 1 after the length was shortened. */
    float t = 0.0f;

    /** Value: Hz on the pitch curve, 0..1 on every other curve. */
    float v = 0.0f;

    /** Tension of the segment that starts at this point; editors produce -1..1, any value works. */
    float c = 0.0f;

    /** Phase lock (pitch curve only). */
    bool lock = false;

    /** Lock phase in cycles (0..1): the oscillator phase enforced at this point, counted from the
        note start without the start phase. */
    float lp = 0.0f;

    /** Key tracking starts at this point (pitch curve only; the first such point counts). */
    bool kf = false;

    /** The lock was set automatically by the synthesis analysis; meaningful only with lock. */
    bool al = false;
};

/** One stretch between two locked pitch points, with the constant frequency offset that lands
    the oscillator's phase on the locked point's lock phase. */
struct LockSpan
{
    /** Normalised start time: the previous locked point's time, 0 for the first span. */
    float t0 = 0.0f;

    /** Normalised time of the locked point that ends the span. */
    float t1 = 0.0f;

    /** Frequency offset in Hz added to the pitch curve for t0 <= t < t1. */
    float rate = 0.0f;
};

/** A breakpoint curve over the kick's length. */
struct Envelope
{
    /** 0 = pitch curve (Hz, interpolated on a logarithmic scale); anything else = amplitude-like
        curve (interpolated linearly). */
    int kind = 1;

    /** The breakpoints in ascending order of t (every writer keeps this sorted). */
    std::vector<EnvelopePoint> points;

    /** The curve's value at normalised time t.

        An empty curve gives 50 (pitch) or 0 (other kinds); before the first and after the last
        point the end values are returned as stored. Between points the segment is shaped by the
        tension of its first point (see EnvelopeCursor::Segment); any finite tension gives values
        between the segment's end values. The segment search is a binary search, so the cost is
        O(log n) in the number of points. A t that is not a number gives the first point's value.
    */
    [[nodiscard]] float valueAt (float t) const noexcept;

    /** Sorts the points by ascending t (unstable: points with equal t may swap). */
    void sortPoints();

    /** Inserts a point at normalised time t (clamped to 0..1) that lies on the curve, bending the
        two halves of a shaped segment so that the curve keeps its shape.
        @returns the new point's index
    */
    int insertPointOnCurve (float t);

    /** The tension (-1..1) that makes the segment from point segment to point segment + 1 pass
        value at its middle time. The value is on the segment's interpolation scale: ln(max(Hz, 1))
        on a pitch curve, the plain value otherwise. A flat segment gives 0.
    */
    [[nodiscard]] float tensionForMid (std::size_t segment, float value) const;

    /** Cuts the span from..to (normalised times) out of the curve: points inside it go, points at
        or after its end move back by its length (never to or before its start). A curve of fewer
        than two points is left alone.
    */
    void cutSpan (float from, float to);

    /** Works out the lock spans of a pitch curve: for each locked point later than the previous
        counted one, the constant offset in Hz that lands the oscillator's phase (integrated sample
        by sample over the curve's own pitch) on the point's lock phase.
        @param lengthSeconds  the kick's length as the engine uses it, max(length ms / 1000, 0.01)
        @param sampleRate     the engine's sample rate in Hz
        @param spans          replaced by one span per counted lock
        @param phases         when given, replaced by the natural phase (cycles, 0..1) at each lock
    */
    void computePhaseLocks (float lengthSeconds, double sampleRate,
                            std::vector<LockSpan>& spans, std::vector<float>* phases) const;

    /** Locks pitch point index at the phase it has now, with all earlier locks in force, so that
        the sound does not change. An index outside the curve does nothing; a point that does not
        count as a lock (at time 0, say) gets lock phase 0.
        @param lengthSeconds  as for computePhaseLocks
        @param sampleRate     as for computePhaseLocks
    */
    void capturePhaseLock (int index, float lengthSeconds, double sampleRate);

    /** The curve as a state-tree node of the given type: attribute kind ("pitch" or "amp") and
        one "pt" child per point in point order, with t, v and c, and lock, lp, kf and al only
        where the flags are set. Numbers are stored as doubles, so every float reads back
        exactly. (Defined in CurveSerialisation.cpp.) */
    [[nodiscard]] juce::ValueTree toValueTree (const juce::Identifier& name) const;

    /** Reads a curve node written by toValueTree.

        Every child, whatever its type, is one point; missing attributes read as 0 or false.
        Points with a value that is not a finite float are dropped, the rest sorted by t, and
        tensions are limited to -1..1, the range the editors produce. Numbers are read with
        StoredNumber. The
        result takes the fallback's kind; it is a copy of the fallback when the node is invalid
        or yields fewer than two points. (Defined in CurveSerialisation.cpp.)
    */
    static Envelope fromValueTree (const juce::ValueTree& node, const Envelope& fallback);
};
