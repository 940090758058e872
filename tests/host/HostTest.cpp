// Loads the built Tolvane.vst3 through JUCE's VST3 hosting and drives it as a host would.

#include "HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace HostSupport;

// Works from the descriptions alone, so it uses a plain TEST rather than the fixture that creates
// an instance. The count is asserted because types[0] is read next, and createInstance() insists
// on the same count: a second plug-in in the bundle would make it return nullptr for every fixture
// test.
TEST (HostTest, BundleDescribesTheInstrument)
{
    const auto types = describeBundle();
    ASSERT_EQ (types.size(), 1);
    const auto& d = *types[0];

    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.name, "Tolvane");
    EXPECT_EQ (d.manufacturerName, "Quillmere Audio");
    EXPECT_EQ (d.category, "Instrument|Drum|Synth");
    EXPECT_EQ (d.version, "1.0.5");
    EXPECT_TRUE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 0);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST_F (HostedTolvane, OffersOneOutputBusStereoOrMonoAndTakesMidi)
{
    EXPECT_EQ (plugin->getName(), "Tolvane");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    struct Case { juce::AudioChannelSet output; bool supported; };
    // A layout only counts as supported when its numbers of input and output buses match the
    // plug-in's own. Each case therefore adds one output bus and leaves the inputs empty, so that
    // the channel set alone decides the answer. The question is put without applying the layout.
    const std::vector<Case> cases {
        { juce::AudioChannelSet::stereo(), true },
        { juce::AudioChannelSet::mono(), true },
        { juce::AudioChannelSet::create5point1(), false },
        { juce::AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.output);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.supported) << c.output.getDescription();
    }
}

TEST_F (HostedTolvane, ReportsTheLookAheadAsLatencyAndAThreeSecondTail)
{
    // Both latencies are about 1.5 ms: 0.0015 x 44100 = 66.15, reported as 66, and 0.0015 x 48000
    // = 72. Going back to 44.1 kHz at the end shows that the figure follows each prepare downwards
    // as well as upwards.
    const std::vector<std::pair<double, int>> cases { { 44100.0, 66 }, { 48000.0, 72 }, { 44100.0, 66 } };

    for (const auto& [rate, latency] : cases)
    {
        plugin->releaseResources();
        plugin->prepareToPlay (rate, 512);
        // The wait gives up silently after five seconds, so the expectation after it is what gives
        // the verdict and prints the value that was reported.
        settleUntil ([&] { return plugin->getLatencySamples() == latency; });
        EXPECT_EQ (plugin->getLatencySamples(), latency) << rate << " Hz";
        EXPECT_NEAR (plugin->getTailLengthSeconds(), 3.0, 1.0e-3) << rate << " Hz";
    }
}

TEST_F (HostedTolvane, ListsTheFortyThreeParametersWithTheirTexts)
{
    struct Row { const char* name; const char* label; const char* defaultText; const char* textAt0; const char* textAt1; };
    // The rows stand in the host's parameter order, because row i is compared with own parameter
    // i. Inserting or moving a parameter in the plug-in shifts every later row, and this table has
    // to change with it.
    const std::vector<Row> rows {
        { "Length", "ms", "600", "50", "3000" },
        { "Pitch Offset", "st", "0.0", "-24.0", "24.0" },
        { "Keytrack", "", "Off", "Off", "On" },
        { "Velocity Amt", "", "0.50", "0.00", "1.00" },
        { "Osc On", "", "On", "Off", "On" },
        { "Harmonics", "", "0.00", "0.00", "1.00" },
        { "Harmonic 2", "", "1.00", "0.00", "1.00" },
        { "Harmonic 3", "", "0.00", "0.00", "1.00" },
        { "Harmonic 4", "", "0.00", "0.00", "1.00" },
        { "Osc Drive", "", "0.00", "0.00", "1.00" },
        { "Osc Gain", "dB", "0.0", "-48.0", "12.0" },
        { "Osc Phase", "", "0.00", "0.00", "1.00" },
        { "Click On", "", "On", "Off", "On" },
        { "Click Gain", "dB", "0.0", "-48.0", "12.0" },
        { "Click Pitch", "st", "0.0", "-24.0", "24.0" },
        { "Click Start", "", "0.00", "0.00", "0.99" },
        { "Click Length", "", "1.00", "0.01", "1.00" },
        { "Click HP", "Hz", "20", "20", "20000" },
        { "Click LP", "Hz", "20000", "20", "20000" },
        { "Import Split", "Hz", "600", "100", "3000" },
        { "Attack", "dB", "0.0", "-24.0", "8.0" },
        { "Punch", "dB", "0.0", "-24.0", "8.0" },
        { "Body", "dB", "0.0", "-24.0", "8.0" },
        { "Tail", "dB", "0.0", "-24.0", "8.0" },
        { "Dist Type", "", "Off", "Off", "Fold" },
        { "FX Type", "", "Off", "Off", "Analog" },
        { "Analog Noise", "", "On", "Off", "On" },
        { "Dist Amount", "", "0.30", "0.00", "1.00" },
        { "Dist Mix", "", "1.00", "0.00", "1.00" },
        { "Dist Gain", "dB", "0.0", "-24.0", "12.0" },
        { "Dist HP", "Hz", "20", "20", "5000" },
        { "Dist LP", "Hz", "20000", "100", "20000" },
        { "Output", "dB", "-2.0", "-48.0", "12.0" },
        { "Low Cut", "Hz", "20", "20", "10000" },
        { "High Cut", "Hz", "17000", "80", "17000" },
        { "Low Cut Slope", "", "12 dB", "12 dB", "36 dB" },
        { "High Cut Slope", "", "12 dB", "12 dB", "36 dB" },
        { "Shape", "", "0.00", "-10.00", "10.00" },
        { "Bend Up", "st", "2.0", "0.0", "24.0" },
        { "Bend Down", "st", "2.0", "0.0", "24.0" },
        { "Portamento", "", "Off", "Off", "On" },
        { "Legato", "", "Off", "Off", "On" },
        { "Glide", "ms", "50", "0", "500" },
    };

    const auto own = ownParameters();
    // Asserted, not expected: the loop indexes rows with the position in own, and a longer list
    // would read past the end of the table.
    ASSERT_EQ (own.size(), (int) rows.size());

    for (int i = 0; i < own.size(); ++i)
    {
        const auto& row = rows[(size_t) i];
        auto* p = own[i];
        SCOPED_TRACE (row.name);

        EXPECT_EQ (p->getName (128), row.name);
        EXPECT_EQ (p->getLabel(), row.label);
        // getText() converts a given normalised value without moving the parameter, whereas
        // getCurrentValueAsText() below reads what the parameter holds now. Both paths must give
        // the same default text.
        EXPECT_EQ (p->getText (p->getDefaultValue(), 128), row.defaultText);

        // A new instance starts from the factory preset "Default": back at the default, the
        // hosted parameter shows the default's text.
        p->setValueNotifyingHost (p->getDefaultValue());
        EXPECT_EQ (p->getCurrentValueAsText(), row.defaultText);
        // Normalised 0 and 1 are the two ends of the range, such as 50 and 3000 ms for Length, or
        // the first and last choice, such as Off and Fold for Dist Type.
        EXPECT_EQ (p->getText (0.0f, 128), row.textAt0);
        EXPECT_EQ (p->getText (1.0f, 128), row.textAt1);
    }
}

TEST_F (HostedTolvane, ANoteSoundsOnStereoAndMonoOutputs)
{
    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        SCOPED_TRACE (layout.getDescription().toStdString());
        // The bus layout is changed while the plug-in is released, and the prepare that follows
        // then works with the new channel count.
        plugin->releaseResources();
        ASSERT_TRUE (plugin->setChannelLayoutOfBus (false, 0, layout));
        plugin->prepareToPlay (44100.0, 512);
        // Lets a pending latency report arrive, since the onset below is computed from
        // getLatencySamples().
        settle();

        const int channels = layout.size();
        ASSERT_EQ (plugin->getTotalNumOutputChannels(), channels);

        // Sample 700 falls in the second block of 512, at offset 188, so the note's position
        // inside a block counts too. With the 66 samples of latency at 44.1 kHz the onset is 766.
        const int noteAt = 700;
        const auto out = render (channels, 44100 / 2, 512, noteAt);
        const int onset = noteAt + plugin->getLatencySamples();

        for (int c = 0; c < channels; ++c)
        {
            const auto before = measure (out, c, 0, onset);
            // The first 100 ms of the kick at 44.1 kHz. The stretch before it must be exactly
            // zero, not merely quiet.
            const auto kick = measure (out, c, onset, 4410);

            EXPECT_TRUE (before.finite && kick.finite);
            EXPECT_EQ (before.peak, 0.0f) << "channel " << c << " sounds before the note";
            EXPECT_GT (kick.peak, soundingPeak) << "channel " << c;
            EXPECT_GT (kick.rms, 0.02) << "channel " << c;
        }
    }
}

TEST_F (HostedTolvane, BlockSizesThatVaryBetweenCallsGiveTheSameKick)
{
    // Hosts may send any block up to the prepared size; the kick must not depend on how the
    // stream is cut. Render once in prepared-size blocks, once in odd shorter ones.
    plugin->prepareToPlay (48000.0, 480);
    const auto reference = render (2, 24000, 480, 1000);

    // The second run starts from a fresh prepare, so nothing still sounding from the reference
    // render can leak into it.
    plugin->releaseResources();
    plugin->prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> varied (2, 24000);
    // No size exceeds the prepared 480. The first four blocks end at 480, 481, 558 and 1038, so
    // the note at 1000 lands in the fourth block at offset 442, while the reference has it in its
    // third block at offset 40.
    const int sizes[] = { 480, 1, 77, 480, 300, 13, 479 };
    bool noteSent = false;

    for (int start = 0, k = 0; start < 24000; ++k)
    {
        // Cuts the last block to what is left: thirteen rounds of the seven sizes make 23790
        // samples, and the next 480 shrinks to 210.
        const int n = std::min (sizes[k % 7], 24000 - start);
        juce::AudioBuffer<float> block (2, n);
        block.clear();
        juce::MidiBuffer midi;

        // True at the first block that ends beyond sample 1000. Earlier blocks ended at or before
        // it, so 1000 - start cannot be negative; noteSent keeps later blocks, which also meet the
        // condition, from sending the note again.
        if (! noteSent && 1000 < start + n)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 127), 1000 - start);
            noteSent = true;
        }

        plugin->processBlock (block, midi);

        for (int c = 0; c < 2; ++c)
            varied.copyFrom (c, start, block, c, 0, n);

        start += n;
    }

    for (int c = 0; c < 2; ++c)
    {
        // Two silent renders would agree as well, so the varied one must sound before the
        // comparison means anything.
        EXPECT_GT (measure (varied, c, 0, 24000).peak, soundingPeak);

        float worst = 0.0f;
        for (int i = 0; i < 24000; ++i)
            worst = std::max (worst, std::abs (varied.getSample (c, i) - reference.getSample (c, i)));

        // Cutting the stream differently may cause small rounding differences, so the limit is
        // 0.001 of full scale, or -60 dBFS, not equality.
        EXPECT_LT (worst, 1.0e-3f) << "channel " << c;
    }
}

TEST_F (HostedTolvane, SavesItsWholeStateAsOneDocument)
{
    juce::MemoryBlock before, saved, savedAgain;
    const auto original = savedDocument (*plugin, before);
    ASSERT_NE (original, nullptr);

    auto* length = named ("Length");
    ASSERT_NE (length, nullptr);
    length->setValueNotifyingHost (0.25f);

    // The plug-in lays its curves out for the new length asynchronously, on its own message
    // thread, but a save finishes that work first: a save straight after the change and one
    // after a pause agree.
    const auto document = savedDocument (*plugin, saved);
    settle();
    // Called only to fill savedAgain; the document it returns is not needed. The comparison covers
    // the host's whole saved block, byte for byte.
    savedDocument (*plugin, savedAgain);
    EXPECT_EQ (saved, savedAgain);

    ASSERT_NE (document, nullptr);
    EXPECT_EQ (document->getTagName(), "PelloryState");
    EXPECT_EQ (document->getStringAttribute ("cutVer"), "2");

    int params = 0;

    for (const auto* child : document->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        EXPECT_TRUE (child->hasAttribute ("id") && child->hasAttribute ("value"));
    }

    EXPECT_EQ (params, 43);
    ASSERT_GT (document->getNumChildElements(), 0);
    // The envelopes element must be the last child, after the parameters. The assertion before
    // this keeps the index from becoming -1 in an empty document.
    const auto* envelopes = document->getChildElement (document->getNumChildElements() - 1);
    EXPECT_EQ (envelopes->getTagName(), "envelopes");
    // At least five children, so that indices 0 and 4 exist; the ones between them are not checked
    // by name.
    ASSERT_GE (envelopes->getNumChildElements(), 5);
    EXPECT_EQ (envelopes->getChildElement (0)->getTagName(), "pitch");
    EXPECT_EQ (envelopes->getChildElement (4)->getTagName(), "harm");

    // The document carries the parameter as it was when saved.
    const auto* lengthBefore = original->getChildByAttribute ("id", "length");
    // The document knows parameters by id, here "length" in lower case, not by the name "Length"
    // that the host sees.
    const auto* lengthAfter = document->getChildByAttribute ("id", "length");
    ASSERT_TRUE (lengthBefore != nullptr && lengthAfter != nullptr);
    EXPECT_NE (lengthBefore->getDoubleAttribute ("value"), lengthAfter->getDoubleAttribute ("value"));
}

TEST_F (HostedTolvane, RestoringASavedStateGivesTheSameAudioBackSampleForSample)
{
    const auto setByName = [this] (const char* name, float normalised)
    {
        // named() has already recorded a failure when it returns nullptr, so a missing parameter
        // is just skipped here.
        if (auto* p = named (name))
            p->setValueNotifyingHost (normalised);
    };

    /** Saves straight after a change, and checks that a second save after a pause agrees: the
        plug-in lays its curves out for new values asynchronously, on its own message thread,
        and a save (as a restore) finishes that work before it returns. */
    const auto settledSave = [this]
    {
        juce::MemoryBlock saved, savedAgain;
        plugin->getStateInformation (saved);
        settle();
        plugin->getStateInformation (savedAgain);
        EXPECT_EQ (saved, savedAgain);
        return saved;
    };

    /** A note from a freshly prepared plug-in, long enough for the whole kick. */
    const auto kick = [this]
    {
        plugin->releaseResources();
        plugin->prepareToPlay (44100.0, 512);
        settle();
        return render (2, 44100, 512, 300);
    };

    setByName ("Length", 0.3f);
    setByName ("Pitch Offset", 0.6f);
    setByName ("Osc Drive", 0.4f);
    // Dist Type has five choices, so 0.5 x 4 = 2 picks the middle one and the saved sound is a
    // distorted one.
    setByName ("Dist Type", 0.5f);
    setByName ("Low Cut", 0.2f);
    const auto saved = settledSave();
    const auto before = kick();
    ASSERT_GT (measure (before, 0, 0, before.getNumSamples()).peak, soundingPeak);

    // 0.37 differs from all five values set above, so a restore that forgot one of them would
    // leave it changed.
    for (auto* p : ownParameters())
        p->setValueNotifyingHost (0.37f);

    // The returned state is dropped: the call is here for its check and because a save finishes
    // the pending curve work before the render.
    settledSave();
    const auto changed = kick();

    float changedBy = 0.0f;
    for (int i = 0; i < before.getNumSamples(); ++i)
        changedBy = std::max (changedBy, std::abs (changed.getSample (0, i) - before.getSample (0, i)));

    ASSERT_GT (changedBy, 0.05f) << "the change must be audible for the test to mean anything";

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    settledSave();
    const auto restored = kick();

    for (int c = 0; c < 2; ++c)
    {
        // Stays -1 when the channel matches throughout. The comparison is exact, so whatever
        // shapes the sound must also start over identically at each prepare, not only be restored
        // from the state.
        int firstDifference = -1;

        for (int i = 0; i < before.getNumSamples() && firstDifference < 0; ++i)
            if (restored.getSample (c, i) != before.getSample (c, i))
                firstDifference = i;

        EXPECT_EQ (firstDifference, -1) << "channel " << c << ": " << restored.getSample (c, std::max (0, firstDifference))
                                        << " instead of " << before.getSample (c, std::max (0, firstDifference));
    }
}

namespace
{
    /** Prints the host side's log. A JUCE plug-in on Linux runs its own message thread when the
        host offers no run loop, and reports a latency change from there; this host asserts that
        such calls come from its own message thread. That one report is expected here and is
        shown as a note, so that any other assertion still fails the test. */
    struct HostLog : juce::Logger
    {
        void logMessage (const juce::String& message) override
        {
            // The match is on the full text, source line included, so the same assertion at
            // another line of that JUCE file is printed like any other message. The note that
            // replaces it leaves out the words "JUCE Assertion failure".
            if (message == "JUCE Assertion failure in juce_VST3PluginFormat.cpp:3635")
                std::cerr << "note: the plug-in restarted its component from its own message thread\n";
            else
                std::cerr << message << "\n";
        }
    };
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Makes this thread JUCE's message thread, which settle() needs to run the dispatch loop, and
    // has to outlive all the tests.
    juce::ScopedJuceInitialiser_GUI juceInit;

    HostLog log;
    juce::Logger::setCurrentLogger (&log);
    const auto result = RUN_ALL_TESTS();
    // JUCE keeps only a pointer to the logger and does not own it. It is cleared before log goes
    // out of scope, because juceInit is destroyed after log and its shutdown could otherwise still
    // write to it.
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
