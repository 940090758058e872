// The memory-block base-64 texts of the wave table and the click mask.
#include "fuzz/FuzzSupport.h"
#include "engine/MemoryBlockText.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::String text;

    if (! FuzzSupport::textOf (data, size, text))
        return 0;

    juce::MemoryBlock out;
    const auto ok = MemoryBlockText::decode (text, out, 1 << 16);
    FuzzSupport::require (ok || out.isEmpty());
    FuzzSupport::require (out.getSize() <= (1 << 16));

    // A decoded block encodes back to a text that decodes to the same bytes.
    if (ok)
    {
        juce::MemoryBlock again;
        FuzzSupport::require (MemoryBlockText::decode (MemoryBlockText::encode (out.getData(), out.getSize()), again, 1 << 16));
        FuzzSupport::require (again.getSize() == out.getSize()
                              && (out.isEmpty() || std::memcmp (again.getData(), out.getData(), out.getSize()) == 0));
    }

    return 0;
}
