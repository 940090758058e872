#pragma once

#include "engine/EnvelopeSet.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The pieces of a state restore that work on a detached document: the root and nesting checks,
    the tree built from the XML, the migration of the older layout, the parameters a document
    lacks, and the curves with their fallbacks.

    The processor's applyStateXml is built from these. Documents are untrusted: the host, a
    preset file or another program may hand over anything, and none of these functions fails on
    what they find.
*/
struct StateRestore
{
    StateRestore() = delete;

    /** The layout version this build writes into "cutVer". */
    static constexpr int currentLayoutVersion = 2;

    /** True when the element's tag is "PelloryState" in any letter case. */
    static bool isStateRoot (const juce::XmlElement& xml);

    /** The document as a detached tree: every element with its attributes, text content left out.
        An attribute that is a number with a long exponent (StoredNumber::hasLongExponent) is
        stored as the number it reads as; all others stay text. */
    static juce::ValueTree treeFromXml (const juce::XmlElement& xml);

    //==============================================================================
    /** The high cut of a document of the older layout: 17000 Hz from 11900 Hz up, else limited
        to 80..17000 Hz. A value that is not a number stays as it is. */
    static double migratedHighCut (double hz);

    /** The low cut of a document of the older layout, limited to 20..10000 Hz. */
    static double migratedLowCut (double hz);

    /** A slope index of the older layout: 2 ("24 dB") when its integer part is at least 2, else 0. */
    static double migratedSlope (double index);

    /** A point value of the masterHP (slot 13) or masterLP (slot 14) knob curve of the older
        layout, moved into the current range of that slot so that it keeps its frequency as far as
        the range reaches. A value that is not a number stays as it is. */
    static float migratedCurveValue (int slot, float v);

    /** Migrates a document of the older layout in place ("cutVer" absent or at most 1): sets
        cutVer to 2, and moves the master filter values, slopes and knob curves to the current
        ranges. A document at version 2 or later is left alone.
        @returns true when the document was migrated
    */
    static bool migrateOlderLayout (juce::ValueTree& state);

    /** Makes every parameter present with a usable value: appends a PARAM child for each
        parameter the document lacks and gives a child without a value the parameter's default.
        A value that is not a finite number also becomes the default, and one outside the
        parameter's range is limited to it (the framework would do the same, after an assertion).
        Values inside the range are left untouched.
    */
    static void fillMissingParameters (juce::ValueTree& state, const juce::Array<juce::AudioProcessorParameter*>& parameters);

    //==============================================================================
    /** The curve a state without a node (or with fewer than two usable points) for a main curve
        gets: "pitch", "amp", "clickAmp", "dist" or "harm" as listed for documents; any other name
        gives an empty amplitude curve. */
    static Envelope fallbackCurve (const juce::String& name);

    /** The curves of a document's "envelopes" child (invalid for none).

        Main curves missing or with fewer than two points take their fallbacks; the fallback harm
        and dist curves are flat lines at the document's own harmonics and dist-mix knob values,
        so that those knobs keep what the document saved. Knob curves come from "curve" children
        whose id names a slot (a later node of a slot replaces an earlier one); others stay empty.
        @param harmKnob  the restored oscHarm value (0..1; limited)
        @param distKnob  the restored distMix value (0..1; limited)
    */
    static EnvelopeSet readCurves (const juce::ValueTree& envelopes, float harmKnob, float distKnob);
};
