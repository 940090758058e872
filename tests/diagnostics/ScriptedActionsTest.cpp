/*
 * Drives ScriptedActions::onTimerTick by hand and checks what the scripted environment variables
 * do to the processor, the window and files on disk. A typical test builds a ScriptedWindow, sets
 * its variables with ScopedEnvironment, calls tick 2 (tick 20 for the screenshot) and then reads
 * parameters, envelopes, editor fields or written files. The variables have to be set before the
 * tick, and they last until their scope ends, so inner blocks are used to take one away again.
 * Refusals are read from standard error through tickReadingErrors, and savedState compares whole
 * states before and after. One test leaves the ticking to the window's own timer instead.
 */
#include "diagnostics/ScriptedActions.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/ScopedHome.h"
#include "support/ScratchFolder.h"
#include "support/KickSignals.h"
#include "support/TestAudioFiles.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** A processor with its window open and a scratch folder for the script's files. */
    struct ScriptedWindow
    {
        // Declared first so that it exists before the processor is built and goes away after it;
        // members are destroyed in reverse order.
        ScopedHome home { "scripted-" };
        // The folder is named after the running test. current_test_info() is null outside a test,
        // so this struct can only be built inside a test body.
        juce::File scratch { makeScratchFolder (juce::String ("scripted-actions-")
                                                + ::testing::UnitTest::GetInstance()->current_test_info()->name()) };
        PelloryProcessor processor;
        // The unique_ptr takes over the editor the processor created. The cast gives null when the
        // editor is of another type, which is why the first test asserts on it before using it.
        std::unique_ptr<PelloryEditor> editor { dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded()) };

        // JUCE expects the processor to hear that its editor is going while the editor still
        // exists, so the call comes before the reset, and both happen before the processor member
        // is destroyed.
        ~ScriptedWindow()
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        // Gives the value in the parameter's own units, such as -6 for a gain, not the normalised
        // 0..1 value. The id must exist, since JUCE returns a null pointer for an unknown one and
        // it is dereferenced here.
        float plain (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

        /** A private folder (mode 0700) in the scratch folder, to serve as XDG_RUNTIME_DIR. */
        juce::File runtimeFolder() const
        {
            // The mode is set in a separate step because the permissions of a newly made folder
            // depend on the process's umask.
            const auto runtime = scratch.getChildFile ("runtime");
            runtime.createDirectory();
            ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
            return runtime;
        }

        /** Runs the script's actions for a timer tick; returns what they wrote on standard error. */
        juce::String tickReadingErrors (int tick)
        {
            ::testing::internal::CaptureStderr();
            // GoogleTest allows one capture of standard error at a time, so a caller must not have
            // started its own. Text from outside this tick does not end up in the result.
            ScriptedActions::onTimerTick (*editor, tick);
            return ::testing::internal::GetCapturedStderr();
        }
    };
}

//==============================================================================
TEST (ScriptedActions, TickTwoRunsTheSelfTestAndWritesItsReportWithoutFollowingAPlantedLink)
{
    ScriptedWindow w;
    ASSERT_NE (w.editor, nullptr);

    const auto runtime = w.runtimeFolder();
    // Gives the self-test a temporary folder of this test's own instead of the one of the session
    // running the tests.
    ScopedEnvironment xdg { "XDG_RUNTIME_DIR", runtime.getFullPathName() };
    // An empty value switches the progress file off, so the report is the only output under test.
    ScopedEnvironment progress { "TOLVANE_STATETEST_PROGRESS", "" };

    // Someone planted a link at the report path that points at a file of theirs.
    const auto victim = w.scratch.getChildFile ("victim.txt");
    // The known content shows afterwards whether a write went through the link.
    ASSERT_TRUE (victim.replaceWithText ("precious"));
    const auto reportFile = w.scratch.getChildFile ("report.txt");
    ASSERT_EQ (::symlink (victim.getFullPathName().toRawUTF8(), reportFile.getFullPathName().toRawUTF8()), 0);

    // This file does not exist, so the import fails. That fixes both the first line of the report
    // and its verdict without needing a real kick.
    ScopedEnvironment sample { "TOLVANE_STATETEST", w.scratch.getChildFile ("absent.wav").getFullPathName() };
    ScopedEnvironment out { "TOLVANE_STATETEST_OUT", reportFile.getFullPathName() };

    // Only tick 2 runs the actions.
    ScriptedActions::onTimerTick (*w.editor, 1);
    ScriptedActions::onTimerTick (*w.editor, 3);
    // A report written at tick 1 or 3 would have replaced the link, so a link that is still there
    // means neither tick ran the self-test.
    EXPECT_TRUE (reportFile.isSymbolicLink());

    ScriptedActions::onTimerTick (*w.editor, 2);

    // The two checks belong together: the link's name must now be a plain file, and the file it
    // pointed at must keep its text. Writing through the link would fail both.
    EXPECT_FALSE (reportFile.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "precious");

    const auto report = reportFile.loadFileAsString();
    EXPECT_TRUE (report.startsWith ("  FAIL import\r\n")) << report;
    EXPECT_TRUE (report.endsWith ("\r\nSTATE TEST FAILED\r\n"));
    // Once each CR LF pair is taken out, a line feed that remains must have stood without its
    // carriage return.
    EXPECT_FALSE (report.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";
}

TEST (ScriptedActions, SwitchesActOnlyOnTheExactTextOneAndEmptyVariablesAreSkipped)
{
    // Near misses of "1": "01" would pass if the text were read as a number, and "1 " and " 1"
    // would pass if it were trimmed. Each value gets a fresh window, so no round inherits the
    // state of the one before.
    for (const juce::String value : { "", "true", "01", "1 ", " 1", "yes" })
    {
        ScriptedWindow w;
        ScopedEnvironment logTime { "TOLVANE_LOGTIME", value };
        ScopedEnvironment pitch { "TOLVANE_PITCH", "" };
        const float pitchBefore = w.plain ("pitchOffset");

        ScriptedActions::onTimerTick (*w.editor, 2);

        EXPECT_FALSE (w.editor->envelopeEditor.logTime) << "value '" << value << "'";
        EXPECT_EQ (w.plain ("pitchOffset"), pitchBefore) << "an empty number is skipped, not read as 0";
    }

    ScriptedWindow w;
    ScopedEnvironment logTime { "TOLVANE_LOGTIME", "1" };
    // The view is narrowed first. Finding 0..1 after the tick then shows that switching to log
    // time resets the view, not that it was whole to begin with.
    w.editor->envelopeEditor.viewStart = 0.3f;
    w.editor->envelopeEditor.viewEnd = 0.4f;

    ScriptedActions::onTimerTick (*w.editor, 2);

    EXPECT_TRUE (w.editor->envelopeEditor.logTime);
    EXPECT_EQ (w.editor->envelopeEditor.viewStart, 0.0f);
    EXPECT_EQ (w.editor->envelopeEditor.viewEnd, 1.0f);
}

TEST (ScriptedActions, ParameterListsRegionGainsTabsAndLengthSteps)
{
    ScriptedWindow w;
    // Items are index:gain. Index 1 is the punch and 2 the body, 9 falls through to the tail, and
    // "nothing" has no colon and must not disturb the items around it.
    ScopedEnvironment region { "TOLVANE_REGION", "1:-3,2:2,nothing,9:1" };
    // Only outGain may change. The unknown id and the item without a colon are passed over, and
    // the space before velocity makes it an unknown id too.
    ScopedEnvironment params { "TOLVANE_PARAM", "outGain:-6,noSuchParam:3, velocity:0.2,skipped" };
    // Start, end and number of steps: the length walks from 100 to 400 in three steps, and the
    // check below looks at where it ends.
    ScopedEnvironment steps { "TOLVANE_LENGTHSTEPS", "100:400:3" };
    ScopedEnvironment tab { "TOLVANE_TAB", "Amp" };
    const float velocityBefore = w.plain ("velocity");

    ScriptedActions::onTimerTick (*w.editor, 2);

    EXPECT_NEAR (w.plain ("punchGain"), -3.0f, 1e-3f);
    EXPECT_NEAR (w.plain ("bodyGain"), 2.0f, 1e-3f);
    EXPECT_NEAR (w.plain ("tailGain"), 1.0f, 1e-3f) << "a region index above 3 means the tail";
    EXPECT_NEAR (w.plain ("outGain"), -6.0f, 1e-3f);
    EXPECT_EQ (w.plain ("velocity"), velocityBefore) << "ids are not trimmed";
    EXPECT_NEAR (w.plain ("length"), 400.0f, 0.5f);
    EXPECT_EQ (w.editor->envelopeEditor.target, EnvelopeEditor::Target::amp);

    ScriptedWindow one;
    // With a step count of 0 the length must still arrive at 300.
    ScopedEnvironment single { "TOLVANE_LENGTHSTEPS", "300:300:0" };
    ScopedEnvironment pitchTab { "TOLVANE_TAB", "HARMONICS" };
    // The variables of the first half are still in scope here, so the region and parameter lists
    // are blanked to keep them from acting on the second window.
    ScopedEnvironment noRegion { "TOLVANE_REGION", "" };
    ScopedEnvironment noParams { "TOLVANE_PARAM", "" };

    ScriptedActions::onTimerTick (*one.editor, 2);

    EXPECT_NEAR (one.plain ("length"), 300.0f, 0.5f);
    EXPECT_EQ (one.editor->envelopeEditor.target, EnvelopeEditor::Target::pitch) << "an unknown tab does nothing";
}

TEST (ScriptedActions, ZoomValuesGiveTheirViews)
{
    const struct { const char* value; float start, end; } cases[] {
        { "10@0.3", 0.25f, 0.35f },
        { "4", 0.0f, 0.25f },
        { "0.5", 0.0f, 1.0f },
        { "100@1", 0.99f, 1.0f },
        { "2@0", 0.0f, 0.5f },
        { "zoom", 0.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto view = ScriptedActions::zoomView (c.value);
        EXPECT_NEAR (view.getStart(), c.start, 1e-5f) << c.value;
        EXPECT_NEAR (view.getEnd(), c.end, 1e-5f) << c.value;
    }

    // The table above tests the calculation alone; this part shows that a tick passes the same
    // view on to the envelope editor.
    ScriptedWindow w;
    ScopedEnvironment zoom { "TOLVANE_ZOOM", "10@0.3" };
    ScriptedActions::onTimerTick (*w.editor, 2);
    EXPECT_NEAR (w.editor->envelopeEditor.viewStart, 0.25f, 1e-5f);
    EXPECT_NEAR (w.editor->envelopeEditor.viewEnd, 0.35f, 1e-5f);
}

TEST (ScriptedActions, AmpTailAndStateDumpChangeAndWriteWhatTheySay)
{
    ScriptedWindow w;
    const auto dump = w.scratch.getChildFile ("state.xml");
    ScopedEnvironment tail { "TOLVANE_AMPTAIL", "0.25" };
    ScopedEnvironment state { "TOLVANE_DUMPSTATE", dump.getFullPathName() };

    ScriptedActions::onTimerTick (*w.editor, 2);

    const auto& amp = w.processor.getEnvelopes()->amp.points;
    // Stops the test before size() - 2 can wrap around, since size() is unsigned.
    ASSERT_GE (amp.size(), 2u);
    // The tail is rebuilt as two points: the scripted level 0.25 at time 0.4, then silence at time
    // 1.
    EXPECT_NEAR (amp[amp.size() - 2].t, 0.4f, 1e-6f);
    EXPECT_NEAR (amp[amp.size() - 2].v, 0.25f, 1e-6f);
    EXPECT_EQ (amp.back().t, 1.0f);
    EXPECT_EQ (amp.back().v, 0.0f);

    // Points that lay after 0.4 must be gone, or the curve would run back in time. The condition
    // adds 2 to i instead of subtracting from the unsigned size.
    for (size_t i = 0; i + 2 < amp.size(); ++i)
        EXPECT_LE (amp[i].t, 0.4f);

    const auto text = dump.loadFileAsString();
    // Checked as text because parsing below would accept another header or other line ends just as
    // well.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text.substring (0, 80);

    const auto parsed = juce::parseXML (text);
    // Taken after the tick, so it includes the changed amp tail and the dump must include it too.
    const auto expected = w.processor.createStateXml();
    ASSERT_NE (parsed, nullptr);
    // With false the order of the attributes has to match as well, not only their names and
    // values.
    EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false));
}

TEST (ScriptedActions, TickTwentyWritesTheWindowAsAPngAtTwiceItsSizeReplacingAnOldFile)
{
    ScriptedWindow w;
    const auto shot = w.scratch.getChildFile ("window.png");
    // Text that is not an image: once the file loads as a picture, the old content must have been
    // replaced.
    ASSERT_TRUE (shot.replaceWithText ("old"));
    ScopedEnvironment screenshot { "TOLVANE_SCREENSHOT", shot.getFullPathName() };

    ScriptedActions::onTimerTick (*w.editor, 2);
    EXPECT_EQ (shot.loadFileAsString(), "old") << "the screenshot waits for tick 20";

    ScriptedActions::onTimerTick (*w.editor, 20);

    const auto image = juce::ImageFileFormat::loadFrom (shot);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 2 * w.editor->getWidth());
    EXPECT_EQ (image.getHeight(), 2 * w.editor->getHeight());

    // Looks at the bytes themselves, as a file named .png could hold another image format that
    // loads equally well.
    juce::FileInputStream in (shot);
    EXPECT_TRUE (juce::PNGImageFormat().canUnderstand (in));
}

TEST (ScriptedActions, PreviewAndLiveRendersAre24BitWavFilesAtTheHostRate)
{
    ScriptedWindow w;
    // The renders take their rate and block size from here: 48000 Hz and blocks of 512 samples.
    w.processor.prepareToPlay (48000.0, 512);

    const auto preview = w.scratch.getChildFile ("preview.wav");
    const auto live = w.scratch.getChildFile ("live.wav");
    ScopedEnvironment dumpWav { "TOLVANE_DUMPWAV", preview.getFullPathName() };
    ScopedEnvironment liveWav { "TOLVANE_LIVEWAV", live.getFullPathName() };

    // The whole of standard error is compared, so the wording, the number of decimals and the
    // "-0.0" are fixed here, and an extra message from the preview render would fail the test too.
    EXPECT_EQ (w.tickReadingErrors (2),
               "LIVEWAV: sr 48000, verschil noot 1 vs noot 2: max 0.000000 op -0.0 ms\n")
        << "the same note twice renders the same";

    juce::WavAudioFormat wav;

    for (const auto& file : { preview, live })
    {
        // The reader takes ownership of the stream, and the true makes it delete the stream even
        // when no reader can be made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (file), true));
        ASSERT_NE (reader, nullptr) << file.getFileName();
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
    }

    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::FileInputStream (live), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    // 124800 samples are 2.6 s at 48000 Hz. This is an assertion because the reads below rely on
    // that length.
    ASSERT_EQ (reader->lengthInSamples, 124800);

    // Two notes, at 0 and at 57344 (1.2 s cut down to a whole number of 512-sample blocks).
    juce::AudioBuffer<float> audio (1, 124800);
    // 1.2 s is 57600 samples, or 112.5 blocks; 112 whole blocks give 57344. The two booleans ask
    // for the left channel only, which is all a mono file has.
    reader->read (&audio, 0, 124800, 0, true, false);
    EXPECT_GT (audio.getMagnitude (0, 0, 4800), 0.05f);
    // The last 480 samples, 10 ms, before the second note. They show that the first note has died
    // away and that the second does not start early.
    EXPECT_LT (audio.getMagnitude (0, 57344 - 480, 480), 1e-3f) << "silence before the second note";
    EXPECT_GT (audio.getMagnitude (0, 57344, 4800), 0.05f);
    EXPECT_NEAR (audio.getMagnitude (0, 57344, 4800), audio.getMagnitude (0, 0, 4800), 0.01f);
}

TEST (ScriptedActions, TheWindowsOwnTimerRunsTheScriptOnceShortlyAfterOpening)
{
    // No ScriptedWindow here, because nothing is ticked by hand: the environment is set before the
    // editor exists so that the editor's own timer finds it.
    ScopedHome home { "scripted-timer-" };
    ScopedEnvironment region { "TOLVANE_REGION", "3:-4" };
    PelloryProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // JUCE timers fire only while the message loop runs, so the test runs it for 400 ms to reach
    // the tick that acts.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("tailGain")->load(), -4.0f, 1e-3f);

    // Later ticks leave a user's change alone.
    processor.setParam ("tailGain", 1.0f);
    // The variable is still set, so a script that ran again on a later tick would put the gain
    // back to -4.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("tailGain")->load(), 1.0f, 1e-3f);

    processor.editorBeingDeleted (editor.get());
}

TEST (ScriptedActions, InitStartsACleanKickWithoutTheConfirmation)
{
    ScriptedWindow w;
    // States the starting point: the confirmation is still switched on, so an init that honoured
    // it would not go through unasked.
    ASSERT_FALSE (w.editor->initConfirmOff);
    // Puts something on the undo stack, so that an empty stack at the end means the init cleared
    // it.
    w.processor.pushUndo (false);
    w.processor.setParam ("pitchOffset", 5.0f);
    w.processor.setParam ("distAmt", 0.8f);

    {
        // Only the exact text "1" starts an init. The block ends the variable's life before the
        // real value is set.
        ScopedEnvironment init { "TOLVANE_INIT", "true" };
        ScriptedActions::onTimerTick (*w.editor, 2);
        EXPECT_EQ (w.plain ("pitchOffset"), 5.0f);
    }

    ScopedEnvironment init { "TOLVANE_INIT", "1" };
    ScriptedActions::onTimerTick (*w.editor, 2);

    EXPECT_EQ (w.plain ("pitchOffset"), 0.0f);
    // The clean kick is not all zeros: the distortion amount goes back to 0.3 and the pitch curve
    // ends at 65.406 Hz.
    EXPECT_NEAR (w.plain ("distAmt"), 0.3f, 1.0e-6f);
    EXPECT_NEAR (w.processor.getEnvelopes()->pitch.points.back().v, 65.406f, 0.001f);
    EXPECT_TRUE (w.processor.undoStack.empty());
    // Skipping the question for a script must not change the user's setting for later inits.
    EXPECT_FALSE (w.editor->initConfirmOff);
}

TEST (ScriptedActions, PanelDrawModeToolAndDrawNotice)
{
    {
        // The panel without an import offers an empty file; the notice switch needs "1".
        ScriptedWindow w;
        // The path is not taken as a file to import: the panel opens with no pending file and an
        // empty subtitle.
        ScopedEnvironment panel { "TOLVANE_PANEL", "/somewhere/else.wav" };
        ScopedEnvironment notice { "TOLVANE_DRAWNOTICE", "yes" };

        ScriptedActions::onTimerTick (*w.editor, 2);

        EXPECT_TRUE (w.editor->importPanel.isVisible());
        EXPECT_EQ (w.editor->pendingImportFile, juce::File());
        EXPECT_EQ (w.editor->importPanel.subtitle, juce::String());
        EXPECT_FALSE (w.editor->drawNotice.isVisible());
    }

    ScriptedWindow w;
    // Drawing needs a synthesised kick, so without this the draw switch would have nothing to work
    // on.
    ScopedEnvironment synth { "TOLVANE_SYNTH", "1" };
    ScopedEnvironment draw { "TOLVANE_DRAW", "on" };
    // Tools run from 0 to 4, so 9 becomes 4, which is glue.
    ScopedEnvironment tool { "TOLVANE_TOOL", "9" };
    ScopedEnvironment notice { "TOLVANE_DRAWNOTICE", "1" };

    ScriptedActions::onTimerTick (*w.editor, 2);

    EXPECT_TRUE (w.editor->envelopeEditor.drawMode) << "the synthesised kick grants draw mode";
    EXPECT_EQ (w.editor->envelopeEditor.drawTool, EnvelopeEditor::DrawTool::glue) << "the tool is clamped to 0..4";
    EXPECT_TRUE (w.editor->drawNotice.isVisible());
    // Showing the notice from a script leaves both of its flags alone, so it does not count as
    // having been shown or switched off by the user.
    EXPECT_FALSE (w.editor->drawNoticeShown);
    EXPECT_FALSE (w.editor->drawNoticeOff);
}

//==============================================================================
namespace
{
    /** The live kick as its host would save it, less the name of the temporary file a
        synthesis from the render took its source from (a new one every time). */
    juce::String savedState (PelloryProcessor& processor)
    {
        auto state = processor.createStateXml();
        // Left in, this name would make two states that sound the same compare as different after
        // a synthesis.
        state->removeAttribute ("sourceName");
        return state->toString();
    }
}

TEST (ScriptedActions, NumbersThatAreNotFiniteAreRefusedWithAMessageAndChangeNothing)
{
    // The values reach "not finite" in different ways: nan and inf are written out, while 1e39 and
    // -1e39 are ordinary as doubles but beyond the float range of about 3.4e38. In the curve and
    // the stroke the bad number sits in one point among good ones, and the whole curve or stroke
    // is refused.
    const struct { const char* variable; const char* value; } cases[] {
        { "TOLVANE_PITCH", "nan" },
        { "TOLVANE_PITCH", "-1e39" },
        { "TOLVANE_PARAM", "clickGain:nan" },
        { "TOLVANE_PARAM2", "outGain:1e39" },
        { "TOLVANE_REGION", "1:nan" },
        { "TOLVANE_AMPTAIL", "nan" },
        { "TOLVANE_LENGTHSTEPS", "100:inf:3" },
        { "TOLVANE_CURVE", "clickHP:0,0.5;nan,0.2" },
        { "TOLVANE_PITCHEDIT", "1:inf" },
        { "TOLVANE_GLUE", "nan:2" },
        { "TOLVANE_STROKE", "0:0,0;nan,0.5;5,0" },
    };

    for (const auto& c : cases)
    {
        ScriptedWindow w;
        const auto before = savedState (w.processor);
        ScopedEnvironment variable { c.variable, c.value };

        const auto err = w.tickReadingErrors (2);

        // Comparing the whole state also catches a refused action that changed something other
        // than its own target.
        EXPECT_EQ (savedState (w.processor), before) << c.variable << "=" << c.value;
        EXPECT_TRUE (err.contains (juce::String (c.variable) + ": refused")) << c.variable << "=" << c.value << ": " << err;
    }

    // In a list only the item with the bad number is refused.
    ScriptedWindow w;
    // The bad item comes first, so the gain of -6 is set only if the list is read on after a
    // refusal.
    ScopedEnvironment params { "TOLVANE_PARAM", "clickGain:nan,outGain:-6" };
    ScopedEnvironment zoom { "TOLVANE_ZOOM", "inf@0.3" };
    // Moved away from its start at 0, so that a view reset by the refused zoom would show.
    w.editor->envelopeEditor.viewStart = 0.2f;

    const auto err = w.tickReadingErrors (2);

    EXPECT_NEAR (w.plain ("outGain"), -6.0f, 1e-3f);
    EXPECT_TRUE (std::isfinite (w.plain ("clickGain")));
    EXPECT_EQ (w.editor->envelopeEditor.viewStart, 0.2f) << "a refused zoom leaves the view";
    EXPECT_TRUE (err.contains ("TOLVANE_ZOOM: refused 'inf'")) << err;
}

TEST (ScriptedActions, OutOfRangeChoicesToolsAndStepCountsAreRefusedWithAMessage)
{
    const auto kick = makeScratchFolder ("scripted-actions-refusals").getChildFile ("kick.wav");
    // A half-second file, 22050 samples at 44100 Hz, made once and shared by the cases that need
    // an import.
    ASSERT_TRUE (TestAudioFiles::write (kick, TestAudioFiles::tones (1, 22050, 44100.0, 60.0, 0.8f), 44100.0));

    // Each case names a second variable that gives the refused one something to act on: a choice
    // needs an import, where nullptr stands for the kick's path, and a stroke needs a synthesised
    // kick. The step count needs no help and gets an empty pitch as filler. Unlike TOLVANE_TOOL,
    // which is clamped, a stroke with tool 9 is refused.
    const struct { const char* variable; const char* value; const char* also; const char* alsoValue; } cases[] {
        { "TOLVANE_CHOICE", "7", "TOLVANE_IMPORT", nullptr },
        { "TOLVANE_CHOICE", "-1", "TOLVANE_IMPORT", nullptr },
        { "TOLVANE_STROKE", "9:0,0;2.5,0.8;5,0", "TOLVANE_SYNTH", "1" },
        { "TOLVANE_LENGTHSTEPS", "100:400:10001", "TOLVANE_PITCH", "" },
    };

    for (const auto& c : cases)
    {
        ScriptedWindow w;
        ScopedEnvironment also { c.also, c.alsoValue != nullptr ? juce::String (c.alsoValue) : kick.getFullPathName() };
        ScopedEnvironment variable { c.variable, c.value };

        // What the script does without the refused variable; a refused choice imports nothing.
        const bool choice = juce::String (c.variable) == "TOLVANE_CHOICE";
        juce::String before = savedState (w.processor);

        if (! choice)
        {
            // Blanks the refused variable while its companion stays set, so the reference window
            // shows what the companion does alone, such as the synthesis. The block has to close
            // before the real tick so that the bad value is back.
            ScopedEnvironment off { c.variable, "" };
            ScriptedWindow reference;
            ScriptedActions::onTimerTick (*reference.editor, 2);
            before = savedState (reference.processor);
        }

        ::testing::internal::CaptureStdout();
        // Standard output is captured around this call because tickReadingErrors captures standard
        // error only.
        const auto err = w.tickReadingErrors (2);
        const auto out = juce::String (::testing::internal::GetCapturedStdout());

        EXPECT_TRUE (err.contains (juce::String (c.variable) + ": refused '" + c.value + "'")) << err;
        // A stroke that got as far as drawing would have printed its own line.
        EXPECT_FALSE (out.contains ("STROKE:")) << out;

        EXPECT_EQ (savedState (w.processor), before) << c.variable << "=" << c.value;
    }

    // The bound itself is walked.
    ScriptedWindow w;
    // 10000 steps are accepted where 10001 above were refused, which places the limit exactly.
    ScopedEnvironment steps { "TOLVANE_LENGTHSTEPS", "100:400:10000" };
    ScriptedActions::onTimerTick (*w.editor, 2);
    EXPECT_NEAR (w.plain ("length"), 400.0f, 0.5f);
}

TEST (ScriptedActions, AScriptedKnobCurveIsSortedByTimeAndClampedToItsRanges)
{
    ScriptedWindow w;
    // Points are sorted by their raw times and clamped afterwards. The times -2, 0, 1, 5 become 0,
    // 0, 1, 1 with values 1, 0.8, 0.2, 0. Clamping first would make -2 and 0 equal and could leave
    // 0.8 ahead of 1.
    ScopedEnvironment curve { "TOLVANE_CURVE", "clickHP:1,0.2;0,0.8;5,-3;-2,9" };

    ScriptedActions::onTimerTick (*w.editor, 2);

    const auto& points = w.processor.getEnvelopes()->curves[(size_t) Curve::fromParamId ("clickHP")].points;
    const std::vector<std::pair<float, float>> expected { { 0.0f, 1.0f }, { 0.0f, 0.8f }, { 1.0f, 0.2f }, { 1.0f, 0.0f } };
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ (points.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (points[i].t, expected[i].first) << i;
        EXPECT_EQ (points[i].v, expected[i].second) << i;
    }

    // The amp tail and scaled pitch points are curve values too: 0..1, and on the pitch curve
    // the Hz any pitch offset can make sound, 5..16000 Hz; inside that a factor scales exactly.
    {
        ScriptedWindow other;
        ScopedEnvironment level { "TOLVANE_AMPTAIL", "3" };
        ScriptedActions::onTimerTick (*other.editor, 2);
        const auto curves = other.processor.getEnvelopes();
        ASSERT_GE (curves->amp.points.size(), 2u);
        EXPECT_EQ (curves->amp.points[curves->amp.points.size() - 2].v, 1.0f);
    }

    // Runs one pitch edit on a known curve of 300, 100 and 50 Hz in a window of its own and
    // returns the three values, so the edits do not build on each other.
    const auto pitchAfter = [] (const char* edit)
    {
        ScriptedWindow window;
        // A copy is changed and handed back through setEnvelopes; the processor's current set is
        // left as it is until then.
        auto set = *window.processor.getEnvelopes();
        set.pitch.points = { { 0.0f, 300.0f }, { 0.1f, 100.0f }, { 0.2f, 50.0f } };
        window.processor.setEnvelopes (set);
        ScopedEnvironment pitch { "TOLVANE_PITCHEDIT", edit };
        ScriptedActions::onTimerTick (*window.editor, 2);
        const auto points = window.processor.getEnvelopes()->pitch.points;
        return std::vector<float> { points[0].v, points[1].v, points[2].v };
    };

    // 300 * 1000 is cut to the highest pitch and 100 * 0.0001 = 0.01 is raised to the lowest.
    // Point 2 is not named and keeps its 50 Hz.
    EXPECT_EQ (pitchAfter ("0:1000,1:0.0001"), (std::vector<float> { PelloryProcessor::highestPitchHz, PelloryProcessor::lowestPitchHz, 50.0f }));
    // 300 * 40, 100 * 0.0625 and 50 * 0.25 stay inside the limits and are exact in a float, so
    // they can be compared without a tolerance.
    EXPECT_EQ (pitchAfter ("0:40,1:0.0625,2:0.25"), (std::vector<float> { 12000.0f, 6.25f, 12.5f }));
}

TEST (ScriptedActions, AScriptedTypedPitchSoundsAsTypedOnEveryPointAtLargePitchOffsets)
{
    struct Case
    {
        const char* offset;
        const char* typed;
        float soundingHz;
    };

    // The numbers before the colon are the points to set. An offset of 24 semitones multiplies by
    // 4, so a typed 30 Hz must be stored as 7.5 Hz and A0, 55 Hz here, as 13.75 Hz. At -24 the
    // factor is a quarter and 2000 Hz is stored as 8000 Hz.
    const Case cases[] = { { "24", "1,2:30 Hz", 30.0f }, { "24", "1,2:A0", 55.0f }, { "-24", "1,2:2000 Hz", 2000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.offset) + " st, " + c.typed);
        ScriptedWindow w;
        auto set = *w.processor.getEnvelopes();
        set.pitch.points = { { 0.0f, 300.0f }, { 0.1f, 100.0f }, { 0.2f, 60.0f }, { 0.5f, 50.0f } };
        w.processor.setEnvelopes (set);
        // The typed value goes through the envelope editor, which must hold the four new points
        // before their indices mean anything.
        w.editor->envelopeEditor.refreshFromProcessor();
        ScopedEnvironment pitch { "TOLVANE_PITCH", c.offset };
        ScopedEnvironment typed { "TOLVANE_SETVALUE", c.typed };

        ScriptedActions::onTimerTick (*w.editor, 2);

        // The factor is worked out from the offset after the tick, so the typed pitch must have
        // been converted with the offset set in that same tick.
        const float k = std::exp2 (w.plain ("pitchOffset") / 12.0f);
        const auto& points = w.processor.getEnvelopes()->pitch.points;
        ASSERT_EQ (points.size(), 4u);
        // The tolerance is 0.05 percent of the target, or 0.015 Hz at 30 Hz.
        EXPECT_NEAR (points[1].v * k, c.soundingHz, c.soundingHz * 0.0005f);
        EXPECT_NEAR (points[2].v * k, c.soundingHz, c.soundingHz * 0.0005f);
        // The points that were not listed keep their stored pitch exactly, although the offset
        // changes how they sound.
        EXPECT_EQ (points[0].v, 300.0f);
        EXPECT_EQ (points[3].v, 50.0f);
    }
}

TEST (ScriptedActions, DefaultOutputsGoToThePrivateTemporaryFolder)
{
    ScriptedWindow w;
    const auto runtime = w.runtimeFolder();
    ScopedEnvironment xdg { "XDG_RUNTIME_DIR", runtime.getFullPathName() };
    ScopedEnvironment progress { "TOLVANE_STATETEST_PROGRESS", "" };
    ScopedEnvironment test { "TOLVANE_STATETEST", w.scratch.getChildFile ("absent.wav").getFullPathName() };
    // Neither this folder nor the kick exists. The actions then have nothing to process but still
    // write their result files, and the places of those files are what is tested.
    ScopedEnvironment reembed { "TOLVANE_REEMBED", w.scratch.getChildFile ("no presets").getFullPathName() };
    ScopedEnvironment batch { "TOLVANE_BATCH", w.scratch.getChildFile ("no presets").getFullPathName() };
    // An empty output variable counts as not given, so each action falls back to its own name
    // inside XDG_RUNTIME_DIR.
    ScopedEnvironment testOut { "TOLVANE_STATETEST_OUT", "" };
    ScopedEnvironment reembedOut { "TOLVANE_REEMBED_OUT", "" };
    ScopedEnvironment batchOut { "TOLVANE_BATCH_OUT", "" };

    ScriptedActions::onTimerTick (*w.editor, 2);

    EXPECT_TRUE (runtime.getChildFile ("tolvane-statetest.txt").loadFileAsString().endsWith ("STATE TEST FAILED\r\n"));
    EXPECT_TRUE (runtime.getChildFile ("tolvane-reembed.txt").existsAsFile());
    // The batch writes a folder instead of one file; done.txt marks its end and holds just "ok"
    // without a line end.
    EXPECT_EQ (runtime.getChildFile ("tolvane-batch/done.txt").loadFileAsString(), "ok");
}

TEST (ScriptedActions, OutputsThatCannotBeWrittenSaySoOnStandardError)
{
    ScriptedWindow w;
    // The preview and live cases render audio and need a rate and block size first.
    w.processor.prepareToPlay (48000.0, 512);
    const auto folder = w.scratch.getChildFile ("a folder");
    folder.createDirectory();
    const auto plainFile = w.scratch.getChildFile ("a file");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));
    // The parent folder is left out on purpose: the actions report it as missing and do not create
    // it.
    const auto noParent = w.scratch.getChildFile ("missing/out.txt").getFullPathName();

    // The batch output must be a folder, so its bad path is a plain file, and for it only the
    // message is fixed, not the reason. The screenshot case has its own tick because tick 2 does
    // not write one.
    const struct { const char* variable; juce::String path; const char* input; const char* reason; int tick; } cases[] {
        { "TOLVANE_DUMPSTATE", folder.getFullPathName(), nullptr, "it is a folder", 2 },
        { "TOLVANE_DUMPSTATE", noParent, nullptr, "its folder does not exist", 2 },
        { "TOLVANE_DUMPWAV", folder.getFullPathName(), nullptr, "it is a folder", 2 },
        { "TOLVANE_LIVEWAV", noParent, nullptr, "its folder does not exist", 2 },
        { "TOLVANE_SCREENSHOT", folder.getFullPathName(), nullptr, "it is a folder", 20 },
        { "TOLVANE_REEMBED_OUT", noParent, "TOLVANE_REEMBED", "its folder does not exist", 2 },
        { "TOLVANE_BATCH_OUT", plainFile.getFullPathName(), "TOLVANE_BATCH", "", 2 },
        { "TOLVANE_STATETEST_OUT", folder.getFullPathName(), "TOLVANE_STATETEST", "it is a folder", 2 },
    };

    for (const auto& c : cases)
    {
        ScopedEnvironment output { c.variable, c.path };
        // Three of the outputs are written only when their input variable is set as well. The
        // other cases set a name that no action reads, which keeps the loop free of branches.
        ScopedEnvironment input { c.input != nullptr ? c.input : "TOLVANE_UNUSED", w.scratch.getChildFile ("no presets").getFullPathName() };

        const auto err = w.tickReadingErrors (c.tick);

        EXPECT_TRUE (err.contains (juce::String (c.variable) + ": cannot write " + c.path)) << c.variable << ": " << err;
        EXPECT_TRUE (err.contains (c.reason)) << err;
    }

    // The batch must not have deleted or overwritten the file standing where its folder should go.
    EXPECT_EQ (plainFile.loadFileAsString(), "x");
}

TEST (ScriptedActions, AStrokeMessageIsOnStandardOutputAtOnce)
{
    // A SAMPLE import, on which drawing is refused with a message.
    ScriptedWindow w;
    // A half-second kick imported with choice 0 becomes the SAMPLE import on which the stroke is
    // refused.
    KickSignals::SweptKick kick;
    kick.seconds = 0.5f;
    const auto kickFile = w.scratch.getChildFile ("kick.wav");
    ASSERT_TRUE (TestAudioFiles::write (kickFile, kick.render (44100.0), 44100.0));
    ScopedEnvironment import { "TOLVANE_IMPORT", kickFile.getFullPathName() };
    ScopedEnvironment choice { "TOLVANE_CHOICE", "0" };
    ScopedEnvironment stroke { "TOLVANE_STROKE", "0:0,0;2.5,0.8;5,0" };

    // Standard output into a file, fully buffered, as when a host's output goes to a pipe.
    std::fflush (stdout);
    const auto captured = w.scratch.getChildFile ("stdout.txt");
    // Keeps the real standard output open under another number, so it can be put back once
    // descriptor 1 points at the file.
    const int saved = ::dup (1);
    const int file = ::open (captured.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE (file, 0);
    ::dup2 (file, 1);
    // With a 64 KiB buffer a short message stays in memory unless the action flushes it, which is
    // the behaviour under test.
    std::setvbuf (stdout, nullptr, _IOFBF, 1 << 16);

    ScriptedActions::onTimerTick (*w.editor, 2);
    // The file is read before the test's own flush below; the other way round, that flush would
    // hide a missing one in the action.
    const auto seen = captured.loadFileAsString();

    // Sends what is left in the buffer to the file while descriptor 1 still points there, so it
    // does not turn up in the test's real output.
    std::fflush (stdout);
    ::dup2 (saved, 1);
    ::close (saved);
    ::close (file);
    std::setvbuf (stdout, nullptr, _IOLBF, 0);

    // Checked only after standard output is restored, so that a failure message reaches the
    // console and not the captured file.
    EXPECT_TRUE (seen.startsWith ("STROKE: ")) << "'" << seen << "'";
}
