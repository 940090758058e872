/*
 * Drives the editor and its processor from environment variables: on timer tick 2 a fixed sequence
 * of actions runs, and on tick 20 a screenshot is taken. An action whose variable is unset or
 * empty is passed over, and each one works on the state the earlier ones left, so the order of the
 * sequence is part of its meaning. Values are split at their first separator, and numbers that are
 * not finite are refused on standard error. Results go to files, with failures reported under the
 * variable's name, or as short lines on the standard streams.
 */
#include "diagnostics/ScriptedActions.h"
#include "diagnostics/StateSelfTest.h"

#include "diagnostics/DiagnosticFiles.h"
#include "diagnostics/PresetTools.h"
#include "editor/PluginEditor.h"
#include "engine/StoredNumber.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolders.h"
#include "processor/RenderExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace
{
    /** The most steps a length walk may take; each one republishes the curves. */
    constexpr int maxLengthSteps = 10000;

    /** The longest number at the start of a text (leading blanks skipped), 0 when none. */
    float numberOf (const juce::String& text)  { return (float) StoredNumber::parse (text); }

    // atoi() takes the leading integer and ignores the rest: "3x" gives 3. Text that starts with
    // no number gives 0, so callers cannot tell "abc" from "0".
    int integerOf (const juce::String& text)   { return std::atoi (text.toRawUTF8()); }

    /** Says on standard error that a variable's value was refused and why; nothing changes. */
    void refuse (const char* variable, const juce::String& value, const char* reason)
    {
        std::fprintf (stderr, "%s: refused '%s': %s\n", variable, value.toRawUTF8(), reason);
        std::fflush (stderr);
    }

    /** numberOf (text) when that is a finite number; otherwise the value is refused with a
        message naming the variable, and there is none. */
    std::optional<float> finiteNumberOf (const char* variable, const juce::String& text)
    {
        // Only infinities and NaN are turned away here; finite values pass whatever their range,
        // and limits are left to the callers.
        const float number = numberOf (text);

        if (std::isfinite (number))
            return number;

        refuse (variable, text, "not a finite number");
        return std::nullopt;
    }

    /** Writes a text output (CR LF line ends), saying so on standard error when it fails. */
    void writeTextOutput (const char* variable, const juce::String& path, const juce::String& text)
    {
        // An empty path becomes an empty File, which the write refuses, so a missing output path
        // ends in the "(no file named)" message instead of being dropped silently.
        const auto target = ScriptedActions::pathOf (path);

        if (! DiagnosticFiles::replaceWithCrLfText (target, text))
            DiagnosticFiles::reportWriteFailure (variable, path, target);
    }

    /** Writes a WAV output, saying so on standard error when it fails. */
    void writeWavOutput (const char* variable, const juce::String& path, const juce::AudioBuffer<float>& audio,
                         double sampleRate)
    {
        const auto target = ScriptedActions::pathOf (path);

        if (! RenderExport::writeWavReplacing (target, audio, sampleRate))
            DiagnosticFiles::reportWriteFailure (variable, path, target);
    }

    /** The variable's path, or the default name in the private temporary folder when it is not
        set (an empty text when there is no private temporary folder). */
    juce::String outputPath (const char* variable, const char* defaultName)
    {
        // A variable set to an empty text counts as not set and also gets the default.
        const auto value = ScriptedActions::variable (variable);

        if (value.isNotEmpty())
            return value;

        const auto temp = PresetFolders::privateTempFolder();
        return temp == juce::File() ? juce::String() : temp.getChildFile (defaultName).getFullPathName();
    }

    /** Every item of a list; an empty text gives none, and items are not trimmed. */
    juce::StringArray itemsOf (const juce::String& text, const juce::String& separator)
    {
        // Empty items between separators are kept: "a,,b" gives "a", "" and "b", and "a," gives
        // "a" and "". Callers with id:value items skip the empty ones because they hold no ":".
        juce::StringArray items;

        if (text.isEmpty())
            return items;

        auto rest = text;

        for (;;)
        {
            const int at = rest.indexOf (separator);

            if (at < 0)
            {
                items.add (rest);
                return items;
            }

            items.add (rest.substring (0, at));
            rest = rest.substring (at + separator.length());
        }
    }

    // The scripted changes go to the processor rather than through the knobs, so the steps that
    // change parameters call this to bring the shown values up to date.
    void refreshKnobTexts (PelloryEditor& editor)
    {
        for (auto* knob : editor.knobs)
            knob->updateValueText();
    }

    /** Sets each id:value item as a parameter, refreshing the knob texts after each one. An
        item whose value is not a finite number is refused; the others still apply. */
    void applyParameterList (PelloryEditor& editor, const char* variable, const juce::String& value)
    {
        // With "length:0.5,x" the first item is applied and the second, having no ":", is passed
        // over without a message. An id the processor does not know is ignored in the same way.
        for (const auto& item : itemsOf (value, ","))
        {
            if (! item.contains (":"))
                continue;

            const auto id = ScriptedActions::before (item, ":");
            const auto number = finiteNumberOf (variable, ScriptedActions::after (item, ":"));

            if (number && editor.processor.parameters.getParameter (id) != nullptr)
                editor.processor.setParam (id, *number);

            refreshKnobTexts (editor);
        }
    }

    // A non-empty choice selects the import kind explicitly; without one the sample goes through
    // importKickSample() with the settings the self-test uses.
    void importSample (PelloryEditor& editor, const juce::String& path, const juce::String& choice)
    {
        auto& processor = editor.processor;
        juce::String message;

        if (choice.isNotEmpty())
        {
            // Text without a number reads as 0 and so counts as a valid choice; only numbers
            // outside 0 to 2 are refused.
            const int kind = integerOf (choice);

            if (kind < 0 || kind > 2)
            {
                refuse ("TOLVANE_CHOICE", choice, "the import choice is 0, 1 or 2; nothing is imported");
                return;
            }

            message = processor.importWithChoice (ScriptedActions::pathOf (path), kind);
        }
        else
        {
            message = processor.importKickSample (ScriptedActions::pathOf (path), StateSelfTest::importSettings());
        }

        // A message means the import failed. The editor is refreshed and laid out again in either
        // case; only a refused choice returns before that.
        if (message.isNotEmpty())
            editor.showToast ("IMPORT FAILED: " + message.toUpperCase());

        editor.envelopeEditor.refreshFromProcessor();
        editor.updateModeLayout (true);
        editor.resized();
    }

    // Letter case is ignored, and a name that matches none of the four leaves the current tab as
    // it is.
    void selectNamedTab (PelloryEditor& editor, const juce::String& name)
    {
        const auto lower = name.toLowerCase();

        if (lower == "amp")         editor.selectTab (EnvelopeEditor::Target::amp);
        else if (lower == "click")  editor.selectTab (EnvelopeEditor::Target::clickAmp);
        else if (lower == "dist")   editor.selectTab (EnvelopeEditor::Target::dist);
        else if (lower == "harm")   editor.selectTab (EnvelopeEditor::Target::harm);
    }

    void applyRegionGains (PelloryEditor& editor, const juce::String& value)
    {
        for (const auto& item : itemsOf (value, ","))
        {
            if (! item.contains (":"))
                continue;

            // Clamped before it is used as an array index: "7:0.5" sets the gain of region 3 and
            // "-1:0.5" that of region 0.
            const int region = juce::jlimit (0, 3, integerOf (ScriptedActions::before (item, ":")));

            if (const auto gain = finiteNumberOf ("TOLVANE_REGION", ScriptedActions::after (item, ":")))
                editor.processor.setParam (KickParams::regionGainIds[(size_t) region], *gain);
        }
    }

    // Takes "from:to:steps" and moves the length parameter in equal steps. "0.2:0.8:3" sets 0.4,
    // 0.6 and 0.8; the start value itself is not set.
    void walkLength (PelloryEditor& editor, const juce::String& value)
    {
        const auto items = itemsOf (value, ":");
        // Missing parts read as empty text rather than indexing past the list. A missing step
        // count becomes 0 and is then raised to 1, which is a single jump to the end value.
        const auto item = [&] (int i) { return i < items.size() ? items[i] : juce::String(); };

        const auto from = finiteNumberOf ("TOLVANE_LENGTHSTEPS", item (0));
        const auto to = finiteNumberOf ("TOLVANE_LENGTHSTEPS", item (1));
        const int steps = juce::jmax (1, integerOf (item (2)));

        // Checked only after both ends have been parsed, so when both are bad each gets its own
        // message.
        if (! from || ! to)
            return;

        if (steps > maxLengthSteps)
        {
            refuse ("TOLVANE_LENGTHSTEPS", value, "more than 10000 steps");
            return;
        }

        for (int i = 1; i <= steps; ++i)
        {
            editor.processor.setParam ("length", *from + (float) i * (*to - *from) / (float) steps);
            // Called directly instead of waiting for the message loop, where pending asynchronous
            // updates merge into one. This way each step is worked through by itself, as in a slow
            // drag.
            editor.processor.handleAsyncUpdate();
        }

        editor.envelopeEditor.refreshFromProcessor();
        refreshKnobTexts (editor);
    }

    // Keeps the amp points up to 0.4 and replaces the later ones by a knee at 0.4 with the given
    // level and an end point of 0 at 1.0. The set is edited as a copy and handed back through
    // setEnvelopes(), so the envelopes in use are not changed in place.
    void replaceAmpTail (PelloryEditor& editor, float level)
    {
        auto copy = *editor.processor.getEnvelopes();
        auto& points = copy.amp.points;

        // The test is strict: a point at exactly 0.4 stays, and the knee follows it at the same
        // time.
        points.erase (std::remove_if (points.begin(), points.end(),
                                      [] (const EnvelopePoint& p) { return p.t > 0.4f; }),
                      points.end());

        // Appending keeps the points in time order, because nothing later than 0.4 is left.
        EnvelopePoint knee, end;
        knee.t = 0.4f;
        knee.v = juce::jlimit (0.0f, 1.0f, level);
        end.t = 1.0f;
        end.v = 0.0f;
        points.push_back (knee);
        points.push_back (end);

        editor.processor.setEnvelopes (std::move (copy));
        editor.envelopeEditor.refreshFromProcessor();
    }

    // Takes "tool:x,y;x,y;...". "1:0,0.5;20,-0.5" gives tool 1 the points (0, 0.5) and (0.02,
    // -0.5), since x is multiplied by 0.001 and y is passed on unscaled.
    void drawStroke (PelloryEditor& editor, const juce::String& value)
    {
        const int tool = integerOf (ScriptedActions::before (value, ":"));

        // The drawn-wave tools: complex, smooth, eraser and fade.
        if (tool < 0 || tool > 3)
        {
            refuse ("TOLVANE_STROKE", value, "the tool is 0 (complex), 1 (smooth), 2 (eraser) or 3 (fade)");
            return;
        }

        std::vector<std::pair<float, float>> points;

        for (const auto& item : itemsOf (ScriptedActions::after (value, ":"), ";"))
        {
            const auto x = finiteNumberOf ("TOLVANE_STROKE", ScriptedActions::before (item, ","));
            const auto y = finiteNumberOf ("TOLVANE_STROKE", ScriptedActions::after (item, ","));

            // One bad coordinate drops the whole stroke, unlike the parameter list, where only the
            // bad item is lost: a stroke with a point missing would be a different shape.
            if (! x || ! y)
                return;

            points.emplace_back (*x * 0.001f, *y);
        }

        // A non-empty result is a message and goes to standard output; the curves are refreshed
        // whether or not there is one.
        const auto message = editor.processor.applyDrawnWave (points, tool, false);

        if (message.isNotEmpty())
        {
            std::printf ("STROKE: %s\n", message.toRawUTF8());
            std::fflush (stdout);
        }

        editor.envelopeEditor.refreshFromProcessor();
    }

    // Prints for each table row how close it is to a pure sine: the amplitude and phase of the
    // best fitting single cycle, and in dB what is left after taking that sine away.
    void printWaveTableRows (PelloryEditor& editor)
    {
        const auto shape = editor.processor.activeShape.load();

        // The size check ensures that each cycle time has a full row in the table, so the row
        // pointers below stay inside it.
        if (shape == nullptr || shape->cycleTimes.empty()
            || shape->table.size() != shape->cycleTimes.size() * (size_t) OscShape::rowSize)
            return;

        const int rows = (int) shape->cycleTimes.size();
        std::printf ("ROWS: %d rijen, staart amp %.3f fase %.2f, legacy %d\n",
                     rows, (double) shape->tailAmp, (double) shape->tailPhase, shape->legacy ? 1 : 0);

        // The number of samples taken as one cycle. The last column printed reads x[n], one sample
        // further, so rowSize must be larger than n.
        constexpr int n = 1024;

        for (int r = 0; r < rows; ++r)
        {
            const float* x = shape->table.data() + (size_t) r * (size_t) OscShape::rowSize;
            double c = 0.0, s = 0.0;

            // Correlates the row with one cycle of cosine and sine, which is the first harmonic of
            // a Fourier series.
            for (int k = 0; k < n; ++k)
            {
                const double theta = juce::MathConstants<double>::twoPi * k / n;
                c += x[k] * std::cos (theta);
                s += x[k] * std::sin (theta);
            }

            // The sums of cos² and sin² over a cycle are n/2, so this scaling yields the real
            // coefficients. A row of 0.5 sin(theta) sums to s = 256, which becomes 0.5.
            c *= 2.0 / n;
            s *= 2.0 / n;
            const double amplitude = std::sqrt (c * c + s * s);
            // A sin(theta + phase) has the cosine part A sin(phase) and the sine part A
            // cos(phase), so the cosine coefficient goes first. A pure sine gives phase 0, a pure
            // cosine pi/2.
            const double phase = std::atan2 (c, s);
            double error = 0.0, energy = 0.0;

            for (int k = 0; k < n; ++k)
            {
                const double theta = juce::MathConstants<double>::twoPi * k / n;
                const double e = x[k] - amplitude * std::sin (theta + phase);
                error += e * e;
                energy += (double) x[k] * x[k];
            }

            // An error of a hundredth of the energy gives -20 dB; lower means closer to a sine.
            // The small constants avoid a division by zero and log10(0), and make a silent row
            // read 0 dB.
            const double residual = 10.0 * std::log10 ((error + 1e-12) / (energy + 1e-12));
            std::printf ("  rij %2d  %7.1f ms  sinus %.3f  residu %6.1f dB  fase %+.2f  rij(0) %+.3f rij(1) %+.3f\n",
                         r, (double) shape->cycleTimes[(size_t) r] * 1000.0, amplitude, residual, phase,
                         (double) x[0], (double) x[n]);
        }

        std::fflush (stdout);
    }

    // Takes "indices:text". "2,3:0.5" selects points 2 and 3 and enters "0.5" as if typed in the
    // value box of point 2, the first one listed.
    void typeValue (PelloryEditor& editor, const juce::String& value)
    {
        auto& curves = editor.envelopeEditor;
        curves.selection.clear();
        const auto indices = itemsOf (ScriptedActions::before (value, ":"), ",");

        for (const auto& index : indices)
            curves.selection.insert (integerOf (index));

        // With nothing before the ":" the selection has been cleared and no value is applied.
        if (indices.isEmpty())
            return;

        curves.valueBoxPoint = integerOf (indices[0]);
        curves.applyTypedValue (ScriptedActions::after (value, ":"));
        // The box point is set only for the call above; -1 puts it back to no point.
        curves.valueBoxPoint = -1;
    }

    void dumpState (PelloryEditor& editor, const juce::String& path)
    {
        // The state is taken the way a host would save it and then decoded, so the text shows what
        // a session would store.
        juce::MemoryBlock state;
        editor.processor.getStateInformation (state);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            writeTextOutput ("TOLVANE_DUMPSTATE", path, xml->toString());
    }

    // Makes one pitch point the only one with kf set, or clears the mark everywhere when that
    // point already had it. Point 0 is refused, and nothing changes unless the pitch curve is the
    // one being edited.
    void toggleKeytrackStart (PelloryEditor& editor, int index)
    {
        auto& curves = editor.envelopeEditor;
        curves.refreshFromProcessor();
        auto& pitch = curves.workingSet.pitch.points;

        if (index < 1 || curves.target != EnvelopeEditor::Target::pitch || index >= (int) pitch.size())
            return;

        // Read before the loop clears all marks; afterwards the old value would be lost and the
        // point could only ever be switched on.
        const bool old = pitch[(size_t) index].kf;

        for (auto& point : pitch)
            point.kf = false;

        pitch[(size_t) index].kf = ! old;
        // Here the stored start points already include the change, whereas scalePitchPoints()
        // stores them before its edit.
        curves.dragStartPoints = pitch;
        curves.commit();
    }

    // Takes "index:factor" items. "2:0.5" halves the pitch of point 2; a bad factor or an index
    // outside the curve skips only that item.
    void scalePitchPoints (PelloryEditor& editor, const juce::String& value)
    {
        auto& curves = editor.envelopeEditor;

        for (const auto& item : itemsOf (value, ","))
        {
            if (! item.contains (":"))
                continue;

            const int index = integerOf (ScriptedActions::before (item, ":"));
            const auto factor = finiteNumberOf ("TOLVANE_PITCHEDIT", ScriptedActions::after (item, ":"));

            if (! factor)
                continue;

            curves.target = EnvelopeEditor::Target::pitch;
            // Read anew for each item, after the previous commit. The reference to the points is
            // taken only afterwards, since a refresh may replace them.
            curves.refreshFromProcessor();
            auto& pitch = curves.workingSet.pitch.points;

            if (index < 0 || index >= (int) pitch.size())
                continue;

            curves.dragStartPoints = pitch;
            auto& hz = pitch[(size_t) index].v;
            // A product beyond the permitted pitch range stops at the nearer limit instead of
            // being refused.
            hz = juce::jlimit (PelloryProcessor::lowestPitchHz, PelloryProcessor::highestPitchHz, hz * *factor);
            curves.commit();
        }
    }

    // "id" alone shows that knob's curve; "id:t,v;t,v" replaces its points first. An unknown id
    // does nothing.
    void showKnobCurve (PelloryEditor& editor, const juce::String& value)
    {
        const int slot = Curve::fromParamId (ScriptedActions::before (value, ":"));

        if (slot < 0)
            return;

        if (value.contains (":"))
        {
            const auto points = ScriptedActions::knobCurvePoints (ScriptedActions::after (value, ":"));

            // A bad number leaves the curve unchanged and unselected. An empty list after the ":"
            // is not an error: it yields no points, and the curve is emptied.
            if (! points)
                return;

            auto copy = *editor.processor.getEnvelopes();
            copy.curves[(size_t) slot].points = *points;
            editor.processor.setEnvelopes (std::move (copy));
        }

        editor.envelopeEditor.refreshFromProcessor();
        editor.selectCurve (slot);
    }

    void setZoom (PelloryEditor& editor, const juce::String& value)
    {
        // zoomView() parses the same text again without checking it, so both numbers are tested
        // here, before the view is touched. The part after "@" is tested only when there is one.
        if (! finiteNumberOf ("TOLVANE_ZOOM", ScriptedActions::before (value, "@"))
            || (value.contains ("@") && ! finiteNumberOf ("TOLVANE_ZOOM", ScriptedActions::after (value, "@"))))
            return;

        auto& curves = editor.envelopeEditor;
        curves.viewStart = 0.0f;
        curves.viewEnd = 1.0f;
        curves.rebuildWavePath();

        const auto view = ScriptedActions::zoomView (value);
        curves.viewStart = view.getStart();
        curves.viewEnd = view.getEnd();
        curves.rebuildWavePath();
    }

    void dumpPreview (PelloryEditor& editor, const juce::String& path)
    {
        // Rendered and written at the host rate, with the same note argument of -1 as the batch
        // render.
        juce::AudioBuffer<float> buffer;
        editor.processor.renderPreview (buffer, -1);
        writeWavOutput ("TOLVANE_DUMPWAV", path, buffer, editor.processor.hostSampleRate);
    }

    // Plays two equal notes through processBlock(), as a host would, and measures how far the
    // second differs from the first, which shows whether anything carries over from one note to
    // the next.
    void renderLive (PelloryEditor& editor, const juce::String& path)
    {
        auto& processor = editor.processor;
        const double sr = processor.hostSampleRate;
        constexpr int block = 512;

        // Keeps the plug-in wrapper from running the processor on the audio thread while the loop
        // below calls processBlock() itself. It must be lifted again after the loop, or the
        // plug-in stays silent.
        processor.suspendProcessing (true);

        const int total = (int) (2.6 * sr);
        juce::AudioBuffer<float> mono (1, total);
        mono.clear();

        // Rounded down to a whole number of blocks, because the loop compares block starts with
        // it. At 48000 Hz, 57600 samples are 112.5 blocks, so the second note starts at 112 * 512
        // = 57344.
        const int second = ((int) (1.2 * sr) / block) * block;
        juce::MidiBuffer midi;

        for (int pos = 0; pos < total; pos += block)
        {
            // Triggered before its block is processed, so both notes start at the same place
            // within a block and can be compared sample by sample.
            if (pos == 0 || pos == second)
                processor.triggerNote (processor.stateCache.keyHome.load(), 1.0f);

            float* channel = mono.getWritePointer (0) + pos;
            // The view refers to the memory of mono, so processBlock() writes straight into the
            // result. The last block may be shorter: 124800 samples at 48000 Hz leave 384 after
            // 243 full blocks.
            juce::AudioBuffer<float> view (&channel, 1, juce::jmin (block, total - pos));
            midi.clear();
            processor.processBlock (view, midi);
        }

        processor.suspendProcessing (false);

        const float* x = mono.getReadPointer (0);
        float largest = 0.0f;
        int at = -1;

        // The shorter of the two spans limits the comparison: the first index stays before the
        // second note, and second + i stays inside the buffer. At 48000 Hz that is min(67456,
        // 57344) = 57344 samples.
        for (int i = 0; i < juce::jmin (total - second, second); ++i)
        {
            const float d = std::abs (x[i] - x[second + i]);

            if (! std::isnan (d) && d > largest)
            {
                largest = d;
                at = i;
            }
        }

        // When the notes are identical the maximum is 0 and the position stays at its start value
        // of -1 sample, so the printed time then means nothing.
        std::fprintf (stderr, "LIVEWAV: sr %.0f, verschil noot 1 vs noot 2: max %.6f op %.1f ms\n",
                      sr, (double) largest, at * 1000.0 / sr);

        writeWavOutput ("TOLVANE_LIVEWAV", path, mono, sr);
    }
}

//==============================================================================
juce::String ScriptedActions::variable (const char* name)
{
    // The empty default makes an unset variable look like an empty one, and the actions test for
    // just that.
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

bool ScriptedActions::isSwitchOn (const char* name)
{
    // Only the exact text "1" counts; "true", "01" and "1 " leave the switch off.
    return variable (name) == "1";
}

juce::String ScriptedActions::before (const juce::String& text, const juce::String& separator)
{
    // Splits at the first separator: "a:b:c" gives "a" here and "b:c" from after(). Without a
    // separator the whole text is the part before and the part after is empty, which lets callers
    // treat that part as optional.
    const int at = text.indexOf (separator);
    return at < 0 ? text : text.substring (0, at);
}

juce::String ScriptedActions::after (const juce::String& text, const juce::String& separator)
{
    const int at = text.indexOf (separator);
    return at < 0 ? juce::String() : text.substring (at + separator.length());
}

juce::File ScriptedActions::pathOf (const juce::String& value)
{
    if (value.isEmpty())
        return {};

    // A relative path is read from the working folder rather than tripping File's assertion.
    return juce::File::isAbsolutePath (value) ? juce::File (value)
                                              : juce::File::getCurrentWorkingDirectory().getChildFile (value);
}

// No value means that a number was refused; an empty list gives an empty vector, which is a valid
// result. Callers have to tell the two apart.
std::optional<std::vector<EnvelopePoint>> ScriptedActions::knobCurvePoints (const juce::String& list)
{
    std::vector<EnvelopePoint> points;

    for (const auto& item : itemsOf (list, ";"))
    {
        const auto t = finiteNumberOf ("TOLVANE_CURVE", before (item, ","));
        const auto v = finiteNumberOf ("TOLVANE_CURVE", after (item, ","));

        if (! t || ! v)
            return std::nullopt;

        EnvelopePoint point;
        point.t = *t;
        point.v = juce::jlimit (0.0f, 1.0f, *v);
        points.push_back (point);
    }

    // Sorted by the times as given, then clamped: the order stays the one the times meant.
    std::stable_sort (points.begin(), points.end(),
                      [] (const EnvelopePoint& a, const EnvelopePoint& b) { return a.t < b.t; });

    // Times 1.5, -0.2 and 1.2 are sorted to -0.2, 1.2, 1.5 and become 0, 1, 1. Clamped first, 1.5
    // and 1.2 would tie at 1 and stay in the wrong order.
    for (auto& point : points)
        point.t = juce::jlimit (0.0f, 1.0f, point.t);

    return points;
}

juce::Range<float> ScriptedActions::zoomView (const juce::String& value)
{
    const float zoom = juce::jmax (numberOf (before (value, "@")), 1.0f);
    const float width = 1.0f / zoom;
    const float centre = value.contains ("@") ? numberOf (after (value, "@")) : width / 2.0f;

    const float start = juce::jlimit (0.0f, 1.0f - width, centre - width / 2.0f);
    const float viewStart = juce::jlimit (0.0f, 1.0f, start);
    // An extreme zoom still leaves a width of 0.0001, so the view does not become empty.
    const float viewEnd = juce::jmax (viewStart + 0.0001f, juce::jmin (1.0f, start + width));
    return { viewStart, viewEnd };
}

//==============================================================================
void ScriptedActions::onTimerTick (PelloryEditor& editor, int tickCount)
{
    // Compared for equality, so each action runs once as the count passes it, and a caller that
    // skips a number skips its action. The ticks in between give the editor time to repaint before
    // the screenshot.
    if (tickCount == 2)
        runScriptedActions (editor);
    else if (tickCount == 20)
        takeScreenshot (editor);
}

void ScriptedActions::runScriptedActions (PelloryEditor& editor)
{
    auto& processor = editor.processor;
    auto& curves = editor.envelopeEditor;

    // The self-test and the re-embedding come before the steps that change the live editor. Their
    // default output names apply only when the matching _OUT variable is empty.
    if (const auto sample = variable ("TOLVANE_STATETEST"); sample.isNotEmpty())
    {
        const auto report = PelloryProcessor::runStateSelfTest (pathOf (sample));
        writeTextOutput ("TOLVANE_STATETEST_OUT", outputPath ("TOLVANE_STATETEST_OUT", "tolvane-statetest.txt"), report);
    }

    if (const auto folder = variable ("TOLVANE_REEMBED"); folder.isNotEmpty())
    {
        const auto out = outputPath ("TOLVANE_REEMBED_OUT", "tolvane-reembed.txt");

        if (! PresetTools::reembedPresets (pathOf (folder), pathOf (out)))
            DiagnosticFiles::reportWriteFailure ("TOLVANE_REEMBED_OUT", out, pathOf (out));
    }

    // Read outside the condition below because the import panel needs the path as well, even when
    // it is empty.
    const auto importPath = variable ("TOLVANE_IMPORT");
    const auto choice = variable ("TOLVANE_CHOICE");

    if (importPath.isNotEmpty())
        importSample (editor, importPath, choice);

    // The panel offers the imported path, not the panel variable's own value.
    if (variable ("TOLVANE_PANEL").isNotEmpty())
        editor.openImportPanel (pathOf (importPath));

    if (const auto tab = variable ("TOLVANE_TAB"); tab.isNotEmpty())
        selectNamedTab (editor, tab);

    // This loads presets into the live processor, so it replaces what an import above has set up;
    // the steps below then work on the last preset of the folder.
    if (const auto folder = variable ("TOLVANE_BATCH"); folder.isNotEmpty())
    {
        const auto out = outputPath ("TOLVANE_BATCH_OUT", "tolvane-batch");

        if (! PresetTools::batchRenderPresets (processor, pathOf (folder), pathOf (out)))
            DiagnosticFiles::reportWriteFailure ("TOLVANE_BATCH_OUT", out, pathOf (out));
    }

    if (isSwitchOn ("TOLVANE_LOCKTIP"))
        editor.showLockTip();

    if (isSwitchOn ("TOLVANE_INIT"))
        editor.doInit();

    if (const auto name = variable ("TOLVANE_PRESET"); name.isNotEmpty())
    {
        processor.loadPreset (name);
        curves.refreshFromProcessor();
        refreshKnobTexts (editor);
    }

    if (const auto pitch = variable ("TOLVANE_PITCH"); pitch.isNotEmpty())
    {
        // A refused number leaves the offset as it was; the texts are refreshed either way.
        if (const auto offset = finiteNumberOf ("TOLVANE_PITCH", pitch))
            processor.setParam ("pitchOffset", *offset);

        refreshKnobTexts (editor);
    }

    if (const auto regions = variable ("TOLVANE_REGION"); regions.isNotEmpty())
        applyRegionGains (editor, regions);

    if (isSwitchOn ("TOLVANE_LOGTIME"))
        curves.setLogTime (true);

    // There are two parameter lists: this one is applied before the synthesis below and so affects
    // its source, while TOLVANE_PARAM2 changes the result afterwards.
    if (const auto params = variable ("TOLVANE_PARAM"); params.isNotEmpty())
        applyParameterList (editor, "TOLVANE_PARAM", params);

    if (isSwitchOn ("TOLVANE_SYNTH"))
    {
        processor.synthesizeFromRender();
        curves.refreshFromProcessor();
        editor.updateModeLayout (true);
        editor.resized();
    }

    if (const auto params = variable ("TOLVANE_PARAM2"); params.isNotEmpty())
        applyParameterList (editor, "TOLVANE_PARAM2", params);

    if (const auto steps = variable ("TOLVANE_LENGTHSTEPS"); steps.isNotEmpty())
        walkLength (editor, steps);

    if (const auto tail = variable ("TOLVANE_AMPTAIL"); tail.isNotEmpty())
        if (const auto level = finiteNumberOf ("TOLVANE_AMPTAIL", tail))
            replaceAmpTail (editor, *level);

    if (const auto stroke = variable ("TOLVANE_STROKE"); stroke.isNotEmpty())
        drawStroke (editor, stroke);

    if (isSwitchOn ("TOLVANE_ROWS"))
        printWaveTableRows (editor);

    if (const auto typed = variable ("TOLVANE_SETVALUE"); typed.isNotEmpty())
        typeValue (editor, typed);

    // The dump shows the state at this point in the sequence. The glue, pitch, curve and on/off
    // steps below are not in it, while the two WAV outputs at the end do include them.
    if (const auto path = variable ("TOLVANE_DUMPSTATE"); path.isNotEmpty())
        dumpState (editor, path);

    if (const auto glue = variable ("TOLVANE_GLUE"); glue.isNotEmpty())
    {
        const auto from = finiteNumberOf ("TOLVANE_GLUE", before (glue, ":"));
        const auto to = finiteNumberOf ("TOLVANE_GLUE", after (glue, ":"));

        // Both ends must be finite. "10:40" passes 0.01 and 0.04, and the curves are refreshed
        // first so that the edit starts from the processor's current state.
        if (from && to)
        {
            curves.refreshFromProcessor();
            curves.gluePhase (*from * 0.001, *to * 0.001);
        }
    }

    if (const auto index = variable ("TOLVANE_KEYFROM"); index.isNotEmpty())
        toggleKeytrackStart (editor, integerOf (index));

    if (const auto edits = variable ("TOLVANE_PITCHEDIT"); edits.isNotEmpty())
        scalePitchPoints (editor, edits);

    if (const auto curve = variable ("TOLVANE_CURVE"); curve.isNotEmpty())
        showKnobCurve (editor, curve);

    // Any non-empty value turns draw mode on, "0" included, unlike the switches that require "1".
    if (variable ("TOLVANE_DRAW").isNotEmpty())
        editor.setDrawMode (true);

    if (const auto tool = variable ("TOLVANE_TOOL"); tool.isNotEmpty())
    {
        // Clamped before the cast so that it stays within 0 to 4: "9" selects tool 4.
        // TOLVANE_STROKE refuses such a value instead.
        curves.drawTool = (EnvelopeEditor::DrawTool) juce::jlimit (0, 4, integerOf (tool));
        curves.repaint();
    }

    // Shows the draw notice as it is, leaving its once-per-entry and switched-off flags alone.
    if (isSwitchOn ("TOLVANE_DRAWNOTICE"))
    {
        editor.drawNotice.setVisible (true);
        editor.drawNotice.toFront (false);
    }

    // Set but not positive means off, so "0" and text without a number switch the parameter off;
    // only an unset or empty variable leaves it alone. TOLVANE_OSCON works in the same way.
    if (const auto on = variable ("TOLVANE_CLICKON"); on.isNotEmpty())
        processor.setParam ("clickOn", integerOf (on) > 0 ? 1.0f : 0.0f);

    if (const auto on = variable ("TOLVANE_OSCON"); on.isNotEmpty())
        processor.setParam ("oscOn", integerOf (on) > 0 ? 1.0f : 0.0f);

    if (const auto zoom = variable ("TOLVANE_ZOOM"); zoom.isNotEmpty())
        setZoom (editor, zoom);

    // The audio outputs come last so that they contain all the changes made above.
    if (const auto path = variable ("TOLVANE_DUMPWAV"); path.isNotEmpty())
        dumpPreview (editor, path);

    if (const auto path = variable ("TOLVANE_LIVEWAV"); path.isNotEmpty())
        renderLive (editor, path);
}

void ScriptedActions::takeScreenshot (PelloryEditor& editor)
{
    const auto path = variable ("TOLVANE_SCREENSHOT");

    if (path.isEmpty())
        return;

    // Drawn at twice the size: an editor of 800 by 600 gives an image of 1600 by 1200 pixels.
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), false, 2.0f);
    // The image is encoded in memory first, so an encoding failure leaves the existing file
    // untouched. Failed encoding and failed writing are reported with the same message.
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;

    if (! format.writeImageToStream (image, png)
        || ! DiagnosticFiles::replaceWithData (pathOf (path), png.getData(), png.getDataSize()))
        DiagnosticFiles::reportWriteFailure ("TOLVANE_SCREENSHOT", path, pathOf (path));
}
