#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/ArrowButton.h"
#include "editor/EditorSettings.h"
#include "editor/EnvelopeEditor.h"
#include "editor/ExportButton.h"
#include "editor/Fader.h"
#include "editor/KickLookAndFeel.h"
#include "editor/Knob.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PelloryProcessor;

/** The plug-in's window: every control of the kick bound to its parameter, the curve editor, the
    keytrack strip, and the header and footer bands.

    The geometry is fixed in unscaled window units, 980 x (724 + the keytrack strip's height); the
    window scale 0.5..1.5 is the framework's editor scale factor. Everything that must outlive the
    window lives in the processor; the window holds controls bound to it and a few caches.

    Message thread only, except parameterChanged, which may run on any thread.
*/
class PelloryEditor : public juce::AudioProcessorEditor,
                      public juce::FileDragAndDropTarget,
                      public juce::TextDragAndDropTarget,
                      private juce::Timer,
                      private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Builds every control, binds it to its parameter and lays the window out at the stored
        scale. Takes no undo step and writes no parameter or state property. */
    explicit PelloryEditor (PelloryProcessor&);

    /** Stops listening to the parameters and takes the look-and-feel off before the members go. */
    ~PelloryEditor() override;

    /** Also sees presses on every child control: opens the region box on a right-click of a
        region fader, and records an undo step before a press on the effect box, NOISE, OSC,
        CLICK, KEYTRACK or 0 CT. */
    void mouseDown (const juce::MouseEvent&) override;

    /** Ends a press seen by mouseDown (see keytrackClicked). */
    void mouseUp (const juce::MouseEvent&) override;

    /** Background, header band with the title, tab marks, column separators, the FX caption,
        footer band with the toast or the wordmark, and the version line. */
    void paint (juce::Graphics&) override;

    /** Backspace or Delete without modifiers go to the curve editor; other keys are not
        consumed. */
    bool keyPressed (const juce::KeyPress&) override;

    /** Places every control by slicing fixed-size rectangles off the window's bounds and keeps
        the seven layout rectangles. */
    void resized() override;

    //==============================================================================
    /** Sets the window scale: the editor scale factor, the size 980 x (724 + stripHeight) at the
        same position and the scale button's text ("150%").
        @param scale    0.5..1.5
        @param persist  also store it in the state tree property "guiScale"
    */
    void applyGuiScale (float scale, bool persist);

    /** The host's own scale (a VST3 host sets it right after creating the window, and again
        when its display scale changes). The window is drawn at the host's scale times the
        window scale, so a stored 125 % stays 125 % of whatever the host asks for.
        @param newScale  the host's factor; anything not finite and positive counts as 1
    */
    void setScaleFactor (float newScale) override;

    /** Opens the window-scale menu (50 % .. 150 %) under the scale button, asynchronously. */
    void showScaleMenu();

    /** What a choice in the scale menu does: nothing for 0 (dismissed), otherwise
        applyGuiScale (result / 100, true). */
    void applyScaleChoice (int result);

    /** Opens the box for typing the frequency where a region begins, over its fader's slider.
        @param index  0 PUNCH (hzAttack), 1 BODY (hzPunch), 2 TAIL (hzBody)
    */
    void openRegionBox (int index);

    /** The region box's return key: a typed value of 20 Hz or more (at most 10000) becomes the
        region's boundary with one undo step; anything else changes nothing. Hides the box. */
    void commitRegionBox();

    /** Shows a main curve in the curve editor, lights its tab and renders the preview. */
    void selectTab (EnvelopeEditor::Target target);

    /** Shows a knob curve in the curve editor.
        @param curveId  knob-curve slot 0..14 (13 and 14 are the master low cut and high cut)
    */
    void selectCurve (int curveId);

    /** The INIT button: doInit at once when the user switched the confirmation off, otherwise
        the confirmation box. */
    void initClicked();

    /** The confirmation box's RESET: with dontAskAgain the confirmation is switched off for good
        (the settings key "initConfirmOff" is written at once); then doInit, whether or not the
        write succeeded. */
    void confirmInit (bool dontAskAgain);

    /** INIT itself: leaves draw mode with the curve editor's tools reset, starts a clean kick
        (which empties both undo stacks) and brings the window in line with it. */
    void doInit();

    /** The ROOT label's text-changed action: tunes the kick's root to a typed note name with an
        optional octave (C3 is MIDI 60; flats read as the equal sharps) or a typed frequency above
        10 Hz. A text that names nothing, or a note of 0 or less, changes nothing. */
    void applyTypedRoot();

    /** The MIDI note a typed ROOT text names (fractional for a frequency), or 0 when it names
        none. See applyTypedRoot. */
    static double noteForTypedRoot (const juce::String& text);

    /** KEYTRACK's click: switched on, the home key goes to the kick's root; switched off by a
        press of the button, bend up and down go back to 2, legato and portamento off and glide
        to 50 ms, inside the undo step that the press recorded. Key tracking switched off by
        anything else (automation, a preset, undo, a restored state) keeps those settings. */
    void keytrackClicked();

    /** "0 CT": tunes the kick's root to the nearest whole semitone. */
    void snapRootToSemitone();

    /** Enables undo exactly when the processor has an undo step and redo when it has a redo
        step, and repaints both. */
    void updateUndoRedoButtons();

    //==============================================================================
    /** The IMPORT button: refused with the draw notice while drawing, otherwise opens the file
        dialog for one kick file, whose result goes to applyImportChoice. */
    void startImport();

    /** What the IMPORT dialog returns: an existing file that is not a folder opens the import
        panel; anything else (a cancelled dialog, a missing file, a folder) does nothing. */
    void applyImportChoice (const juce::File& chosen);

    /** Shows the import panel for a new kick file, with the crossover at importSplit and the
        sampler toggle off. */
    void openImportPanel (const juce::File& file);

    /** Hides the panel and imports the pending file (or re-analyses the loaded kick) at the
        panel's crossover, which stays in importSplit only when the import succeeds; a failure
        leaves importSplit as it was and shows "IMPORT FAILED: " and the reason upper-case.
        @param choice  1 SYNTHESIS, 0 SAMPLE (the sampler when the sampler toggle is on)
    */
    void applyImportPanel (int choice);

    /** The mode switch: a SYNTHESIS kick becomes a SAMPLE kick of its own render; a kick that
        still holds its source sample opens the panel for re-analysis; any other becomes a
        SYNTHESIS kick of its own render. */
    void toggleKickMode();

    /** Enters or leaves the curve editor's draw mode; entering is granted only for a SYNTHESIS
        kick and zooms onto the first 10 ms when the visible span exceeds the tool's limit. */
    void setDrawMode (bool on);

    /** Shows the draw notice once per entry into draw mode, unless the user switched it off. */
    void showDrawNotice();

    /** Refuses an action while drawing: brings the draw notice up (even when the user switched
        it off) and says why in a toast. */
    void refuseWhileDrawing();

    /** The draw notice's OK: remembers "Don't show this again" in the state, hides the notice. */
    void dismissDrawNotice();

    /** The kick's mode as the window lays itself out for it. */
    struct KickMode
    {
        bool synth = false;      ///< a SYNTHESIS kick (importChoice 1)
        bool hasSource = false;  ///< the processor holds the imported source sample
    };

    KickMode kickMode() const;

    /** The curve editor's draw tools back to COMPLEX with no stroke in progress (a new kick
        from a preset, an import or INIT). */
    void resetDrawTool();

    /** Shows the mode switch and DRAW as the kick's mode asks.
        @param force  store the mode seen; without it a changed mode lays the window out again
    */
    void updateModeLayout (bool force);

    /** The unscaled window width. */
    static constexpr int windowWidth = 980;

    /** The unscaled window height without the keytrack strip. */
    static constexpr int baseHeight = 724;

    //==============================================================================
    /** The per-user settings file "Tolvane.settings" (see EditorSettings). */
    static juce::File settingsFile();

    /** Shows a status message in the footer, replacing any that is showing: for 4 s when the
        text has at most 70 characters, else for 20 s. */
    void showToast (const juce::String& text);

    /** The toast being shown (empty for none) and the wall-clock time in ms at which it ends. */
    const juce::String& getToastText() const noexcept { return toastText; }
    juce::int64 getToastExpiry() const noexcept { return toastExpiry; }

    /** Switches the hover tips on or off. With persist (the user pressed "?") it also shows a
        toast, closes the first-run bubble for good when switching off, and stores "helpOff". */
    void setHelpEnabled (bool on, bool persist);

    /** The click action of the "?" switch. */
    void helpToggleClicked();

    /** Closes the first-run bubble and stores "helpHintSeen", when the bubble is up. */
    void dismissHelpHint();

    /** Shows the phase-lock tip once per user, only while help is on. */
    void showLockTip();

    /** Closes the phase-lock tip and stores "lockTipSeen". */
    void closeLockTip();

    /** Stores the curve editor's time axis, "logTime". */
    void storeLogTime (bool logTime);

    /** The periodic refresh, every 50 ms on the message thread: mode layout, NOISE, the keytrack
        strip, the note flash, the toast's expiry, everything that follows the kick's state (only
        when the processor's state version moved), the click and preset box texts, ROOT, and the
        undo and redo buttons; every 40th tick it also lists the preset and click libraries.
        Takes no undo step and writes no parameter. (PluginEditorRefresh.cpp) */
    void timerCallback() override;

    /** The text of the ROOT display for the last pitch point's frequency and pitchOffset: the
        note with sharps and octave (MIDI 60 = C3), then two blanks and the signed cents when they
        are not 0, such as "G0  +35 ct". An empty pitch curve counts as 50 Hz. */
    static juce::String rootText (const EnvelopeSet& set, float pitchOffsetSemitones);

    //==============================================================================
    // Files and texts dropped on the window (PluginEditorDragDrop.cpp).

    /** True when the list names an audio file or is the placeholder of a drag whose files are
        only promised ("<pending-file-drag>"); false for an empty list. */
    bool isInterestedInFileDrag (const juce::StringArray& names) override;

    /** Takes the first dropped name that is an existing file: on the CLICK column it becomes the
        click layer, anywhere else it goes to the import panel. In draw mode the drop is refused
        with the draw notice and a toast.
        @param x, y  the drop position in window pixels
    */
    void filesDropped (const juce::StringArray& names, int x, int y) override;

    /** True for the placeholder of an unreadable drop ("<unreadable-drag> ...") and for a text
        that names an audio file (see fileFromDraggedText), whether or not the file exists. */
    bool isInterestedInTextDrag (const juce::String& text) override;

    /** An unreadable drop shows what it carried in a toast; a text naming an existing file is
        dropped as that file at the same position. */
    void textDropped (const juce::String& text, int x, int y) override;

    /** True when a name ends, ignoring case, in .wav, .aif, .aiff, .flac, .mp3 or .ogg. */
    static bool isAudioFileName (const juce::String& name);

    /** The file a dragged text names: its first line, trimmed and unquoted, as a file URL
        ("file://...", escapes decoded) or a path beginning with "/" or "~" (the home folder).
        Anything else, relative paths and other URLs included, gives an empty File. */
    static juce::File fileFromDraggedText (const juce::String& text);

    //==============================================================================
    /** The keytrack strip's open and close animation: eases stripHeight from its start to its
        target height over 260 ms, resizing the window on every 16 ms tick, and hides the strip
        when a close has finished. (PluginEditorRefresh.cpp) */
    class Slide : public juce::Timer
    {
    public:
        explicit Slide (PelloryEditor& owner) : editor (owner) {}
        ~Slide() override = default;

        /** Starts (or restarts) the animation from the current strip height.
            @param target  0 closed, KeyBar::openHeight open
        */
        void start (int target);

        void timerCallback() override;

        /** The animation's length in milliseconds. */
        static constexpr double durationMs = 260.0;

        PelloryEditor& editor;
        double startMs = 0.0;
        int startHeight = 0;
        int targetHeight = 0;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slide)
    };

    //==============================================================================
    // The preset and click boxes and their save panels. (PluginEditorBoxes.cpp)

    /** Rebuilds the preset box from the processor's preset list: names without a folder first,
        then those in folders under a heading per folder, then "Show presets folder..." (id
        9000). Selects the current preset, or shows its name when it is not listed. Sends no
        change notification. */
    void refreshPresetBox();

    /** Rebuilds the click box: "Built-in click" (id 1), the factory clicks (100 + i), the user
        clicks (1000 + i, grouped by folder), "Load file..." (9001) and "Show clicks folder..."
        (9000). Selects the current click, or shows its name when it is not listed. Sends no
        change notification. */
    void refreshClickBox();

    /** What a choice in the preset box does: 9000 shows the presets folder, a preset id loads
        that preset and refreshes both editors (a preset that does not load shows "CANNOT LOAD
        THE PRESET " with its name and why), anything else does nothing. */
    void presetChosen (int itemId);

    /** What a choice in the click box does: 9001 opens the click file dialog, 9000 shows the
        clicks folder, 1 the built-in click, 100 + i a factory click, 1000 + i a user click. */
    void clickChosen (int itemId);

    /** The click file dialog's result: an existing file (not a folder) becomes the click, or
        "CANNOT READ " and its name when it is no audio; the click box is refreshed in every
        case. */
    void clickFileChosen (const juce::File& file);

    /** Loads a factory click or a user click of the library by name; a click that does not
        load shows "CANNOT LOAD THE CLICK " with its name and why. */
    void loadLibraryClick (const juce::String& name, bool isFactory);

    /** The preset arrows: loads the previous (-1) or next (+1) preset of the box, wrapping
        around; from a preset that is not listed, +1 loads the first and -1 the last. */
    void stepPreset (int delta);

    /** The click arrows: steps through the built-in click, the factory clicks and the user
        clicks, wrapping around; from a click that is not listed, +1 gives the built-in click and
        -1 the last one. */
    void stepClick (int delta);

    /** Opens the preset save panel in a call-out box at the header's SAVE. The box is a child
        of the window, so it is drawn at the window's scale and needs no window of its own. */
    void showSavePanel();

    /** Opens the click save panel in a call-out box at the CLICK section's SAVE, inside the
        window as showSavePanel does. */
    void showClickSavePanel();

    /** The name the click save panel proposes: the current click's name without " (top)", or
        "My click" for the built-in click and for a click without a name. */
    juce::String proposedClickName() const;

    /** The save panels' action: saves the kick as a preset (or the click layer into the click
        library) under the typed name. On success refreshes the box and shows "PRESET SAVED" or
        "CLICK SAVED"; on failure shows the upper-cased reason and puts saveFailureReport on the
        clipboard.
        @returns true when the save succeeded
    */
    bool savePresetAs (const juce::String& typedName);
    bool saveClickAs (const juce::String& typedName);

    /** The text a failed save leaves on the clipboard: what failed, the message and the preset
        folder's problems. */
    static juce::String saveFailureReport (bool isClick, const juce::String& message);

    /** Creates a library folder (with its parents) and opens it in the file browser, with a
        toast naming it; "CANNOT CREATE THE FOLDER: " when it cannot be made. */
    void showFolder (const juce::File& folder);

    /** Opens a folder in the file browser: starts folderOpener with the absolute path as its
        one argument, with no shell in between. @returns true when the program started */
    bool openFolder (const juce::File& folder);

    /** The program that opens folders ("xdg-open"); tests put a recording stand-in here. */
    static juce::String folderOpener;

    /** A save panel of 280 x 96 px named "panel": a caption, a name field holding initialName
        and a "SAVE" button; the button and the field's Return key both call onSave with the
        field's text. */
    static std::unique_ptr<juce::Component> createSavePanel (const juce::String& caption,
                                                             const juce::String& initialName,
                                                             std::function<void (const juce::String&)> onSave);

    //==============================================================================
    /** The help switch of the header: a "?" in a circle, component name "HELP"; a click
        toggles it. In the accent colour while on. */
    class HelpToggle : public juce::Button
    {
    public:
        HelpToggle();
        ~HelpToggle() override;

    protected:
        void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpToggle)
    };

    //==============================================================================
    /** The master low cut and high cut on one horizontal strip: two handles on a logarithmic
        scale from 20 Hz (left end, low cut OFF) to 17000 Hz (right end, high cut OFF). Dragging a
        handle is one gesture with one undo step taken at its start, a double-click puts the
        nearer handle to its OFF end, and a right-click opens the handle's slope menu. Bound to
        masterHP, masterLP, masterHPSlope and masterLPSlope through plain parameter attachments.
        Message thread only. (RangeFader.cpp)
    */
    class RangeFader : public juce::Component,
                       public juce::TooltipClient
    {
    public:
        /** Looks the four parameters up and attaches to them; each attachment reads its
            parameter at once. */
        explicit RangeFader (PelloryEditor& owner);
        ~RangeFader() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

        /** Opens the slope menu of a handle asynchronously beside it.
            @param handle  0 low cut, 1 high cut
        */
        void showSlopeMenu (int handle);

        /** What a choice in the slope menu does: nothing for 0 (dismissed); otherwise one undo
            step, then the handle's slope index becomes result - 1 as one complete gesture.
            @param handle  0 low cut, 1 high cut
            @param result  the chosen item id 1..5 ("12 dB / oct" .. "36 dB / oct"), or 0
        */
        void applySlopeChoice (int handle, int result);

        /** The x position in pixels of a frequency on the strip's scale. */
        float xForFrequency (float hz) const;

        /** The frequency in Hz under an x position (clamped to the scale's ends). */
        float frequencyForX (float x) const;

        /** The handle nearer to an x position: 0 low cut (also on a tie), 1 high cut, -1 when x
            lies outside the strip. */
        int handleAt (float x) const;

        /** The text in a handle's value box: "OFF", or the frequency and the slope, such as
            "120 Hz / 24 dB" or "1.25 kHz / 12 dB". */
        juce::String valueText (int handle) const;

        /** True when a handle sits at its OFF end (low cut at or below 20.5 Hz, high cut at or
            above 16900 Hz). */
        bool isOff (int handle) const;

        PelloryEditor& editor;
        juce::RangedAudioParameter* hpParam = nullptr;
        juce::RangedAudioParameter* lpParam = nullptr;
        juce::RangedAudioParameter* hpSlopeParam = nullptr;
        juce::RangedAudioParameter* lpSlopeParam = nullptr;

        /** masterHP and masterLP in Hz. */
        float hpHz = 20.0f, lpHz = 17000.0f;

        /** Slope choice indices 0..4 of the two handles: index i is 12 + 6 i dB per octave. */
        int hpSlope = 0, lpSlope = 0;

        /** The handle being dragged or hovered: -1 none, 0 low cut, 1 high cut. */
        int dragging = -1, hover = -1;

        /** The masterHP and masterLP knob curves are on (kept by the window's refresh). */
        bool curveOn[2] { false, false };

        std::unique_ptr<juce::ParameterAttachment> hpAttachment, lpAttachment,
                                                   hpSlopeAttachment, lpSlopeAttachment;

    private:
        void dragTo (float x);
        juce::ParameterAttachment* attachmentFor (int handle) const;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeFader)
    };

    //==============================================================================
    /** The keyboard of the keytrack strip: four octaves, MIDI 36 to 84 (29 white keys). A press
        plays the key (louder lower on the key), a drag to another key plays that one and then
        releases the last, and letting go releases it; the notes go to the processor's MIDI queue.
        Shows the sounding key and the home key. Message thread only. (KeytrackStrip.cpp)
    */
    class Keyboard : public juce::Component,
                     public juce::TooltipClient
    {
    public:
        /** The lowest and the highest key. */
        static constexpr int lowestNote = 36, highestNote = 84;

        explicit Keyboard (PelloryProcessor& processor);
        ~Keyboard() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

        /** The MIDI note under a point, -1 for none. In the top 60 % the black keys win. */
        int noteAt (juce::Point<int> p) const;

        PelloryProcessor& processor;

        /** The key held by the mouse, the key under the mouse, the key shown as sounding and the
            key marked as home; -1 for none. */
        int pressedNote = -1, hoverNote = -1, shownNote = -1, homeKey = 60;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Keyboard)
    };

    //==============================================================================
    /** The spring-loaded pitch-bend wheel of the keytrack strip, with the bend range up and down
        beside it; a double-click on a number opens a box to type that range in semitones. While
        idle the wheel follows the live engine's smoothed bend. Message thread only.
        (KeytrackStrip.cpp)
    */
    class BendWidget : public juce::Component,
                       private juce::Timer,
                       public juce::TooltipClient
    {
    public:
        explicit BendWidget (PelloryProcessor& processor);
        ~BendWidget() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;
        juce::String getTooltip() override;

        /** Starts or stops following the live engine's bend every 33 ms (the keytrack strip
            does it while it is open). */
        void setFollowingEngine (bool shouldFollow);
        bool isFollowingEngine() const;

        /** Sets the range the open box edits (bendUp or bendDown) to its text read as a whole
            number of semitones (0 when it is no number), limited to 0..24, as one undo step, and
            closes the box. Nothing when the box is closed. */
        void applyBox();

        PelloryProcessor& processor;

        /** The box for typing a range; hidden until a number is double-clicked. */
        juce::TextEditor rangeBox;

        /** The range the box edits: -1 none, 0 bendUp, 1 bendDown. */
        int boxTarget = -1;

        /** The wheel position shown, -1..1 (up is positive). */
        float bend = 0.0f;

        /** True while the mouse drives the wheel. */
        bool dragging = false;

    private:
        void dragStep (float y);
        void closeBox();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BendWidget)
    };

    //==============================================================================
    /** An on/off switch drawn as a small pill with a sliding dot and its text beside it. */
    class PillSwitch : public juce::ToggleButton
    {
    public:
        using juce::ToggleButton::ToggleButton;

        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    };

    //==============================================================================
    /** The keytrack strip along the bottom of the window: the bend wheel, the keyboard, the
        LEGATO and ALWAYS switches and the GLIDE knob. While it is shown, every 33 ms it shows
        the sounding key and, while key tracking is on, keeps the state's home key on the kick's
        root. Message thread only. (KeytrackStrip.cpp)
    */
    class KeyBar : public juce::Component,
                   private juce::Timer
    {
    public:
        /** The strip's height when open, in unscaled pixels. */
        static constexpr int openHeight = 62;

        explicit KeyBar (PelloryProcessor& processor);
        ~KeyBar() override;

        void paint (juce::Graphics&) override;
        void resized() override;
        void timerCallback() override;

        /** Shown, the strip and its bend wheel poll every 33 ms; hidden, neither runs. */
        void visibilityChanged() override;

        /** True while the strip's or the bend wheel's 33 ms poll runs. */
        bool isPolling() const;

        PelloryProcessor& processor;
        BendWidget bend;
        Keyboard keyboard;
        juce::Slider glideSlider;
        juce::Label glideCaption, glideValue;
        PillSwitch legatoSwitch { "LEGATO" }, alwaysSwitch { "ALWAYS" };
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> glideAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> legatoAttachment, alwaysAttachment;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyBar)
    };

    /** A speech bubble in the accent colour with a title, a body and "GOT IT": the first-run
        help bubble and, as a second instance, the phase-lock tip. A press anywhere on it calls
        onClose. */
    class HelpHint : public juce::Component
    {
    public:
        HelpHint();
        ~HelpHint() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** Called by a press on the bubble; may be empty. */
        std::function<void()> onClose;
        juce::String title;
        juce::String body;
        /** x of the pointer on the top edge, in pixels; negative for none. */
        float arrowX = 0.0f;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpHint)
    };

    /** The window's tooltip window, present while help is on: tips show after 1.5 s and a
        component's tip goes away after about 5.5 s of uninterrupted hovering. */
    class HelpTips : public juce::TooltipWindow
    {
    public:
        explicit HelpTips (juce::Component* parent);
        ~HelpTips() override;

        juce::String getTipFor (juce::Component&) override;

        /** Records a query for a component's tip at nowMs (the framework's millisecond
            counter); false once the same component has been asked without a break for longer
            than shownLimitMs, which hides its tip until the next hover. */
        bool isWithinShownLimit (juce::Component&, juce::uint32 nowMs);

        static constexpr int delayMs = 1500;
        static constexpr juce::uint32 shownLimitMs = 5500;
        /** Queries further apart than this start a new hover (the tooltip window asks every 123 ms). */
        static constexpr juce::uint32 hoverGapMs = 500;

    private:
        juce::Component::SafePointer<juce::Component> tipComponent;
        juce::uint32 tipStartMs = 0;
        juce::uint32 lastQueryMs = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HelpTips)
    };

    //==============================================================================
    /** The card over the whole window where an imported kick's treatment is chosen: SAMPLE or
        SYNTHESIS with a crossover, or CANCEL. Also used to re-analyse the loaded kick.
        (PluginEditorImport.cpp) */
    class ImportPanel : public juce::Component
    {
    public:
        explicit ImportPanel (PelloryEditor& owner);
        ~ImportPanel() override;

        /** Sets the texts and shows the panel in front with the keyboard focus.
            @param reanalyse  the buttons read "TO SAMPLE" and "TO SYNTHESIS"
        */
        void show (const juce::String& title, const juce::String& subtitle, bool reanalyse);

        /** Sets the crossover in Hz and its label, without notifying. */
        void setCrossover (double hz);

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::TextButton sampleButton { "SAMPLE" }, synthButton { "SYNTHESIS" }, cancelButton { "CANCEL" };
        juce::ToggleButton samplerToggle { "NO CROSSOVER (SAMPLER)" };
        juce::Slider crossover;
        juce::Label crossoverLabel, crossoverValue;
        juce::String title, subtitle;
        PelloryEditor& editor;

    private:
        void samplerClicked();

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportPanel)
    };

    /** A small box over the curve editor with a message, a "don't show again" toggle, OK and an
        optional CANCEL: the draw-mode notice, and with other texts the INIT confirmation.
        (PluginEditorImport.cpp) */
    class DrawNotice : public juce::Component
    {
    public:
        DrawNotice();
        ~DrawNotice() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::Label message;
        juce::ToggleButton dontShow { "Don't show this again" };
        juce::TextButton okButton { "OK" }, cancelButton { "CANCEL" };

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawNotice)
    };

    //==============================================================================
    // The window's members, in construction order. Public for the developer harness and tests.
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    /** The kick mode seen by the last mode layout. */
    bool layoutSynth = false, layoutHasSource = false;

    PelloryProcessor& processor;

    /** Constructed before any child and set on the window, so every child inherits it. */
    KickLookAndFeel lookAndFeel;

    /** The maker's wordmark drawn in the footer. */
    juce::Image wordmark;

    juce::TextButton initButton { "INIT" }, importButton { "IMPORT" }, playButton { "PLAY" };
    ArrowButton undoButton { false }, redoButton { true };
    juce::ComboBox presetBox;
    juce::TextButton presetSaveButton { "SAVE" };
    juce::TextButton presetPrevButton { juce::String::fromUTF8 ("\xe2\x80\xb9") },
                     presetNextButton { juce::String::fromUTF8 ("\xe2\x80\xba") };
    juce::TextButton clickPrevButton { juce::String::fromUTF8 ("\xe2\x80\xb9") },
                     clickNextButton { juce::String::fromUTF8 ("\xe2\x80\xba") };

    /** EXPORT: a click saves the kick as a WAV file, a drag carries the WAV out of the window. */
    ExportButton exportButton { processor };

    juce::TextButton pitchTab { "PITCH" }, ampTab { "AMP" }, clickTab { "CLICK" },
                     distTab { "DIST" }, harmTab { "HARM" };

    /** The curve tabs with the curve each shows, in order from the left. */
    std::vector<std::pair<juce::TextButton*, EnvelopeEditor::Target>> tabs;

    juce::Label lengthCaption, lengthValue;
    juce::Slider lengthSlider;
    std::unique_ptr<SliderAttachment> lengthAttachment;

    juce::ToggleButton keytrackButton { "KEYTRACK" };
    std::unique_ptr<ButtonAttachment> keytrackAttachment;

    KeyBar keyBar;

    /** The keytrack strip's rectangle, written by resized. */
    juce::Rectangle<int> stripArea;

    /** The keytrack strip's current height in unscaled pixels: 0 closed, KeyBar::openHeight open. */
    int stripHeight = 0;

    /** The KEYTRACK state the refresh last acted on. */
    bool keytrackShown = false;

    /** True from a press on KEYTRACK until its release. */
    bool keytrackPressed = false;

    /** Opens and closes the keytrack strip. */
    Slide slide { *this };

    juce::Label rootCaption, rootLabel;
    juce::TextButton zeroCentsButton { "0 CT" };

    EnvelopeEditor envelopeEditor;

    juce::ToggleButton oscButton { "OSC" }, noiseButton { "NOISE" };
    std::unique_ptr<ButtonAttachment> noiseAttachment, oscAttachment;

    Knob oscHarmKnob, oscDriveKnob, oscPhaseKnob, oscGainKnob,
         oscH2Knob, oscH3Knob, oscH4Knob, pitchOffsetKnob;

    juce::ToggleButton clickButton { "CLICK" };
    std::unique_ptr<ButtonAttachment> clickAttachment;
    juce::ComboBox clickBox;
    juce::StringArray userClickNames, presetNames;

    /** The status line of the footer and the wall-clock time in milliseconds when it expires. */
    juce::String toastText;
    juce::int64 toastExpiry = 0;

    int listPollCount = 0;

    Knob clickGainKnob, clickPitchKnob, clickStartKnob, clickLengthKnob, clickHPKnob, clickLPKnob;

    juce::TextButton modeSwitch, drawButton { "DRAW" };

    bool drawNoticeShown = false, drawNoticeOff = false, initConfirmOff = false;
    juce::File pendingImportFile;
    bool reanalysePending = false;
    std::unique_ptr<juce::FileChooser> importChooser;

    /** The import choice panel, hidden until a file is chosen or dropped. */
    ImportPanel importPanel { *this };

    /** The draw-mode notice, hidden until a press outside the curve editor while drawing. */
    DrawNotice drawNotice;

    /** The INIT confirmation, hidden until INIT is pressed while the confirmation is on. */
    DrawNotice initConfirm;

    juce::ComboBox fxBox;
    std::unique_ptr<ComboBoxAttachment> fxAttachment;

    Knob distAmtKnob, distMixKnob, distGainKnob, distHPKnob, distLPKnob,
         velocityKnob, outGainKnob, eqShapeKnob;

    RangeFader rangeFader;
    Fader punchFader, bodyFader, tailFader;

    /** The box for typing a region boundary in Hz; hidden until a region fader is right-clicked. */
    juce::TextEditor regionBox;

    /** The region the box edits: 0 PUNCH, 1 BODY, 2 TAIL, -1 none. */
    int regionBoxIndex = -1;

    juce::TextButton clickSaveButton { "SAVE" }, scaleButton { "100%" };

    /** The window scale, 0.5..1.5. */
    float guiScale = 1.0f;

    /** The scale the host asked for through setScaleFactor (1 until it does). */
    float hostScale = 1.0f;

    /** The preview render handed to the curve editor. */
    juce::AudioBuffer<float> previewBuffer;

    /** The processor's state version the last refresh acted on. */
    int seenStateVersion = -1;

    /** Timer ticks since the window opened. */
    int tickCount = 0;

    /** The ids the window listens to (every parameter). */
    juce::StringArray listenedParams;

    /** The 22 knobs in construction order. */
    std::vector<Knob*> knobs;

    /** The 13 knobs with a knob curve and their curve slots 0..12. */
    std::vector<std::pair<Knob*, int>> curveKnobs;

    /** Layout rectangles written by resized, unscaled window pixels. */
    juce::Rectangle<int> headerArea, tabStripArea, envelopeArea, oscArea, clickArea, fxArea, toastArea;

    /** Folder openers started by openFolder that may still be running. */
    std::vector<std::unique_ptr<juce::ChildProcess>> folderOpeners;

    HelpToggle helpButton;
    std::unique_ptr<HelpTips> helpTips;
    HelpHint helpHint;
    HelpHint lockTip;
    bool lockTipSeen = false;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // Construction, one section of the window each (PluginEditorSections.cpp).
    void buildHeader();
    void buildCurveTabs();
    void buildCurveEditor (bool logTime);
    void buildOscColumn();
    void buildClickColumn();
    void buildFxColumn();
    void buildKeytrackStrip();
    void buildPanels (const EditorSettings::Startup& startup);

    /** The drag starts that show a knob's or fader's curve: its tab or its knob curve. */
    void showCurvesWhenControlsAreTouched();

    /** Puts one undo step before every knob, fader and LENGTH gesture, ahead of its curve. */
    void takeUndoStepBeforeGestures();

    /** Gives every control of the window its help text. */
    void assignHelpTexts();

    /** Lays a knob out in a cell: name at the bottom, value above it, the largest square above. */
    static void placeKnob (Knob& knob, juce::Rectangle<int> cell);

    /** The fader of a region box index (0 PUNCH, 1 BODY, 2 TAIL). */
    Fader& regionFader (int index);

    void layoutHeader();
    void placeHelpHint();
    void layoutTabStrip();
    void layoutColumns (juce::Rectangle<int> band);
    void layoutOscColumn();
    void layoutClickColumn();
    void layoutFxColumn();

    /** Lays a row of knobs out in cells of one width at the top of a column, at most 96 high,
        and takes the row off the column. */
    static void placeKnobRow (juce::Rectangle<int>& column, std::initializer_list<Knob*> row, int cellWidth);

    // Steps of the periodic refresh (PluginEditorRefresh.cpp).
    void refreshKeytrackStrip();
    void refreshNoteFlash();
    void refreshToast();
    void refreshState();

    /** Marks the state version as seen, renders the preview and hands it with the published
        curves to the curve editor. */
    void refreshCurveEditorAndPreview();

    /** Shows the draw notice with its switch unticked, whatever the user chose before. */
    void raiseDrawNotice();
    void refreshClickBoxText();
    void pollLibraries();
    void refreshRootText();
    void refreshPresetBoxText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelloryEditor)
};
