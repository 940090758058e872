#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The kick's 43 automatable parameters.

    One flat layout (no groups) in the order the host lists them. Every parameter carries a
    juce::ParameterID with the version hint 1, is automatable and of the generic category;
    only "distType" and "fxType" are meta-parameters, because a change of either moves the other.
    No parameter ever holds a value that is not a number: a write that would leave one (host
    automation included) leaves the parameter's default instead.
*/
struct ParameterLayout
{
    /** Number of parameters in the layout. */
    static constexpr int numParameters = 43;

    /** Version hint of every parameter id. */
    static constexpr int versionHint = 1;

    /** Builds the layout holding the 43 parameters in host order. */
    static juce::AudioProcessorValueTreeState::ParameterLayout create();

    /** Digits after the point in the value text of a float parameter with the given unit label:
        "Hz" and "ms" give 0, "dB" and "st" give 1, any other label (the empty one too) gives 2.
    */
    static int decimalsForLabel (const juce::String& label) noexcept;

    /** Value text of a float parameter: the plain value with the given number of decimals,
        never shortened and without the unit label.

        A value that would print as zero is written without a minus sign. With no decimals the
        value is rounded to the nearest whole number, halves going to the even neighbour. NaN
        reads as zero and an infinity as the largest float of its sign.
    */
    static juce::String valueToText (float value, int decimals);

    /** The skew that puts centre at normalised 0.5 on the range start..end, computed in
        single precision. The range must be increasing and hold the centre strictly inside.
    */
    static float skewForCentre (float start, float end, float centre) noexcept;
};
