#include "processor/PluginProcessor.h"
#include "processor/UntrustedXml.h"

namespace
{
    const juce::Identifier importLPId ("importLP");
    const juce::Identifier synthMemoryId ("synthMemory");

    constexpr int choiceSynthesis = 1;

    /** Re-splits closer together than this, in ms, make one undo step. */
    constexpr std::uint32_t resplitRunGapMs = 1500;

    /** The suffix of a click that is an import's top. */
    const juce::String topSuffix (" (top)");
}

//==============================================================================
juce::String PelloryProcessor::resplit (bool force)
{
    const auto source = sourceSample.load();

    if (source == nullptr)
        return {};

    cachedImportSplit = parameterValue ("importSplit");

    const auto settings = analysisSettings();
    const auto mono = monoMix (source->buffer);
    auto result = SampleAnalysis::analyse (mono, source->sampleRate, settings);

    if (! result.ok)
        return result.error;

    stereoResidual (result, source->buffer, mono);

    // A forced re-split is part of a switch, which records its own step. A crossover move
    // records one full step per run of re-splits, before the first of them changes anything,
    // so that undo gives back the kick as it was before the run.
    if (! force)
    {
        const auto now = millisecondCounter();

        if ((std::uint32_t) (now - lastResplitMs) > resplitRunGapMs)
            pushUndo (true, true);

        lastResplitMs = now;
    }

    // The new pitch and amp curves keep their absolute times under the present length.
    EnvelopeSet analysed;
    analysed.pitch = result.pitch;
    analysed.amp = result.amp;

    const float length = readParams().length;

    if (std::abs (length - result.lengthMs) > 0.01f)
        analysed.rescaleForLength (result.lengthMs, length);

    auto curves = *getEnvelopes();
    curves.pitch = std::move (analysed.pitch);
    curves.amp = std::move (analysed.amp);
    setEnvelopes (std::move (curves));

    if (settings.synthesis && source->buffer.getNumChannels() >= 2)
        buildOscSide (result, source->buffer, source->sampleRate);

    setOscShape (result.shape);
    setParam ("oscPhase", result.startPhase);

    // A click the user chose after the import survives a crossover move.
    if (force || clickName.endsWith (topSuffix))
    {
        if (settings.synthesis)
        {
            setBlankClick();
        }
        else if (result.top.getNumSamples() > 0)
        {
            auto top = std::make_shared<ClickSample>();
            top->buffer = std::move (result.top);
            top->sampleRate = result.sampleRate;
            top->name = source->name + topSuffix;
            setClickSampleBuffer (std::move (top), {});
        }
    }

    parameters.state.setProperty (importLPId, (double) settings.splitHz, nullptr);
    stateVersion.fetch_add (1);
    return {};
}

juce::String PelloryProcessor::reanalyseWithChoice (int choice)
{
    const auto source = sourceSample.load();

    if (source == nullptr)
        return "No imported kick to re-analyse";

    const int current = stateCache.importChoice.load();

    if (choice != choiceSynthesis && current == choiceSynthesis)
    {
        // The SYNTHESIS kick is remembered whole, so that switching back gives it back exactly.
        if (const auto document = createStateXml())
            parameters.state.setProperty (synthMemoryId, document->toString(), nullptr);

        return applyChoice (source, choice, true);
    }

    if (choice == choiceSynthesis && current != choiceSynthesis)
    {
        const auto text = parameters.state.getProperty (synthMemoryId).toString();

        // Only a state document is a memory; anything else is analysed afresh.
        if (text.isNotEmpty())
        {
            if (const auto document = UntrustedXml::parse (text);
                document != nullptr && document->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
            {
                resetRequested.store (true);
                pushUndo (true, true);
                applyStateXml (*document);
                stateVersion.fetch_add (1);
                return {};
            }
        }
    }

    return applyChoice (source, choice, false);
}
