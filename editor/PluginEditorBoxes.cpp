/*
 * Fills the preset and click boxes, turns the item ids they hand back into loads and folder views,
 * and runs the save panel. An item id minus its base is an index into the name list behind the
 * box, so a refresh rebuilds list and box together. The processor does the loading and saving, and
 * its presetName and clickName say what is current. A save goes from the panel in its call-out box
 * to savePresetAs or saveClickAs, which refresh the box on success and otherwise show a toast and
 * copy a report to the clipboard.
 */
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cstdlib>

namespace
{
    // Ids must be non-zero and distinct within one box. The click box has room for 900 factory
    // names (100 to 999) and 8000 user names (1000 to 8999) before the ranges meet; the preset box
    // counts its names from 1.
    constexpr int showFolderId = 9000;
    constexpr int loadClickFileId = 9001;
    constexpr int builtInClickId = 1;
    constexpr int firstFactoryClickId = 100;
    constexpr int firstUserClickId = 1000;

    // A key as well as a label: it is compared with processor.clickName to find the current click.
    const juce::String builtInClickName { "Built-in click" };

    /** The part of a library name before its last "/" (empty without one). */
    juce::String folderOf (const juce::String& name)
    {
        // The last "/" decides, so "Drums/Low/Deep" lies in the folder "Drums/Low", and nested
        // folders show as one heading.
        return name.containsChar ('/') ? name.upToLastOccurrenceOf ("/", false, false) : juce::String();
    }

    /** The part of a library name after its last "/" (the whole name without one). */
    juce::String leafOf (const juce::String& name)
    {
        return name.fromLastOccurrenceOf ("/", false, false);
    }

    /** Adds names to a box, each folder under a heading of its own in upper case and the names
        without a folder set apart by separators. Item i gets the id firstId + i. */
    void fillWithFolders (juce::ComboBox& box, const juce::StringArray& names, int firstId)
    {
        bool first = true;
        juce::String current;

        for (int i = 0; i < names.size(); ++i)
        {
            const auto folder = folderOf (names[i]);

            // Only neighbours are compared, so names of one folder must arrive together or its
            // heading appears twice. With firstId 1, "Plain", "Rock/A", "Rock/B" gives Plain as 1,
            // the heading ROCK, then A as 2 and B as 3; headings use up no id.
            if (first || folder != current)
            {
                if (folder.isNotEmpty())
                    box.addSectionHeading (folder.toUpperCase());
                else if (! first)
                    box.addSeparator();

                current = folder;
                first = false;
            }

            box.addItem (leafOf (names[i]), firstId + i);
        }
    }

    /** Places the clipboard text only where a display exists: X11 has no clipboard without
        one, and the headless test runs have none. */
    void copyToClipboard (const juce::String& text)
    {
       #if JUCE_LINUX
        const char* display = std::getenv ("DISPLAY");

        // An unset DISPLAY and an empty one both count as no display, and the text is then dropped
        // silently.
        if (display == nullptr || *display == 0)
            return;
       #endif

        juce::SystemClipboard::copyTextToClipboard (text);
    }

    //==============================================================================
    /** The save panel: a caption, the name field and SAVE. */
    class SavePanel : public juce::Component
    {
    public:
        SavePanel (const juce::String& captionText, const juce::String& initialName,
                   std::function<void (const juce::String&)> onSaveToCall)
            : onSave (std::move (onSaveToCall))
        {
            setName ("panel");

            caption.setText (captionText, juce::dontSendNotification);
            caption.setFont (Theme::caption());
            caption.setColour (juce::Label::textColourId, Theme::dimText);

            nameField.setFont (Theme::sans (13.0f, juce::Font::plain));
            nameField.setColour (juce::TextEditor::backgroundColourId, Theme::field);
            nameField.setColour (juce::TextEditor::textColourId, Theme::text);
            nameField.setColour (juce::TextEditor::outlineColourId, Theme::outline);
            nameField.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent);
            nameField.setText (initialName, false);
            // Return in the field and a click on SAVE take the same path through save().
            nameField.onReturnKey = [this] { save(); };

            saveButton.setColour (juce::TextButton::buttonColourId, Theme::accent);
            saveButton.setColour (juce::TextButton::textColourOffId, Theme::onAccent);
            saveButton.onClick = [this] { save(); };

            addAndMakeVisible (caption);
            addAndMakeVisible (nameField);
            addAndMakeVisible (saveButton);
            setSize (280, 96);
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (Theme::panel);
        }

        void resized() override
        {
            // The clamps keep widths and heights from going negative in a tiny panel. At 280 by
            // 96, c is 252 and b is 72, so the button is 70 wide at x 196 and the field 174 wide
            // from x 14, which leaves a gap of 8 between them.
            const auto a = juce::jmax (getWidth(), 28);
            const auto c = a - 28;
            const auto b = getHeight() < 25 ? 0 : getHeight() - 24;
            const auto captionHeight = juce::jmin (b, 16);
            const auto buttonWidth = juce::jmin (c, 70);
            const auto rowY = captionHeight + 12;
            const auto rowHeight = juce::jmin (b - captionHeight, 28);

            caption.setBounds (14, 12, c, captionHeight);
            saveButton.setBounds (a - buttonWidth - 14, rowY, buttonWidth, rowHeight);
            nameField.setBounds (14, rowY, c - buttonWidth - juce::jmin (c - buttonWidth, 8), rowHeight);
        }

        void visibilityChanged() override
        {
            // Focus can only be taken by a component that is on screen, so a visibility change
            // before the panel has a showing parent is passed over.
            if (isShowing())
                nameField.grabKeyboardFocus();
        }

        /** The panel lives inside the window: keys that its field and button leave alone stop
            here, so that Delete or Backspace never reaches the curve editor behind the panel.
            Escape goes on to the call-out box, which closes. */
        bool keyPressed (const juce::KeyPress& key) override
        {
            // Returning true marks the key as used, which ends its way up through the parents.
            return ! key.isKeyCode (juce::KeyPress::escapeKey);
        }

    private:
        // Hands over the text exactly as typed, an empty one included; judging the name and
        // closing the box are left to the callback.
        void save()
        {
            if (onSave != nullptr)
                onSave (nameField.getText());
        }

        juce::Label caption;
        juce::TextEditor nameField;
        juce::TextButton saveButton { "SAVE" };
        std::function<void (const juce::String&)> onSave;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePanel)
    };

    /** Opens a save panel in a call-out box inside the window, pointing at a button, so that it
        takes the window's look-and-feel and its whole scale (the stored window scale times the
        host's) and no window of its own is needed. The panel's action runs with a weak reference
        to the window and closes the box afterwards. */
    void launchSavePanel (PelloryEditor& editor, juce::Component& anchor, const juce::String& caption,
                          const juce::String& initialName, bool isClick)
    {
        // The callback is built before the box exists, so it holds a shared slot that is filled in
        // after the launch. The SafePointer inside turns null once the box is deleted.
        auto callOut = std::make_shared<juce::Component::SafePointer<juce::CallOutBox>>();
        juce::Component::SafePointer<PelloryEditor> window (&editor);

        auto panel = PelloryEditor::createSavePanel (caption, initialName,
            [window, callOut, isClick] (const juce::String& text)
            {
                if (auto* w = window.getComponent())
                {
                    if (isClick)
                        w->saveClickAs (text);
                    else
                        w->savePresetAs (text);
                }

                // The box closes after a failed save too, since the result of the save is not
                // looked at here. dismiss() only posts a message, so the panel whose callback is
                // running is not deleted underneath it.
                if (auto* box = callOut->getComponent())
                    box->dismiss();
            });

        // With a parent, the box points at an area in the parent's own coordinates.
        const auto target = editor.getLocalArea (&anchor, anchor.getLocalBounds());
        // The box takes over the panel and deletes itself when dismissed, so only a weak pointer
        // to it is kept.
        auto& box = juce::CallOutBox::launchAsynchronously (std::move (panel), target, &editor);
        *callOut = &box;
    }
}

//==============================================================================
std::unique_ptr<juce::Component> PelloryEditor::createSavePanel (const juce::String& caption,
                                                                 const juce::String& initialName,
                                                                 std::function<void (const juce::String&)> onSave)
{
    // SavePanel is local to this file, so it is handed out as a plain Component that the caller
    // owns.
    return std::make_unique<SavePanel> (caption, initialName, std::move (onSave));
}

void PelloryEditor::refreshPresetBox()
{
    // Changes to the box in a refresh are made without notification, so that they do not count as
    // a choice by the user.
    presetBox.clear (juce::dontSendNotification);
    const auto listed = processor.listPresets();

    presetNames.clearQuick();

    // Two passes put the names without a folder first and keep the listed order within both
    // groups. presetNames holds this new order, not that of the processor, because the ids follow
    // it.
    for (const auto& name : listed)
        if (! name.containsChar ('/'))
            presetNames.add (name);

    for (const auto& name : listed)
        if (name.containsChar ('/'))
            presetNames.add (name);

    fillWithFolders (presetBox, presetNames, 1);
    presetBox.addSeparator();
    presetBox.addItem ("Show presets folder...", showFolderId);

    const auto index = presetNames.indexOf (processor.presetName, false);

    // A current preset that is not in the list gives index -1 and fails this test; the box then
    // shows the last part of its name as text.
    if (index >= 0 && presetNames[index] == processor.presetName)
        presetBox.setSelectedId (index + 1, juce::dontSendNotification);
    else
        presetBox.setText (leafOf (processor.presetName), juce::dontSendNotification);
}

void PelloryEditor::refreshClickBox()
{
    clickBox.clear (juce::dontSendNotification);
    // Kept as a member because clickChosen and stepClick index it later. Factory names are fetched
    // afresh in those places, so their order must be the same on every call.
    userClickNames = processor.listClicks();
    const auto factory = PelloryProcessor::factoryClickNames();

    clickBox.addItem (builtInClickName, builtInClickId);

    if (! factory.isEmpty())
    {
        clickBox.addSectionHeading ("FACTORY");

        for (int i = 0; i < factory.size(); ++i)
            clickBox.addItem (factory[i], firstFactoryClickId + i);
    }

    if (! userClickNames.isEmpty())
    {
        clickBox.addSectionHeading ("USER");
        fillWithFolders (clickBox, userClickNames, firstUserClickId);
    }

    clickBox.addSeparator();
    clickBox.addItem ("Load file...", loadClickFileId);
    clickBox.addItem ("Show clicks folder...", showFolderId);

    const auto& name = processor.clickName;

    // The order of these tests settles equal names: a user click named like a factory click is
    // shown as the factory one. stepClick searches in the same order.
    if (name == builtInClickName)
        clickBox.setSelectedId (builtInClickId, juce::dontSendNotification);
    else if (const auto f = factory.indexOf (name); f >= 0 && factory[f] == name)
        clickBox.setSelectedId (firstFactoryClickId + f, juce::dontSendNotification);
    else if (const auto u = userClickNames.indexOf (name); u >= 0 && userClickNames[u] == name)
        clickBox.setSelectedId (firstUserClickId + u, juce::dontSendNotification);
    else
        clickBox.setText (leafOf (name), juce::dontSendNotification);
}

//==============================================================================
void PelloryEditor::presetChosen (int itemId)
{
    if (itemId == showFolderId)
    {
        showFolder (PelloryProcessor::presetDirectory());
        // Choosing the folder item leaves its text in the box; the refresh puts the current preset
        // back and picks up files added or removed since the last listing.
        refreshPresetBox();
        return;
    }

    // Id 0, which a box reports when nothing is selected, is turned away here as well.
    if (itemId < 1 || itemId > presetNames.size())
        return;

    const auto& name = presetNames[itemId - 1];

    // The library is listed again only after a failure, to tell a file that is there but cannot be
    // loaded from one that has gone since the box was filled.
    if (! processor.loadPreset (name))
        showToast ("CANNOT LOAD THE PRESET " + leafOf (name).toUpperCase()
                   + (processor.listPresets().contains (name) ? ": NOT A READABLE PRESET FILE"
                                                              : ": IT IS NO LONGER IN THE LIBRARY"));

    // From here on the steps run after a failed load too, and bring the draw tool, the curve and
    // the knob texts in line with whatever the processor now holds.
    resetDrawTool();
    envelopeEditor.refreshFromProcessor();

    for (auto* knob : knobs)
        knob->updateValueText();
}

void PelloryEditor::stepPreset (int delta)
{
    const auto n = presetNames.size();

    if (n == 0)
        return;

    // indexOf ignores letter case; the current preset must match exactly.
    int current = -1;

    for (int i = 0; i < n && current < 0; ++i)
        if (presetNames[i] == processor.presetName)
            current = i;

    // The added n handles C++ remainders below zero: with 5 presets, stepping -1 from index 0
    // gives (-1 + 5) % 5 = 4, the last one. Without a current preset, a step forward starts at the
    // first and a step back at the last.
    const auto target = current >= 0 ? ((current + delta) % n + n) % n
                                     : (delta < 1 ? n - 1 : 0);

    // Ids in the preset box start at 1, hence the added 1. Stepping thus shares the error toast
    // and the editor updates with a choice from the box.
    presetChosen (target + 1);
}

void PelloryEditor::clickChosen (int itemId)
{
    const auto factory = PelloryProcessor::factoryClickNames();

    if (itemId == loadClickFileId)
    {
        // launchAsync returns at once, so the chooser has to be a member to stay alive until its
        // callback runs.
        importChooser = std::make_unique<juce::FileChooser> ("Load click sample", juce::File(),
                                                             "*.wav;*.aif;*.aiff;*.flac;*.mp3", true);
        // The window may be closed while the chooser is still open; the weak pointer then turns
        // the late callback into nothing.
        juce::Component::SafePointer<PelloryEditor> window (this);

        importChooser->launchAsync (juce::FileBrowserComponent::openMode
                                        | juce::FileBrowserComponent::canSelectFiles,
                                    [window] (const juce::FileChooser& chooser)
                                    {
                                        if (auto* w = window.getComponent())
                                            w->clickFileChosen (chooser.getResult());
                                    });
    }
    else if (itemId == showFolderId)
    {
        showFolder (PelloryProcessor::clickDirectory());
        refreshClickBox();
    }
    else if (itemId == builtInClickId)
    {
        processor.clearClickSample();
    }
    else if (itemId >= firstFactoryClickId && itemId < firstFactoryClickId + factory.size())
    {
        // The id base is taken off to get the index: 102 is factory[2]. The flag matters because
        // factory and user clicks are loaded by different processor calls.
        loadLibraryClick (factory[itemId - firstFactoryClickId], true);
    }
    else if (itemId >= firstUserClickId && itemId < firstUserClickId + userClickNames.size())
    {
        loadLibraryClick (userClickNames[itemId - firstUserClickId], false);
    }
}

void PelloryEditor::loadLibraryClick (const juce::String& name, bool isFactory)
{
    if (isFactory)
    {
        if (! processor.loadFactoryClick (name))
            showToast ("CANNOT LOAD THE CLICK " + name.toUpperCase());

        return;
    }

    if (! processor.loadClickByName (name))
        showToast ("CANNOT LOAD THE CLICK " + leafOf (name).toUpperCase()
                   + (processor.listClicks().contains (name) ? ": NOT A READABLE AUDIO FILE"
                                                             : ": IT IS NO LONGER IN THE LIBRARY"));
}

void PelloryEditor::clickFileChosen (const juce::File& file)
{
    // A cancelled chooser gives an empty File, which does not exist and so raises no toast. The
    // refresh below still runs, because the box would otherwise go on showing "Load file...".
    if (file.existsAsFile() && ! processor.loadClickSample (file))
        showToast ("CANNOT READ " + file.getFileName().toUpperCase());

    refreshClickBox();
}

void PelloryEditor::stepClick (int delta)
{
    const auto factory = PelloryProcessor::factoryClickNames();

    // One list in box order: position 0 is the built-in click, 1 to factory.size() are factory
    // clicks and the rest are user clicks. It is never empty, so the remainder below needs no test
    // for zero.
    juce::StringArray all { builtInClickName };
    all.addArray (factory);
    all.addArray (userClickNames);
    const auto n = all.size();

    int current = -1;

    for (int i = 0; i < n && current < 0; ++i)
        if (all[i] == processor.clickName)
            current = i;

    const auto target = current >= 0 ? ((current + delta) % n + n) % n
                                     : (delta > 0 ? 0 : n - 1);

    if (target == 0)
        processor.clearClickSample();
    else
        loadLibraryClick (all[target], target <= factory.size());
}

//==============================================================================
void PelloryEditor::showSavePanel()
{
    launchSavePanel (*this, presetSaveButton, "PRESET NAME   (Folder/Name makes a category)",
                     processor.presetName, false);
}

void PelloryEditor::showClickSavePanel()
{
    launchSavePanel (*this, clickSaveButton, "CLICK NAME   (Folder/Name makes a category)",
                     proposedClickName(), true);
}

juce::String PelloryEditor::proposedClickName() const
{
    const auto& name = processor.clickName;

    if (name.trim().isEmpty() || name == builtInClickName)
        return "My click";

    // "Perc/Rim (top)" is proposed as "Perc/Rim": the folder stays, and the mark is removed
    // wherever it occurs in the name.
    return name.replace (" (top)", "");
}

bool PelloryEditor::savePresetAs (const juce::String& typedName)
{
    // An empty message means success; otherwise it holds the reason for the failure.
    const auto message = processor.savePreset (typedName);

    if (message.isEmpty())
    {
        refreshPresetBox();
        showToast ("PRESET SAVED");
        return true;
    }

    showToast ("COULD NOT SAVE THE PRESET: " + message.toUpperCase());
    // The clipboard is overwritten only on failure. Its report keeps the message in its own letter
    // case, which the toast does not.
    copyToClipboard (saveFailureReport (false, message));
    return false;
}

bool PelloryEditor::saveClickAs (const juce::String& typedName)
{
    const auto message = processor.saveClickToLibrary (typedName);

    if (message.isEmpty())
    {
        refreshClickBox();
        showToast ("CLICK SAVED");
        return true;
    }

    showToast ("COULD NOT SAVE THE CLICK: " + message.toUpperCase());
    copyToClipboard (saveFailureReport (true, message));
    return false;
}

juce::String PelloryEditor::saveFailureReport (bool isClick, const juce::String& message)
{
    // presetDirProblem() is added for clicks as well as presets.
    return juce::String (isClick ? "Tolvane could not save the click: " : "Tolvane could not save the preset: ")
           + message + "  " + PelloryProcessor::presetDirProblem();
}

// A variable, not a constant, so another program can be set; openFolder reads it at each call.
juce::String PelloryEditor::folderOpener { "xdg-open" };

bool PelloryEditor::openFolder (const juce::File& folder)
{
    // Openers that have finished are reaped here; the rest go with the window.
    folderOpeners.erase (std::remove_if (folderOpeners.begin(), folderOpeners.end(),
                                         [] (const auto& opener) { return ! opener->isRunning(); }),
                         folderOpeners.end());

    // The path is one argument of its own, never a shell's text, so quotes, blanks and "$(...)"
    // in a folder name are only characters; an absolute path never starts with a dash.
    const auto path = folder.getFullPathName();
    // An empty path is not absolute either, so it stops here before a process is started.
    if (! juce::File::isAbsolutePath (path))
        return false;

    auto opener = std::make_unique<juce::ChildProcess>();
    // Flags 0 ask for no output from the child, so there is no pipe to read. A true result says
    // that a process was started, not that a folder window appeared.
    if (! opener->start (juce::StringArray { folderOpener, path }, 0))
        return false;

    // The object is kept because a later call asks it whether its process has ended.
    folderOpeners.push_back (std::move (opener));
    return true;
}

void PelloryEditor::showFolder (const juce::File& folder)
{
    // The result is not used: the isDirectory() test below decides, and it also accepts a folder
    // that was already there.
    folder.createDirectory();

    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
    {
        auto text = "FOLDER: " + folder.getFullPathName();
        const auto& problem = PelloryProcessor::presetDirProblem();

        if (problem.isNotEmpty())
            text << "   (NOT USED: " << problem << ")";

        // The toast comes before the opener, whose result is ignored, so the path can be read even
        // where no opener starts.
        showToast (text);
        openFolder (folder);
    }
    else
    {
        showToast ("CANNOT CREATE THE FOLDER: " + folder.getFullPathName().toUpperCase());
    }
}
