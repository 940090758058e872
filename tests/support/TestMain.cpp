#include "tests/support/WindowManagerAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

int main (int argc, char** argv)
{
    // A processor makes its preset and click folders under the home folder when it is built:
    // under ctest the tests get a home of their own inside the build folder.
    if (const char* scratch = std::getenv ("TOLVANE_TEST_SCRATCH"); scratch != nullptr && *scratch != 0)
    {
        const auto home = std::string (scratch) + "/home";
        ::mkdir (scratch, 0755);
        ::mkdir (home.c_str(), 0700);
        ::setenv ("HOME", home.c_str(), 1);
        ::unsetenv ("XDG_CONFIG_HOME");
    }

    // Tests that put a window on the desktop run under Xvfb, which lacks these atoms; JUCE looks
    // them up only once, so they are made before any test opens the display.
    internWindowManagerAtoms();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
