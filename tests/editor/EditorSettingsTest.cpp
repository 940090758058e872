/*
 * Checks how the editor's preferences are kept on disk and how they become the state the editor
 * opens with. Keys go out one at a time through write(), and read() returns them as a Values
 * struct. resolveStartup() then combines those values with the scale from the saved state and a
 * flag that forces the help hint; isHelpHintForced() reads such a flag from an environment
 * variable. The tests that touch the disk create a ScopedHome first, because the settings path
 * hangs off the user's home folder.
 */
#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
    // Looked up on every call, so the expected path is worked out after the test has set up its
    // ScopedHome.
    juce::File homeFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    /** The keys as another writer (or a hand edit) would leave them. */
    juce::StringPairArray rawKeys()
    {
        // A new PropertiesFile per call loads what is on disk now, and returning by value copies
        // the pairs before the local object is destroyed.
        juce::PropertiesFile file (EditorSettings::file(), EditorSettings::options());
        return file.getAllProperties();
    }
}

TEST (EditorSettings, TheFileIsTolvaneSettingsInTheMakersConfigFolder)
{
    ScopedHome home ("settings-");

    const auto expected = homeFolder().getChildFile (".config/Quillmere Audio/Tolvane.settings");
    EXPECT_EQ (EditorSettings::file(), expected);
    EXPECT_EQ (PelloryEditor::settingsFile(), expected);

    const auto options = EditorSettings::options();
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.ignoreCaseOfKeyNames);
    EXPECT_FALSE (options.commonToAllUsers);
    // With no process lock, JUCE does no locking between processes when it loads or saves this
    // file.
    EXPECT_EQ (options.processLock, nullptr);
}

TEST (EditorSettings, AMissingFileReadsAsTheDefaultsAndIsNotMade)
{
    ScopedHome home ("settings-");

    const auto values = EditorSettings::read();
    EXPECT_EQ (values.guiScale, 1.0);
    EXPECT_FALSE (values.logTime);
    EXPECT_FALSE (values.initConfirmOff);
    EXPECT_FALSE (values.helpOff);
    EXPECT_FALSE (values.lockTipSeen);
    EXPECT_FALSE (values.helpHintSeen);
    EXPECT_FALSE (EditorSettings::file().exists());
    // The folder is checked as well as the file, since a read must not leave even an empty
    // directory behind.
    EXPECT_FALSE (EditorSettings::file().getParentDirectory().exists());

    // Garbage in the file reads as the defaults too.
    EditorSettings::file().getParentDirectory().createDirectory();
    // The text breaks off inside the VALUE tag, so it is not well-formed XML although it names a
    // real key.
    EditorSettings::file().replaceWithText ("<PROPERTIES><VALUE name=\"helpOff\"");
    EXPECT_FALSE (EditorSettings::read().helpOff);
    EXPECT_EQ (EditorSettings::read().guiScale, 1.0);
}

TEST (EditorSettings, KeysAreWrittenOneByOneAndReadBack)
{
    ScopedHome home ("settings-");

    EditorSettings::write (EditorSettings::guiScaleKey, 1.25);
    ASSERT_TRUE (EditorSettings::file().existsAsFile());
    EXPECT_EQ (EditorSettings::read().guiScale, 1.25);

    // Another writer's key between two writes survives: nothing is cached.
    {
        // The inner scope destroys this object before the next write, which has to pick up the key
        // from disk; saving from an older copy would drop initConfirmOff.
        juce::PropertiesFile other (EditorSettings::file(), EditorSettings::options());
        other.setValue ("initConfirmOff", true);
        other.saveIfNeeded();
    }

    EditorSettings::write (EditorSettings::logTimeKey, true);
    EditorSettings::write (EditorSettings::helpOffKey, true);
    EditorSettings::write (EditorSettings::lockTipSeenKey, true);
    EditorSettings::write (EditorSettings::helpHintSeenKey, true);
    // The second write of helpOff must replace the first and store false, not remove the key.
    EditorSettings::write (EditorSettings::helpOffKey, false);

    const auto values = EditorSettings::read();
    EXPECT_EQ (values.guiScale, 1.25);
    EXPECT_TRUE (values.logTime);
    EXPECT_TRUE (values.initConfirmOff);
    EXPECT_FALSE (values.helpOff);
    EXPECT_TRUE (values.lockTipSeen);
    EXPECT_TRUE (values.helpHintSeen);

    // The framework's XML properties form, keys exactly as named.
    const auto xml = juce::parseXML (EditorSettings::file());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    const auto keys = rawKeys();
    // Five keys from write() plus initConfirmOff make six; helpOff counts once although it was
    // written twice.
    EXPECT_EQ (keys.size(), 6);
    EXPECT_EQ (keys["helpOff"], "0");
    EXPECT_EQ (keys["logTime"], "1");
}

TEST (EditorSettings, AFailedWriteIsSilentAndLeavesTheDefaults)
{
    ScopedHome home ("settings-");

    // ~/.config is a plain file: neither the folder nor the settings file can be made.
    homeFolder().getChildFile (".config").replaceWithText ("in the way");

    EditorSettings::write (EditorSettings::helpOffKey, true);
    EditorSettings::write (EditorSettings::guiScaleKey, 0.75);

    EXPECT_FALSE (EditorSettings::file().exists());
    EXPECT_FALSE (EditorSettings::read().helpOff);
    EXPECT_EQ (EditorSettings::read().guiScale, 1.0);
    // The obstacle must survive: a failed write may not replace the plain file with a folder.
    EXPECT_EQ (homeFolder().getChildFile (".config").loadFileAsString(), "in the way");
}

// A state scale above zero beats the file's; zero or less means the state has none. The result is
// held to 0.5..1.5, so 2.0 gives 1.5 and 0.3 gives 0.5, while NaN gives 1.0. The hint shows only
// if help is on and the hint is unseen, unless forced, which also turns help on and marks the lock
// tip unseen.
TEST (EditorSettings, StartupChoicesFromStateSettingsAndHelpHint)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    const struct
    {
        const char* what;
        double stateScale;
        double fileScale;
        // The first three go into Values; forced is passed to resolveStartup() separately.
        bool helpOff, helpHintSeen, lockTipSeen, forced;
        float scale;
        bool helpOn, showHint, lockSeen;
    } cases[] = {
        { "fresh user",                     0.0,  1.0,  false, false, false, false, 1.0f,  true,  true,  false },
        { "state wins over the file",       0.75, 1.25, false, true,  false, false, 0.75f, true,  false, false },
        { "file when the state has none",   0.0,  1.25, false, true,  false, false, 1.25f, true,  false, false },
        { "negative state is none",         -1.0, 1.25, false, true,  false, false, 1.25f, true,  false, false },
        { "large scale clamped",            0.0,  2.0,  false, true,  false, false, 1.5f,  true,  false, false },
        { "small scale clamped",            0.3,  1.0,  false, true,  false, false, 0.5f,  true,  false, false },
        { "unreadable scale",               0.0,  nan,  false, true,  false, false, 1.0f,  true,  false, false },
        { "help off hides the hint",        0.0,  1.0,  true,  false, true,  false, 1.0f,  false, false, true  },
        { "hint seen",                      0.0,  1.0,  false, true,  true,  false, 1.0f,  true,  false, true  },
        { "forced hint overrides all",      0.0,  1.0,  true,  true,  true,  true,  1.0f,  true,  true,  false },
    };

    for (const auto& c : cases)
    {
        EditorSettings::Values values;
        values.guiScale = c.fileScale;
        values.helpOff = c.helpOff;
        values.helpHintSeen = c.helpHintSeen;
        values.lockTipSeen = c.lockTipSeen;
        // Both flags are set against their false defaults, so a value lost on the way to the
        // startup state would show, even in the forced row.
        values.logTime = true;
        values.initConfirmOff = true;

        const auto startup = EditorSettings::resolveStartup (c.stateScale, values, c.forced);
        EXPECT_FLOAT_EQ (startup.guiScale, c.scale) << c.what;
        EXPECT_EQ (startup.helpOn, c.helpOn) << c.what;
        EXPECT_EQ (startup.showHelpHint, c.showHint) << c.what;
        EXPECT_EQ (startup.lockTipSeen, c.lockSeen) << c.what;
        EXPECT_TRUE (startup.logTime) << c.what;
        EXPECT_TRUE (startup.initConfirmOff) << c.what;
    }
}

// The variable belongs to the whole process, so it is unset at the end to keep it from later
// tests.
TEST (EditorSettings, OnlyTheExactTextOneForcesTheHelpHint)
{
    const struct
    {
        const char* value; // nullptr = unset
        bool forced;
    } cases[] = {
        { "1", true }, { nullptr, false }, { "", false }, { "true", false },
        { "yes", false }, { " 1", false }, { "1 ", false }, { "01", false },
    };

    for (const auto& c : cases)
    {
        // The unset row follows "1", so it needs an explicit removal, and it also shows that the
        // variable is read afresh on each call.
        if (c.value == nullptr)
            ::unsetenv (EditorSettings::helpHintVariable);
        else
            ::setenv (EditorSettings::helpHintVariable, c.value, 1);

        EXPECT_EQ (EditorSettings::isHelpHintForced(), c.forced) << (c.value != nullptr ? c.value : "(unset)");
    }

    ::unsetenv (EditorSettings::helpHintVariable);
}
