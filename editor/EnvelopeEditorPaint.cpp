// Painting and tooltips of the curve editor.

#include "editor/EnvelopeEditor.h"

#include "editor/Theme.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    // These are references rather than copies, so the colours are read while painting and not
    // while globals are still being set up.
    const juce::Colour& accent = Theme::accent;
    const juce::Colour& background = Theme::field;
    const juce::Colour& panel = Theme::panel;
    const juce::Colour& textBright = Theme::text;
    const juce::Colour& textDim = Theme::dimText;

    juce::Font sans (float height, bool bold)
    {
        return Theme::sans (height, bold ? juce::Font::bold : juce::Font::plain);
    }

    // The factor is a share of the font height: at 10.5 px it adds about 1.3 px after each letter.
    // The font comes in by value, so the caller's own is unchanged.
    juce::Font kerned (juce::Font font)
    {
        font.setExtraKerningFactor (0.12f);
        return font;
    }

    /** Nearest integer, halves to even. */
    int snapped (float v)
    {
        // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
        return (int) std::nearbyint (v);
    }

    /** Nearest integer, halves away from zero. */
    int nearest (double v)
    {
        // 2.5 gives 3 and -2.5 gives -3, so the cents in the readout round alike on both sides of
        // a note.
        return (int) std::round (v);
    }

    // Uses sharps and shows the octave, with middle C (note 60) as C3. Note 24 is therefore C0 and
    // note 69 is A3.
    juce::String noteName (int midiNote)
    {
        return juce::MidiMessage::getMidiNoteName (midiNote, true, true, 3);
    }

    /** A stroke with rounded joints and ends, for waveforms and drawn lines. */
    juce::PathStrokeType softStroke (float thickness)
    {
        return juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }

    // complex shares its label with the default, so an unlisted value still gets a printable name
    // and not a null pointer.
    const char* toolName (EnvelopeEditor::DrawTool tool)
    {
        switch (tool)
        {
            case EnvelopeEditor::DrawTool::smooth: return "SMOOTH";
            case EnvelopeEditor::DrawTool::eraser: return "ERASER";
            case EnvelopeEditor::DrawTool::fade:   return "FADE";
            case EnvelopeEditor::DrawTool::glue:   return "GLUE";
            case EnvelopeEditor::DrawTool::complex:
            default:                               return "COMPLEX";
        }
    }

    /** The millisecond values of the time grid's lines for a view of startMs..endMs. */
    std::vector<float> timeGridMs (bool logAxis, float viewStart, float viewEnd, float lengthMs,
                                   float startMs, float endMs)
    {
        std::vector<float> lines;

        // Evenly spaced lines would bunch up towards the end of a logarithmic axis, so a fixed
        // series of values is filtered by the view instead. The margin of 0.001 ms keeps a line
        // that lies right on the edge of the view.
        if (logAxis)
        {
            static constexpr std::array<float, 23> fixed { 0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 3.0f, 5.0f, 7.0f, 10.0f,
                                                           15.0f, 20.0f, 30.0f, 50.0f, 70.0f, 100.0f, 150.0f,
                                                           200.0f, 300.0f, 500.0f, 700.0f, 1000.0f, 1500.0f, 2000.0f };
            for (auto g : fixed)
                if (g >= startMs - 0.001f && g <= endMs + 0.001f)
                    lines.push_back (g);

            return lines;
        }

        static constexpr std::array<float, 14> steps { 0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f,
                                                       25.0f, 50.0f, 100.0f, 200.0f, 250.0f, 500.0f };
        const auto span = endMs - startMs;
        // Takes the smallest step that divides the view into at most 12 intervals. For a span of
        // 200 ms, a step of 10 would make 20 intervals and is refused; 20 makes 10 and is taken.
        // Spans above 6000 ms fit no candidate and keep this 500 ms step.
        auto step = 500.0f;

        for (auto candidate : steps)
        {
            if (span / candidate <= 12.0f)
            {
                step = candidate;
                break;
            }
        }

        // On the linear axis view positions are plain fractions of the kick, so they are scaled by
        // the length directly.
        const auto last = (double) viewEnd * lengthMs + 0.001;

        // Starts at the first multiple of the step inside the view: from 30 ms with a step of 20,
        // ceil (1.5) = 2 and the first line is at 40 ms. Multiplying k by the step, rather than
        // adding steps up, keeps rounding errors from growing.
        for (auto k = std::ceil ((double) viewStart * lengthMs / step); k * step <= last; k += 1.0)
            lines.push_back ((float) (k * step));

        return lines;
    }
}

// Paints from back to front: the grid, then the waveform, the curves and the point markers, with
// the rubber band on top. Changing the order changes what hides what. In draw mode the header and
// the stroke preview take the place of the axis switch and the region strip, which mouseDown does
// not offer there either.
void EnvelopeEditor::paint (juce::Graphics& g)
{
    g.fillAll (background);

    paintTimeGrid (g);

    if (! drawMode)
        paintAxisSwitch (g);

    // The same limit as in scrollBarPress, so the bar can be grabbed exactly when it is shown.
    if (viewEnd - viewStart < 0.999f)
        paintZoomAndScrollBar (g);

    paintValueGrid (g);
    paintWaveform (g);

    if (drawMode)
    {
        paintDrawHeader (g);
        paintStrokePreview (g);
    }

    if (target == Target::curve)
        paintKnobCurveTitle (g);

    if (! drawMode)
        paintRegionStrip (g);

    paintCurves (g);
    paintPoints (g);

    if (rubberBand)
    {
        // JUCE colours are written alpha first: 0x1f fills at about 12 % opacity, and the 0x99
        // below outlines at 60 %.
        g.setColour (juce::Colour (0x1f4cc4a6));
        g.fillRect (rubberBandRect);
        g.setColour (juce::Colour (0x994cc4a6));
        g.drawRect (rubberBandRect, 1.0f);
    }
}

/** Vertical lines at round millisecond values with their labels under the plot; only the last
    label carries " ms", and labels closer than 46 px to the previous one are left out. */
void EnvelopeEditor::paintTimeGrid (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const auto lengthNow = lengthMs();
    // viewStart and viewEnd are positions on the axis. axisToTime turns them into fractions of the
    // kick, which matters once the axis is logarithmic.
    const auto startMs = axisToTime (viewStart) * lengthNow;
    const auto endMs = axisToTime (viewEnd) * lengthNow;
    const auto lines = timeGridMs (logTime, viewStart, viewEnd, lengthNow, startMs, endMs);
    auto lastLabelX = 0;

    g.setFont (sans (9.5f, false));

    for (size_t i = 0; i < lines.size(); ++i)
    {
        const auto ms = lines[i];
        // Rounded to a whole pixel, so the line stays one pixel wide and its label is centred on
        // it.
        const auto x = snapped (timeToX (ms / lengthNow));

        g.setColour (juce::Colour (0x993a3e44));
        g.fillRect (x, (int) plotTop, 1, (int) plot.getHeight());

        // The first label is drawn wherever it falls, and the distance is measured from the last
        // label drawn, not from the last line. With lines at 60, 95 and 110, the one at 95 stays
        // bare because it is short of 106, and the one at 110 gets its label.
        if (i == 0 || x >= lastLabelX + 46)
        {
            auto text = ms < 1.0f ? juce::String (ms, 1) : juce::String (nearest (ms));

            if (i + 1 == lines.size())
                text << " ms";

            g.setColour (juce::Colour (0xcc9aa0a6));
            g.drawText (text, x - 28, (int) plot.getBottom() + 5, 56, 12, juce::Justification::centred, false);
            lastLabelX = x;
        }
    }
}

// Both words lie in the one area that mouseDown treats as a single switch: LIN in its left 28 px,
// LOG in its right 28 px. The accent colour marks the active one, and a click on either word flips
// the axis.
void EnvelopeEditor::paintAxisSwitch (juce::Graphics& g) const
{
    const auto area = axisSwitchArea();
    g.setFont (sans (9.5f, true));
    g.setColour (logTime ? juce::Colour (0x999aa0a6) : accent);
    g.drawText ("LIN", area.withWidth (28.0f), juce::Justification::centredRight, false);
    g.setColour (logTime ? accent : juce::Colour (0x999aa0a6));
    g.drawText ("LOG", area.withTrimmedLeft (area.getWidth() - 28.0f), juce::Justification::centredLeft, false);
}

void EnvelopeEditor::paintZoomAndScrollBar (juce::Graphics& g) const
{
    const auto plot = plotArea();

    g.setFont (sans (9.5f, false));
    g.setColour (textDim);
    // The zoom is the inverse of the view's width: a view of 0.25 reads "zoom 4.0x".
    const auto text = "zoom " + juce::String (1.0f / (viewEnd - viewStart), 1) + "x   (scroll = zoom, arrows = pan, +/- = zoom, 0 = reset)";
    g.drawText (text, zoomReadoutArea(), juce::Justification::centredRight, false);

    g.setColour (juce::Colour (0x803a3e44));
    g.fillRoundedRectangle (plotLeft, plot.getBottom() + 1.0f, plot.getWidth(), 5.0f, 2.5f);
    g.setColour (thumbDrag ? textBright : juce::Colour (0xd94cc4a6));
    g.fillRoundedRectangle (scrollThumb(), 2.5f);
}

/** Horizontal lines with labels in the left margin: every C from C0 to C6 on the pitch scale,
    quarters on the 0..1 scale. */
void EnvelopeEditor::paintValueGrid (juce::Graphics& g) const
{
    const auto plotW = plotArea().getWidth();
    // The label is 12 px high and starts 6 px above the line, which centres it on the line. Its
    // right edge is at x = 46.
    const auto gridLine = [&] (int y, const juce::String& label)
    {
        g.setColour (juce::Colour (0x993a3e44));
        g.fillRect ((int) plotLeft, y, (int) plotW, 1);
        g.setColour (juce::Colour (0xcc9aa0a6));
        g.drawText (label, 0, y - 6, 46, 12, juce::Justification::centredRight, false);
    };

    g.setFont (sans (9.5f, false));

    if (target == Target::pitch)
    {
        for (int note = 24; note <= 108; note += 12)
        {
            // Note 24 is C0 at 32.7 Hz. Note 108 would be 4186 Hz, which the limit below drops, so
            // C6 at about 2093 Hz is the highest line.
            const auto f = 440.0f * std::exp2 ((float) (note - 69) / 12.0f);

            if (f >= 20.0f && f <= 4000.0f)
                gridLine (snapped (valueToY (f)), noteName (note));
        }

        return;
    }

    // Counting in whole steps gives exact quarters: step 3 is 0.75 and reads "75 %". A knob curve
    // shows its values through curveValueText instead.
    for (int step = 0; step <= 4; ++step)
    {
        const auto v = (float) step * 0.25f;
        gridLine (snapped (valueToY (v)), target == Target::curve ? curveValueText (v)
                                                                  : juce::String (step * 25) + " %");
    }
}

/** The preview waveform, lifted and haloed by the note flash. */
void EnvelopeEditor::paintWaveform (juce::Graphics& g) const
{
    // The halo is a wider stroke laid beneath the line, at up to 0.28 opacity for a flash of 1.
    // Once the flash has nearly faded it is skipped.
    if (noteFlash > 0.01f)
    {
        g.setColour (accent.withAlpha (std::min (1.0f, 0.28f * noteFlash)));
        g.strokePath (wavePath, softStroke (4.0f));
    }

    if (drawMode)
    {
        g.setColour (juce::Colour (0xe6e8eaed));
        g.strokePath (wavePath, softStroke (1.5f));
    }
    else
    {
        // The line rests at 0.42 opacity and reaches 0.72 at a flash of 1. The limits keep the
        // alpha within 0..1 for any larger flash.
        g.setColour (textBright.withAlpha (juce::jlimit (0.0f, 1.0f, 0.42f + 0.3f * noteFlash)));
        g.strokePath (wavePath, softStroke (1.0f));
    }
}

/** Draw mode's frame, centre line, title, hint and tool button. */
void EnvelopeEditor::paintDrawHeader (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const auto plotW = plot.getWidth();
    const auto plotH = plot.getHeight();
    const auto right = plot.getRight();
    // paintStrokePreview computes the same middle and puts amplitude 0 on it, so the two must stay
    // in step.
    const auto middle = plotTop + plotH / 2.0f;

    g.setColour (juce::Colour (0x594cc4a6));
    g.drawRect (juce::Rectangle<float> (plotLeft - 1.0f, plotTop - 1.0f, plotW + 2.0f, plotH + 2.0f), 1.0f);
    g.setColour (juce::Colour (0x1f4cc4a6));
    g.fillRect (juce::Rectangle<float> (plotLeft, middle - 2.0f, plotW, 5.0f));
    g.setColour (juce::Colour (0xb24cc4a6));
    g.fillRect (juce::Rectangle<float> (plotLeft, middle - 0.5f, plotW, 1.0f));

    g.setFont (kerned (sans (10.5f, true)));
    g.setColour (juce::Colour (0xe64cc4a6));
    g.drawText ("DRAW", 60, 42, 60, 14, juce::Justification::centredLeft, false);

    g.setFont (sans (9.5f, false));
    g.setColour (juce::Colour (0xd99aa0a6));
    g.drawText (drawHint(), 60, 56, 460, 12, juce::Justification::centredLeft, false);

    // The icon, name and chevron below are placed by fixed distances from the plot's right edge,
    // not from this rectangle. Moving the button means moving them too.
    const auto button = toolButtonArea();
    g.setColour (panel);
    g.fillRoundedRectangle (button, 4.0f);
    g.setColour (juce::Colour (0xff3a3e44));
    g.drawRoundedRectangle (button, 4.0f, 1.0f);

    // Without an icon the button still shows its name and chevron. The scaling is applied before
    // the move, so the offset is in unscaled pixels.
    if (auto icon = toolIcon (drawTool, accent))
        icon->draw (g, 1.0f, juce::AffineTransform::scale (0.75f).translated (right - 106.0f, 28.0f));

    g.setFont (sans (9.5f, true));
    g.setColour (textBright);
    g.drawText (toolName (drawTool), juce::Rectangle<float> (right - 94.0f, 20.0f, 78.0f, 16.0f),
                juce::Justification::centredLeft, false);

    juce::Path chevron;
    chevron.startNewSubPath (right - 12.0f, 26.0f);
    chevron.lineTo (right - 9.0f, 29.5f);
    chevron.lineTo (right - 6.0f, 26.0f);
    g.setColour (textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

/** The stroke in progress, as its tool will take it. */
void EnvelopeEditor::paintStrokePreview (juce::Graphics& g) const
{
    // The line's points are pairs of seconds and amplitude. At least two are needed to draw
    // anything.
    const auto line = strokePolyline (strokeTool);

    if (line.size() < 2)
        return;

    const auto plot = plotArea();
    const auto plotH = plot.getHeight();
    const auto middle = plotTop + plotH / 2.0f;
    const auto seconds = kickSeconds();
    // Two pixels are kept free, so an amplitude of 1 stops short of the frame. In a plot 204 px
    // high this is 100 px, and an amplitude of 0.5 lies 50 px above the middle. The floor of 1
    // keeps a very low plot from turning the line upside down.
    const auto halfHeight = std::max (1.0f, plotH / 2.0f - 2.0f);

    const auto mapped = [&] (std::pair<float, float> point)
    {
        // Seconds become a fraction of the kick for timeToX. The amplitude is subtracted because y
        // grows downwards on screen.
        return juce::Point<float> (timeToX (point.first / seconds), middle - point.second * halfHeight);
    };

    juce::Path polyline;
    polyline.startNewSubPath (mapped (line.front()));

    for (size_t i = 1; i < line.size(); ++i)
        polyline.lineTo (mapped (line[i]));

    if (strokeTool == DrawTool::eraser)
    {
        g.setColour (juce::Colour (0x599aa0a6));
        g.strokePath (polyline, softStroke (22.0f));
        g.setColour (juce::Colour (0xb2e8eaed));
        g.strokePath (polyline, softStroke (1.0f));
    }
    else if (strokeTool == DrawTool::fade)
    {
        const auto xa = mapped (line.front()).x;
        const auto xb = mapped (line.back()).x;
        // The raw stroke keeps the direction of the drag. One that ends earlier than it began is a
        // fade out, drawn falling from the top at xa to the bottom at xb; the other direction
        // rises.
        const auto fadeOut = stroke.back().first < stroke.front().first;

        g.setColour (juce::Colour (0x1f4cc4a6));
        g.fillRect (juce::Rectangle<float> (xa, plotTop, xb - xa, plotH));
        g.setColour (accent);
        g.drawLine (juce::Line<float> (xa, fadeOut ? plotTop : plot.getBottom(), xb, fadeOut ? plot.getBottom() : plotTop), 1.5f);
    }
    else if (strokeTool == DrawTool::glue)
    {
        // The arrow stays at the height of the grabbed spot, since the preview takes just the
        // horizontal position from the end of the drag. The vertical line marks where the spot
        // will land.
        const auto grab = mapped (stroke.front());
        const auto targetX = mapped (stroke.back()).x;

        g.setColour (accent);
        g.fillEllipse (grab.x - 4.0f, grab.y - 4.0f, 8.0f, 8.0f);
        g.drawArrow (juce::Line<float> (grab, { targetX, grab.y }), 2.0f, 9.0f, 9.0f);

        if (plotH > 0.0f)
        {
            g.setColour (juce::Colour (0x664cc4a6));
            // Cut to a whole pixel, so the line is not smeared over two columns.
            g.fillRect (juce::Rectangle<float> ((float) (int) targetX, plotTop, 1.0f, plotH));
        }
    }
    else
    {
        // Complex and smooth strokes share this plain line.
        g.setColour (accent);
        g.strokePath (polyline, softStroke (2.0f));
    }
}

void EnvelopeEditor::paintKnobCurveTitle (juce::Graphics& g) const
{
    g.setFont (kerned (sans (10.5f, true)));
    g.setColour (juce::Colour (0xe64cc4a6));
    // A curveId outside the slots is moved to the nearest valid one, so -1 shows the name of slot
    // 0 and no name is looked up out of range.
    g.drawText (Curve::displayName (juce::jlimit (0, (int) Curve::numSlots - 1, curveId)) + " CURVE",
                60, 42, 160, 14, juce::Justification::centredLeft, false);
    g.setFont (sans (9.5f, false));
    g.setColour (juce::Colour (0xcc9aa0a6));
    g.drawText ("starts on the knob; turning the knob moves the whole curve",
                60, 56, 320, 12, juce::Justification::centredLeft, false);
}

/** ATTACK / PUNCH / BODY / TAIL above the plot, each with its gain marker and label. */
void EnvelopeEditor::paintRegionStrip (juce::Graphics& g) const
{
    // regionMarks has the geometry and texts ready; this loop chooses the colours and skips what
    // is absent.
    for (const auto& m : regionMarks())
    {
        const auto dragged = regionDrag == m.region;

        g.setColour (juce::Colour (0xb23a3e44));
        g.fillRect (m.baseline);

        // An empty rectangle means that this region has no separator. The label below follows the
        // same rule.
        if (! m.separator.isEmpty())
            g.fillRect (m.separator);

        // A gain within 0.05 dB of zero counts as unchanged and stays dim. A region being dragged
        // is lit even while it passes through zero.
        const auto markerColour = (std::abs (m.gainDb) > 0.05f || dragged) ? accent : textDim;
        g.setColour (markerColour.withAlpha (dragged ? 1.0f : 0.8f));
        g.fillEllipse (m.dot);
        g.fillRect (m.stem);

        if (! m.label.isEmpty())
        {
            g.setFont (kerned (sans (8.5f, true)));
            g.setColour (dragged ? textBright : juce::Colour (0xd99aa0a6));
            g.drawText (m.text, m.label, juce::Justification::centredLeft, false);
        }
    }
}

/** The ghost curve (amp behind pitch, clickAmp behind amp), the shown curve and its tension
    handles. */
void EnvelopeEditor::paintCurves (juce::Graphics& g) const
{
    // The other targets have no ghost. The flag passed to curvePath is true for the shown pitch
    // curve alone, so a ghost takes false even while the pitch scale is on screen.
    if (target == Target::pitch || target == Target::amp)
    {
        const auto& ghost = target == Target::pitch ? workingSet.amp : workingSet.clickAmp;
        g.setColour (juce::Colour (0x599aa0a6));
        g.strokePath (curvePath (ghost, false), juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    g.setColour (drawMode ? juce::Colour (0x404cc4a6) : accent);
    g.strokePath (curvePath (env(), target == Target::pitch),
                  juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto& points = env().points;

    // Stops at the first segment that ends beyond the kick, which relies on the points being in
    // order of time. The limit matches the one in hitHandle, so a handle that is drawn can also be
    // grabbed.
    for (size_t i = 0; i + 1 < points.size() && points[i + 1].t <= 1.0001f; ++i)
    {
        // A dragged handle stays lit even when the mouse has moved away from it.
        const auto lit = (int) i == hoverHandle || (int) i == dragHandle;
        const auto centre = handlePos ((int) i);
        g.setColour (lit ? textBright : juce::Colour (0xb24cc4a6));
        g.fillEllipse (centre.x - 2.5f, centre.y - 2.5f, 5.0f, 5.0f);
    }
}

/** The point markers (keytrack dashes, locked squares, rings) and the readout of the point under
    the mouse. */
void EnvelopeEditor::paintPoints (juce::Graphics& g) const
{
    const auto plot = plotArea();
    const auto right = plot.getRight();
    const auto& points = env().points;
    // Counts the locks of the whole curve, including those outside the view, so zooming does not
    // make the lock lines come and go.
    const auto lockCount = std::count_if (points.begin(), points.end(), [] (const EnvelopePoint& p) { return p.lock; });

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        const auto a = timeToAxis (p.t);
        const auto x = timeToX (p.t);

        // The small margins keep a point right on the edge of the view, such as the first one at
        // time 0, from vanishing through rounding.
        if (p.t > 1.0001f || a < viewStart - 0.0005f || a > viewEnd + 0.0005f || x < plotLeft - 1.0f || x > right + 1.0f)
            continue;

        const auto y = valueToY (p.v);
        // A hot point is under the mouse or being dragged and gets the readout; a lit one may also
        // just be selected and gets the bright, filled marker.
        const auto hot = (int) i == hoverPoint || (int) i == dragPoint;
        const auto lit = hot || selection.count ((int) i) > 0;
        const auto ring = lit ? textBright : accent;

        // The dashes are 3 px long with 3 px between them. A flag set on a point of another curve
        // is not shown.
        if (p.kf && target == Target::pitch)
        {
            g.setColour (juce::Colour (0x8c4cc4a6));

            for (auto y0 = plotTop; y0 < plot.getBottom(); y0 += 6.0f)
                g.fillRect (juce::Rectangle<float> (x, y0, 1.0f, 3.0f));

            g.setFont (sans (9.5f, true));
            g.drawText ("KEY", juce::Rectangle<float> (x + 4.0f, 38.0f, 40.0f, 12.0f), juce::Justification::centredLeft, false);
        }

        if (p.lock)
        {
            // With seven locks or more the lines would hide the waveform.
            if (lockCount < 7)
            {
                g.setColour (juce::Colour (0x404cc4a6));
                g.fillRect ((int) x, (int) plotTop, 1, (int) plot.getHeight());
            }

            // Clearing the ground first keeps the curve from running through the marker. The
            // cleared square is slightly larger than the outline, which leaves a thin dark rim.
            g.setColour (background);
            g.fillRect (juce::Rectangle<float> (x - 5.5f, y - 5.5f, 11.0f, 11.0f));
            g.setColour (ring);
            g.drawRect (juce::Rectangle<float> (x - 5.0f, y - 5.0f, 10.0f, 10.0f), 1.6f);

            if (lit)
                g.fillRect (juce::Rectangle<float> (x - 2.5f, y - 2.5f, 5.0f, 5.0f));
        }
        else
        {
            // As with the square, the ground is cleared before the ring is drawn over the curve.
            g.setColour (background);
            g.fillEllipse (x - 5.0f, y - 5.0f, 10.0f, 10.0f);
            g.setColour (ring);
            g.drawEllipse (x - 4.5f, y - 4.5f, 9.0f, 9.0f, 1.6f);

            if (lit)
                g.fillEllipse (x - 2.5f, y - 2.5f, 5.0f, 5.0f);
        }

        if (hot)
            paintReadout (g, p, x, y);
    }
}

void EnvelopeEditor::paintReadout (juce::Graphics& g, const EnvelopePoint& p, float x, float y) const
{
    juce::String text;

    if (target == Target::curve)
    {
        text = curveValueText (p.v);
    }
    else if (target == Target::pitch)
    {
        // The sounding pitch, with its nearest note and the cents from it.
        const auto f = (double) p.v * (double) pitchFactor();
        // The fractional MIDI note. Raising f to at least 1 Hz keeps the logarithm finite when the
        // value is 0.
        const auto e = 12.0 * std::log2 (std::max (f, 1.0) / 440.0) + 69.0;
        const auto note = nearest (e);
        // At 450 Hz, e is 69.39, so the note is 69 and the rest 39 cents: "450.0 Hz  A3 +39 ct".
        // Rounding to the nearest note keeps the cents within -50..50.
        const auto cents = nearest ((e - note) * 100.0);
        text << juce::String (f, 1) << " Hz  " << noteName (note);

        // An exact note shows no cents. A negative number brings its own sign, so just the plus is
        // added.
        if (cents != 0)
            text << " " << (cents > 0 ? "+" : "") << cents << " ct";
    }
    else
    {
        text << nearest ((double) p.v * 100.0) << " %";
    }

    text << "   " << (int) (p.t * lengthMs()) << " ms";

    if (p.lock)
        text << "   locked";

    const auto font = sans (11.0f, false);
    // Six pixels of padding on each side of the text; the drawing below starts at bx + 6 to match.
    const auto w = font.getStringWidthFloat (text) + 12.0f;
    // The box sits 12 px right of the point unless that would cross the plot's edge. With the edge
    // at 600 and a box 150 px wide, a point at x = 500 gets its box at 450 instead of 512.
    const auto bx = std::min (x + 12.0f, plotArea().getRight() - w);
    // Normally 24 px above the point, but not above the top of the plot, so a point near the top
    // has its box beside it.
    const auto by = std::max (y - 24.0f, plotTop);
    g.setColour (panel);
    g.fillRoundedRectangle (bx, by, w, 16.0f, 3.0f);
    g.setFont (font);
    g.setColour (textBright);
    g.drawText (text, (int) bx + 6, (int) by, (int) w, 16, juce::Justification::centredLeft, false);
}

// Chooses the text from mousePos, hoverPoint and hoverHandle as mouseMove last left them. The
// first match wins, in the order in which mouseDown handles a press: draw mode, axis switch,
// region strip, point, handle. The general help comes last.
juce::String EnvelopeEditor::getTooltip()
{
    const auto p = mousePos;

    if (drawMode)
        return "DRAW: drag over the waveform to draw it. Tools (top right): Complex (zoom to 25 ms), Smooth, Eraser, "
               "Fade (100 ms), Glue (any zoom: drag a spot of the waveform to where it should be; the phase shifts "
               "smoothly up to there). Ctrl-drag = Smooth, Alt-drag = Eraser. Click DRAW again to save.";

    if (axisSwitchArea().contains (p))
        return "Time axis: LIN or LOG (the attack enlarged).";

    if (regionStripArea().contains (p))
        return "ATTACK / PUNCH / BODY / TAIL: drag a handle up or down for the gain of that part (dB). Double-click: 0 dB.";

    if (hoverPoint >= 0)
    {
        const auto onPitch = target == Target::pitch;
        const auto& points = env().points;
        // hoverPoint is refreshed by mouse movement, so the curve may have become shorter since.
        // An index past the end gives null, and the text then leaves out the notes on locks and
        // keytracking.
        const auto* hovered = (size_t) hoverPoint < points.size() ? &points[(size_t) hoverPoint] : nullptr;

        juce::String text ("Point: drag to move (shift = vertical only, ctrl = fine");

        if (onPitch)
            text << ", alt = snap to semitones";

        text << "). Double-click or backspace: delete.";

        if (onPitch)
        {
            text << " Right-click: Phase lock / Keytrack from here / Set value / Simplify. Right-click twice: type a note, cents or Hz.";

            if (hovered != nullptr && hovered->lock)
                text << " LOCKED: the waveform keeps its phase here, whatever you change before it.";

            if (hovered != nullptr && hovered->kf)
                text << " KEY: from here the pitch follows the MIDI note; before it the thump keeps its own pitch.";
        }

        return text;
    }

    // mouseMove looks for a handle when no point is hit, so this text does not compete with the
    // one for points.
    if (hoverHandle >= 0)
        return "Drag the handle to bend the segment. Double-click: straight again.";

    return "Scroll = zoom, arrows = pan, +/- = zoom, 0 = reset. Double-click on the curve: add a point. "
           "Drag on empty space: select points. Ctrl+C / Ctrl+V: copy / paste points.";
}
