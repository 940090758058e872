// Kick import: a kick sample becomes the current kick as SAMPLE (analysed curves and a top layer),
// SYNTHESIS (a lock per cycle and a wave table) or sampler (the sample itself as the click).
//
// An import either succeeds whole or leaves the kick as it was: every check that can fail runs
// before the first thing is published, and the two properties written up front are given back.
// A successful import records one undo step holding the whole previous kick.

#include "processor/PluginProcessor.h"
#include "engine/StoredNumber.h"

#include <cmath>

namespace
{
    const juce::Identifier importChoiceId ("importChoice");
    const juce::Identifier fromRenderId ("fromRender");
    const juce::Identifier importLPId ("importLP");
    const juce::Identifier importModeId ("importMode");
    const juce::Identifier importedTopId ("importedTop");
    const juce::Identifier synthMemoryId ("synthMemory");

    constexpr int choiceSynthesis = 1;
    constexpr int choiceSampler = 2;

    constexpr float minLengthMs = 50.0f;
    constexpr float maxLengthMs = 3000.0f;
    constexpr double samplerSeconds = 3.0;
    constexpr int samplerMinSamples = 64;

    const char* const sampleTooShort = "Sample too short";
    const char* const cannotRead = "Cannot read this file";
    const char* const topSuffix = " (top)";

    /** The parameters an import resets, in the order they are set. */
    constexpr const char* importResetIds[] {
        "pitchOffset", "keytrack", "oscOn", "oscHarm", "oscDrive", "oscGain", "oscH2", "oscH3",
        "oscH4", "clickOn", "clickGain", "clickPitch", "clickStart", "clickLength", "clickHP",
        "clickLP", "fxType", "distType", "fxNoise", "distAmt", "distGain", "distHP", "distLP",
        "distMix", "eqShape", "outGain", "velocity", "attackGain", "punchGain", "bodyGain",
        "tailGain"
    };

    /** The click settings a new top or sampler click starts from (all at their defaults). */
    constexpr const char* clickSettingIds[] {
        "clickOn", "clickGain", "clickPitch", "clickStart", "clickLength", "clickHP", "clickLP"
    };

    /** A state property as it was before an import, to be given back when the import fails. */
    struct SavedProperty
    {
        SavedProperty (const juce::ValueTree& state, const juce::Identifier& propertyId)
            : id (propertyId), present (state.hasProperty (propertyId)), value (state.getProperty (propertyId))
        {
        }

        void restore (juce::ValueTree& state) const
        {
            if (present)
                state.setProperty (id, value, nullptr);
            else
                state.removeProperty (id, nullptr);
        }

        juce::Identifier id;
        bool present;
        juce::var value;
    };

    /** The flat click-amplitude curve of an imported kick: 1 from start to end. */
    Envelope flatClickAmp()
    {
        Envelope curve { 1, {} };
        curve.points.resize (2);
        curve.points[0].t = 0.0f;
        curve.points[0].v = 1.0f;
        curve.points[1].t = 1.0f;
        curve.points[1].v = 1.0f;
        return curve;
    }

    /** Sets a parameter to the default of its layout. */
    void setToDefault (PelloryProcessor& processor, const char* id)
    {
        auto* parameter = processor.parameters.getParameter (id);
        jassert (parameter != nullptr);

        if (parameter != nullptr)
            processor.setParam (id, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    void resetClickSettings (PelloryProcessor& processor)
    {
        for (const auto* id : clickSettingIds)
            setToDefault (processor, id);
    }

    /** The kick length in ms an analysed or sampled kick gets. */
    float importedLength (float lengthMs) noexcept
    {
        return std::isfinite (lengthMs) ? juce::jlimit (minLengthMs, maxLengthMs, lengthMs) : minLengthMs;
    }

    /** Lays the analysed curves out for the length the kick gets, so that every point keeps its
        time in ms when the analysed length lies outside the allowed lengths. */
    void fitToLength (SampleAnalysis::Result& result, float lengthMs)
    {
        if (std::abs (lengthMs - result.lengthMs) <= 0.01f)
            return;

        EnvelopeSet curves;
        curves.pitch = std::move (result.pitch);
        curves.amp = std::move (result.amp);
        curves.rescaleForLength (result.lengthMs, lengthMs);

        result.pitch = std::move (curves.pitch);
        result.amp = std::move (curves.amp);
        result.lengthMs = lengthMs;
    }

    /** The analysis path: a new kick under choice 0 or 1. */
    juce::String importAnalysed (PelloryProcessor& processor, const ClickSample& sample,
                                 const PelloryProcessor::Snapshot& before)
    {
        const auto settings = processor.analysisSettings();
        const auto mono = PelloryProcessor::monoMix (sample.buffer);
        auto result = SampleAnalysis::analyse (mono, sample.sampleRate, settings);

        if (! result.ok)
            return result.error;

        PelloryProcessor::stereoResidual (result, sample.buffer, mono);

        processor.pushUndoStep (before);
        processor.markNewState();

        const float lengthMs = importedLength (result.lengthMs);
        fitToLength (result, lengthMs);

        processor.cachedLength = lengthMs;
        processor.setParam ("length", lengthMs);

        EnvelopeSet curves;
        curves.pitch = result.pitch;
        curves.amp = result.amp;
        curves.clickAmp = flatClickAmp();
        processor.setEnvelopes (std::move (curves));

        if (settings.synthesis && sample.buffer.getNumChannels() >= 2)
            processor.buildOscSide (result, sample.buffer, sample.sampleRate);

        processor.setOscShape (result.shape);
        processor.resetControlsForImport();
        processor.setParam ("oscPhase", result.startPhase);

        if (settings.synthesis)
        {
            processor.setBlankClick();
        }
        else if (result.top.getNumSamples() == 0 || result.top.getNumChannels() == 0)
        {
            processor.clearClickSample();
        }
        else
        {
            auto top = std::make_shared<ClickSample>();
            top->buffer = std::move (result.top);
            top->sampleRate = result.sampleRate;
            top->name = sample.name + topSuffix;

            resetClickSettings (processor);
            processor.setClickSampleBuffer (std::move (top), {});
        }

        auto state = processor.parameters.state;
        state.setProperty (importLPId, (double) settings.splitHz, nullptr);
        state.setProperty (importModeId, settings.mode, nullptr);
        return {};
    }

    /** The sampler path: the sample itself, up to 3 s, becomes the click. */
    juce::String importSampler (PelloryProcessor& processor, const ClickSample& sample, bool fromFile,
                                const PelloryProcessor::Snapshot& before)
    {
        const int length = sample.buffer.getNumSamples();

        if (length < samplerMinSamples || sample.buffer.getNumChannels() == 0)
            return sampleTooShort;

        const auto n = (int) std::min ((double) length, samplerSeconds * sample.sampleRate);

        auto click = std::make_shared<ClickSample>();
        click->buffer.setSize (sample.buffer.getNumChannels(), n);

        for (int c = 0; c < sample.buffer.getNumChannels(); ++c)
            click->buffer.copyFrom (c, 0, sample.buffer, c, 0, n);

        click->sampleRate = sample.sampleRate;
        click->name = sample.name;

        EnvelopeSet curves = fromFile ? EnvelopeSet() : *processor.getEnvelopes();
        curves.clickAmp = flatClickAmp();

        const float lengthMs = importedLength ((float) (n * 1000.0 / sample.sampleRate));
        processor.cachedLength = lengthMs;
        processor.setParam ("length", lengthMs);

        processor.setEnvelopes (std::move (curves));

        if (fromFile)
        {
            processor.markNewState();
            processor.resetControlsForImport();
        }

        processor.setParam ("oscOn", 0.0f);
        processor.setOscShape (OscShape());
        resetClickSettings (processor);
        processor.setClickSampleBuffer (std::move (click), {});

        processor.pushUndoStep (before);
        return {};
    }
}

//==============================================================================
juce::String PelloryProcessor::importWithChoice (const juce::File& file, int choice)
{
    auto sample = std::make_shared<ClickSample>();
    sample->sampleRate = 44100.0;

    if (! readMonoFile (file, sample->buffer, sample->sampleRate, sample->name))
        return cannotRead;

    auto message = applyChoice (std::move (sample), choice, true);

    if (message.isEmpty())
        parameters.state.removeProperty (synthMemoryId, nullptr);

    return message;
}

juce::String PelloryProcessor::applyChoice (std::shared_ptr<const ClickSample> sample, int choice, bool fromFile)
{
    jassert (choice >= 0 && choice <= choiceSampler);
    jassert (sample != nullptr);

    if (sample == nullptr)
        sample = std::make_shared<const ClickSample>();

    resetRequested.exchange (true);

    const auto before = takeSnapshot (true, true);

    auto state = parameters.state;
    const SavedProperty savedChoice (state, importChoiceId);
    const SavedProperty savedFromRender (state, fromRenderId);

    state.setProperty (importChoiceId, choice, nullptr);

    if (fromFile)
        state.setProperty (fromRenderId, 0, nullptr);

    juce::String failure;

    if (choice == choiceSampler)
    {
        failure = importSampler (*this, *sample, fromFile, before);
    }
    else if (fromFile)
    {
        failure = importAnalysed (*this, *sample, before);
    }
    else
    {
        // The stored source is analysed again under the new choice. A failed analysis leaves
        // the kick as it was and says why, as a new kick's does.
        const float previousSplit = cachedImportSplit;
        cachedImportSplit = -1.0f;

        // A forced re-split records no step and returns the analysis's message.
        failure = resplit (true);

        if (failure.isEmpty())
        {
            pushUndoStep (before);
            setParam ("oscOn", 1.0f);
            setParam ("clickOn", 1.0f);
        }
        else
        {
            cachedImportSplit = previousSplit;
        }
    }

    if (failure.isNotEmpty())
    {
        savedChoice.restore (state);
        savedFromRender.restore (state);
        return failure;
    }

    // The kick is now split at the present crossover: the coming update has nothing to split
    // again (which would record a second undo step for the one import).
    cachedImportSplit = parameterValue ("importSplit");

    setSourceSample (std::move (sample));
    state.removeProperty (importedTopId, nullptr);
    stateVersion.fetch_add (1);
    return {};
}

int PelloryProcessor::storedImportMode (const juce::ValueTree& state)
{
    const auto mode = StoredNumber::read (state.getProperty (importModeId));
    return mode >= 0.0 && mode < 3.0 ? (int) mode : 0; // the analysis knows modes 0 to 2
}

SampleAnalysis::Settings PelloryProcessor::analysisSettings() const
{
    SampleAnalysis::Settings settings;

    if (const auto* split = parameters.getRawParameterValue ("importSplit"))
        settings.splitHz = split->load();

    settings.mode = storedImportMode (parameters.state);
    settings.synthesis = stateCache.importChoice.load() == choiceSynthesis;
    return settings;
}

void PelloryProcessor::markNewState()
{
    auto state = parameters.state;
    state.setProperty ("shapeTilt", 1, nullptr);
    state.setProperty ("kickFilter", 1, nullptr);
    state.setProperty ("driveSoft", 1, nullptr);
    state.setProperty ("softRetrigger", 1, nullptr);
    state.setProperty ("fxSerial", 1, nullptr);
    state.setProperty ("clickSoft", 1, nullptr);
    state.setProperty ("driveScale", 0.5, nullptr);
    state.setProperty ("keyHome", 60, nullptr);
}

void PelloryProcessor::resetControlsForImport()
{
    for (const auto* id : importResetIds)
        setToDefault (*this, id);
}
