// The processor's own undo history: snapshots of the kick, plain, with click, or full.

#include "processor/PluginProcessor.h"

#include <cmath>

PelloryProcessor::Snapshot PelloryProcessor::takeSnapshot (bool withClick, bool withDocument)
{
    Snapshot step;

    const auto params = readParams();
    step.envelopes = *getEnvelopes();
    step.length = params.length;
    step.pitchOffset = params.pitchOffset;

    step.withClick = withClick;

    if (withClick)
        step.click = activeClick.load();

    if (withDocument)
        step.stateXml = std::shared_ptr<const juce::XmlElement> (createStateXml());

    const auto& all = getParameters();
    step.params.reserve ((size_t) all.size());

    for (auto* p : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            step.params.emplace_back (ranged->paramID, ranged->getValue());

    return step;
}

void PelloryProcessor::pushUndo (bool withClick, bool withDocument)
{
    pushUndoStep (takeSnapshot (withClick, withDocument));
}

void PelloryProcessor::pushUndoStep (Snapshot step)
{
    undoStack.push_back (std::move (step));

    if (undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin());

    redoStack.clear();
}

void PelloryProcessor::applySnapshot (const Snapshot& step)
{
    if (step.stateXml != nullptr)
    {
        resetRequested.store (true);
        applyStateXml (*step.stateXml);

        // The document holds click audio at 24 bits; the step's own click is the one that
        // sounded, so the kick comes back sample for sample. The document already wrote the
        // click's properties.
        if (step.withClick && step.click != nullptr)
        {
            clickName = step.click->name;
            activeClick.store (step.click);
        }

        stateVersion.fetch_add (1);
        return;
    }

    cachedLength = step.length;

    loadingState.store (true);

    for (const auto& [id, value] : step.params)
    {
        auto* param = parameters.getParameter (id);

        if (param != nullptr && std::abs (param->getValue() - value) > 1.0e-6f)
            param->setValueNotifyingHost (value);
    }

    // The step's distType and fxType come back as they were, not one following the other.
    pendingCoupling.store (Coupling::none);
    loadingState.store (false);

    for (const auto& [id, plain] : { std::pair<const char*, float> { "length", step.length },
                                     std::pair<const char*, float> { "pitchOffset", step.pitchOffset } })
        if (auto* param = parameters.getParameter (id))
            param->setValueNotifyingHost (param->convertTo0to1 (plain));

    setEnvelopes (step.envelopes);

    if (step.withClick)
    {
        setClickSampleBuffer (step.click, {});

        // Curves and top come back as they were split at the step's crossover, so the coming
        // update has nothing to split again (which would also record a step and drop the redo).
        cachedImportSplit = parameterValue ("importSplit");
    }

    stateVersion.fetch_add (1);
}

void PelloryProcessor::undo()
{
    if (undoStack.empty())
        return;

    // The current kick goes to the redo stack as a step of the same flavour.
    const auto& newest = undoStack.back();
    redoStack.push_back (takeSnapshot (newest.withClick, newest.stateXml != nullptr));

    applySnapshot (undoStack.back());
    undoStack.pop_back();
}

void PelloryProcessor::redo()
{
    if (redoStack.empty())
        return;

    const auto& newest = redoStack.back();
    undoStack.push_back (takeSnapshot (newest.withClick, newest.stateXml != nullptr));

    applySnapshot (redoStack.back());
    redoStack.pop_back();
}
