/*
 * Gives one button two ways out for the kick. A press that travels far enough renders a WAV and
 * hands it to the system's file drag; a shorter one ends as a click and opens a save dialog, whose
 * result is rendered and written later in a callback. The dragStarted flag links mouseDrag to
 * mouseUp, so a single press never does both.
 */
#include "editor/ExportButton.h"
#include "processor/PluginProcessor.h"
#include "processor/RenderExport.h"

ExportButton::ExportButton (PelloryProcessor& p)
    : juce::TextButton ("EXPORT"),
      processor (p)
{
}

ExportButton::~ExportButton() = default;

void ExportButton::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted)
        return;

    // The distance is rounded before the test: 7.4 pixels becomes 7 and is still a click, 7.6
    // becomes 8 and starts the drag.
    if (juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) <= clickSlopPixels)
        return;

    // Set before rendering, so further drag events of this press return early, and its release
    // opens no dialog even when no file was made.
    dragStarted = true;
    const auto rendered = processor.exportToWav (-1);

    if (rendered.existsAsFile())
        juce::DragAndDropContainer::performExternalDragDropOfFiles ({ rendered.getFullPathName() }, false, this,
                                                                    [] {});
}

void ExportButton::mouseUp (const juce::MouseEvent& e)
{
    if (dragStarted)
    {
        dragStarted = false;
        // The base class's mouseUp is skipped on this path, so the pressed look has to be cleared
        // here.
        setState (juce::Button::buttonNormal);
        return;
    }

    juce::TextButton::mouseUp (e);

    if (getLocalBounds().contains (e.getPosition()))
        openSaveDialog();
}

void ExportButton::openSaveDialog()
{
    // The dialog runs asynchronously, so the chooser must outlive this call; assigning a new one
    // destroys the previous chooser.
    chooser = std::make_unique<juce::FileChooser> ("Export kick as WAV",
                                                   juce::File::getSpecialLocation (juce::File::userDesktopDirectory)
                                                       .getChildFile ("Tolvane.wav"),
                                                   "*.wav", true, false, nullptr);

    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& fc) { saveChosenFile (fc.getResult()); });
}

juce::String ExportButton::saveChosenFile (const juce::File& chosen)
{
    if (chosen.getFullPathName().isEmpty())
        return {};

    const auto message = writeExport (chosen);

    if (message.isNotEmpty() && onStatus != nullptr)
        onStatus (message);

    return message;
}

juce::String ExportButton::writeExport (const juce::File& chosen)
{
    juce::AudioBuffer<float> render;
    processor.renderPreview (render, -1);

    if (render.getNumChannels() == 0 || render.getNumSamples() == 0)
        return "EXPORT FAILED: THE KICK COULD NOT BE RENDERED";

    if (RenderExport::writeWavReplacing (chosen, render, processor.hostSampleRate))
        return {};

    // The new file is made beside the chosen one; when that worked, only a folder of the chosen
    // name keeps it from taking its place.
    return "EXPORT FAILED: " + juce::String (chosen.isDirectory() ? "CANNOT REPLACE" : "CANNOT WRITE TO")
         + " " + chosen.getFullPathName().toUpperCase();
}
