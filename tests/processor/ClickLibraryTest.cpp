/*
 * Checks the processor's click library against real files: listing, loading by name, saving under
 * a typed name, and failing to save. Each test starts from an emptied click folder and puts clicks
 * in either as files, through writeClickFile, or in memory, through makeClick and
 * setClickSampleBuffer. The results are read from the files on disk, the listed names and the
 * processor's active click. A successful save makes the click read back from the file the active
 * one, so a test that needs its own click again has to set it again, and a render of the unsaved
 * click has to come before the save.
 */
#include "processor/ClickLayer.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorRig.h"
#include "support/ScopedHome.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace
{
    // The zero defaults remain when no reader could be made, so a failed read shows up as no
    // channels, no samples and no rate.
    struct WavFile
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        int bits = 0;
    };

    /** Reads a whole WAV file, or gives an empty buffer. */
    WavFile readWav (const juce::File& file)
    {
        WavFile result;
        juce::WavAudioFormat wav;
        // The reader takes over the released stream. The true argument has the stream deleted as
        // well when the format cannot be opened, so neither path leaks it.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
            return result;

        result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        result.rate = reader->sampleRate;
        result.bits = (int) reader->bitsPerSample;
        return result;
    }

    // Builds a test click whose loudest sample, over all channels, is exactly the given peak,
    // which may exceed 1. The tone is always generated as if at 44100 Hz and the rate is only a
    // label on the result, so tests can pass rates such as 0 or -48000.
    std::shared_ptr<ClickSample> makeClick (int channels, int samples, double rate, float peak, const juce::String& name = "Test click")
    {
        auto click = std::make_shared<ClickSample>();
        click->buffer = TestAudioFiles::tones (channels, samples, 44100.0, 1500.0, 1.0f);
        click->buffer.applyGain (peak / click->buffer.getMagnitude (0, samples));
        click->sampleRate = rate;
        click->name = name;
        return click;
    }

    // Walks the channels and samples of a, so b must have at least as many of both. An empty a
    // gives 0, which means a small result says nothing about matching sizes.
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float worst = 0.0f;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        return worst;
    }

    /** Names of every file under a folder whose name starts with the save's temporary prefix. */
    juce::StringArray leftoverTemporaryFiles (const juce::File& folder)
    {
        juce::StringArray names;

        // The search is recursive, so it also covers sub-folders that a save created.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, ".tolvane-saving-*", juce::File::findFiles))
            names.add (entry.getFile().getFullPathName());

        return names;
    }

    // Samples of 24-bit audio round to this step.
    constexpr float lsb24 = 1.0f / 8388608.0f;
}

// Members are constructed in order of declaration, so ownHome is in place before the processor is
// constructed and outlives it. Keep it first: SetUp empties the folder that clickDirectory
// returns.
class ClickLibrary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = PelloryProcessor::clickDirectory();
        ASSERT_TRUE (folder.isDirectory());

        // The iteration stays at the top level because deleteRecursively takes the contents of
        // each folder along. Tests count files and compare whole lists, so nothing may remain
        // here.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            entry.getFile().deleteRecursively();
    }

    // Writes one channel of 441 samples at 44100 Hz, a length the loading test recognises. A
    // failed ASSERT here leaves only this helper and the calling test goes on.
    void writeClickFile (const juce::String& relativePath)
    {
        const auto file = folder.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (TestAudioFiles::write (file, TestAudioFiles::tones (1, 441, 44100.0), 44100.0)) << relativePath;
    }

    ScopedHome ownHome { "click-library-" };
    PelloryProcessor p;
    juce::File folder;
};

//==============================================================================
TEST_F (ClickLibrary, ListsAudioFilesByRelativePathSortedIgnoringCase)
{
    // The names cover an upper-case extension, nested folders, a leading dot, a second dot in the
    // name and a backslash, which is an ordinary character in a POSIX file name.
    for (const auto* path : { "beta.wav", "Alpha.AIFF", "Snappy/Tick.wav", "Snappy/deep/Thud.flac",
                              ".hidden.wav", "snap.v2.aif", "back\\slash.wav" })
        writeClickFile (path);

    // Neither of these may be listed: one has no audio extension, the other has one but is a
    // folder.
    folder.getChildFile ("notes.txt").replaceWithText ("not a click");
    folder.getChildFile ("Folder.wav").createDirectory();

    // Only the last extension is dropped, so snap.v2.aif becomes snap.v2. Ignoring case puts deep
    // before Tick; by character code the capital T would come first.
    const juce::StringArray expected { ".hidden", "Alpha", "back/slash", "beta", "snap.v2", "Snappy/deep/Thud", "Snappy/Tick" };
    EXPECT_EQ (p.listClicks(), expected);

    // The factory list of the processor is the compiled-in one, in number order.
    const auto factory = PelloryProcessor::factoryClickNames();
    // An ASSERT, because the indexing below needs the entries to exist.
    ASSERT_EQ (factory.size(), 11);
    EXPECT_EQ (factory[1], "Click 2");
    // Sorted as text, Click 10 would come before Click 2, so these two positions together show
    // number order.
    EXPECT_EQ (factory[9], "Click 10");
    EXPECT_EQ (factory, ClickLayer::factoryClickNames());
}

TEST_F (ClickLibrary, LoadsByExactNameOnly)
{
    writeClickFile ("Snappy/Tick.wav");
    writeClickFile ("back\\slash.wav");

    // A null loaded means that the name must not match, and the built-in click is expected to be
    // active.
    struct Case { const char* name; const char* loaded; };
    const Case cases[] = {
        { "Snappy/Tick", "Snappy/Tick" },
        { "snappy/tick", nullptr },          // letter case matters
        { "Snappy/Tick.wav", nullptr },
        { "Nothing", nullptr },
        { "back/slash", nullptr },           // the listed name of a file with a backslash
        { "back\\slash", "back\\slash" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starts each case from the cleared state, so a click loaded by the case before cannot
        // pass for this one's result.
        p.clearClickSample();
        p.loadClickByName (c.name);

        if (c.loaded == nullptr)
        {
            EXPECT_EQ (p.activeClick.load(), p.builtinClick);
            continue;
        }

        EXPECT_EQ (p.clickName, c.loaded);
        // The length matches what writeClickFile wrote, so the audio came from the file and not
        // from the built-in click.
        EXPECT_EQ (p.activeClick.load()->buffer.getNumSamples(), 441);
        EXPECT_TRUE (p.parameters.state.getProperty ("clickSamplePath").toString().startsWith (folder.getFullPathName()));
    }
}

TEST_F (ClickLibrary, SavedNamesAreCleanedAndMakeSubFolders)
{
    struct Case { const char* typed; const char* file; const char* listed; };
    // In the first case the outer spaces and leading slashes go, and the colon and question mark
    // each become a dash. A slash inside a name makes a sub-folder. The extension is added even to
    // a name that already ends in it, so Snap.wav is stored as Snap.wav.wav and listed as
    // Snap.wav.
    const Case cases[] = {
        { "  /\\Kicks:Hard?  ", "Kicks-Hard-.wav", "Kicks-Hard-" },
        { "Perc/Snap", "Perc/Snap.wav", "Perc/Snap" },
        { "Snap.wav", "Snap.wav.wav", "Snap.wav" },
        { "a*b\"c<d>e|f", "a-b-c-d-e-f.wav", "a-b-c-d-e-f" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // A fresh click for each case, since the save before made its own file the active click.
        p.setClickSampleBuffer (makeClick (1, 2000, 44100.0, 0.5f), {});
        ASSERT_EQ (p.saveClickToLibrary (c.typed), "");

        const auto file = folder.getChildFile (c.file);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (p.clickName, c.listed);
        EXPECT_EQ (p.parameters.state.getProperty ("clickSamplePath").toString(), file.getFullPathName());
        EXPECT_TRUE (p.listClicks().contains (c.listed));
    }

    // The four cases name four different files, so a larger count would mean that a save left an
    // extra audio file behind.
    EXPECT_EQ (p.listClicks().size(), 4);
    EXPECT_TRUE (leftoverTemporaryFiles (folder).isEmpty());
}

TEST_F (ClickLibrary, ASavedClickGetsTheUsualModeAndAReplacedOneKeepsItsMode)
{
    // The mask belongs to the whole process. With 022 a file created with the usual 0666 ends up
    // as 0644, whatever the environment had set; the guard puts the old mask back even when an
    // ASSERT returns early.
    const auto previousMask = ::umask (022);
    const juce::ScopeGuard restoreMask { [previousMask] { ::umask (previousMask); } };
    const auto modeOf = [] (const juce::File& f)
    {
        struct stat info {};
        // Keeps the permission bits and drops the file type. A failed stat gives -1, which equals
        // no expected mode.
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    };

    p.setClickSampleBuffer (makeClick (1, 2000, 44100.0, 0.5f), {});
    ASSERT_EQ (p.saveClickToLibrary ("Shared"), "");
    EXPECT_EQ (modeOf (folder.getChildFile ("Shared.wav")), 0644);

    ::chmod (folder.getChildFile ("Shared.wav").getFullPathName().toRawUTF8(), 0664);
    // The group write bit in 0664 would be removed by the 022 mask on a new file, so finding it
    // afterwards shows that the mode was carried over from the replaced file.
    ASSERT_EQ (p.saveClickToLibrary ("Shared"), "");
    EXPECT_EQ (modeOf (folder.getChildFile ("Shared.wav")), 0664);
}

TEST_F (ClickLibrary, SavedAudioIsTheClickAsATwentyFourBitWavPeakingAtMostJustBelowFullScale)
{
    struct Case { int channels; double rate; float peak; float expectedPeak; };
    // The ceiling applies to the peak over all channels. A peak of 1.5 is scaled by 0.999 / 1.5 =
    // 0.666 and one of 4.0 by 0.24975, while 0.5 and 0.8 keep a gain of 1.
    const Case cases[] = {
        { 1, 44100.0, 0.5f, 0.5f },       // below the ceiling: unscaled
        { 1, 44100.0, 1.5f, 0.999f },     // above: scaled to 0.999
        { 2, 48000.0, 0.8f, 0.8f },       // stereo keeps both channels and its rate
        { 2, 96000.0, 4.0f, 0.999f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch " + juce::String (c.rate) + " Hz peak " + juce::String (c.peak));
        const auto click = makeClick (c.channels, 3000, c.rate, c.peak);
        p.setClickSampleBuffer (click, {});
        ASSERT_EQ (p.saveClickToLibrary ("Level"), "");

        const auto saved = readWav (folder.getChildFile ("Level.wav"));
        ASSERT_EQ (saved.audio.getNumChannels(), c.channels);
        ASSERT_EQ (saved.audio.getNumSamples(), 3000);
        EXPECT_EQ (saved.rate, c.rate);
        EXPECT_EQ (saved.bits, 24);

        float peak = 0.0f;

        for (int ch = 0; ch < c.channels; ++ch)
            peak = std::max (peak, saved.audio.getMagnitude (ch, 0, 3000));

        // Two 24-bit steps, about 0.00000024, leave room for rounding in both the scaling and the
        // conversion.
        EXPECT_NEAR (peak, c.expectedPeak, 2.0f * lsb24);

        // Sample by sample the click times the one gain.
        juce::AudioBuffer<float> expected (click->buffer);
        // Works on a copy, so the click itself stays unscaled. One gain for both channels also
        // checks that the stereo balance is kept.
        expected.applyGain (c.expectedPeak / c.peak);
        EXPECT_LT (largestDifference (saved.audio, expected), 2.0f * lsb24);

        // It is the click now, read back from the file.
        const auto loaded = p.activeClick.load();
        // Compares the objects, not their audio: the active click must be a newly loaded one.
        EXPECT_NE (loaded, click);
        EXPECT_EQ (loaded->buffer.getNumChannels(), c.channels);
        EXPECT_EQ (loaded->sampleRate, c.rate);
        EXPECT_EQ (p.clickName, "Level");
    }

    // Saving over the same name replaced the file each time: it is listed once.
    EXPECT_EQ (p.listClicks(), juce::StringArray { "Level" });
}

TEST_F (ClickLibrary, AMaskOfAnotherLengthSavesTheClickUnchanged)
{
    auto click = makeClick (1, 2000, 44100.0, 0.6f);
    // One sample shorter than the click. The mask is filled with 1, full ducking, so folding it in
    // despite the mismatch would change the audio clearly.
    click->mask.setSize (1, 1999);

    for (int i = 0; i < 1999; ++i)
        click->mask.setSample (0, i, 1.0f);

    p.setClickSampleBuffer (click, {});
    ASSERT_EQ (p.saveClickToLibrary ("Unmasked"), "");
    EXPECT_LT (largestDifference (readWav (folder.getChildFile ("Unmasked.wav")).audio, click->buffer), 2.0f * lsb24);
}

TEST_F (ClickLibrary, AMaskedClickIsSavedWithTheDuckingFoldedIn)
{
    ProcessorRig::withoutStartupPreset (p);

    // A click drawn over the first 0.2 s of the kick: its mask ducks the oscillator fully at
    // first and not at all at its end.
    const int n = 8820;
    auto click = makeClick (1, n, 44100.0, 0.3f, " ");
    click->mask.setSize (1, n);

    // Falls in a straight line from 1 at the first sample to 1/8820 at the last.
    for (int i = 0; i < n; ++i)
        click->mask.setSample (0, i, 1.0f - (float) i / (float) n);

    // Fetches the active click, shape, key, parameters and envelopes anew on each call, so it
    // renders whatever was set just before. Call it only after the settings of a case are
    // complete.
    const auto renderNow = [this]
    {
        juce::AudioBuffer<float> out;
        p.previewEngine.click = p.activeClick.load();
        p.previewEngine.setShape (p.activeShape.load());
        p.previewEngine.renderOneShot (out, p.stateCache.keyHome.load(), p.readParams(), *p.getEnvelopes());
        return out;
    };

    // The quieter oscillator keeps the folded click below the peak ceiling, so that it is
    // saved at its level.
    struct Case { float outGain, clickGain, bodyGain, clickAmpEnd; };
    // The saved click is played through the same gains and click curve as before, so the folded-in
    // ducking must allow for them. The first case has neutral settings; the second would expose a
    // gain or curve that was counted twice or left out.
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, 1.0f },
        { -6.0f, 3.0f, 4.0f, 0.5f },   // output, click and region gains and a falling click curve
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.outGain) + " " + juce::String (c.clickGain) + " " + juce::String (c.bodyGain));
        auto curves = *p.getEnvelopes();
        curves.clickAmp.points = { { 0.0f, 1.0f }, { 1.0f, c.clickAmpEnd } };
        p.setEnvelopes (curves);
        p.setParam ("outGain", c.outGain);
        p.setParam ("clickGain", c.clickGain);
        p.setParam ("bodyGain", c.bodyGain);
        p.setParam ("oscGain", -12.0f);
        p.setClickSampleBuffer (click, {});

        // Must come before the save, which replaces the masked click with the one read from the
        // file.
        const auto masked = renderNow();
        ASSERT_EQ (p.saveClickToLibrary ("Drawn"), "");
        ASSERT_FALSE (p.activeClick.load()->hasMask());
        const auto saved = renderNow();

        // Played without its mask over the unducked oscillator, the saved click sounds as the
        // masked one did; the click as it was, unmasked, does not.
        ASSERT_EQ (saved.getNumSamples(), masked.getNumSamples());
        const float level = masked.getMagnitude (0, 0, n);
        // The limits below are fractions of this level, so a nearly silent render would make them
        // meaningless.
        ASSERT_GT (level, 0.05f);
        EXPECT_LT (largestDifference (saved, masked), level * 1.0e-4f);

        // A deep copy, so clearing its mask leaves the shared click intact for the next case.
        auto plain = std::make_shared<ClickSample> (*click);
        plain->mask.setSize (0, 0);
        p.setClickSampleBuffer (plain, {});
        // The counter-check: without the mask the sound differs by more than a tenth of the level,
        // so the close match above cannot come from a mask that had no effect.
        EXPECT_GT (largestDifference (renderNow(), masked), level * 0.1f);
    }
}

TEST_F (ClickLibrary, FailuresGiveTheirMessagesAndLeaveNoFileBehind)
{
    const auto click = makeClick (1, 2000, 44100.0, 0.5f);

    // Nothing to save.
    for (const auto* typed : { "", "   ", " // ", "\\", " /\\/ " })
    {
        p.setClickSampleBuffer (click, {});
        EXPECT_EQ (p.saveClickToLibrary (typed), "Type a name for the click") << typed;
    }

    p.setClickSampleBuffer (nullptr, {});
    EXPECT_EQ (p.saveClickToLibrary ("Empty"), "There is no click to save");
    // A click of a single sample counts as no click, just like a null one.
    p.setClickSampleBuffer (makeClick (1, 1, 44100.0, 0.5f), {});
    EXPECT_EQ (p.saveClickToLibrary ("Empty"), "There is no click to save");

    // A folder in the way of the target: the file cannot take its place.
    folder.getChildFile ("Taken.wav").createDirectory();
    p.setClickSampleBuffer (click, {});
    EXPECT_EQ (p.saveClickToLibrary ("Taken"), "The file was not written: " + folder.getChildFile ("Taken.wav").getFullPathName());
    // A failed save must leave the very same click object active.
    EXPECT_EQ (p.activeClick.load(), click);

    // A plain file where the sub-folder should be.
    folder.getChildFile ("Blocked").replaceWithText ("x");
    const auto blocked = p.saveClickToLibrary ("Blocked/Snap");
    // Only the start of the message is compared; the text within the brackets is left open.
    EXPECT_TRUE (blocked.startsWith (folder.getChildFile ("Blocked").getFullPathName() + " cannot create (")) << blocked;
    EXPECT_EQ (p.activeClick.load(), click);

    // A rate no WAV header can carry; an existing click of that name stays as it was.
    writeClickFile ("Rate.wav");
    // Holds the bytes of the existing file, so that even a rewritten header would be noticed after
    // the failed saves.
    juce::MemoryBlock before;
    ASSERT_TRUE (folder.getChildFile ("Rate.wav").loadFileAsData (before));

    for (const auto& [rate, text] : { std::pair { 0.0, "0" }, std::pair { -48000.0, "-48000" } })
    {
        p.setClickSampleBuffer (makeClick (1, 2000, rate, 0.5f), {});
        EXPECT_EQ (p.saveClickToLibrary ("Rate"), juce::String ("Cannot write a WAV at ") + text + " Hz");
        juce::MemoryBlock after;
        EXPECT_TRUE (folder.getChildFile ("Rate.wav").loadFileAsData (after));
        EXPECT_EQ (after, before);
    }

    EXPECT_TRUE (leftoverTemporaryFiles (folder).isEmpty());
    // Taken.wav is a folder and Blocked has no audio extension, so Rate is the only click left to
    // list.
    EXPECT_EQ (p.listClicks(), juce::StringArray { "Rate" });
}
