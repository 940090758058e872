#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The undo or redo button of the header: a curved arrow, turning anticlockwise for undo and
    clockwise for redo. Dimmed while it or a parent is disabled, in the accent colour while
    the pointer is over it or it is held down.
*/
class ArrowButton : public juce::Button
{
public:
    /** @param isRedo  false for the undo button (component name "undo"), true for the redo
                       button (component name "redo") */
    explicit ArrowButton (bool isRedo);
    ~ArrowButton() override;

    /** False for the undo button, true for the redo button. */
    const bool redo;

protected:
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrowButton)
};
