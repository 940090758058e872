#pragma once

#include "engine/EnvelopeSet.h"

#include <juce_audio_formats/juce_audio_formats.h>

/** The pieces of the preview render, the WAV export and the tuning that need no processor: the
    kick's root frequency and note, note names, the key-tracking home key, export file names,
    the export folders and the WAV writer that replaces a file only with a complete one.

    The processor's renderPreview, exportToWav, tuneRootToMidi, homeForRoot and setKeyHome are
    built from these; everything runs on the message thread.
*/
struct RenderExport
{
    RenderExport() = delete;

    /** Root frequency in Hz of a curve set whose pitch curve has no points. */
    static constexpr float emptyPitchRootHz = 50.0f;

    /** Bits per sample of an exported WAV file. */
    static constexpr int exportBitDepth = 24;

    /** The kick's root frequency: the value in Hz of the pitch curve's last point, or 50 Hz for
        an empty pitch curve. */
    static float rootHz (const EnvelopeSet& curves) noexcept;

    /** The kick's root note, a real MIDI note number:
        12 * log2 (max (rootHz * 2^(pitchOffset / 12), 1) / 440) + 69, in single precision.
        @param rootHz       root frequency in Hz
        @param pitchOffset  the pitchOffset parameter in semitones
        @returns the note; a root that is not a number counts as 1 Hz
    */
    static float rootMidi (float rootHz, float pitchOffset) noexcept;

    /** A real note number rounded to the nearest whole note, halves to the even neighbour.
        Values that are not numbers give -1; others are first limited to -100000..100000. */
    static int nearestNote (float midi) noexcept;

    /** The note's name with sharps and an octave number, MIDI note 60 being C3 (36 is C1);
        empty for a note outside 0..127. */
    static juce::String noteName (int note);

    /** The key of a note's pitch class in 55..66: 60 + r for r = (note - 60) mod 12 below 7,
        else 48 + r. */
    static int homeKeyFor (int note) noexcept;

    /** "Tolvane_" + the note's name + "_" + (milliseconds mod 100000) + ".wav".
        @param note                     the root note, whole
        @param millisecondsSince1970    the system clock in ms since 1970
    */
    static juce::String exportFileName (int note, juce::int64 millisecondsSince1970);

    /** The folder exports are written to: "Tolvane" in the private per-user temporary folder,
        created when missing (mode 0700 for the latter). An empty File when no such folder
        can be had. */
    static juce::File exportFolder();

    /** Where the export's save dialog starts: "Tolvane.wav" on the user's desktop. */
    static juce::File saveDialogDefault();

    /** Writes audio as a 24-bit WAV file at target, replacing a file of that name only with the
        complete new one.

        The audio goes into a new file beside the target (created exclusively, so no link or
        other file is followed or overwritten), is read back to check its length, and is then
        renamed into place in one step. On any failure the new file is removed and a file that
        was at target before is left as it was. A replaced file keeps its permissions; a new one
        gets the usual mode (0666 less the umask).

        @param target      the file to write
        @param audio       the samples, one or more channels (canonical WAV channel layout)
        @param sampleRate  the file's rate in Hz, above 0
        @returns true when target now holds the whole render
    */
    static bool writeWavReplacing (const juce::File& target, const juce::AudioBuffer<float>& audio,
                                   double sampleRate);
};
