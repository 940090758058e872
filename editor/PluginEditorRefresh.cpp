/*
 * Keeps the editor in step with the processor by polling from a timer. timerCallback runs small
 * refreshes that compare what is shown with the current value before they change a control, and it
 * does the costly preview and curve refresh only when stateVersion has moved on from
 * seenStateVersion. Boxes and labels are set without notifications, so a refresh is not mistaken
 * for a user's choice. The keytrack strip opens and closes through Slide, which has a timer of its
 * own and resizes the editor step by step.
 */
#include "diagnostics/ScriptedActions.h"
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
    /** Every how many ticks the preset and click libraries are listed (2 s). */
    constexpr int libraryPollTicks = 40;

    /** The part of a name after its last "/". */
    juce::String lastPathPart (const juce::String& name)
    {
        // "Kicks/Deep" gives "Deep"; a name without a slash comes back whole.
        return name.fromLastOccurrenceOf ("/", false, false);
    }

    /** Shows an item of a box, or a text with no item selected when id is 0; sends nothing. */
    void showInBox (juce::ComboBox& box, int id, const juce::String& text)
    {
        if (id != 0)
        {
            if (box.getSelectedId() != id)
                box.setSelectedId (id, juce::dontSendNotification);
        }
        else if (box.getText() != text)
        {
            // Deselecting empties the box's text, so it has to come before the text is set.
            box.setSelectedId (0, juce::dontSendNotification);
            box.setText (text, juce::dontSendNotification);
        }
    }
}

//==============================================================================
void PelloryEditor::timerCallback()
{
    updateModeLayout (false);
    // fxType counts from 0, so 5 is the sixth entry of fxBox, "Analog".
    noiseButton.setVisible ((int) processor.parameters.getRawParameterValue ("fxType")->load() == 5);
    refreshKeytrackStrip();
    refreshNoteFlash();
    refreshToast();

    if (processor.stateVersion.load() != seenStateVersion)
        refreshState();

    refreshClickBoxText();
    pollLibraries();
    refreshRootText();

    updateUndoRedoButtons();

    refreshPresetBoxText();

    ++tickCount;

    // The developer facility: scripted actions on tick 2, the screenshot on tick 20.
    ScriptedActions::onTimerTick (*this, tickCount);
}

void PelloryEditor::refreshKeytrackStrip()
{
    const bool on = keytrackButton.getToggleState();
    if (on == keytrackShown)
        return;

    keytrackShown = on;
    const int target = on ? KeyBar::openHeight : 0;

    // Shown before it opens; on closing, Slide hides it once the height has reached 0.
    if (on)
        keyBar.setVisible (true);

    // A slide already heading for the target is not restarted. One at rest is started only if the
    // strip has another height.
    if (slide.targetHeight != target || (! slide.isTimerRunning() && stripHeight != target))
        slide.start (target);

}

void PelloryEditor::refreshNoteFlash()
{
    float flash = 0.0f;
    const auto noteOn = processor.lastNoteOnMs.load();

    if (noteOn != 0)
    {
        // Unsigned arithmetic keeps the difference right when the millisecond counter wraps.
        const std::uint32_t elapsed = juce::Time::getMillisecondCounter() - noteOn;
        // The flash decays to about 0.37 after 220 ms and 0.07 after 599 ms, then drops to 0. That
        // last step exceeds the 0.01 threshold below, so the light goes out fully.
        if (elapsed <= 599)
            flash = std::exp (-(float) elapsed / 220.0f);
    }

    if (std::abs (flash - envelopeEditor.noteFlash) > 0.01f)
    {
        envelopeEditor.noteFlash = flash;
        envelopeEditor.repaint();
    }
}

void PelloryEditor::refreshToast()
{
    if (toastText.isNotEmpty() && juce::Time::currentTimeMillis() >= toastExpiry)
    {
        toastText.clear();
        repaint (toastArea.getIntersection (getLocalBounds()));
    }
}

void PelloryEditor::refreshCurveEditorAndPreview()
{
    // The version is noted before rendering, so a change made meanwhile leaves the numbers unequal
    // and the next tick refreshes again.
    seenStateVersion = processor.stateVersion.load();
    processor.renderPreview (previewBuffer, -1);
    envelopeEditor.setWaveform (previewBuffer, processor.readParams().length * 0.001f, processor.hostSampleRate);
    envelopeEditor.refreshFromProcessor();
}

void PelloryEditor::refreshState()
{
    refreshCurveEditorAndPreview();

    for (auto* knob : knobs)
        knob->updateValueText();

    const auto set = processor.getEnvelopes();
    if (set == nullptr)
        return;

    for (auto& [knob, slot] : curveKnobs)
    {
        const bool on = set->curveOn[(size_t) slot];
        if (on != knob->curveOn)
        {
            knob->curveOn = on;
            knob->nameLabel.setColour (juce::Label::textColourId, on ? Theme::accent : Theme::dimText);
        }
    }

    const bool hpOn = set->curveOn[(size_t) Curve::masterHP];
    const bool lpOn = set->curveOn[(size_t) Curve::masterLP];
    if (hpOn != rangeFader.curveOn[0] || lpOn != rangeFader.curveOn[1])
    {
        rangeFader.curveOn[0] = hpOn;
        rangeFader.curveOn[1] = lpOn;
        rangeFader.repaint();
    }
}

void PelloryEditor::refreshClickBoxText()
{
    // An open popup is left alone so that the selection does not change under the user's mouse.
    if (clickBox.isPopupActive())
        return;

    const auto name = processor.clickName;
    const int f = processor.factoryClickNames().indexOf (name);
    const int u = userClickNames.indexOf (name);

    // Ids are 1 for the built-in click, 100 and up for factory clicks and 1000 and up for the
    // user's, so factory index 3 is 103. A factory click wins over a user click of the same name;
    // 0 shows the name as plain text.
    int id = 0;
    if (name == "Built-in click")
        id = 1;
    else if (f >= 0)
        id = 100 + f;
    else if (u >= 0)
        id = 1000 + u;

    showInBox (clickBox, id, lastPathPart (name));
}

void PelloryEditor::pollLibraries()
{
    if (++listPollCount % libraryPollTicks != 0)
        return;

    if (processor.listPresets() != presetNames)
        refreshPresetBox();

    if (processor.listClicks() != userClickNames)
        refreshClickBox();
}

juce::String PelloryEditor::rootText (const EnvelopeSet& set, float pitchOffsetSemitones)
{
    const auto& points = set.pitch.points;
    const float hz = points.empty() ? 50.0f : points.back().v;

    // The last pitch point is the root. At 50 Hz without offset this gives 31.35, shown as "G0
    // +35 ct". The floor of 1 Hz keeps the logarithm finite.
    const float midi = 69.0f + 12.0f * std::log2 (juce::jmax (hz * std::exp2 (pitchOffsetSemitones / 12.0f), 1.0f) / 440.0f);
    const int note = juce::roundToInt (midi);
    const int cents = juce::roundToInt ((midi - (float) note) * 100.0f);

    auto text = juce::MidiMessage::getMidiNoteName (note, true, true, 3);
    if (cents != 0)
        text << "  " << (cents > 0 ? "+" : "") << cents << " ct";

    return text;
}

void PelloryEditor::refreshRootText()
{
    const auto set = processor.getEnvelopes();
    // Text being typed must not be overwritten by a tick.
    if (set == nullptr || rootLabel.isBeingEdited())
        return;

    const auto text = rootText (*set, processor.readParams().pitchOffset);
    if (rootLabel.getText() != text)
        rootLabel.setText (text, juce::dontSendNotification);
}

void PelloryEditor::refreshPresetBoxText()
{
    if (presetBox.isPopupActive())
        return;

    const int index = presetNames.indexOf (processor.presetName);
    // Item ids start at 1 because 0 means no selection.
    showInBox (presetBox, index >= 0 ? index + 1 : 0, lastPathPart (processor.presetName));
}

//==============================================================================
void PelloryEditor::Slide::start (int target)
{
    // Starting from the present height lets a slide reversed halfway continue without a jump.
    startHeight = editor.stripHeight;
    targetHeight = target;
    startMs = juce::Time::getMillisecondCounterHiRes();
    startTimer (16);
}

void PelloryEditor::Slide::timerCallback()
{
    const double t = juce::jlimit (0.0, 1.0, (juce::Time::getMillisecondCounterHiRes() - startMs) / durationMs);
    // Eases in and out: from 0 to 100, a quarter of the time gives 16 and half of it gives 50.
    const int height = juce::roundToInt ((double) startHeight
                                         + (double) (targetHeight - startHeight) * t * t * (3.0 - 2.0 * t));

    if (height != editor.stripHeight)
    {
        // Set first, because setBounds can run the layout before it returns.
        editor.stripHeight = height;
        editor.setBounds (editor.getX(), editor.getY(), windowWidth, baseHeight + height);
    }

    if (t >= 1.0)
    {
        stopTimer();
        if (targetHeight == 0)
            editor.keyBar.setVisible (false);
    }
}
