#pragma once

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

/** Small helpers for tests that drive a whole PelloryProcessor on the message thread. */
namespace ProcessorRig
{
    /** Lets the message thread run what is pending (the processor's asynchronous update, and any
        update that one schedules in turn). */
    inline void settle (int milliseconds = 60)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** Makes a new processor what it is after construction when no preset named "default" is
        found: every parameter at its default, a state tree with "cutVer" and the parameters and
        nothing else, the default curves, the built-in click, no source kick, no wave table, no
        preset name and no undo history. Every new processor loads the factory "Default" at
        start-up; tests of behaviour that begins at the defaults begin with this. */
    inline void withoutStartupPreset (PelloryProcessor& p)
    {
        juce::XmlElement bare ("PelloryState");
        bare.setAttribute ("cutVer", 2);
        p.applyStateXml (bare);

        // Exactly the defaults, not their round trip through the document's text.
        for (auto* parameter : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                ranged->setValueNotifyingHost (ranged->getDefaultValue());

        p.cachedLength = p.readParams().length;
        p.setEnvelopes (EnvelopeSet {}); // the defaults of a new set, not the restore's fallbacks
        p.undoStack.clear();
        p.redoStack.clear();
        settle();
    }

    /** The current plain value of a parameter. */
    inline float plain (const PelloryProcessor& p, const char* id)
    {
        const auto* value = const_cast<PelloryProcessor&> (p).parameters.getRawParameterValue (id);
        return value != nullptr ? value->load() : std::nanf ("");
    }

    /** Sets a parameter from a plain value the way a host or an editor would (notifying). */
    inline void setPlain (PelloryProcessor& p, const char* id, float plainValue)
    {
        if (auto* param = p.parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    /** The processor's state document as one line of text. */
    inline juce::String documentText (PelloryProcessor& p)
    {
        const auto xml = p.createStateXml();
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine()) : juce::String();
    }

    /** Parses a document text; null when it is not XML. */
    inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return juce::parseXML (text);
    }

    /** The largest magnitude over all channels, or infinity when any sample is not finite. */
    inline float peakOrInfinity (const juce::AudioBuffer<float>& b)
    {
        float peak = 0.0f;

        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                const float s = b.getSample (c, i);

                if (! std::isfinite (s))
                    return INFINITY;

                peak = std::max (peak, std::abs (s));
            }

        return peak;
    }

    /** A MIDI message at an absolute sample position in the whole render. */
    struct Event
    {
        int sample;
        juce::MidiMessage message;
    };

    /** Renders numSamples through processBlock in blocks of blockSize, each event in its block. */
    inline juce::AudioBuffer<float> render (PelloryProcessor& p, const std::vector<Event>& events, int numSamples,
                                            int blockSize, int channels = 2)
    {
        juce::AudioBuffer<float> out (channels, numSamples);
        juce::AudioBuffer<float> block (channels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            block.setSize (channels, n, false, false, true);
            midi.clear();

            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    midi.addEvent (e.message, e.sample - start);

            p.processBlock (block, midi);

            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }

        return out;
    }

    /** Plays one note through processBlock (prepared at 44100 Hz, blocks of 512) and returns
        about 0.7 s of output. */
    inline juce::AudioBuffer<float> playNote (PelloryProcessor& p, int note = 36, int numSamples = 30000)
    {
        p.prepareToPlay (44100.0, 512);
        return render (p, { { 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) 127) } }, numSamples, 512);
    }

    /** The offline preview render of the kick at MIDI note 60. */
    inline juce::AudioBuffer<float> preview (PelloryProcessor& p)
    {
        juce::AudioBuffer<float> out;
        p.renderPreview (out, 60);
        return out;
    }

    /** True when both buffers hold the same samples exactly. */
    inline bool sameAudio (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }

    /** True when both curves have the same kind and exactly the same points, flags included. */
    inline bool samePoints (const Envelope& a, const Envelope& b)
    {
        if (a.kind != b.kind || a.points.size() != b.points.size())
            return false;

        for (size_t i = 0; i < a.points.size(); ++i)
        {
            const auto& p = a.points[i];
            const auto& q = b.points[i];

            if (p.t != q.t || p.v != q.v || p.c != q.c || p.lock != q.lock || p.lp != q.lp || p.kf != q.kf || p.al != q.al)
                return false;
        }

        return true;
    }
}
