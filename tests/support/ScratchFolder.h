#pragma once

#include <juce_core/juce_core.h>

/** A fresh, empty folder for one test's files, under $TOLVANE_TEST_SCRATCH (set by
    ctest to the build folder) or else the system's temporary folder. The folder is
    emptied when made and left in place afterwards, so a failed test's files can be
    looked at.
*/
inline juce::File makeScratchFolder (const juce::String& name)
{
    const char* base = std::getenv ("TOLVANE_TEST_SCRATCH");
    const auto root = base != nullptr && *base != 0
                          ? juce::File (juce::String::fromUTF8 (base))
                          : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tolvane-tests");
    const auto folder = root.getChildFile (name);
    folder.deleteRecursively (false);

    // Tests run in parallel make folders under the same parent ("ClickLayer/read" and
    // "ClickLayer/codec-faults"): when another process makes that parent first, the framework's
    // createDirectory fails on it and never makes this folder, so it is asked again.
    for (int attempt = 0; attempt < 3 && ! folder.isDirectory(); ++attempt)
        folder.createDirectory();

    return folder;
}
