// A console tool that reads Ogg Vorbis files as the plug-in's file door reads them and prints,
// for each, the frames the door gives, the work libvorbis counted for it (through libvorbisfile
// read as the door reads) and the wall time of the door's read; or writes the files of
// OggWorkFiles (see OggWorkFiles::all) to a folder. Pinned to one core (taskset -c N) it times
// files alternately, as a benchmark run beside other work cannot.
//
//     OggWorkProbe [--repeat N] FILE...    prints: frames, counted s, door s, then the file
//     OggWorkProbe --write FOLDER          writes every file of the set there (the large ones
//                                          take a while, the white noise minutes); a file
//                                          already there is kept
//     OggWorkProbe --list                  lists the set's file names

#include "bench/OggWorkFiles.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    int usage()
    {
        std::fprintf (stderr, "usage: OggWorkProbe [--repeat N] FILE...\n"
                              "       OggWorkProbe --write FOLDER\n"
                              "       OggWorkProbe --list\n");
        return 2;
    }

    /** Reads the file through the door, returning the frames and the seconds it took. */
    std::pair<int, double> readThroughTheDoor (juce::AudioFormatManager& formats, const juce::File& file)
    {
        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        juce::String name;
        const auto start = std::chrono::steady_clock::now();
        const auto read = ClickLayer::readAudioFile (formats, file, audio, rate, name);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return { read ? audio.getNumSamples() : -1, took.count() };
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc < 2)
        return usage();

    if (std::strcmp (argv[1], "--list") == 0)
    {
        for (const auto& shape : OggWorkFiles::all())
            std::printf ("%s\n", shape.fileName);

        return 0;
    }

    if (std::strcmp (argv[1], "--write") == 0)
    {
        if (argc != 3)
            return usage();

        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);

        if (! folder.createDirectory())
        {
            std::fprintf (stderr, "cannot make %s\n", folder.getFullPathName().toRawUTF8());
            return 1;
        }

        for (const auto& shape : OggWorkFiles::all())
        {
            const auto start = std::chrono::steady_clock::now();
            const auto file = OggWorkFiles::fileOf (folder, shape);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            std::printf ("%12lld bytes  %7.1f s  %s\n", (long long) file.getSize(), took.count(),
                         file.getFullPathName().toRawUTF8());
            std::fflush (stdout);
        }

        return 0;
    }

    int first = 1, repeat = 1;

    if (std::strcmp (argv[1], "--repeat") == 0)
    {
        if (argc < 4 || (repeat = std::atoi (argv[2])) < 1)
            return usage();

        first = 3;
    }

    juce::AudioFormatManager formats;
    ClickLayer::registerFileFormats (formats);
    std::printf ("%10s %10s %10s  %s\n", "frames", "counted_s", "door_s", "file");

    for (int r = 0; r < repeat; ++r)
    {
        for (int i = first; i < argc; ++i)
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
            const auto counted = OggWorkFiles::readAsTheDoor (file);
            const auto [frames, seconds] = readThroughTheDoor (formats, file);
            std::printf ("%10d %10.3f %10.3f  %s\n", frames, counted.counted, seconds, argv[i]);
            std::fflush (stdout);
        }
    }

    return 0;
}
