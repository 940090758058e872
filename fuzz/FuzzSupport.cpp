/*
 * Keeps one processor alive for a whole fuzzing run, turns raw input bytes into text or files, and
 * traps when a result breaks a rule. The start-up hook must redirect the home folder before the
 * first processor() call builds the plug-in. State left by one input is still there for the next,
 * so a failure can depend on earlier inputs.
 */
#include "fuzz/FuzzSupport.h"
#include "processor/UntrustedXml.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The environment has to change before the framework starts, and XDG_CONFIG_HOME is cleared
    // because it would take precedence over a configuration path derived from HOME.
    const auto home = FuzzSupport::scratchFolder().getChildFile ("home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    ::unsetenv ("XDG_CONFIG_HOME");

    // Never shut down: the processor, kept for the whole run, still holds the framework's
    // singletons when the fuzzer exits.
    [[maybe_unused]] static auto* juceInit = new juce::ScopedJuceInitialiser_GUI();
    return 0;
}

juce::File FuzzSupport::scratchFolder()
{
    static const juce::File folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("tolvane-fuzz-" + juce::String ((int) ::getpid()));
        f.createDirectory();
        return f;
    }();

    return folder;
}

PelloryProcessor& FuzzSupport::processor()
{
    static auto* instance = []
    {
        auto* p = new PelloryProcessor();
        p->setRateAndBufferSizeDetails (48000.0, 512);
        p->prepareToPlay (48000.0, 512);
        return p;
    }();

    return *instance;
}

bool FuzzSupport::textOf (const std::uint8_t* data, std::size_t size, juce::String& text)
{
    const auto* chars = reinterpret_cast<const char*> (data);

    // Bytes "ab", zero, "cd" give size 2, so the rest is neither validated nor converted.
    if (const auto* end = static_cast<const char*> (std::memchr (chars, 0, size)))
        size = (std::size_t) (end - chars);

    if (! UntrustedXml::isValidUtf8 (chars, size))
        return false;

    text = juce::String::fromUTF8 (chars, (int) size);
    return true;
}

juce::File FuzzSupport::fileOf (const std::uint8_t* data, std::size_t size, const char* extension)
{
    // One file per extension, overwritten by each input.
    const auto file = scratchFolder().getChildFile (juce::String ("input") + extension);
    file.replaceWithData (data, size);
    return file;
}

void FuzzSupport::requireFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            require (std::isfinite (buffer.getSample (ch, i)));
}

void FuzzSupport::requireFinitePreview (PelloryProcessor& p)
{
    juce::AudioBuffer<float> render;
    p.renderPreview (render, 36);
    requireFinite (render);
}

void FuzzSupport::requireSoundPublication (PelloryProcessor& p)
{
    const auto set = p.getEnvelopes();
    require (set != nullptr);

    const auto lengthSeconds = p.readParams().lengthSeconds();
    // Span times are fractions of the current length: if the longest kick is four times that, the
    // limit is 4 * 1.002 = 4.008.
    const auto latest = std::max (1.0f, KickParams::longestLengthMs * 0.001f / lengthSeconds) * 1.002f;
    float previousEnd = 0.0f;

    for (const auto& span : set->lockSpans)
    {
        // Spans must tile from exactly 0: 0 to 0.3 then 0.3 to 1 passes, while a second start of
        // 0.31 traps. A NaN time fails the comparisons, and an empty list passes.
        require (std::isfinite (span.rate) && span.t0 == previousEnd && span.t1 > span.t0 && span.t1 <= latest);
        previousEnd = span.t1;
    }

    const auto regions = set->regions();
    // Equal borders are allowed, so a region may be empty.
    require (0.0f <= regions.attackEnd && regions.attackEnd <= regions.punchEnd
             && regions.punchEnd <= regions.bodyEnd && regions.bodyEnd <= 1.0f);
    require (std::isfinite (set->kfTime) && std::isfinite (set->hzAttack)
             && std::isfinite (set->hzPunch) && std::isfinite (set->hzBody));
}
