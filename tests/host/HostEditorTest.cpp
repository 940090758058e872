// Opens the built Tolvane.vst3's window through JUCE's VST3 hosting, as a host would.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{
    /** The bundle built alongside this test, or the one named by $TOLVANE_VST3_BUNDLE. */
    juce::File editorTestBundle()
    {
        const auto named = juce::SystemStats::getEnvironmentVariable ("TOLVANE_VST3_BUNDLE", {});
        return juce::File (named.isNotEmpty() ? named : juce::String (TOLVANE_VST3_BUNDLE));
    }

    /** Sets an environment variable for as long as it lives and puts the old value back. */
    struct ScopedVariable
    {
        ScopedVariable (const char* variableName, const juce::String& value) : name (variableName)
        {
            if (const char* old = std::getenv (name))
                previous = old;

            ::setenv (name, value.toRawUTF8(), 1);
        }

        ~ScopedVariable()
        {
            if (previous.has_value())
                ::setenv (name, previous->c_str(), 1);
            else
                ::unsetenv (name);
        }

        const char* name;
        std::optional<std::string> previous;
    };
}

// The wrapper sets the host's scale on the window right after creating it: the user's stored
// window scale must still size the window the host shows.
TEST (HostEditor, TheWindowOpensAtTheStoredScale)
{
    // A home of its own inside the test run's home, so the settings file is this test's alone.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getNonexistentChildFile ("editor-scale-home", "", false);
    ASSERT_TRUE (home.createDirectory());

    {
        ScopedVariable homeVariable ("HOME", home.getFullPathName());
        ScopedVariable configVariable ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName());

        // The per-user settings file of the window, holding 125 %.
        const auto settings = home.getChildFile (".config/Quillmere Audio/Tolvane.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        {
            juce::PropertiesFile properties (settings, {});
            properties.setValue ("guiScale", 1.25);
            ASSERT_TRUE (properties.saveIfNeeded());
        }

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, editorTestBundle().getFullPathName());
        ASSERT_EQ (types.size(), 1);

        juce::String error;
        auto plugin = format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;

        {
            std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
            ASSERT_NE (window, nullptr);
            EXPECT_EQ (window->getWidth(), 1225);
            EXPECT_EQ (window->getHeight(), 905);
        }

        plugin.reset();
    }

    home.deleteRecursively();
}
