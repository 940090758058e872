// A kick file imported under one of the three choices (picked by the input's length); the
// extension, and so the format, is fixed per binary by TOLVANE_FUZZ_EXTENSION.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzSupport::fileOf (data, size, TOLVANE_FUZZ_EXTENSION);
    auto& p = FuzzSupport::processor();

    if (p.importWithChoice (file, (int) (size % 3)).isEmpty())
        FuzzSupport::requireFinitePreview (p);

    return 0;
}
