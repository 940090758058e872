#include "engine/Tolvane.h"
#include "support/AllocationCounter.h"
#include "support/EngineRig.h"

#include <gtest/gtest.h>

using namespace EngineRig;

TEST (Tolvane, LookaheadAndOneShotLength)
{
    struct Case
    {
        double rate;
        float lengthMs;
        int lookahead;
        int oneShotSamples;
    };

    const Case cases[] = {
        { 8000.0, 600.0f, 16, 5200 },
        { 22050.0, 100.0f, 33, 3307 },
        { 44100.0, 600.0f, 66, 28665 },
        { 48000.0, 600.0f, 72, 31200 },
        { 96000.0, 250.0f, 144, 28800 },
    };

    for (const auto& c : cases)
    {
        Tolvane engine;
        engine.prepare (c.rate, 512);
        EXPECT_EQ (engine.lookahead, c.lookahead) << c.rate;

        KickParams params;
        params.length = c.lengthMs;
        juce::AudioBuffer<float> out;
        engine.renderOneShot (out, 36, params, EnvelopeSet());
        EXPECT_EQ (out.getNumSamples(), c.oneShotSamples) << c.rate;
        EXPECT_EQ (out.getNumChannels(), 1);
        EXPECT_GT (peak (out.getReadPointer (0), 0, out.getNumSamples()), 0.1f);
    }
}
