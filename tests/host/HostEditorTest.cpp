// Opens the built Tolvane.vst3's window through JUCE's VST3 hosting, as a host would.

#include "HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

// The wrapper sets the host's scale on the window right after creating it: the user's stored
// window scale must still size the window the host shows.
TEST (HostEditor, TheWindowOpensAtTheStoredScale)
{
    // A home of its own inside the test run's home, so the settings file is this test's alone.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getNonexistentChildFile ("editor-scale-home", "", false);
    ASSERT_TRUE (home.createDirectory());

    {
        const HostSupport::PrivateHome privateHome (home);

        // The per-user settings file of the window, holding 125 %.
        const auto settings = home.getChildFile (".config/Quillmere Audio/Tolvane.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        {
            juce::PropertiesFile properties (settings, {});
            properties.setValue ("guiScale", 1.25);
            ASSERT_TRUE (properties.saveIfNeeded());
        }

        juce::String error;
        auto plugin = HostSupport::createInstance (error);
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
