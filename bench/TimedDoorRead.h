#pragma once

#include "processor/ClickLayer.h"

#include <chrono>
#include <utility>

/** Reads the file as clicks and kicks are read, returning the frames read (-1 when the file is
    refused) and the seconds the read took. */
inline std::pair<int, double> timedDoorRead (juce::AudioFormatManager& formats, const juce::File& file)
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    juce::String name;
    const auto start = std::chrono::steady_clock::now();
    const auto read = ClickLayer::readAudioFile (formats, file, audio, rate, name);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return { read ? audio.getNumSamples() : -1, took.count() };
}
