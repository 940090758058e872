// A kick file imported under one of the three choices (picked by the input's length); the
// extension, and so the format, is fixed per binary by TOLVANE_FUZZ_EXTENSION.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto file = FuzzSupport::fileOf (data, size, TOLVANE_FUZZ_EXTENSION);
    auto& p = FuzzSupport::processor();

    if (p.importWithChoice (file, (int) (size % 3)).isEmpty())
    {
        juce::AudioBuffer<float> render;
        p.renderPreview (render, 36);

        for (int ch = 0; ch < render.getNumChannels(); ++ch)
            for (int i = 0; i < render.getNumSamples(); ++i)
                FuzzSupport::require (std::isfinite (render.getSample (ch, i)));
    }

    return 0;
}
