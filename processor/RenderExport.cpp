/*
 * Works out the root note of a kick, renders single hits and writes them as WAV files. The root
 * goes from the last pitch point in Hz to a fractional MIDI note, which tuning uses directly and
 * which is rounded for file names and the home key. An export renders into its own buffer, writes
 * a new file beside the target and renames it only after reading its header back. Preview renders
 * share one engine and take turns under a lock.
 */
#include "processor/RenderExport.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFolders.h"

#include <cmath>
#include <cstdio>

float RenderExport::rootHz (const EnvelopeSet& curves) noexcept
{
    return curves.pitch.points.empty() ? emptyPitchRootHz : curves.pitch.points.back().v;
}

float RenderExport::rootMidi (float hz, float pitchOffset) noexcept
{
    float shifted = hz * std::exp2 (pitchOffset / 12.0f);

    // The negated test also catches NaN, which fails every ordered comparison. The floor of 1 Hz
    // keeps the logarithm finite for zero or negative input and comes out near note -36.4.
    if (! (shifted >= 1.0f))
        shifted = 1.0f;

    return 12.0f * std::log2 (shifted / 440.0f) + 69.0f;
}

int RenderExport::nearestNote (float midi) noexcept
{
    // Converting NaN or a value beyond int's range to int is undefined, hence this test and the
    // limits below. noteName() gives no name for -1.
    if (std::isnan (midi))
        return -1;

    // The default rounding mode rounds halves to the even neighbour.
    return (int) std::nearbyint (juce::jlimit (-100000.0f, 100000.0f, midi));
}

juce::String RenderExport::noteName (int note)
{
    if (note < 0 || note > 127)
        return {};

    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

int RenderExport::homeKeyFor (int note) noexcept
{
    // C++ leaves a negative remainder for notes below 60, so 12 is added. Note 43 gives -17 % 12 =
    // -5, then 7, and so key 55; the results span 55 to 66.
    const int r = ((note - 60) % 12 + 12) % 12;
    return r < 7 ? 60 + r : 48 + r;
}

juce::String RenderExport::exportFileName (int note, juce::int64 millisecondsSince1970)
{
    // Gives 0 to 99999 without leading zeros: a time ending in 00042 becomes 42. The number comes
    // round again after 100 seconds.
    const auto lastDigits = ((millisecondsSince1970 % 100000) + 100000) % 100000;
    return "Tolvane_" + noteName (note) + "_" + juce::String (lastDigits) + ".wav";
}

juce::File RenderExport::exportFolder()
{
    const auto temporary = PresetFolders::privateTempFolder();

    if (temporary == juce::File())
        return {};

    const auto folder = temporary.getChildFile ("Tolvane");

    if (! folder.createDirectory() || ! folder.isDirectory())
        return {};

    return folder;
}

juce::File RenderExport::saveDialogDefault()
{
    return juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getChildFile ("Tolvane.wav");
}

bool RenderExport::writeWavReplacing (const juce::File& target, const juce::AudioBuffer<float>& audio,
                                      double sampleRate)
{
    const int numChannels = audio.getNumChannels();
    const int numSamples = audio.getNumSamples();

    if (target == juce::File() || numChannels <= 0 || ! (sampleRate > 0.0))
        return false;

    // A new file beside the target, made by this call alone.
    const auto part = PresetFolders::createSiblingExclusively (target);

    if (part == juce::File())
        return false;

    const auto written = [&]
    {
        auto stream = std::make_unique<juce::FileOutputStream> (part, 16384);

        if (! stream->openedOk())
            return false;

        auto* rawStream = stream.get();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (rawStream, sampleRate, juce::AudioChannelSet::canonicalChannelSet (numChannels),
                                 exportBitDepth, {}, 0));

        if (writer == nullptr)
            return false;

        juce::ignoreUnused (stream.release()); // the writer owns it now

        const bool ok = writer->writeFromAudioSampleBuffer (audio, 0, numSamples)
                        && writer->flush()
                        && rawStream->getStatus().wasOk();
        // The writer completes the header and closes the file as it is destroyed, so this comes
        // before the read-back. It deletes the stream too, so the status had to be taken first.
        writer.reset();
        return ok;
    }();

    // Read the header back: the file must describe every sample of the render.
    const auto complete = [&]
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (part.createInputStream().release(), true));

        return reader != nullptr && (int) reader->numChannels == numChannels
               && reader->lengthInSamples == numSamples && (int) reader->bitsPerSample == exportBitDepth;
    };

    if (written && complete()
        && std::rename (part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;

    part.deleteFile();
    return false;
}

//==============================================================================
void PelloryProcessor::renderPreview (juce::AudioBuffer<float>& buffer, int note)
{
    if (note < 0)
        note = stateCache.keyHome.load();

    const auto curves = getEnvelopes();
    renderPreviewWith (buffer, note, activeClick.load(), readParams(), *curves);
}

void PelloryProcessor::renderPreviewWith (juce::AudioBuffer<float>& buffer, int note, std::shared_ptr<const ClickSample> click,
                                          const KickParams& params, const EnvelopeSet& curves)
{
    // The click, the shape and the render must belong to the same call, so a second caller waits
    // until this one is done.
    const juce::ScopedLock preview (previewLock);
    previewEngine.click = std::move (click);
    previewEngine.shape = activeShape.load();
    previewEngine.renderOneShot (buffer, note, params, curves);
}

juce::File PelloryProcessor::exportToWav (int note)
{
    if (note < 0)
        note = stateCache.keyHome.load();

    juce::AudioBuffer<float> render;
    renderPreview (render, note);

    const auto folder = RenderExport::exportFolder();

    if (folder == juce::File())
        return {};

    const auto curves = getEnvelopes();
    const auto params = readParams();
    // The file is named after the sounding root, pitch offset included, not after the key it was
    // rendered for.
    const int root = RenderExport::nearestNote (RenderExport::rootMidi (RenderExport::rootHz (*curves), params.pitchOffset));

    const auto file = folder.getChildFile (RenderExport::exportFileName (root, juce::Time::currentTimeMillis()));

    if (! RenderExport::writeWavReplacing (file, render, hostSampleRate))
        return {};

    return file;
}

void PelloryProcessor::tuneRootToMidi (float note)
{
    // Tested ahead of pushUndo(), so a rejected note adds no undo step.
    if (! std::isfinite (note))
        return;

    const auto curves = getEnvelopes();
    const float offset = readParams().pitchOffset;
    const float root = RenderExport::rootMidi (RenderExport::rootHz (*curves), offset);

    pushUndo (false);

    // The root already contains the old offset, so adding that back leaves the distance from the
    // bare root. With a bare root of 36, an offset of 2 and a target of 40, this is 40 - 38 + 2 =
    // 4. A target more than 24 semitones away is not reached.
    const float newOffset = juce::jlimit (-24.0f, 24.0f, note - root + offset);

    if (auto* param = parameters.getParameter ("pitchOffset"))
        param->setValueNotifyingHost (param->convertTo0to1 (newOffset));
}

int PelloryProcessor::homeForRoot() const
{
    const auto curves = getEnvelopes();
    // The pitch offset is passed as zero, so turning it does not move the home key.
    return RenderExport::homeKeyFor (RenderExport::nearestNote (RenderExport::rootMidi (RenderExport::rootHz (*curves), 0.0f)));
}

void PelloryProcessor::setKeyHome (int key)
{
    parameters.state.setProperty ("keyHome", key, nullptr);
}
