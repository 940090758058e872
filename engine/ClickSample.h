#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The click layer's audio (mono or stereo), its rate, its name and an optional duck mask.

    Built privately, then handed over as a shared pointer to const and never changed again, so the
    audio thread, renders and undo snapshots may hold it at the same time.
*/
struct ClickSample
{
    /** The click audio: 1 or 2 channels of n samples (none by default). */
    juce::AudioBuffer<float> buffer;

    /** Empty, or 1 channel of exactly n samples with values 0..1: while the click sounds, the
        oscillator is multiplied by 1 minus the mask at the click's position. A mask of any other
        length counts as absent. */
    juce::AudioBuffer<float> mask;

    /** The rate of the click audio in Hz. */
    double sampleRate = 44100.0;

    /** The name shown for the click. */
    juce::String name;

    /** True when the mask applies (one channel, exactly as long as the click). */
    [[nodiscard]] bool hasMask() const noexcept
    {
        return mask.getNumChannels() >= 1 && buffer.getNumSamples() > 0
            && mask.getNumSamples() == buffer.getNumSamples();
    }
};
