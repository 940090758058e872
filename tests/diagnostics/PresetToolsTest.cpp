/*
 * These tests run the preset tools on real preset files in scratch folders and check what ends up
 * on disk. The helpers build the input: a fresh PelloryProcessor is changed, its state is taken as
 * XML, and that document is written as a .qvpreset file, in most cases without its embedded click
 * audio. Two tests then run reembedPresets() and compare its text report line by line with the
 * files it rewrote or left alone. The last one runs batchRenderPresets() and reads back the WAV
 * files and the done.txt marker. Each test makes its own scratch folder, and the order of the
 * steps inside a test matters, since later runs work on what earlier ones wrote.
 */
#include "diagnostics/PresetTools.h"
#include "diagnostics/StateSelfTest.h"
#include "support/KickSignals.h"
#include "support/ScopedHome.h"
#include "support/ScratchFolder.h"
#include "support/TestAudioFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    juce::File testFolder (const char* name)
    {
        return makeScratchFolder (juce::String ("preset-tools-") + name);
    }

    // Has to return void, because ASSERT_TRUE fails with a plain return. Such a failure ends this
    // helper and is recorded, but the calling test carries on.
    void writeDocument (const juce::File& file, const juce::XmlElement& document)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (document.writeTo (file));
    }

    /** The state document of a fresh processor after `change`, with the embedded click audio
        taken out, so that only the path references remain. */
    template <typename Change>
    std::unique_ptr<juce::XmlElement> referencingDocument (Change&& change)
    {
        PelloryProcessor p;
        // The change has to come before the state is taken. The processor goes when the function
        // returns, while the caller owns the document.
        change (p);
        auto document = p.createStateXml();
        document->removeAttribute ("clickData");
        return document;
    }

    // Uses EXPECT_TRUE where writeDocument() uses ASSERT_TRUE, since a function that returns a
    // file cannot contain a fatal assertion. The file is returned even if writing failed.
    juce::File writeClick (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (TestAudioFiles::write (file, TestAudioFiles::tones (1, 4000, 44100.0, 900.0, 0.6f), 44100.0));
        return file;
    }

    // Half a second of kick with a 4 ms noise part. Importing it yields the click that the report
    // calls 'deep kick (top)'.
    juce::File writeKick (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        KickSignals::SweptKick kick;
        kick.seconds = 0.5f;
        kick.noiseMs = 4.0f;
        kick.noiseLevel = 0.4f;
        EXPECT_TRUE (TestAudioFiles::write (file, kick.render (44100.0), 44100.0));
        return file;
    }

    // Splits at the line feed alone, so each line keeps its carriage return and the expected
    // strings end in \r. A report that ends with a line break gives one extra, empty last entry.
    juce::StringArray reportLines (const juce::File& report)
    {
        juce::StringArray lines;
        lines.addTokens (report.loadFileAsString(), "\n", "");
        return lines;
    }
}

//==============================================================================
TEST (PresetTools, ReembeddingReportsEveryPresetAndRewritesOnlyVerifiedOnes)
{
    ScopedHome home { "preset-tools-" };
    const auto scratch = testFolder ("reembed");
    const auto presets = scratch.getChildFile ("presets");
    const auto report = scratch.getChildFile ("report.txt");
    const auto click = writeClick (scratch.getChildFile ("sounds/snap.wav"));
    const auto kick = writeKick (scratch.getChildFile ("sounds/deep kick.wav"));
    const auto missing = scratch.getChildFile ("sounds/moved away.wav");

    writeDocument (presets.getChildFile ("Built In.qvpreset"), *referencingDocument ([] (PelloryProcessor& p) { p.clearClickSample(); }));
    writeDocument (presets.getChildFile ("Factory.qvpreset"), *referencingDocument ([] (PelloryProcessor& p) { p.loadFactoryClick ("Click 4"); }));
    writeDocument (presets.getChildFile ("Imported.qvpreset"), *referencingDocument ([&] (PelloryProcessor& p)
    {
        // An empty string means that the import succeeded; other text would show up in the failure
        // message.
        ASSERT_EQ (p.importKickSample (kick, StateSelfTest::importSettings()), "");
    }));

    auto referenced = referencingDocument ([&] (PelloryProcessor& p) { ASSERT_TRUE (p.loadClickSample (click)); });
    // An extra attribute, put in by hand to check below that the rewritten preset no longer has
    // it.
    referenced->setAttribute ("guiScale", 1.25);
    writeDocument (presets.getChildFile ("Kicks/referenced.qvpreset"), *referenced);

    // The click is loaded from a file that exists, and the path is then pointed at one that was
    // never written. That gives a well-formed preset whose source is gone.
    auto moved = referencingDocument ([&] (PelloryProcessor& p) { ASSERT_TRUE (p.loadClickSample (click)); });
    moved->setAttribute ("clickSamplePath", missing.getFullPathName());
    writeDocument (presets.getChildFile ("Kicks/Moved.qvpreset"), *moved);
    // Kept to prove that a preset reported as FAIL stays unchanged.
    const auto movedBefore = presets.getChildFile ("Kicks/Moved.qvpreset").loadFileAsString();

    ASSERT_TRUE (presets.getChildFile ("junk.qvpreset").replaceWithText ("not a preset"));

    PresetTools::reembedPresets (presets, report);
    const auto lines = reportLines (report);

    // The indices below rely on the report being sorted by relative path without regard to case:
    // junk comes before Kicks/Moved, although a case-sensitive order would put the capital K
    // first.
    ASSERT_EQ (lines.size(), 7) << report.loadFileAsString(); // six lines, each ended by CR LF
    EXPECT_EQ (lines[0], "  skip Built In.qvpreset (ingebouwde click)\r");
    EXPECT_EQ (lines[1], "  skip Factory.qvpreset (factory:Click 4)\r");
    // Compares just the start of the line, up to the first four decimals of the difference,
    // because the text after it is not fixed here.
    EXPECT_TRUE (lines[2].startsWith ("  ok   Imported.qvpreset: click 'deep kick (top)', max verschil 0.0000")) << lines[2];
    EXPECT_EQ (lines[3], "  FAIL junk.qvpreset: geen geldige preset\r");
    EXPECT_EQ (lines[4], "  FAIL Kicks/Moved.qvpreset: bronbestand ontbreekt: " + missing.getFullPathName() + "\r");
    EXPECT_TRUE (lines[5].startsWith ("  ok   Kicks/referenced.qvpreset: click 'snap', max verschil 0.0000")) << lines[5];
    EXPECT_TRUE (lines[5].endsWith (" kB\r"));
    EXPECT_EQ (lines[6], "");

    EXPECT_EQ (presets.getChildFile ("Kicks/Moved.qvpreset").loadFileAsString(), movedBefore);

    const auto rewrittenText = presets.getChildFile ("Kicks/referenced.qvpreset").loadFileAsString();
    EXPECT_TRUE (rewrittenText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto rewritten = juce::parseXML (rewrittenText);
    ASSERT_NE (rewritten, nullptr);
    EXPECT_TRUE (rewritten->getStringAttribute ("clickData").isNotEmpty());
    EXPECT_FALSE (rewritten->hasAttribute ("clickSamplePath"));
    EXPECT_FALSE (rewritten->hasAttribute ("guiScale"));
    EXPECT_FALSE (juce::parseXML (presets.getChildFile ("Imported.qvpreset"))->hasAttribute ("importedTop"));

    // With the sources gone, the rewritten presets still carry their audio; a second run
    // changes nothing.
    click.deleteFile();
    kick.deleteFile();
    // Created after the sources were deleted, so the click name can come from nothing but the
    // document.
    PelloryProcessor check;
    check.applyStateXml (*rewritten);
    EXPECT_EQ (check.clickName, "snap");

    PresetTools::reembedPresets (presets, report);
    // Reading the same indices again also shows that the report is replaced: if the second run
    // appended to it, entry 2 would still be the "ok" line of the first run.
    const auto again = reportLines (report);
    EXPECT_EQ (again[2], "  skip Imported.qvpreset (al ingebed)\r");
    EXPECT_EQ (again[5], "  skip Kicks/referenced.qvpreset (al ingebed)\r");
    EXPECT_EQ (presets.getChildFile ("Kicks/referenced.qvpreset").loadFileAsString(), rewrittenText);

    // This folder was never created. The run still has to empty the report that the previous run
    // filled.
    PresetTools::reembedPresets (scratch.getChildFile ("empty"), report);
    EXPECT_EQ (report.getSize(), 0);
}

TEST (PresetTools, ReembeddingStaysInsideItsFolderKeepsLinksAndFileModes)
{
    ScopedHome home { "preset-tools-" };
    const auto scratch = testFolder ("reembed-links");
    const auto presets = scratch.getChildFile ("presets");
    const auto outside = scratch.getChildFile ("outside");
    const auto report = scratch.getChildFile ("report.txt");
    const auto click = writeClick (scratch.getChildFile ("sounds/snap.wav"));
    const auto document = referencingDocument ([&] (PelloryProcessor& p) { ASSERT_TRUE (p.loadClickSample (click)); });

    // presets/Away leads out to another folder; presets/Linked.qvpreset leads to a file inside.
    writeDocument (outside.getChildFile ("Other.qvpreset"), *document);
    writeDocument (presets.getChildFile ("Inside.qvpreset"), *document);
    writeDocument (presets.getChildFile ("real/Linked.qvpreset"), *document);
    // createSymbolicLink() is called on the target, and its argument is the link to be made.
    ASSERT_TRUE (outside.createSymbolicLink (presets.getChildFile ("Away"), true));
    ASSERT_TRUE (presets.getChildFile ("real/Linked.qvpreset").createSymbolicLink (presets.getChildFile ("Linked.qvpreset"), true));
    ::chmod (presets.getChildFile ("Inside.qvpreset").getFullPathName().toRawUTF8(), 0644);
    ::chmod (presets.getChildFile ("real/Linked.qvpreset").getFullPathName().toRawUTF8(), 0640);
    const auto outsideBefore = outside.getChildFile ("Other.qvpreset").loadFileAsString();

    ASSERT_TRUE (PresetTools::reembedPresets (presets, report));
    const auto lines = reportLines (report);

    ASSERT_EQ (lines.size(), 5) << report.loadFileAsString();
    // The linked folder is searched and its preset listed under the path inside presets, but the
    // resolved location decides, so the file is skipped.
    EXPECT_EQ (lines[0], "  skip Away/Other.qvpreset (link buiten de map: " + outside.getChildFile ("Other.qvpreset").getFullPathName() + ")\r");
    EXPECT_TRUE (lines[1].startsWith ("  ok   Inside.qvpreset: click 'snap'")) << lines[1];
    EXPECT_TRUE (lines[2].startsWith ("  ok   Linked.qvpreset: click 'snap'")) << lines[2];
    // Linked.qvpreset sorts first and its rewrite lands in real/Linked.qvpreset. By the time that
    // file has its turn, it already holds the audio.
    EXPECT_EQ (lines[3], "  skip real/Linked.qvpreset (al ingebed)\r");

    EXPECT_EQ (outside.getChildFile ("Other.qvpreset").loadFileAsString(), outsideBefore);
    // Replacing the link itself with a regular file would fail here, and would leave the target
    // without its audio.
    EXPECT_TRUE (presets.getChildFile ("Linked.qvpreset").isSymbolicLink());

    // stat() follows links and also reports the file type; the mask keeps the permission bits, so
    // a regular file's 0100640 becomes 0640.
    const auto modeOf = [] (const juce::File& f)
    {
        struct stat info {};
        ::stat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    };

    EXPECT_EQ (modeOf (presets.getChildFile ("Inside.qvpreset")), 0644u);
    EXPECT_EQ (modeOf (presets.getChildFile ("real/Linked.qvpreset")), 0640u);
    EXPECT_TRUE (juce::parseXML (presets.getChildFile ("real/Linked.qvpreset"))->getStringAttribute ("clickData").isNotEmpty());
}

TEST (PresetTools, TheBatchRendersEveryReadablePresetAndMarksTheEnd)
{
    ScopedHome home { "preset-tools-" };
    const auto scratch = testFolder ("batch");
    const auto presets = scratch.getChildFile ("presets");
    const auto output = scratch.getChildFile ("out/renders");

    // Calls handleAsyncUpdate() directly, so the state is taken without waiting for a message loop
    // to deliver the update.
    const auto withLength = [] (float ms)
    {
        PelloryProcessor p;
        p.setParam ("length", ms);
        p.handleAsyncUpdate();
        return p.createStateXml();
    };

    writeDocument (presets.getChildFile ("Kicks/A.qvpreset"), *withLength (200.0f));
    writeDocument (presets.getChildFile ("B.qvpreset"), *withLength (400.0f));
    ASSERT_TRUE (presets.getChildFile ("junk.qvpreset").replaceWithText ("not a preset at all"));

    PelloryProcessor live;
    // The WAV files are expected at this 48000 Hz rate.
    live.prepareToPlay (48000.0, 256);
    PresetTools::batchRenderPresets (live, presets, output);

    juce::StringArray names;
    for (const auto& f : output.findChildFiles (juce::File::findFiles, false, "*"))
        names.add (f.getFileName());
    // Folder searches promise no order, so the names are sorted, ignoring case, which puts
    // done.txt before Kicks_A. The subfolder has become part of the file name, and junk.qvpreset
    // has left no file.
    names.sort (true);
    EXPECT_EQ (names, juce::StringArray ({ "B.qvpreset.wav", "done.txt", "Kicks_A.qvpreset.wav" })) << names.joinIntoString (", ");
    EXPECT_EQ (output.getChildFile ("done.txt").loadFileAsString(), "ok");

    struct Expected { const char* file; float lengthMs; };
    for (const auto& e : { Expected { "Kicks_A.qvpreset.wav", 200.0f }, Expected { "B.qvpreset.wav", 400.0f } })
    {
        juce::WavAudioFormat wav;
        // The reader takes over the stream, hence release(); the true argument has the stream
        // deleted if opening fails.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (output.getChildFile (e.file).createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << e.file;
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        // A render lasts the preset's length plus 50 ms: 200 ms gives 0.25 s or 12000 samples, 400
        // ms gives 21600. One sample is allowed for rounding.
        EXPECT_NEAR ((double) reader->lengthInSamples, (e.lengthMs / 1000.0 + 0.05) * 48000.0, 1.0) << e.file;
    }

    // An empty folder gives only the marker; an output folder that is a link is not written into.
    const auto emptyOut = scratch.getChildFile ("empty-out");
    PresetTools::batchRenderPresets (live, scratch.getChildFile ("no presets"), emptyOut);
    EXPECT_EQ (emptyOut.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
    EXPECT_EQ (emptyOut.getChildFile ("done.txt").loadFileAsString(), "ok");

    const auto elsewhere = scratch.getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto link = scratch.getChildFile ("linked-out");
    ASSERT_TRUE (elsewhere.createSymbolicLink (link, true));
    PresetTools::batchRenderPresets (live, presets, link);
    // Not even done.txt may appear behind the link.
    EXPECT_EQ (elsewhere.findChildFiles (juce::File::findFiles, false, "*").size(), 0);
}
