#pragma once

#include <vector>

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
};
