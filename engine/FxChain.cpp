#include "engine/FxChain.h"

// Placeholder chain: no effects, kick filter or master filters yet; the bus passes unchanged.

void Tolvane::FxChain::prepare (double, int)
{
    reset();
}

void Tolvane::FxChain::reset()
{
    resetMaster();
    noteTime = 1.0e9;
}

void Tolvane::FxChain::resetMaster()
{
}

void Tolvane::processChain (FxChain&, juce::AudioBuffer<float>&, bool)
{
    // Pass-through until the effect chain stages exist.
}
