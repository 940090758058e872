// Phase locks: the frequency offsets that land the oscillator's phase on the lock phase of each
// locked pitch point, and the capture of the phase a point has now.

#include "engine/Envelope.h"
#include "engine/EnvelopeCursor.h"
#include "engine/KickParams.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
    /** The time up to which a lock is integrated. Shortening the kick leaves pitch points beyond
        its end at their absolute times, so a point can lie as far out as the end of the longest
        kick (give or take the rounding of the rescaling, hence the margin), never further. A
        stored time beyond that, up to the float maximum, counts as lying there: the integration
        never runs over more samples than the longest kick has. */
    float latestLockTime (float lengthSeconds) noexcept
    {
        const double longest = KickParams::longestLengthMs * 0.001 * 1.001;
        return (float) std::max (1.0, longest / std::max ((double) lengthSeconds, 0.01));
    }
}

void Envelope::computePhaseLocks (float lengthSeconds, double sampleRate,
                                  std::vector<LockSpan>& spans, std::vector<float>* phases) const
{
    spans.clear();

    if (phases != nullptr)
        phases->clear();

    const double samplesPerUnit = (double) lengthSeconds * sampleRate;
    EnvelopeCursor cursor (*this);
    const float latest = latestLockTime (lengthSeconds);
    float previous = 0.0f;
    double accumulated = 0.0; // oscillator phase in cycles since the note start

    for (const auto& point : points)
    {
        const float t = std::min (point.t, latest);

        if (! point.lock || ! (t > previous))
            continue;

        const auto first = (std::int64_t) std::ceil ((double) previous * samplesPerUnit);
        const auto end = (std::int64_t) std::ceil ((double) t * samplesPerUnit);
        double sum = 0.0;

        for (auto k = first; k < end; ++k)
            sum += (double) std::max (cursor.valueAt ((float) ((double) k / samplesPerUnit)), 1.0f) / sampleRate;

        accumulated += sum;
        const double natural = accumulated - std::floor (accumulated);

        if (phases != nullptr)
            phases->push_back ((float) natural);

        // The shortest way to the lock phase: never more than half a cycle either way.
        double correction = (double) point.lp - natural;
        correction -= std::round (correction);

        const float seconds = (t - previous) * lengthSeconds;
        const double rate = correction / std::max ((double) seconds, 1.0e-4);
        spans.push_back ({ previous, t, (float) rate });

        accumulated += correction;
        previous = t;
    }
}

void Envelope::capturePhaseLock (int index, float lengthSeconds, double sampleRate)
{
    if (index < 0 || index >= (int) points.size())
        return;

    auto& target = points[(std::size_t) index];
    target.lock = true;
    target.lp = 0.0f;

    std::vector<LockSpan> spans;
    std::vector<float> phases;
    computePhaseLocks (lengthSeconds, sampleRate, spans, &phases);

    const float latest = latestLockTime (lengthSeconds);
    float previous = 0.0f;
    std::size_t counted = 0;

    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto& point = points[i];
        const float t = std::min (point.t, latest);

        if (! point.lock || ! (t > previous))
            continue;

        if ((int) i == index)
        {
            if (counted < phases.size())
                target.lp = phases[counted];

            return;
        }

        ++counted;
        previous = t;
    }
}
