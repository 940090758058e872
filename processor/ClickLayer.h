#pragma once

#include "engine/ClickSample.h"
#include "engine/OscShape.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <memory>

/** The pieces of the click layer that need no processor: making the built-in and blank
    clicks, reading factory and file clicks, naming file clicks, and writing the state
    properties that a click or a source kick leaves.

    The processor's click operations are built from these; they run on the message thread.
*/
struct ClickLayer
{
    ClickLayer() = delete;

    /** The prefix of a factory click's path in the state. */
    static constexpr const char* factoryPrefix = "factory:";

    /** The name of the built-in click. */
    static constexpr const char* builtinClickName = "Built-in click";

    /** The most samples per channel read from a click or kick file: 4 seconds at 384 kHz. */
    static constexpr int maxFileSamples = 4 * 384000;

    /** The most channels a click or kick file may have: far more than any kick or click
        recording holds. Only the first two are read.
    */
    static constexpr unsigned int maxFileChannels = 64;

    /** Registers the readers the click and kick files go through: WAV and AIFF through
        libsndfile (SndfileAudioFormat), FLAC through libFLAC (LibFlacAudioFormat), Ogg Vorbis
        through libvorbisfile (VorbisfileAudioFormat) and MP3 through libmpg123
        (Mpg123AudioFormat). A reader is chosen by the file's extension.
    */
    static void registerFileFormats (juce::AudioFormatManager& manager);

    /** The built-in click: 1764 samples (40 ms) at 44100 Hz, a tone sweeping from 2500 Hz
        towards 700 Hz with a seeded noise burst on top. The same at every call.
    */
    static std::shared_ptr<ClickSample> makeBuiltinClick();

    /** A silent click of floor(0.2 * sampleRate) samples at that rate, named " ", no mask.
        @param sampleRate  the host's rate in Hz (> 0)
    */
    static std::shared_ptr<ClickSample> makeBlankClick (double sampleRate);

    /** True for a regular file, or a link to one: never a folder, a pipe or a device, which
        could block or never end when read, and never a file with an empty path. */
    static bool isRegularFile (const juce::File& file);

    /** Reads at most 4 seconds from the start of an audio file.

        Only a regular file is opened (a link to one is followed). Files of one channel give
        one channel; files of two or more give their first two. The audio is what the file
        holds from the start: a file whose header claims more frames than it holds gives the
        frames it holds, never padding. A compressed file's audio ends where its decoding ends
        (a damaged or cut FLAC or Ogg Vorbis file gives the audio before the damage), and a
        chain of Ogg Vorbis streams ends at the first stream of another rate or channel count.
        NaN and infinite samples are read as silence.

        @param formats    the readers to try (see registerFileFormats)
        @param file       the file
        @param bufferOut  receives the audio (untouched on failure)
        @param rateOut    receives the file's rate in Hz (untouched on failure)
        @param nameOut    receives the file name without extension (untouched on failure)
        @returns false when the file is not a regular file, no reader accepts it (a FLAC or Ogg
                 Vorbis file from which no audio decodes is refused by its reader), it has more
                 than maxFileChannels channels or a rate below 1 Hz, or its reader fails
    */
    static bool readAudioFile (juce::AudioFormatManager& formats, const juce::File& file,
                               juce::AudioBuffer<float>& bufferOut, double& rateOut, juce::String& nameOut);

    /** The bytes a file is read in from disk, whatever the reader asks for at a time. */
    static constexpr int fileReadBufferBytes = 1 << 16;

    /** A reader for the file from the first of formats that takes its name and accepts it, over
        a buffered stream of the file (fileReadBufferBytes at a time); nullptr when none does. */
    static juce::AudioFormatReader* createBufferedReader (juce::AudioFormatManager& formats, const juce::File& file);

    /** The compiled-in click whose resource file name is name + ".wav" (case matters),
        averaged to one channel at the file's rate and named name; nullptr when there is none
        or it cannot be read.
    */
    static std::shared_ptr<ClickSample> readFactoryClick (const juce::String& name);

    /** The names of the compiled-in clicks: each ".wav" resource's file name without its
        extension, ordered by the number its digits make ("Click 2" before "Click 10"), then
        as plain text.
    */
    static juce::StringArray factoryClickNames();

    /** The name of a click read from a file: inside the click folder (at any depth) its path
        relative to that folder up to the last "."; elsewhere its file name without extension.
    */
    static juce::String fileClickName (const juce::File& file, const juce::File& clickFolder);

    /** Writes the click properties of the state for a click and where it came from.

        clickSamplePath holds the path when it is not empty. The audio (clickData, clickScale,
        clickName and, when the mask fits, clickMask) is stored only for a click that has
        samples, is not the built-in click and does not come from the factory; otherwise those
        properties are removed.

        @param state      the processor's state tree
        @param click      the click, may be null
        @param path       a file's full path, "factory:" + a factory click's name, or empty
        @param isBuiltin  true when click is the processor's built-in click
    */
    static void storeClickProperties (juce::ValueTree& state, const ClickSample* click,
                                      const juce::String& path, bool isBuiltin);

    /** Writes sourceData, sourceScale and sourceName for a source kick with samples, or
        removes them when sample is null or empty.
    */
    static void storeSourceProperties (juce::ValueTree& state, const ClickSample* sample);

    /** Writes oscShape (and oscShapeSide when the side table is exactly as long as the table)
        from the shape as handed over, and returns a cleaned copy to publish: its unreliable
        end dropped and its tail computed. A shape that is no wave table removes both
        properties and gives nullptr.
    */
    static std::shared_ptr<const OscShape> storeShapeProperties (juce::ValueTree& state, const OscShape& shape);
};
