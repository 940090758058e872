// A console tool that reads Ogg Vorbis files as the plug-in's file door reads them and prints,
// for each, the frames, the work libvorbis counted and the wall time of the Ogg Vorbis reader's
// own decode, and the frames and wall time of the whole door's read; or
// writes the files of OggWorkFiles (see OggWorkFiles::all) to a folder. Pinned to one core
// (taskset -c N) it times files alternately, as a benchmark run beside other work cannot.
//
//     OggWorkProbe [--repeat N] [--work-limit S] FILE...
//                                          prints the frames, counted work (s) and time (s) of
//                                          the reader's decode, the frames and time of the
//                                          door's read, and the file;
//                                          the decode with a budget of S
//                                          seconds of counted work in place of libvorbis's
//                                          (a large S reads the file whole)
//     OggWorkProbe --write FOLDER          writes every file of the set there, 1.3 GB in some
//                                          40 s; a file already there is kept
//     OggWorkProbe --list                  lists the set's file names

#include "bench/OggWorkFiles.h"
#include "bench/TimedDoorRead.h"
#include "processor/ClickLayer.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    int usage()
    {
        std::fprintf (stderr, "usage: OggWorkProbe [--repeat N] [--work-limit S] FILE...\n"
                              "       OggWorkProbe --write FOLDER\n"
                              "       OggWorkProbe --list\n");
        return 2;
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
    double workLimit = 0.0;

    for (; first + 1 < argc && std::strncmp (argv[first], "--", 2) == 0; first += 2)
    {
        if (std::strcmp (argv[first], "--repeat") == 0 && (repeat = std::atoi (argv[first + 1])) >= 1)
            continue;

        if (std::strcmp (argv[first], "--work-limit") == 0 && (workLimit = std::atof (argv[first + 1])) > 0.0)
            continue;

        return usage();
    }

    if (first >= argc)
        return usage();

    juce::AudioFormatManager formats;
    ClickLayer::registerFileFormats (formats);
    std::printf ("%10s %10s %10s %11s %10s  %s\n", "frames", "counted_s", "read_s", "door_frames", "door_s", "file");

    for (int r = 0; r < repeat; ++r)
    {
        for (int i = first; i < argc; ++i)
        {
            const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]);
            const auto read = OggWorkFiles::readAsTheDoor (file, workLimit);
            const auto [frames, seconds] = timedDoorRead (formats, file);
            std::printf ("%10lld %10.3f %10.3f %11d %10.3f  %s\n", (long long) read.frames, read.counted, read.seconds, frames,
                         seconds, argv[i]);
            std::fflush (stdout);
        }
    }

    return 0;
}
