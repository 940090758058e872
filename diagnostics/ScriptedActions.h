#pragma once

#include "engine/Envelope.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

class PelloryEditor;

/** The developer's scripted actions: environment variables of the host process whose names
    begin with TOLVANE_ drive the main window shortly after it opens, so that imports, edits,
    renders, state dumps and screenshots can be scripted from a shell.

    The window calls onTimerTick from its timer after its own refresh. On the window's 2nd tick
    every action variable is read once, in a fixed order, and its action runs; on the 20th tick
    TOLVANE_SCREENSHOT saves the window as a PNG image. A variable counts only when its value is
    not empty; the switch-like ones act only on the exact text "1".

    A value that cannot be right is refused with a line on standard error naming the variable,
    and changes nothing: a number that is not finite (in a list, only that item is refused), an
    import choice other than 0, 1 or 2, a stroke tool other than the four drawn-wave tools, a
    length walk of more than 10,000 steps. Curve values are clamped to their curve's range. An
    output that cannot be written is said on standard error too.

    Reports and the batch folder default to names in the plug-in's private per-user temporary
    folder.

    Report and image files are written as new files renamed onto their target, so a file or link
    someone else planted at the path is never written through.

    Message thread only; long actions block the window until they finish.
*/
struct ScriptedActions
{
    ScriptedActions() = delete;

    /** Runs what belongs to a tick of the window's timer: the actions on tick 2, the screenshot
        on tick 20, nothing on any other tick.
        @param editor     the window
        @param tickCount  the window's tick counter, just incremented
    */
    static void onTimerTick (PelloryEditor& editor, int tickCount);

    /** Reads every action variable in its order and runs the actions of those that are set. */
    static void runScriptedActions (PelloryEditor& editor);

    /** Writes the window, at twice its size, as a PNG file to the path in TOLVANE_SCREENSHOT
        (when set). */
    static void takeScreenshot (PelloryEditor& editor);

    //==============================================================================
    /** The value of an environment variable; empty when it is not set. */
    static juce::String variable (const char* name);

    /** True only when the variable holds exactly "1". */
    static bool isSwitchOn (const char* name);

    /** The text before the first separator (the whole text when there is none). */
    static juce::String before (const juce::String& text, const juce::String& separator);

    /** The text after the first separator (empty when there is none). */
    static juce::String after (const juce::String& text, const juce::String& separator);

    /** A path from a variable, read as an absolute file path. */
    static juce::File pathOf (const juce::String& value);

    /** The points of a knob curve from a "t,v;t,v;..." list: times clamped to 0..1, values (the
        knob's normalised value) clamped to 0..1, sorted by time (points of one time keep their
        order). Nothing, with a message on standard error, when a number is not finite. */
    static std::optional<std::vector<EnvelopePoint>> knobCurvePoints (const juce::String& list);

    /** The view [start, end] of the curve editor's time axis for a zoom value "z" or "z@centre". */
    static juce::Range<float> zoomView (const juce::String& value);
};
