/*
 * Draws controls into off-screen images and compares single pixels with expected colours, at spots
 * worked out from the control's geometry. Tests of single controls use a local KickLookAndFeel on
 * a bare panel or call its methods directly, while those about real sizes, fonts and inheritance
 * build the whole editor. Tooltip placement and label fonts are checked as numbers, without
 * drawing. Because pixels are read at fixed places, a change to a margin, radius or colour in the
 * drawing code needs the matching figure changed here.
 */
#include "editor/ArrowButton.h"
#include "editor/KickLookAndFeel.h"
#include "editor/PluginEditor.h"
#include "editor/Theme.h"
#include "processor/PluginProcessor.h"
#include "tests/support/EditorWindow.h"

#include <gtest/gtest.h>

namespace
{
    /** True when every channel of the two colours (alpha included) differs by at most
        @p tolerance. */
    ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::uint32 expectedArgb, int tolerance = 2)
    {
        const juce::Colour expected (expectedArgb);
        // The difference is taken in either direction. With tolerance 2, 0x34 against 0x36 still
        // matches and 0x37 does not.
        const auto far = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) > tolerance; };

        // Channels are judged one by one, so small deviations in several of them do not add up to
        // a failure.
        if (far (actual.getAlpha(), expected.getAlpha()) || far (actual.getRed(), expected.getRed())
            || far (actual.getGreen(), expected.getGreen()) || far (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionFailure() << "0x" << actual.toString() << " is not 0x" << expected.toString();

        return ::testing::AssertionSuccess();
    }

    /** True when some pixel of the image inside @p area is not fully transparent. */
    bool paintsSomething (const juce::Image& image, juce::Rectangle<int> area)
    {
        // getBottom() and getRight() are exclusive, so exactly the pixels of the area are visited,
        // and an empty area gives false.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    return true;

        return false;
    }
}

TEST (KickLookAndFeel, TooltipsSitBesideThePointerAwayFromTheAreaCentreAndStayInsideIt)
{
    KickLookAndFeel lookAndFeel;
    const juce::String shortTip ("Length of the kick");
    const juce::String longTip ("Drag to set the pitch at the start of the kick; double-click to type a note, "
                                "a value in cents or a frequency in hertz. Command-drag moves finely, "
                                "alt-drag snaps to semitones.");

    // The layout wraps long texts into balanced lines no wider than 260 px.
    const auto shortLayout = KickLookAndFeel::tooltipLayout (shortTip);
    // The placement cases below need one text that fits a line and one that wraps, so both are
    // confirmed before their sizes are used.
    const auto longLayout = KickLookAndFeel::tooltipLayout (longTip);
    EXPECT_EQ (shortLayout.getNumLines(), 1);
    EXPECT_GT (longLayout.getNumLines(), 2);
    EXPECT_LE (longLayout.getWidth(), 260.0f);

    // The expected box is the text layout rounded up to whole pixels, plus 18 px in width and 14
    // px in height for the padding.
    const auto sizeOf = [] (const juce::TextLayout& layout)
    {
        return juce::Point<int> ((int) std::ceil (layout.getWidth()) + 18, (int) std::ceil (layout.getHeight()) + 14);
    };
    const auto shortSize = sizeOf (shortLayout);
    const auto longSize = sizeOf (longLayout);
    // Preconditions of the two "pushed back" cases. Below a pointer at y 110 the box starts at 118
    // and must cross the bottom edge at 170; right of x 290 it starts at 312 and must cross the
    // right edge at 500. A smaller box would fit and leave the pushing untested.
    ASSERT_GT (118 + longSize.y, 170);
    ASSERT_GT (290 + 22 + longSize.x, 500);

    // An area whose centre is (300, 200).
    const juce::Rectangle<int> area (100, 50, 400, 300);

    struct Case { const char* what; juce::String text; juce::Point<int> pointer; juce::Rectangle<int> area, expected; };
    // Right and below means 22 px right and 8 px down: (120, 60) gives (142, 68). Left and above
    // leaves 12 px and 8 px between the pointer and the box's far corner. In the bottom case the
    // pointer's y of 110 is exactly the centre of an area from 50 to 170, so the box still goes
    // below and is then lifted.
    const Case cases[] {
        { "upper left: right of and below the pointer", shortTip, { 120, 60 }, area,
          { 142, 68, shortSize.x, shortSize.y } },
        { "on the centre counts as upper left", shortTip, { 300, 200 }, area,
          { 322, 208, shortSize.x, shortSize.y } },
        { "lower right: left of and above the pointer", shortTip, { 450, 300 }, area,
          { 450 - (shortSize.x + 12), 300 - (shortSize.y + 8), shortSize.x, shortSize.y } },
        { "pushed back inside at the right edge", longTip, { 290, 60 }, area,
          { 500 - longSize.x, 68, longSize.x, longSize.y } },
        { "pushed back inside at the bottom", longTip, { 120, 110 }, { 100, 50, 400, 120 },
          { 142, 170 - longSize.y, longSize.x, longSize.y } },
        { "larger than the area: shrunk to it and placed at its edge", longTip, { 400, 100 }, { 300, 60, 120, 30 },
          { 300, 60, 120, 30 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Compared as strings so that a failure prints readable coordinates.
        EXPECT_EQ (lookAndFeel.getTooltipBounds (c.text, c.pointer, c.area).toString(), c.expected.toString());
    }
}

// A disabled parent, for example a panel switched off, dims the marks of its enabled children.
TEST (KickLookAndFeel, KnobPointersAndArrowsDimUnderADisabledParentAndLightUpUnderThePointer)
{
    // Declared outside the loop so it outlives each panel that points to it.
    KickLookAndFeel lookAndFeel;

    struct Case { const char* what; bool parentEnabled; bool highlighted; juce::uint32 pointer, arrow; };
    // Hovering recolours the arrows but not the knob pointer. Under a disabled parent both turn
    // the same grey, the arrow at about half opacity (alpha 0x80).
    const Case cases[] {
        { "enabled", true, false, 0xffe8eaed, 0xffe8eaed },
        { "pointer over", true, true, 0xffe8eaed, 0xff4cc4a6 },
        { "parent disabled", false, false, 0xff9aa0a6, 0x809aa0a6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        juce::Component panel;
        panel.setLookAndFeel (&lookAndFeel);
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        ArrowButton undo (false), redo (true);

        // The element type is spelled out because the pointers are of different classes, from
        // which auto could not deduce a common one.
        for (auto* child : std::initializer_list<juce::Component*> { &knob, &undo, &redo })
            panel.addAndMakeVisible (child);

        panel.setBounds (0, 0, 300, 120);
        // With an odd side the centre, 50.5, falls in the middle of pixel 50, so an upright
        // pointer covers that column instead of straddling two.
        knob.setBounds (0, 0, 101, 101);
        undo.setBounds (110, 0, 100, 101);
        // This reaches 10 px past the panel's right edge, which does not matter: the snapshots
        // below are taken of the button itself, not of the panel.
        redo.setBounds (210, 0, 100, 101);
        panel.setEnabled (c.parentEnabled);
        // Only the panel was switched off; isEnabled() on a child also asks its parents. This
        // confirms the setup before colours are judged.
        ASSERT_TRUE (knob.isEnabled() == c.parentEnabled && undo.isEnabled() == c.parentEnabled);

        // The knob at mid travel points straight up from the centre (50.5, 50.5) of its area.
        juce::Image image (juce::Image::ARGB, 101, 101, true);
        {
            // The inner scope ends the Graphics object before the pixels are read, so all drawing
            // has reached the image.
            juce::Graphics g (image);
            // Position 0.5 between -2.4 and 2.4 is angle 0, straight up, which puts the pointer
            // over pixel (50, 25).
            lookAndFeel.drawRotarySlider (g, 0, 0, 101, 101, 0.5f, -2.4f, 2.4f, knob);
        }
        EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 25), c.pointer));

        // Both arcs pass through the top of their circle, centre (50, 51.5), radius 30.
        for (auto* arrow : { &undo, &redo })
        {
            SCOPED_TRACE (arrow->getName());
            // Sets the hover state directly, as no real pointer is involved; it has to come before
            // the snapshot, which draws the current state.
            arrow->setState (c.highlighted ? juce::Button::buttonOver : juce::Button::buttonNormal);
            const auto snapshot = arrow->createComponentSnapshot (arrow->getLocalBounds());
            // The top of the circle is at 51.5 - 30 = 21.5, which lies in pixel row 21. A
            // half-transparent colour can come back slightly rounded from the image, hence the
            // wider tolerance.
            EXPECT_TRUE (coloursMatch (snapshot.getPixelAt (50, 21), c.arrow, 3));
        }
    }
}

// SHAPE and GLIDE have no room for a knob body; their setting must show all the same, and a
// knob with a body keeps its look.
TEST (KickLookAndFeel, KnobsTooSmallForABodyShowTheirSettingWithAPointerFromTheCentre)
{
    EditorWindow window { "lnf-" };
    ASSERT_NE (window.editor, nullptr);
    auto& e = *window.editor;

    for (auto* knob : { &e.eqShapeKnob.slider, &e.keyBar.glideSlider })
    {
        SCOPED_TRACE (knob == &e.keyBar.glideSlider ? "GLIDE" : "SHAPE");
        const auto side = (float) std::min (knob->getWidth(), knob->getHeight());
        // The lower bound also keeps the radius computed below positive.
        ASSERT_TRUE (side > 8.0f && side < 40.0f) << side << " px leaves no room for a body";

        const juce::Point<float> centre (knob->getWidth() / 2.0f, knob->getHeight() / 2.0f);
        // A point 60 % of the way out on a circle inset by 4 px on each side. For a 26 px knob
        // that is 0.6 * 18 / 2 = 5.4 px from the centre.
        const auto radius = 0.6f * (side - 8.0f) / 2.0f;
        const auto rotary = knob->getRotaryParameters();

        for (const double proportion : { 0.0, 0.3, 0.75, 1.0 })
        {
            SCOPED_TRACE (proportion);
            // Going through the slider's own conversion places the knob at that share of its
            // travel whatever its range or skew. No notification is sent, so listeners do not
            // react to the test's values.
            knob->setValue (knob->proportionOfLengthToValue (proportion), juce::dontSendNotification);
            const auto image = knob->createComponentSnapshot (knob->getLocalBounds());

            // Part of the way out along the value's angle lies the pointer; the other way, nothing.
            const auto angle = rotary.startAngleRadians + (float) proportion * (rotary.endAngleRadians - rotary.startAngleRadians);
            // The angle runs clockwise from the top, as the slider's rotary angles do, so it can
            // be passed on unchanged. toInt() cuts off the fraction, which gives the pixel
            // containing the point.
            const auto along = centre.getPointOnCircumference (radius, angle).toInt();
            const auto opposite = centre.getPointOnCircumference (radius, angle + juce::MathConstants<float>::pi).toInt();
            // Hue and opacity are tested apart: the edge of a thin line is blended, so alpha is
            // forced to full for the colour comparison and then has to exceed 150 by itself.
            EXPECT_TRUE (coloursMatch (image.getPixelAt (along.x, along.y).withAlpha ((juce::uint8) 255), 0xffe8eaed, 24));
            EXPECT_GT (image.getPixelAt (along.x, along.y).getAlpha(), 150);
            // The opposite side rules out a line through the whole knob, which would not tell the
            // setting from its reverse; the small allowance covers faint blending near the centre.
            EXPECT_LT (image.getPixelAt (opposite.x, opposite.y).getAlpha(), 40);
        }
    }

    // A knob with a body: its pointer starts away from the centre, which shows the body.
    const auto& drive = e.oscDriveKnob.slider;
    // The counterpart of the size check above: this knob must be large enough to get a body.
    ASSERT_GT (std::min (drive.getWidth(), drive.getHeight()), 40);
    const auto body = e.oscDriveKnob.slider.createComponentSnapshot (drive.getLocalBounds());
    // A pointer starting at the centre would show its light colour here instead of the body's dark
    // grey.
    EXPECT_TRUE (coloursMatch (body.getPixelAt (drive.getWidth() / 2, drive.getHeight() / 2), 0xff34383d, 6));
}

TEST (KickLookAndFeel, EveryDrawnControlPaintsInItsPlace)
{
    using namespace juce;
    // Outlives the components declared after it. The using directive also brings in JUCE's own
    // ArrowButton, which is why the editor's class is written with a leading :: below.
    KickLookAndFeel lookAndFeel;

    Component panel;
    panel.setLookAndFeel (&lookAndFeel);
    panel.setBounds (0, 0, 600, 240);

    TextButton off ("INIT"), on ("PLAY");
    on.setToggleState (true, dontSendNotification);
    // Covers both toggle shapes: two wider than high, and one that gets 10 by 30 px in the table
    // below.
    ToggleButton wideOff ("LEGATO"), wideOn ("ALWAYS"), narrow ("0 CT");
    wideOn.setToggleState (true, dontSendNotification);
    Slider fader (Slider::LinearVertical, Slider::NoTextBox), offsetFader (Slider::LinearVertical, Slider::NoTextBox),
        horizontal (Slider::LinearHorizontal, Slider::NoTextBox), knob (Slider::RotaryHorizontalVerticalDrag, Slider::NoTextBox),
        tinyKnob (Slider::RotaryHorizontalVerticalDrag, Slider::NoTextBox);
    // This range contains 0 and the value lies below it, in contrast to the fader that follows.
    fader.setRange (-24.0, 12.0);
    fader.setValue (-6.0);
    offsetFader.setRange (3.0, 10.0); // 0 lies outside the range
    offsetFader.setValue (5.0);
    horizontal.setValue (0.3);
    knob.setValue (0.7);
    ComboBox box;
    box.addItem ("Click 1", 1);
    box.setSelectedId (1);
    Label label ({}, "PITCH");
    ::ArrowButton undo (false), redo (true);
    PelloryEditor::HelpToggle help, helpOn;
    helpOn.setToggleState (true, dontSendNotification);

    // No two rectangles overlap, so paint found in one can only come from its own control. Keep it
    // that way when adding an entry.
    const std::pair<Component*, Rectangle<int>> layout[] {
        { &off, { 0, 0, 60, 24 } },          { &on, { 70, 0, 60, 24 } },
        { &wideOff, { 140, 0, 80, 20 } },    { &wideOn, { 230, 0, 80, 20 } },
        { &narrow, { 320, 0, 10, 30 } },     { &fader, { 0, 40, 20, 120 } },
        { &offsetFader, { 30, 40, 20, 120 } }, { &horizontal, { 60, 40, 120, 20 } },
        { &knob, { 190, 40, 64, 64 } },      { &tinyKnob, { 260, 40, 12, 12 } },
        { &box, { 280, 40, 120, 24 } },      { &label, { 410, 40, 60, 20 } },
        { &undo, { 480, 40, 22, 22 } },      { &redo, { 510, 40, 22, 22 } },
        { &help, { 540, 40, 18, 18 } },      { &helpOn, { 570, 40, 18, 18 } },
    };

    for (const auto& [child, bounds] : layout)
    {
        panel.addAndMakeVisible (child);
        child->setBounds (bounds);
    }

    // The panel is a plain Component that paints nothing itself, so the image stays transparent
    // wherever no child draws.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds());

    for (const auto& [child, bounds] : layout)
        EXPECT_TRUE (paintsSomething (image, bounds)) << child->getName() << " " << bounds.toString();

    // The tick box of a toggle wider than high is a square of side height - 8 at (4, 4),
    // its text right of it.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (140 + 10, 10), 0xff1b1d20));
    // Both toggles are 20 px high, so the box has side 12 and runs from 4 to 16, with its middle
    // at (10, 10).
    EXPECT_TRUE (coloursMatch (image.getPixelAt (230 + 10, 10), 0xff4cc4a6));
    // x 19 is just past the box's edge at 16 and before the text: the toggle must leave its
    // background clear there.
    EXPECT_EQ (image.getPixelAt (140 + 19, 10).getAlpha(), 0);

    // Tooltips and call-out boxes.
    Image tip (Image::ARGB, 200, 40, true);
    {
        Graphics g (tip);
        lookAndFeel.drawTooltip (g, "Length of the kick", 200, 40);
    }
    // Near the top edge, above the line of text, the pixel shows the tooltip's background.
    EXPECT_TRUE (coloursMatch (tip.getPixelAt (100, 3), 0xff2e3136));

    Component content;
    // The size has to be set first, because the call-out box works out its own bounds from its
    // content when constructed.
    content.setSize (100, 60);
    Component host;
    host.setLookAndFeel (&lookAndFeel);
    host.setBounds (0, 0, 400, 300);
    {
        // Given a parent, the box becomes its child instead of a desktop window and so inherits
        // the host's look-and-feel. The inner scope destroys it before the host lets go of that
        // look-and-feel.
        CallOutBox callOut (content, { 150, 20, 40, 20 }, &host);
        EXPECT_EQ (lookAndFeel.getCallOutBoxBorderSize (callOut), 12);
        EXPECT_FLOAT_EQ (lookAndFeel.getCallOutBoxCornerSize (callOut), 6.0f);
        const auto snapshot = callOut.createComponentSnapshot (callOut.getLocalBounds());
        EXPECT_TRUE (paintsSomething (snapshot, snapshot.getBounds()));
    }
    host.setLookAndFeel (nullptr);
    panel.setLookAndFeel (nullptr);
}

TEST (KickLookAndFeel, TheWindowWearsItAndEveryChildInheritsIt)
{
    PelloryProcessor processor;
    // Declared after the processor, so the editor would be destroyed first even if an assertion
    // ended the test early.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    auto* lookAndFeel = dynamic_cast<KickLookAndFeel*> (&editor->getLookAndFeel());
    ASSERT_NE (lookAndFeel, nullptr);
    // The look-and-feel must belong to the window and not be installed as the default for the
    // whole process.
    EXPECT_NE (lookAndFeel, &juce::LookAndFeel::getDefaultLookAndFeel());

    // Comparing addresses catches a direct child that was given another instance, even one of the
    // same class.
    for (auto* child : editor->getChildren())
        EXPECT_EQ (&child->getLookAndFeel(), lookAndFeel);

    EXPECT_EQ (editor->findColour (juce::ResizableWindow::backgroundColourId).getARGB(), 0xff26282cu);

    // The processor must forget its active editor before the editor is deleted; JUCE's editor
    // destructor asserts that this has happened.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

// A label is drawn with the font the look-and-feel gives it: each caption's own size and weight
// must come through, not one plain font for all.
TEST (KickLookAndFeel, LabelsAreDrawnInTheirOwnFonts)
{
    EditorWindow window { "lnf-" };
    ASSERT_NE (window.editor, nullptr);
    auto& e = *window.editor;

    // Label is held by reference, so the table looks at the window's live labels and must not
    // outlive it.
    struct Case { const char* what; juce::Label& label; float height; bool bold; float kerning; };
    const Case cases[] {
        { "knob name", e.oscDriveKnob.nameLabel, 10.5f, true, 0.12f },
        { "knob value", e.oscDriveKnob.valueLabel, 12.0f, false, 0.0f },
        { "SHAPE name", e.eqShapeKnob.nameLabel, 9.5f, true, 0.1f },
        { "SHAPE value", e.eqShapeKnob.valueLabel, 10.5f, false, 0.0f },
        { "ROOT", e.rootCaption, 10.5f, true, 0.12f },
        { "LENGTH", e.lengthCaption, 10.5f, true, 0.12f },
        { "PUNCH", e.punchFader.label, 8.5f, true, 0.1f },
        { "GLIDE", e.keyBar.glideCaption, 9.0f, false, 0.0f },
        { "CROSSOVER", e.importPanel.crossoverLabel, 10.5f, true, 0.12f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Takes the same route as the drawing code. Asking the label for its font would show only
        // what was set on it, not what the look-and-feel makes of it.
        const auto font = c.label.getLookAndFeel().getLabelFont (c.label);
        EXPECT_FLOAT_EQ (font.getHeight(), c.height);
        EXPECT_EQ (font.isBold(), c.bold);
        // The factor is a share of the font height: 0.12 at 10.5 px adds about 1.3 px after each
        // character.
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), c.kerning);
    }
}

TEST (KickLookAndFeel, HeaderButtonsAreNamedAndTheHelpSwitchToggles)
{
    // One constructor flag decides both the name and the redo field, so the two are checked
    // together for each direction.
    ArrowButton undo (false), redo (true);
    EXPECT_EQ (undo.getName(), "undo");
    EXPECT_FALSE (undo.redo);
    EXPECT_EQ (redo.getName(), "redo");
    EXPECT_TRUE (redo.redo);

    PelloryEditor::HelpToggle help;
    EXPECT_EQ (help.getName(), "HELP");
    // With this set, JUCE flips the toggle state on a click by itself, without a click handler
    // having to do it.
    EXPECT_TRUE (help.getClickingTogglesState());
}
