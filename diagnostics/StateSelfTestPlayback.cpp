// The drawing, playback and stereo checks of the state self-test, in the order they run after
// the state, library and import checks.

#include "diagnostics/StateSelfTest.h"

#include "analysis/ZeroPhaseFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
    using Stroke = std::vector<std::pair<float, float>>;

    /** Where the allocations made on purpose go, so that the compiler cannot leave them out. */
    void* volatile allocationSink = nullptr;

    /** One operator new block and one malloc block, both released again: what the allocation
        check must see when the counter works. */
    void allocateOneOfEach()
    {
        allocationSink = ::operator new (32);
        ::operator delete (allocationSink);
        allocationSink = std::malloc (32);
        std::free (allocationSink);
        allocationSink = nullptr;
    }

    /** 1 ms to 4 ms drawn flat at 0. */
    Stroke silenceStroke()
    {
        return StateSelfTest::stroke (30, 0.001f, 0.003f, [] (int) { return 0.0f; });
    }

    /** 1 ms to 4 ms drawn as a zigzag between -0.6 and 0.6. */
    Stroke zigzagStroke()
    {
        return StateSelfTest::stroke (60, 0.001f, 0.003f, [] (int i) { return i % 2 == 0 ? -0.6f : 0.6f; });
    }

    /** 1.5 ms to 3.5 ms, inside the zigzag, for the eraser. */
    Stroke eraserStroke()
    {
        return StateSelfTest::stroke (30, 0.0015f, 0.002f, [] (int) { return 0.0f; });
    }

    /** 0.5 ms to 2.5 ms of a wavy line. */
    Stroke sineStroke()
    {
        return StateSelfTest::stroke (20, 0.0005f, 0.002f, [] (int i) { return 0.8f * std::sin (1.2f * (float) i); });
    }

    /** The click folder's file the drawing checks save their click into. */
    juce::File savedClickFile()
    {
        return PelloryProcessor::clickDirectory().getChildFile ("__statetest-click.wav");
    }

    /** "stereo.wav": the mono kick on the left, on the right the same at 0.7 up to and including
        sample trunc (3n / 10) and at -0.7 after it. 24 bits at the rate the kick was read with. */
    void writeStereoKick (const juce::File& file, const juce::AudioBuffer<float>& mono, double rate)
    {
        const int n = mono.getNumSamples();
        juce::AudioBuffer<float> stereo (2, n);
        const int turn = (3 * n) / 10;

        for (int i = 0; i < n; ++i)
        {
            const float x = mono.getNumChannels() > 0 ? mono.getSample (0, i) : 0.0f;
            stereo.setSample (0, i, x);
            stereo.setSample (1, i, x * (i <= turn ? 0.7f : -0.7f));
        }

        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (! stream->openedOk())
            return;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));

        if (writer == nullptr)
            return;

        juce::ignoreUnused (stream.release());
        writer->writeFromAudioSampleBuffer (stereo, 0, n);
    }
}

//==============================================================================
float StateSelfTest::diffIn (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    if (a.getNumChannels() == 0 || b.getNumChannels() == 0)
        return 0.0f;

    const int end = juce::jmin (to, a.getNumSamples(), b.getNumSamples());
    const float* x = a.getReadPointer (0);
    const float* y = b.getReadPointer (0);
    float largest = 0.0f;

    for (int i = juce::jmax (0, from); i < end; ++i)
    {
        const float d = std::abs (x[i] - y[i]);

        if (d > largest)
            largest = d;
    }

    return largest;
}

float StateSelfTest::roughness (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0 || buffer.getNumSamples() < 88)
        return 0.0f;

    const int end = juce::jmin (153, buffer.getNumSamples());
    const float* x = buffer.getReadPointer (0);
    float largest = 0.0f;

    for (int i = 87; i < end; ++i)
    {
        const float jump = std::abs (x[i] - x[i - 1]);

        if (jump > largest)
            largest = jump;
    }

    return largest;
}

double StateSelfTest::highBand (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0)
        return 0.0;

    std::vector<float> copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
    SampleAnalysis::filtfilt (copy.data(), (int) copy.size(), 48000.0, 1000.0f, true);

    double sum = 0.0;

    for (float x : copy)
        sum += (double) x * (double) x;

    return sum;
}

double StateSelfTest::sideToMid (const juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() < 2)
        return 0.0;

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (1);
    double side = 0.0, mid = 0.0;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const double l = left[i], r = right[i];
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }

    return std::sqrt (side / std::max (mid, 1.0e-12));
}

//==============================================================================
void StateSelfTest::drawTools (PelloryProcessor& k)
{
    const bool copied = makeKickCopy();
    check (copied && k.importWithChoice (kickCopy(), 1).isEmpty(), "draw: SYNTHESIS-import");
    kickCopy().deleteFile();

    const auto rK0 = render (k);
    const auto before = peakIn (rK0, 60, 180);
    check (before > 0.05f, juce::String::fromUTF8 ("draw: er is geluid in 1.25-3.75 ms vóór het tekenen (")
                               + fixed (before, 3) + ")");

    check (k.applyDrawnWave (silenceStroke(), 0, false).isEmpty(), "draw: stroke toegepast");
    const auto rK1 = render (k);
    const auto drawn = peakIn (rK1, 60, 180);
    check (drawn < 0.01f, "draw: getekende stilte is exact stil (" + fixed (drawn, 4) + ")");
    check (maxDiff (rK0, rK1) > 0.05f, "draw: render veranderd");

    const auto saved = k.saveClickToLibrary ("__statetest-click");
    check (saved.isEmpty() && k.clickName == "__statetest-click",
           "draw: click opgeslagen in de Clicks-map en geladen: " + k.clickName);
    const auto rK2 = render (k);
    const auto savedDiff = maxDiff (rK1, rK2);
    check (savedDiff < 0.001f, "draw: opgeslagen click klinkt gelijk (max verschil " + fixed (savedDiff, 6) + ")");
    savedClickFile().deleteFile();

    k.undo();
    check (maxDiff (rK0, render (k)) < 0.000001f, "draw: undo zet de click terug");

    // The stroke must stay silent whatever the region gains and the click filter would add.
    k.setParam ("punchGain", 4.0f);
    k.setParam ("bodyGain", 4.0f);
    k.setParam ("clickLP", 6000.0f);
    flush (k);
    auto msg = k.applyDrawnWave (silenceStroke(), 0, false);
    auto p = peakIn (render (k), 76, 163);
    check (msg.isEmpty() && p < 0.03f, "draw: stil met regio-gain + kick-LP (" + fixed (p, 4) + ")");

    k.undo();
    k.setParam ("distType", 4.0f);
    k.setParam ("distAmt", 0.3f);
    flush (k);
    msg = k.applyDrawnWave (silenceStroke(), 0, false);
    p = peakIn (render (k), 76, 163);
    check (msg.isEmpty() && p < 0.03f, "draw: stil met Fold-distortion (" + fixed (p, 4) + ")");

    k.undo();
    k.setParam ("distType", 0.0f);
    k.setParam ("punchGain", 0.0f);
    k.setParam ("bodyGain", 0.0f);
    k.setParam ("clickLP", 20000.0f);
    flush (k);
    const auto rK4 = render (k);

    msg = k.applyDrawnWave (silenceStroke(), 1, false);
    check (msg.isEmpty() && maxDiff (rK4, render (k)) > 0.05f, "draw: ronde streek toegepast");

    k.undo();
    check (k.applyDrawnWave (zigzagStroke(), 0, false).isEmpty(), "draw: zigzag getekend");
    const auto rZ = render (k);

    check (k.applyDrawnWave (eraserStroke(), 2, false).isEmpty(), "draw: gum toegepast");
    const auto rE = render (k);
    check (roughness (rE) < 0.25f * roughness (rZ) && diffIn (rZ, rE, 0, 57) < 0.0001f
               && diffIn (rZ, rE, 192, 960) < 0.0001f,
           "draw: gum strijkt de zigzag glad en laat de buitenkant staan (" + fixed (roughness (rE), 3) + " vs "
               + fixed (roughness (rZ), 3) + ")");

    k.undo();
    msg = k.applyDrawnWave (eraserStroke(), 2, false);
    check (msg.isEmpty() && roughness (render (k)) < 0.25f * roughness (rZ), "draw: gum werkt ook na undo");

    k.undo();
    k.undo();
    check (maxDiff (rK4, render (k)) < 0.000001f, "draw: terug bij het begin");

    const auto rF0 = render (k);
    check (k.applyDrawnWave (silenceStroke(), 3, false).isEmpty(), "draw: fade-in toegepast");
    const auto rF1 = render (k);
    const auto fadeIn = peakIn (rF1, 0, 62);
    check (fadeIn < 0.1f * peakIn (rF0, 0, 62) + 0.001f && diffIn (rF0, rF1, 201, 960) < 0.0001f,
           juce::String::fromUTF8 ("draw: fade-in: vóór en aan het begin van de streek stil, erna gelijk (")
               + fixed (fadeIn, 4) + ")");

    k.undo();
    check (k.applyDrawnWave (silenceStroke(), 3, true).isEmpty(), "draw: fade-out toegepast");
    const auto rF2 = render (k);
    const auto fadeOut = peakIn (rF2, 172, 960);
    check (fadeOut < 0.1f * peakIn (rF0, 172, 960) + 0.001f && diffIn (rF0, rF2, 0, 43) < 0.0001f,
           juce::String::fromUTF8 ("draw: fade-out: ervóór gelijk, eind van de streek en erna stil (")
               + fixed (fadeOut, 4) + ")");

    k.undo();
}

void StateSelfTest::initAfterDrawing (PelloryProcessor& k)
{
    k.initPreset();
    const auto firstPitch = [&k]
    {
        const auto set = k.getEnvelopes();
        return set->pitch.points.empty() ? 0.0f : set->pitch.points.front().v;
    }();
    check (k.stateCache.importChoice.load() == 1 && k.readParams().clickOn && std::abs (firstPitch - 65.406f) < 0.01f,
           "init: synthesis op C1 met click aan");

    const auto rI0 = render (k);
    check (k.applyDrawnWave (sineStroke(), 0, false).isEmpty(), "init: stroke toegepast");
    check (maxDiff (rI0, render (k)) > 0.1f, "init: getekende click klinkt");
}

void StateSelfTest::keytrackFromPoint()
{
    auto l = freshProcessor (48000.0, 512);

    const bool copied = makeKickCopy();
    check (copied && l->importWithChoice (kickCopy(), 1).isEmpty(), "keytrack: SYNTHESIS-import");
    kickCopy().deleteFile();

    l->setParam ("keytrack", 1.0f);
    flush (*l);
    const int key = l->stateCache.keyHome.load();
    const auto rL1 = render (*l, key);
    const auto rL2 = render (*l, key + 7);
    check (diffIn (rL1, rL2, 96, 1440) > 0.05f, "keytrack: zonder punt verandert ook het begin op een andere toets");

    // Key tracking from the first pitch point at 40 ms or later (the second point when none is).
    auto set = *l->getEnvelopes();
    const double lengthSec = l->readParams().length * 0.001;
    double tk = 0.0;

    if (set.pitch.points.size() > 1)
    {
        size_t index = 1;

        for (size_t i = 1; i < set.pitch.points.size(); ++i)
        {
            if (set.pitch.points[i].t * lengthSec >= 0.04)
            {
                index = i;
                break;
            }
        }

        set.pitch.points[index].kf = true;
        tk = set.pitch.points[index].t * lengthSec;
    }

    l->setEnvelopes (std::move (set));
    const auto rL3 = render (*l, key + 7);

    const auto d = diffIn (rL1, rL3, 0, (int) ((tk - 0.001) * 48000.0));
    check (d < 0.00001f, juce::String::fromUTF8 ("keytrack vanaf punt: ervóór identiek op een andere toets (")
                             + fixed (d, 6) + ")");
    check (diffIn (rL1, rL3, (int) ((tk + 0.02) * 48000.0), (int) (lengthSec * 48000.0)) > 0.02f,
           "keytrack vanaf punt: erna volgt de toets");

    juce::MemoryBlock stateL;
    l->getStateInformation (stateL);
    auto m = std::make_unique<PelloryProcessor>();
    m->prepareToPlay (48000.0, 512);
    m->setStateInformation (stateL.getData(), (int) stateL.getSize());
    flush (*m);
    const auto ks = m->getEnvelopes()->kfTime;
    check (ks > 0.0f && std::abs (ks * lengthSec - tk) < 0.0001, "keytrack: punt komt terug uit de state");
}

void StateSelfTest::resetOnImport()
{
    auto n = freshProcessor (48000.0, 512);

    for (int choice : { 1, 0 })
    {
        n->setParam ("fxType", 5.0f);
        n->setParam ("oscHarm", 0.5f);
        n->setParam ("bodyGain", 6.0f);
        n->setParam ("eqShape", 4.0f);
        n->setParam ("clickLP", 3000.0f);
        flush (*n);

        const bool copied = makeKickCopy();
        check (copied && n->importWithChoice (kickCopy(), choice).isEmpty(),
               juce::String ("reset: import ") + (choice == 1 ? "SYNTHESIS" : "SAMPLE"));
        kickCopy().deleteFile();

        const auto params = n->readParams();
        const auto harm = n->parameters.getRawParameterValue ("oscHarm")->load();
        check (params.fxType == 0 && std::abs (harm) < 0.001f && std::abs (params.bodyGain) < 0.001f
                   && std::abs (params.eqShape) < 0.001f && params.clickLP > 19900.0f,
               "reset: FX, HARM, BODY, SHAPE en LP staan weer op de beginstand (fx " + juce::String (params.fxType)
                   + ", harm " + fixed (harm, 2) + ", body " + fixed (params.bodyGain, 1) + ", shape "
                   + fixed (params.eqShape, 2) + ", lp " + plain (params.clickLP) + ")");
    }
}

void StateSelfTest::kickFilterFlag()
{
    auto o = freshProcessor (48000.0, 512);

    const bool copied = makeKickCopy();
    check (copied && o->importWithChoice (kickCopy(), 1).isEmpty(), "kick-filter: SYNTHESIS-import");
    kickCopy().deleteFile();
    check (o->readParams().kickFilter, "kick-filter: nieuwe state heeft de vlag");

    const auto rO0 = render (*o);
    o->setParam ("clickLP", 200.0f);
    flush (*o);
    const auto rO1 = render (*o);
    const auto high0 = highBand (rO0);
    const auto high1 = highBand (rO1);
    check (high1 < 0.01 * high0,
           "kick-filter: LP 200 Hz haalt de hoogte (> 1 kHz) uit de hele kick in SYNTHESIS ("
               + fixed (10.0 * std::log10 (high1 / std::max (high0, 1.0e-12)), 1) + " dB)");

    o->setParam ("clickOn", 0.0f);
    flush (*o);
    check (highBand (render (*o)) < 0.01 * high0, "kick-filter: ook met de click uit");

    // A state of the older layout has no flag: the click filter leaves the oscillator alone.
    o->setParam ("clickOn", 1.0f);
    flush (*o);
    o->parameters.state.removeProperty ("kickFilter", nullptr);
    check (! o->readParams().kickFilter && maxDiff (rO0, render (*o)) < 0.000001f,
           "kick-filter: zonder vlag (1.0.x-state) laat LP de osc met rust");

    o->parameters.state.setProperty ("kickFilter", 1, nullptr);
    juce::MemoryBlock stateO;
    o->getStateInformation (stateO);
    auto p = std::make_unique<PelloryProcessor>();
    p->prepareToPlay (48000.0, 512);
    p->setStateInformation (stateO.getData(), (int) stateO.getSize());
    flush (*p);
    check (p->readParams().kickFilter && maxDiff (rO1, render (*p)) < 0.0001f,
           "kick-filter: vlag en render komen terug uit de state");
}

void StateSelfTest::allocationFreeCallback()
{
    auto q = freshProcessor (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer empty, noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 0);

    // Read before any window opens: looking the variable up allocates nothing, but keep it out.
    const bool allocateOnPurpose = juce::String (std::getenv ("TOLVANE_STATETEST_ALLOCATE")) == "1";

    const auto block = [&]
    {
        q->processBlock (buffer, empty);

        if (allocateOnPurpose)
            allocateOneOfEach();
    };

    for (int i = 0; i < 4; ++i)
        q->processBlock (buffer, empty);

    const int s = allocationsDuring (block);
    const int n = allocationsDuring ([&]
    {
        auto copy = std::make_unique<juce::MidiBuffer> (noteOn);
        q->processBlock (buffer, *copy);
    });

    q->processBlock (buffer, empty);
    q->processBlock (buffer, empty);

    const int k = allocationsDuring (block);
    const int r = allocationsDuring ([&] { juce::ignoreUnused (q->readParams()); });
    const int t = allocationsDuring ([&]
    {
        if (q->envLock.tryEnter())
        {
            auto copy = q->publishedEnvelopes;
            q->envLock.exit();
            copy.reset();
        }
    });

    recordAllocations (s, n, k, r, t);
}

void StateSelfTest::recordAllocations (int s, int n, int k, int r, int t)
{
    const juce::String checkText ("geen allocaties in processBlock (stil/klinkend)");

    if (s < 0 || k < 0)
    {
        info ("allocaties per blok: niet gemeten (geen allocatieteller in dit proces)");
        skip (checkText + ": niet gemeten");
        return;
    }

    info ("allocaties per blok: stil " + juce::String (s) + ", met noot " + juce::String (n) + ", klinkend "
          + juce::String (k) + " (readParams " + juce::String (r) + ", tryGet " + juce::String (t) + ")");

    check (allocationFree (s, k), checkText);
}

void StateSelfTest::sampleBack()
{
    auto r = freshProcessor (44100.0, 512);

    const bool copied = makeKickCopy();
    check (copied && r->importWithChoice (kickCopy(), 1).isEmpty(), "sample-terug: SYNTHESIS-import");
    kickCopy().deleteFile();

    check (r->applyDrawnWave (silenceStroke(), 0, false).isEmpty(), "sample-terug: stilte getekend op 1-4 ms");

    flush (*r);
    const auto rR0 = render (*r);
    const auto msg = r->sampleFromRender();
    check (msg.isEmpty() && r->stateCache.importChoice.load() != 1, "sample-terug: -> SAMPLE");

    flush (*r);
    const auto rR1 = render (*r);
    const auto d = diffIn (rR0, rR1, 0, 8820);
    check (d < 0.05f, "sample-terug: SAMPLE klinkt als de synthesis (max verschil eerste 200 ms " + fixed (d, 4) + ")");

    r->undo();
    flush (*r);
    const auto back = maxDiff (rR0, render (*r));
    check (back < 0.001f && r->stateCache.importChoice.load() == 1,
           "sample-terug: undo geeft de synthesis-stand terug (max verschil " + fixed (back, 5) + ")");
}

void StateSelfTest::stereoAndMono()
{
    const auto stereoFile = workFile ("stereo.wav");

    {
        PelloryProcessor s;
        juce::AudioBuffer<float> mono;
        double rate = 44100.0;
        juce::String name;
        const bool read = s.readMonoFile (sampleFile, mono, rate, name);
        check (read && mono.getNumChannels() == 1, "mono kick leest als 1 kanaal");
        writeStereoKick (stereoFile, mono, rate);
    }

    for (int choice : { 0, 1 })
    {
        const juce::String mode = choice == 1 ? "SYNTHESIS" : "SAMPLE";
        auto t = freshProcessor (44100.0, 512);
        check (t->importWithChoice (stereoFile, choice).isEmpty(), "stereo import " + mode);

        flush (*t);
        const auto rT = render (*t);
        const auto width = sideToMid (rT);
        check (rT.getNumChannels() == 2 && width > 0.05, mode + " speelt stereo (side/mid " + fixed (width, 3) + ")");

        juce::MemoryBlock stateT;
        t->getStateInformation (stateT);
        auto u = restoredFrom (stateT);
        u->prepareToPlay (44100.0, 512);
        flush (*u);
        const auto rU = render (*u);
        check (rU.getNumChannels() == 2 && maxDiff (rT, rU) < 0.001f, "stereo render na herstel identiek");

        const auto exported = t->exportToWav (36);
        bool stereoFileOut = false;

        if (exported != juce::File())
        {
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (exported.createInputStream().release(), true));
            stereoFileOut = reader != nullptr && reader->numChannels == 2;
        }

        check (stereoFileOut, "export is stereo");

        if (exported != juce::File())
            exported.deleteFile();
    }

    auto v = freshProcessor (44100.0, 512);
    check (v->importWithChoice (sampleFile, 0).isEmpty(), "mono import");
    check (render (*v).getNumChannels() == 1, "mono kick blijft mono");
}
