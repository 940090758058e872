// The stored oscillator shape: the table text and the side-table text, split at the first "|".
#include "fuzz/FuzzSupport.h"
#include "engine/OscShape.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::String text;

    if (! FuzzSupport::textOf (data, size, text))
        return 0;

    OscShape shape;

    if (OscShape::fromStoredForm (text.upToFirstOccurrenceOf ("|", false, false),
                                  text.fromFirstOccurrenceOf ("|", false, false), shape))
    {
        for (const auto* values : { &shape.cycleTimes, &shape.table, &shape.side, &shape.tailRow })
            for (const auto x : *values)
                FuzzSupport::require (std::isfinite (x));
    }

    return 0;
}
