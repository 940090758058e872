#pragma once

namespace SampleAnalysis
{
    /** Zero-phase fourth-order Butterworth low-pass or high-pass, in place.

        Two biquad sections run forward and then backward over the block, each
        pass starting from zeroed states, so the result has no phase shift and
        the squared Butterworth magnitude: 6 dB down at the cutoff.

        The cutoff is not limited here; callers keep it between 60 Hz and
        0.4 times the sample rate.

        @param samples     the block, filtered in place (may be null when numSamples is 0)
        @param numSamples  number of samples in the block, 0 or more
        @param sampleRate  sample rate in Hz, above 0
        @param cutoffHz    cutoff frequency in Hz, above 0 and below sampleRate / 2
        @param highpass    true for the high-pass, false for the low-pass
    */
    void filtfilt (float* samples, int numSamples, double sampleRate, float cutoffHz, bool highpass) noexcept;
}
