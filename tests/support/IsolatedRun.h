#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

/** Runs `scenario` in a fresh copy of this test process, so that a crash in it fails the
    test and ends nothing else. The copy runs the test again from its start, up to this call.
    The scenario returns its failures, one per line; the child prints them and exits with 1
    when there are any.
*/
inline void runInChild (const std::function<juce::String()>& scenario)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            const auto failures = scenario();
            std::fputs (failures.toRawUTF8(), stderr);
            std::fflush (stderr);
            std::_Exit (failures.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

/** Runs `scenario` as runInChild does, with the child's address space limited to what it has
    mapped when it starts plus `extraBytes`, so that an allocation past that fails (and, where
    the code under test does not check it, ends the child) instead of swapping the machine.
    Under AddressSanitizer or ThreadSanitizer, whose shadow memory maps far more than any limit,
    the scenario runs without one.
*/
inline void runInChildWithin (size_t extraBytes, const std::function<juce::String()>& scenario)
{
    runInChild ([&]
    {
       #if ! (defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__))
        size_t mappedPages = 0;
        std::ifstream ("/proc/self/statm") >> mappedPages;
        const auto limit = (rlim_t) (mappedPages * (size_t) ::sysconf (_SC_PAGESIZE) + extraBytes);
        const rlimit within { limit, limit };

        if (mappedPages == 0 || ::setrlimit (RLIMIT_AS, &within) != 0)
            return juce::String ("could not limit the child's address space\n");
       #endif

        return scenario();
    });
}

/** Runs `scenario` as runInChild does, with HOME set to `home` and XDG_RUNTIME_DIR set to
    `runtimeDir` (unset when empty), so that the process-wide choice of the preset folder
    starts anew.
*/
inline void runIsolated (const juce::File& home, const juce::String& runtimeDir,
                         const std::function<juce::String()>& scenario)
{
    runInChild ([&]
    {
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        if (runtimeDir.isEmpty())
            ::unsetenv ("XDG_RUNTIME_DIR");
        else
            ::setenv ("XDG_RUNTIME_DIR", runtimeDir.toRawUTF8(), 1);

        return scenario();
    });
}

/** Collects failure lines for runIsolated. */
struct Checks
{
    juce::String failures;

    void expect (bool condition, const juce::String& what)
    {
        if (! condition)
            failures << what << "\n";
    }

    void expectSame (const juce::File& actual, const juce::File& expected, const juce::String& what)
    {
        expect (actual == expected, what + ": got \"" + actual.getFullPathName()
                                        + "\", expected \"" + expected.getFullPathName() + "\"");
    }

    template <typename T>
    void expectEqual (const T& actual, const T& expected, const juce::String& what)
    {
        expect (actual == expected, what + ": got [" + juce::String (actual) + "], expected ["
                                        + juce::String (expected) + "]");
    }
};
