#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    The preset files behind PelloryProcessor's preset operations.

    A preset is a state document in a ".qvpreset" file; its name is the file's path relative
    to the folder that holds it, without the extension and with "/" between folders, so
    sub-folders are categories ("Quillmere Kicks/House Kick"). Presets come from three
    sources, searched in this order: the user's preset folder, the read-only system folder and
    the archive of factory presets compiled into the plug-in.

    The functions take the user and system folders as arguments, so that they can be used on
    any pair of folders; the processor passes the real ones. All are static and meant for the
    message thread; the archive reader is shared by every processor instance.
*/
class PresetLibrary
{
public:
    PresetLibrary() = delete;

    //==============================================================================
    /** Cleans a name typed for a preset or a click file.

        Trims white space at both ends, turns every "\" into "/", every colon, asterisk,
        question mark, double quote, less-than sign, greater-than sign and vertical bar into "-",
        and removes every leading "/". Then drops the path segments "." and "..", so that the
        name never reaches outside the folder it is saved in. No further trimming follows:
        "/ A" gives " A". The result may be empty.
    */
    static juce::String cleanTypedName (const juce::String& typed);

    /** The preset name of an entry of the factory archive: "\" becomes "/", leading "./" are
        dropped, and the extension ".qvpreset" (any letter case) is cut off.
        @returns the name, or the empty text for an entry that is no preset (a folder entry or
                 any other file)
    */
    static juce::String embeddedPresetName (const juce::String& entryName);

    /** The names of the matching files under a folder, in all sub-folders, hidden files
        included, following links: each file's path relative to the folder, cut before the last
        "." of that path, with "/" between folders, sorted ignoring letter case.
        @param patterns  wildcards separated by ";", matched ignoring letter case
        @returns an empty list for a missing folder
    */
    static juce::StringArray listRelative (const juce::File& folder, const juce::String& patterns);

    //==============================================================================
    /** The factory preset archive, opened on the first call and kept until the process ends. */
    static juce::ZipFile& embeddedPresets();

    /** All preset names: the user folder's, then those of the system folder (only when it is a
        folder) and of the archive that are not yet listed, the whole list sorted ignoring
        letter case. A name is "already listed" only when it matches exactly, letter case
        included, so a user preset hides a system or factory preset of the same name.
    */
    static juce::StringArray listPresets (const juce::File& userFolder, const juce::File& systemFolder);

    /** Reads and parses the preset of a name.

        The user folder's file is read when it exists as a file, else the system folder's.
        When that gives no XML element (no such file, or not well-formed), the first archive
        entry of exactly that preset name is parsed instead.
        @returns the parsed document (any root element), or null when no source gave one
    */
    static std::unique_ptr<juce::XmlElement> readPreset (const juce::String& name,
                                                         const juce::File& userFolder,
                                                         const juce::File& systemFolder);

    /** The file a preset name stands for inside a folder: the child name + ".qvpreset". */
    static juce::File presetFile (const juce::File& folder, const juce::String& name);

    /** Writes a preset document into the user folder as the file of a cleaned name.

        The document goes to a new file beside the target first (UTF-8 header, lines wrapped at
        60 columns, "\r\n" line ends); only when it was written completely and reads back as
        XML is it renamed onto the target in one step. Whatever fails, an existing preset of
        that name stays as it was and no partial file is left behind.

        @param document     the state document, written as it is
        @param userFolder   the user's preset folder
        @param cleanedName  a name as cleanTypedName gives it, not empty
        @returns the empty text on success, else the message for the user: the folder's full
                 path, a blank and its problem; "Cannot create <file> (<error>)"; "Cannot write
                 <file> (<error>)"; or "The preset was not written: <file>"
    */
    static juce::String writePreset (const juce::XmlElement& document, const juce::File& userFolder,
                                     const juce::String& cleanedName);
};
