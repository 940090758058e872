#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "support/CurveFixtures.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Bytes = std::vector<int>;

    /** Takes the messages the editor queued for the audio thread, as raw bytes. */
    std::vector<Bytes> takeQueuedMidi (PelloryProcessor& p)
    {
        const juce::ScopedLock lock (p.midiLock);
        std::vector<Bytes> out;

        for (const auto meta : p.pendingMidi)
        {
            const auto* data = meta.data;
            out.push_back (Bytes (data, data + meta.numBytes));
        }

        p.pendingMidi.clear();
        return out;
    }

    float plainValue (PelloryProcessor& p, const juce::String& id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    /** Publishes a kick whose root (the pitch curve's last value) is hz. */
    void setRoot (PelloryProcessor& p, float hz)
    {
        auto set = *p.getEnvelopes();
        set.pitch = CurveFixtures::makeCurve (0, { { 0.0f, 400.0f }, { 1.0f, hz } });
        p.setEnvelopes (set);
    }
}

TEST (Keyboard, MapsPointsToKeysWithBlackKeysOnTopInTheUpperPart)
{
    PelloryProcessor processor;
    PelloryEditor::Keyboard keyboard (processor);
    keyboard.setSize (640, 46);
    const auto ww = 640.0f / 29.0f;

    // Every white key from C1 (36) to C5 (84), at its middle low down.
    const std::vector<int> whites { 36, 38, 40, 41, 43, 45, 47 };
    for (int i = 0; i < 29; ++i)
    {
        const auto expected = whites[(size_t) (i % 7)] + 12 * (i / 7);
        EXPECT_EQ (keyboard.noteAt ({ (int) ((float) i * ww + 0.5f * ww), 40 }), expected) << "white key " << i;
    }

    // White keys are 22.07 px wide; C#1 spans x 15.4..28.7 and y 0..27.6.
    struct Case { int x; int y; int note; };
    const Case cases[] {
        { 22, 10, 37 },    // at the C1 / D1 border, high: C#1
        { 21, 40, 36 },    // lower down, left of the border: C1
        { 23, 40, 38 },    // lower down, right of the border: D1
        { 16, 27, 37 },    // just inside C#1's left edge, just above 60 % of the height
        { 16, 28, 36 },    // just below it: the white key
        { 15, 10, 36 },    // just left of it
        { 67, 10, 41 },    // between E1 and F1 there is no black key
        { 177, 10, 49 },   // C#2
        { 596, 10, 82 },   // A#4
        { 639, 45, 84 },
        { -1, 20, -1 },
        { 640, 20, -1 },
        { 300, 46, -1 },
        { 300, -1, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (keyboard.noteAt ({ c.x, c.y }), c.note) << "at " << c.x << ", " << c.y;
}

TEST (Keyboard, PressDragAndReleaseQueueTheirNotes)
{
    PelloryProcessor processor;
    PelloryEditor::Keyboard keyboard (processor);
    keyboard.setSize (640, 46);
    const auto ww = 640.0f / 29.0f;
    const auto c3 = 14.5f * ww;   // white key 14 is C3 (60)
    const auto d3 = 15.5f * ww;   // D3 (62)
    takeQueuedMidi (processor);

    // Lower on the key is louder: 1.2 y / H, limited to 0.2..1.
    struct Case { float y; int velocity; };
    for (const auto& c : { Case { 45.0f, 127 }, Case { 39.0f, 127 }, Case { 23.0f, 76 }, Case { 7.0f, 25 }, Case { 1.0f, 25 } })
    {
        keyboard.mouseDown (SyntheticMouse::at (keyboard, c3, c.y));
        EXPECT_EQ (keyboard.pressedNote, 60);
        keyboard.mouseUp (SyntheticMouse::at (keyboard, c3, c.y, {}));
        EXPECT_EQ (keyboard.pressedNote, -1);
        EXPECT_EQ (takeQueuedMidi (processor), (std::vector<Bytes> { { 0x90, 60, c.velocity }, { 0x80, 60, 0 } })) << "y " << c.y;
    }

    // Dragging on to D3 plays it at 0.9 first, then releases C3; moving inside D3 adds nothing.
    keyboard.mouseDown (SyntheticMouse::at (keyboard, c3, 40.0f));
    takeQueuedMidi (processor);
    keyboard.mouseDrag (SyntheticMouse::at (keyboard, c3 + 3.0f, 40.0f));
    EXPECT_TRUE (takeQueuedMidi (processor).empty());
    keyboard.mouseDrag (SyntheticMouse::at (keyboard, d3, 40.0f));
    EXPECT_EQ (takeQueuedMidi (processor), (std::vector<Bytes> { { 0x90, 62, 114 }, { 0x80, 60, 0 } }));
    keyboard.mouseDrag (SyntheticMouse::at (keyboard, d3 - 4.0f, 30.0f));
    keyboard.mouseDrag (SyntheticMouse::at (keyboard, d3 + 4.0f, 44.0f));
    keyboard.mouseDrag (SyntheticMouse::at (keyboard, d3, 80.0f)); // off the keyboard
    EXPECT_TRUE (takeQueuedMidi (processor).empty());
    keyboard.mouseUp (SyntheticMouse::at (keyboard, d3, 80.0f, {}));
    EXPECT_EQ (takeQueuedMidi (processor), (std::vector<Bytes> { { 0x80, 62, 0 } }));

    // A press outside every key plays nothing, and its release releases nothing.
    keyboard.mouseDown (SyntheticMouse::at (keyboard, 300.0f, 46.0f));
    keyboard.mouseUp (SyntheticMouse::at (keyboard, 300.0f, 46.0f, {}));
    EXPECT_TRUE (takeQueuedMidi (processor).empty());
}

TEST (BendWidget, WheelSendsTheBendAndSpringsBackToTheCentre)
{
    PelloryProcessor processor;
    PelloryEditor::BendWidget wheel (processor);
    wheel.setSize (54, 44); // wheel centre y 22, travel 15 px
    takeQueuedMidi (processor);

    wheel.mouseDown (SyntheticMouse::at (wheel, 7.0f, 2.0f)); // above the top of the travel
    EXPECT_TRUE (wheel.dragging);
    EXPECT_FLOAT_EQ (wheel.bend, 1.0f);
    wheel.mouseDrag (SyntheticMouse::at (wheel, 7.0f, 25.75f));
    EXPECT_FLOAT_EQ (wheel.bend, -0.25f);
    wheel.mouseUp (SyntheticMouse::at (wheel, 7.0f, 25.75f, {}));
    EXPECT_FALSE (wheel.dragging);
    EXPECT_FLOAT_EQ (wheel.bend, 0.0f);

    // 16383 (+1), 6144 (-0.25), 8192 (centre), lsb first.
    EXPECT_EQ (takeQueuedMidi (processor),
               (std::vector<Bytes> { { 0xe0, 0x7f, 0x7f }, { 0xe0, 0x00, 0x30 }, { 0xe0, 0x00, 0x40 } }));

    // Presses right of the wheel and right-clicks do not move it.
    wheel.mouseDown (SyntheticMouse::at (wheel, 19.0f, 5.0f));
    wheel.mouseDown (SyntheticMouse::at (wheel, 7.0f, 5.0f, juce::ModifierKeys::rightButtonModifier));
    wheel.mouseDrag (SyntheticMouse::at (wheel, 7.0f, 5.0f));
    wheel.mouseUp (SyntheticMouse::at (wheel, 7.0f, 5.0f, {}));
    EXPECT_FALSE (wheel.dragging);
    EXPECT_TRUE (takeQueuedMidi (processor).empty());

    // Ctrl is the command key on Linux, not a menu click: a Ctrl press bends like a plain one.
    wheel.mouseDown (SyntheticMouse::at (wheel, 7.0f, 2.0f, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_TRUE (wheel.dragging);
    wheel.mouseUp (SyntheticMouse::at (wheel, 7.0f, 2.0f, {}));
    EXPECT_EQ (takeQueuedMidi (processor), (std::vector<Bytes> { { 0xe0, 0x7f, 0x7f }, { 0xe0, 0x00, 0x40 } }));

    // Idle, the wheel follows the engine's smoothed bend in steps above 0.005.
    processor.liveEngine.bendValue = 0.004f;
    wheel.timerCallback();
    EXPECT_FLOAT_EQ (wheel.bend, 0.0f);
    processor.liveEngine.bendValue = 0.3f;
    wheel.timerCallback();
    EXPECT_FLOAT_EQ (wheel.bend, 0.3f);

    // While dragging the mouse holds it.
    wheel.mouseDown (SyntheticMouse::at (wheel, 7.0f, 22.0f));
    processor.liveEngine.bendValue = -0.8f;
    wheel.timerCallback();
    EXPECT_FLOAT_EQ (wheel.bend, 0.0f);
    wheel.mouseUp (SyntheticMouse::at (wheel, 7.0f, 22.0f, {}));
}

TEST (BendWidget, RangeBoxSetsTheRangeAsOneUndoStepAndEscapeLeavesIt)
{
    struct Case { const char* typed; float y; const char* id; float expected; };
    const Case cases[] {
        { "30", 5.0f, "bendUp", 24.0f },
        { "7", 5.0f, "bendUp", 7.0f },
        { "ab", 30.0f, "bendDown", 0.0f },
        { "12", 30.0f, "bendDown", 12.0f },
        { "", 30.0f, "bendDown", 0.0f },
    };

    for (const auto& c : cases)
    {
        PelloryProcessor processor;
        PelloryEditor::BendWidget wheel (processor);
        wheel.setSize (54, 44);
        const auto undoBefore = processor.undoStack.size();

        wheel.mouseDoubleClick (SyntheticMouse::at (wheel, 30.0f, c.y, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_TRUE (wheel.rangeBox.isVisible());
        EXPECT_EQ (wheel.boxTarget, c.y < 22.0f ? 0 : 1);
        EXPECT_EQ (wheel.rangeBox.getText(), "2") << "the current range, 2 semitones";
        EXPECT_EQ (wheel.rangeBox.getBounds(), c.y < 22.0f ? juce::Rectangle<int> (18, 1, 36, 21)
                                                           : juce::Rectangle<int> (18, 22, 36, 21));

        wheel.rangeBox.setText (c.typed, false);
        wheel.rangeBox.onReturnKey();
        EXPECT_FLOAT_EQ (plainValue (processor, c.id), c.expected) << c.typed;
        EXPECT_FALSE (wheel.rangeBox.isVisible());
        EXPECT_EQ (wheel.boxTarget, -1);
        EXPECT_EQ (processor.undoStack.size(), undoBefore + 1) << c.typed;

        // A closed box applies nothing more (focus loss after Return).
        wheel.rangeBox.onFocusLost();
        EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);

        // Escape closes the box without a change.
        wheel.mouseDoubleClick (SyntheticMouse::at (wheel, 30.0f, c.y, juce::ModifierKeys::leftButtonModifier, 2));
        wheel.rangeBox.setText ("5", false);
        wheel.rangeBox.onEscapeKey();
        EXPECT_FALSE (wheel.rangeBox.isVisible());
        EXPECT_EQ (wheel.boxTarget, -1);
        wheel.rangeBox.onFocusLost();
        EXPECT_FLOAT_EQ (plainValue (processor, c.id), c.expected);
        EXPECT_EQ (processor.undoStack.size(), undoBefore + 1);
    }
}

TEST (KeyBar, LaysOutTheStripAndBindsItsControls)
{
    PelloryProcessor processor;
    PelloryEditor::KeyBar bar (processor);
    bar.setSize (980, PelloryEditor::KeyBar::openHeight);

    EXPECT_EQ (bar.bend.getBounds(), juce::Rectangle<int> (19, 9, 54, 44));
    EXPECT_EQ (bar.keyboard.getBounds(), juce::Rectangle<int> (84, 8, 640, 46));
    EXPECT_EQ (bar.legatoSwitch.getBounds(), juce::Rectangle<int> (746, 13, 92, 16));
    EXPECT_EQ (bar.alwaysSwitch.getBounds(), juce::Rectangle<int> (746, 33, 92, 16));
    EXPECT_EQ (bar.glideSlider.getBounds(), juce::Rectangle<int> (866, 7, 26, 26));
    EXPECT_EQ (bar.glideValue.getBounds(), juce::Rectangle<int> (852, 34, 54, 11));
    EXPECT_EQ (bar.glideCaption.getBounds(), juce::Rectangle<int> (852, 45, 54, 11));

    // Narrow strips never give negative sizes.
    bar.setSize (120, 62);
    EXPECT_GE (bar.keyboard.getWidth(), 0);
    bar.setSize (980, 62);

    EXPECT_EQ (bar.glideValue.getText(), "50 ms");
    processor.setParam ("glide", 123.7f);
    EXPECT_EQ (bar.glideValue.getText(), "124 ms");

    processor.setParam ("legato", 1.0f);
    EXPECT_TRUE (bar.legatoSwitch.getToggleState());
    bar.alwaysSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (processor, "porta"), 1.0f);
    EXPECT_EQ (bar.alwaysSwitch.getButtonText(), "ALWAYS");
}

TEST (KeyBar, TickShowsTheSoundingKeyAndTheHomeKeyFollowsTheRootWhileKeyTracking)
{
    PelloryProcessor processor;
    PelloryEditor::KeyBar bar (processor);
    bar.setSize (980, 62);

    processor.liveEngine.playingNote = 48;
    bar.timerCallback();
    EXPECT_EQ (bar.keyboard.shownNote, 48);

    bar.keyboard.pressedNote = 50; // the mouse's key wins over the engine's
    bar.timerCallback();
    EXPECT_EQ (bar.keyboard.shownNote, 50);
    bar.keyboard.pressedNote = -1;
    processor.liveEngine.playingNote = -1;
    bar.timerCallback();
    EXPECT_EQ (bar.keyboard.shownNote, -1);

    // Key tracking off: only the keyboard's display follows the root.
    processor.setParam ("keytrack", 0.0f);
    processor.setKeyHome (40);
    setRoot (processor, 55.0f); // A: home 57
    bar.timerCallback();
    EXPECT_EQ (bar.keyboard.homeKey, 57);
    EXPECT_EQ (processor.stateCache.keyHome.load(), 40);

    // Key tracking on: the state's home key follows within one tick.
    processor.setParam ("keytrack", 1.0f);
    bar.timerCallback();
    EXPECT_EQ (processor.stateCache.keyHome.load(), 57);

    setRoot (processor, 69.3f); // C#: home 61, a black key
    bar.timerCallback();
    EXPECT_EQ (bar.keyboard.homeKey, 61);
    EXPECT_EQ (processor.stateCache.keyHome.load(), 61);
}

TEST (KeyBar, PaintsIntoAnImageShowingThePressedKey)
{
    PelloryProcessor processor;
    PelloryEditor::KeyBar bar (processor);
    bar.setSize (980, 62);
    bar.keyboard.homeKey = 61;
    bar.keyboard.hoverNote = 63;
    bar.keyboard.pressedNote = 62;
    bar.bend.bend = 0.5f;
    bar.legatoSwitch.setToggleState (true, juce::dontSendNotification);

    const auto image = bar.createComponentSnapshot (bar.getLocalBounds());
    ASSERT_EQ (image.getWidth(), 980);

    // D3 is white key 15: its middle, above the label band, is lit.
    const auto ww = 640.0f / 29.0f;
    const auto pixel = image.getPixelAt (84 + (int) (15.5f * ww), 8 + 36);
    EXPECT_EQ (pixel.getARGB(), 0xff4cc4a6u);

    bar.keyboard.pressedNote = -1;
    const auto released = bar.createComponentSnapshot (bar.getLocalBounds());
    EXPECT_NE (released.getPixelAt (84 + (int) (15.5f * ww), 8 + 36).getARGB(), 0xff4cc4a6u);

    // Tiny sizes paint without trouble.
    for (const auto size : { juce::Point<int> (1, 1), juce::Point<int> (30, 10) })
    {
        bar.keyboard.setSize (size.x, size.y);
        bar.bend.setSize (size.x, size.y);
        bar.legatoSwitch.setSize (size.x, size.y);
        bar.keyboard.createComponentSnapshot (bar.keyboard.getLocalBounds());
        bar.bend.createComponentSnapshot (bar.bend.getLocalBounds());
        bar.legatoSwitch.createComponentSnapshot (bar.legatoSwitch.getLocalBounds());
    }

    EXPECT_FALSE (bar.keyboard.getTooltip().isEmpty());
    EXPECT_FALSE (bar.bend.getTooltip().isEmpty());
}
