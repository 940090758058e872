/*
 * Converts between curve values and pixels for the one curve on show, and keeps the working copy,
 * the visible range and the waveform backdrop in step. A time passes through the LIN or LOG axis
 * and then the view to become an x; a mouse position takes the same steps backwards. Edits change
 * the working copy through env() and reach the processor in commit, while refreshFromProcessor
 * overwrites them with what is published. The backdrop is cached in pixels, so a change of view,
 * axis, size or render has to end in rebuildWavePath, as the methods here do.
 */
#include "editor/EnvelopeEditor.h"

#include "editor/Theme.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace
{
    /** ln 41: the LOG axis maps t to ln (1 + 40 t) / ln 41. */
    const float logAxisScale = std::log (41.0f);

    /** The pitch scale runs from 20 Hz to 20 x 200 Hz. */
    constexpr float pitchBottomHz = 20.0f;
    // Must stay 200 times pitchBottomHz, the ratio behind pitchScaleSpan. Otherwise the top of the
    // scale would not have height 1 and yToValue would no longer undo valueToHeight.
    constexpr float pitchTopHz = 4000.0f;
    const float pitchScaleSpan = std::log (200.0f);

    int clampedSlot (int curveId)
    {
        // Keeps a curveId outside the slots from indexing past the curve array; it lands on the
        // nearest slot instead.
        return juce::jlimit (0, (int) Curve::numSlots - 1, curveId);
    }

    /** The band above the plot holds two rows: the region strip (its baseline is its last pixel
        row) and under it the LIN/LOG switch and the zoom readout, so that no line or marker of
        the strip crosses their text. */
    constexpr float stripTop = 3.0f;
    constexpr float stripBottom = 23.0f;
    constexpr float switchRowBottom = 35.0f;

    /** The current value in dB of a region-gain parameter, 0 when the tree has no such id. */
    float regionGainDb (PelloryProcessor& processor, const char* id)
    {
        if (auto* value = processor.parameters.getRawParameterValue (id))
            return value->load();

        return 0.0f;
    }
}

std::vector<EnvelopePoint> EnvelopeEditor::clipboard;

EnvelopeEditor::EnvelopeEditor (PelloryProcessor& processorToEdit)
    : valueBox (juce::String()),
      processor (processorToEdit)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);

    valueBox.setFont (Theme::sans (12.0f, juce::Font::plain));
    valueBox.setColour (juce::TextEditor::backgroundColourId, Theme::field);
    valueBox.setColour (juce::TextEditor::textColourId, Theme::text);
    valueBox.setColour (juce::TextEditor::outlineColourId, Theme::accent);
    valueBox.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent);
    valueBox.setSelectAllWhenFocused (true);
    addChildComponent (valueBox);
    connectValueBox();

    refreshFromProcessor();
}

EnvelopeEditor::~EnvelopeEditor() = default;

//==============================================================================
Envelope& EnvelopeEditor::env()
{
    // Casting the const away is valid because this overload runs on a non-const editor, and it
    // leaves the choice of curve in one place.
    return const_cast<Envelope&> (std::as_const (*this).env());
}

const Envelope& EnvelopeEditor::env() const
{
    switch (target)
    {
        case Target::pitch: return workingSet.pitch;
        case Target::amp:   return workingSet.amp;
        case Target::dist:  return workingSet.dist;
        case Target::harm:  return workingSet.harm;
        case Target::curve: return workingSet.curves[(size_t) clampedSlot (curveId)];
        case Target::clickAmp:
        default:            return workingSet.clickAmp;
    }
}

juce::Rectangle<float> EnvelopeEditor::plotArea() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The inner limit handles a component narrower than the left margin, the outer one what the
    // right margin takes away: at 60 px wide, 8 px remain and the result is 0.
    const auto plotW = std::max (0.0f, std::max (0.0f, w - plotLeft) - plotRightMargin);
    const auto plotH = std::max (0.0f, std::max (0.0f, h - plotTop) - plotBottomMargin);
    return { plotLeft, plotTop, plotW, plotH };
}

//==============================================================================
float EnvelopeEditor::timeToAxis (float t) const
{
    const auto tc = juce::jlimit (0.0f, 1.0f, t);
    // On the LOG axis the first tenth of the kick takes ln 5 / ln 41, about 43 % of the width,
    // which gives the attack room. The clamp puts times beyond the end at 1.
    return logTime ? std::log1p (40.0f * tc) / logAxisScale : tc;
}

float EnvelopeEditor::axisToTime (float a) const
{
    // Exact inverse of timeToAxis for positions 0..1. It does not clamp; xToTime passes it
    // positions that xToAxis has already limited.
    return logTime ? std::expm1 (a * logAxisScale) / 40.0f : a;
}

float EnvelopeEditor::timeToX (float t) const
{
    const auto width = viewEnd - viewStart;
    // The lower limit on the width only prevents a division by zero.
    return plotLeft + (timeToAxis (t) - viewStart) / std::max (width, 0.000001f) * plotArea().getWidth();
}

float EnvelopeEditor::xToAxis (float x) const
{
    const auto plotW = plotArea().getWidth();
    const auto u = plotW > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - plotLeft) / plotW) : 0.0f;
    return juce::jlimit (0.0f, 1.0f, viewStart + (viewEnd - viewStart) * u);
}

float EnvelopeEditor::xToTime (float x) const
{
    return axisToTime (xToAxis (x));
}

float EnvelopeEditor::valueToHeight (float v, bool pitchScale) const
{
    // The clamp comes before the logarithm, so zero or negative input gives height 0 instead of an
    // invalid number. Equal ratios take equal heights: a sounding pitch of about 283 Hz, the
    // geometric mean of 20 and 4000, lies at 0.5.
    if (pitchScale)
        return std::log (juce::jlimit (pitchBottomHz, pitchTopHz, v * pitchFactor()) / pitchBottomHz) / pitchScaleSpan;

    return juce::jlimit (0.0f, 1.0f, v);
}

float EnvelopeEditor::valueToY (float v) const
{
    const auto plotH = plotArea().getHeight();
    return plotTop + plotH - valueToHeight (v, target == Target::pitch) * plotH;
}

float EnvelopeEditor::yToValue (float y) const
{
    const auto plotH = plotArea().getHeight();
    const auto n = plotH > 0.0f ? juce::jlimit (0.0f, 1.0f, (plotTop + plotH - y) / plotH) : 0.0f;

    // Dividing by the factor takes the pitch offset out again. With a factor of 2 the bottom edge
    // returns 10 Hz, which sounds at 20 Hz.
    if (target == Target::pitch)
        return pitchBottomHz * std::exp (n * pitchScaleSpan) / pitchFactor();

    return n;
}

float EnvelopeEditor::pitchFactor() const
{
    // Read afresh on each call, so a changed pitch offset moves the drawn curve without touching
    // its points.
    return processor.readParams().pitchFactor();
}

float EnvelopeEditor::lengthMs() const
{
    return processor.readParams().length;
}

float EnvelopeEditor::kickSeconds() const
{
    return processor.readParams().lengthSeconds();
}

juce::Rectangle<float> EnvelopeEditor::regionStripArea() const
{
    return juce::Rectangle<float>::leftTopRightBottom (plotLeft, stripTop, plotArea().getRight(), stripBottom);
}

juce::Rectangle<float> EnvelopeEditor::axisSwitchArea() const
{
    const auto right = plotArea().getRight();
    return juce::Rectangle<float>::leftTopRightBottom (right - 62.0f, stripBottom, right, switchRowBottom);
}

juce::Rectangle<float> EnvelopeEditor::zoomReadoutArea() const
{
    const auto right = (int) plotArea().getRight();
    return { (float) (right - (drawMode ? 490 : 430)), stripBottom, 360.0f, switchRowBottom - stripBottom };
}

std::vector<EnvelopeEditor::RegionMarks> EnvelopeEditor::regionMarks() const
{
    const auto right = plotArea().getRight();
    const auto regions = workingSet.regions();
    const std::array<float, 5> borders { 0.0f, regions.attackEnd, regions.punchEnd, regions.bodyEnd, 1.0f };
    static constexpr std::array<const char*, 4> names { "ATTACK", "PUNCH", "BODY", "TAIL" };

    std::vector<RegionMarks> marks;

    for (int i = 0; i < 4; ++i)
    {
        // timeToX can land outside the plot, so both borders are clamped. A region wholly out of
        // view collapses to zero width and is dropped by the test below.
        const auto x0 = juce::jlimit (plotLeft, right, timeToX (borders[(size_t) i]));
        const auto x1 = juce::jlimit (plotLeft, right, timeToX (borders[(size_t) i + 1]));

        if (x1 - x0 < 2.0f)
            continue;

        RegionMarks m;
        m.region = i;
        m.gainDb = regionGainDb (processor, KickParams::regionGainIds[(size_t) i]);
        // Ends 1 px short of the region, leaving a gap before the next region's line.
        m.baseline = { x0, stripBottom - 1.0f, x1 - x0 - 1.0f, 1.0f };

        if (i > 0)
            m.separator = { x0, stripTop, 1.0f, stripBottom - stripTop };

        // Half a pixel per dB: the stem's foot (-24 dB) is 2 px above the strip's bottom, 0 dB
        // 12 px higher and +8 dB 16 px higher.
        const auto foot = stripBottom - 2.0f;
        const auto hy = foot - (m.gainDb + 24.0f) / 2.0f;
        m.dot = { x0 + 5.0f, hy - 1.0f, 3.0f, 3.0f };
        m.stem = { x0 + 6.0f, hy, 1.0f, foot - hy };

        const auto dragged = regionDrag == i;

        // A dragged region keeps its label however narrow it is, so that its gain can be read
        // during the drag.
        if (x1 - x0 > 46.0f || dragged)
        {
            // With the attack end at 0 the first region has no width and was skipped, so the
            // second one takes over its name. Its index and gain parameter remain those of region
            // 1.
            m.text = (i == 1 && regions.attackEnd <= 0.0001f) ? "ATTACK" : names[(size_t) i];

            // Gains that would round to 0.0 at one decimal are left out, except during a drag.
            if (std::abs (m.gainDb) > 0.05f || dragged)
                m.text << "  " << (m.gainDb > 0.0f ? "+" : "") << juce::String (m.gainDb, 1) << " dB";

            // 3 px clear of the marker's dot, ending 2 px before the region does.
            m.label = { (float) ((int) x0 + 11), stripTop, (float) (int) std::max (60.0f, x1 - x0 - 13.0f), 17.0f };
        }

        marks.push_back (m);
    }

    return marks;
}

//==============================================================================
EnvelopeEditor::DelayedAction::~DelayedAction()
{
    stopTimer();
}

void EnvelopeEditor::DelayedAction::start (int milliseconds, std::function<void()> action)
{
    // Starting a running timer begins its countdown again, so the new action gets its full delay.
    pending = std::move (action);
    startTimer (milliseconds);
}

bool EnvelopeEditor::DelayedAction::isPending() const noexcept
{
    return isTimerRunning();
}

void EnvelopeEditor::DelayedAction::timerCallback()
{
    // JUCE timers repeat until stopped. Stopping before the action runs makes this one fire once,
    // and isPending is already false inside the action.
    stopTimer();
    // Moving the action into a local lets it call start again without overwriting the function
    // that is executing.
    const auto action = std::exchange (pending, nullptr);

    if (action)
        action();
}

bool EnvelopeEditor::isMenuPending() const noexcept
{
    return delayedMenu.isPending();
}

//==============================================================================
void EnvelopeEditor::panBy (float delta)
{
    const auto width = viewEnd - viewStart;
    const auto s = viewStart + delta;
    // The start is limited rather than both ends, which preserves the width: a view of 0.70..0.95
    // moved by 0.2 stops at 0.75..1.
    viewStart = s < 0.0f ? 0.0f : std::min (s, 1.0f - width);
    viewEnd = viewStart + width;
    rebuildWavePath();
}

void EnvelopeEditor::zoomAround (float centre, float factor)
{
    const auto width = viewEnd - viewStart;
    // f is the relative place of centre in the view and is kept through the zoom. For a view of
    // 0.2..0.6, centre 0.3 and factor 0.5, f is 0.25, the new width 0.2 and the view 0.25..0.45.
    // Near the ends of the axis the limits below take precedence and centre shifts.
    const auto f = width > 0.0f ? (centre - viewStart) / width : 0.5f;
    // A 1 s kick stops at 0.0005 of the axis; from 2.5 s on, the fixed 0.0002 is the larger limit.
    const auto minimumWidth = std::max (0.0002f, 0.0005f / kickSeconds());

    auto newWidth = width * factor;
    newWidth = newWidth < minimumWidth ? minimumWidth : std::min (newWidth, 1.0f);

    const auto s = centre - f * newWidth;
    viewStart = s < 0.0f ? 0.0f : std::min (s, 1.0f - newWidth);
    viewEnd = viewStart + newWidth;
    rebuildWavePath();
}

void EnvelopeEditor::setLogTime (bool shouldUseLogTime)
{
    if (shouldUseLogTime == logTime)
        return;

    logTime = shouldUseLogTime;
    // The same axis position means another time on the other axis (0.5 is half the kick on LIN but
    // about 13.5 % on LOG), so the old view cannot be carried over.
    viewStart = 0.0f;
    viewEnd = 1.0f;
    rebuildWavePath();
}

//==============================================================================
juce::Point<float> EnvelopeEditor::handlePos (int segment) const
{
    const auto& points = env().points;
    // Checked in debug builds only; the caller must pass a segment with a point at both ends.
    jassert (segment >= 0 && (size_t) segment + 1 < points.size());

    const auto& a = points[(size_t) segment];
    const auto& b = points[(size_t) segment + 1];
    // The middle is taken in time, not in pixels, so on the LOG axis the handle sits off the
    // centre of the drawn segment.
    const auto tm = a.t + 0.5f * (b.t - a.t);
    return { timeToX (tm), valueToY (env().valueAt (tm)) };
}

int EnvelopeEditor::hitPoint (juce::Point<float> position) const
{
    const auto& points = env().points;

    for (int i = (int) points.size() - 1; i >= 0; --i)
    {
        const auto& p = points[(size_t) i];

        // timeToX would clamp such a point to the kick's end, making it clickable at a place where
        // it does not belong.
        if (p.t > 1.0001f)
            continue;

        const auto a = timeToAxis (p.t);

        // The small margin keeps points exactly on the view's edge reachable despite rounding.
        if (a < viewStart - 0.0005f || a > viewEnd + 0.0005f)
            continue;

        if (position.getDistanceFrom ({ timeToX (p.t), valueToY (p.v) }) < 9.0f)
            return i;
    }

    return -1;
}

juce::Path EnvelopeEditor::curvePath (const Envelope& envelope, bool pitchScale) const
{
    const auto plot = plotArea();
    const auto columns = (int) plot.getWidth();
    const auto plotH = plot.getHeight();
    const auto bottom = plotTop + plotH;

    juce::Path path;

    // Sampling the envelope, instead of joining its points with lines, shows the bend of each
    // segment and the distortion of the LOG axis.
    for (int i = 0; i <= columns; ++i)
    {
        const auto x = plotLeft + (float) i;
        const auto y = bottom - valueToHeight (envelope.valueAt (xToTime (x)), pitchScale) * plotH;

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    return path;
}

juce::String EnvelopeEditor::curveValueText (float v) const
{
    if (auto* parameter = processor.parameters.getParameter (Curve::paramId (clampedSlot (curveId))))
    {
        const auto text = parameter->getText (juce::jlimit (0.0f, 1.0f, v), 0);
        const auto label = parameter->getLabel();
        return label.isEmpty() ? text : text + " " + label;
    }

    return juce::String ((int) std::round (v * 100.0f)) + " %";
}

juce::Rectangle<float> EnvelopeEditor::scrollThumb() const
{
    const auto plot = plotArea();
    const auto width = viewEnd - viewStart;
    const auto thumbW = std::max (14.0f, width * plot.getWidth());
    // The view's start is mapped onto the travel left beside the thumb, so that a thumb held at
    // its minimum size still reaches the end. In a 400 px plot a view of 0.99..1 has a 14 px thumb
    // starting at 386 px. A full view has no travel and stays at the left.
    const auto x = width >= 0.999f ? plotLeft
                                   : plotLeft + viewStart / std::max (0.000001f, 1.0f - width) * (plot.getWidth() - thumbW);
    return { x, plot.getBottom() + 1.0f, thumbW, 5.0f };
}

//==============================================================================
void EnvelopeEditor::refreshFromProcessor()
{
    // Edits not yet committed are lost here; when the processor returns nothing, the working copy
    // stays as it is.
    if (auto published = processor.getEnvelopes())
        workingSet = *published;

    if (target == Target::curve)
    {
        const auto slot = clampedSlot (curveId);
        auto& knobCurve = workingSet.curves[(size_t) slot];

        // Fewer than two points means no segment to draw or bend, so the curve is treated as
        // unused and given a line at the knob's current position. A later commit hands this line
        // over with the rest of the copy.
        if (knobCurve.points.size() < 2)
        {
            float q = 0.0f;

            if (auto* parameter = processor.parameters.getParameter (Curve::paramId (slot)))
                q = juce::jlimit (0.0f, 1.0f, parameter->getValue());

            EnvelopePoint first, last;
            first.t = 0.0f;
            first.v = q;
            last.t = 1.0f;
            last.v = q;

            knobCurve.kind = 1;
            knobCurve.points = { first, last };
        }
    }

    repaint();
}

void EnvelopeEditor::commit()
{
    // Sorting can give a point another index, while selection and dragPoint keep their old numbers
    // here.
    env().sortPoints();
    processor.setEnvelopes (workingSet);
    // Moved only after the curves are handed over, so that code reacting to the new number finds
    // them in place.
    processor.stateVersion.fetch_add (1);
    repaint();
}

//==============================================================================
void EnvelopeEditor::setWaveform (const juce::AudioBuffer<float>& render, float newLengthSeconds, double newSampleRate)
{
    const auto channels = render.getNumChannels();

    if (channels >= 2)
    {
        const auto samples = render.getNumSamples();
        monoPreview.setSize (1, samples);
        // The channels are added up below, so the buffer has to start at zero; setSize alone does
        // not ensure that.
        monoPreview.clear();

        // Weighting by the channel count keeps the sum within the range of the inputs: 0.8 and 0.4
        // give 0.6.
        for (int c = 0; c < channels; ++c)
            monoPreview.addFrom (0, 0, render, c, 0, samples, 1.0f / (float) channels);
    }
    else
    {
        monoPreview.makeCopyOf (render);
    }

    lengthSeconds = newLengthSeconds;
    sampleRate = newSampleRate;
    rebuildWavePath();
}

void EnvelopeEditor::rebuildWavePath()
{
    wavePath.clear();

    // Before the first render the buffer has no channels, and the path simply stays empty.
    const auto sampleCount = monoPreview.getNumChannels() > 0 ? monoPreview.getNumSamples() : 0;

    if (sampleCount > 0 && getWidth() > 0)
    {
        const auto plot = plotArea();
        const auto centreY = plotTop + plot.getHeight() / 2.0f;
        const auto halfHeight = plot.getHeight() / 2.0f - 2.0f;
        const auto right = plot.getRight();
        const auto* samples = monoPreview.getReadPointer (0);
        const auto lastIndex = (double) (sampleCount - 1);
        bool first = true;

        // Three steps per pixel preserve more of a fast oscillation than one per column would.
        for (float x = plotLeft; x <= right; x += 1.0f / 3.0f)
        {
            // Time becomes a fractional sample position: a quarter of the way into 0.5 s at 44100
            // Hz is 5512.5, drawn halfway between samples 5512 and 5513.
            auto q = (double) lengthSeconds * sampleRate * (double) xToTime (x);
            // Converting a non-finite number to int is undefined, hence the test first. The clamp
            // repeats the last sample where the render is shorter than the stated length.
            q = std::isfinite (q) ? juce::jlimit (0.0, lastIndex, q) : 0.0;
            const auto i = (int) std::floor (q);
            auto s = samples[i];

            // The last sample has no successor to interpolate towards and is used as it is.
            if (i + 1 < sampleCount)
                s += (float) (q - (double) i) * (samples[i + 1] - s);

            const auto y = centreY - juce::jlimit (-1.0f, 1.0f, s) * halfHeight;

            if (first)
                wavePath.startNewSubPath (x, y);
            else
                wavePath.lineTo (x, y);

            first = false;
        }
    }

    repaint();
}

void EnvelopeEditor::resized()
{
    // The path is stored in component pixels and would keep the old size's scale without this.
    rebuildWavePath();
}
