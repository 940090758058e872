#include "processor/ClickLayer.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolders.h"
#include "processor/PresetLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    /** The files the click library offers. */
    constexpr const char* clickPatterns = "*.wav;*.aif;*.aiff;*.flac";

    /** A rate as the user reads it: 44100 gives "44100", 22050.5 gives "22050.5". */
    juce::String plainNumber (double value)
    {
        if (std::isfinite (value) && value == std::floor (value) && std::abs (value) < 1.0e15)
            return juce::String ((juce::int64) value);

        return juce::String (value);
    }

    /** True when a WAV header can carry the rate (a whole 32-bit count of samples per second
        of at least 1). */
    bool isWritableWavRate (double rate)
    {
        return std::isfinite (rate) && rate >= 1.0 && rate <= 4294967295.0;
    }

    /** Folds the oscillator ducking of a masked click into its audio: subtracts, at every
        masked click sample, what the unmasked oscillator would add there, divided by the gain
        the click itself gets at that moment. */
    void foldDuckingIntoClick (juce::AudioBuffer<float>& copy, const ClickSample& click,
                               const juce::AudioBuffer<float>& render, const KickParams& params,
                               const EnvelopeSet& envelopes, double hostRate)
    {
        const int n = click.buffer.getNumSamples();
        const double start = params.clickSoft ? (double) params.clickStart * params.clickStart * n
                                              : (double) params.clickStart * n;
        const double rate = std::pow (2.0, params.clickPitch / 12.0) * click.sampleRate;
        const double lengthSeconds = std::max ((double) params.length / 1000.0, 0.01);

        const auto decibels = [] (float db) { return db <= -100.0f ? 0.0 : std::pow (10.0, db / 20.0); };
        const double outGain = decibels (params.outGain);
        const double clickGain = decibels (params.clickGain);

        const auto gainsDb = params.regionGainsDb();
        const bool useRegions = gainsDb[0] != 0.0f || gainsDb[1] != 0.0f || gainsDb[2] != 0.0f || gainsDb[3] != 0.0f;
        const auto regions = envelopes.regions();

        const auto* mask = click.mask.getReadPointer (0);
        const auto* oscillator = render.getReadPointer (0);
        const int renderLength = render.getNumSamples();

        for (int j = 0; j < n; ++j)
        {
            const float m = mask[j];

            if (! (m > 0.0f))
                continue;

            const double t = (j - start) / rate;
            const float tn = (float) juce::jlimit (0.0, 1.0, t / lengthSeconds);
            const double regionGain = useRegions ? (double) Regions::smoothGain (tn, regions, gainsDb.data()) : 1.0;
            const double g = envelopes.clickAmp.valueAt (tn) * outGain * clickGain * regionGain;

            if (! (g >= 0.001))
                continue;

            // The render sample at t, the position truncated towards zero: a position just
            // before the note start still reads sample 0. Computed as (j - s) * rate / r so
            // that a click at the host's rate lands exactly on its own sample.
            const double position = (j - start) * hostRate / rate;

            if (! (position > -1.0 && position < (double) renderLength))
                continue;

            const int k = (int) position;

            const float duck = (float) (oscillator[k] * m / g);

            for (int ch = 0; ch < copy.getNumChannels(); ++ch)
                copy.getWritePointer (ch)[j] -= duck;
        }
    }
}

//==============================================================================
juce::StringArray PelloryProcessor::listClicks() const
{
    return PresetLibrary::listRelative (clickDirectory(), clickPatterns);
}

bool PelloryProcessor::loadClickByName (const juce::String& name)
{
    const auto folder = clickDirectory();

    if (! folder.isDirectory())
        return false;

    juce::StringArray wildcards;
    wildcards.addTokens (clickPatterns, ";", {});

    // The same files as listClicks, in the order the file system gives them; the name is
    // compared exactly, without turning backslashes into slashes.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                             juce::File::FollowSymlinks::noCycles))
    {
        const auto file = entry.getFile();
        const auto fileName = file.getFileName();

        const bool matches = std::any_of (wildcards.begin(), wildcards.end(),
                                          [&] (const juce::String& w) { return fileName.matchesWildcard (w, true); });

        if (matches && file.getRelativePathFrom (folder).upToLastOccurrenceOf (".", false, false) == name)
            return loadClickSample (file);
    }

    return false;
}

juce::StringArray PelloryProcessor::factoryClickNames()
{
    return ClickLayer::factoryClickNames();
}

juce::String PelloryProcessor::saveClickToLibrary (const juce::String& typedName)
{
    const auto click = activeClick.load();
    const auto name = PresetLibrary::cleanTypedName (typedName);

    if (name.isEmpty())
        return "Type a name for the click";

    if (click == nullptr || click->buffer.getNumSamples() < 2 || click->buffer.getNumChannels() < 1)
        return "There is no click to save";

    const auto file = clickDirectory().getChildFile (name + ".wav");
    const auto path = file.getFullPathName();
    const auto folder = file.getParentDirectory();

    if (const auto problem = writeProblem (folder); problem.isNotEmpty())
        return folder.getFullPathName() + " " + problem;

    // The WAV goes to a new file beside the target and is renamed onto it only when complete:
    // a failed save leaves no file behind and an existing click of that name as it was.
    const auto sibling = PresetFolders::createSiblingExclusively (file);

    if (sibling == juce::File())
        return "Cannot create " + path;

    bool renamed = false;
    const juce::ScopeGuard removeSibling { [&] { if (! renamed) sibling.deleteFile(); } };

    auto stream = std::make_unique<juce::FileOutputStream> (sibling, 32768);

    if (stream->failedToOpen() || stream->getStatus().failed())
        return "Cannot create " + path;

    const int numChannels = juce::jmin (2, click->buffer.getNumChannels());
    const int numSamples = click->buffer.getNumSamples();
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (isWritableWavRate (click->sampleRate))
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), click->sampleRate,
                                                               (unsigned int) numChannels, 24, {}, 0));

    if (writer == nullptr)
        return "Cannot write a WAV at " + plainNumber (click->sampleRate) + " Hz";

    auto* const output = stream.release();   // the writer owns the stream now

    juce::AudioBuffer<float> copy (numChannels, numSamples);

    for (int ch = 0; ch < numChannels; ++ch)
        copy.copyFrom (ch, 0, click->buffer, ch, 0, numSamples);

    if (click->hasMask())
    {
        auto params = readParams();
        const auto envelopes = getEnvelopes();

        auto silentClick = params;
        silentClick.clickOn = false;

        juce::AudioBuffer<float> render;
        renderPreviewWith (render, stateCache.keyHome.load(), click, silentClick, *envelopes);

        if (render.getNumChannels() > 0)
            foldDuckingIntoClick (copy, *click, render, params, *envelopes, hostSampleRate);
    }

    float peak = 0.0f;

    for (int ch = 0; ch < numChannels; ++ch)
        peak = juce::jmax (peak, copy.getMagnitude (ch, 0, numSamples));

    if (peak > 0.999f)
        copy.applyGain (0.999f / peak);

    const bool written = writer->writeFromAudioSampleBuffer (copy, 0, numSamples)
                      && writer->flush() && output->getStatus().wasOk();
    writer.reset();   // closes the file

    if (! written || ! sibling.existsAsFile()
        || std::rename (sibling.getFullPathName().toRawUTF8(), path.toRawUTF8()) != 0)
        return "The file was not written: " + path;

    renamed = true;

    if (! file.existsAsFile())
        return "The file was not written: " + path;

    if (! loadClickSample (file))
        return "Saved, but could not load it back: " + file.getFileName();

    return {};
}
