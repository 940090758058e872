/*
 * Runs the kick checks in a fixed sequence and supplies their shared helpers for recording
 * results, comparing renders, restoring processors and copying the kick. run() needs the work
 * folder before the first check, because kickCopy() resolves its path there. Results go through
 * check() and skip() into one growing report, and a single flag carries a failure through to the
 * verdict in finish(). Restores pass through a memory block, so the state makes the same round
 * trip as a host save.
 */
#include "diagnostics/StateSelfTest.h"

#include "diagnostics/DiagnosticFiles.h"
#include "processor/PresetFolders.h"

#include <cmath>
#include <cstdlib>
#include <stdlib.h>
#include <sstream>

// Static because the hook is a plain function with no object passed to it, and atomic because
// other threads may allocate while a window is open.
std::atomic<std::int32_t> StateSelfTest::mallocCount { 0 };

juce::String PelloryProcessor::runStateSelfTest (const juce::File& sampleFile)
{
    StateSelfTest test (sampleFile);
    return test.run();
}

//==============================================================================
StateSelfTest::StateSelfTest (const juce::File& kick) : sampleFile (kick) {}

StateSelfTest::~StateSelfTest() = default;

juce::String StateSelfTest::run()
{
    text.clear();
    allOk = true;
    work = makeWorkFolder();

    restoreOfImportedKick();
    clickCarriedByPreset();
    factoryClick();
    crossoverResplit();
    synthesisImport();
    editingFlow();

    {
        // The INIT check needs the processor that drawTools has already drawn on, so these two
        // calls keep their order. The block frees it before the next check starts.
        auto k = freshProcessor (48000.0, 512);
        drawTools (*k);
        initAfterDrawing (*k);
    }

    keytrackFromPoint();
    resetOnImport();
    kickFilterFlag();
    allocationFreeCallback();
    sampleBack();
    stereoAndMono();

    return finish();
}

juce::String StateSelfTest::finish()
{
    if (work != juce::File())
        work.deleteRecursively (false);

    text << (allOk ? "STATE TEST OK" : "STATE TEST FAILED") << "\n";

    factoryRestored.reset();
    presetLoaded.reset();
    restored.reset();
    importer.reset();
    return text;
}

//==============================================================================
juce::File StateSelfTest::makeWorkFolder()
{
    const auto temp = PresetFolders::privateTempFolder();

    if (temp == juce::File())
        return {};

    // mkdtemp overwrites the six X characters in place, so it needs this writable copy, and the
    // folder's real name is read back from the same string.
    auto pattern = temp.getChildFile ("tolvane-statetest-XXXXXX").getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}

void StateSelfTest::check (bool ok, const juce::String& checkText)
{
    text << (ok ? "  ok   " : "  FAIL ") << checkText << "\n";
    // Once false, this stays false: a later passing check cannot hide an earlier failure.
    allOk = allOk && ok;
    writeProgress();
}

void StateSelfTest::skip (const juce::String& checkText)
{
    text << "  skip " << checkText << "\n";
    writeProgress();
}

void StateSelfTest::writeProgress()
{
    const char* progress = std::getenv ("TOLVANE_STATETEST_PROGRESS");
    const auto path = progress != nullptr ? juce::String::fromUTF8 (progress) : juce::String();

    if (path.isEmpty())
        return;

    // A path that is not absolute names no file we could write. A failure is said once a run.
    const auto target = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // The whole report is rewritten on each call, so info lines reach the file with the next check
    // or skip. The flag silences only repeated messages; writing is still tried again after a
    // failure.
    if (! DiagnosticFiles::replaceWithCrLfText (target, text) && ! progressFailureShown)
    {
        DiagnosticFiles::reportWriteFailure ("TOLVANE_STATETEST_PROGRESS", path, target);
        progressFailureShown = true;
    }
}

void StateSelfTest::info (const juce::String& infoText)
{
    text << "  " << infoText << "\n";
}

//==============================================================================
float StateSelfTest::maxDiff (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // A huge value rather than 0, so renders of different length cannot pass for similar ones.
    if (a.getNumSamples() != b.getNumSamples())
        return 1.0e9f;

    if (a.getNumSamples() == 0 || a.getNumChannels() == 0 || b.getNumChannels() == 0)
        return 0.0f;

    const float* x = a.getReadPointer (0);
    const float* y = b.getReadPointer (0);
    float largest = 0.0f;

    for (int i = 0; i < a.getNumSamples(); ++i)
    {
        const float d = std::abs (x[i] - y[i]);

        if (d > largest) // a NaN compares false and is passed over
            largest = d;
    }

    return largest;
}

float StateSelfTest::peakIn (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    if (buffer.getNumChannels() == 0)
        return 0.0f;

    // The range is cut to the buffer: from -5 to 153 on 100 samples reads 0 to 99. A start at or
    // past the end skips the loop and gives 0.
    const int end = juce::jmin (to, buffer.getNumSamples());
    const float* x = buffer.getReadPointer (0);
    float largest = 0.0f;

    for (int i = juce::jmax (0, from); i < end; ++i)
    {
        const float v = std::abs (x[i]);

        if (v > largest)
            largest = v;
    }

    return largest;
}

juce::String StateSelfTest::fixed (double value, int places)
{
    jassert (places >= 1 && places <= 6);
    return juce::String (value, places, false);
}

juce::String StateSelfTest::plain (double value)
{
    // A new stream carries no earlier formatting, so 0.1234567 gives "0.123457" and 1234567 gives
    // "1.23457e+06".
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

juce::String StateSelfTest::kilobytes (size_t bytes)
{
    // Integer division drops the rest: 2047 bytes give "1".
    return juce::String ((juce::uint64) (bytes / 1024));
}

//==============================================================================
std::unique_ptr<PelloryProcessor> StateSelfTest::freshProcessor (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<PelloryProcessor>();
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

std::unique_ptr<PelloryProcessor> StateSelfTest::restoredCopy (PelloryProcessor& source)
{
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return restoredFrom (block);
}

std::unique_ptr<PelloryProcessor> StateSelfTest::restoredFrom (const juce::MemoryBlock& state)
{
    auto processor = std::make_unique<PelloryProcessor>();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    return processor;
}

void StateSelfTest::flush (PelloryProcessor& processor)
{
    // The run blocks the message thread, so a posted update would not arrive before the next step;
    // calling the handler directly applies it now.
    processor.handleAsyncUpdate();
}

juce::AudioBuffer<float> StateSelfTest::render (PelloryProcessor& processor, int note)
{
    juce::AudioBuffer<float> buffer;
    processor.renderPreview (buffer, note);
    return buffer;
}

SampleAnalysis::Settings StateSelfTest::importSettings()
{
    SampleAnalysis::Settings settings;
    settings.splitHz = 600.0f;
    settings.mode = 0;
    settings.maxSeconds = 3.0f;
    settings.synthesis = false;
    settings.minCrossingMs = 0.5f;
    return settings;
}

juce::File StateSelfTest::workFile (const juce::String& name) const
{
    // Emptiness is passed on, so callers can test the result instead of getting a path built from
    // no folder.
    return work == juce::File() ? juce::File() : work.getChildFile (name);
}

juce::File StateSelfTest::kickCopy() const
{
    return workFile ("kick.wav");
}

bool StateSelfTest::makeKickCopy()
{
    const auto copy = kickCopy();

    if (copy == juce::File())
        return false;

    if (sampleFile.existsAsFile() && sampleFile.copyFileTo (copy))
        return true;

    // A failed copy can leave part of a file behind, which a later import could read as a
    // shortened kick.
    copy.deleteFile();
    return false;
}

//==============================================================================
void StateSelfTest::Counter::log (std::uint32_t type, std::uintptr_t, std::uintptr_t, std::uintptr_t,
                                  std::uintptr_t, std::uint32_t) noexcept
{
    // Tests the bit, not equality, since type can carry other flags: 2 and 10 count, 4 does not.
    // This runs inside the allocation itself, so it must not allocate.
    if ((type & AllocationHook::typeAllocation) != 0)
        mallocCount.fetch_add (1);
}
