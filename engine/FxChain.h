#pragma once

#include "engine/Tolvane.h"

/** One effect chain of the engine, serving one voice slot.

    Placeholder until the effects stage, kick filter and master filters are in: it keeps only the
    note clock and the reset entry points, and Tolvane::processChain passes the signal through.
*/
class Tolvane::FxChain
{
public:
    FxChain() = default;

    /** Prepares the chain for the engine rate and block size, then resets it. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Clears every filter state and the note clock. */
    void reset();

    /** Clears the master filters' states. */
    void resetMaster();

    /** Seconds from the start of the chain's note to sample 0 of the current block; 1e9 means
        long after any note, so every curve reads its end value. */
    double noteTime = 1.0e9;

    JUCE_DECLARE_NON_COPYABLE (FxChain)
};
