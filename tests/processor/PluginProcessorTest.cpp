/*
 * Tests a kick plug-in's processor: the MIDI bytes its note calls queue, what its audio callback
 * renders, and how it copes with a host calling from other threads. The fixture prepares a
 * processor at 44100 Hz; tests then push blocks through processBlock, directly or through render,
 * and measure samples or read the processor's fields. Queued notes wait in pendingMidi under
 * midiLock and new curves in publishedEnvelopes under envLock. Several tests hold one of these
 * locks on purpose to see what a block does without it.
 */
#include "processor/PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <unistd.h>

namespace
{
    using Bytes = std::array<int, 3>;

    // Copies the bytes out while midiLock is held, because each event's data pointer refers to
    // memory inside the queue's own buffer. Calls made between blocks have no position within a
    // block, so every event is expected at sample 0.
    std::vector<Bytes> queuedMessages (PelloryProcessor& p)
    {
        std::vector<Bytes> out;
        const juce::ScopedLock lock (p.midiLock);

        for (const auto event : p.pendingMidi)
        {
            EXPECT_EQ (event.samplePosition, 0);
            EXPECT_EQ (event.numBytes, 3);
            out.push_back ({ event.data[0], event.data[1], event.data[2] });
        }

        return out;
    }

    using ProcessorRig::Event;
    using ProcessorRig::render;

    /** Runs one block on another thread, so that locks held by the test thread are busy for it. */
    void processOnAudioThread (PelloryProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        // juce::CriticalSection is re-entrant, so a test thread that holds midiLock would simply
        // get it again inside a direct processBlock call and never meet a busy lock. Joining at
        // once keeps the captured references valid and lets the caller read the results straight
        // away.
        std::thread audio ([&] { p.processBlock (buffer, midi); });
        audio.join();
    }

    // The largest absolute sample over all channels, or 0 for an empty buffer. A result of exactly
    // 0 therefore means digital silence, which several tests require.
    float peak (const juce::AudioBuffer<float>& b)
    {
        float result = 0.0f;
        for (int c = 0; c < b.getNumChannels(); ++c)
            result = std::max (result, b.getMagnitude (c, 0, b.getNumSamples()));
        return result;
    }

    // Compares one channel of each buffer over the shorter of the two lengths, so a difference in
    // length goes unnoticed here; callers render equal lengths.
    float largestDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
    {
        float worst = 0.0f;
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            worst = std::max (worst, std::abs (a.getSample (channelA, i) - b.getSample (channelB, i)));
        return worst;
    }

    // Takes the value in the parameter's own range and normalises it before notifying. The
    // assertion returns from this helper only: an unknown id marks the test as failed, but the
    // caller carries on.
    void setParameter (PelloryProcessor& p, const char* id, float plainValue)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
    }

    // Places a curve set where the next block can pick it up. It must not be called while envLock
    // is held, since juce::SpinLock is not re-entrant and the thread would spin for ever.
    void publish (PelloryProcessor& p, std::shared_ptr<const EnvelopeSet> set)
    {
        const juce::SpinLock::ScopedLockType lock (p.envLock);
        p.publishedEnvelopes = std::move (set);
    }

    constexpr int kick = 36;
}

TEST (NoteQueue, QueuesThreeByteMessagesAtSampleZero)
{
    struct Case
    {
        const char* what;
        std::function<void (PelloryProcessor&)> call;
        Bytes bytes;
    };

    // Note numbers wrap to seven bits, so 188 becomes 60 and -1 becomes 127, while velocities are
    // clamped and scaled by 127: 0.004 gives 0.508, which rounds to 1, and 0.5 gives 63.5, which
    // rounds to 64. The bend is 8192 plus the clamped value times 8191, sent low seven bits first,
    // so -1 gives 1 and 1 gives 16383. NaN counts as velocity 0 and as a centred wheel.
    const std::vector<Case> cases {
        { "triggerNote (60, 1)", [] (auto& p) { p.triggerNote (60, 1.0f); }, { 0x90, 0x3c, 0x7f } },
        { "triggerNote (60, 0.004)", [] (auto& p) { p.triggerNote (60, 0.004f); }, { 0x90, 0x3c, 0x01 } },
        { "triggerNote (188, 0.5)", [] (auto& p) { p.triggerNote (188, 0.5f); }, { 0x90, 0x3c, 0x40 } },
        { "triggerNote (60, 0)", [] (auto& p) { p.triggerNote (60, 0.0f); }, { 0x90, 0x3c, 0x00 } },
        { "triggerNote (60, 3)", [] (auto& p) { p.triggerNote (60, 3.0f); }, { 0x90, 0x3c, 0x7f } },
        { "triggerNote (60, -1)", [] (auto& p) { p.triggerNote (60, -1.0f); }, { 0x90, 0x3c, 0x00 } },
        { "triggerNote (60, NaN)", [] (auto& p) { p.triggerNote (60, std::nanf ("")); }, { 0x90, 0x3c, 0x00 } },
        { "triggerNote (-1, 1)", [] (auto& p) { p.triggerNote (-1, 1.0f); }, { 0x90, 0x7f, 0x7f } },
        { "releaseNote (60)", [] (auto& p) { p.releaseNote (60); }, { 0x80, 0x3c, 0x00 } },
        { "releaseNote (200)", [] (auto& p) { p.releaseNote (200); }, { 0x80, 0x48, 0x00 } },
        { "setBend (0)", [] (auto& p) { p.setBend (0.0f); }, { 0xe0, 0x00, 0x40 } },
        { "setBend (1)", [] (auto& p) { p.setBend (1.0f); }, { 0xe0, 0x7f, 0x7f } },
        { "setBend (2)", [] (auto& p) { p.setBend (2.0f); }, { 0xe0, 0x7f, 0x7f } },
        { "setBend (-1)", [] (auto& p) { p.setBend (-1.0f); }, { 0xe0, 0x01, 0x00 } },
        { "setBend (-7)", [] (auto& p) { p.setBend (-7.0f); }, { 0xe0, 0x01, 0x00 } },
        { "setBend (0.5)", [] (auto& p) { p.setBend (0.5f); }, { 0xe0, 0x00, 0x60 } },   // 4095.5 goes to 4096
        { "setBend (NaN)", [] (auto& p) { p.setBend (std::nanf ("")); }, { 0xe0, 0x00, 0x40 } },
    };

    PelloryProcessor p;

    for (const auto& c : cases)
    {
        {
            // One processor serves all rows, so the queue is emptied before each call; otherwise
            // the size check would count the messages of earlier rows.
            const juce::ScopedLock lock (p.midiLock);
            p.pendingMidi.clear();
        }

        c.call (p);
        const auto queued = queuedMessages (p);
        ASSERT_EQ (queued.size(), 1u) << c.what;
        EXPECT_EQ (queued[0], c.bytes) << c.what;
    }
}

TEST (NoteQueue, KeepsTheOrderOfCallsBetweenBlocks)
{
    // A release that overtook its own note-on would leave the note held, so the queue has to keep
    // call order even across different message types.
    PelloryProcessor p;
    p.triggerNote (40, 1.0f);
    p.setBend (1.0f);
    p.releaseNote (40);
    p.triggerNote (41, 0.5f);

    const std::vector<Bytes> expected { { 0x90, 40, 127 }, { 0xe0, 127, 127 }, { 0x80, 40, 0 }, { 0x90, 41, 64 } };
    EXPECT_EQ (queuedMessages (p), expected);
}

class AudioCallback : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so no notes, curves or parameters
    // carry over. Tests that need another rate or block size call prepareToPlay again.
    void SetUp() override
    {
        processor.prepareToPlay (44100.0, 512);
    }

    PelloryProcessor processor;
};

TEST_F (AudioCallback, ReportsTheLookAheadAsLatency)
{
    // The first three rows match 1.5 ms: 48000 * 0.0015 is 72, and 44100 * 0.0015 is 66.15,
    // reported as 66. At 8000 Hz the same product would be 12, yet 16 is expected, so the latency
    // does not simply scale at low rates.
    const std::vector<std::pair<double, int>> cases { { 44100.0, 66 }, { 48000.0, 72 }, { 96000.0, 144 }, { 8000.0, 16 } };

    for (const auto& [rate, latency] : cases)
    {
        processor.prepareToPlay (rate, 256);
        EXPECT_EQ (processor.getLatencySamples(), latency) << rate;
        EXPECT_EQ (processor.hostSampleRate, rate);
    }
}

TEST_F (AudioCallback, AcceptsMonoOrStereoOutputWhateverTheInput)
{
    using Set = juce::AudioChannelSet;
    struct Case { Set input; Set output; bool supported; };
    // Only the output decides: mono and stereo pass even beside a 5.1 input, while a disabled
    // output or one with more than two channels is refused.
    const std::vector<Case> cases {
        { Set::disabled(), Set::stereo(), true },
        { Set::disabled(), Set::mono(), true },
        { Set::stereo(), Set::mono(), true },
        { Set::create5point1(), Set::stereo(), true },
        { Set::disabled(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::mono(), Set::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.supported)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_F (AudioCallback, ANoteSoundsAfterTheLatencyAndTheBufferIsClearedFirst)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    // Garbage in the host's buffer must not leak into the output.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.75f, 512);

    processor.processBlock (block, midi);
    EXPECT_EQ (peak (block), 0.0f);

    const auto out = render (processor, { { 100, juce::MidiMessage::noteOn (1, kick, 1.0f) } }, 22050, 512);
    // At 44100 Hz the latency is 66 samples, so a note at sample 100 may first be heard at 166.
    // Everything before that must be exactly 0; the 4410 samples after it cover a tenth of a
    // second.
    const int onset = 100 + processor.getLatencySamples();

    EXPECT_EQ (out.getMagnitude (0, 0, onset), 0.0f);
    EXPECT_GT (out.getMagnitude (0, onset, 4410), 0.1f);
    EXPECT_GT (out.getMagnitude (1, onset, 4410), 0.1f);
}

TEST_F (AudioCallback, ABlockLongerThanPreparedPlaysLikePreparedSizeBlocks)
{
    // Events in several pieces of the long block, one exactly on a piece border, one past its end.
    const std::vector<Event> events {
        { 300, juce::MidiMessage::noteOn (1, kick, 1.0f) },
        { 1024, juce::MidiMessage::pitchWheel (1, 12000) },
        { 1700, juce::MidiMessage::noteOn (1, kick + 5, 0.6f) },
    };

    // The reference gets blocks of the prepared size, 256. In the other run all three events fall
    // into the first 2048-sample block: 300 lies 44 samples into the second piece, 1024 is the
    // start of the fifth, and 1700 lies in the seventh. Equal output shows that event positions
    // are carried over to the pieces correctly.
    PelloryProcessor reference;
    reference.prepareToPlay (44100.0, 256);
    const auto expected = render (reference, events, 4096, 256);

    processor.prepareToPlay (44100.0, 256);
    const auto longBlocks = render (processor, events, 4096, 2048);

    ASSERT_GT (peak (expected), 0.1f);
    for (int c = 0; c < 2; ++c)
        EXPECT_LT (largestDifference (longBlocks, c, expected, c), 1.0e-6f) << "channel " << c;

    // An event placed beyond the end of a long block still takes effect, at its end.
    PelloryProcessor late;
    late.prepareToPlay (44100.0, 256);
    // 1000 is no multiple of 256, so the last piece is a short one of 232 samples. MidiBuffer
    // accepts any position, which is why an event at 5000 can reach a block of this length.
    juce::AudioBuffer<float> block (2, 1000);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, kick, 1.0f), 5000);
    late.processBlock (block, midi);
    const auto after = render (late, {}, 2048, 256);
    EXPECT_GT (peak (after), 0.1f);
}

TEST_F (AudioCallback, OutputFollowsTheBuffersChannelCount)
{
    const std::vector<Event> note { { 0, juce::MidiMessage::noteOn (1, kick, 1.0f) } };

    PelloryProcessor stereo;
    stereo.prepareToPlay (44100.0, 512);
    const auto both = render (stereo, note, 8192, 512, 2);

    // The fixture's processor renders the same note into one channel. Both processors start fresh
    // from the same preparation, so their samples can be compared directly.
    const auto mono = render (processor, note, 8192, 512, 1);

    // A mono click and the sine oscillator have no side signal: left, right and mono agree.
    ASSERT_GT (peak (mono), 0.1f);
    EXPECT_LT (largestDifference (mono, 0, both, 0), 1.0e-6f);
    EXPECT_LT (largestDifference (mono, 0, both, 1), 1.0e-6f);
}

TEST_F (AudioCallback, AllocatesNothingWhilePlaying)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::AudioBuffer<float> longBlock (2, 1500);
    juce::MidiBuffer midi;
    // Room is reserved up front, so that adding events inside the counted loop does not allocate
    // on the test's own account.
    midi.ensureSize (4096);

    processor.triggerNote (kick, 0.9f);
    processor.setBend (0.3f);
    processor.processBlock (block, midi);   // takes the curves over and warms up

    // Counting starts here, after the buffers exist and one block has run, so only the steady
    // state is measured.
    AllocationCounter::Scope scope;

    for (int i = 0; i < 200; ++i)
    {
        midi.clear();

        if (i % 25 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, kick + i % 7, (juce::uint8) 100), i % 512);
        if (i % 40 == 3)
            midi.addEvent (juce::MidiMessage::pitchWheel (1, 4000 + i), 17);

        // Every tenth block has 1500 samples, longer than the prepared 512, so the path that
        // splits long blocks is covered by the count as well.
        processor.processBlock (i % 10 == 9 ? longBlock : block, midi);
    }

    EXPECT_EQ (scope.allocations(), 0);
}

TEST_F (AudioCallback, BusyMidiLockDelaysQueuedNotesToALaterBlock)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    // This block takes over the curves, so that the silence checked further down can only come
    // from the busy lock and not from missing curves.
    processor.processBlock (block, midi);

    processor.triggerNote (kick, 1.0f);

    {
        const juce::ScopedLock held (processor.midiLock);
        midi.clear();
        processOnAudioThread (processor, block, midi);
        // Reading the queue here is allowed because this thread still holds midiLock. The note
        // must still be waiting: a block that cannot get the lock may neither wait for it nor drop
        // the message.
        EXPECT_EQ (processor.pendingMidi.getNumEvents(), 1);
    }

    EXPECT_EQ (processor.lastNoteOnMs.load(), 0u);
    EXPECT_EQ (peak (block), 0.0f);

    midi.clear();
    processOnAudioThread (processor, block, midi);
    EXPECT_NE (processor.lastNoteOnMs.load(), 0u);
    EXPECT_TRUE (processor.pendingMidi.isEmpty());

    const auto out = render (processor, {}, 8192, 512);
    EXPECT_GT (peak (out), 0.1f);

    // Played once: no second onset later on.
    processor.lastNoteOnMs = 0;
    // Clearing the time first makes a repeated note-on visible: if the queue had not been emptied
    // when it was played, one of these blocks would set the time again.
    render (processor, {}, 8192, 512);
    EXPECT_EQ (processor.lastNoteOnMs.load(), 0u);
}

TEST_F (AudioCallback, BusyCurveLockKeepsThePreviousCurves)
{
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    // Shared pointers compare by address here, so equality means the callback holds the very same
    // curve object and not merely equal curves.
    const auto first = processor.getEnvelopes();
    EXPECT_EQ (processor.audioEnvelopes, first);

    const auto replacement = std::make_shared<const EnvelopeSet>();

    {
        const juce::SpinLock::ScopedLockType held (processor.envLock);
        // Assigned directly and not through publish(), which would try to take the lock that this
        // thread already holds.
        processor.publishedEnvelopes = replacement;
        processOnAudioThread (processor, block, midi);
        EXPECT_EQ (processor.audioEnvelopes, first);
    }

    processor.processBlock (block, midi);
    EXPECT_EQ (processor.audioEnvelopes, replacement);
}

TEST (AudioCallbackBeforeCurves, StaysSilentAndKeepsTheResetPending)
{
    PelloryProcessor p;
    p.prepareToPlay (44100.0, 512);
    // Set before any block has run, while the processor has no curves on the audio side. The
    // request must outlive a block that cannot act on it.
    p.resetRequested = true;

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;

    {
        // The first block cannot take the curves: nothing plays, the reset waits.
        const juce::SpinLock::ScopedLockType held (p.envLock);
        // This note is lost by design: without curves the block neither plays it nor records its
        // time, and it must not sound late once curves arrive.
        midi.addEvent (juce::MidiMessage::noteOn (1, kick, 1.0f), 0);
        processOnAudioThread (p, block, midi);
    }

    EXPECT_EQ (p.audioEnvelopes, nullptr);
    EXPECT_TRUE (p.resetRequested.load());
    EXPECT_EQ (p.lastNoteOnMs.load(), 0u);
    EXPECT_EQ (peak (render (p, {}, 8192, 512)), 0.0f) << "the note of the silent block must not play";
    EXPECT_FALSE (p.resetRequested.load()) << "the first block with curves honours the reset";
}

TEST_F (AudioCallback, AResetRequestStopsTheSoundingKick)
{
    const auto start = render (processor, { { 0, juce::MidiMessage::noteOn (1, kick, 1.0f) } }, 4096, 512);
    ASSERT_GT (peak (start), 0.1f);

    processor.resetRequested = true;
    // The kick is still within its sound when the request is made. Exact silence from the first
    // sample on shows that the samples still held back by the look-ahead are discarded too.
    const auto after = render (processor, {}, 4096, 512);

    EXPECT_FALSE (processor.resetRequested.load());
    EXPECT_EQ (peak (after), 0.0f);
}

TEST_F (AudioCallback, LastNoteOnTimeFollowsSoundingNoteOnsOnly)
{
    struct Case { const char* what; std::vector<juce::MidiMessage> events; bool sets; };
    // A note-on with velocity 0 is a note-off by MIDI convention, so it must not set the time. The
    // raw three-byte constructor is used for it to put the 0x90 status into the buffer unchanged.
    // Channel and loudness do not matter, as the row with velocity 1 on channel 10 shows.
    const std::vector<Case> cases {
        { "no events", {}, false },
        { "note-on with velocity 0", { juce::MidiMessage (0x90, 60, 0) }, false },
        { "note-off", { juce::MidiMessage::noteOff (1, 60) }, false },
        { "controller and wheel", { juce::MidiMessage::controllerEvent (1, 7, 100), juce::MidiMessage::pitchWheel (1, 0) }, false },
        { "note-on on channel 10", { juce::MidiMessage::noteOn (10, 60, (juce::uint8) 1) }, true },
        { "two note-ons", { juce::MidiMessage::noteOn (1, 60, 1.0f), juce::MidiMessage::noteOn (1, 62, 1.0f) }, true },
    };

    juce::AudioBuffer<float> block (2, 256);

    for (const auto& c : cases)
    {
        processor.lastNoteOnMs = 0;
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& m : c.events)
            midi.addEvent (m, position += 10);

        // Read before the block runs, so the recorded time can only be equal or later. The 0
        // stored above serves as the mark for "not set".
        const auto before = juce::Time::getMillisecondCounter();
        processor.processBlock (block, midi);

        if (c.sets)
            EXPECT_GE (processor.lastNoteOnMs.load(), before) << c.what;
        else
            EXPECT_EQ (processor.lastNoteOnMs.load(), 0u) << c.what;
    }

    // A queued note-on with velocity 0 does not count either.
    processor.lastNoteOnMs = 0;
    // This takes the other way in, through the queue and not the host's buffer, and the same rule
    // must hold there.
    processor.triggerNote (60, 0.0f);
    juce::MidiBuffer none;
    processor.processBlock (block, none);
    EXPECT_EQ (processor.lastNoteOnMs.load(), 0u);
}

TEST_F (AudioCallback, SamplesBelowTheSilenceFloorBecomeZero)
{
    // A kick some 470 dB down: its samples straddle the floor of 1e-25.
    auto quiet = std::make_shared<EnvelopeSet>();
    // Every amplitude point gets the same tiny value, about 20 times the floor, so samples near
    // the waveform's zero crossings fall below 1e-25 while the rest stay above it. The click is
    // switched off below because it would add sound of its own.
    for (auto& point : quiet->amp.points)
        point.v = 2.0e-24f;

    publish (processor, quiet);
    setParameter (processor, "clickOn", 0.0f);
    setParameter (processor, "outGain", 0.0f);

    const auto out = render (processor, { { 0, juce::MidiMessage::noteOn (1, kick, 1.0f) } }, 8192, 512);

    // Exact zeros count in neither total. The second total guards against a pass by plain silence,
    // which would also contain no sample below the floor.
    int belowFloor = 0, audible = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const float m = std::abs (out.getSample (c, i));
            belowFloor += (m > 0.0f && m < 1.0e-25f) ? 1 : 0;
            audible += m >= 1.0e-25f ? 1 : 0;
        }

    EXPECT_EQ (belowFloor, 0);
    EXPECT_GT (audible, 1000) << "the quiet kick must still be rendered";
}

TEST_F (AudioCallback, HandsTheActiveClickAndShapeToTheEngineEachBlock)
{
    // A loud click only: the oscillator is off, so the output is the click the block picked up.
    setParameter (processor, "oscOn", 0.0f);
    // The samples alternate between 0.5 and -0.5, so this click is loud throughout and easily told
    // from the silent one of equal length used later.
    auto loud = std::make_shared<ClickSample>();
    loud->buffer.setSize (1, 2000);
    for (int i = 0; i < 2000; ++i)
        loud->buffer.setSample (0, i, i % 2 == 0 ? 0.5f : -0.5f);

    processor.activeClick.store (loud);
    const auto withClick = render (processor, { { 0, juce::MidiMessage::noteOn (1, kick, 1.0f) } }, 4096, 512);
    EXPECT_EQ (processor.liveEngine.click, loud);

    // Swapping the click between renders and playing the same note again shows that the pointer is
    // read afresh and not only once at preparation.
    auto silentClick = std::make_shared<ClickSample>();
    silentClick->buffer.setSize (1, 2000);
    silentClick->buffer.clear();
    processor.activeClick.store (silentClick);
    const auto withSilentClick = render (processor, { { 0, juce::MidiMessage::noteOn (1, kick, 1.0f) } }, 4096, 512);

    EXPECT_GT (peak (withClick), 0.1f);
    EXPECT_LT (peak (withSilentClick), 1.0e-6f);
    EXPECT_EQ (processor.liveEngine.click, silentClick);

    auto shape = std::make_shared<const OscShape>();
    processor.activeShape.store (shape);
    // One block without any note is enough: the shape is handed over whether or not something
    // plays. Storing null afterwards must reach the engine as well and not leave the former shape
    // in place.
    render (processor, {}, 512, 512);
    EXPECT_EQ (processor.liveEngine.shape, shape);

    processor.activeShape.store (nullptr);
    render (processor, {}, 512, 512);
    EXPECT_EQ (processor.liveEngine.shape, nullptr);
}

//==============================================================================
// A host calls the processor from threads of its own while the plug-in's message thread runs.

TEST (ProcessorThreads, NonFiniteHostValuesLeaveAFiniteSoundingKick)
{
    PelloryProcessor p;
    p.prepareToPlay (44100.0, 512);

    // Host automation arrives on the audio thread.
    std::thread automation ([&p]
    {
        // Each pass writes one value to every parameter. NaN comes last, so the checks below see
        // the state it leaves behind, in which the kick is expected to sound as it does at its
        // defaults.
        for (const float value : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (value);
    });
    automation.join();
    ProcessorRig::settle();

    const auto params = p.readParams();
    EXPECT_TRUE (std::isfinite (params.length) && std::isfinite (params.pitchOffset) && std::isfinite (params.clickGain)
                 && std::isfinite (params.attackGain) && std::isfinite (params.outGain));

    juce::AudioBuffer<float> preview;
    p.renderPreview (preview, -1);
    // The upper limit also rejects infinity and NaN, since a comparison with NaN is false.
    EXPECT_LT (ProcessorRig::peakOrInfinity (preview), 4.0f);
    EXPECT_GT (ProcessorRig::peakOrInfinity (preview), 0.1f) << "the kick at its defaults sounds";
}

TEST (ProcessorThreads, ConstructionOnAHostThreadGivesTheStartUpKick)
{
    // The start-up preset's parameter changes schedule the update, which the running message
    // thread takes up while the constructor is still applying the preset.
    const auto reference = ProcessorRig::documentText (*std::make_unique<PelloryProcessor>());

    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<PelloryProcessor> made;
        std::atomic<bool> done { false };
        // The pointer is assigned before the flag is set, and the thread is joined before the
        // pointer is read, so the main thread never sees a half-made processor.
        std::thread host ([&] { made = std::make_unique<PelloryProcessor>(); done = true; });

        // Dispatching in slices of 1 ms keeps the message thread at work during construction,
        // which is the overlap under test. Simply joining would leave it idle until the
        // constructor had finished.
        while (! done.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        host.join();
        ProcessorRig::settle();
        EXPECT_EQ (ProcessorRig::documentText (*made), reference) << "round " << round;
    }
}

TEST (ProcessorThreads, PrepareOnAHostThreadWhileTheMessageThreadRendersPreviews)
{
    PelloryProcessor p;
    p.prepareToPlay (44100.0, 512);
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        // Even rounds prepare at 48000 Hz and odd ones at 44100. The last index is 59, so 44100 is
        // the rate expected at the end.
        for (int i = 0; i < 60; ++i)
            p.prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, 512);

        done = true;
    });

    int renders = 0;

    // Runs for as long as the host thread prepares, but at least three times, so the check means
    // something even if that thread finishes first.
    while (! done.load() || renders < 3)
    {
        juce::AudioBuffer<float> preview;
        p.renderPreview (preview, -1);
        const float peak = ProcessorRig::peakOrInfinity (preview);
        EXPECT_TRUE (peak > 0.1f && peak < 4.0f) << "render " << renders << ": peak " << peak;
        ++renders;
    }

    host.join();
    EXPECT_EQ (p.hostSampleRate.load(), 44100.0);
}

namespace
{
    /** Host automation sets NaN on every parameter while the window is open, then the message
        thread runs. Ends the process: 0 when the message thread came back and every parameter
        holds its default; a message thread that never idles is ended by the alarm. */
    [[noreturn]] void nanFromAHostWithTheWindowOpen()
    {
        ::alarm (20);

        // The processor is declared before its editor, so the editor can be destroyed first. The
        // alarm set above ends the process by a signal, which the caller's exit-code check counts
        // as a failure.
        PelloryProcessor p;
        std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditor());

        std::thread automation ([&p]
        {
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        });
        automation.join();

        // Gives the message thread 300 ms to work through what the parameter changes triggered. If
        // an update kept triggering itself, this call would not return and the alarm would strike.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);

        int notAtDefault = 0;

        for (auto* parameter : p.getParameters())
            notAtDefault += parameter->getValue() == parameter->getDefaultValue() ? 0 : 1;

        // The window is closed by hand because _Exit runs no destructors.
        window.reset();
        std::fprintf (stderr, "parameters not at their default: %d\n", notAtDefault);
        std::_Exit (notAtDefault == 0 ? 0 : 1);
    }
}

TEST (ProcessorThreads, NaNFromAHostWithTheWindowOpenLeavesTheMessageThreadAnswering)
{
    // In this style GoogleTest starts the test program anew for the child instead of going on from
    // a bare fork, which matters because a fork carries over only the calling thread.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (nanFromAHostWithTheWindowOpen(), ::testing::ExitedWithCode (0), "");
}
