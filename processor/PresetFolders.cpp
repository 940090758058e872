#include "processor/PresetFolders.h"
#include "processor/PluginProcessor.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String errnoText (int error)
    {
        return juce::String (std::strerror (error));
    }

    /** Opens a new file for writing that this call alone creates: it fails (errno EEXIST) when
        anything, a link included, already has that name. mode is reduced by the umask.
        @returns the descriptor, or -1 with errno set */
    int openNewFile (const juce::File& file, mode_t mode)
    {
        if (file == juce::File())
        {
            errno = EINVAL;
            return -1;
        }

        return ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    }

    /** The process-wide choice of the preset folder. */
    struct Choice
    {
        juce::CriticalSection lock;
        juce::File chosen;
        juce::String problem;
    };

    Choice& choice()
    {
        static Choice c;
        return c;
    }

    /** True when the folder holds any file at all, searching sub-folders. */
    bool holdsAnyFile (const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                                 juce::File::FollowSymlinks::no))
        {
            juce::ignoreUnused (entry);
            return true;
        }

        return false;
    }

    /** Moves an entry to a path where nothing is; copies it when the move fails. */
    void moveOrCopy (const juce::File& from, const juce::File& to)
    {
        if (::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
            return;

        if (from.isDirectory())
            from.copyDirectoryTo (to);
        else
            from.copyFileTo (to);
    }

    bool isRealFolder (const juce::File& f)
    {
        return f.isDirectory() && ! f.isSymbolicLink();
    }

    /** Brings over every entry of `from` that `to` lacks, descending into folders that both have. */
    void mergeInto (const juce::File& from, const juce::File& to)
    {
        for (const auto& entry : from.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                                      juce::File::FollowSymlinks::no))
        {
            const auto target = to.getChildFile (entry.getFileName());

            if (! target.exists() && ! target.isSymbolicLink())
                moveOrCopy (entry, target);
            else if (isRealFolder (entry) && isRealFolder (target))
                mergeInto (entry, target);
            // Otherwise the current folder keeps its own entry and the older one stays where it is.
        }
    }

    /** Checks a folder we are about to keep temporary files in, through an open handle so
        that what is checked is what gets used. Narrows the mode of our own folder to 0700
        when `narrow` is set.
    */
    bool checkPrivateFolder (const juce::String& path, bool narrow, juce::String& problem)
    {
        const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);

        if (fd < 0)
        {
            problem = errno == ELOOP || errno == ENOTDIR ? juce::String ("is not a folder")
                                                         : errnoText (errno);
            return false;
        }

        struct stat info {};
        bool ok = ::fstat (fd, &info) == 0;

        if (! ok)
            problem = errnoText (errno);
        else if (info.st_uid != ::geteuid())
            problem = "is owned by another user", ok = false;
        else if ((info.st_mode & 0777) != 0700)
        {
            if (narrow && ::fchmod (fd, 0700) == 0)
                ok = true;
            else
                problem = "is not private (mode 0" + juce::String::formatted ("%o", (unsigned int) (info.st_mode & 0777)) + ")", ok = false;
        }

        ::close (fd);
        return ok;
    }
}

//==============================================================================
juce::File PresetFolders::userPresetBase()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3").getChildFile ("presets").getChildFile ("Quillmere Audio");
}

juce::File PresetFolders::currentPresetFolder()   { return userPresetBase().getChildFile ("Tolvane"); }
juce::File PresetFolders::olderPresetFolder()     { return userPresetBase().getChildFile ("Pellory"); }

juce::File PresetFolders::systemPresetFolder()
{
    return juce::File ("/usr/share/vst3/presets/Quillmere Audio/Tolvane");
}

juce::File PresetFolders::applicationDataPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quillmere Audio").getChildFile ("Tolvane").getChildFile ("Presets");
}

juce::File PresetFolders::temporaryPresetFolder (juce::String* problemOut)
{
    const auto temp = privateTempFolder (problemOut);
    return temp == juce::File() ? juce::File() : temp.getChildFile ("Tolvane Presets");
}

//==============================================================================
juce::File PresetFolders::privateTempFolder (juce::String* problemOut)
{
    const char* runtimeDir = std::getenv ("XDG_RUNTIME_DIR");
    return privateTempFolderFor (runtimeDir != nullptr ? juce::String::fromUTF8 (runtimeDir) : juce::String(),
                                 juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                                 problemOut);
}

juce::File PresetFolders::privateTempFolderFor (const juce::String& runtimeDir, const juce::File& home,
                                                juce::String* problemOut)
{
    juce::String problem;

    if (juce::File::isAbsolutePath (runtimeDir) && checkPrivateFolder (runtimeDir, false, problem))
        return juce::File (runtimeDir);

    if (home == juce::File())
    {
        if (problemOut != nullptr)
            *problemOut = "no home folder";

        return {};
    }

    const auto folder = home.getChildFile (".cache").getChildFile ("Quillmere Audio").getChildFile ("tmp");
    const auto parentResult = folder.getParentDirectory().createDirectory();

    if (parentResult.failed())
        problem = parentResult.getErrorMessage();
    else if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
        problem = errnoText (errno);
    else if (checkPrivateFolder (folder.getFullPathName(), true, problem))
        return folder;

    if (problemOut != nullptr)
        *problemOut = folder.getFullPathName() + " " + problem;

    return {};
}

bool PresetFolders::createFileExclusively (const juce::File& file)
{
    const int fd = openNewFile (file, 0600);

    if (fd < 0)
        return false;

    ::close (fd);
    return true;
}

juce::File PresetFolders::createSiblingExclusively (const juce::File& target, int* errorOut)
{
    int error = EINVAL;
    const juce::ScopeGuard reportError { [&] { if (errorOut != nullptr) *errorOut = error; } };

    if (target == juce::File())
        return {};

    // The file that is replaced lends its permissions; a new one gets those of any new file of
    // the user's (0666 less the umask), so that others can read what is saved where they may.
    struct stat replaced {};
    const bool replacing = ::stat (target.getFullPathName().toRawUTF8(), &replaced) == 0 && S_ISREG (replaced.st_mode);

    juce::Random random;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = target.getSiblingFile (".tolvane-saving-" + juce::String::toHexString (random.nextInt()));
        const int fd = openNewFile (candidate, 0666);

        if (fd >= 0)
        {
            if (replacing)
                ::fchmod (fd, replaced.st_mode & 0777);

            ::close (fd);
            error = 0;
            return candidate;
        }

        error = errno;

        // Only a name that is taken is worth another try; a missing or unwritable folder is not.
        if (error != EEXIST)
            return {};
    }

    return {};
}

//==============================================================================
juce::String PresetFolders::writeProblem (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return "is not a folder";

    const auto created = folder.createDirectory();

    if (created.failed())
        return "cannot create (" + created.getErrorMessage() + ")";

    if (! folder.isDirectory())
        return "is not a folder";

    const auto testFile = folder.getChildFile (writeTestName);
    testFile.deleteFile();

    // The probe leaves nothing behind, whichever way it ends (a full disk included).
    const juce::ScopeGuard removeTestFile { [&testFile] { testFile.deleteFile(); } };

    {
        juce::FileOutputStream out (testFile, 16384);

        if (out.failedToOpen())
            return "cannot write (" + out.getStatus().getErrorMessage() + ")";

        out.write ("ok", 2);
        out.flush();

        if (out.getStatus().failed())
            return "cannot write (" + out.getStatus().getErrorMessage() + ")";
    }

    const bool appeared = testFile.existsAsFile();
    return appeared ? juce::String() : juce::String ("the file did not appear");
}

bool PresetFolders::holdsPresets (const juce::File& folder)
{
    if (! folder.isDirectory())
        return false;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, presetPattern, juce::File::findFiles,
                                                             juce::File::FollowSymlinks::noCycles))
    {
        juce::ignoreUnused (entry);
        return true;
    }

    return false;
}

void PresetFolders::migrateOlderFolder (const juce::File& olderFolder, const juce::File& currentFolder)
{
    if (! olderFolder.isDirectory())
        return;

    if (holdsPresets (currentFolder) || ! holdsPresets (olderFolder))
        return;

    if (! currentFolder.exists() && ! currentFolder.isSymbolicLink())
    {
        currentFolder.getParentDirectory().createDirectory();
        moveOrCopy (olderFolder, currentFolder);
        return;
    }

    // A current folder without presets may still hold the user's clicks: never replace it,
    // bring over only what it lacks.
    if (! isRealFolder (currentFolder))
        return;

    mergeInto (olderFolder, currentFolder);

    if (! holdsAnyFile (olderFolder))
        olderFolder.deleteRecursively (false);
}

//==============================================================================
juce::File PresetFolders::presetDirectory()
{
    migrateOlderFolder (olderPresetFolder(), currentPresetFolder());

    auto& c = choice();
    const juce::ScopedLock sl (c.lock);

    if (c.chosen != juce::File() && c.chosen.isDirectory())
        return c.chosen;

    c.problem.clear();

    for (int i = 0; i < 3; ++i)
    {
        // The temporary folder is made only when the first two candidates failed.
        juce::String problem;
        const auto candidate = i == 0 ? currentPresetFolder()
                             : i == 1 ? applicationDataPresetFolder()
                                      : temporaryPresetFolder (&problem);
        juce::String path = candidate.getFullPathName();

        if (candidate == juce::File())
        {
            path = "Tolvane Presets";
            problem = "cannot create (" + problem + ")";
        }
        else
        {
            problem = writeProblem (candidate);
        }

        if (problem.isEmpty())
        {
            c.chosen = candidate;
            return candidate;
        }

        c.problem << path << ": " << problem << "  ";
    }

    return currentPresetFolder();
}

const juce::String& PresetFolders::presetDirProblem()
{
    return choice().problem;
}

void PresetFolders::forgetChoice()
{
    auto& c = choice();
    const juce::ScopedLock sl (c.lock);
    c.chosen = juce::File();
    c.problem.clear();
}

juce::File PresetFolders::clickDirectory()
{
    const auto folder = presetDirectory().getChildFile ("Clicks");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

//==============================================================================
juce::File PelloryProcessor::presetDirectory()                            { return PresetFolders::presetDirectory(); }
juce::String PelloryProcessor::writeProblem (const juce::File& folder)    { return PresetFolders::writeProblem (folder); }
const juce::String& PelloryProcessor::presetDirProblem()                  { return PresetFolders::presetDirProblem(); }
juce::File PelloryProcessor::clickDirectory()                             { return PresetFolders::clickDirectory(); }
