/*
 * Imports audio files into a real PelloryProcessor and checks what the choices 0 (SAMPLE), 1
 * (SYNTHESIS) and 2 (sampler) leave in its parameters, curves, click, wave table, stored source
 * and undo history. Test kicks are synthesised, written to a folder per test and imported with
 * importWithChoice, or with applyChoice for a sample already in memory. KickState guards the other
 * path: it is taken before an import that must be refused and compared after it. Parameter changes
 * are followed up asynchronously, so the message loop has to run before renders are compared.
 * Imports that might hang or crash run under a deadline or in a child process.
 */
#include "processor/PluginProcessor.h"
#include "support/CodecAudioFiles.h"
#include "support/DamagedAudioFiles.h"
#include "support/EngineKick.h"
#include "support/IsolatedRun.h"
#include "support/KickSignals.h"
#include "support/ListChunkFiles.h"
#include "support/ProcessorRig.h"
#include "support/RecordedAudioFiles.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    //==============================================================================
    // Test kicks, made by the engine or by plain synthesis

    /** A kick of the engine with its noise click: a fast drop from 220 Hz to 48 Hz. */
    juce::AudioBuffer<float> engineKick (double rate, float lengthMs)
    {
        EngineKick::Design d;
        d.sampleRate = rate;
        d.lengthMs = lengthMs;
        // The first number of a point is its time as a fraction of the length. In a 400 ms kick
        // the pitch is therefore down to 70 Hz after 0.12 * 400 = 48 ms and takes the rest of the
        // kick to reach 48 Hz.
        d.pitch = EngineKick::curve (0, { { 0.0f, 220.0f, -0.5f }, { 0.12f, 70.0f, 0.0f }, { 1.0f, 48.0f, 0.0f } });
        d.amp = EngineKick::curve (1, { { 0.0f, 1.0f, 0.0f }, { 0.7f, 0.5f, 0.3f }, { 1.0f, 0.0f, 0.0f } });
        return EngineKick::render (d);
    }

    /** A swept sine kick with a short noise burst. */
    juce::AudioBuffer<float> sweptKick (double rate, float seconds, float startHz, float endHz, float decaySeconds)
    {
        KickSignals::SweptKick kick;
        kick.seconds = seconds;
        kick.startHz = startHz;
        kick.endHz = endHz;
        kick.decaySeconds = decaySeconds;
        // The sweep takes 40 ms, or 30 % of a kick too short for that: 0.8 s gives 40 ms, 0.035 s
        // gives 10.5 ms.
        kick.sweepSeconds = std::min (0.04f, seconds * 0.3f);
        kick.noiseMs = 2.0f;
        return kick.render (rate);
    }

    /** The swept kick in any number of channels, each quieter than the one before. */
    juce::AudioBuffer<float> kickOfChannels (int channels, int numSamples, double rate)
    {
        const auto mono = sweptKick (rate, (float) (numSamples / rate), 170.0f, 50.0f, 0.12f);
        juce::AudioBuffer<float> audio (channels, mono.getNumSamples());

        for (int ch = 0; ch < channels; ++ch)
        {
            audio.copyFrom (ch, 0, mono, 0, 0, mono.getNumSamples());
            // The gains are 0.5, 0.25, 0.167 and so on. With a level of its own per channel,
            // swapped or repeated channels show up in a comparison.
            audio.applyGain (ch, 0, mono.getNumSamples(), 0.5f / (float) (ch + 1));
        }

        return audio;
    }

    /** Two different channels from one: the right one quieter, with its own noise burst, so
        that the kick has a side signal. */
    juce::AudioBuffer<float> widen (const juce::AudioBuffer<float>& mono, double rate)
    {
        juce::AudioBuffer<float> stereo (2, mono.getNumSamples());
        stereo.copyFrom (0, 0, mono, 0, 0, mono.getNumSamples());
        stereo.copyFrom (1, 0, mono, 0, 0, mono.getNumSamples());
        stereo.applyGain (1, 0, mono.getNumSamples(), 0.7f);

        // The fixed seed gives the same noise in each run, so files and renders can be repeated
        // exactly.
        juce::Random random (11);
        const int burst = std::min (mono.getNumSamples(), (int) (0.003 * rate));

        // Noise of at most 0.2 over the first 3 ms, which is 132 samples at 44.1 kHz. The gain of
        // 0.7 alone would leave the right channel a scaled copy of the left; the noise makes the
        // two differ in shape as well.
        for (int i = 0; i < burst; ++i)
            stereo.addSample (1, i, 0.2f * (random.nextFloat() * 2.0f - 1.0f));

        return stereo;
    }

    /** One test kick, and the file it is written to. */
    struct KickSource
    {
        const char* label;
        double rate;
        bool stereo;
        std::function<juce::AudioBuffer<float> (double)> make;
        const char* extension;
        // True when the analysis gives less than 50 ms, the lowest value of the length parameter.
        // The test then expects a length of 50 ms and curves squeezed to keep their timing.
        bool analysedShorterThanShortestKick = false;
    };

    // Covers mono and stereo, rates from 22.05 to 96 kHz, three file types and both ends of the
    // length range: 3.6 s is more than the 3 s that are analysed, and 35 ms is less than the
    // shortest kick of 50 ms. Other tests pick entries 0, 1, 2 and 4 by index, so new kicks belong
    // at the end.
    const std::vector<KickSource>& kickSources()
    {
        static const std::vector<KickSource> sources {
            { "engine 44.1 kHz mono", 44100.0, false, [] (double r) { return engineKick (r, 400.0f); }, ".wav" },
            { "engine 88.2 kHz stereo", 88200.0, true, [] (double r) { return engineKick (r, 300.0f); }, ".flac" },
            { "synthesis 48 kHz stereo", 48000.0, true, [] (double r) { return sweptKick (r, 0.8f, 180.0f, 50.0f, 0.15f); }, ".aiff" },
            { "synthesis 96 kHz mono, longer than analysed", 96000.0, false,
              [] (double r) { return sweptKick (r, 3.6f, 160.0f, 45.0f, 1.5f); }, ".wav" },
            { "synthesis 22.05 kHz stereo, shorter than the shortest kick", 22050.0, true,
              [] (double r) { return sweptKick (r, 0.035f, 420.0f, 260.0f, 0.02f); }, ".wav", true },
        };
        return sources;
    }

    // Makes the kick at the source's own rate and widens it when the source is stereo. A failed
    // write is recorded but does not end the test, since the ASSERT macros cannot be used in a
    // function that returns a value.
    juce::File writeKick (const juce::File& folder, const KickSource& source, const juce::String& name)
    {
        const auto mono = source.make (source.rate);
        const auto audio = source.stereo ? widen (mono, source.rate) : mono;
        const auto file = folder.getChildFile (name + source.extension);
        EXPECT_TRUE (TestAudioFiles::write (file, audio, source.rate)) << source.label;
        return file;
    }

    //==============================================================================
    // Processor helpers

    void runMessageLoop (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Gives the value in the parameter's own units, such as ms or Hz, and not the 0 to 1 that a
    // host sees. The id must be one the processor has, because the pointer is used unchecked.
    float plain (PelloryProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    /** Lets the asynchronous updates that parameter changes scheduled run, then renders one
        note of the kick through the audio callback from a fresh engine. */
    juce::AudioBuffer<float> renderNote (PelloryProcessor& p, int numSamples = 48000)
    {
        // The updates come before the note, otherwise one still waiting could change the kick
        // after it was rendered, or the note could play a kick that is only half updated.
        runMessageLoop (60);
        // Requested before the note is triggered, so that nothing still ringing from an earlier
        // render mixes into this one. The tests that expect a difference of exactly 0 between two
        // renders depend on it.
        p.resetRequested.store (true);
        p.triggerNote (60, 1.0f);

        constexpr int blockSize = 512;
        juce::AudioBuffer<float> out (2, numSamples);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const int n = std::min (blockSize, numSamples - start);
            // The last block is shorter when the length is no multiple of 512: 48000 samples are
            // 93 blocks and one of 384. The final true keeps the memory already allocated.
            block.setSize (2, n, false, false, true);
            // The note came from triggerNote, so each block goes in without MIDI events.
            midi.clear();
            p.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }

        return out;
    }

    // Buffers of different sizes are recorded as failures, and the loops then stay within the
    // smaller one. The result is an absolute sample value, so a limit of 1.0e-6f is 120 dB below
    // full scale.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        EXPECT_EQ (a.getNumChannels(), b.getNumChannels());
        EXPECT_EQ (a.getNumSamples(), b.getNumSamples());
        float worst = 0.0f;

        for (int c = 0; c < std::min (a.getNumChannels(), b.getNumChannels()); ++c)
            for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return worst;
    }

    // Tests use this to show that a render holds sound before they compare it, as two silent
    // renders would match whatever the import did. A buffer without samples gives 0.
    float peakOf (const juce::AudioBuffer<float>& b)
    {
        float peak = 0.0f;

        for (int c = 0; c < b.getNumChannels(); ++c)
            peak = std::max (peak, b.getMagnitude (c, 0, b.getNumSamples()));

        return peak;
    }

    // Compares exactly and wants just two points, one at each end, both at a level of 1 and with c
    // at 0. A curve with further points does not count, even if they lie at 1 too.
    bool isFlatAtOne (const Envelope& e)
    {
        return e.kind == 1 && e.points.size() == 2 && e.points[0].t == 0.0f && e.points[0].v == 1.0f
            && e.points[1].t == 1.0f && e.points[1].v == 1.0f && e.points[0].c == 0.0f && e.points[1].c == 0.0f;
    }

    /** Everything an import may change, to show that a failed one changed none of it. */
    struct KickState
    {
        // Reads the whole kick at once, so it has to be made directly before the import it guards.
        // The initialisers stand in the order of the fields below, which is the order in which
        // members are built.
        explicit KickState (PelloryProcessor& p)
            : document (p.createStateXml()->toString()),
              envelopes (p.getEnvelopes()),
              click (p.activeClick.load()),
              shape (p.activeShape.load()),
              source (p.sourceSample.load()),
              clickName (p.clickName),
              undoSize (p.undoStack.size()),
              redoSize (p.redoStack.size()),
              cachedLength (p.cachedLength),
              cachedImportSplit (p.cachedImportSplit)
        {
        }

        // Gives each field an expectation of its own rather than stopping at the first, so one run
        // names everything that a refused import touched.
        void expectUnchanged (PelloryProcessor& p, const juce::String& label) const
        {
            // EXPECT_TRUE with == keeps two complete state documents out of the failure message,
            // which EXPECT_EQ would print.
            EXPECT_TRUE (p.createStateXml()->toString() == document) << label << ": the state document changed";
            EXPECT_EQ (p.getEnvelopes(), envelopes) << label;
            EXPECT_EQ (p.activeClick.load(), click) << label;
            EXPECT_EQ (p.activeShape.load(), shape) << label;
            EXPECT_EQ (p.sourceSample.load(), source) << label;
            EXPECT_EQ (p.clickName, clickName) << label;
            EXPECT_EQ (p.undoStack.size(), undoSize) << label;
            EXPECT_EQ (p.redoStack.size(), redoSize) << label;
            EXPECT_EQ (p.cachedLength, cachedLength) << label;
            EXPECT_EQ (p.cachedImportSplit, cachedImportSplit) << label;
        }

        juce::String document;
        // Shared pointers, not copies: the snapshot keeps the old objects alive, so a new one
        // cannot turn up at the same address. Comparing the pointers therefore shows a replacement
        // even when its content is equal.
        std::shared_ptr<const EnvelopeSet> envelopes;
        std::shared_ptr<const ClickSample> click;
        std::shared_ptr<const OscShape> shape;
        std::shared_ptr<const ClickSample> source;
        juce::String clickName;
        size_t undoSize, redoSize;
        float cachedLength, cachedImportSplit;
    };

    class KickImport : public ::testing::Test
    {
    protected:
        // The processor is a member of the fixture, so each test starts with a new one. The
        // message loop gives anything scheduled while it was built and prepared the time to run
        // before the test sets or reads values.
        void SetUp() override
        {
            processor.prepareToPlay (44100.0, 512);
            runMessageLoop (20);
        }

        /** The file as the processor reads it. */
        std::shared_ptr<ClickSample> read (const juce::File& file)
        {
            // The sample is returned even when the read failed, with the failure recorded. Tests
            // take it as the reference for what an import of the same audio has to store.
            auto sample = std::make_shared<ClickSample>();
            EXPECT_TRUE (processor.readMonoFile (file, sample->buffer, sample->sampleRate, sample->name)) << file.getFullPathName();
            return sample;
        }

        // A property that is absent gives a void var, which casts to 0. Use hasProperty where
        // absent and 0 must be told apart.
        juce::var property (const char* id) const { return processor.parameters.state.getProperty (id); }
        bool hasProperty (const char* id) const { return processor.parameters.state.hasProperty (id); }

        PelloryProcessor processor;
        // A folder per test, so that tests run side by side never share files.
        juce::File folder = makeScratchFolder (juce::String ("KickImport.")
                                               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    };

    /** The parameter values an import of a new kick starts from. */
    const std::vector<std::pair<const char*, float>> importDefaults {
        { "pitchOffset", 0.0f }, { "keytrack", 0.0f }, { "oscHarm", 0.0f }, { "oscDrive", 0.0f },
        { "oscGain", 0.0f }, { "oscH2", 1.0f }, { "oscH3", 0.0f }, { "oscH4", 0.0f }, { "clickOn", 1.0f },
        { "clickGain", 0.0f }, { "clickPitch", 0.0f }, { "clickStart", 0.0f }, { "clickLength", 1.0f },
        { "clickHP", 20.0f }, { "clickLP", 20000.0f }, { "fxType", 0.0f }, { "distType", 0.0f },
        { "fxNoise", 1.0f }, { "distAmt", 0.3f }, { "distGain", 0.0f }, { "distHP", 20.0f },
        { "distLP", 20000.0f }, { "distMix", 1.0f }, { "eqShape", 0.0f }, { "outGain", -2.0f },
        { "velocity", 0.5f }, { "attackGain", 0.0f }, { "punchGain", 0.0f }, { "bodyGain", 0.0f },
        { "tailGain", 0.0f },
    };

    /** Moves every control an import resets, and those it must leave alone, off its default. */
    void moveControls (PelloryProcessor& p)
    {
        // The last four, masterHP, masterLP, bendUp and porta, have no entry in importDefaults, as
        // an import leaves them alone. The others get a value unlike their entry there, so a reset
        // that does not happen is noticed.
        const std::vector<std::pair<const char*, float>> moved {
            { "pitchOffset", 3.0f }, { "keytrack", 1.0f }, { "oscHarm", 0.4f }, { "oscDrive", 0.5f },
            { "oscGain", -3.0f }, { "oscH2", 0.2f }, { "oscH3", 0.5f }, { "oscH4", 0.3f }, { "clickOn", 0.0f },
            { "clickGain", -6.0f }, { "clickPitch", 5.0f }, { "clickStart", 0.1f }, { "clickLength", 0.5f },
            { "clickHP", 200.0f }, { "clickLP", 5000.0f }, { "fxType", 2.0f }, { "fxNoise", 0.0f },
            { "distAmt", 0.8f }, { "distGain", 3.0f }, { "distHP", 100.0f }, { "distLP", 8000.0f },
            { "distMix", 0.5f }, { "eqShape", 0.4f }, { "outGain", -8.0f }, { "velocity", 0.9f },
            { "attackGain", 2.0f }, { "punchGain", -2.0f }, { "bodyGain", 1.0f }, { "tailGain", -1.0f },
            { "masterHP", 40.0f }, { "masterLP", 12000.0f }, { "bendUp", 5.0f }, { "porta", 1.0f },
        };

        for (auto [id, value] : moved)
            p.setParam (id, value);
    }
}

//==============================================================================
TEST_F (KickImport, EachChoiceLeavesItsKickBehind)
{
    for (const auto& source : kickSources())
    {
        for (int choice = 0; choice <= 2; ++choice)
        {
            const auto label = juce::String (source.label) + ", choice " + juce::String (choice);
            SCOPED_TRACE (label);

            // A new processor per case, so that the single undo step and the values compared below
            // come from this import and not from the one before.
            PelloryProcessor p;
            p.prepareToPlay (48000.0, 512);
            moveControls (p);
            // Marks of an earlier kick that a file import has to deal with: fromRender goes back
            // to 0, the other two are removed.
            p.parameters.state.setProperty ("fromRender", 1, nullptr);
            p.parameters.state.setProperty ("importedTop", "/somewhere/else.wav", nullptr);
            p.parameters.state.setProperty ("synthMemory", "<PelloryState/>", nullptr);
            runMessageLoop (20);

            const auto file = writeKick (folder, source, "kick");
            auto sample = std::make_shared<ClickSample>();
            ASSERT_TRUE (p.readMonoFile (file, sample->buffer, sample->sampleRate, sample->name));
            ASSERT_EQ (sample->buffer.getNumChannels(), source.stereo ? 2 : 1);
            // Reading stops at 4 s, while the click and the analysis take at most 3 s. The 3.6 s
            // kick lies between the two limits, so it is read whole and shortened later.
            ASSERT_LE (sample->buffer.getNumSamples(), (int) (4.0 * source.rate));

            // Read back from the processor rather than taken from moveControls, because a
            // parameter may round a value that is set. The phase is kept too, since the sampler
            // must leave it as it was while the analysed choices set it.
            const auto masterHP = plain (p, "masterHP");
            const auto bendUp = plain (p, "bendUp");
            const auto phaseBefore = plain (p, "oscPhase");

            ASSERT_EQ (p.importWithChoice (file, choice), "");

            // What every choice leaves.
            const auto& state = p.parameters.state;
            EXPECT_EQ ((int) state["importChoice"], choice);
            EXPECT_EQ ((int) state["fromRender"], 0);
            EXPECT_FALSE (state.hasProperty ("importedTop"));
            EXPECT_FALSE (state.hasProperty ("synthMemory"));

            for (auto [id, value] : std::initializer_list<std::pair<const char*, double>> {
                     { "shapeTilt", 1 }, { "kickFilter", 1 }, { "driveSoft", 1 }, { "softRetrigger", 1 },
                     { "fxSerial", 1 }, { "clickSoft", 1 }, { "driveScale", 0.5 }, { "keyHome", 60 } })
                EXPECT_EQ ((double) state[id], value) << id;

            // oscOn, oscPhase and length are not in this table, because they depend on the choice
            // and the sample. They are checked further down.
            for (auto [id, value] : importDefaults)
                EXPECT_NEAR (plain (p, id), value, 1.0e-4f) << id;

            EXPECT_EQ (plain (p, "masterHP"), masterHP);
            EXPECT_EQ (plain (p, "bendUp"), bendUp);
            // However many parameters an import moves, it is one step to undo, and it leaves
            // nothing to redo.
            EXPECT_EQ (p.undoStack.size(), 1u);
            EXPECT_TRUE (p.redoStack.empty());
            EXPECT_EQ (p.readParams().synthMode, choice == 1);

            // The source is stored as it was read, before any trimming or the cut to 3 s, so that
            // the kick can later be made anew under another choice.
            const auto stored = p.sourceSample.load();
            ASSERT_NE (stored, nullptr);
            EXPECT_TRUE (ProcessorRig::sameAudio (stored->buffer, sample->buffer));
            EXPECT_EQ (stored->sampleRate, source.rate);
            EXPECT_TRUE (state.hasProperty ("sourceData"));

            const auto curves = p.getEnvelopes();
            EXPECT_TRUE (isFlatAtOne (curves->clickAmp));

            const auto click = p.activeClick.load();
            ASSERT_NE (click, nullptr);
            const auto shape = p.activeShape.load();

            if (choice == 2)
            {
                // The sample itself, at most 3 s of it, is the click; the oscillator is off.
                const int n = std::min (sample->buffer.getNumSamples(), (int) (3.0 * source.rate));
                // Asserted, not expected, because the memcmp below reads n samples from each
                // channel.
                ASSERT_EQ (click->buffer.getNumSamples(), n);
                ASSERT_EQ (click->buffer.getNumChannels(), sample->buffer.getNumChannels());

                for (int c = 0; c < click->buffer.getNumChannels(); ++c)
                    EXPECT_EQ (std::memcmp (click->buffer.getReadPointer (c), sample->buffer.getReadPointer (c), sizeof (float) * (size_t) n), 0);

                EXPECT_EQ (click->name, "kick");
                EXPECT_EQ (click->sampleRate, source.rate);
                EXPECT_EQ (plain (p, "oscOn"), 0.0f);
                EXPECT_EQ (plain (p, "oscPhase"), phaseBefore);
                // The 3.6 s kick at 96 kHz is cut to 288000 samples, and 288000 * 1000 / 96000 =
                // 3000 ms. The 35 ms kick is raised to 50 ms, the shortest length there is.
                EXPECT_NEAR (plain (p, "length"), juce::jlimit (50.0f, 3000.0f, (float) (n * 1000.0 / source.rate)), 0.01f);
                EXPECT_EQ (shape, nullptr);

                // Nothing has been analysed, so the pitch and amp curves are those of a newly
                // built EnvelopeSet.
                const EnvelopeSet defaults;
                EXPECT_TRUE (ProcessorRig::samePoints (curves->pitch, defaults.pitch));
                EXPECT_TRUE (ProcessorRig::samePoints (curves->amp, defaults.amp));
                // Both properties describe an analysis, and the sampler makes none.
                EXPECT_FALSE (state.hasProperty ("importLP"));
                EXPECT_FALSE (state.hasProperty ("importMode"));
                continue;
            }

            // The analysed choices publish what the analysis of the sample gives.
            SampleAnalysis::Settings settings;
            // The test runs the analysis itself, on the same mono mix and with the split frequency
            // the processor holds. The expected curves, phase and length come from there, so the
            // checks below are about what the import does with a result and not about how good the
            // analysis is.
            settings.synthesis = choice == 1;
            settings.splitHz = plain (p, "importSplit");
            const auto mono = PelloryProcessor::monoMix (sample->buffer);
            const auto result = SampleAnalysis::analyse (mono, sample->sampleRate, settings);
            ASSERT_TRUE (result.ok) << result.error;

            // Guards the table of kicks: if a source's mark and its analysis disagreed, the branch
            // for kicks that are too short would go untested without anyone noticing.
            ASSERT_EQ (result.lengthMs < 50.0f, source.analysedShorterThanShortestKick);
            const float lengthMs = juce::jlimit (50.0f, 3000.0f, result.lengthMs);
            EXPECT_NEAR (plain (p, "length"), lengthMs, 0.01f);
            EXPECT_LE (result.lengthMs, 3000.0f);
            EXPECT_EQ (plain (p, "oscOn"), 1.0f);
            EXPECT_NEAR (plain (p, "oscPhase"), result.startPhase, 2.0e-6f);
            EXPECT_EQ ((double) state["importLP"], (double) plain (p, "importSplit"));
            EXPECT_EQ ((int) state["importMode"], 0);

            if (result.lengthMs >= 50.0f)
            {
                EXPECT_TRUE (ProcessorRig::samePoints (curves->pitch, result.pitch));
                EXPECT_TRUE (ProcessorRig::samePoints (curves->amp, result.amp));
            }
            else
            {
                // A kick shorter than the shortest length keeps its timing: every point stays at
                // its time in ms.
                const float scale = result.lengthMs / lengthMs;
                ASSERT_EQ (curves->pitch.points.size(), result.pitch.points.size());

                for (size_t i = 0; i < result.pitch.points.size(); ++i)
                {
                    // The analysis counts time in fractions of its own length, the kick in
                    // fractions of 50 ms. With 30 ms analysed the scale is 0.6: a point at 0.5
                    // moves to 0.3, and both mean 15 ms. Left at 0.5 it would play at 25 ms, and
                    // the pitch would drop too slowly.
                    EXPECT_NEAR (curves->pitch.points[i].t, result.pitch.points[i].t * scale, 1.0e-6f) << i;
                    EXPECT_EQ (curves->pitch.points[i].v, result.pitch.points[i].v) << i;
                    EXPECT_EQ (curves->pitch.points[i].lock, result.pitch.points[i].lock) << i;
                }

                // Equal points do not yet prove an equal shape between them, so both curves are
                // also read every 2.5 ms, each at the fraction that stands for the same time.
                for (float ms = 0.0f; ms < result.lengthMs; ms += 2.5f)
                {
                    EXPECT_NEAR (curves->pitch.valueAt (ms / lengthMs), result.pitch.valueAt (ms / result.lengthMs), 0.01f) << ms;
                    EXPECT_NEAR (curves->amp.valueAt (ms / lengthMs), result.amp.valueAt (ms / result.lengthMs), 1.0e-4f) << ms;
                }
            }

            if (choice == 0)
            {
                // SAMPLE has no wave table. The oscillator plays the body under the analysed
                // curves, and the top that the analysis cut from the sample becomes the click,
                // named after the file.
                EXPECT_EQ (shape, nullptr);
                EXPECT_EQ (click->name, "kick (top)");
                EXPECT_EQ (p.clickName, "kick (top)");
                EXPECT_EQ (click->sampleRate, source.rate);
                EXPECT_EQ (click->buffer.getNumChannels(), source.stereo ? 2 : 1);
                EXPECT_EQ (click->buffer.getNumSamples(), result.top.getNumSamples());

                // result.top was made from the mono mix, so for a stereo source only its length
                // can be compared. TopModes looks at what a stereo top holds.
                if (! source.stereo)
                    EXPECT_TRUE (ProcessorRig::sameAudio (click->buffer, result.top));
            }
            else
            {
                // SYNTHESIS carries the sound in a wave table. A stereo source adds a second table
                // of the same size for its side signal; for a mono one it stays empty.
                ASSERT_NE (shape, nullptr);
                EXPECT_TRUE (shape->isWaveTable());
                EXPECT_EQ (shape->side.empty(), ! source.stereo);
                EXPECT_EQ (shape->side.size(), source.stereo ? shape->table.size() : 0u);

                EXPECT_EQ (click->name, " ");
                // The click is silence here: 0.2 s at 48 kHz, which is 9600 samples whatever the
                // rate of the source. Its name is a single space, not an empty string.
                EXPECT_EQ (click->buffer.getNumSamples(), (int) std::floor (0.2 * 48000.0));
                EXPECT_EQ (click->buffer.getMagnitude (0, 0, click->buffer.getNumSamples()), 0.0f);
            }

            // The asynchronous update that the length change triggers does not move the curves.
            const auto published = *p.getEnvelopes();
            // The update rescales the curves when the length no longer matches cachedLength, so an
            // import has to bring both to the new value. The copy taken above is compared by
            // value, because the update could publish a new set.
            runMessageLoop (60);
            EXPECT_TRUE (ProcessorRig::samePoints (p.getEnvelopes()->pitch, published.pitch));
            EXPECT_TRUE (ProcessorRig::samePoints (p.getEnvelopes()->amp, published.amp));
        }
    }
}

TEST_F (KickImport, SamplerLimits)
{
    struct Case
    {
        const char* label;
        int channels;
        double rate;
        double seconds;
        int expectedSamples;
        float expectedLengthMs;
    };

    const Case cases[] {
        { "64 samples: the shortest sampler kick", 1, 44100.0, 64.0 / 44100.0, 64, 50.0f },
        { "1 s", 2, 44100.0, 1.0, 44100, 1000.0f },
        { "5 s file: 4 s read, 3 s kept", 2, 48000.0, 5.0, 144000, 3000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Rounded, because 64.0 / 44100.0 * 44100.0 can end up just below 64, and a cast would
        // then write 63 samples, which is too short to import.
        const int n = (int) std::lround (c.seconds * c.rate);
        const auto file = folder.getChildFile ("sampler.wav");
        ASSERT_TRUE (TestAudioFiles::write (file, TestAudioFiles::tones (c.channels, n, c.rate), c.rate));

        ASSERT_EQ (processor.importWithChoice (file, 2), "");
        const auto click = processor.activeClick.load();
        // In the last case 240000 samples are written, 192000 are read as the source and 144000
        // are kept as the click. In the first one 64 samples last only 1.45 ms, so the length
        // parameter gives its minimum of 50 ms.
        EXPECT_EQ (click->buffer.getNumSamples(), c.expectedSamples);
        EXPECT_EQ (click->buffer.getNumChannels(), c.channels);
        EXPECT_NEAR (plain (processor, "length"), c.expectedLengthMs, 0.01f);

        // The source keeps all that was read: at most 4 s.
        EXPECT_EQ (processor.sourceSample.load()->buffer.getNumSamples(), std::min (n, (int) (4.0 * c.rate)));
    }
}

TEST_F (KickImport, SamplerOfTheStoredSourceKeepsTheCurvesAndControls)
{
    const auto file = writeKick (folder, kickSources()[0], "kick");
    ASSERT_EQ (processor.importWithChoice (file, 0), "");
    runMessageLoop (40);

    processor.setParam ("clickGain", -5.0f);
    processor.setParam ("oscOn", 1.0f);
    // Not the 60 that a file import writes, so a reset of the property would show.
    processor.parameters.state.setProperty ("keyHome", 48, nullptr);
    const auto curvesBefore = *processor.getEnvelopes();
    const auto source = processor.sourceSample.load();
    const auto undoBefore = processor.undoStack.size();

    // The false says that this is a switch of the stored sample and not a new kick. The pitch and
    // amp curves and keyHome stay, while the click's settings and oscOn are set as for any sampler
    // kick.
    ASSERT_EQ (processor.applyChoice (source, 2, false), "");

    const auto curves = processor.getEnvelopes();
    EXPECT_TRUE (ProcessorRig::samePoints (curves->pitch, curvesBefore.pitch));
    EXPECT_TRUE (ProcessorRig::samePoints (curves->amp, curvesBefore.amp));
    EXPECT_TRUE (isFlatAtOne (curves->clickAmp));
    EXPECT_EQ ((int) property ("keyHome"), 48);
    EXPECT_EQ ((int) property ("importChoice"), 2);
    EXPECT_NEAR (plain (processor, "clickGain"), 0.0f, 1.0e-4f); // the click settings are the click's own
    EXPECT_EQ (plain (processor, "oscOn"), 0.0f);
    // The kick is about 400 ms long, far below the sampler's 3 s, so the click holds the source at
    // full length.
    EXPECT_EQ (processor.activeClick.load()->buffer.getNumSamples(), source->buffer.getNumSamples());
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
}

TEST_F (KickImport, TopModes)
{
    const auto file = writeKick (folder, kickSources()[2], "wide");

    struct Case
    {
        int mode;
        bool builtinClick;
    };

    // Modes 0 and 1 cut the top from the sample. Mode 2 uses the processor's built-in click, which
    // is shared and not copied, so it can be recognised by its pointer.
    for (const Case c : { Case { 0, false }, Case { 1, false }, Case { 2, true } })
    {
        SCOPED_TRACE (c.mode);
        // Set before the import, which takes the mode from the state and keeps it there.
        processor.parameters.state.setProperty ("importMode", c.mode, nullptr);
        ASSERT_EQ (processor.importWithChoice (file, 0), "");

        const auto click = processor.activeClick.load();
        EXPECT_EQ (click == processor.builtinClick, c.builtinClick);
        EXPECT_EQ ((int) property ("importMode"), c.mode);

        if (! c.builtinClick)
        {
            // A stereo sample gets a stereo top: mid the mono top, side the sample's own.
            ASSERT_EQ (click->buffer.getNumChannels(), 2);
            float side = 0.0f;

            // The difference between the channels is twice the side signal. A mono top copied to
            // both channels would give 0 here.
            for (int i = 0; i < click->buffer.getNumSamples(); ++i)
                side = std::max (side, std::abs (click->buffer.getSample (1, i) - click->buffer.getSample (0, i)));

            EXPECT_GT (side, 1.0e-3f);
        }
    }
}

TEST_F (KickImport, FormatsAreRead)
{
    const double rate = 44100.0;
    auto audio = widen (sweptKick (rate, 0.6f, 170.0f, 50.0f, 0.12f), rate);
    audio.applyGain (0.5f); // within full scale, so that the files hold it unclipped

    // Each file is imported as a sampler kick first, as that choice passes the decoded samples on
    // unchanged and they can be compared with what was written.
    for (const auto* extension : { ".wav", ".aif", ".aiff", ".flac", ".ogg" })
    {
        SCOPED_TRACE (extension);
        const auto file = folder.getChildFile (juce::String ("kick") + extension);
        ASSERT_TRUE (TestAudioFiles::write (file, audio, rate));

        ASSERT_EQ (processor.importWithChoice (file, 2), "");
        const auto click = processor.activeClick.load();
        ASSERT_EQ (click->buffer.getNumChannels(), 2);

        // Lossy Ogg may pad the end; the others give back exactly what was written.
        if (juce::String (extension) == ".ogg")
            EXPECT_NEAR (click->buffer.getNumSamples(), audio.getNumSamples(), 2048);
        else
            EXPECT_LT (largestDifference (click->buffer, audio), 1.0e-6f);

        // The analysed choices only have to accept the file. That its audio is right was already
        // shown by the sampler.
        EXPECT_EQ (processor.importWithChoice (file, 0), "");
        EXPECT_EQ (processor.importWithChoice (file, 1), "");
    }

    // MP3: a stream of silent frames (MPEG-1 layer III, 44.1 kHz, 128 kbit/s, mono).
    const auto mp3 = folder.getChildFile ("silence.mp3");
    {
        juce::MemoryBlock frames;
        const juce::uint8 header[] { 0xff, 0xfb, 0x90, 0xc0 };

        for (int frame = 0; frame < 40; ++frame)
        {
            frames.append (header, sizeof (header));
            // A frame at 128 kbit/s and 44.1 kHz takes 144 * 128000 / 44100 = 417 bytes, rounded
            // down, with the 4 bytes of the header among them. Zeros in the rest make the frame
            // silent.
            const juce::MemoryBlock body (417 - sizeof (header), true);
            frames.append (body.getData(), body.getSize());
        }

        ASSERT_TRUE (mp3.replaceWithData (frames.getData(), frames.getSize()));
    }

    ASSERT_EQ (processor.importWithChoice (mp3, 2), "");
    // 40 frames of 1152 samples are 46080. More than 34560 must arrive, which leaves a decoder
    // room to drop a few frames at the ends.
    EXPECT_GT (processor.activeClick.load()->buffer.getNumSamples(), 30 * 1152);
    EXPECT_EQ (processor.activeClick.load()->name, "silence");
    // The same file that the sampler has just taken: silence is refused by the analysis, not by
    // the reading.
    EXPECT_EQ (processor.importWithChoice (mp3, 0), "Sample is silent");
}

TEST_F (KickImport, FailuresChangeNothing)
{
    // Files that cannot be read.
    const auto missing = folder.getChildFile ("missing.wav");
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is not audio");
    const auto empty = folder.getChildFile ("empty.flac");
    empty.create();
    // A folder with the name of an audio file, so that the extension alone cannot let it pass.
    const auto subFolder = folder.getChildFile ("folder.wav");
    subFolder.createDirectory();
    const auto zerosMp3 = folder.getChildFile ("zeros.mp3");
    {
        // 1 MiB without a single frame header, through which a search for the start of a stream
        // finds nothing.
        const juce::MemoryBlock zeros (1 << 20, true);
        ASSERT_TRUE (zerosMp3.replaceWithData (zeros.getData(), zeros.getSize()));
    }

    const auto write = [this] (const char* name, const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (TestAudioFiles::write (file, audio, rate)) << name;
        return file;
    };

    const double rate = 44100.0;
    juce::AudioBuffer<float> noSamples (1, 0);
    // One sample below the limit: SamplerLimits shows that 64 are accepted.
    const auto tooShort = TestAudioFiles::tones (2, 63, rate);
    juce::AudioBuffer<float> silence (1, 44100);
    silence.clear();

    // A transient in the last millisecond leaves less than 64 samples after trimming.
    juce::AudioBuffer<float> lateTransient (1, 2000);
    lateTransient.clear();

    // These are 40 samples, about 0.9 ms at 44.1 kHz, after 1960 samples of silence that the
    // trimming takes away.
    for (int i = 1960; i < 2000; ++i)
        lateTransient.setSample (0, i, std::sin ((float) i));

    // A single smooth push without any cycle: neither the body nor the whole sample crosses
    // zero upward often enough.
    juce::AudioBuffer<float> push (1, 2205);

    // A raised cosine over 50 ms: 0 at the first sample, 0.8 at sample 1102, 0 again at sample
    // 2204, and not below zero in between. It is loud enough to count as a kick but has no period
    // to measure.
    for (int i = 0; i < push.getNumSamples(); ++i)
        push.setSample (0, i, 0.8f * (0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / 2204.0f)));

    // One loud cycle, then two below the stop level.
    const auto oneCycle = KickSignals::cycles (rate, { { 100.0f, 0.9f }, { 100.0f, 0.001f }, { 100.0f, 0.001f } });

    // Recordings killed before their first whole frame: a WAV and an AIFF holding part of one.
    const auto partOfAFrame = [this] (const char* name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << name;
        return file;
    };
    const auto recorded = TestAudioFiles::tones (2, 100, rate);
    // The cut leaves 3 bytes after the header, which takes 44 bytes here and 54 in the AIFF below.
    // A 16-bit stereo frame needs 4 bytes, so the file opens as audio but holds no whole frame.
    const auto partOfAWavFrame = RecordedAudioFiles::cut (
        RecordedAudioFiles::Wav { 16, false, false, 0x7ffff024u, 0x7ffff000u, {} }.bytes (recorded), 44 + 3);
    const auto partOfAnAiffFrame = RecordedAudioFiles::cut (
        RecordedAudioFiles::Aiff { false, 0x7f000050u, 0x1fc00000u, 0x7f000008u }.bytes (recorded), 54 + 3);

    struct Case
    {
        const char* label;
        juce::File file;
        std::array<const char*, 3> messages; // per choice: SAMPLE, SYNTHESIS, sampler; nullptr = succeeds
    };

    // The rows show where each check sits. What cannot be read, or has fewer than 64 samples, is
    // refused under each choice; silence, a late transient and too few cycles stop just the
    // analysis, so the sampler takes those files. Building the table also writes the files that it
    // names through write and partOfAFrame.
    const Case cases[] {
        { "missing file", missing, { "Cannot read this file", "Cannot read this file", "Cannot read this file" } },
        { "text file", text, { "Cannot read this file", "Cannot read this file", "Cannot read this file" } },
        { "empty file", empty, { "Cannot read this file", "Cannot read this file", "Cannot read this file" } },
        { "folder", subFolder, { "Cannot read this file", "Cannot read this file", "Cannot read this file" } },
        { "zeros named .mp3", zerosMp3, { "Cannot read this file", "Cannot read this file", "Cannot read this file" } },
        { "no samples", write ("none.wav", noSamples, rate), { "Sample too short", "Sample too short", "Sample too short" } },
        { "63 samples", write ("short.aiff", tooShort, rate), { "Sample too short", "Sample too short", "Sample too short" } },
        { "part of a frame, WAV", partOfAFrame ("part.wav", partOfAWavFrame), { "Sample too short", "Sample too short", "Sample too short" } },
        { "part of a frame, AIFF", partOfAFrame ("part.aiff", partOfAnAiffFrame), { "Sample too short", "Sample too short", "Sample too short" } },
        { "silence", write ("silence.flac", silence, rate), { "Sample is silent", "Sample is silent", nullptr } },
        { "late transient", write ("late.wav", lateTransient, rate), { "No transient found", "No transient found", nullptr } },
        { "push without cycles", write ("push.wav", push, rate),
          { "No pitch found (try a higher split frequency)", "No pitch found (try a higher split frequency)", nullptr } },
        { "one cycle", write ("cycle.wav", oneCycle, rate), { "Too few cycles found", "Too few cycles found", nullptr } },
    };

    // The kick the failures meet: a SYNTHESIS import with its undo history moved back one step,
    // so that there is something to redo, and a render import's mark.
    const auto good = writeKick (folder, kickSources()[1], "good");
    ASSERT_EQ (processor.importWithChoice (good, 0), "");
    ASSERT_EQ (processor.importWithChoice (good, 1), "");
    // After two imports, this walk leaves one step to undo and one to redo. An import that pushed
    // a step or emptied the redo stack before it failed would change one of the sizes that
    // KickState compares.
    processor.undo();
    processor.redo();
    processor.undo();
    ASSERT_EQ (processor.redoStack.size(), 1u);
    processor.parameters.state.setProperty ("fromRender", 1, nullptr);
    processor.parameters.state.setProperty ("synthMemory", "<PelloryState/>", nullptr);
    // Lets the updates from the imports and from undo and redo finish, so that the snapshots below
    // are taken of a settled kick.
    runMessageLoop (60);

    for (const auto& c : cases)
    {
        for (int choice = 0; choice <= 2; ++choice)
        {
            const auto label = juce::String (c.label) + ", choice " + juce::String (choice);

            // A choice that accepts the file would replace the kick prepared above, with its redo
            // step and marks, and the later cases would no longer test against it.
            if (c.messages[(size_t) choice] == nullptr)
                continue;

            // Taken anew for each attempt, so that a change is blamed on the import that made it
            // and not on all those that follow.
            const KickState before (processor);
            EXPECT_EQ (processor.importWithChoice (c.file, choice), c.messages[(size_t) choice]) << label;
            before.expectUnchanged (processor, label);
        }
    }

    // The properties written up front are removed again when they were absent.
    processor.parameters.state.removeProperty ("importChoice", nullptr);
    processor.parameters.state.removeProperty ("fromRender", nullptr);
    const KickState before (processor);
    // The silent file was written for the table above and is still in the folder. It gets far
    // enough to be read, so the import fails in the analysis and not before.
    EXPECT_EQ (processor.importWithChoice (folder.getChildFile ("silence.flac"), 1), "Sample is silent");
    before.expectUnchanged (processor, "absent properties");
    EXPECT_FALSE (hasProperty ("importChoice"));
    EXPECT_FALSE (hasProperty ("fromRender"));
}

TEST_F (KickImport, DamagedWavAndAiffFilesCannotBeReadUnderAnyChoice)
{
    for (const auto& file : DamagedAudioFiles::writeAll (folder))
    {
        // A processor of its own per file: one left behind by a read that never returns stays
        // with that read.
        auto p = std::make_shared<PelloryProcessor>();
        p->prepareToPlay (44100.0, 512);
        const KickState before (*p);

        // The lambda holds its own copies of the pointer and the file, as it may still be running
        // when the deadline has passed and the loop has moved on.
        const auto messages = DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds, [p, file]
        {
            juce::StringArray said;

            for (int choice = 0; choice <= 2; ++choice)
                said.add (p->importWithChoice (file, choice));

            return said;
        });

        if (! messages.has_value())
        {
            // The processor is not compared in this case, because the import may still be working
            // on it.
            ADD_FAILURE() << file.getFileName() << ": still importing after the deadline";
            continue;
        }

        EXPECT_EQ (messages->joinIntoString (" | "), "Cannot read this file | Cannot read this file | Cannot read this file")
            << file.getFileName();
        // One snapshot serves for the three attempts: when all of them are refused, the processor
        // must still be as it was before the first.
        before.expectUnchanged (*p, file.getFileName());
    }
}

// WAV files whose LIST entries claim sizes that lead back before them read, so each import
// either takes the file or says what is wrong with its audio. Fewer than 64 frames are too short
// for every choice; the longer files hold one value over and over, a level without an upward
// zero crossing: the analysis finds no pitch in it, the sampler takes it as it is.
// Files that the fuzzers found inside the codec libraries: a FLAC file whose damaged frame makes
// libFLAC's sums of residuals wrap, whose samples every choice imports as any other audio, and
// chained Ogg Vorbis streams whose second one breaks off, which libvorbisfile refuses. Each
// leaves a kick that plays finite.
TEST_F (KickImport, FuzzedFlacAndOggFilesImportOrAreRefusedUnderEveryChoice)
{
    struct Row { const char* name; juce::MemoryBlock bytes; const char* said; };
    const Row rows[] {
        { "fuzzed.flac", DamagedAudioFiles::fuzzedFlac(), "" },
        { "fuzzed.ogg",  DamagedAudioFiles::fuzzedOgg(),  "Cannot read this file" },
    };

    for (const auto& row : rows)
    {
        const auto file = folder.getChildFile (row.name);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));

        for (int choice = 0; choice <= 2; ++choice)
        {
            const auto label = juce::String (row.name) + ", choice " + juce::String (choice);
            // A new processor for each choice, so that a refused import leaves the start-up kick
            // to be played below and not the kick of an earlier choice.
            PelloryProcessor p;
            p.prepareToPlay (44100.0, 512);
            EXPECT_EQ (p.importWithChoice (file, choice), row.said) << label;

            if (juce::String (row.said).isEmpty())
            {
                const auto source = p.sourceSample.load();
                ASSERT_NE (source, nullptr) << label;
                // The rate of the file itself, not the 44.1 kHz that the processor was prepared
                // with.
                EXPECT_EQ (source->sampleRate, 96000.0) << label;
                EXPECT_GT (source->buffer.getNumSamples(), 0) << label;
            }

            // Played after a refusal as well, since the kick that stayed must still sound.
            // peakOrInfinity turns a sample that is not finite into infinity, which a plain
            // maximum could pass over when it is a NaN.
            EXPECT_TRUE (std::isfinite (ProcessorRig::peakOrInfinity (ProcessorRig::playNote (p)))) << label;
        }
    }
}

// Chains of Ogg Vorbis streams whose links differ in rate or channels or whose later link is not
// Vorbis, cut or damaged, Ogg headers that ask for millions of codebook entries, 255 channels or
// seconds of floor 0, residue or channel coupling, junk after the pages, a chain of large setups,
// packets each alone on a page that trims it away, a run of other streams' first pages, streams
// of long codewords or empty packets, FLAC files cut short, without a length or in an Ogg
// container, and FLAC files whose junk, metadata or frame of zeros libFLAC read through whole,
// however large: every choice imports the audio that decodes in the first link's format, saying what
// an import of that audio alone says (the crafted streams' audio is no kick to analyse), or says
// it cannot read the file, and leaves a kick that plays finite. The files that crashed a reader (the framework's, or libvorbis 1.3.7,
// which divided by zero on one fuzzed file and handed libogg a stale page on another) or made
// libvorbis run for seconds and gigabytes run in a child with 1 GiB of address space to spare.
TEST_F (KickImport, OggChainsAndDamagedFlacFilesImportTheAudioThatDecodesOrAreRefusedUnderEveryChoice)
{
    for (const auto& fault : CodecAudioFiles::all (kickOfChannels))
    {
        SCOPED_TRACE (fault.fileName);
        const auto file = folder.getChildFile (fault.fileName);
        ASSERT_TRUE (file.replaceWithData (fault.bytes.getData(), fault.bytes.getSize()));
        std::shared_ptr<const ClickSample> expected;
        juce::File readsAs;

        // readsAs holds a plain file with just the audio that the damaged one should give. When it
        // is empty, nothing is expected to decode: the pointer stays null and the import has to be
        // refused.
        if (! fault.readsAs.isEmpty())
        {
            readsAs = folder.getChildFile (juce::String ("reads as ") + fault.fileName);
            ASSERT_TRUE (readsAs.replaceWithData (fault.readsAs.getData(), fault.readsAs.getSize()));
            expected = read (readsAs);
        }

        // Gathers its failures as text and returns them, because an expectation that fails inside
        // a child process would not count in the test program that started it. The same function
        // also runs directly for the files that need no child.
        const auto importEach = [file, readsAs, expected]
        {
            Checks checks;

            for (int choice = 0; choice <= 2; ++choice)
            {
                const auto label = "choice " + juce::String (choice);
                juce::String expectedSaid ("Cannot read this file");

                if (expected != nullptr)
                {
                    PelloryProcessor q;
                    q.prepareToPlay (44100.0, 512);
                    // The expected message comes from importing the plain file under the same
                    // choice on a processor of its own. Audio that is no kick may thus be refused
                    // by the analysis, as long as both files are refused with the same words.
                    expectedSaid = q.importWithChoice (readsAs, choice);
                }

                PelloryProcessor p;
                p.prepareToPlay (44100.0, 512);
                const auto said = p.importWithChoice (file, choice);
                checks.expectEqual (said, expectedSaid, label);

                if (expected != nullptr && said.isEmpty())
                {
                    const auto source = p.sourceSample.load();
                    // The format is compared first, so that memcmp runs only when both buffers
                    // have the same channels and samples. The loop stops at the first channel that
                    // differs.
                    bool same = source != nullptr && source->sampleRate == expected->sampleRate
                             && source->buffer.getNumChannels() == expected->buffer.getNumChannels()
                             && source->buffer.getNumSamples() == expected->buffer.getNumSamples();

                    for (int ch = 0; same && ch < expected->buffer.getNumChannels(); ++ch)
                        same = std::memcmp (source->buffer.getReadPointer (ch), expected->buffer.getReadPointer (ch),
                                            (size_t) expected->buffer.getNumSamples() * sizeof (float)) == 0;

                    checks.expect (same, label + ": the imported kick is not what the file reads as");
                }

                checks.expect (std::isfinite (ProcessorRig::peakOrInfinity (ProcessorRig::playNote (p))), label + ": the kick plays non-finite");
            }

            return checks.failures;
        };

        // A named object, as the bounds hold for as long as it lives and must cover the import
        // below. A file without bounds of its own gets the default ones.
        const LibFlacAudioFormat::ScopedBounds flacBounds (fault.flacBounds.value_or (LibFlacAudioFormat::Bounds {}));

        // Files marked as crashing or unbounded run in a child with limited memory, so that the
        // worst they can do ends the child and the remaining files are still tested.
        if (fault.crashed || fault.unbounded)
            runInChildWithin (CodecAudioFiles::maxExtraBytes, importEach);
        else
            EXPECT_EQ (importEach(), "");
    }
}

TEST_F (KickImport, FilesWhoseListEntriesLeadBackImportOrSayWhyUnderEveryChoice)
{
    for (const auto& written : ListChunkFiles::writeAll (folder, ListChunkFiles::looping()))
    {
        const auto file = written.file;
        // Longer files are read up to 4 s, so the count expected is capped at four times the rate.
        const auto samples = std::min (written.frames, (int) (4.0 * written.rate));

        // A processor of its own per file: one left behind by a read that never returns stays
        // with that read.
        auto p = std::make_shared<PelloryProcessor>();
        p->prepareToPlay (44100.0, 512);

        // The audio is read on its own before any import, because what it holds decides which
        // messages the imports below have to give.
        const auto audio = DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds, [p, file]
        {
            ClickSample sample;
            p->readMonoFile (file, sample.buffer, sample.sampleRate, sample.name);
            return sample.buffer;
        });

        if (! audio.has_value())
        {
            ADD_FAILURE() << file.getFileName() << ": still reading after the deadline";
            continue;
        }

        EXPECT_EQ (audio->getNumSamples(), samples) << file.getFileName();
        const auto range = audio->findMinMax (0, 0, audio->getNumSamples());
        const auto tooShort = samples < 64;
        // A steady level has its minimum equal to its maximum and is not 0. The second condition
        // matters: all zeros would be refused as silent, not for lack of a pitch.
        const auto level = ! tooShort && range.getLength() == 0.0f && range.getStart() != 0.0f;

        if (! tooShort && ! level)
        {
            ADD_FAILURE() << file.getFileName() << ": " << samples << " samples that are no steady level";
            continue;
        }

        // Indexed by the choice. Below 64 samples all three refuse the file; from 64 on the two
        // analysed choices find no pitch and the sampler succeeds.
        const juce::String expected[] {
            tooShort ? "Sample too short" : "No pitch found (try a higher split frequency)",
            tooShort ? "Sample too short" : "No pitch found (try a higher split frequency)",
            tooShort ? "Sample too short" : "",
        };

        for (int choice = 0; choice <= 2; ++choice)
        {
            const auto label = file.getFileName() + ", choice " + juce::String (choice);
            // The sampler comes last, so the refusals of the first two choices are compared
            // against the start-up kick.
            const KickState before (*p);
            const auto said = DamagedAudioFiles::finishWithin (DamagedAudioFiles::deadlineSeconds,
                                                               [p, file, choice] { return p->importWithChoice (file, choice); });
            if (! said.has_value())
            {
                // The other choices are not tried after this, as the import that did not return
                // may still be using the processor.
                ADD_FAILURE() << label << ": still importing after the deadline";
                break;
            }

            EXPECT_EQ (*said, expected[choice]) << label;

            if (said->isEmpty())
                EXPECT_EQ (p->sourceSample.load()->buffer.getNumSamples(), samples) << label;
            else
                before.expectUnchanged (*p, label);
        }
    }
}

TEST_F (KickImport, FilesWhoseHeaderClaimsMoreThanTheyHoldImportTheFramesTheyHoldUnderEveryChoice)
{
    for (const auto& r : RecordedAudioFiles::all())
    {
        SCOPED_TRACE (r.fileName);
        // Two files come back: one whose header claims too much, and one with the same audio under
        // a correct header, which gives the samples to compare with.
        const auto [file, intactFile] = RecordedAudioFiles::write (r, folder);
        const auto intact = read (intactFile);

        for (int choice = 0; choice <= 2; ++choice)
        {
            ASSERT_EQ (processor.importWithChoice (file, choice), "") << "choice " << choice;

            const auto source = processor.sourceSample.load();
            ASSERT_NE (source, nullptr);
            EXPECT_EQ (source->sampleRate, 44100.0);
            ASSERT_EQ (source->buffer.getNumChannels(), 2);
            // r.frames is what the file really holds, whatever its header says. It is asserted
            // because memcmp reads that many samples from each channel.
            ASSERT_EQ (source->buffer.getNumSamples(), r.frames);

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (source->buffer.getReadPointer (ch), intact->buffer.getReadPointer (ch),
                                        sizeof (float) * (size_t) r.frames), 0) << "choice " << choice << ", channel " << ch;
        }
    }
}

TEST_F (KickImport, FailedSwitchOfTheStoredSourceChangesNothing)
{
    // Sampler kicks whose sample the analysis cannot use, switched to an analysed choice.
    const double rate = 44100.0;
    juce::AudioBuffer<float> silence (2, 22050);
    silence.clear();
    const auto oneCycle = KickSignals::cycles (rate, { { 100.0f, 0.9f }, { 100.0f, 0.001f }, { 100.0f, 0.001f } });

    struct Case
    {
        const char* label;
        // A reference, so the buffers declared above have to live as long as the table.
        const juce::AudioBuffer<float>& audio;
        int choice;
        const char* message;
    };

    const Case cases[] {
        { "silence to SAMPLE", silence, 0, "Sample is silent" },
        { "silence to SYNTHESIS", silence, 1, "Sample is silent" },
        { "one cycle to SAMPLE", oneCycle, 0, "Too few cycles found" },
        { "one cycle to SYNTHESIS", oneCycle, 1, "Too few cycles found" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto file = folder.getChildFile ("switch.wav");
        ASSERT_TRUE (TestAudioFiles::write (file, c.audio, rate));
        // The sampler accepts audio that the analysis cannot use. That is how a kick comes to have
        // a stored source on which a later switch fails.
        ASSERT_EQ (processor.importWithChoice (file, 2), "");
        runMessageLoop (40);

        const KickState before (processor);
        EXPECT_EQ (processor.applyChoice (processor.sourceSample.load(), c.choice, false), c.message);
        before.expectUnchanged (processor, c.label);
        // The property still names the choice of the kick that plays, not the one that was asked
        // for.
        EXPECT_EQ ((int) property ("importChoice"), 2);
    }
}

TEST_F (KickImport, SwitchOfTheStoredSourceAnalysesItUnderTheNewChoice)
{
    const auto file = writeKick (folder, kickSources()[2], "wide");
    ASSERT_EQ (processor.importWithChoice (file, 0), "");
    // Rendered before the switch, as the reference for what the undo below must bring back.
    const auto sampleKick = renderNote (processor);
    const auto undoBefore = processor.undoStack.size();

    // SAMPLE to SYNTHESIS: one step, and one undo gives the SAMPLE kick back exactly.
    ASSERT_EQ (processor.applyChoice (processor.sourceSample.load(), 1, false), "");
    EXPECT_EQ ((int) property ("importChoice"), 1);
    ASSERT_NE (processor.activeShape.load(), nullptr);
    EXPECT_FALSE (processor.activeShape.load()->side.empty());
    EXPECT_EQ (processor.activeClick.load()->name, " ");
    EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);

    processor.undo();
    EXPECT_EQ ((int) property ("importChoice"), 0);
    // Exactly 0: undo has to bring back the same parameters, curves and click, and renderNote
    // starts both renders from a fresh engine.
    EXPECT_EQ (largestDifference (renderNote (processor), sampleKick), 0.0f);
    // Back to the SYNTHESIS kick, so that the next switch again starts from the other choice.
    processor.redo();

    // Back to SAMPLE with the oscillator and the click off: both come on again.
    processor.setParam ("oscOn", 0.0f);
    processor.setParam ("clickOn", 0.0f);
    runMessageLoop (40);

    // Both parts were switched off by hand. The switch turns them on again, otherwise the body and
    // the top that it has just made would not be heard.
    ASSERT_EQ (processor.applyChoice (processor.sourceSample.load(), 0, false), "");
    EXPECT_EQ ((int) property ("importChoice"), 0);
    EXPECT_EQ (plain (processor, "oscOn"), 1.0f);
    EXPECT_EQ (plain (processor, "clickOn"), 1.0f);
    EXPECT_EQ (processor.activeShape.load(), nullptr);
    EXPECT_EQ (processor.activeClick.load()->name, "wide (top)");
}

TEST_F (KickImport, UndoGivesBackTheExactKickBefore)
{
    // A run of imports of every choice, each over a kick of another kind; after every import one
    // undo must give back the render of the kick before it, and one redo the imported one.
    const auto& sources = kickSources();
    // The kick of 3.6 s, entry 3, is left out, so index 3 of this array is the one shorter than
    // the shortest kick, whose curves are squeezed.
    const juce::File files[] { writeKick (folder, sources[0], "a"), writeKick (folder, sources[1], "b"),
                               writeKick (folder, sources[2], "c"), writeKick (folder, sources[4], "d") };

    struct Step
    {
        int file;
        int choice;
    };

    // Each file comes up twice, under two different choices, and neighbouring steps differ in both
    // file and choice. An undo that forgot the click, the wave table or the curves would therefore
    // leave a kick that sounds different.
    const Step steps[] { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 1 }, { 1, 0 }, { 0, 2 }, { 2, 1 }, { 3, 0 } };
    size_t depth = 0;

    for (const auto& step : steps)
    {
        const auto label = files[step.file].getFileName() + " as choice " + juce::String (step.choice);
        SCOPED_TRACE (label);

        const auto before = renderNote (processor);
        // Without sound in it, the comparison after the undo would prove nothing.
        ASSERT_GT (peakOf (before), 0.01f);

        ASSERT_EQ (processor.importWithChoice (files[step.file], step.choice), "");
        // depth counts the imports so far. Each round ends with a redo, so the stack keeps its
        // step and grows from 1 to 8 over the run.
        EXPECT_EQ (processor.undoStack.size(), ++depth);
        const auto imported = renderNote (processor);

        processor.undo();
        EXPECT_EQ (processor.undoStack.size(), depth - 1);
        const auto undone = renderNote (processor);
        EXPECT_EQ (largestDifference (undone, before), 0.0f);

        processor.redo();
        EXPECT_EQ (processor.undoStack.size(), depth);
        EXPECT_EQ ((int) property ("importChoice"), step.choice);
        // The undone kick had to match exactly; the redone one may differ by less than 1.0e-6,
        // which is 120 dB below full scale.
        EXPECT_LT (largestDifference (renderNote (processor), imported), 1.0e-6f);
    }
}

TEST_F (KickImport, TheSixtyFifthImportDropsTheOldestStep)
{
    auto sample = std::make_shared<ClickSample>();
    // 256 samples are above the minimum of 64 and keep 65 imports quick. The same sample can be
    // used throughout, since each applyChoice counts as a step even when the kick stays the same.
    sample->buffer = TestAudioFiles::tones (1, 256, 44100.0);
    sample->name = "tone";

    for (int i = 0; i < 65; ++i)
        ASSERT_EQ (processor.applyChoice (sample, 2, true), "");

    // The history holds 64 steps: the 65th push must not make it grow any further.
    EXPECT_EQ (processor.undoStack.size(), 64u);
}

TEST_F (KickImport, SynthesisMemoryIsForgottenOnlyByAFileImport)
{
    const auto file = writeKick (folder, kickSources()[0], "kick");

    processor.parameters.state.setProperty ("synthMemory", "<PelloryState/>", nullptr);
    // The true marks a new kick, yet synthMemory stays. Forgetting it belongs to importWithChoice,
    // the way in for files, so code that calls applyChoice directly must not count on the property
    // being removed.
    ASSERT_EQ (processor.applyChoice (read (file), 0, true), "");
    EXPECT_TRUE (hasProperty ("synthMemory"));

    ASSERT_EQ (processor.importWithChoice (file, 0), "");
    EXPECT_FALSE (hasProperty ("synthMemory"));
}

TEST_F (KickImport, AnalysisSettingsFollowTheKick)
{
    processor.setParam ("importSplit", 900.0f);
    processor.parameters.state.setProperty ("importMode", 1, nullptr);
    processor.parameters.state.setProperty ("importChoice", 1, nullptr);

    // The settings are put together from a parameter, importSplit, and from two state properties.
    // importChoice 1 turns the synthesis analysis on.
    auto settings = processor.analysisSettings();
    EXPECT_NEAR (settings.splitHz, 900.0f, 0.01f);
    EXPECT_EQ (settings.mode, 1);
    EXPECT_TRUE (settings.synthesis);
    EXPECT_EQ (settings.maxSeconds, 3.0f);
    EXPECT_EQ (settings.minCrossingMs, 0.5f);

    // With importMode absent the mode falls back to 0, and importChoice 2, the sampler, does not
    // count as synthesis.
    processor.parameters.state.removeProperty ("importMode", nullptr);
    processor.parameters.state.setProperty ("importChoice", 2, nullptr);
    settings = processor.analysisSettings();
    EXPECT_EQ (settings.mode, 0);
    EXPECT_FALSE (settings.synthesis);
}

TEST_F (KickImport, SavedAndRestoredImportRendersTheSame)
{
    // Import, render, save; restore into a fresh processor and render again. Curves, parameters
    // and wave tables come back exactly; click audio is stored at 24 bits, so a top or a sampler
    // click comes back within that step.
    const auto file = writeKick (folder, kickSources()[2], "wide");

    for (int choice = 0; choice <= 2; ++choice)
    {
        SCOPED_TRACE (choice);
        ASSERT_EQ (processor.importWithChoice (file, choice), "");
        const auto original = renderNote (processor);
        // Makes sure that there is a sound to compare, as a restored processor that stayed silent
        // would match a silent original.
        ASSERT_GT (peakOf (original), 0.01f);

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);

        // A new processor, so that whatever the second render needs must have come through the
        // saved bytes and not from memory the two share.
        PelloryProcessor restored;
        restored.prepareToPlay (44100.0, 512);
        restored.setStateInformation (saved.getData(), (int) saved.getSize());
        const auto again = renderNote (restored);

        // SYNTHESIS has to match exactly, because its click is silence, which loses nothing at 24
        // bits. For the others one step at 24 bits is about 1.2e-7, so the limit of 1.0e-6 allows
        // for roughly eight of them.
        if (choice == 1)
            EXPECT_EQ (largestDifference (again, original), 0.0f);
        else
            EXPECT_LT (largestDifference (again, original), 1.0e-6f);

        EXPECT_EQ ((int) restored.parameters.state["importChoice"], choice);
        ASSERT_NE (restored.sourceSample.load(), nullptr);
        // The source is saved along with the kick, at the same precision as the click, so a
        // restored kick can still be switched to another choice.
        EXPECT_LT (largestDifference (restored.sourceSample.load()->buffer, processor.sourceSample.load()->buffer), 1.0e-6f);
    }
}
