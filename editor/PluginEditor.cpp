#include "editor/PluginEditor.h"
#include "editor/EditorSettings.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

PelloryEditor::PelloryEditor (PelloryProcessor& p)
    : AudioProcessorEditor (p), processor (p), generic (p)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (generic);

    // What the user chose in earlier windows; TOLVANE_HELPHINT = "1" brings the helps back
    // without touching the file.
    const auto startup = EditorSettings::readStartup (processor.parameters.state.getProperty ("guiScale", 0.0));
    initConfirmOff = startup.initConfirmOff;
    lockTipSeen = startup.lockTipSeen;

    if (startup.showHelpHint)
    {
        addAndMakeVisible (helpHint);
        helpHint.onClose = [this] { dismissHelpHint(); };
    }

    addAndMakeVisible (helpButton);
    helpButton.onClick = [this] { helpToggleClicked(); };
    setHelpEnabled (startup.helpOn, false);
    setResizable (true, true);
    setSize (640, 720);
}

PelloryEditor::~PelloryEditor()
{
    setLookAndFeel (nullptr);
}

void PelloryEditor::paint (juce::Graphics& g)
{
    g.fillAll (Theme::windowBackground);
}

void PelloryEditor::resized()
{
    generic.setBounds (getLocalBounds());
}

//==============================================================================
PelloryEditor::HelpToggle::HelpToggle()
    : juce::Button ("HELP")
{
    setClickingTogglesState (true);
}

PelloryEditor::HelpToggle::~HelpToggle() = default;

void PelloryEditor::HelpToggle::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    const auto colour = getToggleState() ? Theme::accent
                                          : juce::Colour (isHighlighted ? 0xe69aa0a6u : 0x999aa0a6u);
    g.setColour (colour);
    g.drawEllipse (1.0f, 1.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f),
                   juce::jmax (0.0f, (float) getHeight() - 2.0f), 1.3f);

    g.setFont (Theme::sans (11.0f, juce::Font::bold));
    g.drawText ("?", getLocalBounds(), juce::Justification::centred, false);
}

void PelloryEditor::selectCurve (int curveId)
{
    jassert (curveId >= 0 && curveId < 15);
    juce::ignoreUnused (curveId);
}
