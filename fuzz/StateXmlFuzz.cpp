// A state document's text, as the host's restore and the remembered SYNTHESIS kick parse it.
#include "fuzz/FuzzSupport.h"
#include "processor/StateRestore.h"
#include "processor/UntrustedXml.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto xml = UntrustedXml::parse (reinterpret_cast<const char*> (data), size);

    if (xml == nullptr || ! StateRestore::isStateRoot (*xml))
        return 0;

    auto& p = FuzzSupport::processor();
    p.applyStateXml (*xml);

    for (auto* param : p.getParameters())
        FuzzSupport::require (std::isfinite (param->getValue()));

    FuzzSupport::requireSoundPublication (p);
    FuzzSupport::requireFinitePreview (p);

    return 0;
}
