/*
 * Runs signals through Tolvane::FxChain and checks the effects, kick filter and master stages by
 * level, by exact sample comparison and by the chain's own fields. ChainRig prepares a chain,
 * feeds it block by block through one mono buffer and moves its note clock on after each block,
 * while sineGainDb builds on it to measure the gain at one frequency. Chain state carries over
 * between runs of the same rig, so tests of changes first run a warm-up signal and then the signal
 * they judge. Noise and sines are generated the same way each time, which makes exact comparisons
 * possible.
 */
#include "engine/FxChain.h"

#include "engine/FilterMaps.h"
#include "engine/Shaper.h"
#include "support/AllocationCounter.h"
#include "support/EngineRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // The phase is computed from the sample index and starts at 0 on each call. Two calls in a row
    // join smoothly only if the first holds whole periods, as 9600 samples of 500 Hz at 48 kHz do
    // (100 periods).
    std::vector<float> sine (double hz, double rate, int n, float level = 0.5f)
    {
        std::vector<float> x ((size_t) n);

        for (int i = 0; i < n; ++i)
            x[(size_t) i] = level * (float) std::sin (twoPi * hz * i / rate);

        return x;
    }

    // The same seed gives the same signal, so tests pass another seed when the new input should
    // differ from the warm-up.
    std::vector<float> noise (int n, unsigned seed = 3)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
        std::vector<float> x ((size_t) n);

        for (auto& v : x)
            v = dist (random);

        return x;
    }

    double rms (const std::vector<float>& x, int start, int end)
    {
        return EngineRig::rms (x.data(), start, end);
    }

    /** Amplitude of the component at hz over [start, end) (single-bin DFT). */
    double amplitudeAt (const std::vector<float>& x, double hz, double rate, int start, int end)
    {
        std::complex<double> sum;

        // The factor 2 / length below turns the sum into a sine amplitude, because a real sine
        // puts half its level at the negative frequency. Other components cancel when the range
        // holds whole periods of them: 12000 samples at 48 kHz hold 50 periods of 200 Hz.
        for (int i = start; i < end; ++i)
            sum += (double) x[(size_t) i] * std::polar (1.0, -twoPi * hz * i / rate);

        return 2.0 * std::abs (sum) / (end - start);
    }

    /** A prepared chain that takes a whole signal through processBlock in blocks. */
    struct ChainRig
    {
        explicit ChainRig (double sampleRate = 48000.0, int maxBlock = 512)
            : rate (sampleRate), blockSize (maxBlock), bus (1, maxBlock)
        {
            chain.prepare (rate, blockSize);
        }

        /** Processes x in place in blocks of the given size; the chain's clock runs as the
            engine's does. noteOns are offsets in the first block. */
        void run (std::vector<float>& x, const KickParams& params, const EnvelopeSet& env,
                  int size = 0, std::vector<int> noteOns = {})
        {
            // 0 selects the prepared block size. A larger size than that must not be passed, since
            // the bus holds blockSize samples.
            size = size > 0 ? size : blockSize;

            for (int start = 0; start < (int) x.size(); start += size)
            {
                // The last block is shorter when the length is no multiple of the size: 4000
                // samples in blocks of 512 end with one of 416.
                const auto n = std::min (size, (int) x.size() - start);
                bus.copyFrom (0, 0, x.data() + start, n);
                chain.processBlock (bus, n, noteOns.data(), (int) noteOns.size(), params, env);
                std::copy (bus.getReadPointer (0), bus.getReadPointer (0) + n, x.data() + start);
                // The clock moves after the block, so while a block is processed noteTime is the
                // time of its first sample.
                chain.noteTime += n / rate;
                // The offsets count from the start of the first block, so keeping them would
                // restart the stages again in each later block.
                noteOns.clear();
            }
        }

        double rate;
        int blockSize;
        juce::AudioBuffer<float> bus;
        Tolvane::FxChain chain;
    };

    /** The level change in dB that the chain gives a steady sine, measured over whole periods
        in the second half. */
    double sineGainDb (const KickParams& params, const EnvelopeSet& env, double hz,
                       double rate = 48000.0, double seconds = 0.5)
    {
        ChainRig rig (rate);
        const auto n = (int) (seconds * rate);
        const auto in = sine (hz, rate, n);
        auto out = in;
        rig.run (out, params, env);

        // Measures the whole periods that fit into the second half, counted back from the end, so
        // that the first half can settle. For 500 Hz and 24000 samples these are 125 periods from
        // sample 12000. The frequency must be above 0 and at least one period must fit, or the
        // range would be empty.
        const auto periods = std::floor (0.5 * n * hz / rate);
        const auto start = n - (int) std::lround (periods * rate / hz);
        return EngineRig::toDb (rms (out, start, n) / rms (in, start, n));
    }

    EnvelopeSet flatMix (float mix)
    {
        EnvelopeSet env;
        // Two points of equal value hold the distortion mix constant for the whole note, replacing
        // the default curve.
        env.dist.points = { EnvelopePoint { 0.0f, mix }, EnvelopePoint { 1.0f, mix } };
        return env;
    }

    void setCurve (EnvelopeSet& env, int slot, std::vector<EnvelopePoint> points)
    {
        // Points and switch are set together because a fresh set has empty curves that are
        // switched off. The slot must lie in 0..Curve::numSlots - 1, and the points are not sorted
        // here.
        env.curves[(size_t) slot].points = std::move (points);
        env.curveOn[(size_t) slot] = true;
    }
}

//==============================================================================
TEST (FxChain, StagesThatAreOffLeaveTheSignalBitIdentical)
{
    struct Case
    {
        const char* label;
        std::function<void (KickParams&)> set;
    };

    // Some rows sit slightly off the neutral position, such as 20.02 Hz for the low cut or 0.001
    // for the shape, and must still count as off. Others set values of a stage whose own switch or
    // type is off, which must have no effect either.
    const Case cases[] = {
        { "snapshot defaults", [] (KickParams&) {} },
        { "parameter defaults", [] (KickParams& p) { p.masterLP = 17000.0f; } },
        { "shape knob at +0.01", [] (KickParams& p) { p.eqShape = 0.001f; } },
        { "shape knob at -0.01", [] (KickParams& p) { p.eqShape = -0.001f; } },
        { "open kick filter", [] (KickParams& p) { p.kickFilter = true; p.clickHP = 20.0f; p.clickLP = 20000.0f; } },
        { "click band without the kick filter", [] (KickParams& p) { p.clickHP = 500.0f; p.clickLP = 800.0f; } },
        { "master cuts at their open ends", [] (KickParams& p) { p.masterHP = 20.02f; p.masterLP = 16983.0f; p.masterHPSlope = 4; } },
        { "serial mode without a shaper", [] (KickParams& p) { p.fxSerial = true; p.distHP = 500.0f; } },
        { "shaper settings with type Off", [] (KickParams& p) { p.distGain = 6.0f; p.distLP = 900.0f; p.shapeTilt = true; } },
    };

    for (const auto& c : cases)
    {
        KickParams params;
        c.set (params);
        ChainRig rig;
        const auto in = noise (4000);
        auto out = in;
        // The note-ons at 100 and 300 split the first block, so this also shows that splitting
        // alone does not touch the samples.
        rig.run (out, params, EnvelopeSet(), 512, { 100, 300 });
        EXPECT_TRUE (out == in) << c.label;
    }
}

TEST (FxChain, MasterCutsSwitchThemselvesOffAtTheirRangeEnds)
{
    struct Case
    {
        const char* label;
        float hpFrom, hpTo, lpFrom, lpTo;
    };

    const Case cases[] = {
        { "low cut turned down", 200.0f, 20.0f, 17000.0f, 17000.0f },
        { "high cut turned up", 20.0f, 20.0f, 1000.0f, 17000.0f },
    };

    for (const auto& c : cases)
    {
        KickParams params;
        params.masterHP = c.hpFrom;
        params.masterLP = c.lpFrom;
        ChainRig rig;
        auto first = noise (4800);
        // 100 ms with a closed cut let the smoothed cutoff settle at its start value and switch
        // the filter on.
        rig.run (first, params, EnvelopeSet());
        EXPECT_TRUE (rig.chain.masterHighPassOn || rig.chain.masterLowPassOn) << c.label;

        // The smoothed cutoff reaches the end of the range within some 25 ms; until then the
        // stage keeps running although the knob already sits at the end.
        params.masterHP = c.hpTo;
        params.masterLP = c.lpTo;
        // This has to be asked before the next block runs: the knob is at its open end, but the
        // smoothed cutoff is still where the first run left it. Stopping the stage here would cut
        // off the glide with a jump.
        EXPECT_TRUE (rig.chain.masterStageRuns (params, EnvelopeSet())) << c.label;
        // 2400 samples are 50 ms, about twice the time the cutoff needs to arrive.
        auto settle = noise (2400, 5);
        rig.run (settle, params, EnvelopeSet());
        EXPECT_FALSE (rig.chain.masterHighPassOn || rig.chain.masterLowPassOn) << c.label;

        const auto in = noise (2048, 9);
        auto out = in;
        rig.run (out, params, EnvelopeSet());
        EXPECT_TRUE (out == in) << c.label;
    }
}

//==============================================================================
TEST (FxChain, MasterAttenuationPerSlopeAnOctaveFromTheCutoff)
{
    for (int slope = 0; slope <= 4; ++slope)
    {
        // An octave is a frequency ratio of 2, so the loss is 10 log10 (1 + 2^(2 order)): 12.30 dB
        // for slope 0 and 36.12 dB for slope 4. Low cut and high cut mirror each other, so one
        // value serves both.
        const auto order = slope + 2;
        const auto butterworthDb = -10.0 * std::log10 (1.0 + std::pow (2.0, 2.0 * order));

        KickParams lowCut;
        lowCut.masterHP = 1000.0f;
        lowCut.masterHPSlope = slope;
        EXPECT_NEAR (sineGainDb (lowCut, EnvelopeSet(), 500.0), butterworthDb, 0.3) << "low cut, slope " << slope;

        KickParams highCut;
        highCut.masterLP = 1000.0f;
        highCut.masterLPSlope = slope;
        EXPECT_NEAR (sineGainDb (highCut, EnvelopeSet(), 2000.0), butterworthDb, 0.3) << "high cut, slope " << slope;
    }
}

TEST (FxChain, MasterSlopeChangeTakesEffectAtOnce)
{
    KickParams params;
    params.masterHP = 1000.0f;
    ChainRig rig;
    // The warm-up leaves the filter running with slope 0 and filled states, so the change below
    // happens in mid-signal. Its 100 whole periods let the next sine continue without a phase
    // jump.
    auto warm = sine (500.0, 48000.0, 9600);
    rig.run (warm, params, EnvelopeSet());
    EXPECT_EQ (rig.chain.masterHighPassSlope, 0);

    params.masterHPSlope = 7;   // beyond the range: the steepest slope
    const auto in = sine (500.0, 48000.0, 9600);
    auto out = in;
    rig.run (out, params, EnvelopeSet());
    EXPECT_EQ (rig.chain.masterHighPassSlope, 4);
    // Slope index 4 is order 6, and -10 log10 (1 + 2^12) is -36.1 dB. Measuring from sample 4800
    // leaves out the transient of the switch.
    EXPECT_NEAR (EngineRig::toDb (rms (out, 4800, 9600) / rms (in, 4800, 9600)), -36.1, 0.3);
}

TEST (FxChain, MasterRemapsAndBlendsAtTheRangeEnds)
{
    constexpr double rate = 48000.0;
    const auto edge = (float) (0.45 * rate);

    struct Case
    {
        const char* label;
        float masterHP, masterLP;
        double hz;
        double expectedDb;
        double seconds;
    };

    // At its cutoff the second-order low-pass passes 0.7071 of the level, shifted by 90 degrees,
    // so the dry and filtered shares add at right angles. With w = 0.102 that is hypot (0.898,
    // 0.072) = 0.901, or about -0.9 dB.
    const auto w = (double) FilterMaps::highCutWeight (16900.0f);
    const auto blendedHighCutDb = EngineRig::toDb (std::hypot (1.0 - w, w * std::sqrt (0.5)));

    const Case cases[] = {
        // A constant signal: the 3 Hz low cut removes it, and only its 0.509 share is blended in.
        { "low cut at 20.5 Hz", 20.5f, 17000.0f, 0.0, EngineRig::toDb (1.0 - FilterMaps::lowCutWeight (20.5f)), 2.0 },
        { "low cut at 22.5 Hz works at its remapped cutoff", 22.5f, 17000.0f,
          (double) FilterMaps::lowCutCutoff (22.5f, edge), -3.01, 3.0 },
        { "high cut at 16 kHz works at its remapped cutoff", 20.0f, 16000.0f,
          (double) FilterMaps::highCutCutoff (16000.0f, edge), -3.01, 0.5 },
        { "high cut at 16.9 kHz is blended in", 20.0f, 16900.0f, (double) edge, blendedHighCutDb, 0.5 },
        // 1060 Hz: low cut at 1000 Hz (-2.53 dB) and the high cut raised to 1.06 times that (-3.01 dB).
        { "high cut kept above the low cut", 1000.0f, 800.0f, 1060.0, -5.54, 0.5 },
    };

    for (const auto& c : cases)
    {
        KickParams params;
        params.masterHP = c.masterHP;
        params.masterLP = c.masterLP;

        // A frequency of 0 marks the constant signal, which has no periods to measure, so it goes
        // through a rig of its own below.
        if (c.hz > 0.0)
        {
            EXPECT_NEAR (sineGainDb (params, EnvelopeSet(), c.hz, rate, c.seconds), c.expectedDb, 0.06) << c.label;
            continue;
        }

        ChainRig rig (rate);
        std::vector<float> x ((size_t) (c.seconds * rate), 0.5f);
        rig.run (x, params, EnvelopeSet());
        // The last sample is read because the 3 Hz filter needs most of a second to let go of the
        // constant. What stays is the unfiltered share, 1 - 0.509 = 0.491, or about -6.2 dB.
        EXPECT_NEAR (EngineRig::toDb (x.back() / 0.5), c.expectedDb, 0.02) << c.label;
    }

    // The cutoff field confirms what the level row above can only suggest: the 800 Hz high cut is
    // moved to 1.06 * 1000 Hz.
    KickParams crossed;
    crossed.masterHP = 1000.0f;
    crossed.masterLP = 800.0f;
    ChainRig rig (rate);
    auto x = noise (4800);
    rig.run (x, crossed, EnvelopeSet());
    EXPECT_NEAR (rig.chain.masterLowPassCutoff, 1060.0f, 0.01f);
}

TEST (FxChain, KickFilterActsOnTheWholeKick)
{
    struct Case
    {
        const char* label;
        float clickHP, clickLP;
        double rate, hz, expectedDb, tolerance, seconds;
    };

    // Both filters are second order: 12.30 dB an octave out and 3.01 dB at the cutoff. Unlike the
    // master low cut, 21.5 Hz is used as it stands here, without a remap to a lower cutoff. At 32
    // kHz the 19800 Hz knob is held at 0.45 * 32000 = 14400 Hz, below the Nyquist frequency of 16
    // kHz.
    const Case cases[] = {
        { "high-pass an octave above", 1000.0f, 20000.0f, 48000.0, 500.0, -12.30, 0.1, 0.5 },
        { "low-pass an octave below", 20.0f, 1000.0f, 48000.0, 2000.0, -12.30, 0.15, 0.5 },
        { "high-pass just above its threshold", 21.5f, 20000.0f, 48000.0, 21.5, -3.01, 0.05, 3.0 },
        { "low-pass limited to 0.45 of the rate", 20.0f, 19800.0f, 32000.0, 14400.0, -3.01, 0.05, 0.5 },
    };

    for (const auto& c : cases)
    {
        KickParams params;
        params.kickFilter = true;
        params.clickHP = c.clickHP;
        params.clickLP = c.clickLP;
        EXPECT_NEAR (sineGainDb (params, EnvelopeSet(), c.hz, c.rate, c.seconds), c.expectedDb, c.tolerance) << c.label;
    }
}

//==============================================================================
TEST (FxChain, ShapeEqAtTheOversampledRate)
{
    struct Case
    {
        const char* label;
        float shape;
        bool tilt;
        double hz, expectedDb, tolerance;
    };

    // The rows expecting 0 dB also show that the way through the oversampler does not change the
    // level. A shelf has half its dB gain at the corner, so -8 dB at 10 kHz belongs to the full
    // -16 dB that the redesign test reads near the top.
    const Case cases[] = {
        { "presence peak", 1.0f, false, 5000.0, 18.0, 0.1 },
        { "presence peak leaves the lows", 1.0f, false, 100.0, 0.0, 0.1 },
        { "darkening shelf at its corner", -1.0f, false, 10000.0, -8.0, 0.1 },
        { "tilt lowers the lows", 1.0f, true, 30.0, -10.0, 0.3 },
        { "tilt pivots at 800 Hz", 1.0f, true, 800.0, 0.0, 0.1 },
        { "tilt raises the highs", 1.0f, true, 10000.0, 9.9, 0.3 },
    };

    for (const auto& c : cases)
    {
        KickParams params;
        params.eqShape = c.shape;
        params.shapeTilt = c.tilt;
        EXPECT_NEAR (sineGainDb (params, EnvelopeSet(), c.hz), c.expectedDb, c.tolerance) << c.label;
    }
}

TEST (FxChain, EqRedesignsOnlyWhenShapeOrTiltMove)
{
    ChainRig rig;
    auto& chain = rig.chain;
    // The filters are designed for twice the 48 kHz of the rig, so their response has to be
    // evaluated at 96 kHz.
    const auto magnitudeDb = [] (const juce::dsp::IIR::Filter<float>& f, double hz)
    {
        return EngineRig::toDb (f.coefficients->getMagnitudeForFrequency (hz, 96000.0));
    };

    // updateEq is called directly, without audio, and each step below builds on the design the
    // step before left behind. Reordering them would change what is tested.
    chain.updateEq (-1.0f, false);
    EXPECT_TRUE (chain.eqOn);
    EXPECT_NEAR (magnitudeDb (chain.eqFilterA, 45000.0), -16.0, 0.2) << "the first design, whatever the shape";

    chain.updateEq (0.0f, false);
    EXPECT_FALSE (chain.eqOn);
    ASSERT_TRUE (chain.eqShapeLast.has_value());
    EXPECT_EQ (*chain.eqShapeLast, -1.0f) << "the design is kept while the EQ is off";

    // The step from -1 is 0.00005. If the stored shape followed such small moves, a slow sweep
    // could drift any distance without a redesign.
    chain.updateEq (-0.99995f, false);
    EXPECT_EQ (*chain.eqShapeLast, -1.0f) << "moves below 0.0001 reuse the design";

    // The shape is unchanged here, so the tilt flag alone has to trigger the redesign. A negative
    // tilt raises the lows and lowers the highs.
    chain.updateEq (-1.0f, true);
    EXPECT_NEAR (magnitudeDb (chain.eqFilterA, 45000.0), -10.0, 0.2) << "a tilt change redesigns both";
    EXPECT_NEAR (magnitudeDb (chain.eqFilterB, 20.0), 10.0, 0.2);

    // Filter coefficients depend on the sample rate, so prepare has to forget the stored design.
    chain.prepare (44100.0, 256);
    EXPECT_FALSE (chain.eqShapeLast.has_value());
}

TEST (FxChain, TiltFilterRunsOnlyWhileTheEqIsOn)
{
    // Fold with amount 0 is transparent for |x| < 1, so only the EQ could change the signal.
    const auto render = [] (bool tilt)
    {
        ChainRig rig;
        KickParams params;
        params.eqShape = 1.0f;
        params.shapeTilt = true;
        // The warm-up designs the tilt filters at full shape and the reset clears the signal
        // states, so the old design is the one thing left that could colour the second run.
        auto warm = sine (60.0, 48000.0, 4800);
        rig.run (warm, params, EnvelopeSet());
        rig.chain.reset();

        params.eqShape = 0.0f;
        params.shapeTilt = tilt;
        // A shaper type keeps the effects stage running although the EQ is off. Without it the
        // stage would be skipped and the tilt filter could not run by mistake.
        params.fxType = Shaper::fold;
        params.distAmt = 0.0f;
        auto x = sine (60.0, 48000.0, 4800);
        rig.run (x, params, EnvelopeSet());
        return x;
    };

    EXPECT_TRUE (render (true) == render (false));
}

//==============================================================================
TEST (FxChain, BandModeShapesTheBandSerialModeFiltersAfterwards)
{
    // With the shaper's output gain at 0, band mode removes the selected band in proportion to
    // the mix; serial mode removes the whole signal in proportion to the mix.
    struct Case
    {
        const char* label;
        bool serial;
        float distHP;
        double hz, expectedDb, tolerance;
    };

    const Case cases[] = {
        { "band mode, whole spectrum", false, 20.0f, 100.0, -6.02, 0.05 },
        { "band mode, inside the band", false, 500.0f, 8000.0, -5.95, 0.1 },
        { "band mode, below the band", false, 500.0f, 100.0, 0.17, 0.1 },
        { "serial mode, whole spectrum", true, 20.0f, 100.0, -6.02, 0.05 },
        { "serial mode, post high-pass", true, 500.0f, 100.0, -6.02, 0.05 },
        { "serial mode, post high-pass", true, 500.0f, 8000.0, -6.02, 0.05 },
    };

    for (const auto& c : cases)
    {
        KickParams params;
        params.fxSerial = c.serial;
        params.fxType = Shaper::hard;
        // -100 dB scales the shaped signal by 0.00001, practically nothing. At a mix of 0.5 the
        // part that is shaped keeps 1 - 0.5 of its level, which is -6.02 dB. In serial mode the
        // high-pass follows the shaper and has nothing left to filter, so the result is the same
        // at 100 Hz and at 8 kHz.
        params.distGain = -100.0f;
        params.distHP = c.distHP;
        EXPECT_NEAR (sineGainDb (params, flatMix (0.5f), c.hz), c.expectedDb, c.tolerance) << c.label;
    }

    // A hard-clipped 200 Hz sine with a 1 kHz distortion low-pass: band mode clips the band below
    // 1 kHz and keeps the new harmonics; serial mode low-passes them away after the shaper.
    const auto harmonicDb = [] (bool serial)
    {
        KickParams params;
        params.fxSerial = serial;
        params.fxType = Shaper::hard;
        params.distAmt = 0.5f;
        params.distLP = 1000.0f;
        ChainRig rig;
        auto x = sine (200.0, 48000.0, 24000, 0.8f);
        rig.run (x, params, EnvelopeSet());
        // 5 kHz is the 25th harmonic of 200 Hz. Symmetric clipping creates odd harmonics, so there
        // is something to find, and it lies far above the 1 kHz low-pass.
        return EngineRig::toDb (amplitudeAt (x, 5000.0, 48000.0, 12000, 24000));
    };

    EXPECT_GT (harmonicDb (false) - harmonicDb (true), 20.0);
}

TEST (FxChain, TypeChangesCrossfadeInSerialModeOnly)
{
    // A constant 0.5 through shapers with amount 0 and full gain: Soft gives 0.6068, Tube 0.6225,
    // Fold and Off leave 0.5. Each earlier type plays for 20 ms; the samples are read after the
    // last change.
    struct Case
    {
        const char* label;
        bool serial;
        std::vector<int> earlier;
        int type;
        float at2_5ms, at5ms, at7_5ms, at15ms;
    };

    // The fade lasts 10 ms and is linear, so 2.5 ms after Soft to Off three quarters of the wet
    // part remain: 0.5 + 0.1068 * 0.75 = 0.5801. The values at 15 ms lie behind the fade and show
    // the new type alone.
    const Case cases[] = {
        { "serial Soft to Off fades the wet part out", true, { Shaper::soft }, Shaper::off, 0.5801f, 0.5534f, 0.5267f, 0.5f },
        { "serial Off to Tube fades in", true, { Shaper::soft, Shaper::off }, Shaper::tube, 0.5306f, 0.5612f, 0.5919f, 0.6225f },
        { "serial Soft to Fold crossfades", true, { Shaper::soft }, Shaper::fold, 0.5801f, 0.5534f, 0.5267f, 0.5f },
        { "band mode switches at once", false, { Shaper::soft }, Shaper::fold, 0.5f, 0.5f, 0.5f, 0.5f },
        { "after a reset the first type starts without a fade", true, {}, Shaper::soft, 0.6068f, 0.6068f, 0.6068f, 0.6068f },
        { "Off right after a reset is no type yet", true, { Shaper::off }, Shaper::tube, 0.6225f, 0.6225f, 0.6225f, 0.6225f },
    };

    // Samples per millisecond at the rig's 48 kHz. It is also the block size here, so the fades
    // have to continue over many block borders.
    constexpr int ms = 48;

    for (const auto& c : cases)
    {
        KickParams params;
        params.fxSerial = c.serial;
        params.distAmt = 0.0f;
        params.fxNoise = false;
        ChainRig rig;

        for (const auto type : c.earlier)
        {
            params.fxType = type;
            // 20 ms are twice the fade time, so each earlier type has fully taken over before the
            // next change. With no earlier types the chain is still as prepare left it.
            std::vector<float> before (20 * ms, 0.5f);
            rig.run (before, params, EnvelopeSet(), ms);
        }

        params.fxType = c.type;
        std::vector<float> x (20 * ms, 0.5f);
        rig.run (x, params, EnvelopeSet(), ms);

        const std::pair<int, float> checks[] = { { 5 * ms / 2, c.at2_5ms }, { 5 * ms, c.at5ms },
                                                 { 15 * ms / 2, c.at7_5ms }, { 15 * ms, c.at15ms } };

        for (auto [sample, expected] : checks)
            EXPECT_NEAR (x[(size_t) sample], expected, 0.003f) << c.label << " at sample " << sample;
    }
}

TEST (FxChain, AnalogShaperRunsOncePerOversampledSample)
{
    // The Analog shaper draws one noise value per evaluation; the generator must have advanced
    // exactly twice per input sample, also while crossfading and across note-on offsets.
    struct Case
    {
        const char* label;
        bool serial;
        int from, to;
    };

    const Case cases[] = {
        { "band mode", false, Shaper::analog, Shaper::analog },
        { "serial crossfade from Analog", true, Shaper::analog, Shaper::soft },
        { "serial crossfade to Analog", true, Shaper::hard, Shaper::analog },
    };

    for (const auto& c : cases)
    {
        KickParams params;
        params.fxSerial = c.serial;
        params.fxType = c.from;
        ChainRig rig;
        auto x = sine (100.0, 48000.0, 64);
        rig.run (x, params, EnvelopeSet());
        // 64 input samples are 128 oversampled ones, and each costs the Analog shaper one draw. A
        // hard-clip warm-up draws nothing.
        const auto evaluationsBefore = c.from == Shaper::analog ? 128 : 0;

        params.fxType = c.to;
        // 300 samples are 6.25 ms, shorter than the 10 ms fade, so in the serial rows the Analog
        // shaper is still needed for each sample up to the end. A longer signal would outlast the
        // fade, and the count of 600 would be wrong when fading away from Analog.
        auto y = sine (100.0, 48000.0, 300);
        rig.run (y, params, EnvelopeSet(), 300, { 100, 250 });
        if (c.serial)
            EXPECT_LT (rig.chain.fxFade, 1.0f) << c.label << ": the crossfade goes on across note-ons";

        // The chain's generator starts from seed 7. After the same number of draws both generators
        // must give the same next value, so one draw too many or too few shows up.
        juce::Random reference (7);

        for (int i = 0; i < evaluationsBefore + 600; ++i)
            reference.nextFloat();

        EXPECT_EQ (rig.chain.noise.nextFloat(), reference.nextFloat()) << c.label;
    }
}

TEST (FxChain, SerialShapingMatchesASampleBySampleReference)
{
    // The effects stage against a plain reference: the same oversampler, then for every
    // oversampled sample the shaper (each type once, the crossfade weight advancing by the 10 ms
    // step) and the serial mix, then down-sampling. Evaluating the Analog shaper twice for one
    // sample would lose its antiderivative step and show here.
    struct Case
    {
        const char* label;
        int from, to;
    };

    const Case cases[] = {
        { "steady Analog", Shaper::analog, Shaper::analog },
        { "crossfade from Analog", Shaper::analog, Shaper::fold },
        { "crossfade to Analog", Shaper::fold, Shaper::analog },
        { "crossfade from Analog to Off", Shaper::analog, Shaper::off },
    };

    constexpr double rate = 48000.0;
    // 480 samples are 10 ms at 48 kHz, so each half is one block and the second half covers
    // exactly one crossfade.
    constexpr int n = 480;

    for (const auto& c : cases)
    {
        KickParams params;
        params.fxSerial = true;
        params.fxNoise = false;
        params.distAmt = 0.4f;
        const auto in = sine (150.0, rate, 2 * n, 0.7f);

        ChainRig rig (rate, n);
        auto out = in;
        std::vector<float> first (out.begin(), out.begin() + n), second (out.begin() + n, out.end());
        params.fxType = c.from;
        rig.run (first, params, EnvelopeSet());
        params.fxType = c.to;
        rig.run (second, params, EnvelopeSet());

        // The half-band type and the four design numbers have to match the chain's oversampler,
        // because the results are compared bit for bit at the end.
        juce::dsp::Oversampling<float> oversampler (1);
        oversampler.addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, 0.05f, -90.0f, 0.06f, -75.0f);
        oversampler.initProcessing (n);
        // One Analog state serves both halves without a reset, so the shaper goes through the type
        // change with its history intact.
        double last = 0.0, lastIntegral = 0.0;
        bool hasLast = false;
        const Shaper::AnalogState state { last, lastIntegral, hasLast };
        const auto shape = [&] (int type, float b)
        {
            return type == Shaper::analog ? Shaper::processAnalog (b, params.distAmt, false, 0.0f, state)
                                          : Shaper::distort (b, type, params.distAmt);
        };

        auto reference = in;
        float fade = 1.0f;
        // The fade advances per oversampled sample: 48000 * 0.01 * 2 = 960 steps, each 1 / 960.
        const auto step = (float) (1.0 / (rate * 0.01 * 2.0));

        for (int half = 0; half < 2; ++half)
        {
            float* channel = reference.data() + half * n;
            // The block refers to the samples in reference and copies nothing, so down-sampling
            // writes the result straight back. It is built on the address of channel, which has to
            // outlive it.
            juce::dsp::AudioBlock<float> block (&channel, 1, (size_t) n);
            auto up = oversampler.processSamplesUp (block);
            const auto oldType = c.from, newType = half == 0 ? c.from : c.to;

            if (half == 1 && c.to != c.from)
                fade = 0.0f;

            for (size_t i = 0; i < up.getNumSamples(); ++i)
            {
                const auto x = up.getSample (0, (int) i);
                float w, mix = 1.0f;

                if (fade >= 1.0f)
                {
                    w = shape (newType, x);
                }
                else
                {
                    // The weight is taken before it advances, so the first faded sample has weight
                    // 0 and is still purely the old type.
                    const auto f = fade;
                    fade = std::min (1.0f, f + step);

                    if (newType == Shaper::off)
                    {
                        // Off has no shaped signal of its own to fade to. The old shaper keeps
                        // running instead, and its share of the mix falls to 0, leaving the dry
                        // signal.
                        w = shape (oldType, x);
                        mix *= 1.0f - f;
                    }
                    else
                    {
                        // Each type is evaluated exactly once per sample, since a second call for
                        // Analog would see the current sample as the previous one.
                        const auto before = shape (oldType, x);
                        const auto now = shape (newType, x);
                        w = before + (now - before) * f;
                    }
                }

                up.setSample (0, (int) i, x + (1.0f * w - x) * mix);
            }

            oversampler.processSamplesDown (block);
        }

        // The comparison is exact, without a tolerance, so even a change in the order of the float
        // operations in the chain can make it fail.
        EXPECT_TRUE (std::equal (first.begin(), first.end(), reference.begin())) << c.label;
        EXPECT_TRUE (std::equal (second.begin(), second.end(), reference.begin() + n)) << c.label;
    }
}

TEST (FxChain, NoteOnOffsetsRestartEachStage)
{
    // Loud noise up to the offset and silence after it: a stage whose states restart at the
    // offset returns exact silence; without the split its filters ring on.
    struct Case
    {
        const char* label;
        std::function<void (KickParams&)> set;
    };

    // Each row switches on one stage, so a failure names the stage whose states were not
    // restarted.
    const Case cases[] = {
        { "effects stage with the EQ only", [] (KickParams& p) { p.eqShape = 1.0f; } },
        { "effects stage with the band shaper", [] (KickParams& p) { p.fxType = Shaper::hard; p.distHP = 500.0f; } },
        { "effects stage in serial mode", [] (KickParams& p) { p.fxSerial = true; p.fxType = Shaper::analog; p.fxNoise = false; p.distLP = 900.0f; } },
        { "kick filter", [] (KickParams& p) { p.kickFilter = true; p.clickHP = 200.0f; p.clickLP = 2000.0f; } },
        { "master filters", [] (KickParams& p) { p.masterHP = 200.0f; p.masterLP = 2000.0f; p.masterLPSlope = 3; } },
    };

    constexpr int offset = 200;

    for (const auto& c : cases)
    {
        // The run without a note-on is the control: it shows that the filters do ring past the
        // offset, so the exact silence in the other run really comes from the restart.
        for (const bool split : { true, false })
        {
            KickParams params;
            c.set (params);
            ChainRig rig;
            auto warm = noise (1024);
            rig.run (warm, params, EnvelopeSet());

            auto x = noise (512, 11);
            // The input is silent from the offset on, so whatever comes out there stems from
            // stored states, the oversampler's included.
            std::fill (x.begin() + offset, x.end(), 0.0f);
            rig.run (x, params, EnvelopeSet(), 512, split ? std::vector<int> { offset } : std::vector<int> {});

            const auto after = EngineRig::peak (x.data(), offset, 512);

            if (split)
                EXPECT_EQ (after, 0.0f) << c.label;
            else
                EXPECT_GT (after, 1.0e-4f) << c.label;
        }
    }
}

//==============================================================================
TEST (FxChain, EveryStageWithMovingCurvesAllocatesNothing)
{
    for (const bool serial : { false, true })
    {
        KickParams params;
        params.fxSerial = serial;
        params.fxType = Shaper::analog;
        params.shapeTilt = true;
        params.kickFilter = true;
        params.clickHP = 60.0f;
        params.clickLP = 9000.0f;
        params.masterHPSlope = 4;
        params.masterLP = 12000.0f;
        params.masterLPSlope = 4;

        EnvelopeSet env;
        // Curve points hold positions from 0 to 1, not parameter values. All four curves move
        // during the whole second, so designs and cutoffs have to be updated while the stages run.
        setCurve (env, Curve::eqShape, { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
        setCurve (env, Curve::distHP, { { 0.0f, 0.6f }, { 1.0f, 0.1f } });
        setCurve (env, Curve::distAmt, { { 0.0f, 1.0f }, { 1.0f, 0.2f } });
        setCurve (env, Curve::masterHP, { { 0.0f, 0.5f }, { 1.0f, 0.0f } });

        ChainRig rig;
        // The clock starts at 0 and run moves it on by 512 / 48000 s per block, so the 48000
        // samples take it through the full second.
        rig.chain.noteTime = 0.0;
        auto x = noise (48000);

        // The list is built before the counter starts and then moved into run, so its own memory
        // is not counted. Two offsets also cover the restart of the stages within a block.
        std::vector<int> noteOns { 17, 300 };
        AllocationCounter::Scope scope;
        rig.run (x, params, env, 512, std::move (noteOns));
        EXPECT_EQ (scope.allocations(), 0) << (serial ? "serial" : "band");

        // Moving filter designs could make a filter unstable, which would show as infinities or
        // NaN in the output.
        for (auto v : x)
            ASSERT_TRUE (std::isfinite (v));
    }
}
