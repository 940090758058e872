/*
 * Checks how a kick's root note is found, named and mapped to a home key, how previews render, and
 * how a render ends up as a WAV file. Notes go from the pitch curve through rootHz, rootMidi and
 * nearestNote to noteName and homeKeyFor. Several tests publish a curve with a known last point,
 * then read the tuning or export that follows from it. File tests compare directory listings as
 * well as content, so a leftover part file fails them. XDG_RUNTIME_DIR must be set before an
 * export, which derives its folder from the environment.
 */
#include "processor/RenderExport.h"
#include "support/ProcessorRig.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace ProcessorRig;

namespace
{
    /** A private temporary folder of the test's own (mode 0700), used through XDG_RUNTIME_DIR. */
    juce::File privateRuntimeFolder (const juce::String& name)
    {
        const auto folder = makeScratchFolder (name).getChildFile ("runtime");
        folder.createDirectory();
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        return folder;
    }

    // Copies the current envelopes and replaces only the pitch points. The root is read from the
    // last point, so 65.406 makes the kick a C1, note 36.
    void publishPitchEndingAt (PelloryProcessor& p, float hz)
    {
        auto curves = *p.getEnvelopes();
        curves.pitch.points = { { 0.0f, 400.0f, -0.5f }, { 0.2f, hz } };
        p.setEnvelopes (curves);
    }

    // Lists one level, hidden entries and subfolders included, so stray part files show up.
    // Sorting makes comparisons independent of the file system's order.
    juce::StringArray filesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    // The reader takes ownership of the stream; if none can be made, the true argument has the
    // stream deleted and the result is null.
    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }
}

//==============================================================================
TEST (RenderExport, RootNotesNamesAndHomeKeys)
{
    struct Case
    {
        float rootHz, pitchOffset;
        int note;
        const char* name;
        int home;
    };

    // The note is 69 + 12 * log2 (hz / 440) plus the offset: 50 Hz gives 31.35, so 31, or G0. The
    // home key is the same pitch class moved into 55 to 66, so 43 becomes 55 and 42 becomes 66.
    // Notes outside 0 to 127 have an empty name but still a home key: -1 counts as a B and gives
    // 59. Zero Hz must still yield a finite note, here -36.
    const Case cases[] {
        { 65.406f, 0.0f, 36, "C1", 60 },
        { 97.999f, 0.0f, 43, "G1", 55 },
        { 92.499f, 0.0f, 42, "F#1", 66 },
        { 65.406f, 12.0f, 48, "C2", 60 },
        { 65.406f, -24.0f, 12, "C-1", 60 },
        { 50.0f, 0.0f, 31, "G0", 55 },
        { 440.0f, 0.0f, 69, "A3", 57 },
        { 7.9f, 0.0f, -1, "", 59 },
        { 13000.0f, 0.0f, 128, "", 56 },
        { 0.0f, 0.0f, -36, "", 60 },
    };

    for (const auto& c : cases)
    {
        const int note = RenderExport::nearestNote (RenderExport::rootMidi (c.rootHz, c.pitchOffset));
        EXPECT_EQ (note, c.note) << c.rootHz << " Hz " << c.pitchOffset;
        EXPECT_EQ (RenderExport::noteName (note), c.name) << note;
        EXPECT_EQ (RenderExport::homeKeyFor (note), c.home) << note;
    }

    // Halves go to the even neighbour.
    EXPECT_EQ (RenderExport::nearestNote (36.5f), 36);
    EXPECT_EQ (RenderExport::nearestNote (37.5f), 38);
    EXPECT_EQ (RenderExport::nearestNote (-0.5f), 0);

    EXPECT_EQ (RenderExport::rootHz (EnvelopeSet()), 50.0f);
    EnvelopeSet empty;
    empty.pitch.points.clear();
    EXPECT_EQ (RenderExport::rootHz (empty), 50.0f);
}

TEST (RenderExport, HomeKeyFollowsThePitchCurveAlone)
{
    PelloryProcessor p;

    for (const auto& [hz, home] : { std::pair { 65.406f, 60 }, std::pair { 97.999f, 55 }, std::pair { 92.499f, 66 } })
    {
        publishPitchEndingAt (p, hz);

        // The offset shifts what sounds, not the home key: 65.406 Hz with +5 is note 41, whose own
        // home would be 65, yet 60 is expected.
        for (float offset : { -7.0f, 0.0f, 5.0f })
        {
            setPlain (p, "pitchOffset", offset);
            EXPECT_EQ (p.homeForRoot(), home) << hz << " Hz, offset " << offset;
        }
    }

    // The key is kept as a state property and as an atomic copy, which must agree. Setting it is
    // not an undo step.
    p.setKeyHome (61);
    EXPECT_EQ ((int) p.parameters.state.getProperty ("keyHome"), 61);
    EXPECT_EQ (p.stateCache.keyHome.load(), 61);
    EXPECT_TRUE (p.undoStack.empty());
}

TEST (RenderExport, ExportFileNames)
{
    // The number is the time in milliseconds modulo 100000, without padding, so 100000 leaves 0. A
    // note without a name leaves two underscores in a row.
    EXPECT_EQ (RenderExport::exportFileName (36, 1712345612345LL), "Tolvane_C1_12345.wav");
    EXPECT_EQ (RenderExport::exportFileName (43, 100000LL), "Tolvane_G1_0.wav");
    EXPECT_EQ (RenderExport::exportFileName (-1, 99999LL), "Tolvane__99999.wav");
    EXPECT_EQ (RenderExport::exportFileName (128, 5LL), "Tolvane__5.wav");
    EXPECT_EQ (RenderExport::saveDialogDefault(),
               juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Tolvane.wav"));
}

//==============================================================================
TEST (RenderExport, TuningMovesThePitchOffsetAndRecordsAStep)
{
    PelloryProcessor p;
    publishPitchEndingAt (p, 65.406f);

    struct Case
    {
        float note, offset;
    };

    // With the root at 36, the offset is the target minus 36, held within -24 to 24: 72 asks for
    // 36 and gets 24. It is counted from the curve's root, not from the previous offset. Order
    // matters, since the undo below has to land on the -24 of the fourth case.
    for (const auto& c : { Case { 48.0f, 12.0f }, Case { 72.0f, 24.0f }, Case { 24.0f, -12.0f }, Case { 0.0f, -24.0f }, Case { 37.0f, 1.0f } })
    {
        const auto steps = p.undoStack.size();
        p.tuneRootToMidi (c.note);
        EXPECT_NEAR (plain (p, "pitchOffset"), c.offset, 0.011f) << c.note;
        EXPECT_EQ (p.undoStack.size(), steps + 1) << c.note;
    }

    p.undo();
    EXPECT_NEAR (plain (p, "pitchOffset"), -24.0f, 0.011f);

    const auto steps = p.undoStack.size();
    p.tuneRootToMidi (std::nanf (""));
    EXPECT_EQ (p.undoStack.size(), steps);
}

TEST (RenderExport, PreviewRendersAtTheHomeKeyUnlessGivenANote)
{
    PelloryProcessor p;
    ProcessorRig::withoutStartupPreset (p);
    setPlain (p, "keytrack", 1.0f);

    const auto render = [&p] (int note)
    {
        juce::AudioBuffer<float> b;
        p.renderPreview (b, note);
        return b;
    };

    // Buffers of unlike size count as infinitely different, so an expected 0 cannot come from
    // comparing only their common part.
    const auto difference = [] (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumSamples() != b.getNumSamples() || a.getNumChannels() != b.getNumChannels())
            return INFINITY;

        float worst = 0.0f;

        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return worst;
    };

    const auto at36 = render (36);
    const auto at48 = render (48);
    // Guards for the checks below: silent renders, or renders that ignore the note, would be equal
    // without showing which note -1 picked.
    ASSERT_GT (peakOrInfinity (at36), 0.05f);
    ASSERT_GT (difference (at36, at48), 0.05f);

    EXPECT_EQ (difference (render (-1), at36), 0.0f);
    // Key tracking plays the designed pitch at the home key, so compare under the same home.
    p.setKeyHome (48);
    EXPECT_EQ (difference (render (-1), render (48)), 0.0f);
    EXPECT_GT (difference (render (-1), render (36)), 0.05f);

    // The length of the kick plus 50 ms at the host's rate.
    setPlain (p, "length", 300.0f);
    // 300 ms plus 50 ms make 0.35 s, or 16800 samples at 48 kHz.
    p.prepareToPlay (48000.0, 256);
    EXPECT_NEAR (render (36).getNumSamples(), 0.35 * 48000.0, 2.0);
}

//==============================================================================
TEST (RenderExport, ExportWritesA24BitWavOfTheRenderInThePrivateFolder)
{
    const auto runtime = privateRuntimeFolder ("RenderExportWav");
    const ScopedEnvironment xdg ("XDG_RUNTIME_DIR", runtime.getFullPathName());

    PelloryProcessor p;
    publishPitchEndingAt (p, 65.406f);
    p.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> render;
    p.renderPreview (render, -1);

    const auto before = juce::Time::currentTimeMillis();
    const auto file = p.exportToWav (-1);
    const auto after = juce::Time::currentTimeMillis();

    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), runtime.getChildFile ("Tolvane"));

    const auto name = file.getFileName();
    ASSERT_TRUE (name.startsWith ("Tolvane_C1_") && name.endsWith (".wav")) << name;
    const auto stamp = name.fromFirstOccurrenceOf ("C1_", false, false).upToFirstOccurrenceOf (".", false, false);
    EXPECT_TRUE (stamp.containsOnly ("0123456789"));
    bool stampFits = false;

    // Each millisecond is reduced separately because the stamp wraps: if before ends in 99999 and
    // after in 00001, a range check on the remainders would fail.
    for (auto t = before; t <= after; ++t)
        stampFits = stampFits || t % 100000 == stamp.getLargeIntValue();

    EXPECT_TRUE (stampFits) << stamp;

    const auto reader = openWav (file);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    EXPECT_EQ ((int) reader->numChannels, render.getNumChannels());
    ASSERT_EQ (reader->lengthInSamples, render.getNumSamples());

    juce::AudioBuffer<float> written ((int) reader->numChannels, render.getNumSamples());
    ASSERT_TRUE (reader->read (&written, 0, render.getNumSamples(), 0, true, true));

    float worst = 0.0f;

    // The file cannot hold samples beyond full scale, so the reference is clipped before
    // comparing.
    for (int c = 0; c < render.getNumChannels(); ++c)
        for (int i = 0; i < render.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (written.getSample (c, i) - juce::jlimit (-1.0f, 1.0f, render.getSample (c, i))));

    // One 24-bit step is 1 / 8388608, so the error must stay below two steps.
    EXPECT_LT (worst, 2.0f / 8388608.0f);
    EXPECT_GT (peakOrInfinity (written), 0.05f);

    // Nothing but the export is left in the folder.
    EXPECT_EQ (filesIn (file.getParentDirectory()), juce::StringArray (name));
}

TEST (RenderExport, AnExistingFileIsReplacedOnlyByACompleteOne)
{
    const auto folder = makeScratchFolder ("RenderExportReplace");
    const auto audio = TestAudioFiles::tones (2, 4410, 44100.0);

    const auto target = folder.getChildFile ("Tolvane_C1_00042.wav");
    // The old content is not a WAV file, so a reader opening it afterwards proves the replacement.
    ASSERT_TRUE (target.replaceWithText ("an older export"));

    ASSERT_TRUE (RenderExport::writeWavReplacing (target, audio, 44100.0));
    const auto reader = openWav (target);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, 4410);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (filesIn (folder), juce::StringArray ("Tolvane_C1_00042.wav"));

    // A target that cannot be replaced by a file: it stays, and no part file is left over.
    const auto aFolder = folder.getChildFile ("Tolvane_C1_00043.wav");
    ASSERT_TRUE (aFolder.createDirectory());
    ASSERT_TRUE (aFolder.getChildFile ("inside").replaceWithText ("x"));
    EXPECT_FALSE (RenderExport::writeWavReplacing (aFolder, audio, 44100.0));
    EXPECT_TRUE (aFolder.getChildFile ("inside").existsAsFile());

    // Further refusals: a missing parent folder, a parent that is a plain file, a buffer without
    // samples, and a zero rate. The listing below shows that they created nothing, not even the
    // missing folder.
    EXPECT_FALSE (RenderExport::writeWavReplacing (folder.getChildFile ("missing/Tolvane.wav"), audio, 44100.0));
    EXPECT_FALSE (RenderExport::writeWavReplacing (target.getChildFile ("below a file.wav"), audio, 44100.0));
    EXPECT_FALSE (RenderExport::writeWavReplacing (folder.getChildFile ("empty.wav"), juce::AudioBuffer<float>(), 44100.0));
    EXPECT_FALSE (RenderExport::writeWavReplacing (folder.getChildFile ("norate.wav"), audio, 0.0));

    EXPECT_EQ (filesIn (folder), juce::StringArray ("Tolvane_C1_00042.wav", "Tolvane_C1_00043.wav"));
    EXPECT_EQ (openWav (target)->lengthInSamples, 4410);
}

TEST (RenderExport, ExportReportsFailureWithAnEmptyFile)
{
    const auto scratch = makeScratchFolder ("RenderExportFailure");
    const auto notAFolder = scratch.getChildFile ("home-is-a-file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));

    PelloryProcessor p;

    // An empty XDG_RUNTIME_DIR and a HOME that is a plain file leave no place for an export
    // folder. The default juce::File is the failure signal a caller has to compare against.
    const ScopedEnvironment xdg ("XDG_RUNTIME_DIR", "");
    const ScopedEnvironment home ("HOME", notAFolder.getFullPathName());

    EXPECT_EQ (RenderExport::exportFolder(), juce::File());
    EXPECT_EQ (p.exportToWav (-1), juce::File());
}
