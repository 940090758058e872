#include "processor/ParameterLayout.h"
#include "engine/KickParams.h"

#include <cmath>
#include <limits>

namespace
{
    // The framework's three kinds of parameter, kept finite. Host automation and every notifying
    // set write through setValue, which stores whatever it is given: a NaN would stay in the
    // parameter and reach the engine and every listener. (Infinite normalised values are already
    // limited to 0..1 by the float and choice ranges.)

    /** Puts a parameter's default back when a write left a value that is not a number. The
        write's own notification still hands the raw value to the listeners, and some use it as
        it is: a window's slider attachment passes it on, and a slider given NaN never settles
        (NaN equals nothing, so each change it reports makes another) and keeps the message
        thread busy for good. So every listener is told the default once more, on the message
        thread: an attachment that waits to deliver the NaN from another thread drops it for the
        default, and a slider that already took it settles on the default. */
    class FiniteGuard final : private juce::AsyncUpdater
    {
    public:
        explicit FiniteGuard (juce::AudioProcessorParameter& p) : parameter (p) {}
        ~FiniteGuard() override { cancelPendingUpdate(); }

        /** Called by every write, right after the value was stored. */
        void check()
        {
            if (std::isfinite (parameter.getValue()))
                return;

            parameter.setValue (parameter.getDefaultValue());
            triggerAsyncUpdate(); // a pre-made message: nothing is allocated here
        }

    private:
        void handleAsyncUpdate() override { parameter.sendValueChangedMessageToListeners (parameter.getValue()); }

        juce::AudioProcessorParameter& parameter;
    };

    struct FiniteFloat final : juce::AudioParameterFloat
    {
        using juce::AudioParameterFloat::AudioParameterFloat;
        void valueChanged (float) override { guard.check(); }
        FiniteGuard guard { *this };
    };

    struct FiniteBool final : juce::AudioParameterBool
    {
        using juce::AudioParameterBool::AudioParameterBool;
        void valueChanged (bool) override { guard.check(); }
        FiniteGuard guard { *this };
    };

    struct FiniteChoice final : juce::AudioParameterChoice
    {
        using juce::AudioParameterChoice::AudioParameterChoice;
        void valueChanged (int) override { guard.check(); }
        FiniteGuard guard { *this };
    };
}

int ParameterLayout::decimalsForLabel (const juce::String& label) noexcept
{
    if (label == "Hz" || label == "ms")
        return 0;

    if (label == "dB" || label == "st")
        return 1;

    return 2;
}

juce::String ParameterLayout::valueToText (float value, int decimals)
{
    jassert (decimals >= 0);

    // A value that is not a number reads as zero and an infinite one as the largest float.
    if (std::isnan (value))
        value = 0.0f;
    else if (std::isinf (value))
        value = std::copysign (std::numeric_limits<float>::max(), value);

    // Anything that rounds to zero is shown as zero, never as a negative zero.
    const float zeroBelow = 0.5f * std::pow (10.0f, (float) -decimals);

    if (std::abs (value) < zeroBelow)
        value = 0.0f;

    // Whole numbers are printed from the float itself: no integer type holds every float.
    juce::String text = decimals == 0 ? juce::String::formatted ("%.0f", (double) std::nearbyint (value))
                                      : juce::String (value, decimals);

    // The single-precision threshold sits a hair below the exact half-digit (0.005f is
    // 0.00499999988...), so a value right at it can still print as "-0.00": drop that sign.
    if (text.startsWithChar ('-') && text.substring (1).containsOnly ("0."))
        text = text.substring (1);

    return text;
}

float ParameterLayout::skewForCentre (float start, float end, float centre) noexcept
{
    jassert (start < centre && centre < end);
    return std::log (0.5f) / std::log ((centre - start) / (end - start));
}

juce::AudioProcessorValueTreeState::ParameterLayout ParameterLayout::create()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> params;
    params.reserve ((size_t) numParameters);

    const auto makeFloat = [&params] (const juce::String& id, const juce::String& name,
                                      juce::NormalisableRange<float> range, float defaultValue,
                                      const juce::String& label)
    {
        const int decimals = decimalsForLabel (label);
        const auto attributes = juce::AudioParameterFloatAttributes()
                                    .withLabel (label)
                                    .withStringFromValueFunction ([decimals] (float v, int)
                                                                  { return valueToText (v, decimals); });

        params.push_back (std::make_unique<FiniteFloat> (juce::ParameterID { id, versionHint },
                                                                       name, range, defaultValue, attributes));
    };

    const auto makeBool = [&params] (const juce::String& id, const juce::String& name, bool defaultValue)
    {
        params.push_back (std::make_unique<FiniteBool> (juce::ParameterID { id, versionHint },
                                                                      name, defaultValue));
    };

    const auto linear = [] (float start, float end, float interval = 0.0f)
    {
        return juce::NormalisableRange<float> (start, end, interval, 1.0f);
    };

    // A frequency range whose geometric mean sits at the middle of the knob.
    const auto frequency = [] (float start, float end)
    {
        return juce::NormalisableRange<float> (start, end, 0.0f,
                                               skewForCentre (start, end, std::sqrt (start * end)));
    };

    const juce::StringArray shaperTypes { "Off", "Soft", "Hard", "Tube", "Fold" };
    juce::StringArray fxTypes (shaperTypes);
    fxTypes.add ("Analog");
    const juce::StringArray slopes { "12 dB", "18 dB", "24 dB", "30 dB", "36 dB" };
    const auto meta = juce::AudioParameterChoiceAttributes().withMeta (true);

    makeFloat ("length", "Length", { 50.0f, KickParams::longestLengthMs, 0.0f, skewForCentre (50.0f, KickParams::longestLengthMs, 500.0f) },
               600.0f, "ms");
    makeFloat ("pitchOffset", "Pitch Offset", linear (-24.0f, 24.0f, 0.01f), 0.0f, "st");
    makeBool ("keytrack", "Keytrack", false);
    makeFloat ("velocity", "Velocity Amt", linear (0.0f, 1.0f), 0.5f, {});
    makeBool ("oscOn", "Osc On", true);
    makeFloat ("oscHarm", "Harmonics", linear (0.0f, 1.0f), 0.0f, {});
    makeFloat ("oscH2", "Harmonic 2", linear (0.0f, 1.0f), 1.0f, {});
    makeFloat ("oscH3", "Harmonic 3", linear (0.0f, 1.0f), 0.0f, {});
    makeFloat ("oscH4", "Harmonic 4", linear (0.0f, 1.0f), 0.0f, {});
    makeFloat ("oscDrive", "Osc Drive", linear (0.0f, 1.0f), 0.0f, {});
    makeFloat ("oscGain", "Osc Gain", linear (-48.0f, 12.0f, 0.1f), 0.0f, "dB");
    makeFloat ("oscPhase", "Osc Phase", linear (0.0f, 1.0f), 0.0f, {});
    makeBool ("clickOn", "Click On", true);
    makeFloat ("clickGain", "Click Gain", linear (-48.0f, 12.0f, 0.1f), 0.0f, "dB");
    makeFloat ("clickPitch", "Click Pitch", linear (-24.0f, 24.0f, 0.01f), 0.0f, "st");
    makeFloat ("clickStart", "Click Start", linear (0.0f, 0.99f), 0.0f, {});
    makeFloat ("clickLength", "Click Length", linear (0.01f, 1.0f), 1.0f, {});
    makeFloat ("clickHP", "Click HP", frequency (20.0f, 20000.0f), 20.0f, "Hz");
    makeFloat ("clickLP", "Click LP", frequency (20.0f, 20000.0f), 20000.0f, "Hz");
    makeFloat ("importSplit", "Import Split", frequency (100.0f, 3000.0f), 600.0f, "Hz");
    makeFloat ("attackGain", "Attack", linear (-24.0f, 8.0f, 0.1f), 0.0f, "dB");
    makeFloat ("punchGain", "Punch", linear (-24.0f, 8.0f, 0.1f), 0.0f, "dB");
    makeFloat ("bodyGain", "Body", linear (-24.0f, 8.0f, 0.1f), 0.0f, "dB");
    makeFloat ("tailGain", "Tail", linear (-24.0f, 8.0f, 0.1f), 0.0f, "dB");

    params.push_back (std::make_unique<FiniteChoice> (juce::ParameterID { "distType", versionHint },
                                                                    "Dist Type", shaperTypes, 0, meta));
    params.push_back (std::make_unique<FiniteChoice> (juce::ParameterID { "fxType", versionHint },
                                                                    "FX Type", fxTypes, 0, meta));

    makeBool ("fxNoise", "Analog Noise", true);
    makeFloat ("distAmt", "Dist Amount", linear (0.0f, 1.0f), 0.3f, {});
    makeFloat ("distMix", "Dist Mix", linear (0.0f, 1.0f), 1.0f, {});
    makeFloat ("distGain", "Dist Gain", linear (-24.0f, 12.0f, 0.1f), 0.0f, "dB");
    makeFloat ("distHP", "Dist HP", frequency (20.0f, 5000.0f), 20.0f, "Hz");
    makeFloat ("distLP", "Dist LP", frequency (100.0f, 20000.0f), 20000.0f, "Hz");
    makeFloat ("outGain", "Output", linear (-48.0f, 12.0f, 0.1f), -2.0f, "dB");
    makeFloat ("masterHP", "Low Cut", frequency (20.0f, 10000.0f), 20.0f, "Hz");
    makeFloat ("masterLP", "High Cut", frequency (80.0f, 17000.0f), 17000.0f, "Hz");

    params.push_back (std::make_unique<FiniteChoice> (juce::ParameterID { "masterHPSlope", versionHint },
                                                                    "Low Cut Slope", slopes, 0));
    params.push_back (std::make_unique<FiniteChoice> (juce::ParameterID { "masterLPSlope", versionHint },
                                                                    "High Cut Slope", slopes, 0));

    makeFloat ("eqShape", "Shape", linear (-10.0f, 10.0f, 0.1f), 0.0f, {});
    makeFloat ("bendUp", "Bend Up", linear (0.0f, 24.0f, 1.0f), 2.0f, "st");
    makeFloat ("bendDown", "Bend Down", linear (0.0f, 24.0f, 1.0f), 2.0f, "st");
    makeBool ("porta", "Portamento", false);
    makeBool ("legato", "Legato", false);
    makeFloat ("glide", "Glide", linear (0.0f, 500.0f, 1.0f), 50.0f, "ms");

    jassert ((int) params.size() == numParameters);
    return { params.begin(), params.end() };
}
