/*
 * Checks how an Envelope is written to a ValueTree node and read back, including through XML text,
 * where numbers could lose digits. Writing is judged by the node's kind and attribute names.
 * Reading takes a second curve as fallback, which supplies the kind and is returned whole when
 * fewer than two usable points remain. The later tests parse hand-written XML to cover input with
 * unsorted, missing, huge or non-finite numbers.
 */
#include "engine/Envelope.h"
#include "support/CurveFixtures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <juce_data_structures/juce_data_structures.h>

using CurveFixtures::values;

namespace
{
    /** The node as the state document carries it: through XML text and back. */
    juce::ValueTree throughXmlText (const juce::ValueTree& node)
    {
        const auto text = node.toXmlString();
        const auto xml = juce::parseXML (text);
        EXPECT_NE (xml, nullptr);
        return juce::ValueTree::fromXml (*xml);
    }

    // Kind 0 is written as "pitch" and kind 1 as "amp". The points are taken as given, without
    // sorting, so callers list them in time order or call sortPoints.
    Envelope curve (int kind, std::vector<EnvelopePoint> points)
    {
        Envelope e;
        e.kind = kind;
        e.points = std::move (points);
        return e;
    }

    // Leaves lock, lp, kf and al at the defaults of EnvelopePoint; tests that need them set them
    // afterwards.
    EnvelopePoint point (float t, float v, float c = 0.0f)
    {
        EnvelopePoint p;
        p.t = t;
        p.v = v;
        p.c = c;
        return p;
    }

    // Keeps the stored order, so comparing with a list fixes the order of the attributes as well
    // as their names.
    juce::StringArray attributeNames (const juce::ValueTree& node)
    {
        juce::StringArray names;

        for (int i = 0; i < node.getNumProperties(); ++i)
            names.add (node.getPropertyName (i).toString());

        return names;
    }

    // Compares floats with EXPECT_EQ, since a round trip must give the same value and not just a
    // close one. The fatal size check keeps the loop within both lists; it ends this helper, not
    // the calling test.
    void expectSamePoints (const Envelope& a, const Envelope& b)
    {
        ASSERT_EQ (a.points.size(), b.points.size());

        for (size_t i = 0; i < a.points.size(); ++i)
        {
            SCOPED_TRACE ("point " + std::to_string (i));
            EXPECT_EQ (a.points[i].t, b.points[i].t);
            EXPECT_EQ (a.points[i].v, b.points[i].v);
            EXPECT_EQ (a.points[i].c, b.points[i].c);
            EXPECT_EQ (a.points[i].lock, b.points[i].lock);
            EXPECT_EQ (a.points[i].lp, b.points[i].lp);
            EXPECT_EQ (a.points[i].kf, b.points[i].kf);
            EXPECT_EQ (a.points[i].al, b.points[i].al);
        }
    }
}

TEST (CurveSerialisation, AmplitudeCurveWritesKindAndPlainPointsAndReadsBackExactly)
{
    const auto clickAmp = curve (1, { point (0.0f, 1.0f, 0.6f), point (0.08f, 0.0f), point (1.0f, 0.0f) });
    const auto node = clickAmp.toValueTree ("clickAmp");

    EXPECT_EQ (node.getType().toString(), "clickAmp");
    EXPECT_EQ (node["kind"].toString(), "amp");
    ASSERT_EQ (node.getNumChildren(), 3);

    for (const auto& pt : node)
    {
        EXPECT_EQ (pt.getType().toString(), "pt");
        // A point without flags writes just these three, with c present even when it is 0.
        EXPECT_EQ (attributeNames (pt), juce::StringArray ({ "t", "v", "c" }));
    }

    // The fallback has no points, so points in the result can only have come from the XML.
    const auto back = Envelope::fromValueTree (throughXmlText (node), curve (1, {}));
    EXPECT_EQ (back.kind, 1);
    expectSamePoints (back, clickAmp);
}

TEST (CurveSerialisation, FloatsComeBackBitExactThroughXmlText)
{
    // The fixed seed gives the same points on every run, so a failure can be repeated.
    juce::Random random (1108);
    // A value like 1.0f / 3.0f can need nine significant digits to return to the same float, so a
    // writer that rounds shorter fails here.
    Envelope pitch = curve (0, { point (0.06f, 140.0f, -0.35f), point (0.1f, 0.1f, 1.0f / 3.0f) });

    for (int i = 0; i < 200; ++i)
    {
        // Tensions stay within -1 to 1 because reading limits them to that range, which would
        // spoil an exact comparison. Times run up to 3, so points past the end at 1 are covered
        // too.
        auto p = point (random.nextFloat() * 3.0f, random.nextFloat() * 20000.0f, random.nextFloat() * 2.0f - 1.0f);
        p.lock = random.nextBool();
        p.lp = p.lock ? random.nextFloat() : 0.0f; // lp is kept only with a lock
        pitch.points.push_back (p);
    }

    // Near the limits of float: the tiny time must not become zero, nor the large value overflow
    // and drop the point.
    pitch.points.push_back (point (1.0e-30f, 3.4e38f, -1.0e-7f));
    // Reading sorts by time, and the comparison goes index by index, so the source has to be in
    // the same order.
    pitch.sortPoints();

    const auto back = Envelope::fromValueTree (throughXmlText (pitch.toValueTree ("pitch")), curve (0, {}));
    EXPECT_EQ (back.kind, 0);
    expectSamePoints (back, pitch);
}

TEST (CurveSerialisation, FlagsWriteOnlyWhatIsSet)
{
    struct Case { bool lock, kf, al; juce::StringArray attributes; };
    // lp goes with lock, and al is written only beside a lock: the second row sets al alone and
    // gets neither. kf depends on no other flag.
    const Case cases[] = {
        { true, false, true, { "t", "v", "c", "lock", "lp", "al" } },
        { false, false, true, { "t", "v", "c" } },
        { true, true, false, { "t", "v", "c", "lock", "lp", "kf" } },
        { false, true, false, { "t", "v", "c", "kf" } },
    };

    for (const auto& c : cases)
    {
        auto p = point (0.3f, 200.0f);
        p.lock = c.lock;
        p.kf = c.kf;
        p.al = c.al;
        // Without a lock lp is not written and reads back as 0, so any other value here would fail
        // the last check.
        p.lp = c.lock ? 0.25f : 0.0f;
        // The leading point brings the count to two, the least that reading accepts; the point
        // under test is child 1.
        const auto e = curve (0, { point (0.0f, 1000.0f), p });

        const auto node = e.toValueTree ("pitch");
        EXPECT_EQ (node["kind"].toString(), "pitch");
        const auto pt = node.getChild (1);
        EXPECT_EQ (attributeNames (pt), c.attributes);

        const auto xml = pt.createXml();
        for (const auto* flag : { "lock", "kf", "al" })
            if (xml->hasAttribute (flag))
                EXPECT_EQ (xml->getStringAttribute (flag), "1");

        const auto back = Envelope::fromValueTree (throughXmlText (node), curve (0, {}));
        ASSERT_EQ (back.points.size(), 2u);
        EXPECT_EQ (back.points[1].lock, c.lock);
        EXPECT_EQ (back.points[1].kf, c.kf);
        // An al without a lock is lost on the way, so the second row expects false although it was
        // set.
        EXPECT_EQ (back.points[1].al, c.lock && c.al);
        EXPECT_EQ (back.points[1].lp, p.lp);
    }
}

TEST (CurveSerialisation, NodesWithFewerThanTwoPointsGiveTheFallback)
{
    const auto fallback = curve (1, { point (0.0f, 1.0f), point (1.0f, 1.0f) });
    const auto one = curve (1, { point (0.5f, 0.3f) });

    // No node at all, a node without children, a single point and an empty curve: each lacks the
    // two points a curve needs.
    const juce::ValueTree cases[] = { juce::ValueTree(), juce::ValueTree ("amp"), one.toValueTree ("amp"),
                                      curve (1, {}).toValueTree ("harm") };

    for (const auto& node : cases)
    {
        const auto back = Envelope::fromValueTree (node, fallback);
        EXPECT_EQ (back.kind, fallback.kind);
        expectSamePoints (back, fallback);
    }
}

TEST (CurveSerialisation, ReadingTakesTheFallbacksKindAndSortsAnyChildren)
{
    // The children's type names are not checked, so <other> counts as a point. The empty <pt/>
    // reads as t 0 and v 0 and sorts to the front, turning 0.9, 0.5, 0, 0.2 into 0, 0.2, 0.5, 0.9.
    // The kind attribute says pitch, but the fallback's kind 1 wins.
    const auto xml = juce::parseXML (R"(<pitch kind="pitch">
                                          <pt t="0.9" v="0.2" c="0.1"/>
                                          <other t="0.5" v="0.7" lock="1" lp="0.5" al="1"/>
                                          <pt/>
                                          <pt t="0.2" v="0.4" c="-0.5" kf="1" lock="0"/>
                                        </pitch>)");
    ASSERT_NE (xml, nullptr);
    const auto back = Envelope::fromValueTree (juce::ValueTree::fromXml (*xml), curve (1, {}));

    EXPECT_EQ (back.kind, 1);
    ASSERT_EQ (back.points.size(), 4u);
    const float times[] = { 0.0f, 0.2f, 0.5f, 0.9f };

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (back.points[i].t, times[i]);

    EXPECT_EQ (back.points[0].v, 0.0f);
    EXPECT_TRUE (back.points[1].kf);
    EXPECT_FALSE (back.points[1].lock);
    EXPECT_EQ (back.points[1].c, -0.5f);
    EXPECT_TRUE (back.points[2].lock);
    EXPECT_TRUE (back.points[2].al);
    EXPECT_EQ (back.points[2].lp, 0.5f);
}

TEST (CurveSerialisation, PointsWithNonFiniteValuesAreDropped)
{
    const auto fallback = curve (1, { point (0.0f, 1.0f), point (1.0f, 1.0f) });

    struct Case { const char* xml; std::vector<float> times; };
    // One non-finite number drops its whole point, whichever attribute holds it. In the second row
    // lp="1e300" is finite as a double but too large for a float, so that point goes too and 0.5
    // and 1 remain. In the last row 1e39 and -1e39 also exceed float, leaving one point and so the
    // fallback's times 0 and 1.
    const Case cases[] = {
        { R"(<amp><pt t="nan" v="1"/><pt t="0.5" v="1"/><pt t="0.1" v="0"/></amp>)", { 0.1f, 0.5f } },
        { R"(<amp><pt t="0.1" v="inf"/><pt t="0.5" v="1"/><pt t="0.7" c="-inf"/><pt t="0.9" lp="1e300"/><pt t="1"/></amp>)", { 0.5f, 1.0f } },
        { R"(<amp><pt t="0.1" v="NaN"/><pt t="0.5" v="1"/></amp>)", { 0.0f, 1.0f } }, // one left: fallback
        { R"(<amp><pt t="1e39"/><pt t="-1e39"/><pt t="0.3"/></amp>)", { 0.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr);
        const auto back = Envelope::fromValueTree (juce::ValueTree::fromXml (*xml), fallback);
        ASSERT_EQ (back.points.size(), c.times.size()) << c.xml;

        for (size_t i = 0; i < c.times.size(); ++i)
            EXPECT_EQ (back.points[i].t, c.times[i]) << c.xml;
    }
}

TEST (CurveSerialisation, TensionsAreLimitedToTheEditorsRangeAndHugeExponentsAreRead)
{
    const auto fallback = curve (1, { point (0.0f, 1.0f), point (1.0f, 1.0f) });

    // No tensions: the node leaves fewer than two points and gives the fallback.
    struct Case { const char* xml; std::vector<float> tensions; };
    // Finite tensions are limited to -1 to 1, so 20 becomes 1 and -14.8 becomes -1, while 0.25
    // passes unchanged. In the last row the infinite time drops its point, but the vanishingly
    // small v does not.
    const Case cases[] = {
        { R"(<a><p v="1" c="20"/><p t="1"/></a>)", { 1.0f, 0.0f } },
        { R"(<a><p v="1" c="-14.8"/><p t="1" c="0.25"/></a>)", { -1.0f, 0.25f } },
        { R"(<a><p v="1" c="1e999999999999"/><p t="1" c="-1e-999999999999"/></a>)", {} },
        { R"(<a><p t="1e999999999999"/><p t="0.5" c="1"/><p t="1" v="1e-999999999999" c="-1"/></a>)", { 1.0f, -1.0f } },
    };

    for (const auto& c : cases)
    {
        const auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr);
        const auto back = Envelope::fromValueTree (juce::ValueTree::fromXml (*xml), fallback);

        if (c.tensions.empty())
        {
            // The huge tension reads as infinite and drops its point; limited to 1 instead, it
            // would leave two points of other values than the fallback's.
            EXPECT_EQ (back.points.size(), fallback.points.size()) << c.xml;
            EXPECT_EQ (values (back), values (fallback)) << c.xml;
            continue;
        }

        ASSERT_EQ (back.points.size(), c.tensions.size()) << c.xml;

        for (size_t i = 0; i < c.tensions.size(); ++i)
            EXPECT_EQ (back.points[i].c, c.tensions[i]) << c.xml;

        // Samples the whole curve, both ends included, to show that whatever was accepted also
        // evaluates to finite numbers.
        for (int i = 0; i <= 100; ++i)
            EXPECT_TRUE (std::isfinite (back.valueAt ((float) i / 100.0f))) << c.xml;
    }
}
