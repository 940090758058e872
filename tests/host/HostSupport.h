#pragma once

// Helpers shared by the host tests: the built bundle, a hosted instance and its renders.

#include "../support/ScopedEnvironment.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace HostSupport
{
    /** The bundle built alongside this test, or the one named by $TOLVANE_VST3_BUNDLE (to check
        an installed copy). */
    inline juce::File bundle()
    {
        const auto named = juce::SystemStats::getEnvironmentVariable ("TOLVANE_VST3_BUNDLE", {});
        return juce::File (named.isNotEmpty() ? named : juce::String (TOLVANE_VST3_BUNDLE));
    }

    inline juce::OwnedArray<juce::PluginDescription> describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle().getFullPathName());
        return types;
    }

    /** Loads the bundle's one plug-in, as a host does, for 44.1 kHz and blocks of 512 samples.
        @returns the instance, or nullptr with what went wrong in `error` */
    inline std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error)
    {
        const auto types = describeBundle();

        if (types.size() != 1)
        {
            error = juce::String (types.size()) + " plug-ins in " + bundle().getFullPathName() + ", not one";
            return nullptr;
        }

        juce::VST3PluginFormat format;
        return format.createInstanceFromDescription (*types[0], 44100.0, 512, error);
    }

    /** The plug-in's own document inside a hosted instance's saved state: the host keeps the
        component's state, base-64 coded, inside a document of its own. */
    inline std::unique_ptr<juce::XmlElement> savedDocument (juce::AudioPluginInstance& plugin, juce::MemoryBlock& saved)
    {
        plugin.getStateInformation (saved);
        const auto hostDocument = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

        if (hostDocument == nullptr || hostDocument->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock componentState;

        if (! componentState.fromBase64Encoding (hostDocument->getChildByName ("IComponent")->getAllSubText()))
            return {};

        return juce::AudioProcessor::getXmlFromBinary (componentState.getData(), (int) componentState.getSize());
    }

    /** Points HOME, and the configuration folder inside it, at `home` for as long as it lives,
        so that the plug-in's settings and folders are the test's alone. */
    struct PrivateHome
    {
        explicit PrivateHome (const juce::File& home)
            : homeVariable ("HOME", home.getFullPathName()),
              configVariable ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName())
        {
        }

        ScopedEnvironment homeVariable, configVariable;
    };

    struct Level
    {
        float peak = 0.0f;
        double rms = 0.0;
        bool finite = true;
    };

    inline Level measure (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        Level level;
        double sum = 0.0;

        for (int i = start; i < start + length; ++i)
        {
            const float s = buffer.getSample (channel, i);
            level.finite = level.finite && std::isfinite (s);
            level.peak = std::max (level.peak, std::abs (s));
            sum += (double) s * s;
        }

        level.rms = std::sqrt (sum / std::max (1, length));
        return level;
    }

    /** Lets this host's message thread deliver what the plug-in reported asynchronously. */
    inline void settle (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Lets this host's message thread run until done() holds, for five seconds at most. The
        plug-in reports a new latency from its own message thread, whenever that thread gets to
        it; a busy machine can take longer than any fixed pause. */
    template <typename Done>
    void settleUntil (Done&& done)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        while (! done() && juce::Time::getMillisecondCounter() < deadline)
            settle (10);
    }

    // Default kick, velocity 1: the attack sits well above -20 dBFS.
    inline constexpr float soundingPeak = 0.1f;

    class HostedTolvane : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::String error;
            plugin = createInstance (error);
            ASSERT_NE (plugin, nullptr) << error;
        }

        void TearDown() override
        {
            if (plugin != nullptr)
                plugin->releaseResources();
        }

        /** The plug-in's own parameters: the automatable ones apart from the host's bypass. */
        juce::Array<juce::AudioProcessorParameter*> ownParameters() const
        {
            juce::Array<juce::AudioProcessorParameter*> own;

            for (auto* p : plugin->getParameters())
                if (p->isAutomatable() && p != plugin->getBypassParameter())
                    own.add (p);

            return own;
        }

        /** The plug-in's own parameter with this name, or nullptr (and a failure) when there is none. */
        juce::AudioProcessorParameter* named (const juce::String& name) const
        {
            for (auto* p : ownParameters())
                if (p->getName (128) == name)
                    return p;

            ADD_FAILURE() << "no parameter " << name;
            return nullptr;
        }

        /** Renders numSamples in blocks of blockSize with a note-on at sample noteAt of the run. */
        juce::AudioBuffer<float> render (int numChannels, int numSamples, int blockSize, int noteAt)
        {
            juce::AudioBuffer<float> out (numChannels, numSamples);
            juce::AudioBuffer<float> block (numChannels, blockSize);

            for (int start = 0; start < numSamples; start += blockSize)
            {
                const int n = std::min (blockSize, numSamples - start);
                block.setSize (numChannels, n, false, false, true);
                block.clear();

                juce::MidiBuffer midi;
                if (noteAt >= start && noteAt < start + n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), noteAt - start);

                plugin->processBlock (block, midi);

                for (int c = 0; c < numChannels; ++c)
                    out.copyFrom (c, start, block, c, 0, n);
            }

            return out;
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
    };
}
