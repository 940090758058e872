// The hosted instance's parameters as a host sees them: what the plug-in changes by itself
// reaches the host, and no value a host sends can silence, blow up or stall the kick.

#include "HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace HostSupport;

namespace
{
    class HostedParameters : public HostedTolvane
    {
    protected:
        void SetUp() override
        {
            HostedTolvane::SetUp();
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (44100.0, 512);
        }

        /** A host that pushes its own values on every block: the plug-in hears a change made
            through the host's parameter in the next block. */
        void runOneBlock()
        {
            juce::AudioBuffer<float> block (2, 512);
            juce::MidiBuffer midi;
            plugin->processBlock (block, midi);
        }

        /** One second of the kick played from sample 0. */
        juce::AudioBuffer<float> kick() { return render (2, 44100, 512, 0); }

        static float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            float worst = 0.0f;

            for (int c = 0; c < a.getNumChannels(); ++c)
                for (int i = 0; i < a.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

            return worst;
        }
    };

    constexpr float tube = 3.0f;
}

TEST_F (HostedParameters, TheEffectTypeThatFollowsTheShaperReachesTheHost)
{
    auto* distType = named ("Dist Type");
    auto* fxType = named ("FX Type");
    ASSERT_TRUE (distType != nullptr && fxType != nullptr);
    ASSERT_EQ (fxType->getCurrentValueAsText(), "Off");

    distType->setValueNotifyingHost (tube / 4.0f);
    runOneBlock();
    settleUntil ([&] { return fxType->getCurrentValueAsText() == "Tube"; });
    EXPECT_EQ (distType->getCurrentValueAsText(), "Tube");
    EXPECT_EQ (fxType->getCurrentValueAsText(), "Tube") << "the host never learnt the coupled change";

    // A host that sends the values it holds, in index order, before every render.
    const float heldShaper = distType->getValue(), heldEffect = fxType->getValue();
    const auto renderAsHeld = [&]
    {
        distType->setValueNotifyingHost (heldShaper);
        fxType->setValueNotifyingHost (heldEffect);
        return kick();
    };

    const auto first = renderAsHeld();
    const auto second = renderAsHeld();
    EXPECT_EQ (largestDifference (first, second), 0.0f) << "the pair flips between renders";

    distType->setValueNotifyingHost (0.0f);
    fxType->setValueNotifyingHost (0.0f);
    const auto clean = kick();
    EXPECT_GT (largestDifference (first, clean), 0.01f) << "the renders as held are not distorted";
}

TEST_F (HostedParameters, NonFiniteValuesOnEveryParameterLeaveAFiniteKickAndAnAnsweringPlugIn)
{
    const float nonFinite[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };

    for (const float value : nonFinite)
    {
        for (auto* p : ownParameters())
            p->setValueNotifyingHost (value);

        runOneBlock();
        settle (100); // the plug-in's own message thread runs the updates these changes schedule

        const auto played = kick();

        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE (measure (played, c, 0, played.getNumSamples()).finite) << "after " << value;
    }

    // NaN last: every parameter falls back to its default, and the default kick sounds.
    for (auto* p : ownParameters())
        p->setValueNotifyingHost (nonFinite[0]);

    runOneBlock();
    settle (100);
    const auto played = kick();
    EXPECT_TRUE (measure (played, 0, 0, played.getNumSamples()).finite);
    EXPECT_GT (measure (played, 0, 0, played.getNumSamples()).peak, soundingPeak);

    // The plug-in's message thread still answers: it makes the effect type follow the shaper.
    auto* fxType = named ("FX Type");
    auto* distType = named ("Dist Type");
    ASSERT_TRUE (distType != nullptr && fxType != nullptr);
    distType->setValueNotifyingHost (tube / 4.0f);
    runOneBlock();
    settleUntil ([&] { return fxType->getCurrentValueAsText() == "Tube"; });
    EXPECT_EQ (fxType->getCurrentValueAsText(), "Tube");

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    EXPECT_GT (saved.getSize(), 0u);
}
