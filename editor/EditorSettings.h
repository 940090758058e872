#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The window's per-user settings file, "Tolvane.settings" in the folder "Quillmere Audio" of
    the user's application-support folder: the framework's properties file in XML form, opened
    with the framework's default options (per user, case-sensitive keys, no lock of its own).

    Nothing is cached: every write creates the folder, opens the file, sets one key, saves and
    closes, so two windows writing one after the other each keep the other's keys; a write that
    fails is silent. A missing or unreadable file reads as the defaults.
*/
class EditorSettings
{
public:
    /** Keys of the settings file. */
    static constexpr const char* guiScaleKey = "guiScale";
    static constexpr const char* logTimeKey = "logTime";
    static constexpr const char* initConfirmOffKey = "initConfirmOff";
    static constexpr const char* helpOffKey = "helpOff";
    static constexpr const char* lockTipSeenKey = "lockTipSeen";
    static constexpr const char* helpHintSeenKey = "helpHintSeen";

    /** The environment variable that forces the help hint when it is exactly "1". */
    static constexpr const char* helpHintVariable = "TOLVANE_HELPHINT";

    /** The settings file: ~/Library/Application Support/Quillmere Audio/Tolvane.settings on
        macOS, <user application data>/Quillmere Audio/Tolvane.settings (~/.config) elsewhere. */
    static juce::File file();

    /** The options the file is opened with. */
    static juce::PropertiesFile::Options options();

    /** Writes one key: creates the folder, opens the file, sets the key, saves. Silent on failure. */
    static void write (const juce::String& key, const juce::var& value);

    /** Every key of the file as read at one moment, with the defaults for absent keys. */
    struct Values
    {
        double guiScale = 1.0;
        bool logTime = false;
        bool initConfirmOff = false;
        bool helpOff = false;
        bool lockTipSeen = false;
        bool helpHintSeen = false;
    };

    /** Reads the file once; a missing or unreadable file gives the defaults. */
    static Values read();

    /** Whether TOLVANE_HELPHINT holds exactly "1". */
    static bool isHelpHintForced();

    /** What a window applies when it opens, from the plug-in state, the settings file and the
        help-hint variable. */
    struct Startup
    {
        float guiScale = 1.0f;      ///< window scale, 0.5 .. 1.5
        bool logTime = false;       ///< logarithmic time axis in the curve editor
        bool initConfirmOff = false;
        bool helpOn = true;
        bool showHelpHint = true;   ///< show the first-run bubble
        bool lockTipSeen = false;
    };

    /** Resolves the window's start-up choices.
        @param stateGuiScale    the plug-in state's "guiScale" (0 or less when absent); when
                                positive it wins over the settings file's scale
        @param settings         the settings file as read
        @param helpHintForced   TOLVANE_HELPHINT is "1": help on, the bubble shown and the lock
                                tip not yet seen, whatever the file says
    */
    static Startup resolveStartup (double stateGuiScale, const Values& settings, bool helpHintForced);

    /** resolveStartup with the settings file and the environment as they are now. */
    static Startup readStartup (double stateGuiScale);

    EditorSettings() = delete;
};
