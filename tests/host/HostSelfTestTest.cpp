// Runs the state self-test inside the built Tolvane.vst3, as a developer does: a host loads the
// bundle, opens its window on an X display, and the window's timer runs the script given in the
// environment. Each test runs in its own process (ctest), with a home folder of its own.

#include "../support/KickSignals.h"
#include "../support/ScopedEnvironment.h"
#include "HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
    /** The plug-in's shared object inside the bundle. */
    juce::File moduleFile()
    {
        return HostSupport::bundle().getChildFile ("Contents/x86_64-linux/Tolvane.so");
    }

    /** An empty scratch folder for this test, below the home folder ctest gives the host tests. */
    juce::File scratchFolder()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getChildFile ("self-test-scratch").getChildFile (test->name());
        folder.deleteRecursively (false);
        folder.createDirectory();
        return folder;
    }

    /** JUCE looks these window-manager atoms up outside a JUCE application and fails with
        BadAtom when the X server has never heard of them, as a bare Xvfb has not. */
    bool internWindowManagerAtoms()
    {
        for (const auto* atom : { "WM_PROTOCOLS", "WM_STATE", "WM_CHANGE_STATE", "WM_TAKE_FOCUS",
                                  "WM_DELETE_WINDOW", "_NET_WM_PING" })
        {
            juce::ChildProcess xprop;

            if (! xprop.start (juce::StringArray { "xprop", "-root", "-f", atom, "32a", "-set", atom, atom })
                || ! xprop.waitForProcessToFinish (10000) || xprop.getExitCode() != 0)
                return false;
        }

        return true;
    }

    /** A mono kick with a short noise burst on top (so that a SAMPLE split leaves a top), as a
        16-bit WAV file at 44.1 kHz (written by hand: this host has no audio file formats). */
    juce::File writeKick (const juce::File& folder)
    {
        KickSignals::SweptKick kick;
        kick.seconds = 0.6f;
        kick.noiseMs = 4.0f;
        kick.noiseLevel = 0.4f;
        const auto audio = kick.render (44100.0);
        const auto dataBytes = (juce::uint32) audio.getNumSamples() * 2;

        juce::MemoryOutputStream wav;
        wav.write ("RIFF", 4);
        wav.writeInt ((int) (36 + dataBytes));
        wav.write ("WAVEfmt ", 8);
        wav.writeInt (16);
        wav.writeShort (1);      // PCM
        wav.writeShort (1);      // mono
        wav.writeInt (44100);
        wav.writeInt (44100 * 2);
        wav.writeShort (2);
        wav.writeShort (16);
        wav.write ("data", 4);
        wav.writeInt ((int) dataBytes);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            wav.writeShort ((short) juce::roundToInt (juce::jlimit (-1.0f, 1.0f, audio.getSample (0, i)) * 32767.0f));

        const auto file = folder.getChildFile ("kick.wav");
        EXPECT_TRUE (file.replaceWithData (wav.getData(), wav.getDataSize()));
        return file;
    }

    /** Loads the bundle with HOME and the configuration folder in the test's scratch folder,
        opens the plug-in's window on the display, and waits until the scripted actions (on the
        window's second timer tick) have written `output`.
        @returns the output's text, or what went wrong */
    juce::String openWindowUntilWritten (const juce::File& scratch, const juce::File& output)
    {
        const auto home = scratch.getChildFile ("home");
        home.createDirectory();
        const HostSupport::PrivateHome privateHome { home };
        const ScopedEnvironment runtime { "XDG_RUNTIME_DIR", nullptr };

        juce::String error;
        auto plugin = HostSupport::createInstance (error);

        if (plugin == nullptr)
            return "not loaded: " + error;

        plugin->prepareToPlay (44100.0, 512);

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

            if (editor == nullptr)
                return "no window";

            editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            editor->setVisible (true);

            const auto deadline = juce::Time::getMillisecondCounter() + 600000;

            while (! output.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

            editor->setVisible (false);
        }

        plugin->releaseResources();
        plugin.reset();
        return output.existsAsFile() ? output.loadFileAsString() : "nothing written within ten minutes";
    }

    /** The self-test's report from inside the bundle, run on a kick the test writes. */
    juce::String selfTestReportInsideTheBundle (const juce::File& scratch)
    {
        const auto report = scratch.getChildFile ("report.txt");
        ScopedEnvironment sample { "TOLVANE_STATETEST", writeKick (scratch).getFullPathName() };
        ScopedEnvironment out { "TOLVANE_STATETEST_OUT", report.getFullPathName() };
        return openWindowUntilWritten (scratch, report);
    }

    struct Counts
    {
        int ok = 0, failed = 0;
        juce::StringArray failures;
    };

    Counts countChecks (const juce::String& report)
    {
        Counts counts;

        for (const auto& line : juce::StringArray::fromLines (report))
        {
            if (line.startsWith ("  ok   "))
                ++counts.ok;
            else if (line.startsWith ("  FAIL "))
                counts.failures.add (line);
        }

        counts.failed = counts.failures.size();
        return counts;
    }

    juce::String allocationLine (const juce::String& report)
    {
        for (const auto& line : juce::StringArray::fromLines (report))
            if (line.startsWith ("  allocaties per blok: "))
                return line;

        return {};
    }
}

//==============================================================================
TEST (HostSelfTest, TheSelfTestPassesEveryCheckInsideTheBundle)
{
    ASSERT_TRUE (internWindowManagerAtoms()) << "needs an X display (run under xvfb-run) and xprop";
    const auto report = selfTestReportInsideTheBundle (scratchFolder());
    const auto counts = countChecks (report);

    EXPECT_EQ (counts.ok, 92) << report;
    EXPECT_EQ (counts.failed, 0) << counts.failures.joinIntoString ("\n");
    EXPECT_TRUE (report.endsWith ("\r\nSTATE TEST OK\r\n")) << report;

    // The plug-in counted with its own counter: the silent and the sounding block allocate nothing.
    const auto allocations = allocationLine (report);
    EXPECT_TRUE (allocations.startsWith ("  allocaties per blok: stil 0, met noot ")) << allocations;
    EXPECT_TRUE (allocations.contains (", klinkend 0 (readParams ")) << allocations;
}

TEST (HostSelfTest, ThePlugInsOwnCounterSeesAnAllocationAddedToTheCallback)
{
    ASSERT_TRUE (internWindowManagerAtoms()) << "needs an X display (run under xvfb-run) and xprop";
    ScopedEnvironment inject { "TOLVANE_STATETEST_ALLOCATE", "1" };
    const auto report = selfTestReportInsideTheBundle (scratchFolder());
    const auto counts = countChecks (report);

    // One operator new and one malloc block in each measured block, and nothing else.
    EXPECT_EQ (counts.failures, juce::StringArray { "  FAIL geen allocaties in processBlock (stil/klinkend)" }) << report;
    EXPECT_EQ (counts.ok, 91);
    const auto allocations = allocationLine (report);
    EXPECT_TRUE (allocations.startsWith ("  allocaties per blok: stil 2, met noot ")) << allocations;
    EXPECT_TRUE (allocations.contains (", klinkend 2 (readParams ")) << allocations;
}

TEST (HostSelfTest, TheCountingAllocationFunctionsStayInsideTheModule)
{
    void* module = ::dlopen (moduleFile().getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();

    // Looked up through the module, each name still finds the process's own function: the
    // module exports none of them, so neither the host nor any other library can bind to its
    // counting versions.
    for (const auto* name : { "_Znwm", "_Znam", "_ZnwmRKSt9nothrow_t", "_ZnwmSt11align_val_t", "_ZdlPv", "_ZdaPv",
                              "_ZdlPvm", "_ZdlPvSt11align_val_t", "malloc", "free", "__wrap_malloc", "__real_malloc" })
    {
        void* throughModule = ::dlsym (module, name);
        Dl_info info {};

        if (throughModule != nullptr && ::dladdr (throughModule, &info) != 0)
            EXPECT_NE (juce::File (info.dli_fname), moduleFile()) << name << " is exported by the module";
    }

    ::dlclose (module);
}

TEST (HostSelfTest, ScriptedNumbersThatAreNotFiniteNeitherHangTheHostNorReachTheState)
{
    ASSERT_TRUE (internWindowManagerAtoms()) << "needs an X display (run under xvfb-run) and xprop";
    const auto scratch = scratchFolder();
    const auto dump = scratch.getChildFile ("state.xml");

    // Any of these, let through, left a knob holding NaN, on which the plug-in's message thread
    // never came to rest, while the host waited for it to attach the window.
    ScopedEnvironment pitch { "TOLVANE_PITCH", "nan" };
    ScopedEnvironment params { "TOLVANE_PARAM", "clickGain:nan" };
    ScopedEnvironment regions { "TOLVANE_REGION", "1:nan" };
    ScopedEnvironment tail { "TOLVANE_AMPTAIL", "nan" };
    ScopedEnvironment state { "TOLVANE_DUMPSTATE", dump.getFullPathName() };

    const auto text = openWindowUntilWritten (scratch, dump);
    ASSERT_TRUE (text.startsWith ("<?xml")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("nan\"")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("inf\"")) << text;
}
