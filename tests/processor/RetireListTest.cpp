#include "processor/PluginProcessor.h"
#include "processor/RetireList.h"
#include "support/AllocationCounter.h"
#include "support/ShapeRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    std::shared_ptr<const ClickSample> makeClick (int index)
    {
        auto click = std::make_shared<ClickSample>();
        click->buffer.setSize (1, 600 + index);

        for (int i = 0; i < click->buffer.getNumSamples(); ++i)
            click->buffer.setSample (0, i, 0.5f * std::sin (0.3f * (float) i) * std::exp (-0.01f * (float) i));

        click->name = "Click " + juce::String (index);
        return click;
    }
}

TEST (RetireList, KeepsAnObjectOnlyWhileSomebodyElseHoldsIt)
{
    RetireList list;

    // Nobody else holds it: released at once.
    auto alone = std::make_shared<const int> (1);
    std::weak_ptr<const int> aloneWatch = alone;
    list.retire (std::move (alone));
    EXPECT_TRUE (aloneWatch.expired());
    EXPECT_EQ (list.size(), 0u);

    // Still held (as the audio thread would): kept, once however often it is retired.
    auto reader = std::make_shared<const double> (2.0);
    std::weak_ptr<const double> readerWatch = reader;
    list.retire (reader);
    list.retire (reader);
    list.retire (std::shared_ptr<const double> (reader));
    EXPECT_EQ (list.size(), 1u);

    // The other holder lets go: the object lives on in the list alone until the next purge,
    // which any retire does first.
    reader.reset();
    EXPECT_FALSE (readerWatch.expired());
    list.retire (nullptr);
    EXPECT_TRUE (readerWatch.expired());
    EXPECT_EQ (list.size(), 0u);

    // The destructor releases what is kept.
    auto last = std::make_shared<const int> (3);
    std::weak_ptr<const int> lastWatch = last;
    {
        RetireList shortLived;
        shortLived.retire (last);
        last.reset();
        EXPECT_FALSE (lastWatch.expired());
    }
    EXPECT_TRUE (lastWatch.expired());
}

TEST (RetireList, TheAudioCallbackNeverFreesReplacedCurvesClicksOrShapes)
{
    PelloryProcessor p;
    p.prepareToPlay (44100.0, 512);

    const auto shape = ShapeRows::shapeOf ({ ShapeRows::sine (0.9, 0.0, 0.3), ShapeRows::sine (0.7, 0.2, 0.2),
                                             ShapeRows::sine (0.5, 0.4, 0.1) });

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
    p.processBlock (block, midi);

    std::weak_ptr<const EnvelopeSet> firstCurves = p.getEnvelopes();
    std::weak_ptr<const ClickSample> firstClick;
    std::weak_ptr<const OscShape> firstShape;
    std::int64_t allocations = 0, frees = 0;
    float loudest = 0.0f;

    for (int round = 0; round < 48; ++round)
    {
        // The message thread replaces everything the audio thread holds from its last block.
        p.setEnvelopes (*p.getEnvelopes());
        p.setClickSampleBuffer (makeClick (round), {});
        p.setOscShape (shape);
        p.setSourceSample (makeClick (round));

        if (round % 12 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + round / 12, 1.0f), 0);

        if (round == 0)
        {
            firstClick = p.activeClick.load();
            firstShape = p.activeShape.load();
        }

        {
            const AllocationCounter::Scope scope;
            p.processBlock (block, midi);
            allocations += scope.allocations();
            frees += scope.frees();
        }

        ASSERT_EQ (p.liveEngine.click, p.activeClick.load()) << round;
        ASSERT_EQ (p.liveEngine.shape, p.activeShape.load()) << round;
        ASSERT_EQ (p.audioEnvelopes, p.getEnvelopes()) << round;
        EXPECT_LE (p.retired.size(), 4u) << "the built-in click, and the curves, click and shape of the last block";
        loudest = std::max (loudest, block.getMagnitude (0, block.getNumSamples()));
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    EXPECT_GT (loudest, 0.05f) << "the kick must sound with the handed-over click and shape";

    // Everything replaced was freed here, off the audio thread, and the list lets go once the
    // audio thread holds only what is published.
    EXPECT_TRUE (firstCurves.expired());
    EXPECT_TRUE (firstClick.expired());
    EXPECT_TRUE (firstShape.expired());
    p.retired.purge();
    EXPECT_LE (p.retired.size(), 1u) << "only the built-in click, which the processor keeps anyway";
}
