#include "editor/EnvelopeEditor.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float plotLeft = 52.0f;

    /** A tension handle is grabbed when the mouse is nearer than this, px. */
    constexpr float handleHitRadius = 7.0f;

    /** Gap kept between a moved point and its unselected neighbours, as a fraction of the kick. */
    constexpr float neighbourGap = 0.002f;

    /** Width of the grab zone at the start of each region in the strip, px. */
    constexpr float regionHandleWidth = 14.0f;

    constexpr int contextMenuDelayMs = 260;
    constexpr int deleteDelayMs = 350;

    const char* const regionGainIds[] = { "attackGain", "punchGain", "bodyGain", "tailGain" };

    /** A right-click, or a control-click (which JUCE reports as a popup click on macOS only). */
    bool isPopupClick (const juce::MouseEvent& e)
    {
        return e.mods.isPopupMenu() || e.mods.isCtrlDown();
    }

    /** Speed factor of point and handle drags: a fifth with command held. */
    float fineFactor (const juce::MouseEvent& e)
    {
        return e.mods.isCommandDown() ? 0.2f : 1.0f;
    }

    /** Index of the lowest segment whose tension handle lies within reach of position; -1 when
        none. Segments that end beyond the kick's end have no handle to grab. */
    int hitHandle (const EnvelopeEditor& editor, juce::Point<float> position)
    {
        const auto& points = editor.env().points;

        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            if (points[i + 1].t > 1.0001f)
                continue;

            if (editor.handlePos ((int) i).getDistanceFrom (position) < handleHitRadius)
                return (int) i;
        }

        return -1;
    }

    bool inside (juce::Point<float> p, float left, float right, float top, float bottom)
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    bool isTextEditor (const juce::Component* c)
    {
        return dynamic_cast<const juce::TextEditor*> (c) != nullptr;
    }
}

//==============================================================================
/** Takes the keyboard focus on hover, so that the editor's keys work without a click, unless
    something else is being typed into, a modal component runs or the host is in the background. */
static void grabFocusOnHover (EnvelopeEditor& editor)
{
    if (editor.hasKeyboardFocus (true) || editor.valueBox.isVisible())
        return;

    if (! juce::Process::isForegroundProcess())
        return;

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
    mousePos = e.position;
    grabFocusOnHover (*this);

    const auto p = hitPoint (e.position);
    const auto h = p < 0 ? hitHandle (*this, e.position) : -1;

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
    hoverPoint = -1;
    hoverHandle = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

//==============================================================================
void EnvelopeEditor::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();

    const auto plot = plotArea();
    const auto plotRight = plot.getRight();
    const auto plotBottom = plot.getBottom();
    const auto pos = e.position;
    const auto popup = isPopupClick (e);

    if (drawMode)
    {
        // The tool button, the region strip and strokes in the plot belong to draw mode.
        if (drawModeDown (e))
            return;
    }
    else
    {
        if (inside (pos, plotRight - 62.0f, plotRight, 21.0f, 35.0f))
        {
            setLogTime (! logTime);
            repaint();

            if (onLogTimeChanged)
                onLogTimeChanged (logTime);

            return;
        }

        if (inside (pos, plotLeft, plotRight, 10.0f, 30.0f))
        {
            const auto borders = workingSet.regions();
            const float starts[] = { 0.0f, borders.attackEnd, borders.punchEnd, borders.bodyEnd };
            const float ends[] = { borders.attackEnd, borders.punchEnd, borders.bodyEnd, 1.0f };

            int r = -1;

            for (int i = 0; i < 4 && r < 0; ++i)
            {
                const auto x = timeToX (starts[i]);

                if (ends[i] - starts[i] > 0.0001f && x <= pos.x && pos.x < x + regionHandleWidth)
                    r = i;
            }

            if (r < 0)
            {
                const auto t = xToTime (pos.x);
                r = t < borders.attackEnd ? 0 : t < borders.punchEnd ? 1 : t < borders.bodyEnd ? 2 : 3;
            }

            regionDrag = r;
            regionDragStartPos = pos;
            regionDragStartGain = 0.0f;

            if (auto* value = processor.parameters.getRawParameterValue (regionGainIds[r]))
                regionDragStartGain = value->load();

            if (e.getNumberOfClicks() > 1)
            {
                processor.setParam (regionGainIds[r], 0.0f);
                regionDrag = -1;
                repaint();
            }

            return;
        }
    }

    const auto p = hitPoint (pos);

    if (p < 0 && viewEnd - viewStart < 0.999f
        && inside (pos, plotLeft, plotRight, plotBottom - 3.0f, plotBottom + 10.0f))
    {
        const auto thumb = scrollThumb();
        thumbDrag = true;
        thumbGrab = pos.x >= thumb.getX() && pos.x < thumb.getRight() ? pos.x - thumb.getX()
                                                                       : 0.5f * thumb.getWidth();
        mouseDrag (e);
        return;
    }

    if (popup)
    {
        if (p >= 0 && selection.count (p) == 0)
            selection = { p };

        const auto serial = ++clickSerial;

        if (e.getNumberOfClicks() <= 1)
        {
            const auto screenPos = localPointToGlobal (pos).roundToInt();
            juce::Component::SafePointer<EnvelopeEditor> safe (this);

            juce::Timer::callAfterDelay (contextMenuDelayMs, [safe, serial, p, screenPos]
            {
                if (safe != nullptr && safe->clickSerial == serial)
                    safe->showMenu (p, screenPos);
            });
        }
        else if (target == Target::pitch && p >= 0)
        {
            openValueBox (p);
        }

        repaint();
        return;
    }

    dragPoint = p;
    dragHandle = p >= 0 ? -1 : hitHandle (*this, pos);
    dragStartPos = pos;
    dragStartPoints = env().points;
    rubberBand = false;

    if (p >= 0)
    {
        if (e.mods.isShiftDown())
        {
            if (selection.erase (p) == 0)
                selection.insert (p);
        }
        else if (selection.count (p) == 0)
        {
            selection = { p };
        }

        dragMoved = false;
        processor.pushUndo (false);
    }
    else if (dragHandle >= 0)
    {
        dragStartTension = env().points[(size_t) dragHandle].c;
        dragMoved = false;
        processor.pushUndo (false);
    }
    else
    {
        if (! e.mods.isShiftDown())
            selection.clear();

        rubberBand = true;
        rubberBandRect = { pos.x, pos.y, 0.0f, 0.0f };
        dragMoved = false;
    }

    repaint();
}

//==============================================================================
void EnvelopeEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto pos = e.position;

    if (thumbDrag)
    {
        const auto plotW = plotArea().getWidth();
        const auto w = viewEnd - viewStart;
        const auto tw = std::max (14.0f, w * plotW);
        const auto u = juce::jlimit (0.0f, 1.0f, (pos.x - thumbGrab - plotLeft) / std::max (plotW - tw, 1.0f));
        viewStart = (1.0f - w) * u;
        viewEnd = viewStart + w;
        rebuildWavePath();
        return;
    }

    if (drawMode)
    {
        drawModeDrag (e);
        return;
    }

    if (regionDrag >= 0)
    {
        const auto g = juce::jlimit (-24.0f, 8.0f, regionDragStartGain - 0.25f * (pos.y - regionDragStartPos.y));
        processor.setParam (regionGainIds[regionDrag], g);
        processor.stateVersion.fetch_add (1);
        repaint();
        return;
    }

    if (rubberBand)
    {
        const auto sx = dragStartPos.x, sy = dragStartPos.y;
        rubberBandRect = { std::min (pos.x, sx), std::min (pos.y, sy), std::abs (sx - pos.x), std::abs (sy - pos.y) };

        const auto& points = env().points;

        for (int k = 0; k < (int) points.size(); ++k)
        {
            const juce::Point<float> drawn (timeToX (points[(size_t) k].t), valueToY (points[(size_t) k].v));

            if (rubberBandRect.contains (drawn))
                selection.insert (k);
            else if (! e.mods.isShiftDown())
                selection.erase (k);
        }

        repaint();
        return;
    }

    const auto R = fineFactor (e);
    const auto dx = pos.x - dragStartPos.x;
    const auto dy = pos.y - dragStartPos.y;
    auto& curve = env();
    const auto n = (int) curve.points.size();

    if (dragPoint >= 0)
    {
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

        const auto isPitch = target == Target::pitch;
        const auto startCount = (int) dragStartPoints.size();
        const auto pitchShift = std::pow (2.0f, processor.readParams().pitchOffset / 12.0f);

        for (const auto k : selection)
        {
            if (k < 0 || k >= n || k >= startCount)
                continue;

            const auto ts = dragStartPoints[(size_t) k].t;
            const auto vs = dragStartPoints[(size_t) k].v;
            auto& point = curve.points[(size_t) k];

            const auto timeFixed = k == 0 || (k == n - 1 && ! isPitch) || e.mods.isShiftDown();

            if (! timeFixed)
            {
                const auto wanted = xToTime (timeToX (ts) + R * dx);

                auto lower = neighbourGap;

                for (int j = k - 1; j >= 0; --j)
                {
                    if (selection.count (j) == 0)
                    {
                        lower = dragStartPoints[(size_t) j].t + neighbourGap;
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
                            upper = dragStartPoints[(size_t) j].t - neighbourGap;
                            break;
                        }
                    }
                }

                point.t = wanted < lower ? lower : std::min (wanted, upper);
            }

            auto v = yToValue (valueToY (vs) + R * dy);

            if (isPitch && e.mods.isAltDown())
            {
                const auto f = v * pitchShift;
                const auto note = std::round (12.0f * std::log2 (f / 440.0f) + 69.0f);
                v = 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f) / pitchShift;
            }

            point.v = v;
        }

        commit();
        return;
    }

    if (dragHandle >= 0 && dragHandle + 1 < n)
    {
        if (! dragMoved)
        {
            dragMoved = true;
            releaseAutoLocksFrom (dragHandle + 1);
        }

        auto v = yToValue (pos.y);

        if (target == Target::pitch)
            v = std::log (std::max (v, 1.0f));

        const auto c0 = dragStartTension;
        const auto wanted = curve.tensionForMid ((size_t) dragHandle, v);
        curve.points[(size_t) dragHandle].c = juce::jlimit (-1.0f, 1.0f, c0 + (wanted - c0) * R);
        commit();
    }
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
        thumbDrag = false;
        dragPoint = -1;
        dragHandle = -1;
        rubberBand = false;
    }

    repaint();
}

//==============================================================================
void EnvelopeEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isPopupClick (e) || drawMode)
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

    if (p == 0)
        return;

    if (p >= 1 && (target == Target::pitch || p < n - 1))
    {
        const auto serial = ++deleteSerial;
        juce::Component::SafePointer<EnvelopeEditor> safe (this);

        juce::Timer::callAfterDelay (deleteDelayMs, [safe, serial, p]
        {
            if (safe == nullptr || safe->deleteSerial != serial)
                return;

            auto& points = safe->env().points;

            if (p <= 0 || p >= (int) points.size())
                return;

            safe->processor.pushUndo (false);
            points.erase (points.begin() + p);
            safe->selection.clear();
            safe->hoverPoint = -1;
            safe->commit();
        });

        return;
    }

    if (const auto h = hitHandle (*this, pos); h >= 0)
    {
        processor.pushUndo (false);
        env().points[(size_t) h].c = 0.0f;
        commit();
        return;
    }

    if (p >= 0)
        return;

    if (inside (pos, plotLeft, plot.getRight(), plot.getY(), plot.getBottom()))
    {
        processor.pushUndo (false);
        const auto t = juce::jlimit (0.001f, 0.999f, xToTime (pos.x));
        selection = { env().insertPointOnCurve (t) };
        commit();
    }
}

//==============================================================================
void EnvelopeEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto dx = wheel.deltaX;
    const auto dy = wheel.deltaY;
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
    zoomAround (xToAxis (e.position.x), 1.0f / std::max (scaleFactor, 0.01f));
}
