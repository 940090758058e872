/*
 * Turns mouse input on the curve editor into edits of the shown curve, its selection, the region
 * gains and the visible time range. A press chooses what will be dragged and records the starting
 * state, mouseDrag then dispatches on those fields, and mouseUp clears them. Edits to points and
 * tensions push an undo step before the curve changes and end in commit(). The context menu and
 * the deletion of a point run after a delay, so a later click can cancel or replace them.
 */
#include "editor/EnvelopeEditor.h"

#include "editor/PopupClick.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** A tension handle is grabbed when the mouse is nearer than this, px. */
    constexpr float handleHitRadius = 7.0f;

    /** Gap kept between a moved point and its unselected neighbours, as a fraction of the kick. */
    constexpr float neighbourGap = 0.002f;

    /** Width of the grab zone at the start of each region in the strip, px. */
    constexpr float regionHandleWidth = 14.0f;

    // A second popup click within this time bumps clickSerial, and popupPress then drops the
    // waiting menu.
    constexpr int contextMenuDelayMs = 260;
    constexpr int deleteDelayMs = 350;

    // Indexed by region number, 0 to 3, in order from the start of the kick to its end.
    const auto& regionGainIds = KickParams::regionGainIds;

    /** Speed factor of point and handle drags: a fifth with command held. */
    float fineFactor (const juce::MouseEvent& e)
    {
        // JUCE reports Cmd here on macOS and Ctrl on Windows and Linux.
        return e.mods.isCommandDown() ? 0.2f : 1.0f;
    }

    /** Index of the lowest segment whose tension handle lies within reach of position; -1 when
        none. Segments that end beyond the kick's end have no handle to grab. */
    int hitHandle (const EnvelopeEditor& editor, juce::Point<float> position)
    {
        const auto& points = editor.env().points;

        // Handle i bends the segment from point i to point i + 1. Writing the test as i + 1 < size
        // keeps an empty curve from wrapping the unsigned count.
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            // The margin lets a segment that ends at 1, give or take rounding, keep its handle.
            // paintCurves draws handles up to the same limit.
            if (points[i + 1].t > 1.0001f)
                continue;

            if (editor.handlePos ((int) i).getDistanceFrom (position) < handleHitRadius)
                return (int) i;
        }

        return -1;
    }

    // A null pointer, which JUCE returns when nothing has the focus, casts to null and so gives
    // false.
    bool isTextEditor (const juce::Component* c)
    {
        return dynamic_cast<const juce::TextEditor*> (c) != nullptr;
    }

    /** The time a dragged point k may take: between its nearest unselected neighbours at the
        drag's start (less the gap), within 0.002..0.998, the last pitch point up to 1. */
    float boundedTime (float wanted, int k, int n, const std::set<int>& selection,
                       const std::vector<EnvelopePoint>& startPoints)
    {
        const auto startCount = (int) startPoints.size();
        // Used when all points before k are selected as well, or when there are none.
        auto lower = neighbourGap;

        // Selected neighbours are skipped because they move along with k. With points at 0, 0.1,
        // 0.2 and 0.5 and points 1 and 2 selected, point 2 may go from 0 + 0.002 to 0.5 - 0.002 =
        // 0.498.
        for (int j = k - 1; j >= 0; --j)
        {
            if (selection.count (j) == 0)
            {
                lower = startPoints[(size_t) j].t + neighbourGap;
                break;
            }
        }

        auto upper = 1.0f;

        if (k < n - 1)
        {
            upper = 1.0f - neighbourGap;

            for (int j = k + 1; j < std::min (n, startCount); ++j)
            {
                if (selection.count (j) == 0)
                {
                    upper = startPoints[(size_t) j].t - neighbourGap;
                    break;
                }
            }
        }

        // Neighbours closer than twice the gap make lower exceed upper, which this form still
        // handles. Between 0.500 and 0.503 the bounds are 0.502 and 0.501: a wanted 0.4 gives
        // 0.502 and a wanted 0.6 gives 0.501, both between the neighbours.
        return wanted < lower ? lower : std::min (wanted, upper);
    }

    /** A pitch of the curve moved so that it sounds on the nearest equal-tempered semitone. */
    float snappedToSemitone (float v, float pitchFactor)
    {
        // Note 69 is 440 Hz. The factor is multiplied in to find the sounding note and divided out
        // again, so the result is a curve value: with a factor of 2, v = 225 sounds at 450 Hz,
        // which is note 69.39, rounds to 69 and returns 220.
        const auto note = std::round (12.0f * std::log2 (v * pitchFactor / 440.0f) + 69.0f);
        return 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f) / pitchFactor;
    }
}

//==============================================================================
/** Takes the keyboard focus on hover, so that the editor's keys work without a click, unless
    something else is being typed into, a modal component runs or the host is in the background. */
static void grabFocusOnHover (EnvelopeEditor& editor)
{
    // The argument true also counts a child that holds the focus. An open value box must keep its
    // focus, or hovering would interrupt the typing.
    if (editor.hasKeyboardFocus (true) || editor.valueBox.isVisible())
        return;

    if (! juce::Process::isForegroundProcess())
        return;

    // JUCE looks up the focused component across its windows, so a text field outside this editor
    // keeps its focus too.
    if (isTextEditor (juce::Component::getCurrentlyFocusedComponent()))
        return;

    if (juce::Component::getCurrentlyModalComponent() != nullptr)
        return;

    editor.grabKeyboardFocus();
}

void EnvelopeEditor::mouseEnter (const juce::MouseEvent&)
{
    grabFocusOnHover (*this);
}

void EnvelopeEditor::mouseMove (const juce::MouseEvent& e)
{
    // Kept for getTooltip, which receives no position of its own.
    mousePos = e.position;
    grabFocusOnHover (*this);

    const auto p = hitPoint (e.position);
    // A point wins over a handle at the same place, as it does in leftPress.
    const auto h = p < 0 ? hitHandle (*this, e.position) : -1;

    // Moves that stay on the same point or handle cause no repaint.
    if (p != hoverPoint || h != hoverHandle)
    {
        hoverPoint = p;
        hoverHandle = h;
        repaint();
    }

    if (drawMode)
    {
        drawModeCursor (e);
        return;
    }

    setMouseCursor (p >= 0 ? juce::MouseCursor::DraggingHandCursor
                           : h >= 0 ? juce::MouseCursor::UpDownResizeCursor
                                    : juce::MouseCursor::NormalCursor);
}

void EnvelopeEditor::mouseExit (const juce::MouseEvent&)
{
    // Without this, paintPoints would go on drawing the readout of the point last hovered.
    hoverPoint = -1;
    hoverHandle = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

//==============================================================================
void EnvelopeEditor::mouseDown (const juce::MouseEvent& e)
{
    // A click takes the focus without the checks that hovering makes.
    grabKeyboardFocus();

    if (drawMode)
    {
        // The tool button, the region strip and strokes in the plot belong to draw mode.
        if (drawModeDown (e))
            return;
    }
    else if (axisSwitchArea().contains (e.position))
    {
        setLogTime (! logTime);
        repaint();

        if (onLogTimeChanged)
            onLogTimeChanged (logTime);

        return;
    }
    else if (regionStripArea().contains (e.position))
    {
        regionPress (e);
        return;
    }

    const auto p = hitPoint (e.position);

    // Tested ahead of the mouse button, so a popup click on the bar scrolls as well.
    if (scrollBarPress (e, p))
        return;

    if (isPopupClick (e.mods))
        popupPress (e, p);
    else
        leftPress (e, p);

    repaint();
}

void EnvelopeEditor::regionPress (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    const auto borders = workingSet.regions();
    // Region i runs from starts[i] to ends[i]; together the four cover 0..1 without gaps.
    const float starts[] = { 0.0f, borders.attackEnd, borders.punchEnd, borders.bodyEnd };
    const float ends[] = { borders.attackEnd, borders.punchEnd, borders.bodyEnd, 1.0f };

    // The first 14 px of each region grab it, even a narrower one; an earlier region wins.
    int r = -1;

    for (int i = 0; i < 4 && r < 0; ++i)
    {
        const auto x = timeToX (starts[i]);

        // A region no longer than 0.0001 of the kick has no grab zone. With regions starting at x
        // = 100 and x = 106, a press at 108 lies in both zones and takes the first, while a press
        // at 115 takes the second.
        if (ends[i] - starts[i] > 0.0001f && x <= pos.x && pos.x < x + regionHandleWidth)
            r = i;
    }

    // Outside the grab zones the region under the mouse is taken, and a border belongs to the
    // later region. With borders at 0.1, 0.3 and 0.6, t = 0.25 gives region 1 and t = 0.6 gives
    // region 3.
    if (r < 0)
    {
        const auto t = xToTime (pos.x);
        r = t < borders.attackEnd ? 0 : t < borders.punchEnd ? 1 : t < borders.bodyEnd ? 2 : 3;
    }

    regionDrag = r;
    regionDragStartPos = pos;
    regionDragStartGain = 0.0f;

    if (auto* value = processor.parameters.getRawParameterValue (regionGainIds[(size_t) r]))
        regionDragStartGain = value->load();

    // Clearing regionDrag keeps a movement before the button is released from setting a gain
    // again, counted from the old start.
    if (e.getNumberOfClicks() > 1)
    {
        processor.setParam (regionGainIds[(size_t) r], 0.0f);
        regionDrag = -1;
        repaint();
    }
}

// Takes the press when it falls in a band around the bar that is taller than the 5 px drawn. A
// point under the mouse goes first, and with the whole kick in view there is nothing to scroll.
bool EnvelopeEditor::scrollBarPress (const juce::MouseEvent& e, int pointUnderMouse)
{
    const auto plot = plotArea();
    const auto bar = juce::Rectangle<float>::leftTopRightBottom (plotLeft, plot.getBottom() - 3.0f,
                                                                 plot.getRight(), plot.getBottom() + 10.0f);

    if (pointUnderMouse >= 0 || viewEnd - viewStart >= 0.999f || ! bar.contains (e.position))
        return false;

    const auto thumb = scrollThumb();
    const auto x = e.position.x;
    thumbDrag = true;
    // Distance from the thumb's left edge to the mouse. For a thumb 40 px wide at x = 100, a press
    // at 110 keeps an offset of 10; a press at 300 uses 20, so the thumb jumps to 280 if the plot
    // leaves room.
    thumbGrab = x >= thumb.getX() && x < thumb.getRight() ? x - thumb.getX() : 0.5f * thumb.getWidth();
    // thumbDrag and thumbGrab must be set by now, since mouseDrag reads both.
    mouseDrag (e);
    return true;
}

void EnvelopeEditor::popupPress (const juce::MouseEvent& e, int p)
{
    // A popup click on a point that is already selected keeps the whole selection.
    if (p >= 0 && selection.count (p) == 0)
        selection = { p };

    // The bump cancels the menu of an earlier click that is still waiting.
    const auto serial = ++clickSerial;

    if (e.getNumberOfClicks() <= 1)
    {
        // Taken now, because the mouse may have moved on by the time the timer fires.
        const auto screenPos = localPointToGlobal (e.position).roundToInt();

        delayedMenu.start (contextMenuDelayMs, [this, serial, p, screenPos]
        {
            if (clickSerial == serial)
                showMenu (p, screenPos);
        });
    }
    else if (target == Target::pitch && p >= 0)
    {
        openValueBox (p);
    }
}

void EnvelopeEditor::leftPress (const juce::MouseEvent& e, int p)
{
    const auto pos = e.position;
    dragPoint = p;
    dragHandle = p >= 0 ? -1 : hitHandle (*this, pos);
    dragStartPos = pos;
    // A copy, because pointDragTo computes each move from it while it changes the live points.
    dragStartPoints = env().points;
    rubberBand = false;
    dragMoved = false;

    if (p >= 0)
    {
        if (e.mods.isShiftDown())
        {
            // erase returns 0 when p was not selected, so a shift click toggles the point.
            if (selection.erase (p) == 0)
                selection.insert (p);
        }
        else if (selection.count (p) == 0)
        {
            selection = { p };
        }

        processor.pushUndo (false);
    }
    else if (dragHandle >= 0)
    {
        dragStartTension = env().points[(size_t) dragHandle].c;
        processor.pushUndo (false);
    }
    else
    {
        // With shift held the selection survives and the rubber band adds to it.
        if (! e.mods.isShiftDown())
            selection.clear();

        rubberBand = true;
        rubberBandRect = { pos.x, pos.y, 0.0f, 0.0f };
    }
}

//==============================================================================
void EnvelopeEditor::mouseDrag (const juce::MouseEvent& e)
{
    // The thumb comes before draw mode because the view can be scrolled while drawing. mouseUp
    // tests in the same order.
    if (thumbDrag)
        thumbDragTo (e.position.x);
    else if (drawMode)
        drawModeDrag (e);
    else if (regionDrag >= 0)
        regionDragTo (e.position.y);
    else if (rubberBand)
        rubberBandTo (e.position, e.mods.isShiftDown());
    else if (dragPoint >= 0)
        pointDragTo (e);
    else if (dragHandle >= 0)
        handleDragTo (e);
}

void EnvelopeEditor::thumbDragTo (float mouseX)
{
    const auto plotW = plotArea().getWidth();
    const auto w = viewEnd - viewStart;
    const auto tw = std::max (14.0f, w * plotW);
    // The thumb's left edge has the plot width less the thumb as its travel. With a 500 px plot
    // and a view 0.25 wide the thumb is 125 px and the travel 375 px, so an edge 150 px in gives u
    // = 0.4 and a view of 0.3..0.55. The floor of 1 avoids dividing by zero.
    const auto u = juce::jlimit (0.0f, 1.0f, (mouseX - thumbGrab - plotLeft) / std::max (plotW - tw, 1.0f));
    viewStart = (1.0f - w) * u;
    viewEnd = viewStart + w;
    rebuildWavePath();
}

// The gain is counted from the one at the press: starting at -2 dB, 20 px upwards gives -2 + 5 = 3
// dB.
void EnvelopeEditor::regionDragTo (float mouseY)
{
    // Four pixels per dB; dragging up raises the gain.
    const auto g = juce::jlimit (-24.0f, 8.0f, regionDragStartGain - 0.25f * (mouseY - regionDragStartPos.y));
    processor.setParam (regionGainIds[(size_t) regionDrag], g);
    processor.stateVersion.fetch_add (1);
    repaint();
}

void EnvelopeEditor::rubberBandTo (juce::Point<float> mouse, bool shift)
{
    const auto start = dragStartPos;
    // The drag may go left or up, so the corner is the smaller coordinate and the size an absolute
    // difference.
    rubberBandRect = { std::min (mouse.x, start.x), std::min (mouse.y, start.y),
                       std::abs (start.x - mouse.x), std::abs (start.y - mouse.y) };

    const auto& points = env().points;

    for (int k = 0; k < (int) points.size(); ++k)
    {
        const juce::Point<float> drawn (timeToX (points[(size_t) k].t), valueToY (points[(size_t) k].v));

        // All points are tested again on each event. Without shift a point drops out as soon as
        // the rectangle leaves it; with shift it stays selected.
        if (rubberBandRect.contains (drawn))
            selection.insert (k);
        else if (! shift)
            selection.erase (k);
    }

    repaint();
}

void EnvelopeEditor::pointDragTo (const juce::MouseEvent& e)
{
    auto& curve = env();
    const auto n = (int) curve.points.size();

    // Runs once per drag, at the first movement, so a plain click leaves the locks alone. The set
    // is ordered, so its first element is the lowest selected index.
    if (! dragMoved && ! selection.empty())
    {
        dragMoved = true;
        releaseAutoLocksFrom (*selection.begin());

        if (target == Target::pitch && onLockedPoint)
        {
            const auto holdsLock = std::any_of (selection.begin(), selection.end(), [&] (int k)
            {
                return k > 0 && k < n && curve.points[(size_t) k].lock;
            });

            if (holdsLock)
                onLockedPoint();
        }
    }

    // Every event moves from the points at the press, so the points never drift.
    const auto R = fineFactor (e);
    const auto dx = e.position.x - dragStartPos.x;
    const auto dy = e.position.y - dragStartPos.y;
    const auto isPitch = target == Target::pitch;
    const auto snap = isPitch && e.mods.isAltDown();
    const auto factor = pitchFactor();

    for (const auto k : selection)
    {
        // An index must exist both in the live curve and in the copy from the press.
        if (k < 0 || k >= n || k >= (int) dragStartPoints.size())
            continue;

        const auto& start = dragStartPoints[(size_t) k];
        auto& point = curve.points[(size_t) k];

        const auto timeFixed = k == 0 || (k == n - 1 && ! isPitch) || e.mods.isShiftDown();

        // The offset is added in pixels and converted back, so a point follows the mouse on the
        // logarithmic axis too. Under fine control 50 px of mouse travel move it by 10 px.
        if (! timeFixed)
            point.t = boundedTime (xToTime (timeToX (start.t) + R * dx), k, n, selection, dragStartPoints);

        const auto v = yToValue (valueToY (start.v) + R * dy);
        point.v = snap ? snappedToSemitone (v, factor) : v;
    }

    commit();
}

void EnvelopeEditor::handleDragTo (const juce::MouseEvent& e)
{
    auto& curve = env();

    if (dragHandle + 1 >= (int) curve.points.size())
        return;

    if (! dragMoved)
    {
        dragMoved = true;
        // The segment's start point stays where it is, so the release begins at its end point.
        releaseAutoLocksFrom (dragHandle + 1);
    }

    // The pitch curve's middle is matched on the logarithm of Hz.
    auto v = yToValue (e.position.y);

    // Raising v to at least 1 Hz keeps the logarithm finite.
    if (target == Target::pitch)
        v = std::log (std::max (v, 1.0f));

    const auto c0 = dragStartTension;
    const auto wanted = curve.tensionForMid ((size_t) dragHandle, v);
    // Goes from the tension at the press towards the wanted one: from 0 towards 0.5, a fine drag
    // gives 0.1 and a normal one 0.5.
    curve.points[(size_t) dragHandle].c = juce::jlimit (-1.0f, 1.0f, c0 + (wanted - c0) * fineFactor (e));
    commit();
}

void EnvelopeEditor::mouseUp (const juce::MouseEvent&)
{
    if (thumbDrag)
    {
        thumbDrag = false;
    }
    else if (drawMode)
    {
        drawModeUp();
    }
    else if (regionDrag >= 0)
    {
        regionDrag = -1;
    }
    else
    {
        dragPoint = -1;
        dragHandle = -1;
        rubberBand = false;
    }

    repaint();
}

//==============================================================================
void EnvelopeEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isPopupClick (e.mods) || drawMode)
        return;

    const auto plot = plotArea();
    const auto pos = e.position;

    if (pos.y > plot.getBottom() + 6.0f)
    {
        viewStart = 0.0f;
        viewEnd = 1.0f;
        rebuildWavePath();
        return;
    }

    const auto p = hitPoint (pos);
    const auto n = (int) env().points.size();

    // The first point is not deletable, and a double click on it does nothing else either.
    if (p == 0)
        return;

    // The last point of every curve but pitch is not deleted; a double click on it goes on to
    // the handles.
    if (p >= 1 && (target == Target::pitch || p < n - 1))
    {
        deleteLater (p);
        return;
    }

    if (const auto h = hitHandle (*this, pos); h >= 0)
    {
        processor.pushUndo (false);
        env().points[(size_t) h].c = 0.0f;
        commit();
        return;
    }

    // The test for p keeps a double click on the last point, which falls through from above, from
    // inserting another point beneath it.
    if (p < 0 && plot.contains (pos))
    {
        processor.pushUndo (false);
        // The limits keep the new point strictly inside the kick.
        const auto t = juce::jlimit (0.001f, 0.999f, xToTime (pos.x));
        selection = { env().insertPointOnCurve (t) };
        commit();
    }
}

void EnvelopeEditor::deleteLater (int p)
{
    // Starting again replaces a delete still waiting, so only the newest one runs.
    delayedDelete.start (deleteDelayMs, [this, p]
    {
        auto& points = env().points;

        // The timer captured an index, and the curve may have changed during the wait, so the
        // index is checked again here.
        if (p <= 0 || p >= (int) points.size())
            return;

        processor.pushUndo (false);
        points.erase (points.begin() + p);
        // Points after p have moved down by one, so stored indices would now name other points.
        selection.clear();
        hoverPoint = -1;
        commit();
    });
}

//==============================================================================
void EnvelopeEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto dx = wheel.deltaX;
    const auto dy = wheel.deltaY;
    // Panning scales with the view: a delta of 0.2 moves it by a tenth of its width. The zoom
    // factor is exponential, so dy = 0.5 gives 0.5, dy = -0.5 gives 2, and equal scrolls up and
    // down cancel out.
    const auto w = viewEnd - viewStart;

    if (e.mods.isShiftDown())
        panBy (-0.5f * (std::abs (dx) > std::abs (dy) ? dx : dy) * w);
    else if (std::abs (dx) > std::abs (dy))
        panBy (-0.5f * dx * w);
    else if (std::abs (dy) >= 0.00001f)
        zoomAround (xToAxis (e.position.x), std::pow (2.0f, -2.0f * dy));
}

void EnvelopeEditor::mouseMagnify (const juce::MouseEvent& e, float scaleFactor)
{
    // A spreading pinch reports a factor above 1, hence the inverse. The floor of 0.01 avoids
    // dividing by zero and caps the result at 100.
    zoomAround (xToAxis (e.position.x), 1.0f / std::max (scaleFactor, 0.01f));
}
