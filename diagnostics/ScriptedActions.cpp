#include "diagnostics/ScriptedActions.h"
#include "diagnostics/StateSelfTest.h"

#include "diagnostics/DiagnosticFiles.h"
#include "diagnostics/PresetTools.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "processor/RenderExport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    /** The longest number at the start of a text (leading blanks skipped), 0 when none. */
    float numberOf (const juce::String& text)  { return text.getFloatValue(); }

    int integerOf (const juce::String& text)   { return std::atoi (text.toRawUTF8()); }

    /** Every item of a list; an empty text gives none, and items are not trimmed. */
    juce::StringArray itemsOf (const juce::String& text, const juce::String& separator)
    {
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

    void refreshKnobTexts (PelloryEditor& editor)
    {
        for (auto* knob : editor.knobs)
            knob->updateValueText();
    }

    /** Sets each id:value item as a parameter, refreshing the knob texts after each one. */
    void applyParameterList (PelloryEditor& editor, const juce::String& value)
    {
        for (const auto& item : itemsOf (value, ","))
        {
            if (! item.contains (":"))
                continue;

            const auto id = ScriptedActions::before (item, ":");

            if (editor.processor.parameters.getParameter (id) != nullptr)
                editor.processor.setParam (id, numberOf (ScriptedActions::after (item, ":")));

            refreshKnobTexts (editor);
        }
    }

    void importSample (PelloryEditor& editor, const juce::String& path, const juce::String& choice)
    {
        auto& processor = editor.processor;
        juce::String message;

        if (choice.isNotEmpty())
        {
            message = processor.importWithChoice (ScriptedActions::pathOf (path), integerOf (choice));
        }
        else
        {
            message = processor.importKickSample (ScriptedActions::pathOf (path), StateSelfTest::importSettings());
        }

        if (message.isNotEmpty())
            editor.showToast ("IMPORT FAILED: " + message.toUpperCase());

        editor.envelopeEditor.refreshFromProcessor();
        editor.updateModeLayout (true);
        editor.resized();
    }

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
        static const char* const ids[] { "attackGain", "punchGain", "bodyGain", "tailGain" };

        for (const auto& item : itemsOf (value, ","))
        {
            if (! item.contains (":"))
                continue;

            const int region = juce::jlimit (0, 3, integerOf (ScriptedActions::before (item, ":")));
            editor.processor.setParam (ids[region], numberOf (ScriptedActions::after (item, ":")));
        }
    }

    void walkLength (PelloryEditor& editor, const juce::String& value)
    {
        const auto items = itemsOf (value, ":");
        const auto item = [&] (int i) { return i < items.size() ? items[i] : juce::String(); };

        const float from = numberOf (item (0));
        const float to = numberOf (item (1));
        const int steps = juce::jmax (1, integerOf (item (2)));

        for (int i = 1; i <= steps; ++i)
        {
            editor.processor.setParam ("length", from + (float) i * (to - from) / (float) steps);
            editor.processor.handleAsyncUpdate();
        }

        editor.envelopeEditor.refreshFromProcessor();
        refreshKnobTexts (editor);
    }

    void replaceAmpTail (PelloryEditor& editor, float level)
    {
        auto copy = *editor.processor.getEnvelopes();
        auto& points = copy.amp.points;

        points.erase (std::remove_if (points.begin(), points.end(),
                                      [] (const EnvelopePoint& p) { return p.t > 0.4f; }),
                      points.end());

        EnvelopePoint knee, end;
        knee.t = 0.4f;
        knee.v = level;
        end.t = 1.0f;
        end.v = 0.0f;
        points.push_back (knee);
        points.push_back (end);

        editor.processor.setEnvelopes (std::move (copy));
        editor.envelopeEditor.refreshFromProcessor();
    }

    void drawStroke (PelloryEditor& editor, const juce::String& value)
    {
        const int tool = integerOf (ScriptedActions::before (value, ":"));
        std::vector<std::pair<float, float>> points;

        for (const auto& item : itemsOf (ScriptedActions::after (value, ":"), ";"))
            points.emplace_back (numberOf (ScriptedActions::before (item, ",")) * 0.001f,
                                 numberOf (ScriptedActions::after (item, ",")));

        const auto message = editor.processor.applyDrawnWave (points, tool, false);

        if (message.isNotEmpty())
            std::printf ("STROKE: %s\n", message.toRawUTF8());

        editor.envelopeEditor.refreshFromProcessor();
    }

    void printWaveTableRows (PelloryEditor& editor)
    {
        const auto shape = editor.processor.activeShape.load();

        if (shape == nullptr || shape->cycleTimes.empty()
            || shape->table.size() != shape->cycleTimes.size() * (size_t) OscShape::rowSize)
            return;

        const int rows = (int) shape->cycleTimes.size();
        std::printf ("ROWS: %d rijen, staart amp %.3f fase %.2f, legacy %d\n",
                     rows, (double) shape->tailAmp, (double) shape->tailPhase, shape->legacy ? 1 : 0);

        constexpr int n = 1024;

        for (int r = 0; r < rows; ++r)
        {
            const float* x = shape->table.data() + (size_t) r * (size_t) OscShape::rowSize;
            double c = 0.0, s = 0.0;

            for (int k = 0; k < n; ++k)
            {
                const double theta = juce::MathConstants<double>::twoPi * k / n;
                c += x[k] * std::cos (theta);
                s += x[k] * std::sin (theta);
            }

            c *= 2.0 / n;
            s *= 2.0 / n;
            const double amplitude = std::sqrt (c * c + s * s);
            const double phase = std::atan2 (c, s);
            double error = 0.0, energy = 0.0;

            for (int k = 0; k < n; ++k)
            {
                const double theta = juce::MathConstants<double>::twoPi * k / n;
                const double e = x[k] - amplitude * std::sin (theta + phase);
                error += e * e;
                energy += (double) x[k] * x[k];
            }

            const double residual = 10.0 * std::log10 ((error + 1e-12) / (energy + 1e-12));
            std::printf ("  rij %2d  %7.1f ms  sinus %.3f  residu %6.1f dB  fase %+.2f  rij(0) %+.3f rij(1) %+.3f\n",
                         r, (double) shape->cycleTimes[(size_t) r] * 1000.0, amplitude, residual, phase,
                         (double) x[0], (double) x[n]);
        }

        std::fflush (stdout);
    }

    void typeValue (PelloryEditor& editor, const juce::String& value)
    {
        auto& curves = editor.envelopeEditor;
        curves.selection.clear();
        const auto indices = itemsOf (ScriptedActions::before (value, ":"), ",");

        for (const auto& index : indices)
            curves.selection.insert (integerOf (index));

        if (indices.isEmpty())
            return;

        curves.valueBoxPoint = integerOf (indices[0]);
        curves.applyTypedValue (ScriptedActions::after (value, ":"));
        curves.valueBoxPoint = -1;
    }

    void dumpState (PelloryEditor& editor, const juce::String& path)
    {
        juce::MemoryBlock state;
        editor.processor.getStateInformation (state);

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            DiagnosticFiles::replaceWithCrLfText (ScriptedActions::pathOf (path), xml->toString());
    }

    void toggleKeytrackStart (PelloryEditor& editor, int index)
    {
        auto& curves = editor.envelopeEditor;
        curves.refreshFromProcessor();
        auto& pitch = curves.workingSet.pitch.points;

        if (index < 1 || curves.target != EnvelopeEditor::Target::pitch || index >= (int) pitch.size())
            return;

        const bool old = pitch[(size_t) index].kf;

        for (auto& point : pitch)
            point.kf = false;

        pitch[(size_t) index].kf = ! old;
        curves.dragStartPoints = pitch;
        curves.commit();
    }

    void scalePitchPoints (PelloryEditor& editor, const juce::String& value)
    {
        auto& curves = editor.envelopeEditor;

        for (const auto& item : itemsOf (value, ","))
        {
            if (! item.contains (":"))
                continue;

            const int index = integerOf (ScriptedActions::before (item, ":"));
            const float factor = numberOf (ScriptedActions::after (item, ":"));
            curves.target = EnvelopeEditor::Target::pitch;
            curves.refreshFromProcessor();
            auto& pitch = curves.workingSet.pitch.points;

            if (index < 0 || index >= (int) pitch.size())
                continue;

            curves.dragStartPoints = pitch;
            pitch[(size_t) index].v *= factor;
            curves.commit();
        }
    }

    void showKnobCurve (PelloryEditor& editor, const juce::String& value)
    {
        const int slot = Curve::fromParamId (ScriptedActions::before (value, ":"));

        if (slot < 0)
            return;

        if (value.contains (":"))
        {
            auto copy = *editor.processor.getEnvelopes();
            auto& points = copy.curves[(size_t) slot].points;
            points.clear();

            for (const auto& item : itemsOf (ScriptedActions::after (value, ":"), ";"))
            {
                EnvelopePoint point;
                point.t = numberOf (ScriptedActions::before (item, ","));
                point.v = numberOf (ScriptedActions::after (item, ","));
                points.push_back (point);
            }

            editor.processor.setEnvelopes (std::move (copy));
        }

        editor.envelopeEditor.refreshFromProcessor();
        editor.selectCurve (slot);
    }

    void setZoom (PelloryEditor& editor, const juce::String& value)
    {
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
        juce::AudioBuffer<float> buffer;
        editor.processor.renderPreview (buffer, -1);
        RenderExport::writeWavReplacing (ScriptedActions::pathOf (path), buffer, editor.processor.hostSampleRate);
    }

    void renderLive (PelloryEditor& editor, const juce::String& path)
    {
        auto& processor = editor.processor;
        const double sr = processor.hostSampleRate;
        constexpr int block = 512;

        processor.suspendProcessing (true);

        const int total = (int) (2.6 * sr);
        juce::AudioBuffer<float> mono (1, total);
        mono.clear();

        const int second = ((int) (1.2 * sr) / block) * block;
        juce::MidiBuffer midi;

        for (int pos = 0; pos < total; pos += block)
        {
            if (pos == 0 || pos == second)
                processor.triggerNote (processor.stateCache.keyHome.load(), 1.0f);

            float* channel = mono.getWritePointer (0) + pos;
            juce::AudioBuffer<float> view (&channel, 1, juce::jmin (block, total - pos));
            midi.clear();
            processor.processBlock (view, midi);
        }

        processor.suspendProcessing (false);

        const float* x = mono.getReadPointer (0);
        float largest = 0.0f;
        int at = -1;

        for (int i = 0; i < juce::jmin (total - second, second); ++i)
        {
            const float d = std::abs (x[i] - x[second + i]);

            if (! std::isnan (d) && d > largest)
            {
                largest = d;
                at = i;
            }
        }

        std::fprintf (stderr, "LIVEWAV: sr %.0f, verschil noot 1 vs noot 2: max %.6f op %.1f ms\n",
                      sr, (double) largest, at * 1000.0 / sr);

        RenderExport::writeWavReplacing (ScriptedActions::pathOf (path), mono, sr);
    }
}

//==============================================================================
juce::String ScriptedActions::variable (const char* name)
{
    return juce::SystemStats::getEnvironmentVariable (name, {});
}

bool ScriptedActions::isSwitchOn (const char* name)
{
    return variable (name) == "1";
}

juce::String ScriptedActions::before (const juce::String& text, const juce::String& separator)
{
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

juce::Range<float> ScriptedActions::zoomView (const juce::String& value)
{
    const float zoom = juce::jmax (numberOf (before (value, "@")), 1.0f);
    const float width = 1.0f / zoom;
    const float centre = value.contains ("@") ? numberOf (after (value, "@")) : width / 2.0f;

    const float start = juce::jlimit (0.0f, 1.0f - width, centre - width / 2.0f);
    const float viewStart = juce::jlimit (0.0f, 1.0f, start);
    const float viewEnd = juce::jmax (viewStart + 0.0001f, juce::jmin (1.0f, start + width));
    return { viewStart, viewEnd };
}

//==============================================================================
void ScriptedActions::onTimerTick (PelloryEditor& editor, int tickCount)
{
    if (tickCount == 2)
        runScriptedActions (editor);
    else if (tickCount == 20)
        takeScreenshot (editor);
}

void ScriptedActions::runScriptedActions (PelloryEditor& editor)
{
    auto& processor = editor.processor;
    auto& curves = editor.envelopeEditor;

    if (const auto sample = variable ("TOLVANE_STATETEST"); sample.isNotEmpty())
    {
        const auto report = PelloryProcessor::runStateSelfTest (pathOf (sample));
        const auto out = variable ("TOLVANE_STATETEST_OUT");
        DiagnosticFiles::replaceWithCrLfText (pathOf (out.isEmpty() ? "/tmp/tolvane-statetest.txt" : out), report);
    }

    if (const auto folder = variable ("TOLVANE_REEMBED"); folder.isNotEmpty())
    {
        const auto out = variable ("TOLVANE_REEMBED_OUT");
        PresetTools::reembedPresets (pathOf (folder), pathOf (out.isEmpty() ? "/tmp/tolvane-reembed.txt" : out));
    }

    const auto importPath = variable ("TOLVANE_IMPORT");
    const auto choice = variable ("TOLVANE_CHOICE");

    if (importPath.isNotEmpty())
        importSample (editor, importPath, choice);

    // The panel offers the imported path, not the panel variable's own value.
    if (variable ("TOLVANE_PANEL").isNotEmpty())
        editor.openImportPanel (pathOf (importPath));

    if (const auto tab = variable ("TOLVANE_TAB"); tab.isNotEmpty())
        selectNamedTab (editor, tab);

    if (const auto folder = variable ("TOLVANE_BATCH"); folder.isNotEmpty())
    {
        const auto out = variable ("TOLVANE_BATCH_OUT");
        PresetTools::batchRenderPresets (processor, pathOf (folder), pathOf (out.isEmpty() ? "/tmp/tolvane-batch" : out));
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
        processor.setParam ("pitchOffset", numberOf (pitch));
        refreshKnobTexts (editor);
    }

    if (const auto regions = variable ("TOLVANE_REGION"); regions.isNotEmpty())
        applyRegionGains (editor, regions);

    if (isSwitchOn ("TOLVANE_LOGTIME"))
        curves.setLogTime (true);

    if (const auto params = variable ("TOLVANE_PARAM"); params.isNotEmpty())
        applyParameterList (editor, params);

    if (isSwitchOn ("TOLVANE_SYNTH"))
    {
        processor.synthesizeFromRender();
        curves.refreshFromProcessor();
        editor.updateModeLayout (true);
        editor.resized();
    }

    if (const auto params = variable ("TOLVANE_PARAM2"); params.isNotEmpty())
        applyParameterList (editor, params);

    if (const auto steps = variable ("TOLVANE_LENGTHSTEPS"); steps.isNotEmpty())
        walkLength (editor, steps);

    if (const auto tail = variable ("TOLVANE_AMPTAIL"); tail.isNotEmpty())
        replaceAmpTail (editor, numberOf (tail));

    if (const auto stroke = variable ("TOLVANE_STROKE"); stroke.isNotEmpty())
        drawStroke (editor, stroke);

    if (isSwitchOn ("TOLVANE_ROWS"))
        printWaveTableRows (editor);

    if (const auto typed = variable ("TOLVANE_SETVALUE"); typed.isNotEmpty())
        typeValue (editor, typed);

    if (const auto path = variable ("TOLVANE_DUMPSTATE"); path.isNotEmpty())
        dumpState (editor, path);

    if (const auto glue = variable ("TOLVANE_GLUE"); glue.isNotEmpty())
    {
        curves.refreshFromProcessor();
        curves.gluePhase (numberOf (before (glue, ":")) * 0.001, numberOf (after (glue, ":")) * 0.001);
    }

    if (const auto index = variable ("TOLVANE_KEYFROM"); index.isNotEmpty())
        toggleKeytrackStart (editor, integerOf (index));

    if (const auto edits = variable ("TOLVANE_PITCHEDIT"); edits.isNotEmpty())
        scalePitchPoints (editor, edits);

    if (const auto curve = variable ("TOLVANE_CURVE"); curve.isNotEmpty())
        showKnobCurve (editor, curve);

    if (variable ("TOLVANE_DRAW").isNotEmpty())
        editor.setDrawMode (true);

    if (const auto tool = variable ("TOLVANE_TOOL"); tool.isNotEmpty())
    {
        curves.drawTool = (EnvelopeEditor::DrawTool) juce::jlimit (0, 4, integerOf (tool));
        curves.repaint();
    }

    // Shows the draw notice as it is, leaving its once-per-entry and switched-off flags alone.
    if (isSwitchOn ("TOLVANE_DRAWNOTICE"))
    {
        editor.drawNotice.setVisible (true);
        editor.drawNotice.toFront (false);
    }

    if (const auto on = variable ("TOLVANE_CLICKON"); on.isNotEmpty())
        processor.setParam ("clickOn", integerOf (on) > 0 ? 1.0f : 0.0f);

    if (const auto on = variable ("TOLVANE_OSCON"); on.isNotEmpty())
        processor.setParam ("oscOn", integerOf (on) > 0 ? 1.0f : 0.0f);

    if (const auto zoom = variable ("TOLVANE_ZOOM"); zoom.isNotEmpty())
        setZoom (editor, zoom);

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

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), false, 2.0f);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat format;

    if (format.writeImageToStream (image, png))
        DiagnosticFiles::replaceWithData (pathOf (path), png.getData(), png.getDataSize());
}
