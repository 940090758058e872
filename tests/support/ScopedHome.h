#pragma once

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/** Gives the running test a home folder of its own (a scratch folder named prefix + the test's
    name) for as long as it lives, and puts the previous HOME back afterwards. Made before a
    processor picks its folders, it keeps tests that run side by side as separate processes from
    sharing a preset or click folder.
*/
struct ScopedHome
{
    explicit ScopedHome (const juce::String& prefix)
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto home = makeScratchFolder (prefix + test->name()).getChildFile ("home");
        home.createDirectory();

        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;

        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHome()
    {
        if (previousHome.empty())
            ::unsetenv ("HOME");
        else
            ::setenv ("HOME", previousHome.c_str(), 1);
    }

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    std::string previousHome;
};
