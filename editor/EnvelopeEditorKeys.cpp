/*
 * Turns key presses, menu choices and typed text into edits of the curve the editor currently
 * shows. Point edits change the working copy in place and are handed on by commit(), while undo
 * and redo run in the processor and are then read back from it. The selection holds point indices,
 * so code that removes or reorders points clears or rebuilds it before committing. The helpers
 * that delete, lock and simplify push no undo step themselves; their callers do that first. A
 * typed value travels from openValueBox, which notes the point, to applyTypedValue, which reads
 * the text with parseTypedPitch when the target is the pitch curve.
 */
#include "editor/EnvelopeEditor.h"

#include "analysis/CurveSimplify.h"
#include "engine/StoredNumber.h"
#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** The range of a typed pitch, in Hz of sounding pitch: what the plot shows at any offset. */
    constexpr float typedLowestHz = 20.0f;
    constexpr float typedHighestHz = 4000.0f;

    /** The phase-lock release note, shown once per editor. */
    const char* const releaseNotice = "PHASE LOCKS RELEASED FROM THIS POINT ON: THE PITCH MOVES FREELY, THE PART BEFORE IT STAYS EXACT";

    /** Fractional MIDI note of a frequency in Hz (69 = 440 Hz). */
    float midiOfHz (float hz)
    {
        return 12.0f * std::log2 (hz / 440.0f) + 69.0f;
    }

    /** The modifier keys that count for key commands: shift, control, alt and command. */
    int commandKeys (const juce::ModifierKeys& mods)
    {
        // Other flags, such as held mouse buttons, are masked out so that keyPressed can compare
        // the result with ==. On Windows and Linux JUCE's command modifier is the control key, so
        // Ctrl+Z matches there as well.
        return mods.getRawFlags() & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                     | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    }

    // The ids start at 1 because a dismissed popup reports 0. The slope items fill 20..24 without
    // gaps: id minus firstSlopeItem is the parameter's choice index, so id 22 means choice 2.
    enum MenuId
    {
        phaseLockItem = 1,
        deleteItem = 2,
        keytrackItem = 3,
        setValueItem = 4,
        simplifyItem = 5,
        keepFiveLocksItem = 6,
        firstSlopeItem = 20,
        lastSlopeItem = 24
    };

    /** The parameter holding the slope of a cut knob curve, or nullptr for other slots. */
    const char* slopeParameterId (int curveId)
    {
        if (curveId == Curve::masterHP)
            return "masterHPSlope";

        if (curveId == Curve::masterLP)
            return "masterLPSlope";

        return nullptr;
    }
}

//==============================================================================
bool EnvelopeEditor::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    // Letters are matched by key code, since a held modifier can change or remove the text
    // character. The zoom signs and '0' are matched by character instead, whatever modifiers the
    // keyboard layout needs to type them.
    const auto upper = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code);
    const auto mods = commandKeys (key.getModifiers());
    const auto character = key.getTextCharacter();
    const bool none = mods == 0;
    const bool command = mods == juce::ModifierKeys::commandModifier;
    const bool commandShift = mods == (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    const auto width = viewEnd - viewStart;

    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && none)
    {
        deleteKey();
        return true;
    }

    if (upper == 'Z' && (command || commandShift))
    {
        if (command)
            processor.undo();
        else
            processor.redo();

        // Undo and redo change the processor's curves, so the working copy must be reloaded or the
        // next commit would write the old points back.
        refreshFromProcessor();
        return true;
    }

    if (upper == 'A' && command)
    {
        selection.clear();

        // The two end points stay out of the selection. The cast to int matters for an empty
        // curve: the bound becomes -1 instead of wrapping round.
        for (int i = 1; i < (int) env().points.size() - 1; ++i)
            selection.insert (i);

        repaint();
        return true;
    }

    if (upper == 'C' && command)
    {
        copyPoints();
        return true;
    }

    if (upper == 'V' && command)
    {
        pastePoints (getMouseXYRelative().toFloat());
        return true;
    }

    if (code == juce::KeyPress::escapeKey && none)
    {
        selection.clear();
        repaint();
        return true;
    }

    const bool plainOrShift = none || mods == juce::ModifierKeys::shiftModifier;

    if (code == juce::KeyPress::leftKey && plainOrShift)
    {
        panBy ((none ? -0.1f : -0.5f) * width);
        return true;
    }

    if (code == juce::KeyPress::rightKey && plainOrShift)
    {
        panBy ((none ? 0.1f : 0.5f) * width);
        return true;
    }

    if (character == '+' || character == '=' || (code == juce::KeyPress::upKey && none))
    {
        zoomAround (viewStart + 0.5f * width, 0.5f);
        return true;
    }

    if (character == '-' || character == '_' || (code == juce::KeyPress::downKey && none))
    {
        zoomAround (viewStart + 0.5f * width, 2.0f);
        return true;
    }

    if (character == '0')
    {
        // The view is set directly rather than through panBy or zoomAround, so the wave path has
        // to be rebuilt here.
        viewStart = 0.0f;
        viewEnd = 1.0f;
        rebuildWavePath();
        return true;
    }

    // Returning false lets JUCE offer the key to the parent components.
    return false;
}

// Deletes the selection or, when there is none, the point under the mouse. The hover case leaves
// out both end points; with a selection, deleteSelected decides which ends must stay.
void EnvelopeEditor::deleteKey()
{
    const auto n = (int) env().points.size();

    if (selection.empty())
    {
        if (hoverPoint <= 0 || hoverPoint >= n - 1)
            return;

        selection = { hoverPoint };
    }

    // The step is pushed here because deleteSelected is also reached from menuAction, which has
    // already pushed its own.
    processor.pushUndo (false);
    deleteSelected();
}

// Replaces the clipboard with the selected points, so copying with nothing selected empties it.
// Whole points are stored, and pastePoints decides which of their fields survive.
void EnvelopeEditor::copyPoints()
{
    const auto& points = env().points;
    clipboard.clear();

    for (auto index : selection)
        if (index >= 0 && index < (int) points.size())
            clipboard.push_back (points[(size_t) index]);

    // pastePoints lines up the clipboard's first entry with the mouse, so the earliest point must
    // come first.
    std::stable_sort (clipboard.begin(), clipboard.end(),
                      [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.t < b.t; });

    if (! onStatus)
        return;

    const auto count = (int) clipboard.size();

    if (count == 0)
        onStatus ("SELECT POINTS TO COPY");
    else
        onStatus (juce::String (count) + (count == 1 ? " POINT COPIED" : " POINTS COPIED"));
}

void EnvelopeEditor::pastePoints (juce::Point<float> mouse)
{
    if (clipboard.empty())
    {
        if (onStatus)
            onStatus ("NOTHING TO PASTE");

        return;
    }

    // With the mouse inside the plot, the earliest copied point lands at the mouse's time and the
    // others keep their distance: points from 0.2 and 0.3 pasted at 0.5 land at 0.5 and 0.6.
    // Outside the plot they return at their own times.
    const auto shift = plotArea().contains (mouse) ? xToTime (mouse.x) - clipboard.front().t : 0.0f;

    processor.pushUndo (false);

    auto& curve = env();
    const bool onPitch = target == Target::pitch;
    // Read before the loop, because the points appended there would change what back() returns.
    const auto last = curve.points.empty() ? 1.0f : curve.points.back().t;
    std::vector<float> pastedTimes;

    for (const auto& source : clipboard)
    {
        const auto t = source.t + shift;

        // Points falling on or beyond the ends of the kick are dropped, not moved: 0.2 and 0.35
        // pasted at 0.9 keep only the first, as the second would land at 1.05. Curves other than
        // pitch must also keep their last point last, while the pitch curve may grow past its own.
        if (t <= 0.0001f || t >= 0.9999f || (! onPitch && t >= last - 0.0001f))
            continue;

        // Values come as they were copied, limited only to what this curve may hold at all: Hz
        // copied from the pitch curve would otherwise play as a hundredfold amplitude. The pitch
        // curve holds Hz before the pitch offset, so its range is the published one, wider than
        // the plot's, and a point copied from it comes back unchanged at any offset.
        EnvelopePoint point;
        point.t = t;
        point.v = onPitch ? juce::jlimit (PelloryProcessor::lowestPitchHz, PelloryProcessor::highestPitchHz, source.v)
                          : juce::jlimit (0.0f, 1.0f, source.v);
        point.c = source.c;
        point.lp = source.lp;
        point.al = source.al;
        // A pasted point starts unlocked. The keytrack flag is dropped too, since the menu allows
        // only one flagged point and a copy would make a second.
        point.lock = false;
        point.kf = false;
        curve.points.push_back (point);
        pastedTimes.push_back (t);
    }

    curve.sortPoints();
    selection.clear();

    // Sorting has moved the indices, so the pasted points are found again by their times.
    for (int i = 0; i < (int) curve.points.size(); ++i)
        for (auto t : pastedTimes)
            if (std::abs (curve.points[(size_t) i].t - t) <= 0.0000001f)
                selection.insert (i);

    commit();

    if (onStatus)
    {
        const auto count = (int) pastedTimes.size();
        onStatus (juce::String (count) + (count == 1 ? " POINT PASTED" : " POINTS PASTED"));
    }
}

// Removes the selected points and commits. The caller must have pushed the undo step. On the pitch
// curve, automatic locks from the first selected point on are released beforehand, while the old
// indices still hold.
void EnvelopeEditor::deleteSelected()
{
    if (! selection.empty())
        releaseAutoLocksFrom (*selection.begin());

    auto& points = env().points;
    const auto n = (int) points.size();
    const bool onPitch = target == Target::pitch;
    std::vector<EnvelopePoint> kept;
    kept.reserve (points.size());

    for (int i = 0; i < n; ++i)
    {
        // The first point always stays. The last one stays too, except on the pitch curve, which
        // may end earlier.
        const bool keep = i == 0 || (i == n - 1 && ! onPitch) || selection.count (i) == 0;

        if (keep)
            kept.push_back (points[(size_t) i]);
    }

    points = std::move (kept);
    selection.clear();
    hoverPoint = -1;
    commit();
}

// Unlocks the automatic phase locks from the given point to the curve's end and returns how many
// there were. It acts only on the pitch curve and only while the processor's importChoice is 1. It
// neither pushes an undo step nor commits, so the caller has to do both. Point 0 is never touched.
int EnvelopeEditor::releaseAutoLocksFrom (int from)
{
    if (target != Target::pitch || processor.stateCache.importChoice.load() != 1)
        return 0;

    auto& points = workingSet.pitch.points;
    const auto n = (int) points.size();
    const auto f = std::max (from, 1);

    // Locks count as automatic even without the al mark when the curve has more than 6 points and
    // each one after the first is locked and unmarked. A single unlocked or marked point ends this
    // case.
    bool legacy = n > 6;

    for (int i = 1; i < n && legacy; ++i)
        legacy = points[(size_t) i].lock && ! points[(size_t) i].al;

    int count = 0;

    for (int i = f; i < n; ++i)
    {
        auto& p = points[(size_t) i];

        if (p.lock && (legacy || p.al))
        {
            p.lock = false;
            p.al = false;
            ++count;
        }
    }

    // Unlocking breaks the pattern tested above, so the locks left in front are marked now for
    // later calls to recognise. With 8 such points and from = 5, points 5 to 7 are unlocked and 1
    // to 4 marked; a later call with from = 3 then releases 3 and 4 by their mark.
    if (legacy)
        for (int i = 1; i < std::min (f, n); ++i)
            points[(size_t) i].al = true;

    if (count > 0 && ! autoLockNoticeShown && onStatus)
    {
        autoLockNoticeShown = true;
        onStatus (releaseNotice);
    }

    return count;
}

//==============================================================================
std::vector<int> EnvelopeEditor::menuTargets (int clicked) const
{
    const auto n = (int) env().points.size();
    std::vector<int> result;

    // The whole selection is meant when the click hit one of its points or no point at all (a
    // negative index). With points 2 and 4 selected, clicking 4 or empty space gives both, while
    // clicking 3 gives only 3.
    if (! selection.empty() && (clicked < 0 || selection.count (clicked) != 0))
    {
        for (auto index : selection)
            if (index >= 0 && index < n)
                result.push_back (index);

        return result;
    }

    if (clicked >= 0 && clicked < n)
        result.push_back (clicked);

    return result;
}

// Builds the menu without changing anything. The enabled states and texts mirror the conditions in
// menuAction and its helpers, so a change to one side needs the same change on the other.
juce::PopupMenu EnvelopeEditor::buildMenu (int clicked) const
{
    const auto& points = env().points;
    const auto n = (int) points.size();
    const auto targets = menuTargets (clicked);
    const bool onPitch = target == Target::pitch;

    juce::PopupMenu menu;

    if (onPitch)
    {
        // m counts the targets that can be locked, which excludes point 0; l counts those of them
        // already locked; q counts the locks on the whole curve.
        int m = 0, l = 0, q = 0;

        for (auto index : targets)
        {
            if (index > 0)
            {
                ++m;
                l += points[(size_t) index].lock ? 1 : 0;
            }
        }

        for (const auto& p : points)
            q += p.lock ? 1 : 0;

        // The text follows the toggle in setPhaseLocks: removal is offered only when all lockable
        // targets are locked. Three targets with one locked read "Phase lock 3 points", and with
        // three locked "Remove phase lock (3 points)".
        const auto lockText = m < 2 ? juce::String ("Phase lock")
                            : l == m ? "Remove phase lock (" + juce::String (l) + " points)"
                                     : "Phase lock " + juce::String (m) + " points";
        menu.addItem (phaseLockItem, lockText, m > 0, m > 0 && l == m);

        if (q >= 6)
            menu.addItem (keepFiveLocksItem, "Keep only the first 5 phase locks (smooth pitch edits)");

        const bool clickedTracks = clicked >= 0 && clicked < n && points[(size_t) clicked].kf;
        menu.addItem (keytrackItem, "Keytrack from here", clicked > 0, clickedTracks);

        const auto valueText = targets.size() <= 1 ? juce::String ("Set value...")
                                                   : "Set value for " + juce::String ((int) targets.size()) + " points...";
        menu.addItem (setValueItem, valueText, ! targets.empty());
    }

    // simplifyCurve leaves curves of three points or fewer alone.
    menu.addItem (simplifyItem, "Simplify curve", n >= 4);

    if (target == Target::curve)
    {
        if (const auto* slopeId = slopeParameterId (curveId))
        {
            // Stays -1 when the parameter is not found, so no slope gets a tick.
            int current = -1;

            if (auto* value = processor.parameters.getRawParameterValue (slopeId))
                current = juce::roundToInt (value->load());

            menu.addSeparator();

            for (int id = firstSlopeItem; id <= lastSlopeItem; ++id)
            {
                // The five items run from 12 to 36 dB in steps of 6: id 22 shows 12 + 6 * 2 = 24
                // and is ticked when the parameter's value is 2.
                const auto slope = 12 + 6 * (id - firstSlopeItem);
                menu.addItem (id, "Slope " + juce::String (slope) + " dB / oct", true, id - firstSlopeItem == current);
            }
        }
    }

    const auto selected = (int) selection.size();
    const auto deleteText = selected <= 1 ? juce::String ("Delete") : "Delete " + juce::String (selected) + " points";
    // A selection is enough to enable the item, wherever the click fell, because menuAction then
    // deletes the selection and not the clicked point.
    menu.addItem (deleteItem, deleteText, (clicked > 0 && (onPitch || clicked < n - 1)) || selected > 0);

    return menu;
}

void EnvelopeEditor::showMenu (int clicked, juce::Point<int> screenPoint)
{
    auto menu = buildMenu (clicked);
    menu.setLookAndFeel (&getLookAndFeel());

    // The menu is asynchronous, and the editor may be deleted while it is open. The SafePointer
    // then gives null and the callback does nothing.
    juce::Component::SafePointer<EnvelopeEditor> safeThis (this);
    const auto options = juce::PopupMenu::Options().withTargetScreenArea ({ screenPoint.x, screenPoint.y, 1, 1 });

    menu.showMenuAsync (options, [safeThis, clicked] (int result)
    {
        if (auto* editor = safeThis.getComponent())
            editor->menuAction (result, clicked);
    });
}

void EnvelopeEditor::menuAction (int result, int clicked)
{
    if (isShowing())
        grabKeyboardFocus();

    // A dismissed menu must leave before pushUndo, or closing it would add an empty undo step.
    if (result == 0)
        return;

    // Pushed before any case changes a point; setPhaseLocks, deleteSelected and simplifyCurve rely
    // on this step.
    processor.pushUndo (false);

    auto& points = env().points;
    const auto n = (int) points.size();
    const bool onPitch = target == Target::pitch;

    switch (result)
    {
        case phaseLockItem:
            setPhaseLocks (menuTargets (clicked));
            break;

        case deleteItem:
            // deleteSelected works on the selection only, so a clicked point becomes the selection
            // when there is none.
            if (selection.empty() && clicked >= 0)
                selection = { clicked };

            deleteSelected();
            break;

        case keytrackItem:
            if (clicked > 0 && onPitch && clicked < n)
            {
                // Read before the flags are cleared, so that choosing the item on the flagged
                // point turns keytracking off, while on another point it moves the flag there.
                const bool flag = ! points[(size_t) clicked].kf;

                for (auto& p : points)
                    p.kf = false;

                points[(size_t) clicked].kf = flag;
                commit();
            }
            break;

        case setValueItem:
        {
            const auto targets = menuTargets (clicked);

            if (! targets.empty())
                openValueBox (clicked >= 0 ? clicked : targets.front());

            break;
        }

        case simplifyItem:
            simplifyCurve();
            break;

        case keepFiveLocksItem:
            if (onPitch)
            {
                int locked = 0;

                // The counter advances only on locked points, thanks to the order of the &&
                // operands. With 8 locks, the first five in curve order stay and the last three
                // go.
                for (auto& p : points)
                    if (p.lock && ++locked > 5)
                        p.lock = false;

                commit();
            }
            break;

        default:
            if (result >= firstSlopeItem && result <= lastSlopeItem && target == Target::curve)
            {
                // buildMenu offers slopes for just these two curves, so anything other than
                // masterHP is masterLP here.
                const auto* slopeId = curveId == Curve::masterHP ? "masterHPSlope" : "masterLPSlope";

                if (auto* parameter = processor.parameters.getParameter (slopeId))
                    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) (result - firstSlopeItem)));
            }
            break;
    }
}

// Toggles the locks of the given points as a group: if all are locked they are unlocked, otherwise
// the unlocked ones are locked and the rest keep the phase they already hold. Point 0 and indices
// out of range are ignored.
void EnvelopeEditor::setPhaseLocks (const std::vector<int>& indices)
{
    if (target != Target::pitch)
        return;

    auto& curve = workingSet.pitch;
    const auto n = (int) curve.points.size();
    std::vector<int> chosen;

    for (auto index : indices)
        if (index > 0 && index < n)
            chosen.push_back (index);

    // std::unique removes only neighbouring duplicates, so the indices must be sorted first.
    std::sort (chosen.begin(), chosen.end());
    chosen.erase (std::unique (chosen.begin(), chosen.end()), chosen.end());

    if (chosen.empty())
        return;

    const bool allLocked = std::all_of (chosen.begin(), chosen.end(),
                                        [&curve] (int i) { return curve.points[(size_t) i].lock; });

    if (allLocked)
    {
        for (auto i : chosen)
            curve.points[(size_t) i].lock = false;
    }
    else
    {
        const auto lengthSecondsNow = kickSeconds();

        for (auto i : chosen)
        {
            if (curve.points[(size_t) i].lock)
                continue;

            curve.capturePhaseLock (i, lengthSecondsNow, processor.hostSampleRate);
            // Marks the lock as set by hand, so that releaseAutoLocksFrom passes over it outside
            // its legacy case.
            curve.points[(size_t) i].al = false;
        }
    }

    commit();
}

// Thins the current curve to the points SampleAnalysis::simplify keeps. They are existing points,
// not new ones, so locks and flags on them survive. The caller pushes the undo step.
void EnvelopeEditor::simplifyCurve()
{
    auto& points = env().points;

    if (points.size() <= 3)
        return;

    releaseAutoLocksFrom (1);

    const bool onPitch = target == Target::pitch;
    std::vector<SampleAnalysis::Pt> line;
    line.reserve (points.size());

    // Pitch is compared in octaves, so a deviation weighs the same at any frequency: 0.02 is 0.24
    // semitones at 50 Hz and at 2000 Hz alike. The floor of 1 Hz keeps the logarithm finite.
    for (const auto& p : points)
        line.push_back ({ p.t, onPitch ? std::log2 (std::max (p.v, 1.0f)) : p.v });

    const auto reduced = SampleAnalysis::simplify (line, onPitch ? 0.02f : 0.015f, 64);
    std::vector<EnvelopePoint> kept;

    for (const auto& pair : reduced)
    {
        // The reduced line carries only time and value, so each entry is traced back to its full
        // point by time. Entries without a match are left out.
        const auto match = std::find_if (points.begin(), points.end(),
                                         [&pair] (const EnvelopePoint& p) { return std::abs (p.t - pair.t) <= 0.000001f; });

        if (match != points.end())
        {
            kept.push_back (*match);
            kept.back().c = 0.0f;
        }
    }

    // A result that is too short to be a curve, or no shorter than before, is not taken over.
    if (kept.size() < 2 || kept.size() >= points.size())
        return;

    points = std::move (kept);
    selection.clear();
    hoverPoint = -1;
    commit();
}

//==============================================================================
void EnvelopeEditor::connectValueBox()
{
    // The box is a child of the editor, so its callbacks never outlive it.
    const auto close = [this] (bool takeFocusBack)
    {
        // Hiding the focused box can itself trigger onFocusLost and run this again; the second run
        // sets the same values.
        valueBox.setVisible (false);
        valueBoxPoint = -1;

        // Focus is taken back after return and escape only. When the box lost it to something
        // else, grabbing it would pull the user away from there.
        if (takeFocusBack && isShowing())
            grabKeyboardFocus();
    };

    valueBox.onReturnKey = [this, close]
    {
        // Must come before close, which resets the valueBoxPoint that applyTypedValue reads.
        applyTypedValue (valueBox.getText());
        close (true);
    };

    valueBox.onEscapeKey = [close] { close (true); };
    valueBox.onFocusLost = [close] { close (false); };
}

// Shows the text box beside a point, filled with its sounding pitch as note and cents. An index
// out of range opens nothing.
void EnvelopeEditor::openValueBox (int index)
{
    const auto& points = env().points;

    if (index < 0 || index >= (int) points.size())
        return;

    valueBoxPoint = index;

    const auto& point = points[(size_t) index];
    const auto plot = plotArea();
    const auto px = timeToX (point.t);
    const auto py = valueToY (point.v);

    // The box sits 10 pixels right of the point and 30 above it, then is pushed back inside the
    // plot; 104 and 20 are its own width and height.
    auto x = px + 10.0f;
    x = x < plotLeft ? plotLeft : std::min (x, plot.getRight() - 104.0f);
    auto y = py - 30.0f;
    y = y < plotTop ? plotTop : std::min (y, plot.getBottom() - 20.0f);

    valueBox.setBounds (juce::roundToInt (x), juce::roundToInt (y), 104, 20);

    // The pitch factor turns the curve's Hz into what is heard. A sounding 72.7 Hz is MIDI note
    // 37.83, which rounds to 38 with -17 cents left and shows as "D1 -17".
    const auto m = midiOfHz (std::max (point.v * pitchFactor(), 1.0f));
    const auto note = (int) std::nearbyint (m);
    const auto cents = (int) std::nearbyint ((m - (float) note) * 100.0f);
    auto text = juce::MidiMessage::getMidiNoteName (note, true, true, 3);

    if (cents != 0)
        text << " " << (cents > 0 ? "+" : "") << cents;

    valueBox.setText (text, juce::dontSendNotification);
    valueBox.setVisible (true);
    valueBox.toFront (false);

    if (valueBox.isShowing())
        valueBox.grabKeyboardFocus();

    valueBox.selectAll();
}

// Applies the typed text to the value box's point, or to the whole selection if that point belongs
// to it. Knob curves read the text as their parameter does, the pitch curve takes notes, cents or
// Hz, and other targets take percent. Empty text changes nothing.
void EnvelopeEditor::applyTypedValue (const juce::String& text)
{
    const auto s = text.trim();
    auto& points = env().points;
    const auto n = (int) points.size();
    const auto p = valueBoxPoint;

    if (p < 0 || p >= n || s.isEmpty())
        return;

    std::vector<int> targets;

    if (selection.count (p) != 0)
    {
        for (auto index : selection)
            if (index >= 0 && index < n)
                targets.push_back (index);
    }
    else
    {
        targets.push_back (p);
    }

    if (target == Target::curve)
    {
        auto* parameter = processor.parameters.getParameter (Curve::paramId (juce::jlimit (0, (int) Curve::numSlots - 1, curveId)));

        if (parameter == nullptr)
            return;

        const auto x = juce::jlimit (0.0f, 1.0f, parameter->getValueForText (s));
        processor.pushUndo (false);

        for (auto j : targets)
            points[(size_t) j].v = x;

        commit();
        return;
    }

    if (target != Target::pitch)
    {
        // Anything but digits, point and minus is dropped, so "75 %" becomes 75 and is stored as
        // 0.75.
        const auto d = (float) s.retainCharacters ("0123456789.-").getDoubleValue();
        processor.pushUndo (false);

        for (auto j : targets)
            points[(size_t) j].v = juce::jlimit (0.0f, 1.0f, d / 100.0f);

        commit();
        return;
    }

    const auto k = pitchFactor();

    // A trial run on the box's own point, so that unreadable text is reported before an undo step
    // is pushed or a lock released.
    if (parseTypedPitch (s, points[(size_t) p].v * k) < 0.0f)
    {
        if (onStatus)
            onStatus ("TYPE A NOTE (F, F1, F#1 +20), CENTS (+20) OR HZ (72.7)");

        return;
    }

    processor.pushUndo (false);
    releaseAutoLocksFrom (targets.front());

    for (auto j : targets)
    {
        auto& point = points[(size_t) j];
        // Parsed again for each point, because cents and notes without an octave depend on the
        // point's own pitch: "F" turns 72.7 Hz into F1 but 200 Hz into F2.
        const auto note = parseTypedPitch (s, point.v * k);

        // The typed pitch is what sounds: it is held to the plot's range before the offset is
        // taken out, so that at large offsets the curve holds values outside 20..4000 Hz.
        if (note >= 0.0f)
        {
            const auto sounding = juce::jlimit (typedLowestHz, typedHighestHz, 440.0f * std::exp2 ((note - 69.0f) / 12.0f));
            // Dividing by the factor undoes the pitch offset: with a factor of 2, a typed A3 (440
            // Hz) is stored as 220.
            point.v = juce::jlimit (PelloryProcessor::lowestPitchHz, PelloryProcessor::highestPitchHz, sounding / k);
        }
    }

    commit();
}

// Returns a fractional MIDI note, or -1 for text it cannot read. currentHz is the point's sounding
// pitch, used for relative cents and for a missing octave.
float EnvelopeEditor::parseTypedPitch (const juce::String& text, float currentHz)
{
    const auto current = midiOfHz (std::max (currentHz, 1.0f));
    auto u = text.toUpperCase().replace ("CT", "").replace ("CENTS", "").trim();

    if (u.isEmpty())
        return -1.0f;

    // Negative notes are refused because a negative result means failure; the finite check catches
    // an absurdly large octave.
    const auto checked = [] (float note) { return note >= 0.0f && std::isfinite (note) ? note : -1.0f; };

    // A leading digit always means Hz, so "72.7" needs no unit. This cannot clash with notes,
    // which start with a letter. Values of 1 Hz or less are refused.
    if (u.endsWith ("HZ") || juce::CharacterFunctions::isDigit (u[0]))
    {
        const auto f = u.retainCharacters ("0123456789.").getDoubleValue();
        return f > 1.0 ? checked (midiOfHz ((float) f)) : -1.0f;
    }

    // Cents count from the nearest semitone, not from the current pitch: "+20" at note 37.83 gives
    // 38.2.
    if (u[0] == '+' || u[0] == '-')
        return checked (std::round (current) + (float) StoredNumber::parse (u) / 100.0f);

    // The name table has sharps only, so flats are rewritten first. The text is already upper
    // case, which is why B flat appears as "BB".
    u = u.replace ("DB", "C#").replace ("EB", "D#").replace ("GB", "F#").replace ("AB", "G#").replace ("BB", "A#");

    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    const auto nameLength = u.length() >= 2 && u[1] == '#' ? 2 : 1;
    const auto name = u.substring (0, nameLength);
    int i = -1;

    for (int index = 0; index < 12; ++index)
        if (name == names[index])
            i = index;

    if (i < 0)
        return -1.0f;

    const auto rest = u.substring (nameLength).trim();
    int runLength = 0;

    // A minus directly after the name belongs to the octave: "C-1" is octave -1, note 12. Whatever
    // follows this run is read as cents.
    while (runLength < rest.length() && (rest[runLength] == '-' || juce::CharacterFunctions::isDigit (rest[runLength])))
        ++runLength;

    const auto cents = (float) StoredNumber::parse (rest.substring (runLength).trim());

    if (runLength > 0)
    {
        // In floating point: a typed octave of any number of digits cannot overflow.
        const auto octave = (float) StoredNumber::parse (rest.substring (0, runLength));
        // The 24 makes C3 note 60, matching the names openValueBox writes. "F#1 +20" gives 6 + 12
        // + 24 + 0.2 = 42.2.
        return checked ((float) i + 12.0f * octave + 24.0f + cents / 100.0f);
    }

    // Without an octave the nearest one to the current pitch is taken: F (5) at 37.83 gives round
    // (32.83 / 12) = 3, hence note 41.
    const auto r = std::round ((current - (float) i) / 12.0f);
    return checked ((float) i + 12.0f * r + cents / 100.0f);
}
