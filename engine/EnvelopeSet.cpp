/*
 * Builds the default curves, derives the region borders from the pitch curve, blends four gains
 * across those borders and maps knob-curve values to parameter units. The borders come from
 * scanning the pitch in three chained passes, and the gain blend takes them as plain input, so
 * they go stale when the pitch curve or a threshold changes. The knob-curve tables are indexed by
 * slot number and must stay in the order of Curve::Slot.
 */
#include "engine/EnvelopeSet.h"

#include <cmath>

namespace
{
    constexpr const char* curveParamIds[Curve::numSlots] = {
        "oscDrive", "oscH2", "oscH3", "oscH4", "clickPitch", "clickHP", "clickLP", "distAmt",
        "distGain", "distHP", "distLP", "eqShape", "outGain", "masterHP", "masterLP"
    };

    constexpr const char* curveDisplayNames[Curve::numSlots] = {
        "DRIVE", "H2", "H3", "H4", "CLICK PITCH", "CLICK HP", "CLICK LP", "DIST AMOUNT",
        "DIST GAIN", "DIST HP", "DIST LP", "SHAPE", "OUTPUT", "LOW CUT", "HIGH CUT"
    };

    // Ranges of slots 4..14; slots 0..3 map onto 0..1 directly.
    constexpr int firstRangedSlot = 4;
    // Entry k belongs to slot k + 4, so a new slot needs an entry in all three range tables and in
    // both name tables.
    constexpr float rangeStart[11] = { -24.0f, 20.0f, 20.0f, 0.0f, -24.0f, 20.0f, 100.0f, -10.0f, -48.0f, 20.0f, 80.0f };
    constexpr float rangeEnd[11] = { 24.0f, 20000.0f, 20000.0f, 1.0f, 12.0f, 5000.0f, 20000.0f, 10.0f, 12.0f, 10000.0f, 17000.0f };
    constexpr float rangeSkew[11] = { 1.0f, 0.19889383f, 0.19889383f, 1.0f, 1.0f, 0.24561775f,
                                      0.25506973f, 1.0f, 1.0f, 0.21997309f, 0.25243723f };

    /** First of 401 evenly spaced times from start to 1 at which the pitch is at or below hz. */
    float firstTimeAtOrBelow (const Envelope& pitch, float start, float hz) noexcept
    {
        // A hit is rounded up to the scan grid, so it can lie up to (1 - start) / 400 late. With
        // start at 1 every step tests time 1, and the result is 1 either way.
        for (int k = 0; k <= 400; ++k)
        {
            const float t = start + (float) k * (1.0f - start) / 400.0f;

            if (pitch.valueAt (t) <= hz)
                return t;
        }

        return 1.0f;
    }

    float raisedCosine (float t, float centre, float halfWidth, float from, float to, float current) noexcept
    {
        const float lo = centre - halfWidth;

        if (t > lo && t < centre + halfWidth)
        {
            // The weight runs from 0 at lo through 0.5 at the centre to 1 at the far edge, so the
            // blend meets the plateaus on both sides without a jump.
            const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (t - lo) / (2.0f * halfWidth));
            return from * (1.0f - w) + to * w;
        }

        return current;
    }
}

//==============================================================================
float Regions::smoothGain (float t, const Regions& r, const float* gainsDb) noexcept
{
    return smoothFactor (t, r, gainFactors (gainsDb));
}

std::array<float, 4> Regions::gainFactors (const float* gainsDb) noexcept
{
    jassert (gainsDb != nullptr);

    std::array<float, 4> g {};

    for (size_t k = 0; k < 4; ++k)
        g[k] = std::pow (10.0f, gainsDb[k] / 20.0f);

    return g;
}

float Regions::smoothFactor (float t, const Regions& r, const std::array<float, 4>& g) noexcept
{
    // The plateau gain comes first; each crossfade below then replaces it near its border. Where
    // two crossfades overlap, the later border wins.
    float result = t >= r.bodyEnd ? g[3] : t >= r.punchEnd ? g[2] : t >= r.attackEnd ? g[1] : g[0];

    result = raisedCosine (t, r.attackEnd, 0.005f, g[0], g[1], result);

    // A quarter of the shorter neighbouring region, within limits: borders 0.1, 0.2 and 0.6 give
    // 0.25 * 0.1 = 0.025 here and 0.1 for the body border.
    const float dPunch = juce::jlimit (0.02f, 0.12f, 0.25f * std::min (r.bodyEnd - r.punchEnd, r.punchEnd - r.attackEnd));
    result = raisedCosine (t, r.punchEnd, dPunch, g[1], g[2], result);

    const float dBody = juce::jlimit (0.02f, 0.12f, 0.25f * std::min (1.0f - r.bodyEnd, r.bodyEnd - r.punchEnd));
    return raisedCosine (t, r.bodyEnd, dBody, g[2], g[3], result);
}

//==============================================================================
juce::String Curve::paramId (int slot)
{
    jassert (slot >= 0 && slot < numSlots);
    // In release builds an out-of-range slot falls to the nearest valid one, so the -1 from
    // fromParamId would name slot 0.
    return curveParamIds[juce::jlimit (0, numSlots - 1, slot)];
}

juce::String Curve::displayName (int slot)
{
    jassert (slot >= 0 && slot < numSlots);
    return curveDisplayNames[juce::jlimit (0, numSlots - 1, slot)];
}

int Curve::fromParamId (const juce::String& id)
{
    for (int slot = 0; slot < numSlots; ++slot)
        if (id == curveParamIds[slot])
            return slot;

    return -1;
}

float Curve::toParamValue (int slot, float v) noexcept
{
    jassert (slot >= 0 && slot < numSlots);

    // Written so that NaN fails the first comparison and becomes 0.
    float w = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;

    if (slot < firstRangedSlot)
        return w;

    const int k = juce::jlimit (0, 10, slot - firstRangedSlot);

    // Skews below 1 give the low end more of the travel: clickHP at 0.5 becomes 0.5^5.03, about
    // 0.031, hence roughly 632 rather than 10010.
    if (rangeSkew[k] != 1.0f && w > 0.0f)
        w = std::pow (w, 1.0f / rangeSkew[k]);

    return rangeStart[k] + (rangeEnd[k] - rangeStart[k]) * w;
}

//==============================================================================
namespace
{
    // Each triple is time, value, tension. Nothing is sorted here, so the list must already ascend
    // in time.
    Envelope makeEnvelope (int kind, std::initializer_list<std::array<float, 3>> tvc)
    {
        Envelope e;
        e.kind = kind;

        for (const auto& p : tvc)
        {
            EnvelopePoint point;
            point.t = p[0];
            point.v = p[1];
            point.c = p[2];
            e.points.push_back (point);
        }

        return e;
    }
}

EnvelopeSet::EnvelopeSet()
    : pitch (makeEnvelope (0, { { 0.0f, 1200.0f, -0.55f }, { 0.06f, 140.0f, -0.35f }, { 0.22f, 50.0f, 0.0f } })),
      amp (makeEnvelope (1, { { 0.0f, 0.85f, 0.0f }, { 0.55f, 0.72f, 0.55f }, { 1.0f, 0.0f, 0.0f } })),
      clickAmp (makeEnvelope (1, { { 0.0f, 1.0f, 0.6f }, { 0.08f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } })),
      dist (makeEnvelope (1, { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } })),
      harm (makeEnvelope (1, { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } }))
{
    // The knob curves start without points, so they evaluate to 0 and curveOn stays false.
    for (auto& c : curves)
        c.kind = 1;
}

Regions EnvelopeSet::regions() const noexcept
{
    Regions r;
    // Each scan starts at the previous border, which keeps the borders in order even if the pitch
    // rises again. The default pitch starts at 1200, already below hzAttack, so attackEnd is 0.
    r.attackEnd = firstTimeAtOrBelow (pitch, 0.0f, hzAttack);
    r.punchEnd = firstTimeAtOrBelow (pitch, r.attackEnd, hzPunch);
    r.bodyEnd = firstTimeAtOrBelow (pitch, r.punchEnd, hzBody);
    return r;
}
