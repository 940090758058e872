/*
 * Drives the import panel, the mode switch, draw mode and the draw notice of a real editor against
 * a live processor. A test acts on the window by a click or a direct call, then compares what the
 * window shows with what the processor holds: the kick's mode, the source sample, importSplit and
 * the undo stack. Button clicks made with triggerClick arrive as messages, so the message loop has
 * to run before their effect can be checked, while directly called methods are checked at once.
 * Each test builds its own processor and window, so no state passes from one test to the next.
 */
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/KickSignals.h"
#include "tests/support/EditorWindow.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SyntheticMouse.h"
#include "tests/support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
    // Used both to render and to write the test files, so 44100 samples are one second.
    constexpr double rate = 44100.0;

    /** A processor with its window open, closed again as a host closes it. */
    struct ImportWindow : EditorWindow
    {
        ImportWindow() : EditorWindow ("import-") {}

        // Reads the cached mode, not the state tree, so a test that writes the importChoice
        // property itself must call refreshStateCache before this shows it.
        int choice() const { return processor.stateCache.importChoice.load(); }
    };

    /** A swept sine kick with a short noise burst on top, written by plain synthesis. */
    juce::File writeKick (const juce::String& name)
    {
        KickSignals::SweptKick kick;
        kick.seconds = 0.6f;
        kick.noiseMs = 4.0f;
        kick.noiseLevel = 0.4f;

        // Each name gets its own folder, and the file name is what the panel later shows as its
        // subtitle.
        const auto file = makeScratchFolder ("import-panel-" + name).getChildFile (name + ".wav");
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a file.
        EXPECT_TRUE (TestAudioFiles::write (file, kick.render (rate, 7), rate));
        return file;
    }

    /** The published pitch curve as (time, value) pairs. */
    std::vector<std::pair<float, float>> pitchPoints (PelloryProcessor& p)
    {
        // Copied into pairs because pairs compare with ==, so a whole curve can go into one
        // EXPECT_EQ, and the copy stays as it was when the processor publishes new envelopes.
        std::vector<std::pair<float, float>> points;
        for (const auto& point : p.getEnvelopes()->pitch.points)
            points.emplace_back (point.t, point.v);
        return points;
    }

    // The mode switch's label for a target mode. The arrow is spelled as UTF-8 bytes, which need
    // fromUTF8 because juce::String takes a plain char literal as ASCII.
    juce::String arrow (const char* text)
    {
        return juce::String::fromUTF8 ("\xe2\x86\x92 ") + text;
    }
}

TEST (PluginEditorImport, EachChoiceOfThePanelImportsTheFileAndSetsTheMode)
{
    struct Case
    {
        const char* name;
        int button;     // 0 SAMPLE, 1 SYNTHESIS
        bool sampler;   // the sampler toggle ticked
        // 0 SAMPLE, 1 SYNTHESIS, 2 sampler. The last has no button of its own: it is SAMPLE
        // pressed with the toggle ticked.
        int choice;     // the kick's mode afterwards
        bool drawShown;
    };

    const Case cases[] {
        { "sample", 0, false, 0, false },
        { "synthesis", 1, false, 1, true },
        { "sampler", 0, true, 2, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new window per case, so the mode, source sample and undo steps of one import cannot
        // satisfy the checks of the next.
        ImportWindow w;
        auto& e = *w.editor;
        const auto file = writeKick (c.name);

        // Whatever the last opening left, opening takes importSplit and unticks the sampler.
        w.processor.setParam ("importSplit", 900.7f);
        e.importPanel.samplerToggle.setToggleState (true, juce::dontSendNotification);
        e.openImportPanel (file);

        ASSERT_TRUE (e.importPanel.isVisible());
        EXPECT_EQ (e.importPanel.title, "IMPORT");
        EXPECT_EQ (e.importPanel.subtitle, c.name + juce::String (".wav"));
        EXPECT_EQ (e.importPanel.sampleButton.getButtonText(), "SAMPLE");
        // 900.7 must read 901; cutting off the fraction would show 900.
        EXPECT_EQ (e.importPanel.crossoverValue.getText(), "901 Hz") << "rounded to the nearest";
        EXPECT_TRUE (e.importPanel.samplerToggle.isVisible()) << "the sampler import is offered";
        EXPECT_FALSE (e.importPanel.samplerToggle.getToggleState());
        EXPECT_TRUE (e.importPanel.crossover.isEnabled());

        // Sent synchronously, so the panel has already greyed or freed the crossover when the next
        // line looks at it.
        e.importPanel.samplerToggle.setToggleState (c.sampler, juce::sendNotificationSync);
        EXPECT_EQ (e.importPanel.crossover.isEnabled(), ! c.sampler);
        // Set in code, so it also takes effect in the sampler case, where the control is disabled;
        // importSplit is expected to follow in all three cases.
        e.importPanel.setCrossover (1200.0);

        // Counted only now, so that the steps before the click cannot add to the single step
        // expected of the import.
        const auto undoBefore = w.processor.undoStack.size();
        (c.button == 1 ? e.importPanel.synthButton : e.importPanel.sampleButton).triggerClick();
        // triggerClick only posts the click; without this run the panel would still be open below.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_FALSE (e.importPanel.isVisible());
        EXPECT_EQ (e.getToastText(), "");
        EXPECT_EQ (w.choice(), c.choice);
        EXPECT_NEAR (w.plain ("importSplit"), 1200.0f, 0.5f);
        // Mode, crossover and source sample change together but must come back with a single undo.
        EXPECT_EQ (w.processor.undoStack.size(), undoBefore + 1);
        EXPECT_NE (w.processor.sourceSample.load(), nullptr);
        EXPECT_EQ (e.drawButton.isVisible(), c.drawShown);
        // The switch names the mode it leads to, not the current one: SAMPLE for a SYNTHESIS kick,
        // SYNTH for both SAMPLE and sampler kicks.
        EXPECT_EQ (e.modeSwitch.getButtonText(), arrow (c.choice == 1 ? "SAMPLE" : "SYNTH"));
        EXPECT_TRUE (e.pitchTab.getToggleState());
    }
}

// A failed import changes nothing, the crossover included: a moved importSplit would make the
// next update split the loaded SAMPLE kick again at the new value.
TEST (PluginEditorImport, AFailedImportShowsItsReasonAndChangesNothing)
{
    struct Case
    {
        const char* name;
        // False leaves the path without a file behind it, which gives the unreadable case.
        bool write;
        const char* toast;
    };

    const Case cases[] {
        { "silent", true, "IMPORT FAILED: SAMPLE IS SILENT" },
        { "missing", false, "IMPORT FAILED: CANNOT READ THIS FILE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ImportWindow w;
        auto& e = *w.editor;

        // A SAMPLE kick split at 600 Hz, which follows its crossover.
        e.openImportPanel (writeKick (juce::String ("loaded-") + c.name));
        e.importPanel.setCrossover (600.0);
        // Applies the panel directly with 0, which leaves a SAMPLE kick; the asserts below make
        // sure the failing import starts from a good one.
        e.applyImportPanel (0);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        ASSERT_EQ (e.getToastText(), "");
        ASSERT_EQ (w.choice(), 0);

        auto file = makeScratchFolder (juce::String ("import-panel-") + c.name).getChildFile (c.name + juce::String (".wav"));
        if (c.write)
        {
            juce::AudioBuffer<float> silence (1, 44100);
            // A new AudioBuffer holds undefined samples, so without this the file might not be
            // silent.
            silence.clear();
            ASSERT_TRUE (TestAudioFiles::write (file, silence, rate));
        }

        const auto undoBefore = w.processor.undoStack.size();
        const auto pitchBefore = pitchPoints (w.processor);
        const auto lengthBefore = w.plain ("length");
        // Compared by address later: reloading the same audio into a new object would also count
        // as a change.
        const auto* sourceBefore = w.processor.sourceSample.load().get();

        e.openImportPanel (file);
        // Differs from the loaded 600 Hz on purpose, so the last check can tell whether the
        // panel's value leaked into importSplit.
        e.importPanel.setCrossover (1200.0);
        e.importPanel.synthButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);

        EXPECT_EQ (e.getToastText(), c.toast);
        EXPECT_FALSE (e.importPanel.isVisible());
        EXPECT_EQ (w.choice(), 0);
        EXPECT_EQ (w.processor.undoStack.size(), undoBefore);
        EXPECT_EQ (pitchPoints (w.processor), pitchBefore);
        EXPECT_EQ (w.plain ("length"), lengthBefore);
        EXPECT_EQ (w.processor.sourceSample.load().get(), sourceBefore);
        // Still the 600 Hz of the loaded kick: the panel's 1200 Hz may reach the parameter only
        // when the import succeeds.
        EXPECT_NEAR (w.plain ("importSplit"), 600.0f, 0.5f);
    }
}

TEST (PluginEditorImport, CancelEscapeAndADialogWithoutAFileLeaveEverything)
{
    ImportWindow w;
    auto& e = *w.editor;
    const auto file = writeKick ("cancel");
    const auto split = w.plain ("importSplit");

    // A cancelled dialog and a folder open nothing.
    e.applyImportChoice (juce::File());
    e.applyImportChoice (file.getParentDirectory());
    EXPECT_FALSE (e.importPanel.isVisible());

    e.applyImportChoice (file);
    ASSERT_TRUE (e.importPanel.isVisible());
    // Moved away from the stored value so that a cancel which still applied the crossover would
    // show in the final importSplit check.
    e.importPanel.setCrossover (2000.0);
    e.importPanel.cancelButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (e.importPanel.isVisible());

    e.openImportPanel (file);
    // False means the editor did not consume the key, so it stays available to others.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (e.importPanel.isVisible()) << "shift+Escape is not Escape";
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (e.importPanel.isVisible());

    // Compared exactly, with no tolerance, because nothing may have written the parameter at all.
    EXPECT_EQ (w.plain ("importSplit"), split);
    EXPECT_EQ (w.processor.sourceSample.load(), nullptr);
    EXPECT_EQ (w.processor.undoStack.size(), 0u);
}

TEST (PluginEditorImport, TheModeSwitchTurnsASynthesisKickIntoASampleKickAndBack)
{
    ImportWindow w;
    auto& e = *w.editor;
    e.updateModeLayout (true);

    // The clean kick is SYNTHESIS without a source sample: no switch, DRAW offered.
    ASSERT_EQ (w.choice(), 1);
    ASSERT_EQ (w.processor.sourceSample.load(), nullptr);
    EXPECT_FALSE (e.modeSwitch.isVisible());
    EXPECT_EQ (e.modeSwitch.getButtonText(), arrow ("SAMPLE"));
    EXPECT_TRUE (e.drawButton.isVisible());

    // To SAMPLE from its own render, leaving draw mode first.
    e.setDrawMode (true);
    ASSERT_TRUE (e.envelopeEditor.drawMode);
    e.toggleKickMode();
    EXPECT_EQ (e.getToastText(), "");
    EXPECT_EQ (w.choice(), 0);
    EXPECT_FALSE (e.envelopeEditor.drawMode);
    EXPECT_FALSE (e.drawButton.getToggleState());
    EXPECT_FALSE (e.drawButton.isVisible());
    EXPECT_TRUE (e.modeSwitch.isVisible());
    EXPECT_EQ (e.modeSwitch.getButtonText(), arrow ("SYNTH"));

    // The SAMPLE kick holds its source now: the switch only offers the panel for re-analysis.
    ASSERT_NE (w.processor.sourceSample.load(), nullptr);
    const auto undoBefore = w.processor.undoStack.size();
    e.modeSwitch.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_TRUE (e.importPanel.isVisible());
    EXPECT_EQ (e.importPanel.title, "RE-ANALYSE");
    EXPECT_EQ (e.importPanel.sampleButton.getButtonText(), "TO SAMPLE");
    EXPECT_EQ (e.importPanel.synthButton.getButtonText(), "TO SYNTHESIS");
    // Opening the panel is no conversion yet: the mode and the undo stack stay put until one of
    // its buttons is pressed.
    EXPECT_EQ (w.choice(), 0);
    EXPECT_EQ (w.processor.undoStack.size(), undoBefore);

    e.importPanel.synthButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (e.getToastText(), "");
    EXPECT_EQ (w.choice(), 1);
    EXPECT_FALSE (e.importPanel.isVisible());
    EXPECT_EQ (e.modeSwitch.getButtonText(), arrow ("SAMPLE"));
    EXPECT_TRUE (e.drawButton.isVisible());

    // A SAMPLE kick without its source becomes SYNTHESIS from its own render.
    w.processor.setSourceSample (nullptr);
    // Written straight into the state tree, past the cache, so refreshStateCache must come next
    // and updateModeLayout after it, or the switch would keep its old label.
    w.processor.parameters.state.setProperty ("importChoice", 0, nullptr);
    w.processor.refreshStateCache();
    e.updateModeLayout (false);
    EXPECT_EQ (e.modeSwitch.getButtonText(), arrow ("SYNTH"));
    // With no source sample there is nothing to re-analyse, so this converts at once where the
    // same switch opened the panel above.
    e.toggleKickMode();
    EXPECT_EQ (e.getToastText(), "");
    EXPECT_FALSE (e.importPanel.isVisible());
    EXPECT_EQ (w.choice(), 1);
    EXPECT_EQ (e.modeSwitch.getButtonText(), arrow ("SAMPLE"));
}

TEST (PluginEditorImport, DrawIsGrantedOnlyForASynthesisKickAndZoomsForFineTools)
{
    ImportWindow w;
    auto& e = *w.editor;
    auto& curves = e.envelopeEditor;

    // A SAMPLE kick: refused.
    ASSERT_EQ (w.processor.sampleFromRender(), "");
    e.updateModeLayout (true);
    ASSERT_EQ (w.choice(), 0);
    e.setDrawMode (true);
    EXPECT_FALSE (curves.drawMode);
    EXPECT_FALSE (e.drawButton.getToggleState());
    EXPECT_FALSE (e.drawButton.isVisible());
    EXPECT_EQ (e.drawButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff2e3136u);

    // Back to SYNTHESIS: granted.
    w.processor.undo();
    // Fixes the length, since the expected view ends below are fractions of 600 ms.
    w.processor.setParam ("length", 600.0f);
    e.updateModeLayout (true);
    ASSERT_EQ (w.choice(), 1);
    EXPECT_TRUE (e.drawButton.isVisible());

    struct Case
    {
        EnvelopeEditor::DrawTool tool;
        // Where the view ends after entering draw mode, as a fraction of the kick's length: 0.01 /
        // 0.6 is about 0.0167, the first 10 ms of 600 ms, and 1.0 is the whole kick.
        float viewEnd;
    };

    // The full linear view of a 600 ms kick spans more than 25 and 100 ms but GLUE has no limit.
    const Case cases[] {
        { EnvelopeEditor::DrawTool::complex, 0.01f / 0.6f },
        { EnvelopeEditor::DrawTool::fade, 0.01f / 0.6f },
        { EnvelopeEditor::DrawTool::glue, 1.0f },
    };

    for (const auto& c : cases)
    {
        // Starts every case from the full linear view; a zoom left by the previous tool would
        // otherwise decide the result.
        curves.logTime = false;
        curves.viewStart = 0.0f;
        curves.viewEnd = 1.0f;
        curves.drawTool = c.tool;

        e.drawButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_TRUE (curves.drawMode);
        EXPECT_TRUE (e.drawButton.getToggleState());
        EXPECT_EQ (e.drawButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff4cc4a6u);
        EXPECT_FLOAT_EQ (curves.viewStart, 0.0f);
        EXPECT_NEAR (curves.viewEnd, c.viewEnd, 1.0e-5f);

        // The same button leaves draw mode, so the next case enters it afresh.
        e.drawButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_FALSE (curves.drawMode);
        EXPECT_EQ (e.drawButton.findColour (juce::TextButton::buttonColourId).getARGB(), 0xff2e3136u);
    }

    // IMPORT is refused while drawing, with the notice and a toast; no dialog opens.
    e.setDrawMode (true);
    e.startImport();
    EXPECT_EQ (e.getToastText(), "FINISH DRAWING FIRST (CLICK DRAW)");
    EXPECT_TRUE (e.drawNotice.isVisible());
    EXPECT_EQ (e.importChooser, nullptr);
}

TEST (PluginEditorImport, TheDrawNoticeShowsOncePerEntryUntilSwitchedOffForGood)
{
    // Declared before the processor, so it is in place when the processor is built and outlives
    // it. ImportWindow does not fit here, because one processor has to see two windows in turn.
    ScopedHome home { "import-notice-" };
    PelloryProcessor processor;
    ASSERT_EQ (processor.stateCache.importChoice.load(), 1);

    {
        std::unique_ptr<PelloryEditor> editor (dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded()));
        auto& e = *editor;
        e.setDrawMode (true);
        ASSERT_TRUE (e.envelopeEditor.drawMode);

        // A press outside the curve editor shows it; PLAY and the curve editor do not.
        e.mouseDown (SyntheticMouse::at (e.playButton, 4.0f, 4.0f));
        EXPECT_FALSE (e.drawNotice.isVisible());
        e.mouseDown (SyntheticMouse::at (e.envelopeEditor, 100.0f, 100.0f));
        EXPECT_FALSE (e.drawNotice.isVisible());
        e.mouseDown (SyntheticMouse::at (e.oscButton, 4.0f, 4.0f));
        EXPECT_TRUE (e.drawNotice.isVisible());

        e.drawNotice.okButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_FALSE (e.drawNotice.isVisible());
        e.showDrawNotice();
        EXPECT_FALSE (e.drawNotice.isVisible()) << "once per entry into draw mode";

        e.setDrawMode (false);
        e.setDrawMode (true);
        e.showDrawNotice();
        EXPECT_TRUE (e.drawNotice.isVisible()) << "entering again re-arms it";

        // Ticking the box is only half of it: the check after dismissDrawNotice finds the choice
        // in the processor's state, where it outlives this window.
        e.drawNotice.dontShow.setToggleState (true, juce::sendNotificationSync);
        e.dismissDrawNotice();
        EXPECT_EQ ((int) processor.parameters.state.getProperty ("drawNoticeOff"), 1);

        // Must come before the editor is destroyed: the processor then forgets it, and the next
        // createEditorIfNeeded builds a new window instead of returning a dead one.
        processor.editorBeingDeleted (editor.get());
    }

    std::unique_ptr<PelloryEditor> editor (dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded()));
    editor->setDrawMode (true);
    editor->showDrawNotice();
    EXPECT_FALSE (editor->drawNotice.isVisible()) << "switched off in the state, also for a new window";
    processor.editorBeingDeleted (editor.get());
}

// OK, CANCEL and RESET of the draw notice and the INIT box must read as buttons, not as text on
// the card.
TEST (PluginEditorImport, TheNoticeButtonsHaveAFaceOfTheirOwn)
{
    ImportWindow w;
    auto& e = *w.editor;

    for (auto* notice : { &e.drawNotice, &e.initConfirm })
    {
        notice->setVisible (true);
        const auto image = notice->createComponentSnapshot (notice->getLocalBounds());
        // Four pixels in from the left edge at half height, taken as the plain card colour.
        const auto card = image.getPixelAt (4, notice->getHeight() / 2);

        for (auto* button : { &notice->okButton, &notice->cancelButton })
        {
            // A hidden button is not drawn into the snapshot, so its pixel would show only the
            // card and fail the contrast check.
            if (! button->isVisible())
                continue;

            SCOPED_TRACE (button->getButtonText());
            // Just inside the button's left edge, away from its centred text, so the face is
            // measured and not a letter.
            const auto face = image.getPixelAt (button->getX() + 4, button->getBounds().getCentreY());
            // The largest difference in any one channel: a card of (30, 30, 30) and a face of (30,
            // 42, 33) give 12, which passes, while a face of (35, 35, 35) gives 5 and fails. The
            // channels are promoted to int, so a darker face gives a negative difference that abs
            // handles.
            const int contrast = std::max ({ std::abs (face.getRed() - card.getRed()),
                                             std::abs (face.getGreen() - card.getGreen()),
                                             std::abs (face.getBlue() - card.getBlue()) });
            EXPECT_GE (contrast, 10) << face.toString() << " on " << card.toString();
        }
    }
}
