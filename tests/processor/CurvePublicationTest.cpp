/*
 * Exercises how the processor publishes its set of curves and keeps curves, knobs and derived
 * fields in step. A test edits a copy of the published set and hands it to setEnvelopes, which
 * limits and completes it and moves the knobs before returning. The other way round, a knob change
 * waits for an asynchronous update on the message loop, which moves the curves, rescales them for
 * a new length and couples distType with fxType. Tests therefore run the loop between a knob
 * change and its check, with stateVersion as the sign that an update has run.
 */
#include "processor/PluginProcessor.h"
#include "support/ProcessorRig.h"
#include "support/CurveFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using CurveFixtures::describe;
using CurveFixtures::makeCurve;
using CurveFixtures::values;

namespace
{
    class CurvePublication : public ::testing::Test
    {
    protected:
        // The loop runs for 30 ms so that any update scheduled by construction or set-up is done
        // before a test counts versions or compares sets.
        void SetUp() override
        {
            ProcessorRig::withoutStartupPreset (processor);
            runMessageLoop (30);
        }

        static void runMessageLoop (int milliseconds)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
        }

        /** Runs the message loop until the pending asynchronous update has run (at most 2 s),
            then a little longer, so that any update it scheduled in turn runs too.
            @returns how far the state version moved
        */
        int runUpdate()
        {
            // The version is read on entry, so an update that ran earlier is not counted. With
            // nothing pending, the loop below gives up after 400 rounds of 5 ms and the result is
            // 0.
            const int before = processor.stateVersion.load();

            for (int i = 0; i < 400 && processor.stateVersion.load() == before; ++i)
                runMessageLoop (5);

            runMessageLoop (40);
            return processor.stateVersion.load() - before;
        }

        // Gives the plain value, such as hertz or a choice number, not the normalised 0 to 1.
        float value (const char* id) const { return processor.parameters.getRawParameterValue (id)->load(); }

        /** The curve value a knob value maps to, by the parameter's own range. */
        float curveValueOf (const char* id, float plain) const
        {
            return processor.parameters.getParameter (id)->getNormalisableRange().convertTo0to1 (plain);
        }

        /** Publishes a copy of the published set with one change made to it. */
        template <typename Edit>
        void publishWith (Edit&& edit)
        {
            // The published set is const and may be held by others, so the edit works on a copy.
            // The copy also carries fields filled in by the last publication, such as lockSpans
            // and kfTime; a test that wants to see them recomputed can spoil them first.
            auto set = *processor.getEnvelopes();
            edit (set);
            processor.setEnvelopes (std::move (set));
        }

        // current keeps the set alive while the returned reference is in use. The next call
        // replaces current, so a reference from an earlier call may dangle once something new has
        // been published.
        const EnvelopeSet& published() { return *(current = processor.getEnvelopes()); }

        PelloryProcessor processor;
        std::shared_ptr<const EnvelopeSet> current;
    };

    void expectValues (const Envelope& e, const std::vector<float>& expected, const char* label)
    {
        // The size is checked first because the loop indexes points by expected. ASSERT_EQ leaves
        // only this helper, so the calling test goes on after a wrong size.
        ASSERT_EQ (e.points.size(), expected.size()) << label << ": " << describe (e);

        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (e.points[i].v, expected[i], 1.0e-5f) << label << " point " << i << ": " << describe (e);
    }
}

TEST_F (CurvePublication, CuttingASpanPublishesEveryCurveCut)
{
    publishWith ([] (EnvelopeSet& set)
    {
        set.amp = makeCurve (1, { { 0.0f, 0.9f }, { 0.3f, 0.6f }, { 0.6f, 0.4f }, { 1.0f, 0.0f } });
        set.curves[5] = makeCurve (1, { { 0.0f, 0.2f }, { 0.4f, 0.8f }, { 1.0f, 0.5f } });
    });
    // A refused span publishes nothing.
    EXPECT_FALSE (processor.cutSpan (0.5f, 0.5f));
    // An empty span and one that starts before 0 are both refused; amp still having its four
    // points shows it.
    EXPECT_FALSE (processor.cutSpan (-0.1f, 0.5f));
    EXPECT_EQ (published().amp.points.size(), 4u);

    ASSERT_TRUE (processor.cutSpan (0.2f, 0.5f));
    const auto& cut = published();

    // 0.3 lies inside and goes; 0.6 and 1 move back by 0.3.
    ASSERT_EQ (cut.amp.points.size(), 3u) << describe (cut.amp);
    EXPECT_FLOAT_EQ (cut.amp.points[1].t, 0.3f);
    EXPECT_FLOAT_EQ (cut.amp.points[1].v, 0.4f);
    EXPECT_FLOAT_EQ (cut.amp.points[2].t, 0.7f);

    // The point at 0.4 lies inside the span and goes, so only the start and the end, moved from 1
    // to 0.7, remain.
    ASSERT_EQ (cut.curves[5].points.size(), 2u) << describe (cut.curves[5]);
    EXPECT_FLOAT_EQ (cut.curves[5].points[1].t, 0.7f);
}

TEST_F (CurvePublication, DistortionTypeAndEffectTypeFollowEachOther)
{
    struct Step
    {
        const char* id;
        float value;
        bool loading;
    };

    struct Case
    {
        const char* label;
        std::vector<Step> steps;
        float distType, fxType;
    };

    // In the fourth case shaper 3 first pulls the effect to 3. Effect 5 then arrives under
    // loadingState, so the shaper stays at 3, and turning the shaper off leaves the effect at 5.
    // Without the loading flag, effect 5 would have turned the shaper off already and the last
    // step would test nothing.
    const std::vector<Case> cases {
        { "Analog effect turns the shaper off", { { "fxType", 2, false }, { "fxType", 5, false } }, 0, 5 },
        { "a shaper picks the same effect", { { "distType", 4, false } }, 4, 4 },
        { "an effect picks the same shaper", { { "fxType", 1, false } }, 1, 1 },
        { "shaper off leaves an Analog effect alone",
          { { "distType", 3, false }, { "fxType", 5, true }, { "distType", 0, false } }, 0, 5 },
        { "a shaper replaces an Analog effect", { { "fxType", 5, false }, { "distType", 3, false } }, 3, 3 },
        { "while loading, an effect leaves the shaper alone", { { "fxType", 2, true } }, 0, 2 },
        { "while loading, a shaper still picks the effect", { { "distType", 2, true } }, 2, 2 },
    };

    for (const auto& c : cases)
    {
        // Both go to 0 before a single update, so that no value left by the previous case pulls
        // its partner along. The two asserts stop the test if that fails.
        processor.setParam ("distType", 0);
        processor.setParam ("fxType", 0);
        runUpdate();
        ASSERT_EQ (value ("distType"), 0.0f);
        ASSERT_EQ (value ("fxType"), 0.0f);

        // The other one of the pair follows on the message thread, in the update.
        for (const auto& step : c.steps)
        {
            // The flag covers just the setParam call and is down again before the update runs, so
            // it has to take effect when the change is noted, not when the partner is set.
            processor.loadingState = step.loading;
            processor.setParam (step.id, step.value);
            processor.loadingState = false;
            runUpdate();
        }

        EXPECT_EQ (value ("distType"), c.distType) << c.label;
        EXPECT_EQ (value ("fxType"), c.fxType) << c.label;
    }
}

namespace
{
    /** Records the gestures and changes of one parameter as a host's controller hears them. */
    struct HostView : juce::AudioProcessorListener
    {
        explicit HostView (int index) : watched (index) {}

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            // Callbacks arrive on the thread that makes the change. events has no lock, so this
            // filter also keeps the automation thread, which changes a different parameter, from
            // writing to it.
            if (index == watched)
                events.push_back ("change");
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            if (index == watched)
                events.push_back ("begin");
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            if (index == watched)
                events.push_back ("end");
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        int watched;
        std::vector<std::string> events;
    };
}

TEST_F (CurvePublication, TheCoupledTypeChangesLaterAsAnEditTheHostHears)
{
    auto* distType = processor.parameters.getParameter ("distType");
    auto* fxType = processor.parameters.getParameter ("fxType");
    HostView view (fxType->getParameterIndex());
    processor.addListener (&view);

    // A host's automation arrives off the message thread, inside distType's callback.
    std::thread automation ([distType] { distType->setValueNotifyingHost (distType->convertTo0to1 (3.0f)); });
    // After the join the callback has returned, yet the message loop has not run, so the checks
    // below see the state between the change and its update.
    automation.join();

    EXPECT_EQ (value ("fxType"), 0.0f) << "nothing is set inside the callback or off the message thread";
    EXPECT_TRUE (view.events.empty());

    runUpdate();
    // view is a local object and the processor outlives it, so it must be unregistered before the
    // test ends.
    processor.removeListener (&view);

    EXPECT_EQ (value ("fxType"), 3.0f);
    EXPECT_EQ (view.events, (std::vector<std::string> { "begin", "change", "end" }));
}

// Setting a parameter calls its listeners under that parameter's lock. If the callback set the
// partner directly, one thread could hold distType's lock and wait for fxType's while the other
// did the reverse.
TEST_F (CurvePublication, TwoThreadsChangingThePairFinish)
{
    auto* distType = processor.parameters.getParameter ("distType");
    auto* fxType = processor.parameters.getParameter ("fxType");
    std::atomic<int> started { 0 }, finished { 0 };

    // Each thread flips its parameter between two values that the other one's current value
    // does not match, so that every change asks for the other parameter to follow.
    const auto hammer = [&] (juce::RangedAudioParameter* p, float a, float b)
    {
        ++started;

        // Acts as a starting line: each thread spins until both have arrived, so that their 20000
        // rounds overlap.
        while (started.load() < 2) {}

        for (int round = 0; round < 20000; ++round)
            p->setValueNotifyingHost (p->convertTo0to1 (round % 2 == 0 ? a : b));

        ++finished;
    };

    std::thread first (hammer, distType, 1.0f, 3.0f);
    std::thread second (hammer, fxType, 2.0f, 4.0f);

    // Watchdog: two threads waiting on each other's listener lock never finish.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    // The loop runs while the threads are busy, so updates set the partner from the message thread
    // at the same time as the automation changes it.
    while (finished.load() < 2 && juce::Time::getMillisecondCounter() < deadline)
        runMessageLoop (10);

    // Returning from here would destroy joinable std::thread objects, which terminates the
    // process, and a join would wait for good.
    if (finished.load() < 2)
    {
        ADD_FAILURE() << "the threads changing distType and fxType deadlocked";
        std::cerr << std::flush;
        std::_Exit (1); // the threads can neither be joined nor left running
    }

    first.join();
    second.join();
    // Changes made near the end may still be waiting for their update, which must run before the
    // pair is judged.
    runUpdate();

    // The pair ends consistent: the effect holds the shaper, or Analog with the shaper off.
    const float d = value ("distType"), f = value ("fxType");
    EXPECT_TRUE (d == f || (d == 0.0f && f == 5.0f)) << d << " / " << f;
}

// The first point of a knob's curve sets the knob, even where the curve goes higher later: clickHP
// starts at 0.5 and peaks at 0.9, and the knob takes 0.5.
TEST_F (CurvePublication, PublicationMovesTheKnobsToTheirCurves)
{
    struct Case
    {
        const char* id;
        Envelope curve;
        float expected;
        bool expectedOn;
    };

    // On a logarithmic range the height 0.5 is the geometric middle: for masterLP, sqrt (80 *
    // 17000) is about 1166 Hz. oscH3 starts at 1.7, which is limited to 1. In oscDrive the highest
    // and lowest values are 0.00014 apart, but neither is further than 0.00009 from the first, so
    // the distance from the start is what counts.
    const std::vector<Case> cases {
        { "masterLP", makeCurve (1, { { 0.0f, 0.5f }, { 1.0f, 0.1f } }), std::sqrt (80.0f * 17000.0f), true },
        { "masterHP", makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 0.7f } }), 20.0f, true },
        { "distLP", makeCurve (1, { { 0.0f, 1.0f }, { 1.0f, 0.2f } }), 20000.0f, true },
        { "clickHP", makeCurve (1, { { 0.0f, 0.5f }, { 0.3f, 0.9f }, { 1.0f, 0.5f } }), 632.46f, true },
        { "outGain", makeCurve (1, { { 0.0f, 0.25f }, { 1.0f, 0.0f } }), -33.0f, true },
        { "clickPitch", makeCurve (1, { { 0.0f, 0.75f }, { 1.0f, 0.5f } }), 12.0f, true },
        { "oscH3", makeCurve (1, { { 0.0f, 1.7f }, { 1.0f, 0.5f } }), 1.0f, true },
        // A flat curve moves its knob but is not on; neither is one that moves by 1e-4 or less.
        { "distAmt", makeCurve (1, { { 0.0f, 0.6f }, { 1.0f, 0.6f } }), 0.6f, false },
        { "oscDrive", makeCurve (1, { { 0.0f, 0.3f }, { 0.5f, 0.30009f }, { 1.0f, 0.29995f } }), 0.3f, false },
    };

    // The knobs are checked straight after this one publication with no message loop in between:
    // setEnvelopes moves them itself before it returns.
    publishWith ([&cases] (EnvelopeSet& set)
    {
        for (const auto& c : cases)
            set.curves[(std::size_t) Curve::fromParamId (c.id)] = c.curve;
    });

    for (const auto& c : cases)
    {
        // The tolerance is 1 % of the expected value but at least 0.01, since the expected values
        // reach from 0.3 to 20000.
        EXPECT_NEAR (value (c.id), c.expected, 0.01f * std::max (1.0f, std::abs (c.expected))) << c.id;
        EXPECT_EQ (published().curveOn[(std::size_t) Curve::fromParamId (c.id)], c.expectedOn) << c.id;
    }

    // A single point is ignored both ways.
    const float eqShapeBefore = value ("eqShape");
    publishWith ([] (EnvelopeSet& set) { set.curves[Curve::eqShape] = makeCurve (1, { { 0.0f, 0.9f } }); });
    // An exact comparison, because the knob is not to be written at all.
    EXPECT_EQ (value ("eqShape"), eqShapeBefore);
    EXPECT_FALSE (published().curveOn[Curve::eqShape]);
}

// oscHarm and distMix follow the highest point of their curve wherever it lies: 0.65 in the middle
// of harm, 0.45 at the end of dist.
TEST_F (CurvePublication, PublicationMovesHarmonicsAndMixToTheCurvePeaks)
{
    publishWith ([] (EnvelopeSet& set)
    {
        set.harm = makeCurve (1, { { 0.0f, 0.2f }, { 0.4f, 0.65f }, { 1.0f, 0.1f } });
        set.dist = makeCurve (1, { { 0.0f, 0.3f }, { 1.0f, 0.45f } });
    });

    EXPECT_NEAR (value ("oscHarm"), 0.65f, 1.0e-4f);
    EXPECT_NEAR (value ("distMix"), 0.45f, 1.0e-4f);

    // With no points there is no peak, and the knob goes to 0 rather than keeping 0.65.
    publishWith ([] (EnvelopeSet& set) { set.harm.points.clear(); });
    EXPECT_EQ (value ("oscHarm"), 0.0f);
}

TEST_F (CurvePublication, CurvesFollowTheirKnobsInTheUpdate)
{
    // These curves put oscHarm at 0, distMix at 0.5 and oscDrive at 0.1, the positions from which
    // the knobs are moved below.
    publishWith ([] (EnvelopeSet& set)
    {
        set.harm = makeCurve (1, { { 0.0f, 0.0f }, { 1.0f, 0.0f } });
        set.dist = makeCurve (1, { { 0.0f, 0.5f }, { 0.5f, 0.25f }, { 1.0f, 0.1f } });
        set.curves[Curve::masterHP] = makeCurve (1, { { 0.0f, 0.2f }, { 0.5f, 0.5f }, { 1.0f, 0.9f } });
        set.curves[Curve::oscDrive] = makeCurve (1, { { 0.0f, 0.1f }, { 1.0f, 0.4f } });
        set.curves[Curve::eqShape] = makeCurve (1, { { 0.0f, 0.9f } });
    });
    // Publishing moved some knobs and may have scheduled an update. It runs here, so that the next
    // one deals with the changes below alone.
    runUpdate();

    processor.setParam ("oscHarm", 0.7f);
    processor.setParam ("distMix", 1.0f);
    processor.setParam ("masterHP", 200.0f);
    processor.setParam ("oscDrive", 0.5f); // not listened to: follows at the next update
    processor.setParam ("eqShape", -4.0f);
    runUpdate();

    const auto& set = published();
    // The factor for dist is the knob over the old peak, 1.0 / 0.5 = 2, so 0.5, 0.25 and 0.1
    // double. harm has a peak of 0, where this division is impossible, and is set flat instead.
    expectValues (set.harm, { 0.7f, 0.7f }, "harm at zero becomes flat at the knob");
    expectValues (set.dist, { 1.0f, 0.5f, 0.2f }, "dist scaled so its peak lands on the knob");

    // A knob curve moves as a whole by the change at its first point. For oscDrive that is 0.5 -
    // 0.1 = 0.4, so its end goes from 0.4 to 0.8. For masterHP both ends of the change have to be
    // on the normalised scale first.
    const float shift = curveValueOf ("masterHP", 200.0f) - 0.2f;
    expectValues (set.curves[Curve::masterHP], { 0.2f + shift, 0.5f + shift, 1.0f }, "knob curve shifted, limited to 1");
    expectValues (set.curves[Curve::oscDrive], { 0.5f, 0.8f }, "knob curve of a knob that is not listened to");
    expectValues (set.curves[Curve::eqShape], { 0.9f }, "a single point does not follow its knob");

    // The knobs now sit on their curves: publishing moved none of them.
    EXPECT_NEAR (value ("masterHP"), 200.0f, 0.02f);
    EXPECT_NEAR (value ("oscHarm"), 0.7f, 1.0e-6f);
    EXPECT_NEAR (value ("distMix"), 1.0f, 1.0e-6f);
    EXPECT_NEAR (value ("oscDrive"), 0.5f, 1.0e-6f);
    EXPECT_NEAR (value ("eqShape"), -4.0f, 1.0e-6f);
}

// Curve times are fractions of the length, so a longer kick needs smaller fractions to keep a
// point at the same millisecond. A point at 0.1 of 600 ms, for instance, goes to 0.1 * 600 / 601 =
// 0.09983, which is still 60 ms.
TEST_F (CurvePublication, TheLengthRescalesTheCurvesOnce)
{
    const float initial = processor.cachedLength;
    ASSERT_NEAR (initial, 600.0f, 0.001f);
    const float middle = published().amp.points[1].t;

    processor.setParam ("length", 600.005f);
    runUpdate();
    EXPECT_NEAR (value ("length"), 600.005f, 0.001f);
    EXPECT_EQ (published().amp.points[1].t, middle) << "a change of 0.01 ms or less does not rescale";
    // cachedLength keeps the length the curves were last scaled for, so the skipped 0.005 ms is
    // still part of the next factor.
    EXPECT_EQ (processor.cachedLength, initial);

    processor.setParam ("length", 601.0f);
    runUpdate();
    const float length = value ("length");
    EXPECT_NEAR (length, 601.0f, 0.001f);
    EXPECT_EQ (processor.cachedLength, length);
    EXPECT_NEAR (published().amp.points[1].t, middle * initial / length, 1.0e-6f);

    // A change that has nothing to do with the length forces another update. Had cachedLength
    // stayed at 600, this one would apply the factor 600 / 601 a second time.
    processor.setParam ("pitchOffset", 1.0f);
    runUpdate();
    EXPECT_NEAR (published().amp.points[1].t, middle * initial / length, 1.0e-6f) << "rescaled once only";
}

TEST_F (CurvePublication, TheCrossoverIsRecordedWhenItMovesByMoreThanHalfAHertz)
{
    for (int importChoice : { 0, 1 })
    {
        processor.parameters.state.setProperty ("importChoice", importChoice, nullptr);
        processor.setParam ("importSplit", 600.0f);
        runUpdate();
        // Written by hand because the parameter's way through its normalised range need not give
        // exactly 600, and the next check is exact. From here 600.4 is 0.4 away and not recorded,
        // while 601 is 1 away and is.
        processor.cachedImportSplit = 600.0f;

        processor.setParam ("importSplit", 600.4f);
        runUpdate();
        EXPECT_EQ (processor.cachedImportSplit, 600.0f) << importChoice;

        processor.setParam ("importSplit", 601.0f);
        runUpdate();
        EXPECT_NEAR (processor.cachedImportSplit, 601.0f, 0.01f) << importChoice;
    }
}

TEST_F (CurvePublication, TheStateVersionCountsUpdates)
{
    const int start = processor.stateVersion.load();

    // Changes before the update runs merge into one update.
    processor.setParam ("clickOn", 0.0f);
    processor.setParam ("pitchOffset", 3.0f);
    processor.setParam ("length", 700.0f);
    EXPECT_EQ (processor.stateVersion.load(), start) << "the update runs on the message loop";
    EXPECT_EQ (runUpdate(), 1);

    // An update that changes nothing counts as well.
    processor.setParam ("clickOn", 1.0f);
    EXPECT_EQ (runUpdate(), 1);

    // A parameter that is not listened to schedules nothing.
    processor.setParam ("oscGain", -6.0f);
    // runUpdate would wait its full 2 s for a version that is not going to move, so a fixed time
    // is used.
    runMessageLoop (60);
    EXPECT_EQ (processor.stateVersion.load(), start + 2);
}

TEST_F (CurvePublication, PublicationCompletesTheSet)
{
    // Region thresholds come from the state, whatever the caller's set held.
    publishWith ([] (EnvelopeSet& set) { set.hzBody = 100.0f; set.hzAttack = 1.0f; });
    EXPECT_EQ (published().hzBody, 65.0f);
    EXPECT_EQ (published().hzAttack, 4000.0f);

    processor.parameters.state.setProperty ("hzBody", 80, nullptr);
    processor.parameters.state.setProperty ("hzPunch", 300.5, nullptr);
    publishWith ([] (EnvelopeSet& set) { set.hzBody = 100.0f; });
    EXPECT_EQ (published().hzBody, 80.0f);
    EXPECT_EQ (published().hzPunch, 300.5f);

    // Key-tracking start: the first pitch point with kf.
    publishWith ([] (EnvelopeSet& set) { set.kfTime = 0.5f; });
    // -1 stands for a pitch curve without a kf point; the 0.5 given by the caller is replaced.
    EXPECT_EQ (published().kfTime, -1.0f);
    publishWith ([] (EnvelopeSet& set)
    {
        // Two points carry kf, so the check below can tell the first from the last.
        set.pitch.points[1].kf = true;
        set.pitch.points[2].kf = true;
    });
    EXPECT_EQ (published().kfTime, published().pitch.points[1].t);

    // Lock spans for the current length (at least 10 ms) at the host rate.
    processor.setParam ("length", 50.0f);
    runUpdate();
    publishWith ([] (EnvelopeSet& set)
    {
        // Emptied so that spans found afterwards can only come from the publication.
        set.lockSpans.clear();
        set.pitch.points[1].lock = true;
        set.pitch.points[1].lp = 0.5f;
        set.pitch.points[2].lock = true;
    });

    const auto& set = published();
    std::vector<LockSpan> expected;
    // The expected spans use the published pitch curve with the same length and rate, so the rates
    // can be compared exactly. 50 ms is 0.05 s, above the floor of 0.01 s.
    set.pitch.computePhaseLocks (std::max (value ("length") * 0.001f, 0.01f), 44100.0, expected, nullptr);
    ASSERT_EQ (set.lockSpans.size(), 2u);

    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (set.lockSpans[i].rate, expected[i].rate);
}

TEST_F (CurvePublication, LocksFollowTheHostRate)
{
    publishWith ([] (EnvelopeSet& set)
    {
        set.pitch.points[2].lock = true;
        set.pitch.points[2].lp = 0.25f;
    });
    // Holding the pointer keeps this set alive, so its address cannot be reused and comparing
    // pointers tells whether a new set was published.
    const auto first = processor.getEnvelopes();

    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.getEnvelopes(), first) << "the first preparation at 44.1 kHz does not re-publish";

    processor.prepareToPlay (48000.0, 512);
    const auto republished = processor.getEnvelopes();
    ASSERT_NE (republished, first);

    std::vector<LockSpan> expected;
    republished->pitch.computePhaseLocks (value ("length") * 0.001f, 48000.0, expected, nullptr);
    ASSERT_EQ (republished->lockSpans.size(), 1u);
    EXPECT_EQ (republished->lockSpans[0].rate, expected[0].rate);
    // A different rate shows that the lock was computed again, not carried over into the new set.
    EXPECT_NE (republished->lockSpans[0].rate, first->lockSpans[0].rate);

    // Only a move of more than half a hertz counts.
    processor.prepareToPlay (48000.5, 512);
    EXPECT_EQ (processor.getEnvelopes(), republished);
    // 48000.5 is exactly half a hertz from 48000 and not enough. 48001.01 is 1.01 from 48000 and
    // still 0.51 from 48000.5, so it counts from either one.
    processor.prepareToPlay (48001.01, 512);
    EXPECT_NE (processor.getEnvelopes(), republished);
}

TEST_F (CurvePublication, PublicationLetsThePreviousSetGo)
{
    // A weak pointer watches the set without keeping it alive. published() must not be called
    // before the expiry check, because current would then hold the old set.
    std::weak_ptr<const EnvelopeSet> previous = processor.getEnvelopes();
    ASSERT_FALSE (previous.expired());

    publishWith ([] (EnvelopeSet& set) { set.amp.points[1].v = 0.5f; });

    EXPECT_TRUE (previous.expired());
    EXPECT_EQ (published().amp.points[1].v, 0.5f);
}

TEST_F (CurvePublication, CachedStateSettingsReachTheSnapshot)
{
    // A ValueTree is a handle to shared data, so properties set through this copy reach the
    // processor's own tree.
    auto state = processor.parameters.state;
    processor.setParam ("oscDrive", 0.8f);

    {
        const auto defaults = processor.readParams();
        EXPECT_FLOAT_EQ (defaults.oscDrive, 0.8f);
        EXPECT_EQ (defaults.keyHome, 36);
        EXPECT_TRUE (defaults.softRetrigger);
        EXPECT_FALSE (defaults.synthMode || defaults.driveSoft || defaults.kickFilter || defaults.fxSerial
                      || defaults.clickSoft || defaults.shapeTilt);
    }

    state.setProperty ("driveScale", 0.5, nullptr);
    state.setProperty ("keyHome", 40.9, nullptr); // a stored double is cut toward zero
    state.setProperty ("importChoice", 1, nullptr);
    state.setProperty ("softRetrigger", 0, nullptr);

    for (const char* id : { "driveSoft", "kickFilter", "fxSerial", "clickSoft", "shapeTilt" })
        state.setProperty (id, 1, nullptr);

    {
        const auto p = processor.readParams();
        // driveScale multiplies the knob: 0.8 * 0.5 = 0.4.
        EXPECT_FLOAT_EQ (p.oscDrive, 0.4f);
        EXPECT_EQ (p.keyHome, 40);
        // synthMode has no property of its own here; it follows from importChoice being 1.
        EXPECT_TRUE (p.synthMode && p.driveSoft && p.kickFilter && p.fxSerial && p.clickSoft && p.shapeTilt);
        EXPECT_FALSE (p.softRetrigger);
    }

    // A whole new tree without the properties brings the defaults back.
    processor.parameters.replaceState (juce::ValueTree ("PelloryState"));
    const auto p = processor.readParams();
    EXPECT_EQ (p.keyHome, 36);
    EXPECT_TRUE (p.softRetrigger);
    EXPECT_FALSE (p.synthMode || p.kickFilter);
}

TEST_F (CurvePublication, AHostileSetIsPublishedInsideEveryCurvesRange)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    EnvelopeSet set;
    // A point goes when its time, value or third number is not finite, and the sixth goes because
    // its lp is set to NaN below. That leaves 120000, 0.001, 48 and -50, which come out as the
    // highest, the lowest, 48 and the lowest.
    set.pitch = makeCurve (0, { { 0.0f, 120000.0f, 0.0f }, { 0.1f, nan, 0.0f }, { nan, 300.0f, 0.0f },
                                { 0.2f, 180.0f, inf }, { 0.4f, 0.001f, 0.0f }, { 0.6f, 90.0f, 0.3f },
                                { 0.8f, 48.0f, 0.0f }, { 1.0f, -50.0f, 0.0f } });
    set.pitch.points[5].lp = nan;

    // Infinities are removed, not limited: amp keeps 120, 0.5 and -3, which become 1, 0.5 and 0.
    set.amp = makeCurve (1, { { 0.0f, 120.0f, 0.0f }, { 0.5f, 0.5f, 0.0f }, { 0.7f, -inf, 0.0f }, { 1.0f, -3.0f, 0.0f } });
    set.clickAmp = makeCurve (1, { { 0.0f, 2.0f, 0.0f }, { 1.0f, 0.25f, 0.0f } });
    set.dist = makeCurve (1, { { 0.0f, inf, 0.0f }, { 0.5f, 7.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
    set.harm = makeCurve (1, { { 0.0f, -1.0f, 0.0f }, { 1.0f, 0.75f, 0.0f } });
    set.curves[Curve::masterLP] = makeCurve (1, { { 0.0f, 9.0f, 0.0f }, { 1.0f, -9.0f, 0.0f } });

    processor.setEnvelopes (std::move (set));
    const auto published = processor.getEnvelopes();

    // Points with a number that is not finite are gone; the rest are limited to the range.
    using V = std::vector<float>;
    const float low = PelloryProcessor::lowestPitchHz, high = PelloryProcessor::highestPitchHz;
    EXPECT_EQ (values (published->pitch), (V { high, low, 48.0f, low })) << describe (published->pitch);
    EXPECT_EQ (values (published->amp), (V { 1.0f, 0.5f, 0.0f }));
    EXPECT_EQ (values (published->clickAmp), (V { 1.0f, 0.25f }));
    EXPECT_EQ (values (published->dist), (V { 1.0f, 0.0f }));
    EXPECT_EQ (values (published->harm), (V { 0.0f, 0.75f }));
    EXPECT_EQ (values (published->curves[Curve::masterLP]), (V { 1.0f, 0.0f }));

    // Values inside their range are published exactly as given.
    auto valid = *published;
    // These pitches lie between the limits and must come back unchanged, so the limiting may not
    // round them. Only values are compared, not times.
    valid.pitch = makeCurve (0, { { 0.0f, 1234.5678f, -0.37f }, { 0.31f, 65.406f, 0.0f }, { 1.4f, 41.2f, 0.0f } });
    processor.setEnvelopes (valid);
    EXPECT_EQ (values (processor.getEnvelopes()->pitch), values (valid.pitch));
}
