// The window's construction, one function per section of the window, in the order the
// constructor calls them.

#include "editor/EditorSettings.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "engine/StoredNumber.h"
#include "processor/PluginProcessor.h"

//==============================================================================
void PelloryEditor::buildHeader()
{
    playButton.setColour (juce::TextButton::buttonColourId, Theme::accent);
    playButton.setColour (juce::TextButton::textColourOffId, Theme::onAccent);
    // keyHome is read at the click and not when the window is built, so a later change of it is
    // followed.
    playButton.onClick = [this] { processor.triggerNote (processor.stateCache.keyHome.load(), 1.0f); };
    initButton.onClick = [this] { initClicked(); };

    // Undo and redo refresh the curves and both buttons at once instead of leaving it to the next
    // timer tick. Each step can change whether the other direction is possible, which is why both
    // buttons are updated.
    undoButton.onClick = [this] { processor.undo(); envelopeEditor.refreshFromProcessor(); updateUndoRedoButtons(); };
    redoButton.onClick = [this] { processor.redo(); envelopeEditor.refreshFromProcessor(); updateUndoRedoButtons(); };
    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);

    presetBox.setTextWhenNothingSelected ("Preset");
    presetBox.setTextWhenNoChoicesAvailable ("No presets");
    // The timer's refresh selects presets silently, so following the processor's preset name does
    // not load the preset again through this handler.
    presetBox.onChange = [this] { presetChosen (presetBox.getSelectedId()); };
    presetSaveButton.onClick = [this] { showSavePanel(); };
    addAndMakeVisible (presetBox);
    addAndMakeVisible (presetSaveButton);

    presetPrevButton.onClick = [this] { stepPreset (-1); };
    presetNextButton.onClick = [this] { stepPreset (1); };

    addAndMakeVisible (presetPrevButton);
    addAndMakeVisible (presetNextButton);

    // Filled here so the list is there from the start; the library poll looks for changes just
    // once in 40 ticks.
    refreshPresetBox();

    importButton.onClick = [this] { startImport(); };
    exportButton.onStatus = [this] (const juce::String& message) { showToast (message); };
    // exportButton has a type of its own, with onStatus, so the list's element type is spelled
    // out; it could not be deduced from pointers of different types.
    for (auto* button : std::initializer_list<juce::TextButton*> { &initButton, &importButton, &playButton, &exportButton })
        addAndMakeVisible (*button);

    scaleButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    scaleButton.setColour (juce::TextButton::textColourOffId, Theme::dimText);
    scaleButton.onClick = [this] { showScaleMenu(); };
    addAndMakeVisible (scaleButton);

    helpButton.onClick = [this] { helpToggleClicked(); };
    addAndMakeVisible (helpButton);
}

//==============================================================================
void PelloryEditor::buildCurveTabs()
{
    // Pairs each tab button with the curve it stands for; the loop below wires them all from this
    // table.
    tabs = { { &pitchTab, EnvelopeEditor::Target::pitch }, { &ampTab, EnvelopeEditor::Target::amp },
             { &clickTab, EnvelopeEditor::Target::clickAmp }, { &distTab, EnvelopeEditor::Target::dist },
             { &harmTab, EnvelopeEditor::Target::harm } };

    for (auto& [tab, target] : tabs)
    {
        // A click does not light the tab by itself. It asks selectTab, so the lit tab follows the
        // selected curve even when a knob or code selects it.
        tab->setClickingTogglesState (false);
        tab->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        // The background is transparent in both states, so the text colour alone marks the
        // selected tab.
        tab->setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        tab->setColour (juce::TextButton::textColourOffId, Theme::dimText);
        tab->setColour (juce::TextButton::textColourOnId, Theme::text);
        // The target is copied into the handler under a new name: the handler outlives the loop,
        // and C++17 does not allow a structured binding to be captured directly.
        tab->onClick = [this, t = target] { selectTab (t); };
        addAndMakeVisible (*tab);
    }

    // ROOT and 0 CT.
    rootCaption.setText ("ROOT", juce::dontSendNotification);
    rootCaption.setFont (Theme::caption());
    rootCaption.setColour (juce::Label::textColourId, Theme::dimText);
    rootLabel.setFont (Theme::sans (12.0f, juce::Font::plain));
    rootLabel.setColour (juce::Label::textColourId, Theme::text);
    rootLabel.setColour (juce::Label::backgroundWhenEditingColourId, Theme::field);
    rootLabel.setColour (juce::Label::textWhenEditingColourId, Theme::text);
    // A single click does nothing and a double click starts editing. The last false means that
    // losing the focus keeps the typed text, which counts as an entry just like Return.
    rootLabel.setEditable (false, true, false);
    // "55 Hz" and "A0" both give note 33. An entry that yields no note leaves the pitch alone, and
    // refreshRootText then puts the real root back on a later tick. That refresh is silent, so it
    // does not come back here.
    rootLabel.onTextChange = [this] { applyTypedRoot(); };
    // Rounds the sounding root, pitch offset included, to the nearest semitone: 50 Hz without
    // offset is note 31.35 and is tuned to 31.
    zeroCentsButton.onClick = [this] { snapRootToSemitone(); };
    addAndMakeVisible (rootCaption);
    addAndMakeVisible (rootLabel);
    addAndMakeVisible (zeroCentsButton);

    // LENGTH.
    lengthCaption.setText ("LENGTH", juce::dontSendNotification);
    lengthCaption.setFont (Theme::caption());
    lengthCaption.setColour (juce::Label::textColourId, Theme::dimText);
    lengthValue.setFont (Theme::sans (12.0f, juce::Font::plain));
    lengthValue.setJustificationType (juce::Justification::centredLeft);
    lengthSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    lengthSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    lengthSlider.onValueChange = [this]
    {
        // Cuts the fraction off instead of rounding, so 349.9 reads "349 ms".
        lengthValue.setText (juce::String ((int) lengthSlider.getValue()) + " ms", juce::dontSendNotification);
    };
    // The attachment takes range and value from the parameter. It is made after onValueChange is
    // set, so changes coming from the parameter reach the text as well.
    lengthAttachment = std::make_unique<SliderAttachment> (processor.parameters, "length", lengthSlider);
    // Called once by hand, because the handler does not run if the parameter's value equals the
    // one the slider already had, and the text would stay empty.
    lengthSlider.onValueChange();
    addAndMakeVisible (lengthCaption);
    addAndMakeVisible (lengthSlider);
    addAndMakeVisible (lengthValue);

    // KEYTRACK (the strip itself is the keytrack strip's section).
    keytrackAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "keytrack", keytrackButton);
    // The attachment works as a listener of the button and leaves onClick free, so a click both
    // changes the parameter and runs keytrackClicked.
    keytrackButton.onClick = [this] { keytrackClicked(); };
    addAndMakeVisible (keytrackButton);

    // The SHAPE knob, drawn smaller; the region faders (built with the window) and their box;
    // the master range fader.
    eqShapeKnob.valueLabel.setFont (Theme::sans (10.5f, juce::Font::plain));
    eqShapeKnob.nameLabel.setFont (Theme::sans (9.5f, juce::Font::bold).withExtraKerningFactor (0.1f));

    regionBox.setFont (Theme::sans (12.0f, juce::Font::plain));
    regionBox.setColour (juce::TextEditor::backgroundColourId, Theme::field);
    regionBox.setColour (juce::TextEditor::textColourId, Theme::text);
    regionBox.setColour (juce::TextEditor::outlineColourId, Theme::accent);
    regionBox.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent);
    regionBox.setJustification (juce::Justification::centred);
    // Return is the one key that takes the typed value over. Escape and a lost focus close the box
    // and leave the value as it was.
    regionBox.onReturnKey = [this] { commitRegionBox(); };
    regionBox.onEscapeKey = [this] { regionBox.setVisible (false); };
    regionBox.onFocusLost = [this] { regionBox.setVisible (false); };
    // Added hidden; the box is shown only while a value is being typed.
    addChildComponent (regionBox);

    addAndMakeVisible (rangeFader);
}

void PelloryEditor::buildCurveEditor (bool logTime)
{
    addAndMakeVisible (envelopeEditor);
    // The curve editor has no message display of its own, so its texts appear as the editor's
    // toasts.
    envelopeEditor.onStatus = [this] (const juce::String& text) { showToast (text); };
    // May fire for each locked point that is touched; showLockTip itself decides whether the tip
    // is still due.
    envelopeEditor.onLockedPoint = [this] { showLockTip(); };

    // Applied before onLogTimeChanged is set, so nothing is written back.
    envelopeEditor.setLogTime (logTime);
    envelopeEditor.onLogTimeChanged = [this] (bool isLog) { storeLogTime (isLog); };
}

//==============================================================================
void PelloryEditor::buildOscColumn()
{
    oscAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "oscOn", oscButton);
    addAndMakeVisible (oscButton);
}

void PelloryEditor::buildClickColumn()
{
    clickAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "clickOn", clickButton);
    clickBox.setTextWhenNothingSelected ("Built-in click");
    // The ids follow the scheme of refreshClickBoxText: 1 for the built-in click, from 100 for
    // factory clicks and from 1000 for the user's. A new range has to be added in both places.
    clickBox.onChange = [this] { clickChosen (clickBox.getSelectedId()); };
    refreshClickBox();
    addAndMakeVisible (clickButton);
    addAndMakeVisible (clickBox);

    clickPrevButton.onClick = [this] { stepClick (-1); };
    clickNextButton.onClick = [this] { stepClick (1); };

    addAndMakeVisible (clickPrevButton);
    addAndMakeVisible (clickNextButton);

    // A click does not necessarily switch at once: a sample kick with its source still held first
    // opens the import panel for a re-analysis.
    modeSwitch.onClick = [this] { toggleKickMode(); };
    addAndMakeVisible (modeSwitch);
    clickSaveButton.onClick = [this] { showClickSavePanel(); };
    addAndMakeVisible (clickSaveButton);

    // DRAW is shown for a SYNTHESIS kick only.
    drawButton.setClickingTogglesState (false);
    // The request is taken from the curve editor's drawMode and not from the button. setDrawMode
    // then sets the button's state, so a request it turns down leaves the button unlit.
    drawButton.onClick = [this] { setDrawMode (! envelopeEditor.drawMode); };
    addChildComponent (drawButton);
}

void PelloryEditor::buildFxColumn()
{
    // The items have to be in the box before the attachment is made, since the attachment maps the
    // parameter's range onto the number of items. Ids start at 1 but the parameter at 0, so
    // "Analog" has id 6 and is fxType 5. The order is therefore part of the parameter's meaning.
    fxBox.addItemList ({ "Dist off", "Soft", "Hard", "Tube", "Fold", "Analog" }, 1);
    fxAttachment = std::make_unique<ComboBoxAttachment> (processor.parameters, "fxType", fxBox);
    noiseAttachment = std::make_unique<ButtonAttachment> (processor.parameters, "fxNoise", noiseButton);
    // Added visible, but timerCallback sets its visibility from fxType on each tick, so it
    // disappears on the first tick unless the type is "Analog".
    addAndMakeVisible (noiseButton);
    addAndMakeVisible (fxBox);
}

//==============================================================================
void PelloryEditor::buildKeytrackStrip()
{
    // Hidden until the refresh opens it.
    addChildComponent (keyBar);
    // The glide slider takes its undo step here, because takeUndoStepBeforeGestures gathers just
    // the knobs, the three region faders and LENGTH.
    keyBar.glideSlider.onDragStart = [this] { processor.pushUndo (false); };
}

void PelloryEditor::buildPanels (const EditorSettings::Startup& startup)
{
    addChildComponent (importPanel);

    addChildComponent (drawNotice);
    drawNotice.okButton.onClick = [this] { dismissDrawNotice(); };
    // Reads what dismissDrawNotice stored; a state without the property falls back to 0, so the
    // notice stays on. This flag belongs to the plugin's state, while the one for the init
    // question comes from the editor settings.
    drawNoticeOff = StoredNumber::readInt (processor.parameters.state.getProperty ("drawNoticeOff"), 0) == 1;

    addChildComponent (initConfirm);
    initConfirm.message.setText ("INIT starts a clean kick.\nEverything is reset, including the undo history. Continue?",
                                 juce::dontSendNotification);
    initConfirm.dontShow.setButtonText ("Don't ask again");
    initConfirm.okButton.setButtonText ("RESET");
    // The init question needs a way out besides RESET, so its cancel button is shown.
    initConfirm.cancelButton.setVisible (true);
    // The tick is read at the moment of the click. initClicked clears it before each showing, and
    // cancelling ignores it, so the question can be switched off only together with a reset.
    initConfirm.okButton.onClick = [this] { confirmInit (initConfirm.dontShow.getToggleState()); };
    initConfirm.cancelButton.onClick = [this] { initConfirm.setVisible (false); };
    initConfirmOff = startup.initConfirmOff;

    // The helps: the first-run bubble, the lock tip's flag and the hover tips.
    lockTipSeen = startup.lockTipSeen;

    if (startup.showHelpHint)
    {
        // Added just when it is due; without a parent and hidden, the hint makes dismissHelpHint
        // return early and write nothing.
        addAndMakeVisible (helpHint);
        helpHint.onClose = [this] { dismissHelpHint(); };
    }

    // With persist false the stored choice is applied without a toast, without being written
    // again, and without marking the hint added above as seen.
    setHelpEnabled (startup.helpOn, false);
}

//==============================================================================
void PelloryEditor::showCurvesWhenControlsAreTouched()
{
    // The three region faders all shape the amp curve, so touching any of them brings up its tab.
    for (auto* fader : { &punchFader, &bodyFader, &tailFader })
        fader->slider.onDragStart = [this] { selectTab (EnvelopeEditor::Target::amp); };

    // Knobs that have no curve of their own bring up the tab they belong to. No knob stands both
    // here and in curveKnobs, which matters because each loop assigns onDragStart outright and the
    // later one would replace the earlier.
    const std::pair<Knob*, EnvelopeEditor::Target> tabKnobs[] {
        { &oscHarmKnob, EnvelopeEditor::Target::harm },   { &oscPhaseKnob, EnvelopeEditor::Target::pitch },
        { &oscGainKnob, EnvelopeEditor::Target::amp },    { &pitchOffsetKnob, EnvelopeEditor::Target::pitch },
        { &clickGainKnob, EnvelopeEditor::Target::clickAmp }, { &clickStartKnob, EnvelopeEditor::Target::clickAmp },
        { &clickLengthKnob, EnvelopeEditor::Target::clickAmp }, { &distMixKnob, EnvelopeEditor::Target::dist },
        { &velocityKnob, EnvelopeEditor::Target::amp }
    };

    for (auto& [knob, target] : tabKnobs)
        knob->slider.onDragStart = [this, t = target] { selectTab (t); };

    // The knobs with a knob curve, in slot order (13 and 14 are the range fader's).
    curveKnobs = { { &oscDriveKnob, 0 }, { &oscH2Knob, 1 }, { &oscH3Knob, 2 }, { &oscH4Knob, 3 },
                   { &clickPitchKnob, 4 }, { &clickHPKnob, 5 }, { &clickLPKnob, 6 }, { &distAmtKnob, 7 },
                   { &distGainKnob, 8 }, { &distHPKnob, 9 }, { &distLPKnob, 10 }, { &eqShapeKnob, 11 },
                   { &outGainKnob, 12 } };

    // The slot is copied, so the handler does not depend on the loop's variables.
    for (auto& [knob, slot] : curveKnobs)
        knob->slider.onDragStart = [this, s = slot] { selectCurve (s); };
}

void PelloryEditor::takeUndoStepBeforeGestures()
{
    // One undo step before every knob, fader and LENGTH gesture, ahead of its tab or curve.
    std::vector<juce::Slider*> gestureSliders;
    // Gathers the sliders first so that one loop can wrap them all. A slider listed twice would be
    // wrapped twice and take two undo steps for one drag.
    for (auto* knob : knobs)
        gestureSliders.push_back (&knob->slider);
    for (auto* fader : { &punchFader, &bodyFader, &tailFader })
        gestureSliders.push_back (&fader->slider);
    gestureSliders.push_back (&lengthSlider);

    // The old handler is moved into the new one before the new one is assigned, so nothing is
    // lost. This has to run after showCurvesWhenControlsAreTouched: handlers assigned later would
    // replace the wrapper, and those gestures would take no undo step. Running it twice would push
    // two steps for each drag.
    for (auto* slider : gestureSliders)
        slider->onDragStart = [this, then = std::move (slider->onDragStart)]
        {
            // Pushed at the start of the drag, before the value moves, so undoing returns to the
            // state ahead of the whole gesture.
            processor.pushUndo (false);
            // LENGTH gets no drag handler of its own while the window is built, and calling an
            // empty std::function would throw.
            if (then != nullptr)
                then();
        };
}

void PelloryEditor::assignHelpTexts()
{
    // Every piece of a control carries its text, so the tips window finds it wherever the mouse
    // rests on the control. The keytrack strip and the import panel give their own.
    using Help = HelpTexts::Control;

    // Takes the tooltip base class, so buttons, sliders, labels and combo boxes can share one
    // table.
    const auto tip = [] (juce::SettableTooltipClient& client, Help control)
    {
        client.setTooltip (HelpTexts::textFor (control));
    };

    // For controls that need their text set in one place. A control with several parts goes into
    // one of the tables below, which spread the text over its parts.
    const std::pair<juce::SettableTooltipClient*, Help> plainTips[] =
    {
        { &initButton, Help::initButton },           { &importButton, Help::importButton },
        { &playButton, Help::playButton },           { &undoButton, Help::undoButton },
        { &redoButton, Help::redoButton },           { &presetBox, Help::presetBox },
        { &presetSaveButton, Help::presetSaveButton },
        { &presetPrevButton, Help::presetPrevButton }, { &presetNextButton, Help::presetNextButton },
        { &clickPrevButton, Help::clickPrevButton }, { &clickNextButton, Help::clickNextButton },
        { &exportButton, Help::exportButton },       { &scaleButton, Help::scaleButton },
        { &helpButton, Help::helpButton },
        { &pitchTab, Help::pitchTab },               { &ampTab, Help::ampTab },
        { &clickTab, Help::clickTab },               { &distTab, Help::distTab },
        { &harmTab, Help::harmTab },
        { &lengthSlider, Help::lengthSlider },       { &lengthValue, Help::lengthValue },
        { &keytrackButton, Help::keytrackButton },   { &rootLabel, Help::rootLabel },
        { &zeroCentsButton, Help::zeroCentsButton }, { &oscButton, Help::oscButton },
        { &clickButton, Help::clickButton },         { &clickBox, Help::clickBox },
        { &modeSwitch, Help::modeSwitch },           { &clickSaveButton, Help::clickSaveButton },
        { &drawButton, Help::drawButton },           { &fxBox, Help::fxBox },
        { &noiseButton, Help::noiseButton },
        { &eqShapeKnob.slider, Help::eqShapeKnob }
    };

    for (auto& [client, control] : plainTips)
        tip (*client, control);  // a combo box passes its text on to its text field itself

    const std::pair<Fader*, Help> faderTips[] =
    {
        { &punchFader, Help::punchFader }, { &bodyFader, Help::bodyFader }, { &tailFader, Help::tailFader }
    };

    for (auto& [fader, control] : faderTips)
        for (juce::SettableTooltipClient* client : { (juce::SettableTooltipClient*) &fader->slider,
                                                     (juce::SettableTooltipClient*) &fader->label })
            tip (*client, control);

    // The table names each knob once, and the loop below gives the same text to its slider, value
    // and name, so the three cannot disagree.
    const std::pair<Knob*, Help> knobTips[] =
    {
        { &oscHarmKnob, Help::oscHarmKnob },       { &oscDriveKnob, Help::oscDriveKnob },
        { &oscPhaseKnob, Help::oscPhaseKnob },     { &oscGainKnob, Help::oscGainKnob },
        { &oscH2Knob, Help::oscH2Knob },           { &oscH3Knob, Help::oscH3Knob },
        { &oscH4Knob, Help::oscH4Knob },           { &pitchOffsetKnob, Help::pitchOffsetKnob },
        { &clickGainKnob, Help::clickGainKnob },   { &clickPitchKnob, Help::clickPitchKnob },
        { &clickStartKnob, Help::clickStartKnob }, { &clickLengthKnob, Help::clickLengthKnob },
        { &clickHPKnob, Help::clickHPKnob },       { &clickLPKnob, Help::clickLPKnob },
        { &distAmtKnob, Help::distAmtKnob },       { &distMixKnob, Help::distMixKnob },
        { &distGainKnob, Help::distGainKnob },     { &distHPKnob, Help::distHPKnob },
        { &distLPKnob, Help::distLPKnob },         { &velocityKnob, Help::velocityKnob },
        { &outGainKnob, Help::outGainKnob }
    };

    for (auto& [knob, control] : knobTips)
        for (juce::SettableTooltipClient* client : { (juce::SettableTooltipClient*) &knob->slider,
                                                     (juce::SettableTooltipClient*) &knob->valueLabel,
                                                     (juce::SettableTooltipClient*) &knob->nameLabel })
            tip (*client, control);
}
