#include "diagnostics/DiagnosticFiles.h"
#include "diagnostics/StateSelfTest.h"
#include "support/KickSignals.h"
#include "support/ScopedHome.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
    /** Sets an environment variable for the scope, or unsets it for a null value. */
    class ScopedVariable
    {
    public:
        ScopedVariable (const char* name, const char* value) : variable (name)
        {
            if (const char* old = std::getenv (name))
                previous = old;

            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        ~ScopedVariable()
        {
            if (previous.has_value())
                ::setenv (variable, previous->c_str(), 1);
            else
                ::unsetenv (variable);
        }

    private:
        const char* variable;
        std::optional<std::string> previous;
    };

    juce::AudioBuffer<float> samples (std::initializer_list<float> values)
    {
        juce::AudioBuffer<float> b (1, (int) values.size());
        int i = 0;

        for (auto v : values)
            b.setSample (0, i++, v);

        return b;
    }

    /** A test's own scratch folder with a private temporary folder (mode 0700) inside. */
    struct SelfTestPlace
    {
        SelfTestPlace()
            : scratch (makeScratchFolder (juce::String ("state-self-test-")
                                          + ::testing::UnitTest::GetInstance()->current_test_info()->name())),
              runtime (scratch.getChildFile ("runtime"))
        {
            runtime.createDirectory();
            ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        }

        juce::File scratch, runtime;
        ScopedVariable xdg { "XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8() };
        ScopedVariable progress { "TOLVANE_STATETEST_PROGRESS", nullptr };
    };

    /** A mono swept kick with a short noise burst on top, so that a SAMPLE split leaves a top. */
    juce::File writeKick (const juce::File& folder)
    {
        KickSignals::SweptKick kick;
        kick.seconds = 0.6f;
        kick.noiseMs = 4.0f;
        kick.noiseLevel = 0.4f;

        const auto file = folder.getChildFile ("source kick.wav");
        EXPECT_TRUE (TestAudioFiles::write (file, kick.render (44100.0), 44100.0));
        return file;
    }
}

//==============================================================================
TEST (StateSelfTest, ChecksMakeTheReportAndItsProgressFileAndOneFailureFailsTheRun)
{
    SelfTestPlace place;
    const auto progressFile = place.scratch.getChildFile ("progress.txt");
    ScopedVariable progress { "TOLVANE_STATETEST_PROGRESS", progressFile.getFullPathName().toRawUTF8() };

    StateSelfTest test { juce::File() };
    StateSelfTest::workFolder().createDirectory();
    StateSelfTest::workFolder().getChildFile ("left over").create();

    test.check (true, "eerste");
    EXPECT_EQ (progressFile.loadFileAsString(), "  ok   eerste\r\n");

    // An info line reaches the progress file only with the next check.
    test.info ("state: 3 kB");
    EXPECT_EQ (progressFile.loadFileAsString(), "  ok   eerste\r\n");

    test.check (false, "kapot: vóór");
    test.check (true, "daarna");
    EXPECT_FALSE (test.allPassed());

    const juce::String lines = "  ok   eerste\n  state: 3 kB\n  FAIL kapot: vóór\n  ok   daarna\n";
    const auto report = test.finish();
    EXPECT_EQ (report, lines + "STATE TEST FAILED\n");

    // Bytes on disk: UTF-8 without byte-order mark, CR LF, and never the final line.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (progressFile.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), DiagnosticFiles::withCrLf (lines));
    EXPECT_EQ ((unsigned char) bytes[0], (unsigned char) ' ');
    EXPECT_FALSE (StateSelfTest::workFolder().exists());

    StateSelfTest passing { juce::File() };
    passing.check (true, "alleen goed");
    EXPECT_EQ (passing.finish(), "  ok   alleen goed\nSTATE TEST OK\n");
}

TEST (StateSelfTest, AnEmptyProgressVariableWritesNothingAndALinkIsReplacedNotFollowed)
{
    SelfTestPlace place;
    const auto victim = place.scratch.getChildFile ("victim.txt");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));

    {
        ScopedVariable progress { "TOLVANE_STATETEST_PROGRESS", "" };
        StateSelfTest test { juce::File() };
        test.check (true, "x");
        EXPECT_EQ (place.scratch.findChildFiles (juce::File::findFiles, false, "*.txt"), juce::Array<juce::File> { victim });
    }

    const auto planted = place.scratch.getChildFile ("planted.txt");
    ASSERT_TRUE (victim.createSymbolicLink (planted, true));
    ScopedVariable progress { "TOLVANE_STATETEST_PROGRESS", planted.getFullPathName().toRawUTF8() };
    StateSelfTest test { juce::File() };
    test.check (true, "x");

    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (planted.isSymbolicLink());
    EXPECT_EQ (planted.loadFileAsString(), "  ok   x\r\n");
}

TEST (StateSelfTest, RenderMeasuresPassOverNaNAndTellDifferentLengths)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { juce::AudioBuffer<float> a, b; float expected; const char* label; };
    const Case cases[] = {
        { samples ({ 0.1f, 0.5f, -0.2f }), samples ({ 0.1f, 0.25f, 0.2f }), 0.4f, "largest of the first channel" },
        { samples ({ 0.1f, 0.5f }), samples ({ 0.1f, 0.5f, 0.0f }), 1.0e9f, "lengths differ" },
        { juce::AudioBuffer<float> (1, 0), juce::AudioBuffer<float> (2, 0), 0.0f, "both empty" },
        { samples ({ nan, 0.3f }), samples ({ 0.0f, 0.0f }), 0.3f, "NaN passed over" },
        { samples ({ inf, 0.3f }), samples ({ 0.0f, 0.0f }), inf, "infinite stays infinite" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StateSelfTest::maxDiff (c.a, c.b), c.expected) << c.label;

    const auto signal = samples ({ 0.9f, nan, -0.7f, 0.2f, -1.5f });
    EXPECT_EQ (StateSelfTest::peakIn (signal, 1, 4), 0.7f);
    EXPECT_EQ (StateSelfTest::peakIn (signal, 0, 100), 1.5f);
    EXPECT_EQ (StateSelfTest::peakIn (signal, 3, 3), 0.0f);

    EXPECT_EQ (StateSelfTest::fixed (1.0e9f, 6), "1000000000.000000");
    EXPECT_EQ (StateSelfTest::fixed (0.0004, 6), "0.000400");
    EXPECT_EQ (StateSelfTest::fixed (1.0195, 3), "1.020");
    EXPECT_EQ (StateSelfTest::plain (20000.0), "20000");
    EXPECT_EQ (StateSelfTest::plain (0.1234567), "0.123457");
    EXPECT_EQ (StateSelfTest::kilobytes (65535), "63");
}

TEST (StateSelfTest, TheAllocationWindowCountsOnlyWhatHappensInsideIt)
{
    ASSERT_TRUE (AllocationHook::isMeasurable());

    std::unique_ptr<int> before (new int (1));
    const int none = StateSelfTest::allocationsDuring ([] {});
    EXPECT_EQ (none, 0);

    const int some = StateSelfTest::allocationsDuring ([]
    {
        std::vector<std::unique_ptr<int>> blocks;

        for (int i = 0; i < 5; ++i)
            blocks.push_back (std::make_unique<int> (i));

        void* raw = std::malloc (64);
        std::free (raw);
    });
    EXPECT_GE (some, 6);

    // Another thread's allocation inside the window is counted as well.
    const int threaded = StateSelfTest::allocationsDuring ([]
    {
        std::thread worker ([] { std::unique_ptr<char[]> block (new char[100]); });
        worker.join();
    });
    EXPECT_GE (threaded, 2);

    EXPECT_EQ (AllocationHook::installed(), nullptr);
    std::unique_ptr<int> after (new int (2));
    EXPECT_EQ (StateSelfTest::mallocCount.load(), threaded);
}

//==============================================================================
TEST (StateSelfTest, ARunOnAKickPassesEveryCheckAndCleansUp)
{
    SelfTestPlace place;
    ScopedHome home { "state-self-test-home-" };
    const auto progressFile = place.scratch.getChildFile ("progress.txt");
    ScopedVariable progress { "TOLVANE_STATETEST_PROGRESS", progressFile.getFullPathName().toRawUTF8() };
    const auto kick = writeKick (place.scratch);

    const auto report = PelloryProcessor::runStateSelfTest (kick);
    const auto lines = juce::StringArray::fromLines (report.trimEnd());

    int checks = 0;

    for (const auto& line : lines)
    {
        if (line.startsWith ("  ok   ") || line.startsWith ("  FAIL "))
            ++checks;

        EXPECT_FALSE (line.startsWith ("  FAIL ")) << line;
    }

    EXPECT_EQ (checks, 37) << report;
    EXPECT_EQ (lines[0], "  ok   import");
    EXPECT_EQ (lines[6], "  state: " + juce::String (lines[6].fromFirstOccurrenceOf ("state: ", false, false)));
    EXPECT_TRUE (lines.contains ("  ok   click-file hersteld uit preset zonder bronbestand: myclick"));
    EXPECT_TRUE (lines.contains ("  ok   factory click hersteld"));
    EXPECT_EQ (lines[lines.size() - 1], "STATE TEST OK");
    EXPECT_TRUE (report.endsWith ("STATE TEST OK\n"));

    EXPECT_EQ (progressFile.loadFileAsString(), DiagnosticFiles::withCrLf (report.upToLastOccurrenceOf ("STATE TEST OK", false, false)));
    EXPECT_FALSE (StateSelfTest::workFolder().exists());
    EXPECT_FALSE (kick.getSiblingFile ("kick.wav").exists());
    EXPECT_TRUE (kick.existsAsFile());
    EXPECT_FALSE (PelloryProcessor::presetDirectory().getChildFile ("__statetest.qvpreset").exists());
}

TEST (StateSelfTest, AMissingKickFailsItsChecksButTheRunCompletes)
{
    SelfTestPlace place;
    ScopedHome home { "state-self-test-home-" };

    const auto report = PelloryProcessor::runStateSelfTest (place.scratch.getChildFile ("absent.wav"));
    const auto lines = juce::StringArray::fromLines (report.trimEnd());

    EXPECT_EQ (lines[0], "  FAIL import");
    EXPECT_TRUE (lines.contains ("  FAIL import SYNTHESIS"));
    EXPECT_TRUE (lines.contains ("  FAIL flow: SAMPLE-import"));
    EXPECT_TRUE (lines.contains ("  ok   preset opslaan")) << "checks that need no kick still pass";
    EXPECT_EQ (lines[lines.size() - 1], "STATE TEST FAILED");
    EXPECT_FALSE (StateSelfTest::workFolder().exists());
}
