#pragma once

#include <juce_core/juce_core.h>

/** The fixed English help texts of the main window's controls, as the help tips window shows
    them: capitals, punctuation and double blanks are part of the texts. Also the texts of the
    first-run help bubble, the phase-lock tip and the help switch's toasts.

    Where a control is made of several components, the window gives each of them the same text:
    a knob its slider, value label and name label (the SHAPE knob its slider only), a region
    fader its slider and name label, a combo box the box and its text field.
*/
class HelpTexts
{
public:
    /** The controls that carry a help text, named after the window's members; the last six
        are the keytrack strip's GLIDE, LEGATO and ALWAYS and the import panel's three choices. */
    enum class Control
    {
        initButton,
        importButton,
        playButton,
        undoButton,
        redoButton,
        presetBox,
        presetSaveButton,
        presetPrevButton,
        presetNextButton,
        clickPrevButton,
        clickNextButton,
        exportButton,
        scaleButton,
        helpButton,
        pitchTab,
        ampTab,
        clickTab,
        distTab,
        harmTab,
        lengthSlider,
        lengthValue,
        keytrackButton,
        rootLabel,
        zeroCentsButton,
        punchFader,
        bodyFader,
        tailFader,
        oscButton,
        oscHarmKnob,
        oscDriveKnob,
        oscPhaseKnob,
        oscGainKnob,
        oscH2Knob,
        oscH3Knob,
        oscH4Knob,
        pitchOffsetKnob,
        clickButton,
        clickBox,
        clickGainKnob,
        clickPitchKnob,
        clickStartKnob,
        clickLengthKnob,
        clickHPKnob,
        clickLPKnob,
        modeSwitch,
        clickSaveButton,
        drawButton,
        fxBox,
        noiseButton,
        distAmtKnob,
        distMixKnob,
        distGainKnob,
        distHPKnob,
        distLPKnob,
        velocityKnob,
        outGainKnob,
        eqShapeKnob,
        glideSlider,
        legatoSwitch,
        alwaysSwitch,
        importSampleButton,
        importSynthesisButton,
        importSamplerButton
    };

    /** Every control of the enumeration, in its order. */
    static const juce::Array<Control>& allControls();

    /** The help text of a control. */
    static juce::String textFor (Control control);

    /** The first-run help bubble. */
    static constexpr const char* helpHintTitle = "HELP IS ON";
    static constexpr const char* helpHintBody = "Hold the mouse still on any control for a short explanation. The ? switches it off.";

    /** The tip shown when a phase-locked curve point is first touched. */
    static constexpr const char* lockTipTitle = "THIS POINT IS PHASE LOCKED";
    static constexpr const char* lockTipBody = "An imported kick has a phase lock on every cycle, so it stays an exact copy. "
                                               "To reshape the pitch freely, take the locks off first: select the points "
                                               "(Ctrl+A = all), right-click and choose Phase lock.";

    /** The texts the keytrack strip's keyboard and bend wheel answer the tips window with. */
    static constexpr const char* keyboardTip = "Keyboard: click to play the kick on a key (C3 = as designed). "
                                               "Drag to another key; release to stop.";
    static constexpr const char* bendWheelTip = "PITCH BEND: drag the wheel (it springs back) or use your MIDI pitch "
                                                "wheel. Double-click the numbers to set the range up / down (semitones).";

    /** The text the master range fader answers the tips window with. */
    static constexpr const char* rangeFaderTip = "LOW CUT / HIGH CUT of the whole kick: drag the left handle for the low "
                                                 "cut and the right handle for the high cut. The outer ends mean OFF; "
                                                 "double-click a handle to switch it OFF. Clicking a handle shows its "
                                                 "curve over the kick. Right-click a handle for its slope.";

    /** The toasts of the help switch. */
    static constexpr const char* helpOnToast = "HELP ON";
    static constexpr const char* helpOffToast = "HELP OFF (THE ? TOP RIGHT SWITCHES IT BACK ON)";

    HelpTexts() = delete;
};
