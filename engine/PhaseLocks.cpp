// Phase locks: the frequency offsets that land the oscillator's phase on the lock phase of each
// locked pitch point, and the capture of the phase a point has now.

#include "engine/Envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
    /** Evaluates a curve at times that never decrease, walking the segments instead of searching
        them. Gives exactly Envelope::valueAt's result: the same operations on the same types, with
        each segment's logarithms and shape divisor worked out once when the cursor enters it.
    */
    class CurveCursor
    {
    public:
        explicit CurveCursor (const Envelope& e) noexcept : envelope (e), points (e.points) {}

        float valueAt (float t) noexcept
        {
            const auto n = points.size();

            if (n == 0)
                return envelope.kind == 0 ? 50.0f : 0.0f;

            if (t <= points.front().t || n == 1)
                return points.front().v;

            if (t >= points.back().t)
                return points.back().v;

            if (index == 0 || points[index].t < t)
            {
                index = std::max<std::size_t> (index, 1);

                while (index < n - 1 && points[index].t < t)
                    ++index;

                enterSegment();
            }

            float u = (t - startTime) / duration;
            u = u > 0.0f ? (u < 1.0f ? u : 1.0f) : 0.0f;

            float s = u;

            if (isShaped)
                s = std::expm1 (exponent * u) / shapeDivisor;

            const float y = a + (b - a) * s;
            return isPitch ? std::exp (y) : y;
        }

    private:
        void enterSegment() noexcept
        {
            const auto& p0 = points[index - 1];
            const auto& p1 = points[index];

            startTime = p0.t;
            duration = std::max (p1.t - p0.t, 1.0e-6f);
            a = p0.v;
            b = p1.v;

            if (isPitch)
            {
                a = std::log (std::max (a, 1.0f));
                b = std::log (std::max (b, 1.0f));
            }

            exponent = 6.0f * p0.c;

            if (a < b)
                exponent = -exponent;

            isShaped = std::abs (exponent) >= 1.0e-4f;
            shapeDivisor = isShaped ? std::expm1 (exponent) : 1.0f;
        }

        const Envelope& envelope;
        const std::vector<EnvelopePoint>& points;
        const bool isPitch = envelope.kind == 0;
        std::size_t index = 0; // the segment's end point; 0 until the cursor enters a segment
        float startTime = 0.0f, duration = 1.0f, a = 0.0f, b = 0.0f, exponent = 0.0f, shapeDivisor = 1.0f;
        bool isShaped = false;
    };
}

void Envelope::computePhaseLocks (float lengthSeconds, double sampleRate,
                                  std::vector<LockSpan>& spans, std::vector<float>* phases) const
{
    spans.clear();

    if (phases != nullptr)
        phases->clear();

    const double samplesPerUnit = (double) lengthSeconds * sampleRate;
    CurveCursor cursor (*this);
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
