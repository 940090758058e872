#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorWindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** A processor with its window open in a private home, closed as a host closes it. */
    struct HeaderWindow : EditorWindow
    {
        HeaderWindow() : EditorWindow ("header-") {}

        /** The kick's sounding root as a fractional MIDI note. */
        double rootNote() const
        {
            const auto set = processor.getEnvelopes();
            const double last = set->pitch.points.empty() ? 50.0 : set->pitch.points.back().v;
            const double hz = std::max (last * std::pow (2.0, plain ("pitchOffset") / 12.0), 1.0);
            return 12.0 * std::log2 (hz / 440.0) + 69.0;
        }

        /** A press on a window child as the window's mouse hook sees it. */
        void pressOn (juce::Component& c)
        {
            const auto now = juce::Time::getCurrentTime();
            editor->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f,
                                                 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {}, now, 1, false));
        }

        /** The state a fresh INIT leaves: every parameter at its default, a flat C1 pitch line. */
        void expectInitKick() const
        {
            for (auto* parameter : processor.getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6) << ranged->getParameterID();

            const auto set = processor.getEnvelopes();
            ASSERT_EQ (set->pitch.points.size(), 2u);
            EXPECT_NEAR (set->pitch.points.front().v, 65.406f, 0.001f);
            EXPECT_NEAR (set->pitch.points.back().v, 65.406f, 0.001f);
            EXPECT_EQ (processor.stateCache.importChoice.load(), 1);
        }
    };

    /** Moves a few things away from INIT, each as an undoable step. */
    void editTheKick (HeaderWindow& w)
    {
        w.processor.pushUndo (false);
        w.processor.setParam ("pitchOffset", 7.0f);
        w.processor.pushUndo (false);
        w.processor.setParam ("distAmt", 0.9f);
        w.processor.undo();
        ASSERT_FALSE (w.processor.undoStack.empty());
        ASSERT_FALSE (w.processor.redoStack.empty());
    }
}

//==============================================================================
TEST (PluginEditorHeader, InitStartsACleanKickAndLeavesDrawMode)
{
    HeaderWindow w;
    auto& e = *w.editor;
    editTheKick (w);

    e.envelopeEditor.drawMode = true;
    e.envelopeEditor.drawTool = EnvelopeEditor::DrawTool::eraser;
    e.envelopeEditor.strokeTool = EnvelopeEditor::DrawTool::fade;
    e.envelopeEditor.stroke = { { 0.01f, 0.5f }, { 0.02f, -0.5f } };
    e.drawButton.setToggleState (true, juce::dontSendNotification);
    e.drawNotice.setVisible (true);
    const int versionBefore = w.processor.stateVersion.load();

    e.initConfirmOff = true; // no confirmation box: INIT at once
    e.initButton.onClick();

    w.expectInitKick();
    EXPECT_GT (w.processor.stateVersion.load(), versionBefore);

    // The undo history goes with the old kick, and the buttons say so.
    EXPECT_TRUE (w.processor.undoStack.empty());
    EXPECT_TRUE (w.processor.redoStack.empty());
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());

    EXPECT_FALSE (e.envelopeEditor.drawMode);
    EXPECT_FALSE (e.drawNotice.isVisible());
    EXPECT_EQ (e.envelopeEditor.drawTool, EnvelopeEditor::DrawTool::complex);
    EXPECT_EQ (e.envelopeEditor.strokeTool, EnvelopeEditor::DrawTool::complex);
    EXPECT_TRUE (e.envelopeEditor.stroke.empty());
    EXPECT_FALSE (e.drawButton.getToggleState());
    EXPECT_EQ (e.drawButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff2e3136u));
    EXPECT_TRUE (e.drawButton.isVisible()); // an INIT kick is a SYNTHESIS kick

    // The curve editor shows the new kick at once.
    ASSERT_EQ (e.envelopeEditor.workingSet.pitch.points.size(), 2u);
    EXPECT_NEAR (e.envelopeEditor.workingSet.pitch.points.back().v, 65.406f, 0.001f);

    // The first step after INIT is again one undo step that brings the INIT kick back.
    w.processor.pushUndo (false);
    w.processor.setParam ("pitchOffset", -5.0f);
    e.updateUndoRedoButtons();
    EXPECT_TRUE (e.undoButton.isEnabled());
    e.undoButton.onClick();
    w.expectInitKick();
    EXPECT_FALSE (e.undoButton.isEnabled());
    EXPECT_TRUE (e.redoButton.isEnabled());
}

TEST (PluginEditorHeader, InitAsksFirstAndDontAskAgainIsStoredForLaterWindows)
{
    HeaderWindow w;
    auto& e = *w.editor;
    EXPECT_FALSE (e.initConfirmOff);
    EXPECT_FALSE (e.initConfirm.isVisible());
    EXPECT_EQ (e.initConfirm.okButton.getButtonText(), "RESET");
    EXPECT_EQ (e.initConfirm.dontShow.getButtonText(), "Don't ask again");
    EXPECT_TRUE (e.initConfirm.cancelButton.isVisible());
    EXPECT_EQ (e.initConfirm.getBounds().getCentre(), e.envelopeArea.getCentre());
    EXPECT_EQ (e.initConfirm.getWidth(), 400);

    // INIT shows the box with its toggle unticked and changes nothing yet; CANCEL just hides it.
    editTheKick (w);
    const auto steps = w.processor.undoStack.size();
    e.initConfirm.dontShow.setToggleState (true, juce::dontSendNotification);
    e.initButton.onClick();
    EXPECT_TRUE (e.initConfirm.isVisible());
    EXPECT_FALSE (e.initConfirm.dontShow.getToggleState());
    EXPECT_EQ (w.plain ("pitchOffset"), 7.0f);

    e.initConfirm.cancelButton.onClick();
    EXPECT_FALSE (e.initConfirm.isVisible());
    EXPECT_EQ (w.plain ("pitchOffset"), 7.0f);
    EXPECT_EQ (w.processor.undoStack.size(), steps);

    // RESET without the toggle: INIT, and the choice is not stored.
    e.initButton.onClick();
    e.initConfirm.okButton.onClick();
    w.expectInitKick();
    EXPECT_FALSE (e.initConfirm.isVisible());
    EXPECT_FALSE (e.initConfirmOff);
    EXPECT_FALSE (EditorSettings::read().initConfirmOff);

    // RESET with "Don't ask again" ticked stores the choice; the next INIT needs no box.
    editTheKick (w);
    e.initButton.onClick();
    e.initConfirm.dontShow.setToggleState (true, juce::dontSendNotification);
    e.initConfirm.okButton.onClick();
    w.expectInitKick();
    EXPECT_TRUE (e.initConfirmOff);
    EXPECT_TRUE (EditorSettings::read().initConfirmOff);

    editTheKick (w);
    e.initButton.onClick();
    EXPECT_FALSE (e.initConfirm.isVisible());
    w.expectInitKick();

    // A window opened later reads the choice, and its INIT resets at once.
    PelloryProcessor other;
    std::unique_ptr<PelloryEditor> later (dynamic_cast<PelloryEditor*> (other.createEditorIfNeeded()));
    EXPECT_TRUE (later->initConfirmOff);
    other.pushUndo (false);
    other.setParam ("pitchOffset", 3.0f);
    later->initButton.onClick();
    EXPECT_FALSE (later->initConfirm.isVisible());
    EXPECT_NEAR (other.parameters.getRawParameterValue ("pitchOffset")->load(), 0.0f, 1.0e-6f);
    EXPECT_TRUE (other.undoStack.empty());
    other.editorBeingDeleted (later.get());
}

//==============================================================================
TEST (PluginEditorHeader, TypedRootTextsNameTheirNote)
{
    const struct
    {
        const char* text;
        double note; // 0 for a text that names nothing
    } cases[] {
        { "C3", 60.0 },      { "A3", 69.0 },    { "c3", 60.0 },      { "  F#2 ", 54.0 },
        { "db2", 49.0 },     { "C#2", 49.0 },   { "bb1", 46.0 },     { "A#1", 46.0 },
        { "Eb4", 75.0 },     { "Gb0", 30.0 },   { "Ab-1", 20.0 },    { "c#-1", 13.0 },
        { "e", 28.0 },       { "B", 35.0 },     { "C 3", 60.0 },     { "C+1", 36.0 },
        { "C-2", 0.0 },      { "C#-3", 0.0 },   { "H3", 0.0 },       { "xyz", 0.0 },
        { "", 0.0 },         { "   ", 0.0 },    { "#3", 0.0 },
        { "Cb1", 35.0 },     { "cb3", 59.0 },   { "Fb1", 40.0 },     { "fb", 28.0 },
        { "Cb-1", 11.0 },
        { "55 hz", 33.0 },   { "55", 33.0 },    { "55HZ", 33.0 },    { "440", 69.0 },
        { "261.63 Hz", 60.0 }, { "8 hz", 0.0 }, { "10", 0.0 },       { "hz", 0.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (PelloryEditor::noteForTypedRoot (c.text), c.note, 0.01) << "\"" << c.text << "\"";

    // A frequency keeps its fraction.
    EXPECT_NEAR (PelloryEditor::noteForTypedRoot ("50"), 12.0 * std::log2 (50.0 / 440.0) + 69.0, 1.0e-9);
}

TEST (PluginEditorHeader, TypingIntoRootTunesTheKickWithOneUndoStep)
{
    HeaderWindow w;
    auto& e = *w.editor;
    e.doInit(); // root C1, MIDI 36: every note below lies within the pitch offset's two octaves

    const struct
    {
        const char* text;
        double root; // < 0: nothing changes and no undo step is taken
    } cases[] {
        { "db2", 49.0 }, { "55 hz", 33.0 }, { "55", 33.0 }, { "C3", 60.0 },
        { "junk", -1.0 }, { "8 hz", -1.0 }, { "C-2", -1.0 }, { "hz", -1.0 }, { "", -1.0 },
    };

    for (const auto& c : cases)
    {
        e.rootLabel.setText ("C2", juce::sendNotification);
        const auto rootBefore = w.rootNote();
        const auto stepsBefore = w.processor.undoStack.size();

        e.rootLabel.setText (c.text, juce::sendNotification);

        if (c.root < 0.0)
        {
            EXPECT_NEAR (w.rootNote(), rootBefore, 1.0e-4) << c.text;
            EXPECT_EQ (w.processor.undoStack.size(), stepsBefore) << c.text;
        }
        else
        {
            EXPECT_NEAR (w.rootNote(), c.root, 0.01) << c.text;
            EXPECT_EQ (w.processor.undoStack.size(), stepsBefore + 1) << c.text;
            w.processor.undo();
            EXPECT_NEAR (w.rootNote(), rootBefore, 1.0e-3) << c.text;
        }
    }

    // Naming the root the kick already has still records its step.
    e.rootLabel.setText ("C2", juce::sendNotification);
    const auto steps = w.processor.undoStack.size();
    e.rootLabel.setText ("c2", juce::sendNotification);
    EXPECT_NEAR (w.rootNote(), 48.0, 0.01);
    EXPECT_EQ (w.processor.undoStack.size(), steps + 1);
}

//==============================================================================
TEST (PluginEditorHeader, ZeroCentsSnapsTheRootToTheNearestSemitone)
{
    const struct
    {
        float offset;
        double root;
    } cases[] { { 0.37f, 36.0 }, { -0.62f, 35.0 }, { 1.51f, 38.0 }, { -23.8f, 12.0 }, { 0.0f, 36.0 } };

    for (const auto& c : cases)
    {
        HeaderWindow w;
        auto& e = *w.editor;
        e.doInit();
        w.processor.setParam ("pitchOffset", c.offset);
        const auto rootBefore = w.rootNote();

        w.pressOn (e.zeroCentsButton);
        e.zeroCentsButton.onClick();

        EXPECT_NEAR (w.rootNote(), c.root, 1.0e-3) << c.offset;

        // The press and the tuning each left a step holding the kick before the press.
        ASSERT_EQ (w.processor.undoStack.size(), 2u);
        w.processor.undo();
        EXPECT_NEAR (w.rootNote(), rootBefore, 1.0e-3) << c.offset;
        w.processor.undo();
        EXPECT_NEAR (w.rootNote(), rootBefore, 1.0e-3) << c.offset;
        EXPECT_TRUE (w.processor.undoStack.empty());
    }
}

TEST (PluginEditorHeader, ZeroCentsWithAnEmptyPitchCurveTunesFromFiftyHertz)
{
    HeaderWindow w;
    auto set = *w.processor.getEnvelopes();
    set.pitch.points.clear();
    w.processor.setEnvelopes (set);
    w.processor.setParam ("pitchOffset", 0.0f);

    w.editor->zeroCentsButton.onClick();

    // 50 Hz is MIDI 31.35, so the nearest note lies 0.35 semitones below.
    EXPECT_NEAR (w.plain ("pitchOffset"), 31.0 - (12.0 * std::log2 (50.0 / 440.0) + 69.0), 0.01);
}

//==============================================================================
TEST (PluginEditorHeader, TabsAndKnobCurvesShowTheirCurveAndRenderThePreview)
{
    HeaderWindow w;
    auto& e = *w.editor;

    for (auto& [tab, target] : e.tabs)
    {
        w.processor.stateVersion.fetch_add (1);
        e.previewBuffer.setSize (1, 1);
        tab->onClick();

        EXPECT_EQ (e.envelopeEditor.target, target);
        for (auto& [other, otherTarget] : e.tabs)
            EXPECT_EQ (other->getToggleState(), other == tab);

        // The preview is rendered here, so the next refresh need not do it again.
        EXPECT_EQ (e.seenStateVersion, w.processor.stateVersion.load());
        EXPECT_GT (e.previewBuffer.getNumSamples(), 1000);
        EXPECT_GT (e.previewBuffer.getMagnitude (0, 0, e.previewBuffer.getNumSamples()), 0.01f);
    }

    e.envelopeEditor.selection = { 0, 1 };
    e.selectCurve (7);
    EXPECT_EQ (e.envelopeEditor.target, EnvelopeEditor::Target::curve);
    EXPECT_EQ (e.envelopeEditor.curveId, 7);
    EXPECT_TRUE (e.envelopeEditor.selection.empty());
    for (auto& entry : e.tabs)
        EXPECT_FALSE (entry.first->getToggleState());

    // Touching a knob with a curve shows it; one with a main curve lights that tab.
    e.eqShapeKnob.slider.onDragStart();
    EXPECT_EQ (e.envelopeEditor.curveId, 11);
    e.clickGainKnob.slider.onDragStart();
    EXPECT_EQ (e.envelopeEditor.target, EnvelopeEditor::Target::clickAmp);
    EXPECT_TRUE (e.clickTab.getToggleState());
}

TEST (PluginEditorHeader, PlayLengthAndKeytrack)
{
    HeaderWindow w;
    auto& e = *w.editor;

    // PLAY queues a full-velocity note-on at the home key.
    w.processor.setKeyHome (57);
    e.playButton.onClick();
    {
        const juce::ScopedLock lock (w.processor.midiLock);
        ASSERT_EQ (w.processor.pendingMidi.getNumEvents(), 1);
        const auto message = w.processor.pendingMidi.begin().operator*().getMessage();
        EXPECT_TRUE (message.isNoteOn());
        EXPECT_EQ (message.getNoteNumber(), 57);
        EXPECT_EQ (message.getVelocity(), 127);
    }

    // LENGTH shows whole milliseconds.
    e.lengthSlider.setValue (123.9, juce::sendNotificationSync);
    EXPECT_EQ (e.lengthValue.getText(), "123 ms");

    // Switching KEYTRACK on puts the home key on the kick's root; switching it off leaves it.
    e.doInit(); // C1, whose home key is C3
    w.processor.setKeyHome (40);
    e.keytrackButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (w.processor.stateCache.keyHome.load(), 60);
    w.processor.setKeyHome (40);
    e.keytrackButton.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (w.processor.stateCache.keyHome.load(), 40);
}
