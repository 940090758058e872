#include "processor/PluginProcessor.h"
#include "processor/PresetLibrary.h"
#include "support/CurveFixtures.h"
#include "support/IsolatedRun.h"
#include "support/ProcessorRig.h"
#include "support/ScopedHome.h"
#include "support/ScratchFolder.h"
#include "support/ShapeRows.h"
#include "support/Utf16Text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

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

    using Triples = std::vector<std::array<float, 3>>;

    /** The time, value and tension of every point of a curve. */
    Triples triples (const Envelope& e)
    {
        Triples out;

        for (const auto& p : e.points)
            out.push_back ({ p.t, p.v, p.c });

        return out;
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

TEST (PresetLibrary, RefusesTextThatWouldHangOrOverrunTheParser)
{
    const auto root = makeScratchFolder ("PresetLibrary/hostile");
    const auto user = root.getChildFile ("user");
    user.createDirectory();

    // A processing instruction followed by text inside an element makes the parser loop for
    // ever; a broken UTF-8 lead byte makes it read past the end of the text.
    const std::pair<const char*, const char*> cases[] {
        { "Hangs", "<a><?b?>c</a>" },
        { "Hangs In State", "<PelloryState presetName=\"x\"><?b?>c</PelloryState>" },
        { "Broken Lead", "<e>\xff>" },
        { "Broken In State", "<PelloryState presetName=\"\xff\"/>" },
        { "Overlong", "<PelloryState presetName=\"\xc0\xaf\"/>" },
    };

    for (const auto& [name, bytes] : cases)
    {
        ASSERT_TRUE (user.getChildFile (juce::String (name) + ".qvpreset").replaceWithData (bytes, std::strlen (bytes)));
        EXPECT_EQ (PresetLibrary::readPreset (name, user, root.getChildFile ("system")), nullptr) << name;
    }

    // A byte-order mark and characters beyond ASCII are fine.
    const char good[] = "\xef\xbb\xbf<PelloryState presetName=\"K\xc3\xa4\xe2\x82\xac\xf0\x9f\xa5\x81\"/>";
    ASSERT_TRUE (user.getChildFile ("Good.qvpreset").replaceWithData (good, sizeof (good) - 1));
    EXPECT_EQ (markerOf (PresetLibrary::readPreset ("Good", user, root)), juce::String::fromUTF8 ("K\xc3\xa4\xe2\x82\xac\xf0\x9f\xa5\x81"));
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

//==============================================================================
TEST (PresetLibrary, ListsUserThenSystemThenFactoryPresetsSortedIgnoringCase)
{
    const auto root = makeScratchFolder ("PresetLibrary/listThreeSources");
    const auto user = root.getChildFile ("user");
    const auto system = root.getChildFile ("system");

    for (auto path : { "Default", "basics/DEFAULT", "Zed", "Quillmere Kicks/House Kick" })
        writeFile (user, juce::String (path) + ".qvpreset", document ("PelloryState", "user"));

    for (auto path : { "Default", "System Kick", "808 Kick", "quillmere kicks/house kick" })
        writeFile (system, juce::String (path) + ".qvpreset", document ("PelloryState", "system"));

    // A user or system preset hides the factory one of exactly its name; names that differ only
    // in letter case are different presets, listed in the order of their sources.
    const juce::StringArray expected {
        "808 Kick", "909 Kick", "basics/DEFAULT", "Default",
        "Quillmere Kicks/909 Kick", "Quillmere Kicks/Clippy Kick", "Quillmere Kicks/House Kick",
        "quillmere kicks/house kick", "Quillmere Kicks/Lick Kick", "Quillmere Kicks/Light Kick",
        "Quillmere Kicks/Me Kick", "Quillmere Kicks/Prog Kick", "Quillmere Kicks/Sign Kick",
        "Quillmere Kicks/Stoffige Kick", "Quillmere Kicks/Vintage Kick", "Quillmere Kicks/Wanna Kick",
        "System Kick", "Zed",
    };

    const auto names = PresetLibrary::listPresets (user, system);
    EXPECT_EQ (names, expected) << names.joinIntoString (", ");

    EXPECT_EQ (markerOf (PresetLibrary::readPreset ("Default", user, system)), "user");
    EXPECT_EQ (markerOf (PresetLibrary::readPreset ("808 Kick", user, system)), "system");
    EXPECT_EQ (markerOf (PresetLibrary::readPreset ("909 Kick", user, system)), "909 Kick") << "factory";

    // Without user and system presets the factory presets alone.
    const auto factoryOnly = PresetLibrary::listPresets (root.getChildFile ("none"), root.getChildFile ("none"));
    ASSERT_EQ (factoryOnly.size(), 14);
    EXPECT_EQ (factoryOnly.joinIntoString (", ").upToFirstOccurrenceOf (", Quillmere Kicks/House", false, false),
               "808 Kick, 909 Kick, Default, Quillmere Kicks/909 Kick, Quillmere Kicks/Clippy Kick");
}

//==============================================================================
namespace
{
    /** A processor in a home folder of its own (one process per test under ctest), with its
        user preset folder emptied afterwards, so that no preset made here reaches other tests. */
    class PresetOperations : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            user = PelloryProcessor::presetDirectory();
            before = fileNamesIn (user);
        }

        void TearDown() override
        {
            for (const auto& f : user.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
                if (! before.contains (f.getFileName()))
                    f.deleteRecursively();
        }

        /** Stores the document as the user preset `name` and keeps its host form, so that a
            test can load it either way. */
        void storeDocument (const juce::XmlElement& document, const juce::String& name)
        {
            ASSERT_TRUE (user.getChildFile (name + ".qvpreset").replaceWithText (document.toString()));
            hostForm.reset();
            juce::AudioProcessor::copyXmlToBinary (document, hostForm);
        }

        /** Stores a start-up kick whose wave table is `shape` (mono) as above. */
        void storeShapeDocument (const OscShape& shape, const juce::String& name)
        {
            PelloryProcessor reference;
            auto xml = reference.createStateXml();
            ASSERT_NE (xml, nullptr);
            xml->setAttribute ("oscShape", shape.toStoredForm());
            xml->removeAttribute ("oscShapeSide");
            storeDocument (*xml, name);
        }

        /** Loads the stored document as the user preset `name` or as the host's state, and lets
            the message loop run. */
        void loadDocument (PelloryProcessor& p, const juce::String& name, bool asPreset)
        {
            if (asPreset)
                ASSERT_TRUE (p.loadPreset (name));
            else
                p.setStateInformation (hostForm.getData(), (int) hostForm.getSize());

            ProcessorRig::settle();
        }

        /** Loads the stored document `name` into a new processor prepared to play, as the host's
            state and then as the user preset, and runs `check` on each. */
        template <typename Check>
        void loadBothWays (const juce::String& name, Check&& check)
        {
            for (const bool asPreset : { false, true })
            {
                SCOPED_TRACE (asPreset ? "loadPreset" : "setStateInformation");

                PelloryProcessor p;
                p.prepareToPlay (48000.0, 512);
                ASSERT_NO_FATAL_FAILURE (loadDocument (p, name, asPreset));
                check (p);
            }
        }

        /** A kick unlike the start-up one: knobs, curves, a factory click and a window scale. */
        void makeDistinctKick (PelloryProcessor& p)
        {
            ProcessorRig::setPlain (p, "length", 333.0f);
            ProcessorRig::setPlain (p, "clickGain", -7.5f);
            ProcessorRig::setPlain (p, "fxType", 3.0f);
            ProcessorRig::setPlain (p, "masterHP", 41.0f);

            auto curves = *p.getEnvelopes();
            curves.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 700.0f, -0.4f }, { 0.1f, 90.0f, 0.2f }, { 1.0f, 47.0f, 0.0f } });
            curves.curves[Curve::distAmt] = CurveFixtures::makeCurve (1, { { 0.0f, 0.8f, 0.0f }, { 1.0f, 0.1f, 0.0f } });
            p.setEnvelopes (curves);
            ASSERT_TRUE (p.loadFactoryClick ("Click 7"));
            p.parameters.state.setProperty ("guiScale", 1.5, nullptr);
            ProcessorRig::settle();
        }

        static juce::String withoutScale (PelloryProcessor& p)
        {
            auto xml = p.createStateXml();
            xml->removeAttribute ("guiScale");
            return xml->toString();
        }

        static float render (PelloryProcessor& p, juce::AudioBuffer<float>& out)
        {
            p.renderPreview (out, -1);
            return ProcessorRig::peakOrInfinity (out);
        }

        ScopedHome ownHome { "preset-operations-" };
        juce::File user;
        juce::StringArray before;
        juce::MemoryBlock hostForm;
    };
}

TEST_F (PresetOperations, SavedPresetsLoadBackAsTheSameKickKeepingTheWindowScale)
{
    PelloryProcessor p;
    makeDistinctKick (p);

    ASSERT_EQ (p.savePreset (" Kicks\\My:Kick? "), juce::String());
    EXPECT_EQ (p.presetName, "Kicks/My-Kick-");
    EXPECT_TRUE (p.listPresets().contains ("Kicks/My-Kick-"));

    // The file is the state document as the framework writes it: UTF-8 header, CR LF line ends,
    // lines wrapped at 60 columns; with the saved name and without the window scale.
    const auto file = user.getChildFile ("Kicks/My-Kick-.qvpreset");
    ASSERT_TRUE (file.existsAsFile());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = juce::String::fromUTF8 ((const char*) bytes.getData(), (int) bytes.getSize());

    auto expected = p.createStateXml();
    EXPECT_EQ (expected->getStringAttribute ("presetName"), "Kicks/My-Kick-");
    EXPECT_TRUE (expected->hasAttribute ("guiScale"));
    expected->removeAttribute ("guiScale");
    EXPECT_EQ (text, expected->toString());
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.contains ("guiScale"));
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);

    // Another instance with a window scale of its own loads the same kick and keeps its scale.
    PelloryProcessor q;
    q.parameters.state.setProperty ("guiScale", 2.0, nullptr);
    const auto beforeLoad = q.createStateXml()->toString();
    const int version = q.stateVersion.load();

    ASSERT_TRUE (q.loadPreset ("Kicks/My-Kick-"));
    ProcessorRig::settle();
    EXPECT_EQ (q.presetName, "Kicks/My-Kick-");
    EXPECT_EQ ((double) q.parameters.state.getProperty ("guiScale"), 2.0);
    EXPECT_GT (q.stateVersion.load(), version);
    EXPECT_EQ (withoutScale (q), withoutScale (p));

    juce::AudioBuffer<float> fromP, fromQ;
    ASSERT_GT (render (p, fromP), 0.1f);
    render (q, fromQ);
    ASSERT_EQ (fromQ.getNumSamples(), fromP.getNumSamples());
    ASSERT_EQ (fromQ.getNumChannels(), fromP.getNumChannels());

    for (int c = 0; c < fromP.getNumChannels(); ++c)
        for (int i = 0; i < fromP.getNumSamples(); ++i)
            ASSERT_EQ (fromQ.getSample (c, i), fromP.getSample (c, i)) << "sample " << i;

    // The load is one full undo step: undo gives back exactly the kick before it.
    ASSERT_EQ (q.undoStack.size(), 1u);
    EXPECT_NE (q.undoStack.back().stateXml, nullptr);
    EXPECT_TRUE (q.undoStack.back().withClick);
    q.undo();
    ProcessorRig::settle();
    EXPECT_EQ (q.createStateXml()->toString(), beforeLoad);

    // An instance without a window scale has none after the load either.
    PelloryProcessor r;
    ASSERT_FALSE (r.parameters.state.hasProperty ("guiScale"));
    ASSERT_TRUE (r.loadPreset ("Kicks/My-Kick-"));
    EXPECT_FALSE (r.parameters.state.hasProperty ("guiScale"));
}

TEST_F (PresetOperations, HandEditedPresetFilesLoadTheSameKick)
{
    PelloryProcessor p;
    makeDistinctKick (p);
    ASSERT_EQ (p.savePreset ("Kick"), juce::String());
    const auto saved = user.getChildFile ("Kick.qvpreset").loadFileAsString();

    // Notes in comments and CDATA sections, and the file as a text editor writes it back in
    // UTF-16 with a byte-order mark.
    const auto endOfRootTag = saved.indexOf (saved.indexOf ("<PelloryState"), ">") + 1;
    ASSERT_GT (endOfRootTag, 0);
    const auto annotated = saved.substring (0, endOfRootTag) + "\n  <!-- kick & snare, 909 <-> 808 -->"
                           + "<![CDATA[ x & y ]]>" + saved.substring (endOfRootTag);
    const auto utf16 = saved.replace ("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");

    struct Case { const char* name; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "Kick annotated", juce::MemoryBlock (annotated.toRawUTF8(), annotated.getNumBytesAsUTF8()) },
        { "Kick UTF-16LE", Utf16Text::encode (utf16, false) },
        { "Kick UTF-16BE", Utf16Text::encode (utf16, true) },
    };

    for (const auto& c : cases)
    {
        const juce::String name (c.name);
        ASSERT_TRUE (user.getChildFile (name + ".qvpreset").replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        PelloryProcessor q;
        ASSERT_TRUE (q.loadPreset (name)) << name;
        ProcessorRig::settle();
        EXPECT_EQ (q.presetName, name);
        q.presetName = p.presetName;
        EXPECT_EQ (withoutScale (q), withoutScale (p)) << name;
    }
}

TEST_F (PresetOperations, DocumentsWithNumbersFarOutsideTheKickLoadAndPlay)
{
    // Each case edits the start-up kick's document: points added to its pitch curve, or
    // numbers set on its root. "1e9999999" is beyond every float and double.
    struct Case
    {
        const char* name;
        std::vector<const char*> pitchPoints;
        std::vector<std::pair<const char*, const char*>> rootAttributes;
    };

    const Case cases[] = {
        { "a locked point far past the end", { R"(<pt t="1e7" v="50" c="0" lock="1" lp="0.3"/>)" }, {} },
        { "locked points past 2^63 samples", { R"(<pt t="5e17" v="50" c="0" lock="1" lp="0.3"/>)",
                                               R"(<pt t="6e17" v="40" c="0" lock="1" lp="0.6"/>)" }, {} },
        { "a locked point near the float maximum", { R"(<pt t="3.4e38" v="50" c="0" lock="1" lp="0.7"/>)" }, {} },
        { "a key-tracking point far past the end", { R"(<pt t="1e7" v="50" c="0" kf="1"/>)" }, { { "keytrack", "1" } } },
        { "a key-tracking point near the float maximum", { R"(<pt t="3.4e38" v="50" c="0" kf="1"/>)" }, { { "keytrack", "1" } } },
        { "region thresholds and cached numbers beyond every float",
          {}, { { "hzAttack", "1e9999999" }, { "hzPunch", "-1e9999999" }, { "hzBody", "1e9999999" },
                { "keyHome", "-1e9999999" }, { "driveScale", "1e9999999" }, { "shapeTilt", "1e9999999" },
                { "importChoice", "-1e9999999" }, { "importMode", "1e9999999" } } },
    };

    PelloryProcessor reference;
    ProcessorRig::setPlain (reference, "oscDrive", 0.5f);
    const auto base = reference.createStateXml();
    ASSERT_NE (base, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        auto xml = std::make_unique<juce::XmlElement> (*base);
        auto* pitch = xml->getChildByName ("envelopes") != nullptr ? xml->getChildByName ("envelopes")->getChildByName ("pitch") : nullptr;
        ASSERT_NE (pitch, nullptr);

        for (const auto* point : c.pitchPoints)
            pitch->addChildElement (juce::parseXML (point).release());

        for (const auto& [attribute, value] : c.rootAttributes)
        {
            if (juce::String (attribute) == "keytrack")
            {
                for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                    if (param->getStringAttribute ("id") == "keytrack")
                        param->setAttribute ("value", value);
            }
            else
            {
                xml->setAttribute (attribute, value);
            }
        }

        const auto name = juce::String ("Far ") + juce::String (&c - cases);
        ASSERT_NO_FATAL_FAILURE (storeDocument (*xml, name));

        loadBothWays (name, [&] (PelloryProcessor& p)
        {
            // No lock is worked out past the end of the longest kick.
            const auto lengthMs = ProcessorRig::plain (p, "length");
            const auto latest = KickParams::longestLengthMs / lengthMs * 1.002f;

            for (const auto& span : p.getEnvelopes()->lockSpans)
                EXPECT_LE (span.t1, latest);

            const auto note = ProcessorRig::playNote (p, 40, 20000);
            EXPECT_LT (ProcessorRig::peakOrInfinity (note), 100.0f);
            EXPECT_GT (ProcessorRig::peakOrInfinity (note), 0.01f);

            juce::AudioBuffer<float> preview;
            EXPECT_LT (render (p, preview), 100.0f);

            // What the plug-in saves afterwards loads as readily, as the same kick.
            juce::MemoryBlock saved;
            p.getStateInformation (saved);
            PelloryProcessor q;
            q.prepareToPlay (48000.0, 512);
            q.setStateInformation (saved.getData(), (int) saved.getSize());
            ProcessorRig::settle();
            EXPECT_EQ (withoutScale (q), withoutScale (p));
            EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::playNote (q, 40, 20000), note));
        });
    }
}

TEST_F (PresetOperations, AWaveTableWhoseCleaningDropsARunOfPhaseJumpsLoadsAndPlays)
{
    // A stored wave table of 20 cycles: its cleaning drops the last for its residual, the ten
    // before it for their phase jumps, and cycle 7 for its residual again, leaving cycles 0..6.
    const auto stored = ShapeRows::shapeOf (ShapeRows::raggedEndAfterPhaseJumps());
    const auto kept = (size_t) 7;

    const juce::String name ("Ragged Table");
    ASSERT_NO_FATAL_FAILURE (storeShapeDocument (stored, name));

    loadBothWays (name, [&] (PelloryProcessor& p)
    {
        const auto shape = p.activeShape.load();
        ASSERT_NE (shape, nullptr);
        ASSERT_EQ (shape->cycleTimes.size(), kept);
        EXPECT_TRUE (std::equal (shape->cycleTimes.begin(), shape->cycleTimes.end(), stored.cycleTimes.begin()));
        ASSERT_EQ (shape->table.size(), kept * (size_t) OscShape::rowSize);
        EXPECT_TRUE (std::equal (shape->table.begin(), shape->table.end(), stored.table.begin()));
        EXPECT_TRUE (shape->tailValid);

        const auto note = ProcessorRig::playNote (p, 40, 20000);
        EXPECT_LT (ProcessorRig::peakOrInfinity (note), 100.0f);
        EXPECT_GT (ProcessorRig::peakOrInfinity (note), 0.01f);

        // What the plug-in saves afterwards gives a new instance the same shape.
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        PelloryProcessor q;
        q.setStateInformation (saved.getData(), (int) saved.getSize());
        ProcessorRig::settle();

        const auto again = q.activeShape.load();
        ASSERT_NE (again, nullptr);
        EXPECT_EQ (again->cycleTimes, shape->cycleTimes);
        EXPECT_EQ (again->table, shape->table);
        EXPECT_EQ (again->tailRow, shape->tailRow);
        EXPECT_EQ (withoutScale (q), withoutScale (p));
    });
}

TEST_F (PresetOperations, AWaveTableEndingAtTheFloatLimitLoadsAndPlaysFinite)
{
    // Sines, then clipped sines at the float limit whose fundamental lies beyond the float range:
    // the cleaning keeps them all, and their tail has neither a row nor a sine to continue them.
    const auto good = ShapeRows::sine (1.0, 1.0);
    const auto clipped = ShapeRows::atFloatLimit (good, 1.01);
    const auto stored = ShapeRows::shapeOf ({ good, good, good, clipped, clipped, clipped });

    const juce::String name ("Table At The Float Limit");
    ASSERT_NO_FATAL_FAILURE (storeShapeDocument (stored, name));

    loadBothWays (name, [&] (PelloryProcessor& p)
    {
        const auto shape = p.activeShape.load();
        ASSERT_NE (shape, nullptr);
        EXPECT_TRUE (shape->table == stored.table);
        EXPECT_FALSE (shape->tailValid);
        EXPECT_TRUE (std::all_of (shape->tailRow.begin(), shape->tailRow.end(), [] (float x) { return std::isfinite (x); }));

        EXPECT_LT (ProcessorRig::peakOrInfinity (ProcessorRig::playNote (p, 40, 20000)), INFINITY);
        juce::AudioBuffer<float> preview;
        EXPECT_LT (render (p, preview), INFINITY);
    });
}

TEST_F (PresetOperations, AFailedSaveKeepsTheNameAndTheExistingPreset)
{
    PelloryProcessor p;
    ASSERT_EQ (p.savePreset ("Existing"), juce::String());
    const auto existing = user.getChildFile ("Existing.qvpreset");
    const auto existingText = existing.loadFileAsString();

    writeFile (user, "Blocked", "a file where a folder should be");
    user.getChildFile ("Folder.qvpreset").createDirectory();

    struct Case
    {
        const char* typed;
        juce::String expectedStart;
    };

    const Case cases[] {
        { "///", "Type a name for the preset" },
        { "   ", "Type a name for the preset" },
        { " ../.. ", "Type a name for the preset" },
        { "Blocked/Kick", user.getChildFile ("Blocked").getFullPathName() + " cannot create (" },
        { "Folder", "Cannot write " + user.getChildFile ("Folder.qvpreset").getFullPathName() + " (" },
    };

    ProcessorRig::setPlain (p, "length", 1234.0f);
    p.presetName = "Before";

    for (const auto& c : cases)
    {
        const auto message = p.savePreset (c.typed);
        EXPECT_TRUE (message.startsWith (c.expectedStart)) << c.typed << ": " << message;
        EXPECT_EQ (p.presetName, "Before") << c.typed;
    }

    EXPECT_EQ (existing.loadFileAsString(), existingText);
    EXPECT_TRUE (user.getChildFile ("Folder.qvpreset").isDirectory());

    // Replacing a preset goes through a file beside it: afterwards only the preset is there.
    ASSERT_EQ (p.savePreset ("Existing"), juce::String());
    EXPECT_NE (existing.loadFileAsString(), existingText);
    EXPECT_EQ (p.presetName, "Existing");

    for (const auto& name : fileNamesIn (user))
        EXPECT_FALSE (name.startsWith (".")) << name << " left behind";
}

TEST_F (PresetOperations, ALoadThatFindsNoStateDocumentChangesNothing)
{
    writeFile (user, "Other Root.qvpreset", document ("KickState", "other"));
    writeFile (user, "Broken.qvpreset", "not a document at all");

    PelloryProcessor p;
    p.pushUndo (false);
    p.presetName = "Before";
    ProcessorRig::settle();

    for (auto name : { "No Such Preset", "Other Root", "Broken", "other root" })
    {
        const auto documentBefore = p.createStateXml()->toString();
        const int version = p.stateVersion.load();

        EXPECT_FALSE (p.loadPreset (name)) << name;
        EXPECT_EQ (p.presetName, "Before") << name;
        EXPECT_EQ (p.undoStack.size(), 1u) << name;
        EXPECT_EQ (p.stateVersion.load(), version) << name;
        EXPECT_EQ (p.createStateXml()->toString(), documentBefore) << name;
    }

    // A user file that does not parse gives way to the factory preset of its name.
    writeFile (user, "909 Kick.qvpreset", "not a document at all");
    ASSERT_TRUE (p.loadPreset ("909 Kick"));
    EXPECT_EQ (p.presetName, "909 Kick");
    EXPECT_EQ (p.getEnvelopes()->pitch.points.front().v, 520.0f);
    EXPECT_EQ (p.undoStack.size(), 2u);
}

TEST_F (PresetOperations, InitMakesABlankSynthesisKickWithoutHistory)
{
    PelloryProcessor p;
    makeDistinctKick (p);

    auto source = std::make_shared<ClickSample>();
    source->buffer.setSize (1, 4410);
    source->buffer.clear();
    p.setSourceSample (source);
    p.parameters.state.setProperty ("synthMemory", "<PelloryState/>", nullptr);
    p.parameters.state.setProperty ("importedTop", "/somewhere/kick.wav", nullptr);
    p.parameters.state.setProperty ("importChoice", 0, nullptr);
    ProcessorRig::setPlain (p, "clickOn", 0.0f);
    p.pushUndo (false);
    p.pushUndo (false);
    p.undo();
    ASSERT_FALSE (p.undoStack.empty());
    ASSERT_FALSE (p.redoStack.empty());
    p.presetName = "Something";
    const int version = p.stateVersion.load();

    p.initPreset();

    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_TRUE (p.redoStack.empty());
    EXPECT_GT (p.stateVersion.load(), version);
    EXPECT_EQ (p.presetName, juce::String());
    EXPECT_EQ (p.cachedLength, 600.0f);

    // Every parameter at its default, the click switched on.
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }

    EXPECT_EQ (ProcessorRig::plain (p, "clickOn"), 1.0f);

    // The default curves, with a flat pitch at C1 and a flat click level at full.
    const auto curves = p.getEnvelopes();
    const EnvelopeSet defaults;
    EXPECT_EQ (curves->pitch.kind, 0);
    EXPECT_EQ (triples (curves->pitch), (Triples { { 0.0f, 65.406f, 0.0f }, { 1.0f, 65.406f, 0.0f } }));
    EXPECT_EQ (curves->clickAmp.kind, 1);
    EXPECT_EQ (triples (curves->clickAmp), (Triples { { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    EXPECT_EQ (triples (curves->amp), triples (defaults.amp));
    EXPECT_EQ (triples (curves->dist), triples (defaults.dist));
    EXPECT_EQ (triples (curves->harm), triples (defaults.harm));

    for (const auto& point : curves->pitch.points)
        EXPECT_FALSE (point.lock || point.kf || point.al);

    for (int slot = 0; slot < Curve::numSlots; ++slot)
    {
        EXPECT_TRUE (curves->curves[(size_t) slot].points.empty()) << Curve::paramId (slot);
        EXPECT_FALSE (curves->curveOn[(size_t) slot]) << Curve::paramId (slot);
    }

    EXPECT_TRUE (curves->lockSpans.empty());

    // No source kick, no wave table, a blank click.
    EXPECT_EQ (p.sourceSample.load(), nullptr);
    EXPECT_EQ (p.activeShape.load(), nullptr);
    const auto click = p.activeClick.load();
    ASSERT_NE (click, nullptr);
    EXPECT_EQ (click->buffer.getNumSamples(), (int) std::floor (0.2 * p.hostSampleRate));
    EXPECT_EQ (click->buffer.getMagnitude (0, click->buffer.getNumSamples()), 0.0f);

    // The state of a new SYNTHESIS kick.
    const auto& state = p.parameters.state;

    for (auto flag : { "shapeTilt", "kickFilter", "driveSoft", "softRetrigger", "fxSerial", "clickSoft" })
        EXPECT_EQ ((int) state.getProperty (flag), 1) << flag;

    EXPECT_EQ ((double) state.getProperty ("driveScale"), 0.5);
    EXPECT_EQ ((int) state.getProperty ("keyHome"), 60);
    EXPECT_EQ ((int) state.getProperty ("importChoice"), 1);
    EXPECT_FALSE (state.hasProperty ("synthMemory"));
    EXPECT_FALSE (state.hasProperty ("importedTop"));
    EXPECT_FALSE (state.hasProperty ("clickSamplePath"));
    EXPECT_TRUE (p.readParams().synthMode);

    // The kick that INIT leaves sounds: the flat C1 sine.
    ProcessorRig::settle();
    juce::AudioBuffer<float> out;
    EXPECT_GT (render (p, out), 0.3f);
}

//==============================================================================
TEST (PresetStartup, ANewInstanceLoadsTheFirstDefaultAndHasNoHistory)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, float>> userPresets; // name and its length knob
        const char* brokenPreset;                                // a user file that is no document
        const char* expectedName;
        float expectedLength;                                    // 0: the factory Default's
    };

    const Case cases[] {
        { "factory", {}, nullptr, "Default", 0.0f },
        { "user Default hides the factory one", { { "Default", 555.0f } }, nullptr, "Default", 555.0f },
        { "any letter case in a sub-folder, sorted first", { { "Basics/DEFAULT", 777.0f }, { "Zeta/default", 888.0f } },
          nullptr, "Basics/DEFAULT", 777.0f },
        { "the first default does not load", {}, "Aaa/default", "", 600.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto home = makeScratchFolder (juce::String ("PresetStartup/") + c.label).getChildFile ("home");
        home.createDirectory();

        const auto scenario = [&c]
        {
            Checks checks;

            {
                PelloryProcessor maker;

                for (const auto& [name, length] : c.userPresets)
                {
                    ProcessorRig::setPlain (maker, "length", length);
                    checks.expect (maker.savePreset (name).isEmpty(), juce::String ("saving ") + name);
                }

                if (c.brokenPreset != nullptr)
                    PresetLibrary::presetFile (PelloryProcessor::presetDirectory(), c.brokenPreset).create();
            }

            float factoryLength = 0.0f;
            const auto factoryDefault = PresetLibrary::readPreset ("Default", {}, {});

            for (auto* param : factoryDefault->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "length")
                    factoryLength = (float) param->getDoubleAttribute ("value");

            PelloryProcessor p;
            checks.expectEqual (p.presetName, juce::String (c.expectedName), "start-up preset");
            const float expectedLength = c.expectedLength > 0.0f ? c.expectedLength : factoryLength;
            checks.expect (std::abs (ProcessorRig::plain (p, "length") - expectedLength) < 0.01f,
                           "its length: " + juce::String (ProcessorRig::plain (p, "length")));
            checks.expect (p.undoStack.empty() && p.redoStack.empty(), "no history");
            return checks.failures;
        };

        runIsolated (home, {}, scenario);
    }
}
