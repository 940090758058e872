/*
 * Tests how the plug-in finds, remembers and migrates its preset folder, and how files are created
 * there and in private temporary folders. Each test builds a small home directory in a scratch
 * folder, with plain files, links, modes or owners that make a candidate unusable, and compares
 * the chosen path, the problem text and the files left behind. The search tries the user's VST3
 * preset folder, then the app-data folder, then a private temporary folder, after moving an older
 * folder's content over. Searches run inside runIsolated with the scratch home, and their lambdas
 * return collected failures. The last test covers the modes of finished files under different
 * umasks.
 */
#include "diagnostics/DiagnosticFiles.h"
#include "processor/PresetFolders.h"
#include "processor/PresetLibrary.h"
#include "processor/RenderExport.h"
#include "support/IsolatedRun.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Files = std::map<juce::String, juce::String>; // relative path -> content

    // Parent folders are created on the way. An empty map creates nothing, not even the folder
    // itself, and the migration cases rely on this to stand for a missing folder.
    void writeFiles (const juce::File& folder, const Files& files)
    {
        for (const auto& [path, content] : files)
        {
            const auto f = folder.getChildFile (path);
            f.getParentDirectory().createDirectory();
            f.replaceWithText (content);
        }
    }

    /** Every file under a folder with its content; an empty map for a missing folder. */
    Files readFiles (const juce::File& folder)
    {
        // Links are not followed, so only files that really lie in this tree are listed. Hidden
        // files are included, which the cases with names that begin with a dot depend on.
        Files result;

        if (folder.isDirectory())
            for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
                result[f.getRelativePathFrom (folder)] = f.loadFileAsString();

        return result;
    }

    // The map is sorted by path, so equal sets of files always give the same text, and a failed
    // comparison prints something readable.
    juce::String describe (const Files& files)
    {
        juce::String s;

        for (const auto& [path, content] : files)
            s << path << "=" << content << " ";

        return s;
    }

    // Uses lstat, so for a link it reports the link itself and not its target. A path that cannot
    // be read gives -1, which no real mode can equal.
    int modeOf (const juce::File& f)
    {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

    // The mode is set by chmod after creation because the umask would narrow the one given to
    // mkdir. Passing another owner needs the rights to change ownership; the group stays as it is.
    void makeFolder (const juce::File& f, int mode, uid_t owner = ::geteuid())
    {
        f.createDirectory();
        ::chmod (f.getFullPathName().toRawUTF8(), (mode_t) mode);
        ASSERT_EQ (0, ::chown (f.getFullPathName().toRawUTF8(), owner, (gid_t) -1));
    }

    constexpr uid_t otherUser = 65534; // "nobody"
}

//==============================================================================
TEST (PresetFolders, FreshHomeChoosesTheUserPresetFolderAndRemembersIt)
{
    const auto root = makeScratchFolder ("PresetFolders/fresh");
    const auto home = root.getChildFile ("home");
    home.createDirectory();

    runIsolated (home, {}, [home]
    {
        // Failures are gathered in this object and handed back as the result of the lambda, so one
        // failed check does not end the scenario.
        Checks c;
        const auto expected = home.getChildFile (".vst3/presets/Quillmere Audio/Tolvane");
        const auto first = PresetFolders::presetDirectory();

        c.expectSame (first, expected, "first choice");
        c.expect (first.isDirectory(), "the folder was created");
        c.expect (! first.getChildFile (".tolvane-write-test").exists(), "the write test file is gone");
        c.expect (PresetFolders::presetDirProblem().isEmpty(), "no problem: " + PresetFolders::presetDirProblem());
        // The temporary folder is the last candidate, so a search that succeeds earlier must leave
        // no trace of it.
        c.expect (! home.getChildFile (".cache").exists(), "no temporary folder made when not needed");

        // Remembered: a later call does not search (the write test would fail now, yet the
        // remembered folder comes back because it still exists).
        first.getChildFile (".tolvane-write-test").createDirectory();
        first.getChildFile (".tolvane-write-test/x").replaceWithText ("blocks deletion");
        c.expectSame (PresetFolders::presetDirectory(), expected, "second call");
        c.expect (PresetFolders::presetDirProblem().isEmpty(), "still no problem");

        const auto clicks = PresetFolders::clickDirectory();
        c.expectSame (clicks, expected.getChildFile ("Clicks"), "click folder");
        c.expect (clicks.isDirectory(), "the click folder was created");
        return c.failures;
    });
}

TEST (PresetFolders, FallsBackThroughTheCandidatesInOrder)
{
    struct Case
    {
        const char* name;
        bool blockUserFolder, blockAppDataFolder, privateRuntimeDir;
        const char* expected; // relative to the scenario's root
        int problemEntries;
    };

    // The rows block one candidate after another. In the last two only the mode of the runtime
    // folder differs: 0755 makes it unfit as a private place, so the search uses the one under
    // .cache, while 0700 lets it serve directly. The final number counts the failed candidates
    // that the problem text must name.
    const Case cases[] = {
        { "app-data",        true,  false, false, "home/.config/Quillmere Audio/Tolvane/Presets", 1 },
        { "cache-temp",      true,  true,  false, "home/.cache/Quillmere Audio/tmp/Tolvane Presets", 2 },
        { "runtime-temp",    true,  true,  true,  "run/Tolvane Presets", 2 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        const auto root = makeScratchFolder (juce::String ("PresetFolders/fallback-") + tc.name);
        const auto home = root.getChildFile ("home");
        const auto run = root.getChildFile ("run");
        home.createDirectory();
        makeFolder (run, tc.privateRuntimeDir ? 0700 : 0755);

        // A plain file where a folder should be makes a candidate fail to be created.
        const auto userFolder = home.getChildFile (".vst3/presets/Quillmere Audio/Tolvane");
        const auto appFolder = home.getChildFile (".config/Quillmere Audio/Tolvane/Presets");

        if (tc.blockUserFolder)
            writeFiles (root, { { userFolder.getRelativePathFrom (root), "not a folder" } });

        if (tc.blockAppDataFolder)
            writeFiles (root, { { appFolder.getRelativePathFrom (root), "not a folder" } });

        runIsolated (home, run.getFullPathName(), [&]
        {
            Checks c;
            const auto chosen = PresetFolders::presetDirectory();
            // Read after presetDirectory(), since it is the search that fills the text.
            const auto& problem = PresetFolders::presetDirProblem();

            c.expectSame (chosen, root.getChildFile (tc.expected), "chosen folder");
            c.expect (chosen.isDirectory(), "chosen folder exists");
            c.expect (problem.startsWith (userFolder.getFullPathName() + ": cannot create ("),
                      "problem begins with the first candidate: " + problem);
            c.expect (problem.endsWith (")  "), "problem ends with two blanks: [" + problem + "]");
            // Checked in both directions: with two failures the second path must appear, and with
            // one it must not, because that folder was chosen.
            c.expect (problem.contains (appFolder.getFullPathName() + ": ") == (tc.problemEntries == 2),
                      "second candidate named only when it failed: " + problem);

            // Only the folder under .cache is created by the code under test. The runtime folder
            // was given its mode by the test itself, so checking it would prove nothing.
            if (juce::String (tc.expected).contains (".cache"))
                c.expect (modeOf (chosen.getParentDirectory()) == 0700, "private temp folder has mode 0700");

            return c.failures;
        });
    }
}

TEST (PresetFolders, NoWritableCandidateReturnsTheFirstAndSearchesAgainLater)
{
    // The third candidate fails either as a plain file in the private runtime folder, or for
    // want of any private temporary folder (a file where ~/.cache should be).
    for (const bool withRuntimeDir : { true, false })
    {
        SCOPED_TRACE (withRuntimeDir ? "runtime folder" : "no temporary folder");
        const auto root = makeScratchFolder (juce::String ("PresetFolders/none-writable-") + (withRuntimeDir ? "run" : "cache"));
        const auto home = root.getChildFile ("home");
        const auto run = root.getChildFile ("run");
        home.createDirectory();
        makeFolder (run, 0700);

        const auto userFolder = home.getChildFile (".vst3/presets/Quillmere Audio/Tolvane");
        const auto appFolder = home.getChildFile (".config/Quillmere Audio/Tolvane/Presets");
        // When no private temporary folder can be had there is no path to report, so the third
        // entry carries the bare folder name.
        const auto tempEntry = withRuntimeDir ? run.getChildFile ("Tolvane Presets").getFullPathName()
                                              : juce::String ("Tolvane Presets");
        writeFiles (root, { { userFolder.getRelativePathFrom (root), "x" },
                            { appFolder.getRelativePathFrom (root), "x" },
                            { withRuntimeDir ? "run/Tolvane Presets" : "home/.cache", "x" } });

        runIsolated (home, withRuntimeDir ? run.getFullPathName() : juce::String(), [&]
        {
            Checks c;
            c.expectSame (PresetFolders::presetDirectory(), userFolder, "first candidate returned");

            const auto problem = PresetFolders::presetDirProblem();
            const juce::StringArray entries { userFolder.getFullPathName(), appFolder.getFullPathName(), tempEntry };
            // Each search starts one character after the previous hit, so the entries must appear
            // in candidate order. A missing entry gives -1, which fails the check, and jmax then
            // keeps the starting point for the entries that follow.
            int from = 0;

            for (const auto& entry : entries)
            {
                const auto at = problem.indexOf (from, entry + ": cannot create (");
                c.expect (at >= from, "problem names " + entry + " in order: " + problem);
                from = juce::jmax (from, at + 1);
            }

            c.expect (problem.endsWith (")  "), "ends with two blanks");

            // Nothing was remembered: once the first candidate can be made, it is chosen.
            userFolder.deleteFile();
            // The obstacle is gone, so a new search must succeed. Had the first folder been
            // remembered in spite of its failure, the problem text would still describe the old
            // search.
            c.expectSame (PresetFolders::presetDirectory(), userFolder, "search again");
            c.expect (userFolder.isDirectory(), "now created");
            c.expect (PresetFolders::presetDirProblem().isEmpty(), "problem emptied by the new search");
            return c.failures;
        });
    }
}

TEST (PresetFolders, ADeletedChoiceIsSearchedAgainAndRecreated)
{
    const auto root = makeScratchFolder ("PresetFolders/deleted");
    const auto home = root.getChildFile ("home");
    home.createDirectory();

    runIsolated (home, {}, [&]
    {
        Checks c;
        // A remembered folder counts only while it exists, so each deletion below forces a new
        // search.
        const auto first = PresetFolders::presetDirectory();
        first.deleteRecursively();
        c.expect (! first.exists(), "deleted");
        c.expectSame (PresetFolders::presetDirectory(), first, "same folder again");
        c.expect (first.isDirectory(), "recreated");

        // Replaced by a plain file: the next search settles on the second candidate.
        first.deleteRecursively();
        // A plain file now has the folder's name, so checking for bare existence would wrongly
        // accept the remembered path.
        first.replaceWithText ("now a file");
        c.expectSame (PresetFolders::presetDirectory(),
                      home.getChildFile (".config/Quillmere Audio/Tolvane/Presets"), "second candidate");
        return c.failures;
    });
}

TEST (PresetFolders, PresetDirectoryMigratesTheOlderFolderFirst)
{
    const auto root = makeScratchFolder ("PresetFolders/migrate-on-choice");
    const auto home = root.getChildFile ("home");
    const auto base = home.getChildFile (".vst3/presets/Quillmere Audio");
    // Only the older folder name exists at the start. The migration has to happen as part of
    // choosing the folder; otherwise the user would get an empty one while the presets stayed
    // under the old name.
    writeFiles (base, { { "Pellory/Kicks/Hard.qvpreset", "<PelloryState/>" } });

    runIsolated (home, {}, [&]
    {
        Checks c;
        const auto chosen = PresetFolders::presetDirectory();
        c.expectSame (chosen, base.getChildFile ("Tolvane"), "current folder chosen");
        c.expect (chosen.getChildFile ("Kicks/Hard.qvpreset").existsAsFile(), "preset moved");
        c.expect (! base.getChildFile ("Pellory").exists(), "older folder gone");
        return c.failures;
    });
}

//==============================================================================
TEST (PresetFolders, MigrationCases)
{
    struct Case
    {
        const char* name;
        Files older, current;
        bool currentIsFile;
        Files expectedCurrent, expectedOlder;
        bool olderRemains;
    };

    // Content moves only if the older folder holds a preset, the current one holds none, and no
    // plain file stands in its place. Files that exist on both sides are never overwritten: in the
    // row with clicks, A and Snap move, the current Tick stays "new tick", and the older Tick
    // stays behind, which keeps the older folder alive.
    const Case cases[] = {
        { "moves when the current folder is missing",
          { { "Kicks/A.qvpreset", "a" }, { "notes.txt", "n" } }, {}, false,
          { { "Kicks/A.qvpreset", "a" }, { "notes.txt", "n" } }, {}, false },
        { "moves into an empty current folder",
          { { "A.qvpreset", "a" } }, { { "Sub/.keep-empty", "" } }, false,
          { { "A.qvpreset", "a" }, { "Sub/.keep-empty", "" } }, {}, false },
        { "nothing moves when both hold presets",
          { { "A.qvpreset", "old" } }, { { "B.qvpreset", "new" } }, false,
          { { "B.qvpreset", "new" } }, { { "A.qvpreset", "old" } }, true },
        { "nothing moves when the older folder holds no presets",
          { { "Clicks/Tick.wav", "t" } }, {}, false,
          {}, { { "Clicks/Tick.wav", "t" } }, true },
        { "a current folder with clicks keeps them and gains what it lacks",
          { { "A.qvpreset", "a" }, { "Clicks/Tick.wav", "old tick" }, { "Clicks/Snap.wav", "snap" } },
          { { "Clicks/Tick.wav", "new tick" }, { "Clicks/Perc/Rim.wav", "rim" } }, false,
          { { "A.qvpreset", "a" }, { "Clicks/Tick.wav", "new tick" }, { "Clicks/Snap.wav", "snap" },
            { "Clicks/Perc/Rim.wav", "rim" } },
          { { "Clicks/Tick.wav", "old tick" } }, true },
        { "a hidden preset counts",
          { { ".hidden/.A.qvpreset", "a" } }, {}, false,
          { { ".hidden/.A.qvpreset", "a" } }, {}, false },
        { "a plain file in the current folder's place is left alone",
          { { "A.qvpreset", "a" } }, {}, true,
          {}, { { "A.qvpreset", "a" } }, true },
    };

    int index = 0;

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        // The counter gives each case its own folder, so leftovers of one migration cannot
        // influence the next.
        const auto root = makeScratchFolder ("PresetFolders/migration-" + juce::String (index++));
        const auto older = root.getChildFile ("Pellory");
        const auto current = root.getChildFile ("Tolvane");
        writeFiles (older, tc.older);
        writeFiles (current, tc.current);

        if (tc.current.empty() && ! tc.currentIsFile)
            ASSERT_FALSE (current.exists());

        if (tc.currentIsFile)
            current.replaceWithText ("plain file");

        PresetFolders::migrateOlderFolder (older, current);

        if (tc.currentIsFile)
            EXPECT_EQ (current.loadFileAsString(), "plain file");
        else
            EXPECT_EQ (describe (readFiles (current)), describe (tc.expectedCurrent));

        // Checked apart from the content, because readFiles() returns an empty map both for an
        // empty folder and for a missing one. After a complete move the older folder itself must
        // be gone.
        EXPECT_EQ (older.exists(), tc.olderRemains);
        EXPECT_EQ (describe (readFiles (older)), describe (tc.expectedOlder));
    }
}

TEST (PresetFolders, HoldsPresetsFollowsLinksAndMatchesTheExtensionExactly)
{
    const auto root = makeScratchFolder ("PresetFolders/holds");
    writeFiles (root, { { "elsewhere/Deep/K.qvpreset", "k" }, { "upper/K.QVPRESET", "k" },
                        { "other/K.qvpreset.bak", "k" } });
    root.getChildFile ("linked").createDirectory();
    // JUCE creates the link at the path given as argument and points it at the object the call is
    // made on, so "linked/via-link" leads to "elsewhere". The preset lies one level deeper still,
    // so the search must both follow the link and descend.
    root.getChildFile ("elsewhere").createSymbolicLink (root.getChildFile ("linked/via-link"), true);

    EXPECT_TRUE (PresetFolders::holdsPresets (root.getChildFile ("linked")));
    EXPECT_FALSE (PresetFolders::holdsPresets (root.getChildFile ("upper")));
    EXPECT_FALSE (PresetFolders::holdsPresets (root.getChildFile ("other")));
    EXPECT_FALSE (PresetFolders::holdsPresets (root.getChildFile ("missing")));
}

//==============================================================================
namespace
{
    /** The folder probe on a disk where every write fails as on a full disk (a file size limit
        of zero; files can still be created). Ends the process: 0 when the probe reported the
        failure and left no file behind. */
    [[noreturn]] void probeOnAFullDisk (const juce::File& folder)
    {
        ::signal (SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored before the limit is set, because its default action would kill the
        // process at the first write. With it ignored the write returns an error, as it would on a
        // full disk, and the probe gets the chance to clean up.
        rlimit none {};
        ::setrlimit (RLIMIT_FSIZE, &none);

        const auto problem = PresetFolders::writeProblem (folder);
        const bool left = folder.getChildFile (".tolvane-write-test").exists();
        std::fprintf (stderr, "problem [%s], probe left: %d\n", problem.toRawUTF8(), (int) left);
        std::_Exit (problem.startsWith ("cannot write (") && ! left ? 0 : 1);
    }
}

TEST (PresetFolders, AFailedWriteLeavesNoProbeFileBehind)
{
    const auto folder = makeScratchFolder ("PresetFolders/full-disk");

    // In a child process, so that the limit stays there.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The limit cannot be undone by an ordinary process once its hard value is zero, so it must
    // not be set in the process that runs the other tests.
    EXPECT_EXIT (probeOnAFullDisk (folder), ::testing::ExitedWithCode (0), "");
}

TEST (PresetFolders, WriteProblemTexts)
{
    const auto root = makeScratchFolder ("PresetFolders/write-problem");
    root.getChildFile ("plain").replaceWithText ("x");

    // None of the three levels exists yet, so success also shows that missing parents are created.
    const auto fresh = root.getChildFile ("a/b/c");
    EXPECT_EQ (PresetFolders::writeProblem (fresh), "");
    EXPECT_TRUE (fresh.isDirectory());
    EXPECT_FALSE (fresh.getChildFile (".tolvane-write-test").exists());

    // A stale test file is replaced, and removed afterwards.
    fresh.getChildFile (".tolvane-write-test").replaceWithText ("stale");
    EXPECT_EQ (PresetFolders::writeProblem (fresh), "");
    EXPECT_FALSE (fresh.getChildFile (".tolvane-write-test").exists());

    // Two ways to fail at creation: the path itself is a file, or a parent of it is. Both give the
    // same opening words, followed by a reason in brackets.
    EXPECT_TRUE (PresetFolders::writeProblem (root.getChildFile ("plain")).startsWith ("cannot create ("));
    EXPECT_TRUE (PresetFolders::writeProblem (root.getChildFile ("plain/below")).startsWith ("cannot create ("));
    EXPECT_EQ (PresetFolders::writeProblem (juce::File()), "is not a folder");

    // procfs refuses new files even to root.
    if (juce::File ("/proc/self").isDirectory())
    {
        // The folder exists, so creating it is no obstacle and the failure has to come from the
        // write test, which has its own wording.
        const auto problem = PresetFolders::writeProblem (juce::File ("/proc/self"));
        EXPECT_TRUE (problem.startsWith ("cannot write (")) << problem;
        EXPECT_TRUE (problem.endsWith (")")) << problem;
    }
}

//==============================================================================
TEST (PresetFolders, PrivateTempFolderChoice)
{
    enum class Runtime { unset, privateFolder, wideMode, otherOwner, link, relative, plainFile };
    enum class Cache { missing, ours0755, link, otherOwner };

    struct Case
    {
        const char* name;
        Runtime runtime;
        Cache cache;
        const char* expected; // relative to the root; empty for none
    };

    // The runtime folder is used only if its path is absolute and it is a real folder, owned by
    // this user, with mode 0700. The two locations are treated differently: a wide mode rules out
    // the runtime folder, but the cache folder, if it is ours, is narrowed to 0700 and used. A
    // link or a foreign owner there leaves no folder at all.
    const Case cases[] = {
        { "runtime folder used when private",      Runtime::privateFolder, Cache::missing,    "run" },
        { "unset runtime folder",                  Runtime::unset,         Cache::missing,    "home/.cache/Quillmere Audio/tmp" },
        { "runtime folder with a wide mode",       Runtime::wideMode,      Cache::missing,    "home/.cache/Quillmere Audio/tmp" },
        { "runtime folder of another user",        Runtime::otherOwner,    Cache::missing,    "home/.cache/Quillmere Audio/tmp" },
        { "runtime folder behind a link",          Runtime::link,          Cache::missing,    "home/.cache/Quillmere Audio/tmp" },
        { "relative runtime path",                 Runtime::relative,      Cache::missing,    "home/.cache/Quillmere Audio/tmp" },
        { "runtime path is a file",                Runtime::plainFile,     Cache::missing,    "home/.cache/Quillmere Audio/tmp" },
        { "our cache folder is narrowed to 0700",  Runtime::unset,         Cache::ours0755,   "home/.cache/Quillmere Audio/tmp" },
        { "a planted link is refused",             Runtime::unset,         Cache::link,       "" },
        { "another user's folder is refused",      Runtime::unset,         Cache::otherOwner, "" },
    };

    int index = 0;

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        const auto root = makeScratchFolder ("PresetFolders/private-temp-" + juce::String (index++));
        const auto home = root.getChildFile ("home");
        const auto run = root.getChildFile ("run");
        const auto cache = home.getChildFile (".cache/Quillmere Audio/tmp");
        const auto elsewhere = root.getChildFile ("elsewhere");
        home.createDirectory();
        // The target of the links is itself private and ours, so a refusal can only be due to the
        // link and not to what lies behind it.
        makeFolder (elsewhere, 0700);

        juce::String runtimePath = run.getFullPathName();

        // Each unfit variant keeps the other properties right where it can. The plain file, for
        // example, is given mode 0700, so only its type speaks against it.
        switch (tc.runtime)
        {
            case Runtime::unset:         runtimePath = {}; break;
            case Runtime::privateFolder: makeFolder (run, 0700); break;
            case Runtime::wideMode:      makeFolder (run, 0755); break;
            case Runtime::otherOwner:    makeFolder (run, 0700, otherUser); break;
            case Runtime::link:          elsewhere.createSymbolicLink (run, true); break;
            case Runtime::relative:      makeFolder (run, 0700); runtimePath = "run"; break;
            case Runtime::plainFile:     run.replaceWithText ("x"); ::chmod (run.getFullPathName().toRawUTF8(), 0700); break;
        }

        // Only the parent is made in advance, which leaves the last level free for the folder or
        // link that the case puts there.
        cache.getParentDirectory().createDirectory();

        switch (tc.cache)
        {
            case Cache::missing:    break;
            case Cache::ours0755:   makeFolder (cache, 0755); break;
            case Cache::link:       elsewhere.createSymbolicLink (cache, true); break;
            case Cache::otherOwner: makeFolder (cache, 0700, otherUser); break;
        }

        juce::String problem;
        const auto folder = PresetFolders::privateTempFolderFor (runtimePath, home, &problem);

        // With no folder to offer, the result is an empty File and the problem text starts with
        // the cache path, the last place tried. Otherwise the folder must have mode 0700 wherever
        // it was found.
        if (juce::String (tc.expected).isEmpty())
        {
            EXPECT_EQ (folder, juce::File());
            EXPECT_TRUE (problem.startsWith (cache.getFullPathName())) << problem;
        }
        else
        {
            EXPECT_EQ (folder.getFullPathName(), root.getChildFile (tc.expected).getFullPathName());
            EXPECT_EQ (modeOf (folder), 0700);
        }
    }
}

TEST (PresetFolders, FilesAreCreatedExclusively)
{
    const auto root = makeScratchFolder ("PresetFolders/exclusive");
    const auto fresh = root.getChildFile ("new.wav");
    const auto existing = root.getChildFile ("existing.wav");
    const auto link = root.getChildFile ("link.wav");
    const auto target = root.getChildFile ("target.wav");
    existing.replaceWithText ("keep me");
    // A link whose target is missing looks absent to a check that follows it. Creating the file
    // through such a link would make target.wav, so the absence of that file is checked as well as
    // the return value.
    target.createSymbolicLink (link, true); // a dangling link to a file that does not exist yet

    EXPECT_TRUE (PresetFolders::createFileExclusively (fresh));
    EXPECT_EQ (fresh.getSize(), 0);
    EXPECT_EQ (modeOf (fresh), 0600);

    // The file made by the first call now counts as existing, so even the same caller cannot claim
    // a name twice.
    EXPECT_FALSE (PresetFolders::createFileExclusively (fresh));
    EXPECT_FALSE (PresetFolders::createFileExclusively (existing));
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    EXPECT_FALSE (PresetFolders::createFileExclusively (link));
    EXPECT_FALSE (target.exists()) << "the link was followed";
    EXPECT_FALSE (PresetFolders::createFileExclusively (juce::File()));
}

//==============================================================================
namespace
{
    /** Sets the process umask for as long as it lives. */
    struct ScopedUmask
    {
        // umask() sets the new mask and returns the old one in a single call, so the member's
        // initialiser does both jobs.
        explicit ScopedUmask (mode_t mask) : previous (::umask (mask)) {}
        ~ScopedUmask() { ::umask (previous); }

        // A copy would restore the mask a second time, possibly after another one had been set.
        // The mask belongs to the whole process, so it affects files made by other threads too
        // while this object lives.
        ScopedUmask (const ScopedUmask&) = delete;
        ScopedUmask& operator= (const ScopedUmask&) = delete;

        const mode_t previous;
    };
}

TEST (PresetFolders, FilesWrittenWhereTheUserChoseGetTheUsualModeAndPrivateTemporaryFilesStayPrivate)
{
    const auto root = makeScratchFolder ("PresetFolders/modes");
    const auto runtime = root.getChildFile ("runtime");
    makeFolder (runtime, 0700);
    // Points the private temporary folder at a scratch folder that meets its conditions. Its mode
    // was set to 0700 above for that reason.
    const ScopedEnvironment privateFolder { "XDG_RUNTIME_DIR", runtime.getFullPathName() };
    juce::AudioBuffer<float> audio (1, 64);
    audio.clear();
    const juce::XmlElement preset ("PelloryState");

    // Every writer that puts a whole new file beside its target and renames it into place.
    struct Writer { const char* name; std::function<bool (const juce::File&)> write; };
    // All three are tested with names ending in .qvpreset, because the preset writer takes a
    // folder and a bare name and not a full path. The other two write to whatever file they are
    // given.
    const Writer writers[] = {
        { "wav export",      [&] (const juce::File& f) { return RenderExport::writeWavReplacing (f, audio, 44100.0); } },
        { "preset",          [&] (const juce::File& f)
                             { return PresetLibrary::writePreset (preset, f.getParentDirectory(),
                                                                  f.getFileNameWithoutExtension()).isEmpty(); } },
        { "diagnostic file", [] (const juce::File& f) { return DiagnosticFiles::replaceWithData (f, "ok", 2); } },
    };

    for (const mode_t mask : { 022, 027, 077 })
    {
        const ScopedUmask umask { mask };

        for (const auto& writer : writers)
        {
            SCOPED_TRACE (juce::String (writer.name) + ", umask " + juce::String::formatted ("%03o", (unsigned int) mask));
            const auto folder = root.getChildFile (juce::String (writer.name).removeCharacters (" ")
                                                   + juce::String::formatted ("%03o", (unsigned int) mask));
            folder.createDirectory();

            const auto fresh = folder.getChildFile ("Fresh.qvpreset");
            ASSERT_TRUE (writer.write (fresh));
            // A new file gets what the umask leaves of 0666: 0644 for 022, 0640 for 027 and 0600
            // for 077. A temporary file created as 0600 and then merely renamed would fail under
            // the first two masks.
            EXPECT_EQ (modeOf (fresh), 0666 & ~(int) mask);

            const auto shared = folder.getChildFile ("Shared.qvpreset");
            // The old file is given 0664 explicitly, a mode that none of the three masks produces
            // for a new file, so keeping it cannot be confused with creating afresh.
            ASSERT_TRUE (shared.replaceWithText ("old"));
            ::chmod (shared.getFullPathName().toRawUTF8(), 0664);
            ASSERT_TRUE (writer.write (shared));
            // Without this check a writer that left the old file untouched would pass the mode
            // check too.
            EXPECT_NE (shared.loadFileAsString(), "old");
            EXPECT_EQ (modeOf (shared), 0664) << "a replaced file keeps its mode";
        }

        const auto temporary = PresetFolders::privateTempFolder().getChildFile ("render.wav");
        EXPECT_EQ (temporary.getParentDirectory(), runtime);
        ASSERT_TRUE (PresetFolders::createFileExclusively (temporary));
        // Unlike the files above, this one must be 0600 under every mask, including 022, which
        // alone would let others read it.
        EXPECT_EQ (modeOf (temporary), 0600);
        // The next mask uses the same name, and exclusive creation would fail if the file were
        // still there.
        temporary.deleteFile();
    }
}
