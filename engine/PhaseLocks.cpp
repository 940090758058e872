// Phase locks: the frequency offsets that land the oscillator's phase on the lock phase of each
// locked pitch point, and the capture of the phase a point has now.

#include "engine/Envelope.h"
#include "engine/EnvelopeCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void Envelope::computePhaseLocks (float lengthSeconds, double sampleRate,
                                  std::vector<LockSpan>& spans, std::vector<float>* phases) const
{
    spans.clear();

    if (phases != nullptr)
        phases->clear();

    const double samplesPerUnit = (double) lengthSeconds * sampleRate;
    EnvelopeCursor cursor (*this);
    float previous = 0.0f;
    double accumulated = 0.0; // oscillator phase in cycles since the note start

    for (const auto& point : points)
    {
        if (! point.lock || ! (point.t > previous))
            continue;

        const auto first = (std::int64_t) std::ceil ((double) previous * samplesPerUnit);
        const auto end = (std::int64_t) std::ceil ((double) point.t * samplesPerUnit);
        double sum = 0.0;

        for (auto k = first; k < end; ++k)
        {
            const auto t = (float) ((double) k / samplesPerUnit);
            sum += (double) std::max (cursor.valueAt (t), 1.0f) / sampleRate;
        }

        accumulated += sum;
        const double natural = accumulated - std::floor (accumulated);

        if (phases != nullptr)
            phases->push_back ((float) natural);

        // The shortest way to the lock phase: never more than half a cycle either way.
        double correction = (double) point.lp - natural;
        correction -= std::round (correction);

        const float seconds = (point.t - previous) * lengthSeconds;
        const double rate = correction / std::max ((double) seconds, 1.0e-4);
        spans.push_back ({ previous, point.t, (float) rate });

        accumulated += correction;
        previous = point.t;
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

    float previous = 0.0f;
    std::size_t counted = 0;

    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const auto& point = points[i];

        if (! point.lock || ! (point.t > previous))
            continue;

        if ((int) i == index)
        {
            if (counted < phases.size())
                target.lp = phases[counted];

            return;
        }

        ++counted;
        previous = point.t;
    }
}
