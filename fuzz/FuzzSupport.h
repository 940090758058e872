#pragma once

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

/** What the fuzz targets share. Each target defines LLVMFuzzerTestOneInput; the framework is
    initialised once, before the first input, with a private home folder so that the processor's
    preset and click folders are made under the temporary folder. */
namespace FuzzSupport
{
    /** The processor every input of a target goes to (made on first use, kept). */
    PelloryProcessor& processor();

    /** The input as text when it is valid UTF-8 (a zero byte ends it); false otherwise. Text from
        a file or a document reaches the readers only after this check. */
    bool textOf (const std::uint8_t* data, std::size_t size, juce::String& text);

    /** The target's scratch folder: a new folder under the temporary folder, one per run. */
    juce::File scratchFolder();

    /** The input written to a file of the given extension in the target's scratch folder. */
    juce::File fileOf (const std::uint8_t* data, std::size_t size, const char* extension);

    /** Stops the run when any sample of the buffer is not finite. */
    void requireFinite (const juce::AudioBuffer<float>& buffer);

    /** Renders the processor's kick as the window's preview does and stops the run when any
        sample is not finite: whatever a reader accepted must still give a playable kick. */
    void requireFinitePreview (PelloryProcessor& p);

    /** Stops the run when what the publication worked out for the processor's curves is not
        sound: a lock span that is not finite or lies past the end of the longest kick, region
        borders outside the kick or out of order, a key-tracking start or region threshold that is
        not finite. */
    void requireSoundPublication (PelloryProcessor& p);

    /** Stops the run (a finding) when the condition is false. */
    inline void require (bool condition)
    {
        if (! condition)
            __builtin_trap();
    }
}
