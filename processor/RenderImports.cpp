/*
 * Turns a sound into a new kick, taken either from a file or from the current kick's own render by
 * way of a temporary WAV. A render passes from renderPreview through writeRender to
 * importWithChoice. In importKickSample, reading and analysis come before the undo step and the
 * changes to parameters, curves and samples, so an unusable file leaves the kick as it was.
 * Results travel as strings: an empty one means success, any other says what failed.
 */
#include "processor/PluginProcessor.h"
#include "processor/PresetFolders.h"
#include "processor/RenderExport.h"

namespace
{
    const juce::Identifier importChoiceId ("importChoice");
    const juce::Identifier fromRenderId ("fromRender");
    const juce::Identifier importedTopId ("importedTop");
    const juce::Identifier importLPId ("importLP");
    const juce::Identifier importModeId ("importMode");
    const juce::Identifier synthMemoryId ("synthMemory");

    const juce::String cannotWrite ("Cannot write the kick");

    /** A new empty file in the folder, named prefix + (ms since 1970 mod 100000) + ".wav",
        created exclusively. When that name is taken, the next numbers are tried. */
    juce::File createRenderFile (const juce::File& folder, const juce::String& prefix)
    {
        const auto start = juce::Time::currentTimeMillis() % 100000;

        for (juce::int64 step = 0; step < 100; ++step)
        {
            // The number wraps within the range: from a start of 99987, step 12 tries 99999 and
            // step 13 tries 0.
            const auto file = folder.getChildFile (prefix + juce::String ((start + step) % 100000) + ".wav");

            if (PresetFolders::createFileExclusively (file))
                return file;
        }

        return {};
    }

    /** Writes the render as a 24-bit WAV into a file made empty by createRenderFile. */
    bool writeRender (const juce::File& file, const juce::AudioBuffer<float>& render, double sampleRate)
    {
        // Written as a negated comparison so that a rate that is not a number is turned away too;
        // sampleRate < 1.0 would let it through.
        if (render.getNumChannels() < 1 || ! (sampleRate >= 1.0))
            return false;

        auto stream = std::make_unique<juce::FileOutputStream> (file);

        if (stream->failedToOpen() || stream->getStatus().failed())
            return false;

        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), sampleRate, (unsigned int) render.getNumChannels(), 24, {}, 0));

        if (writer == nullptr)
            return false;

        // Released only once a writer exists: when none could be made, the stream is still ours
        // and the unique_ptr deletes it. The raw pointer stays for the status query below.
        auto* const output = stream.release();   // the writer owns the stream now

        const bool written = writer->writeFromAudioSampleBuffer (render, 0, render.getNumSamples())
                          && writer->flush() && output->getStatus().wasOk();
        // Destroying the writer closes the file, so the import can read it whole. It also deletes
        // the stream behind output, which is why the status is read before this.
        writer.reset();
        return written;
    }

    /** Renders the current kick at its home key, writes the render into the private temporary
        folder and imports it as a new kick under the choice. The file is removed again on
        every path. */
    juce::String importOwnRender (PelloryProcessor& processor, const juce::String& prefix, int choice)
    {
        juce::AudioBuffer<float> render;
        processor.renderPreview (render, processor.stateCache.keyHome.load());

        const auto folder = RenderExport::exportFolder();

        if (folder == juce::File())
            return cannotWrite;

        const auto file = createRenderFile (folder, prefix);

        if (file == juce::File())
            return cannotWrite;

        // Set up only after the file exists, and run after importWithChoice has returned, so the
        // file is there for as long as the import reads it.
        const juce::ScopeGuard removeFile { [&file] { file.deleteFile(); } };

        if (! writeRender (file, render, processor.hostSampleRate))
            return cannotWrite;

        const auto result = processor.importWithChoice (file, choice);

        if (result.isEmpty())
            processor.parameters.state.setProperty (fromRenderId, 1, nullptr);

        return result;
    }
}

//==============================================================================
juce::String PelloryProcessor::synthesizeFromRender()
{
    return importOwnRender (*this, "Tolvane_synth_", 1);
}

juce::String PelloryProcessor::sampleFromRender()
{
    return importOwnRender (*this, "Tolvane_sample_", 0);
}

juce::String PelloryProcessor::importKickSample (const juce::File& file, const SampleAnalysis::Settings& settings)
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 44100.0;
    juce::String name;

    if (! readMonoFile (file, buffer, sampleRate, name))
        return "Cannot read this file";

    // The crossover is always the kick's own; the caller's is not used.
    auto used = settings;
    used.splitHz = parameterValue ("importSplit");
    cachedImportSplit = used.splitHz;

    auto result = SampleAnalysis::analyse (monoMix (buffer), sampleRate, used);

    // Leaving here adds no undo step, since pushUndo comes later.
    if (! result.ok)
        return result.error;

    // One full step, taken before anything changes: undo gives back exactly the kick before.
    pushUndo (true, true);

    // A ValueTree copy shares its data with the original, so properties set on this one land in
    // the processor's own state.
    auto state = parameters.state;
    state.setProperty (importChoiceId, 0, nullptr);
    setOscShape (OscShape());
    markNewState();

    // An analysed length of 12 ms becomes 50 and one of 4200 ms becomes 3000; the cache and the
    // parameter get the same limited value.
    const float length = juce::jlimit (50.0f, 3000.0f, result.lengthMs);
    cachedLength = length;
    setParam ("length", length);

    EnvelopeSet curves;
    curves.pitch = result.pitch;
    curves.amp = result.amp;
    curves.clickAmp = Envelope { 1, { EnvelopePoint { 0.0f, 1.0f }, EnvelopePoint { 1.0f, 1.0f } } };
    setEnvelopes (std::move (curves));

    // Fixed values replace whatever the previous kick had set, so its drive, filters and offset do
    // not colour the import. Only oscPhase comes from the analysis.
    const std::pair<const char*, float> controls[] = {
        { "pitchOffset", 0.0f }, { "keytrack", 0.0f }, { "oscOn", 1.0f }, { "oscHarm", 0.0f },
        { "oscDrive", 0.0f }, { "oscGain", 0.0f }, { "oscPhase", result.startPhase }, { "distType", 0.0f },
        { "distAmt", 0.3f }, { "distGain", 0.0f }, { "distHP", 20.0f }, { "distLP", 20000.0f },
        { "distMix", 1.0f }, { "eqShape", 0.0f },
    };

    for (const auto& [id, value] : controls)
        setParam (id, value);

    // Mode 2 drops the top even when the analysis delivered one; an empty top would make a click
    // without samples.
    if (used.mode == 2 || result.top.getNumSamples() == 0)
    {
        clearClickSample();
    }
    else
    {
        auto top = std::make_shared<ClickSample>();
        top->buffer.setSize (1, result.top.getNumSamples());
        top->buffer.copyFrom (0, 0, result.top, 0, 0, result.top.getNumSamples());
        // The top keeps the rate the analysis reports for it, while the source sample below keeps
        // the file's.
        top->sampleRate = result.sampleRate;
        top->name = name + " (top)";

        const std::pair<const char*, float> clickSettings[] = {
            { "clickOn", 1.0f }, { "clickGain", 0.0f }, { "clickPitch", 0.0f }, { "clickStart", 0.0f },
            { "clickLength", 1.0f }, { "clickHP", 20.0f }, { "clickLP", 20000.0f },
        };

        for (const auto& [id, value] : clickSettings)
            setParam (id, value);

        setClickSampleBuffer (std::move (top), {});
        state.setProperty (importedTopId, file.getFullPathName(), nullptr);
        state.setProperty (importLPId, (double) used.splitHz, nullptr);
        state.setProperty (importModeId, used.mode, nullptr);
    }

    auto source = std::make_shared<ClickSample>();
    // The audio as it was read, not the mono mix that was analysed.
    source->buffer = buffer;
    source->sampleRate = sampleRate;
    source->name = name;
    setSourceSample (std::move (source));

    state.removeProperty (synthMemoryId, nullptr);
    stateVersion.fetch_add (1);
    return {};
}
