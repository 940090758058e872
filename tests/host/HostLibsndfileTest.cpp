// The bundle reads WAV and AIFF files with a libsndfile of its own, and FLAC, Ogg Vorbis and MP3
// files with its own libFLAC, libvorbis, libvorbisfile, libvorbisenc, libogg and libmpg123, all
// linked in and hidden: a host that has loaded other copies of them can neither take the plug-in's
// calls nor hand it its copies.

#include "HostSupport.h"
#include "../support/ListChunkFiles.h"

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <thread>

using namespace HostSupport;

namespace
{
    juce::File sharedObject()
    {
        return bundle().getChildFile ("Contents/x86_64-linux/Tolvane.so");
    }

    juce::String outputOf (const juce::StringArray& command)
    {
        juce::ChildProcess process;

        if (! process.start (command))
            return "could not run " + command[0];

        return process.readAllProcessOutput();
    }

    /** The hosted instance's saved state with its own document changed. */
    juce::MemoryBlock withDocument (const juce::MemoryBlock& saved, const juce::XmlElement& document)
    {
        auto host = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        auto* component = host->getChildByName ("IComponent");

        juce::MemoryBlock componentState;
        juce::AudioProcessor::copyXmlToBinary (document, componentState);
        component->deleteAllTextElements();
        component->addTextElement (componentState.toBase64Encoding());

        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*host, state);
        return state;
    }

    constexpr const char* systemLibsndfile = "libsndfile.so.1";
}

TEST (HostCodecLibraries, TheBundleNeitherNeedsNorShowsAnyOfTheLibrariesItReadsAudioWith)
{
    struct Library
    {
        const char* file;
        std::initializer_list<const char*> symbolPrefixes;
    };

    // libmpg123's internal functions, its x86-64 assembly among them, carry INT123_.
    const Library libraries[] {
        { "libsndfile", { "sf_" } },
        { "libFLAC", { "FLAC__" } },
        { "libvorbis.", { "vorbis_" } },
        { "libvorbisfile", { "ov_" } },
        { "libvorbisenc", { "vorbis_encode_" } },
        { "libogg", { "ogg_", "oggpack_" } },
        { "libmpg123", { "mpg123_", "INT123_" } },
    };

    const auto so = sharedObject();
    ASSERT_TRUE (so.existsAsFile()) << so.getFullPathName();

    const auto dynamicSection = outputOf ({ "readelf", "-d", so.getFullPathName() });
    ASSERT_TRUE (dynamicSection.contains ("(NEEDED)")) << dynamicSection;

    // Neither imported nor exported: none of their symbols in the dynamic symbol table.
    const auto symbols = juce::StringArray::fromLines (outputOf ({ "nm", "-D", so.getFullPathName() }));
    ASSERT_GT (symbols.size(), 10);

    for (const auto& library : libraries)
    {
        EXPECT_FALSE (dynamicSection.contains (library.file)) << library.file << " is needed:\n" << dynamicSection;

        for (const auto& line : symbols)
            for (const auto* prefix : library.symbolPrefixes)
                EXPECT_FALSE (line.fromLastOccurrenceOf (" ", false, false).startsWith (prefix)) << library.file << ": " << line;
    }
}

TEST (HostLibsndfile, AStateNamingAFileThatHangsTheSystemsLibsndfileRestoresAtOnceBesideIt)
{
    // Where the system has no libsndfile there is nothing to load beside the plug-in.
    if (auto* probe = ::dlopen (systemLibsndfile, RTLD_NOW | RTLD_LOCAL))
        ::dlclose (probe);
    else
        GTEST_SKIP() << "no " << systemLibsndfile << " on this machine";

    const auto folder = juce::File::createTempFile ("tolvane-host-libsndfile");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("read ahead.wav");
    // The 84-byte file on which Debian's libsndfile 1.2.0 never returns.
    const auto bytes = ListChunkFiles::listReadAheadOfTheAudio (8);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    // A process of its own, where the system's library is loaded for all to see before the
    // bundle, as a host that reads audio files with it would have done.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            if (::dlopen (systemLibsndfile, RTLD_NOW | RTLD_GLOBAL) == nullptr
                || ::dlsym (RTLD_DEFAULT, "sf_open_virtual") == nullptr)
            {
                std::fputs ("the system's libsndfile did not load\n", stderr);
                std::_Exit (1);
            }

            juce::String error;
            auto plugin = createInstance (error);

            if (plugin == nullptr)
            {
                std::fprintf (stderr, "%s\n", error.toRawUTF8());
                std::_Exit (1);
            }

            plugin->prepareToPlay (44100.0, 512);
            juce::MemoryBlock saved;
            auto document = savedDocument (*plugin, saved);

            for (const auto* id : { "clickData", "clickScale", "clickName", "clickMask", "importedTop" })
                document->removeAttribute (id);

            document->setAttribute ("clickSamplePath", file.getFullPathName());
            const auto state = withDocument (saved, *document);

            // A restore that does not return in time ends the process with its own code.
            std::atomic<bool> restored { false };
            std::thread watchdog ([&restored]
            {
                for (int i = 0; i < 300 && ! restored; ++i)
                    std::this_thread::sleep_for (std::chrono::milliseconds (100));

                if (! restored)
                {
                    std::fputs ("still restoring after 30 s\n", stderr);
                    std::_Exit (2);
                }
            });

            plugin->setStateInformation (state.getData(), (int) state.getSize());
            restored = true;
            watchdog.join();

            juce::MemoryBlock after;
            const auto restoredDocument = savedDocument (*plugin, after);
            const auto clickName = restoredDocument != nullptr ? restoredDocument->getStringAttribute ("clickName") : "no document";
            std::fprintf (stderr, "click: %s\n", clickName.toRawUTF8());
            plugin->releaseResources();
            plugin.reset();
            std::_Exit (clickName == "read ahead" ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "click: read ahead");

    folder.deleteRecursively();
}
