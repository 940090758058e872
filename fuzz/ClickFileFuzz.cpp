// A click file chosen or dropped: WAV, AIFF, FLAC or MP3, named after the format its first bytes
// announce, or picked by the input's length when they announce none.
#include "fuzz/FuzzSupport.h"

#include <cstring>

namespace
{
    const char* extensionFor (const std::uint8_t* data, std::size_t size)
    {
        const auto startsWith = [data, size] (const char* magic)
        {
            const auto n = std::strlen (magic);
            return size >= n && std::memcmp (data, magic, n) == 0;
        };

        if (startsWith ("RIFF") || startsWith ("RF64"))  return ".wav";
        if (startsWith ("FORM"))                         return ".aif";
        if (startsWith ("fLaC"))                         return ".flac";
        if (startsWith ("ID3"))                          return ".mp3";

        const char* extensions[] { ".wav", ".aif", ".flac", ".mp3" };
        return extensions[size % 4];
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzSupport::fileOf (data, size, extensionFor (data, size));

    auto& p = FuzzSupport::processor();

    if (p.loadClickSample (file))
    {
        const auto click = p.activeClick.load();
        FuzzSupport::require (click != nullptr);
        FuzzSupport::requireFinite (click->buffer);
    }

    return 0;
}
