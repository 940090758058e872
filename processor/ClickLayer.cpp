/*
 * Makes clicks from generated, compiled-in and file audio, and records the current click, source
 * kick and oscillator shape in the processor's state. The ClickLayer functions do this without a
 * processor; the PelloryProcessor methods at the end build on them. Loading, blanking and clearing
 * a click all end in setClickSampleBuffer, which writes the state properties before it publishes
 * the click. A click is read completely before anything is changed, so a failed load leaves the
 * current click and the state as they were.
 */
#include "processor/ClickLayer.h"
#include "processor/ClickCoding.h"
#include "processor/DecodedAudioReader.h"
#include "processor/LibFlacAudioFormat.h"
#include "processor/Mpg123AudioFormat.h"
#include "processor/PluginProcessor.h"
#include "processor/SndfileAudioFormat.h"
#include "processor/VorbisfileAudioFormat.h"

#include <BinaryData.h>
#include <algorithm>
#include <cmath>
#include <sys/stat.h>

namespace
{
    const juce::Identifier clickSamplePathId ("clickSamplePath");
    const juce::Identifier clickDataId ("clickData");
    const juce::Identifier clickScaleId ("clickScale");
    const juce::Identifier clickNameId ("clickName");
    const juce::Identifier clickMaskId ("clickMask");
    const juce::Identifier sourceDataId ("sourceData");
    const juce::Identifier sourceScaleId ("sourceScale");
    const juce::Identifier sourceNameId ("sourceName");
    const juce::Identifier oscShapeId ("oscShape");
    const juce::Identifier oscShapeSideId ("oscShapeSide");
    const juce::Identifier importedTopId ("importedTop");

    /** The number all decimal digits of a name make together; 0 without digits. */
    juce::int64 digitKey (const juce::String& name)
    {
        juce::int64 key = 0;

        // The digits join across the whole name: "Kick 12 v3" gives 123. The cap is applied at
        // each digit, so key * 10 + 9 stays below 2^60 and cannot overflow a 64-bit integer.
        for (auto c : name)
            if (c >= '0' && c <= '9')
                key = juce::jmin (key * 10 + (c - '0'), (juce::int64) 1 << 56);

        return key;
    }
}

std::shared_ptr<ClickSample> ClickLayer::makeBuiltinClick()
{
    constexpr int numSamples = 1764;
    constexpr double rate = 44100.0;

    auto click = std::make_shared<ClickSample>();
    click->buffer.setSize (1, numSamples);
    click->sampleRate = rate;
    click->name = builtinClickName;

    juce::Random random (7);
    double phase = 0.0;
    auto* out = click->buffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / rate;
        // The exponent falls from 1 towards 0, so the pitch starts at 700 * 3.5714 = 2500 Hz, is
        // about 1118 Hz after 4 ms and settles near 700 Hz.
        const double f = 700.0 * std::pow (3.5714285714285716, std::exp (-t / 0.004));
        // The phase is summed in cycles, sample by sample; the sine of f * t would give a wrong
        // pitch while f is moving.
        phase += f / rate;
        const double tone = std::sin (juce::MathConstants<double>::twoPi * phase) * std::exp (-t / 0.007);
        const double noise = (2.0 * random.nextFloat() - 1.0) * std::exp (-t / 0.0025);
        out[i] = (float) (0.9f * (tone + 0.35f * noise));
    }

    return click;
}

std::shared_ptr<ClickSample> ClickLayer::makeBlankClick (double sampleRate)
{
    jassert (sampleRate > 0.0);

    auto click = std::make_shared<ClickSample>();
    // 44100 Hz gives 8820 samples. The assertion does nothing in release builds, where jmax still
    // keeps a negative rate from giving a negative length.
    click->buffer.setSize (1, juce::jmax (0, (int) std::floor (0.2 * sampleRate)));
    // setSize leaves the new samples undefined. clear also marks the buffer as cleared, which
    // encodeClick looks at to skip the scaling.
    click->buffer.clear();
    click->sampleRate = sampleRate;
    click->name = " ";
    return click;
}

void ClickLayer::registerFileFormats (juce::AudioFormatManager& manager)
{
    manager.registerFormat (new SndfileAudioFormat(), true);
    manager.registerFormat (new LibFlacAudioFormat(), false);
    manager.registerFormat (new VorbisfileAudioFormat(), false);
    manager.registerFormat (new Mpg123AudioFormat(), false);
}

bool ClickLayer::isRegularFile (const juce::File& file)
{
    struct stat info {};
    // stat follows links, so a link to a regular file passes, and it does not open the file, so
    // asking about a pipe cannot block.
    return file.getFullPathName().isNotEmpty()
        && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

juce::AudioFormatReader* ClickLayer::createBufferedReader (juce::AudioFormatManager& formats, const juce::File& file)
{
    // As the manager picks a reader for a file, each format that takes the file's name gets a
    // stream of its own; the libraries behind them ask for a few bytes at a time (a chunk
    // header, a 2 KiB page request, a one-sample ADPCM block), which a buffer answers without a
    // system call each.
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);

        if (! format->canHandleFile (file))
            continue;

        // The buffered stream owns the file stream, and createReaderFor deletes the stream it was
        // given when it refuses, so a failed format leaks nothing and the loop goes on to the
        // next.
        if (auto in = file.createInputStream())
            if (auto* reader = format->createReaderFor (new juce::BufferedInputStream (in.release(), fileReadBufferBytes, true), true))
                return reader;
    }

    return nullptr;
}

bool ClickLayer::readAudioFile (juce::AudioFormatManager& formats, const juce::File& file,
                                juce::AudioBuffer<float>& bufferOut, double& rateOut, juce::String& nameOut)
{
    if (! isRegularFile (file))
        return false;

    const std::unique_ptr<juce::AudioFormatReader> reader (createBufferedReader (formats, file));

    // The negated comparison also refuses a rate that is NaN.
    if (reader == nullptr || reader->numChannels == 0 || reader->numChannels > maxFileChannels
        || ! (reader->sampleRate >= 1.0))
        return false;

    // At 44100 Hz this is 176400 samples. Above 384 kHz maxFileSamples is the smaller limit: at
    // 768 kHz it leaves 2 seconds.
    const auto fourSeconds = (juce::int64) (4.0 * reader->sampleRate);
    auto numSamples = (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxFileSamples,
                                          juce::jmin (reader->lengthInSamples, fourSeconds));

    juce::AudioBuffer<float> audio;

    // A reader that decoded the file when it opened it hands its audio over whole: it is the
    // first channels, as a read would give them.
    if (auto* decoded = dynamic_cast<DecodedAudioReader*> (reader.get()))
    {
        audio = decoded->takeAudio (numSamples);
        // The count is taken again from the buffer, because the steps below index by it and must
        // not pass its end.
        numSamples = audio.getNumSamples();
    }
    else
    {
        audio.setSize (reader->numChannels >= 2 ? 2 : 1, numSamples);
        audio.clear();

        if (numSamples > 0 && ! reader->read (&audio, 0, numSamples, 0, true, true))
            return false;
    }

    // A reader that met the end of its audio early says so through its length: what it could
    // not decode is no part of the file's sound.
    if (reader->lengthInSamples < numSamples)
    {
        numSamples = (int) juce::jmax ((juce::int64) 0, reader->lengthInSamples);
        audio.setSize (audio.getNumChannels(), numSamples, true);
    }

    // Floating-point files can hold NaN or infinity; as audio they are silence, never poison
    // for the analysis, the wave table or the output.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* samples = audio.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

    // The outputs are written only after the last check, so a new failing return belongs above
    // this line.
    bufferOut = std::move (audio);
    rateOut = reader->sampleRate;
    nameOut = file.getFileNameWithoutExtension();
    return true;
}

std::shared_ptr<ClickSample> ClickLayer::readFactoryClick (const juce::String& name)
{
    const auto fileName = name + ".wav";

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (fileName != juce::String::fromUTF8 (BinaryData::originalFilenames[i]))
            continue;

        int size = 0;
        // The two lists share their index: the original file name is what is matched, and the
        // resource name at the same index fetches the data.
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);

        if (data == nullptr || size <= 0)
            return {};

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

        if (reader == nullptr || reader->numChannels == 0)
            return {};

        const auto numChannels = (int) reader->numChannels;
        const auto numSamples = (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxFileSamples,
                                                    reader->lengthInSamples);
        juce::AudioBuffer<float> all (numChannels, numSamples);
        all.clear();

        if (numSamples > 0 && ! reader->read (&all, 0, numSamples, 0, true, true))
            return {};

        auto click = std::make_shared<ClickSample>();
        click->buffer.setSize (1, numSamples);
        // addFrom adds to what is there, so the sum must start from silence. Each channel is
        // weighted by 1 / numChannels: 0.8 and 0.4 average to 0.6.
        click->buffer.clear();

        for (int ch = 0; ch < numChannels; ++ch)
            click->buffer.addFrom (0, 0, all, ch, 0, numSamples, 1.0f / (float) numChannels);

        click->sampleRate = reader->sampleRate;
        click->name = name;
        return click;
    }

    return {};
}

juce::StringArray ClickLayer::factoryClickNames()
{
    juce::StringArray names;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const auto fileName = juce::String::fromUTF8 (BinaryData::originalFilenames[i]);

        if (fileName.endsWithIgnoreCase (".wav"))
            names.add (fileName.dropLastCharacters (4));
    }

    std::stable_sort (names.begin(), names.end(), [] (const juce::String& a, const juce::String& b)
    {
        // Names without digits have key 0 and come before those with a larger number. Equal keys
        // fall back to the plain text, which puts "Hard 1" before "Soft 1".
        const auto ka = digitKey (a), kb = digitKey (b);
        return ka != kb ? ka < kb : a.compare (b) < 0;
    });

    return names;
}

juce::String ClickLayer::fileClickName (const juce::File& file, const juce::File& clickFolder)
{
    if (clickFolder != juce::File() && file.isAChildOf (clickFolder))
    {
        // For Hard/Snap.wav inside the click folder the result is "Hard/Snap", the form
        // loadClickByName compares with.
        const auto relative = file.getRelativePathFrom (clickFolder);
        const auto dot = relative.lastIndexOfChar ('.');
        return dot >= 0 ? relative.substring (0, dot) : relative;
    }

    return file.getFileNameWithoutExtension();
}

void ClickLayer::storeClickProperties (juce::ValueTree& state, const ClickSample* click,
                                       const juce::String& path, bool isBuiltin)
{
    if (path.isNotEmpty())
        state.setProperty (clickSamplePathId, path, nullptr);
    else
        state.removeProperty (clickSamplePathId, nullptr);

    // The built-in click is made by code and a factory click is found again by its path, so
    // neither needs its audio in the state. A blank click also has an empty path, but its audio is
    // stored, which sets it apart from the built-in click.
    const bool storeAudio = click != nullptr && ! isBuiltin && ! path.startsWith (factoryPrefix)
                         && click->buffer.getNumSamples() > 0;

    if (! storeAudio)
    {
        // Properties left by an earlier click must go, or the state would pair the new path with
        // old audio.
        for (const auto& id : { clickDataId, clickScaleId, clickNameId, clickMaskId })
            state.removeProperty (id, nullptr);

        return;
    }

    float scale = 1.0f;
    const auto data = PelloryProcessor::encodeClick (*click, scale);
    state.setProperty (clickDataId, data, nullptr);
    state.setProperty (clickScaleId, (double) scale, nullptr);
    state.setProperty (clickNameId, click->name, nullptr);

    const auto mask = ClickCoding::encodeMask (*click);

    if (mask.isNotEmpty())
        state.setProperty (clickMaskId, mask, nullptr);
    else
        state.removeProperty (clickMaskId, nullptr);
}

void ClickLayer::storeSourceProperties (juce::ValueTree& state, const ClickSample* sample)
{
    if (sample == nullptr || sample->buffer.getNumSamples() == 0)
    {
        for (const auto& id : { sourceDataId, sourceScaleId, sourceNameId })
            state.removeProperty (id, nullptr);

        return;
    }

    float scale = 1.0f;
    const auto data = PelloryProcessor::encodeClick (*sample, scale);
    state.setProperty (sourceDataId, data, nullptr);
    state.setProperty (sourceScaleId, (double) scale, nullptr);
    state.setProperty (sourceNameId, sample->name, nullptr);
}

std::shared_ptr<const OscShape> ClickLayer::storeShapeProperties (juce::ValueTree& state, const OscShape& shape)
{
    if (! shape.isWaveTable())
    {
        state.removeProperty (oscShapeId, nullptr);
        state.removeProperty (oscShapeSideId, nullptr);
        return {};
    }

    state.setProperty (oscShapeId, shape.toStoredForm(), nullptr);

    const auto side = shape.toStoredSideForm();

    if (side.isNotEmpty())
        state.setProperty (oscShapeSideId, side, nullptr);
    else
        state.removeProperty (oscShapeSideId, nullptr);

    // The state above keeps the shape as it was handed over; trimming works on this copy only, and
    // the caller's shape stays unchanged.
    auto cleaned = std::make_shared<OscShape> (shape);

    // A side table of another length counts as absent; publish it so, as a restore would.
    if (cleaned->side.size() != cleaned->table.size())
        cleaned->side.clear();

    cleaned->dropUnreliableTail();
    cleaned->computeTail();
    return cleaned;
}

//==============================================================================
void PelloryProcessor::setClickSampleBuffer (std::shared_ptr<const ClickSample> click, const juce::String& path)
{
    clickName = click != nullptr ? click->name : juce::String();

    // A ValueTree copy refers to the same shared data, so writes through it land in the
    // processor's own state.
    auto state = parameters.state;
    ClickLayer::storeClickProperties (state, click.get(), path, click != nullptr && click == builtinClick);

    // The pointer is moved away here, so the name and the state properties have to be taken from
    // it first.
    activeClick.store (std::move (click));
    stateVersion.fetch_add (1);
}

void PelloryProcessor::setBlankClick()
{
    setClickSampleBuffer (ClickLayer::makeBlankClick (hostSampleRate), {});
}

bool PelloryProcessor::loadFactoryClick (const juce::String& name)
{
    auto click = ClickLayer::readFactoryClick (name);

    if (click == nullptr)
        return false;

    // Removed only once the click has been read, so a failed load leaves the state unchanged.
    parameters.state.removeProperty (importedTopId, nullptr);
    setClickSampleBuffer (std::move (click), ClickLayer::factoryPrefix + name);
    return true;
}

bool PelloryProcessor::loadClickSample (const juce::File& file)
{
    auto click = std::make_shared<ClickSample>();

    if (! readMonoFile (file, click->buffer, click->sampleRate, click->name))
        return false;

    // Replaces the bare file name that the reader gave, so a click in a subfolder of the click
    // folder carries that folder in its name.
    click->name = ClickLayer::fileClickName (file, clickDirectory());

    parameters.state.removeProperty (importedTopId, nullptr);
    setClickSampleBuffer (std::move (click), file.getFullPathName());
    return true;
}

void PelloryProcessor::clearClickSample()
{
    parameters.state.removeProperty (importedTopId, nullptr);
    // setClickSampleBuffer recognises the built-in click by comparing pointers, not audio, so this
    // very object must be passed; a copy of it would be stored as audio.
    setClickSampleBuffer (builtinClick, {});
}

// Gives one channel or two, as readAudioFile does: nothing is mixed down here.
bool PelloryProcessor::readMonoFile (const juce::File& file, juce::AudioBuffer<float>& bufferOut,
                                     double& rateOut, juce::String& nameOut)
{
    return ClickLayer::readAudioFile (formatManager, file, bufferOut, rateOut, nameOut);
}

void PelloryProcessor::setSourceSample (std::shared_ptr<const ClickSample> sample)
{
    auto state = parameters.state;
    ClickLayer::storeSourceProperties (state, sample.get());
    sourceSample.store (std::move (sample));
}

void PelloryProcessor::setOscShape (const OscShape& shape)
{
    auto state = parameters.state;
    // A shape that is no wave table publishes nullptr here, which replaces any earlier table.
    activeShape.store (ClickLayer::storeShapeProperties (state, shape));
}
