#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorWindow.h"
#include "tests/support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** A processor with its window open, closed again as a host closes it. The window's own timer
        never fires here (no message loop runs): the tests call timerCallback as the timer would. */
    struct RefreshWindow : EditorWindow
    {
        RefreshWindow() : EditorWindow ("refresh-") {}

        void tick() { editor->timerCallback(); }
    };

    EnvelopeSet withPitch (EnvelopeSet set, std::initializer_list<float> hz)
    {
        set.pitch.points.clear();
        float t = 0.0f;
        for (const float v : hz)
        {
            EnvelopePoint point;
            point.t = t;
            point.v = v;
            set.pitch.points.push_back (point);
            t += 0.3f;
        }
        return set;
    }
}

TEST (PluginEditorRefresh, AMovedStateVersionReRendersThePreviewAndRefreshesTheCurveEditor)
{
    RefreshWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& curves = w.editor->envelopeEditor;

    // Curves replaced behind the window's back, with a knob curve switched on: nothing follows
    // until the state version moves.
    auto changed = withPitch (*w.processor.getEnvelopes(), { 400.0f, 90.0f, 61.0f });
    auto& drive = changed.curves[(size_t) Curve::oscDrive].points;
    drive.clear();
    drive.push_back ({ 0.0f, 0.2f });
    drive.push_back ({ 1.0f, 0.9f });
    const auto version = w.processor.stateVersion.load();
    w.processor.setEnvelopes (changed);
    w.processor.stateVersion.store (version);
    w.tick();

    ASSERT_TRUE (w.processor.getEnvelopes()->curveOn[(size_t) Curve::oscDrive]);
    EXPECT_NE (curves.workingSet.pitch.points.size(), 3u);
    EXPECT_FALSE (w.editor->oscDriveKnob.curveOn);
    EXPECT_EQ (w.editor->oscDriveKnob.nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xff9aa0a6u));

    const auto samplesBefore = curves.monoPreview.getNumSamples();

    // A shorter kick moves the version through the window's parameter listener.
    w.processor.setParam ("length", 300.0f);
    ASSERT_NE (w.processor.stateVersion.load(), version);
    w.tick();

    ASSERT_EQ (curves.workingSet.pitch.points.size(), 3u);
    EXPECT_FLOAT_EQ (curves.workingSet.pitch.points[1].v, 90.0f);
    EXPECT_NEAR (curves.lengthSeconds, 0.3f, 1e-6f);
    juce::AudioBuffer<float> expected;
    w.processor.renderPreview (expected, -1);
    EXPECT_EQ (curves.monoPreview.getNumSamples(), expected.getNumSamples());
    EXPECT_LT (curves.monoPreview.getNumSamples(), samplesBefore);
    EXPECT_TRUE (w.editor->oscDriveKnob.curveOn);
    EXPECT_EQ (w.editor->oscDriveKnob.nameLabel.findColour (juce::Label::textColourId), juce::Colour (0xff4cc4a6u));
    EXPECT_FALSE (w.editor->oscH2Knob.curveOn);

    // The ROOT display follows the last pitch point (61 Hz, between B0 and C1).
    EXPECT_EQ (w.editor->rootLabel.getText(), "B0  -21 ct");
}

TEST (PluginEditorRefresh, AToastExpiresOnTimeAndTheUndoButtonsFollowTheStacks)
{
    RefreshWindow w;
    ASSERT_NE (w.editor, nullptr);

    w.editor->showToast ("PRESET SAVED");
    const auto expiry = w.editor->getToastExpiry();
    EXPECT_NEAR ((double) (expiry - juce::Time::currentTimeMillis()), 4000.0, 200.0);

    w.tick();
    EXPECT_EQ (w.editor->getToastText(), "PRESET SAVED");

    // Its time comes: the next tick takes it away.
    w.editor->toastExpiry = juce::Time::currentTimeMillis();
    w.tick();
    EXPECT_TRUE (w.editor->getToastText().isEmpty());

    EXPECT_FALSE (w.editor->undoButton.isEnabled());
    w.processor.pushUndo (false);
    w.tick();
    EXPECT_TRUE (w.editor->undoButton.isEnabled());
    EXPECT_FALSE (w.editor->redoButton.isEnabled());
}

TEST (PluginEditorRefresh, RootTextNamesTheLastPitchPointWithItsCents)
{
    const struct
    {
        std::initializer_list<float> hz;
        float pitchOffset;
        const char* expected;
    } cases[] {
        { { 200.0f, 65.406f }, 0.0f, "C1" },
        { { 50.0f }, 0.0f, "G0  +35 ct" },
        { { 60.0f }, 0.0f, "B0  -49 ct" },
        { {}, 0.0f, "G0  +35 ct" },           // no points: 50 Hz
        { { 65.406f }, 12.0f, "C2" },
        { { 65.406f }, -1.25f, "B0  -25 ct" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PelloryEditor::rootText (withPitch ({}, c.hz), c.pitchOffset), juce::String (c.expected))
            << c.expected;
}

TEST (PluginEditorRefresh, KeytrackOffResetsTheKeyParametersAndTheStripSlides)
{
    RefreshWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;

    w.processor.setParam ("keytrack", 1.0f);
    w.processor.setParam ("legato", 1.0f);
    w.processor.setParam ("glide", 200.0f);
    w.processor.setParam ("bendUp", 12.0f);
    w.tick();

    EXPECT_TRUE (e.keytrackShown);
    EXPECT_TRUE (e.keyBar.isVisible());
    EXPECT_TRUE (e.slide.isTimerRunning());
    EXPECT_EQ (e.slide.targetHeight, PelloryEditor::KeyBar::openHeight);
    EXPECT_FLOAT_EQ (w.plain ("legato"), 1.0f); // switching on resets nothing

    // The animation ends at the open height with the window grown by it.
    e.slide.startMs -= 1000.0;
    e.slide.timerCallback();
    EXPECT_EQ (e.stripHeight, PelloryEditor::KeyBar::openHeight);
    EXPECT_EQ (e.getHeight(), PelloryEditor::baseHeight + PelloryEditor::KeyBar::openHeight);
    EXPECT_FALSE (e.slide.isTimerRunning());

    // Key tracking switched off by anything but its button (automation, a preset, undo, a
    // restored state) closes the strip and keeps the key settings.
    w.processor.setParam ("keytrack", 0.0f);
    w.tick();

    EXPECT_FALSE (e.keytrackShown);
    EXPECT_EQ (e.slide.targetHeight, 0);
    EXPECT_FLOAT_EQ (w.plain ("legato"), 1.0f);
    EXPECT_FLOAT_EQ (w.plain ("glide"), 200.0f);
    EXPECT_FLOAT_EQ (w.plain ("bendUp"), 12.0f);

    e.slide.startMs -= 1000.0;
    e.slide.timerCallback();
    EXPECT_EQ (e.stripHeight, 0);
    EXPECT_EQ (e.getHeight(), PelloryEditor::baseHeight);
    EXPECT_FALSE (e.keyBar.isVisible());
}

// An idle window costs its 50 ms refresh alone: the strip's 33 ms polls run only while it is open.
TEST (PluginEditorRefresh, TheStripPollsOnlyWhileItIsOpen)
{
    RefreshWindow w;
    auto& e = *w.editor;

    w.tick();
    EXPECT_FALSE (e.keyBar.isPolling());
    EXPECT_FALSE (e.slide.isTimerRunning());

    w.processor.setParam ("keytrack", 1.0f);
    w.tick();
    EXPECT_TRUE (e.keyBar.isPolling());
    EXPECT_TRUE (e.keyBar.bend.isFollowingEngine());

    w.processor.setParam ("keytrack", 0.0f);
    w.tick();
    EXPECT_TRUE (e.keyBar.isPolling()) << "still open while it slides shut";
    e.slide.startMs -= 1000.0;
    e.slide.timerCallback();
    EXPECT_FALSE (e.keyBar.isVisible());
    EXPECT_FALSE (e.keyBar.isPolling());
    EXPECT_FALSE (e.slide.isTimerRunning());
}

// KEYTRACK's own click off resets the key settings, inside the undo step its press recorded.
TEST (PluginEditorRefresh, KeytrackClickedOffResetsTheKeySettingsAsOneUndoStep)
{
    RefreshWindow w;
    auto& e = *w.editor;

    const std::pair<const char*, float> held[] { { "bendUp", 12.0f }, { "bendDown", 7.0f }, { "legato", 1.0f },
                                                 { "porta", 1.0f }, { "glide", 200.0f } };
    w.processor.setParam ("keytrack", 1.0f);
    for (const auto& [id, value] : held)
        w.processor.setParam (id, value);
    w.tick();
    w.processor.undoStack.clear();

    e.mouseDown (SyntheticMouse::at (e.keytrackButton, 5.0f, 5.0f));
    e.keytrackButton.setToggleState (false, juce::sendNotificationSync);
    w.tick();

    EXPECT_FLOAT_EQ (w.plain ("keytrack"), 0.0f);
    for (const auto& [id, value] : { std::pair<const char*, float> { "bendUp", 2.0f }, { "bendDown", 2.0f },
                                     { "legato", 0.0f }, { "porta", 0.0f }, { "glide", 50.0f } })
        EXPECT_FLOAT_EQ (w.plain (id), value) << id;

    ASSERT_EQ (w.processor.undoStack.size(), 1u);
    w.processor.undo();
    EXPECT_FLOAT_EQ (w.plain ("keytrack"), 1.0f);
    for (const auto& [id, value] : held)
        EXPECT_FLOAT_EQ (w.plain (id), value) << id << " after undo";
}

TEST (PluginEditorRefresh, TheNoteFlashFadesOverSixHundredMilliseconds)
{
    RefreshWindow w;
    ASSERT_NE (w.editor, nullptr);

    const struct
    {
        std::uint32_t agoMs; // 0xffffffff: no note yet
        float expected;
    } cases[] { { 0xffffffffu, 0.0f }, { 0, 1.0f }, { 100, 0.635f }, { 599, 0.066f }, { 600, 0.0f }, { 5000, 0.0f } };

    for (const auto& c : cases)
    {
        const auto now = juce::Time::getMillisecondCounter();
        w.processor.lastNoteOnMs.store (c.agoMs == 0xffffffffu ? 0u : now - c.agoMs);
        w.tick();
        EXPECT_NEAR (w.editor->envelopeEditor.noteFlash, c.expected, 0.012f) << c.agoMs;
    }
}

TEST (PluginEditorRefresh, TheClickAndPresetBoxesShowTheLoadedNames)
{
    RefreshWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;

    // A user click not (yet) in the box: its name after the last "/", with no item selected.
    w.processor.clickName = "Kicks/Deep";
    w.tick();
    EXPECT_EQ (e.clickBox.getSelectedId(), 0);
    EXPECT_EQ (e.clickBox.getText(), "Deep");

    // Once the box lists it, its item (1000 + index) is selected.
    e.userClickNames = { "Other", "Kicks/Deep" };
    e.clickBox.addItem ("Other", 1000);
    e.clickBox.addItem ("Deep", 1001);
    w.tick();
    EXPECT_EQ (e.clickBox.getSelectedId(), 1001);

    w.processor.presetName = "Factory/Boom";
    w.tick();
    EXPECT_EQ (e.presetBox.getSelectedId(), 0);
    EXPECT_EQ (e.presetBox.getText(), "Boom");
}

TEST (PluginEditorRefresh, EveryFortiethTickRebuildsABoxWhoseLibraryChangedOnDisk)
{
    RefreshWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;

    const auto before = e.userClickNames;
    const auto clicks = PelloryProcessor::clickDirectory();
    ASSERT_TRUE (clicks.isDirectory());
    auto wav = clicks.getChildFile ("Poll/Tick.wav");
    ASSERT_TRUE (wav.getParentDirectory().createDirectory());
    {
        juce::AudioBuffer<float> audio (1, 2205);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.5f * std::sin (0.2f * (float) i) * std::exp (-(float) i / 400.0f));

        auto stream = wav.createOutputStream();
        ASSERT_NE (stream, nullptr);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.release(), 44100.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    for (int i = 0; i < 39; ++i)
        w.tick();
    EXPECT_EQ (e.userClickNames, before);

    w.tick();
    EXPECT_TRUE (e.userClickNames.contains ("Poll/Tick"));
    EXPECT_EQ (e.userClickNames, w.processor.listClicks());
}
