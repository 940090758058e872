/*
 * Runs the plugin's main window: it builds the controls, lays them out, paints the background and
 * turns input into processor changes. resized() cuts the window into bands and hands each to a
 * layout method, and paint() draws from the areas stored there. Parameter changes may arrive on
 * any thread and only raise the processor's stateVersion. Presses on child controls also reach
 * mouseDown(), which records undo steps before the control acts. The kick mode decides which click
 * controls show, so updateModeLayout() and layoutClickColumn() must agree on it.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorSettings.h"
#include "editor/PopupClick.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
    /** The state properties holding where each region begins, with their defaults in Hz. */
    struct RegionBoundary
    {
        const char* property;
        double defaultHz;
    };

    // Indexed like regionFader() and regionBoxIndex: 0 is the punch fader, 1 body, 2 tail.
    // Reordering one without the others would make the box edit the wrong boundary.
    constexpr RegionBoundary regionBoundaries[3] { { "hzAttack", 4000.0 }, { "hzPunch", 262.0 }, { "hzBody", 65.0 } };

    /** The plain values the keytrack parameters go back to when KEYTRACK is clicked off. */
    constexpr std::pair<const char*, float> keytrackOffValues[] {
        { "bendUp", 2.0f }, { "bendDown", 2.0f }, { "legato", 0.0f }, { "porta", 0.0f }, { "glide", 50.0f }
    };
}

PelloryEditor::PelloryEditor (PelloryProcessor& p)
    : AudioProcessorEditor (p),
      processor (p),
      keyBar (p),
      envelopeEditor (p),
      oscHarmKnob (p.parameters, "oscHarm", "HARM", *this),
      oscDriveKnob (p.parameters, "oscDrive", "DRIVE", *this),
      oscPhaseKnob (p.parameters, "oscPhase", "PHASE", *this),
      oscGainKnob (p.parameters, "oscGain", "GAIN", *this),
      oscH2Knob (p.parameters, "oscH2", "H2", *this),
      oscH3Knob (p.parameters, "oscH3", "H3", *this),
      oscH4Knob (p.parameters, "oscH4", "H4", *this),
      pitchOffsetKnob (p.parameters, "pitchOffset", "PITCH", *this),
      clickGainKnob (p.parameters, "clickGain", "GAIN", *this),
      clickPitchKnob (p.parameters, "clickPitch", "PITCH", *this),
      clickStartKnob (p.parameters, "clickStart", "START", *this),
      clickLengthKnob (p.parameters, "clickLength", "LENGTH", *this),
      clickHPKnob (p.parameters, "clickHP", "HP", *this),
      clickLPKnob (p.parameters, "clickLP", "LP", *this),
      distAmtKnob (p.parameters, "distAmt", "AMOUNT", *this),
      distMixKnob (p.parameters, "distMix", "MIX", *this),
      distGainKnob (p.parameters, "distGain", "GAIN", *this),
      distHPKnob (p.parameters, "distHP", "HP", *this),
      distLPKnob (p.parameters, "distLP", "LP", *this),
      velocityKnob (p.parameters, "velocity", "VELO", *this),
      outGainKnob (p.parameters, "outGain", "OUTPUT", *this),
      eqShapeKnob (p.parameters, "eqShape", "SHAPE", *this),
      rangeFader (*this),
      punchFader (p.parameters, "punchGain", "PUNCH", *this),
      bodyFader (p.parameters, "bodyGain", "BODY", *this),
      tailFader (p.parameters, "tailGain", "TAIL", *this)
{
    // Installed before any child is added, so every child inherits it.
    setLookAndFeel (&lookAndFeel);
    // Without keyboard focus keyPressed() would not receive Escape, Delete or Backspace.
    setWantsKeyboardFocus (true);
    // An opaque component promises to cover its whole area. paint() keeps that promise by filling
    // the background first.
    setOpaque (true);

    wordmark = juce::ImageCache::getFromMemory (BinaryData::quillmerewordmark_png,
                                                BinaryData::quillmerewordmark_pngSize);

    knobs = { &oscHarmKnob, &oscDriveKnob, &oscPhaseKnob, &oscGainKnob, &oscH2Knob, &oscH3Knob, &oscH4Knob,
              &pitchOffsetKnob, &clickGainKnob, &clickPitchKnob, &clickStartKnob, &clickLengthKnob, &clickHPKnob,
              &clickLPKnob, &distAmtKnob, &distMixKnob, &distGainKnob, &distHPKnob, &distLPKnob, &velocityKnob,
              &outGainKnob, &eqShapeKnob };

    // The window scale and the helps: the instance's own scale first, else the user's last
    // choice; TOLVANE_HELPHINT = "1" brings the helps back without touching the file.
    const auto startup = EditorSettings::readStartup (processor.parameters.state.getProperty ("guiScale", 0.0));

    buildHeader();
    buildCurveTabs();
    buildCurveEditor (startup.logTime);
    buildOscColumn();
    buildClickColumn();
    buildFxColumn();
    buildKeytrackStrip();
    buildPanels (startup);
    showCurvesWhenControlsAreTouched();

    // From here on parameterChanged may run, on any thread.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            // The ids are kept so the destructor can remove exactly the listeners that were added
            // here.
            listenedParams.add (ranged->getParameterID());
            processor.parameters.addParameterListener (ranged->getParameterID(), this);
        }

    // mouseDown sees presses on every child too (region box, undo steps, the draw-mode guard).
    addMouseListener (this, true);

    takeUndoStepBeforeGestures();
    assignHelpTexts();

    // Both calls need the finished controls: selectTab() walks the tabs, and applyGuiScale() sets
    // the window size, which runs resized() over the children. The scale is not persisted, so
    // merely opening the window writes no setting.
    selectTab (EnvelopeEditor::Target::pitch);
    applyGuiScale (juce::jlimit (0.5f, 1.5f, startup.guiScale), false);
    startTimer (50);
}

PelloryEditor::~PelloryEditor()
{
    // The listeners go first, because parameterChanged() can be called from another thread while
    // the window is being taken down.
    for (const auto& id : listenedParams)
        processor.parameters.removeParameterListener (id, this);

    stopTimer();
    // The look is a member of this window, and the framework requires that no component still
    // refers to it when it is destroyed.
    setLookAndFeel (nullptr);
}

//==============================================================================
void PelloryEditor::parameterChanged (const juce::String&, float)
{
    // Touches no component, since this may run outside the message thread. The atomic increment is
    // the whole job.
    processor.stateVersion.fetch_add (1);
}

//==============================================================================
void PelloryEditor::selectTab (EnvelopeEditor::Target target)
{
    // The selection belongs to what was shown before, so it is emptied before the new target is
    // loaded.
    envelopeEditor.target = target;
    envelopeEditor.selection.clear();
    envelopeEditor.refreshFromProcessor();

    // Set without notification, so lighting a tab does not act like a click on it. paint() draws
    // the lit bar from these toggle states, which is why a repaint follows.
    for (auto& [tab, tabTarget] : tabs)
        tab->setToggleState (tabTarget == target, juce::dontSendNotification);

    refreshCurveEditorAndPreview();
    repaint();
}

void PelloryEditor::selectCurve (int curveId)
{
    // Curve ids run from 0 to 14. A debug build stops on any other, while a release build clamps
    // it, so 17 opens curve 14.
    jassert (curveId >= 0 && curveId < 15);

    envelopeEditor.curveId = juce::jlimit (0, 14, curveId);
    envelopeEditor.target = EnvelopeEditor::Target::curve;
    envelopeEditor.selection.clear();
    envelopeEditor.refreshFromProcessor();

    // A knob curve has no tab of its own, so every tab goes dark and paint() draws no lit bar.
    for (auto& entry : tabs)
        entry.first->setToggleState (false, juce::dontSendNotification);

    refreshCurveEditorAndPreview();
    repaint();
}

void PelloryEditor::updateModeLayout (bool force)
{
    // With force the current mode is only recorded, because resized() is the caller and has just
    // done the layout. Without it, a changed mode runs resized(), which comes back here with force
    // set, so the two calls cannot loop.
    const auto [synth, hasSource] = kickMode();

    // The switch is hidden only in synth mode without a source. layoutClickColumn() reserves its
    // space under the same condition, so the two must change together.
    modeSwitch.setVisible (! (synth && ! hasSource));
    // The text names the other mode, not the current one: in synth mode it reads SAMPLE. The arrow
    // lies outside ASCII, hence the explicit UTF-8 conversion.
    const auto modeText = juce::String::fromUTF8 (synth ? "\xe2\x86\x92 SAMPLE" : "\xe2\x86\x92 SYNTH");
    if (modeSwitch.getButtonText() != modeText)
        modeSwitch.setButtonText (modeText);

    drawButton.setVisible (synth);

    // The DRAW button has just been hidden outside synth mode, so drawing must end here or the
    // user would be left in it without that button.
    if (! synth && envelopeEditor.drawMode)
        setDrawMode (false);

    if (force)
    {
        layoutSynth = synth;
        layoutHasSource = hasSource;
    }
    else if (synth != layoutSynth || hasSource != layoutHasSource)
    {
        layoutSynth = synth;
        layoutHasSource = hasSource;
        resized();
    }
}

//==============================================================================
void PelloryEditor::applyGuiScale (float scale, bool persist)
{
    jassert (scale >= 0.5f && scale <= 1.5f);

    guiScale = scale;
    // Calls the base class directly. Going through this class's own setScaleFactor() would store
    // the product as the host scale and multiply it again next time. A host scale of 2.0 with a
    // window scale of 0.75 gives 1.5.
    AudioProcessorEditor::setScaleFactor (hostScale * guiScale);
    // The size is given in unscaled pixels and is the same at every scale, because the scale
    // factor enlarges the result. The layout methods can therefore use fixed pixel numbers.
    setBounds (getX(), getY(), windowWidth, baseHeight + stripHeight);

    const auto text = juce::String (juce::roundToInt (scale * 100.0f)) + "%";
    if (scaleButton.getButtonText() != text)
        scaleButton.setButtonText (text);

    if (persist)
    {
        // The choice goes into this instance's state and into the user's settings, which serve as
        // the start value for instances without a scale of their own. The null undo manager keeps
        // it out of that state's undo history.
        processor.parameters.state.setProperty ("guiScale", (double) scale, nullptr);
        EditorSettings::write (EditorSettings::guiScaleKey, (double) scale);
    }
}

void PelloryEditor::setScaleFactor (float newScale)
{
    // A scale from the host that is zero, negative, infinite or not a number counts as 1.0. The
    // user's own scale stays multiplied in, so neither factor overwrites the other.
    hostScale = std::isfinite (newScale) && newScale > 0.0f ? newScale : 1.0f;
    AudioProcessorEditor::setScaleFactor (hostScale * guiScale);
}

void PelloryEditor::keytrackClicked()
{
    if (keytrackButton.getToggleState())
    {
        // Switching key tracking on takes the home key from the current root. The values in
        // keytrackOffValues are left alone in this direction.
        processor.setKeyHome (processor.homeForRoot());
        return;
    }

    // The attachment clicks the button too when anything else switches key tracking off; only
    // a press of the button itself resets, inside the undo step that the press recorded.
    if (! keytrackPressed)
        return;

    // Cleared before the parameters are written, so one press can cause only one reset.
    keytrackPressed = false;

    for (const auto& [id, value] : keytrackOffValues)
        processor.setParam (id, value);
}

void PelloryEditor::showScaleMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);

    // Rounded to whole percent so the current scale can be compared with the item ids: 0.75
    // becomes 75 and ticks that item.
    const auto current = juce::roundToInt (guiScale * 100.0f);
    for (const int id : { 50, 75, 100, 125, 150 })
        menu.addItem (id, juce::String (id) + " %", true, id == current);

    // The menu returns at once and answers later, when the window may already be closed. The safe
    // pointer is null by then and the answer is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&scaleButton),
                        [safe = juce::Component::SafePointer<PelloryEditor> (this)] (int result)
                        {
                            if (safe != nullptr)
                                safe->applyScaleChoice (result);
                        });
}

void PelloryEditor::applyScaleChoice (int result)
{
    // The item id is the percentage, so 125 becomes 1.25. A menu closed without a choice answers
    // 0, which changes nothing.
    if (result >= 1)
        applyGuiScale ((float) result / 100.0f, true);
}

//==============================================================================
Fader& PelloryEditor::regionFader (int index)
{
    jassert (index >= 0 && index < 3);
    return index == 0 ? punchFader : (index == 1 ? bodyFader : tailFader);
}

void PelloryEditor::openRegionBox (int index)
{
    jassert (index >= 0 && index < 3);
    if (index < 0 || index > 2)
        return;

    regionBoxIndex = index;
    // The box is centred on the fader and may be wider than it: on a slider 46 px wide, (46 - 72)
    // / 2 places it 13 px further left than the slider's edge.
    const auto slider = regionFader (index).slider.getBounds();
    regionBox.setBounds (slider.getX() + (slider.getWidth() - 72) / 2, slider.getY() + (slider.getHeight() - 20) / 2,
                         72, 20);

    const auto& boundary = regionBoundaries[index];
    const auto hz = PelloryProcessor::regionThreshold (processor.parameters.state, boundary.property, (float) boundary.defaultHz);
    // Limited before rounding because a value outside the int range cannot be converted. One
    // thousand million still fits.
    regionBox.setText (juce::String (juce::roundToInt (juce::jlimit (-1.0e9f, 1.0e9f, hz))) + " Hz", juce::dontSendNotification);

    // The box has to be visible before it can take the keyboard. Selecting the text lets the first
    // typed digit replace the old number.
    regionBox.setVisible (true);
    regionBox.toFront (false);
    regionBox.grabKeyboardFocus();
    regionBox.selectAll();
}

void PelloryEditor::commitRegionBox()
{
    // Only digits and points survive, so "262 Hz" reads as 262. Text without digits gives 0, which
    // the lower limit of 20 rejects, and the box then closes with the boundary unchanged.
    const auto value = regionBox.getText().retainCharacters ("0123456789.").getDoubleValue();

    if (value >= 20.0 && regionBoxIndex >= 0 && regionBoxIndex <= 2)
    {
        // The undo step is taken before the write so that it holds the old boundary. Entries above
        // the ceiling are cut, for example 12000 to 10000.
        processor.pushUndo (false);
        processor.parameters.state.setProperty (regionBoundaries[regionBoxIndex].property,
                                                juce::jmin (value, 10000.0), nullptr);
        // The envelopes are handed back unaltered, after the new boundary is in the state. The
        // boundary is a state property and not a parameter, so parameterChanged() does not run for
        // it and the version is raised by hand.
        auto set = processor.getEnvelopes();
        if (set != nullptr)
            processor.setEnvelopes (*set);
        processor.stateVersion.fetch_add (1);
    }

    regionBox.setVisible (false);
}

//==============================================================================
void PelloryEditor::mouseDown (const juce::MouseEvent& e)
{
    auto* component = e.eventComponent;

    if (isPopupClick (e.mods))
    {
        // The order matches the indices openRegionBox() expects. A popup click on a fader or its
        // label opens the box and ends here, with no undo step until the value is committed.
        const Fader* faders[] { &punchFader, &bodyFader, &tailFader };
        for (int i = 0; i < 3; ++i)
            if (component == &faders[i]->slider || component == &faders[i]->label)
            {
                openRegionBox (i);
                return;
            }
    }

    // These controls change state by a click or a menu choice. Recording on the press, before the
    // button's click on release, keeps the state from before the change.
    if (component == &fxBox || component == &noiseButton || component == &oscButton || component == &clickButton
        || component == &keytrackButton || component == &zeroCentsButton)
        processor.pushUndo (false);

    keytrackPressed = component == &keytrackButton;

    // While drawing, a press elsewhere reminds the user once; the press still reaches its control.
    if (envelopeEditor.drawMode && ! drawNotice.isVisible() && component != nullptr)
    {
        // True for the component itself and for anything nested in it, since the press may land on
        // an inner part of the curve editor or a notice.
        const auto within = [component] (juce::Component& c) { return component == &c || c.isParentOf (component); };
        // The save panels open in call-out boxes inside the window.
        const bool inCallOut = dynamic_cast<juce::CallOutBox*> (component) != nullptr
                               || component->findParentComponentOfClass<juce::CallOutBox>() != nullptr;
        const bool exempt = inCallOut || within (envelopeEditor) || within (drawNotice) || within (initConfirm)
                            || component == &drawButton || component == &playButton || component == &presetSaveButton
                            || component == &clickSaveButton || component == &undoButton || component == &redoButton;

        if (! exempt)
            showDrawNotice();
    }
}

// Also covers a press that is dragged off the button and never becomes a click. A flag left
// standing would let a later change by the attachment pass for a press.
void PelloryEditor::mouseUp (const juce::MouseEvent&)
{
    // The press's click, if any, has run by now (the button sees its release first).
    keytrackPressed = false;
}

bool PelloryEditor::keyPressed (const juce::KeyPress& key)
{
    // Combinations with a modifier are left alone. Returning false passes the key on, so shortcuts
    // not used here remain available to the host.
    const auto mods = key.getModifiers();
    const bool plain = ! (mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown());

    if (plain && key.getKeyCode() == juce::KeyPress::escapeKey && importPanel.isVisible())
    {
        importPanel.setVisible (false);
        return true;
    }

    // Forwarded so that deleting works in the curve editor even when this window holds the
    // keyboard focus. Its answer decides whether the key counts as used.
    if (plain && (key.getKeyCode() == juce::KeyPress::backspaceKey || key.getKeyCode() == juce::KeyPress::deleteKey))
        return envelopeEditor.keyPressed (key);

    return false;
}

//==============================================================================
void PelloryEditor::paint (juce::Graphics& g)
{
    g.fillAll (Theme::windowBackground);

    // Header band.
    g.setGradientFill (juce::ColourGradient (Theme::headerTop, 0.0f, 0.0f, Theme::headerBottom, 0.0f, 44.0f, false));
    g.fillRect (headerArea);
    g.setColour (Theme::deepest);
    g.fillRect (0, headerArea.getBottom(), getWidth(), 1);

    // Title with its dot.
    const auto titleFont = Theme::wordmark();
    g.setFont (titleFont);
    g.setColour (Theme::dimText);
    g.drawText ("TOLVANE", juce::Rectangle<int> (16, 0, 300, 44), juce::Justification::centredLeft, false);
    g.setColour (Theme::accentBorder);
    // The dot follows the measured width of the title, so it stays 2 px behind the last letter if
    // the font changes. The 16 is the left edge of the title's rectangle.
    g.fillEllipse (16.0f + titleFont.getStringWidthFloat ("TOLVANE") + 2.0f, 21.0f, 3.5f, 3.5f);

    // The lit tab.
    g.setColour (Theme::accent);
    for (auto& entry : tabs)
        if (entry.first->getToggleState())
        {
            // The bar is inset 8 px on both sides, so a 54 px tab gets 38 px, and it lies half
            // above and half below the tab's bottom edge.
            const auto b = entry.first->getBounds();
            g.fillRect (b.getX() + 8, b.getBottom() - 1, b.getWidth() - 16, 2);
        }

    // Column separators.
    g.setColour (Theme::outline);
    // Each line stands 10 px left of its column, in the middle of the 20 px gap that
    // layoutColumns() leaves.
    g.fillRect (clickArea.getX() - 10, oscArea.getY(), 1, oscArea.getHeight());
    g.fillRect (fxArea.getX() - 10, oscArea.getY(), 1, oscArea.getHeight());

    g.setFont (Theme::caption());
    g.setColour (Theme::text);
    g.drawText ("FX", juce::Rectangle<int> (fxArea.getX() + 4, fxArea.getY(), 40, 24),
                juce::Justification::centredLeft, false);

    // Footer band.
    g.setColour (Theme::footer);
    g.fillRect (toastArea);
    g.setColour (Theme::deepest);
    g.fillRect (0, toastArea.getY(), getWidth(), 1);

    // A message takes the place of the wordmark until its expiry time. The two are never drawn
    // together.
    if (toastText.isNotEmpty() && juce::Time::currentTimeMillis() < toastExpiry)
    {
        g.setFont (Theme::caption());
        g.setColour (Theme::toastText);
        g.drawText (toastText,
                    juce::Rectangle<int> (toastArea.getX() + 200, toastArea.getY(),
                                          juce::jmax (0, toastArea.getWidth() - 400), toastArea.getHeight()),
                    juce::Justification::centred, true);
    }
    else if (wordmark.isValid() && wordmark.getWidth() >= 1 && wordmark.getHeight() >= 1)
    {
        const float width = 110.0f;
        // The width is fixed and the height follows the picture's proportions: 440 by 80 pixels
        // would be drawn 110 by 20. The size check in the condition prevents a division by zero.
        const float height = (float) wordmark.getHeight() * width / (float) wordmark.getWidth();
        g.setOpacity (0.55f);
        g.drawImage (wordmark, juce::Rectangle<float> (((float) getWidth() - width) * 0.5f,
                                                       (float) toastArea.getCentreY() - height * 0.5f, width, height));
        g.setOpacity (1.0f);
    }

    g.setFont (Theme::caption());
    g.setColour (Theme::versionText);
    g.drawText ("TOLVANE 1.0.5", juce::Rectangle<int> (14, toastArea.getY(), 200, 34),
                juce::Justification::centredLeft, false);
}

//==============================================================================
void PelloryEditor::placeKnob (Knob& knob, juce::Rectangle<int> cell)
{
    // The labels are cut from a copy, because the square for the slider is measured from the full
    // cell. In a 70 by 96 cell the name takes the lowest 14 px, the value the 16 above, and the
    // slider becomes a centred 66 px square.
    auto rest = cell;
    knob.nameLabel.setBounds (rest.removeFromBottom (juce::jmin (rest.getHeight(), 14)));
    knob.valueLabel.setBounds (rest.removeFromBottom (juce::jmin (rest.getHeight(), 16)));

    const auto square = juce::Rectangle<int> (cell.getX(), cell.getY(), cell.getWidth(), juce::jmax (0, cell.getHeight() - 30));
    const auto side = juce::jmin (square.getWidth(), square.getHeight());
    knob.slider.setBounds (square.withSizeKeepingCentre (side, side));
}

void PelloryEditor::resized()
{
    // Each step takes its band from what the previous ones left, so the order fixes the stacking:
    // header on top, footer and key strip from below, then tab strip and curve editor, with the
    // columns getting the rest.
    auto area = getLocalBounds();

    headerArea = area.removeFromTop (juce::jmin (area.getHeight(), 44));
    layoutHeader();

    toastArea = area.removeFromBottom (34);

    stripArea = area.removeFromBottom (juce::jmin (area.getHeight(), stripHeight));
    keyBar.setBounds (stripArea);

    tabStripArea = area.removeFromTop (juce::jmin (area.getHeight(), 104));
    layoutTabStrip();

    const auto editorRows = area.removeFromTop (juce::jmin (area.getHeight(), 300));
    envelopeArea = { 14, editorRows.getY(), juce::jmax (0, getWidth() - 28), editorRows.getHeight() };
    envelopeEditor.setBounds (envelopeArea);

    area.removeFromTop (juce::jmin (area.getHeight(), 12));
    layoutColumns (area);

    // Forced, so it updates the visibility and records the mode without starting another layout.
    updateModeLayout (true);

    // The overlays: the import panel over the whole window, the draw notice and the INIT
    // confirmation centred on the curve editor.
    importPanel.setBounds (getLocalBounds());
    drawNotice.setBounds (envelopeArea.getCentreX() - 190, envelopeArea.getCentreY() - 59, 380, 118);
    initConfirm.setBounds (envelopeArea.getCentreX() - 200, envelopeArea.getCentreY() - 59, 400, 118);
}

void PelloryEditor::layoutHeader()
{
    // Pieces are cut from the right edge inwards, 756 px in total with their gaps, which leaves
    // the title its place on the left. In a narrower row the last ones placed, starting with the
    // preset box, lose width first.
    auto row = headerArea.reduced (14, 10);

    scaleButton.setBounds (row.removeFromRight (52));
    row.removeFromRight (8);
    helpButton.setBounds (row.removeFromRight (20).withSizeKeepingCentre (20, 20));
    // Placed only now because the hint takes its position from the help button's new bounds.
    placeHelpHint();
    row.removeFromRight (6);
    exportButton.setBounds (row.removeFromRight (80));
    row.removeFromRight (6);
    playButton.setBounds (row.removeFromRight (70));
    row.removeFromRight (10);
    importButton.setBounds (row.removeFromRight (80));
    row.removeFromRight (6);
    initButton.setBounds (row.removeFromRight (58));
    row.removeFromRight (10);
    redoButton.setBounds (row.removeFromRight (28));
    undoButton.setBounds (row.removeFromRight (28));
    row.removeFromRight (14);
    presetSaveButton.setBounds (row.removeFromRight (60));
    row.removeFromRight (6);
    presetNextButton.setBounds (row.removeFromRight (24));
    row.removeFromRight (2);
    presetPrevButton.setBounds (row.removeFromRight (24));
    row.removeFromRight (4);
    presetBox.setBounds (row.removeFromRight (160));
}

void PelloryEditor::placeHelpHint()
{
    const int width = getWidth();
    const int cx = helpButton.getBounds().getCentreX();
    // Keeps the 232 px hint at least 8 px from the window's right edge, and never left of 8. In a
    // 1000 px window the button's centre is at 916, so the hint starts at 724, well below the
    // limit of 760.
    const int rightmost = width < 249 ? 8 : width - 240;
    const int left = cx < 200 ? 8 : juce::jmin (rightmost, cx - 192);

    helpHint.setBounds (left, helpButton.getBottom() + 4, 232, 84);
    // Measured from the hint's own left edge, so the arrow still points at the button when the
    // hint was pushed sideways.
    helpHint.arrowX = (float) (cx - left);

    if (helpHint.getParentComponent() != nullptr)
        helpHint.toFront (false);
}

void PelloryEditor::layoutTabStrip()
{
    const int width = getWidth();
    const int top = tabStripArea.getY();
    const int s = tabStripArea.getHeight();
    // The strip holds an upper row of o and a lower row of r within 6 px margins. At the full 104
    // px, m is 92, o is 60 and r is 26, leaving 6 px between the rows. In a shorter strip the
    // lower row shrinks first.
    const int m = juce::jmax (0, s - 12);
    const int o = juce::jmin (m, 60);
    const int r = juce::jmin (m - o, 26);

    auto tabRow = juce::Rectangle<int> (14, top + 10, juce::jmax (0, width - 28), 26);
    for (auto& [tab, target] : tabs)
        tab->setBounds (tabRow.removeFromLeft (target == EnvelopeEditor::Target::amp ? 54 : 62));

    auto upper = juce::Rectangle<int> (14, top, juce::jmax (0, width - 28), s);
    const auto shapeCell = upper.removeFromRight (62);
    placeKnob (eqShapeKnob, { shapeCell.getX(), top + 6, shapeCell.getWidth(), o });
    upper.removeFromRight (10);

    const int a = juce::jmax (o - 2, 0);
    const int b = juce::jmin (a, 12);
    // Listed from right to left, as the columns are cut from the right. On screen they read PUNCH,
    // BODY, TAIL.
    for (auto* fader : { &tailFader, &bodyFader, &punchFader })
    {
        const auto column = upper.removeFromRight (46);
        // With o at 60, a is 58 and b is 12: the slider gets 46 px and its label the 12 directly
        // below, both ending level with the upper row.
        fader->slider.setBounds (column.getX(), top + 8, column.getWidth(), a - b);
        fader->label.setBounds (column.getX(), top + a - b + 8, column.getWidth(), b);
    }

    upper.removeFromRight (18);
    const auto range = upper.removeFromRight (150);
    rangeFader.setBounds (range.getX(), top + 10, range.getWidth(), juce::jmax (o - 4, 2) - 2);

    auto lower = juce::Rectangle<int> (14, top + 6 + o + (m - o - r), juce::jmax (0, width - 28), r);
    keytrackButton.setBounds (lower.removeFromRight (96));
    lower.removeFromRight (12);
    zeroCentsButton.setBounds (lower.removeFromRight (52).reduced (0, 2));
    lower.removeFromRight (6);
    rootLabel.setBounds (lower.removeFromRight (92));
    rootCaption.setBounds (lower.removeFromRight (44));
    lower.removeFromRight (12);

    lengthCaption.setBounds (lower.removeFromLeft (54));
    lengthValue.setBounds (lower.removeFromRight (60));
    // The length slider takes whatever width remains between its caption and its value, so it is
    // the part that grows with the window.
    lengthSlider.setBounds (lower.reduced (4, 0));
}

void PelloryEditor::layoutColumns (juce::Rectangle<int> area)
{
    // The 68 px are two margins of 14 and two gaps of 20. A width of 1000 gives columns of 310,
    // and the FX column takes the remainder, 312.
    const int c = juce::jmax (0, (juce::jmax (getWidth(), 28) - 68) / 3);
    auto band = juce::Rectangle<int> (14, area.getY(), juce::jmax (0, getWidth() - 28), area.getHeight());

    oscArea = band.removeFromLeft (c);
    band.removeFromLeft (20);
    clickArea = band.removeFromLeft (c);
    band.removeFromLeft (20);
    fxArea = band;

    layoutOscColumn();
    layoutClickColumn();
    layoutFxColumn();
}

void PelloryEditor::placeKnobRow (juce::Rectangle<int>& column, std::initializer_list<Knob*> row, int cellWidth)
{
    // The column is passed by reference, so each call uses up its 96 px and the next row lands
    // below it.
    auto cells = column.removeFromTop (juce::jmin (column.getHeight(), 96));
    for (auto* knob : row)
        placeKnob (*knob, cells.removeFromLeft (cellWidth));
}

void PelloryEditor::layoutOscColumn()
{
    auto column = oscArea;
    const int w = column.getWidth();
    oscButton.setBounds (column.getX(), column.getY(), juce::jmin (w, 70), juce::jmin (column.getHeight(), 24));
    column.removeFromTop (24);
    column.removeFromTop (6);
    placeKnobRow (column, { &oscHarmKnob, &oscDriveKnob, &oscPhaseKnob, &oscGainKnob }, w / 4);
    placeKnobRow (column, { &oscH2Knob, &oscH3Knob, &oscH4Knob, &pitchOffsetKnob }, w / 4);
}

void PelloryEditor::layoutClickColumn()
{
    auto column = clickArea;
    const int x = column.getX();
    const int w = column.getWidth();
    // Asked afresh, because resized() lays out the columns before updateModeLayout() refreshes the
    // stored mode.
    const auto [synth, hasSource] = kickMode();

    clickButton.setBounds (x, column.getY(), juce::jmin (w, 76), juce::jmin (column.getHeight(), 24));
    auto top = column.removeFromTop (24);
    top.removeFromLeft (76);
    top = top.reduced (0, 1);

    // When the switch is hidden, its 84 px and the gap go to the click box instead.
    if (hasSource || ! synth)
    {
        modeSwitch.setBounds (top.removeFromRight (84));
        top.removeFromRight (6);
    }

    clickNextButton.setBounds (top.removeFromRight (24));
    top.removeFromRight (2);
    clickPrevButton.setBounds (top.removeFromRight (24));
    top.removeFromRight (2);
    clickBox.setBounds (top.reduced (4, 0));
    clickNextButton.setVisible (true);
    clickPrevButton.setVisible (true);

    column.removeFromTop (6);
    // START and LENGTH are shown only in sample mode. A knob is no component itself, so its three
    // parts are switched one by one.
    clickStartKnob.slider.setVisible (! synth);
    clickStartKnob.valueLabel.setVisible (! synth);
    clickStartKnob.nameLabel.setVisible (! synth);
    clickLengthKnob.slider.setVisible (! synth);
    clickLengthKnob.valueLabel.setVisible (! synth);
    clickLengthKnob.nameLabel.setVisible (! synth);

    // The left half holds two knobs and the right half the buttons. At w = 310, halfR is 155 and
    // both knob cells are 77 px wide.
    const int halfR = w / 2;
    const int u = (w - halfR) / 2;
    const int secondWidth = juce::jmin (w - halfR - u, (w - halfR) / 2);

    auto row1 = column.removeFromTop (juce::jmin (column.getHeight(), 96));
    auto row2 = column.removeFromTop (juce::jmin (column.getHeight(), 96));
    // The buttons share the row that has only two knobs beside them in the current mode: the first
    // in synth mode, the second in sample mode, where four knobs fill the first.
    const auto buttonRow = synth ? row1 : row2;

    if (! synth)
    {
        auto cells = row1;
        for (auto* knob : { &clickGainKnob, &clickPitchKnob, &clickStartKnob, &clickLengthKnob })
            placeKnob (*knob, cells.removeFromLeft (w / 4));

        auto lowerCells = row2;
        placeKnob (clickHPKnob, lowerCells.removeFromLeft (u));
        placeKnob (clickLPKnob, lowerCells.removeFromLeft (secondWidth));
    }
    else
    {
        auto cells = row1;
        placeKnob (clickGainKnob, cells.removeFromLeft (u));
        placeKnob (clickPitchKnob, cells.removeFromLeft (secondWidth));

        auto lowerCells = row2;
        placeKnob (clickHPKnob, lowerCells.removeFromLeft (halfR / 2));
        placeKnob (clickLPKnob, lowerCells.removeFromLeft (juce::jmin (halfR - halfR / 2, halfR / 2)));
    }

    // The button half is inset 8 px per side and split in two, with one button centred in each
    // part. At w = 310 the band is 139 px, q is 69 and each button 61 px wide. DRAW is placed even
    // while hidden.
    const int bandX = x + w - halfR + 8;
    const int bandWidth = juce::jmax (halfR - 16, 0);
    const int q = bandWidth / 2;
    const int buttonWidth = juce::jmin (q, 84) - 8;
    const int buttonY = buttonRow.getY() + (buttonRow.getHeight() - 26) / 2 - 8;
    clickSaveButton.setBounds (bandX + (q - buttonWidth) / 2, buttonY, buttonWidth, 26);
    drawButton.setBounds (bandX + q + (bandWidth - q - buttonWidth) / 2, buttonY, buttonWidth, 26);
}

void PelloryEditor::layoutFxColumn()
{
    auto column = fxArea;
    const int w = column.getWidth();
    auto top = column.removeFromTop (juce::jmin (column.getHeight(), 24));
    // These 40 px stay free for the FX caption, which paint() draws directly.
    top.removeFromLeft (40);
    fxBox.setBounds (top.removeFromLeft (110));
    top.removeFromLeft (8);
    noiseButton.setBounds (top.removeFromLeft (74).withHeight (24));
    column.removeFromTop (juce::jmin (column.getHeight(), 6));
    placeKnobRow (column, { &distAmtKnob, &distMixKnob, &distGainKnob, &distHPKnob }, w / 4);
    // Three knobs share this row, so the cells are wider than in the row above. The dials keep
    // their size as long as the row height limits them.
    placeKnobRow (column, { &distLPKnob, &velocityKnob, &outGainKnob }, w / 3);
}

//==============================================================================
PelloryEditor::HelpToggle::HelpToggle()
    : juce::Button ("HELP")
{
    setClickingTogglesState (true);
}

PelloryEditor::HelpToggle::~HelpToggle() = default;

void PelloryEditor::HelpToggle::paintButton (juce::Graphics& g, bool isHighlighted, bool)
{
    // The switched-on colour wins over the hover colour, and holding the button down has no look
    // of its own.
    const auto colour = getToggleState() ? Theme::accent
                                          : (isHighlighted ? Theme::helpSwitchHover : Theme::helpSwitchIdle);
    g.setColour (colour);
    // Inset by 1 px so the 1.3 px stroke, which lies half outside the ellipse, is not clipped at
    // the edge.
    g.drawEllipse (1.0f, 1.0f, juce::jmax (0.0f, (float) getWidth() - 2.0f),
                   juce::jmax (0.0f, (float) getHeight() - 2.0f), 1.3f);

    g.setFont (Theme::sans (11.0f, juce::Font::bold));
    g.drawText ("?", getLocalBounds(), juce::Justification::centred, false);
}
