/*
 * Holds the wording of the help: textFor turns a control's enum value into its text, and
 * allControls gives a list that a caller can walk to reach the texts one by one. Nothing here
 * reads the plugin's state, so a control with two states needs one text that covers both. A new
 * control needs an entry in the list and a case in the switch: left out of the list, a walk skips
 * it; left out of the switch, it ends in the assertion and an empty text.
 */
#include "editor/HelpTexts.h"

const juce::Array<HelpTexts::Control>& HelpTexts::allControls()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls build nothing. C++ guards this first construction when two threads
    // arrive together. The entries stand in the same order as the cases in textFor, which makes a
    // gap easy to spot, but the lookup itself does not depend on the order.
    static const juce::Array<Control> controls {
        Control::initButton,
        Control::importButton,
        Control::playButton,
        Control::undoButton,
        Control::redoButton,
        Control::presetBox,
        Control::presetSaveButton,
        Control::presetPrevButton,
        Control::presetNextButton,
        Control::clickPrevButton,
        Control::clickNextButton,
        Control::exportButton,
        Control::scaleButton,
        Control::helpButton,
        Control::pitchTab,
        Control::ampTab,
        Control::clickTab,
        Control::distTab,
        Control::harmTab,
        Control::lengthSlider,
        Control::lengthValue,
        Control::keytrackButton,
        Control::rootLabel,
        Control::zeroCentsButton,
        Control::punchFader,
        Control::bodyFader,
        Control::tailFader,
        Control::oscButton,
        Control::oscHarmKnob,
        Control::oscDriveKnob,
        Control::oscPhaseKnob,
        Control::oscGainKnob,
        Control::oscH2Knob,
        Control::oscH3Knob,
        Control::oscH4Knob,
        Control::pitchOffsetKnob,
        Control::clickButton,
        Control::clickBox,
        Control::clickGainKnob,
        Control::clickPitchKnob,
        Control::clickStartKnob,
        Control::clickLengthKnob,
        Control::clickHPKnob,
        Control::clickLPKnob,
        Control::modeSwitch,
        Control::clickSaveButton,
        Control::drawButton,
        Control::fxBox,
        Control::noiseButton,
        Control::distAmtKnob,
        Control::distMixKnob,
        Control::distGainKnob,
        Control::distHPKnob,
        Control::distLPKnob,
        Control::velocityKnob,
        Control::outGainKnob,
        Control::eqShapeKnob,
        Control::glideSlider,
        Control::legatoSwitch,
        Control::alwaysSwitch,
        Control::importSampleButton,
        Control::importSynthesisButton,
        Control::importSamplerButton
    };
    return controls;
}

juce::String HelpTexts::textFor (Control control)
{
    // With no default label, a compiler that checks enum switches can point out a control that has
    // no case. Each return builds a new juce::String from a plain char literal, which JUCE expects
    // to be ASCII, so signs outside it are spelled out, as in "+/-10 dB".
    switch (control)
    {
        case Control::initButton:
            return "INIT: start a clean kick (one sine on C1 with an empty click to draw in). Resets everything, including the undo history.";
        case Control::importButton:
            return "Import a kick sample: the sub becomes the pitch and amp curves, the top goes to the click layer. Same as dropping a WAV on the window.";
        case Control::playButton:
            return "Play the kick.";
        case Control::undoButton:
            return "Undo (Ctrl+Z)";
        case Control::redoButton:
            return "Redo (Ctrl+Shift+Z)";
        case Control::presetBox:
            return "Presets: factory presets and your own (user presets live in your Presets folder).";
        case Control::presetSaveButton:
            return "Save the kick as a preset. Type a name; Folder/Name makes a category. A preset called Default is the start of every new instance.";
        case Control::presetPrevButton:
            return "Previous preset";
        case Control::presetNextButton:
            return "Next preset";
        case Control::clickPrevButton:
            return "Previous click";
        case Control::clickNextButton:
            return "Next click";
        // ExportButton tells the two gestures apart: a press that stays within 7 pixels and is
        // released on the button opens the save dialog, a longer movement starts the file drag.
        // This text has to change with that behaviour.
        case Control::exportButton:
            return "Click: save as WAV.  Drag: drop straight into your DAW.";
        case Control::scaleButton:
            return "Interface size (50-150 %)";
        case Control::helpButton:
            return "HELP: hold the mouse still on a control for a short explanation. Click to switch the help texts off or on.";
        case Control::pitchTab:
            return "PITCH curve of the sine. Double-click: add a point. Drag: move. Right-click: Phase lock / Keytrack from here / Set value / Simplify. Right-click twice on a point: type a note, cents or Hz. Double-click a point or backspace: delete.";
        case Control::ampTab:
            return "AMP curve of the sine.";
        case Control::clickTab:
            return "CLICK: amp curve of the click layer.";
        // The text for distMixKnob points back to this tab by name, and harmTab and oscHarmKnob
        // form the same kind of pair. Renaming a tab or a knob means editing both texts of its
        // pair.
        case Control::distTab:
            return "Curve over time for the distortion mix (scales the MIX knob)";
        case Control::harmTab:
            return "Curve over time for the harmonics (scales the HARM knob)";
        case Control::lengthSlider:
            return "LENGTH of the kick in ms. Points keep their time in ms. Longer: the sine runs on to the new end, then shape the tail with AMP.";
        case Control::lengthValue:
            return "Length of the kick in ms.";
        // C3 is the neutral key here: one octave above it doubles the frequency, so a tail at 50
        // Hz plays at 100 Hz, while the part before a "Keytrack from here" point stays where it
        // was.
        case Control::keytrackButton:
            return "KEYTRACK: the kick follows the MIDI note (C3 plays it as it is). Right-click a pitch point for 'Keytrack from here': the thump before that point keeps its pitch, only the tail follows the key.";
        case Control::rootLabel:
            return "Root note of the kick. Double-click to type a note (F1, G#0) or a frequency in Hz.";
        case Control::zeroCentsButton:
            return "Snap the root to exactly 0 cents";
        // The three fader texts share two default boundaries, 262 Hz and 65 Hz, about two octaves
        // apart. As the pitch falls, 300 Hz belongs to PUNCH, 100 Hz to BODY and 50 Hz to TAIL.
        // The figures are typed into the texts, so a changed default must be corrected in all
        // three.
        case Control::punchFader:
            return "PUNCH: gain (dB) of the part where the pitch sweeps down to the BODY boundary (262 Hz by default). Right-click: type the Hz where the attack ends and PUNCH starts. Double-click the strip above the curve: 0 dB.";
        case Control::bodyFader:
            return "BODY: gain (dB) below the PUNCH boundary (262 Hz) until the BODY boundary (65 Hz). Right-click: type the Hz where PUNCH ends and BODY starts.";
        case Control::tailFader:
            return "TAIL: gain (dB) of the tail. Right-click: type the Hz where BODY ends and TAIL starts (65 Hz by default).";
        case Control::oscButton:
            return "Sine oscillator on/off.";
        case Control::oscHarmKnob:
            return "HARM: amount of harmonics (H2 / H3 / H4 set the mix). Has its own curve over time: the HARM tab.";
        case Control::oscDriveKnob:
            return "DRIVE: soft saturation of the sine itself, before the FX. Click: draw it as a curve over time.";
        case Control::oscPhaseKnob:
            return "PHASE: start phase of the sine (0..1). Changes how the sine starts at the attack.";
        case Control::oscGainKnob:
            return "Sine level.";
        // Harmonics are whole multiples of the sine's frequency: for a 50 Hz sine, H2 lies at 100
        // Hz, H3 at 150 Hz and H4 at 200 Hz. HARM scales all three together, so the H knobs set
        // only their proportions.
        case Control::oscH2Knob:
            return "Second harmonic (one octave up), scaled by HARM. Click: curve over time.";
        case Control::oscH3Knob:
            return "Third harmonic, scaled by HARM. Click: curve over time.";
        case Control::oscH4Knob:
            return "Fourth harmonic, scaled by HARM. Click: curve over time.";
        case Control::pitchOffsetKnob:
            return "PITCH: transposes the whole pitch curve (semitones). ROOT shows the result; 0 CT snaps it to a note.";
        case Control::clickButton:
            return "Click layer on/off.";
        case Control::clickBox:
            return "Click / top layer. Built-in click, your Clicks folder, or the top of an imported kick. Drop WAVs in the Clicks folder to build a library.";
        case Control::clickGainKnob:
            return "Click level.";
        case Control::clickPitchKnob:
            return "Click pitch (semitones); the click's length in ms stays the same. Click: curve over time.";
        // The figures in the text describe an uneven scale: on a linear knob 0.03 would skip 3 %
        // of the click, not 0.1 %. If the knob's mapping changes, this example changes with it.
        case Control::clickStartKnob:
            return "START: skips the beginning of the click with a short fade-in. Fine near the start (0.03 = 0.1 % of the click), 1 = the end.";
        case Control::clickLengthKnob:
            return "LENGTH: how much of the click plays, fading out to the end point.";
        // Despite the click in their names, this control and clickLPKnob are described as filters
        // on the whole kick at the end of the chain. The distHPKnob and distLPKnob texts cover the
        // filters that touch the FX signal alone, so the two pairs must not be swapped.
        case Control::clickHPKnob:
            return "HP: high-pass on the whole kick, last in the chain. Click: draw it as a curve over time.";
        case Control::clickLPKnob:
            return "LP: low-pass on the whole kick, last in the chain. Click: draw it as a curve over time.";
        // Both directions of the switch are explained at once, since textFor is not told which
        // mode is active.
        case Control::modeSwitch:
            return "SYNTHESIS: the kick as it sounds now becomes one oscillator plus a click layer (with an imported kick: re-analyse). SAMPLE: back to the sample.";
        case Control::clickSaveButton:
            return "Save the current click as a WAV in your Clicks folder (Folder/Name makes a category). It then shows up in the click list.";
        case Control::drawButton:
            return "Draw the click's waveform. Zoomed in on the first milliseconds, drag over the waveform: what you draw is exactly what plays. The difference goes into the click, the body sine stays in phase. Undo takes a stroke back.";
        case Control::fxBox:
            return "FX: Soft, Hard, Tube, Fold or Analog (asymmetric tube-like clipper with a touch of noise).";
        case Control::noiseButton:
            return "Analog: a touch of vintage noise, on or off";
        case Control::distAmtKnob:
            return "AMOUNT: drive of the FX. Click: curve over time.";
        case Control::distMixKnob:
            return "MIX: dry / FX balance. Has its own curve over time: the DIST tab.";
        case Control::distGainKnob:
            return "GAIN: level of the FX signal. Click: curve over time.";
        case Control::distHPKnob:
            return "HP on the FX signal only, before MIX: keep just the highs of the distortion and blend them in with MIX. Click: curve over time.";
        case Control::distLPKnob:
            return "LP on the FX signal only, before MIX: tame the highs of the distortion, the dry kick stays untouched. Click: curve over time.";
        case Control::velocityKnob:
            return "VELO: how much MIDI velocity changes the level.";
        case Control::outGainKnob:
            return "OUTPUT: master level.";
        // A gain of 10 dB is a factor of about 3.2 in amplitude, and -10 dB about 0.32. Being a
        // tilt, the shape raises one side of 800 Hz while it lowers the other.
        case Control::eqShapeKnob:
            return "Shape: a flat tilt around 800 Hz, up to +/-10 dB. Up = brighter, down = darker. Last stage of the chain.  Click to draw its curve over the kick (starts on the knob).";
        // One time serves both glide modes, so this text names LEGATO and ALWAYS and says when
        // each applies; the next two texts explain the modes themselves.
        case Control::glideSlider:
            return "GLIDE: the time (ms) the pitch slides to a new key (LEGATO: while a note is still held; ALWAYS: every new note).";
        case Control::legatoSwitch:
            return "LEGATO: a new key while a note is still held slides the pitch instead of restarting the kick.";
        case Control::alwaysSwitch:
            return "ALWAYS: glide on every note (portamento), not only on overlapping notes. Every new note starts on the previous key and slides to it in GLIDE ms (808 style).";
        // The three import choices differ in where the sound ends up: split between oscillator
        // curves and click layer, entirely in the oscillator, or entirely in the click layer. Read
        // together they should keep that contrast.
        case Control::importSampleButton:
            return "The sub becomes pitch and amp curves; everything above the crossover goes to the click layer as a sample.";
        case Control::importSynthesisButton:
            return "The oscillator becomes the kick: it plays the whole thing itself, cycle by cycle, click included, exactly. The click layer starts empty, to draw into.";
        case Control::importSamplerButton:
            return "No analysis: the whole file plays as the click, the oscillator is off. Tolvane is then a sampler for this kick.";
    }

    // Reached only by a value that no case handles. A debug build stops here when run under a
    // debugger; otherwise the caller gets an empty string and must cope with having no text to
    // show.
    jassertfalse;
    return {};
}
