#pragma once

#include "engine/Envelope.h"

#include <initializer_list>
#include <string>
#include <vector>

/** Small helpers for building curves in tests. */
namespace CurveFixtures
{
    /** A point given as time, value and tension. */
    struct TVC
    {
        float t = 0.0f, v = 0.0f, c = 0.0f;
    };

    /** A curve of the given kind (0 = pitch) from (t, v, c) triples. */
    inline Envelope makeCurve (int kind, std::initializer_list<TVC> points)
    {
        Envelope e;
        e.kind = kind;

        for (const auto& p : points)
        {
            EnvelopePoint point;
            point.t = p.t;
            point.v = p.v;
            point.c = p.c;
            e.points.push_back (point);
        }

        return e;
    }

    /** A pitch point locked at lock phase lp. */
    inline EnvelopePoint lockedPoint (float t, float v, float lp, float c = 0.0f)
    {
        EnvelopePoint p;
        p.t = t;
        p.v = v;
        p.c = c;
        p.lock = true;
        p.lp = lp;
        return p;
    }

    /** The curve's points as text, for failure messages. */
    inline std::string describe (const Envelope& e)
    {
        std::string s;

        for (const auto& p : e.points)
            s += "(" + std::to_string (p.t) + ", " + std::to_string (p.v) + ", " + std::to_string (p.c) + ") ";

        return s;
    }

    /** The values of the curve's points, in order. */
    inline std::vector<float> values (const Envelope& e)
    {
        std::vector<float> v;

        for (const auto& p : e.points)
            v.push_back (p.v);

        return v;
    }
}
