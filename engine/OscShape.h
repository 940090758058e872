#pragma once

#include <cstddef>
#include <vector>

namespace juce
{
    class String;
}

/** The wave-table oscillator of a SYNTHESIS kick.

    Row layout (rows of table and side, and tailRow): sample k (0..1280) belongs to the oscillator
    phase k/1024 of the cycle; samples 0..1023 are one cycle, 1024 is the wrap sample (phase 1)
    and 1025..1280 are guard samples continuing past phase 1, so a reader may interpolate linearly
    at any position below 1280 without wrapping.

    A shape with no cycles, or whose table is not exactly cycles x rowSize floats, is no wave
    table. Built privately and published as a shared pointer to const that is never changed again.
*/
struct OscShape
{
    /** Floats per row: 1024 samples of one cycle, a wrap sample and 256 guard samples. */
    static constexpr int rowSize = 1281;

    /** Samples per cycle within a row. */
    static constexpr int cycleSize = 1024;

    /** N entries, ascending: the start time in seconds of each cycle from the start of the kick. */
    std::vector<float> cycleTimes;

    /** N rows of rowSize floats, row r at floats rowSize * r onward. */
    std::vector<float> table;

    /** Empty for a mono kick, else the stereo side table in the layout of table. */
    std::vector<float> side;

    /** True when the shape was converted from an older stored layout. */
    bool legacy = false;

    /** Amplitude of the fundamental that continues the sound after the last cycle. */
    float tailAmp = 0.0f;

    /** Phase of that fundamental in radians. */
    float tailPhase = 0.0f;

    /** True when a tail exists. */
    bool tailValid = false;

    /** Empty, or one row of rowSize floats that continues the sound after the last cycle. */
    std::vector<float> tailRow;

    /** Number of cycles (rows). */
    [[nodiscard]] int numCycles() const noexcept { return (int) cycleTimes.size(); }

    /** True when this is a playable wave table: at least one cycle and exactly one row per cycle. */
    [[nodiscard]] bool isWaveTable() const noexcept
    {
        return ! cycleTimes.empty() && table.size() == cycleTimes.size() * (size_t) rowSize;
    }

    //==============================================================================
    // Cleaning, tail and stored form (OscShape.cpp)

    /** The fundamental of one cycle, a * sin (theta + phase) over the cycle's phase theta. */
    struct Fundamental
    {
        /** Amplitude (rows are scaled to a peak of 1). */
        float amp = 0.0f;

        /** Phase in radians, -pi..pi. */
        float phase = 0.0f;

        /** How much of the cycle's energy the fundamental leaves unexplained, in dB: 0 for
            nothing explained, very negative for a pure sine. */
        float residualDb = 0.0f;
    };

    /** The fundamental of the first cycleSize samples of a row (the wrap and guard samples take
        no part), by direct sums in double precision. */
    static Fundamental fundamentalOf (const float* row) noexcept;

    /** The distance of two phases in radians, 0..pi. */
    static float phaseDistance (float phase1, float phase2) noexcept;

    /** Removes untrustworthy cycles from the end: weak cycles from the middle on, then, one by
        one, a last cycle that breaks with the one before it (phase, level, decay within the
        cycle, a jump at the seam, an unexplained residual). Never leaves fewer than two cycles;
        the side table is kept as long as the table. Needs exactly one row per cycle time.
        Message thread only. */
    void dropUnreliableTail();

    /** Sets tailAmp, tailPhase, tailValid and tailRow from the last cycles: the fundamental of
        the last reliable cycle and a row averaged over up to three matching last cycles, kept to
        six harmonics and scaled to a peak of 1. A row that would reach beyond the float range is
        left out, and without a row a fundamental beyond it gives no tail, so that a valid tail is
        finite. Call it after every change of the rows. Message thread only. */
    void computeTail();

    /** A shape built from rows of an older stored layout, 1024 or 1025 floats per cycle (the
        1025th float is the wrap sample; without it the wrap repeats sample 0). Stops at the first
        cycle whose row the floats do not hold in full. The result is legacy, has no side table
        and has its tail computed. */
    static OscShape fromLegacy (const std::vector<float>& cycleTimes, const std::vector<float>& rows,
                                int floatsPerRow);

    /** The stored form of a wave table (the state property "oscShape"): memory-block base-64 of
        little-endian floats N, rowSize, the N cycle times, then the N rows. Empty for a shape
        that is no wave table. */
    [[nodiscard]] juce::String toStoredForm() const;

    /** The stored form of the side table (the state property "oscShapeSide"): its floats with no
        header. Empty when there is no side table exactly as long as the table. */
    [[nodiscard]] juce::String toStoredSideForm() const;

    /** Reads a stored shape, as untrusted text, into out.

        Accepted only when the text decodes to at least two floats, the cycle count N is above 0,
        the floats per row are 1024, 1025 or 1281, the block holds exactly 2 + N + N * floats per
        row whole floats, and every float is finite. Rows of 1281 floats are taken as they are,
        with the side table when sideText decodes to exactly the table's size of finite floats;
        older rows go through fromLegacy. The shape is then cleaned (dropUnreliableTail) and its
        tail computed.

        @returns false (out untouched) for text that fails any test.
    */
    static bool fromStoredForm (const juce::String& shapeText, const juce::String& sideText, OscShape& out);
};
