#pragma once

#include "engine/ClickSample.h"
#include "engine/KickParams.h"

#include <cmath>

/** Where the click plays in kick time: click sample k sounds (k - s0) / rate seconds after the
    note start. */
struct ClickTiming
{
    double rate = 1.0; ///< click samples per second of kick time
    double s0 = 0.0;   ///< the click sample that sounds at the note start

    ClickTiming (const KickParams& params, const ClickSample& click) noexcept
    {
        const int n = click.buffer.getNumSamples();
        rate = std::exp2 ((double) params.clickPitch / 12.0) * click.sampleRate;
        s0 = params.clickSoft ? (double) params.clickStart * params.clickStart * n
                              : (double) params.clickStart * n;
    }

    /** The click position (in samples, fractional) that sounds this many seconds after the note
        start. */
    double positionOf (double seconds) const noexcept { return seconds * rate + s0; }
};
