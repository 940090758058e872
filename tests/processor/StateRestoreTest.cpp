/*
 * Restores processors from XML documents and host binary blocks and checks the result: parameter
 * values, curves, click, source kick and wave table. Many tests take a fresh processor's document,
 * edit or damage one part and pass it to applyStateXml; others call the rules of StateRestore
 * directly. A damaged part is expected to fall back or be dropped while the rest is applied, but a
 * wrong root tag or a block without a readable document must leave the processor and its
 * stateVersion alone. Where updates are scheduled rather than done at once, settle runs them
 * before the checks. Tests that could end in a spoiled sound also render a preview and play a
 * note.
 */
#include "engine/MemoryBlockText.h"
#include "processor/ClickCoding.h"
#include "processor/ClickLayer.h"
#include "processor/StateRestore.h"
#include "support/CurveFixtures.h"
#include "support/KickSignals.h"
#include "support/ProcessorRig.h"
#include "support/ScratchFolder.h"
#include "support/ShapeRows.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

using namespace ProcessorRig;
using CurveFixtures::values;

namespace
{
    /** A fresh processor's document, to edit into test documents. */
    std::unique_ptr<juce::XmlElement> freshDocument()
    {
        // The processor is gone when this returns; the XML owns its data, so the caller can edit
        // it freely.
        PelloryProcessor p;
        ProcessorRig::withoutStartupPreset (p);
        return p.createStateXml();
    }

    // Gives the first PARAM with this id, or null. The element still belongs to the document.
    juce::XmlElement* paramElement (juce::XmlElement& doc, const juce::String& id)
    {
        for (auto* child : doc.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
                return child;

        return nullptr;
    }

    // Takes text, not a number, so a test can store spellings such as "1e999999999999" or "nan" as
    // they are.
    void setParamText (juce::XmlElement& doc, const juce::String& id, const juce::String& value)
    {
        auto* param = paramElement (doc, id);
        ASSERT_NE (param, nullptr) << id;
        param->setAttribute ("value", value);
    }

    /** A curve node with points (t, v) and no tension. */
    juce::XmlElement* addCurveNode (juce::XmlElement& parent, const juce::String& tag,
                                    std::initializer_list<std::pair<float, float>> points, const juce::String& id = {})
    {
        // The parent owns the new node; the pointer is returned only for further edits.
        auto* node = parent.createNewChildElement (tag);
        node->setAttribute ("kind", tag == "pitch" ? "pitch" : "amp");

        // An empty id leaves the attribute out altogether, which is how a test makes a knob curve
        // without a name.
        if (id.isNotEmpty())
            node->setAttribute ("id", id);

        for (const auto& [t, v] : points)
        {
            auto* pt = node->createNewChildElement ("pt");
            pt->setAttribute ("t", t);
            pt->setAttribute ("v", v);
            pt->setAttribute ("c", 0.0);
        }

        return node;
    }

    /** A click of a tone with a mask ramping from 0 to 1. */
    std::shared_ptr<ClickSample> maskedClick (int numSamples, const juce::String& name)
    {
        auto click = std::make_shared<ClickSample>();
        click->buffer = TestAudioFiles::tones (1, numSamples, 44100.0, 3000.0);
        click->mask.setSize (1, numSamples);

        // Dividing by numSamples - 1 gives the last sample exactly 1: for 900 samples, 899 / 899.
        // At least two samples are needed.
        for (int i = 0; i < numSamples; ++i)
            click->mask.setSample (0, i, (float) i / (float) (numSamples - 1));

        click->sampleRate = 44100.0;
        click->name = name;
        return click;
    }

    /** A wave-table blob: cycle count, floats per row, the cycle times, then the rows. */
    juce::String shapeBlob (float n, float k, int numTimes, int numRowFloats)
    {
        // The header carries n and k, while the other two arguments set how much data really
        // follows, so a test can make them disagree. For n = 2 and k = 1281 an exact blob has 2 +
        // 2 + 2562 = 2566 floats.
        std::vector<float> floats { n, k };

        for (int i = 0; i < numTimes; ++i)
            floats.push_back (0.01f * (float) i);

        // The remainder starts each row of 1281 floats at phase 0. One sine period is 1024 floats,
        // so such a row spans a cycle and a quarter.
        for (int i = 0; i < numRowFloats; ++i)
            floats.push_back ((float) std::sin (juce::MathConstants<double>::twoPi * (i % 1281) / 1024.0));

        return MemoryBlockText::encode (floats.data(), floats.size() * sizeof (float));
    }

    // A side table has no header, so its length is the only thing a test varies.
    juce::String sideBlob (int numFloats)
    {
        std::vector<float> floats ((size_t) numFloats, 0.1f);
        return MemoryBlockText::encode (floats.data(), floats.size() * sizeof (float));
    }

    /** The kick is playable: a rendered note is finite and audible. */
    void expectPlayable (PelloryProcessor& p, const std::string& label)
    {
        // Preview and played note are two separate ways to sound, and both are checked. The lower
        // limit of 1.0e-3 is needed because silence is finite too.
        juce::AudioBuffer<float> render;
        p.renderPreview (render, 36);
        const float previewPeak = peakOrInfinity (render);
        EXPECT_TRUE (std::isfinite (previewPeak)) << label;
        EXPECT_GT (previewPeak, 1.0e-3f) << label;

        const float playedPeak = peakOrInfinity (playNote (p));
        EXPECT_TRUE (std::isfinite (playedPeak)) << label;
        EXPECT_GT (playedPeak, 1.0e-3f) << label;
    }
}

//==============================================================================
TEST (StateRestore, DocumentsSavedByThisBuildComeBackByteForByte)
{
    // Declared outside the block so that it outlives the first processor: the second one can draw
    // on nothing but this text.
    juce::String saved;

    {
        PelloryProcessor a;
        setPlain (a, "length", 420.0f);
        setPlain (a, "masterLP", 9000.0f);
        setPlain (a, "distType", 3.0f);
        setPlain (a, "oscHarm", 0.6f);
        setPlain (a, "masterHPSlope", 2.0f);
        // Lets the update scheduled by the parameter changes run first, so the curve set copied
        // next already reflects them.
        settle();

        // Edits a copy and hands it back as a whole; the set that getEnvelopes returns is shared.
        auto curves = *a.getEnvelopes();
        curves.harm.points = { { 0.0f, 0.2f }, { 0.5f, 0.6f }, { 1.0f, 0.1f } };
        curves.curves[Curve::masterHP].points = { { 0.0f, 0.3f }, { 1.0f, 0.7f } };
        curves.curves[Curve::clickPitch].points = { { 0.0f, 0.5f }, { 0.4f, 0.8f }, { 1.0f, 0.5f } };
        a.setEnvelopes (curves);
        settle();

        a.setClickSampleBuffer (maskedClick (900, "Stored"), {});
        a.setSourceSample (maskedClick (3000, "Source kick"));
        a.setOscShape (ShapeRows::shapeOf ({ ShapeRows::sine (1.0, 0.0), ShapeRows::sine (0.9, 0.1), ShapeRows::sine (0.8, 0.2) }));
        a.setKeyHome (48);
        a.parameters.state.setProperty ("futureThing", "kept", nullptr);
        a.presetName = "Deep/One";
        settle();

        saved = documentText (a);
    }

    // Without the three blobs in the text, equal documents would prove nothing about restoring
    // click, source kick and wave table.
    ASSERT_TRUE (saved.contains ("clickData") && saved.contains ("sourceData") && saved.contains ("oscShape"));

    PelloryProcessor b;
    b.applyStateXml (*parse (saved));
    settle();

    EXPECT_EQ (documentText (b), saved);
    EXPECT_EQ (b.presetName, "Deep/One");
    EXPECT_EQ (b.clickName, "Stored");
    ASSERT_NE (b.activeClick.load(), nullptr);
    EXPECT_EQ (b.activeClick.load()->mask.getNumSamples(), 900);
    ASSERT_NE (b.sourceSample.load(), nullptr);
    EXPECT_EQ (b.sourceSample.load()->name, "Source kick");
    ASSERT_NE (b.activeShape.load(), nullptr);
    EXPECT_EQ (b.stateCache.keyHome.load(), 48);

    // Through the host's binary wrapping as well.
    juce::MemoryBlock block;
    b.getStateInformation (block);
    PelloryProcessor c;
    // This processor is two restores away from the first one, so a value that drifts a little with
    // each restore would show up here as well.
    c.setStateInformation (block.getData(), (int) block.getSize());
    settle();
    EXPECT_EQ (documentText (c), saved);
}

TEST (StateRestore, RootTagMatchesInAnyLetterCaseOnly)
{
    for (const auto& [tag, applied] : std::vector<std::pair<const char*, bool>> {
             { "PelloryState", true }, { "pellorystate", true }, { "PELLORYSTATE", true },
             { "PelloryStates", false }, { "TolvaneState", false }, { "", false } })
    {
        PelloryProcessor p;
        auto doc = freshDocument();
        // The refused cases rely on a new processor not having a length of 321 by itself; seeing
        // 321 then means the document was applied.
        setParamText (*doc, "length", "321");
        // The "" case gets the tag "x", one more name that must not match.
        doc->setTagName (juce::String (tag).isEmpty() ? "x" : tag);

        const int version = p.stateVersion.load();
        p.applyStateXml (*doc);

        // An applied document sets the length and raises stateVersion; a refused one does neither.
        // In both cases loadingState must be down again afterwards.
        EXPECT_EQ (plain (p, "length") == 321.0f, applied) << tag;
        EXPECT_EQ (p.stateVersion.load() > version, applied) << tag;
        EXPECT_FALSE (p.loadingState.load()) << tag;
    }
}

//==============================================================================
TEST (StateRestore, MigrationRulesForParameterValues)
{
    // One rule with an input from an older document and the value it has to become.
    struct Case
    {
        double (*rule) (double);
        double older, current;
    };

    // The high cut has a threshold: 11900 already opens to 17000 while 11899 is kept, and 50 is
    // raised to 80. The low cut is only held between 20 and 10000. The slope is not rounded to the
    // nearest step: 1.9 gives 0, and 2, 3 and 4 all give 2.
    const Case cases[] {
        { StateRestore::migratedHighCut, 12000.0, 17000.0 },
        { StateRestore::migratedHighCut, 11900.0, 17000.0 },
        { StateRestore::migratedHighCut, 11899.0, 11899.0 },
        { StateRestore::migratedHighCut, 50.0, 80.0 },
        { StateRestore::migratedHighCut, 20000.0, 17000.0 },
        { StateRestore::migratedLowCut, 11000.0, 10000.0 },
        { StateRestore::migratedLowCut, 10.0, 20.0 },
        { StateRestore::migratedLowCut, 489.0, 489.0 },
        { StateRestore::migratedSlope, 0.0, 0.0 },
        { StateRestore::migratedSlope, 1.0, 0.0 },
        { StateRestore::migratedSlope, 1.9, 0.0 },
        { StateRestore::migratedSlope, 2.0, 2.0 },
        { StateRestore::migratedSlope, 3.0, 2.0 },
        { StateRestore::migratedSlope, 4.0, 2.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.rule (c.older), c.current) << c.older;
}

TEST (StateRestore, MigrationRulesForMasterKnobCurvePoints)
{
    struct Case
    {
        float older, lowCut, highCut;
    };

    // One older value has two results because each knob has its own mapping: 0.5 becomes 0.5106
    // for the low cut but 0.3910 for the high cut. At 0.99 the low cut has already reached its
    // top, the high cut has not. The end points 0 and 1 stay where they are.
    const Case cases[] {
        { 0.0f, 0.0f, 0.0f },
        { 0.5f, 0.5106f, 0.3910f },
        { 0.99f, 1.0f, 0.9045f },
        { 1.0f, 1.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        EXPECT_NEAR (StateRestore::migratedCurveValue (Curve::masterHP, c.older), c.lowCut, 2.0e-4f) << c.older;
        EXPECT_NEAR (StateRestore::migratedCurveValue (Curve::masterLP, c.older), c.highCut, 2.0e-4f) << c.older;
    }

    // An older 0.5 is the geometric mean of 20 and 12000 Hz, and keeps that frequency.
    const float hz = Curve::toParamValue (Curve::masterLP, StateRestore::migratedCurveValue (Curve::masterLP, 0.5f));
    // The expected value is the square root of 240000, about 489.9 Hz.
    EXPECT_NEAR (hz, std::sqrt (20.0f * 12000.0f), 0.5f);
}

TEST (StateRestore, OlderDocumentsAreMigratedAndCurrentOnesAreNot)
{
    // Builds the same document for each version, so any difference in the results comes from
    // cutVer alone.
    const auto makeDocument = [] (const char* cutVer)
    {
        auto doc = freshDocument();

        // A fresh document carries cutVer, so a null argument has to take it out. Absent, "1" and
        // "0" must all count as older.
        if (cutVer != nullptr)
            doc->setAttribute ("cutVer", cutVer);
        else
            doc->removeAttribute ("cutVer");

        // Each value is one that migration changes: 12000 becomes 17000, 11000 becomes 10000,
        // slope 3 becomes 2 and slope 1 becomes 0.
        setParamText (*doc, "masterLP", "12000");
        setParamText (*doc, "masterHP", "11000");
        setParamText (*doc, "masterHPSlope", "3");
        setParamText (*doc, "masterLPSlope", "1");

        auto* envelopes = doc->getChildByName ("envelopes");
        // Three curves get the same points. Only the two master curves may be migrated; clickHP
        // has to keep 0.5 and 0.99.
        addCurveNode (*envelopes, "curve", { { 0.0f, 0.5f }, { 1.0f, 0.99f } }, "masterHP");
        addCurveNode (*envelopes, "curve", { { 0.0f, 0.5f }, { 1.0f, 0.99f } }, "masterLP");
        addCurveNode (*envelopes, "curve", { { 0.0f, 0.5f }, { 1.0f, 0.99f } }, "clickHP");
        return doc;
    };

    for (const char* cutVer : { (const char*) nullptr, "1", "0" })
    {
        PelloryProcessor p;
        p.applyStateXml (*makeDocument (cutVer));
        // Read without a settle: the restored curves must be in place when applyStateXml returns.
        const auto curves = p.getEnvelopes();
        const auto label = cutVer != nullptr ? cutVer : "absent";

        // The tree carries the current version after migration, so a document saved from it is not
        // migrated a second time.
        EXPECT_EQ ((int) p.parameters.state.getProperty ("cutVer"), 2) << label;
        EXPECT_NEAR (values (curves->curves[Curve::masterHP])[0], 0.5106f, 2.0e-4f) << label;
        EXPECT_NEAR (values (curves->curves[Curve::masterLP])[0], 0.3910f, 2.0e-4f) << label;
        EXPECT_NEAR (values (curves->curves[Curve::masterLP])[1], 0.9045f, 2.0e-4f) << label;
        EXPECT_EQ (values (curves->curves[Curve::clickHP]), (std::vector<float> { 0.5f, 0.99f })) << label;
        EXPECT_EQ (plain (p, "masterHPSlope"), 2.0f) << label;
        EXPECT_EQ (plain (p, "masterLPSlope"), 0.0f) << label;
    }

    // Without the curves, the migrated knob values themselves show.
    {
        auto doc = makeDocument (nullptr);
        doc->removeChildElement (doc->getChildByName ("envelopes"), true);
        PelloryProcessor p;
        p.applyStateXml (*doc);
        EXPECT_EQ (plain (p, "masterLP"), 17000.0f);
        EXPECT_EQ (plain (p, "masterHP"), 10000.0f);
    }

    {
        auto doc = makeDocument ("2");
        doc->removeChildElement (doc->getChildByName ("envelopes"), true);
        PelloryProcessor p;
        p.applyStateXml (*doc);
        EXPECT_NEAR (plain (p, "masterLP"), 12000.0f, 0.01f);
        EXPECT_NEAR (plain (p, "masterHP"), 10000.0f, 0.01f); // limited by its range, not migrated
        // Slopes 3 and 1 are kept in a current document; the migration rules would have made them
        // 2 and 0.
        EXPECT_EQ (plain (p, "masterHPSlope"), 3.0f);
        EXPECT_EQ (plain (p, "masterLPSlope"), 1.0f);
    }
}

//==============================================================================
TEST (StateRestore, MissingParametersAndValuesTakeTheirDefaults)
{
    PelloryProcessor p;
    // The document below mentions neither of these two. Moving them first tells a reset to the
    // default from a parameter that was simply left alone.
    setPlain (p, "length", 900.0f);
    setPlain (p, "outGain", 3.0f);
    settle();

    // Covers three situations: oscGain has an element without a value, clickGain has both, and the
    // other parameters have no element at all.
    auto doc = parse ("<PelloryState cutVer=\"2\"><PARAM id=\"oscGain\"/><PARAM id=\"clickGain\" value=\"-6\"/></PelloryState>");
    p.applyStateXml (*doc);
    settle();

    int paramChildren = 0;

    for (const auto& child : p.parameters.state)
        paramChildren += child.hasType ("PARAM") ? 1 : 0;

    // The restore has to add the missing elements to the tree, since the document held only two of
    // the 43.
    EXPECT_EQ (paramChildren, 43);

    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (ranged, nullptr);

        if (ranged->paramID == "clickGain")
            EXPECT_EQ (ranged->convertFrom0to1 (ranged->getValue()), -6.0f);
        else
            EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->paramID;
    }
}

TEST (StateRestore, EffectTypeFollowsALoneShaperType)
{
    // The two types as the document stores them, then the values expected after the restore.
    struct Case
    {
        const char* fxType;
        const char* distType;
        float fxAfter, distAfter;
    };

    // Only an fxType of 0 beside a distType other than 0 is filled in: 0 and 3 become 3 and 3.
    // With 2 and 4 both stay, so an effect type that is already set wins over the shaper type.
    const Case cases[] {
        { "0", "3", 3.0f, 3.0f },
        { "0", "0", 0.0f, 0.0f },
        { "5", "0", 5.0f, 0.0f },
        { "2", "4", 2.0f, 4.0f },
    };

    for (const auto& c : cases)
    {
        auto doc = freshDocument();
        setParamText (*doc, "fxType", c.fxType);
        setParamText (*doc, "distType", c.distType);

        PelloryProcessor p;
        p.applyStateXml (*doc);
        settle();

        EXPECT_EQ (plain (p, "fxType"), c.fxAfter) << c.fxType << "/" << c.distType;
        EXPECT_EQ (plain (p, "distType"), c.distAfter) << c.fxType << "/" << c.distType;
    }
}

TEST (StateRestore, DocumentWithoutCurvesKeepsItsKnobsAndFallbackCurvesFollowThem)
{
    auto doc = freshDocument();
    doc->removeChildElement (doc->getChildByName ("envelopes"), true);
    setParamText (*doc, "oscHarm", "0.4");
    setParamText (*doc, "distMix", "0.3");

    PelloryProcessor p;
    p.applyStateXml (*doc);
    settle();

    // The fallback curves are built from these knobs, and building them must not change the knobs
    // in return.
    EXPECT_FLOAT_EQ (plain (p, "oscHarm"), 0.4f);
    EXPECT_FLOAT_EQ (plain (p, "distMix"), 0.3f);

    const auto curves = p.getEnvelopes();
    // Harm and dist fall back to flat lines, two points at the knob's value, while pitch, amp and
    // clickAmp fall back to shapes of three points.
    EXPECT_EQ (values (curves->harm), (std::vector<float> { 0.4f, 0.4f }));
    EXPECT_EQ (values (curves->dist), (std::vector<float> { 0.3f, 0.3f }));
    EXPECT_EQ (values (curves->pitch), (std::vector<float> { 1200.0f, 140.0f, 50.0f }));
    EXPECT_EQ (curves->pitch.points[1].t, 0.06f);
    EXPECT_EQ (curves->pitch.points[0].c, -0.55f);
    EXPECT_EQ (values (curves->amp), (std::vector<float> { 0.85f, 0.72f, 0.0f }));
    EXPECT_EQ (values (curves->clickAmp), (std::vector<float> { 1.0f, 0.0f, 0.0f }));

    // Knob curves get no fallback; an empty point list means that there is no curve.
    for (const auto& knobCurve : curves->curves)
        EXPECT_TRUE (knobCurve.points.empty());
}

TEST (StateRestore, CurveNodesMissingShortDuplicatedOrUnknown)
{
    auto doc = freshDocument();
    auto* envelopes = doc->getChildByName ("envelopes");
    // Starts from an empty envelopes node, so a curve that is not added below is a missing one.
    envelopes->deleteAllChildElements();
    addCurveNode (*envelopes, "pitch", { { 0.0f, 300.0f }, { 1.0f, 45.0f } });
    addCurveNode (*envelopes, "amp", { { 0.0f, 0.5f } });                            // too short
    addCurveNode (*envelopes, "curve", { { 0.0f, 0.2f }, { 1.0f, 0.3f } }, "distAmt");
    addCurveNode (*envelopes, "curve", { { 0.0f, 0.6f }, { 1.0f, 0.9f } }, "distAmt"); // the later one wins
    addCurveNode (*envelopes, "curve", { { 0.0f, 0.6f }, { 1.0f, 0.9f } }, "oscHarm"); // no knob curve
    addCurveNode (*envelopes, "curve", { { 0.0f, 0.6f }, { 1.0f, 0.9f } });            // no id

    PelloryProcessor p;
    p.applyStateXml (*doc);
    const auto curves = p.getEnvelopes();

    EXPECT_EQ (values (curves->pitch), (std::vector<float> { 300.0f, 45.0f }));
    // One point does not make a curve, so amp ends up with the same fallback values as in a
    // document without curves.
    EXPECT_EQ (values (curves->amp), (std::vector<float> { 0.85f, 0.72f, 0.0f }));
    EXPECT_EQ (values (curves->curves[Curve::distAmt]), (std::vector<float> { 0.6f, 0.9f }));

    // Four "curve" nodes went in, but only the distAmt slot may be filled: the second node
    // replaced the first, and neither oscHarm nor a missing id names a slot.
    int knobCurves = 0;

    for (const auto& knobCurve : curves->curves)
        knobCurves += knobCurve.points.empty() ? 0 : 1;

    EXPECT_EQ (knobCurves, 1);
}

TEST (StateRestore, AStoredTensionBeyondTheEditorsRangeStillSounds)
{
    // Tension 20 on a falling amp segment: unlimited, the segment's exponentials overflow and
    // the kick is cut off as non-finite.
    for (const auto* tension : { "20", "-20", "1e30" })
    {
        auto doc = freshDocument();
        auto* envelopes = doc->getChildByName ("envelopes");
        envelopes->removeChildElement (envelopes->getChildByName ("amp"), true);
        // Points tagged p are read like those tagged pt, and they may leave attributes out. The
        // release hands the parsed element over to the envelopes node, which deletes it later.
        envelopes->addChildElement (parse (juce::String ("<amp><p v=\"1\" c=\"") + tension + "\"/><p t=\"1\"/></amp>").release());

        PelloryProcessor p;
        p.applyStateXml (*doc);
        // The sign of the text picks the limit: 20 and 1e30 are held to 1, -20 to -1.
        EXPECT_EQ (p.getEnvelopes()->amp.points.front().c, tension[0] == '-' ? -1.0f : 1.0f) << tension;
        expectPlayable (p, tension);
    }
}

TEST (StateRestore, NumbersWithHugeExponentsReadSafely)
{
    // The framework's own number reader overflows on these exponents; the document's numbers
    // never reach it.
    auto doc = freshDocument();
    setParamText (*doc, "length", "1e999999999999");
    setParamText (*doc, "oscGain", "-1e-999999999999");
    // A zero mantissa is zero whatever the exponent, so this must give 0 and not count as too
    // large.
    setParamText (*doc, "distAmt", "0e999999999999");
    doc->setAttribute ("cutVer", "1e999999999999");
    doc->setAttribute ("clickScale", "1e999999999999");
    doc->setAttribute ("importLP", "1e-999999999999");
    doc->setAttribute ("presetName", "Kick 1e999999999999");
    auto* point = doc->getChildByName ("envelopes")->getChildByName ("amp")->getChildElement (0);
    point->setAttribute ("v", "1e999999999999");

    // The tree is first built by hand with two steps of StateRestore, so the type of each value
    // can be checked. The same document goes through a full restore further down.
    auto tree = StateRestore::treeFromXml (*doc);
    // Up to that restore the processor only supplies the parameter list with its ranges and
    // defaults.
    PelloryProcessor p;
    StateRestore::fillMissingParameters (tree, p.getParameters());

    // Numbers with long exponents are numbers in the tree: too large gives the default, too
    // small a zero; every other value stays text.
    const auto value = [&tree] (const char* id)
    {
        // The id picks the parameter's child in the tree. The value is returned as a var, which
        // keeps the difference between a number and a text.
        return tree.getChildWithProperty ("id", id).getProperty ("value");
    };

    EXPECT_TRUE (value ("length").isDouble());
    EXPECT_NEAR ((double) value ("length"), 600.0, 0.01);
    EXPECT_TRUE (value ("oscGain").isDouble());
    EXPECT_EQ ((double) value ("oscGain"), 0.0);
    EXPECT_EQ ((double) value ("distAmt"), 0.0);
    EXPECT_TRUE (value ("clickOn").isString());
    EXPECT_TRUE (tree.getProperty ("cutVer").isDouble());
    EXPECT_EQ (tree.getProperty ("presetName"), juce::var ("Kick 1e999999999999"));

    p.applyStateXml (*doc);
    settle();
    EXPECT_NEAR (plain (p, "length"), 600.0f, 0.01f);
    expectPlayable (p, "huge exponents");
}

TEST (StateRestore, UnknownAttributesAndChildrenAreKept)
{
    auto doc = freshDocument();
    doc->setAttribute ("futureSetting", "7.5");
    doc->createNewChildElement ("futureChild")->setAttribute ("x", "1");

    PelloryProcessor p;
    p.applyStateXml (*doc);
    settle();

    // Looks at a new save instead of the tree, so the unknown parts have to survive both the
    // restore and the save after it.
    const auto saved = p.createStateXml();
    EXPECT_EQ (saved->getStringAttribute ("futureSetting"), "7.5");
    ASSERT_NE (saved->getChildByName ("futureChild"), nullptr);
    EXPECT_EQ (saved->getChildByName ("futureChild")->getStringAttribute ("x"), "1");
}

//==============================================================================
TEST (StateRestore, WaveTableBlobsAreCheckedAndABadOneDropsTheShape)
{
    // The blobs to store, an empty one meaning no attribute, and whether a shape and its side
    // table must be there after the restore.
    struct Case
    {
        const char* label;
        juce::String shape, side;
        bool hasShape, hasSide;
    };

    // A shape's length has to match its header exactly: one float more or less drops it. Row sizes
    // of 1024, 1025 and 1281 are taken; 1280 is refused even though its length fits. A side table
    // that does not fit costs only the side table, and the shape itself stays.
    const Case cases[] {
        { "N 2, K 1281, exact", shapeBlob (2, 1281, 2, 2 * 1281), {}, true, false },
        { "with a side table", shapeBlob (2, 1281, 2, 2 * 1281), sideBlob (2 * 1281), true, true },
        { "side one float short", shapeBlob (2, 1281, 2, 2 * 1281), sideBlob (2 * 1281 - 1), true, false },
        { "legacy rows of 1024", shapeBlob (2, 1024, 2, 2 * 1024), sideBlob (2 * 1281), true, false },
        { "legacy rows of 1025", shapeBlob (3, 1025, 3, 3 * 1025), {}, true, false },
        { "one float more", shapeBlob (2, 1281, 2, 2 * 1281 + 1), {}, false, false },
        { "one float less", shapeBlob (2, 1281, 2, 2 * 1281 - 1), {}, false, false },
        { "no cycles", shapeBlob (0, 1281, 0, 0), {}, false, false },
        { "rows of 1280", shapeBlob (2, 1280, 2, 2 * 1280), {}, false, false },
        { "not base-64", "12.%%%%", {}, false, false },
        { "absent", {}, {}, false, false },
    };

    for (const auto& c : cases)
    {
        PelloryProcessor p;
        // A shape is in place before each restore, so finding none afterwards means that the
        // restore removed it, not that there never was one.
        p.setOscShape (ShapeRows::shapeOf ({ ShapeRows::sine (1.0, 0.0), ShapeRows::sine (1.0, 0.0) }));
        ASSERT_NE (p.activeShape.load(), nullptr);

        auto doc = freshDocument();

        if (c.shape.isNotEmpty())
            doc->setAttribute ("oscShape", c.shape);

        if (c.side.isNotEmpty())
            doc->setAttribute ("oscShapeSide", c.side);

        p.applyStateXml (*doc);
        const auto shape = p.activeShape.load();

        EXPECT_EQ (shape != nullptr, c.hasShape) << c.label;

        if (shape != nullptr)
        {
            EXPECT_TRUE (shape->isWaveTable()) << c.label;
            EXPECT_EQ (! shape->side.empty(), c.hasSide) << c.label;
        }

        // The properties stay as the document had them.
        EXPECT_EQ (p.parameters.state.getProperty ("oscShape").toString(), c.shape) << c.label;
    }
}

TEST (StateRestore, SourceKickComesFromTheDocumentOrIsDropped)
{
    PelloryProcessor p;
    p.setSourceSample (maskedClick (2000, "Earlier"));

    auto withSource = freshDocument();
    float scale = 1.0f;
    // The scale is written to the document only after encodeClick has had it, because the stored
    // audio and its scale belong together.
    withSource->setAttribute ("sourceData", PelloryProcessor::encodeClick (*maskedClick (1500, "x"), scale));
    withSource->setAttribute ("sourceScale", (double) scale);
    withSource->setAttribute ("sourceName", "Boom");
    p.applyStateXml (*withSource);

    ASSERT_NE (p.sourceSample.load(), nullptr);
    EXPECT_EQ (p.sourceSample.load()->name, "Boom");
    EXPECT_EQ (p.sourceSample.load()->buffer.getNumSamples(), 1500);

    // Text that cannot be decoded must not leave the earlier "Boom" sample in place; it counts as
    // having no source kick.
    auto broken = freshDocument();
    broken->setAttribute ("sourceData", "not audio");
    p.applyStateXml (*broken);
    EXPECT_EQ (p.sourceSample.load(), nullptr);

    // The broken document has just emptied sourceSample. The good one fills it again, so that the
    // null below is the work of a document without source data.
    p.applyStateXml (*withSource);
    p.applyStateXml (*freshDocument());
    EXPECT_EQ (p.sourceSample.load(), nullptr);
}

//==============================================================================
class StateRestoreClick : public ::testing::Test
{
protected:
    // Prepares a click file, a kick from which a top can be derived, and a pipe. The ASSERT lines
    // stop a test before it runs if one of them cannot be made.
    void SetUp() override
    {
        // A folder per test: ctest runs the tests of this fixture side by side.
        folder = makeScratchFolder (juce::String ("StateRestoreClick-")
                                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The file name without its extension becomes the name of the restored click, here "Snap".
        userClick = folder.getChildFile ("Snap.wav");
        ASSERT_TRUE (TestAudioFiles::write (userClick, TestAudioFiles::tones (1, 2000, 48000.0, 2000.0), 48000.0));

        kickFile = folder.getChildFile ("Kick.wav");
        KickSignals::SweptKick kick;
        kick.noiseMs = 3.0f;
        kick.seconds = 0.5f;
        ASSERT_TRUE (TestAudioFiles::write (kickFile, kick.render (44100.0), 44100.0));

        // Nobody writes to this pipe, so opening it for reading would block. A restore has to see
        // that it is no regular file before it opens it, or the test would hang.
        fifo = folder.getChildFile ("pipe.wav");
        // mkfifo fails if the path already exists, so this relies on the scratch folder starting
        // out empty.
        ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    }

    /** A document with stored click audio of the masked click and the given properties. */
    std::unique_ptr<juce::XmlElement> document (const juce::String& path, bool withAudio, const juce::String& importedTop = {})
    {
        auto doc = freshDocument();

        // An empty argument leaves its attribute out, so a case holds only the sources it names.
        if (path.isNotEmpty())
            doc->setAttribute ("clickSamplePath", path);

        if (importedTop.isNotEmpty())
            doc->setAttribute ("importedTop", importedTop);

        if (withAudio)
        {
            const auto click = maskedClick (600, "Stored");
            float scale = 1.0f;
            doc->setAttribute ("clickData", PelloryProcessor::encodeClick (*click, scale));
            doc->setAttribute ("clickScale", (double) scale);
            doc->setAttribute ("clickName", "Stored");
            doc->setAttribute ("clickMask", ClickCoding::encodeMask (*click));
        }

        return doc;
    }

    juce::File folder, userClick, kickFile, fifo;
};

TEST_F (StateRestoreClick, TheFirstWayThatAppliesGivesTheClick)
{
    // StringArray gives an empty string for an index out of range, so the next line also catches a
    // list with fewer than four names.
    const auto factoryName = ClickLayer::factoryClickNames()[3];
    ASSERT_TRUE (factoryName.isNotEmpty());

    // The sources a document offers for the click, and the name of the one that has to win.
    struct Case
    {
        const char* label;
        juce::String path;
        bool withAudio;
        juce::String importedTop;
        juce::String expectedName;
    };

    // A path starting with "factory:" wins over stored audio, and stored audio wins over a click
    // file. An unknown factory name goes to the built-in click even though stored audio is there.
    // Folder, pipe and device must be turned down without being read; /dev/zero, for one, never
    // comes to an end.
    const Case cases[] {
        { "stored audio", {}, true, {}, "Stored" },
        { "stored audio beats a file path", userClick.getFullPathName(), true, {}, "Stored" },
        { "factory path beats stored audio", "factory:" + factoryName, true, {}, factoryName },
        { "unknown factory click", "factory:No such click", true, {}, "Built-in click" },
        { "user click file", userClick.getFullPathName(), false, {}, "Snap" },
        { "user click gone", folder.getChildFile ("Gone.wav").getFullPathName(), false, {}, "Built-in click" },
        { "user click is a folder", folder.getFullPathName(), false, {}, "Built-in click" },
        { "user click is a pipe", fifo.getFullPathName(), false, {}, "Built-in click" },
        { "user click is a device", "/dev/zero", false, {}, "Built-in click" },
        { "relative path", "Snap.wav", false, {}, "Built-in click" },
        { "nothing", {}, false, {}, "Built-in click" },
        { "top of a kick file", {}, false, kickFile.getFullPathName(), "Kick (top)" },
    };

    for (const auto& c : cases)
    {
        PelloryProcessor p;
        // Blanked first, so a click with the expected name must have been installed by the
        // restore.
        p.setBlankClick();
        p.applyStateXml (*document (c.path, c.withAudio, c.importedTop));

        const auto click = p.activeClick.load();
        ASSERT_NE (click, nullptr) << c.label;
        EXPECT_EQ (click->name, c.expectedName) << c.label;
        EXPECT_EQ (p.clickName, c.expectedName) << c.label;
        EXPECT_GT (click->buffer.getNumSamples(), 0) << c.label;

        // Compared by pointer: it has to be the processor's own built-in click, not another one
        // with the same name.
        if (c.expectedName == "Built-in click")
            EXPECT_EQ (click, p.builtinClick) << c.label;
    }
}

TEST_F (StateRestoreClick, ATopThatCannotBeDerivedLeavesTheClickAsItWas)
{
    const auto notAudio = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not audio"));

    // A top file that is there but gives no top: the click before the restore stays.
    {
        PelloryProcessor p;
        // A loaded click named "Snap" can be told apart from the built-in click, so the test shows
        // that the restore changed nothing instead of falling back.
        ASSERT_TRUE (p.loadClickSample (userClick));
        p.applyStateXml (*document ({}, false, notAudio.getFullPathName()));
        EXPECT_EQ (p.activeClick.load()->name, "Snap");
    }

    // A top file that is missing, or is no regular file, counts as absent: the click file (or
    // without one the built-in click) follows.
    for (const auto& top : { folder.getChildFile ("Gone.wav"), folder, fifo })
    {
        // Each top is tried without and with a click file, so both possible successors are
        // covered.
        for (const auto& [path, expected] : { std::pair { juce::String(), juce::String ("Built-in click") },
                                              std::pair { userClick.getFullPathName(), juce::String ("Snap") } })
        {
            PelloryProcessor p;
            p.setBlankClick();
            p.applyStateXml (*document (path, false, top.getFullPathName()));
            EXPECT_EQ (p.activeClick.load()->name, expected) << top.getFullPathName();
        }
    }
}

TEST_F (StateRestoreClick, DerivedTopIsInstalledWithItsStateProperties)
{
    PelloryProcessor p;
    auto doc = document ({}, false, kickFile.getFullPathName());
    doc->setAttribute ("importLP", 900.0);
    p.applyStateXml (*doc);

    const auto& state = p.parameters.state;
    // The document held no clickData. The derived click is written into the tree as stored audio,
    // so later saves carry it along with its name and the path it came from.
    EXPECT_TRUE (state.getProperty ("clickData").toString().isNotEmpty());
    EXPECT_EQ (state.getProperty ("clickName").toString(), "Kick (top)");
    EXPECT_EQ (state.getProperty ("importedTop").toString(), kickFile.getFullPathName());
    // A derived click comes without a mask, which shows as a mask of zero samples.
    EXPECT_EQ (p.activeClick.load()->mask.getNumSamples(), 0);
}

TEST_F (StateRestoreClick, ClickMaskMustMatchTheClickLength)
{
    const auto click = maskedClick (600, "Stored");
    // The mask has one byte per sample: 0 reads back as 0.0 and 255 as 1.0. Only the first byte is
    // 0, so the checks at the end also notice a shifted mask.
    std::vector<juce::uint8> bytes (600, 255);
    bytes[0] = 0;
    std::vector<juce::uint8> longer (601, 255);

    struct Case
    {
        const char* label;
        juce::String mask;
        int expectedLength;
    };

    // The click has 600 samples, so a mask of 599 or 601 bytes is dropped as a whole, not cut or
    // padded. The click itself is still restored.
    const Case cases[] {
        { "exact", MemoryBlockText::encode (bytes.data(), bytes.size()), 600 },
        { "one byte short", MemoryBlockText::encode (bytes.data(), bytes.size() - 1), 0 },
        { "one byte long", MemoryBlockText::encode (longer.data(), longer.size()), 0 },
        { "not base-64", "600.!!!", 0 },
    };

    for (const auto& c : cases)
    {
        auto doc = document ({}, true);
        // Replaces the matching mask that the document came with.
        doc->setAttribute ("clickMask", c.mask);

        PelloryProcessor p;
        p.applyStateXml (*doc);
        const auto restored = p.activeClick.load();
        ASSERT_EQ (restored->mask.getNumSamples(), c.expectedLength) << c.label;

        if (c.expectedLength > 0)
        {
            EXPECT_EQ (restored->mask.getSample (0, 0), 0.0f);
            EXPECT_EQ (restored->mask.getSample (0, 1), 1.0f);
        }
    }
}

//==============================================================================
TEST (StateRestore, HostileDocumentsLeaveAPlayableKick)
{
    // Every parameter and known number set to one text.
    const auto everything = [] (const juce::String& text)
    {
        auto doc = freshDocument();

        for (auto* param : doc->getChildWithTagNameIterator ("PARAM"))
            param->setAttribute ("value", text);

        for (const auto* id : { "cutVer", "hzAttack", "hzPunch", "hzBody", "keyHome", "driveScale", "shapeTilt",
                                "kickFilter", "driveSoft", "softRetrigger", "fxSerial", "clickSoft", "importChoice",
                                "importMode", "importLP", "clickScale", "sourceScale", "guiScale" })
            doc->setAttribute (id, text);

        auto* envelopes = doc->getChildByName ("envelopes");

        for (auto* curve : envelopes->getChildIterator())
            for (auto* pt : curve->getChildIterator())
                for (const auto* attribute : { "t", "v", "c", "lp" })
                    pt->setAttribute (attribute, text);

        // A fresh document has no knob curve, so one is added by hand; its second point takes the
        // text as its value.
        addCurveNode (*envelopes, "curve", { { 0.0f, 0.5f }, { 1.0f, 0.5f } }, "masterLP")
            ->getChildElement (1)->setAttribute ("v", text);
        return doc->toString();
    };

    const juce::String stretched = [&]
    {
        // Here single values are out of range instead of all of them: a point far before time 0, a
        // huge pitch, a huge tension and a locked point with a huge lp.
        auto doc = freshDocument();
        auto* pitch = doc->getChildByName ("envelopes")->getChildByName ("pitch");
        pitch->getChildElement (0)->setAttribute ("t", "-1e30");
        pitch->getChildElement (0)->setAttribute ("v", "1e30");
        pitch->getChildElement (1)->setAttribute ("c", "1e30");
        pitch->getChildElement (1)->setAttribute ("lock", "1");
        pitch->getChildElement (1)->setAttribute ("lp", "1e30");
        // The replacement keeps the length of the text but changes the numbers in it.
        doc->setAttribute ("oscShape", shapeBlob (2, 1281, 2, 2 * 1281).replace ("A", "/"));
        doc->setAttribute ("clickData", "AAAA");
        doc->setAttribute ("clickMask", "99999999999999.AAAA");
        doc->setAttribute ("sourceData", "ZkxhQwAAACIQABAAAAAAAAAAAAAA");
        return doc->toString();
    }();

    // The texts replace numbers with words, infinities and values beyond the range of a float. The
    // written-out documents add loose text between elements, curves and points without attributes,
    // PARAM elements without a usable id, and a second envelopes node.
    const juce::String documents[] {
        everything ("nan"), everything ("inf"), everything ("-inf"), everything ("1e300"), everything ("-1e300"),
        everything ("1e38"), everything ("abc"), everything (""), everything ("99999999999999999999"),
        stretched,
        "<PelloryState>loose text<PARAM id=\"length\" value=\"300\"/>more</PelloryState>",
        "<PelloryState><envelopes><pitch/><harm><pt/><pt/><pt/></harm></envelopes></PelloryState>",
        "<PelloryState cutVer=\"1\"><PARAM id=\"masterLP\" value=\"nan\"/><PARAM value=\"3\"/><PARAM id=\"\"/></PelloryState>",
        "<PelloryState><envelopes/><envelopes><curve id=\"masterHP\"/></envelopes></PelloryState>",
    };

    // Works like expectPlayable without the lower limit: with values as odd as these silence is an
    // acceptable result, an infinite or NaN peak is not.
    const auto sounding = [] (PelloryProcessor& p, const std::string& label)
    {
        juce::AudioBuffer<float> render;
        p.renderPreview (render, 36);
        EXPECT_TRUE (std::isfinite (peakOrInfinity (render))) << label;
        EXPECT_TRUE (std::isfinite (peakOrInfinity (playNote (p)))) << label;
    };

    for (const auto& text : documents)
    {
        // Some documents run to many lines, so the label holds only the first 200 characters.
        const auto label = text.substring (0, 200).toStdString();
        const auto doc = parse (text);
        // These texts are all well-formed XML; it is their contents that the restore has to cope
        // with.
        ASSERT_NE (doc, nullptr) << label;

        PelloryProcessor p;
        p.applyStateXml (*doc);
        settle();
        sounding (p, label);

        // A parameter that is not finite need not be heard in the test note, so the values are
        // checked separately.
        for (auto* param : p.getParameters())
            EXPECT_TRUE (std::isfinite (param->getValue())) << label;

        // The processor still takes a good document and plays it.
        p.applyStateXml (*freshDocument());
        settle();
        expectPlayable (p, label);
    }
}

TEST (StateRestore, BinaryDataWithoutADocumentChangesNothing)
{
    // Supplies a real block with a length of 250, used whole at the end and cut short in some of
    // the cases.
    PelloryProcessor good;
    setPlain (good, "length", 250.0f);
    juce::MemoryBlock block;
    good.getStateInformation (block);

    // Uses the framework's own wrapping, which is enough for a text that parses. It cannot be used
    // for the broken texts, because it needs an XML element to start from.
    const auto wrapped = [] (const juce::String& text)
    {
        juce::MemoryBlock data;
        juce::AudioProcessor::copyXmlToBinary (*parse (text), data);
        return data;
    };

    // The host's framing written by hand: these texts must never reach the parser.
    const auto framed = [] (const std::string& text)
    {
        juce::MemoryBlock data;
        {
            // The stream has its own scope because it trims the block to the written size when it
            // is destroyed; returning the block earlier could leave spare bytes at its end.
            juce::MemoryOutputStream out (data, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) text.size());
            out.write (text.data(), text.size());
        }
        return data;
    };

    // A text that opens 100000 elements, with the terminating zero the host's wrapping carries.
    std::string deep;

    // A reader that calls itself for each level would need 100000 nested calls here and could run
    // out of stack.
    for (int i = 0; i < 100000; ++i)
        deep += "<PelloryState>";

    deep.push_back ('\0');

    // The parser never finishes on a processing instruction followed by text inside an element,
    // and steps over the end of the text after a broken UTF-8 lead byte.
    const std::string hangs = "<a><?b?>c</a>";
    // A complete length element comes before the damage, so a restore that took over the readable
    // part would be noticed: the length would be 300.
    const std::string hangsInState = "<PelloryState><PARAM id=\"length\" value=\"300\"/><?b?>c</PelloryState>";
    const std::string brokenLead = "<e>\xff>";
    const std::string brokenInState = "<PelloryState><PARAM id=\"length\" value=\"300\"/>\xff</PelloryState>";

    juce::MemoryBlock random (5000);
    // The fixed seed gives the same 5000 bytes in each run, so a failure can be repeated.
    juce::Random rng (42);
    rng.fillBitsRandomly (random.getData(), random.getSize());

    struct Case
    {
        const char* label;
        juce::MemoryBlock data;
    };

    // Both truncated blocks lose real contents, unlike the last check of this test, where only ten
    // bytes are missing.
    const Case cases[] {
        { "truncated to 9 bytes", juce::MemoryBlock (block.getData(), 9) },
        { "truncated to half", juce::MemoryBlock (block.getData(), block.getSize() / 2) },
        { "wrong root", wrapped ("<Other><PARAM id=\"length\" value=\"300\"/></Other>") },
        { "nesting 100000 deep", framed (deep) },
        { "random bytes", random },
        { "processing instruction then text", framed (hangs) },
        { "processing instruction then text in a state", framed (hangsInState) },
        { "broken UTF-8 lead byte", framed (brokenLead) },
        { "broken UTF-8 lead byte in a state", framed (brokenInState) },
        { "empty", juce::MemoryBlock() },
    };

    for (const auto& c : cases)
    {
        PelloryProcessor p;
        // 700 is neither the 250 of the good block nor the 300 in the refused texts, so a value
        // leaking in from either would show.
        setPlain (p, "length", 700.0f);
        const int version = p.stateVersion.load();

        p.setStateInformation (c.data.getData(), (int) c.data.getSize());
        // The version is compared at once and the length only after settle, so an update scheduled
        // by a refused block would be noticed too.
        EXPECT_EQ (p.stateVersion.load(), version) << c.label;
        settle();

        EXPECT_NEAR (plain (p, "length"), 700.0f, 0.01f) << c.label;
        expectPlayable (p, c.label);
    }

    PelloryProcessor p;
    // Null data of size 0 must be ignored, and the same processor must accept a good block right
    // after it.
    p.setStateInformation (nullptr, 0);
    p.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_NEAR (plain (p, "length"), 250.0f, 0.01f);

    // The parser accepts a document that lost only its closing tags: it is the whole kick.
    PelloryProcessor lenient;
    // The closing root tag alone has 15 characters, so cutting ten bytes falls inside it and no
    // parameter or curve is lost.
    lenient.setStateInformation (block.getData(), (int) block.getSize() - 10);
    EXPECT_NEAR (plain (lenient, "length"), 250.0f, 0.01f);
    expectPlayable (lenient, "truncated by 10 bytes");
}
