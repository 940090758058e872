#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

//==============================================================================
void PelloryEditor::initClicked()
{
    if (initConfirmOff)
    {
        doInit();
        return;
    }

    initConfirm.dontShow.setToggleState (false, juce::dontSendNotification);
    initConfirm.setVisible (true);
    initConfirm.toFront (false);
}

void PelloryEditor::confirmInit (bool dontAskAgain)
{
    if (dontAskAgain)
    {
        initConfirmOff = true;
        EditorSettings::write (EditorSettings::initConfirmOffKey, true);
    }

    doInit();
}

void PelloryEditor::doInit()
{
    // 1. The curve editor's draw tools back to COMPLEX and no stroke in progress.
    resetDrawTool();

    // 2. and 3. No notice shown, out of draw mode, DRAW unlit.
    initConfirm.setVisible (false);
    setDrawMode (false);

    // 4. A clean kick, with both undo stacks emptied.
    processor.initPreset();

    // 5.
    envelopeEditor.refreshFromProcessor();
    refreshPresetBox();
    updateModeLayout (true);
    resized();
    updateUndoRedoButtons();
}

void PelloryEditor::updateUndoRedoButtons()
{
    undoButton.setEnabled (! processor.undoStack.empty());
    redoButton.setEnabled (! processor.redoStack.empty());
    undoButton.repaint();
    redoButton.repaint();
}

//==============================================================================
double PelloryEditor::noteForTypedRoot (const juce::String& typed)
{
    const auto s = typed.trim();
    if (s.isEmpty())
        return 0.0;

    const auto digits = s.retainCharacters ("0123456789.");

    // A frequency: "55 Hz", "55hz", or a number that does not start with a letter.
    if (s.containsIgnoreCase ("hz") || (digits.isNotEmpty() && ! juce::CharacterFunctions::isLetter (s[0])))
    {
        const auto hz = digits.getDoubleValue();
        return hz > 10.0 ? 12.0 * std::log2 (hz / 440.0) + 69.0 : 0.0;
    }

    // A note name with an optional octave; flats are read as the equal sharps. Cb and Fb are the
    // B and the E below: Cb1 is B0.
    auto u = s.toUpperCase();
    int octaveShift = 0;

    if (u.startsWith ("CB"))
    {
        u = "B" + u.substring (2);
        octaveShift = -1;
    }
    else if (u.startsWith ("FB"))
    {
        u = "E" + u.substring (2);
    }

    u = u.replace ("DB", "C#")
                       .replace ("EB", "D#")
                       .replace ("GB", "F#")
                       .replace ("AB", "G#")
                       .replace ("BB", "A#");

    const int nameLength = (u.length() >= 2 && u[1] == '#') ? 2 : 1;
    const auto name = u.substring (0, nameLength);

    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const int index = names.indexOf (name);
    if (index < 0)
        return 0.0;

    // The octave as the C library reads an integer: leading blanks and a sign, 0 for no number;
    // far too large a number saturates instead of overflowing.
    const auto rest = u.substring (nameLength).toStdString();
    const long parsed = std::strtol (rest.c_str(), nullptr, 10);
    const long octave = std::clamp (parsed, -1000000L, 1000000L) + octaveShift;

    const auto note = (double) index + 12.0 * (double) octave + 24.0;
    return note > 0.0 ? note : 0.0;
}

void PelloryEditor::applyTypedRoot()
{
    const auto note = noteForTypedRoot (rootLabel.getText());

    if (note > 0.0)
        processor.tuneRootToMidi ((float) note);
}

void PelloryEditor::snapRootToSemitone()
{
    const auto envelopes = processor.getEnvelopes();

    float root = 50.0f;
    if (envelopes != nullptr && ! envelopes->pitch.points.empty())
        root = envelopes->pitch.points.back().v;

    const auto pitchOffset = processor.readParams().pitchOffset;
    const auto hz = std::max (root * std::pow (2.0f, pitchOffset / 12.0f), 1.0f);
    const auto note = std::round (12.0 * std::log2 ((double) hz / 440.0) + 69.0);

    processor.tuneRootToMidi ((float) note);
}
