/*
 * Takes PelloryProcessor instances through edits, undo and redo, and checks which state comes
 * back. The usual order is to record a step while the old state is still in place, make the
 * change, then undo. An undo puts the state it leaves on redoStack, which is what a later redo
 * returns to. The flags of pushUndo choose how much a step holds: parameters and curves, those
 * plus the click, or a full state kept as XML. Checks before and after settle tell an immediate
 * restore from one that later updates could disturb.
 */
#include "processor/ClickLayer.h"
#include "support/CurveFixtures.h"
#include "support/ProcessorRig.h"
#include "support/ShapeRows.h"

#include <gtest/gtest.h>

#include <map>

using namespace ProcessorRig;
using CurveFixtures::values;

namespace
{
    /** Counts the value-changed notifications of every parameter, by id. */
    struct NotificationCounter : juce::AudioProcessorParameter::Listener
    {
        explicit NotificationCounter (PelloryProcessor& p) : processor (p)
        {
            for (auto* param : processor.getParameters())
                param->addListener (this);
        }

        // Reads the processor's parameter list again, so the counter must be destroyed before the
        // processor. Declaring it after the processor in a test gives that order.
        ~NotificationCounter() override
        {
            for (auto* param : processor.getParameters())
                param->removeListener (this);
        }

        void parameterValueChanged (int index, float) override
        {
            // The index is a position in the processor's parameter list. A parameter that is not a
            // RangedAudioParameter has no paramID to count under and is skipped.
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
                ++counts[ranged->paramID];
        }

        void parameterGestureChanged (int, bool) override {}

        PelloryProcessor& processor;
        std::map<juce::String, int> counts;
    };
}

TEST (UndoHistory, KeepsTheNewest64StepsAndUndoesEachOnce)
{
    PelloryProcessor p;

    // Runs 65 times, one push more than the history holds, so the last round has to drop the
    // oldest step. The steps left hold glide 1 to 64.
    for (int i = 0; i <= 64; ++i)
    {
        setPlain (p, "glide", (float) i);
        p.pushUndo (false);
        EXPECT_LE (p.undoStack.size(), PelloryProcessor::maxUndoSteps);
    }

    // No push follows this edit. The value 200 survives because the first undo saves it for redo.
    setPlain (p, "glide", 200.0f);
    ASSERT_EQ (p.undoStack.size(), 64u);
    EXPECT_EQ (plain (p, "glide"), 200.0f);

    // The newest step comes back first: k = 1 gives glide 64 and k = 64 gives glide 1. Each undo
    // moves one step between the stacks, so their sizes keep adding up to 64.
    for (int k = 1; k <= 64; ++k)
    {
        p.undo();
        EXPECT_EQ (plain (p, "glide"), (float) (65 - k)) << k;
        EXPECT_EQ (p.undoStack.size() + p.redoStack.size(), 64u);
    }

    // The first push (glide 0) is gone: the 65th undo does nothing.
    const int version = p.stateVersion.load();
    p.undo();
    EXPECT_EQ (plain (p, "glide"), 1.0f);
    EXPECT_EQ (p.stateVersion.load(), version);
    EXPECT_EQ (p.redoStack.size(), 64u);

    for (int k = 1; k <= 64; ++k)
        p.redo();

    EXPECT_EQ (plain (p, "glide"), 200.0f);
    EXPECT_TRUE (p.redoStack.empty());
    p.redo();
    EXPECT_EQ (plain (p, "glide"), 200.0f);
}

TEST (UndoHistory, ANewEditClearsTheRedoSteps)
{
    PelloryProcessor p;
    p.pushUndo (false);
    p.pushUndo (true);
    p.undo();
    p.undo();
    ASSERT_EQ (p.redoStack.size(), 2u);

    p.pushUndo (false);
    EXPECT_TRUE (p.redoStack.empty());
    EXPECT_EQ (p.undoStack.size(), 1u);

    p.undo();
    ASSERT_EQ (p.redoStack.size(), 1u);
    // Pushing a ready-made snapshot must clear the redo steps just as pushUndo does.
    p.pushUndoStep (p.takeSnapshot (true, true));
    EXPECT_TRUE (p.redoStack.empty());
}

TEST (UndoHistory, UndoAndRedoRestoreParametersCurvesLengthAndPitchOffset)
{
    PelloryProcessor p;

    const auto setKick = [&p] (float length, float offset, float outGain, float ampPeak, float knobCurveStart)
    {
        setPlain (p, "length", length);
        setPlain (p, "pitchOffset", offset);
        setPlain (p, "outGain", outGain);
        settle();

        // Works on a copy of the current envelopes, so curves not named here keep their points
        // when the set is handed back.
        auto curves = *p.getEnvelopes();
        curves.amp.points = { { 0.0f, ampPeak }, { 0.3f, ampPeak * 0.5f }, { 1.0f, 0.0f } };
        curves.curves[Curve::distAmt].points = { { 0.0f, knobCurveStart }, { 1.0f, 0.9f } };
        p.setEnvelopes (curves);
        settle();
    };

    const auto expectKick = [&p] (float length, float offset, float outGain, float ampPeak, float knobCurveStart, const char* label)
    {
        const auto curves = p.getEnvelopes();
        EXPECT_NEAR (plain (p, "length"), length, 0.01f) << label;
        EXPECT_NEAR (plain (p, "pitchOffset"), offset, 1.0e-4f) << label;
        EXPECT_NEAR (plain (p, "outGain"), outGain, 1.0e-4f) << label;
        EXPECT_EQ (values (curves->amp), (std::vector<float> { ampPeak, ampPeak * 0.5f, 0.0f })) << label;
        EXPECT_EQ (values (curves->curves[Curve::distAmt]), (std::vector<float> { knobCurveStart, 0.9f })) << label;
        // setKick does not set the distAmt knob itself. The knob is expected to equal the first
        // point of its curve, 0.2 for the first kick and 0.7 for the second.
        EXPECT_NEAR (plain (p, "distAmt"), knobCurveStart, 1.0e-4f) << label;
    };

    setKick (420.0f, -3.5f, -6.0f, 0.9f, 0.2f);
    p.pushUndo (false);
    setKick (1300.0f, 7.25f, 1.5f, 0.6f, 0.7f);

    p.undo();
    // Checked before settle as well, so the restore has to be complete when undo returns.
    expectKick (420.0f, -3.5f, -6.0f, 0.9f, 0.2f, "after undo");
    settle();
    expectKick (420.0f, -3.5f, -6.0f, 0.9f, 0.2f, "after the update that follows undo");
    EXPECT_FLOAT_EQ (p.cachedLength, p.readParams().length);

    p.redo();
    settle();
    expectKick (1300.0f, 7.25f, 1.5f, 0.6f, 0.7f, "after redo");
}

TEST (UndoHistory, StepsWithTheClickBringItBackAndPlainStepsLeaveIt)
{
    PelloryProcessor p;
    ProcessorRig::withoutStartupPreset (p);
    ASSERT_TRUE (p.loadFactoryClick (ClickLayer::factoryClickNames()[0]));
    const auto before = p.activeClick.load();

    p.pushUndo (true);
    p.setBlankClick();
    p.pushUndo (false);
    setPlain (p, "clickGain", -9.0f);
    const auto blank = p.activeClick.load();

    p.undo(); // the knob gesture: the click stays
    EXPECT_EQ (p.activeClick.load(), blank);
    EXPECT_EQ (plain (p, "clickGain"), 0.0f);
    // The redo step takes its kind from the step being undone: no click here, but a click after
    // the next undo.
    EXPECT_FALSE (p.redoStack.back().withClick);

    p.undo(); // the stroke: the click before it comes back
    EXPECT_EQ (p.activeClick.load(), before);
    EXPECT_EQ (p.clickName, before->name);
    ASSERT_TRUE (p.redoStack.back().withClick);
    EXPECT_EQ (p.redoStack.back().click, blank);

    p.redo();
    EXPECT_EQ (p.activeClick.load(), blank);
}

TEST (UndoHistory, FullStepsGiveBackExactlyTheKickBefore)
{
    PelloryProcessor p;
    ASSERT_TRUE (p.loadFactoryClick (ClickLayer::factoryClickNames()[2]));
    p.setOscShape (ShapeRows::shapeOf ({ ShapeRows::sine (1.0, 0.0), ShapeRows::sine (0.9, 0.2), ShapeRows::sine (0.8, 0.4) }));
    p.parameters.state.setProperty ("importChoice", 1, nullptr);
    p.presetName = "Before";
    setPlain (p, "length", 350.0f);
    settle();

    const auto kickBefore = documentText (p);
    const auto clickBefore = p.activeClick.load()->name;

    // What loading a preset or importing does: a full step, then a whole other kick.
    p.pushUndo (true, true);
    ASSERT_NE (p.undoStack.back().stateXml, nullptr);

    {
        PelloryProcessor other;
        setPlain (other, "length", 900.0f);
        other.presetName = "After";
        other.setBlankClick();
        other.setSourceSample (other.activeClick.load());
        settle();
        p.applyStateXml (*other.createStateXml());
    }

    settle();
    const auto kickAfter = documentText (p);
    ASSERT_NE (kickAfter, kickBefore);
    EXPECT_EQ (p.activeShape.load(), nullptr);

    // Cleared first, so that a true value afterwards comes from the undo and not from the earlier
    // setup.
    p.resetRequested.store (false);
    p.undo();
    EXPECT_TRUE (p.resetRequested.load());
    settle();

    EXPECT_EQ (documentText (p), kickBefore);
    EXPECT_EQ (p.activeClick.load()->name, clickBefore);
    EXPECT_NE (p.activeShape.load(), nullptr);
    EXPECT_EQ (p.sourceSample.load(), nullptr);
    EXPECT_EQ (p.stateCache.importChoice.load(), 1);
    EXPECT_EQ (p.presetName, "Before");

    // The redo step taken at that moment is a full one too.
    ASSERT_EQ (p.redoStack.size(), 1u);
    EXPECT_NE (p.redoStack.back().stateXml, nullptr);

    p.redo();
    settle();
    EXPECT_EQ (documentText (p), kickAfter);
    EXPECT_NE (p.undoStack.back().stateXml, nullptr);
}

TEST (UndoHistory, UnchangedParametersAreNotSetAgainExceptLengthAndPitchOffset)
{
    PelloryProcessor p;
    setPlain (p, "oscGain", -4.0f);
    settle();

    p.pushUndo (false);
    // Attached after the edit and the push, so only notifications from the undo are counted.
    // Nothing changed since the push, so the step holds the current values.
    NotificationCounter counter (p);
    p.undo();

    for (const auto& [id, count] : counter.counts)
        EXPECT_TRUE (id == "length" || id == "pitchOffset") << id.toStdString() << " notified " << count << " times";

    // Looking up a missing id inserts a zero, so a parameter that was not notified fails here. The
    // loop above must run before these lookups.
    EXPECT_EQ (counter.counts["length"], 1);
    EXPECT_EQ (counter.counts["pitchOffset"], 1);
}

TEST (UndoHistory, StepsSkipParametersTheTreeDoesNotHold)
{
    PelloryProcessor p;
    auto step = p.takeSnapshot (false, false);
    ASSERT_EQ (step.params.size(), 43u);
    EXPECT_EQ (step.params.front().first, "length");

    // The unknown id goes in front of the real entries. If restoring stopped there, velocity would
    // stay at 0.9 and not return to the 0.5 it had in the snapshot.
    step.params.insert (step.params.begin(), { "noSuchParameter", 0.5f });
    setPlain (p, "velocity", 0.9f);
    p.pushUndoStep (step);
    p.undo();

    EXPECT_NEAR (plain (p, "velocity"), 0.5f, 1.0e-6f);
}
