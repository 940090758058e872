// A console tool that reads files as the plug-in's file door reads them and prints, for each,
// the frames and the wall time of the read; or writes the crafted MP3 files of
// CraftedMp3Files::shapes (1 s of a kick's frames, the shape, 4 s more) to a folder. Run under
// `/usr/bin/time -v` it gives a read's peak memory; pinned to one core (taskset -c N) it times
// files alternately.
//
//     Mp3DoorProbe [--repeat N] FILE...    prints the frames (-1: refused), the seconds of each
//                                          read, and the file
//     Mp3DoorProbe --write FOLDER [SCALE]  writes every shape there, SCALE times the measured
//                                          sizes (1 by default): 1.1 GB at 1, 4.4 GB at 4

#include "bench/BenchMp3.h"
#include "bench/TimedDoorRead.h"
#include "support/CraftedMp3Files.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (argc >= 3 && std::strcmp (argv[1], "--write") == 0)
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]);
        const int scale = argc > 3 ? std::atoi (argv[3]) : 1;
        folder.createDirectory();

        for (const auto& shape : CraftedMp3Files::shapes (scale))
        {
            const auto file = folder.getChildFile (shape.fileName + ".mp3");
            BenchMp3::writeFramesAround (file, shape.between);
            std::printf ("%s %lld\n", file.getFullPathName().toRawUTF8(), (long long) file.getSize());
        }

        return 0;
    }

    int first = 1, repeat = 1;

    if (argc >= 3 && std::strcmp (argv[1], "--repeat") == 0)
    {
        repeat = std::atoi (argv[2]);
        first = 3;
    }

    if (first >= argc)
    {
        std::fprintf (stderr, "usage: Mp3DoorProbe [--repeat N] FILE...\n       Mp3DoorProbe --write FOLDER [SCALE]\n");
        return 2;
    }

    juce::AudioFormatManager formats;
    ClickLayer::registerFileFormats (formats);

    for (int r = 0; r < repeat; ++r)
    {
        for (int i = first; i < argc; ++i)
        {
            const auto [frames, seconds] = timedDoorRead (formats, juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));
            std::printf ("%8d %8.3f %s\n", frames, seconds, argv[i]);
            std::fflush (stdout);
        }
    }

    return 0;
}
