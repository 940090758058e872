/*
 * Checks that the parameters of PelloryProcessor, and the texts made from their values, match
 * tables written out by hand. floatRows and switchRows say what a parameter should be and
 * hostOrder says where it stands; the fixture's tests walk these tables, look parameters up by id
 * and compare. The ParameterValueText tests call the formatting functions of ParameterLayout
 * directly, without a processor, and other tests push NaN and infinities through a live one. Since
 * the tables drive the comparisons, a new parameter needs a row in one of the two tables as well
 * as a place in hostOrder.
 */
#include "processor/ParameterLayout.h"
#include "processor/PluginProcessor.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // A skew of 1 keeps the mapping linear, so normalised 0.5 is the middle of the range: for
    // pitchOffset, from -24 to 24, that is 0.
    constexpr float noSkew = 1.0f;

    // The expected state of one float parameter. The range and default are in plain units such as
    // ms or Hz, while textsAt is keyed by the normalised value a host sends.
    struct FloatRow
    {
        const char* id;
        const char* name;
        const char* label;
        // An interval of 0 means no snapping. Otherwise values land on its multiples: bendUp at
        // 0.51 is 0.51 * 24 = 12.24, which the interval of 1 snaps to 12, hence the same text as
        // at 0.5.
        float start, end, interval, skew, defaultValue;
        const char* defaultText;
        std::vector<std::pair<float, const char*>> textsAt; // normalised value -> value text
    };

    // Every float parameter: range, default, label and the texts a host shows.
    const std::vector<FloatRow> floatRows {
        { "length", "Length", "ms", 50, 3000, 0, 0.368633956f, 600, "600", { { 0.0f, "50" }, { 0.5f, "500" }, { 1.0f, "3000" } } },
        { "pitchOffset", "Pitch Offset", "st", -24, 24, 0.01f, noSkew, 0, "0.0", { { 0.0f, "-24.0" }, { 0.5f, "0.0" }, { 0.75f, "12.0" } } },
        { "velocity", "Velocity Amt", "", 0, 1, 0, noSkew, 0.5f, "0.50", { { 0.25f, "0.25" }, { 1.0f, "1.00" } } },
        { "oscHarm", "Harmonics", "", 0, 1, 0, noSkew, 0, "0.00", { { 0.7f, "0.70" } } },
        { "oscH2", "Harmonic 2", "", 0, 1, 0, noSkew, 1, "1.00", { { 0.0f, "0.00" } } },
        { "oscH3", "Harmonic 3", "", 0, 1, 0, noSkew, 0, "0.00", { { 0.333f, "0.33" } } },
        { "oscH4", "Harmonic 4", "", 0, 1, 0, noSkew, 0, "0.00", { { 1.0f, "1.00" } } },
        { "oscDrive", "Osc Drive", "", 0, 1, 0, noSkew, 0, "0.00", { { 0.5f, "0.50" } } },
        { "oscGain", "Osc Gain", "dB", -48, 12, 0.1f, noSkew, 0, "0.0", { { 0.0f, "-48.0" }, { 0.8f, "0.0" }, { 1.0f, "12.0" } } },
        { "oscPhase", "Osc Phase", "", 0, 1, 0, noSkew, 0, "0.00", { { 0.25f, "0.25" } } },
        { "clickGain", "Click Gain", "dB", -48, 12, 0.1f, noSkew, 0, "0.0", { { 0.5f, "-18.0" } } },
        { "clickPitch", "Click Pitch", "st", -24, 24, 0.01f, noSkew, 0, "0.0", { { 1.0f, "24.0" }, { 0.4f, "-4.8" } } },
        { "clickStart", "Click Start", "", 0, 0.99f, 0, noSkew, 0, "0.00", { { 1.0f, "0.99" } } },
        { "clickLength", "Click Length", "", 0.01f, 1, 0, noSkew, 1, "1.00", { { 0.0f, "0.01" } } },
        { "clickHP", "Click HP", "Hz", 20, 20000, 0, 0.19889383f, 20, "20", { { 0.5f, "632" }, { 1.0f, "20000" } } },
        { "clickLP", "Click LP", "Hz", 20, 20000, 0, 0.19889383f, 20000, "20000", { { 0.5f, "632" }, { 0.0f, "20" } } },
        { "importSplit", "Import Split", "Hz", 100, 3000, 0, 0.371005744f, 600, "600", { { 0.5f, "548" } } },
        { "attackGain", "Attack", "dB", -24, 8, 0.1f, noSkew, 0, "0.0", { { 0.0f, "-24.0" }, { 0.75f, "0.0" }, { 1.0f, "8.0" } } },
        { "punchGain", "Punch", "dB", -24, 8, 0.1f, noSkew, 0, "0.0", { { 0.5f, "-8.0" } } },
        { "bodyGain", "Body", "dB", -24, 8, 0.1f, noSkew, 0, "0.0", { { 0.25f, "-16.0" } } },
        { "tailGain", "Tail", "dB", -24, 8, 0.1f, noSkew, 0, "0.0", { { 1.0f, "8.0" } } },
        { "distAmt", "Dist Amount", "", 0, 1, 0, noSkew, 0.3f, "0.30", { { 0.9f, "0.90" } } },
        { "distMix", "Dist Mix", "", 0, 1, 0, noSkew, 1, "1.00", { { 0.0f, "0.00" } } },
        { "distGain", "Dist Gain", "dB", -24, 12, 0.1f, noSkew, 0, "0.0", { { 0.0f, "-24.0" }, { 1.0f, "12.0" } } },
        { "distHP", "Dist HP", "Hz", 20, 5000, 0, 0.245617747f, 20, "20", { { 0.5f, "316" }, { 1.0f, "5000" } } },
        { "distLP", "Dist LP", "Hz", 100, 20000, 0, 0.255069733f, 20000, "20000", { { 0.5f, "1414" } } },
        { "outGain", "Output", "dB", -48, 12, 0.1f, noSkew, -2, "-2.0", { { 0.0f, "-48.0" }, { 0.5f, "-18.0" } } },
        { "masterHP", "Low Cut", "Hz", 20, 10000, 0, 0.219973087f, 20, "20", { { 0.5f, "447" } } },
        { "masterLP", "High Cut", "Hz", 80, 17000, 0, 0.252437234f, 17000, "17000", { { 0.5f, "1166" }, { 0.0f, "80" } } },
        { "eqShape", "Shape", "", -10, 10, 0.1f, noSkew, 0, "0.00", { { 0.0f, "-10.00" }, { 0.62f, "2.40" } } },
        { "bendUp", "Bend Up", "st", 0, 24, 1, noSkew, 2, "2.0", { { 0.5f, "12.0" }, { 0.51f, "12.0" } } },
        { "bendDown", "Bend Down", "st", 0, 24, 1, noSkew, 2, "2.0", { { 1.0f, "24.0" } } },
        { "glide", "Glide", "ms", 0, 500, 1, noSkew, 50, "50", { { 0.5f, "250" }, { 1.0f, "500" } } },
    };

    // The expected state of a boolean or choice parameter. Both kinds share one table because the
    // test tells them apart by whether choices is empty.
    struct SwitchRow
    {
        const char* id;
        const char* name;
        std::vector<const char*> choices; // empty for a boolean
        // Whether the parameter tells the host that changing it may change other parameters too.
        // Only the two type selectors, distType and fxType, are expected to.
        bool isMeta;
        const char* defaultText;
    };

    // A choice row must default to its first entry, since the test demands index 0 as well as the
    // default text.
    const std::vector<SwitchRow> switchRows {
        { "keytrack", "Keytrack", {}, false, "Off" },
        { "oscOn", "Osc On", {}, false, "On" },
        { "clickOn", "Click On", {}, false, "On" },
        { "fxNoise", "Analog Noise", {}, false, "On" },
        { "porta", "Portamento", {}, false, "Off" },
        { "legato", "Legato", {}, false, "Off" },
        { "distType", "Dist Type", { "Off", "Soft", "Hard", "Tube", "Fold" }, true, "Off" },
        { "fxType", "FX Type", { "Off", "Soft", "Hard", "Tube", "Fold", "Analog" }, true, "Off" },
        { "masterHPSlope", "Low Cut Slope", { "12 dB", "18 dB", "24 dB", "30 dB", "36 dB" }, false, "12 dB" },
        { "masterLPSlope", "High Cut Slope", { "12 dB", "18 dB", "24 dB", "30 dB", "36 dB" }, false, "12 dB" },
    };

    // The ids of both tables, interleaved as the host numbers them: 33 floats and 10 switches make
    // 43 positions. Hosts may address a parameter by its position, so moving or inserting an id
    // here records a change that they can see.
    const std::vector<const char*> hostOrder {
        "length", "pitchOffset", "keytrack", "velocity", "oscOn", "oscHarm", "oscH2", "oscH3", "oscH4",
        "oscDrive", "oscGain", "oscPhase", "clickOn", "clickGain", "clickPitch", "clickStart", "clickLength",
        "clickHP", "clickLP", "importSplit", "attackGain", "punchGain", "bodyGain", "tailGain", "distType",
        "fxType", "fxNoise", "distAmt", "distMix", "distGain", "distHP", "distLP", "outGain", "masterHP",
        "masterLP", "masterHPSlope", "masterLPSlope", "eqShape", "bendUp", "bendDown", "porta", "legato", "glide"
    };

    // True for a minus sign followed by nothing but zeros and points. "-0.00" counts, "-0.01" does
    // not because of its 1, and "0.00" does not because it has no sign.
    bool readsNegativeZero (const juce::String& text)
    {
        return text.startsWithChar ('-') && text.substring (1).containsOnly ("0.");
    }

    // Gives each test its own processor, as GoogleTest builds a new fixture object per test.
    // Values changed by one test therefore can't leak into the next.
    class ParameterLayoutTest : public ::testing::Test
    {
    protected:
        // Runs before the test body. The table tests compare current values and texts with the
        // defaults, so they rely on the parameters still standing at their defaults after this
        // call.
        void SetUp() override { ProcessorRig::withoutStartupPreset (processor); }

        // Looks a parameter up by id and names that id in the failure if there is none. The
        // processor keeps ownership, so the reference is good only as long as the fixture lives.
        juce::RangedAudioParameter& param (const char* id)
        {
            auto* p = processor.parameters.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        PelloryProcessor processor;
    };
}

TEST_F (ParameterLayoutTest, HostSeesTheParametersInTableOrder)
{
    const auto& all = processor.getParameters();
    // An assertion that ends the test, because the loop indexes hostOrder by the processor's
    // count. It also catches a parameter added to the processor but not to the list.
    ASSERT_EQ (all.size(), (int) hostOrder.size());

    for (int i = 0; i < all.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (all[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (hostOrder[(size_t) i])) << "position " << i;
        EXPECT_EQ (withId->getVersionHint(), 1) << hostOrder[(size_t) i];
        EXPECT_TRUE (withId->isAutomatable()) << hostOrder[(size_t) i];
        EXPECT_EQ (withId->getCategory(), juce::AudioProcessorParameter::genericParameter) << hostOrder[(size_t) i];
    }

    EXPECT_EQ (processor.parameters.state.getType().toString(), "PelloryState");
}

TEST_F (ParameterLayoutTest, FloatParametersMatchTheTable)
{
    for (const auto& row : floatRows)
    {
        // Adds the row's id to every failure message in this pass of the loop; the comparisons
        // below don't name the parameter themselves.
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&param (row.id));
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getName (100), juce::String (row.name));
        EXPECT_EQ (p->getLabel(), juce::String (row.label));
        EXPECT_FALSE (p->isMetaParameter());

        const auto& range = p->getNormalisableRange();
        // The ends and the interval are compared exactly, as they are plain constants. The skew
        // gets a few units of rounding room, since the table holds it as a rounded decimal.
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FALSE (range.symmetricSkew);

        // AudioParameterFloat makes its overrides of getDefaultValue and getText private, so they
        // are called through the base class, where they are public.
        juce::AudioProcessorParameter& asHostSeesIt = *p;
        // The default is held normalised, so it goes through the range and back. For outGain, -2
        // in -48 to 12 is 46 / 60, about 0.767, and the way back may differ in the last bits.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (asHostSeesIt.getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (p->get(), row.defaultValue); // set through the normalised default
        EXPECT_EQ (p->getCurrentValueAsText(), juce::String (row.defaultText));

        // Checks range, snapping and formatting together. For oscGain, 0.8 gives -48 + 0.8 * 60 =
        // 0, and the dB label asks for one decimal, so the text is "0.0".
        for (const auto& [normalised, text] : row.textsAt)
            EXPECT_EQ (asHostSeesIt.getText (normalised, 1024), juce::String (text)) << "at " << normalised;
    }
}

TEST_F (ParameterLayoutTest, SwitchesAndChoicesMatchTheTable)
{
    for (const auto& row : switchRows)
    {
        SCOPED_TRACE (row.id);
        auto& p = param (row.id);

        EXPECT_EQ (p.getName (100), juce::String (row.name));
        EXPECT_EQ (p.isMetaParameter(), row.isMeta);
        EXPECT_EQ (p.getCurrentValueAsText(), juce::String (row.defaultText));
        EXPECT_EQ (p.getLabel(), juce::String());

        if (row.choices.empty())
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&p), nullptr);
            // A boolean has no list of choices to compare; its default text, "On" or "Off", was
            // checked above.
            continue;
        }

        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&p);
        ASSERT_NE (choice, nullptr);
        // The counts must agree before the loop, which uses the parameter's own count to index the
        // row's choices.
        ASSERT_EQ (choice->choices.size(), (int) row.choices.size());
        EXPECT_EQ (choice->getIndex(), 0);

        for (int i = 0; i < choice->choices.size(); ++i)
        {
            EXPECT_EQ (choice->choices[i], juce::String (row.choices[(size_t) i]));
            // Each index is turned into the normalised value a host would send and must come back
            // as its own name. With the five entries of distType, index 2 is 2 / 4 = 0.5 and reads
            // "Hard".
            EXPECT_EQ (p.getText (choice->convertTo0to1 ((float) i), 100), juce::String (row.choices[(size_t) i]));
        }
    }
}

TEST_F (ParameterLayoutTest, SkewedRangesPutTheirCentreInTheMiddle)
{
    // The centres from which the skews in floatRows follow. For the frequencies it is the
    // geometric mean, so both halves of a control span the same number of octaves: 20 to 20000 Hz
    // centres on about 632 Hz. length is the exception, with a chosen 500 ms where the geometric
    // mean would be about 387.
    const std::vector<std::pair<const char*, float>> centres {
        { "length", 500.0f },
        { "clickHP", std::sqrt (20.0f * 20000.0f) },
        { "clickLP", std::sqrt (20.0f * 20000.0f) },
        { "importSplit", std::sqrt (100.0f * 3000.0f) },
        { "distHP", std::sqrt (20.0f * 5000.0f) },
        { "distLP", std::sqrt (100.0f * 20000.0f) },
        { "masterHP", std::sqrt (20.0f * 10000.0f) },
        { "masterLP", std::sqrt (80.0f * 17000.0f) },
    };

    for (const auto& [id, centre] : centres)
        EXPECT_NEAR (param (id).convertTo0to1 (centre), 0.5f, 1.0e-6f) << id;
}

TEST (ParameterValueText, DecimalsFollowTheLabel)
{
    // The match is exact and case-sensitive: "Hz" gives no decimals, but "hz" falls to the default
    // of two, as do an empty label and "%".
    const std::vector<std::pair<const char*, int>> cases {
        { "Hz", 0 }, { "ms", 0 }, { "dB", 1 }, { "st", 1 }, { "", 2 }, { "%", 2 }, { "hz", 2 },
    };

    for (const auto& [label, decimals] : cases)
        EXPECT_EQ (ParameterLayout::decimalsForLabel (label), decimals) << "'" << label << "'";
}

TEST (ParameterValueText, RoundsAndNeverShowsNegativeZero)
{
    struct Case { float value; int decimals; const char* text; };
    // Exact halves go to the even digit: 20.5 gives "20", 21.5 gives "22" and -1.5 gives "-2". The
    // float's stored value decides what is a half: -0.05f is slightly beyond it and gives "-0.1",
    // while -0.005f falls slightly short and gives "0.00", without a sign.
    const std::vector<Case> cases {
        { -0.04f, 1, "0.0" },
        { -0.004f, 2, "0.00" },
        { -0.005f, 2, "0.00" },      // sits exactly on the single-precision half-digit
        { -0.0049f, 2, "0.00" },
        { -0.006f, 2, "-0.01" },
        { -0.05f, 1, "-0.1" },
        { -0.4f, 0, "0" },
        { -0.5f, 0, "0" },
        { -1.5f, 0, "-2" },
        { 20.5f, 0, "20" },
        { 21.5f, 0, "22" },
        { 0.3f, 2, "0.30" },
        { -2.0f, 1, "-2.0" },
        { 12345.6f, 0, "12346" },
        { -0.0f, 1, "0.0" },
        { -0.0f, 0, "0" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ParameterLayout::valueToText (c.value, c.decimals), juce::String (c.text))
            << c.value << " with " << c.decimals << " decimals";

    // Every float near zero, at every precision.
    for (int decimals = 0; decimals <= 2; ++decimals)
        for (float v = -0.02f; v < 0.02f; v = std::nextafter (v, 1.0f) + 1.0e-7f)
            EXPECT_FALSE (readsNegativeZero (ParameterLayout::valueToText (v, decimals))) << v;
}

TEST_F (ParameterLayoutTest, NoParameterTextEverReadsNegativeZero)
{
    // Sweeps every parameter, switches included, over 8193 evenly spaced values with both ends.
    // Dividing by a power of two is exact in a float, so k = 4096 is precisely 0.5, where ranges
    // such as -24 to 24 cross zero.
    for (auto* p : processor.getParameters())
        for (int k = 0; k <= 8192; ++k)
        {
            const auto text = p->getText ((float) k / 8192.0f, 1024);
            EXPECT_FALSE (readsNegativeZero (text)) << p->getName (100) << " at " << k << ": " << text;
        }
}

TEST_F (ParameterLayoutTest, AValueThatIsNotFiniteNeverReachesListenersOrTheEngine)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    // Gathers the ids of offending parameters instead of failing inside the callback, so one check
    // at the end covers every notification of the whole run.
    struct Heard : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String& id, float value) override
        {
            if (! std::isfinite (value))
                notFinite << id << " ";
        }

        juce::String notFinite;
    } heard;

    struct Case
    {
        const char* how;
        float value;
        bool plain;          // through setParam with a plain value, else the host's normalised set
        bool defaultExpected; // else only finite: the ranges limit an infinite normalised value
    };

    // NaN must fall back to the default by either route. Infinity does so only as a plain value;
    // sent by the host it may end at a limit of the range, so there only finiteness is checked.
    const Case cases[] {
        { "host NaN", nan, false, true },    { "host +inf", inf, false, false }, { "host -inf", -inf, false, false },
        { "plain NaN", nan, true, true },    { "plain +inf", inf, true, true },   { "plain -inf", -inf, true, true },
    };

    for (auto* p : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const auto id = ranged.paramID;
        processor.parameters.addParameterListener (id, &heard);

        for (const auto& c : cases)
        {
            // Away from the default first, so that falling back to it is a change.
            ranged.setValueNotifyingHost (ranged.getDefaultValue() < 0.5f ? 1.0f : 0.0f);

            if (c.plain)
                processor.setParam (id, c.value);
            else
                ranged.setValueNotifyingHost (c.value);

            // The value exists twice: normalised in the parameter, and plain in the atomic the
            // state tree keeps for readers. Both are checked, as one could be finite while the
            // other is not.
            const float raw = processor.parameters.getRawParameterValue (id)->load();
            EXPECT_TRUE (std::isfinite (ranged.getValue()) && std::isfinite (raw)) << id << ", " << c.how;

            if (c.defaultExpected)
                EXPECT_EQ (ranged.getValue(), ranged.getDefaultValue()) << id << ", " << c.how;
        }

        // heard is local to this test while the processor belongs to the fixture and outlives it,
        // so a listener left registered would dangle.
        processor.parameters.removeParameterListener (id, &heard);
    }

    EXPECT_EQ (heard.notFinite, "") << "listeners heard values that are not finite";
}

TEST (ParameterValueText, NonFiniteAndHugeValuesGiveNumbers)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();
    // The largest finite float written out in full, which stands in for infinity in the expected
    // texts.
    const juce::String largest ("340282346638528859811704183484516925440");

    struct Case { float value; int decimals; juce::String text; };
    // NaN reads as zero whatever its sign bit, and infinity as the largest float with its sign
    // kept. Large values are spelled out as stored: 1.0e19f is really 9999999980506447872.
    const std::vector<Case> cases {
        { nan, 0, "0" },
        { -nan, 0, "0" },
        { nan, 2, "0.00" },
        { inf, 0, largest },
        { -inf, 0, "-" + largest },
        { inf, 1, largest + ".0" },
        { 1.0e19f, 0, "9999999980506447872" }, // beyond every 64-bit integer
        { -3.0e30f, 0, "-2999999894026671207801419726848" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ParameterLayout::valueToText (c.value, c.decimals), c.text) << c.value << " with " << c.decimals << " decimals";
}

TEST_F (ParameterLayoutTest, FloatParameterTextsOfANonFiniteValueAreNumbers)
{
    for (auto* p : processor.getParameters())
        if (dynamic_cast<juce::AudioParameterFloat*> (p) != nullptr)
            for (const auto value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
            {
                // Passes the value straight to the text conversion without setting the parameter,
                // so whatever guards the setters have play no part here.
                const auto text = p->getText (value, 1024);
                // The character set rules out "nan" and "inf", and the parse rules out a number
                // too large for a double.
                EXPECT_TRUE (text.containsOnly ("-0123456789.") && std::isfinite (text.getDoubleValue()))
                    << p->getName (100) << ": " << text;
                // These digits are 2 to the power 63, the magnitude that often appears when a
                // float out of range is cast to a signed 64-bit integer. Finding them would mean
                // the text came from such a cast.
                EXPECT_FALSE (text.contains ("9223372036854775808")) << p->getName (100);
            }
}
