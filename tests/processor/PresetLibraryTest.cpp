#include "processor/PresetLibrary.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    void writeFile (const juce::File& folder, const juce::String& relativePath, const juce::String& content)
    {
        const auto f = folder.getChildFile (relativePath);
        f.getParentDirectory().createDirectory();
        ASSERT_TRUE (f.replaceWithText (content));
    }

    /** The names of the files directly in a folder, hidden ones included. */
    juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }

    juce::String document (const juce::String& tag, const juce::String& marker)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + tag + " presetName=\"" + marker + "\"/>\n";
    }

    juce::String markerOf (const std::unique_ptr<juce::XmlElement>& xml)
    {
        return xml == nullptr ? juce::String ("<none>") : xml->getStringAttribute ("presetName");
    }
}

//==============================================================================
TEST (PresetLibrary, CleansTypedNames)
{
    const std::pair<const char*, const char*> cases[] = {
        { " Kicks\\My:Kick? ", "Kicks/My-Kick-" },
        { "a*b?c\"d<e>f|g:h", "a-b-c-d-e-f-g-h" },
        { "///", "" },
        { "   ", "" },
        { "", "" },
        { "/ A", " A" },                       // the blank the slash left stays
        { "\\\\Sub\\Kick", "Sub/Kick" },       // backslashes become slashes, then leading ones go
        { "Quillmere Kicks/House Kick", "Quillmere Kicks/House Kick" },
        { "A/B/C", "A/B/C" },
        { "../../outside", "outside" },
        { "Kicks/../../x", "Kicks/x" },
        { "./Kicks/./A", "Kicks/A" },
        { "..", "" },
        { "./", "" },
        { "/../.", "" },
        { "Kicks/..", "Kicks" },
        { "..\\..\\x", "x" },
        { "...", "..." },                      // not a dot segment
        { ". ./x", ". ./x" },
        { "..hidden", "..hidden" },
    };

    for (const auto& [typed, expected] : cases)
        EXPECT_EQ (PresetLibrary::cleanTypedName (juce::String::fromUTF8 (typed)), juce::String::fromUTF8 (expected))
            << "typed [" << typed << "]";
}

TEST (PresetLibrary, NamesArchiveEntries)
{
    const std::pair<const char*, const char*> cases[] = {
        { "./Quillmere Kicks/House Kick.QVPRESET", "Quillmere Kicks/House Kick" },
        { "Quillmere Kicks/", "" },
        { "Default.qvpreset", "Default" },
        { "././Default.qvpreset", "Default" },
        { "Sub\\Deeper\\Kick.qvPreset", "Sub/Deeper/Kick" },
        { "readme.txt", "" },
        { "Kick.qvpreset.bak", "" },
        { ".\\Kick.qvpreset", "Kick" },
    };

    for (const auto& [entry, expected] : cases)
        EXPECT_EQ (PresetLibrary::embeddedPresetName (entry), juce::String (expected)) << "entry " << entry;
}

TEST (PresetLibrary, ListsFilesRelativeToTheFolderSortedIgnoringCase)
{
    const auto root = makeScratchFolder ("PresetLibrary/listRelative");
    const auto folder = root.getChildFile ("presets");

    for (auto path : { "zeta.qvpreset", "Alpha.qvpreset", "beta.QVPRESET", "Sub/Inner.qvpreset",
                       ".hidden.qvpreset", ".secret/Deep.qvpreset", "notes.txt", "Sub/other.wav",
                       "two.dots.qvpreset" })
        writeFile (folder, path, "x");

    // A linked folder is followed; a link back up the tree is not followed round and round.
    writeFile (root, "elsewhere/Linked.qvpreset", "x");
    ASSERT_TRUE (root.getChildFile ("elsewhere").createSymbolicLink (folder.getChildFile ("Link"), true));
    ASSERT_TRUE (folder.createSymbolicLink (folder.getChildFile ("Sub/Loop"), true));

    const auto names = PresetLibrary::listRelative (folder, "*.qvpreset");
    const juce::StringArray expected { ".hidden", ".secret/Deep", "Alpha", "beta", "Link/Linked",
                                       "Sub/Inner", "two.dots", "zeta" };
    EXPECT_EQ (names, expected) << names.joinIntoString (", ");

    EXPECT_EQ (PresetLibrary::listRelative (folder, "*.txt;*.WAV"), (juce::StringArray { "notes", "Sub/other" }));
    EXPECT_TRUE (PresetLibrary::listRelative (root.getChildFile ("missing"), "*.qvpreset").isEmpty());
}

//==============================================================================
TEST (PresetLibrary, ReadsTheUserFileThenTheSystemFileThenTheArchive)
{
    const auto root = makeScratchFolder ("PresetLibrary/read");
    const auto user = root.getChildFile ("user");
    const auto system = root.getChildFile ("system");

    writeFile (user, "Both.qvpreset", document ("PelloryState", "user"));
    writeFile (system, "Both.qvpreset", document ("PelloryState", "system"));
    writeFile (system, "Cat/System Only.qvpreset", document ("PelloryState", "system only"));
    writeFile (user, "Other Root.qvpreset", document ("SomethingElse", "other root"));
    writeFile (user, "Broken.qvpreset", "not a document at all");
    writeFile (system, "Broken.qvpreset", document ("PelloryState", "system"));
    user.getChildFile ("Folder.qvpreset").createDirectory();
    writeFile (system, "Folder.qvpreset", document ("PelloryState", "system behind a folder"));

    EXPECT_EQ (markerOf (PresetLibrary::readPreset ("Both", user, system)), "user");
    EXPECT_EQ (markerOf (PresetLibrary::readPreset ("Cat/System Only", user, system)), "system only");
    EXPECT_EQ (markerOf (PresetLibrary::readPreset ("Folder", user, system)), "system behind a folder");

    // Any well-formed document is returned; whether it is a state document is the caller's test.
    const auto other = PresetLibrary::readPreset ("Other Root", user, system);
    ASSERT_NE (other, nullptr);
    EXPECT_EQ (other->getTagName(), "SomethingElse");

    // A user file that does not parse sends the search to the archive, not to the system folder.
    EXPECT_EQ (PresetLibrary::readPreset ("Broken", user, system), nullptr);
    EXPECT_EQ (PresetLibrary::readPreset ("Nowhere", user, system), nullptr);
    EXPECT_EQ (PresetLibrary::readPreset ("both", user, system), nullptr) << "names match with their letter case";
}

//==============================================================================
TEST (PresetLibrary, WritesAUtf8DocumentWithCrLfLinesAndLeavesNoOtherFile)
{
    const auto user = makeScratchFolder ("PresetLibrary/write");

    juce::XmlElement doc ("PelloryState");
    doc.setAttribute ("long", juce::String::repeatedString ("word ", 12));
    doc.setAttribute ("presetName", juce::String::fromUTF8 ("Kicks/Gr\xc3\xbcn"));

    for (int i = 0; i < 3; ++i)
    {
        auto* param = doc.createNewChildElement ("PARAM");
        param->setAttribute ("id", "p" + juce::String (i));
        param->setAttribute ("value", i * 0.5);
    }

    const auto name = juce::String::fromUTF8 ("Kicks/Gr\xc3\xbcn");
    ASSERT_EQ (PresetLibrary::writePreset (doc, user, name), juce::String());

    const auto file = user.getChildFile (juce::String::fromUTF8 ("Kicks/Gr\xc3\xbcn.qvpreset"));
    ASSERT_TRUE (file.existsAsFile());

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PelloryState ")) << text;
    EXPECT_TRUE (text.endsWith ("</PelloryState>\r\n")) << text;
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1) << "every line ends with CR LF";

    // Once a line has passed 60 columns the next attribute goes onto a line of its own,
    // lined up after the tag name; characters beyond ASCII are written as references.
    EXPECT_TRUE (text.contains ("word \"\r\n" + juce::String::repeatedString (" ", 14) + "presetName=\"Kicks/Gr&#252;n\">\r\n"))
        << text;

    const auto back = juce::parseXML (file);
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEquivalentTo (&doc, false));

    EXPECT_EQ (fileNamesIn (file.getParentDirectory()), juce::StringArray { file.getFileName() })
        << "no sibling or write-test file left";

    // Saving again replaces the file in place.
    doc.setAttribute ("presetName", "second");
    ASSERT_EQ (PresetLibrary::writePreset (doc, user, name), juce::String());
    EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("presetName"), "second");
    EXPECT_EQ (fileNamesIn (file.getParentDirectory()).size(), 1);
}

TEST (PresetLibrary, AFailedWriteReportsAndKeepsTheExistingPreset)
{
    const auto user = makeScratchFolder ("PresetLibrary/writeFailures");
    juce::XmlElement doc ("PelloryState");

    // The folder of the name is a plain file: the folder's problem, with its full path.
    writeFile (user, "Taken", "a file where a folder should be");
    const auto folderMessage = PresetLibrary::writePreset (doc, user, "Taken/Kick");
    EXPECT_TRUE (folderMessage.startsWith (user.getChildFile ("Taken").getFullPathName() + " cannot create ("))
        << folderMessage;

    // The target is a folder: nothing can be renamed onto it, and the folder stays.
    const auto blocked = user.getChildFile ("Blocked.qvpreset");
    blocked.createDirectory();
    writeFile (blocked, "inside.txt", "kept");
    const auto blockedMessage = PresetLibrary::writePreset (doc, user, "Blocked");
    EXPECT_TRUE (blockedMessage.startsWith ("Cannot write " + blocked.getFullPathName() + " (")) << blockedMessage;
    EXPECT_EQ (blocked.getChildFile ("inside.txt").loadFileAsString(), "kept");

    // A name the file system cannot hold: the existing presets and the folder stay as they were.
    writeFile (user, "Existing.qvpreset", document ("PelloryState", "existing"));
    const auto longName = juce::String::repeatedString ("k", 300);
    const auto longMessage = PresetLibrary::writePreset (doc, user, longName);
    EXPECT_TRUE (longMessage.startsWith ("Cannot write " + user.getChildFile (longName + ".qvpreset").getFullPathName()))
        << longMessage;

    EXPECT_EQ (fileNamesIn (user), (juce::StringArray { "Blocked.qvpreset", "Existing.qvpreset", "Taken" }));
    EXPECT_EQ (markerOf (juce::parseXML (user.getChildFile ("Existing.qvpreset"))), "existing");
}
