/*
 * Tests the state self-test from its parts up to whole runs. The first tests call check, info and
 * finish directly to pin down the report and progress file, and feed small buffers with known
 * answers to the measuring functions. Others run PelloryProcessor::runStateSelfTest on a mono
 * kick, a stereo kick and a missing file, and look at the report lines, their order and what is
 * left on disk. SelfTestPlace gives a run its own temporary folder and clears the progress
 * variable, so a test that wants a progress file sets the variable after building it.
 */
#include "diagnostics/DiagnosticFiles.h"
#include "diagnostics/StateSelfTest.h"
#include "support/KickSignals.h"
#include "support/ScopedHome.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{
    juce::AudioBuffer<float> samples (std::initializer_list<float> values)
    {
        // A mono buffer with exactly as many samples as there are values.
        juce::AudioBuffer<float> b (1, (int) values.size());
        int i = 0;

        for (auto v : values)
            b.setSample (0, i++, v);

        return b;
    }

    /** A test's own scratch folder with a private temporary folder (mode 0700) inside. */
    struct SelfTestPlace
    {
        // The initialisers run in declaration order: scratch, then runtime, which is a path inside
        // it, then xdg, which needs that path. The body creates the folder last; until then only
        // its name is used.
        SelfTestPlace()
            : scratch (makeScratchFolder (juce::String ("state-self-test-")
                                          + ::testing::UnitTest::GetInstance()->current_test_info()->name())),
              runtime (scratch.getChildFile ("runtime"))
        {
            runtime.createDirectory();
            ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        }

        juce::File scratch, runtime;
        ScopedEnvironment xdg { "XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8() };
        // Null instead of an empty text: no progress path set outside the tests reaches them, and
        // the empty value stays a case of its own for the test that needs it.
        ScopedEnvironment progress { "TOLVANE_STATETEST_PROGRESS", nullptr };
    };

    /** A mono swept kick with a short noise burst on top, so that a SAMPLE split leaves a top. */
    juce::File writeKick (const juce::File& folder)
    {
        KickSignals::SweptKick kick;
        kick.seconds = 0.6f;
        kick.noiseMs = 4.0f;
        kick.noiseLevel = 0.4f;

        const auto file = folder.getChildFile ("source kick.wav");
        // An EXPECT because GoogleTest's ASSERT macros return without a value and so cannot be
        // used in a function that returns a file.
        EXPECT_TRUE (TestAudioFiles::write (file, kick.render (44100.0), 44100.0));
        return file;
    }
}

//==============================================================================
TEST (StateSelfTest, ChecksMakeTheReportAndItsProgressFileAndOneFailureFailsTheRun)
{
    SelfTestPlace place;
    const auto progressFile = place.scratch.getChildFile ("progress.txt");
    // Built after place, so it covers the cleared variable for the rest of this test.
    ScopedEnvironment progress { "TOLVANE_STATETEST_PROGRESS", progressFile.getFullPathName().toRawUTF8() };

    // No kick is needed, as the test adds its checks by hand and does not start a run.
    StateSelfTest test { juce::File() };

    test.check (true, "eerste");
    // Already on disk after the first check, so a run that stops halfway leaves its results so
    // far.
    EXPECT_EQ (progressFile.loadFileAsString(), "  ok   eerste\r\n");

    // An info line reaches the progress file only with the next check.
    test.info ("state: 3 kB");
    EXPECT_EQ (progressFile.loadFileAsString(), "  ok   eerste\r\n");

    test.check (false, "kapot: vóór");
    test.check (true, "daarna");
    // The last check passed, so this shows that an earlier failure is kept and not overwritten.
    EXPECT_FALSE (test.allPassed());

    const juce::String lines = "  ok   eerste\n  state: 3 kB\n  FAIL kapot: vóór\n  ok   daarna\n";
    const auto report = test.finish();
    // finish adds the verdict to the lines gathered so far. The report uses bare line feeds, while
    // the progress file below has CR LF.
    EXPECT_EQ (report, lines + "STATE TEST FAILED\n");

    // Bytes on disk: UTF-8 without byte-order mark, CR LF, and never the final line.
    juce::MemoryBlock bytes;
    // Read as raw bytes because loading the file as text could drop a byte-order mark unseen.
    ASSERT_TRUE (progressFile.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), DiagnosticFiles::withCrLf (lines));
    // The first line starts with two spaces; a UTF-8 byte-order mark would put 0xEF here.
    EXPECT_EQ ((unsigned char) bytes[0], (unsigned char) ' ');

    // A new object starts with no lines and no failures, so the failed run above must not affect
    // its verdict.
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
        ScopedEnvironment progress { "TOLVANE_STATETEST_PROGRESS", "" };
        StateSelfTest test { juce::File() };
        test.check (true, "x");
        // The victim must be the only text file in the folder. The search does not go into
        // subfolders.
        EXPECT_EQ (place.scratch.findChildFiles (juce::File::findFiles, false, "*.txt"), juce::Array<juce::File> { victim });
    }

    const auto planted = place.scratch.getChildFile ("planted.txt");
    ASSERT_TRUE (victim.createSymbolicLink (planted, true));
    ScopedEnvironment progress { "TOLVANE_STATETEST_PROGRESS", planted.getFullPathName().toRawUTF8() };
    StateSelfTest test { juce::File() };
    test.check (true, "x");

    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_FALSE (planted.isSymbolicLink());
    EXPECT_EQ (planted.loadFileAsString(), "  ok   x\r\n");

    // A progress path that cannot be written is said once a run, not once a check.
    ScopedEnvironment folder { "TOLVANE_STATETEST_PROGRESS", place.scratch.getFullPathName().toRawUTF8() };
    // A new object, because whether the problem has been reported is remembered per run.
    StateSelfTest failing { juce::File() };
    ::testing::internal::CaptureStderr();
    failing.check (true, "een");
    failing.check (true, "twee");
    // The full text is compared, so a second message from the second check would fail here.
    EXPECT_EQ (::testing::internal::GetCapturedStderr(),
               "TOLVANE_STATETEST_PROGRESS: cannot write " + place.scratch.getFullPathName().toStdString() + " (it is a folder)\n");
}

TEST (StateSelfTest, RenderMeasuresPassOverNaNAndTellDifferentLengths)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case { juce::AudioBuffer<float> a, b; float expected; const char* label; };
    // The first case has differences 0, 0.25 and 0.4, so the largest wins and not the last or the
    // first. Different lengths give 1.0e9, a value no sensible limit accepts, while two empty
    // buffers count as equal even with different channel counts. NaN is passed over but infinity
    // is kept, so a render that blew up still fails.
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
    // The end is exclusive: samples 1 to 3 hold NaN, -0.7 and 0.2, so the peak is 0.7.
    EXPECT_EQ (StateSelfTest::peakIn (signal, 1, 4), 0.7f);
    // An end past the buffer is cut to its length, which brings in the last sample, -1.5. An empty
    // range, as in the next line, has a peak of 0.
    EXPECT_EQ (StateSelfTest::peakIn (signal, 0, 100), 1.5f);
    EXPECT_EQ (StateSelfTest::peakIn (signal, 3, 3), 0.0f);

    EXPECT_EQ (StateSelfTest::fixed (1.0e9f, 6), "1000000000.000000");
    EXPECT_EQ (StateSelfTest::fixed (0.0004, 6), "0.000400");
    // Rounded to three decimals with the last zero kept, whereas plain writes whole numbers
    // without decimals.
    EXPECT_EQ (StateSelfTest::fixed (1.0195, 3), "1.020");
    EXPECT_EQ (StateSelfTest::plain (20000.0), "20000");
    EXPECT_EQ (StateSelfTest::plain (0.1234567), "0.123457");
    // 65535 bytes are 63.999 kilobytes of 1024 bytes; the fraction is cut off, not rounded.
    EXPECT_EQ (StateSelfTest::kilobytes (65535), "63");
}

TEST (StateSelfTest, TheAllocationWindowCountsOnlyWhatHappensInsideIt)
{
    // Without a working counter the numbers below would mean nothing, so the test stops here.
    ASSERT_TRUE (AllocationHook::isMeasurable());

    // Allocated just before the window opens, to show that it does not leak into the count.
    std::unique_ptr<int> before (new int (1));
    const int none = StateSelfTest::allocationsDuring ([] {});
    EXPECT_EQ (none, 0);

    const int some = StateSelfTest::allocationsDuring ([]
    {
        // Five blocks and the malloc below make at least six. The vector also allocates as it
        // grows, by an amount that depends on the library, hence a lower bound and not an exact
        // number.
        std::vector<std::unique_ptr<int>> blocks;

        for (int i = 0; i < 5; ++i)
            blocks.push_back (std::make_unique<int> (i));

        // Shows that plain malloc is counted as well as operator new.
        void* raw = std::malloc (64);
        std::free (raw);
    });
    EXPECT_GE (some, 6);

    // Another thread's allocation inside the window is counted as well.
    const int threaded = StateSelfTest::allocationsDuring ([]
    {
        std::thread worker ([] { std::unique_ptr<char[]> block (new char[100]); });
        // The join must be inside the window, or the worker could allocate after counting has
        // stopped. The thread's own start data and the array make at least two.
        worker.join();
    });
    EXPECT_GE (threaded, 2);

    // No hook was set before the window, so none may be left behind.
    EXPECT_EQ (AllocationHook::installed(), nullptr);
    std::unique_ptr<int> after (new int (2));
    // The allocation just made falls outside a window, so the counter still holds the last
    // window's result.
    EXPECT_EQ (StateSelfTest::mallocCount.load(), threaded);

    // A hook that was set before the window is set again after it.
    const AllocationHook::Logger other = [] (std::uint32_t, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                             std::uintptr_t, std::uint32_t) {};
    // A lambda without captures becomes a plain function pointer, so the installed hook can be
    // compared with it directly.
    AllocationHook::install (other);
    StateSelfTest::allocationsDuring ([] {});
    EXPECT_EQ (AllocationHook::installed(), other);
    // The hook belongs to the whole process, so it is taken off again for the tests that follow.
    AllocationHook::install (nullptr);
}

TEST (StateSelfTest, TheAllocationCheckPassesTheRealCallbackAndFailsOneThatAllocates)
{
    SelfTestPlace place;
    ScopedHome home { "state-self-test-home-" };

    const auto lastLines = [] (bool allocate)
    {
        // Setting this to "1" makes the checked callback allocate, which shows that the check is
        // able to fail.
        ScopedEnvironment inject { "TOLVANE_STATETEST_ALLOCATE", allocate ? "1" : nullptr };
        StateSelfTest test { juce::File() };
        test.allocationFreeCallback();
        // report gives the lines without the verdict that finish would add, and trimEnd keeps the
        // last line end from counting as an extra empty line.
        return std::make_pair (juce::StringArray::fromLines (test.report().trimEnd()), test.allPassed());
    };

    const auto [clean, cleanPassed] = lastLines (false);
    ASSERT_EQ (clean.size(), 2);
    // The text stops before the count for the block with the note, because only the silent and the
    // sounding block have to be free of allocations.
    EXPECT_TRUE (clean[0].startsWith ("  allocaties per blok: stil 0, met noot ")) << clean[0];
    EXPECT_EQ (clean[1], "  ok   geen allocaties in processBlock (stil/klinkend)");
    EXPECT_TRUE (cleanPassed);

    const auto [dirty, dirtyPassed] = lastLines (true);
    ASSERT_EQ (dirty.size(), 2);
    EXPECT_FALSE (dirty[0].startsWith ("  allocaties per blok: stil 0,")) << dirty[0];
    // The injected allocation must show up in the sounding block as well as in the silent one.
    EXPECT_FALSE (dirty[0].contains (", klinkend 0 ")) << dirty[0];
    EXPECT_EQ (dirty[1], "  FAIL geen allocaties in processBlock (stil/klinkend)");
    EXPECT_FALSE (dirtyPassed);

    // Where nothing can be counted the report says so, and the run does not fail on it.
    StateSelfTest unmeasured { juce::File() };
    // -1 stands for not counted, as opposed to 0 for counted and none found.
    unmeasured.recordAllocations (-1, -1, -1, -1, -1);
    EXPECT_EQ (unmeasured.report(), "  allocaties per blok: niet gemeten (geen allocatieteller in dit proces)\n"
                                    "  skip geen allocaties in processBlock (stil/klinkend): niet gemeten\n");
    // The skip line is neither ok nor FAIL, so it leaves the verdict alone.
    EXPECT_TRUE (unmeasured.allPassed());
}

//==============================================================================
TEST (StateSelfTest, ARunOnAKickPassesEveryCheckAndCleansUp)
{
    SelfTestPlace place;
    ScopedHome home { "state-self-test-home-" };
    const auto progressFile = place.scratch.getChildFile ("progress.txt");
    ScopedEnvironment progress { "TOLVANE_STATETEST_PROGRESS", progressFile.getFullPathName().toRawUTF8() };
    const auto kick = writeKick (place.scratch);

    const auto report = PelloryProcessor::runStateSelfTest (kick);
    const auto lines = juce::StringArray::fromLines (report.trimEnd());

    int checks = 0;

    for (const auto& line : lines)
    {
        // Info lines are left out of the count; the self-test marks its checks with one of these
        // two prefixes.
        if (line.startsWith ("  ok   ") || line.startsWith ("  FAIL "))
            ++checks;

        EXPECT_FALSE (line.startsWith ("  FAIL ")) << line;
    }

    // An exact number, so that a check that silently drops out of the run is noticed. It has to be
    // changed together with the checks.
    EXPECT_EQ (checks, 92) << report;
    EXPECT_EQ (lines[0], "  ok   import");
    // The expected text is rebuilt from the line itself, so only the start of the line is tested
    // and the size may vary.
    EXPECT_EQ (lines[6], "  state: " + juce::String (lines[6].fromFirstOccurrenceOf ("state: ", false, false)));
    EXPECT_TRUE (lines.contains ("  ok   click-file hersteld uit preset zonder bronbestand: myclick"));
    EXPECT_TRUE (lines.contains ("  ok   factory click hersteld"));
    EXPECT_EQ (lines[lines.size() - 1], "STATE TEST OK");
    EXPECT_TRUE (report.endsWith ("STATE TEST OK\n"));

    // The progress file holds everything but the verdict, with CR LF line ends.
    EXPECT_EQ (progressFile.loadFileAsString(), DiagnosticFiles::withCrLf (report.upToLastOccurrenceOf ("STATE TEST OK", false, false)));
    // The run's work folder must be gone from the temporary folder, whatever was added to its
    // name.
    EXPECT_TRUE (place.runtime.findChildFiles (juce::File::findFilesAndDirectories, false, "tolvane-statetest*").isEmpty());
    // The self-test works on a copy called kick.wav; it must not appear next to the user's own
    // file, and that file must survive.
    EXPECT_FALSE (kick.getSiblingFile ("kick.wav").exists());
    EXPECT_TRUE (kick.existsAsFile());
    // The run saves a preset and a click in the real folders under the test's home, and has to
    // remove both again.
    EXPECT_FALSE (PelloryProcessor::presetDirectory().getChildFile ("__statetest.qvpreset").exists());
    EXPECT_FALSE (PelloryProcessor::clickDirectory().getChildFile ("__statetest-click.wav").exists());

    // The drawing and playback half follows the last editing check, with its info line.
    const int firstDraw = lines.indexOf ("  ok   draw: SYNTHESIS-import");
    // A line that is not found gives index -1, and StringArray returns an empty string for an
    // index out of range, so the test fails without crashing.
    EXPECT_TRUE (lines[firstDraw - 1].startsWith ("  ok   flow: render met curve na herstel identiek"));
    const auto allocations = lines[lines.indexOf ("  ok   geen allocaties in processBlock (stil/klinkend)") - 1];
    EXPECT_TRUE (allocations.startsWith ("  allocaties per blok: stil 0, met noot ")) << allocations;
    EXPECT_TRUE (allocations.contains (", klinkend 0 (readParams ")) << allocations;
    EXPECT_TRUE (lines.contains ("  ok   draw: click opgeslagen in de Clicks-map en geladen: __statetest-click"));
    // The last check of the run, directly above the verdict; this also shows that the run got to
    // its end.
    EXPECT_EQ (lines[lines.size() - 2], "  ok   mono kick blijft mono");
}

TEST (StateSelfTest, AStereoKickAndAClickNameTakenByAFolderFailOnlyTheirOwnChecks)
{
    SelfTestPlace place;
    ScopedHome home { "state-self-test-home-" };

    KickSignals::SweptKick kick;
    kick.seconds = 0.6f;
    kick.noiseMs = 4.0f;
    kick.noiseLevel = 0.4f;
    const auto mono = kick.render (44100.0);
    juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
    stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
    stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
    // The right channel at half level gives a real difference between left and right. With equal
    // channels the side signal would be zero and the kick-filter checks would pass.
    stereo.applyGain (1, 0, stereo.getNumSamples(), 0.5f);
    const auto file = place.scratch.getChildFile ("stereo kick.wav");
    ASSERT_TRUE (TestAudioFiles::write (file, stereo, 44100.0));

    // A folder where the drawn click would be saved: the save fails, and the folder survives.
    const auto taken = PelloryProcessor::clickDirectory().getChildFile ("__statetest-click.wav");
    // create also makes the missing parent folders, so the click's file name becomes a folder with
    // a file in it.
    ASSERT_TRUE (taken.getChildFile ("keep").create());

    const auto report = PelloryProcessor::runStateSelfTest (file);
    const auto lines = juce::StringArray::fromLines (report.trimEnd());
    juce::StringArray failed;

    // Keeps only the text after the prefix, in the order of the report.
    for (const auto& line : lines)
        if (line.startsWith ("  FAIL "))
            failed.add (line.fromFirstOccurrenceOf ("  FAIL ", false, false));

    // The kick filter works on the mid signal only, so a stereo kick keeps the highs of its side
    // and fails the two kick-filter checks too; every other check holds for a stereo kick.
    const juce::StringArray expected { "draw: click opgeslagen in de Clicks-map en geladen: ",
                                       "kick-filter: LP 200 Hz haalt de hoogte (> 1 kHz) uit de hele kick in SYNTHESIS (",
                                       "kick-filter: ook met de click uit",
                                       "mono kick leest als 1 kanaal",
                                       "mono kick blijft mono" };
    // Tested before the loop because both lists are indexed together. The labels are compared by
    // their start, since some end in measured values.
    ASSERT_EQ (failed.size(), expected.size()) << report;

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE (failed[i].startsWith (expected[i])) << failed[i];

    // The stereo file is built from the kick's first channel and still plays stereo.
    EXPECT_TRUE (lines[lines.indexOf ("  ok   stereo import SAMPLE") + 1].startsWith ("  ok   SAMPLE speelt stereo")) << report;
    EXPECT_EQ (lines[lines.size() - 1], "STATE TEST FAILED");
    // The clean-up at the end of the run removes its own click but must not delete a folder that
    // merely has the same name.
    EXPECT_TRUE (taken.getChildFile ("keep").existsAsFile());
    EXPECT_TRUE (place.runtime.findChildFiles (juce::File::findFilesAndDirectories, false, "tolvane-statetest*").isEmpty());
    taken.deleteRecursively();
}

TEST (StateSelfTest, DrawingAndStereoMeasuresFollowTheirRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Differences over a range: the end is cut to the shorter render, NaN is passed over.
    const auto a = samples ({ 0.0f, 0.5f, nan, 0.2f, 0.9f });
    const auto b = samples ({ 0.1f, 0.0f, 0.0f, 0.0f });
    // b has four samples, so the 0.9 in a is not compared. The differences are 0.1, 0.5, NaN and
    // 0.2, and starting at sample 2 leaves only the 0.2.
    EXPECT_FLOAT_EQ (StateSelfTest::diffIn (a, b, 0, 100), 0.5f);
    EXPECT_FLOAT_EQ (StateSelfTest::diffIn (a, b, 2, 100), 0.2f);
    // A start behind the end is an empty range and gives 0.
    EXPECT_EQ (StateSelfTest::diffIn (a, b, 3, 1), 0.0f);

    // Roughness reads the jumps from sample 87 to 152 only; a shorter render has none.
    juce::AudioBuffer<float> ramp (1, 200);

    // A steady slope of 0.001 per sample, so a larger jump can come only from the samples changed
    // below.
    for (int i = 0; i < 200; ++i)
        ramp.setSample (0, i, 0.001f * (float) i);

    ramp.setSample (0, 86, 5.0f);  // the jump into 87 counts
    ramp.setSample (0, 153, -5.0f); // the jump into 153 does not
    // The jump from 5.0 down to sample 87, which is 0.087. The jump up into sample 86 is slightly
    // larger, 4.915, so this result also shows that it is left out.
    EXPECT_FLOAT_EQ (StateSelfTest::roughness (ramp), 5.0f - 0.087f);
    ramp.setSample (0, 86, 0.086f);
    EXPECT_NEAR (StateSelfTest::roughness (ramp), 0.001f, 1.0e-6f);
    // 87 samples end at index 86, just short of the first jump that is read.
    EXPECT_EQ (StateSelfTest::roughness (juce::AudioBuffer<float> (1, 87)), 0.0f);

    // High band: a 5 kHz tone keeps its energy, a 100 Hz tone loses nearly all of it.
    juce::AudioBuffer<float> low (1, 4800), high (1, 4800);

    for (int i = 0; i < 4800; ++i)
    {
        low.setSample (0, i, std::sin (2.0f * juce::MathConstants<float>::pi * 100.0f * (float) i / 48000.0f));
        high.setSample (0, i, std::sin (2.0f * juce::MathConstants<float>::pi * 5000.0f * (float) i / 48000.0f));
    }

    // The squares of a full-level sine average one half, so 4800 samples add up to 2400. The
    // margin of 120 is 5 percent, for what the filter takes away.
    EXPECT_NEAR (StateSelfTest::highBand (high), 2400.0, 120.0);
    EXPECT_LT (StateSelfTest::highBand (low), 0.001 * StateSelfTest::highBand (high));
    low.setSample (0, 10, nan);
    // Unlike the difference measures, this one lets NaN through, so a broken render cannot pass as
    // one with little high end.
    EXPECT_TRUE (std::isnan (StateSelfTest::highBand (low)));

    // Side to mid: left 1 and right 0.5 give sqrt (0.25 / 2.25); one channel gives 0.
    juce::AudioBuffer<float> wide (2, 3);
    for (int i = 0; i < 3; ++i)
    {
        wide.setSample (0, i, 1.0f);
        wide.setSample (1, i, 0.5f);
    }

    // The sum of the channels is 1.5 and the difference 0.5, and 0.5 / 1.5 is one third.
    EXPECT_NEAR (StateSelfTest::sideToMid (wide), 1.0 / 3.0, 1.0e-9);
    EXPECT_EQ (StateSelfTest::sideToMid (ramp), 0.0);

    // Allocation-free only when both blocks were counted and allocated nothing.
    EXPECT_TRUE (StateSelfTest::allocationFree (0, 0));
    EXPECT_FALSE (StateSelfTest::allocationFree (-1, -1)) << "nothing counted proves nothing";
    EXPECT_FALSE (StateSelfTest::allocationFree (0, 1));

    // Strokes: x = (i * span) / steps + start seconds.
    const auto zigzag = StateSelfTest::stroke (60, 0.001f, 0.003f, [] (int i) { return i % 2 == 0 ? -0.6f : 0.6f; });
    // Sixty steps make 61 points because both ends are included. The last lies at 0.001 + 0.003 =
    // 0.004 s, so the third argument is a span and not an end time.
    ASSERT_EQ (zigzag.size(), 61u);
    EXPECT_FLOAT_EQ (zigzag.front().first, 0.001f);
    EXPECT_FLOAT_EQ (zigzag.back().first, 0.004f);
    EXPECT_EQ (zigzag[1].second, 0.6f);
}

TEST (StateSelfTest, AMissingKickFailsItsChecksButTheRunCompletes)
{
    SelfTestPlace place;
    ScopedHome home { "state-self-test-home-" };

    // An earlier run's kick copy, where a reused work folder would still hold it.
    const auto leftOver = place.runtime.getChildFile ("tolvane-statetest");
    leftOver.createDirectory();
    writeKick (leftOver).moveFileTo (leftOver.getChildFile ("kick.wav"));

    const auto report = PelloryProcessor::runStateSelfTest (place.scratch.getChildFile ("absent.wav"));
    const auto lines = juce::StringArray::fromLines (report.trimEnd());

    // The missing file gives a failed check, not an early end: the later lines show that the run
    // went on through all its import kinds to the verdict.
    EXPECT_EQ (lines[0], "  FAIL import");
    EXPECT_TRUE (lines.contains ("  FAIL import SYNTHESIS"));
    EXPECT_TRUE (lines.contains ("  FAIL flow: SAMPLE-import"));
    EXPECT_TRUE (lines.contains ("  ok   preset opslaan")) << "checks that need no kick still pass";
    EXPECT_EQ (lines[lines.size() - 1], "STATE TEST FAILED");
    EXPECT_TRUE (leftOver.getChildFile ("kick.wav").existsAsFile()) << "another run's folder is not touched";
}
