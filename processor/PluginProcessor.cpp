/*
 * Feeds the host's blocks to the kick engine: parameters, state marks, MIDI, the curves and the
 * click sample go in, audio comes out. The constructor resolves the parameters once, and
 * readParams later turns their current values into one snapshot per block. The editor side talks
 * to the audio thread through a MIDI queue and a shared pointer to the curves, both under locks
 * that processBlock merely tries, and through atomics. prepareToPlay has to come first, as blocks
 * stay silent while preparedBlockSize is not positive.
 */
#include "processor/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "processor/ClickLayer.h"
#include "processor/ParameterLayout.h"

#include <cmath>

namespace
{
    /** The parameters of the snapshot, by id, with the field each one fills. */
    struct ParamSource
    {
        const char* id;
        // A pointer to a float member, so switches and choices travel as floats too, which is how
        // the parameter tree keeps its raw values.
        float KickParams::Sources::*field;
    };

    using S = KickParams::Sources;

    // Row i belongs to rawParams[i], in the constructor as well as in readParams. The table has 39
    // of the layout's 43 parameters: oscHarm, importSplit, distType and distMix do not enter the
    // snapshot.
    constexpr ParamSource paramSources[] {
        { "length", &S::length },           { "pitchOffset", &S::pitchOffset },
        { "keytrack", &S::keytrack },       { "velocity", &S::velocity },
        { "oscOn", &S::oscOn },             { "oscH2", &S::oscH2 },
        { "oscH3", &S::oscH3 },             { "oscH4", &S::oscH4 },
        { "oscDrive", &S::oscDrive },       { "oscGain", &S::oscGain },
        { "oscPhase", &S::oscPhase },       { "clickOn", &S::clickOn },
        { "clickGain", &S::clickGain },     { "clickPitch", &S::clickPitch },
        { "clickStart", &S::clickStart },   { "clickLength", &S::clickLength },
        { "clickHP", &S::clickHP },         { "clickLP", &S::clickLP },
        { "attackGain", &S::attackGain },   { "punchGain", &S::punchGain },
        { "bodyGain", &S::bodyGain },       { "tailGain", &S::tailGain },
        { "fxType", &S::fxType },           { "fxNoise", &S::fxNoise },
        { "distAmt", &S::distAmt },         { "distGain", &S::distGain },
        { "distHP", &S::distHP },           { "distLP", &S::distLP },
        { "outGain", &S::outGain },         { "masterHP", &S::masterHP },
        { "masterLP", &S::masterLP },       { "masterHPSlope", &S::masterHPSlope },
        { "masterLPSlope", &S::masterLPSlope }, { "eqShape", &S::eqShape },
        { "bendUp", &S::bendUp },           { "bendDown", &S::bendDown },
        { "porta", &S::porta },             { "legato", &S::legato },
        { "glide", &S::glide },
    };

    // The parameters whose changes reach parameterChanged, in the order they are listened to.
    constexpr const char* curveMovingParameters[] {
        "length", "distType", "fxType", "pitchOffset", "oscHarm", "distMix",
        "clickHP", "clickLP", "masterHP", "masterLP", "importSplit", "clickOn"
    };

    // Samples smaller than this leave the callback as exact zeros.
    constexpr float silenceFloor = 1.0e-25f;

    // Room for the host's events of one sub-block without growing on the audio thread.
    constexpr int subBlockMidiBytes = 8192;
}

//==============================================================================
PelloryProcessor::PelloryProcessor()
    : AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PelloryState", createLayout()),
      publishedEnvelopes (std::make_shared<const EnvelopeSet>())
{
    // A row added to the table without widening rawParams stops the build here instead of being
    // left out of the snapshot.
    static_assert (std::size (paramSources) == std::tuple_size_v<decltype (rawParams)>);

    for (size_t i = 0; i < rawParams.size(); ++i)
    {
        // The lookup by text happens once, here; the audio thread then just loads through the
        // pointer. An id the layout does not know gives nullptr, which readParams would
        // dereference.
        rawParams[i] = parameters.getRawParameterValue (paramSources[i].id);
        jassert (rawParams[i] != nullptr);
    }

    ClickLayer::registerFileFormats (formatManager);
    // A provisional rate, so that the preview engine is prepared before the host has named its
    // own; prepareToPlay replaces it.
    previewEngine.prepare (44100.0, 512);
    subBlockMidi.ensureSize (subBlockMidiBytes);

    for (const auto* id : curveMovingParameters)
        parameters.addParameterListener (id, this);

    // Written before this object listens to the tree, so the write does not call back into a
    // constructor that is still running.
    parameters.state.setProperty ("cutVer", 2, nullptr);
    parameters.state.addListener (this);
    refreshStateCache();

    // Needs both the resolved pointers and the state cache, hence its place after them.
    cachedLength = readParams().length;

    builtinClick = ClickLayer::makeBuiltinClick();
    clickName = ClickLayer::builtinClickName;
    activeClick.store (builtinClick);

    clickDirectory();

    // Comes last, when the listeners, the state cache and the built-in click are in place for
    // whatever the preset changes.
    loadStartupPreset();
}

PelloryProcessor::~PelloryProcessor()
{
    // The registrations hold plain pointers to this object, so they have to go before its members
    // do.
    for (const auto* id : curveMovingParameters)
        parameters.removeParameterListener (id, this);

    cancelPendingUpdate();
    parameters.state.removeListener (this);
}

//==============================================================================
void PelloryProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    jassert (sampleRate > 0.0 && maximumExpectedSamplesPerBlock > 0);
    // The assertion is gone in a release build; this keeps the size at 1 or more, since it is also
    // the step of the loop in renderWithLiveEngine.
    maximumExpectedSamplesPerBlock = std::max (1, maximumExpectedSamplesPerBlock);

    // The host's activation thread need not be the message thread: the rate, the curves and the
    // offline engine change here only while no asynchronous update is running.
    const juce::ScopedLock lock (updateLock);

    // Taken before the new rate is stored, or the difference would be 0. Going from 44100 to 48000
    // gives 3900 and re-publishes the curves; a repeated call with the same rate leaves them
    // alone.
    const double moved = std::abs (hostSampleRate.load() - sampleRate);
    hostSampleRate.store (sampleRate);

    liveEngine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
    preparedBlockSize = maximumExpectedSamplesPerBlock;

    // The phase locks depend on the rate: the curves are re-published when it moved.
    if (moved > 0.5)
        setEnvelopes (*getEnvelopes());

    {
        // Taken while updateLock is held: code that needs both must keep this order, or two
        // threads could wait for each other.
        const juce::ScopedLock preview (previewLock);
        previewEngine.prepare (sampleRate, 512);
    }

    setLatencySamples (liveEngine.getLookahead());
}

bool PelloryProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // A disabled output is neither mono nor stereo, so it is refused too.
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

//==============================================================================
void PelloryProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;

    // Cleared first, so that the early returns below leave silence and not the host's old samples.
    buffer.clear();

    // The plug-in produces no MIDI: whatever the block brought or was handed over ends here.
    const juce::ScopeGuard dropMidi { [&midi] { midi.clear(); } };

    // Queued notes are not taken out on this path; they wait for a block that renders.
    if (preparedBlockSize <= 0 || buffer.getNumSamples() == 0)
        return;

    // When another thread is just queuing an event, the audio thread does not wait: the events
    // stay pending until the next block.
    if (const juce::ScopedTryLock tryMidi (midiLock); tryMidi.isLocked())
    {
        if (! pendingMidi.isEmpty())
        {
            // queueMidi stamps its events with position 0, so they sound at the start of the
            // block, after host events at the same position.
            for (const auto event : pendingMidi)
                midi.addEvent (event.data, event.numBytes, event.samplePosition);

            pendingMidi.clear();
        }
    }

    // If the lock is busy, the block plays with the curves of the block before.
    if (const juce::SpinLock::ScopedTryLockType tryEnvelopes (envLock); tryEnvelopes.isLocked())
        audioEnvelopes = publishedEnvelopes;

    if (audioEnvelopes == nullptr)
        return;

    // Reads and clears the request in one step, so one made during the reset survives for the next
    // block.
    if (resetRequested.exchange (false))
        liveEngine.reset();

    for (const auto event : midi)
    {
        // Masking off the channel accepts a note-on from any of the 16, 0x93 as well as 0x90.
        // Velocity 0 means note-off in MIDI and does not count.
        if (event.numBytes >= 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] != 0)
        {
            lastNoteOnMs.store (juce::Time::getMillisecondCounter());
            break;
        }
    }

    liveEngine.click = activeClick.load();
    liveEngine.shape = activeShape.load();

    // One snapshot serves the whole block, including its pieces when it is split; later changes
    // are heard from the next block.
    const auto params = readParams();
    renderWithLiveEngine (buffer, midi, params, *audioEnvelopes);

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (std::abs (samples[i]) < silenceFloor)
                samples[i] = 0.0f;
    }
}

void PelloryProcessor::renderWithLiveEngine (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi,
                                             const KickParams& params, const EnvelopeSet& envelopes) noexcept
{
    const int numSamples = buffer.getNumSamples();

    if (numSamples <= preparedBlockSize)
    {
        liveEngine.process (buffer, midi, params, envelopes);
        return;
    }

    // A longer block than the engine was prepared for: render it piece by piece, each piece
    // with the events that fall into it, moved to the piece's own time.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        // With 512 prepared, a block of 1200 becomes pieces of 512, 512 and 176.
        const int length = std::min (preparedBlockSize, numSamples - start);
        const bool lastPiece = start + length >= numSamples;

        subBlockMidi.clear();

        for (const auto event : midi)
        {
            const int position = std::max (0, event.samplePosition);

            // An event at 600 goes to the second of those pieces, at 600 - 512 = 88. The last
            // piece also takes events stamped past the block's end, so that a late note-off is not
            // lost.
            if (position >= start && (position < start + length || lastPiece))
                subBlockMidi.addEvent (event.data, event.numBytes, position - start);
        }

        // Refers to the caller's channels from start onwards, so the engine writes straight into
        // the block.
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        liveEngine.process (piece, subBlockMidi, params, envelopes);
    }
}

//==============================================================================
KickParams PelloryProcessor::readParams() const noexcept
{
    KickParams::Sources s;

    // Relaxed loads suffice because no value here guards other data; the snapshot promises no
    // common instant for all of them.
    for (size_t i = 0; i < rawParams.size(); ++i)
        s.*(paramSources[i].field) = rawParams[i]->load (std::memory_order_relaxed);

    // These marks are tree properties, not parameters; reading atomic copies keeps the audio
    // thread away from the tree.
    s.keyHome = stateCache.keyHome.load (std::memory_order_relaxed);
    s.driveScale = stateCache.driveScale.load (std::memory_order_relaxed);
    s.driveSoft = stateCache.driveSoft.load (std::memory_order_relaxed);
    s.importChoice = stateCache.importChoice.load (std::memory_order_relaxed);
    s.softRetrigger = stateCache.softRetrigger.load (std::memory_order_relaxed);
    s.clickSoft = stateCache.clickSoft.load (std::memory_order_relaxed);
    s.kickFilter = stateCache.kickFilter.load (std::memory_order_relaxed);
    s.fxSerial = stateCache.fxSerial.load (std::memory_order_relaxed);
    s.shapeTilt = stateCache.shapeTilt.load (std::memory_order_relaxed);

    return KickParams::fromSources (s);
}

std::shared_ptr<const EnvelopeSet> PelloryProcessor::getEnvelopes() const
{
    // Waits for the lock, unlike processBlock, but holds it just for the pointer's copy. The
    // caller's copy keeps its set alive when another is published.
    const juce::SpinLock::ScopedLockType lock (envLock);
    return publishedEnvelopes;
}

//==============================================================================
void PelloryProcessor::triggerNote (int note, float velocity)
{
    // velocity * 127 in single precision, to the nearest integer with halves to even.
    float scaled = std::nearbyint (velocity * 127.0f);
    // A velocity of 0.5 gives 63.5 and so 64. NaN is caught separately, because limiting does not
    // remove it and converting it to an integer is undefined.
    scaled = std::isnan (scaled) ? 0.0f : juce::jlimit (0.0f, 127.0f, scaled);
    queueMidi (0x90, (std::uint8_t) (note & 0x7f), (std::uint8_t) scaled);
}

void PelloryProcessor::releaseNote (int note)
{
    // Masks the note as triggerNote does, so the release matches the note that was started.
    queueMidi (0x80, (std::uint8_t) (note & 0x7f), 0);
}

void PelloryProcessor::setBend (float position)
{
    const float p = std::isnan (position) ? 0.0f : juce::jlimit (-1.0f, 1.0f, position);
    // Maps -1, 0 and 1 to 1, 8192 and 16383, keeping the centre exact. The 14 bits go out low
    // seven first: the centre is sent as 0 and 64.
    const int wheel = juce::jlimit (0, 16383, 8192 + (int) std::nearbyint (p * 8191.0f));
    queueMidi (0xe0, (std::uint8_t) (wheel & 0x7f), (std::uint8_t) ((wheel >> 7) & 0x7f));
}

void PelloryProcessor::queueMidi (std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    const std::uint8_t bytes[] { status, data1, data2 };
    // May wait, so it is for threads other than the audio thread. Events with equal positions keep
    // the order in which they were queued.
    const juce::ScopedLock lock (midiLock);
    pendingMidi.addEvent (bytes, 3, 0);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PelloryProcessor::createLayout()
{
    return ParameterLayout::create();
}

juce::AudioProcessorEditor* PelloryProcessor::createEditor()
{
    return new PelloryEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The plug-in wrapper that calls this owns the processor and deletes it.
    return new PelloryProcessor();
}
