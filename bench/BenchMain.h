#pragma once

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

/** The main function of a benchmark that needs JUCE's message manager (processors, value
    trees, asynchronous updates). Include it once, in the benchmark's own file.

    A processor makes its preset and click folders under the home folder when it is built, so
    the benchmark runs with a home of its own (a new private folder, removed afterwards).
*/
int main (int argc, char** argv)
{
    const char* tmp = std::getenv ("TMPDIR");
    auto homeTemplate = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/tolvane-bench-home-XXXXXX";
    const bool ownHome = ::mkdtemp (homeTemplate.data()) != nullptr;

    if (ownHome)
        ::setenv ("HOME", homeTemplate.c_str(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        benchmark::Initialize (&argc, argv);

        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();

        benchmark::Shutdown();
    }

    if (ownHome)
        juce::File (homeTemplate).deleteRecursively();

    return result;
}
