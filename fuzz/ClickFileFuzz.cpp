// A click file chosen or dropped: WAV, AIFF, FLAC or MP3, picked by the input's length.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const char* extensions[] { ".wav", ".aif", ".flac", ".mp3" };
    const auto file = FuzzSupport::fileOf (data, size, extensions[size % 4]);

    auto& p = FuzzSupport::processor();

    if (p.loadClickSample (file))
    {
        const auto click = p.activeClick.load();
        FuzzSupport::require (click != nullptr);
        FuzzSupport::requireFinite (click->buffer);
    }

    return 0;
}
