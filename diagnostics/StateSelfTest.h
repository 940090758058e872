#pragma once

#include "diagnostics/AllocationHook.h"
#include "processor/PluginProcessor.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

/** The state self-test: proves on a real kick sample that a kick survives host save and
    restore, presets, the click library, the imports and the switches between them, the draw
    tools, INIT, key tracking, the reset of controls on import, the kick-filter flag of older
    states, an audio callback that does not allocate, the re-import of its own render, and
    stereo kicks and their export, and writes one Dutch report line per check.

    PelloryProcessor::runStateSelfTest makes one of these and runs it. The test builds its own
    processors (never the host's), drives them through the editor's operations, renders offline
    and compares the renders. Every import reads a copy of the kick, "kick.wav" in the run's work
    folder, which is deleted right after, so the restores that follow run without the source
    file on disk. Each run makes a new, empty work folder "tolvane-statetest-" plus a unique
    suffix in the private temporary folder, so nothing an earlier or a parallel run left behind
    is ever read; it is removed at the end.

    The report: one line per check, "  ok   " or "  FAIL " followed by the check's text; info
    lines beginning with two blanks; and last "STATE TEST OK" or "STATE TEST FAILED". Lines end
    in "\n" here; the progress file (TOLVANE_STATETEST_PROGRESS) gets them as "\r\n".

    Message thread only; a run blocks until every check is done.
*/
class StateSelfTest
{
public:
    /** @param sampleFile  the kick to test with: a mono WAV file of ordinary length */
    explicit StateSelfTest (const juce::File& sampleFile);

    /** Deletes whatever test processors are still held. */
    ~StateSelfTest();

    /** Runs every check in its fixed order and returns the report. Call once. */
    juce::String run();

    //==============================================================================
    /** Makes a new, empty folder "tolvane-statetest-" + a unique suffix in the private temporary
        folder, with mode 0700; an empty File when none can be made. */
    static juce::File makeWorkFolder();

    /** Records one check: appends "  ok   " or "  FAIL ", the text and "\n" to the report,
        clears allPassed() on a failure, and writes the report so far to the file named by
        TOLVANE_STATETEST_PROGRESS when that is set and not empty (read anew at every check). */
    void check (bool ok, const juce::String& text);

    /** Records a check that could not be measured here: appends "  skip ", the text and "\n" and
        writes the progress as check() does, leaving allPassed() as it was. */
    void skip (const juce::String& text);

    /** Appends an info line ("  " + text + "\n"); it changes no result and writes no progress. */
    void info (const juce::String& text);

    /** Ends the run: removes the work folder (links inside are not followed), appends the final
        line, deletes the processors kept to the end, and returns the report. */
    juce::String finish();

    /** The report so far. */
    const juce::String& report() const noexcept { return text; }

    /** False as soon as one check failed. */
    bool allPassed() const noexcept { return allOk; }

    //==============================================================================
    /** The largest absolute difference of the first channels, sample by sample, in single
        precision; 1e9 when the lengths differ, 0 for two empty renders. Differences that are not
        numbers are passed over, so the result is never NaN (it may be infinite). */
    static float maxDiff (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

    /** The largest absolute sample of the first channel from sample `from` up to, not including,
        min (to, length); 0 for an empty range. Samples that are not numbers are passed over. */
    static float peakIn (const juce::AudioBuffer<float>& buffer, int from, int to);

    /** A measure with exactly `places` decimals in fixed notation (1 to 6). */
    static juce::String fixed (double value, int places);

    /** A measure in plain form: at most six significant digits, as a default C++ stream writes
        it (20000 gives "20000"). */
    static juce::String plain (double value);

    /** Size in whole kilobytes, the remainder dropped. */
    static juce::String kilobytes (size_t bytes);

    /** The largest absolute difference of the first channels from sample `from` up to, not
        including, `to`, the end cut to the shorter render; 0 for an empty range. Differences
        that are not numbers are passed over. */
    static float diffIn (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to);

    /** The largest jump between neighbouring samples of the first channel, |r[i] - r[i-1]| for
        i from 87 up to, not including, min (153, length): how rough the drawn stretch of 1.8 to
        3.2 ms is at 48 kHz. 0 below 88 samples; jumps that are not numbers are passed over. */
    static float roughness (const juce::AudioBuffer<float>& buffer);

    /** The energy above 1 kHz: the sum of squares, in double precision, of the first channel
        after a zero-phase high-pass at 1000 Hz (the render is taken to be at 48 kHz). NaN when a
        sample is not a number. */
    static double highBand (const juce::AudioBuffer<float>& buffer);

    /** How stereo a render is: sqrt (sum (L - R)^2 / max (sum (L + R)^2, 1e-12)) over the first
        two channels, in double precision; 0 for fewer than two channels. NaN when a sample is
        not a number. */
    static double sideToMid (const juce::AudioBuffer<float>& buffer);

    /** True when both the silent and the sounding block were counted and allocated nothing.
        A count of -1 (nothing could be counted) proves nothing and is not allocation-free. */
    static bool allocationFree (int silentBlock, int soundingBlock) noexcept
    {
        return silentBlock == 0 && soundingBlock == 0;
    }

    /** Records the allocation check from the counts of its five windows (-1 for a window that
        could not be counted): the info line with the counts and the check on the silent and
        the sounding block; or, when nothing could be counted, an info line and a skipped
        check that say so, since no count proves nothing either way. */
    void recordAllocations (int silent, int withNote, int sounding, int readParams, int tryGet);

    /** A draw stroke of steps + 1 points: x = (i * span) / steps + start seconds (in single
        precision), y = shape (i). */
    template <typename Shape>
    static std::vector<std::pair<float, float>> stroke (int steps, float start, float span, Shape&& shape)
    {
        std::vector<std::pair<float, float>> points;

        for (int i = 0; i <= steps; ++i)
            points.emplace_back (((float) i * span) / (float) steps + start, shape (i));

        return points;
    }

    //==============================================================================
    /** A new processor, prepared with the rate (Hz) and block size; it starts from the default
        preset as every new processor does. */
    static std::unique_ptr<PelloryProcessor> freshProcessor (double sampleRate, int blockSize);

    /** A new processor, not prepared, that has restored the host state of source. */
    static std::unique_ptr<PelloryProcessor> restoredCopy (PelloryProcessor& source);

    /** A new processor, not prepared, that has restored a state block. */
    static std::unique_ptr<PelloryProcessor> restoredFrom (const juce::MemoryBlock& state);

    /** Runs the asynchronous update of a processor here and now (the length rescale, the curves
        that follow knobs, a re-split and the publication), as the checks do after setting
        parameters. */
    static void flush (PelloryProcessor& processor);

    /** Renders the kick of a processor at a note (36 unless given). */
    static juce::AudioBuffer<float> render (PelloryProcessor& processor, int note = 36);

    /** The analysis settings the test imports with: crossover 600 Hz, top mode 0, 3 s. */
    static SampleAnalysis::Settings importSettings();

    /** A file of that name in the work folder; an empty File when there is no work folder. */
    juce::File workFile (const juce::String& name) const;

    /** "kick.wav" in the work folder (an empty File when there is none). */
    juce::File kickCopy() const;

    /** Copies the kick file to kickCopy().
        @returns false when the copy failed: nothing is left at kickCopy() then, and the import
                 that would read it counts as failed */
    bool makeKickCopy();

    //==============================================================================
    /** Counts the heap blocks handed out while work runs, on any thread of the process: the
        allocation hook is set to Counter::log only for the duration of the call.
        The hook that was set before is set again afterwards.
        @returns the count, or -1 when the process has no allocation layer that reports to the
                 hook (see AllocationHook), so that nothing can be counted
    */
    template <typename Work>
    static int allocationsDuring (Work&& measured)
    {
        if (! AllocationHook::isMeasurable())
            return -1;

        const auto previous = AllocationHook::installed();
        mallocCount.store (0);
        AllocationHook::install (&Counter::log);
        measured();
        AllocationHook::install (previous);
        return mallocCount.load();
    }

    /** The hook the allocation window installs. */
    struct Counter
    {
        /** Adds 1 to mallocCount when type has the allocation bit (2); the rest is not read. */
        static void log (std::uint32_t type, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                         std::uintptr_t, std::uint32_t) noexcept;
    };

    /** The count of the last allocation window; 0 when the plug-in is loaded. */
    static std::atomic<std::int32_t> mallocCount;

private:
    /** The state, library and import checks: host state of an imported kick, a click carried
        by a preset, the factory click, the crossover re-split, the SYNTHESIS import and its
        switches, and an editing flow. (StateSelfTestLibrary.cpp) */
    void restoreOfImportedKick();
    void clickCarriedByPreset();
    void factoryClick();
    void crossoverResplit();
    void synthesisImport();
    void editingFlow();

    /** The drawing, playback and stereo checks: the draw tools on a SYNTHESIS kick and INIT
        (one processor for both), key tracking from a point, the reset of controls on import, the
        kick-filter flag of older states, the allocation-free audio callback, a drawn SYNTHESIS
        kick back to SAMPLE, and stereo and mono kicks with their export.
        (StateSelfTestPlayback.cpp) */
    void drawTools (PelloryProcessor& k);
    void initAfterDrawing (PelloryProcessor& k);
    void keytrackFromPoint();
    void resetOnImport();
    void kickFilterFlag();
    void sampleBack();
    void stereoAndMono();

public:
    /** The allocation check: four blocks of a fresh processor at 44.1 kHz, then counting windows
        around a silent block, a note-on block, a sounding block, readParams and a try of the
        curve lock. With TOLVANE_STATETEST_ALLOCATE set to "1" the silent and the sounding block
        each make one operator new and one malloc block on purpose, to prove that the counter
        sees them; normal playback never does this. (StateSelfTestPlayback.cpp) */
    void allocationFreeCallback();

private:
    /** Writes the report so far to TOLVANE_STATETEST_PROGRESS when that is set. */
    void writeProgress();

    juce::File sampleFile;

    /** The folder the checks of this run write their files into, made new and empty by run()
        with makeWorkFolder(); an empty File before run() or when no folder could be made (every
        kick copy then fails). */
    juce::File work;

    juce::String text;
    bool allOk = true, progressFailureShown = false;

    /** The processors that live until the end: the import processor, its restored copy, the
        preset processor and the factory-click processor. */
    std::unique_ptr<PelloryProcessor> importer, restored, presetLoaded, factoryRestored;

    JUCE_DECLARE_NON_COPYABLE (StateSelfTest)
};
