#include "editor/ExportButton.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolders.h"

#include <cstdio>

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

    if (juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) <= clickSlopPixels)
        return;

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
        setState (juce::Button::buttonNormal);
        return;
    }

    juce::TextButton::mouseUp (e);

    if (getLocalBounds().contains (e.getPosition()))
        openSaveDialog();
}

void ExportButton::openSaveDialog()
{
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
    const auto rendered = processor.exportToWav (-1);
    if (! rendered.existsAsFile())
        return "EXPORT FAILED: THE KICK COULD NOT BE RENDERED";

    const auto failedAt = [&chosen] (const juce::String& reason)
    {
        return "EXPORT FAILED: " + reason + " " + chosen.getFullPathName().toUpperCase();
    };

    // A new file beside the target, made by this call alone, renamed onto it once complete.
    const auto part = PresetFolders::createSiblingExclusively (chosen);
    if (part == juce::File())
        return failedAt ("CANNOT WRITE TO");

    const auto written = [&]
    {
        juce::FileInputStream in (rendered);
        juce::FileOutputStream out (part);

        if (! in.openedOk() || ! out.openedOk())
            return false;

        const bool whole = out.writeFromInputStream (in, -1) == in.getTotalLength();
        out.flush();
        return whole && out.getStatus().wasOk();
    }();

    // Checked as it lies on disk before it replaces anything.
    if (! written || part.getSize() != rendered.getSize())
    {
        part.deleteFile();
        return failedAt ("CANNOT WRITE TO");
    }

    if (std::rename (part.getFullPathName().toRawUTF8(), chosen.getFullPathName().toRawUTF8()) == 0)
        return {};

    part.deleteFile();
    return failedAt ("CANNOT REPLACE");
}
