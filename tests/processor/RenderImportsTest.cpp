/*
 * Tests the ways a new kick is imported: from the current kick's own render, as a sample or as a
 * synthesis kick, or directly from an audio file. A typical test brings the processor into a known
 * state, records its preview, document text or undo depth, imports, and compares. Import calls
 * return an empty text on success and a message on failure. Success has to be one undo step that
 * brings the old sound back, while failure has to leave document and steps alone. The fixture
 * redirects XDG_RUNTIME_DIR, so leftover temporary files of a render import can be seen.
 */
#include "processor/PluginProcessor.h"
#include "support/KickSignals.h"
#include "support/ProcessorRig.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace
{
    constexpr double rate = 44100.0;

    juce::String property (PelloryProcessor& p, const char* id)
    {
        return p.parameters.state.getProperty (id).toString();
    }

    /** Every file under a folder, hidden ones included. */
    juce::StringArray filesUnder (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
            names.add (entry.getFile().getFullPathName());

        return names;
    }

    /** A swept kick with a noise burst; stereo when asked, the right channel its own. */
    juce::File writeKick (const juce::File& folder, const juce::String& name, int channels)
    {
        KickSignals::SweptKick kick;
        kick.seconds = 0.5f;
        kick.noiseMs = 4.0f;

        juce::AudioBuffer<float> audio (channels, (int) (kick.seconds * rate));

        for (int c = 0; c < channels; ++c)
        {
            // The value 7 or 8 and the gain 1 or 0.7 make the channels differ, so a stereo file
            // cannot pass for doubled mono.
            const auto one = kick.render (rate, 7 + (unsigned) c);
            audio.copyFrom (c, 0, one, 0, 0, audio.getNumSamples());
            audio.applyGain (c, 0, audio.getNumSamples(), c == 0 ? 1.0f : 0.7f);
        }

        const auto file = folder.getChildFile (name + ".wav");
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_TRUE (TestAudioFiles::write (file, audio, rate));
        return file;
    }
}

/** Each test gets a private temporary folder of its own, so that it can see what a render
    import leaves there. */
class RenderImports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scratch = makeScratchFolder (juce::String ("render-imports-")
                                     + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        runtime = scratch.getChildFile ("runtime");
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);

        // Copied before setenv, which may invalidate the pointer that getenv returned.
        if (const char* previous = std::getenv ("XDG_RUNTIME_DIR"))
            previousRuntime = previous;

        ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        // An empty text is treated as not set before, so the variable is removed again.
        if (previousRuntime.empty())
            ::unsetenv ("XDG_RUNTIME_DIR");
        else
            ::setenv ("XDG_RUNTIME_DIR", previousRuntime.c_str(), 1);
    }

    /** A kick made from a factory preset. */
    void loadFactoryKick (PelloryProcessor& p, const char* preset)
    {
        ASSERT_TRUE (p.loadPreset (preset)) << preset;
        ProcessorRig::settle();
    }

    // Source files go directly into scratch and only runtime is searched for leftovers, so the two
    // do not get mixed up.
    juce::File scratch, runtime;
    std::string previousRuntime;
};

//==============================================================================
TEST_F (RenderImports, SampleFromRenderTurnsTheKickIntoASampleKickOfItself)
{
    PelloryProcessor p;
    loadFactoryKick (p, "808 Kick");
    // Starts from a synthesis kick, importChoice 1, so that the change to a sample kick,
    // importChoice 0, and the loss of the active shape are visible.
    ASSERT_EQ (p.synthesizeFromRender(), "");
    ProcessorRig::settle();
    ASSERT_EQ (p.stateCache.importChoice.load(), 1);

    const auto before = ProcessorRig::preview (p);
    const auto steps = p.undoStack.size();

    ASSERT_EQ (p.sampleFromRender(), "");
    ProcessorRig::settle();

    EXPECT_EQ (p.stateCache.importChoice.load(), 0);
    EXPECT_EQ (property (p, "fromRender"), "1");
    EXPECT_EQ (p.activeShape.load(), nullptr);
    EXPECT_EQ (p.undoStack.size(), steps + 1);

    // The source and its top are named after the temporary file, which is gone again.
    const auto source = p.sourceSample.load();
    ASSERT_NE (source, nullptr);
    EXPECT_TRUE (source->name.startsWith ("Tolvane_sample_")) << source->name;
    // The number varies from run to run, so only its form is checked: digits, below 100000.
    const auto number = source->name.fromFirstOccurrenceOf ("Tolvane_sample_", false, false);
    EXPECT_TRUE (number.containsOnly ("0123456789") && number.getIntValue() < 100000) << number;
    EXPECT_EQ (p.clickName, source->name + " (top)");
    EXPECT_EQ (source->sampleRate, p.hostSampleRate);
    EXPECT_TRUE (filesUnder (runtime).isEmpty()) << filesUnder (runtime).joinIntoString (", ");

    // The render it was made from: as long as the kick was, and close to it in level.
    EXPECT_EQ (source->buffer.getNumSamples(), before.getNumSamples());
    EXPECT_NEAR (source->buffer.getMagnitude (0, 0, source->buffer.getNumSamples()),
                 before.getMagnitude (0, 0, before.getNumSamples()), 1.0e-3f);

    // One undo returns to the SYNTHESIS kick.
    p.undo();
    ProcessorRig::settle();
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), before));
}

TEST_F (RenderImports, SynthesizeFromRenderTurnsTheKickIntoASynthesisKickOfItself)
{
    for (const auto* preset : { "808 Kick", "Quillmere Kicks/House Kick" })
    {
        SCOPED_TRACE (preset);
        PelloryProcessor p;
        loadFactoryKick (p, preset);
        // Cleared first, so that the 1 expected below must come from the import.
        p.parameters.state.setProperty ("fromRender", 0, nullptr);

        const auto before = ProcessorRig::preview (p);
        ASSERT_EQ (p.synthesizeFromRender(), "");
        ProcessorRig::settle();

        EXPECT_EQ (p.stateCache.importChoice.load(), 1);
        EXPECT_EQ (property (p, "fromRender"), "1");
        EXPECT_NE (p.activeShape.load(), nullptr);
        EXPECT_EQ (p.clickName, " ");
        EXPECT_TRUE (p.sourceSample.load()->name.startsWith ("Tolvane_synth_"));
        EXPECT_TRUE (filesUnder (runtime).isEmpty());

        // The wave table replays the kick: its render follows the one it was made from, up to
        // the level (the import resets the output gain) once the master filters, which an
        // import leaves alone, no longer act a second time.
        ProcessorRig::setPlain (p, "masterHP", 20.0f);
        ProcessorRig::setPlain (p, "masterLP", 17000.0f);
        ProcessorRig::settle();
        const auto after = ProcessorRig::preview (p);
        const int n = std::min (before.getNumSamples(), after.getNumSamples());
        double cross = 0.0, energy = 0.0, afterEnergy = 0.0;

        for (int i = 0; i < n; ++i)
        {
            cross += (double) after.getSample (0, i) * before.getSample (0, i);
            energy += (double) before.getSample (0, i) * before.getSample (0, i);
            afterEnergy += (double) after.getSample (0, i) * after.getSample (0, i);
        }

        ASSERT_GT (energy, 0.0);
        // This gain brings before closest to after in the least squares sense, and residual is the
        // energy left once that part is taken out. For after = 0.5 * before, with E the energy,
        // cross is 0.5 E, the gain is 0.5 and the residual is 0.25 E - 0.5 E + 0.25 E = 0. A plain
        // level change thus costs nothing, while a different waveform does; the limit of -30 dB
        // allows a thousandth of the energy.
        const double gain = cross / energy;
        const double residual = afterEnergy - 2.0 * gain * cross + gain * gain * energy;
        EXPECT_LT (10.0 * std::log10 (residual / afterEnergy), -30.0);

        // One step must bring back the old audio although the master filters were changed after
        // the import.
        p.undo();
        ProcessorRig::settle();
        EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), before));
    }
}

TEST_F (RenderImports, AFailedImportOfTheRenderComesBackAndLeavesNoFile)
{
    PelloryProcessor p;
    loadFactoryKick (p, "808 Kick");
    // A success writes 1, so 7 shows whether a failed import left its mark on the property.
    p.parameters.state.setProperty ("fromRender", 7, nullptr);

    // A silent kick.
    p.setParam ("oscOn", 0.0f);
    p.setParam ("clickOn", 0.0f);
    ProcessorRig::settle();
    const auto document = ProcessorRig::documentText (p);
    const auto steps = p.undoStack.size();

    EXPECT_EQ (p.sampleFromRender(), "Sample is silent");
    EXPECT_EQ (p.synthesizeFromRender(), "Sample is silent");
    EXPECT_EQ (property (p, "fromRender"), "7");
    EXPECT_EQ (ProcessorRig::documentText (p), document);
    EXPECT_EQ (p.undoStack.size(), steps);
    EXPECT_TRUE (filesUnder (runtime).isEmpty());

    // No folder to write into: a file where the folder should be.
    p.setParam ("oscOn", 1.0f);
    // The oscillator is back on, so silence cannot be the reason for this failure. An earlier
    // attempt may have made the folder, so it is removed before a file takes its name.
    runtime.getChildFile ("Tolvane").deleteRecursively();
    runtime.getChildFile ("Tolvane").replaceWithText ("in the way");
    EXPECT_EQ (p.sampleFromRender(), "Cannot write the kick");
    EXPECT_EQ (property (p, "fromRender"), "7");
    EXPECT_EQ (filesUnder (runtime), juce::StringArray { runtime.getChildFile ("Tolvane").getFullPathName() });
}

//==============================================================================
TEST_F (RenderImports, DirectImportUsesTheKicksOwnCrossoverAndTheCallersOtherSettings)
{
    const auto stereo = writeKick (scratch, "Stereo Kick", 2);

    PelloryProcessor p;
    ProcessorRig::setPlain (p, "importSplit", 600.0f);
    ProcessorRig::setPlain (p, "outGain", -7.0f);
    ProcessorRig::settle();

    // The settings ask for 1500 Hz while the parameter says 600: the parameter wins for the
    // crossover, but the mode is taken from the settings.
    SampleAnalysis::Settings settings;
    settings.splitHz = 1500.0f;
    settings.mode = 1;

    ASSERT_EQ (p.importKickSample (stereo, settings), "");
    ProcessorRig::settle();

    const float split = ProcessorRig::plain (p, "importSplit");
    // The value read back from the parameter is compared loosely with 600; the cached copy and the
    // importLP property must then equal that value exactly.
    EXPECT_NEAR (split, 600.0f, 0.01f);
    EXPECT_EQ (p.cachedImportSplit, split);
    EXPECT_EQ ((double) p.parameters.state.getProperty ("importLP"), (double) split);
    EXPECT_EQ (property (p, "importMode"), "1");
    EXPECT_EQ (property (p, "importedTop"), stereo.getFullPathName());
    EXPECT_EQ (property (p, "importChoice"), "0");
    EXPECT_EQ (property (p, "keyHome"), "60");
    EXPECT_FALSE (p.parameters.state.hasProperty ("synthMemory"));
    EXPECT_EQ (p.activeShape.load(), nullptr);

    // The analysis at 600 Hz, top mode 1: its curves and its length.
    auto used = settings;
    used.splitHz = split;
    const auto source = p.sourceSample.load();
    ASSERT_NE (source, nullptr);
    // Repeats the analysis on the mono mix with the crossover in force. The curve is compared by
    // its number of points, and the length after limiting it to 50 to 3000 ms, so a result of 3500
    // would be stored as 3000.
    const auto expected = SampleAnalysis::analyse (PelloryProcessor::monoMix (source->buffer), rate, used);
    ASSERT_TRUE (expected.ok);
    EXPECT_EQ (p.getEnvelopes()->pitch.points.size(), expected.pitch.points.size());
    EXPECT_NEAR (ProcessorRig::plain (p, "length"), juce::jlimit (50.0f, 3000.0f, expected.lengthMs), 0.01f);

    // A stereo source, a mono top named after the file, the controls an import resets, and
    // those it leaves.
    EXPECT_EQ (source->buffer.getNumChannels(), 2);
    EXPECT_EQ (source->name, "Stereo Kick");
    const auto top = p.activeClick.load();
    EXPECT_EQ (top->buffer.getNumChannels(), 1);
    EXPECT_EQ (p.clickName, "Stereo Kick (top)");
    EXPECT_FALSE (top->hasMask());
    // Still the -7 set before the import, whereas synthesizeFromRender resets the output gain.
    EXPECT_EQ (ProcessorRig::plain (p, "outGain"), -7.0f);
    EXPECT_EQ (ProcessorRig::plain (p, "distAmt"), 0.3f);
    EXPECT_EQ (ProcessorRig::plain (p, "oscOn"), 1.0f);
    EXPECT_EQ (ProcessorRig::plain (p, "clickOn"), 1.0f);
}

TEST_F (RenderImports, DirectImportWithoutATopKeepsTheBuiltInClick)
{
    const auto file = writeKick (scratch, "No Top", 1);

    PelloryProcessor p;
    // Old values that the import must either remove or leave alone. Without a top, importedTop and
    // synthMemory go, while importLP stays 321 and importMode stays 0 rather than becoming 2.
    p.parameters.state.setProperty ("importLP", 321.0, nullptr);
    p.parameters.state.setProperty ("importMode", 0, nullptr);
    p.parameters.state.setProperty ("importedTop", "/somewhere/else.wav", nullptr);
    p.parameters.state.setProperty ("synthMemory", "<PelloryState/>", nullptr);
    // Another click is loaded first; otherwise the built-in one found at the end could have been
    // there from the start.
    ASSERT_TRUE (p.loadFactoryClick ("Click 3"));

    SampleAnalysis::Settings settings;
    settings.mode = 2;
    ASSERT_EQ (p.importKickSample (file, settings), "");

    EXPECT_EQ (p.activeClick.load(), p.builtinClick);
    EXPECT_FALSE (p.parameters.state.hasProperty ("importedTop"));
    EXPECT_EQ ((double) p.parameters.state.getProperty ("importLP"), 321.0);
    EXPECT_EQ (property (p, "importMode"), "0");
    EXPECT_FALSE (p.parameters.state.hasProperty ("synthMemory"));
    EXPECT_NE (p.sourceSample.load(), nullptr);
}

TEST_F (RenderImports, DirectImportIsOneUndoStepAndFailuresChangeNothing)
{
    const auto file = writeKick (scratch, "Kick", 1);
    const auto silent = scratch.getChildFile ("Silent.wav");
    juce::AudioBuffer<float> nothing (1, 22050);
    // A new AudioBuffer is not zeroed, so silence has to be written.
    nothing.clear();
    ASSERT_TRUE (TestAudioFiles::write (silent, nothing, rate));
    scratch.getChildFile ("Text.wav").replaceWithText ("not audio");

    PelloryProcessor p;
    // The failures are tried on a synthesis kick, importChoice 1, since a lost shape or a change
    // to 0 would reveal a half done import.
    ASSERT_EQ (p.importWithChoice (file, 1), "");
    ProcessorRig::settle();
    const auto synthesis = ProcessorRig::preview (p);
    const auto document = ProcessorRig::documentText (p);
    const auto shape = p.activeShape.load();
    const auto steps = p.undoStack.size();

    struct Case { juce::File file; const char* message; };
    const Case failures[] = {
        { scratch.getChildFile ("Text.wav"), "Cannot read this file" },
        { scratch.getChildFile ("Missing.wav"), "Cannot read this file" },
        { silent, "Sample is silent" },
    };

    for (const auto& c : failures)
    {
        SCOPED_TRACE (c.file.getFileName());
        EXPECT_EQ (p.importKickSample (c.file, {}), c.message);
        EXPECT_EQ (ProcessorRig::documentText (p), document);
        // Comparing pointers shows that the shape was kept, not rebuilt with the same content.
        EXPECT_EQ (p.activeShape.load(), shape);
        EXPECT_EQ (p.stateCache.importChoice.load(), 1);
        EXPECT_EQ (p.undoStack.size(), steps);
    }

    ASSERT_EQ (p.importKickSample (file, {}), "");
    ProcessorRig::settle();
    EXPECT_EQ (p.undoStack.size(), steps + 1);
    // Without this difference the undo below could pass without having changed anything.
    EXPECT_FALSE (ProcessorRig::sameAudio (ProcessorRig::preview (p), synthesis));

    p.undo();
    ProcessorRig::settle();
    EXPECT_TRUE (ProcessorRig::sameAudio (ProcessorRig::preview (p), synthesis));
    EXPECT_EQ (ProcessorRig::documentText (p), document);
}
