/*
 * Walks the presets below a folder and either rewrites them with their audio embedded or renders
 * them to WAV files. Re-embedding uses throwaway processors: one loads the document and supplies
 * the reference render and the new state, a second loads that state and must match before the
 * preset file is replaced. Batch rendering drives the caller's processor instead, so each preset
 * replaces the state loaded before it. One failing preset does not stop the rest of either run.
 */
#include "diagnostics/PresetTools.h"

#include "diagnostics/DiagnosticFiles.h"
#include "diagnostics/StateSelfTest.h"
#include "processor/PresetFolders.h"
#include "processor/UntrustedXml.h"
#include "processor/RenderExport.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr auto okPrefix = "  ok   ";
    constexpr auto skipPrefix = "  skip ";
    constexpr auto failPrefix = "  FAIL ";

    /** True for a folder we may write into: a real folder (not a link) of this user. */
    bool isOwnFolder (const juce::File& folder)
    {
        // lstat() examines a link itself where stat() would follow it, so a link to a folder fails
        // the S_ISDIR test.
        struct stat info {};
        return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode)
               && info.st_uid == ::geteuid();
    }

    /** The path with every link resolved; empty when it cannot be resolved. */
    juce::String realPathOf (const juce::File& file)
    {
        char resolved[PATH_MAX];
        return ::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved)
                                                                                    : juce::String();
    }

    // Both sides of a comparison are made here, so they share one sample rate and block size and
    // their renders can be compared sample by sample.
    std::unique_ptr<PelloryProcessor> preparedProcessor()
    {
        auto processor = std::make_unique<PelloryProcessor>();
        processor->prepareToPlay (48000.0, 512);
        return processor;
    }
}

//==============================================================================
juce::Array<juce::File> PresetTools::findPresets (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, true, PresetFolders::presetPattern,
                                  juce::File::FollowSymlinks::noCycles);
}

juce::String PresetTools::relativeName (const juce::File& preset, const juce::File& folder)
{
    return preset.getRelativePathFrom (folder);
}

//==============================================================================
bool PresetTools::reembedPresets (const juce::File& folder, const juce::File& reportFile)
{
    // Compared below with each preset's resolved path. The "/" added there matters: without it
    // "/a/kicks2/x" would count as lying inside "/a/kicks".
    const auto realFolder = realPathOf (folder);

    auto presets = findPresets (folder);
    std::sort (presets.begin(), presets.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });

    juce::String report;

    for (const auto& preset : presets)
    {
        const auto rel = relativeName (preset, folder);
        const auto real = realPathOf (preset);

        // A link, to the preset or to a folder on its way, that leads out of the folder: the
        // file there is not ours to rewrite. A link that stays inside is written through, so
        // the link stays a link.
        if (real.isEmpty() || realFolder.isEmpty() || ! real.startsWith (realFolder + "/"))
            report << skipPrefix << rel << " (link buiten de map: " << (real.isEmpty() ? preset.getFullPathName() : real)
                   << ")\n";
        else
            report << reembedOne (juce::File (real), rel);
    }

    return DiagnosticFiles::replaceWithCrLfText (reportFile, report);
}

juce::String PresetTools::reembedOne (const juce::File& preset, const juce::String& rel)
{
    const auto document = UntrustedXml::parse (preset);

    if (document == nullptr)
        return failPrefix + rel + ": geen geldige preset\n";

    if (document->getStringAttribute ("clickData").isNotEmpty())
        return skipPrefix + rel + " (al ingebed)\n";

    // importedTop goes first; clickSamplePath is read only when that is empty. With neither, or
    // with a "factory:" path, there is no outside file to embed and the preset is skipped.
    auto sourcePath = document->getStringAttribute ("importedTop");

    if (sourcePath.isEmpty())
    {
        const auto clickPath = document->getStringAttribute ("clickSamplePath");

        if (clickPath.isEmpty())
            return skipPrefix + rel + " (ingebouwde click)\n";

        if (clickPath.startsWith ("factory:"))
            return skipPrefix + rel + " (" + clickPath + ")\n";

        sourcePath = clickPath;
    }

    // A relative path names no file here: the document was not made by this plug-in.
    const auto source = juce::File::isAbsolutePath (sourcePath) ? juce::File (sourcePath) : juce::File();

    if (! source.existsAsFile())
        return failPrefix + rel + ": bronbestand ontbreekt: "
               + (source == juce::File() ? sourcePath : source.getFullPathName()) + "\n";

    auto first = preparedProcessor();
    first->applyStateXml (*document);

    // The source file may exist and still yield no audio. Going on would remove the path
    // references and leave the preset without its sound.
    if (first->parameters.state.getProperty ("clickData").toString().isEmpty())
        return failPrefix + rel + ": audio niet ingebed\n";

    // The order matters: the reference is rendered while the path properties are still there, and
    // the new state is taken only after they are gone, so that state has to rely on the embedded
    // audio.
    const auto firstRender = StateSelfTest::render (*first);
    first->parameters.state.removeProperty ("importedTop", nullptr);
    first->parameters.state.removeProperty ("clickSamplePath", nullptr);
    const auto embedded = first->createStateXml();

    if (embedded == nullptr)
        return failPrefix + rel + ": state\n";

    embedded->removeAttribute ("guiScale");

    bool passed = false;
    float difference = 0.0f;

    {
        auto second = preparedProcessor();
        second->applyStateXml (*embedded);
        difference = StateSelfTest::maxDiff (firstRender, StateSelfTest::render (*second));

        // The limit itself fails: a difference of 0.0009 passes, 0.001 does not. The file is
        // touched only when all three conditions hold.
        const bool verified = difference < 0.001f && second->clickName == first->clickName
                              && ! second->parameters.state.hasProperty ("importedTop");

        passed = verified && DiagnosticFiles::replaceWithBytes (preset, embedded->toString());
    }

    // Read after the write, so a success reports the new size and a failure the old one. The
    // division rounds down: 1535 bytes become 1 kB.
    const auto size = preset.getSize();

    return (passed ? okPrefix : failPrefix) + rel + ": click '" + first->clickName + "', max verschil "
           + StateSelfTest::fixed (difference, 6) + ", " + juce::String (size > 0 ? size / 1024 : 0) + " kB\n";
}

//==============================================================================
bool PresetTools::batchRenderPresets (PelloryProcessor& processor, const juce::File& folder,
                                      const juce::File& outputFolder)
{
    bool allWritten = true;

    if (! outputFolder.isDirectory())
        outputFolder.createDirectory();

    // When this is false the presets are still loaded and rendered, but nothing is written and the
    // result is false.
    const bool writable = isOwnFolder (outputFolder);

    for (const auto& preset : findPresets (folder))
    {
        const auto document = UntrustedXml::parse (preset);

        if (document == nullptr)
            continue;

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*document, state);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        juce::AudioBuffer<float> render;
        processor.renderPreview (render, -1);

        if (! writable)
            continue;

        const auto target = outputFolder.getChildFile (relativeName (preset, folder).replaceCharacter ('/', '_')
                                                                                     .replaceCharacter ('\\', '_')
                                                       + ".wav");
        // With the old file gone first, a failed write does not leave an earlier render that could
        // pass for the new one.
        target.deleteFile();
        // The write stands left of the &&, so it also runs after an earlier failure; the other way
        // round, one failure would stop all later files.
        allWritten = RenderExport::writeWavReplacing (target, render, processor.hostSampleRate) && allWritten;
    }

    // "done.txt" is written even when a WAV file failed, so it marks the end of the run; success
    // is told by the return value.
    return writable && DiagnosticFiles::replaceWithBytes (outputFolder.getChildFile ("done.txt"), "ok") && allWritten;
}
