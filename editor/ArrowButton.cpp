#include "editor/ArrowButton.h"
#include "editor/Theme.h"

ArrowButton::ArrowButton (bool isRedo)
    : juce::Button (isRedo ? "redo" : "undo"), redo (isRedo)
{
}

ArrowButton::~ArrowButton() = default;

void ArrowButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    using juce::MathConstants;

    const auto cx = (float) getWidth() / 2.0f;
    const auto cy = (float) getHeight() / 2.0f + 1.0f;
    const auto radius = 0.3f * (float) juce::jmin (getWidth(), getHeight());

    // Mirror images: undo runs from upper left round to lower right, redo the other way.
    const auto from = (redo ? -0.85f : -0.35f) * MathConstants<float>::pi;
    const auto to = (redo ? 0.35f : 0.85f) * MathConstants<float>::pi;

    juce::Path arc;
    arc.addCentredArc (cx, cy, radius, radius, 0.0f, from, to, true);

    // isEnabled() is false also when a parent is disabled.
    const auto colour = ! isEnabled() ? Theme::disabledArrow
                                      : (isHighlighted || isDown ? Theme::accent : Theme::text);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The head sits on the arc's start for undo and on its end for redo, its tip along the
    // direction of turning.
    const auto t = redo ? to : from;
    const juce::Point<float> end (cx + radius * std::sin (t), cy - radius * std::cos (t));
    const juce::Point<float> radial (std::sin (t), -std::cos (t));
    const auto tangent = juce::Point<float> (std::cos (t), std::sin (t)) * (redo ? 1.0f : -1.0f);

    juce::Path head;
    head.addTriangle (end + radial * 3.15f, end - radial * 3.15f, end + tangent * 4.2f);
    g.fillPath (head);
}
