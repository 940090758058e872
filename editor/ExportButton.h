#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class PelloryProcessor;

/** The header's EXPORT button. A click opens a save dialog that writes the kick as a 24-bit WAV
    file ("Tolvane.wav" on the desktop by default); a press that moves more than 7 px instead
    renders the kick and drags the WAV file out of the window, into the host or the file browser.
    Message thread only.
*/
class ExportButton : public juce::TextButton
{
public:
    explicit ExportButton (PelloryProcessor& processor);
    ~ExportButton() override;

    /** Starts the outgoing file drag once the press moved more than 7 px; once per press. */
    void mouseDrag (const juce::MouseEvent&) override;

    /** Ends a drag without a click, or lets the button click and opens the save dialog when the
        release lies inside the button. */
    void mouseUp (const juce::MouseEvent&) override;

    /** The save dialog's result: renders the kick, writes it whole into a new file beside the
        chosen one, checks it and renames it into place, so a failure leaves the chosen file as
        it was. Nothing for an empty file (a cancelled dialog).
        @returns the empty text on success, otherwise why it failed (also sent to onStatus)
    */
    juce::String saveChosenFile (const juce::File& chosen);

    /** Called with a message for the user when an export fails; may be empty. */
    std::function<void (const juce::String&)> onStatus;

    /** The farthest a press may move, in whole pixels, and still count as a click. */
    static constexpr int clickSlopPixels = 7;

    PelloryProcessor& processor;

    /** True from the moment a press turned into an outgoing file drag until its release. */
    bool dragStarted = false;

    /** The last save dialog, kept alive while it is open. */
    std::unique_ptr<juce::FileChooser> chooser;

private:
    void openSaveDialog();
    juce::String writeExport (const juce::File& chosen);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportButton)
};
