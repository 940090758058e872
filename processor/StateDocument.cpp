// The state document: PelloryProcessor::createStateXml and the host's save.

#include "processor/PluginProcessor.h"

namespace
{
    const juce::Identifier envelopesType ("envelopes");
    const juce::Identifier curveType ("curve");
    const juce::Identifier idProperty ("id");
    const juce::Identifier presetNameProperty ("presetName");
}

std::unique_ptr<juce::XmlElement> PelloryProcessor::createStateXml()
{
    if (! parameters.state.isValid())
        return {};

    // The document is built on a copy, so the save, which the host may run on its own thread,
    // writes nothing into the live tree the message thread works on. copyState first writes
    // every parameter's current value into its PARAM child, under the parameter tree's own lock;
    // the copy itself reads the live tree while the message thread may still set a property.
    auto state = parameters.copyState();

    auto published = getEnvelopes();

    if (published == nullptr)
        published = std::make_shared<const EnvelopeSet>();

    const auto& curves = *published;

    auto envelopes = state.getChildWithName (envelopesType);

    if (! envelopes.isValid())
    {
        envelopes = juce::ValueTree (envelopesType);
        state.appendChild (envelopes, nullptr);
    }

    envelopes.removeAllChildren (nullptr); // the last child first

    envelopes.appendChild (curves.pitch.toValueTree ("pitch"), nullptr);
    envelopes.appendChild (curves.amp.toValueTree ("amp"), nullptr);
    envelopes.appendChild (curves.clickAmp.toValueTree ("clickAmp"), nullptr);
    envelopes.appendChild (curves.dist.toValueTree ("dist"), nullptr);
    envelopes.appendChild (curves.harm.toValueTree ("harm"), nullptr);

    for (int slot = 0; slot < Curve::numSlots; ++slot)
    {
        if (! curves.curveOn[(size_t) slot])
            continue;

        auto node = curves.curves[(size_t) slot].toValueTree (curveType);
        node.setProperty (idProperty, Curve::paramId (slot), nullptr);
        envelopes.appendChild (node, nullptr);
    }

    state.setProperty (presetNameProperty, presetName, nullptr);

    return state.createXml();
}

void PelloryProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // The document holds the kick as the parameters already set make it, whichever thread the
    // host saves from.
    const juce::ScopedLock lock (updateLock);
    completePendingUpdates();

    if (const auto xml = createStateXml())
        copyXmlToBinary (*xml, destData);
}
