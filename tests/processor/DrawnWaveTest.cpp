/*
 * Tests applyDrawnWave, which writes a drawn stroke into the click sample of a kick and into a
 * mask that ducks the oscillator under it. A stroke is a list of times in seconds and output
 * amplitudes; the click receives the amplitude divided by the gain that playback applies, so the
 * rendered sound meets the drawn line. The tests compare click, mask, undo stack and stateVersion
 * before and after a stroke, or render the kick both ways. Loops over cases call SetUp again,
 * since strokes, controls and settings would otherwise carry over.
 */
#include "processor/PluginProcessor.h"
#include "processor/StrokeTool.h"
#include "support/ProcessorRig.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace
{
    using DrawTool = StrokeTool;

    using Stroke = std::vector<std::pair<float, float>>;

    // The sample numbers in the tables below follow from this rate: 10 ms is sample 441 and 20 ms
    // is sample 882.
    constexpr double hostRate = 44100.0;

    /** The blank click of a new SYNTHESIS kick: 0.2 s at the host rate. */
    constexpr int blankLength = 8820;

    /** The output gain -2 dB of a new kick: what a click sample is multiplied by on its way out
        while the click controls are neutral and clickAmp is flat at 1. */
    const float outFactor = std::pow (10.0f, -2.0f / 20.0f);

    // The refusal test compares whole strings, so these texts must match the returned messages
    // exactly.
    const juce::String notSynthesis = "Draw works on the click of a SYNTHESIS kick";
    const juce::String zoomIn = "Zoom in on the click to draw";

    /** A straight stroke between two (ms, amplitude) points. */
    Stroke line (float ms0, float a0, float ms1, float a1)
    {
        // Tests give milliseconds while a stroke carries seconds. Two points are enough, as the
        // samples between them are filled in.
        return { { ms0 / 1000.0f, a0 }, { ms1 / 1000.0f, a1 } };
    }

    int sampleAt (double ms)
    {
        // Rounds to the nearest sample: 20.5 ms is 904.05 and gives 904.
        return (int) std::lround (ms * hostRate / 1000.0);
    }

    /** Installs a click of the host rate made by fill (channel, sample) -> value, with a mask of
        maskValue everywhere, or no mask when maskValue is below 0. */
    void installClick (PelloryProcessor& p, int channels, int samples,
                       const std::function<float (int, int)>& fill, float maskValue = -1.0f)
    {
        auto click = std::make_shared<ClickSample>();
        click->buffer.setSize (channels, samples);
        click->sampleRate = hostRate;
        click->name = "Test click";

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                click->buffer.setSample (ch, i, fill (ch, i));

        if (maskValue >= 0.0f)
        {
            // A maskValue of 0 still installs a mask, one that leaves the oscillator alone, which
            // is not the same as having none. The mask has one channel, however many the click
            // has.
            click->mask.setSize (1, samples);
            juce::FloatVectorOperations::fill (click->mask.getWritePointer (0), maskValue, samples);
        }

        p.setClickSampleBuffer (click, {});
    }

    /** A click that alternates between +0.5 and -0.5 from sample to sample. */
    float alternating (int, int i)
    {
        // Neighbouring samples cancel, so averaging over a stretch brings the value close to 0,
        // which makes the eraser's smoothing easy to see.
        return (i % 2) == 0 ? 0.5f : -0.5f;
    }

    float rmsOf (const juce::AudioBuffer<float>& b, double fromMs, double toMs)
    {
        // The window runs up to but not including the sample at toMs, and only channel 0 is
        // measured.
        const int from = sampleAt (fromMs), to = sampleAt (toMs);
        return b.getRMSLevel (0, from, to - from);
    }
}

// p lives for a whole test. Where SetUp is called again inside a loop, initPreset has to undo
// whatever the previous case changed.
class DrawnWave : public ::testing::Test
{
protected:
    /** A new SYNTHESIS kick (INIT): sine oscillator at 65.4 Hz, flat clickAmp at 1, the blank
        click, clickOn, neutral click controls, output -2 dB. */
    void SetUp() override
    {
        p.initPreset();
        ProcessorRig::settle();
        // A value of 1 means a SYNTHESIS kick. With 0 or 2 a stroke is refused, and the tests
        // would see nothing of the drawing.
        ASSERT_EQ (p.stateCache.importChoice.load(), 1);
    }

    // Returns the pointer itself, so that a test can tell an untouched click from a new one with
    // equal samples.
    std::shared_ptr<const ClickSample> click() { return p.activeClick.load(); }

    juce::AudioBuffer<float> render()
    {
        juce::AudioBuffer<float> out;
        p.renderPreview (out, -1);
        return out;
    }

    PelloryProcessor p;
};

//==============================================================================
TEST_F (DrawnWave, EachToolWritesTheClickAndItsMask)
{
    constexpr float any = NAN; // a click value this case does not check

    struct Probe
    {
        int sample;
        float click, mask;
    };

    struct Case
    {
        const char* name;
        bool busyClick; // the alternating click with a mask of 0.25, else the blank click
        DrawTool tool;
        bool rightToLeft;
        Stroke stroke;
        std::vector<Probe> probes;
    };

    // Values drawn at amplitude a come out as a / outFactor in the click. The blend of a
    // complex stroke is 0.25 ms (11.025 samples) wide; a smooth stroke blends over a quarter
    // of its length (110.25 samples for 10 ms).
    const float half = 0.5f / outFactor;

    // Sample 446 of the complex line lies 5 samples after 441, and 0.5 - 0.5 * cos (pi * 5 /
    // 11.025) = 0.4272. The smooth line at 496 is 55 samples in: 0.5 - 0.5 * cos (pi * 55 /
    // 110.25) = 0.4982. On the slope, sample 551 gives -0.5 + 110 / 441 = -0.2506. The fades hold
    // the mask at 1 on their silent side too, with a click of 0, which is what keeps the
    // oscillator quiet there.
    const std::vector<Case> cases {
        { "complex line", false, DrawTool::complex, false, line (10, 0.5f, 20, 0.5f),
          { { 400, 0, 0 }, { 441, 0, 0 }, { 446, half * 0.4272f, 0.4272f }, { 661, half, 1 },
            { 877, half * 0.4272f, 0.4272f }, { 900, 0, 0 } } },
        { "complex slope", false, DrawTool::complex, false, line (10, -0.5f, 20, 0.5f),
          { { 551, -0.2506f / outFactor, 1 }, { 771, 0.2483f / outFactor, 1 } } },
        { "complex from the note start has no blend there", false, DrawTool::complex, false, line (0, -0.3f, 5, -0.3f),
          { { 0, -0.3f / outFactor, 1 }, { 1, -0.3f / outFactor, 1 }, { 200, -0.3f / outFactor, 1 }, { 300, 0, 0 } } },
        { "smooth line", false, DrawTool::smooth, false, line (10, 0.5f, 20, 0.5f),
          { { 441, 0, 0 }, { 496, half * 0.4982f, 0.4982f }, { 661, half, 1 }, { 827, half * 0.4982f, 0.4982f },
            { 900, 0, 0 } } },
        { "a tool number beyond fade works as smooth", false, (DrawTool) 7, false, line (10, 0.5f, 20, 0.5f),
          { { 496, half * 0.4982f, 0.4982f }, { 661, half, 1 } } },
        { "eraser smooths and keeps the mask", true, DrawTool::eraser, false, line (10, 0.9f, 20, 0.9f),
          { { 200, 0.5f, 0.25f }, { 441, -0.5f, 0.25f }, { 661, 0, 0.25f }, { 662, 0, 0.25f }, { 1000, 0.5f, 0.25f } } },
        { "fade in", false, DrawTool::fade, false, line (20, 0, 60, 0),
          { { 0, 0, 1 }, { 800, 0, 1 }, { 1764, any, 1 }, { sampleAt (61), 0, 0 }, { 8000, 0, 0 } } },
        { "fade out", false, DrawTool::fade, true, line (40, 0, 80, 0),
          { { 1000, 0, 0 }, { sampleAt (39), 0, 0 }, { 2646, any, 1 }, { 4410, 0, 1 }, { blankLength - 1, 0, 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();

        // The eraser needs something to smooth, and a mask that is neither 0 nor 1, so that a
        // changed mask would show.
        if (c.busyClick)
            installClick (p, 1, blankLength, alternating, 0.25f);

        const auto before = click();
        const auto version = p.stateVersion.load();

        ASSERT_EQ (p.applyDrawnWave (c.stroke, (int) c.tool, c.rightToLeft), juce::String());

        const auto after = click();
        // The returned message does not prove a write: a stroke of a single point returns the same
        // one and changes nothing. A new click pointer does.
        ASSERT_NE (after, before);
        EXPECT_EQ (after->buffer.getNumSamples(), blankLength);
        EXPECT_EQ (after->mask.getNumChannels(), 1);
        EXPECT_EQ (after->mask.getNumSamples(), blankLength);
        EXPECT_EQ (after->name, before->name);
        EXPECT_GT (p.stateVersion.load(), version);

        for (const auto& probe : c.probes)
        {
            SCOPED_TRACE (probe.sample);

            // NaN does not even equal itself, so this marker has to be asked for with isnan.
            if (! std::isnan (probe.click))
                EXPECT_NEAR (after->buffer.getSample (0, probe.sample), probe.click, 0.01f);

            EXPECT_NEAR (after->mask.getSample (0, probe.sample), probe.mask, 0.002f);
        }

        // Where the stroke does not reach, the click is exactly as it was.
        const int untouched = c.stroke.front().first < 0.005f ? 400 : 100;

        // Sample 100 lies before the strokes that start at 10 ms or later. The stroke from 0 to 5
        // ms ends near sample 220, so 400 is taken there. Fade in is left out because it rewrites
        // the click from the note start.
        if (! (c.tool == DrawTool::fade && ! c.rightToLeft))
            EXPECT_EQ (after->buffer.getSample (0, untouched), before->buffer.getSample (0, untouched));
    }
}

TEST_F (DrawnWave, ClickControlsPlaceAndScaleTheStroke)
{
    struct Case
    {
        const char* name;
        float clickGainDb, clickPitch, clickStart, clickLength;
        bool clickSoft;
        float fromMs, toMs;
        double startSample;  // the click sample that sounds at the note start
        double samplesPerMs; // click samples per ms of kick time
        float gain;          // click-to-output factor under the stroke
        int length;          // the click's length afterwards
    };

    const float minus6 = std::pow (10.0f, -6.0f / 20.0f);

    // Dividing by the gain gives the sample: at -6 dB, 0.4 / (0.7943 * 0.5012) is about 1.005, so
    // a click may hold samples above 1. The start control at 0.5 gives 0.25 * 8820 = 2205 when
    // soft and 0.5 * 8820 = 4410 when plain. An octave up puts 10 ms at sample 882 instead of 441.
    const std::vector<Case> cases {
        { "neutral", 0, 0, 0, 1, true, 10, 20, 0, 44.1, outFactor, blankLength },
        { "click gain -6 dB doubles the samples", -6, 0, 0, 1, true, 10, 20, 0, 44.1, outFactor * minus6, blankLength },
        { "octave up reads twice as fast", 0, 12, 0, 1, true, 10, 20, 0, 88.2, outFactor, blankLength },
        { "soft start at 0.5 begins at a quarter", 0, 0, 0.5f, 1, true, 5, 15, 2205, 44.1, outFactor, blankLength },
        { "plain start at 0.5 begins at the middle", 0, 0, 0.5f, 1, false, 5, 15, 4410, 44.1, outFactor, blankLength },
        { "a whole click grows to the stroke", 0, 0, 0, 1, true, 190, 250, 0, 44.1, outFactor, 11027 },
        { "a shortened click cuts the stroke", 0, 0, 0, 0.5f, true, 190, 250, 0, 44.1, outFactor, blankLength },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        p.setParam ("clickGain", c.clickGainDb);
        p.setParam ("clickPitch", c.clickPitch);
        p.setParam ("clickStart", c.clickStart);
        p.setParam ("clickLength", c.clickLength);
        p.parameters.state.setProperty ("clickSoft", c.clickSoft ? 1 : 0, nullptr);

        ASSERT_EQ (p.applyDrawnWave (line (c.fromMs, 0.4f, c.toMs, 0.4f), (int) DrawTool::complex, false), juce::String());

        const auto drawn = click();
        // 250 ms is sample 11025, and the grown click holds 11027, just past the end of the
        // stroke. With clickLength at 0.5 the click does not grow and keeps its 8820 samples.
        ASSERT_EQ (drawn->buffer.getNumSamples(), c.length);

        // Three samples ahead of the stroke, to stay clear of rounding: 441 - 3 = 438 in the
        // neutral case. The blend lies inside the stroke, so mask and click are still exactly 0
        // here.
        const int before = (int) std::floor (c.startSample + c.fromMs * c.samplesPerMs) - 3;
        const int middle = (int) std::lround (c.startSample + 0.5 * (c.fromMs + c.toMs) * c.samplesPerMs);
        // Where the stroke is cut, its middle at sample 9702 lies outside the click, and the last
        // sample, 8819, is probed instead. The mask must be 1 there, so a cut end gets no blend.
        const int inside = std::min (middle, c.length - 1);

        EXPECT_EQ (drawn->mask.getSample (0, before), 0.0f);
        EXPECT_EQ (drawn->buffer.getSample (0, before), 0.0f);
        EXPECT_NEAR (drawn->mask.getSample (0, inside), 1.0f, 1e-6f);
        EXPECT_NEAR (drawn->buffer.getSample (0, inside), 0.4f / c.gain, 0.002f);
    }
}

TEST_F (DrawnWave, RefusedStrokesChangeNothing)
{
    struct Case
    {
        const char* name;
        std::function<void (PelloryProcessor&)> setUp;
        Stroke stroke;
        juce::String message;
    };

    // With the plain start at 0.5 the note begins at sample 4410, so -150 ms maps to 4410 - 6615 =
    // -2205 and the whole stroke lies ahead of the first sample. Where clickAmp is silent the gain
    // to divide by is 0, so no sample value could produce the drawn line.
    const std::vector<Case> cases {
        { "not a SYNTHESIS kick",
          [] (PelloryProcessor& q) { q.parameters.state.setProperty ("importChoice", 0, nullptr); },
          line (10, 0.5f, 20, 0.5f), notSynthesis },
        { "a sampler kick", [] (PelloryProcessor& q) { q.parameters.state.setProperty ("importChoice", 2, nullptr); },
          line (10, 0.5f, 20, 0.5f), notSynthesis },
        { "a single point", [] (PelloryProcessor&) {}, { { 0.01f, 0.5f } }, {} },
        { "no point", [] (PelloryProcessor&) {}, {}, {} },
        { "past the end of a shortened click", [] (PelloryProcessor& q) { q.setParam ("clickLength", 0.5f); },
          line (300, 0.5f, 320, 0.5f), zoomIn },
        { "a click that would last 4 s does not grow", [] (PelloryProcessor&) {}, line (3950, 0.5f, 4000, 0.5f), zoomIn },
        { "before the played part of the click", [] (PelloryProcessor& q)
          {
              q.setParam ("clickStart", 0.5f);
              q.parameters.state.setProperty ("clickSoft", 0, nullptr);
          },
          line (-200, 0.5f, -150, 0.5f), zoomIn },
        { "where clickAmp is silent", [] (PelloryProcessor& q)
          {
              // Loud for the first 60 ms of the 600 ms kick, silent from 61 ms on.
              auto curves = *q.getEnvelopes();
              // Default points fill the remaining fields, so only time and value need setting. The
              // drop from 1 to 0 lies between 60 and 60.6 ms, well before the stroke at 100 ms.
              curves.clickAmp.points.assign (4, EnvelopePoint {});
              const float t[] = { 0.0f, 0.1f, 0.101f, 1.0f }, v[] = { 1.0f, 1.0f, 0.0f, 0.0f };

              for (int i = 0; i < 4; ++i)
              {
                  curves.clickAmp.points[(size_t) i].t = t[i];
                  curves.clickAmp.points[(size_t) i].v = v[i];
              }

              q.setEnvelopes (curves);
          },
          line (100, 0.5f, 120, 0.5f), zoomIn },
        { "times that are not numbers", [] (PelloryProcessor&) {}, { { NAN, 0.5f }, { NAN, 0.5f } }, zoomIn },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        c.setUp (p);

        // Taken after the case's own set-up, so that the stroke alone is judged. The message loop
        // is not run from here to the checks, so an update the set-up left pending cannot move the
        // version.
        const auto before = click();
        const auto version = p.stateVersion.load();
        const auto steps = p.undoStack.size();

        EXPECT_EQ (p.applyDrawnWave (c.stroke, (int) DrawTool::complex, false), c.message);
        EXPECT_EQ (click(), before);
        EXPECT_EQ (p.stateVersion.load(), version);
        // A step left behind by a refused stroke would make the next undo seem to do nothing.
        EXPECT_EQ (p.undoStack.size(), steps);
    }
}

TEST_F (DrawnWave, DrawingWithTheClickOffInstallsABlankClickFirst)
{
    // This click has 4000 samples, and the controls set below are away from neutral, so the values
    // checked later must have been reset and cannot simply have been left as they were.
    installClick (p, 1, 4000, [] (int, int i) { return 0.3f * std::sin (0.2f * (float) i); });
    const auto userClick = click();
    p.setParam ("clickOn", 0.0f);
    p.setParam ("clickGain", -10.0f);
    p.setParam ("clickPitch", 5.0f);
    p.setParam ("clickStart", 0.3f);
    p.setParam ("clickLength", 0.6f);
    const auto steps = p.undoStack.size();

    ASSERT_EQ (p.applyDrawnWave (line (10, 0.5f, 20, 0.5f), (int) DrawTool::complex, false), juce::String());

    // The controls have to be neutral for the blank click because the stroke is placed and scaled
    // through them; a clickStart of 0.3, for instance, would make the click sound from a later
    // sample.
    const auto params = p.readParams();
    EXPECT_TRUE (params.clickOn);
    EXPECT_EQ (params.clickGain, 0.0f);
    EXPECT_EQ (params.clickPitch, 0.0f);
    EXPECT_EQ (params.clickStart, 0.0f);
    EXPECT_EQ (params.clickLength, 1.0f);

    const auto drawn = click();
    EXPECT_EQ (drawn->name, " ");
    EXPECT_EQ (drawn->buffer.getNumSamples(), blankLength);
    // Sample 661 is the middle of the stroke at 15 ms. Sample 2000 is about 45 ms, where the blank
    // click stays silent.
    EXPECT_NEAR (drawn->buffer.getSample (0, 661), 0.5f / outFactor, 0.002f);
    EXPECT_EQ (drawn->buffer.getSample (0, 2000), 0.0f);
    EXPECT_EQ (p.undoStack.size(), steps + 2);

    // The stroke, then the blank set-up, come off one by one.
    p.undo();
    EXPECT_EQ (click()->name, " ");
    EXPECT_FALSE (click()->hasMask());
    EXPECT_TRUE (p.readParams().clickOn);

    p.undo();
    // The same pointer comes back, so undo keeps the old click object and not a copy. The controls
    // get a small tolerance, as parameter values pass through a normalised range.
    EXPECT_EQ (click(), userClick);
    EXPECT_FALSE (p.readParams().clickOn);
    EXPECT_NEAR (p.readParams().clickGain, -10.0f, 1e-4f);
    EXPECT_NEAR (p.readParams().clickStart, 0.3f, 1e-4f);
}

TEST_F (DrawnWave, UndoGivesBackTheKickBeforeAndRedoTheStroke)
{
    installClick (p, 1, blankLength, alternating, 0.25f);
    const auto before = click();
    // The text is compared as well as the pointer, since a stroke could change something that the
    // click does not hold.
    const auto documentBefore = ProcessorRig::documentText (p);
    const auto steps = p.undoStack.size();

    for (auto tool : { DrawTool::complex, DrawTool::smooth, DrawTool::eraser, DrawTool::fade })
    {
        SCOPED_TRACE ((int) tool);
        ASSERT_EQ (p.applyDrawnWave (line (10, 0.5f, 20, 0.5f), (int) tool, false), juce::String());
        // Each round ends with an undo, which brings the stack back to steps. A stroke then adds
        // exactly one step, whatever the undone stroke of the round before left to redo.
        ASSERT_EQ (p.undoStack.size(), steps + 1);
        const auto drawn = click();
        ASSERT_NE (drawn, before);

        const auto version = p.stateVersion.load();
        p.undo();
        EXPECT_EQ (click(), before);
        EXPECT_EQ (ProcessorRig::documentText (p), documentBefore);
        // Undo counts as a change of its own: the version rises and does not go back to the number
        // from before the stroke.
        EXPECT_GT (p.stateVersion.load(), version);

        p.redo();
        EXPECT_EQ (click(), drawn);
        p.undo();
    }
}

TEST_F (DrawnWave, StereoClicksTakeTheStrokeInBothChannels)
{
    const auto stereo = [] (int ch, int i) { return ch == 0 ? 0.2f * std::sin (0.05f * (float) i) : 0.1f; };
    const int stroke0 = 441, stroke1 = 882; // 10 ms .. 20 ms; 20 ms falls a hair before sample 882

    // Complex: identical channels under the stroke.
    installClick (p, 2, blankLength, stereo);
    ASSERT_EQ (p.applyDrawnWave (line (10, 0.5f, 20, 0.5f), (int) DrawTool::complex, false), juce::String());
    auto drawn = click();

    // The range includes the blends at both ends, where the mask is still near 0. The channels
    // must match there too, so the blend may not let the old, differing contents through.
    for (int k = stroke0; k < stroke1; ++k)
        ASSERT_EQ (drawn->buffer.getSample (1, k), drawn->buffer.getSample (0, k)) << k;

    EXPECT_EQ (drawn->buffer.getSample (1, 100), 0.1f);
    EXPECT_EQ (drawn->buffer.getSample (1, 1000), 0.1f);

    // Fade in: the difference of the channels fades with the kick.
    SetUp();
    installClick (p, 2, blankLength, stereo);
    const auto original = click();
    ASSERT_EQ (p.applyDrawnWave (line (10, 0, 20, 0), (int) DrawTool::fade, false), juce::String());
    drawn = click();

    // Taking the difference removes what both channels share, such as the oscillator part that a
    // fade writes into the click, and leaves the stereo part alone. The factor is 0 up to sample
    // 441, 1 from 882 on and 0.5 - 0.5 * cos (pi * 220 / 441) = 0.498 at 661.
    for (int k : { 100, stroke0, 661, stroke1, 1000 })
    {
        const double f = k <= stroke0 ? 0.0
                       : k >= stroke1 ? 1.0
                                      : 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * (k - stroke0) / (stroke1 - stroke0));
        const float differenceBefore = original->buffer.getSample (1, k) - original->buffer.getSample (0, k);
        const float differenceAfter = drawn->buffer.getSample (1, k) - drawn->buffer.getSample (0, k);
        EXPECT_NEAR (differenceAfter, differenceBefore * f, 1e-5) << k;
    }
}

//==============================================================================
TEST_F (DrawnWave, TheOutputFollowsTheDrawnLineWithTheOscillatorDucked)
{
    const auto plain = render();
    ASSERT_GT (rmsOf (plain, 20, 24), 0.1f) << "the oscillator is loud where the line is drawn";

    // A 1 kHz wave of amplitude 0.4 from 20 ms to 24 ms, one point per output sample.
    Stroke wave;

    // The amplitudes are those wanted at the output, so outFactor appears neither here nor in the
    // expected values below.
    for (int k = sampleAt (20); k <= sampleAt (24); ++k)
    {
        const double t = k / hostRate;
        wave.emplace_back ((float) t, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t)));
    }

    ASSERT_EQ (p.applyDrawnWave (wave, (int) DrawTool::complex, false), juce::String());
    const auto drawn = render();
    ASSERT_EQ (drawn.getNumSamples(), plain.getNumSamples());

    // Past the 0.25 ms blends the output is the drawn wave alone.
    double error = 0.0;
    int count = 0;

    // Starts and ends 0.5 ms inside the stroke, twice the width of a blend. The mask is 1 there,
    // and whatever is left of the oscillator would count as error.
    for (int k = sampleAt (20.5); k <= sampleAt (23.5); ++k, ++count)
    {
        const double expected = 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * k / hostRate);
        error += juce::square (drawn.getSample (0, k) - expected);
    }

    // The RMS error may reach 0.002, which is 0.5 % of the amplitude of 0.4.
    EXPECT_LT (std::sqrt (error / count), 0.002);

    // Before and after the stroke the kick sounds as it did.
    float worst = 0.0f;

    // A margin of 0.1 ms on each side is left out for the rounding of the stroke's ends. The other
    // samples are compared one by one, so a single click at a far point would show.
    for (int k = 0; k < drawn.getNumSamples(); ++k)
        if (k < sampleAt (19.9) || k > sampleAt (24.1))
            worst = std::max (worst, std::abs (drawn.getSample (0, k) - plain.getSample (0, k)));

    EXPECT_LT (worst, 1e-5f);
}

TEST_F (DrawnWave, FadesSilenceAndFadeTheRenderedKick)
{
    struct Window
    {
        double fromMs, toMs;
        float ratio, tolerance; // RMS of the drawn kick over the RMS of the kick before
    };

    struct Case
    {
        const char* name;
        Stroke stroke;
        bool rightToLeft;
        std::vector<Window> windows;
    };

    // Halfway through a fade, at 40 or 60 ms, the factor is 0.5. After the fade out the silence
    // lasts until 200 ms, because click and mask end there with their 8820 samples; from 201 ms on
    // the oscillator is heard again and the ratio is back at 1.
    const std::vector<Case> cases {
        { "fade in over 20..60 ms", line (20, 0, 60, 0), false,
          { { 0, 19.5, 0, 1e-4f }, { 39, 41, 0.5f, 0.05f }, { 57, 59.5, 0.99f, 0.01f }, { 60.5, 300, 1, 1e-4f } } },
        { "fade out over 40..80 ms", line (40, 0, 80, 0), true,
          { { 0, 39.5, 1, 1e-4f }, { 59, 61, 0.5f, 0.05f }, { 80.5, 199.5, 0, 1e-4f }, { 201, 400, 1, 1e-4f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        // Rendered after SetUp and before the stroke, so that the two renders differ by the stroke
        // alone.
        const auto plain = render();

        ASSERT_EQ (p.applyDrawnWave (c.stroke, (int) DrawTool::fade, c.rightToLeft), juce::String());
        const auto drawn = render();

        for (const auto& w : c.windows)
        {
            SCOPED_TRACE (w.fromMs);
            const float reference = rmsOf (plain, w.fromMs, w.toMs);
            // The ratio needs a window that was loud before: a division by nearly 0 would be
            // meaningless, and silence found in a silent window would prove nothing.
            ASSERT_GT (reference, 0.01f);
            EXPECT_NEAR (rmsOf (drawn, w.fromMs, w.toMs) / reference, w.ratio, w.tolerance);
        }
    }
}

TEST_F (DrawnWave, AMaskOfAnotherLengthStaysSilentOutsideTheStroke)
{
    // A mask shorter than the click is one the engine ignores: the oscillator sounds under it.
    // A stroke elsewhere must not bring its values to life and duck the oscillator there.
    auto odd = std::make_shared<ClickSample> (*click());
    // The copied click has buffers of its own, so the installed one does not change. 100 ms is
    // 4410 samples, half of the click's 8820.
    odd->mask.setSize (1, sampleAt (100));
    juce::FloatVectorOperations::fill (odd->mask.getWritePointer (0), 1.0f, odd->mask.getNumSamples());
    p.setClickSampleBuffer (odd, {});

    const auto plain = render();
    ASSERT_GT (rmsOf (plain, 40, 60), 0.1f) << "the oscillator sounds under the ignored mask";

    // 150 ms lies beyond the 100 ms that the old mask covered, so the checks around 50 ms can only
    // see what became of the old values.
    ASSERT_EQ (p.applyDrawnWave (line (150, 0.3f, 154, 0.3f), (int) DrawTool::complex, false), juce::String());
    const auto drawn = render();

    ASSERT_TRUE (click()->hasMask());
    // The mask now has the click's length and is in force. Had the old values been copied into it,
    // this sample would be 1 and the oscillator would be gone between 40 and 60 ms.
    EXPECT_EQ (click()->mask.getSample (0, sampleAt (50)), 0.0f);
    EXPECT_NEAR (rmsOf (drawn, 40, 60), rmsOf (plain, 40, 60), 1e-6f);
}
