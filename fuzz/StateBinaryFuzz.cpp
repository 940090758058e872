// The host's state restore: any bytes handed to setStateInformation.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = FuzzSupport::processor();
    p.setStateInformation (data, (int) size);

    FuzzSupport::requireSoundPublication (p);
    FuzzSupport::requireFinitePreview (p);

    return 0;
}
