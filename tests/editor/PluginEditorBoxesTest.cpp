#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolders.h"
#include "tests/support/ProcessorRig.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace
{
    /** A box's menu as lines: "Name=id" for an item, "#HEADING" for a section heading and "---"
        for a separator. */
    std::vector<std::string> boxLines (juce::ComboBox& box)
    {
        std::vector<std::string> lines;
        juce::PopupMenu::MenuItemIterator it (*box.getRootMenu());

        while (it.next())
        {
            const auto& item = it.getItem();

            if (item.isSectionHeader)
                lines.push_back (("#" + item.text).toStdString());
            else if (item.isSeparator)
                lines.push_back ("---");
            else
                lines.push_back ((item.text + "=" + juce::String (item.itemID)).toStdString());
        }

        return lines;
    }

    const std::vector<std::string> quillmereKicks {
        "909 Kick", "Clippy Kick", "House Kick", "Lick Kick", "Light Kick", "Me Kick",
        "Prog Kick", "Sign Kick", "Stoffige Kick", "Vintage Kick", "Wanna Kick",
    };

    /** Makes the process choose its preset folder again, in the home folder of the moment. */
    struct FreshFolderChoice
    {
        FreshFolderChoice() { PresetFolders::forgetChoice(); }
    };

    /** A processor and its window in a home folder of the test's own, with the preset folder
        chosen in it (whatever an earlier test of this process chose). */
    struct BoxesRig
    {
        BoxesRig() : home ("boxes-") {}

        ScopedHome home;
        FreshFolderChoice freshChoice;
        PelloryProcessor processor;
        PelloryEditor editor { processor };
    };
}

//==============================================================================
TEST (PluginEditorBoxes, ThePresetBoxListsLoosePresetsFirstThenEachFolderUnderItsHeading)
{
    BoxesRig rig;
    ASSERT_EQ (rig.processor.savePreset ("Zed"), "");
    ASSERT_EQ (rig.processor.savePreset ("Aaa/One"), "");
    ASSERT_EQ (rig.processor.savePreset ("Default"), "") << "a user preset hides the factory one";
    ASSERT_TRUE (rig.processor.loadPreset ("Default"));

    rig.editor.refreshPresetBox();

    std::vector<std::string> expected { "808 Kick=1", "909 Kick=2", "Default=3", "Zed=4", "#AAA", "One=5",
                                        "#QUILLMERE KICKS" };
    for (size_t i = 0; i < quillmereKicks.size(); ++i)
        expected.push_back (quillmereKicks[i] + "=" + std::to_string (6 + i));
    expected.insert (expected.end(), { "---", "Show presets folder...=9000" });

    EXPECT_EQ (boxLines (rig.editor.presetBox), expected);
    EXPECT_EQ (rig.editor.presetNames[3], "Zed");
    EXPECT_EQ (rig.editor.presetNames[4], "Aaa/One");
    EXPECT_EQ (rig.editor.presetBox.getSelectedId(), 3);

    // A current preset that is no longer listed: no selection, its name after the last "/".
    rig.processor.presetName = "Moved Away/Gone Kick";
    rig.editor.refreshPresetBox();
    EXPECT_EQ (rig.editor.presetBox.getSelectedId(), 0);
    EXPECT_EQ (rig.editor.presetBox.getText(), "Gone Kick");
}

TEST (PluginEditorBoxes, TheClickBoxListsBuiltInFactoryAndUserClicksAndSelectsTheCurrentOne)
{
    BoxesRig rig;
    ASSERT_EQ (rig.processor.saveClickToLibrary ("Snaps/Tight"), "");
    ASSERT_EQ (rig.processor.saveClickToLibrary ("Bright"), "");
    ASSERT_EQ (rig.processor.saveClickToLibrary ("Snaps/Airy"), "");
    ASSERT_EQ (rig.processor.listClicks(), juce::StringArray ({ "Bright", "Snaps/Airy", "Snaps/Tight" }));

    rig.editor.refreshClickBox();

    std::vector<std::string> expected { "Built-in click=1", "#FACTORY" };
    for (int i = 0; i < 11; ++i)
        expected.push_back ("Click " + std::to_string (i + 1) + "=" + std::to_string (100 + i));
    expected.insert (expected.end(), { "#USER", "Bright=1000", "#SNAPS", "Airy=1001", "Tight=1002", "---",
                                       "Load file...=9001", "Show clicks folder...=9000" });

    EXPECT_EQ (boxLines (rig.editor.clickBox), expected);

    struct Case
    {
        std::function<void (PelloryProcessor&)> makeCurrent;
        int selectedId;
        const char* text;
    };

    const Case cases[] {
        { [] (PelloryProcessor& p) { p.clearClickSample(); }, 1, "Built-in click" },
        { [] (PelloryProcessor& p) { p.loadFactoryClick ("Click 7"); }, 106, "Click 7" },
        { [] (PelloryProcessor& p) { p.loadClickByName ("Snaps/Airy"); }, 1001, "Airy" },
        { [] (PelloryProcessor& p) { p.setBlankClick(); }, 0, " " },
        { [] (PelloryProcessor& p) { p.clickName = "Elsewhere/Kick A (top)"; }, 0, "Kick A (top)" },
    };

    for (const auto& c : cases)
    {
        c.makeCurrent (rig.processor);
        rig.editor.refreshClickBox();
        EXPECT_EQ (rig.editor.clickBox.getSelectedId(), c.selectedId) << c.text;
        EXPECT_EQ (rig.editor.clickBox.getText(), c.text);
    }
}

TEST (PluginEditorBoxes, ChoosingInTheBoxesLoadsThePresetOrClickAndResetsTheDrawTool)
{
    BoxesRig rig;
    auto& editor = rig.editor;
    auto& processor = rig.processor;
    ASSERT_EQ (processor.saveClickToLibrary ("Snaps/Tight"), "");
    editor.refreshClickBox();
    editor.refreshPresetBox();

    // Preset: the choice loads it, the curve editor's tool goes back to COMPLEX and the knobs
    // show the loaded values.
    editor.envelopeEditor.drawTool = EnvelopeEditor::DrawTool::eraser;
    editor.envelopeEditor.strokeTool = EnvelopeEditor::DrawTool::fade;
    editor.envelopeEditor.stroke.push_back ({ 0.1f, 0.5f });
    const auto id = editor.presetNames.indexOf ("Quillmere Kicks/House Kick") + 1;
    ASSERT_GT (id, 0);

    editor.presetBox.setSelectedId (id, juce::sendNotificationSync);

    EXPECT_EQ (processor.presetName, "Quillmere Kicks/House Kick");
    EXPECT_EQ (editor.envelopeEditor.drawTool, EnvelopeEditor::DrawTool::complex);
    EXPECT_EQ (editor.envelopeEditor.strokeTool, EnvelopeEditor::DrawTool::complex);
    EXPECT_TRUE (editor.envelopeEditor.stroke.empty());

    for (auto* knob : editor.knobs)
    {
        auto* param = processor.parameters.getParameter (knob->param->getParameterID());
        EXPECT_TRUE (knob->valueLabel.getText().startsWith (param->getCurrentValueAsText()))
            << knob->param->getParameterID() << ": " << knob->valueLabel.getText();
    }

    // Ids that name nothing change nothing.
    for (const int stray : { 0, editor.presetNames.size() + 1, 8999 })
    {
        editor.presetChosen (stray);
        EXPECT_EQ (processor.presetName, "Quillmere Kicks/House Kick") << stray;
    }

    // Clicks.
    const std::pair<int, const char*> clickChoices[] {
        { 104, "Click 5" }, { 1000, "Snaps/Tight" }, { 1, "Built-in click" }, { 110, "Click 11" },
        { 111, "Click 11" }, { 1001, "Click 11" }, { 99, "Click 11" },
    };

    for (const auto& [choice, expected] : clickChoices)
    {
        editor.clickChosen (choice);
        EXPECT_EQ (processor.clickName, expected) << choice;
    }

    editor.clickBox.setSelectedId (1, juce::dontSendNotification);
    editor.clickBox.setSelectedId (1000, juce::sendNotificationSync);
    EXPECT_EQ (processor.clickName, "Snaps/Tight");

    // The click file dialog's result: a folder or a missing file is ignored, the box is
    // refreshed either way.
    editor.clickBox.setSelectedId (1, juce::dontSendNotification);
    editor.clickFileChosen (PelloryProcessor::clickDirectory());
    editor.clickFileChosen (PelloryProcessor::clickDirectory().getChildFile ("missing.wav"));
    EXPECT_EQ (processor.clickName, "Snaps/Tight");
    EXPECT_EQ (editor.clickBox.getSelectedId(), 1000);
}

TEST (PluginEditorBoxes, ThePresetArrowsStepThroughTheBoxAndWrapAround)
{
    BoxesRig rig;
    const auto& names = rig.editor.presetNames;
    ASSERT_EQ (names.size(), 14);
    const auto first = names[0], last = names[13];
    EXPECT_EQ (first, "808 Kick");
    EXPECT_EQ (last, "Quillmere Kicks/Wanna Kick");

    const struct
    {
        const char* from;
        int delta;
        juce::String to;
    } cases[] {
        { "Default", 1, "Quillmere Kicks/909 Kick" },
        { "Default", -1, "909 Kick" },
        { "808 Kick", -1, last },
        { "Quillmere Kicks/Wanna Kick", 1, first },
        { "Not Listed/Anywhere", 1, first },
        { "Not Listed/Anywhere", -1, last },
        { "", 1, first },
        { "default", -1, last }, // names match exactly, letter case included
    };

    for (const auto& c : cases)
    {
        rig.processor.presetName = c.from;
        rig.editor.stepPreset (c.delta);
        EXPECT_EQ (rig.processor.presetName, c.to) << c.from << " by " << c.delta;
    }

    // The arrows are bound to the steps.
    rig.processor.presetName = "Default";
    rig.editor.presetNextButton.onClick();
    EXPECT_EQ (rig.processor.presetName, "Quillmere Kicks/909 Kick");
    rig.editor.presetPrevButton.onClick();
    EXPECT_EQ (rig.processor.presetName, "Default");
}

TEST (PluginEditorBoxes, TheClickArrowsStepThroughBuiltInFactoryAndUserClicksAndWrapAround)
{
    BoxesRig rig;
    auto& p = rig.processor;

    // Without user clicks, the step before the built-in click is the last factory click.
    p.clearClickSample();
    rig.editor.stepClick (-1);
    EXPECT_EQ (p.clickName, "Click 11");
    rig.editor.stepClick (1);
    EXPECT_EQ (p.clickName, "Built-in click");

    ASSERT_EQ (p.saveClickToLibrary ("Bright"), "");
    ASSERT_EQ (p.saveClickToLibrary ("Snaps/Tight"), "");
    rig.editor.refreshClickBox();

    const struct
    {
        std::function<void()> makeCurrent;
        int delta;
        const char* to;
    } cases[] {
        { [&] { p.clearClickSample(); }, -1, "Snaps/Tight" },
        { [&] { p.clearClickSample(); }, 1, "Click 1" },
        { [&] { p.loadClickByName ("Snaps/Tight"); }, 1, "Built-in click" },
        { [&] { p.loadFactoryClick ("Click 11"); }, 1, "Bright" },
        { [&] { p.loadClickByName ("Bright"); }, -1, "Click 11" },
        { [&] { p.loadFactoryClick ("Click 1"); }, -1, "Built-in click" },
        { [&] { p.setBlankClick(); }, 1, "Built-in click" },
        { [&] { p.setBlankClick(); }, -1, "Snaps/Tight" },
    };

    for (const auto& c : cases)
    {
        c.makeCurrent();
        const auto from = p.clickName;
        rig.editor.stepClick (c.delta);
        EXPECT_EQ (p.clickName, c.to) << "from \"" << from << "\" by " << c.delta;
    }

    p.clearClickSample();
    rig.editor.clickNextButton.onClick();
    EXPECT_EQ (p.clickName, "Click 1");
    rig.editor.clickPrevButton.onClick();
    EXPECT_EQ (p.clickName, "Built-in click");
}

TEST (PluginEditorBoxes, SavingWritesThePresetOrClickAndReportsFailuresAsToasts)
{
    BoxesRig rig;
    auto& editor = rig.editor;
    const auto presets = PelloryProcessor::presetDirectory();

    // Success: the file, the box showing it, the toast.
    EXPECT_TRUE (editor.savePresetAs ("Mine/New Kick"));
    EXPECT_TRUE (presets.getChildFile ("Mine/New Kick.qvpreset").existsAsFile());
    EXPECT_EQ (editor.getToastText(), "PRESET SAVED");
    EXPECT_EQ (editor.presetBox.getText(), "New Kick");
    EXPECT_EQ (editor.presetNames[editor.presetBox.getSelectedId() - 1], "Mine/New Kick");

    EXPECT_TRUE (editor.saveClickAs ("Snaps/Tight"));
    EXPECT_TRUE (PelloryProcessor::clickDirectory().getChildFile ("Snaps/Tight.wav").existsAsFile());
    EXPECT_EQ (editor.getToastText(), "CLICK SAVED");
    EXPECT_EQ (editor.clickBox.getSelectedId(), 1000);

    // Failures: the prefix and the processor's reason in upper case; the library is untouched.
    ASSERT_TRUE (presets.getChildFile ("Blocked").replaceWithText ("not a folder"));

    const struct
    {
        bool isClick;
        const char* typed;
        const char* toastStart;
    } failures[] {
        { false, "  ", "COULD NOT SAVE THE PRESET: TYPE A NAME FOR THE PRESET" },
        { false, "Blocked/Kick", "COULD NOT SAVE THE PRESET: " },
        { true, "///", "COULD NOT SAVE THE CLICK: TYPE A NAME FOR THE CLICK" },
    };

    for (const auto& f : failures)
    {
        const auto presetsBefore = rig.processor.listPresets();
        const auto clicksBefore = rig.processor.listClicks();
        const auto reason = f.isClick ? rig.processor.saveClickToLibrary (f.typed) : rig.processor.savePreset (f.typed);
        ASSERT_TRUE (reason.isNotEmpty()) << f.typed;

        const auto saved = f.isClick ? editor.saveClickAs (f.typed) : editor.savePresetAs (f.typed);
        EXPECT_FALSE (saved) << f.typed;
        EXPECT_TRUE (editor.getToastText().startsWith (f.toastStart)) << editor.getToastText();
        EXPECT_EQ (editor.getToastText(),
                   (f.isClick ? "COULD NOT SAVE THE CLICK: " : "COULD NOT SAVE THE PRESET: ") + reason.toUpperCase());
        EXPECT_EQ (rig.processor.listPresets(), presetsBefore);
        EXPECT_EQ (rig.processor.listClicks(), clicksBefore);
    }

    EXPECT_EQ (rig.processor.presetName, "Mine/New Kick");
    EXPECT_EQ (PelloryEditor::saveFailureReport (true, "There is no click to save"),
               "Tolvane could not save the click: There is no click to save  " + PelloryProcessor::presetDirProblem());
}

TEST (PluginEditorBoxes, TheSavePanelLaysOutItsFieldAndRunsTheSameActionFromSaveAndReturn)
{
    juce::StringArray saved;
    auto panel = PelloryEditor::createSavePanel ("CLICK NAME   (Folder/Name makes a category)", "My click",
                                                 [&] (const juce::String& text) { saved.add (text); });

    EXPECT_EQ (panel->getName(), "panel");
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 280, 96));

    juce::Label* caption = nullptr;
    juce::TextEditor* field = nullptr;
    juce::TextButton* save = nullptr;

    for (auto* child : panel->getChildren())
    {
        if (auto* l = dynamic_cast<juce::Label*> (child)) caption = l;
        if (auto* t = dynamic_cast<juce::TextEditor*> (child)) field = t;
        if (auto* b = dynamic_cast<juce::TextButton*> (child)) save = b;
    }

    ASSERT_TRUE (caption != nullptr && field != nullptr && save != nullptr);
    EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (14, 12, 252, 16));
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (14, 28, 174, 28));
    EXPECT_EQ (save->getBounds(), juce::Rectangle<int> (196, 28, 70, 28));
    EXPECT_EQ (save->getButtonText(), "SAVE");
    EXPECT_EQ (field->getText(), "My click");

    field->setText ("Snaps/Tight");
    field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    field->setText ("Other");
    save->onClick();
    EXPECT_EQ (saved, juce::StringArray ({ "Snaps/Tight", "Other" }));

    // Too small a panel collapses its parts instead of giving them negative sizes.
    panel->setSize (10, 10);
    for (auto* child : panel->getChildren())
        EXPECT_TRUE (child->getWidth() >= 0 && child->getHeight() >= 0);
}

TEST (PluginEditorBoxes, TheClickSavePanelProposesAName)
{
    BoxesRig rig;

    const std::pair<const char*, const char*> cases[] {
        { "Built-in click", "My click" },
        { " ", "My click" },
        { "", "My click" },
        { "Kick A (top)", "Kick A" },
        { "Snaps/Tight", "Snaps/Tight" },
        { "Click 3", "Click 3" },
    };

    for (const auto& [current, proposed] : cases)
    {
        rig.processor.clickName = current;
        EXPECT_EQ (rig.editor.proposedClickName(), proposed) << "\"" << current << "\"";
    }
}

TEST (PluginEditorBoxes, AFolderThatCannotBeMadeIsReported)
{
    BoxesRig rig;
    const auto blocker = PelloryProcessor::presetDirectory().getChildFile ("plain-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    rig.editor.showFolder (blocker.getChildFile ("Sub"));
    EXPECT_EQ (rig.editor.getToastText(),
               "CANNOT CREATE THE FOLDER: " + blocker.getChildFile ("Sub").getFullPathName().toUpperCase());
}

// A preset or click that does not load says so, with its name and why.
TEST (PluginEditorBoxes, APresetOrClickThatDoesNotLoadShowsWhy)
{
    BoxesRig rig;
    auto& editor = rig.editor;
    auto& processor = rig.processor;

    ASSERT_EQ (processor.savePreset ("Mine/Broken"), "");
    ASSERT_EQ (processor.saveClickToLibrary ("Snaps/Tight"), "");
    ASSERT_TRUE (PelloryProcessor::presetDirectory().getChildFile ("Mine/Broken.qvpreset").replaceWithText ("not a preset"));
    ASSERT_TRUE (PelloryProcessor::clickDirectory().getChildFile ("Snaps/Tight.wav").replaceWithText ("not audio"));
    const auto text = PelloryProcessor::presetDirectory().getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not audio"));
    editor.refreshPresetBox();
    editor.refreshClickBox();
    processor.loadFactoryClick ("Click 2");
    const auto presetBefore = processor.presetName;

    struct Case { std::function<void()> act; const char* toast; };
    const Case cases[] {
        { [&] { editor.presetChosen (editor.presetNames.indexOf ("Mine/Broken") + 1); },
          "CANNOT LOAD THE PRESET BROKEN: NOT A READABLE PRESET FILE" },
        { [&] { editor.clickChosen (1000); }, "CANNOT LOAD THE CLICK TIGHT: NOT A READABLE AUDIO FILE" },
        { [&] { editor.clickFileChosen (text); }, "CANNOT READ NOTES.TXT" },
    };

    for (const auto& c : cases)
    {
        editor.showToast ({});
        c.act();
        EXPECT_EQ (editor.getToastText(), c.toast);
    }

    // A user click whose file went away since the box was filled.
    PelloryProcessor::clickDirectory().getChildFile ("Snaps/Tight.wav").deleteFile();
    editor.clickChosen (1000);
    EXPECT_EQ (editor.getToastText(), "CANNOT LOAD THE CLICK TIGHT: IT IS NO LONGER IN THE LIBRARY");

    EXPECT_EQ (processor.presetName, presetBefore);
    EXPECT_EQ (processor.clickName, "Click 2");

    // The click that is loaded, chosen again after its file was spoilt.
    ASSERT_EQ (processor.saveClickToLibrary ("Snaps/Tight"), "");
    editor.refreshClickBox();
    editor.showToast ({});
    editor.clickChosen (1000);
    ASSERT_EQ (processor.clickName, "Snaps/Tight");
    ASSERT_EQ (editor.getToastText(), "");
    ASSERT_TRUE (PelloryProcessor::clickDirectory().getChildFile ("Snaps/Tight.wav").replaceWithText ("not audio"));
    editor.clickChosen (1000);
    EXPECT_EQ (editor.getToastText(), "CANNOT LOAD THE CLICK TIGHT: NOT A READABLE AUDIO FILE");
}

// Opening a folder runs the opener on the path as one argument: no shell ever reads the name,
// so quotes, blanks, "$(...)" and a leading dash in it are only characters.
TEST (PluginEditorBoxes, AFolderIsOpenedWithItsPathAsOneArgumentAndNoShell)
{
    BoxesRig rig;
    const auto scratch = makeScratchFolder ("boxes-open-folder");
    const auto record = scratch.getChildFile ("record.txt");
    const auto marker = scratch.getChildFile ("marker");

    // A stand-in for xdg-open that writes down how many arguments it got and each of them.
    const auto stub = scratch.getChildFile ("opener.sh");
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + record.getFullPathName() + "'\n",
                                       false, false, "\n"));
    ASSERT_TRUE (stub.setExecutePermission (true));

    const juce::String previousOpener = PelloryEditor::folderOpener;
    PelloryEditor::folderOpener = stub.getFullPathName();

    // A shell reading this name would create the marker in its working folder.
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (scratch.setAsCurrentWorkingDirectory());

    const auto folder = scratch.getChildFile ("-x \"q\" 'a' $(touch marker) ; `touch marker`");
    rig.editor.showFolder (folder);

    for (int i = 0; i < 100 && ! record.existsAsFile(); ++i)
        juce::Thread::sleep (20);
    juce::Thread::sleep (100);

    previousDirectory.setAsCurrentWorkingDirectory();
    PelloryEditor::folderOpener = previousOpener;

    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (rig.editor.getToastText(), "FOLDER: " + folder.getFullPathName());
    EXPECT_EQ (record.loadFileAsString(), "1\n" + folder.getFullPathName() + "\n");
    EXPECT_FALSE (marker.exists()) << "a shell ran the folder's name";
}


//==============================================================================
namespace
{
    /** The first component of a type below a parent, depth first. */
    template <typename Child>
    Child* findChild (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* match = dynamic_cast<Child*> (child))
                return match;

            if (auto* deeper = findChild<Child> (*child))
                return deeper;
        }

        return nullptr;
    }

    /** The window inside a host's window on the desktop, at a stored window scale and a host
        scale, as a host shows it. It needs an X display (ctest runs the tests under xvfb-run)
        and the keyboard focus, so the tests that use it belong to suites ending in "OnScreen",
        which ctest runs one at a time. Clicks and keys go through the window system's peer, as
        real ones arrive. */
    struct ShownWindow
    {
        ShownWindow (double storedScale, float hostScale)
        {
            processor.parameters.state.setProperty ("guiScale", storedScale, nullptr);
            editor.reset (dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded()));
            editor->setScaleFactor (hostScale);

            host.addAndMakeVisible (*editor);
            host.setSize (editor->getBoundsInParent().getWidth(), editor->getBoundsInParent().getHeight());
            host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            host.setVisible (true);
            host.toFront (true);

            // Until the window has the keyboard focus, the framework closes a call-out box at once.
            for (int i = 0; i < 60 && ! host.hasKeyboardFocus (true); ++i)
                ProcessorRig::settle (50);

            ProcessorRig::settle (100);
        }

        ~ShownWindow()
        {
            host.removeFromDesktop();
            host.removeChildComponent (editor.get());
            processor.editorBeingDeleted (editor.get());
            editor.reset();
            ProcessorRig::settle (100);
        }

        static bool hasDisplay()
        {
            const char* display = std::getenv ("DISPLAY");
            return display != nullptr && *display != 0;
        }

        /** The open save panel's call-out box, inside the window or anywhere on the desktop. */
        juce::CallOutBox* saveBox() const
        {
            for (auto* child : editor->getChildren())
                if (auto* box = dynamic_cast<juce::CallOutBox*> (child); box != nullptr && box->isVisible())
                    return box;

            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* box = dynamic_cast<juce::CallOutBox*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
                    return box;

            return nullptr;
        }

        /** Presses a SAVE button and lets its panel open. */
        juce::CallOutBox* open (juce::Button& save)
        {
            save.onClick();
            ProcessorRig::settle (100);
            return saveBox();
        }

        /** A left click at a point of a component (which must lie on the screen: the framework
            also reads the pointer's real place, so the pointer is moved there first). */
        static void clickAt (juce::Component& c, juce::Point<int> local)
        {
            auto* peer = c.getPeer();
            ASSERT_NE (peer, nullptr);
            const auto screen = c.localPointToGlobal (local);
            juce::Desktop::setMousePosition (screen);
            ProcessorRig::settle (20);

            const auto within = (screen - peer->getBounds().getPosition()).toFloat();
            const auto now = juce::Time::currentTimeMillis();
            const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
            peer->handleMouseEvent (mouse, within, juce::ModifierKeys(), 0.0f, 0.0f, now);
            peer->handleMouseEvent (mouse, within, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, now + 1);
            peer->handleMouseEvent (mouse, within, juce::ModifierKeys(), 0.0f, 0.0f, now + 2);
            ProcessorRig::settle (100);
        }

        /** Keys typed while a component has the keyboard focus. */
        static void type (juce::Component& focused, const std::vector<juce::KeyPress>& keys)
        {
            ASSERT_TRUE (focused.hasKeyboardFocus (false));
            auto* peer = focused.getPeer();
            ASSERT_NE (peer, nullptr);

            for (const auto& key : keys)
                peer->handleKeyPress (key);

            ProcessorRig::settle (100);
        }

        /** The key presses that type a text. */
        static std::vector<juce::KeyPress> keysOf (const juce::String& text)
        {
            std::vector<juce::KeyPress> keys;

            for (auto c : text)
                keys.emplace_back ((int) c, juce::ModifierKeys(), c);

            return keys;
        }

        ScopedHome home { "boxes-shown-" };
        FreshFolderChoice freshChoice;
        PelloryProcessor processor;
        juce::Component host;
        std::unique_ptr<PelloryEditor> editor;
    };
}

// A host may forbid a plug-in windows of its own, and a panel on the desktop ignores the
// window's scale: each save panel opens inside the window, at the scale of the header's
// controls, next to its SAVE button.
TEST (PluginEditorBoxesOnScreen, TheSavePanelsOpenInsideTheWindowAtItsScaleBesideTheirButton)
{
    ASSERT_TRUE (ShownWindow::hasDisplay()) << "needs an X display: run under xvfb-run";

    struct Case { double stored; float host; bool click; const char* what; };
    const Case cases[] {
        { 1.25, 1.0f, false, "preset panel at a stored 125 %" },
        { 1.25, 1.0f, true, "click panel at a stored 125 %" },
        { 1.25, 1.5f, false, "preset panel at 125 % on a host at 150 %" },
        { 1.25, 1.5f, true, "click panel at 125 % on a host at 150 %" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ShownWindow w (c.stored, c.host);
        auto& e = *w.editor;
        auto& save = c.click ? e.clickSaveButton : e.presetSaveButton;

        auto* box = w.open (save);
        ASSERT_NE (box, nullptr);
        auto* field = findChild<juce::TextEditor> (*box);
        ASSERT_NE (field, nullptr);

        EXPECT_EQ (box->getParentComponent(), &e);
        EXPECT_TRUE (e.getLocalBounds().contains (box->getBounds())) << box->getBounds().toString();

        const auto header = juce::Component::getApproximateScaleFactorForComponent (&e.presetSaveButton);
        EXPECT_NEAR (header, (float) c.stored * c.host, 1.0e-4f);
        EXPECT_NEAR (juce::Component::getApproximateScaleFactorForComponent (field), header, 1.0e-4f);
        EXPECT_EQ (&field->getLookAndFeel(), &e.getLookAndFeel());

        // Above or below its button, within 12 px, the button's middle within the box's width.
        auto* space = box->getParentComponent();
        const auto target = space != nullptr ? space->getLocalArea (&save, save.getLocalBounds()) : save.getScreenBounds();
        const auto bounds = box->getBounds();
        const auto gap = std::min (std::abs (bounds.getY() - target.getBottom()), std::abs (target.getY() - bounds.getBottom()));
        EXPECT_FALSE (bounds.intersects (target)) << bounds.toString() << " over " << target.toString();
        EXPECT_LE (gap, 12) << bounds.toString() << " away from " << target.toString();
        EXPECT_TRUE (bounds.getX() < target.getCentreX() && target.getCentreX() < bounds.getRight())
            << bounds.toString() << " beside " << target.toString();

        box->dismiss();
        ProcessorRig::settle (100);
        EXPECT_EQ (w.saveBox(), nullptr);
    }

    // Closing the window with a panel open takes the panel with it.
    {
        ShownWindow w (1.25, 1.0f);
        ASSERT_NE (w.open (w.editor->presetSaveButton), nullptr);
    }

    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}

// Return saves what was typed; Escape saves nothing, and from the panel's SAVE button closes
// it; a click outside closes it. No click or key in the panel reaches the window behind it.
TEST (PluginEditorBoxesOnScreen, TheSavePanelTakesTypingReturnEscapeAndAClickOutside)
{
    ASSERT_TRUE (ShownWindow::hasDisplay()) << "needs an X display: run under xvfb-run";
    ShownWindow w (1.25, 1.5f);
    auto& e = *w.editor;
    auto& p = w.processor;

    auto* box = w.open (e.presetSaveButton);
    ASSERT_NE (box, nullptr);
    auto* field = findChild<juce::TextEditor> (*box);
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (field->hasKeyboardFocus (false)) << "the name field takes the keyboard focus";
    EXPECT_EQ (field->getText(), p.presetName);

    auto keys = ShownWindow::keysOf ("Typed/Kick");
    keys.insert (keys.begin(), juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0));
    keys.emplace_back (juce::KeyPress::returnKey);
    ShownWindow::type (*field, keys);

    EXPECT_TRUE (PelloryProcessor::presetDirectory().getChildFile ("Typed/Kick.qvpreset").existsAsFile());
    EXPECT_EQ (p.presetName, "Typed/Kick");
    EXPECT_EQ (e.getToastText(), "PRESET SAVED");
    EXPECT_EQ (w.saveBox(), nullptr);

    // Escape in the name field saves nothing; a click on the header outside closes the panel.
    const auto clicksBefore = p.listClicks();
    box = w.open (e.clickSaveButton);
    ASSERT_NE (box, nullptr);
    field = findChild<juce::TextEditor> (*box);
    keys = ShownWindow::keysOf ("Escaped");
    keys.emplace_back (juce::KeyPress::escapeKey);
    ShownWindow::type (*field, keys);
    EXPECT_EQ (p.listClicks(), clicksBefore);

    ShownWindow::clickAt (e, { 100, 20 });
    EXPECT_EQ (w.saveBox(), nullptr);
    EXPECT_EQ (p.listClicks(), clicksBefore);

    // While drawing, a click into the panel is no click elsewhere in the window: no reminder
    // to finish drawing. Delete and Backspace at the panel's SAVE button delete no curve point.
    e.envelopeEditor.drawMode = true;
    e.envelopeEditor.selection = { 1 };
    const auto pointsBefore = e.envelopeEditor.env().points.size();
    box = w.open (e.presetSaveButton);
    ASSERT_NE (box, nullptr);
    field = findChild<juce::TextEditor> (*box);
    ShownWindow::clickAt (*field, field->getLocalBounds().getCentre());
    EXPECT_FALSE (e.drawNotice.isVisible());
    ASSERT_EQ (w.saveBox(), box);

    auto* saveInPanel = findChild<juce::TextButton> (*box);
    ASSERT_NE (saveInPanel, nullptr);
    saveInPanel->grabKeyboardFocus();
    ShownWindow::type (*saveInPanel, { juce::KeyPress (juce::KeyPress::deleteKey), juce::KeyPress (juce::KeyPress::backspaceKey) });
    EXPECT_EQ (e.envelopeEditor.env().points.size(), pointsBefore);
    EXPECT_EQ (w.saveBox(), box);

    ShownWindow::type (*saveInPanel, { juce::KeyPress (juce::KeyPress::escapeKey) });
    EXPECT_EQ (w.saveBox(), nullptr);
    EXPECT_EQ (p.presetName, "Typed/Kick");
    e.envelopeEditor.drawMode = false;
}
