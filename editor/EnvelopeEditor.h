#pragma once

#include "engine/EnvelopeSet.h"
#include "processor/StrokeTool.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

class PelloryProcessor;

/** The curve editor: shows one curve of the kick over the kick's preview waveform and edits a
    private working copy of the processor's published curves.

    The working copy is a snapshot. refreshFromProcessor replaces it whole with the published
    curves, and commit hands it whole back to the processor; edits in between touch only the
    working copy. The editor has no clock of its own: the main window hands it each preview render
    (setWaveform) and tells it when to read the processor's curves again.

    Geometry. The plot is the rectangle (52, 36, W, H) of plotArea: margins of 52 px left, 36 px
    top, 16 px right and 22 px bottom. Curve times t are fractions of the kick's length. The
    horizontal axis runs in axis units 0..1: on the LIN axis an axis unit is a time, on the LOG axis
    a = ln (1 + 40 t) / ln 41. The view (viewStart..viewEnd) is the visible stretch of that axis.
    Pitch values are drawn at their sounding pitch (the curve's Hz times 2^(pitchOffset / 12)) on a
    logarithmic scale from 20 Hz to 4000 Hz; every other curve runs 0..1 from bottom to top.

    Message thread only.
*/
class EnvelopeEditor : public juce::Component,
                       public juce::TooltipClient
{
public:
    /** The curve shown. */
    enum class Target : int
    {
        pitch = 0,    ///< the pitch curve, Hz
        amp = 1,      ///< the oscillator's amplitude, 0..1
        clickAmp = 2, ///< the click layer's amplitude, 0..1
        dist = 3,     ///< the effect stage's wet mix, 0..1
        harm = 4,     ///< the harmonics level, 0..1
        curve = 5     ///< the knob curve of slot curveId, 0..1 (the knob's normalised value)
    };

    /** The tools of draw mode; the number is the one handed to the drawn-wave back end. */
    using DrawTool = StrokeTool;

    /** The plot's margins in pixels: the plot is (plotLeft, plotTop, W, H), with plotRightMargin
        and plotBottomMargin left free on the other sides. */
    static constexpr float plotLeft = 52.0f;
    static constexpr float plotTop = 36.0f;
    static constexpr float plotRightMargin = 16.0f;
    static constexpr float plotBottomMargin = 22.0f;

    /** Builds the editor on a processor, which must outlive it, and reads its curves. */
    explicit EnvelopeEditor (PelloryProcessor& processorToEdit);
    ~EnvelopeEditor() override;

    //==============================================================================
    /** Called with the new logTime when the user flips the LIN/LOG switch. */
    std::function<void (bool)> onLogTimeChanged;

    /** Called on the first move of a point drag on the pitch curve whose selection holds a
        phase-locked point. */
    std::function<void()> onLockedPoint;

    /** Status and error texts for the user (the main window shows them as toasts). */
    std::function<void (const juce::String&)> onStatus;

    /** Brightness 0..1 of the note flash, written by the main window before it repaints. */
    float noteFlash = 0.0f;

    /** Knob-curve slot 0..14 shown while target is Target::curve. */
    int curveId = 0;

    /** Draw mode on. */
    bool drawMode = false;

    /** Tool chosen in the tool menu. */
    DrawTool drawTool = DrawTool::complex;

    /** Tool of the stroke in progress: the chosen tool as changed by modifier keys. */
    DrawTool strokeTool = DrawTool::complex;

    /** The stroke in progress: time in seconds from the kick's start, amplitude -1..1. */
    std::vector<std::pair<float, float>> stroke;

    /** Region handle being dragged: 0 ATTACK, 1 PUNCH, 2 BODY, 3 TAIL, -1 none. */
    int regionDrag = -1;

    /** The dragged region-gain parameter's value in dB when its drag began. */
    float regionDragStartGain = 0.0f;

    /** Mouse position where the region drag began, component pixels. */
    juce::Point<float> regionDragStartPos;

    /** The current point or handle drag has moved at least once. */
    bool dragMoved = false;

    /** The note about released automatic phase locks has been shown by this editor. */
    bool autoLockNoticeShown = false;

    /** The box for typed values; a hidden child until a point's value is typed. */
    juce::TextEditor valueBox;

    /** Index of the point the value box edits, -1 while it is closed. */
    int valueBoxPoint = -1;

    /** Bumped by each popup click; a delayed context menu opens only while it holds the value it
        captured. */
    int clickSerial = 0;

    /** Last mouse position seen by mouseMove, component pixels; read by getTooltip. */
    juce::Point<float> mousePos;

    /** The processor whose curves are edited. */
    PelloryProcessor& processor;

    /** The private working copy of the processor's curves. */
    EnvelopeSet workingSet;

    /** The curve shown. */
    Target target = Target::pitch;

    /** LOG time axis on; change it with setLogTime. */
    bool logTime = false;

    /** The visible stretch of the time axis in axis units, 0 <= viewStart < viewEnd <= 1. */
    float viewStart = 0.0f, viewEnd = 1.0f;

    /** The scroll thumb is being dragged. */
    bool thumbDrag = false;

    /** x offset in pixels of the mouse inside the thumb when its drag began. */
    float thumbGrab = 0.0f;

    /** Mono mix of the last preview render (no channels until the first). */
    juce::AudioBuffer<float> monoPreview;

    /** Length in seconds that the preview render stands for. */
    float lengthSeconds = 1.0f;

    /** Sample rate of the preview render, Hz. */
    double sampleRate = 44100.0;

    /** The waveform backdrop in component pixels, rebuilt by rebuildWavePath. */
    juce::Path wavePath;

    /** Selected point indices of the shown curve; may hold indices past its end after a refresh. */
    std::set<int> selection;

    /** A rubber-band selection is in progress. */
    bool rubberBand = false;

    /** The rubber band, component pixels. */
    juce::Rectangle<float> rubberBandRect;

    /** Index of the point grabbed by the current drag, -1 when none. */
    int dragPoint = -1;

    /** Index of the segment whose tension handle is dragged, -1 when none. */
    int dragHandle = -1;

    /** Index of the point under the mouse, -1 when none. */
    int hoverPoint = -1;

    /** Index of the segment whose tension handle is under the mouse, -1 when none. */
    int hoverHandle = -1;

    /** Tension of the segment when its handle drag began. */
    float dragStartTension = 0.0f;

    /** Mouse position where the point or handle drag began, component pixels. */
    juce::Point<float> dragStartPos;

    /** The shown curve's points when a point drag began. */
    std::vector<EnvelopePoint> dragStartPoints;

    /** Points copied for pasting, shared by every curve editor of the loaded plug-in. */
    static std::vector<EnvelopePoint> clipboard;

    //==============================================================================
    // Keys, point menu and typed values (EnvelopeEditorKeys.cpp)

    /** The curve editor's keyboard commands: delete, undo and redo, select all, copy and paste of
        points, escape, panning with the arrows and zooming with + and -. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** The delete key: takes an undo step and deletes the selection, or the hovered point when
        nothing is selected (never the first or the last point through the hover). */
    void deleteKey();

    /** Copies the selected points into the clipboard (emptying it first) and reports the count. */
    void copyPoints();

    /** Pastes the clipboard's points onto the shown curve, shifted so that the earliest lands under
        the mouse when the mouse is inside the plot, at their own times otherwise; selects them.
        @param mouse  the mouse position, component pixels
    */
    void pastePoints (juce::Point<float> mouse);

    /** Deletes the selected points that may be deleted (the first point never, the last only on
        the pitch curve) and commits. The caller takes the undo step. */
    void deleteSelected();

    /** Before a pitch edit of a SYNTHESIS kick: releases the automatic phase locks of the points
        from index from on (every lock of a fully locked legacy curve). Neither commits nor
        repaints.
        @returns  the number of points whose lock was released
    */
    int releaseAutoLocksFrom (int from);

    /** The points a menu action applies to: the selection when the clicked point is in it or no
        point was clicked, else the clicked point alone.
        @param clicked  index of the clicked point, -1 for none
    */
    std::vector<int> menuTargets (int clicked) const;

    /** The point menu's items for a click on point clicked (-1 for none), with their ids. */
    juce::PopupMenu buildMenu (int clicked) const;

    /** Opens the point menu asynchronously at a screen position; its result goes to menuAction.
        @param clicked      index of the clicked point, -1 for none
        @param screenPoint  screen position, pixels
    */
    void showMenu (int clicked, juce::Point<int> screenPoint);

    /** Carries out the point menu's result (0 = dismissed): takes the keyboard focus and, for any
        other result, one undo step before the item's action.
        @param result   the chosen item's id
        @param clicked  index of the clicked point, -1 for none
    */
    void menuAction (int result, int clicked);

    /** Locks the given pitch points (other than the first) at their current phase, or unlocks them
        all when every one is locked, then commits. */
    void setPhaseLocks (const std::vector<int>& indices);

    /** Thins the shown curve out (at most 64 points) and commits when it lost points. */
    void simplifyCurve();

    /** Shows the value box beside point index with its sounding note and cents. */
    void openValueBox (int index);

    /** Applies a typed text to the value box's point (and the selection it belongs to): a note,
        cents or Hz on the pitch curve, percent on the other curves, the knob's own text on a knob
        curve. Takes one undo step when it changes anything. */
    void applyTypedValue (const juce::String& text);

    /** Reads a typed pitch: a note name with optional octave and cents (F, F1, F#1 +20, Bb2),
        cents relative to the nearest semitone (+20, -13 ct) or a frequency (72.7, 72.7 Hz).
        @param text       the typed text
        @param currentHz  the sounding pitch the text is relative to, Hz
        @returns          a fractional MIDI note number (60 = C3, 69 = 440 Hz), or -1 when the
                          text cannot be read or gives a note below 0
    */
    static float parseTypedPitch (const juce::String& text, float currentHz);

    //==============================================================================
    /** The working curve of the target (clickAmp for a value outside the enumeration; the knob
        curve of slot clamp (curveId, 0, 14) for Target::curve). */
    Envelope& env();

    /** As env(), read-only. */
    const Envelope& env() const;

    /** The plot rectangle (52, 36, W, H) in component pixels; W and H are never negative. */
    juce::Rectangle<float> plotArea() const;

    /** Axis position 0..1 of a normalised time on the current axis (t is clamped to 0..1). */
    float timeToAxis (float t) const;

    /** Normalised time of an axis position on the current axis. */
    float axisToTime (float a) const;

    /** Pixel x of a normalised time; not clamped, so times outside the view land outside the
        plot. */
    float timeToX (float t) const;

    /** Axis position of a pixel x; pixels left of the plot give viewStart, right of it viewEnd. */
    float xToAxis (float x) const;

    /** Normalised time 0..1 of a pixel x. */
    float xToTime (float x) const;

    /** Pixel y of a value of the shown curve (Hz of the curve on the pitch target, 0..1 on every
        other); values outside the scale land on the plot's edges. */
    float valueToY (float v) const;

    /** Value of the shown curve at pixel y: Hz of the curve on the pitch target (so that the
        sounding pitch lands under the mouse), 0..1 on every other. */
    float yToValue (float y) const;

    /** Moves the view by delta axis units, keeping its width and stopping at 0 and 1. */
    void panBy (float delta);

    /** Scales the view's width by factor (below 1 zooms in) about an axis position that keeps
        its place in the plot. The width never falls below half a millisecond of the kick (nor
        below 0.0002) and never exceeds the whole axis. */
    void zoomAround (float centre, float factor);

    /** Where the tension handle of segment i (points i and i + 1 of env()) is drawn: on the
        curve at the segment's middle time. The segment must exist. */
    juce::Point<float> handlePos (int segment) const;

    /** Index of the point drawn less than 9 px from position, the highest index when several
        are; -1 when none. Points beyond the kick's end or outside the view are never hit. */
    int hitPoint (juce::Point<float> position) const;

    /** The drawn line of a curve, sampled once per pixel column across the plot.
        @param envelope    the curve
        @param pitchScale  true for the pitch scale (with the pitch offset), false for 0..1
    */
    juce::Path curvePath (const Envelope& envelope, bool pitchScale) const;

    /** Value text of a knob-curve value: the knob parameter's own text and unit for the
        normalised value v, or a percentage when the slot names no parameter. */
    juce::String curveValueText (float v) const;

    /** The scroll thumb: at least 14 px wide, 5 px high, 1 px below the plot. */
    juce::Rectangle<float> scrollThumb() const;

    /** Replaces the working copy by the processor's published curves; a knob curve shown but not
        in use becomes a flat line at its knob (in the working copy only). Keeps the selection,
        the view and the waveform. */
    void refreshFromProcessor();

    /** Sorts the shown curve's points by time, hands a copy of the whole working copy to the
        processor and moves its stateVersion. Takes no undo step. */
    void commit();

    /** Takes a new preview render (stereo renders are shown as their channels' average).
        @param render          the render, any channel count
        @param lengthSeconds   the kick's length in seconds the render stands for
        @param sampleRate      the render's sample rate, Hz
    */
    void setWaveform (const juce::AudioBuffer<float>& render, float lengthSeconds, double sampleRate);

    /** Rebuilds wavePath for the current view, axis and size, and repaints. */
    void rebuildWavePath();

    /** Switches the time axis; a change resets the view to the whole kick. */
    void setLogTime (bool shouldUseLogTime);

    /** The GLUE tool's back end: re-times the oscillator so that the spot at from lines up with
        the time to. A drag to the left, or to the right by less than half an oscillator cycle,
        locks a pitch point at to at the phase the oscillator had at from; a longer drag to the
        right cuts whole cycles out of the curves, the wave table and the click. Drags shorter
        than 0.00001 of the kick or ending in its first or last 0.1 % change nothing.
        (EnvelopeEditorGlue.cpp)
        @param from  where the drag began, seconds from the note start
        @param to    where it ended, seconds from the note start
    */
    void gluePhase (double from, double to);

    //==============================================================================
    // Draw mode, tools and stroke capture (EnvelopeEditorDraw.cpp)

    /** Switches draw mode. A change empties the stroke and the selection and sets the cursor;
        leaving draw mode also shows the whole kick again. The chosen tool is kept. */
    void setDrawMode (bool on);

    /** Opens the tool menu under the tool button, asynchronously; its result goes to
        chooseTool. */
    void showToolMenu();

    /** Carries out the tool menu's result: item 1..5 chooses the tool of that number plus one;
        0 (dismissed) changes nothing. The visible span is not checked here; the next stroke
        checks it. */
    void chooseTool (int menuResult);

    /** The icon of a tool as a path drawable in icon units around the origin (about -8..8.5). */
    static std::unique_ptr<juce::Drawable> toolIcon (DrawTool tool, juce::Colour colour);

    /** The mouse cursor of a tool, made once for all tools the first time one is asked for and
        kept until JUCE shuts down; GLUE has the standard crosshair. */
    static const juce::MouseCursor& toolCursor (DrawTool tool);

    /** The tool a stroke would get with these modifier keys: ERASER with alt, else SMOOTH with
        command, else the chosen tool. */
    static DrawTool effectiveTool (const juce::ModifierKeys& mods, DrawTool chosen);

    /** The widest visible span in ms of the kick in which a tool may start a stroke: 25 for
        COMPLEX, 100 for SMOOTH, ERASER and FADE, 1e9 (no limit) for GLUE. */
    static double drawLimitMs (DrawTool tool);

    /** The visible span of the kick in ms: the times of viewEnd and viewStart on the current
        axis, times the kick's length. */
    double visibleSpanMs() const;

    /** The visible span allows a tool to start a stroke: visibleSpanMs is at most the tool's
        limit (give or take 0.001 ms of rounding in the view's positions). */
    bool viewFitsTool (DrawTool tool) const;

    /** The hint line of the draw header for the tool chosen in the menu: the tool's hint, or
        while the view is wider than the tool's limit, the zoom that tool needs. */
    juce::String drawHint() const;

    /** The tool button's rectangle, component pixels: 118 x 16 px at the plot's top right. */
    juce::Rectangle<float> toolButtonArea() const;

    /** The LIN/LOG switch's rectangle, component pixels: 62 x 12 px at the plot's top right, in
        the row between the region strip and the plot; LIN is drawn in its left 28 px and LOG in
        its right 28 px. Clicks and the tooltip use it. */
    juce::Rectangle<float> axisSwitchArea() const;

    /** The zoom readout's box, component pixels: 360 x 12 px in the row of the LIN/LOG switch,
        ending 70 px left of the plot's right edge, or 130 px in draw mode (clear of the tool
        button). */
    juce::Rectangle<float> zoomReadoutArea() const;

    /** What the region strip draws for one region, component pixels. */
    struct RegionMarks
    {
        int region = 0;                   ///< 0 ATTACK, 1 PUNCH, 2 BODY, 3 TAIL
        float gainDb = 0.0f;              ///< the region's gain parameter, dB (0 when missing)
        juce::Rectangle<float> baseline;  ///< the line under the region
        juce::Rectangle<float> separator; ///< the line at the region's start; empty for the first region
        juce::Rectangle<float> dot;       ///< the gain marker's dot, higher for more gain
        juce::Rectangle<float> stem;      ///< the line from the dot down towards the baseline
        juce::Rectangle<float> label;     ///< the label's box; empty when the region shows no label
        juce::String text;                ///< the label: the name, then the gain unless it is 0 dB
    };

    /** The strip's regions in the current view, left to right, each clamped to the plot; a
        region narrower than 2 px is left out. Reads the region-gain parameters. */
    std::vector<RegionMarks> regionMarks() const;

    /** The current stroke as a polyline for a tool, in (seconds, amplitude), ordered by time.
        FADE and GLUE keep only the stroke's two ends; the other tools keep one point per pixel
        column (the latest pass over it) with the amplitudes smoothed (2 passes, SMOOTH at least
        6). A first point within 3 px of the plot's left edge moves to time 0. */
    std::vector<std::pair<float, float>> strokePolyline (DrawTool tool) const;

    //==============================================================================
    /** Draws the editor. (EnvelopeEditorPaint.cpp) */
    void paint (juce::Graphics&) override;

    void resized() override;

    /** The help text for the place under mousePos. (EnvelopeEditorPaint.cpp) */
    juce::String getTooltip() override;

    //==============================================================================
    /** Mouse and trackpad gestures. (EnvelopeEditorMouse.cpp) */
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseMagnify (const juce::MouseEvent&, float scaleFactor) override;

    /** A popup click's context menu is waiting for its delay to pass. */
    bool isMenuPending() const noexcept;

private:
    /** A one-shot delayed action owned by the editor. Starting it again replaces the action
        that waits, and it dies with the editor, so a pending action never outlives it. */
    class DelayedAction : private juce::Timer
    {
    public:
        ~DelayedAction() override;

        /** Runs action once, milliseconds from now, on the message thread. */
        void start (int milliseconds, std::function<void()> action);

        bool isPending() const noexcept;

    private:
        void timerCallback() override;

        std::function<void()> pending;
    };

    DelayedAction delayedMenu, delayedDelete;

    /** 2^(pitchOffset / 12) of the processor's current parameters. */
    float pitchFactor() const;

    /** The kick's length in ms from the processor's current parameters. */
    float lengthMs() const;

    /** The kick's length in seconds from the processor's current parameters, at least 10 ms. */
    float kickSeconds() const;

    /** The region strip above the plot, where the region-gain handles are. */
    juce::Rectangle<float> regionStripArea() const;

    //==============================================================================
    // Steps of the mouse gestures (EnvelopeEditorMouse.cpp)

    /** A press on the region strip: starts a region-gain drag, or a double click resets it. */
    void regionPress (const juce::MouseEvent&);

    /** A press on the scroll bar while zoomed in, not on a point: starts the thumb drag.
        @returns  false when the press is not the scroll bar's */
    bool scrollBarPress (const juce::MouseEvent&, int pointUnderMouse);

    /** A popup press: selects the point under the mouse and schedules the context menu, or on a
        double click on a pitch point opens the value box. */
    void popupPress (const juce::MouseEvent&, int pointUnderMouse);

    /** A left press: grabs a point or a tension handle, or starts a rubber band. */
    void leftPress (const juce::MouseEvent&, int pointUnderMouse);

    void thumbDragTo (float mouseX);
    void regionDragTo (float mouseY);
    void rubberBandTo (juce::Point<float> mouse, bool shift);

    /** Moves the selected points from where they were at the press (see mouseDrag). */
    void pointDragTo (const juce::MouseEvent&);

    /** Bends the grabbed segment so that it passes the mouse at its middle. */
    void handleDragTo (const juce::MouseEvent&);

    /** Deletes point p 350 ms from now, unless a later double click or the editor's end comes
        first. */
    void deleteLater (int point);

    //==============================================================================
    // Steps of painting (EnvelopeEditorPaint.cpp)

    void paintTimeGrid (juce::Graphics&) const;
    void paintAxisSwitch (juce::Graphics&) const;
    void paintZoomAndScrollBar (juce::Graphics&) const;
    void paintValueGrid (juce::Graphics&) const;
    void paintWaveform (juce::Graphics&) const;
    void paintDrawHeader (juce::Graphics&) const;
    void paintStrokePreview (juce::Graphics&) const;
    void paintKnobCurveTitle (juce::Graphics&) const;
    void paintRegionStrip (juce::Graphics&) const;
    void paintCurves (juce::Graphics&) const;
    void paintPoints (juce::Graphics&) const;

    /** The readout box beside the hovered or dragged point at (x, y). */
    void paintReadout (juce::Graphics&, const EnvelopePoint&, float x, float y) const;

    //==============================================================================
    // Steps of the phase glue (EnvelopeEditorGlue.cpp)

    /** The bend of a glue drag: a locked pitch point at b0 with lock phase frac (phaseFrom); later
        locks keep their spacing in cycles. Takes an undo step and commits only when there is a
        point to lock. */
    void glueBend (float b0, float kickLengthSeconds, double phaseFrom, double phaseTo);

    /** The cut of a glue drag: whole cycles out of every curve, the wave table and the click,
        from the drag's start a (fromSample at the host's rate) on. */
    void glueCut (float a, std::int64_t fromSample, std::int64_t cycles, double phaseFrom,
                  const EnvelopeSet& published, float kickLengthSeconds);

    /** Height 0..1 of a value within the plot on the pitch scale or the 0..1 scale. */
    float valueToHeight (float v, bool pitchScale) const;

    /** Gives the value box its return, escape and focus-lost actions. (EnvelopeEditorKeys.cpp) */
    void connectValueBox();

    /** A press in draw mode on the tool button, the region strip or (unless it is a popup click)
        the plot: opens the tool menu, ignores the press or starts a stroke.
        @returns  false when the press is not draw mode's and runs as outside draw mode
        (EnvelopeEditorDraw.cpp) */
    bool drawModeDown (const juce::MouseEvent&);

    /** A drag in draw mode: adds a point to a stroke in progress. (EnvelopeEditorDraw.cpp) */
    void drawModeDrag (const juce::MouseEvent&);

    /** A release in draw mode: hands the finished stroke to the glue or the drawn-wave back end
        and empties it. (EnvelopeEditorDraw.cpp) */
    void drawModeUp();

    /** The mouse cursor in draw mode: the tool's cursor over the plot, else the arrow.
        (EnvelopeEditorDraw.cpp) */
    void drawModeCursor (const juce::MouseEvent&);

    /** The stroke point of a mouse position: (seconds from the kick's start, amplitude -1..1). */
    std::pair<float, float> strokePointAt (juce::Point<float> position) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeEditor)
};
