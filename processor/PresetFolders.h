#pragma once

#include <juce_core/juce_core.h>

/**
    The folders Tolvane keeps its presets, clicks and temporary files in.

    The user's preset folder is the first of three candidates that can be created
    and written: ~/.vst3/presets/Quillmere Audio/Tolvane, then "Quillmere Audio/
    Tolvane/Presets" under the user's application data folder, then "Tolvane Presets"
    in the private temporary folder. The choice is remembered for the rest of the
    process and shared by every processor instance.

    Temporary files never go to the shared /tmp: the private temporary folder is
    $XDG_RUNTIME_DIR when it is a real folder owned by the user with mode 0700, else
    ~/.cache/Quillmere Audio/tmp, created with mode 0700.

    All functions are static and may be called from any thread.
*/
class PresetFolders
{
public:
    PresetFolders() = delete;

    /** The extension of preset files, with its dot. */
    static constexpr const char* presetExtension = ".qvpreset";
    /** The wildcard of preset files. */
    static constexpr const char* presetPattern = "*.qvpreset";
    /** The name of the file written and deleted again by writeProblem(). */
    static constexpr const char* writeTestName = ".tolvane-write-test";

    //==============================================================================
    /** ~/.vst3/presets/Quillmere Audio: the folder that holds the current and the older preset folder. */
    static juce::File userPresetBase();

    /** The first choice for the preset folder: userPresetBase()/"Tolvane". */
    static juce::File currentPresetFolder();

    /** The preset folder of older versions: userPresetBase()/"Pellory". */
    static juce::File olderPresetFolder();

    /** The read-only folder of presets installed for every user. */
    static juce::File systemPresetFolder();

    /** The second choice for the preset folder, under the user's application data folder. */
    static juce::File applicationDataPresetFolder();

    /** The third choice for the preset folder: "Tolvane Presets" in the private temporary
        folder; an empty File when no private temporary folder can be had (the reason then goes
        to problemOut when it is given).
    */
    static juce::File temporaryPresetFolder (juce::String* problemOut = nullptr);

    //==============================================================================
    /** The private per-user temporary folder, created when missing; an empty File when
        none can be had (the reason then goes to problemOut when it is given).
    */
    static juce::File privateTempFolder (juce::String* problemOut = nullptr);

    /** The private temporary folder as chosen from explicit inputs.

        @param runtimeDir   the value of XDG_RUNTIME_DIR (empty when unset); it is used
                            only when it is an absolute path to a folder (not a link)
                            owned by this user with mode 0700
        @param home         the user's home folder; ~/.cache/Quillmere Audio/tmp is made
                            there with mode 0700 (a folder of ours found there with a
                            wider mode is narrowed to 0700; one owned by someone else,
                            or a link, is refused)
        @param problemOut   receives the reason when the result is empty (may be null)
    */
    static juce::File privateTempFolderFor (const juce::String& runtimeDir,
                                            const juce::File& home,
                                            juce::String* problemOut = nullptr);

    /** Creates a new empty file exclusively: it fails when anything, a link included,
        already has that name. The file gets mode 0600 (the files of the private temporary
        folder).
        @returns true when this call created the file
    */
    static bool createFileExclusively (const juce::File& file);

    /** Creates a new empty, hidden file beside target (".tolvane-saving-" + a random number),
        exclusively as createFileExclusively does, for writing a file whole before it is renamed
        onto target: a save cut short never leaves a half-written target or a file that lists as
        a preset or click.

        The file gets the permissions the renamed file should have: those of the file it will
        replace when target is (or links to) a file, else the mode of any new file of the user's,
        0666 less the process's umask.

        @param target    the file that will be replaced
        @param errorOut  receives the errno of the failure, or 0 (may be null)
        @returns the file, or an empty File when none could be made
    */
    static juce::File createSiblingExclusively (const juce::File& target, int* errorOut = nullptr);

    //==============================================================================
    /** Tests whether a folder can hold files.

        Creates the folder with its missing parents, then writes the two bytes "ok" into
        ".tolvane-write-test" inside it and deletes that file again.
        @returns the empty text on success, else "cannot create (…)", "is not a folder",
                 "cannot write (…)" or "the file did not appear"
    */
    static juce::String writeProblem (const juce::File& folder);

    /** Moves the older preset folder to the current one's place when the current one
        holds no preset files and the older one does.

        A current folder that holds other files (saved clicks, for instance) is kept:
        each entry of the older folder that the current one lacks is moved over (or
        copied when the move fails), and entries present in both stay where they are.
        Nothing happens when the current path is a plain file.
    */
    static void migrateOlderFolder (const juce::File& olderFolder, const juce::File& currentFolder);

    /** True when the folder holds at least one preset file, searching sub-folders,
        hidden files included, following links. A missing folder holds none.
    */
    static bool holdsPresets (const juce::File& folder);

    //==============================================================================
    /** The user's preset folder: migrates the older folder first, then returns the
        remembered choice while it still exists as a folder, else searches the
        candidates again. When none can be written, the first candidate is returned
        and nothing is remembered.
    */
    static juce::File presetDirectory();

    /** The problems of the candidates that the last search rejected: for each, its
        full path, ": ", the problem and two blanks. Empty when the first one passed.
    */
    static const juce::String& presetDirProblem();

    /** Forgets the remembered choice and its problems, so the next presetDirectory() searches
        the candidates again (for tests that change the home folder within one process). */
    static void forgetChoice();

    /** The click folder: presetDirectory()/"Clicks", created when missing. */
    static juce::File clickDirectory();
};
