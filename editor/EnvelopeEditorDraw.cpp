// Draw mode of the curve editor: the tools, their icons and cursors, the tool menu, and the
// capture of strokes that end in the drawn-wave back end or in the phase glue.

#include "editor/EnvelopeEditor.h"

#include "editor/PopupClick.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace
{
    using DrawTool = EnvelopeEditor::DrawTool;

    /** A stroke end this close to the plot's left edge, px, is taken to the kick's start. */
    constexpr float leftEdgeSnap = 55.0f;

    /** Half the width of the stretch a single eraser click smooths, px. */
    constexpr float eraserClickHalfWidth = 11.0f;

    /** A fade out must begin at least this late, seconds. */
    constexpr float earliestFadeOut = 0.01f;

    // Also the upper bound for menu results in chooseTool and for the index clamp in toolCursor,
    // so a new tool needs this count, its name and its DrawTool value changed together.
    constexpr int numTools = 5;

    // Indexed by the integer value of DrawTool: showToolMenu ticks entry i when the current tool
    // casts to i, and chooseTool casts the picked index back. The order here must therefore match
    // the enum's.
    const char* const menuNames[numTools] = { "Complex", "Smooth", "Eraser", "Fade", "Glue" };

    /** The draw header's hint for each tool. */
    const char* toolHint (DrawTool tool)
    {
        switch (tool)
        {
            case DrawTool::smooth: return "smooth: rounds your stroke and blends it into the waveform   (alt = eraser)";
            case DrawTool::eraser: return "eraser: smooths out the bumps in your stroke   (ctrl = smooth)";
            case DrawTool::fade:   return "fade: drag left to right = fade in from the start; right to left = fade out to the end";
            case DrawTool::glue:   return "glue: drag a spot of the waveform to where it belongs; the cycles in between are cut out";
            case DrawTool::complex:
            default:               return "complex: what you draw is what plays   (ctrl = smooth, alt = eraser)";
        }
    }

    //==============================================================================
    /** A tool cursor's image: the tool's outline in translucent black, its body in white and,
        for the pencil and the brush, an accent dot on the hot spot. */
    juce::MouseCursor makeToolCursor (DrawTool tool)
    {
        juce::Image image (juce::Image::ARGB, 28, 28, true);
        juce::Path path;
        juce::Point<int> hotSpot (14, 14);

        if (tool == DrawTool::complex || tool == DrawTool::smooth)
        {
            if (tool == DrawTool::complex)
            {
                // The pencil lies along the x axis with its tip at the origin, so the rotation
                // below turns it about the tip.
                path.addRoundedRectangle (4.0f, -1.6f, 15.0f, 3.2f, 1.0f);
                path.addTriangle (4.0f, -1.6f, 4.0f, 1.6f, 0.0f, 0.0f);
            }
            else
            {
                path.addRoundedRectangle (7.0f, -1.2f, 13.0f, 2.4f, 1.0f);
                path.addEllipse (0.0f, -3.4f, 7.5f, 6.8f);
            }

            // About 45 degrees anticlockwise on screen, since y grows downwards: the body runs up
            // and to the right. The origin, where the tip sits, lands on (3, 25), which has to
            // stay equal to the hot spot.
            path.applyTransform (juce::AffineTransform::rotation (-0.785f).translated (3.0f, 25.0f));
            hotSpot = { 3, 25 };
        }
        else
        {
            // Only the geometry is reused, so the colour passed here has no effect.
            if (auto icon = EnvelopeEditor::toolIcon (tool, juce::Colours::white))
                if (auto* drawn = dynamic_cast<juce::DrawablePath*> (icon.get()))
                    path = drawn->getPath();

            // Icons are drawn around the origin, so this puts their middle on the default hot
            // spot. The widest reach, 8.5 units, becomes about 10.6 px and stays inside the 28 px
            // image.
            path.applyTransform (juce::AffineTransform::scale (1.25f).translated (14.0f, 14.0f));
        }

        {
            // The inner scope ends the Graphics, and with it the drawing, before the image is
            // handed to the cursor.
            juce::Graphics g (image);
            g.setColour (juce::Colour (0xcc000000));
            // Must come before the white body: the stroke straddles the edge, so the fill covers
            // its inner half and leaves a 1.5 px dark rim.
            g.strokePath (path, juce::PathStrokeType (3.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

            g.setColour (juce::Colours::white);

            // The fade path is made of open lines, so filling it would not show its shape. A 1.6
            // px white line over the 3 px dark one leaves 0.7 px of outline on either side.
            if (tool == DrawTool::fade)
                g.strokePath (path, juce::PathStrokeType (1.6f));
            else
                g.fillPath (path);

            if (tool == DrawTool::complex || tool == DrawTool::smooth)
            {
                g.setColour (juce::Colour (0xff4cc4a6));
                // A 3 px dot whose centre, 1.5 + 1.5 and 23.5 + 1.5, is the hot spot (3, 25).
                g.fillEllipse (1.5f, 23.5f, 3.0f, 3.0f);
            }
        }

        return juce::MouseCursor (image, hotSpot.x, hotSpot.y);
    }

    /** The five tool cursors, made together and released when JUCE shuts down (a cursor
        outliving the windowing system could not be freed). */
    class ToolCursors : private juce::DeletedAtShutdown
    {
    public:
        ToolCursors()
        {
            // Glue takes the system crosshair, so makeToolCursor is not called for it.
            for (int i = 0; i < numTools; ++i)
                cursors[(size_t) i] = i == (int) DrawTool::glue ? juce::MouseCursor (juce::MouseCursor::CrosshairCursor)
                                                                 : makeToolCursor ((DrawTool) i);
        }

        ~ToolCursors() override
        {
            // Resets the static instance pointer, which would otherwise dangle after the shutdown
            // deletion.
            clearSingletonInstance();
        }

        std::array<juce::MouseCursor, numTools> cursors;

        // This variant takes no lock, so getInstance must be called from one thread, the one that
        // runs the UI.
        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (ToolCursors)
    };

    JUCE_IMPLEMENT_SINGLETON (ToolCursors)
}

//==============================================================================
EnvelopeEditor::DrawTool EnvelopeEditor::effectiveTool (const juce::ModifierKeys& mods, DrawTool chosen)
{
    // Tested first, so alt wins when both modifiers are held.
    if (mods.isAltDown())
        return DrawTool::eraser;

    // JUCE maps this to the command key on macOS and to ctrl elsewhere.
    if (mods.isCommandDown())
        return DrawTool::smooth;

    return chosen;
}

// The longest visible stretch, in milliseconds, in which a tool accepts a stroke.
double EnvelopeEditor::drawLimitMs (DrawTool tool)
{
    switch (tool)
    {
        case DrawTool::complex: return 25.0;
        // In effect no limit, yet still small enough for the casts to int in the zoom messages.
        case DrawTool::glue:    return 1.0e9;
        case DrawTool::smooth:
        case DrawTool::eraser:
        case DrawTool::fade:
        default:                return 100.0;
    }
}

// Converts the two view ends to fractions of the length separately instead of scaling their
// difference, so the result does not rely on a linear axis. Fractions 0.1 and 0.3 of a 500 ms
// length give 100 ms.
double EnvelopeEditor::visibleSpanMs() const
{
    const auto t0 = axisToTime (juce::jlimit (0.0f, 1.0f, viewStart));
    const auto t1 = axisToTime (juce::jlimit (0.0f, 1.0f, viewEnd));
    return ((double) t1 - (double) t0) * (double) lengthMs();
}

bool EnvelopeEditor::viewFitsTool (DrawTool tool) const
{
    // The small tolerance keeps rounding in the float view ends from rejecting a view zoomed to
    // exactly the limit.
    return visibleSpanMs() <= drawLimitMs (tool) + 0.001;
}

juce::String EnvelopeEditor::drawHint() const
{
    // Judges the chosen tool without modifiers, whereas drawModeDown judges the effective one.
    // With complex chosen and 60 ms in view this asks for 25 ms, but a ctrl press still draws, as
    // smooth allows 100 ms.
    if (! viewFitsTool (drawTool))
        return "zoom in to " + juce::String ((int) drawLimitMs (drawTool)) + " ms or less to draw";

    return toolHint (drawTool);
}

// Serves both as the hit area in drawModeDown and as the anchor of the popup menu, so the two move
// together.
juce::Rectangle<float> EnvelopeEditor::toolButtonArea() const
{
    return { plotArea().getRight() - 118.0f, 20.0f, 118.0f, 16.0f };
}

//==============================================================================
void EnvelopeEditor::setDrawMode (bool on)
{
    if (on == drawMode)
        return;

    drawMode = on;
    stroke.clear();
    selection.clear();
    setMouseCursor (on ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor);

    // Leaving restores the full view. Entering keeps the current one, so the user may have to zoom
    // in before a stroke is accepted.
    if (! on)
    {
        viewStart = 0.0f;
        viewEnd = 1.0f;
        rebuildWavePath();
    }

    repaint();
}

void EnvelopeEditor::showToolMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    for (int i = 0; i < numTools; ++i)
    {
        juce::PopupMenu::Item item (menuNames[i]);
        // Ids start at 1 because JUCE reports 0 for a menu closed without a choice.
        item.itemID = i + 1;
        item.isEnabled = true;
        item.isTicked = (int) drawTool == i;
        item.image = toolIcon ((DrawTool) i, juce::Colour (0xffe8eaed));
        menu.addItem (std::move (item));
    }

    // The menu runs asynchronously and the editor may be deleted while it is open; the safe
    // pointer then yields null and the result is dropped.
    juce::Component::SafePointer<EnvelopeEditor> safeThis (this);
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea (localAreaToGlobal (toolButtonArea()).toNearestInt())
                             .withMinimumWidth (130);

    menu.showMenuAsync (options, [safeThis] (int result)
    {
        if (auto* editor = safeThis.getComponent())
            editor->chooseTool (result);
    });
}

void EnvelopeEditor::chooseTool (int menuResult)
{
    // Catches the 0 of a dismissed menu, which leaves the tool as it was. A result of 3 selects
    // index 2, the eraser.
    if (menuResult < 1 || menuResult > numTools)
        return;

    drawTool = (DrawTool) (menuResult - 1);
    repaint();
}

//==============================================================================
std::unique_ptr<juce::Drawable> EnvelopeEditor::toolIcon (DrawTool tool, juce::Colour colour)
{
    // Shapes are laid out around the origin, within about 8.5 units either way; makeToolCursor
    // relies on that when it scales and centres them.
    juce::Path path;
    auto outlined = false;

    switch (tool)
    {
        case DrawTool::smooth:
            path.addRoundedRectangle (-8.0f, -1.2f, 10.0f, 2.4f, 1.0f);
            path.addEllipse (1.5f, -3.2f, 6.5f, 6.4f);
            path.applyTransform (juce::AffineTransform::rotation (-0.78f));
            break;

        case DrawTool::eraser:
            path.addRoundedRectangle (-7.0f, -3.5f, 14.0f, 7.0f, 1.5f);
            path.addRectangle (1.0f, -3.5f, 1.2f, 7.0f);
            path.applyTransform (juce::AffineTransform::rotation (-0.6f));
            break;

        case DrawTool::fade:
            path.startNewSubPath (-7.0f, -6.0f);
            path.lineTo (7.0f, 6.0f);
            path.startNewSubPath (-7.0f, 6.0f);
            path.lineTo (-7.0f, -6.0f);
            outlined = true;
            break;

        case DrawTool::glue:
            path.startNewSubPath (-8.0f, 0.0f);
            path.quadraticTo (-5.0f, -6.0f, -2.0f, 0.0f);
            path.quadraticTo (1.0f, 6.0f, 4.0f, 0.0f);
            path.lineTo (8.5f, 0.0f);
            path.startNewSubPath (6.0f, -2.5f);
            path.lineTo (8.5f, 0.0f);
            path.lineTo (6.0f, 2.5f);
            outlined = true;
            break;

        case DrawTool::complex:
        default:
            path.addRoundedRectangle (-7.0f, -1.6f, 12.0f, 3.2f, 1.0f);
            path.addTriangle (5.0f, -1.6f, 5.0f, 1.6f, 8.5f, 0.0f);
            path.applyTransform (juce::AffineTransform::rotation (-0.78f));
            break;
    }

    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (path);

    if (outlined)
    {
        // Line shapes carry their colour in the stroke; a visible fill would close and flood the
        // open paths.
        icon->setFill (juce::Colours::transparentBlack);
        icon->setStrokeFill (colour);
        icon->setStrokeThickness (1.6f);
    }
    else
    {
        icon->setFill (colour);
        icon->setStrokeThickness (0.0f);
    }

    return icon;
}

const juce::MouseCursor& EnvelopeEditor::toolCursor (DrawTool tool)
{
    // The clamp keeps an out-of-range tool value inside the array. The returned reference points
    // into the shared cursor set, which is built on first use.
    const auto index = juce::jlimit (0, numTools - 1, (int) tool);
    return ToolCursors::getInstance()->cursors[(size_t) index];
}

//==============================================================================
std::pair<float, float> EnvelopeEditor::strokePointAt (juce::Point<float> position) const
{
    const auto H = plotArea().getHeight();
    const auto centre = plotTop + H / 2.0f;
    const auto halfHeight = H / 2.0f - 2.0f;
    // xToTime yields a fraction of the kick, so stroke times are stored in seconds and do not
    // depend on the zoom.
    const auto seconds = xToTime (position.x) * kickSeconds();
    // With a plot 204 px high the half height is 100 px, so a pointer 50 px above the centre gives
    // 0.5. Dragging beyond the top or bottom holds at 1 or -1, and the lower bound of 1 avoids
    // dividing by zero in a very flat plot.
    const auto amplitude = juce::jlimit (-1.0f, 1.0f, (centre - position.y) / std::max (halfHeight, 1.0f));
    return { seconds, amplitude };
}

std::vector<std::pair<float, float>> EnvelopeEditor::strokePolyline (DrawTool tool) const
{
    const auto L = kickSeconds();
    const auto columnOf = [this, L] (float seconds) { return timeToX (seconds / L); };

    std::vector<std::pair<float, float>> line;

    // Only the two ends of the drag matter for these tools; the points in between are ignored.
    if ((tool == DrawTool::fade || tool == DrawTool::glue) && stroke.size() >= 2)
    {
        auto first = stroke.front(), last = stroke.back();

        // Puts the ends in time order, which loses the drag direction. Callers that need it must
        // read it from the raw stroke, as drawModeUp does.
        if (first.first > last.first)
            std::swap (first, last);

        if (columnOf (first.first) <= leftEdgeSnap)
            first.first = 0.0f;

        return { first, last };
    }

    // One point per pixel column, the latest pass over a column winning.
    std::map<int, std::pair<float, float>> columns;

    // The map sorts by column, so the line comes out in time order even when the pointer went back
    // and forth. Visiting columns 100, 101, 102 and 101 again gives three points, with 101 holding
    // the last amplitude. Columns skipped by a fast drag are not filled in.
    for (const auto& point : stroke)
        columns[(int) std::nearbyint (columnOf (point.first))] = point;

    line.reserve (columns.size());

    for (const auto& column : columns)
        line.push_back (column.second);

    const auto n = (int) line.size();

    // The five-point kernel needs two neighbours on either side, so shorter lines stay as drawn.
    if (n >= 5)
    {
        // Smooth scales with the stroke: 200 columns get 20 passes, 40 columns get the minimum of
        // 6. Other tools get 2, enough to take off pointer jitter.
        const auto passes = tool == DrawTool::smooth ? std::max (6, n / 10) : 2;
        std::vector<float> v ((size_t) n);

        for (int pass = 0; pass < passes; ++pass)
        {
            // Each pass reads from this copy, so values already smoothed in the pass do not leak
            // into their neighbours.
            for (int i = 0; i < n; ++i)
                v[(size_t) i] = line[(size_t) i].second;

            // Weights 1, 4, 6, 4, 1 add up to 16, so a flat stretch keeps its level while a lone
            // spike of 1 among zeros drops to 0.375 in one pass. Neighbours are taken by index,
            // whatever the time between them.
            for (int i = 2; i <= n - 3; ++i)
                line[(size_t) i].second = (v[(size_t) i - 2] + 4.0f * v[(size_t) i - 1] + 6.0f * v[(size_t) i]
                                           + 4.0f * v[(size_t) i + 1] + v[(size_t) i + 2]) / 16.0f;

            // The points next to the ends have too few neighbours and use 1, 2, 1 over 4. The two
            // end points are never changed, so the stroke keeps its drawn start and finish levels.
            line[1].second = (v[0] + 2.0f * v[1] + v[2]) / 4.0f;
            line[(size_t) n - 2].second = (v[(size_t) n - 3] + 2.0f * v[(size_t) n - 2] + v[(size_t) n - 1]) / 4.0f;
        }
    }

    if (! line.empty() && columnOf (line.front().first) <= leftEdgeSnap)
        line.front().first = 0.0f;

    return line;
}

//==============================================================================
bool EnvelopeEditor::drawModeDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;

    if (toolButtonArea().contains (pos))
    {
        showToolMenu();
        return true;
    }

    // Reports the press as handled without starting a stroke.
    if (regionStripArea().contains (pos))
        return true;

    if (isPopupClick (e.mods) || ! plotArea().contains (pos))
        return false;

    stroke.clear();
    // Fixed at the press, so changing modifiers during the drag does not switch the tool.
    strokeTool = effectiveTool (e.mods, drawTool);

    // The stroke was cleared above and stays empty here, so the drag that follows is ignored and
    // the release applies nothing.
    if (! viewFitsTool (strokeTool))
    {
        if (onStatus)
            onStatus ("ZOOM IN TO " + juce::String ((int) drawLimitMs (strokeTool)) + " MS OR LESS TO DRAW");

        return true;
    }

    stroke.push_back (strokePointAt (pos));
    repaint();
    return true;
}

void EnvelopeEditor::drawModeDrag (const juce::MouseEvent& e)
{
    // An empty stroke means the press did not start one, for instance on the tool button or with
    // the view too wide.
    if (stroke.empty())
        return;

    stroke.push_back (strokePointAt (e.position));
    repaint();
}

void EnvelopeEditor::drawModeUp()
{
    // A press outside the plot may have begun a point or band gesture; none outlives the release.
    dragPoint = -1;
    dragHandle = -1;
    rubberBand = false;

    // Run on every way out, and only after the stroke has been used, because the glue ends and the
    // fade direction are read from it.
    const auto finish = [this]
    {
        stroke.clear();
        repaint();
    };

    if (strokeTool == DrawTool::glue)
    {
        // Passes the raw ends in drag order, from the spot picked up to where it was dropped;
        // strokePolyline would sort them. A click without a drag does nothing.
        if (stroke.size() >= 2)
            gluePhase ((double) stroke.front().first, (double) stroke.back().first);

        finish();
        return;
    }

    auto line = strokePolyline (strokeTool);

    // A click, or a drag within one pixel column, leaves a single point. It is widened in pixels
    // to a level line, so a click at x 200 covers 189 to 211, and the time covered shrinks as the
    // view zooms in.
    if (strokeTool == DrawTool::eraser && line.size() == 1)
    {
        const auto L = kickSeconds();
        const auto [t, a] = line.front();
        const auto px = timeToX (t / L);
        line = { { xToTime (px - eraserClickHalfWidth) * L, a }, { xToTime (px + eraserClickHalfWidth) * L, a } };
    }

    // With the other tools a single point is dropped here without a message.
    if (line.size() >= 2)
    {
        // Taken from the raw stroke because the line is already in time order.
        const auto rightToLeft = stroke.size() >= 2 && stroke.front().first > stroke.back().first;

        // The line's start may have been snapped to zero, so a fade out ending near the left edge
        // is refused too. A start of 0.005 s is refused, one of 0.01 s passes.
        if (strokeTool == DrawTool::fade && rightToLeft && line.front().first < earliestFadeOut)
        {
            if (onStatus)
                onStatus ("A FADE OUT CAN'T START AT THE BEGINNING (DRAG LEFT TO RIGHT FOR A FADE IN)");

            finish();
            return;
        }

        // The back end gets the tool as its integer value, so the order of the enum matters there
        // as well.
        const auto message = processor.applyDrawnWave (line, (int) strokeTool, rightToLeft);

        if (message.isNotEmpty() && onStatus)
            onStatus (message.toUpperCase());
    }

    finish();
}

void EnvelopeEditor::drawModeCursor (const juce::MouseEvent& e)
{
    // Uses the same modifier rule as a press, so the cursor shows the tool that a click would use
    // at that moment.
    if (plotArea().contains (e.position))
        setMouseCursor (toolCursor (effectiveTool (e.mods, drawTool)));
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}
