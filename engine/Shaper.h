#pragma once

#include <juce_core/juce_core.h>

/** The waveshapers of the effects stage.

    Types follow the fxType choice: 0 "Off", 1 "Soft", 2 "Hard", 3 "Tube", 4 "Fold", 5 "Analog".
    Types 1 to 4 are memoryless; "Analog" keeps its previous input for antiderivative
    anti-aliasing and takes one noise value per evaluation, so it must be evaluated exactly once
    per sample, with the noise source stepped once for each evaluation.
*/
struct Shaper
{
    /** Shaper type numbers (the index of the fxType choice). */
    enum Type
    {
        off = 0,
        soft = 1,
        hard = 2,
        tube = 3,
        fold = 4,
        analog = 5
    };

    /** Memoryless shapers 1 to 4; any other type returns x unchanged.
        @param x       input sample
        @param type    shaper type
        @param amount  drive amount, 0..1
    */
    static float distort (float x, int type, float amount) noexcept;

    /** The state of the "Analog" shaper. */
    struct AnalogState
    {
        double& lastInput;      ///< previous driven input
        double& lastIntegral;   ///< analogIntegral of lastInput, kept so each sample needs one
        bool& hasLast;          ///< lastInput and lastIntegral are valid
    };

    /** The "Analog" shaper for one sample, in double precision.
        @param b        input sample
        @param amount   drive amount, 0..1
        @param addNoise add a little noise to the driven input
        @param noise    the noise source's value for this evaluation, 0..1; the caller steps its
                        source once per evaluation whether or not addNoise is set
        @param state    the shaper's memory, updated
    */
    static float processAnalog (float b, float amount, bool addNoise, float noise, AnalogState state) noexcept;

    /** The Analog shaper's transfer curve: zero at 0, towards 1 above and -1.8221 below. */
    static double analogCurve (double z) noexcept;

    /** The antiderivative of analogCurve, in a form that stays exact for large |z|. */
    static double analogIntegral (double z) noexcept;
};
