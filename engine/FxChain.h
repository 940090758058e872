#pragma once

#include "engine/Tolvane.h"
#include "engine/TptOnePole.h"
#include "engine/TptSvf.h"

#include <cstdint>
#include <optional>
#include <vector>

/** The effect chain of one voice slot: the effects stage (2x oversampled shaper with its
    distortion filters and the shape EQ), the kick filter and the master low and high cut.

    A chain works on channel 0 of its bus, the mono kick signal, in place. Each stage runs only
    when its conditions ask for it; a stage that does not run leaves the samples untouched.
    Life cycle: prepare() before the first block (allocates), then processBlock() per block on
    the thread that drives the engine (allocates nothing); reset() and resetMaster() restart it.
    The engine's own chain operations (Tolvane::processChain and the stages below it) forward to
    the members here.
*/
class Tolvane::FxChain
{
public:
    FxChain();
    ~FxChain();

    /** Sizes the oversampler and prepares every filter, then resets.
        @param newSampleRate  the engine rate in Hz (> 0)
        @param maxBlockSize   the longest stretch a stage will be given, in samples (> 0)
    */
    void prepare (double newSampleRate, int maxBlockSize);

    /** Clears every filter and shaper state, restarts the noise, ends any type crossfade and sets
        noteTime long after any note. The EQ design and the last cutoff values stay. */
    void reset() noexcept;

    /** Clears the master filters and forgets their designs. */
    void resetMaster() noexcept;

    /** The per-chain block routine: updates the EQ, then runs the stages whose conditions hold
        over samples [0, numSamples) of channel 0, effects first, then the kick filter, then the
        master filters. At each note-on offset the stages restart their filter states.

        The curves are read on the note clock of the kick each stretch holds: up to the first
        note start on clockBeforeNoteOns (the chain's clock before the block's note starts moved
        it; noteTime when not given), from each start on the clock of that note, which reads 0 at
        its offset, and after the last start on noteTime.
        @param bus           the voice bus; channel 0 is processed in place
        @param numSamples    the block length
        @param noteOns       sample offsets of the block's note starts in event order, or null
        @param numNoteOns    number of offsets
        @param clockBeforeNoteOns  seconds from the start of the note sounding at the block start
                                   to the block's sample 0
    */
    void processBlock (juce::AudioBuffer<float>& bus, int numSamples, const int* noteOns, int numNoteOns,
                       const KickParams& params, const EnvelopeSet& envelopes,
                       std::optional<double> clockBeforeNoteOns = {}) noexcept;

    /** The effects stage over samples [start, end) of channel 0, in place. */
    void processFx (juce::AudioBuffer<float>& bus, int start, int end,
                    const KickParams& params, const EnvelopeSet& envelopes) noexcept;

    /** The kick filter (the click band applied to the whole kick) over [start, end). */
    void processKickFilter (juce::AudioBuffer<float>& bus, int start, int end,
                            const KickParams& params, const EnvelopeSet& envelopes) noexcept;

    /** The master low cut and high cut over [start, end). */
    void processMasterFilter (juce::AudioBuffer<float>& bus, int start, int end,
                              const KickParams& params, const EnvelopeSet& envelopes) noexcept;

    /** Designs the shape EQ for a shape value -1..1 and the tilt flag, in place (no allocation),
        and decides eqOn. Redesigns only when the shape moved by 0.0001 or the tilt changed. */
    void updateEq (float shape, bool tilt) noexcept;

    /** Whether the effects, kick-filter and master stages would run for this block. */
    [[nodiscard]] bool fxStageRuns (const KickParams& params, const EnvelopeSet& envelopes) const noexcept;
    [[nodiscard]] bool kickStageRuns (const KickParams& params, const EnvelopeSet& envelopes) const noexcept;
    [[nodiscard]] bool masterStageRuns (const KickParams& params, const EnvelopeSet& envelopes) const noexcept;

    //==============================================================================
    juce::dsp::Oversampling<float> oversampler { 1 };
    TptSvf distHighPass, distLowPass;                                    ///< run at twice the engine rate
    float distHighPassCutoff = -1.0f, distLowPassCutoff = -1.0f;         ///< last cutoffs given (Hz, unclamped); -1 none
    bool distHighPassOn = false, distLowPassOn = false;                  ///< serial mode: the post filter runs

    juce::dsp::IIR::Filter<float> eqFilterA, eqFilterB;                  ///< shape EQ biquads, twice the engine rate
    std::optional<float> eqShapeLast;                                    ///< shape of the current EQ design
    bool eqTiltLast = false;                                             ///< tilt flag of the current design
    bool eqOn = false;                                                   ///< the EQ is applied

    TptSvf kickHighPass, kickLowPass;
    TptOnePole masterHighPassFirst, masterLowPassFirst;
    std::array<TptSvf, 3> masterHighPass, masterLowPass;
    bool masterHighPassOn = false, masterLowPassOn = false;

    float kickHighPassCutoff = -1.0f, kickLowPassCutoff = -1.0f;
    float masterHighPassCutoff = -1.0f, masterLowPassCutoff = -1.0f;
    int masterHighPassSlope = -1, masterLowPassSlope = -1;

    double distHighPassSmooth = -1.0, distLowPassSmooth = -1.0;          ///< log-smoothed Hz; <= 0: start at the target
    double kickHighPassSmooth = -1.0, kickLowPassSmooth = -1.0;
    double masterHighPassSmooth = -1.0, masterLowPassSmooth = -1.0;

    /** Seconds from the start of the chain's note to sample 0 of the current block; 1e9 means
        long after any note, so every curve reads its end value. */
    double noteTime = 1.0e9;

    double analogLastInput = 0.0;                                        ///< previous driven input of the Analog shaper
    double analogLastIntegral = 0.0;                                     ///< the shaper's antiderivative at that input
    bool analogHasLast = false;
    juce::Random noise { 7 };                                            ///< noise of the Analog shaper

    int fxTypeNow = -1;                                                  ///< serial mode: shaper type last seen, -1 none
    int fxTypeBefore = -1;                                               ///< the type before the last change
    float fxFade = 1.0f;                                                 ///< type crossfade position 0..1; 1 = none running

private:
    /** What the shaper does for one oversampled sample. */
    enum ShaperMode : std::uint8_t
    {
        none,       ///< the shaper does not run
        plain,      ///< the current type, no crossfade
        newOnly,    ///< fading in from Off
        oldOnly,    ///< fading out to Off
        both        ///< crossfading between two types
    };

    void resetFxState() noexcept;
    void resetKickState() noexcept;
    float applyShaper (int type, float b, float amount, bool addNoise, float noiseValue) noexcept;

    double sampleRate = 44100.0;

    // Per-sample work of the effects stage, sized for an oversampled block in prepare().
    std::vector<float> scratchBand, scratchWet, scratchMix, scratchGain, scratchAmount, scratchFade, scratchTime, scratchNoise;
    std::vector<ShaperMode> scratchMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FxChain)
};
