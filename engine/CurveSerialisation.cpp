// The state-tree form of a curve: Envelope::toValueTree and Envelope::fromValueTree.

#include "engine/Envelope.h"
#include "engine/StoredNumber.h"

#include <juce_data_structures/juce_data_structures.h>
#include <cmath>
#include <limits>

namespace
{
    const juce::Identifier kindId ("kind");
    const juce::Identifier pointType ("pt");
    const juce::Identifier tId ("t");
    const juce::Identifier vId ("v");
    const juce::Identifier cId ("c");
    const juce::Identifier lockId ("lock");
    const juce::Identifier lpId ("lp");
    const juce::Identifier kfId ("kf");
    const juce::Identifier alId ("al");

    /** Reads a number attribute as a float; false when it is not a finite float. */
    bool readFloat (const juce::ValueTree& node, const juce::Identifier& id, float& out)
    {
        const auto value = StoredNumber::read (node.getProperty (id), 0.0);

        if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
            return false;

        out = (float) value;
        return true;
    }
}

juce::ValueTree Envelope::toValueTree (const juce::Identifier& name) const
{
    juce::ValueTree node (name);
    node.setProperty (kindId, kind == 0 ? "pitch" : "amp", nullptr);

    for (const auto& p : points)
    {
        juce::ValueTree pt (pointType);
        pt.setProperty (tId, (double) p.t, nullptr);
        pt.setProperty (vId, (double) p.v, nullptr);
        pt.setProperty (cId, (double) p.c, nullptr);

        if (p.lock)
        {
            pt.setProperty (lockId, 1, nullptr);
            pt.setProperty (lpId, (double) p.lp, nullptr);
        }

        if (p.kf)
            pt.setProperty (kfId, 1, nullptr);

        if (p.lock && p.al)
            pt.setProperty (alId, 1, nullptr);

        node.appendChild (pt, nullptr);
    }

    return node;
}

Envelope Envelope::fromValueTree (const juce::ValueTree& node, const Envelope& fallback)
{
    if (! node.isValid() || node.getNumChildren() < 2)
        return fallback;

    Envelope result;
    result.kind = fallback.kind;
    result.points.reserve ((size_t) node.getNumChildren());

    for (const auto& child : node)
    {
        EnvelopePoint p;

        // A point with a value that is not a finite float would poison every evaluation of
        // the curve (and its sorting); it is dropped.
        if (! (readFloat (child, tId, p.t) && readFloat (child, vId, p.v)
               && readFloat (child, cId, p.c) && readFloat (child, lpId, p.lp)))
            continue;

        // The editors bend segments no further than this; steeper shapes overflow the curve's
        // exponentials.
        p.c = juce::jlimit (-1.0f, 1.0f, p.c);
        p.lock = StoredNumber::readFlag (child.getProperty (lockId));
        p.kf = StoredNumber::readFlag (child.getProperty (kfId));
        p.al = StoredNumber::readFlag (child.getProperty (alId));
        result.points.push_back (p);
    }

    if (result.points.size() < 2)
        return fallback;

    result.sortPoints();
    return result;
}
