// A click stored in the state: its FLAC text, then its mask text, split at the first "|".
#include "fuzz/FuzzSupport.h"
#include "processor/ClickCoding.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::String text;

    if (! FuzzSupport::textOf (data, size, text))
        return 0;

    const auto click = PelloryProcessor::decodeClick (text.upToFirstOccurrenceOf ("|", false, false), 2.0f, "fuzz");

    if (click == nullptr)
        return 0;

    FuzzSupport::require (click->buffer.getNumChannels() <= 2);
    FuzzSupport::requireFinite (click->buffer);

    ClickCoding::decodeMask (text.fromFirstOccurrenceOf ("|", false, false), *click);
    return 0;
}
