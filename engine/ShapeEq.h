#pragma once

#include <juce_dsp/juce_dsp.h>

/** The designs of the one-knob shape EQ.

    Without tilt a positive shape lifts the presence with a peak at 5 kHz and a negative shape
    darkens the top with a high shelf at 10 kHz. With tilt the shape tilts the spectrum around
    800 Hz with a high shelf and an opposite low shelf.

    The designs are written into existing coefficient objects, so a redesign never allocates
    once the objects hold a biquad (see makeIdentity).
*/
struct ShapeEq
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    /** A pass-through biquad, to give a filter its second-order form before playback.
        Allocates: call while preparing.
    */
    static Coefficients::Ptr makeIdentity();

    /** Writes the design for a shape value into the coefficients, in place.
        @param sampleRate  the rate the filters run at, in Hz
        @param shape       shape value, clamped to -1..1
        @param tilt        tilt character: filterA gets the high shelf, filterB the low shelf
        @param filterA     receives the peak, the high shelf or the tilt's high shelf
        @param filterB     receives the tilt's low shelf; untouched without tilt
    */
    static void design (double sampleRate, float shape, bool tilt,
                        Coefficients& filterA, Coefficients& filterB);

    /** The gain of the presence peak at 5 kHz for a shape 0..1, in dB. */
    static float peakGainDb (float shape) noexcept;

    /** The gain of the darkening shelf at 10 kHz for a shape -1..0, in dB. */
    static float shelfGainDb (float shape) noexcept;

    /** The Q that gives a shelf of the given gain in dB a shelf slope of 0.7. */
    static float shelfQ (float gainDb) noexcept;
};
