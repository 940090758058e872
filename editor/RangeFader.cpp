/*
 * Draws and edits two frequency cutoffs as handles on one logarithmic track. Handle 0 is the low
 * cut and handle 1 the high cut throughout, with -1 meaning neither. Mouse handlers pick a handle
 * by horizontal distance, convert the position to hertz and write it through a parameter
 * attachment. The attachment's callback then stores the value in the cached field and repaints, so
 * edits and outside parameter changes take the same path. A drag must open its gesture in
 * mouseDown and close it in mouseUp, and the dragging index ties the two together.
 */
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "editor/PopupClick.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    constexpr float scaleLowHz = 20.0f;
    constexpr float scaleHighHz = 17000.0f;
    constexpr float scaleRatio = scaleHighHz / scaleLowHz; // 850
    constexpr float trackInset = 12.0f;
    constexpr float handleGapRatio = 1.06f;

    std::unique_ptr<juce::ParameterAttachment> attach (juce::RangedAudioParameter* param,
                                                       std::function<void (float)> onValue)
    {
        // A missing parameter gives a null attachment, so the cached field keeps its initial value
        // and every later use has to test the pointer.
        if (param == nullptr)
            return {};

        auto attachment = std::make_unique<juce::ParameterAttachment> (*param, std::move (onValue), nullptr);
        attachment->sendInitialUpdate();
        return attachment;
    }
}

PelloryEditor::RangeFader::RangeFader (PelloryEditor& owner)
    : editor (owner),
      hpParam (owner.processor.parameters.getParameter ("masterHP")),
      lpParam (owner.processor.parameters.getParameter ("masterLP")),
      hpSlopeParam (owner.processor.parameters.getParameter ("masterHPSlope")),
      lpSlopeParam (owner.processor.parameters.getParameter ("masterLPSlope"))
{
    // The callback captures this, so the attachment must not outlive the component that owns it.
    hpAttachment = attach (hpParam, [this] (float v) { hpHz = v; repaint(); });
    lpAttachment = attach (lpParam, [this] (float v) { lpHz = v; repaint(); });
    hpSlopeAttachment = attach (hpSlopeParam, [this] (float v) { hpSlope = juce::roundToInt (v); repaint(); });
    lpSlopeAttachment = attach (lpSlopeParam, [this] (float v) { lpSlope = juce::roundToInt (v); repaint(); });
}

PelloryEditor::RangeFader::~RangeFader() = default;

// Equal frequency ratios take equal distances. At a width of 424 the track is 400 long: 20 Hz
// falls at x = 12, 17000 Hz at 412, and about 583 Hz, their geometric mean, at 212.
float PelloryEditor::RangeFader::xForFrequency (float hz) const
{
    const auto length = (float) getWidth() - 2.0f * trackInset;
    return trackInset + length * std::log (hz / scaleLowHz) / std::log (scaleRatio);
}

float PelloryEditor::RangeFader::frequencyForX (float x) const
{
    const auto length = (float) getWidth() - 2.0f * trackInset;
    // Clamping makes the insets count as the track's ends, and the length test avoids a division
    // by zero before the component has a usable size.
    const auto t = length > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - trackInset) / length) : 0.0f;
    return scaleLowHz * std::pow (scaleRatio, t);
}

// The whole width belongs to one handle or the other, whatever the height of the pointer. A tie
// goes to the low cut.
int PelloryEditor::RangeFader::handleAt (float x) const
{
    if (x < 0.0f || x >= (float) getWidth())
        return -1;

    const auto toLow = std::abs (x - xForFrequency (hpHz));
    const auto toHigh = std::abs (x - xForFrequency (lpHz));
    return toHigh < toLow ? 1 : 0;
}

bool PelloryEditor::RangeFader::isOff (int handle) const
{
    // The thresholds sit slightly inside the ends of the range, so a handle within a pixel or so
    // of its end still reads as off.
    return handle == 0 ? hpHz <= 20.5f : lpHz >= 16900.0f;
}

juce::String PelloryEditor::RangeFader::valueText (int handle) const
{
    if (isOff (handle))
        return "OFF";

    const auto hz = handle == 0 ? hpHz : lpHz;
    const auto slope = handle == 0 ? hpSlope : lpSlope;

    const auto frequencyText = hz < 1000.0f ? juce::String (juce::roundToInt (hz)) + " Hz"
                                            : juce::String (hz / 1000.0f, 2) + " kHz";
    // The slope is a step index, not decibels: 2500 Hz with index 2 gives "2.50 kHz / 24 dB".
    return frequencyText + " / " + juce::String (12 + 6 * slope) + " dB";
}

juce::ParameterAttachment* PelloryEditor::RangeFader::attachmentFor (int handle) const
{
    return handle == 0 ? hpAttachment.get() : lpAttachment.get();
}

void PelloryEditor::RangeFader::mouseMove (const juce::MouseEvent& e)
{
    const auto h = handleAt (e.position.x);

    if (h != hover)
    {
        hover = h;
        repaint();
    }
}

void PelloryEditor::RangeFader::mouseExit (const juce::MouseEvent&)
{
    hover = -1;
    repaint();
}

void PelloryEditor::RangeFader::mouseDown (const juce::MouseEvent& e)
{
    const auto h = handleAt (e.position.x);
    // Cleared before any early return, so a press that opens the menu leaves mouseDrag and mouseUp
    // with nothing to do.
    dragging = -1;

    if (h < 0)
        return;

    if (isPopupClick (e.mods))
    {
        showSlopeMenu (h);
        return;
    }

    dragging = h;
    // Runs before the first value change and once per drag, not on every move.
    editor.processor.pushUndo (false);
    editor.selectCurve (h == 0 ? 13 : 14);

    if (auto* attachment = attachmentFor (h))
        attachment->beginGesture();

    // The handle jumps to the press position at once, without waiting for a move.
    dragTo (e.position.x);
}

void PelloryEditor::RangeFader::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging >= 0)
        dragTo (e.position.x);
}

// Needs a valid dragging index, since any value other than 0 is handled as the high cut.
void PelloryEditor::RangeFader::dragTo (float x)
{
    const auto f = frequencyForX (x);
    float value;

    if (dragging == 0)
    {
        // The low cut stays a little below the high cut.
        const auto upper = juce::jlimit (20.0f, 10000.0f, lpHz / handleGapRatio);
        // With the high cut at 1060 Hz the low cut stops at 1000 Hz. With it at 17000 Hz the
        // quotient is about 16038, so the fixed 10000 Hz ceiling applies instead.
        value = f < 20.0f ? 20.0f : (f > upper ? upper : f);
    }
    else
    {
        // The mirror case: a low cut at 1000 Hz holds the high cut at 1060 Hz or above, while one
        // at 20 Hz gives 21.2, which the 80 Hz floor replaces.
        const auto lower = juce::jlimit (80.0f, 17000.0f, hpHz * handleGapRatio);
        value = f < lower ? lower : (f > 17000.0f ? 17000.0f : f);
    }

    if (auto* attachment = attachmentFor (dragging))
        attachment->setValueAsPartOfGesture (value);
}

void PelloryEditor::RangeFader::mouseUp (const juce::MouseEvent&)
{
    if (dragging >= 0)
        if (auto* attachment = attachmentFor (dragging))
            attachment->endGesture();

    // Reset only after endGesture, which needs the index to find its attachment.
    dragging = -1;
    repaint();
}

void PelloryEditor::RangeFader::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto h = handleAt (e.position.x);

    if (h < 0)
        return;

    editor.processor.pushUndo (false);

    // Each reset value is the outer end of that handle's range, which isOff reports as off.
    if (auto* attachment = attachmentFor (h))
        attachment->setValueAsCompleteGesture (h == 0 ? 20.0f : 17000.0f);
}

void PelloryEditor::RangeFader::showSlopeMenu (int handle)
{
    jassert (handle == 0 || handle == 1);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    menu.addSectionHeader (handle == 0 ? "LOW CUT slope" : "HIGH CUT slope");

    const auto current = handle == 0 ? hpSlope : lpSlope;

    // Item ids start at 1 because the menu returns 0 when it is dismissed without a choice.
    for (int i = 0; i < 5; ++i)
        menu.addItem (i + 1, juce::String (12 + 6 * i) + " dB / oct", true, current == i);

    const auto x = xForFrequency (handle == 0 ? hpHz : lpHz);
    const auto area = localAreaToGlobal (juce::Rectangle<int> (juce::roundToInt (x - 1.0f), 0, 2, getHeight()));

    // The menu is asynchronous and the component may be deleted while it is open, so the callback
    // checks a safe pointer rather than using this.
    juce::Component::SafePointer<RangeFader> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area).withMinimumWidth (120),
                        [safe, handle] (int result)
                        {
                            if (safe != nullptr)
                                safe->applySlopeChoice (handle, result);
                        });
}

void PelloryEditor::RangeFader::applySlopeChoice (int handle, int result)
{
    // Dismissal leaves before pushUndo, so it adds no undo step.
    if (result < 1 || result > 5)
        return;

    editor.processor.pushUndo (false);

    // Undoes the id offset: result 3 stores index 2, which is 24 dB per octave.
    if (auto* attachment = handle == 0 ? hpSlopeAttachment.get() : lpSlopeAttachment.get())
        attachment->setValueAsCompleteGesture ((float) (result - 1));
}

void PelloryEditor::RangeFader::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto length = width - 2.0f * trackInset;
    // Layout hangs on this centre. For a height of 60, cy is 28 and yc is 30, so handles span 21
    // to 39, the low label 42 to 56 and the high label 4 to 18.
    const auto cy = ((float) juce::jmax (getHeight(), 0) - 4.0f) / 2.0f;
    const auto yc = cy + 2.0f;

    g.setColour (Theme::field);
    g.fillRoundedRectangle (trackInset, cy - 1.0f, length, 6.0f, 3.0f);

    const auto xLow = xForFrequency (hpHz);
    const auto xHigh = xForFrequency (lpHz);
    g.setColour (Theme::passband);
    // The width is held at zero or more in case the parameters place the high cut below the low
    // cut.
    g.fillRoundedRectangle (xLow, cy, juce::jmax (xHigh - xLow, 0.0f), 4.0f, 2.0f);

    g.setColour (Theme::outline);
    g.fillRect (trackInset, cy + 1.5f, length, 1.0f);

    const auto font = Theme::sans (9.5f, juce::Font::bold);
    g.setFont (font);

    for (int handle = 0; handle < 2; ++handle)
    {
        const auto x = handle == 0 ? xLow : xHigh;
        const auto off = isOff (handle);
        const auto curve = curveOn[handle];

        const juce::Rectangle<float> body (x - 3.0f, yc - 9.0f, 6.0f, 18.0f);
        // The curve flag outranks the off state, here and in the label colours below.
        g.setColour (curve ? Theme::accent : (off ? Theme::offHandle : Theme::text));
        g.fillRoundedRectangle (body, 2.0f);

        if (dragging == handle || hover == handle)
        {
            g.setColour (Theme::accent);
            g.drawRoundedRectangle (body, 2.0f, 1.0f);
        }

        const auto text = valueText (handle);
        const auto boxWidth = juce::jmax (font.getStringWidthFloat (text) + 10.0f, 30.0f);
        auto boxX = x - boxWidth / 2.0f;
        // Labels are centred on their handle but pushed inward at the component's edges. Low goes
        // under the track and high above it, so close handles don't overlap their text.
        boxX = boxX < 0.0f ? 0.0f : juce::jmin (boxX, width - boxWidth);
        const juce::Rectangle<float> box (boxX, handle == 0 ? yc + 12.0f : yc - 26.0f, boxWidth, 14.0f);

        g.setColour (curve ? Theme::accent : (off ? Theme::panel : Theme::outline));
        g.fillRoundedRectangle (box, 3.0f);

        g.setColour (curve ? Theme::onAccent : (off ? Theme::dimText : Theme::text));
        g.drawText (text, box.toNearestInt(), juce::Justification::centred, true);
    }
}

juce::String PelloryEditor::RangeFader::getTooltip()
{
    return HelpTexts::rangeFaderTip;
}
