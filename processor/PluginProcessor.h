#pragma once

#include "analysis/SampleAnalysis.h"
#include "engine/ClickSample.h"
#include "engine/EnvelopeSet.h"
#include "engine/KickParams.h"
#include "engine/OscShape.h"
#include "engine/Tolvane.h"
#include "processor/RetireList.h"
#include "processor/RetiringPointer.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

/** The Tolvane instrument as the host sees it: one per plug-in instance.

    It owns everything a kick is made of while the plug-in is loaded: the parameter tree with its
    state properties, the published curves, the live and the offline engine, the click, source and
    oscillator-shape pointers and the editor's MIDI queue.

    Threads: the audio callback only tries its locks (envLock, midiLock) and reads the click,
    source and shape pointers with atomic loads; it never holds the last reference to what it
    lets go (see retired), so nothing is freed there. Everything else is message-thread work. The
    editors read several members directly.
*/
class PelloryProcessor : public juce::AudioProcessor,
                         private juce::ValueTree::Listener,
                         private juce::AudioProcessorValueTreeState::Listener,
                         private juce::AsyncUpdater
{
public:
    /** Builds the output bus, the 43 parameters, the default curves, both engines and the
        built-in formats. */
    PelloryProcessor();
    ~PelloryProcessor() override;

    //=======================================================================
    //==============================================================================
    const juce::String getName() const override { return "Tolvane"; }

    /** Prepares the live engine with the host's rate and block size and the offline engine with
        the host's rate and blocks of 512, and reports the live engine's look-ahead as latency. */
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}

    /** The audio callback: hands over the editor's MIDI, the curves, click and shape, honours a
        requested reset, and renders the block with the live engine. Never waits for a lock and
        allocates nothing in normal playback. Blocks longer than the prepared size are rendered in
        sub-blocks of at most that size; the output follows the buffer's channel count. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 3.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    /** The host's save: the state document of createStateXml, wrapped by copyXmlToBinary into
        destData; destData is left alone when there is no document. (StateDocument.cpp) */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** The host's restore: unwraps the document with UntrustedXml::parseFromBinary and applies
        it with applyStateXml. Data that yields no document (or text the parser must not see)
        changes nothing.
        (StateRestore.cpp) */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** True exactly when the main output is mono or stereo; the input side is not examined. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //=======================================================================
    //==============================================================================
    /** The 43 parameters in host order; called once, by the constructor. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    /** The parameter snapshot the engine reads: current parameter values and cached state
        settings. Only reads; safe on any thread, the audio thread included. */
    KickParams readParams() const noexcept;

    /** The whole kick as one document, root "PelloryState": the state tree's properties as
        attributes, a PARAM child per parameter and, last, an "envelopes" child rebuilt from the
        published curves (five main curves, then one "curve" node with an id per knob curve that
        is on). Built on a copy of the state tree: the live tree is left alone. Null only when
        the parameter tree has no valid state. Host thread or message thread. (StateDocument.cpp) */
    std::unique_ptr<juce::XmlElement> createStateXml();

    /** The curves as last published. Enters envLock only to copy the pointer; work on the result
        outside the lock. Message-thread readers take the curves this way. */
    std::shared_ptr<const EnvelopeSet> getEnvelopes() const;

    /** Queues a note-on for the next audio block (channel 1, sample 0). Message thread.
        @param note      MIDI key; only its low seven bits are kept
        @param velocity  0..1, scaled to 0..127 (nearest, halves to even) and limited
    */
    void triggerNote (int note, float velocity);

    /** Queues a note-off with velocity 0 for the next audio block. Message thread.
        @param note  MIDI key; only its low seven bits are kept
    */
    void releaseNote (int note);

    /** Queues a pitch-wheel message for the next audio block. Message thread.
        @param position  -1..1 (limited); 0 is the centre 8192, +1 gives 16383 and -1 gives 1
    */
    void setBend (float position);

    //=======================================================================
    //==============================================================================
    /** The range of the pitch curve's values in Hz: what the curve editor reaches, 20..4000 Hz of
        sounding pitch, at any pitch offset (a factor of 1/4 to 4). */
    static constexpr float lowestPitchHz = 5.0f;
    static constexpr float highestPitchHz = 16000.0f;

    /** Drops every point that holds a number that is not finite and limits each value to its
        curve's range: lowestPitchHz..highestPitchHz on the pitch curve, 0..1 on the others and
        on the knob curves. Values inside their range are left exactly as they are. */
    static void limitToRanges (EnvelopeSet& set);

    /** A region threshold in Hz as the state holds it (hzAttack, hzPunch or hzBody): the stored
        number, or defaultHz when there is none or it is not finite. */
    static float regionThreshold (const juce::ValueTree& state, const juce::Identifier& property, float defaultHz);

    /** Publishes a curve set to the audio thread and to every reader, the only way curves are
        published. Limits it to its ranges (limitToRanges) and completes it (region thresholds from the state, lock spans for the
        current length at hostSampleRate, key-tracking start, knob-curve flags), swaps it in under
        envLock, and then moves oscHarm, distMix and every knob with a curve of two or more points
        to what the curves say. Message thread (or the thread that calls prepareToPlay).
        @param set  the curves; callers pass a copy or move their working set in
    */
    void setEnvelopes (EnvelopeSet set);

    /** Cuts the span from..to (normalised times) out of every one of the twenty published
        curves: points inside the span go, later points move back by its length, and the set is
        published. The wave table and the click are the caller's to cut.
        @returns false, publishing nothing, unless 0 <= from, to <= 1 and to > from + 1e-5
    */
    bool cutSpan (float from, float to);

    /** Sets a parameter from a plain value through the notifying set, without a gesture, so that
        the host and every listener hear it. The value is limited to the parameter's range and
        snapped to its interval; a value that is not finite sets the parameter's default. An id
        the tree does not hold does nothing. */
    void setParam (const juce::String& id, float plainValue);

    /** setParam inside a begin/end gesture, as an edit of the user's that the host records.
        Message thread, outside any parameter callback. */
    void setParamAsEdit (const juce::String& id, float plainValue);

    /** Copies the nine cached state properties from the state tree into stateCache (defaults
        for absent ones). Called whenever the state tree changes. */
    void refreshStateCache();

    /** Listener of the twelve parameters that move curves: notes a change of distType or fxType
        for the coupling and schedules the asynchronous update. Sets no parameter. Any thread.
        @param newValue  the plain value (for distType and fxType the choice index)
    */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The asynchronous update on the message thread: first makes the other one of distType and
        fxType follow the one that changed last (as an edit the host hears), then rescales the
        curves after a length change, makes the harm, dist and knob curves follow their knobs,
        re-publishes, records a moved crossover, and increments stateVersion. */
    void handleAsyncUpdate() override;

    /** Which of distType and fxType changed last and waits for the other to follow. */
    enum class Coupling { none, fromDistType, fromFxType };

    /** The coupling still to run on the message thread. A change of fxType while loadingState is
        set clears it: a loaded pair stays as loaded. */
    std::atomic<Coupling> pendingCoupling { Coupling::none };

    /** A coupled change made off the message thread (in a host's save or restore) that the host
        has yet to hear of, named by the parameter it followed. */
    std::atomic<Coupling> owedHostEdit { Coupling::none };

    /** Makes the other one of the pair follow the one that changed last: distType moves fxType
        to the same shaper (Off leaves Analog alone); fxType moves distType to its shaper (Analog
        to Off). On the message thread the change is an edit inside a gesture; on a host's thread
        (its save or restore completing the update) it is set at once and reported to the host
        as an edit by the next update on the message thread. Never called from a parameter
        callback or the audio thread. */
    void applyPendingCoupling();

    /** Any change in the state tree refreshes the state cache. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    /** Replacing the state tree refreshes the state cache. */
    void valueTreeRedirected (juce::ValueTree&) override;

    //==============================================================================
    /** Encodes a click's audio as the state keeps it: standard base-64 (RFC 4648) of one 24-bit
        FLAC stream whose samples were divided by a scale so that none exceeds full scale.
        Static; message thread.

        @param click     the click; not changed
        @param scaleOut  set to the factor the stored samples were divided by (1 or more)
        @returns the audio text, or an empty text when the FLAC writer refuses the click's rate
                 or channel count.
    */
    static juce::String encodeClick (const ClickSample& click, float& scaleOut);

    /** Decodes audio text into a new click without mask. The text is untrusted: at most
        ClickCoding::maxDecodedSamples per channel are allocated, whatever the stream claims.
        Static; message thread.

        @param text   standard base-64 text of a FLAC stream
        @param scale  the stored scale; samples are multiplied by it when it is above 1 and
                      finite
        @param name   the name the new click gets
        @returns the click (at most 2 channels, the stream's first two), or nullptr when the text
                 is not standard base-64, is not a readable FLAC stream, or holds no samples.
    */
    static std::shared_ptr<ClickSample> decodeClick (const juce::String& text, float scale,
                                                     const juce::String& name);

    //==============================================================================
    /** Installs a click layer and writes its state properties: the path, and the audio only for
        a click that exists nowhere else (not built-in, not from the factory). Publishes it to the
        audio thread and moves stateVersion. Message thread.
        @param click  the click, may be null (the voice then plays its own noise burst)
        @param path   a file's full path, "factory:" + a factory click's name, or empty for a
                      click that exists only in memory
    */
    void setClickSampleBuffer (std::shared_ptr<const ClickSample> click, const juce::String& path);

    /** Installs a silent click of 0.2 s at the host's rate, for the draw tools to fill. */
    void setBlankClick();

    /** Installs a compiled-in click by its name ("Click 4"; letter case matters).
        @returns false, changing nothing, when there is no such click or it cannot be read
    */
    bool loadFactoryClick (const juce::String& name);

    /** Installs a click read from an audio file (at most 4 s, mono or stereo at the file's rate),
        named by its path inside the click folder, or by its file name elsewhere.
        @returns false, changing nothing, when the file is not a readable audio file
    */
    bool loadClickSample (const juce::File& file);

    /** Goes back to the built-in click. */
    void clearClickSample();

    /** Reads at most 4 seconds of a regular audio file: one channel, or the first two of a file
        with more, as ClickLayer::readAudioFile reads it (the frames the file holds, whatever its
        header claims). The outputs are untouched on failure.
        @returns false when the file is not a regular file or no reader accepts it
    */
    bool readMonoFile (const juce::File& file, juce::AudioBuffer<float>& bufferOut,
                       double& rateOut, juce::String& nameOut);

    /** Keeps the imported kick for re-analysis and in the state; null clears it. */
    void setSourceSample (std::shared_ptr<const ClickSample> sample);

    /** Stores a wave table in the state as handed over and publishes a cleaned copy; a shape that
        is no wave table removes the wave table. */
    void setOscShape (const OscShape& shape);

    //=======================================================================
    //==============================================================================
    // The stereo parts of an import (StereoSide.cpp). Message thread.

    /** The one-channel mix an analysis reads: the plain average of all channels, or an exact
        copy of a buffer with one channel or none. */
    static juce::AudioBuffer<float> monoMix (const juce::AudioBuffer<float>& source);

    /** Gives a SAMPLE result with a one-channel top a two-channel top (left, right) whose mid is
        the mono top and whose side is the source's own side, lined up with the analysis's trim
        start and divided by its peak. Changes nothing unless the result is ok, the source has
        two or more channels and the top has exactly one channel with samples.
        @param result  the analysis of mono
        @param source  the sample as read from its file
        @param mono    the mix that was analysed (monoMix (source))
    */
    static void stereoResidual (SampleAnalysis::Result& result, const juce::AudioBuffer<float>& source,
                                const juce::AudioBuffer<float>& mono);

    /** Replaces the side table of a SYNTHESIS result: for every row of its wave table, the
        source's side signal over the same oscillator cycle, relative to the level the voice gives
        the row. Renders the analysed kick once on a private engine that traces the oscillator's
        phase, row and row level, and lines the source up with it from the analysis's trim start.
        The side table stays empty for a mono source, a shape that is no wave table, or a source
        without side signal.
        @param result      the analysis of monoMix (source) at sourceRate
        @param source      the sample as read from its file
        @param sourceRate  its sample rate in Hz
    */
    void buildOscSide (SampleAnalysis::Result& result, const juce::AudioBuffer<float>& source, double sourceRate);

    //==============================================================================
    /** Imports a kick file as the current kick: reads at most 4 s of it (WAV, AIFF, FLAC, Ogg
        Vorbis or MP3; one channel, or the first two) and runs applyChoice as a new kick. A
        successful import forgets the remembered SYNTHESIS state (synthMemory). Message thread.
        (KickImport.cpp)
        @param choice  0 SAMPLE, 1 SYNTHESIS, 2 sampler
        @returns empty on success, else the reason: "Cannot read this file" or a message of
                 applyChoice
    */
    juce::String importWithChoice (const juce::File& file, int choice);

    /** Makes a kick sample the current kick under a choice, publishes the new curves, wave table
        and click, stores the sample as the source kick, and records one undo step that holds the
        whole previous kick (document and click). Every path requests an engine reset.

        On failure nothing is published, nothing is recorded, and importChoice and fromRender are
        given back; the message is returned unchanged for the caller to show.

        @param sample    the kick (1 or 2 channels at its own rate)
        @param choice    0 SAMPLE, 1 SYNTHESIS, 2 sampler
        @param fromFile  true for a new kick; false re-analyses the stored source under the choice
        @returns empty on success, else "Sample too short" or the analysis's message
    */
    juce::String applyChoice (std::shared_ptr<const ClickSample> sample, int choice, bool fromFile);

    /** The analysis settings of the current kick: the crossover from importSplit, the top mode
        from the state property importMode (0 when absent), SYNTHESIS when the kick's choice is 1;
        the other members keep their defaults. */
    SampleAnalysis::Settings analysisSettings() const;

    /** The top mode the state property importMode holds: 0, 1 or 2, and 0 for anything else
        (a missing, damaged or out-of-range value). */
    static int storedImportMode (const juce::ValueTree& state);

    /** Writes the behaviour flags of a new kick into the state: shapeTilt, kickFilter, driveSoft,
        softRetrigger, fxSerial and clickSoft 1, driveScale 0.5, keyHome 60. */
    void markNewState();

    /** Sets the 31 sound-shaping parameters an import starts from to their layout defaults;
        length, oscPhase, importSplit, the master filters and the bend, porta, legato and glide
        controls are left alone. */
    void resetControlsForImport();

    //==============================================================================
    // Re-analysis and mode switching (Reanalysis.cpp). Message thread.

    /** Analyses the stored source kick again under the current crossover and choice and replaces
        the analysed parts of the kick: the pitch and amp curves (laid out for the present length),
        the wave table, oscPhase, importLP and, for a forced re-split or while the click is the
        import's top, the click. Everything else the user made stays.

        A crossover move (not forced) records one full undo step per run of re-splits at most
        1500 ms apart, before the first of them changes anything. A forced re-split belongs to a
        switch of choice, which records its own step.

        @param force  true for a switch of choice: the click is replaced whatever it is
        @returns empty on success or without a source, else the analysis's message (nothing but
                 cachedImportSplit has changed then)
    */
    juce::String resplit (bool force);

    /** Switches the imported kick to another choice. A SYNTHESIS kick switched away is kept whole
        in the state property synthMemory, and switching back restores that document exactly
        (when it is a state document) instead of analysing again. Records one full undo step.
        @param choice  0 SAMPLE, 1 SYNTHESIS, 2 sampler
        @returns empty on success, "No imported kick to re-analyse" without a source, or a
                 message of applyChoice
    */
    juce::String reanalyseWithChoice (int choice);

    //==============================================================================
    // Imports from the kick's own render and direct import (RenderImports.cpp). Message thread.

    /** Renders the current kick at its home key and imports the render as a SYNTHESIS kick; the
        render goes through a WAV file in the private temporary folder that is removed again on
        every path. Sets fromRender to 1 on success.
        @returns empty on success, "Cannot write the kick", or a message of importWithChoice
    */
    juce::String synthesizeFromRender();

    /** As synthesizeFromRender, importing the render as a SAMPLE kick. */
    juce::String sampleFromRender();

    /** Imports a kick file as a SAMPLE kick with the caller's analysis settings, except the
        crossover, which is always importSplit; remembers the file as importedTop when it gives a
        top (a mono one). Records one full undo step; raises no engine reset.
        @returns empty on success, "Cannot read this file", or the analysis's message; on failure
                 only cachedImportSplit may have changed
    */
    juce::String importKickSample (const juce::File& file, const SampleAnalysis::Settings& settings);

    //==============================================================================
    /** The user's preset folder, chosen once per process (shared by all instances). */
    static juce::File presetDirectory();

    /** Empty when the folder exists or could be made and a file could be written in it, else
        the problem. */
    static juce::String writeProblem (const juce::File& folder);

    /** The problems of the preset folder candidates the last search rejected. */
    static const juce::String& presetDirProblem();

    /** The click folder inside the preset folder, created when missing. */
    static juce::File clickDirectory();

    //=======================================================================
    //==============================================================================
    /** Every preset name of the user folder, the system folder and the factory archive, a user
        preset hiding a system or factory preset of the same name, sorted ignoring letter case.
        Message thread. */
    juce::StringArray listPresets() const;

    /** Saves the current kick as a user preset.

        The typed name is cleaned (PresetLibrary::cleanTypedName); "/" in it makes sub-folders
        of the user's preset folder. The document carries the cleaned name and no window scale.
        It is written beside the target and renamed into place, so a failed save leaves an
        existing preset of that name as it was; presetName takes the cleaned name only when
        the save succeeded. Message thread.
        @returns the empty text on success, else a message for the user: "Type a name for the
                 preset", "Cannot read the current kick", the folder's full path with its
                 problem, "Cannot create …", "Cannot write …" or "The preset was not written: …"
    */
    juce::String savePreset (const juce::String& name);

    /** Loads a preset by name: the user's file, else the system folder's, else the factory
        archive's entry of exactly that name (see PresetLibrary::readPreset). A document with
        another root than "PelloryState" is not loaded. A load records one full undo step
        (with the whole document) first, keeps the instance's window scale, and sets presetName.
        Message thread.
        @returns true when a preset was found and applied; false changes nothing (no undo step,
                 presetName as it was)
    */
    bool loadPreset (const juce::String& name);

    /** INIT: a blank SYNTHESIS kick. Clears both undo stacks (INIT records no step), sets every
        parameter to its default, publishes the default curves with a flat pitch at 65.406 Hz
        (C1) and a flat click level at 1, drops the source kick and the wave table, marks the
        state as a new kick with importChoice 1, installs a blank click with the click on, and
        empties presetName. Message thread. */
    void initPreset();

    //==============================================================================
    /** The user's clicks: every .wav, .aif, .aiff and .flac file under the click folder, named
        by its path in the folder up to the last "." with "/" between folders, sorted ignoring
        letter case. Message thread. (ClickLibrary.cpp) */
    juce::StringArray listClicks() const;

    /** Installs the first user click whose name (its path in the click folder up to the last
        ".") equals name exactly. Message thread.
        @returns false, changing nothing, when none does or its file cannot be read
    */
    bool loadClickByName (const juce::String& name);

    /** The compiled-in click names in the order of their numbers ("Click 1" ... "Click 11"). */
    static juce::StringArray factoryClickNames();

    /** Saves the current click into the click folder as a 24-bit WAV file named by the typed
        name (cleaned as every typed file name; "/" makes sub-folders) and installs it from there.
        A masked click is saved with the oscillator ducking folded in; the saved audio peaks at
        0.999 at most. The file is written beside the target and renamed onto it when complete,
        so a failed save leaves an existing click of that name as it was. Message thread.
        @returns the empty text on success, else the message for the user
    */
    juce::String saveClickToLibrary (const juce::String& name);

    //==============================================================================
    /** Writes one finished draw stroke into the click layer of a SYNTHESIS kick (DrawnWave.cpp).

        COMPLEX and SMOOTH make the output follow the drawn line under the stroke, with the
        oscillator ducked there by the click's mask; ERASER smooths the click layer under the
        stroke and leaves the mask alone; FADE fades the kick in from the note start (drawn left
        to right) or out to the end of the click layer (drawn right to left). With the click off
        or absent, a blank click with neutral click controls is installed first (one undo step
        without the click). A successful stroke records an undo step with the previous click,
        publishes the new click without a file path and moves stateVersion. Renders the kick
        once on the offline engine. Message thread.

        @param points       the stroke as (seconds from the note start, amplitude -1..1),
                            ordered by time; fewer than two points do nothing
        @param tool         the EnvelopeEditor::DrawTool number: 0 complex, 1 smooth, 2 eraser,
                            3 fade; any other number works as smooth
        @param rightToLeft  the stroke was drawn from right to left (read by fade only)
        @returns the empty text on success, else "Draw works on the click of a SYNTHESIS kick"
                 or "Zoom in on the click to draw"
    */
    juce::String applyDrawnWave (const std::vector<std::pair<float, float>>& points, int tool, bool rightToLeft);

    //=======================================================================
    //==============================================================================
    /** Makes a state document the current kick: migrates a document of the older layout, fills
        in missing parameters, replaces the state tree, and rebuilds the curves, the source kick,
        the wave table and the click layer from it. A root other than "PelloryState" (in any
        letter case) changes nothing. Records no undo step. Message thread. (StateRestore.cpp) */
    void applyStateXml (const juce::XmlElement& xml);

    /** One undo step: the kick at the moment an edit began. Copies share the click and the
        document (both immutable). */
    struct Snapshot
    {
        /** A full copy of the published curves. */
        EnvelopeSet envelopes;

        /** The length parameter in ms. */
        float length = 600.0f;

        /** The pitchOffset parameter in semitones. */
        float pitchOffset = 0.0f;

        /** The click layer when the step was taken with the click (it may then be null). */
        std::shared_ptr<const ClickSample> click;

        /** Every ranged parameter's id and normalised value (0..1), in parameter order. */
        std::vector<std::pair<juce::String, float>> params;

        /** The whole state document for a full step; null otherwise. */
        std::shared_ptr<const juce::XmlElement> stateXml;

        /** True when the step was taken with the click. */
        bool withClick = false;
    };

    /** The most steps the undo stack keeps; a push beyond it drops the oldest. */
    static constexpr size_t maxUndoSteps = 64;

    /** A snapshot of the current kick; changes nothing (a document is built with createStateXml).
        (UndoHistory.cpp) */
    Snapshot takeSnapshot (bool withClick, bool withDocument);

    /** Records an undo step of the current kick and clears the redo stack. Call it before an edit
        changes anything.
        @param withClick     also keep the click layer (before the draw tools rewrite it)
        @param withDocument  a full step: keep the whole state document, for operations that
                             replace more than curves and parameters (presets, imports), so that
                             undo gives back exactly the kick before
    */
    void pushUndo (bool withClick, bool withDocument = false);

    /** Records a step taken earlier (an import takes its snapshot before it changes anything),
        under the rule of pushUndo. */
    void pushUndoStep (Snapshot step);

    /** Makes the kick what the step holds: a full step applies its document and requests an
        engine reset; other steps set the parameters, publish the curves and, when the step has
        one, the click. */
    void applySnapshot (const Snapshot& step);

    /** Steps back one edit; the current kick goes onto the redo stack. Nothing when empty. */
    void undo();

    /** Steps forward one undone edit; the mirror of undo. Nothing when empty. */
    void redo();

    //==============================================================================
    /** Renders the whole kick once on the preview engine, with the current click, shape,
        curves and parameters. Message thread. (RenderExport.cpp)
        @param buffer  receives the render (sized by the engine: one or two channels)
        @param note    MIDI key; below 0 means the state's keyHome (36 when absent)
    */
    void renderPreview (juce::AudioBuffer<float>& buffer, int note);

    /** Renders the whole kick once on the preview engine, holding previewLock, with the given
        click, parameters and curves and the current shape. Message thread. (RenderExport.cpp)
        @param buffer  receives the render (sized by the engine: one or two channels)
        @param note    MIDI key
    */
    void renderPreviewWith (juce::AudioBuffer<float>& buffer, int note, std::shared_ptr<const ClickSample> click,
                            const KickParams& params, const EnvelopeSet& curves);

    /** Renders the kick and writes it as a 24-bit WAV file at the host's rate into "Tolvane" in
        the private temporary folder, named "Tolvane_" + root note name + "_" + milliseconds mod
        100000 + ".wav". A file of that name is replaced only by a complete new one.
        @param note  as for renderPreview
        @returns the written file, or an empty File when the folder or the file could not be made
                 or written
    */
    juce::File exportToWav (int note);

    /** Records a plain undo step and moves pitchOffset (limited to -24..24 semitones) so that the
        kick's root lands on a note.
        @param note  MIDI note number; a value that is not a number does nothing
    */
    void tuneRootToMidi (float note);

    /** The key-tracking home key for the kick's root (pitch curve alone): the key of its pitch
        class in 55..66. */
    int homeForRoot() const;

    /** Sets the state property keyHome (no undo). */
    void setKeyHome (int key);

    //==============================================================================
    /** The developer's state self-test: runs every state, library, import, drawing, playback
        and stereo check on test processors of its own (never this one) with the kick file given, and returns the Dutch
        report, one line per check and "STATE TEST OK" or "STATE TEST FAILED" last. Blocks until
        done. Message thread. (diagnostics/StateSelfTest.cpp)
        @param sampleFile  a mono WAV file of a kick
    */
    static juce::String runStateSelfTest (const juce::File& sampleFile);

    //==============================================================================
    /** State properties cached for the audio thread (copies of the state-tree properties of the
        same names, with their defaults when absent). */
    struct StateCache
    {
        std::atomic<float> driveScale { 1.0f };
        std::atomic<int> shapeTilt { 0 };
        std::atomic<int> keyHome { 36 };
        std::atomic<int> kickFilter { 0 };
        std::atomic<int> driveSoft { 0 };
        std::atomic<int> softRetrigger { 1 };
        std::atomic<int> fxSerial { 0 };
        std::atomic<int> clickSoft { 0 };
        std::atomic<int> importChoice { 0 };
    };

    /** The parameter tree "PelloryState": the 43 parameters, and the kick's non-parameter
        settings as properties of its state tree. No undo manager. */
    juce::AudioProcessorValueTreeState parameters;

    /** Guards publishedEnvelopes: writers and message-thread readers enter it just to swap or
        copy the pointer; the audio thread only tries it. */
    juce::SpinLock envLock;

    /** The curves as last published (immutable once published). */
    std::shared_ptr<const EnvelopeSet> publishedEnvelopes;

    /** Name of the current preset; empty when none. */
    juce::String presetName;

    /** Nine state properties cached for readParams. */
    StateCache stateCache;

    /** True while a state document or an undo step is being applied. */
    std::atomic<bool> loadingState { false };

    /** Incremented whenever the kick changed; the editors poll it. */
    std::atomic<int> stateVersion { 0 };

    /** Set by operations that replace the kick; the audio thread consumes it and resets the live
        engine. */
    std::atomic<bool> resetRequested { false };

    /** Set by parameterChanged, cleared when the asynchronous update starts: true while a
        parameter change has not yet reached the curves. */
    std::atomic<bool> updatePending { false };

    /** Keeps the asynchronous update apart from the host's save and restore. Most hosts call
        those on the message thread, but a Linux VST3 host calls them on its own thread while the
        plug-in's message thread runs the update; neither may see the other's work half done.
        Never taken by the audio thread. */
    juce::CriticalSection updateLock;

    /** Millisecond counter (juce::Time::getMillisecondCounter) at the last audio block that held
        a note-on with a velocity above 0; 0 before the first. */
    std::atomic<std::uint32_t> lastNoteOnMs { 0 };

    /** Undo steps, the newest last (at most maxUndoSteps), and the steps undone since the
        last new edit. Message thread only. */
    std::vector<Snapshot> undoStack, redoStack;

    /** Kick length in ms for which the published curves are laid out. */
    float cachedLength = 600.0f;

    /** The engine of the audio callback. */
    Tolvane liveEngine;

    /** The engine of offline renders on the message thread, always in blocks of 512; render
        with it while holding previewLock. */
    Tolvane previewEngine;

    /** Readers of click and kick files (ClickLayer::registerFileFormats). */
    juce::AudioFormatManager formatManager;

    /** Keeps the replaced curves, clicks, sources and shapes the audio thread may still hold,
        so that they are freed off the audio thread. Every replacement goes through it: setEnvelopes
        for the curves, store() of the pointers below for the rest. */
    RetireList retired;

    /** The current click layer. Read with atomic loads; a store retires the previous click. */
    RetiringPointer<ClickSample> activeClick { retired };

    /** The imported kick kept for re-analysis; empty when none. Like activeClick. */
    RetiringPointer<ClickSample> sourceSample { retired };

    /** The current oscillator shape; empty when none. Like activeClick. */
    RetiringPointer<OscShape> activeShape { retired };

    /** importSplit value (Hz) of the last body/top split. */
    float cachedImportSplit = 600.0f;

    /** Millisecond counter at the last re-split. */
    std::uint32_t lastResplitMs = 0;

    /** The millisecond counter the re-split's undo rule reads; tests may put a clock of their
        own here. */
    std::function<std::uint32_t()> millisecondCounter { &juce::Time::getMillisecondCounter };

    /** The fallback click layer. */
    std::shared_ptr<const ClickSample> builtinClick;

    /** The audio thread's own reference to the curves it renders with; empty until the first
        block that took envLock. Audio thread only. */
    std::shared_ptr<const EnvelopeSet> audioEnvelopes;

    /** Display name of the current click. */
    juce::String clickName { "Built-in click" };

    /** MIDI queued by the editor, all at sample 0; guarded by midiLock. */
    juce::MidiBuffer pendingMidi;

    /** Guards pendingMidi: locked by the note queue, only tried by the audio thread. */
    juce::CriticalSection midiLock;

    /** Sample rate in Hz of the last prepareToPlay, which the host may call from its own thread
        while the message thread reads the rate. */
    std::atomic<double> hostSampleRate { 44100.0 };

    /** Guards previewEngine: prepareToPlay re-prepares it on the host's thread while the message
        thread may render with it. Never taken by the audio thread. */
    juce::CriticalSection previewLock;

private:
    /** Renders the block with the live engine in pieces of at most the prepared size. */
    void renderWithLiveEngine (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                               const KickParams& params, const EnvelopeSet& envelopes) noexcept;

    /** Runs the asynchronous update here and now while one is pending (and the ones it
        schedules in turn, a few at most), so that what follows sees the curves laid out for the
        parameters already set. Takes updateLock. */
    void completePendingUpdates();

    /** The current plain value of a parameter, 0 for an id the tree does not hold. */
    float parameterValue (const juce::String& id) const;

    /** Derives the click layer again from the top of the kick file a restored state names. On
        any failure (unreadable file, analysis error, empty top) the click stays as it was. */
    void restoreImportedTop (const juce::File& file);

    /** Start-up: loads the first listed preset whose last "/" part is "default" in any letter
        case, then empties both undo stacks, so a new instance begins without history. */
    void loadStartupPreset();

    /** Adds one three-byte channel message at sample 0 to the editor's queue. */
    void queueMidi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

    /** The parameters readParams reads, as the tree's raw value atomics, in the order of
        KickParams::Sources. */
    std::array<std::atomic<float>*, 39> rawParams {};

    /** Block size given to the last prepareToPlay (0 before the first). */
    int preparedBlockSize = 0;

    /** The host's events of one sub-block, reserved in prepareToPlay. */
    juce::MidiBuffer subBlockMidi;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PelloryProcessor)
};
