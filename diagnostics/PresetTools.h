#pragma once

#include "processor/PluginProcessor.h"

/** The developer's folder-wide preset tools: re-embedding the audio that presets only reference
    by path, and rendering every preset of a folder to WAV files.

    Both search the folder and its sub-folders for ".qvpreset" files (following links to
    folders, but not round in a cycle) and name each preset by its path relative to the folder,
    with "/" between folders and its extension kept ("Kicks/House.qvpreset"). Both run on the
    message thread and block until done.
*/
struct PresetTools
{
    PresetTools() = delete;

    /** Makes preset files self-contained. Only files inside the folder are touched.

        A preset whose click or imported kick is referenced only by a file path is loaded in a
        processor of its own with that file present, so that its click audio is embedded in the
        state; the path references are removed, and the document is checked in a second, fresh
        processor: only when both render the same (first channel within 0.001), keep the click
        name and hold no imported-kick reference is it written over the preset file.

        A preset reached through a link (to the file, or to a folder on its way) that leads out
        of the folder is skipped, and its line says where the link leads. A link that stays
        inside is written through, so it stays a link. A rewritten preset keeps its file mode.

        The report has one line per preset, sorted by full path ignoring letter case: "  ok   ",
        "  skip " or "  FAIL ", the relative name and what happened, in Dutch; it is written with
        CR LF line ends, replacing the report file (a new file renamed onto it: no link is
        followed).

        @param folder      the folder searched for presets
        @param reportFile  where the report goes
        @returns false when the report could not be written
    */
    static bool reembedPresets (const juce::File& folder, const juce::File& reportFile);

    /** Loads every preset of a folder into the live processor in turn, through the host's
        restore, and writes each one's render at its home key as a 24-bit WAV file at the
        processor's host rate: the relative name with every "/" and "\" made "_", plus ".wav".
        A file that is no XML is passed over. Last, "done.txt" holding "ok" is written, also when
        no preset was found. The last preset stays loaded.

        Files that cannot be written are skipped silently. An output folder that is a symbolic
        link or belongs to another user is not written into.

        @param processor     the live processor
        @param folder        the folder searched for presets
        @param outputFolder  where the WAV files go; created with its parents when missing
        @returns false when the output folder could not be used or a file could not be written
    */
    static bool batchRenderPresets (PelloryProcessor& processor, const juce::File& folder,
                                    const juce::File& outputFolder);

    /** The preset files below a folder, in the order the folder search gives them. */
    static juce::Array<juce::File> findPresets (const juce::File& folder);

    /** A preset's name relative to the folder, "/" between folders, extension kept. */
    static juce::String relativeName (const juce::File& preset, const juce::File& folder);

    /** Re-embeds one preset and returns its report line, "\n" included. */
    static juce::String reembedOne (const juce::File& preset, const juce::String& relative);
};
