#pragma once

#include <juce_core/juce_core.h>

/** How the developer facility writes its plain-text files (reports, progress, markers).

    Report paths often lie in a folder every user can write to, so a file is never opened through
    a name someone else may have planted: the text goes into a new sibling file created
    exclusively (no existing file or link is opened) and is then renamed onto the target in one
    step. rename() replaces a link rather than writing through it, and in a sticky folder it
    refuses to replace another user's file.
*/
struct DiagnosticFiles
{
    DiagnosticFiles() = delete;

    /** The text with every line end, "\n" or "\r\n", made "\r\n". */
    static juce::String withCrLf (const juce::String& text);

    /** Writes text as 8-bit UTF-8 without byte-order mark, replacing what the file held.
        The parent folder must exist; nothing is created above the file.
        @param target        the file
        @param text          the text, written as it is
        @returns true when the target now holds exactly the text
    */
    static bool replaceWithBytes (const juce::File& target, const juce::String& text);

    /** Writes raw bytes in the same way as replaceWithBytes: a new sibling file created
        exclusively, then renamed onto the target. A replaced file keeps its permissions; a new
        one gets the usual mode (0666 less the umask).
        @returns true when the target now holds exactly the bytes
    */
    static bool replaceWithData (const juce::File& target, const void* data, size_t numBytes);

    /** As replaceWithBytes with every line end written as "\r\n". */
    static bool replaceWithCrLfText (const juce::File& target, const juce::String& text);

    /** Says on standard error that an output named by an environment variable could not be
        written: "<variable>: cannot write <path>", with the reason when it is plain (no file
        was named, the target is a folder, or its folder does not exist), and a line end;
        standard error is flushed.
        @param variable  the variable's name, as "TOLVANE_DUMPSTATE"
        @param path      the path as the variable gave it (or the default taken in its place)
        @param target    the file that path was read as; an empty File when it names none
    */
    static void reportWriteFailure (const char* variable, const juce::String& path, const juce::File& target);
};
