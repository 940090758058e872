#include "processor/PluginProcessor.h"
#include "support/KickSignals.h"
#include "support/ProcessorRig.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
    constexpr double rate = 44100.0;

    /** A swept kick with a short noise burst on top, so that a SAMPLE split leaves a top. The
        right channel, when there is one, is the left a little quieter with its own burst. */
    juce::File writeKick (const juce::String& name, int channels)
    {
        KickSignals::SweptKick kick;
        kick.seconds = 0.6f;
        kick.noiseMs = 4.0f;
        kick.noiseLevel = 0.4f;

        const auto left = kick.render (rate, 7);
        juce::AudioBuffer<float> audio (channels, left.getNumSamples());
        audio.copyFrom (0, 0, left, 0, 0, left.getNumSamples());

        if (channels > 1)
        {
            const auto right = kick.render (rate, 11);
            audio.copyFrom (1, 0, right, 0, 0, right.getNumSamples());
            audio.applyGain (1, 0, right.getNumSamples(), 0.8f);
        }

        const auto file = makeScratchFolder ("reanalysis-" + name).getChildFile (name + ".wav");
        EXPECT_TRUE (TestAudioFiles::write (file, audio, rate));
        return file;
    }

    juce::String property (PelloryProcessor& p, const char* id)
    {
        return p.parameters.state.getProperty (id).toString();
    }

    /** Moves the crossover the way a host does and lets the asynchronous update run. */
    void moveCrossover (PelloryProcessor& p, float hz)
    {
        ProcessorRig::setPlain (p, "importSplit", hz);
        ProcessorRig::settle();
    }
}

//==============================================================================
TEST (Reanalysis, ACrossoverMoveResplitsOnlyASampleKick)
{
    const auto file = writeKick ("crossover", 1);

    struct Case { int choice; bool resplits; };
    const Case cases[] = { { 0, true }, { 1, false }, { 2, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.choice);
        PelloryProcessor p;
        ASSERT_EQ (p.importWithChoice (file, c.choice), "");
        ProcessorRig::settle();

        const auto before = p.getEnvelopes();
        const auto clickBefore = p.activeClick.load();
        const auto shapeBefore = p.activeShape.load();
        const auto importLPBefore = property (p, "importLP");
        const auto undoBefore = p.undoStack.size();

        moveCrossover (p, 250.0f);
        EXPECT_EQ (p.cachedImportSplit, ProcessorRig::plain (p, "importSplit"));

        const auto after = p.getEnvelopes();

        if (c.resplits)
        {
            // Analysed again at the new crossover: another body, another top, one undo step.
            auto settings = p.analysisSettings();
            const auto source = p.sourceSample.load();
            const auto expected = SampleAnalysis::analyse (PelloryProcessor::monoMix (source->buffer), source->sampleRate, settings);
            ASSERT_TRUE (expected.ok);
            EXPECT_TRUE (ProcessorRig::samePoints (after->pitch, expected.pitch));
            EXPECT_TRUE (ProcessorRig::samePoints (after->amp, expected.amp));
            EXPECT_NE (p.activeClick.load(), clickBefore);
            EXPECT_TRUE (p.clickName.endsWith (" (top)"));
            EXPECT_EQ ((double) p.parameters.state.getProperty ("importLP"), (double) ProcessorRig::plain (p, "importSplit"));
            EXPECT_EQ (p.undoStack.size(), undoBefore + 1);
        }
        else
        {
            EXPECT_TRUE (ProcessorRig::samePoints (after->pitch, before->pitch));
            EXPECT_TRUE (ProcessorRig::samePoints (after->amp, before->amp));
            EXPECT_EQ (p.activeClick.load(), clickBefore);
            EXPECT_EQ (p.activeShape.load(), shapeBefore);
            EXPECT_EQ (property (p, "importLP"), importLPBefore);
            EXPECT_EQ (p.undoStack.size(), undoBefore);
        }
    }
}

TEST (Reanalysis, ACrossoverMoveKeepsTheLengthAndAClickTheUserChose)
{
    PelloryProcessor p;
    ASSERT_EQ (p.importWithChoice (writeKick ("chosen-click", 1), 0), "");
    ProcessorRig::settle();

    ASSERT_TRUE (p.loadFactoryClick ("Click 4"));
    ProcessorRig::setPlain (p, "length", 480.0f);
    ProcessorRig::settle();
    const auto click = p.activeClick.load();

    moveCrossover (p, 300.0f);

    EXPECT_EQ (p.activeClick.load(), click);
    EXPECT_EQ (p.clickName, "Click 4");
    EXPECT_FLOAT_EQ (ProcessorRig::plain (p, "length"), 480.0f);
    EXPECT_EQ ((double) p.parameters.state.getProperty ("importLP"), (double) ProcessorRig::plain (p, "importSplit"));

    // The new curves were made for the analysed length and laid out for the present one.
    const auto source = p.sourceSample.load();
    const auto expected = SampleAnalysis::analyse (PelloryProcessor::monoMix (source->buffer), source->sampleRate, p.analysisSettings());
    ASSERT_TRUE (expected.ok);
    ASSERT_GT (std::abs (expected.lengthMs - 480.0f), 1.0f);
    EnvelopeSet rescaled;
    rescaled.pitch = expected.pitch;
    rescaled.amp = expected.amp;
    rescaled.rescaleForLength (expected.lengthMs, 480.0f);

    const auto published = p.getEnvelopes();
    EXPECT_TRUE (ProcessorRig::samePoints (published->pitch, rescaled.pitch));
    EXPECT_TRUE (ProcessorRig::samePoints (published->amp, rescaled.amp));
    EXPECT_FLOAT_EQ (ProcessorRig::plain (p, "oscPhase"), p.parameters.getParameter ("oscPhase")->convertFrom0to1 (
                                                               p.parameters.getParameter ("oscPhase")->convertTo0to1 (expected.startPhase)));
}

TEST (Reanalysis, ARunOfResplitsAtMostFifteenHundredMillisecondsApartRecordsOneStep)
{
    PelloryProcessor p;
    ASSERT_EQ (p.importWithChoice (writeKick ("undo-run", 1), 0), "");
    ProcessorRig::settle();

    std::uint32_t now = 100000;
    p.millisecondCounter = [&now] { return now; };

    const auto kickBeforeRun = ProcessorRig::preview (p);
    const auto stepsBefore = p.undoStack.size();

    // Moves at the given clock times; the undo stack grows only where a gap exceeds 1500 ms.
    struct Move { std::uint32_t at; float hz; size_t steps; };
    const Move moves[] = {
        { 100000, 300.0f, 1 }, { 100500, 350.0f, 1 }, { 101000, 400.0f, 1 },
        { 102500, 450.0f, 1 },   // exactly 1500 ms later: still the same run
        { 104001, 500.0f, 2 },   // 1501 ms later: a new step
        { 106500, 550.0f, 3 },
    };

    for (const auto& m : moves)
    {
        SCOPED_TRACE (m.at);
        now = m.at;
        moveCrossover (p, m.hz);
        EXPECT_EQ (p.lastResplitMs, m.at);
        EXPECT_EQ (p.undoStack.size(), stepsBefore + m.steps);
    }

    // Undoing the three steps gives back the kick as it was before the first move, top included.
    for (int i = 0; i < 3; ++i)
        p.undo();

    ProcessorRig::settle();
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), kickBeforeRun));
}

TEST (Reanalysis, UndoingACrossoverMoveKeepsItsRedo)
{
    PelloryProcessor p;
    ASSERT_EQ (p.importWithChoice (writeKick ("undo-redo", 1), 0), "");
    ProcessorRig::settle();

    std::uint32_t now = 200000;
    p.millisecondCounter = [&now] { return now; };

    const auto kickBefore = ProcessorRig::preview (p);
    moveCrossover (p, 300.0f);
    const auto kickMoved = ProcessorRig::preview (p);
    const auto steps = p.undoStack.size();

    // Long after the move, as a user would press undo: the restored kick was split at the
    // restored crossover, so the update must not split it again and record a new step.
    now += 5000;
    p.undo();
    ProcessorRig::settle();

    EXPECT_EQ (p.undoStack.size(), steps - 1);
    ASSERT_EQ (p.redoStack.size(), 1u);
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), kickBefore));

    p.redo();
    ProcessorRig::settle();
    EXPECT_EQ (p.undoStack.size(), steps);
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), kickMoved));
}

TEST (Reanalysis, UndoingAPlainStepWithItsClickDoesNotSplitAgain)
{
    PelloryProcessor p;
    ASSERT_EQ (p.importWithChoice (writeKick ("plain-step", 1), 0), "");
    ProcessorRig::settle();

    std::uint32_t now = 300000;
    p.millisecondCounter = [&now] { return now; };

    moveCrossover (p, 300.0f);
    const auto kickAt300 = ProcessorRig::preview (p);

    // A gesture's plain step (click included) within the run, then the crossover moves on.
    now += 500;
    p.pushUndo (true);
    moveCrossover (p, 350.0f);
    const auto steps = p.undoStack.size();

    // The step holds the curves and the top split at 300 Hz: undoing it long after must not
    // split them again, which would record a new step and drop the redo.
    now += 10000;
    p.undo();
    ProcessorRig::settle();

    EXPECT_EQ (p.undoStack.size(), steps - 1);
    EXPECT_EQ (p.redoStack.size(), 1u);
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), kickAt300));
}

TEST (Reanalysis, AFailedOrImpossibleResplitChangesNothing)
{
    PelloryProcessor p;
    std::uint32_t now = 50000;
    p.millisecondCounter = [&now] { return now; };
    p.initPreset();

    // No imported kick: a crossover move only records the crossover.
    moveCrossover (p, 700.0f);
    EXPECT_EQ (p.cachedImportSplit, ProcessorRig::plain (p, "importSplit"));
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_EQ (p.lastResplitMs, 0u);
    EXPECT_EQ (p.reanalyseWithChoice (0), "No imported kick to re-analyse");
    EXPECT_EQ (p.reanalyseWithChoice (1), "No imported kick to re-analyse");
    EXPECT_EQ (p.resplit (false), "");
    EXPECT_TRUE (p.undoStack.empty());

    // A source the analysis rejects: nothing but the crossover changes.
    auto silent = std::make_shared<ClickSample>();
    silent->buffer.setSize (1, 22050);
    silent->buffer.clear();
    p.setSourceSample (silent);
    const auto curves = p.getEnvelopes();

    EXPECT_EQ (p.resplit (false), "Sample is silent");
    EXPECT_EQ (p.getEnvelopes(), curves);
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_EQ (p.lastResplitMs, 0u);
    EXPECT_FALSE (p.parameters.state.hasProperty ("importLP"));
}

TEST (Reanalysis, SwitchingBackToSynthesisGivesTheFirstSynthesisKickBackExactly)
{
    for (const int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        PelloryProcessor p;
        ASSERT_EQ (p.importWithChoice (writeKick ("switch-" + juce::String (channels), channels), 0), "");
        ProcessorRig::settle();

        // SAMPLE -> SYNTHESIS: no memory yet, so the source is analysed as SYNTHESIS.
        p.setParam ("oscOn", 0.0f);
        p.setParam ("clickOn", 0.0f);
        ASSERT_EQ (p.reanalyseWithChoice (1), "");
        ProcessorRig::settle();
        EXPECT_EQ (p.stateCache.importChoice.load(), 1);
        EXPECT_NE (p.activeShape.load(), nullptr);
        EXPECT_EQ (p.clickName, " ");
        EXPECT_EQ (ProcessorRig::plain (p, "oscOn"), 1.0f);
        EXPECT_EQ (ProcessorRig::plain (p, "clickOn"), 1.0f);
        EXPECT_EQ (p.activeShape.load()->side.empty(), channels == 1);

        const auto firstSynthesis = ProcessorRig::preview (p);
        const auto firstDocument = ProcessorRig::documentText (p);

        // SYNTHESIS -> SAMPLE: remembered, then imported again with the top as its click.
        ASSERT_EQ (p.reanalyseWithChoice (0), "");
        ProcessorRig::settle();
        EXPECT_TRUE (p.parameters.state.hasProperty ("synthMemory"));
        EXPECT_TRUE (p.clickName.endsWith (" (top)"));
        EXPECT_EQ (p.activeShape.load(), nullptr);
        EXPECT_FALSE (ProcessorRig::sameAudio (ProcessorRig::preview (p), firstSynthesis));

        // SAMPLE -> SYNTHESIS again: the memory, not a new analysis.
        ASSERT_EQ (p.reanalyseWithChoice (1), "");
        ProcessorRig::settle();
        EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), firstSynthesis));
        EXPECT_EQ (ProcessorRig::documentText (p), firstDocument);
        EXPECT_FALSE (p.parameters.state.hasProperty ("synthMemory"));
    }
}

TEST (Reanalysis, TheMemoryIsTheStateDocumentInXmlText)
{
    PelloryProcessor p;
    ASSERT_EQ (p.importWithChoice (writeKick ("memory-text", 1), 1), "");
    ProcessorRig::settle();

    const auto expected = p.createStateXml()->toString();
    ASSERT_EQ (p.reanalyseWithChoice (2), "");
    const auto text = property (p, "synthMemory");

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (text, expected);
    EXPECT_EQ (p.stateCache.importChoice.load(), 2);
}

TEST (Reanalysis, SwitchesRecordFullStepsThatUndoGivesBackExactly)
{
    PelloryProcessor p;
    ASSERT_EQ (p.importWithChoice (writeKick ("switch-undo", 2), 1), "");
    ProcessorRig::settle();
    const auto synthesis = ProcessorRig::preview (p);
    const auto synthesisClick = p.activeClick.load();

    // Away from SYNTHESIS: one undo gives the SYNTHESIS kick back, click and wave table included.
    ASSERT_EQ (p.reanalyseWithChoice (0), "");
    ProcessorRig::settle();
    const auto sample = ProcessorRig::preview (p);
    const auto sampleClick = p.activeClick.load();
    p.undo();
    ProcessorRig::settle();
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), synthesis));
    EXPECT_EQ (p.activeClick.load()->buffer.getNumSamples(), synthesisClick->buffer.getNumSamples());

    // Back from the memory: one undo gives the SAMPLE kick back, its top included.
    p.redo();
    ProcessorRig::settle();
    ASSERT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), sample));
    ASSERT_EQ (p.reanalyseWithChoice (1), "");
    ProcessorRig::settle();
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), synthesis));
    p.undo();
    ProcessorRig::settle();
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), sample));
    EXPECT_EQ (p.clickName, sampleClick->name);

    // SAMPLE to SYNTHESIS without a memory (analysed again): one undo, the SAMPLE kick again.
    p.parameters.state.removeProperty ("synthMemory", nullptr);
    ASSERT_EQ (p.reanalyseWithChoice (1), "");
    ProcessorRig::settle();
    p.undo();
    ProcessorRig::settle();
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), sample));
}

TEST (Reanalysis, OnlyAStateDocumentIsTakenFromTheMemory)
{
    const auto file = writeKick ("bad-memory", 1);

    for (const auto* memory : { "not xml at all", "<Other><PARAM id=\"length\" value=\"100\"/></Other>", "<PelloryState>" })
    {
        SCOPED_TRACE (memory);
        PelloryProcessor p;
        ASSERT_EQ (p.importWithChoice (file, 0), "");
        ProcessorRig::settle();
        p.parameters.state.setProperty ("synthMemory", memory, nullptr);

        // The source is analysed as SYNTHESIS instead.
        ASSERT_EQ (p.reanalyseWithChoice (1), "");
        EXPECT_EQ (p.stateCache.importChoice.load(), 1);
        EXPECT_NE (p.activeShape.load(), nullptr);
        EXPECT_EQ (p.clickName, " ");
    }
}
