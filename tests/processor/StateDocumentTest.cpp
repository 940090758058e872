/*
 * Checks the document that a save produces: its tags, attributes and child order, which curves it
 * holds, and that saving leaves the processor's live tree as it was. The document is read in two
 * ways, as XML from createStateXml and as text unwrapped from the host's binary block, and the two
 * must be equal. Curves reach a save through the published envelope set, which the helper publish
 * replaces under envLock; parameter values reach it through setValueNotifyingHost. Each test
 * builds its own processor, so nothing carries over from one to the next.
 */
#include "processor/PluginProcessor.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

namespace
{
    // Puts a copy of the set in place directly instead of going through setEnvelopes, so a test
    // decides exactly which curves the next save reads. The copy is made before the lock is taken,
    // which keeps its allocation out of the spin lock.
    void publish (PelloryProcessor& p, const EnvelopeSet& set)
    {
        auto shared = std::make_shared<const EnvelopeSet> (set);
        const juce::SpinLock::ScopedLockType lock (p.envLock);
        p.publishedEnvelopes = std::move (shared);
    }

    // Takes the value in the parameter's own units and converts it to 0..1, the form
    // setValueNotifyingHost expects. A failed ASSERT_NE returns only from this helper: the calling
    // test is marked as failed but runs on.
    void setPlain (PelloryProcessor& p, const juce::String& id, float plainValue)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    // Lists direct children only, in document order; the points inside a curve node do not show
    // up.
    juce::StringArray childTags (const juce::XmlElement& xml)
    {
        juce::StringArray tags;

        for (const auto* child : xml.getChildIterator())
            tags.add (child->getTagName());

        return tags;
    }

    // Goes the host's way: binary block, back to XML, then to text. A block without a document
    // gives an empty string.
    juce::String savedText (PelloryProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? xml->toString() : juce::String();
    }
}

TEST (StateDocument, DocumentShape)
{
    PelloryProcessor p;
    // The checks at the end expect exactly five curves, so the startup preset must not bring in
    // any knob curves.
    ProcessorRig::withoutStartupPreset (p);
    p.presetName = "Kicks/Deep";
    setPlain (p, "length", 420.0f);
    setPlain (p, "masterHPSlope", 2.0f);

    const auto xml = p.createStateXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PelloryState");
    EXPECT_EQ (xml->getStringAttribute ("cutVer"), "2");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Kicks/Deep");

    const auto tags = childTags (*xml);
    // 43 parameters at indexes 0 to 42, then the envelopes node at index 43.
    ASSERT_EQ (tags.size(), 44);
    EXPECT_EQ (tags[43], "envelopes");

    juce::StringArray ids;

    for (int i = 0; i < 43; ++i)
    {
        EXPECT_EQ (tags[i], "PARAM");
        ids.add (xml->getChildElement (i)->getStringAttribute ("id"));
    }

    // The count of 43 would also hold with one id written twice and another missing, so every
    // parameter with an id is looked up by name.
    for (const auto* param : p.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (param))
            EXPECT_TRUE (ids.contains (withId->paramID)) << withId->paramID;

    // Plain values, not normalised ones.
    EXPECT_NEAR (xml->getChildByAttribute ("id", "length")->getDoubleAttribute ("value"), 420.0, 0.5);
    // The length went to 0..1 and back and gets a tolerance of 0.5; the slope's 2 has to survive
    // the same trip exactly.
    EXPECT_EQ (xml->getChildByAttribute ("id", "masterHPSlope")->getDoubleAttribute ("value"), 2.0);

    // Without knob curves: the five main curves, in order, as their own nodes.
    const auto* envelopes = xml->getChildByName ("envelopes");
    EXPECT_EQ (childTags (*envelopes), juce::StringArray ({ "pitch", "amp", "clickAmp", "dist", "harm" }));
    EXPECT_EQ (envelopes->getChildByName ("pitch")->getStringAttribute ("kind"), "pitch");
    EXPECT_EQ (envelopes->getChildByName ("pitch")->getNumChildElements(), 3);
    EXPECT_EQ (envelopes->getChildByName ("harm")->getStringAttribute ("kind"), "amp");
}

TEST (StateDocument, KnobCurvesThatAreOnFollowTheMainCurvesWithTheirIds)
{
    PelloryProcessor p;
    EnvelopeSet set;
    set.pitch.points.resize (1);
    set.pitch.points[0].v = 77.0f;

    // Each slot gets two points, the first left at its defaults. The flags in curveOn decide which
    // of them are written, and the document lists clickHP before masterLP, whatever the order in
    // which the flags are set.
    for (const int slot : { Curve::masterLP, Curve::clickHP, Curve::distAmt })
    {
        set.curves[(size_t) slot].points.resize (2);
        set.curves[(size_t) slot].points[1].t = 1.0f;
        set.curves[(size_t) slot].points[1].v = 0.5f;
    }

    set.curveOn[(size_t) Curve::masterLP] = true;
    set.curveOn[(size_t) Curve::clickHP] = true; // distAmt holds points but is off
    publish (p, set);

    const auto xml = p.createStateXml();
    const auto* envelopes = xml->getChildByName ("envelopes");
    ASSERT_NE (envelopes, nullptr);
    EXPECT_EQ (childTags (*envelopes), juce::StringArray ({ "pitch", "amp", "clickAmp", "dist", "harm", "curve", "curve" }));

    // The main curves take indexes 0 to 4, so the knob curves begin at 5.
    const auto* first = envelopes->getChildElement (5);
    EXPECT_EQ (first->getStringAttribute ("id"), "clickHP");
    // Attribute order is part of the saved text: swapping kind and id would break byte-for-byte
    // comparisons of documents.
    EXPECT_EQ (first->getAttributeName (0), "kind");
    EXPECT_EQ (first->getAttributeName (1), "id");
    EXPECT_EQ (first->getNumChildElements(), 2);
    EXPECT_EQ (envelopes->getChildElement (6)->getStringAttribute ("id"), "masterLP");

    // The curves come from the published set, a one-point pitch curve included.
    const auto* pitch = envelopes->getChildByName ("pitch");
    ASSERT_EQ (pitch->getNumChildElements(), 1);
    EXPECT_EQ (pitch->getChildElement (0)->getDoubleAttribute ("v"), 77.0);

    // Switching the curves off again drops their nodes on the next save.
    set.curveOn = {};
    publish (p, set);
    EXPECT_EQ (childTags (*p.createStateXml()->getChildByName ("envelopes")).size(), 5);
}

TEST (StateDocument, ConsecutiveSavesAreByteEqualAndKeepOneEnvelopesChild)
{
    PelloryProcessor p;
    p.presetName = "A";

    juce::MemoryBlock first, second;
    p.getStateInformation (first);
    p.getStateInformation (second);
    EXPECT_GT (first.getSize(), 0u);
    EXPECT_EQ (first, second);

    // Counted in the live tree, not in the document. This processor was not passed through
    // withoutStartupPreset, and two saves must neither add a second envelopes node to its tree nor
    // move the one there from the end.
    int envelopesChildren = 0;

    for (const auto& child : p.parameters.state)
        envelopesChildren += child.hasType ("envelopes") ? 1 : 0;

    EXPECT_EQ (envelopesChildren, 1);
    EXPECT_EQ (p.parameters.state.getChild (p.parameters.state.getNumChildren() - 1).getType().toString(), "envelopes");

    // The binary form wraps the same document that createStateXml returns.
    EXPECT_EQ (savedText (p), p.createStateXml()->toString());
}

TEST (StateDocument, PresetNameAndUnknownPropertiesTravelWithTheTree)
{
    PelloryProcessor p;
    p.parameters.state.setProperty ("someFutureSetting", "kept", nullptr);
    // Noted before presetName changes, so the last check can tell whether a save wrote a name into
    // the live tree.
    const auto loadedName = p.parameters.state["presetName"].toString();
    p.presetName = "Old";
    // Run for its possible side effects only; if it left "Old" behind somewhere, the second
    // document would show it.
    p.createStateXml();
    p.presetName = {};

    const auto xml = p.createStateXml();
    // getStringAttribute also returns "" for a missing attribute, so the presence of the empty
    // name needs a check of its own.
    EXPECT_TRUE (xml->hasAttribute ("presetName"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "");
    EXPECT_EQ (xml->getStringAttribute ("someFutureSetting"), "kept");
    EXPECT_EQ (p.parameters.state["presetName"].toString(), loadedName) << "a save leaves the live tree alone";
}

TEST (StateDocument, SavedCurvesReadBackExactly)
{
    PelloryProcessor p;
    // The edits below rely on a default set having at least two amp points and three pitch points.
    EnvelopeSet set;
    set.amp.points[1].v = 0.123456789f;
    set.pitch.points[1].lock = true;
    set.pitch.points[1].lp = 0.3f;
    set.pitch.points[1].al = true;
    publish (p, set);

    const auto parsed = juce::parseXML (savedText (p));
    ASSERT_NE (parsed, nullptr);
    const auto envelopes = juce::ValueTree::fromXml (*parsed).getChildWithName ("envelopes");

    Envelope empty;
    const auto amp = Envelope::fromValueTree (envelopes.getChildWithName ("amp"), empty);
    const auto pitch = Envelope::fromValueTree (envelopes.getChildWithName ("pitch"), empty);
    ASSERT_EQ (amp.points.size(), set.amp.points.size());
    // Compared exactly, not within a tolerance: the text must carry enough digits to give the same
    // float back.
    EXPECT_EQ (amp.points[1].v, 0.123456789f);
    ASSERT_EQ (pitch.points.size(), set.pitch.points.size());
    EXPECT_TRUE (pitch.points[1].lock && pitch.points[1].al);
    EXPECT_EQ (pitch.points[1].lp, 0.3f);
    EXPECT_EQ (pitch.points[2].v, set.pitch.points[2].v);
}

TEST (StateDocument, ASaveRightAfterAParameterChangeHoldsTheCurvesThatChangeMakes)
{
    // A host may save before the message thread has run the update a parameter change
    // scheduled; the document must still hold the curves of the kick as the parameters make it.
    PelloryProcessor p;
    ProcessorRig::withoutStartupPreset (p);
    // Picks out the curves alone. The parameter values differ between the first and last save
    // anyway, so comparing whole documents would say nothing about the curves.
    const auto envelopesText = [] (const juce::String& document)
    {
        const auto xml = juce::parseXML (document);
        return xml != nullptr && xml->getChildByName ("envelopes") != nullptr
                   ? xml->getChildByName ("envelopes")->toString() : juce::String();
    };

    const auto before = savedText (p);
    setPlain (p, "length", 300.0f);
    setPlain (p, "oscHarm", 0.6f);
    // Taken before settle, while the scheduled update is still waiting, so the save itself has to
    // work out the new curves.
    const auto immediate = savedText (p);
    ProcessorRig::settle();
    const auto settled = savedText (p);

    ASSERT_NE (envelopesText (before), envelopesText (settled)) << "the change must move the curves";
    EXPECT_EQ (immediate, settled);
}

TEST (StateDocument, TheHostsSaveLeavesTheLiveTreeAlone)
{
    PelloryProcessor p;
    ProcessorRig::withoutStartupPreset (p); // a live tree without an "envelopes" child
    p.presetName = "Kept out of the tree";
    // Done before the listener is attached, so that this write does not count as the save's doing.
    p.parameters.copyState();               // the framework's own write of the parameter values

    // Collects every property change, added child and removed child as text, so a failure shows
    // what was written. It also catches a node that is added and taken out again, which comparing
    // the tree before and after would miss.
    struct Writes : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { seen << id.toString() << " "; }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& c) override { seen << "+" << c.getType().toString() << " "; }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& c, int) override { seen << "-" << c.getType().toString() << " "; }
        juce::String seen;
    } writes;

    const auto before = p.parameters.state.toXmlString();
    p.parameters.state.addListener (&writes);
    const auto saved = savedText (p);
    // The listener is destroyed before the processor, so the tree must not keep a pointer to it.
    p.parameters.state.removeListener (&writes);

    EXPECT_EQ (writes.seen, "");
    EXPECT_EQ (p.parameters.state.toXmlString(), before);

    // The document is the same as ever: the curves last, the preset name among the attributes.
    const auto document = juce::parseXML (saved);
    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getChildElement (document->getNumChildElements() - 1)->getTagName(), "envelopes");
    EXPECT_EQ (document->getStringAttribute ("presetName"), "Kept out of the tree");
    EXPECT_EQ (saved, savedText (p));
}
