/*
 * Opens the plug-in window in code, moves its controls and compares parameters, undo history,
 * layout and painted pixels with fixed expectations. Apart from the first test, the tests start
 * from a new OpenWindow, so undo steps and parameter values begin afresh in each of them. The
 * parameter test works through a table of Binding entries, which pair a parameter ID with
 * functions that read and move its control. Those functions keep references into the editor, so
 * the window has to outlive the table. Wherever a window is closed by hand, the processor is told
 * first and the editor is destroyed after that.
 */
#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/CurveFixtures.h"
#include "tests/support/EditorWindow.h"
#include "tests/support/KickSignals.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SyntheticMouse.h"
#include "tests/support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

TEST (PluginEditor, OpensAtASensibleSizeShowingEveryParameter)
{
    PelloryProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    // The assertion ends the test here if the processor hands out another kind of editor or none,
    // since the lines below use the pointer.
    ASSERT_NE (dynamic_cast<PelloryEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    // Loose limits come first, for a window that is usable on an ordinary screen; the exact size
    // is checked further down.
    EXPECT_GE (editor->getWidth(), 400);
    EXPECT_GE (editor->getHeight(), 300);
    EXPECT_LE (editor->getWidth(), 1600);
    EXPECT_LE (editor->getHeight(), 1200);

    // The window's own controls reach every parameter
    // (EveryParameterHasAControlInTheWindowThatMovesBothWays): no generic list lies over them.
    EXPECT_EQ (editor->getWidth(), PelloryEditor::windowWidth);
    EXPECT_EQ (editor->getHeight(), PelloryEditor::baseHeight);
    for (auto* child : editor->getChildren())
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (child), nullptr);

    // Closed as a host closes it.
    processor.editorBeingDeleted (editor.get());
    // The processor keeps a pointer to its active editor until editorBeingDeleted clears it, so
    // the editor may be destroyed only after that call.
    editor.reset();
}

namespace
{
    /** A processor with its window open, closed again as a host closes it. */
    struct OpenWindow : EditorWindow
    {
        OpenWindow() : EditorWindow ("window-") {}

        // Takes a value from 0 to 1 and wraps it in a begin and end of gesture, the way automation
        // or a host's own knob would send it. Listeners are notified during the call, so a test
        // can read the control straight afterwards.
        void setFromHost (const juce::String& id, float normalised)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (normalised);
            parameter->endChangeGesture();
        }
    };

    /** One window control and how to read and move it as a plain value. */
    struct Binding
    {
        // The key by which the parameter test finds the entry; it has to equal the parameter's ID
        // exactly.
        juce::String id;
        // Gives the value in the parameter's own units (Hz, dB, a choice index), not the 0 to 1
        // form a host uses.
        std::function<double()> read;
        std::function<void (double)> move;
    };

    // Keeps a reference to the slider, not a copy. The first move removes the slider's onDragStart
    // for good, so a test that moves sliders this way can't check their gesture hooks later in the
    // same window.
    Binding sliderBinding (const juce::String& id, juce::Slider& slider)
    {
        return { id, [&slider] { return slider.getValue(); },
                 [&slider] (double v)
                 {
                     slider.onDragStart = nullptr; // the gesture hooks are tested on their own
                     // The synchronous notification brings the change to the parameter before
                     // setValue returns, so the caller can compare at once.
                     slider.setValue (v, juce::sendNotificationSync);
                 } };
    }

    // Treats a switch as a number: above 0.5 is on, the rest is off. JUCE notifies only if the
    // toggle state really changes, so moving a switch to the state it already has sends nothing.
    Binding buttonBinding (const juce::String& id, juce::Button& button)
    {
        return { id, [&button] { return button.getToggleState() ? 1.0 : 0.0; },
                 [&button] (double v) { button.setToggleState (v > 0.5, juce::sendNotificationSync); } };
    }

    // Builds the table of controls for one editor. Some entries do more than set a control when
    // moved: they replace the pitch curve, run an import or let the message loop run, so they
    // leave the window changed for the entries that follow.
    std::vector<Binding> windowBindings (PelloryEditor& e)
    {
        std::vector<Binding> bindings;
        // Knobs name their own parameter, so a new one in this list gets its entry without a
        // change here. The controls below are held elsewhere and need their IDs spelled out.
        for (auto* knob : e.knobs)
            bindings.push_back (sliderBinding (knob->param->getParameterID(), knob->slider));

        bindings.push_back (sliderBinding ("punchGain", e.punchFader.slider));
        bindings.push_back (sliderBinding ("bodyGain", e.bodyFader.slider));
        bindings.push_back (sliderBinding ("tailGain", e.tailFader.slider));
        bindings.push_back (sliderBinding ("length", e.lengthSlider));
        bindings.push_back (sliderBinding ("glide", e.keyBar.glideSlider));
        bindings.push_back (buttonBinding ("keytrack", e.keytrackButton));
        bindings.push_back (buttonBinding ("legato", e.keyBar.legatoSwitch));
        bindings.push_back (buttonBinding ("porta", e.keyBar.alwaysSwitch));
        bindings.push_back (buttonBinding ("oscOn", e.oscButton));
        bindings.push_back (buttonBinding ("fxNoise", e.noiseButton));
        bindings.push_back (buttonBinding ("clickOn", e.clickButton));
        // JUCE reserves item ID 0 for "nothing selected", so the items count from 1 and the
        // parameter's index from 0: index 2 is item 3. Hence the minus one on reading and the plus
        // one on moving.
        bindings.push_back ({ "fxType", [&e] { return (double) e.fxBox.getSelectedId() - 1; },
                              [&e] (double v)
                              {
                                  e.fxBox.setSelectedId (juce::roundToInt (v) + 1, juce::sendNotificationSync);
                                  // The shaper follows the effect type in the processor's update.
                                  juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                              } });

        // ATTACK's gain: a drag on the curve editor's region strip, four pixels per dB, over a pitch
        // curve whose attack region (above 4000 Hz) is wide.
        bindings.push_back ({ "attackGain", [&e] { return (double) e.processor.parameters.getRawParameterValue ("attackGain")->load(); },
                              [&e] (double v)
                              {
                                  auto& curves = e.envelopeEditor;
                                  // The curve is replaced in the editor's working set so that the
                                  // strip near time zero belongs to the attack region: it starts
                                  // at 8000 Hz, well above the 4000 Hz boundary.
                                  curves.workingSet.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 8000.0f }, { 0.3f, 300.0f },
                                                                                           { 0.6f, 60.0f }, { 1.0f, 40.0f } });
                                  // The drag is relative, so the distance has to be worked out
                                  // from the gain the parameter holds now.
                                  const auto now = (double) e.processor.parameters.getRawParameterValue ("attackGain")->load();
                                  const auto x = curves.timeToX (0.0f) + 3.0f;
                                  // Upwards is louder, and y grows downwards, hence the minus.
                                  // From 0 dB to 6 dB the pointer travels 6 * 4 = 24 pixels, from
                                  // y 20 to y -4; x stays three pixels right of time zero.
                                  SyntheticMouse::drag (curves, x, 20.0f, x, 20.0f - (float) ((v - now) * 4.0));
                              } });

        // The crossover: the import panel shows importSplit when it opens, and an import that
        // succeeds keeps the crossover it was made with (the sampler import, the quickest).
        const auto kickFile = makeScratchFolder ("window-bindings").getChildFile ("kick.wav");
        // An EXPECT and not an ASSERT, because GoogleTest's fatal assertions return without a
        // value and can't stand in a function that returns a vector.
        EXPECT_TRUE (TestAudioFiles::write (kickFile, KickSignals::SweptKick {}.render (44100.0, 7), 44100.0));

        bindings.push_back ({ "importSplit",
                              [&e]
                              {
                                  // Opening with an empty file is enough to make the panel load
                                  // its crossover from the parameter. It is hidden again so that
                                  // reading leaves no panel over the window.
                                  e.openImportPanel (juce::File());
                                  e.importPanel.setVisible (false);
                                  return e.importPanel.crossover.getValue();
                              },
                              [&e, kickFile] (double v)
                              {
                                  // The order matters: opening the panel loads the crossover from
                                  // the parameter, so the new value has to be set after it and
                                  // before the import is applied. The file is captured by value
                                  // because the local variable is gone when this runs.
                                  e.openImportPanel (kickFile);
                                  e.importPanel.setCrossover (v);
                                  e.importPanel.samplerToggle.setToggleState (true, juce::sendNotificationSync);
                                  e.applyImportPanel (0);
                              } });

        // The fader's entries go through its attachments and leave the mouse out; dragging has its
        // own tests. setValueAsCompleteGesture takes plain units and sends the begin, the value
        // and the end in one call.
        auto& range = e.rangeFader;
        bindings.push_back ({ "masterHP", [&range] { return (double) range.hpHz; },
                              [&range] (double v) { range.hpAttachment->setValueAsCompleteGesture ((float) v); } });
        bindings.push_back ({ "masterLP", [&range] { return (double) range.lpHz; },
                              [&range] (double v) { range.lpAttachment->setValueAsCompleteGesture ((float) v); } });
        bindings.push_back ({ "masterHPSlope", [&range] { return (double) range.hpSlope; },
                              [&range] (double v) { range.hpSlopeAttachment->setValueAsCompleteGesture ((float) v); } });
        bindings.push_back ({ "masterLPSlope", [&range] { return (double) range.lpSlope; },
                              [&range] (double v) { range.lpSlopeAttachment->setValueAsCompleteGesture ((float) v); } });

        // Written by their own controls rather than attachments: the bend wheel's range box and
        // the effect box, which carries the shaper type along.
        auto& bend = e.keyBar.bend;
        // The captures id = id and target = target make copies: C++17 doesn't let a lambda capture
        // a structured binding by name, and the list being looped over no longer exists when the
        // lambda runs.
        for (const auto& [id, target] : { std::pair<juce::String, int> { "bendUp", 0 }, { "bendDown", 1 } })
            bindings.push_back ({ id, [&e, id = id] { return (double) e.processor.parameters.getRawParameterValue (id)->load(); },
                                  [&bend, target = target] (double v)
                                  {
                                      // One text box serves both bend limits, so boxTarget has to
                                      // say which of them is meant, 0 for up and 1 for down,
                                      // before the text is applied.
                                      bend.boxTarget = target;
                                      bend.rangeBox.setVisible (true);
                                      // The false keeps setText from sending a text change, which
                                      // leaves applyBox as the step that writes the number.
                                      bend.rangeBox.setText (juce::String (juce::roundToInt (v)), false);
                                      bend.applyBox();
                                  } });
        bindings.push_back ({ "distType", [&e] { return (double) e.processor.parameters.getRawParameterValue ("distType")->load(); },
                              [&e] (double v)
                              {
                                  // The same box as for fxType: choosing an effect has to bring
                                  // distType to the same index.
                                  e.fxBox.setSelectedId (juce::roundToInt (v) + 1, juce::sendNotificationSync);
                                  // The shaper follows the effect type in the processor's update.
                                  juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
                              } });
        return bindings;
    }
}

// Walks the processor's parameter list rather than the table, so a new parameter without an entry
// in windowBindings fails here by its ID.
TEST (PluginEditor, EveryParameterHasAControlInTheWindowThatMovesBothWays)
{
    OpenWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto bindings = windowBindings (*w.editor);


    for (auto* parameter : w.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();

        const auto found = std::find_if (bindings.begin(), bindings.end(), [&id] (const Binding& b) { return b.id == id; });
        // Has to be fatal, because found is dereferenced below.
        ASSERT_NE (found, bindings.end()) << id << " has no control in the window";

        const auto& range = ranged->getNormalisableRange();
        // distType follows the effect type and the bend limits are read straight from their
        // parameters, so setting these from the host would tell nothing about a control. Only the
        // direction from control to parameter is tested for them.
        const bool isDerived = (id == "distType" || id.startsWith ("bend"));

        // A host change moves the control.
        if (! isDerived)
        {
            w.setFromHost (id, 0.75f);
            // Starts from the value the parameter now holds, not from 0.75, because a stepped or
            // on/off parameter may have settled elsewhere.
            const auto expected = (double) range.snapToLegalValue (range.convertFrom0to1 (ranged->getValue()));
            // The tolerance grows with the value and keeps a fixed part for values near zero: 1000
            // Hz may be off by about 0.1, a value of 0 by 0.0001.
            EXPECT_NEAR (found->read(), expected, std::abs (expected) * 1.0e-4 + 1.0e-4) << id;
        }

        // The control moves the parameter.
        const auto target = ranged->getValue() > 0.5f ? 0.25f : 0.6f;
        // The target lies on the other side of the middle, so the control has to move; one that is
        // already there would send no notification. A switch the host left on is sent to 0.25,
        // which snaps to 0.
        const auto targetPlain = (double) range.snapToLegalValue (range.convertFrom0to1 (target));
        found->move (targetPlain);
        EXPECT_NEAR (w.plain (id), targetPlain, std::abs (targetPlain) * 1.0e-3 + 1.0e-3) << id;
    }

    // Fixed counts, to be raised together with the window when a knob is added. The last check
    // wants the editor to listen to as many parameters as the processor has.
    EXPECT_EQ (w.editor->knobs.size(), 22u);
    EXPECT_EQ (w.editor->curveKnobs.size(), 13u);
    EXPECT_EQ (w.editor->listenedParams.size(), w.processor.getParameters().size());
}

// Calls the drag hooks directly, without a mouse, and follows two effects of each: the undo
// history grows by one and the curve editor turns to the curve that belongs to the control.
TEST (PluginEditor, GesturesTakeOneUndoStepBeforeShowingTheirCurve)
{
    OpenWindow w;
    auto& e = *w.editor;
    // Asks the processor anew at each call, so the counts below are running totals for the whole
    // test.
    const auto steps = [&w] { return w.processor.undoStack.size(); };
    EXPECT_EQ (steps(), 0u) << "opening the window takes no undo step";
    EXPECT_EQ (e.envelopeEditor.target, EnvelopeEditor::Target::pitch);
    EXPECT_TRUE (e.pitchTab.getToggleState());

    e.oscGainKnob.slider.onDragStart();
    EXPECT_EQ (steps(), 1u);
    EXPECT_EQ (e.envelopeEditor.target, EnvelopeEditor::Target::amp);
    EXPECT_TRUE (e.ampTab.getToggleState());
    EXPECT_FALSE (e.pitchTab.getToggleState());

    e.clickHPKnob.slider.onDragStart();
    EXPECT_EQ (steps(), 2u);
    EXPECT_EQ (e.envelopeEditor.target, EnvelopeEditor::Target::curve);
    // This curve has no tab of its own, so showing it has to switch off the tab lit before; the
    // loop below checks them all.
    EXPECT_EQ (e.envelopeEditor.curveId, 5);
    for (auto& entry : e.tabs)
        EXPECT_FALSE (entry.first->getToggleState());

    e.tailFader.slider.onDragStart();
    EXPECT_EQ (steps(), 3u);
    EXPECT_EQ (e.envelopeEditor.target, EnvelopeEditor::Target::amp);

    e.lengthSlider.onDragStart();
    e.keyBar.glideSlider.onDragStart();
    // Two hooks have run since the last count, one step each: 3 + 2 = 5.
    EXPECT_EQ (steps(), 5u);

    // A press on OSC is seen by the window first, which records the step its click will change.
    const auto press = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f,
                                         0.0f, 0.0f, 0.0f, 0.0f, &e.oscButton, &e.oscButton, juce::Time::getCurrentTime(),
                                         {}, juce::Time::getCurrentTime(), 1, false);
    // The event names the OSC button as its component but is handed to the window's own mouseDown,
    // as happens when a parent listens to the mouse events of its children.
    e.mouseDown (press);
    EXPECT_EQ (steps(), 6u);

    // A press on a knob's name is no gesture.
    const auto onLabel = press.withNewPosition (juce::Point<float>()).getEventRelativeTo (&e.oscGainKnob.nameLabel);
    // getEventRelativeTo makes the name label the event's component, so what differs from the
    // press above is where it landed. The count has to stay at 6.
    e.mouseDown (onLabel);
    EXPECT_EQ (steps(), 6u);
}

// Pins the layout to the pixel. A deliberate change of one height or margin moves the areas below
// or beside it, so expect to update several numbers together.
TEST (PluginEditor, LayoutSlicesTheStandardWindow)
{
    OpenWindow w;
    auto& e = *w.editor;
    // Fatal, because the numbers below hold only for a window of 980 x 724.
    ASSERT_EQ (e.getBounds().withZeroOrigin(), juce::Rectangle<int> (0, 0, 980, 724));

    // The bands add up from top to bottom: 44 + 104 = 148, then 300 of envelope to 448, a gap of
    // 12 to 460, 230 of panels to 690 and 34 of footer to 724.
    EXPECT_EQ (e.headerArea, juce::Rectangle<int> (0, 0, 980, 44));
    EXPECT_EQ (e.tabStripArea, juce::Rectangle<int> (0, 44, 980, 104));
    EXPECT_EQ (e.envelopeArea, juce::Rectangle<int> (14, 148, 952, 300));
    EXPECT_EQ (e.envelopeEditor.getBounds(), e.envelopeArea);
    // Three equal columns between margins of 14: 14 + 304 = 318, a gap of 20 to 338, 642 and
    // another 20 to 662, and the last one ends at 966 = 980 - 14.
    EXPECT_EQ (e.oscArea, juce::Rectangle<int> (14, 460, 304, 230));
    EXPECT_EQ (e.clickArea, juce::Rectangle<int> (338, 460, 304, 230));
    EXPECT_EQ (e.fxArea, juce::Rectangle<int> (662, 460, 304, 230));
    EXPECT_EQ (e.toastArea, juce::Rectangle<int> (0, 690, 980, 34));

    // Header slices from the right end.
    EXPECT_EQ (e.scaleButton.getBounds(), juce::Rectangle<int> (914, 10, 52, 24));
    // The scale button to the right starts at 914, so help, ending at 906, leaves 8 pixels between
    // them. Both are centred in the 44 pixel header: 10 + 24 + 10 and 12 + 20 + 12.
    EXPECT_EQ (e.helpButton.getBounds(), juce::Rectangle<int> (886, 12, 20, 20));
    EXPECT_EQ (e.undoButton.getBounds(), juce::Rectangle<int> (504, 10, 28, 24));
    EXPECT_EQ (e.presetBox.getBounds(), juce::Rectangle<int> (210, 10, 160, 24));

    // Tab strip.
    EXPECT_EQ (e.ampTab.getBounds(), juce::Rectangle<int> (76, 54, 54, 26));
    // The fader is stacked in the strip without a gap: 52 + 46 = 98, where its label begins.
    EXPECT_EQ (e.punchFader.slider.getBounds().getY(), 52);
    EXPECT_EQ (e.punchFader.slider.getHeight(), 46);
    EXPECT_EQ (e.punchFader.label.getBounds().getY(), 98);
    EXPECT_EQ (e.zeroCentsButton.getBounds().getY(), 118);
    EXPECT_EQ (e.zeroCentsButton.getHeight(), 22);
    EXPECT_EQ (e.lengthCaption.getBounds(), juce::Rectangle<int> (14, 116, 54, 26));
    EXPECT_EQ (e.keytrackButton.getBounds().getRight(), 966);

    // Knob cells: OSC rows of 96 from y 490, the slider the largest square above name and value.
    EXPECT_EQ (e.oscHarmKnob.nameLabel.getBounds(), juce::Rectangle<int> (14, 572, 76, 14));
    EXPECT_EQ (e.oscHarmKnob.valueLabel.getBounds(), juce::Rectangle<int> (14, 556, 76, 16));
    // The cell is 76 wide and 96 high. Value (16) and name (14) leave 96 - 30 = 66 for the square,
    // which is centred at 14 + (76 - 66) / 2 = 19. The parts meet at 490 + 66 = 556 and 556 + 16 =
    // 572.
    EXPECT_EQ (e.oscHarmKnob.slider.getBounds(), juce::Rectangle<int> (19, 490, 66, 66));
    // The second row starts at 490 + 96 = 586 and ends at 586 + 96 = 682.
    EXPECT_EQ (e.oscH2Knob.nameLabel.getBounds().getBottom(), 682);

    // The keytrack strip moves only the footer.
    e.stripHeight = PelloryEditor::KeyBar::openHeight;
    // stripHeight has to be set before the resize, because the layout is worked out during
    // setSize. The strip takes 62 pixels from y 690, so the footer starts at 752 and still ends at
    // the window's lower edge, 786.
    e.setSize (980, 724 + e.stripHeight);
    EXPECT_EQ (e.stripArea, juce::Rectangle<int> (0, 690, 980, 62));
    EXPECT_EQ (e.keyBar.getBounds(), e.stripArea);
    EXPECT_EQ (e.toastArea, juce::Rectangle<int> (0, 752, 980, 34));
    EXPECT_EQ (e.oscArea, juce::Rectangle<int> (14, 460, 304, 230));

    // Too narrow a window gives zero widths, never negative ones.
    e.setSize (200, 724);
    EXPECT_EQ (e.presetBox.getWidth(), 0);
    for (auto* child : e.getChildren())
        EXPECT_GE (child->getWidth(), 0);
}

TEST (PluginEditor, WindowScaleIsTheEditorScaleFactorAndPersistsOnlyFromTheMenu)
{
    OpenWindow w;
    auto& e = *w.editor;
    EXPECT_EQ (e.scaleButton.getButtonText(), "100%");
    EXPECT_FALSE (w.processor.parameters.state.hasProperty ("guiScale")) << "opening writes no scale";

    // 0 is what a JUCE menu returns when it is dismissed, so it has to leave the scale alone.
    e.applyScaleChoice (0);
    EXPECT_FLOAT_EQ (e.guiScale, 1.0f);

    e.applyScaleChoice (150);
    EXPECT_EQ (e.scaleButton.getButtonText(), "150%");
    // The choice is a percentage and acts through the transform: the editor's own size stays 980 x
    // 724, while its bounds in the parent become 980 * 1.5 = 1470 and 724 * 1.5 = 1086.
    EXPECT_EQ (e.getWidth(), 980);
    EXPECT_EQ (e.getHeight(), 724);
    EXPECT_EQ (e.getBoundsInParent().withZeroOrigin(), juce::Rectangle<int> (0, 0, 1470, 1086));
    EXPECT_DOUBLE_EQ ((double) w.processor.parameters.state.getProperty ("guiScale"), 1.5);
    EXPECT_DOUBLE_EQ (EditorSettings::read().guiScale, 1.5) << "and the user's settings";

    // A new window of the same instance opens at the stored scale, clamped to 0.5 .. 1.5.
    for (const auto& [stored, expected, text] : { std::tuple<double, float, const char*> { 1.5, 1.5f, "150%" },
                                                  { 2.0, 1.5f, "150%" }, { 0.3, 0.5f, "50%" }, { 0.75, 0.75f, "75%" } })
    {
        // The scale is read when an editor is created, so each stored value needs a new window on
        // the same processor.
        w.processor.editorBeingDeleted (w.editor.get());
        w.editor.reset();
        w.processor.parameters.state.setProperty ("guiScale", stored, nullptr);
        w.editor.reset (dynamic_cast<PelloryEditor*> (w.processor.createEditorIfNeeded()));
        EXPECT_FLOAT_EQ (w.editor->guiScale, expected) << stored;
        EXPECT_EQ (w.editor->scaleButton.getButtonText(), text);
        EXPECT_EQ (w.editor->getTransform(), juce::AffineTransform::scale (expected));
        // Clamping applies to the window only: a stored 2.0 opens at 1.5 and still reads 2.0
        // afterwards.
        EXPECT_DOUBLE_EQ ((double) w.processor.parameters.state.getProperty ("guiScale"), stored) << "opening writes nothing";
    }
}

// A VST3 host sets its own scale on the window right after creating it; the stored window scale
// must survive that and ride on top of it, also when the menu changes it later.
TEST (PluginEditor, TheHostsScaleMultipliesTheWindowScale)
{
    OpenWindow w;
    // The window is reopened so that 1.25 is already stored when the new editor is created.
    w.processor.editorBeingDeleted (w.editor.get());
    w.editor.reset();
    w.processor.parameters.state.setProperty ("guiScale", 1.25, nullptr);
    w.editor.reset (dynamic_cast<PelloryEditor*> (w.processor.createEditorIfNeeded()));
    auto& e = *w.editor;

    // The steps run in order on one window, and each builds on the scale and host factor left by
    // those before it.
    struct Step { std::function<void()> act; float transform; const char* what; };
    const Step steps[] {
        { [&] { e.setScaleFactor (1.0f); }, 1.25f, "the host's 1 keeps the stored 125 %" },
        { [&] { e.setScaleFactor (2.0f); }, 2.5f, "a host at 200 %" },
        { [&] { e.applyScaleChoice (50); }, 1.0f, "the menu's 50 % on that host" },
        { [&] { e.setScaleFactor (std::nanf ("")); }, 0.5f, "a host factor that is no number counts as 1" },
        { [&] { e.setScaleFactor (-3.0f); }, 0.5f, "so does a negative one" },
    };

    for (const auto& step : steps)
    {
        // The expected transform is window scale times host factor: 1.25 * 2 = 2.5, then 0.5 * 2 =
        // 1.0, and 0.5 * 1 once the host's factor is unusable.
        step.act();
        EXPECT_EQ (e.getTransform(), juce::AffineTransform::scale (step.transform)) << step.what;
        EXPECT_EQ (e.getWidth(), PelloryEditor::windowWidth) << step.what;
    }

    // The button shows the window's own scale, without the host's share.
    EXPECT_EQ (e.scaleButton.getButtonText(), "50%");
}

TEST (PluginEditor, RegionBoxStoresTypedBoundaries)
{
    OpenWindow w;
    auto& e = *w.editor;
    auto& state = w.processor.parameters.state;

    e.openRegionBox (0);
    EXPECT_TRUE (e.regionBox.isVisible());
    EXPECT_EQ (e.regionBox.getText(), "4000 Hz");
    const auto slider = e.punchFader.slider.getBounds();
    // The box is 72 wide and centred over the fader, so its centre lies half of that, 36, right of
    // its left edge.
    EXPECT_EQ (e.regionBox.getBounds().getCentre().getX(), slider.getX() + (slider.getWidth() - 72) / 2 + 36);

    // A negative stored value means that the property must not exist afterwards. undoSteps is the
    // total so far, not the steps of that case.
    struct Case { int index; const char* typed; const char* property; double stored; size_t undoSteps; };
    // The order counts, as state and history carry over: 20000 is held to 10000 and takes the
    // first step, 180 the second, and "abc", which holds no number, leaves both the 180 and the
    // count of 2.
    for (const auto& c : { Case { 2, "12 kHz", "hzBody", -1.0, 0 }, Case { 0, "20000", "hzAttack", 10000.0, 1 },
                           Case { 1, "180 Hz", "hzPunch", 180.0, 2 }, Case { 1, "abc", "hzPunch", 180.0, 2 } })
    {
        e.openRegionBox (c.index);
        e.regionBox.setText (c.typed, false);
        // Commits directly, without a key press. The box is hidden after each commit, also when
        // nothing was stored, which is why the loop opens it again.
        e.commitRegionBox();
        EXPECT_FALSE (e.regionBox.isVisible());
        EXPECT_EQ (w.processor.undoStack.size(), c.undoSteps) << c.typed;
        if (c.stored < 0.0)
            EXPECT_FALSE (state.hasProperty (c.property)) << c.typed;
        else
            EXPECT_DOUBLE_EQ ((double) state.getProperty (c.property), c.stored) << c.typed;
    }
}

TEST (PluginEditor, OpensAndPaintsHeadless)
{
    OpenWindow w;
    auto& e = *w.editor;
    // The toast is painted only until its expiry time; a minute ahead keeps it up however slowly
    // the test runs.
    e.toastText = "IMPORT FAILED: A TEST";
    e.toastExpiry = juce::Time::currentTimeMillis() + 60000;

    // At scale 1 one image pixel is one unit of the layout, so the points below can be taken from
    // the layout's numbers.
    const auto image = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 980);
    ASSERT_EQ (image.getHeight(), 724);
    // The three points avoid the controls: x 2 is left of the envelope area, which begins at 14, x
    // 970 is right of the panels, which end at 966, and y 44 is the first row below the header.
    EXPECT_EQ (image.getPixelAt (2, 400).getARGB(), 0xff26282cu) << "window background";
    EXPECT_EQ (image.getPixelAt (970, 700).getARGB(), 0xff222428u) << "footer band";
    EXPECT_EQ (image.getPixelAt (970, 44).getARGB(), 0xff17181bu) << "line under the header";

    // An expiry of 0 lies in the past, so this second picture takes the footer's path without a
    // toast.
    e.toastExpiry = 0;
    const auto withWordmark = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (withWordmark.isValid());
}
