/*
 * Writes text and raw bytes to a target by way of a sibling file that is renamed over it at the
 * end. The text variants reduce to bytes and share that one path, so the target keeps its old
 * content until the rename succeeds. A failed attempt removes the sibling and returns false;
 * giving the reason on standard error is a separate call left to the caller.
 */
#include "diagnostics/DiagnosticFiles.h"

#include "processor/PresetFolders.h"

#include <cstdio>

juce::String DiagnosticFiles::withCrLf (const juce::String& text)
{
    // Reducing to "\n" first keeps an existing "\r\n" from turning into "\r\r\n".
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}

bool DiagnosticFiles::replaceWithBytes (const juce::File& target, const juce::String& text)
{
    return replaceWithData (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

bool DiagnosticFiles::replaceWithData (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto part = PresetFolders::createSiblingExclusively (target);

    if (part == juce::File())
        return false;

    // The stream lives only inside this lambda, so the file is closed before it is renamed or
    // deleted below.
    const auto written = [&]
    {
        juce::FileOutputStream out (part);

        if (out.failedToOpen())
            return false;

        out.write (data, numBytes);
        out.flush();
        return out.getStatus().wasOk();
    }();

    if (written && std::rename (part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    part.deleteFile();
    return false;
}

bool DiagnosticFiles::replaceWithCrLfText (const juce::File& target, const juce::String& text)
{
    return replaceWithBytes (target, withCrLf (text));
}

void DiagnosticFiles::reportWriteFailure (const char* variable, const juce::String& path, const juce::File& target)
{
    juce::String reason;

    if (target == juce::File())
        reason = path.isEmpty() ? " (no file named)" : " (not a usable path)";
    else if (target.isDirectory())
        reason = " (it is a folder)";
    else if (! target.getParentDirectory().isDirectory())
        reason = " (its folder does not exist)";

    std::fprintf (stderr, "%s: cannot write %s%s\n", variable, path.toRawUTF8(), reason.toRawUTF8());
    std::fflush (stderr);
}
