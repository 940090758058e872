#pragma once

#include "processor/PluginProcessor.h"
#include "support/DamagedAudioFiles.h"

#include <memory>
#include <optional>

/** Loads the file as the processor's click on a thread of its own; empty when that has not
    returned by the deadline (the processor then stays with the load). */
inline std::optional<bool> loadClickWithinTheDeadline (std::shared_ptr<PelloryProcessor> p, const juce::File& file)
{
    return DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds,
                                            [p, file] { return p->loadClickSample (file); });
}

/** Restores a project whose click is the file, as loadClickWithinTheDeadline loads it, and
    gives the click's name after it. */
inline std::optional<juce::String> restoreProjectNamingWithinTheDeadline (std::shared_ptr<PelloryProcessor> p, const juce::File& file)
{
    return DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds, [p, file]
    {
        juce::XmlElement document ("PelloryState");
        document.setAttribute ("cutVer", 2);
        document.setAttribute ("clickSamplePath", file.getFullPathName());
        p->applyStateXml (document);
        return p->clickName;
    });
}
