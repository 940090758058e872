#include "processor/PluginProcessor.h"

#include "support/AnalysisReplay.h"
#include "support/EngineKick.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    /** A stereo kick: the engine's kick with its second harmonic as mid, and a share of the same
        kick without the harmonic as side, so the side follows the oscillator's cycles with a
        shape of its own. Lead-in silence and a level below full scale move the analysis's trim
        start and peak away from the file's first sample and 1. */
    juce::AudioBuffer<float> stereoKick (double rate, float sideShare, double leadInSeconds, float level)
    {
        using EngineKick::curve;
        EngineKick::Design d;
        d.sampleRate = rate;
        d.lengthMs = 350.0f;
        d.pitch = curve (0, { { 0.0f, 160.0f, -0.4f }, { 0.25f, 52.0f, 0.0f }, { 1.0f, 44.0f, 0.0f } });
        d.amp = curve (1, { { 0.0f, 0.9f, 0.0f }, { 0.5f, 0.6f, 0.4f }, { 0.9f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } });
        d.clickOn = false;
        d.oscPhase = 0.0f; // starts from silence without a step
        d.harmonics = 0.6f;
        const auto mid = EngineKick::render (d);
        d.harmonics = 0.0f;
        const auto plain = EngineKick::render (d);

        const int lead = (int) (leadInSeconds * rate);
        const int n = mid.getNumSamples();
        juce::AudioBuffer<float> out (2, lead + n);
        out.clear();

        for (int i = 0; i < n; ++i)
        {
            const float side = sideShare * plain.getSample (0, i);
            out.setSample (0, lead + i, level * (mid.getSample (0, i) - side));
            out.setSample (1, lead + i, level * (mid.getSample (0, i) + side));
        }

        return out;
    }

    /** The shape as the processor publishes it: cleaned, with its tail; none without a wave table. */
    std::shared_ptr<OscShape> publishedShape (const OscShape& shape)
    {
        if (! shape.isWaveTable())
            return nullptr;

        auto published = std::make_shared<OscShape> (shape);
        published->dropUnreliableTail();
        published->computeTail();
        return published;
    }

    /** Mid and side of a stereo buffer against a reference, as error energies relative to the
        reference's, in dB, and the reference's and the buffer's side-to-mid ratio (width) in dB. */
    struct StereoMatch
    {
        double midErrorDb = 0.0, sideErrorDb = 0.0, widthDb = 0.0, referenceWidthDb = 0.0;
    };

    /** Compares samples [0, n) of out with the reference from sample `from` on, divided by
        `peak`. */
    StereoMatch compare (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& reference,
                         int from, float peak, int n)
    {
        double midError = 0.0, sideError = 0.0, mid = 0.0, side = 0.0, outMid = 0.0, outSide = 0.0;

        for (int i = 0; i < n; ++i)
        {
            const double l = reference.getSample (0, from + i) / peak, r = reference.getSample (1, from + i) / peak;
            const double ol = out.getSample (0, i), orr = out.getSample (1, i);
            const double m = (l + r) * 0.5, s = (r - l) * 0.5, om = (ol + orr) * 0.5, os = (orr - ol) * 0.5;
            midError += (om - m) * (om - m);
            sideError += (os - s) * (os - s);
            mid += m * m;
            side += s * s;
            outMid += om * om;
            outSide += os * os;
        }

        const auto db = [] (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); };
        return { db (midError / mid), db (sideError / side), db (outSide / outMid), db (side / mid) };
    }

    SampleAnalysis::Settings synthesis()
    {
        SampleAnalysis::Settings s;
        s.synthesis = true;
        return s;
    }

    juce::AudioBuffer<float> stereoOf (const juce::AudioBuffer<float>& left, const juce::AudioBuffer<float>& right)
    {
        juce::AudioBuffer<float> out (2, left.getNumSamples());
        out.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
        out.copyFrom (1, 0, right, 0, 0, right.getNumSamples());
        return out;
    }
}

TEST (StereoSide, MonoMixIsThePlainAverage)
{
    const auto filled = [] (std::initializer_list<float> channelValues) {
        juce::AudioBuffer<float> b ((int) channelValues.size(), 100);
        int c = 0;
        for (float v : channelValues)
            juce::FloatVectorOperations::fill (b.getWritePointer (c++), v, 100);
        return b;
    };

    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> source;
        int channels;
        float expected;
    };

    const Case cases[] = {
        { "left 1, right -1", filled ({ 1.0f, -1.0f }), 1, 0.0f },
        { "one channel: a copy", filled ({ 0.37f }), 1, 0.37f },
        { "three channels", filled ({ 0.3f, 0.6f, 0.9f }), 1, 0.6f },
        { "no channels", juce::AudioBuffer<float>(), 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto mono = PelloryProcessor::monoMix (c.source);
        ASSERT_EQ (mono.getNumChannels(), c.channels) << c.name;

        if (c.channels == 0)
            continue;

        ASSERT_EQ (mono.getNumSamples(), 100) << c.name;
        EXPECT_NEAR (mono.getSample (0, 0), c.expected, 1.0e-6f) << c.name;
        EXPECT_NEAR (mono.getSample (0, 99), c.expected, 1.0e-6f) << c.name;
    }
}

TEST (StereoSide, SideTableRoundTripsTheWidth)
{
    // Played by the engine with the analysed rows and the side table, the stereo kick comes back
    // with its mid and its side, wherever the kick starts in its file and at whatever level.
    struct Case
    {
        const char* name;
        double rate;
        double leadIn;
        float level;
    };

    const Case cases[] = {
        { "starting at its transient, full level", 44100.0, 0.0, 1.0f },
        { "after 30 ms of silence, at half level", 44100.0, 0.03, 0.5f },
        { "after 80 ms of silence, quiet, at 48 kHz", 48000.0, 0.08, 0.2f },
    };

    PelloryProcessor processor;

    for (const auto& c : cases)
    {
        const auto source = stereoKick (c.rate, 0.3f, c.leadIn, c.level);
        const auto mono = PelloryProcessor::monoMix (source);
        auto result = SampleAnalysis::analyse (mono, c.rate, synthesis());
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;

        processor.buildOscSide (result, source, c.rate);
        ASSERT_EQ (result.shape.side.size(), result.shape.table.size()) << c.name;

        const auto published = publishedShape (result.shape);
        const auto replay = EngineKick::render (AnalysisReplay::designOf (result, published));
        ASSERT_EQ (replay.getNumChannels(), 2) << c.name;

        // Up to the last row the published table keeps (the cleaning drops the kick's ragged
        // last cycles and lets the tail continue).
        const auto trim = SampleAnalysis::trimOf (mono, c.rate);
        const int n = (int) (published->cycleTimes.back() * c.rate);
        ASSERT_GT (n, (int) (0.2 * c.rate)) << c.name;

        const auto match = compare (replay, source, trim.start, trim.peak, n);
        EXPECT_LT (match.midErrorDb, -80.0) << c.name;
        EXPECT_LT (match.sideErrorDb, -70.0) << c.name;
        EXPECT_NEAR (match.widthDb, match.referenceWidthDb, 0.01) << c.name;
    }
}

TEST (StereoSide, StereoTopCarriesTheSourceSide)
{
    // A SAMPLE analysis of the mix: the engine's sine re-synthesis of the body plus the
    // two-channel top gives back both channels of the source, from its trim start and at its
    // level, so the top holds all of the kick's width.
    using EngineKick::curve;

    struct Case
    {
        const char* name;
        double leadIn;
        float level;
    };

    const Case cases[] = {
        { "starting at its transient, full level", 0.0, 1.0f },
        { "after 30 ms of silence, at half level", 0.03, 0.5f },
    };

    const double rate = 44100.0;

    for (const auto& c : cases)
    {
        const auto source = stereoKick (rate, 0.3f, c.leadIn, c.level);
        const auto mono = PelloryProcessor::monoMix (source);
        auto result = SampleAnalysis::analyse (mono, rate, {});
        ASSERT_TRUE (result.ok) << c.name << ": " << result.error;
        const auto monoTop = result.top;

        PelloryProcessor::stereoResidual (result, source, mono);
        ASSERT_EQ (result.top.getNumChannels(), 2) << c.name;
        ASSERT_EQ (result.top.getNumSamples(), monoTop.getNumSamples()) << c.name;

        // Its mid is the mono top.
        float worstMid = 0.0f;

        for (int i = 0; i < monoTop.getNumSamples(); ++i)
        {
            const float mid = 0.5f * (result.top.getSample (0, i) + result.top.getSample (1, i));
            worstMid = std::max (worstMid, std::abs (mid - monoTop.getSample (0, i)));
        }

        EXPECT_LT (worstMid, 1.0e-6f) << c.name;

        // Body plus top against the source's channels.
        const auto body = EngineKick::render (AnalysisReplay::designOf (result));
        auto rebuilt = result.top;

        for (int ch = 0; ch < 2; ++ch)
            rebuilt.addFrom (ch, 0, body, 0, 0, std::min (body.getNumSamples(), rebuilt.getNumSamples()));

        const auto trim = SampleAnalysis::trimOf (mono, rate);
        const auto match = compare (rebuilt, source, trim.start, trim.peak, rebuilt.getNumSamples());
        EXPECT_LT (match.midErrorDb, -80.0) << c.name;
        EXPECT_LT (match.sideErrorDb, -100.0) << c.name;
        EXPECT_NEAR (match.widthDb, match.referenceWidthDb, 1.0e-4) << c.name;
    }
}

TEST (StereoSide, MonoKicksStayMono)
{
    const double rate = 44100.0;
    const auto stereo = stereoKick (rate, 0.3f, 0.02, 0.7f);
    juce::AudioBuffer<float> left (1, stereo.getNumSamples());
    left.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());
    const auto twin = stereoOf (left, left);

    PelloryProcessor processor;

    // The side table: empty for a mono source, for identical channels and for a result without
    // a wave table; any side table the result had is dropped first.
    {
        struct Case
        {
            const char* name;
            const juce::AudioBuffer<float>& source;
            bool emptyShape;
        };

        const Case cases[] = {
            { "mono source", left, false },
            { "identical channels", twin, false },
            { "no wave table", stereo, true },
        };

        for (const auto& c : cases)
        {
            auto result = SampleAnalysis::analyse (PelloryProcessor::monoMix (c.source), rate, synthesis());
            ASSERT_TRUE (result.ok) << c.name;
            ASSERT_TRUE (result.shape.isWaveTable()) << c.name;

            if (c.emptyShape)
                result.shape.cycleTimes.clear();

            result.shape.side.assign (result.shape.table.size(), 0.5f);
            processor.buildOscSide (result, c.source, rate);
            EXPECT_TRUE (result.shape.side.empty()) << c.name;

            const auto replay = EngineKick::render (AnalysisReplay::designOf (result, publishedShape (result.shape)));
            EXPECT_EQ (replay.getNumChannels(), 1) << c.name;
        }
    }

    // The stereo top: unchanged for a mono source, a failed analysis and a result without top;
    // with identical channels both channels equal the mono top.
    {
        SampleAnalysis::Settings noTop;
        noTop.mode = 2;

        struct Case
        {
            const char* name;
            const juce::AudioBuffer<float>& source;
            SampleAnalysis::Settings settings;
            bool fail;
            int channels;
        };

        const Case cases[] = {
            { "mono source", left, {}, false, 1 },
            { "failed analysis", stereo, {}, true, 1 },
            { "top mode 2", stereo, noTop, false, 0 },
            { "identical channels", twin, {}, false, 2 },
        };

        for (const auto& c : cases)
        {
            const auto mono = PelloryProcessor::monoMix (c.source);
            auto result = SampleAnalysis::analyse (mono, rate, c.settings);
            ASSERT_TRUE (result.ok) << c.name;
            result.ok = ! c.fail;
            const auto before = result.top;

            PelloryProcessor::stereoResidual (result, c.source, mono);
            ASSERT_EQ (result.top.getNumChannels(), c.channels) << c.name;
            ASSERT_EQ (result.top.getNumSamples(), before.getNumSamples()) << c.name;

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < before.getNumSamples(); ++i)
                    ASSERT_NEAR (result.top.getSample (ch, i), before.getSample (0, i), 1.0e-6f) << c.name << ", sample " << i;
        }
    }
}
