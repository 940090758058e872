/*
 * Renders a block by walking the MIDI events in order: the voices are rendered up to an event's
 * sample before the event changes them, so a note starts at its exact position. The finished buses
 * then go through their chains, get the output gain, are summed and pass through the look-ahead
 * ring. The main bus belongs to currentChain and the tail bus to otherChain, and a hand-over swaps
 * these pointers together with the audio already rendered. prepare() has to size the buses and the
 * ring first; without it a block comes out silent.
 */
#include "engine/Tolvane.h"
#include "engine/FxChain.h"

#include <cmath>

namespace
{
    float decibelsToFactor (float db) noexcept
    {
        // Levels of -100 dB and below become an exact 0. Otherwise 20 dB is a factor of ten, so -6
        // dB gives about 0.501.
        return db <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * db);
    }
}

Tolvane::Tolvane()
{
    for (auto& c : chains)
        c = std::make_unique<FxChain>();

    // These pointers trade places at a hand-over while the array keeps ownership, so chains[0] is
    // not always the current chain.
    currentChain = chains[0].get();
    otherChain = chains[1].get();
}

Tolvane::~Tolvane() = default;

void Tolvane::prepare (double newSampleRate, int maximumBlockSize)
{
    jassert (newSampleRate > 0.0 && maximumBlockSize > 0);

    sampleRate = newSampleRate;
    maxBlockSize = juce::jmax (1, maximumBlockSize);

    for (auto* bus : { &mainBus, &tailBus, &sideBus })
        if (bus->getNumChannels() != 1 || bus->getNumSamples() != maxBlockSize)
            bus->setSize (1, maxBlockSize);

    // The tail slot only ever receives its filters by copy from the current voice; it is
    // prepared too so that its filters hold the rate from the start.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlockSize, 1 };

    for (auto* v : { &voice, &tailVoice })
    {
        v->clickHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        v->clickLowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        v->clickHighPass.prepare (spec);
        v->clickLowPass.prepare (spec);
        // A negative cutoff matches no real setting, so the next renderVoice() computes the filter
        // coefficients afresh for the new rate.
        v->clickHighPassCutoff = -1.0f;
        v->clickLowPassCutoff = -1.0f;
    }

    for (auto& c : chains)
        c->prepare (sampleRate, maxBlockSize);

    // At 44100 Hz 66.15 rounds to 66 samples, at 48000 Hz it is 72. The same length sets the ring
    // size and the fade of a hard retrigger.
    lookahead = juce::jmax (16, (int) std::round (0.0015 * sampleRate));
    ringMid.assign ((size_t) lookahead, 0.0f);
    ringSide.assign ((size_t) lookahead, 0.0f);

    // This comes after the rings have their new length: a ringPos left from a longer ring could
    // lie past the end of a shorter one.
    reset();
}

void Tolvane::reset()
{
    voice.active = false;
    voice.time = 0.0;
    voice.phase = 0.0;
    tailVoice.active = false;
    tailVoice.release = -1.0;

    for (auto& c : chains)
        c->reset();

    std::fill (ringMid.begin(), ringMid.end(), 0.0f);
    std::fill (ringSide.begin(), ringSide.end(), 0.0f);
    ringPos = 0;

    heldCount = 0;
    hasLastKey = false;
    bendTarget = 0.0f;
    bendSmoothed = 0.0f;
    bendStart = 0.0f;
}

//==============================================================================
void Tolvane::renderVoices (int from, int to, const KickParams& params, const EnvelopeSet& envelopes) noexcept
{
    // An event at the very end of the block leaves nothing for the last call.
    if (to <= from)
        return;

    // The pointers are to the start of the buses, and from is the offset into them. Both slots add
    // to the one side bus, which is why process() clears it first.
    if (voice.active)
        renderVoice (voice, mainBus.getWritePointer (0), sideBus.getWritePointer (0), to - from, params, envelopes, from);

    if (tailVoice.active)
        renderVoice (tailVoice, tailBus.getWritePointer (0), sideBus.getWritePointer (0), to - from, params, envelopes, from);
}

// Moves the current voice to the tail at sample p, along with its chain and the samples it has
// already rendered in this block. The voices must be rendered up to p beforehand. The current slot
// stays marked active, so the caller has to start a new note in it or set it idle.
void Tolvane::handOverToTail (int p) noexcept
{
    auto* main = mainBus.getWritePointer (0);
    auto* tail = tailBus.getWritePointer (0);

    // The previous tail voice's output of this block is dropped.
    if (tailInUse && p > 0)
        juce::FloatVectorOperations::clear (tail, p);

    // The old kick keeps the chain it has been running through, with that chain's state and note
    // clock. The reset has to follow the swap, or it would wipe the chain of the sounding kick.
    std::swap (currentChain, otherChain);
    currentChain->reset();

    // What the voice already rendered in this block goes through its chain, now the other one.
    if (p > 0)
    {
        juce::FloatVectorOperations::add (tail, main, p);
        juce::FloatVectorOperations::clear (main, p);
    }

    tailVoice = voice;
    // Zero starts the 12 ms fade in renderVoice(). tailInUse keeps the tail bus in the mix for the
    // whole block even if that fade ends within it.
    tailVoice.release = 0.0;
    tailInUse = true;
}

// Fades out the last L samples before p, walking backwards: k = 0 is the sample just before the
// onset and gets weight 0, k = L - 1 gets weight 1. This can still be done because the ring has
// not yet let those samples out.
void Tolvane::hardRetriggerFade (int p) noexcept
{
    auto* main = mainBus.getWritePointer (0);
    const int L = lookahead;

    for (int k = 0; k < L; ++k)
    {
        const float w = L > 1 ? 0.5f - 0.5f * std::cos (juce::MathConstants<float>::pi * (float) k / (float) (L - 1))
                              : 0.0f;
        const int pos = p - 1 - k;

        // Positions before the block are in the ring, counted back from the next slot to be
        // written. The remainder of a negative number is negative in C++, hence the second one: L
        // = 66, ringPos = 2, pos = -5 gives -3, then 63.
        if (pos >= 0)
            main[pos] *= w;
        else
            ringMid[(size_t) (((ringPos + pos) % L + L) % L)] *= w;
    }
}

//==============================================================================
void Tolvane::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                       const KickParams& params, const EnvelopeSet& envelopes)
{
    const int n = buffer.getNumSamples();
    jassert (n <= maxBlockSize && ! ringMid.empty());

    if (n <= 0)
        return;

    // Assertions vanish in release builds, so an unprepared engine or a block longer than the
    // buses ends here in silence.
    if (n > maxBlockSize || ringMid.empty())
    {
        buffer.clear();
        return;
    }

    blockParams = &params;
    blockEnvelopes = &envelopes;
    blockLength = n;

    auto* main = mainBus.getWritePointer (0);
    auto* tail = tailBus.getWritePointer (0);
    auto* side = sideBus.getWritePointer (0);

    juce::FloatVectorOperations::clear (main, n);
    juce::FloatVectorOperations::clear (tail, n);
    juce::FloatVectorOperations::clear (side, n);
    noteOnCount = 0;
    // Taken before rendering, since the tail voice may finish in mid-block and its samples still
    // need their chain and the final sum.
    tailInUse = tailVoice.active;
    regionsValid = false;

    bendStart = bendSmoothed;
    bendBlockLength = n;
    // Closes n / 20 ms of the remaining distance: 480 samples at 48000 Hz go half way. The cap at
    // 1 keeps longer blocks from overshooting. renderVoice() ramps from bendStart to the new
    // value, and a wheel move in this block counts from the next block on.
    bendSmoothed += (bendTarget - bendSmoothed) * (float) juce::jmin (1.0, (double) n / (0.02 * sampleRate));
    bendValue.exchange (bendSmoothed);

    clockAtBlockStart = currentChain->noteTime;
    int rendered = 0;

    for (const auto event : midi)
    {
        const int p = juce::jlimit (0, n, event.samplePosition);

        if (p > rendered)
        {
            renderVoices (rendered, p, params, envelopes);
            rendered = p;
        }

        if (event.numBytes < 1)
            continue;

        const auto* data = event.data;
        // The low four bits hold the MIDI channel and are dropped, so notes on different channels
        // are treated alike.
        const int type = data[0] & 0xf0;
        const int d1 = event.numBytes > 1 ? (data[1] & 0x7f) : 0;
        const int d2 = event.numBytes > 2 ? (data[2] & 0x7f) : 0;

        if (type == 0xe0)
        {
            // The 14-bit wheel value sends its low seven bits first. The centre, 64 * 128 = 8192,
            // gives 0; the ends give -1 and just under 1.
            bendTarget = (float) ((d2 * 128 + d1) - 8192) / 8192.0f;
        }
        else if (type == 0xb0)
        {
            if (d1 == 123 || d1 == 120)
                heldCount = 0;
        }
        else if (type == 0x80 || (type == 0x90 && d2 == 0))
        {
            // Without key tracking a note-off has no effect and the kick plays its full length.
            if (! params.keytrack)
                continue;

            for (int i = 0; i < heldCount; ++i)
            {
                if (heldNotes[(size_t) i] == d1)
                {
                    // Closing the gap keeps the keys in the order they were pressed, so the last
                    // entry is the latest key still held.
                    for (int j = i + 1; j < heldCount; ++j)
                        heldNotes[(size_t) j - 1] = heldNotes[(size_t) j];

                    --heldCount;
                    break;
                }
            }

            if (voice.active && voice.note == d1)
            {
                if (params.legato && heldCount > 0)
                {
                    // The kick glides back to the latest held key. glideFrom is worked out first
                    // because glidePosition() reads the old target and start; an unfinished glide
                    // thus goes on from where it is.
                    const int key = heldNotes[(size_t) heldCount - 1];
                    voice.glideFrom = glidePosition (voice, voice.time, params);
                    voice.glideTo = (float) (key - params.keyHome);
                    voice.glideStart = voice.time;
                    voice.note = key;
                }
                else
                {
                    handOverToTail (p);
                    voice.active = false;
                }
            }
        }
        else if (type == 0x90)
        {
            const int key = d1;
            const float velocity = (float) d2 / 127.0f;

            if (params.keytrack)
            {
                bool held = false;

                for (int i = 0; i < heldCount; ++i)
                    held = held || heldNotes[(size_t) i] == key;

                // A key already in the list is not added twice, and once the list is full a
                // further key still plays but is not remembered.
                if (! held && heldCount < (int) heldNotes.size())
                    heldNotes[(size_t) heldCount++] = key;

                if (params.legato && voice.active && voice.release < 0.0)
                {
                    voice.glideFrom = glidePosition (voice, voice.time, params);
                    voice.glideTo = (float) (key - params.keyHome);
                    voice.glideStart = voice.time;
                    voice.note = key;
                    // A legato key only bends the sounding kick to a new pitch, so no onset,
                    // retrigger or portamento follows.
                    continue;
                }
            }

            if (params.softRetrigger)
            {
                // A soft retrigger lets the old kick fade on in the other chain while the new one
                // starts; a hard one fades the past samples and reuses the slot and chain.
                if (voice.active)
                    handOverToTail (p);

                noteOn (key, velocity, params, p);
            }
            else
            {
                if (voice.active)
                    hardRetriggerFade (p);

                noteOn (key, velocity, params, p);

                if (noteOnCount < (int) noteOnOffsets.size())
                    noteOnOffsets[(size_t) noteOnCount++] = p;
            }

            if (params.keytrack)
            {
                if (params.porta && hasLastKey && params.glide > 0.0f)
                {
                    // This has to follow noteOn(), which sets the glide start to -1 and both glide
                    // ends to the new key.
                    voice.glideFrom = lastKeyOffset;
                    voice.glideStart = 0.0;
                }

                lastKeyOffset = (float) (key - params.keyHome);
                hasLastKey = true;
            }
        }
    }

    renderVoices (rendered, n, params, envelopes);

    processChain (*currentChain, mainBus, true);

    if (tailInUse)
        processChain (*otherChain, tailBus, false);

    // Output gain, from its knob curve while that is on. Each voice bus is scaled on its own
    // chain's note clock before the buses are summed, so a releasing or retriggered kick keeps
    // the level it had; the side bus follows the current voice. On the main bus each stretch
    // between hard note starts reads the clock of the kick it holds: the block-start clock before
    // the first, the note's own clock from each start on (after the last recorded start, the
    // chain's clock as the last note set it).
    const auto& gainCurve = envelopes.curves[(size_t) Curve::outGain];
    const bool gainCurveOn = envelopes.curveOn[(size_t) Curve::outGain];
    const double lengthSeconds = juce::jmax ((double) params.length * 0.001, 0.01);

    const auto applyCurveGain = [&] (float* bus, float* alsoScaled, int from, int to, double noteStart)
    {
        for (int i = from; i < to; ++i)
        {
            // A note at sample 100 has the clock -100 / sampleRate, so t is 0 exactly at i = 100.
            const double t = juce::jlimit (0.0, 1.0, ((double) i / sampleRate + noteStart) / lengthSeconds);
            const float v = juce::jlimit (0.0f, 1.0f, gainCurve.valueAt ((float) t));
            // The curve's 0..1 spans -48 to +12 dB; 0.8 is unity gain.
            const float g = decibelsToFactor (v * 60.0f - 48.0f);
            bus[i] *= g;

            if (alsoScaled != nullptr)
                alsoScaled[i] *= g;
        }
    };

    const float blockGain = decibelsToFactor (params.outGain);

    if (gainCurveOn)
    {
        int from = 0;

        for (int k = 0; k <= noteOnCount; ++k)
        {
            const int to = k < noteOnCount ? noteOnOffsets[(size_t) k] : n;
            const double clock = k == noteOnCount ? currentChain->noteTime
                               : k == 0 ? clockAtBlockStart
                                        : -(double) noteOnOffsets[(size_t) k - 1] / sampleRate;
            applyCurveGain (main, side, from, to, clock);
            from = to;
        }
    }
    else
    {
        juce::FloatVectorOperations::multiply (main, blockGain, n);
        juce::FloatVectorOperations::multiply (side, blockGain, n);
    }

    if (tailInUse)
    {
        if (gainCurveOn)
            applyCurveGain (tail, nullptr, 0, n, otherChain->noteTime);
        else
            juce::FloatVectorOperations::multiply (tail, blockGain, n);

        juce::FloatVectorOperations::add (main, tail, n);
    }

    // The clocks move on only after the gain has read them. A note at sample p thus ends the block
    // at (n - p) / sampleRate.
    for (auto& c : chains)
        c->noteTime += (double) n / sampleRate;

    // Look-ahead: the output is the signal of L samples earlier.
    bool finite = true;

    for (int i = 0; i < n; ++i)
    {
        const float delayedMid = ringMid[(size_t) ringPos];
        const float delayedSide = ringSide[(size_t) ringPos];
        ringMid[(size_t) ringPos] = main[i];
        ringSide[(size_t) ringPos] = side[i];
        main[i] = delayedMid;
        side[i] = delayedSide;

        if (++ringPos >= lookahead)
            ringPos = 0;

        finite = finite && std::isfinite (delayedMid) && std::isfinite (delayedSide);
    }

    // A NaN in a recursive filter would feed itself from then on, so the engine starts over from
    // silence.
    if (! finite)
    {
        reset();
        buffer.clear();
        return;
    }

    const int channels = buffer.getNumChannels();

    if (channels >= 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        juce::FloatVectorOperations::subtract (left, main, side, n);
        juce::FloatVectorOperations::add (right, main, side, n);
    }
    else if (channels == 1)
    {
        buffer.copyFrom (0, 0, main, n);
    }

    for (int ch = 2; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, main, n);

    // The tail voice may still be fading when this publishes -1.
    playingNote.exchange (voice.active ? voice.note : -1);
}

//==============================================================================
void Tolvane::renderOneShot (juce::AudioBuffer<float>& out, int note, const KickParams& params,
                             const EnvelopeSet& envelopes)
{
    jassert (maxBlockSize > 0);
    juce::ScopedNoDenormals noDenormals;

    reset();

    const int d = (int) (((double) params.length * 0.001 + 0.05) * sampleRate);
    const bool stereoClick = click != nullptr && click->buffer.getNumChannels() > 1;
    const bool stereoShape = shape != nullptr && ! shape->side.empty() && shape->side.size() == shape->table.size();
    const int channels = (stereoClick || stereoShape) ? 2 : 1;
    // A 300 ms kick at 48000 Hz takes about 16800 samples plus 72 of look-ahead.
    const int total = lookahead + juce::jmax (0, d);

    juce::AudioBuffer<float> work (channels, total);
    work.clear();

    juce::MidiBuffer noteMidi;
    const juce::uint8 noteOnBytes[] = { 0x90, (juce::uint8) (note & 0x7f), 127 };
    noteMidi.addEvent (noteOnBytes, 3, 0);
    const juce::MidiBuffer noMidi;

    const int blockSize = juce::jmax (1, maxBlockSize);

    for (int start = 0; start < total; start += blockSize)
    {
        const int len = juce::jmin (blockSize, total - start);
        // This buffer refers to work's own memory, so process() writes straight into place.
        juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), channels, start, len);
        process (block, start == 0 ? noteMidi : noMidi, params, envelopes);
    }

    out.setSize (channels, juce::jmax (0, d), false, false, false);

    // Skipping the first lookahead samples puts the onset at sample 0.
    for (int ch = 0; ch < channels; ++ch)
        out.copyFrom (ch, 0, work, ch, lookahead, juce::jmax (0, d));

    reset();
}
