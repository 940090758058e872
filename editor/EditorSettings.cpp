/*
 * Stores the window's choices as single keys in a per-user properties file and turns them into the
 * values a window opens with. Writing loads the file, changes one key and saves; reading loads it
 * once into a plain struct. The start-up path combines that struct with the plug-in state's scale
 * and the environment override in resolveStartup, which touches neither disk nor environment and
 * so gives the same result for the same arguments.
 */
#include "editor/EditorSettings.h"

#include <cmath>
#include <cstdlib>

juce::File EditorSettings::file()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #if JUCE_MAC
    // JUCE returns ~/Library for this location on macOS, so the subfolder has to be added by hand.
    folder = folder.getChildFile ("Application Support");
   #endif
    return folder.getChildFile ("Quillmere Audio").getChildFile ("Tolvane.settings");
}

juce::PropertiesFile::Options EditorSettings::options()
{
    return {};
}

void EditorSettings::write (const juce::String& key, const juce::var& value)
{
    const auto settingsFile = file();

    // A folder that cannot be made leaves the write to fail below, silently.
    settingsFile.getParentDirectory().createDirectory();

    // The constructor loads the keys already on disk, which is why saving one key does not drop
    // the others.
    juce::PropertiesFile properties (settingsFile, options());
    properties.setValue (key, value);
    properties.saveIfNeeded();
}

EditorSettings::Values EditorSettings::read()
{
    const juce::PropertiesFile properties (file(), options());
    Values values;
    values.guiScale = properties.getDoubleValue (guiScaleKey, 1.0);
    values.logTime = properties.getBoolValue (logTimeKey, false);
    values.initConfirmOff = properties.getBoolValue (initConfirmOffKey, false);
    values.helpOff = properties.getBoolValue (helpOffKey, false);
    values.lockTipSeen = properties.getBoolValue (lockTipSeenKey, false);
    values.helpHintSeen = properties.getBoolValue (helpHintSeenKey, false);
    return values;
}

bool EditorSettings::isHelpHintForced()
{
    const char* value = std::getenv (helpHintVariable);
    return value != nullptr && juce::String (value) == "1";
}

EditorSettings::Startup EditorSettings::resolveStartup (double stateGuiScale, const Values& settings,
                                                        bool helpHintForced)
{
    Startup startup;

    // The instance's own scale first (presets do not carry it), the user's last choice second;
    // the clamp comes last.
    auto scale = stateGuiScale > 0.0 ? stateGuiScale : settings.guiScale;

    // A hand-edited "nan" or "inf" would pass the clamp unchanged.
    if (! std::isfinite (scale))
        scale = 1.0;

    // A state scale of 0 with a stored scale of 2.0 gives 1.5. An infinite state scale gives 1.0,
    // not the stored scale, because the choice between them is already made.
    startup.guiScale = (float) juce::jlimit (0.5, 1.5, scale);

    startup.logTime = settings.logTime;
    startup.initConfirmOff = settings.initConfirmOff;
    startup.helpOn = helpHintForced || ! settings.helpOff;
    startup.lockTipSeen = helpHintForced ? false : settings.lockTipSeen;
    // Without the override, switched-off help also suppresses a hint that was never seen.
    startup.showHelpHint = helpHintForced || (startup.helpOn && ! settings.helpHintSeen);
    return startup;
}

EditorSettings::Startup EditorSettings::readStartup (double stateGuiScale)
{
    return resolveStartup (stateGuiScale, read(), isHelpHintForced());
}
