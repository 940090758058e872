#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace
{
    /** The single name a platform layer reports while a drag that carries only promised files
        hovers over the window. */
    const juce::String pendingFileDrag { "<pending-file-drag>" };

    /** The start of the text a platform layer reports for a drop that carries nothing readable,
        followed by a blank and the offered type names. */
    const juce::String unreadableDrag { "<unreadable-drag>" };

    /** How much of an unreadable drop's type list the toast shows. */
    constexpr int unreadableListLength = 160;
}

bool PelloryEditor::isAudioFileName (const juce::String& name)
{
    for (const auto* suffix : { ".wav", ".aif", ".aiff", ".flac", ".mp3", ".ogg" })
        if (name.endsWithIgnoreCase (suffix))
            return true;

    return false;
}

juce::File PelloryEditor::fileFromDraggedText (const juce::String& text)
{
    auto line = text.trim();
    const int lineEnd = line.indexOfAnyOf ("\r\n");
    if (lineEnd >= 0)
        line = line.substring (0, lineEnd);
    line = line.trim();

    if (line.startsWithChar ('"') || line.startsWithChar ('\''))
        line = line.substring (1);
    if (line.endsWithChar ('"') || line.endsWithChar ('\''))
        line = line.dropLastCharacters (1);

    if (line.startsWithIgnoreCase ("file://"))
        line = juce::URL ("file://" + line.substring (7)).getLocalFile().getFullPathName();

    if (line.startsWithChar ('~') || line.startsWithChar ('/'))
        return juce::File (line);

    return {};
}

//==============================================================================
bool PelloryEditor::isInterestedInFileDrag (const juce::StringArray& names)
{
    for (const auto& name : names)
        if (name == pendingFileDrag || isAudioFileName (name))
            return true;

    return false;
}

void PelloryEditor::filesDropped (const juce::StringArray& names, int x, int y)
{
    if (envelopeEditor.drawMode)
    {
        refuseWhileDrawing();
        return;
    }

    for (const auto& name : names)
    {
        // Names that are not absolute paths (placeholders among them) name no file here.
        if (name.isEmpty() || ! juce::File::isAbsolutePath (name))
            continue;

        const juce::File file (name);
        if (! file.existsAsFile())
            continue;

        if (clickArea.contains (x, y))
        {
            if (! processor.loadClickSample (file))
                showToast ("CANNOT READ " + file.getFileName().toUpperCase());
        }
        else
        {
            openImportPanel (file);
        }

        return;
    }
}

bool PelloryEditor::isInterestedInTextDrag (const juce::String& text)
{
    if (text.startsWith (unreadableDrag))
        return true;

    const auto path = fileFromDraggedText (text).getFullPathName();
    return path.isNotEmpty() && isAudioFileName (path);
}

void PelloryEditor::textDropped (const juce::String& text, int x, int y)
{
    if (text.startsWith (unreadableDrag))
    {
        showToast ("CANNOT READ THIS DROP:"
                   + text.fromFirstOccurrenceOf (">", false, false).toUpperCase().substring (0, unreadableListLength));
        return;
    }

    const auto file = fileFromDraggedText (text);
    if (file.existsAsFile())
        filesDropped ({ file.getFullPathName() }, x, y);
}
