#pragma once

#include "engine/ClickSample.h"

#include <juce_core/juce_core.h>
#include <memory>

/** The stored text form of the click's oscillator mask, and the limits of the click audio text
    (PelloryProcessor::encodeClick and decodeClick, defined in ClickCoding.cpp).

    Audio is kept as standard base-64 (RFC 4648, "=" padding, no line breaks) of one complete
    24-bit FLAC stream whose samples were divided by a scale, so that no stored sample exceeds
    full scale. The mask is kept as the framework's memory-block base-64 text of one byte per
    click sample (value times 255, rounded to nearest, ties to even).

    Decoding treats its text as untrusted: whatever a stream header claims, no more than
    maxDecodedSamples per channel (and no more than the stream's bytes could possibly describe)
    are allocated.

    Everything here is static and runs on the message thread.
*/
struct ClickCoding
{
    /** The longest click audio that decoding produces, in samples per channel: 4 seconds at
        384 kHz, the longest audio the program reads at the highest rate a host runs at. */
    static constexpr int maxDecodedSamples = 4 * 384000;

    /** The mask text of a click: one byte per sample from channel 0 of its mask.

        @returns the text, or an empty text when the mask is empty or its length differs from
                 the click's (the caller then removes the stored mask).
    */
    static juce::String encodeMask (const ClickSample& click);

    /** Gives click the mask stored in text when it decodes to exactly one byte per click sample
        (sample i = byte i / 255); otherwise leaves the click without mask.

        @returns true when a mask was set.
    */
    static bool decodeMask (const juce::String& text, ClickSample& click);

    /** The mask byte of one mask value: clamped to 0..1, times 255, rounded to the nearest
        integer with ties to even (0.5 gives 128). Values that are not numbers give 0. */
    static juce::uint8 maskByte (float value) noexcept;

    ClickCoding() = delete;
};
