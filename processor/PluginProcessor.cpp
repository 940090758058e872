#include "processor/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "processor/ParameterLayout.h"

PelloryProcessor::PelloryProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PelloryState", createLayout())
{
}

PelloryProcessor::~PelloryProcessor() = default;

void PelloryProcessor::prepareToPlay (double, int) {}
void PelloryProcessor::releaseResources() {}

bool PelloryProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return layouts.inputBuses.isEmpty()
        && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

void PelloryProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

juce::AudioProcessorValueTreeState::ParameterLayout PelloryProcessor::createLayout()
{
    return ParameterLayout::create();
}

juce::AudioProcessorEditor* PelloryProcessor::createEditor()
{
    return new PelloryEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PelloryProcessor();
}
