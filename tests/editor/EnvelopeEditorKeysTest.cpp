/*
 * Exercises the curve editor's typed values, clipboard, keys and context menu by calling its
 * handlers directly and comparing the resulting points, status texts and undo steps. Most tests
 * follow one path: showCurve publishes a known curve with an empty history, a handler edits it,
 * published() reloads it from the processor, and expectOneUndoStepBackTo undoes the edit. The
 * editor works on its own copy of the curve, so checks that bypass the reload see the working
 * copy. The clipboard is static and shared by all editors, so it has to be emptied around each
 * test that uses it.
 */
#include "editor/EnvelopeEditor.h"
#include "processor/PluginProcessor.h"
#include "support/CurveFixtures.h"
#include "support/ProcessorRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

namespace
{
    using Target = EnvelopeEditor::Target;
    using CurveFixtures::TVC;

    /** A processor at its defaults (600 ms, no pitch offset) with a curve editor of 652 x 458 px
        (plot (52, 36, 584, 400)), an empty clipboard and the editor's status texts collected. */
    struct KeysFixture : ::testing::Test
    {
        // The processor member already exists when this body runs, so it can be put into its test
        // state before the editor is built on it.
        KeysFixture()
        {
            ProcessorRig::withoutStartupPreset (processor);
            // Points left by an earlier test in the same process would turn an expected "NOTHING
            // TO PASTE" into a real paste.
            EnvelopeEditor::clipboard.clear();
            editor = std::make_unique<EnvelopeEditor> (processor);
            // The size fixes the plot rectangle that the pixel expectations rely on: 52 px left of
            // the plot, 36 above, 16 to its right (652 - 52 - 584) and 22 below (458 - 36 - 400).
            editor->setSize (652, 458);
            editor->onStatus = [this] (const juce::String& text) { statuses.add (text); };
        }

        ~KeysFixture() override
        {
            EnvelopeEditor::clipboard.clear();
        }

        /** Shows target with the given points, published, with no undo history. */
        void showCurve (Target t, const Envelope& curve)
        {
            // The target has to be chosen first, because env() returns the working curve of the
            // current target. For Target::curve the caller sets curveId before calling showCurve,
            // for the same reason.
            editor->target = t;
            editor->env() = curve;
            editor->commit();
            // Cleared after the commit, so whatever the setup or an earlier case left in the
            // history is not counted as a step of the edit under test.
            processor.undoStack.clear();
            processor.redoStack.clear();
            // The selection holds indexes, which would name unrelated points of the new curve.
            editor->selection.clear();
            statuses.clear();
        }

        /** A pitch curve of count points at t = i / count, falling from 400 Hz. */
        static Envelope pitchRamp (int count)
        {
            // The last point sits at (count - 1) / count, never at 1: ten points end at t = 0.9
            // with 130 Hz. Values stay above zero for up to 14 points, since 400 - 30 * 13 = 10.
            Envelope e;
            e.kind = 0;

            for (int i = 0; i < count; ++i)
            {
                EnvelopePoint p;
                p.t = (float) i / (float) count;
                p.v = 400.0f - 30.0f * (float) i;
                e.points.push_back (p);
            }

            return e;
        }

        /** Checks that exactly one undo step was taken and that undoing it brings before back. */
        void expectOneUndoStepBackTo (const std::vector<EnvelopePoint>& before)
        {
            // The history must have been empty before the edit. A failing ASSERT leaves this
            // helper but not the calling test. The comparison covers t, v, lock and kf; c, lp and
            // al are not compared, so tests that care about them check them separately.
            ASSERT_EQ (processor.undoStack.size(), 1u);
            processor.undo();
            // The undo goes straight to the processor, so the editor's working copy is stale until
            // it is reloaded.
            editor->refreshFromProcessor();
            const auto& points = editor->env().points;
            ASSERT_EQ (points.size(), before.size());

            for (size_t i = 0; i < points.size(); ++i)
            {
                EXPECT_FLOAT_EQ (points[i].t, before[i].t) << "point " << i;
                EXPECT_FLOAT_EQ (points[i].v, before[i].v) << "point " << i;
                EXPECT_EQ (points[i].lock, before[i].lock) << "point " << i;
                EXPECT_EQ (points[i].kf, before[i].kf) << "point " << i;
            }
        }

        /** The published copy of the shown curve. */
        const Envelope& published()
        {
            // The reload replaces the working copy, so an edit that was never committed disappears
            // here and the check fails. The returned reference is to that working copy and follows
            // later edits; take a copy where the old points are still needed.
            editor->refreshFromProcessor();
            return editor->env();
        }

        // Holds copies of the three checked properties, because the menu that owns the originals
        // is gone once menuItems returns.
        struct Item
        {
            juce::String text;
            bool enabled = false, ticked = false;
        };

        /** The menu's items by id (separators left out). */
        std::map<int, Item> menuItems (int clicked)
        {
            // Keyed by id, so the position in the menu is lost and a repeated id would keep just
            // its last item; menuOrder covers the sequence. A clicked value of -1 stands for a
            // click that hit no point.
            std::map<int, Item> items;
            const auto menu = editor->buildMenu (clicked);

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            {
                const auto& item = it.getItem();

                if (! item.isSeparator)
                    items[item.itemID] = { item.text, item.isEnabled, item.isTicked };
            }

            return items;
        }

        // The item ids from top to bottom, separators left out, which shows both the order and
        // that no further item is present.
        std::vector<int> menuOrder (int clicked)
        {
            std::vector<int> ids;
            const auto menu = editor->buildMenu (clicked);

            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                if (! it.getItem().isSeparator)
                    ids.push_back (it.getItem().itemID);

            return ids;
        }

        // Equal temperament with MIDI 69 at 440 Hz; fractions are cents. Note 57 gives 220 Hz, and
        // 42.2 (F#1 +20) gives about 93.57 Hz.
        static float hzOfNote (float note)
        {
            return 440.0f * std::exp2 ((note - 69.0f) / 12.0f);
        }

        // Declared before the editor, so it is constructed first and destroyed after the editor
        // that was built on it.
        PelloryProcessor processor;
        std::unique_ptr<EnvelopeEditor> editor;
        juce::StringArray statuses;
    };

    // JUCE maps this modifier to the Command key on macOS and to Ctrl on other desktop systems, so
    // the key tests hold on both.
    const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);
    const juce::ModifierKeys commandShift (juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    const juce::ModifierKeys noKeys;
}

//==============================================================================
TEST (EnvelopeEditorTypedPitch, ReadsNotesCentsAndHertz)
{
    struct Case
    {
        const char* text;
        // The pitch against which a note without an octave, or a bare cents value, is resolved.
        // Rows with a full note or a frequency give the same result whatever it is.
        float currentHz;
        float expectedNote; // -1 for unreadable
    };

    // Hertz to a fractional MIDI note, the inverse of hzOfNote: 72.7 Hz gives about 37.83.
    const auto midi = [] (float hz) { return 12.0f * std::log2 (hz / 440.0f) + 69.0f; };

    // With C3 at 60, a note is 12 * (octave + 2) plus its semitone: G#0 is 24 + 8 = 32, and 5
    // cents make it 32.05. C-2 is exactly 0 and still valid, while C-3 would be -12 and is
    // refused. The same floor refuses "1 Hz", which lies near MIDI -36, so -1 can never be
    // mistaken for a real result.
    const Case cases[] = {
        // Notes with octaves: C3 is MIDI 60.
        { "C3", 100.0f, 60.0f },
        { "c3", 100.0f, 60.0f },
        { "F1", 100.0f, 41.0f },
        { "A3", 100.0f, 69.0f },
        { "F#1 +20", 100.0f, 42.2f },
        { "  f#1 +20  ", 100.0f, 42.2f },
        { "A4 -50", 100.0f, 80.5f },
        { "G#0 5 cents", 100.0f, 32.05f },
        { "C-1", 100.0f, 12.0f },
        { "C-2", 100.0f, 0.0f },
        // Flats read as the equal sharps.
        { "bb2", 100.0f, 58.0f },
        { "Bb2", 100.0f, 58.0f },
        { "A#2", 100.0f, 58.0f },
        { "Db1", 100.0f, 37.0f },
        { "Eb0", 100.0f, 27.0f },
        { "Gb1", 100.0f, 42.0f },
        { "Ab1", 100.0f, 44.0f },
        // Without an octave: that note nearest to the current pitch.
        { "F", 100.0f, 41.0f },       // 100 Hz is MIDI 43.35
        { "F", 200.0f, 53.0f },
        { "F +20", 100.0f, 41.2f },
        { "B", 30.0f, 23.0f },        // MIDI 22.5: B0 (23) is nearer than B-1 (11)
        // Cents relative to the nearest semitone of the current pitch.
        { "+20", 440.0f, 69.2f },
        { "-13 ct", 440.0f, 68.87f },
        { "-5 cents", 440.0f, 68.95f },
        { "+20", 452.0f, 69.2f },     // MIDI 69.47 rounds to 69
        { "+20", 455.0f, 70.2f },     // MIDI 69.58 rounds to 70
        // Frequencies.
        { "72.7", 300.0f, midi (72.7f) },
        { "72.7 Hz", 300.0f, midi (72.7f) },
        { "72.7hz", 300.0f, midi (72.7f) },
        { "440", 100.0f, 69.0f },
        // Junk and notes below MIDI 0.
        { "H", 100.0f, -1.0f },
        { "", 100.0f, -1.0f },
        { "   ", 100.0f, -1.0f },
        { "xyz", 100.0f, -1.0f },
        { "cents", 100.0f, -1.0f },
        { "Hz", 100.0f, -1.0f },
        { "0.5", 100.0f, -1.0f },
        { "1 Hz", 100.0f, -1.0f },
        { "C-3", 100.0f, -1.0f },
        { "#1", 100.0f, -1.0f },
    };

    for (const auto& c : cases)
    {
        const auto note = EnvelopeEditor::parseTypedPitch (c.text, c.currentHz);

        // The marker for unreadable text has to be exactly -1, since callers can test for it.
        // Computed notes get a tolerance of 0.001 semitone, a tenth of a cent.
        if (c.expectedNote < 0.0f)
            EXPECT_EQ (note, -1.0f) << "'" << c.text << "'";
        else
            EXPECT_NEAR (note, c.expectedNote, 0.001f) << "'" << c.text << "'";
    }
}

//==============================================================================
TEST_F (KeysFixture, ValueBoxShowsTheSoundingNoteAndStaysInsideThePlot)
{
    struct Case
    {
        // hz is the value stored in the curve, before pitchOffset semitones are added; the text
        // and the box's height follow the sounding pitch instead.
        float t, hz, pitchOffset;
        const char* text;
        int x, y;
    };

    // The box starts 10 px to the right of the point: t = 0.5 gives 52 + 292 + 10 = 354.
    const auto xOf = [] (float t) { return juce::roundToInt (52.0f + t * 584.0f + 10.0f); };
    // The plot is logarithmic over a factor of 200 (20 to 4000 Hz) with its bottom edge at 436,
    // and the box sits 30 px above the point. 220 Hz lies about 181 px up, so y is 436 - 181 - 30
    // = 225.
    const auto yOf = [] (float soundingHz) { return juce::roundToInt (436.0f - std::log (soundingHz / 20.0f) / std::log (200.0f) * 400.0f - 30.0f); };

    // The first rows need no clamping. At t = 0.999 the box would start near x = 645, so its right
    // edge is held at 636 and x becomes 532. At 3700 Hz it would start at y = 12, above the plot,
    // and is held at 36. The texts round to the nearest semitone: 59.93 reads as C3 less 7 cents,
    // not B2 plus 93.
    const Case cases[] = {
        { 0.5f, hzOfNote (57.0f), 0.0f, "A2", xOf (0.5f), yOf (hzOfNote (57.0f)) },
        { 0.5f, hzOfNote (42.2f), 0.0f, "F#1 +20", xOf (0.5f), yOf (hzOfNote (42.2f)) },
        { 0.5f, hzOfNote (59.93f), 0.0f, "C3 -7", xOf (0.5f), yOf (hzOfNote (59.93f)) },
        { 0.5f, hzOfNote (48.0f), 12.0f, "C3", xOf (0.5f), yOf (hzOfNote (60.0f)) },   // shown as it sounds
        { 0.999f, 100.0f, 0.0f, "G1 +35", 636 - 104, yOf (100.0f) },                   // right edge
        { 0.5f, 3700.0f, 0.0f, "A#6 -14", xOf (0.5f), 36 },                            // near the top
        { 0.02f, 20.0f, 0.0f, "D#-1 +49", 52 + 12 + 10, yOf (20.0f) },                 // at the bottom
    };

    for (const auto& c : cases)
    {
        // Set on every pass, because the parameter keeps its value between cases and the 12
        // semitones of one row would shift the rows after it.
        ProcessorRig::setPlain (processor, "pitchOffset", c.pitchOffset);
        showCurve (Target::pitch, CurveFixtures::makeCurve (0, { { 0.0f, 200.0f }, { c.t, c.hz }, { 1.0f, 50.0f } }));

        // The case's point is index 1, between two fixed end points. valueBoxPoint holds the index
        // while the box is open and -1 while it is closed.
        editor->openValueBox (1);
        EXPECT_EQ (editor->valueBoxPoint, 1);
        EXPECT_TRUE (editor->valueBox.isVisible());
        EXPECT_EQ (editor->valueBox.getText(), juce::String (c.text));
        EXPECT_EQ (editor->valueBox.getBounds(), juce::Rectangle<int> (c.x, c.y, 104, 20)) << c.text;

        // Calling the handler directly stands in for the Escape key, so the test needs no window
        // and no keyboard focus.
        editor->valueBox.onEscapeKey();
        EXPECT_EQ (editor->valueBoxPoint, -1);
        EXPECT_FALSE (editor->valueBox.isVisible());
    }

    // The last curve has three points, so 3 is the first index past its end.
    editor->openValueBox (3);
    EXPECT_EQ (editor->valueBoxPoint, -1) << "an index past the curve opens nothing";
}

TEST_F (KeysFixture, TypedPitchSetsTheSoundingPitchWithOneUndoStep)
{
    struct Case
    {
        const char* text;
        float pitchOffset;
        // What the curve must store, which is the typed pitch divided by the offset's factor: at
        // 12 semitones 93.57 Hz is stored as about 46.79.
        float expectedCurveHz;
    };

    const Case cases[] = {
        { "F#1 +20", 0.0f, 93.57f },
        { "F#1 +20", 12.0f, 93.57f / 2.0f },   // the curve holds the pitch before the offset
        { "72.7", 0.0f, 72.7f },
        { "bb2", 0.0f, hzOfNote (58.0f) },
        { "-5 cents", 0.0f, hzOfNote (44.95f) }, // from 110 Hz (MIDI 45)
        { "C-2", 0.0f, 20.0f },                 // clamped to the scale
        { "20000 Hz", 0.0f, 4000.0f },
    };

    for (const auto& c : cases)
    {
        ProcessorRig::setPlain (processor, "pitchOffset", c.pitchOffset);
        // The middle point sounds at 110 Hz whatever the offset (stored as 55 Hz at 12 semitones),
        // so a bare cents value always starts from MIDI 45.
        const auto curve = CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.3f, 110.0f / std::exp2 (c.pitchOffset / 12.0f) }, { 1.0f, 50.0f } });
        showCurve (Target::pitch, curve);

        editor->openValueBox (1);
        editor->valueBox.setText (c.text);
        // Return applies the text and then closes the box, so valueBoxPoint is back at -1 before
        // the result is read.
        editor->valueBox.onReturnKey();

        EXPECT_EQ (editor->valueBoxPoint, -1);
        // The tolerance of 0.05 percent is a little under one cent at any pitch. This check has to
        // come before the undo check, which takes the edit back.
        EXPECT_NEAR (published().points[1].v, c.expectedCurveHz, c.expectedCurveHz * 0.0005f) << c.text;
        expectOneUndoStepBackTo (curve.points);
    }
}

TEST_F (KeysFixture, TypedPitchSoundsAsTypedAtEveryPitchOffset)
{
    // The plot shows 20..4000 Hz of sounding pitch at every offset; a typed pitch is held to that
    // and stored before the offset, so at large offsets the curve holds values outside 20..4000.
    struct Case
    {
        float pitchOffset;
        const char* text;
        float fromHz;     // the point's sounding pitch before typing (for notes without octave and cents)
        float soundingHz;
    };

    // The clamp acts on the sounding pitch, and the result is then divided by the factor. At -24
    // semitones the factor is 0.25, so 2000 Hz is stored as 8000 and 9000 Hz, held to 4000, as
    // 16000. "C-1 -50" is MIDI 11.5, about 15.9 Hz, and is raised to 20. At 24 semitones, 10 Hz is
    // raised to 20 and stored as 5.
    const Case cases[] = {
        { -24.0f, "2000 Hz", 440.0f, 2000.0f },
        { -24.0f, "B6", 440.0f, hzOfNote (107.0f) },
        { -24.0f, "-13 ct", 2000.0f, hzOfNote (94.87f) },   // 2000 Hz is MIDI 95.21
        { -24.0f, "60", 440.0f, 60.0f },
        { -24.0f, "10 Hz", 440.0f, 20.0f },                  // below the plot
        { -24.0f, "9000 Hz", 440.0f, 4000.0f },              // above the plot: the curve's top, 16000 Hz
        { -12.0f, "3000 Hz", 440.0f, 3000.0f },
        { -12.0f, "+20", 3000.0f, hzOfNote (102.2f) },       // 3000 Hz is MIDI 102.23
        { -12.0f, "A1", 440.0f, 110.0f },
        { -12.0f, "C-1 -50", 440.0f, 20.0f },
        { 0.0f, "F#1 +20", 440.0f, 93.57f },
        { 0.0f, "72.7", 440.0f, 72.7f },
        { 0.0f, "-5 cents", 110.0f, hzOfNote (44.95f) },
        { 0.0f, "10 Hz", 440.0f, 20.0f },
        { 0.0f, "20000 Hz", 440.0f, 4000.0f },
        { 12.0f, "38.9", 440.0f, 38.9f },
        { 12.0f, "D#0", 440.0f, hzOfNote (27.0f) },
        { 12.0f, "-30 ct", 25.0f, hzOfNote (18.7f) },        // 25 Hz is MIDI 19.35
        { 12.0f, "C6", 440.0f, hzOfNote (96.0f) },
        { 12.0f, "6000", 440.0f, 4000.0f },
        { 24.0f, "30 Hz", 440.0f, 30.0f },
        { 24.0f, "A0", 440.0f, 55.0f },
        { 24.0f, "A-1", 440.0f, 27.5f },
        { 24.0f, "+20", 50.0f, hzOfNote (31.2f) },           // 50 Hz is MIDI 31.35
        { 24.0f, "5000 Hz", 440.0f, 4000.0f },
        { 24.0f, "10 Hz", 440.0f, 20.0f },                   // below the plot: the curve's bottom, 5 Hz
        { 0.0f, "C99999999999", 440.0f, 4000.0f },           // octaves beyond any int
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitchOffset) + " st, " + c.text);
        ProcessorRig::setPlain (processor, "pitchOffset", c.pitchOffset);
        // The factor from stored to sounding pitch. The starting point is divided by it below, and
        // the result multiplied by it, so both table columns are in sounding hertz.
        const float k = std::exp2 (c.pitchOffset / 12.0f);
        showCurve (Target::pitch, CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.3f, c.fromHz / k }, { 1.0f, 50.0f } }));

        editor->openValueBox (1);
        editor->valueBox.setText (c.text);
        editor->valueBox.onReturnKey();

        // The stored value has to stay within the processor's own limits, which are wider than the
        // plot's 20 to 4000 Hz so that large offsets can still reach both edges of the plot.
        const auto stored = editor->env().points[1].v;
        EXPECT_GE (stored, PelloryProcessor::lowestPitchHz);
        EXPECT_LE (stored, PelloryProcessor::highestPitchHz);
        EXPECT_NEAR (published().points[1].v * k, c.soundingHz, c.soundingHz * 0.0005f);
    }
}

TEST_F (KeysFixture, UnreadablePitchShowsTheHelpTextAndChangesNothing)
{
    const auto curve = CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.3f, 110.0f }, { 1.0f, 50.0f } });

    // A huge negative octave falls below MIDI 0 and is refused, while a huge positive one is a
    // valid note held to the top of the plot, as the offset test shows. Cents with an overflowing
    // exponent are refused rather than clamped.
    for (const auto* text : { "H", "xyz", "C-3", "C-99999999999", "C3 1e999999999", "+1e999999999" })
    {
        showCurve (Target::pitch, curve);
        // Naming the point directly skips the box on screen; applyTypedValue needs no more than
        // this index and the text.
        editor->valueBoxPoint = 1;
        editor->applyTypedValue (text);

        // Comparing the whole list also proves that the help text appears once and that nothing
        // else is reported.
        EXPECT_EQ (statuses, juce::StringArray ("TYPE A NOTE (F, F1, F#1 +20), CENTS (+20) OR HZ (72.7)")) << text;
        EXPECT_TRUE (processor.undoStack.empty());
        EXPECT_FLOAT_EQ (published().points[1].v, 110.0f);
    }

    // Nothing at all without an open point or text.
    showCurve (Target::pitch, curve);
    // A readable note without an open point is ignored. Blank text with one is ignored silently
    // too, although parseTypedPitch reports it as unreadable, so it has to be told apart before
    // the help text is shown.
    editor->valueBoxPoint = -1;
    editor->applyTypedValue ("A2");
    editor->valueBoxPoint = 1;
    editor->applyTypedValue ("   ");
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_TRUE (processor.undoStack.empty());
}

TEST_F (KeysFixture, TypedNoteMovesEverySelectedPointToItsOwnNearestNote)
{
    // 100 Hz (MIDI 43.35), 200 Hz (55.35) and 420 Hz (68.2): the nearest Fs are 41, 53 and 65.
    showCurve (Target::pitch, CurveFixtures::makeCurve (0, { { 0.0f, 500.0f }, { 0.2f, 100.0f }, { 0.4f, 200.0f }, { 0.6f, 420.0f }, { 1.0f, 50.0f } }));
    editor->selection = { 1, 2, 3 };
    // Because point 2 is part of the selection, all selected points are edited. The octave is
    // chosen for each from its own pitch: MIDI 68.2 is 3.2 above F at 65 and 8.8 below the next
    // one at 77.
    editor->valueBoxPoint = 2;
    editor->applyTypedValue ("F");

    const auto& points = published().points;
    EXPECT_NEAR (points[1].v, hzOfNote (41.0f), 0.01f);
    EXPECT_NEAR (points[2].v, hzOfNote (53.0f), 0.01f);
    EXPECT_NEAR (points[3].v, hzOfNote (65.0f), 0.01f);
    EXPECT_FLOAT_EQ (points[0].v, 500.0f);
    // Three points changed, but a single snapshot is taken for the whole edit.
    EXPECT_EQ (processor.undoStack.size(), 1u);

    // A point outside the selection is typed alone.
    processor.undoStack.clear();
    // Point 4 is not in the selection, which is still { 1, 2, 3 }, so it alone changes and point 1
    // keeps its F from the edit before.
    editor->valueBoxPoint = 4;
    editor->applyTypedValue ("A1");
    EXPECT_NEAR (published().points[4].v, 110.0f, 0.01f);
    EXPECT_NEAR (published().points[1].v, hzOfNote (41.0f), 0.01f);
}

TEST_F (KeysFixture, TypedValuesOnOtherCurvesArePercentOrTheKnobsOwnText)
{
    struct Case
    {
        const char* text;
        float expected;
    };

    // The leading number is divided by 100 and held to 0..1, and text after it is ignored. Unlike
    // on the pitch curve, text without a number counts as 0 instead of bringing up the help text.
    const Case percentCases[] = { { "50", 0.5f }, { "150", 1.0f }, { "75 %", 0.75f }, { "-20", 0.0f }, { "abc", 0.0f }, { "12.5", 0.125f } };

    for (auto t : { Target::amp, Target::clickAmp, Target::dist, Target::harm })
    {
        for (const auto& c : percentCases)
        {
            // The starting value of 0.3 matches none of the expected results, so an edit that did
            // nothing cannot pass.
            const auto curve = CurveFixtures::makeCurve (1, { { 0.0f, 0.9f }, { 0.5f, 0.3f }, { 1.0f, 0.0f } });
            showCurve (t, curve);
            editor->valueBoxPoint = 1;
            editor->applyTypedValue (c.text);
            EXPECT_FLOAT_EQ (published().points[1].v, c.expected) << c.text << " on target " << (int) t;
            expectOneUndoStepBackTo (curve.points);
        }
    }

    // The LOW CUT knob curve reads the text as the parameter does.
    editor->curveId = Curve::masterHP;
    showCurve (Target::curve, CurveFixtures::makeCurve (1, { { 0.0f, 0.0f }, { 0.5f, 0.2f }, { 1.0f, 0.0f } }));
    editor->valueBoxPoint = 1;
    editor->applyTypedValue ("1000");
    auto* lowCut = processor.parameters.getParameter ("masterHP");
    // A knob curve stores normalised positions from 0 to 1, so the typed 1000 has to go through
    // the parameter's own range mapping and is not divided by 100.
    EXPECT_NEAR (published().points[1].v, lowCut->convertTo0to1 (1000.0f), 0.001f);
    EXPECT_EQ (processor.undoStack.size(), 1u);
}

//==============================================================================
TEST_F (KeysFixture, CopyAndPasteFollowTheMouseOrKeepTheirTimes)
{
    showCurve (Target::pitch, CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.2f, 200.0f, 0.3f }, { 0.3f, 150.0f }, { 0.8f, 60.0f } }));

    // Nothing selected: the clipboard empties and there is nothing to paste.
    EnvelopeEditor::clipboard.push_back ({});
    // The point placed in the clipboard beforehand makes the emptying visible: had the copy left
    // it there, the paste would add a point and take an undo step.
    editor->copyPoints();
    editor->pastePoints ({ 300.0f, 200.0f });
    EXPECT_EQ (statuses, juce::StringArray ({ "SELECT POINTS TO COPY", "NOTHING TO PASTE" }));
    EXPECT_TRUE (processor.undoStack.empty());

    statuses.clear();
    // The selection is an ordered set, so naming 2 before 1 makes no difference. The curve ends at
    // index 3, so 7 has to be skipped, and the status counts the two points really copied.
    editor->selection = { 2, 1, 7 }; // 7 is stale
    editor->copyPoints();
    ASSERT_EQ (EnvelopeEditor::clipboard.size(), 2u);
    EXPECT_EQ (statuses, juce::StringArray ("2 POINTS COPIED"));

    // The mouse over t = 0.5: the points land at 0.5 and 0.6, selected.
    const auto before = editor->env().points;
    // The earliest copied point goes to the mouse and the others keep their distance from it: the
    // shift is 0.3, so 0.2 becomes 0.5 and 0.3 becomes 0.6. The mouse height has no influence on
    // the values. The trip through pixels costs some precision, hence the tolerance of 1e-5.
    editor->pastePoints ({ editor->timeToX (0.5f), 200.0f });
    {
        const auto& points = published().points;
        ASSERT_EQ (points.size(), 6u);
        EXPECT_NEAR (points[3].t, 0.5f, 1e-5f);
        EXPECT_NEAR (points[4].t, 0.6f, 1e-5f);
        EXPECT_FLOAT_EQ (points[3].v, 200.0f);
        EXPECT_FLOAT_EQ (points[3].c, 0.3f);
        // The selection names positions after the insertion, where the order is 0, 0.2, 0.3, 0.5,
        // 0.6, 0.8.
        EXPECT_EQ (editor->selection, (std::set<int> { 3, 4 }));
        EXPECT_EQ (statuses[1], "2 POINTS PASTED");
    }
    // This also restores the four original points, from which the next paste has to start.
    expectOneUndoStepBackTo (before);

    // The mouse outside the plot: the same times again, each of which then holds two points.
    processor.undoStack.clear();
    // Left of x = 52 and above y = 36, so no shift is applied.
    editor->pastePoints ({ 10.0f, 10.0f });
    {
        const auto& points = published().points;
        ASSERT_EQ (points.size(), 6u);
        EXPECT_FLOAT_EQ (points[1].t, 0.2f);
        EXPECT_FLOAT_EQ (points[2].t, 0.2f);
        EXPECT_FLOAT_EQ (points[3].t, 0.3f);
        EXPECT_FLOAT_EQ (points[4].t, 0.3f);
        // Where a pasted point shares its t with an original one, both end up selected.
        EXPECT_EQ (editor->selection, (std::set<int> { 1, 2, 3, 4 }));
    }
    EXPECT_EQ (EnvelopeEditor::clipboard.size(), 2u) << "the clipboard keeps its points";
}

TEST_F (KeysFixture, PastedPointsAreNeitherLockedNorKeytrackedAndStayInsideTheCurve)
{
    auto locked = CurveFixtures::lockedPoint (0.1f, 200.0f, 0.25f);
    locked.kf = true;
    locked.al = true;
    // Filling the clipboard by hand shows that the paste itself drops lock and kf, whatever the
    // copy may have done.
    EnvelopeEditor::clipboard = { locked };
    EnvelopePoint late;
    late.t = 0.3f;
    late.v = 0.5f;
    EnvelopeEditor::clipboard.push_back (late);

    // Pitch: points up to t = 0.9999 are added.
    showCurve (Target::pitch, CurveFixtures::makeCurve (0, { { 0.0f, 300.0f }, { 0.5f, 60.0f } }));
    // The shift is 0.6, so the points land at 0.7 and 0.9. Both lie behind the curve's last point
    // at 0.5, which is allowed on the pitch curve.
    editor->pastePoints ({ editor->timeToX (0.7f), 100.0f });
    {
        const auto& points = published().points;
        ASSERT_EQ (points.size(), 4u);
        EXPECT_NEAR (points[2].t, 0.7f, 1e-5f);
        EXPECT_NEAR (points[3].t, 0.9f, 1e-5f);
        EXPECT_FALSE (points[2].lock);
        EXPECT_FALSE (points[2].kf);
        // al and lp come through unchanged, even though the lock they were stored with is dropped.
        EXPECT_TRUE (points[2].al);
        EXPECT_FLOAT_EQ (points[2].lp, 0.25f);
    }

    // Amp: nothing at or behind the last point; the snapshot is taken all the same.
    showCurve (Target::amp, CurveFixtures::makeCurve (1, { { 0.0f, 1.0f }, { 0.8f, 0.0f } }));
    // The shift is 0.5: the first point lands at 0.6 and is added, the second would land on the
    // last point at 0.8 and is left out, so two points become three.
    editor->pastePoints ({ editor->timeToX (0.6f), 100.0f });
    EXPECT_EQ (published().points.size(), 3u);
    EXPECT_EQ (statuses, juce::StringArray ("1 POINT PASTED"));

    statuses.clear();
    processor.undoStack.clear();
    // Both points would land behind 0.8, so the curve keeps the three points of the paste before.
    // The snapshot is taken before it is known whether anything fits, which is why one undo step
    // remains.
    editor->pastePoints ({ editor->timeToX (0.95f), 100.0f });
    EXPECT_EQ (published().points.size(), 3u);
    EXPECT_EQ (statuses, juce::StringArray ("0 POINTS PASTED"));
    EXPECT_EQ (processor.undoStack.size(), 1u);
}

TEST (EnvelopeEditorPaste, APitchPointPastedOntoTheAmpCurvePlaysNoLouder)
{
    // The factory default kick; a 120 Hz pitch point at 60 ms is copied and pasted onto the amp
    // curve at its own time. Unlimited, the amp curve would reach 120 there.
    PelloryProcessor processor;
    ProcessorRig::settle();
    // This test has no fixture to empty the shared clipboard, so it does so itself here and again
    // after the last render.
    EnvelopeEditor::clipboard.clear();
    EnvelopeEditor editor (processor);
    editor.setSize (652, 458);

    editor.target = Target::pitch;
    // insertPointOnCurve returns the index of the new point, so the copy takes exactly this one.
    // At a length of 600 ms, t = 0.1 is 60 ms.
    editor.selection = { editor.env().insertPointOnCurve (0.1f) };
    editor.env().points[(size_t) *editor.selection.begin()].v = 120.0f;
    editor.commit();
    editor.copyPoints();
    ASSERT_EQ (EnvelopeEditor::clipboard.size(), 1u);

    juce::AudioBuffer<float> before, after;
    // Rendered after the pitch edit, so both renders contain it and the pasted amp point is the
    // one difference between them.
    processor.renderPreview (before, -1);

    editor.target = Target::amp;
    editor.selection.clear();
    // Outside the plot, so the point keeps t = 0.1, and its value of 120 has to be limited to 1.
    editor.pastePoints ({ 10.0f, 10.0f });
    processor.renderPreview (after, -1);
    EnvelopeEditor::clipboard.clear();

    const auto peakBefore = before.getMagnitude (0, before.getNumSamples());
    // With a silent render the comparison below would hold without proving anything.
    ASSERT_GT (peakBefore, 0.1f);
    EXPECT_LE (after.getMagnitude (0, after.getNumSamples()), peakBefore * 1.001f) << "before " << peakBefore;
}

TEST_F (KeysFixture, PastedValuesAreLimitedToTheTargetCurvesRange)
{
    struct Case
    {
        Target target;
        float copied;
        float pasted;
    };

    // Curves other than pitch are limited to 0..1. Pitch is limited to the processor's range and
    // not to what the plot shows: 9000 and 5.1 Hz lie outside 20 to 4000 but have to pass
    // unchanged.
    const Case cases[] = {
        { Target::amp, 120.0f, 1.0f },
        { Target::clickAmp, -3.0f, 0.0f },
        { Target::curve, 0.4f, 0.4f },
        { Target::pitch, 0.5f, PelloryProcessor::lowestPitchHz },
        { Target::pitch, 40000.0f, PelloryProcessor::highestPitchHz },
        { Target::pitch, 9000.0f, 9000.0f },
        { Target::pitch, 5.1f, 5.1f },
        { Target::pitch, 440.0f, 440.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.target);
        EnvelopePoint copied;
        copied.t = 0.4f;
        copied.v = c.copied;
        EnvelopeEditor::clipboard = { copied };
        // The kind follows the target, 0 for pitch and 1 for the rest, and the end points get
        // values that suit it.
        showCurve (c.target, CurveFixtures::makeCurve (c.target == Target::pitch ? 0 : 1, { { 0.0f, c.target == Target::pitch ? 300.0f : 0.5f },
                                                                                            { 1.0f, c.target == Target::pitch ? 50.0f : 0.5f } }));

        // Outside the plot, so the point keeps t = 0.4 and becomes index 1 between the two ends.
        editor->pastePoints ({ 10.0f, 10.0f });

        ASSERT_EQ (editor->env().points.size(), 3u);
        EXPECT_FLOAT_EQ (editor->env().points[1].v, c.pasted);
    }
}

TEST_F (KeysFixture, CopyingAndPastingPitchPointsAtAnyPitchOffsetKeepsTheirValues)
{
    // The lowest and highest points the plot can show hold 20 Hz and 4000 Hz of sounding pitch,
    // which the curve stores divided by the offset's factor.
    for (const float offset : { -24.0f, -12.0f, 0.0f, 12.0f, 24.0f })
    {
        SCOPED_TRACE (offset);
        ProcessorRig::setPlain (processor, "pitchOffset", offset);
        const float k = std::exp2 (offset / 12.0f);
        // Points 1 and 2 are the ones copied. They hold 80 and 16000 Hz at -24 semitones, and 5
        // and 1000 Hz at 24, so a limit of 20 to 4000 on the stored values would change them.
        showCurve (Target::pitch, CurveFixtures::makeCurve (0, { { 0.0f, 4000.0f / k }, { 0.1f, 20.0f / k },
                                                                 { 0.2f, 4000.0f / k }, { 1.0f, 50.0f } }));
        // A real copy, because the paste changes the curve that env() refers to.
        const auto copied = editor->env().points;

        editor->selection = { 1, 2 };
        editor->copyPoints();
        editor->pastePoints ({ editor->timeToX (0.5f), 200.0f });

        const auto& points = published().points;
        ASSERT_EQ (points.size(), 6u);
        // Compared exactly: a paste between pitch curves must neither convert the value nor nudge
        // one that sits right on the limit.
        EXPECT_EQ (points[3].v, copied[1].v);
        EXPECT_EQ (points[4].v, copied[2].v);
    }
}

//==============================================================================
TEST_F (KeysFixture, KeysEditSelectAndMoveTheView)
{
    const auto curve = CurveFixtures::makeCurve (1, { { 0.0f, 1.0f }, { 0.2f, 0.8f }, { 0.4f, 0.6f }, { 0.6f, 0.4f }, { 1.0f, 0.0f } });
    showCurve (Target::amp, curve);

    // Command-A never selects the first or the last point.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('a', command, 'a')));
    EXPECT_EQ (editor->selection, (std::set<int> { 1, 2, 3 }));

    // Escape clears the selection, which also prepares the next step: the hovered point counts
    // just while nothing is selected.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, noKeys, 0)));
    EXPECT_TRUE (editor->selection.empty());

    // Delete without a selection removes the hovered point, but never the first or the last.
    for (int hover : { 0, 4, -1 })
    {
        // The key is reported as used even when there is nothing to delete, but no snapshot may be
        // taken then, or undo would gain an empty step.
        editor->hoverPoint = hover;
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, noKeys, 0)));
        EXPECT_EQ (published().points.size(), 5u) << hover;
        EXPECT_TRUE (processor.undoStack.empty());
    }

    editor->hoverPoint = 2;
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey, noKeys, 0)));
    EXPECT_EQ (published().points.size(), 4u);
    // The index has to be dropped with the point, or it would name the neighbour that moved into
    // its place.
    EXPECT_EQ (editor->hoverPoint, -1);
    EXPECT_EQ (processor.undoStack.size(), 1u);

    // Command-Z undoes the delete, command-shift-Z redoes it.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command, 'z')));
    // Read without a reload on purpose: undo and redo by key have to update the editor's working
    // copy themselves.
    EXPECT_EQ (editor->env().points.size(), 5u);
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('Z', commandShift, 'Z')));
    EXPECT_EQ (editor->env().points.size(), 4u);
    // Shift in the modifiers decides between undo and redo; a capital Z as the key code alone
    // still means undo.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('Z', command, 'z')));
    EXPECT_EQ (editor->env().points.size(), 5u);

    // A modified delete is not the delete key.
    editor->selection = { 1 };
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, shift, 0)));
    EXPECT_EQ (editor->env().points.size(), 5u);

    // The selected last point of a non-pitch curve stays.
    editor->selection = { 3, 4 };
    // Index 4 is the last point and is passed over, so deleting two selected points takes just one
    // away from the five.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, noKeys, 0)));
    EXPECT_EQ (published().points.size(), 4u);
    EXPECT_FLOAT_EQ (editor->env().points.back().t, 1.0f);

    // Command-C and command-V go through the clipboard.
    editor->selection = {};
    statuses.clear();
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('c', command, 'c')));
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('v', command, 'v')));
    EXPECT_EQ (statuses, juce::StringArray ({ "SELECT POINTS TO COPY", "NOTHING TO PASTE" }));

    struct ViewCase
    {
        juce::KeyPress key;
        // The visible part of the curve as fractions of its length, 0 to 1 being the whole.
        float start, end;         // the view before
        float newStart, newEnd;   // and after
    };

    // A plain arrow moves the view by a tenth of its width and a shifted one by half: for a width
    // of 0.2 that is 0.02 and 0.1. Zooming in halves the width around the centre, zooming out
    // doubles it. A view already at the right end stays there with its width intact, and the key
    // still counts as used.
    const ViewCase views[] = {
        { juce::KeyPress (juce::KeyPress::leftKey, noKeys, 0), 0.4f, 0.6f, 0.38f, 0.58f },
        { juce::KeyPress (juce::KeyPress::leftKey, shift, 0), 0.4f, 0.6f, 0.3f, 0.5f },
        { juce::KeyPress (juce::KeyPress::rightKey, noKeys, 0), 0.4f, 0.6f, 0.42f, 0.62f },
        { juce::KeyPress (juce::KeyPress::rightKey, shift, 0), 0.4f, 0.6f, 0.5f, 0.7f },
        { juce::KeyPress (juce::KeyPress::rightKey, shift, 0), 0.8f, 1.0f, 0.8f, 1.0f },
        { juce::KeyPress ('=', noKeys, '='), 0.4f, 0.6f, 0.45f, 0.55f },
        { juce::KeyPress ('=', shift, '+'), 0.4f, 0.6f, 0.45f, 0.55f },
        { juce::KeyPress (juce::KeyPress::upKey, noKeys, 0), 0.4f, 0.6f, 0.45f, 0.55f },
        { juce::KeyPress ('-', noKeys, '-'), 0.4f, 0.6f, 0.3f, 0.7f },
        { juce::KeyPress ('-', shift, '_'), 0.4f, 0.6f, 0.3f, 0.7f },
        { juce::KeyPress (juce::KeyPress::downKey, noKeys, 0), 0.4f, 0.6f, 0.3f, 0.7f },
        { juce::KeyPress ('0', noKeys, '0'), 0.4f, 0.6f, 0.0f, 1.0f },
    };

    for (const auto& v : views)
    {
        editor->viewStart = v.start;
        editor->viewEnd = v.end;
        EXPECT_TRUE (editor->keyPressed (v.key)) << v.key.getTextDescription();
        EXPECT_NEAR (editor->viewStart, v.newStart, 1e-5f) << v.key.getTextDescription();
        EXPECT_NEAR (editor->viewEnd, v.newEnd, 1e-5f) << v.key.getTextDescription();
    }

    // Keys the editor does not use.
    editor->viewStart = 0.4f;
    editor->viewEnd = 0.6f;

    // Returning false lets JUCE offer the key to other components, so keys without a function here
    // must not be swallowed. A plain z and an arrow with command are among them.
    for (const auto& key : { juce::KeyPress ('q', noKeys, 'q'), juce::KeyPress (juce::KeyPress::upKey, shift, 0),
                             juce::KeyPress (juce::KeyPress::leftKey, command, 0), juce::KeyPress ('z', noKeys, 'z') })
        EXPECT_FALSE (editor->keyPressed (key)) << key.getTextDescription();

    EXPECT_FLOAT_EQ (editor->viewStart, 0.4f);
}

TEST_F (KeysFixture, DeletingOnASynthesisKickReleasesLaterAutomaticLocksOnce)
{
    // Locks are released just while this is 1, so it has to be set before the delete. The last
    // part of the test sets it to 0 and expects no release.
    processor.stateCache.importChoice = 1;

    Envelope curve;
    curve.kind = 0;

    for (int i = 0; i < 9; ++i)
    {
        auto p = CurveFixtures::lockedPoint ((float) i / 9.0f, 300.0f - 20.0f * (float) i, 0.5f);
        // Point 0 stays unlocked and points 1 to 8 are locked, all of them with al set except
        // point 7.
        p.lock = i > 0;
        p.al = i > 0 && i != 7; // point 7 is a manual lock
        curve.points.push_back (p);
    }

    showCurve (Target::pitch, curve);
    editor->selection = { 5 };
    // With point 5 gone, the points behind it move down by one. Old 6 and 8 have al set and lose
    // their locks, old 7 keeps its lock, and points 1 to 4 in front of the deletion are untouched.
    editor->deleteKey();

    const auto& points = published().points;
    ASSERT_EQ (points.size(), 8u);

    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE (points[(size_t) i].lock && points[(size_t) i].al) << i;

    EXPECT_FALSE (points[5].lock); // was point 6
    EXPECT_TRUE (points[6].lock && ! points[6].al) << "the manual lock stays";
    EXPECT_FALSE (points[7].lock);
    EXPECT_EQ (statuses, juce::StringArray ("PHASE LOCKS RELEASED FROM THIS POINT ON: THE PITCH MOVES FREELY, THE PART BEFORE IT STAYS EXACT"));

    // The text comes once per editor; the selected last pitch point is deleted.
    editor->selection = { 1, 7 };
    // Index 7 is the last of the eight points and may go on a pitch curve, so six remain. The
    // release starts at the first deleted point, so the old point 2, now at index 1, is unlocked.
    editor->deleteKey();
    EXPECT_EQ (published().points.size(), 6u);
    EXPECT_FALSE (editor->env().points[1].lock);
    EXPECT_EQ (statuses.size(), 1);

    // A fully locked curve from before the automatic marks: every lock from the point on goes, and
    // the earlier ones become automatic.
    for (auto& p : curve.points)
        p.al = false;

    showCurve (Target::pitch, curve);
    // The start index is included, so points 4 to 8 are released and the result is their number,
    // 5. With al set on no point, the locks cannot be told apart and all count as releasable,
    // unlike the lone unmarked one above.
    EXPECT_EQ (editor->releaseAutoLocksFrom (4), 5);
    for (int i = 1; i < 9; ++i)
    {
        EXPECT_EQ (editor->env().points[(size_t) i].lock, i < 4) << i;
        EXPECT_EQ (editor->env().points[(size_t) i].al, i < 4) << i;
    }

    // Not a SYNTHESIS kick: nothing is released.
    processor.stateCache.importChoice = 0;
    showCurve (Target::pitch, curve);
    EXPECT_EQ (editor->releaseAutoLocksFrom (1), 0);
}

//==============================================================================
TEST_F (KeysFixture, PitchMenuOffersLocksKeytrackValueSimplifyAndDelete)
{
    auto curve = pitchRamp (10);
    curve.points[3].lock = true;
    curve.points[3].kf = true;
    showCurve (Target::pitch, curve);

    // Ids are fixed per action and independent of the position: 1 lock, 2 delete, 3 keytrack, 4
    // set value, 5 simplify. Delete has a low id but comes last. menuAction takes the same ids.
    EXPECT_EQ (menuOrder (2), (std::vector<int> { 1, 3, 4, 5, 2 }));

    struct Case
    {
        std::set<int> selection;
        // The index under the mouse, or -1 for none. With -1 the items work on the selection;
        // without a selection either, those that need a point are disabled.
        int clicked;
        int item;
        const char* text;
        bool enabled, ticked;
    };

    // The count in a label covers the points the item can change: for { 0, 1, 2 } the lock item
    // says 2, because point 0 cannot be locked. Set value has no such limit and counts its whole
    // selection. For the lock item, a click on point 5 outside { 1, 2 } means that point alone, so
    // no count is shown.
    const Case cases[] = {
        { {}, 2, 1, "Phase lock", true, false },
        { {}, 3, 1, "Phase lock", true, true },
        { {}, 0, 1, "Phase lock", false, false },              // the first point cannot be locked
        { {}, -1, 1, "Phase lock", false, false },
        { { 0, 1, 2 }, 2, 1, "Phase lock 2 points", true, false },
        { { 3 }, -1, 1, "Phase lock", true, true },
        { { 1, 2 }, 5, 1, "Phase lock", true, false },         // a click outside the selection
        { {}, 3, 3, "Keytrack from here", true, true },
        { {}, 2, 3, "Keytrack from here", true, false },
        { {}, 0, 3, "Keytrack from here", false, false },
        { {}, 2, 4, "Set value...", true, false },
        { {}, -1, 4, "Set value...", false, false },
        { { 1, 2, 4 }, 1, 4, "Set value for 3 points...", true, false },
        { {}, 2, 5, "Simplify curve", true, false },
        { {}, 9, 2, "Delete", true, false },                   // the last pitch point may go
        { {}, 0, 2, "Delete", false, false },
        { {}, -1, 2, "Delete", false, false },
        { { 4, 5 }, -1, 2, "Delete 2 points", true, false },
    };

    for (const auto& c : cases)
    {
        editor->selection = c.selection;
        const auto items = menuItems (c.clicked);
        // Has to stop the test here, because at() throws when the id is missing.
        ASSERT_EQ (items.count (c.item), 1u) << c.text;
        const auto& item = items.at (c.item);
        EXPECT_EQ (item.text, juce::String (c.text)) << "clicked " << c.clicked;
        EXPECT_EQ (item.enabled, c.enabled) << c.text << ", clicked " << c.clicked;
        EXPECT_EQ (item.ticked, c.ticked) << c.text << ", clicked " << c.clicked;
    }
}

TEST_F (KeysFixture, PhaseLockItemLocksTheRestThenUnlocksAllInOneStepEach)
{
    auto curve = pitchRamp (10);

    // Three of the eight points selected below are already locked. In such a mixed state the item
    // has to lock the remaining ones, and lp and al of the first three serve as markers that they
    // were left alone.
    for (int i : { 2, 5, 7 })
    {
        curve.points[(size_t) i].lock = true;
        curve.points[(size_t) i].lp = 0.125f;
        curve.points[(size_t) i].al = true;
    }

    showCurve (Target::pitch, curve);
    editor->selection = { 1, 2, 3, 4, 5, 6, 7, 8 };

    EXPECT_EQ (menuItems (4).at (1).text, "Phase lock 8 points");
    editor->menuAction (1, 4);
    {
        const auto& points = published().points;
        EXPECT_FALSE (points[0].lock);
        EXPECT_FALSE (points[9].lock);

        for (int i = 1; i <= 8; ++i)
            EXPECT_TRUE (points[(size_t) i].lock) << i;

        EXPECT_FLOAT_EQ (points[5].lp, 0.125f) << "a lock already set stays as it was";
        EXPECT_TRUE (points[5].al);
        EXPECT_FALSE (points[4].al) << "a new lock is manual";
    }
    expectOneUndoStepBackTo (curve.points);

    // Lock all eight again, then the item reads the other way and unlocks them all.
    processor.redo();
    // The redo goes straight to the processor, so the editor has to reload before its locks are
    // read.
    editor->refreshFromProcessor();
    // The redone step must not be counted together with the unlock that follows.
    processor.undoStack.clear();
    const auto lockedPoints = editor->env().points;

    // The label and the tick change over once all targets are locked. The same id then removes the
    // locks.
    EXPECT_EQ (menuItems (4).at (1).text, "Remove phase lock (8 points)");
    EXPECT_TRUE (menuItems (4).at (1).ticked);
    editor->menuAction (1, 4);

    for (int i = 1; i <= 8; ++i)
    {
        EXPECT_FALSE (published().points[(size_t) i].lock) << i;
        EXPECT_FLOAT_EQ (published().points[(size_t) i].lp, lockedPoints[(size_t) i].lp) << "lp stays";
    }

    expectOneUndoStepBackTo (lockedPoints);
}

TEST_F (KeysFixture, KeepFirstFiveLocksAndKeytrackPointActions)
{
    auto curve = pitchRamp (10);

    for (int i = 1; i <= 6; ++i)
        curve.points[(size_t) i].lock = true;

    curve.points[8].kf = true;

    // Five locks do not show the item; six do, and it leaves exactly five.
    auto fiveLocks = curve;
    // Taking the lock off point 6 leaves five, the largest number for which the item stays hidden.
    fiveLocks.points[6].lock = false;
    showCurve (Target::pitch, fiveLocks);
    EXPECT_EQ (menuItems (2).count (6), 0u);

    showCurve (Target::pitch, curve);
    ASSERT_EQ (menuItems (2).count (6), 1u);
    EXPECT_EQ (menuItems (2).at (6).text, "Keep only the first 5 phase locks (smooth pitch edits)");
    EXPECT_EQ (menuOrder (2), (std::vector<int> { 1, 6, 3, 4, 5, 2 }));

    // The item works on the whole curve, counting locks from the start: points 1 to 5 keep theirs
    // and point 6 loses its own.
    editor->menuAction (6, 2);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ (published().points[(size_t) i].lock, i <= 5) << i;
    expectOneUndoStepBackTo (curve.points);

    // Keytrack from point 4 moves the one keytrack point there; choosing it again removes it.
    showCurve (Target::pitch, curve);
    // The curve has kf set on point 8. Setting it on point 4 has to clear it there, since at most
    // one point may carry it.
    editor->menuAction (3, 4);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (published().points[(size_t) i].kf, i == 4) << i;
    expectOneUndoStepBackTo (curve.points);

    showCurve (Target::pitch, curve);
    // Point 8 already has kf set, so the same action now clears it and leaves the curve without
    // any.
    editor->menuAction (3, 8);
    for (const auto& p : published().points)
        EXPECT_FALSE (p.kf);
    EXPECT_EQ (processor.undoStack.size(), 1u);

    // A dismissed menu takes no step.
    processor.undoStack.clear();
    // JUCE reports 0 when a popup menu is closed without a choice, so this id has to return before
    // a snapshot is taken.
    editor->menuAction (0, 4);
    EXPECT_TRUE (processor.undoStack.empty());
}

TEST_F (KeysFixture, DeleteAndSetValueItems)
{
    const auto curve = pitchRamp (6);

    // Delete the clicked point when nothing is selected, the selection otherwise.
    showCurve (Target::pitch, curve);
    // With point 3 gone, the old point 4 with its 280 Hz takes over index 3.
    editor->menuAction (2, 3);
    EXPECT_EQ (published().points.size(), 5u);
    EXPECT_FLOAT_EQ (editor->env().points[3].v, curve.points[4].v);
    expectOneUndoStepBackTo (curve.points);

    showCurve (Target::pitch, curve);
    editor->selection = { 1, 2 };
    // The click on point 4 lies outside the selection, yet the selection is what goes: six points
    // less two are four, while deleting the clicked one would leave five. The lock item treats
    // such a click differently.
    editor->menuAction (2, 4);
    EXPECT_EQ (published().points.size(), 4u);
    EXPECT_TRUE (editor->selection.empty());

    // Set value opens the box on the clicked point, or the first target.
    showCurve (Target::pitch, curve);
    editor->menuAction (4, 2);
    EXPECT_EQ (editor->valueBoxPoint, 2);
    EXPECT_TRUE (editor->valueBox.isVisible());
    // Losing the focus closes the box just as Escape does, leaving no point open for the next
    // step.
    editor->valueBox.onFocusLost();
    EXPECT_EQ (editor->valueBoxPoint, -1);

    editor->selection = { 3, 4 };
    // Without a clicked point the box opens on the lowest selected index.
    editor->menuAction (4, -1);
    EXPECT_EQ (editor->valueBoxPoint, 3);
}

TEST_F (KeysFixture, SimplifyThinsTheCurveOnlyWhenItCan)
{
    // A straight amp line with a bend: the inner points on the straight stretches go.
    const auto bent = CurveFixtures::makeCurve (1, { { 0.0f, 1.0f, 0.4f }, { 0.1f, 0.9f, 0.2f }, { 0.2f, 0.8f }, { 0.3f, 0.7f },
                                                     { 0.4f, 0.2f, -0.5f }, { 0.7f, 0.1f }, { 1.0f, 0.0f } });
    showCurve (Target::amp, bent);
    EXPECT_TRUE (menuItems (-1).at (5).enabled);
    // Both are set so that their reset can be seen: after thinning, index 2 is a different point.
    editor->selection = { 2 };
    editor->hoverPoint = 2;
    editor->menuAction (5, -1);
    {
        const auto& points = published().points;
        ASSERT_EQ (points.size(), 4u) << CurveFixtures::describe (editor->env());
        // The points at 0.1 and 0.2 lie on the line from 1.0 to 0.7, and the one at 0.7 on the
        // line from 0.2 to 0, so these three go. The kept points come out with c at 0, although
        // two of them went in with 0.4 and -0.5.
        const float times[] = { 0.0f, 0.3f, 0.4f, 1.0f };

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_FLOAT_EQ (points[i].t, times[i]);
            EXPECT_FLOAT_EQ (points[i].c, 0.0f);
        }

        EXPECT_TRUE (editor->selection.empty());
        EXPECT_EQ (editor->hoverPoint, -1);
    }
    expectOneUndoStepBackTo (bent.points);

    // On the pitch curve the distance is in octaves: a zig-zag of a few cents goes.
    auto pitch = CurveFixtures::makeCurve (0, { { 0.0f, 400.0f }, { 0.25f, 200.0f * 1.004f }, { 0.5f, 100.0f }, { 0.75f, 50.0f * 1.004f }, { 1.0f, 25.0f } });
    // A lock does not protect a point from being thinned out: this one goes too, and just the two
    // ends remain.
    pitch.points[2].lock = true;
    pitch.points[2].lp = 0.3f;
    showCurve (Target::pitch, pitch);
    // The values fall one octave per quarter, and a factor of 1.004 is about 7 cents off that
    // line. Measured in hertz the inner points could not go: halfway between 400 and 25 is 212.5,
    // far from the 100 stored there.
    editor->simplifyCurve();
    {
        const auto& points = published().points;
        ASSERT_EQ (points.size(), 2u);
    }

    // A curve that cannot lose a point stays as it was; three points do not offer the item.
    const auto zigzag = CurveFixtures::makeCurve (1, { { 0.0f, 0.0f }, { 0.25f, 1.0f }, { 0.5f, 0.0f }, { 0.75f, 1.0f }, { 1.0f, 0.0f } });
    showCurve (Target::amp, zigzag);
    // Each inner point is a full-height corner, so removing any of them would change the shape by
    // far more than the tolerance.
    editor->simplifyCurve();
    EXPECT_EQ (published().points.size(), 5u);

    showCurve (Target::amp, CurveFixtures::makeCurve (1, { { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 1.0f, 0.0f } }));
    // The item stays in the menu but is greyed out. Curves other than pitch have no lock, keytrack
    // or set value item here, so just simplify and delete are listed.
    EXPECT_FALSE (menuItems (-1).at (5).enabled);
    EXPECT_EQ (menuOrder (-1), (std::vector<int> { 5, 2 }));
}

TEST_F (KeysFixture, SlopeItemsOnlyOnTheCutCurvesWithTheCurrentOneTicked)
{
    struct Case
    {
        int curveId;
        const char* parameterId;
    };

    for (const auto& c : { Case { Curve::masterHP, "masterHPSlope" }, Case { Curve::masterLP, "masterLPSlope" } })
    {
        editor->curveId = c.curveId;
        showCurve (Target::curve, CurveFixtures::makeCurve (1, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }));
        // Set after showCurve has emptied the history. The count of one step further down
        // therefore also relies on this call taking none.
        ProcessorRig::setPlain (processor, c.parameterId, 2.0f);

        const auto items = menuItems (-1);
        const char* texts[] = { "Slope 12 dB / oct", "Slope 18 dB / oct", "Slope 24 dB / oct", "Slope 30 dB / oct", "Slope 36 dB / oct" };

        // The id is 20 plus the parameter's value, and each value adds 6 dB to 12: a value of 2 is
        // id 22 and 24 dB, so this one alone is ticked.
        for (int id = 20; id <= 24; ++id)
        {
            ASSERT_EQ (items.count (id), 1u) << id;
            EXPECT_EQ (items.at (id).text, juce::String (texts[id - 20]));
            EXPECT_EQ (items.at (id).ticked, id == 22) << id;
        }

        EXPECT_EQ (menuOrder (-1), (std::vector<int> { 5, 20, 21, 22, 23, 24, 2 }));

        // The last slope item has to write 24 - 20 = 4 to the parameter belonging to the shown
        // curve.
        editor->menuAction (24, -1);
        EXPECT_FLOAT_EQ (ProcessorRig::plain (processor, c.parameterId), 4.0f);
        EXPECT_EQ (processor.undoStack.size(), 1u);
        EXPECT_TRUE (menuItems (-1).at (24).ticked);

        // The slope is a parameter and not part of the curve, so the snapshot has to cover
        // parameters as well.
        processor.undo();
        EXPECT_FLOAT_EQ (ProcessorRig::plain (processor, c.parameterId), 2.0f) << "one undo step brings the slope back";
    }

    // Other knob curves use the same target, so the slope items have to depend on curveId and not
    // on the target alone.
    for (int slot : { Curve::oscDrive, Curve::eqShape, Curve::outGain })
    {
        editor->curveId = slot;
        showCurve (Target::curve, CurveFixtures::makeCurve (1, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }));
        EXPECT_EQ (menuOrder (-1), (std::vector<int> { 5, 2 })) << slot;
    }

    showCurve (Target::amp, CurveFixtures::makeCurve (1, { { 0.0f, 0.2f }, { 1.0f, 0.2f } }));
    EXPECT_EQ (menuOrder (-1), (std::vector<int> { 5, 2 }));
}
