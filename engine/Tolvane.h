#pragma once

#include "engine/ClickSample.h"
#include "engine/EnvelopeSet.h"
#include "engine/KickParams.h"
#include "engine/OscShape.h"
#include "engine/TptSvf.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class EnvelopeCursor;

/** The real-time kick engine: turns MIDI, a parameter snapshot and a curve set into audio.

    Two voice slots (the current voice and a tail voice that fades out after a release or a soft
    retrigger) feed one bus each; each bus runs through its own effect chain. A third bus carries
    the side signal of stereo clicks and stereo wave tables past the chains. The whole output is
    delayed by a short look-ahead, so that a hard retrigger can fade out the old sound before the
    new onset.

    Life cycle: prepare() before the first process() or renderOneShot(); reset() stops all sound.
    Each engine is driven by one thread at a time; only bendValue and playingNote may be read
    from other threads.
*/
class Tolvane
{
public:
    class FxChain;

    Tolvane();
    ~Tolvane();

    /** Sizes the buses, filters, chains and the look-ahead ring, then resets.
        @param sampleRate        engine rate in Hz (> 0)
        @param maximumBlockSize  the longest block process() will be given, in samples (> 0)
    */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Stops all sound at once: voices idle, chains reset, rings cleared, held keys, last key and
        bend forgotten. bendValue and playingNote keep their values. */
    void reset();

    /** Renders one block into every channel of buffer, replacing its content. With two or more
        channels, channel 0 is mid - side and channel 1 mid + side; a one-channel buffer gets the
        mid signal only. Allocates nothing.
        @param buffer      the block; no longer than the prepared maximum block size
        @param midi        the block's MIDI events (sample positions within the block)
        @param params      the block's parameter snapshot
        @param envelopes   the curves to play
    */
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                  const KickParams& params, const EnvelopeSet& envelopes);

    /** Offline render of one kick at full velocity on a MIDI key: the kick's length plus 50 ms,
        without the look-ahead delay. Two channels (left, right) when the click or the shape is
        stereo, else one. Resets the engine before and after. Allocates.
        @param out        resized to the channel count and the kick's length in samples
        @param note       MIDI key (masked to 0..127)
    */
    void renderOneShot (juce::AudioBuffer<float>& out, int note, const KickParams& params,
                        const EnvelopeSet& envelopes);

    /** Replaces the wave-table shape, releasing the previous one. */
    void setShape (std::shared_ptr<const OscShape> newShape) noexcept { shape = std::move (newShape); }

    /** The look-ahead delay in samples (the latency the processor reports). */
    [[nodiscard]] int getLookahead() const noexcept { return lookahead; }

    /** The engine rate in Hz. */
    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }

    //==============================================================================
    /** Smoothed pitch-bend position -1..1, published once per block (for the bend wheel). */
    std::atomic<float> bendValue { 0.0f };

    /** MIDI key of the sounding current voice, -1 when idle; published at the end of each block. */
    std::atomic<int> playingNote { -1 };

    /** Optional per-sample traces of the current voice: oscillator phase in cycles, wave-table row
        in use (-1 for none) and the row's held level. Null in playback; an analysis may point
        them at its own vectors, which then grow while rendering. */
    std::vector<float>* tracePhase = nullptr;
    std::vector<int>* traceCycle = nullptr;
    std::vector<float>* traceAmp = nullptr;

    /** The click layer; the owner assigns it between calls, the engine reads it only inside
        process() and renderOneShot(). Empty means the 30 ms noise click. */
    std::shared_ptr<const ClickSample> click;

    /** The wave-table oscillator shape; empty or not a wave table means the sine oscillator.
        Assigned by the owner between calls, or through setShape(). */
    std::shared_ptr<const OscShape> shape;

    /** Look-ahead delay L in samples: max (16, round (0.0015 * sampleRate)). Set by prepare(). */
    int lookahead = 64;

private:
    //==============================================================================
    /** One voice slot: plays one kick. Copied as a whole into the tail slot at a hand-over. */
    struct Voice
    {
        Voice();

        bool active = false;
        double time = 0.0;            ///< seconds since the note start
        double phase = 0.0;           ///< oscillator phase in cycles, 0..1
        float velocity = 1.0f;
        int note = 36;
        double clickPos = 0.0;        ///< read position in the click, in click samples
        double clickEnd = 0.0;        ///< end of the click window (exclusive)
        double clickStartPos = 0.0;   ///< start of the click window
        int row = -1;                 ///< wave-table row in use, -1 for none
        float sideValue = 0.0f;
        float rowAmp = 0.0f;          ///< amplitude curve value when the row was chosen
        float amp = 0.0f;             ///< amplitude of the current sample
        int fadeRow = -1;             ///< row being crossfaded out, -1 for none
        float fadeAmp = 0.0f;
        bool fadeToTail = false;
        float tailOffset = 0.0f;
        float tailScale = 1.0f;
        bool inTail = false;          ///< playing the shape's tail after the last cycle
        float glideFrom = 0.0f;       ///< key offset in semitones at the glide start
        float glideTo = 0.0f;         ///< key offset the glide leads to
        double glideStart = -1.0;     ///< voice time of the glide start; negative = no glide
        double lastPhase = 0.0;
        double release = -1.0;        ///< seconds since the release began; negative = not releasing
        juce::Random noise;
        TptSvf clickHighPass, clickLowPass;
        float clickHighPassCutoff = -1.0f;
        float clickLowPassCutoff = -1.0f;
    };

    //==============================================================================
    void handOverToTail (int p) noexcept;
    void renderVoices (int from, int to, const KickParams& params, const EnvelopeSet& envelopes) noexcept;
    void hardRetriggerFade (int p) noexcept;
    float glidePosition (const Voice& v, double time, const KickParams& params) const noexcept;

    /** The wave-table oscillator's value, side value and amplitude for the voice's current phase,
        choosing a new row at each new cycle and crossfading from the previous one. Rows kept
        from a table that was replaced by a shorter one are chosen again from the new table.
        @param amp  the voice's cursor on the amplitude curve, read at (float) tn */
    void waveTableSample (Voice& v, const OscShape& shape, bool hasSideTable, double tn,
                          EnvelopeCursor& amp, float& s, float& sideValue, float& a) const noexcept;

    /** Starts the current voice at sample offset of the block. */
    void noteOn (int key, float velocity, const KickParams& params, int offset) noexcept;

    /** Adds count samples of the voice to out (and its side part to side, which may be null),
        starting at sample offset of the block. */
    void renderVoice (Voice& voice, float* out, float* side, int count, const KickParams& params,
                      const EnvelopeSet& envelopes, int offset) noexcept;

    //==============================================================================
    // The effect chain stages; see FxChain.h/.cpp.
    void processChain (FxChain& chain, juce::AudioBuffer<float>& bus, bool splitAtNoteOns);
    void processFx (FxChain& chain, juce::AudioBuffer<float>& bus, int start, int end,
                    const KickParams& params, const EnvelopeSet& envelopes);
    static float distort (float x, int type, float amount);
    void updateEq (FxChain& chain, float shape, bool tilt);
    void processKickFilter (FxChain& chain, juce::AudioBuffer<float>& bus, int start, int end,
                            const KickParams& params, const EnvelopeSet& envelopes);
    void processMasterFilter (FxChain& chain, juce::AudioBuffer<float>& bus, int start, int end,
                              const KickParams& params, const EnvelopeSet& envelopes);

    //==============================================================================
    float bendTarget = 0.0f;
    float bendSmoothed = 0.0f;
    float bendStart = 0.0f;
    int bendBlockLength = 1;
    float lastKeyOffset = 0.0f;
    bool hasLastKey = false;
    std::array<int, 16> heldNotes {};
    int heldCount = 0;
    double sampleRate = 44100.0;
    int maxBlockSize = 0;

    Voice voice, tailVoice;

    juce::AudioBuffer<float> mainBus, tailBus, sideBus;
    std::array<std::unique_ptr<FxChain>, 2> chains;
    FxChain* currentChain = nullptr;
    FxChain* otherChain = nullptr;
    bool tailInUse = false;

    std::array<int, 8> noteOnOffsets {};
    int noteOnCount = 0;

    // The current chain's note clock at the block start, before a note start of the block moved
    // it: the main bus's samples before a hard retrigger still belong to the old kick.
    double clockAtBlockStart = 0.0;

    std::vector<float> ringMid, ringSide;
    int ringPos = 0;

    // What the chain stages read for the block being processed.
    const KickParams* blockParams = nullptr;
    const EnvelopeSet* blockEnvelopes = nullptr;
    int blockLength = 0;

    // Region borders of the block's curves, found once per block when a region gain is in use.
    Regions blockRegions;
    bool regionsValid = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tolvane)
};
