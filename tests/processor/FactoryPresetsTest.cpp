#include "processor/PluginProcessor.h"
#include "processor/PresetLibrary.h"
#include "support/FactoryPresetDesigns.h"
#include "support/IsolatedRun.h"
#include "support/ProcessorRig.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    const juce::StringArray factoryNames {
        "808 Kick", "909 Kick", "Default",
        "Quillmere Kicks/909 Kick", "Quillmere Kicks/Clippy Kick", "Quillmere Kicks/House Kick",
        "Quillmere Kicks/Lick Kick", "Quillmere Kicks/Light Kick", "Quillmere Kicks/Me Kick",
        "Quillmere Kicks/Prog Kick", "Quillmere Kicks/Sign Kick", "Quillmere Kicks/Stoffige Kick",
        "Quillmere Kicks/Vintage Kick", "Quillmere Kicks/Wanna Kick",
    };

    /** What a sound designer does on a fresh INIT kick to make a design. */
    void applyDesign (PelloryProcessor& p, const FactoryPresetDesigns::Design& d)
    {
        p.initPreset();

        // Lay the curves out for the design's length straight away, as the editor would after
        // the length knob moved, so the update does not rescale the curves drawn next.
        p.setParam ("length", d.lengthMs);
        p.cachedLength = d.lengthMs;

        for (const auto& [id, value] : d.params)
            p.setParam (id, value);

        p.setEnvelopes (FactoryPresetDesigns::curvesOf (d));
        p.loadFactoryClick (d.click);
        ProcessorRig::settle();
    }

    /** The kick's render mixed to one channel. */
    std::vector<float> renderMono (PelloryProcessor& p)
    {
        juce::AudioBuffer<float> out;
        p.renderPreview (out, -1);
        std::vector<float> mono ((size_t) out.getNumSamples(), 0.0f);

        for (int c = 0; c < out.getNumChannels(); ++c)
            for (int i = 0; i < out.getNumSamples(); ++i)
                mono[(size_t) i] += out.getSample (c, i) / (float) out.getNumChannels();

        return mono;
    }

    /** Peak over every channel of a render at a given rate; infinity when a sample is not finite. */
    float peakAt (PelloryProcessor& p, double sampleRate)
    {
        p.prepareToPlay (sampleRate, 512);
        juce::AudioBuffer<float> out;
        p.renderPreview (out, -1);
        return ProcessorRig::peakOrInfinity (out);
    }

    double rms (const std::vector<float>& x, size_t start, size_t end)
    {
        double sum = 0.0;
        end = std::min (end, x.size());

        for (size_t i = start; i < end; ++i)
            sum += (double) x[i] * x[i];

        return end > start ? std::sqrt (sum / (double) (end - start)) : 0.0;
    }

    double db (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-12)); }

    /** How unlike two renders sound: the RMS of their difference after each was scaled to an
        RMS of 1, over the longer one (0 for the same sound at any level, about 1.4 for two
        unrelated ones). */
    double unlikeness (const std::vector<float>& a, const std::vector<float>& b)
    {
        const size_t n = std::max (a.size(), b.size());
        const double ra = rms (a, 0, a.size()), rb = rms (b, 0, b.size());
        double sum = 0.0;

        for (size_t i = 0; i < n; ++i)
        {
            const double d = (i < a.size() ? a[i] / ra : 0.0) - (i < b.size() ? b[i] / rb : 0.0);
            sum += d * d;
        }

        return std::sqrt (sum / (double) n);
    }

    /** Time in ms after which the level over 10 ms stays 40 dB below its loudest. */
    double ringMs (const std::vector<float>& x, double sampleRate)
    {
        const size_t window = (size_t) (0.01 * sampleRate);
        double loudest = 0.0;
        size_t decayEnd = 0;

        for (size_t s = 0; s + window <= x.size(); s += window)
            loudest = std::max (loudest, rms (x, s, s + window));

        for (size_t s = 0; s + window <= x.size(); s += window)
            if (rms (x, s, s + window) > loudest * 0.01)
                decayEnd = s + window;

        return 1000.0 * (double) decayEnd / sampleRate;
    }

    float peakOf (const std::vector<float>& x)
    {
        float peak = 0.0f;

        for (auto s : x)
            peak = std::max (peak, std::abs (s));

        return peak;
    }

    /** Peak over RMS of the first 200 ms, in dB: small for a dense, clipped body. */
    double crestDb (const std::vector<float>& x, double sampleRate)
    {
        return db (peakOf (x)) - db (rms (x, 0, (size_t) (0.2 * sampleRate)));
    }

    /** A line of measurements of a render, for whoever tunes the designs. */
    juce::String describe (const std::vector<float>& x, double sampleRate)
    {
        return juce::String::formatted ("peak %6.2f dB, RMS of the first 200 ms %6.2f dB, crest %5.2f dB, -40 dB after %4.0f ms",
                                        db (peakOf (x)), db (rms (x, 0, (size_t) (0.2 * sampleRate))),
                                        crestDb (x, sampleRate), ringMs (x, sampleRate));
    }
}

//==============================================================================
// Remakes resources/presets from the designs: TOLVANE_REMAKE_PRESETS=<that folder>. Each design is
// applied to a fresh INIT kick and saved with savePreset, as a sound designer would, in a home
// folder of its own; the saved files are then copied over. Run it once more after a change to the
// state document's layout, so that the factory "Default" loaded at start-up is the new one too.
TEST (FactoryPresets, RemakeFromTheirDesigns)
{
    const char* target = std::getenv ("TOLVANE_REMAKE_PRESETS");

    if (target == nullptr || *target == 0)
        GTEST_SKIP() << "set TOLVANE_REMAKE_PRESETS to the resources/presets folder to remake the factory presets";

    const juce::File out (juce::String::fromUTF8 (target));
    const auto home = makeScratchFolder ("FactoryPresets/remake");

    runIsolated (home, {}, [&]
    {
        Checks c;

        for (const auto& design : FactoryPresetDesigns::all())
        {
            PelloryProcessor p;
            applyDesign (p, design);

            const auto message = p.savePreset (design.name);
            c.expect (message.isEmpty(), juce::String (design.name) + ": " + message);

            const auto saved = PresetLibrary::presetFile (PelloryProcessor::presetDirectory(), design.name);
            const auto copy = PresetLibrary::presetFile (out, design.name);
            copy.getParentDirectory().createDirectory();
            c.expect (saved.copyFileTo (copy), juce::String ("cannot copy to ") + copy.getFullPathName());

            std::printf ("%-30s %s\n", design.name, describe (renderMono (p), p.hostSampleRate).toRawUTF8());
        }

        std::fflush (stdout);
        return c.failures;
    });
}

//==============================================================================
TEST (FactoryPresets, TheArchiveHoldsTheFourteenFactoryPresets)
{
    auto& zip = PresetLibrary::embeddedPresets();
    juce::StringArray names;

    for (int i = 0; i < zip.getNumEntries(); ++i)
        if (const auto name = PresetLibrary::embeddedPresetName (zip.getEntry (i)->filename); name.isNotEmpty())
            names.add (name);

    names.sort (true);
    EXPECT_EQ (names, factoryNames) << names.joinIntoString (", ");

    // Each is an ordinary preset file: a state document without a window scale, named as it is
    // listed.
    const auto empty = makeScratchFolder ("FactoryPresets/noUserPresets");

    for (const auto& name : factoryNames)
    {
        const auto document = PresetLibrary::readPreset (name, empty, empty);
        ASSERT_NE (document, nullptr) << name;
        EXPECT_EQ (document->getTagName(), "PelloryState") << name;
        EXPECT_FALSE (document->hasAttribute ("guiScale")) << name;
        EXPECT_EQ (document->getStringAttribute ("presetName"), name);
        EXPECT_EQ (document->getStringAttribute ("cutVer"), "2") << name;
    }
}

TEST (FactoryPresets, EveryOneLoadsAndRendersAKickOfItsOwn)
{
    PelloryProcessor p;
    std::vector<std::vector<float>> renders;
    std::vector<double> rings, crests;

    for (const auto& name : factoryNames)
    {
        SCOPED_TRACE (name.toStdString());
        ASSERT_FALSE (PresetLibrary::presetFile (PelloryProcessor::presetDirectory(), name).exists())
            << "a user preset would hide the factory one";

        ASSERT_TRUE (p.loadPreset (name));
        EXPECT_EQ (p.presetName, name);
        EXPECT_TRUE (p.getEnvelopes()->pitch.points.size() >= 2) << "its own curves, not the fallback";
        ProcessorRig::settle();

        for (double rate : { 48000.0, 96000.0, 44100.0 })
        {
            const float peak = peakAt (p, rate);
            EXPECT_LT (peak, juce::Decibels::decibelsToGain (-0.5f)) << "clips at " << rate << " Hz";
            EXPECT_GT (peak, juce::Decibels::decibelsToGain (-6.0f)) << "too quiet at " << rate << " Hz";
        }

        const auto x = renderMono (p);
        const double rate = p.hostSampleRate;
        const auto ms = [rate] (double t) { return (size_t) (t * 0.001 * rate); };

        EXPECT_GT (db (rms (x, 0, ms (100))), -16.0) << "a kick has its weight in the first 100 ms";
        EXPECT_LT (db (rms (x, x.size() - ms (10), x.size())), -60.0) << "and has died away at the end of its render";

        double sum = 0.0;

        for (auto s : x)
            sum += s;

        EXPECT_LT (std::abs (sum / (double) x.size()), 0.005) << "no offset";

        renders.push_back (x);
        rings.push_back (ringMs (x, rate));
        crests.push_back (crestDb (x, rate));
    }

    // The names promise a character: the 808 rings longest (over a second), the Light Kick is
    // the shortest, the Clippy Kick the densest.
    const auto at = [] (const char* name) { return (size_t) factoryNames.indexOf (name); };
    const auto longest = (size_t) std::distance (rings.begin(), std::max_element (rings.begin(), rings.end()));
    const auto shortest = (size_t) std::distance (rings.begin(), std::min_element (rings.begin(), rings.end()));
    const auto densest = (size_t) std::distance (crests.begin(), std::min_element (crests.begin(), crests.end()));
    EXPECT_EQ (longest, at ("808 Kick"));
    EXPECT_GT (rings[at ("808 Kick")], 1000.0);
    EXPECT_EQ (shortest, at ("Quillmere Kicks/Light Kick"));
    EXPECT_EQ (densest, at ("Quillmere Kicks/Clippy Kick"));

    for (size_t a = 0; a < renders.size(); ++a)
        for (size_t b = a + 1; b < renders.size(); ++b)
            EXPECT_GT (unlikeness (renders[a], renders[b]), 0.3)
                << factoryNames[(int) a] << " and " << factoryNames[(int) b] << " sound alike";
}
