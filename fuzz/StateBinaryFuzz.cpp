// The host's state restore: any bytes handed to setStateInformation.
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = FuzzSupport::processor();
    p.setStateInformation (data, (int) size);

    juce::AudioBuffer<float> render;
    p.renderPreview (render, 36);

    for (int ch = 0; ch < render.getNumChannels(); ++ch)
        for (int i = 0; i < render.getNumSamples(); ++i)
            FuzzSupport::require (std::isfinite (render.getSample (ch, i)));

    return 0;
}
