#include "processor/PluginProcessor.h"
#include "support/ProcessorRig.h"
#include "support/ShapeRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    /** A wave table of sine rows, one cycle every 10 ms. */
    OscShape sineTable (int cycles)
    {
        return ShapeRows::shapeOf (std::vector<ShapeRows::Wave> ((size_t) cycles, ShapeRows::sine (0.8, 0.0)));
    }
}

// A kick of 40 wave-table cycles rings for about 0.27 s when a 2-cycle table replaces its
// table, once by the processor's own publication and once by a host's restore of a state that
// holds the short table. The audio keeps running and stays finite.
TEST (WaveTableSwap, AShorterTablePublishedWhileAKickRingsKeepsTheOutputFinite)
{
    struct Case
    {
        const char* label;
        std::function<void (PelloryProcessor&)> publishShortTable;
    };

    juce::MemoryBlock savedShortTable;
    {
        PelloryProcessor source;
        ProcessorRig::withoutStartupPreset (source);
        source.setOscShape (sineTable (2));
        source.getStateInformation (savedShortTable);
    }

    const std::vector<Case> cases {
        { "setOscShape", [] (PelloryProcessor& p) { p.setOscShape (sineTable (2)); } },
        { "host restore", [&savedShortTable] (PelloryProcessor& p)
          { p.setStateInformation (savedShortTable.getData(), (int) savedShortTable.getSize()); } },
    };

    for (const auto& c : cases)
    {
        PelloryProcessor p;
        ProcessorRig::withoutStartupPreset (p);
        p.setOscShape (sineTable (40));
        p.prepareToPlay (rate, blockSize);

        const int blocksTo027s = (int) (0.27 * rate) / blockSize;
        const auto kick = ProcessorRig::render (p, { { 0, juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127) } },
                                                blocksTo027s * blockSize, blockSize);
        EXPECT_GT (ProcessorRig::peakOrInfinity (kick), 0.1f) << c.label << ": the kick sounds";

        c.publishShortTable (p);
        const auto peakAfter = ProcessorRig::peakOrInfinity (ProcessorRig::render (p, {}, 40 * blockSize, blockSize));
        EXPECT_TRUE (std::isfinite (peakAfter)) << c.label;
        EXPECT_LT (peakAfter, 4.0f) << c.label;
        EXPECT_GT (peakAfter, 0.01f) << c.label << ": the kick sounds on";
    }
}
