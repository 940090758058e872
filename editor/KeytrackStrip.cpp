#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "editor/PopupClick.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdlib>

namespace
{
    constexpr int numWhiteKeys = 29;
    constexpr float blackKeyHeight = 0.6f; // of the keyboard's height
    constexpr float blackKeyWidth = 0.6f;  // of a white key's width

    bool isBlackKey (int note)
    {
        const auto pc = note % 12;
        return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    }

    /** Position of a key among the white keys, counted from MIDI 36; a black key gets the index
        of the white key below it. */
    int whiteIndex (int note)
    {
        static constexpr int indexInOctave[12] { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };
        return 7 * (note / 12) + indexInOctave[note % 12] - 21;
    }

    juce::String noteName (int note)
    {
        static const char* const names[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
        return juce::String (names[note % 12]) + juce::String (note / 12 - 2);
    }

}

//==============================================================================
PelloryEditor::Keyboard::Keyboard (PelloryProcessor& p)
    : processor (p)
{
}

PelloryEditor::Keyboard::~Keyboard() = default;

int PelloryEditor::Keyboard::noteAt (juce::Point<int> p) const
{
    if (! getLocalBounds().contains (p))
        return -1;

    const auto ww = (float) getWidth() / (float) numWhiteKeys;
    const auto x = (float) p.x;

    if ((float) p.y < blackKeyHeight * (float) getHeight())
    {
        for (int n = lowestNote; n <= highestNote; ++n)
        {
            if (! isBlackKey (n))
                continue;

            const auto left = (float) whiteIndex (n + 1) * ww - 0.5f * blackKeyWidth * ww;
            if (x >= left && x < left + blackKeyWidth * ww)
                return n;
        }
    }

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (isBlackKey (n))
            continue;

        const auto left = (float) whiteIndex (n) * ww;
        if (x >= left && x < left + ww)
            return n;
    }

    return -1;
}

void PelloryEditor::Keyboard::mouseMove (const juce::MouseEvent& e)
{
    const auto note = noteAt (e.getPosition());

    if (note != hoverNote)
    {
        hoverNote = note;
        repaint();
    }
}

void PelloryEditor::Keyboard::mouseExit (const juce::MouseEvent&)
{
    hoverNote = -1;
    repaint();
}

void PelloryEditor::Keyboard::mouseDown (const juce::MouseEvent& e)
{
    const auto note = noteAt (e.getPosition());

    if (note < 0)
        return;

    // Lower on the key plays louder.
    const auto height = getHeight() < 2 ? 1.0f : (float) getHeight();
    const auto velocity = juce::jlimit (0.2f, 1.0f, e.position.y / height * 1.2f);

    pressedNote = note;
    processor.triggerNote (note, velocity);
    repaint();
}

void PelloryEditor::Keyboard::mouseDrag (const juce::MouseEvent& e)
{
    const auto note = noteAt (e.getPosition());

    if (note < 0 || note == pressedNote)
        return;

    processor.triggerNote (note, 0.9f);

    if (pressedNote >= 0)
        processor.releaseNote (pressedNote);

    pressedNote = note;
    repaint();
}

void PelloryEditor::Keyboard::mouseUp (const juce::MouseEvent&)
{
    if (pressedNote >= 0)
        processor.releaseNote (pressedNote);

    pressedNote = -1;
    repaint();
}

void PelloryEditor::Keyboard::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto ww = width / (float) numWhiteKeys;

    g.setColour (Theme::deepest);
    g.fillRoundedRectangle (0.0f, 0.0f, width, height, 3.0f);

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (isBlackKey (n))
            continue;

        const juce::Rectangle<float> key ((float) whiteIndex (n) * ww + 0.6f, 1.0f,
                                          juce::jmax (ww - 1.2f, 0.0f), juce::jmax (height - 2.0f, 0.0f));
        const auto lit = n == pressedNote || n == shownNote;
        g.setColour (lit ? Theme::accent : (n == hoverNote ? Theme::keyHover : Theme::text));
        g.fillRoundedRectangle (key, 2.0f);

        const auto isHome = n == homeKey;

        if (n % 12 == 0 || isHome)
        {
            g.setFont (Theme::sans (8.5f, isHome ? juce::Font::bold : juce::Font::plain));
            g.setColour (isHome ? Theme::homeKeyText : Theme::dimText);
            g.drawText (noteName (n), key.withTop (key.getBottom() - 12.0f), juce::Justification::centred, false);
        }
    }

    for (int n = lowestNote; n <= highestNote; ++n)
    {
        if (! isBlackKey (n))
            continue;

        const auto x = (float) whiteIndex (n + 1) * ww - 0.5f * blackKeyWidth * ww;
        const auto lit = n == pressedNote || n == shownNote;
        g.setColour (lit ? Theme::accent : (n == hoverNote ? Theme::outline : Theme::field));
        g.fillRoundedRectangle (x, 1.0f, blackKeyWidth * ww, blackKeyHeight * height, 1.5f);

        if (n == homeKey)
        {
            g.setColour (Theme::accent);
            g.fillEllipse (x + 0.3f * ww - 2.0f, blackKeyHeight * height - 6.0f, 4.0f, 4.0f);
        }
    }
}

juce::String PelloryEditor::Keyboard::getTooltip()
{
    return HelpTexts::keyboardTip;
}

//==============================================================================
PelloryEditor::BendWidget::BendWidget (PelloryProcessor& p)
    : processor (p)
{
    rangeBox.setFont (Theme::sans (12.0f, juce::Font::plain));
    rangeBox.setJustification (juce::Justification::centred);
    rangeBox.setInputRestrictions (3, "0123456789");
    rangeBox.setColour (juce::TextEditor::backgroundColourId, Theme::panel);
    rangeBox.setColour (juce::TextEditor::textColourId, Theme::text);
    rangeBox.setColour (juce::TextEditor::outlineColourId, Theme::accent);
    rangeBox.setColour (juce::TextEditor::focusedOutlineColourId, Theme::accent);
    rangeBox.onReturnKey = [this] { applyBox(); };
    rangeBox.onFocusLost = [this] { applyBox(); };
    rangeBox.onEscapeKey = [this] { closeBox(); };
    addChildComponent (rangeBox);
}

void PelloryEditor::BendWidget::setFollowingEngine (bool shouldFollow)
{
    if (shouldFollow)
        startTimer (33);
    else
        stopTimer();
}

bool PelloryEditor::BendWidget::isFollowingEngine() const
{
    return isTimerRunning();
}

PelloryEditor::BendWidget::~BendWidget() = default;

void PelloryEditor::BendWidget::mouseDown (const juce::MouseEvent& e)
{
    if (e.position.x > 18.0f || isPopupClick (e.mods))
        return;

    dragging = true;
    dragStep (e.position.y);
}

void PelloryEditor::BendWidget::mouseDrag (const juce::MouseEvent& e)
{
    dragStep (e.position.y);
}

void PelloryEditor::BendWidget::dragStep (float y)
{
    if (! dragging)
        return;

    const auto wheelHeight = (float) juce::jmax (getHeight() - 4, 0);
    const auto centre = wheelHeight / 2.0f + 2.0f;
    const auto travel = wheelHeight / 2.0f - 5.0f;

    bend = travel > 0.0f ? juce::jlimit (-1.0f, 1.0f, (centre - y) / travel) : 0.0f;
    processor.setBend (bend);
    repaint();
}

void PelloryEditor::BendWidget::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    // The wheel springs back.
    dragging = false;
    bend = 0.0f;
    processor.setBend (0.0f);
    repaint();
}

void PelloryEditor::BendWidget::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto half = getHeight() / 2;
    boxTarget = e.position.y < (float) getHeight() / 2.0f ? 0 : 1;

    const auto width = juce::jmax (getWidth() - 18, 0);
    rangeBox.setBounds (boxTarget == 0 ? juce::Rectangle<int> (18, 1, width, half - 1)
                                       : juce::Rectangle<int> (18, half, width, half - 1));

    const auto* value = processor.parameters.getRawParameterValue (boxTarget == 0 ? "bendUp" : "bendDown");
    rangeBox.setText (juce::String (value != nullptr ? (int) value->load() : 0), false);
    rangeBox.setVisible (true);
    rangeBox.toFront (false);
    rangeBox.grabKeyboardFocus();
    rangeBox.selectAll();
}

void PelloryEditor::BendWidget::applyBox()
{
    if (! rangeBox.isVisible() || boxTarget < 0)
        return;

    const auto target = boxTarget;
    const auto typed = std::strtol (rangeBox.getText().toRawUTF8(), nullptr, 10);
    const auto semitones = (float) juce::jlimit (0L, 24L, typed);

    processor.pushUndo (false);
    processor.setParam (target == 0 ? "bendUp" : "bendDown", semitones);
    closeBox();
    repaint();
}

void PelloryEditor::BendWidget::closeBox()
{
    // Cleared before hiding: hiding takes the focus away, which would apply the box again.
    boxTarget = -1;
    rangeBox.setVisible (false);
}

void PelloryEditor::BendWidget::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto wheelWidth = juce::jmax (juce::jmin (width, 14.0f), 0.0f);
    const auto wheelHeight = juce::jmax (height - 4.0f, 0.0f);
    const auto centre = wheelHeight / 2.0f + 2.0f;
    const auto travel = wheelHeight / 2.0f - 5.0f;

    const juce::Rectangle<float> slot (0.0f, 2.0f, wheelWidth, wheelHeight);
    g.setColour (Theme::field);
    g.fillRoundedRectangle (slot, 4.0f);
    g.setColour (Theme::outline);
    g.drawRoundedRectangle (slot, 4.0f, 1.0f);
    g.fillRect (3.0f, centre - 0.5f, juce::jmax (wheelWidth - 6.0f, 0.0f), 1.0f);

    g.setColour (dragging || bend != 0.0f ? Theme::accent : Theme::lightGrey);
    g.fillRoundedRectangle (2.0f, centre - travel * bend - 2.5f, juce::jmax (wheelWidth - 4.0f, 0.0f), 5.0f, 2.0f);

    const auto* up = processor.parameters.getRawParameterValue ("bendUp");
    const auto* down = processor.parameters.getRawParameterValue ("bendDown");
    const auto half = getHeight() / 2;
    const auto textWidth = juce::jmax (getWidth() - 18, 0);

    g.setFont (Theme::sans (9.5f, juce::Font::plain));
    g.setColour (Theme::dimText);
    g.drawText ("+" + juce::String (up != nullptr ? (int) up->load() : 0),
                juce::Rectangle<int> (18, 0, textWidth, half), juce::Justification::centredLeft, false);
    g.drawText ("-" + juce::String (down != nullptr ? (int) down->load() : 0),
                juce::Rectangle<int> (18, half, textWidth, getHeight() - half), juce::Justification::centredLeft, false);
}

void PelloryEditor::BendWidget::resized()
{
}

void PelloryEditor::BendWidget::timerCallback()
{
    if (dragging)
        return;

    const auto engineBend = processor.liveEngine.bendValue.load (std::memory_order_relaxed);

    if (std::abs (engineBend - bend) > 0.005f)
    {
        bend = engineBend;
        repaint();
    }
}

juce::String PelloryEditor::BendWidget::getTooltip()
{
    return HelpTexts::bendWheelTip;
}

//==============================================================================
void PelloryEditor::PillSwitch::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto on = getToggleState();
    const auto pw = juce::jmin (width, 22.0f);

    const juce::Rectangle<float> pill ((pw - 22.0f) / 2.0f, (height - 12.0f) / 2.0f, 22.0f, 12.0f);
    g.setColour (on ? Theme::pillOn : Theme::field);
    g.fillRoundedRectangle (pill, 6.0f);

    g.setColour (on ? Theme::accent : (shouldDrawButtonAsHighlighted ? Theme::dimText : Theme::outline));
    g.drawRoundedRectangle (pill, 6.0f, 1.0f);

    const auto dotX = on ? pill.getRight() - 6.5f : pill.getX() + 6.5f;
    g.setColour (on ? Theme::onAccent : Theme::lightGrey);
    g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ dotX, pill.getCentreY() }));

    g.setFont (Theme::sans (9.5f, juce::Font::bold));
    g.setColour (on ? Theme::text : Theme::dimText);
    g.drawText (getButtonText(), juce::Rectangle<float> (pw + 6.0f, 0.0f, juce::jmax (width - pw - 6.0f, 0.0f), height),
                juce::Justification::centredLeft, true);
}

//==============================================================================
PelloryEditor::KeyBar::KeyBar (PelloryProcessor& p)
    : processor (p), bend (p), keyboard (p)
{
    glideSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    glideSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    glideSlider.setPopupDisplayEnabled (false, false, nullptr);
    glideSlider.setTooltip (HelpTexts::textFor (HelpTexts::Control::glideSlider));
    glideSlider.onValueChange = [this] { glideValue.setText (juce::String ((int) glideSlider.getValue()) + " ms",
                                                             juce::dontSendNotification); };

    glideCaption.setText ("GLIDE", juce::dontSendNotification);
    glideCaption.setFont (Theme::sans (9.0f, juce::Font::plain));
    glideCaption.setColour (juce::Label::textColourId, Theme::dimText);
    glideCaption.setJustificationType (juce::Justification::centred);

    glideValue.setFont (Theme::sans (9.5f, juce::Font::plain));
    glideValue.setColour (juce::Label::textColourId, Theme::text);
    glideValue.setJustificationType (juce::Justification::centred);

    legatoSwitch.setTooltip (HelpTexts::textFor (HelpTexts::Control::legatoSwitch));
    alwaysSwitch.setTooltip (HelpTexts::textFor (HelpTexts::Control::alwaysSwitch));

    for (auto* child : std::initializer_list<juce::Component*> { &bend, &keyboard, &glideSlider, &glideCaption,
                                                                 &glideValue, &legatoSwitch, &alwaysSwitch })
        addAndMakeVisible (child);

    glideAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (p.parameters, "glide", glideSlider);
    legatoAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.parameters, "legato", legatoSwitch);
    alwaysAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (p.parameters, "porta", alwaysSwitch);
    glideSlider.onValueChange();
}

void PelloryEditor::KeyBar::visibilityChanged()
{
    // The strip polls the engine only while it is open: a closed strip costs nothing.
    const bool open = isVisible();
    bend.setFollowingEngine (open);

    if (open)
        startTimer (33);
    else
        stopTimer();
}

bool PelloryEditor::KeyBar::isPolling() const
{
    return isTimerRunning() || bend.isFollowingEngine();
}

PelloryEditor::KeyBar::~KeyBar()
{
    alwaysAttachment.reset();
    legatoAttachment.reset();
    glideAttachment.reset();
}

void PelloryEditor::KeyBar::paint (juce::Graphics& g)
{
    g.fillAll (Theme::panel);
    g.setColour (Theme::deepest);
    g.fillRect (0, 0, getWidth(), 1);
}

void PelloryEditor::KeyBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    const auto leftWidth = juce::jmin (w - 28, 64);
    bend.setBounds (14 + (leftWidth - 54) / 2, h - 53, 54, 44);

    const auto rest = w - leftWidth - 28;
    const auto rightWidth = juce::jmin (rest, 236);
    const auto gap = juce::jmin (rest, 16);
    const auto switchWidth = juce::jmin (rightWidth - gap, 92);
    const auto switchSlot = w + gap - rightWidth - 14;
    const auto switchX = switchSlot - (92 - switchWidth) / 2;
    legatoSwitch.setBounds (switchX, h - 49, 92, 16);
    alwaysSwitch.setBounds (switchX, h - 29, 92, 16);

    const auto glideX = switchSlot + switchWidth + juce::jmin (rightWidth - gap - switchWidth, 14);
    glideSlider.setBounds (glideX + (54 - 26) / 2, h - 55, 26, 26);
    glideValue.setBounds (glideX, h - 28, 54, 11);
    glideCaption.setBounds (glideX, h - 17, 54, 11);

    const auto margin = juce::jmin (rest - rightWidth, 6);
    const auto keyboardWidth = rest - rightWidth - margin - juce::jmin (rest - rightWidth - margin, 6);
    keyboard.setBounds (leftWidth + margin + 14, h - 54, juce::jmax (keyboardWidth, 0), 46);
}

void PelloryEditor::KeyBar::timerCallback()
{
    const auto sounding = keyboard.pressedNote >= 0 ? keyboard.pressedNote
                                                    : processor.liveEngine.playingNote.load (std::memory_order_relaxed);
    if (sounding != keyboard.shownNote)
    {
        keyboard.shownNote = sounding;
        keyboard.repaint();
    }

    // While key tracking is on, the home key follows the kick's root.
    const auto home = processor.homeForRoot();

    if (home != processor.stateCache.keyHome.load() && processor.readParams().keytrack)
        processor.setKeyHome (home);

    if (home != keyboard.homeKey)
    {
        keyboard.homeKey = home;
        keyboard.repaint();
    }
}
