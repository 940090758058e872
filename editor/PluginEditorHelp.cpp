/*
 * Runs the editor's help and its short messages: toasts, the first-run hint bubble, the
 * locked-point tip and the hover tooltips. A click on the help button goes through
 * helpToggleClicked to setHelpEnabled, which announces and stores the choice; with persist false
 * it applies the state without doing either. The hint bubble and the lock tip store a seen flag
 * when they are closed. Toasts are set here and cleared by the editor's timer once their expiry
 * has passed.
 */
#include "editor/PluginEditor.h"
#include "editor/EditorSettings.h"
#include "editor/HelpTexts.h"
#include "editor/Theme.h"
#include "editor/ToastModel.h"

juce::File PelloryEditor::settingsFile()
{
    return EditorSettings::file();
}

void PelloryEditor::showToast (const juce::String& text)
{
    toastText = text;
    toastExpiry = ToastModel::expiryFor (text, ToastModel::nowMs());
    repaint (toastArea.getIntersection (getLocalBounds()));
}

void PelloryEditor::setHelpEnabled (bool on, bool persist)
{
    // Silent, because a click message would run helpToggleClicked and store the setting even when
    // persist is false.
    helpButton.setToggleState (on, juce::dontSendNotification);

    if (! on)
        helpTips.reset();
    else if (helpTips == nullptr)
        helpTips = std::make_unique<HelpTips> (this);

    if (! persist)
    {
        if (! on)
            lockTip.setVisible (false);

        return;
    }

    // A toast holds one text, so this replaces whatever message was still showing.
    showToast (on ? HelpTexts::helpOnToast : HelpTexts::helpOffToast);

    if (! on)
    {
        lockTip.setVisible (false);
        // Switching help off by hand also counts as having seen the hint.
        dismissHelpHint();
    }

    // The key holds the off state, so the flag is inverted: help on writes false.
    EditorSettings::write (EditorSettings::helpOffKey, ! on);
}

void PelloryEditor::helpToggleClicked()
{
    setHelpEnabled (helpButton.getToggleState(), true);
}

void PelloryEditor::dismissHelpHint()
{
    // Hidden and without a parent means already dismissed or not added at startup, so the seen key
    // stays untouched.
    if (! helpHint.isVisible() && helpHint.getParentComponent() == nullptr)
        return;

    helpHint.setVisible (false);
    removeChildComponent (&helpHint);
    EditorSettings::write (EditorSettings::helpHintSeenKey, true);
}

void PelloryEditor::showLockTip()
{
    // lockTipSeen is set on closing, not on showing, so a tip hidden by switching help off can
    // come up again.
    if (lockTipSeen || lockTip.isVisible() || ! helpButton.getToggleState())
        return;

    lockTip.title = HelpTexts::lockTipTitle;
    lockTip.body = HelpTexts::lockTipBody;
    // A negative arrowX makes paint leave out the arrow.
    lockTip.arrowX = -1.0f;
    lockTip.onClose = [this] { closeLockTip(); };

    addAndMakeVisible (lockTip);
    lockTip.setBounds (envelopeArea.getCentreX() - 165, envelopeArea.getY() + 51, 330, 98);
    lockTip.toFront (false);
}

void PelloryEditor::closeLockTip()
{
    lockTipSeen = true;
    lockTip.setVisible (false);
    EditorSettings::write (EditorSettings::lockTipSeenKey, true);
}

void PelloryEditor::storeLogTime (bool logTime)
{
    EditorSettings::write (EditorSettings::logTimeKey, logTime);
}

//==============================================================================
PelloryEditor::HelpHint::HelpHint()
    : title (HelpTexts::helpHintTitle), body (HelpTexts::helpHintBody)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

PelloryEditor::HelpHint::~HelpHint() = default;

void PelloryEditor::HelpHint::mouseDown (const juce::MouseEvent&)
{
    if (onClose)
        onClose();
}

void PelloryEditor::HelpHint::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Path shape;
    shape.addRoundedRectangle (0.0f, 7.0f, w, juce::jmax (h - 7.0f, 0.0f), 6.0f);

    // The card starts at y = 7 to leave room for the arrow, whose base at 7.5 overlaps it by half
    // a pixel so that no seam shows.
    if (arrowX >= 0.0f)
        shape.addTriangle (arrowX - 7.0f, 7.5f, arrowX + 7.0f, 7.5f, arrowX, 0.0f);

    g.setColour (Theme::accent);
    g.fillPath (shape);

    auto area = juce::Rectangle<float> (12.0f, 15.0f, juce::jmax (w - 24.0f, 0.0f), juce::jmax (h - 23.0f, 0.0f));
    g.setColour (Theme::onAccent);

    g.setFont (Theme::sans (11.0f, juce::Font::bold));
    g.drawText (title, area.removeFromTop (juce::jmin (15.0f, area.getHeight())),
                juce::Justification::centredLeft, true);

    // Title and bottom line are cut off first and the body gets the rest: at a height of 98 that
    // is 75 - 15 - 14 = 46 pixels.
    const auto gotIt = area.removeFromBottom (juce::jmin (14.0f, area.getHeight()));

    g.setFont (Theme::sans (11.0f, juce::Font::plain));
    g.drawFittedText (body, area.toNearestInt(), juce::Justification::topLeft, 4);

    g.setFont (Theme::sans (9.5f, juce::Font::bold));
    g.drawText ("GOT IT", gotIt, juce::Justification::bottomRight, false);
}

//==============================================================================
PelloryEditor::HelpTips::HelpTips (juce::Component* parent)
    : juce::TooltipWindow (parent, delayMs)
{
}

PelloryEditor::HelpTips::~HelpTips() = default;

juce::String PelloryEditor::HelpTips::getTipFor (juce::Component& component)
{
    if (! isWithinShownLimit (component, juce::Time::getMillisecondCounter()))
        return {};

    return juce::TooltipWindow::getTipFor (component);
}

bool PelloryEditor::HelpTips::isWithinShownLimit (juce::Component& component, juce::uint32 nowMs)
{
    // Another component, or a pause in the queries longer than hoverGapMs, starts a new hover and
    // a new time allowance. The unsigned subtraction stays right when the millisecond counter
    // wraps.
    if (tipComponent.getComponent() != &component || nowMs - lastQueryMs > hoverGapMs)
    {
        tipComponent = &component;
        tipStartMs = nowMs;
    }

    lastQueryMs = nowMs;

    return nowMs - tipStartMs <= shownLimitMs;
}
