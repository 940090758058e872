#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

PelloryEditor::PelloryEditor (PelloryProcessor& p)
    : AudioProcessorEditor (p), processor (p), generic (p)
{
    addAndMakeVisible (generic);
    setResizable (true, true);
    setSize (640, 720);
}

PelloryEditor::~PelloryEditor() = default;

void PelloryEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1b1d21));
}

void PelloryEditor::resized()
{
    generic.setBounds (getLocalBounds());
}
