#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/DamagedAudioFiles.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestAudioFiles.h"

#include <gtest/gtest.h>

namespace
{
    /** A processor with its window open, and a scratch folder holding a short WAV, a text file
        and a sub-folder to drop. */
    struct DropWindow
    {
        ScopedHome home { "drop-" };
        PelloryProcessor processor;
        std::unique_ptr<PelloryEditor> editor { dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded()) };

        juce::File folder = makeScratchFolder ("drop-files-" + juce::String (::testing::UnitTest::GetInstance()->current_test_info()->name()));
        juce::File wav = folder.getChildFile ("Snap Kick.wav");
        juce::File text = folder.getChildFile ("notes.txt");
        juce::File subFolder = folder.getChildFile ("Kicks.wav");

        DropWindow()
        {
            TestAudioFiles::write (wav, TestAudioFiles::tones (1, 4410, 44100.0, 900.0), 44100.0);
            text.replaceWithText ("not audio");
            subFolder.createDirectory();
        }

        ~DropWindow()
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }

        juce::Point<int> onClickColumn() const { return editor->clickArea.getCentre(); }
        juce::Point<int> onOscColumn() const { return editor->oscArea.getCentre(); }
    };
}

TEST (PluginEditorDragDrop, DroppedFilesGoToTheClickOnTheClickColumnAndToTheImportPanelElsewhere)
{
    DropWindow w;
    ASSERT_NE (w.editor, nullptr);
    ASSERT_TRUE (w.wav.existsAsFile());
    auto& e = *w.editor;
    const auto clickBefore = w.processor.clickName;

    // Missing files and folders are skipped; the first existing file is used.
    const auto missing = w.folder.getChildFile ("gone.wav").getFullPathName();
    const juce::StringArray names { "", missing, w.subFolder.getFullPathName(), w.wav.getFullPathName(),
                                    w.text.getFullPathName() };

    // Anywhere but the CLICK column: the import panel asks about it; the click stays.
    auto p = w.onOscColumn();
    e.filesDropped (names, p.x, p.y);
    EXPECT_EQ (e.pendingImportFile, w.wav);
    EXPECT_TRUE (e.importPanel.isVisible());
    EXPECT_EQ (w.processor.clickName, clickBefore);
    e.importPanel.setVisible (false);

    // On the CLICK column: the click layer, named by its file.
    e.pendingImportFile = juce::File();
    p = w.onClickColumn();
    e.filesDropped (names, p.x, p.y);
    EXPECT_EQ (w.processor.clickName, "Snap Kick");
    EXPECT_EQ (e.pendingImportFile, juce::File());
    EXPECT_FALSE (e.importPanel.isVisible());
    EXPECT_TRUE (e.getToastText().isEmpty());

    // A text file before the WAV is used as it comes: the click cannot read it.
    e.filesDropped ({ w.text.getFullPathName(), w.wav.getFullPathName() }, p.x, p.y);
    EXPECT_EQ (e.getToastText(), "CANNOT READ NOTES.TXT");
    EXPECT_EQ (w.processor.clickName, "Snap Kick");

    // Nothing usable: nothing happens.
    e.filesDropped ({ missing, w.subFolder.getFullPathName(), "relative/kick.wav" }, w.onOscColumn().x, w.onOscColumn().y);
    EXPECT_EQ (e.pendingImportFile, juce::File());
}

TEST (PluginEditorDragDrop, ADamagedFileDroppedOnTheClickColumnIsRefusedLikeAnyUnreadableFile)
{
    DropWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;
    const auto clickBefore = w.processor.clickName;

    // An AIFF file declaring 30000 bits per sample: its reader has no way to decode it.
    const auto damaged = w.folder.getChildFile ("Snap 30000 bits.aiff");
    const auto bytes = DamagedAudioFiles::Aiff { 1, 2, 30000, nullptr, true, DamagedAudioFiles::pattern (7500) }.bytes();
    ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto p = w.onClickColumn();
    e.filesDropped ({ damaged.getFullPathName() }, p.x, p.y);
    EXPECT_EQ (e.getToastText(), "CANNOT READ SNAP 30000 BITS.AIFF");
    EXPECT_EQ (w.processor.clickName, clickBefore);
}

TEST (PluginEditorDragDrop, DrawModeRefusesTheDrop)
{
    DropWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;
    const auto clickBefore = w.processor.clickName;

    // Even a notice the user switched off comes back for a drop.
    e.drawNoticeOff = true;
    e.drawNotice.dontShow.setToggleState (true, juce::dontSendNotification);
    e.envelopeEditor.drawMode = true;
    const auto p = w.onClickColumn();
    e.filesDropped ({ w.wav.getFullPathName() }, p.x, p.y);
    e.textDropped (w.wav.getFullPathName(), w.onOscColumn().x, w.onOscColumn().y);

    EXPECT_TRUE (e.drawNoticeShown);
    EXPECT_TRUE (e.drawNotice.isVisible());
    EXPECT_FALSE (e.drawNotice.dontShow.getToggleState());
    EXPECT_FALSE (e.importPanel.isVisible());
    EXPECT_EQ (e.getToastText(), "FINISH DRAWING FIRST (CLICK DRAW)");
    EXPECT_EQ (w.processor.clickName, clickBefore);
    EXPECT_EQ (e.pendingImportFile, juce::File());
}

TEST (PluginEditorDragDrop, DraggedTextsNameFilesOnlyAsAbsolutePathsOrFileUrls)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    const struct
    {
        const char* text;
        juce::String expectedPath; // empty: no file
    } cases[] {
        { "file:///tmp/My%20Kick.wav\nfile:///tmp/other.wav", "/tmp/My Kick.wav" },
        { "  \"/tmp/quoted kick.aiff\"  ", "/tmp/quoted kick.aiff" },
        { "'/tmp/single.flac'\r\nsecond line", "/tmp/single.flac" },
        { "FILE:///tmp/upper.WAV", "/tmp/upper.WAV" },
        { "~/Samples/kick.wav", home.getChildFile ("Samples/kick.wav").getFullPathName() },
        { "Samples/kick.wav", {} },
        { "https://example.com/kick.wav", {} },
        { "", {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PelloryEditor::fileFromDraggedText (c.text).getFullPathName(), c.expectedPath) << c.text;

    ScopedHome scopedHome { "drop-text-" };
    PelloryProcessor processor;
    std::unique_ptr<PelloryEditor> editor { dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded()) };
    ASSERT_NE (editor, nullptr);

    // Interest: audio names (existing or not), the two placeholders; nothing else.
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ "/tmp/readme.txt", "/tmp/Kick.OGG" }));
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ "<pending-file-drag>" }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ "/tmp/readme.txt" }));
    EXPECT_FALSE (editor->isInterestedInFileDrag ({}));
    EXPECT_TRUE (editor->isInterestedInTextDrag ("file:///nowhere/kick.mp3"));
    EXPECT_TRUE (editor->isInterestedInTextDrag ("<unreadable-drag> public.data"));
    EXPECT_FALSE (editor->isInterestedInTextDrag ("https://example.com/kick.wav"));
    EXPECT_FALSE (editor->isInterestedInTextDrag ("/tmp/readme.txt"));

    // An unreadable drop shows what it offered, in capitals, the list cut at 160 characters.
    editor->textDropped ("<unreadable-drag> com.example.item, " + juce::String::repeatedString ("x", 300), 10, 10);
    const auto toast = editor->getToastText();
    EXPECT_TRUE (toast.startsWith ("CANNOT READ THIS DROP: COM.EXAMPLE.ITEM, XXX")) << toast;
    EXPECT_EQ (toast.length(), juce::String ("CANNOT READ THIS DROP:").length() + 160);

    processor.editorBeingDeleted (editor.get());
}

TEST (PluginEditorDragDrop, ATextNamingAFileDropsThatFileAndTheSaveDialogCopiesTheRender)
{
    DropWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;

    const auto url = juce::URL (w.wav).toString (false);
    ASSERT_TRUE (url.startsWith ("file://"));
    const auto p = w.onClickColumn();
    e.textDropped (url + "\nsomething else", p.x, p.y);
    EXPECT_EQ (w.processor.clickName, "Snap Kick");

    // The save dialog's answer: the kick rendered over an existing file.
    const auto chosen = w.folder.getChildFile ("Export.wav");
    chosen.replaceWithText ("old");
    e.exportButton.saveChosenFile (chosen);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (chosen));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_GT (reader->lengthInSamples, 1000);

    // A cancelled dialog changes nothing.
    e.exportButton.saveChosenFile (juce::File());
    EXPECT_TRUE (chosen.existsAsFile());
}

// The save dialog's answer is written beside the chosen file and renamed onto it: what cannot
// be replaced stays as it was, and the toast says why.
TEST (PluginEditorDragDrop, TheSaveDialogReplacesTheFileWholeOrLeavesItAndSaysWhy)
{
    DropWindow w;
    ASSERT_NE (w.editor, nullptr);
    auto& e = *w.editor;

    const auto leftovers = [&w]
    {
        return w.folder.findChildFiles (juce::File::findFilesAndDirectories, true, ".tolvane-saving-*").size();
    };

    // A folder in the place of the chosen file, and a chosen file inside something that is no folder.
    const auto folderInTheWay = w.folder.getChildFile ("Taken.wav");
    ASSERT_TRUE (folderInTheWay.createDirectory());
    ASSERT_TRUE (folderInTheWay.getChildFile ("keep.txt").replaceWithText ("keep"));
    const auto plainFile = w.folder.getChildFile ("plain");
    ASSERT_TRUE (plainFile.replaceWithText ("x"));

    struct Case { juce::File chosen; const char* toastStart; };
    const Case cases[] {
        { folderInTheWay, "EXPORT FAILED: CANNOT REPLACE " },
        { plainFile.getChildFile ("Kick.wav"), "EXPORT FAILED: CANNOT WRITE TO " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen.getFullPathName());
        const auto message = e.exportButton.saveChosenFile (c.chosen);
        EXPECT_TRUE (message.startsWith (c.toastStart)) << message;
        EXPECT_EQ (e.getToastText(), message);
        EXPECT_EQ (leftovers(), 0);
    }

    EXPECT_TRUE (folderInTheWay.isDirectory());
    EXPECT_EQ (folderInTheWay.getChildFile ("keep.txt").loadFileAsString(), "keep");
    EXPECT_EQ (plainFile.loadFileAsString(), "x");

    // Success replaces the file whole and leaves nothing beside it.
    const auto chosen = w.folder.getChildFile ("Export.wav");
    ASSERT_TRUE (chosen.replaceWithText (juce::String::repeatedString ("old ", 100000)));
    EXPECT_EQ (e.exportButton.saveChosenFile (chosen), "");
    EXPECT_EQ (chosen.getSize(), w.processor.exportToWav (-1).getSize());
    EXPECT_EQ (leftovers(), 0);
}
