/*
 * Maps preset names to files and archive entries, and moves whole instrument states between them
 * and the processor. A typed name is cleaned before it becomes a path, while a name to load is
 * looked up as it stands. Saving builds the state document first and hands it to a writer that
 * replaces the old file only at the very end. Loading checks the document before it records an
 * undo step, so a refused preset leaves the instance as it was.
 */
#include "processor/PresetLibrary.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolders.h"
#include "processor/UntrustedXml.h"

#include <BinaryData.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
    void sortIgnoringCase (juce::StringArray& names)
    {
        // Stable, so that names equal but for letter case keep their order of arrival.
        std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
        {
            return a.compareIgnoreCase (b) < 0;
        });
    }

    juce::String errnoText (int error)
    {
        return juce::String::fromUTF8 (std::strerror (error));
    }
}

//==============================================================================
juce::String PresetLibrary::cleanTypedName (const juce::String& typed)
{
    auto name = typed.trim().replaceCharacter ('\\', '/');

    for (auto reserved : { ':', '*', '?', '"', '<', '>', '|' })
        name = name.replaceCharacter ((juce::juce_wchar) reserved, '-');

    while (name.startsWithChar ('/'))
        name = name.substring (1);

    juce::StringArray segments;
    segments.addTokens (name, "/", {});
    segments.removeString (".");
    segments.removeString ("..");

    // Dropping a segment may leave a leading "/" behind ("../x" -> "x" is fine, "./" -> "").
    auto joined = segments.joinIntoString ("/");

    // ".//x" splits into ".", an empty token and "x", which join to "/x" once the "." is gone.
    // getChildFile() takes a leading "/" as an absolute path and would ignore the preset folder.
    while (joined.startsWithChar ('/'))
        joined = joined.substring (1);

    return joined;
}

juce::String PresetLibrary::embeddedPresetName (const juce::String& entryName)
{
    auto name = entryName.replaceCharacter ('\\', '/');

    while (name.startsWith ("./"))
        name = name.substring (2);

    const juce::String extension (PresetFolders::presetExtension);

    if (! name.endsWithIgnoreCase (extension))
        return {};

    return name.dropLastCharacters (extension.length());
}

juce::StringArray PresetLibrary::listRelative (const juce::File& folder, const juce::String& patterns)
{
    juce::StringArray names;

    if (! folder.isDirectory())
        return names;

    juce::StringArray wildcards;
    wildcards.addTokens (patterns, ";", {});
    wildcards.trim();
    wildcards.removeEmptyStrings();

    // Every file is matched here, ignoring letter case, which the file system's own matching
    // would not do on Linux. Links are followed, but a link back up the tree is not.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                             juce::File::FollowSymlinks::noCycles))
    {
        const auto file = entry.getFile();
        const auto fileName = file.getFileName();

        const bool matches = std::any_of (wildcards.begin(), wildcards.end(), [&] (const juce::String& w)
        {
            return fileName.matchesWildcard (w, true);
        });

        if (! matches)
            continue;

        // The path is cut at its last ".", so only the extension goes: "Deep/Kick.v2.qvpreset"
        // gives "Deep/Kick.v2".
        const auto relative = file.getRelativePathFrom (folder);
        names.add (relative.upToLastOccurrenceOf (".", false, false).replaceCharacter ('\\', '/'));
    }

    sortIgnoringCase (names);
    return names;
}

//==============================================================================
juce::ZipFile& PresetLibrary::embeddedPresets()
{
    // A local static is built once even when two threads arrive together. The stream reads the
    // compiled-in bytes in place (false: no copy), and the zip reader deletes it (true).
    static juce::ZipFile zip (new juce::MemoryInputStream (BinaryData::presets_zip,
                                                           (size_t) BinaryData::presets_zipSize, false),
                              true);
    return zip;
}

juce::StringArray PresetLibrary::listPresets (const juce::File& userFolder, const juce::File& systemFolder)
{
    // The user's names go in first, and the stable sort keeps them ahead of names that differ only
    // in letter case: a user's "kick" is listed before an archive's "Kick".
    auto names = listRelative (userFolder, PresetFolders::presetPattern);

    if (systemFolder.isDirectory())
        for (const auto& name : listRelative (systemFolder, PresetFolders::presetPattern))
            names.addIfNotAlreadyThere (name);

    auto& zip = embeddedPresets();

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto name = embeddedPresetName (zip.getEntry (i)->filename); name.isNotEmpty())
            names.addIfNotAlreadyThere (name);

    sortIgnoringCase (names);
    return names;
}

juce::File PresetLibrary::presetFile (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + PresetFolders::presetExtension);
}

std::unique_ptr<juce::XmlElement> PresetLibrary::readPreset (const juce::String& name,
                                                             const juce::File& userFolder,
                                                             const juce::File& systemFolder)
{
    auto file = presetFile (userFolder, name);

    // Existence alone decides between the folders. A user file that does not parse still rules out
    // the system file, and the search goes on in the archive.
    if (! file.existsAsFile())
    {
        const auto systemFile = presetFile (systemFolder, name);

        if (systemFile.existsAsFile())
            file = systemFile;
    }

    if (file.existsAsFile())
        if (auto xml = UntrustedXml::parse (file))
            return xml;

    auto& zip = embeddedPresets();

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (embeddedPresetName (zip.getEntry (i)->filename) != name)
            continue;

        // An entry that cannot be opened is passed over for a later one of the same name; once a
        // stream opens, its parse result is final, even when null.
        if (std::unique_ptr<juce::InputStream> stream { zip.createStreamForEntry (i) })
            return UntrustedXml::parse (*stream);
    }

    return {};
}

//==============================================================================
juce::String PresetLibrary::writePreset (const juce::XmlElement& document, const juce::File& userFolder,
                                         const juce::String& cleanedName)
{
    jassert (cleanedName.isNotEmpty());

    const auto target = presetFile (userFolder, cleanedName);
    const auto folder = target.getParentDirectory();

    if (const auto problem = PresetFolders::writeProblem (folder); problem.isNotEmpty())
        return folder.getFullPathName() + " " + problem;

    const auto path = target.getFullPathName();
    int error = 0;
    // A file in the target's own folder is on the same file system, which rename() needs to swap
    // it in.
    const auto sibling = PresetFolders::createSiblingExclusively (target, &error);

    if (sibling == juce::File())
        return "Cannot create " + path + " (" + errnoText (error) + ")";

    // The sibling goes again on every way out but the successful rename.
    bool renamed = false;
    const juce::ScopeGuard removeSibling { [&] { if (! renamed) sibling.deleteFile(); } };

    {
        // The inner scope closes the file before it is parsed or renamed. On an early return the
        // stream is also destroyed before the guard deletes the file, since it was made later.
        juce::FileOutputStream out (sibling, 16384);

        if (out.failedToOpen())
            return "Cannot create " + path + " (" + out.getStatus().getErrorMessage() + ")";

        document.writeTo (out, juce::XmlElement::TextFormat());
        // Up to 16384 bytes may still wait in the stream's buffer, so a full disk might show only
        // here; the status is asked after the flush.
        out.flush();

        if (out.getStatus().failed())
            return "Cannot write " + path + " (" + out.getStatus().getErrorMessage() + ")";
    }

    // readPreset() uses this parser too, so a document that it would refuse never takes the place
    // of an existing preset.
    if (UntrustedXml::parse (sibling) == nullptr)
        return "The preset was not written: " + path;

    // rename() replaces the target in one step: there is never a moment without a preset.
    if (std::rename (sibling.getFullPathName().toRawUTF8(), path.toRawUTF8()) != 0)
        return "Cannot write " + path + " (" + errnoText (errno) + ")";

    // From here the sibling's path no longer names this call's file, so the guard must leave it
    // alone.
    renamed = true;
    return {};
}

//==============================================================================
juce::StringArray PelloryProcessor::listPresets() const
{
    return PresetLibrary::listPresets (presetDirectory(), PresetFolders::systemPresetFolder());
}

juce::String PelloryProcessor::savePreset (const juce::String& name)
{
    const auto cleaned = PresetLibrary::cleanTypedName (name);

    if (cleaned.isEmpty())
        return "Type a name for the preset";

    auto document = createStateXml();

    if (document == nullptr)
        return "Cannot read the current kick";

    // The file carries the name it is saved under, but the instance takes that name only once
    // the file is in place.
    document->setAttribute ("presetName", cleaned);
    // guiScale stays with the instance: loadPreset() keeps the value it finds there, so the file
    // has no use for one.
    document->removeAttribute ("guiScale");

    const auto message = PresetLibrary::writePreset (*document, presetDirectory(), cleaned);

    if (message.isEmpty())
        presetName = cleaned;

    return message;
}

bool PelloryProcessor::loadPreset (const juce::String& name)
{
    const auto document = PresetLibrary::readPreset (name, presetDirectory(), PresetFolders::systemPresetFolder());

    // Well-formed XML that is no state document is not a preset either.
    if (document == nullptr || ! document->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return false;

    // Recorded after the checks and before the first change, so the step holds the earlier kick
    // and a refused preset adds none.
    pushUndo (true, true);

    static const juce::Identifier guiScaleId ("guiScale");
    // Read before applyStateXml(), which may bring in the document's own value. Void means that
    // the property was not set, so it is removed again below.
    const auto guiScale = parameters.state.getProperty (guiScaleId);

    applyStateXml (*document);

    if (guiScale.isVoid())
        parameters.state.removeProperty (guiScaleId, nullptr);
    else
        parameters.state.setProperty (guiScaleId, guiScale, nullptr);

    presetName = name;
    return true;
}

// Puts the instance back to a plain start without an import. Unlike loadPreset(), it drops the
// undo and redo steps, so the earlier kick cannot be brought back through them.
void PelloryProcessor::initPreset()
{
    undoStack.clear();
    redoStack.clear();

    cachedLength = 600.0f;

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    EnvelopeSet curves;
    curves.pitch.points.assign (2, EnvelopePoint {});
    // Equal values at both points hold the pitch steady. For 65.406 Hz, RenderExport::rootMidi()
    // gives 12 * log2 (65.406 / 440) + 69 = 36, and homeKeyFor() turns that into key 60.
    curves.pitch.points[0].v = curves.pitch.points[1].v = 65.406f;
    curves.pitch.points[1].t = 1.0f;
    curves.clickAmp.kind = 1;
    curves.clickAmp.points.assign (2, EnvelopePoint {});
    curves.clickAmp.points[0].v = curves.clickAmp.points[1].v = 1.0f;
    curves.clickAmp.points[1].t = 1.0f;
    setEnvelopes (std::move (curves));

    setSourceSample (nullptr);
    setOscShape (OscShape {});
    markNewState();

    // reanalyseWithChoice() restores the kick remembered here, and one from an earlier import must
    // not return after a reset.
    parameters.state.removeProperty ("synthMemory", nullptr);
    parameters.state.removeProperty ("importedTop", nullptr);
    parameters.state.setProperty ("importChoice", 1, nullptr);

    setBlankClick();

    // Has to follow the loop over the defaults, which would otherwise overwrite it.
    if (auto* clickOn = parameters.getParameter ("clickOn"))
        clickOn->setValueNotifyingHost (clickOn->convertTo0to1 (1.0f));

    presetName = {};
    ++stateVersion;
}

void PelloryProcessor::loadStartupPreset()
{
    // The host may construct the plug-in on a thread of its own while the plug-in's message
    // thread already runs: the update that the preset's parameter changes schedule waits until
    // the preset is whole.
    const juce::ScopedLock lock (updateLock);

    // The list is sorted by full path and the first match ends the search, so "Basics/Default" is
    // taken before "Default".
    for (const auto& name : listPresets())
    {
        if (name.fromLastOccurrenceOf ("/", false, false).equalsIgnoreCase ("default"))
        {
            loadPreset (name);
            break;
        }
    }

    // loadPreset() recorded a step for the state before it; if that stayed, the first undo would
    // take the startup preset away.
    undoStack.clear();
    redoStack.clear();
}
