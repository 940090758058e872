#pragma once

#include <vector>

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
        tension of its first point. The segment search is a binary search, so the cost is
        O(log n) in the number of points. A t that is not a number gives the first point's value.
    */
    [[nodiscard]] float valueAt (float t) const noexcept;

    /** Sorts the points by ascending t (unstable: points with equal t may swap). */
    void sortPoints();
};
