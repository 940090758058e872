#include "engine/OscShape.h"
#include "engine/MemoryBlockText.h"

#include <juce_core/juce_core.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{
    constexpr int cycleSize = OscShape::cycleSize;
    constexpr size_t rowSize = (size_t) OscShape::rowSize;
    constexpr int numTailHarmonics = 6;

    /** sin and cos of theta_k = k * 2 pi / 1024 for one cycle, formed as k * 2 pi * (1 / 1024). */
    struct CycleTables
    {
        CycleTables()
        {
            for (int k = 0; k < cycleSize; ++k)
            {
                const auto theta = (double) k * 6.283185307179586 * 0.0009765625;
                sinTable[(size_t) k] = std::sin (theta);
                cosTable[(size_t) k] = std::cos (theta);
            }
        }

        std::array<double, (size_t) cycleSize> sinTable {}, cosTable {};
    };

    const CycleTables& cycleTables()
    {
        static const CycleTables tables;
        return tables;
    }

    const float* row (const std::vector<float>& table, size_t index) noexcept
    {
        return table.data() + index * rowSize;
    }

    float peakMagnitude (const float* samples, int begin, int end) noexcept
    {
        float peak = 0.0f;

        for (int i = begin; i < end; ++i)
            peak = std::max (peak, std::abs (samples[i]));

        return peak;
    }

    /** Residual ratios in a total order: a residual that is not a number (left by a fundamental
        beyond the float range) after every number, and equal to another such one. */
    bool residualBefore (float a, float b) noexcept
    {
        return std::isnan (b) ? ! std::isnan (a) : a < b;
    }

    bool sameResidual (float a, float b) noexcept
    {
        return a == b || (std::isnan (a) && std::isnan (b));
    }

    void truncateCycles (OscShape& shape, size_t numCycles)
    {
        shape.cycleTimes.resize (numCycles);
        shape.table.resize (numCycles * rowSize);
    }

    /** The i-th little-endian float of a block. */
    float floatAt (const juce::MemoryBlock& block, size_t i) noexcept
    {
        const auto bits = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4 * i);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }

    /** Copies count little-endian floats from the block, starting at float first; false when one
        of them is not finite. */
    bool readFloats (const juce::MemoryBlock& block, size_t first, size_t count, std::vector<float>& out)
    {
        out.resize (count);

        for (size_t i = 0; i < count; ++i)
        {
            out[i] = floatAt (block, first + i);

            if (! std::isfinite (out[i]))
                return false;
        }

        return true;
    }

    void appendFloats (juce::MemoryOutputStream& out, const float* values, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            out.writeFloat (values[i]); // little-endian
    }

    // The largest stored block read, in bytes: far beyond any real shape (minutes of cycles),
    // and small enough that every size below stays within 32-bit counts.
    constexpr size_t maxStoredBytes = (size_t) 1 << 30;
}

//==============================================================================
OscShape::Fundamental OscShape::fundamentalOf (const float* x) noexcept
{
    const auto& tables = cycleTables();
    double c = 0.0, s = 0.0, energy = 0.0;

    for (size_t k = 0; k < (size_t) cycleSize; ++k)
    {
        c += (double) x[k] * tables.cosTable[k];
        s += (double) x[k] * tables.sinTable[k];
        energy += (double) x[k] * (double) x[k];
    }

    c /= 512.0;
    s /= 512.0;

    Fundamental f;
    f.amp = (float) std::sqrt (c * c + s * s);
    f.phase = (float) std::atan2 (c, s);

    double residual = 0.0;

    for (size_t k = 0; k < (size_t) cycleSize; ++k)
    {
        const auto theta = (double) k * 6.283185307179586 * 0.0009765625;
        const auto e = (double) x[k] - (double) f.amp * std::sin (theta + (double) f.phase);
        residual += e * e;
    }

    f.residualDb = (float) (10.0 * std::log10 ((residual + 1.0e-12) / (energy + 1.0e-12)));
    return f;
}

float OscShape::phaseDistance (float phase1, float phase2) noexcept
{
    auto d = std::abs (phase1 - phase2);

    if (d > 3.1415927f)
        d = 6.2831855f - d;

    return d;
}

//==============================================================================
void OscShape::dropUnreliableTail()
{
    auto n = cycleTimes.size();
    jassert (table.size() == n * rowSize);

    if (table.size() != n * rowSize)
        return;

    // Weak cycles from the middle on: a small fundamental that explains little of the cycle.
    for (auto j = std::max ((size_t) 2, n / 2); j < n; ++j)
    {
        const auto f = fundamentalOf (row (table, j));

        if (f.amp < 0.6f && f.residualDb > -6.0f)
        {
            truncateCycles (*this, j);
            n = j;
            break;
        }
    }

    // Each row's fundamental is worked out once however many cycles go: a long shape whose end
    // goes cycle by cycle would otherwise cost time in the square of its length.
    std::vector<Fundamental> fundamentals (n);
    std::vector<bool> known (n, false);

    const auto fundamentalAt = [&] (size_t r) -> const Fundamental&
    {
        if (! known[r])
        {
            fundamentals[r] = fundamentalOf (row (table, r));
            known[r] = true;
        }

        return fundamentals[r];
    };

    // The residual ratios of rows n/2 .. n-2 in ascending order, those that are not a number
    // last. As n only falls, both ends of that window move down: rows leave at the top and enter
    // at the bottom. Cycles that go for other reasons between two asks move it further, down to
    // below the rows it held.
    std::vector<float> window;
    auto windowLow = n, windowHigh = n; // rows windowLow .. windowHigh - 1 are in it

    const auto medianResidual = [&] (size_t cycles)
    {
        const auto low = cycles / 2, high = cycles - 1;
        jassert (low <= windowLow && high <= windowHigh);

        // Rows at or above the new high end leave; rows of the new range below the window enter,
        // sorted at once into an empty window (on the first ask, or when all of it left).
        for (auto r = std::max (windowLow, high); r < windowHigh; ++r)
        {
            // The value stored for the row is found exactly: it is the same float, or also not a
            // number.
            const auto value = fundamentalAt (r).residualDb;
            const auto found = std::lower_bound (window.begin(), window.end(), value, residualBefore);
            jassert (found != window.end() && sameResidual (*found, value));

            if (found != window.end() && sameResidual (*found, value))
                window.erase (found);
        }

        const auto enteringEnd = std::min (windowLow, high);

        if (window.empty())
        {
            for (auto r = low; r < enteringEnd; ++r)
                window.push_back (fundamentalAt (r).residualDb);

            std::sort (window.begin(), window.end(), residualBefore);
        }
        else
        {
            for (auto r = low; r < enteringEnd; ++r)
            {
                const auto value = fundamentalAt (r).residualDb;
                window.insert (std::upper_bound (window.begin(), window.end(), value, residualBefore), value);
            }
        }

        windowLow = low;
        windowHigh = high;
        return window[window.size() / 2];
    };

    // A ragged end, one cycle at a time.
    while (n >= 3)
    {
        const auto* last = row (table, n - 1);
        const auto* prev = row (table, n - 2);
        const auto fl = fundamentalAt (n - 1);
        const auto fp = fundamentalAt (n - 2);

        const auto residualTooHigh = [&]
        {
            if (n < 5 || fl.amp >= 0.85f || fl.residualDb <= -15.0f)
                return false;

            // False for a median that is not a number.
            return fl.residualDb > medianResidual (n) + 6.0f;
        };

        const auto drop = phaseDistance (fl.phase, fp.phase) > 0.5f
                       || fl.amp < 0.5f * fp.amp
                       || peakMagnitude (last, 768, 1024) < 0.25f * peakMagnitude (last, 0, 256)
                       || (std::abs (last[0]) > 0.05f && std::abs (last[0]) > 4.0f * std::abs (prev[cycleSize]))
                       || residualTooHigh();

        if (! drop)
            break;

        --n;
        truncateCycles (*this, n);
    }

    if (! side.empty())
        side.resize (table.size(), 0.0f);
}

void OscShape::computeTail()
{
    tailValid = false;
    const auto n = cycleTimes.size();

    if (n == 0 || table.size() != n * rowSize)
        return;

    auto reference = fundamentalOf (row (table, n - 1));

    if (n >= 2)
    {
        const auto fp = fundamentalOf (row (table, n - 2));

        if (phaseDistance (reference.phase, fp.phase) > 0.5f || reference.amp < 0.5f * fp.amp)
            reference = fp;
    }

    const auto refAmp = reference.amp;
    const auto refPhase = reference.phase;
    tailAmp = refAmp;
    tailPhase = refPhase;
    tailRow.clear();
    tailValid = refAmp > 0.0001f;

    if (! tailValid)
        return;

    // Without a row the reference's fundamental continues as a sine, which rows at the float
    // limit can put beyond the float range: then there is no tail.
    const auto withoutRow = [this]
    {
        tailRow.clear();
        tailValid = std::isfinite (tailAmp);
    };

    // The last rows that match the reference, newest first.
    std::vector<const float*> rows;

    for (size_t i = 0; i < std::min (n, (size_t) 3); ++i)
    {
        const auto* r = row (table, n - 1 - i);
        const auto f = fundamentalOf (r);

        if (phaseDistance (f.phase, refPhase) > 0.5f || f.amp < 0.5f * refAmp || f.amp > 2.0f * refAmp)
            break;

        rows.push_back (r);
    }

    if (rows.empty())
    {
        withoutRow();
        return;
    }

    // The mean and the first six harmonics over the rows taken.
    const auto& tables = cycleTables();
    const auto count = (double) (cycleSize * (int) rows.size());
    double dc = 0.0;
    std::array<double, numTailHarmonics + 1> a {}, b {};

    for (const auto* r : rows)
    {
        for (size_t m = 0; m < (size_t) cycleSize; ++m)
        {
            const auto x = (double) r[m];
            dc += x;

            for (size_t h = 1; h <= (size_t) numTailHarmonics; ++h)
            {
                const auto index = (h * m) % (size_t) cycleSize;
                a[h] += x * tables.cosTable[index];
                b[h] += x * tables.sinTable[index];
            }
        }
    }

    dc /= count;

    for (size_t h = 1; h <= (size_t) numTailHarmonics; ++h)
    {
        a[h] *= 2.0 / count;
        b[h] *= 2.0 / count;
    }

    const auto fundamental = std::sqrt (a[1] * a[1] + b[1] * b[1]);
    const auto threshold = 0.01 * fundamental;

    for (size_t h = 2; h <= (size_t) numTailHarmonics; ++h)
        if (std::sqrt (a[h] * a[h] + b[h] * b[h]) < threshold)
            a[h] = b[h] = 0.0;

    if (std::abs (dc) < threshold)
        dc = 0.0;

    tailRow.resize (rowSize);

    for (size_t l = 0; l < rowSize; ++l)
    {
        const auto m = l % (size_t) cycleSize;
        auto y = dc;

        for (size_t h = 1; h <= (size_t) numTailHarmonics; ++h)
        {
            const auto index = (h * m) % (size_t) cycleSize;
            y += a[h] * tables.cosTable[index] + b[h] * tables.sinTable[index];
        }

        tailRow[l] = (float) y;
    }

    // A row built from rows at the float limit can reach beyond it.
    const auto peak = peakMagnitude (tailRow.data(), 0, (int) rowSize);
    const auto rowIsFinite = std::all_of (tailRow.begin(), tailRow.end(), [] (float x) { return std::isfinite (x); });

    if (peak < 1.0e-6f || ! rowIsFinite)
    {
        withoutRow();
        return;
    }

    for (auto& x : tailRow)
        x /= peak;

    tailAmp = (float) (fundamental / (double) peak);
    tailPhase = (float) std::atan2 (a[1], b[1]);
}

//==============================================================================
OscShape OscShape::fromLegacy (const std::vector<float>& times, const std::vector<float>& rows, int floatsPerRow)
{
    OscShape shape;
    shape.cycleTimes = times;
    shape.legacy = true;

    jassert (floatsPerRow == 1024 || floatsPerRow == 1025);

    if (floatsPerRow == 1024 || floatsPerRow == 1025)
    {
        const auto k = (size_t) floatsPerRow;
        shape.table.reserve (std::min (times.size(), rows.size() / k) * rowSize);

        for (size_t b = 0; b < times.size() && rows.size() >= k * (b + 1); ++b)
        {
            const auto* src = rows.data() + k * b;
            shape.table.insert (shape.table.end(), src, src + cycleSize);
            shape.table.push_back (k == 1024 ? src[0] : src[1024]);
            shape.table.insert (shape.table.end(), src + 1, src + 257);
        }
    }

    shape.computeTail();
    return shape;
}

juce::String OscShape::toStoredForm() const
{
    if (! isWaveTable())
        return {};

    juce::MemoryOutputStream out ((2 + cycleTimes.size() + table.size()) * sizeof (float));
    out.writeFloat ((float) cycleTimes.size());
    out.writeFloat ((float) rowSize);
    appendFloats (out, cycleTimes.data(), cycleTimes.size());
    appendFloats (out, table.data(), table.size());
    return MemoryBlockText::encode (out.getData(), out.getDataSize());
}

juce::String OscShape::toStoredSideForm() const
{
    if (side.empty() || side.size() != table.size())
        return {};

    juce::MemoryOutputStream out (side.size() * sizeof (float));
    appendFloats (out, side.data(), side.size());
    return MemoryBlockText::encode (out.getData(), out.getDataSize());
}

bool OscShape::fromStoredForm (const juce::String& shapeText, const juce::String& sideText, OscShape& out)
{
    juce::MemoryBlock block;

    if (! MemoryBlockText::decode (shapeText, block, maxStoredBytes) || block.getSize() < 8)
        return false;

    const auto numFloats = block.getSize() / 4;
    const auto storedCycles = floatAt (block, 0);
    const auto storedRowSize = floatAt (block, 1);

    // Range checks on the floats themselves, so that their conversion to integers is defined.
    if (! (storedCycles >= 1.0f && storedCycles < (float) numFloats)
        || ! (storedRowSize >= 1024.0f && storedRowSize < (float) rowSize + 1.0f))
        return false;

    const auto n = (std::uint64_t) storedCycles;
    const auto k = (std::uint64_t) storedRowSize;

    if ((k != 1024 && k != 1025 && k != rowSize) || 2 + n + n * k != (std::uint64_t) numFloats)
        return false;

    std::vector<float> times, rows;

    if (! readFloats (block, 2, (size_t) n, times) || ! readFloats (block, 2 + (size_t) n, (size_t) (n * k), rows))
        return false;

    OscShape shape;

    if (k == rowSize)
    {
        shape.cycleTimes = std::move (times);
        shape.table = std::move (rows);

        juce::MemoryBlock sideBlock;
        const auto tableBytes = shape.table.size() * sizeof (float);
        std::vector<float> sideFloats;

        if (MemoryBlockText::decode (sideText, sideBlock, tableBytes) && sideBlock.getSize() == tableBytes
            && readFloats (sideBlock, 0, shape.table.size(), sideFloats))
            shape.side = std::move (sideFloats);
    }
    else
    {
        shape = fromLegacy (times, rows, (int) k);
    }

    shape.dropUnreliableTail();
    shape.computeTail();
    out = std::move (shape);
    return true;
}
