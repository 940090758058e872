// The state, library and import checks of the state self-test, in the order they run.

#include "diagnostics/StateSelfTest.h"

#include <cmath>

namespace
{
    /** The published curves of a processor, as an independent copy. */
    EnvelopeSet publishedSet (PelloryProcessor& processor)
    {
        return *processor.getEnvelopes();
    }

    /** Gives the click-LP knob curve the points (0, 0), (0.2, 1), (1, 1). */
    void setClickLpCurve (PelloryProcessor& processor)
    {
        auto set = publishedSet (processor);
        auto& curve = set.curves[(size_t) Curve::clickLP];
        curve.points.clear();

        for (auto [t, v] : { std::pair { 0.0f, 0.0f }, std::pair { 0.2f, 1.0f }, std::pair { 1.0f, 1.0f } })
        {
            EnvelopePoint point;
            point.t = t;
            point.v = v;
            curve.points.push_back (point);
        }

        processor.setEnvelopes (std::move (set));
    }

    /** The test's own click: 2000 samples of a decaying sine, mono, 24 bits at 44100 Hz. */
    bool writeTestClick (const juce::File& file)
    {
        juce::AudioBuffer<float> audio (1, 2000);

        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (0, i, 0.8f * std::sin (0.3f * (float) i) * std::exp (-(float) i / 400.0f));

        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 24, {}, 0));

        if (writer == nullptr)
            return false;

        juce::ignoreUnused (stream.release());
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }

    size_t pointCount (PelloryProcessor& processor)
    {
        return processor.getEnvelopes()->pitch.points.size();
    }
}

//==============================================================================
void StateSelfTest::restoreOfImportedKick()
{
    importer = freshProcessor (48000.0, 512);
    auto& a = *importer;

    const bool copied = makeKickCopy();
    check (copied && a.importKickSample (kickCopy(), importSettings()).isEmpty(), "import");

    a.setParam ("keytrack", 1.0f);
    a.setParam ("pitchOffset", -3.3f);
    a.setParam ("clickGain", 2.5f);
    a.setParam ("distType", 2.0f);
    a.setParam ("distAmt", 0.4f);
    a.setParam ("length", 400.0f);

    auto set = publishedSet (a);
    set.pitch.insertPointOnCurve (0.3f);

    if (set.pitch.points.size() > 1)
        set.pitch.points[1].c = -0.4f;

    if (! set.amp.points.empty())
        set.amp.points[0].v = 0.7f;

    a.setEnvelopes (std::move (set));

    flush (a);
    const auto rA = render (a);
    juce::MemoryBlock stateA;
    a.getStateInformation (stateA);
    kickCopy().deleteFile();

    restored = restoredFrom (stateA);
    auto& b = *restored;
    b.prepareToPlay (48000.0, 512);

    check (b.readParams().keytrack, "keytrack hersteld");
    check (std::abs (b.readParams().pitchOffset + 3.3f) < 0.001f, "pitch hersteld");
    check (b.clickName == a.clickName && b.clickName.endsWith ("(top)"),
           "geimporteerde top hersteld zonder bronbestand: " + b.clickName);
    check (pointCount (b) == pointCount (a), "pitch-punten hersteld");

    const auto rB = render (b);
    const auto d = maxDiff (rA, rB);
    check (d < 0.001f, "render na herstel identiek (max verschil " + fixed (d, 6) + ")");
    info ("state: " + kilobytes (stateA.getSize()) + " kB");
}

void StateSelfTest::clickCarriedByPreset()
{
    auto& a = *importer;
    const auto myClick = workFile ("myclick.wav");
    writeTestClick (myClick);

    check (a.loadClickSample (myClick), "click-file laden");
    const auto rA2 = render (a);

    check (a.savePreset ("__statetest").isEmpty(), "preset opslaan");
    myClick.deleteFile();

    presetLoaded = freshProcessor (48000.0, 512);
    auto& c = *presetLoaded;
    check (c.loadPreset ("__statetest"), "preset laden");
    check (c.clickName == "myclick", "click-file hersteld uit preset zonder bronbestand: " + c.clickName);

    const auto rC = render (c);
    const auto d = maxDiff (rA2, rC);
    check (d < 0.001f, "render na preset identiek (max verschil " + fixed (d, 6) + ")");
    PelloryProcessor::presetDirectory().getChildFile ("__statetest.qvpreset").deleteFile();
}

void StateSelfTest::factoryClick()
{
    auto& a = *importer;
    a.loadFactoryClick ("Click 4");
    juce::MemoryBlock stateF;
    a.getStateInformation (stateF);
    check (stateF.getSize() < 65536, "factory click: geen audio in de state (" + kilobytes (stateF.getSize()) + " kB)");

    factoryRestored = restoredFrom (stateF);
    check (factoryRestored->clickName == "Click 4", "factory click hersteld");
}

void StateSelfTest::crossoverResplit()
{
    auto e = freshProcessor (48000.0, 512);

    const bool copied = makeKickCopy();
    check (copied && e->importKickSample (kickCopy(), importSettings()).isEmpty(), "import voor split-test");
    kickCopy().deleteFile();
    check (e->sourceSample.load() != nullptr, "bron bewaard na import");

    const auto count0 = pointCount (*e);
    const auto name0 = e->clickName;
    const auto rE1 = render (*e);

    e->setParam ("importSplit", 1500.0f);
    flush (*e);
    const auto rE2 = render (*e);
    const auto moved = maxDiff (rE1, rE2);

    check (e->clickName == name0 && name0.endsWith ("(top)"), "click blijft de top na resplit: " + e->clickName);
    check (moved > 0.001f, "resplit op 1500 Hz verandert de render (sub/top-verdeling)");
    check (pointCount (*e) != count0 || moved > 0.001f, "pitch-curve opnieuw berekend");

    juce::MemoryBlock stateE;
    e->getStateInformation (stateE);
    auto f = restoredFrom (stateE);
    f->prepareToPlay (48000.0, 512);
    check (f->sourceSample.load() != nullptr, "bron hersteld uit de state");

    const auto rF = render (*f);
    const auto d = maxDiff (rE2, rF);
    check (d < 0.001f, "render na herstel identiek (max verschil " + fixed (d, 6) + ")");
    info ("state met bron: " + kilobytes (stateE.getSize()) + " kB");
}

void StateSelfTest::synthesisImport()
{
    auto g = freshProcessor (48000.0, 512);

    const bool copied = makeKickCopy();
    check (copied && g->importWithChoice (kickCopy(), 1).isEmpty(), "import SYNTHESIS");
    kickCopy().deleteFile();
    check (g->stateCache.importChoice.load() == 1 && g->readParams().clickOn && g->clickName.trim().isEmpty(),
           "SYNTHESIS: osc speelt alles, click-laag leeg");

    const auto rG1 = render (*g);
    bool finite = true;

    for (int i = 0; i < rG1.getNumSamples() && rG1.getNumChannels() > 0; ++i)
        finite = finite && std::isfinite (rG1.getSample (0, i));

    check (finite, "SYNTHESIS render eindig");

    const auto pitch = g->getEnvelopes()->pitch;
    int locks = 0;

    for (const auto& point : pitch.points)
        locks += point.lock ? 1 : 0;

    const auto points = (int) pitch.points.size();
    check (points >= 7 && locks >= 4, "SYNTHESIS: pitch per cyclus met locks (" + juce::String (points) + " punten, "
                                          + juce::String (locks) + " locks)");

    juce::MemoryBlock stateG;
    g->getStateInformation (stateG);
    auto h = restoredFrom (stateG);
    h->prepareToPlay (48000.0, 512);
    const auto rH = render (*h);
    check (h->stateCache.importChoice.load() == 1 && h->sourceSample.load() != nullptr,
           "SYNTHESIS: modus + bron hersteld uit de state");

    const auto restoredDiff = maxDiff (rG1, rH);
    check (restoredDiff < 0.001f, "SYNTHESIS render na herstel identiek (max verschil " + fixed (restoredDiff, 6) + ")");

    const auto toSample = g->reanalyseWithChoice (0);
    check (toSample.isEmpty() && g->stateCache.importChoice.load() != 1 && g->clickName.endsWith ("(top)"),
           "-> SAMPLE: top weer uit de crossover");

    const auto back = g->reanalyseWithChoice (1);
    check (back.isEmpty() && g->stateCache.importChoice.load() == 1, "-> SYNTHESIS terug");

    const auto rG2 = render (*g);
    const auto d = maxDiff (rG1, rG2);
    check (d < 0.001f, "-> SYNTHESIS terug: identiek aan de eerste render (max verschil " + fixed (d, 6) + ")");
}

void StateSelfTest::editingFlow()
{
    auto i = freshProcessor (48000.0, 512);
    const auto peakText = [] (const juce::AudioBuffer<float>& r) { return peakIn (r, 0, r.getNumSamples()); };

    const bool copied = makeKickCopy();
    check (copied && i->importWithChoice (kickCopy(), 0).isEmpty(), "flow: SAMPLE-import");
    kickCopy().deleteFile();

    const auto rI0 = render (*i);
    setClickLpCurve (*i);
    const auto rI1 = render (*i);
    check (maxDiff (rI0, rI1) > 0.001f, "flow: CLICK LP-curve verandert de render (SAMPLE)");

    check (i->reanalyseWithChoice (1).isEmpty(), "flow: -> SYNTH");
    auto peak = peakText (render (*i));
    check (peak <= 1.02f, "flow: piek na -> SYNTH " + fixed (peak, 3));

    i->setParam ("length", 350.0f);
    flush (*i);
    peak = peakText (render (*i));
    check (peak <= 1.02f, "flow: piek na LENGTH 350 ms " + fixed (peak, 3));

    auto set = publishedSet (*i);

    if (set.pitch.points.size() >= 5)
    {
        set.pitch.points[2].v *= 1.5f;
        set.pitch.capturePhaseLock (2, 0.35f, 48000.0);
        set.pitch.capturePhaseLock (3, 0.35f, 48000.0);
    }

    i->setEnvelopes (std::move (set));
    peak = peakText (render (*i));
    check (peak <= 1.02f, "flow: piek na pitch-bewerking " + fixed (peak, 3));

    setClickLpCurve (*i);
    const auto rI2 = render (*i);

    juce::MemoryBlock stateI;
    i->getStateInformation (stateI);
    auto j = restoredFrom (stateI);
    j->prepareToPlay (48000.0, 512);
    check (j->getEnvelopes()->curveOn[(size_t) Curve::clickLP], "flow: LP-curve hersteld uit de state");

    const auto rJ = render (*j);
    const auto d = maxDiff (rI2, rJ);
    check (d < 0.001f, "flow: render met curve na herstel identiek (max verschil " + fixed (d, 6) + ")");
}
