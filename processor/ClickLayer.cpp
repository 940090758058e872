#include "processor/ClickLayer.h"
#include "processor/ClickCoding.h"
#include "processor/PluginProcessor.h"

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

        for (auto c : name)
            if (c >= '0' && c <= '9')
                key = juce::jmin (key * 10 + (c - '0'), (juce::int64) 1 << 56);

        return key;
    }

    //==============================================================================
    /** The bytes of the scratch buffer through which JUCE's WAV and AIFF readers copy frames. A
        frame wider than this is never read: each pass of their loop reads 0 frames, for good. */
    constexpr int pcmReaderScratchBytes = 480 * 3 * 4;

    /** The channel limit keeps every frame that a sample size of at most 64 bits makes within
        the readers' scratch buffer. */
    static_assert (ClickLayer::maxFileChannels * 64 / 8 <= (unsigned int) pcmReaderScratchBytes);

    /** A chunk name as JUCE's WAV and AIFF readers compare them (four characters read as a
        little-endian int). */
    constexpr int chunkTag (const char (&name)[5])
    {
        return (int) ((juce::uint32) (juce::uint8) name[0] | ((juce::uint32) (juce::uint8) name[1] << 8)
                      | ((juce::uint32) (juce::uint8) name[2] << 16) | ((juce::uint32) (juce::uint8) name[3] << 24));
    }

    /** Where a WAV or AIFF file keeps its audio, found by walking its chunks as JUCE's readers
        walk them: the same chunks are met, and the walk stops where theirs does. */
    struct PcmLayout
    {
        enum class Container { other, wav, aiff };

        Container container = Container::other;

        /** A chunk that the reader would take in whole runs past the end of the file. The WAV
            reader steps through an "adtl" list eight bytes a time up to the end its header
            claims, on past the end of the file (some 500 million steps for a list claiming 4 GB),
            and allocates what a bext, smpl, inst or cue chunk (in AIFF, an INST chunk) claims. */
        bool overrunsFile = false;

        /** The first byte of the audio; -1 without a data chunk. */
        juce::int64 audioStart = -1;

        /** The file's size in bytes, as the walk found it. */
        juce::int64 fileSize = 0;

        /** Where the type of each AIFF "cate" chunk stands. JUCE's AIFF reader reads the tags
            in such a chunk up to two bytes past its end; the reader is shown the file with these
            chunks as ones of a type it skips (the categories are never used). */
        std::vector<juce::int64> categoryChunks;
    };

    /** A file as a reader is to see it: the four bytes at each given position (a chunk's type)
        read as "xcat", a type no reader knows; every other byte as it is. */
    class ChunkHidingStream final : public juce::InputStream
    {
    public:
        ChunkHidingStream (std::unique_ptr<juce::InputStream> sourceToUse, std::vector<juce::int64> typePositions)
            : source (std::move (sourceToUse)), positions (std::move (typePositions))
        {
        }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            const auto start = source->getPosition();
            const auto got = source->read (destBuffer, maxBytesToRead);
            auto* bytes = static_cast<char*> (destBuffer);

            for (const auto position : positions)
                for (int i = 0; i < 4; ++i)
                    if (const auto at = position + i; at >= start && at < start + got)
                        bytes[at - start] = "xcat"[i];

            return got;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        std::vector<juce::int64> positions;
    };

    /** The reader the manager makes for a file (the formats that take its extension, in turn),
        shown the file without the chunks the layout hides. */
    std::unique_ptr<juce::AudioFormatReader> readerFor (juce::AudioFormatManager& formats, const juce::File& file,
                                                        const PcmLayout& layout)
    {
        for (auto* format : formats)
        {
            if (! format->canHandleFile (file))
                continue;

            if (auto in = file.createInputStream())
            {
                auto* hiding = new ChunkHidingStream (std::move (in), layout.categoryChunks);

                if (auto* reader = format->createReaderFor (hiding, true))
                    return std::unique_ptr<juce::AudioFormatReader> (reader);
            }
        }

        return {};
    }

    bool isKnownWavChunk (int type)
    {
        for (const auto known : { chunkTag ("fmt "), chunkTag ("data"), chunkTag ("bext"), chunkTag ("smpl"),
                                  chunkTag ("inst"), chunkTag ("INST"), chunkTag ("cue "), chunkTag ("axml"),
                                  chunkTag ("iXML"), chunkTag ("LIST"), chunkTag ("acid"), chunkTag ("Trkn") })
            if (type == known)
                return true;

        return false;
    }

    bool isKnownAiffChunk (int type)
    {
        for (const auto known : { chunkTag ("FVER"), chunkTag ("COMM"), chunkTag ("SSND"), chunkTag ("MARK"),
                                  chunkTag ("COMT"), chunkTag ("INST"), chunkTag ("basc"), chunkTag ("cate") })
            if (type == known)
                return true;

        return false;
    }

    PcmLayout walkWav (juce::InputStream& in, juce::int64 fileSize)
    {
        PcmLayout layout;
        const auto first = in.readInt();
        const bool isRf64 = first == chunkTag ("RF64");
        juce::uint64 end = 0;
        juce::int64 rf64DataBytes = 0;

        if (first == chunkTag ("RIFF"))
            end = (juce::uint64) (juce::uint32) in.readInt() + 8;
        else if (isRf64)
            in.skipNextBytes (4);
        else
            return layout;

        if (in.readInt() != chunkTag ("WAVE"))
            return layout;

        layout.container = PcmLayout::Container::wav;

        if (isRf64)
        {
            if (in.readInt() != chunkTag ("ds64"))
                return layout;

            const auto length = (juce::uint32) in.readInt();

            if (length < 28)
                return layout;

            const auto chunkEnd = in.getPosition() + length + (length & 1);
            end = (juce::uint64) in.readInt64() + 8;
            rf64DataBytes = in.readInt64();
            in.setPosition (chunkEnd);
        }

        while ((juce::uint64) in.getPosition() < end && in.getPosition() < fileSize)
        {
            const auto type = in.readInt();
            const auto length = (juce::uint32) in.readInt();
            const auto body = in.getPosition();
            auto chunkEnd = body + length + (length & 1);

            if (type == chunkTag ("data"))
            {
                layout.audioStart = body;

                if (isRf64 && rf64DataBytes > 0)
                    chunkEnd = body + rf64DataBytes + (rf64DataBytes & 1);
            }
            else if (type == chunkTag ("LIST"))
            {
                if (in.readInt() == chunkTag ("adtl") && body + length > fileSize)
                    layout.overrunsFile = true;
            }
            else if (type == chunkTag ("bext") || type == chunkTag ("smpl") || type == chunkTag ("inst")
                     || type == chunkTag ("INST") || type == chunkTag ("cue "))
            {
                // The reader allocates what these chunks claim before it reads them: up to 4 GB.
                if (body + length > fileSize)
                    layout.overrunsFile = true;
            }
            else if (! isKnownWavChunk (type) && length == 0)
            {
                break;
            }

            in.setPosition (chunkEnd);
        }

        return layout;
    }

    PcmLayout walkAiff (juce::InputStream& in, juce::int64 fileSize)
    {
        PcmLayout layout;

        if (in.readInt() != chunkTag ("FORM"))
            return layout;

        const auto formLength = in.readIntBigEndian();
        const auto end = in.getPosition() + formLength;
        const auto formType = in.readInt();

        if (formType != chunkTag ("AIFF") && formType != chunkTag ("AIFC"))
            return layout;

        layout.container = PcmLayout::Container::aiff;
        bool hasVersion = false, hasCommon = false, hasData = false;

        while (in.getPosition() < end)
        {
            const auto type = in.readInt();
            const auto length = (juce::uint32) in.readIntBigEndian();
            const auto body = in.getPosition();
            const auto chunkEnd = body + length;

            if (type == chunkTag ("FVER"))
            {
                hasVersion = true;
                const auto version = in.readIntBigEndian();

                if (version != 0 && version != (int) 0xa2805140)
                    break;
            }
            else if (type == chunkTag ("COMM"))
            {
                // The reader stops at a rate or a compression it does not know.
                hasCommon = true;
                in.skipNextBytes (8);
                juce::uint8 rate[10] {};
                in.read (rate, 10);

                if ((rate[0] & 0x80) != 0 || rate[0] <= 0x3f || rate[0] > 0x40 || (rate[0] == 0x40 && rate[1] > 0x1c))
                    break;

                if (length > 18)
                {
                    const auto compression = in.readInt();

                    if (compression != chunkTag ("NONE") && compression != chunkTag ("twos")
                        && compression != chunkTag ("sowt") && compression != chunkTag ("fl32")
                        && compression != chunkTag ("FL32"))
                        break;
                }
            }
            else if (type == chunkTag ("SSND"))
            {
                hasData = true;
                layout.audioStart = body + 8 + in.readIntBigEndian();
            }
            else if (type == chunkTag ("cate"))
            {
                layout.categoryChunks.push_back (body - 8);
            }
            else if (type == chunkTag ("INST"))
            {
                // The reader allocates what the chunk claims before it reads it: up to 4 GB.
                if (body + length > fileSize)
                    layout.overrunsFile = true;
            }
            else if (! isKnownAiffChunk (type) && ((hasVersion && hasCommon && hasData) || body >= fileSize))
            {
                break;
            }

            in.setPosition (chunkEnd + (chunkEnd & 1));
        }

        return layout;
    }

    PcmLayout pcmLayoutOf (const juce::File& file)
    {
        juce::FileInputStream in (file);

        if (! in.openedOk())
            return {};

        const auto fileSize = in.getTotalLength();
        auto layout = walkWav (in, fileSize);

        if (layout.container == PcmLayout::Container::other && in.setPosition (0))
            layout = walkAiff (in, fileSize);

        layout.fileSize = fileSize;
        return layout;
    }

    /** True when the reader can be asked for samples: its sample size is one its format
        decodes and, for WAV and AIFF, the file has a data chunk and holds, from its start, all
        the frames the reader claims.

        JUCE's WAV and AIFF readers take a declared sample size as it is. Sizes they have no
        copy routine for give silence or noise, a frame under a byte divides by zero, and a
        frame over their scratch buffer never finishes; their frame count (from the AIFF
        common chunk, when the data chunk is missing) is not held to the file's size either.
    */
    bool canReadSamples (const juce::AudioFormatReader& reader, const PcmLayout& layout)
    {
        const auto bits = reader.bitsPerSample;
        const bool isWav = reader.getFormatName() == juce::WavAudioFormat().getFormatName();
        const bool isAiff = reader.getFormatName() == juce::AiffAudioFormat().getFormatName();

        // FLAC, Ogg Vorbis and MP3 decode into samples of their own at up to 32 bits.
        if (! isWav && ! isAiff)
            return bits >= 1 && bits <= 32;

        const bool decodable = reader.usesFloatingPointData ? (bits == 32 || (isWav && bits == 64))
                                                            : (bits == 8 || bits == 16 || bits == 24 || bits == 32);

        if (! decodable || layout.container != (isWav ? PcmLayout::Container::wav : PcmLayout::Container::aiff))
            return false;

        if (layout.audioStart < 0)
            return false;

        const auto frameBytes = (juce::int64) reader.numChannels * bits / 8;
        const auto heldBytes = juce::jmax ((juce::int64) 0, layout.fileSize - layout.audioStart);
        return reader.lengthInSamples <= heldBytes / frameBytes;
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
        const double f = 700.0 * std::pow (3.5714285714285716, std::exp (-t / 0.004));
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
    click->buffer.setSize (1, juce::jmax (0, (int) std::floor (0.2 * sampleRate)));
    click->buffer.clear();
    click->sampleRate = sampleRate;
    click->name = " ";
    return click;
}

bool ClickLayer::isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file.getFullPathName().isNotEmpty()
        && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
        && S_ISREG (info.st_mode);
}

bool ClickLayer::readAudioFile (juce::AudioFormatManager& formats, const juce::File& file,
                                juce::AudioBuffer<float>& bufferOut, double& rateOut, juce::String& nameOut)
{
    if (! isRegularFile (file))
        return false;

    // Walked before any reader is made: the WAV reader's own walk is what would run away.
    const auto layout = pcmLayoutOf (file);

    if (layout.overrunsFile)
        return false;

    const auto reader = readerFor (formats, file, layout);

    if (reader == nullptr || reader->numChannels == 0 || reader->numChannels > maxFileChannels
        || ! canReadSamples (*reader, layout))
        return false;

    const auto fourSeconds = (juce::int64) (4.0 * reader->sampleRate);
    const auto numSamples = (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxFileSamples,
                                                juce::jmin (reader->lengthInSamples, fourSeconds));

    juce::AudioBuffer<float> audio (reader->numChannels >= 2 ? 2 : 1, numSamples);
    audio.clear();

    if (numSamples > 0 && ! reader->read (&audio, 0, numSamples, 0, true, true))
        return false;

    // Floating-point files can hold NaN or infinity; as audio they are silence, never poison
    // for the analysis, the wave table or the output.
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        auto* samples = audio.getWritePointer (ch);

        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }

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
        const auto ka = digitKey (a), kb = digitKey (b);
        return ka != kb ? ka < kb : a.compare (b) < 0;
    });

    return names;
}

juce::String ClickLayer::fileClickName (const juce::File& file, const juce::File& clickFolder)
{
    if (clickFolder != juce::File() && file.isAChildOf (clickFolder))
    {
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

    const bool storeAudio = click != nullptr && ! isBuiltin && ! path.startsWith (factoryPrefix)
                         && click->buffer.getNumSamples() > 0;

    if (! storeAudio)
    {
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

    auto state = parameters.state;
    ClickLayer::storeClickProperties (state, click.get(), path, click != nullptr && click == builtinClick);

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

    parameters.state.removeProperty (importedTopId, nullptr);
    setClickSampleBuffer (std::move (click), ClickLayer::factoryPrefix + name);
    return true;
}

bool PelloryProcessor::loadClickSample (const juce::File& file)
{
    auto click = std::make_shared<ClickSample>();

    if (! readMonoFile (file, click->buffer, click->sampleRate, click->name))
        return false;

    click->name = ClickLayer::fileClickName (file, clickDirectory());

    parameters.state.removeProperty (importedTopId, nullptr);
    setClickSampleBuffer (std::move (click), file.getFullPathName());
    return true;
}

void PelloryProcessor::clearClickSample()
{
    parameters.state.removeProperty (importedTopId, nullptr);
    setClickSampleBuffer (builtinClick, {});
}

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
    activeShape.store (ClickLayer::storeShapeProperties (state, shape));
}
