/*
 * Exercises the editor window's help: the "?" switch, the first-run bubble, the lock tip, the
 * timed hover tips and the tooltip texts on the controls. HelpView finds the help pieces among the
 * window's direct children, and the tooltip checks walk the whole component tree. What has to
 * outlast a window goes through EditorSettings, so tests open a further editor on the same
 * processor to see what was stored. Tests that open a window create ScopedHome first, then the
 * processor, then the editor, and the three are destroyed in the reverse order.
 */
#include "editor/EditorSettings.h"
#include "editor/HelpTexts.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    /** The help pieces of an open window, found among its children. */
    struct HelpView
    {
        explicit HelpView (PelloryEditor& e) : editor (e) {}

        // Takes the first direct child of the switch's type. A window without one ends the test
        // with an exception, so callers can use the reference unchecked.
        PelloryEditor::HelpToggle& toggle() const
        {
            for (auto* child : editor.getChildren())
                if (auto* t = dynamic_cast<PelloryEditor::HelpToggle*> (child))
                    return *t;

            throw std::runtime_error ("no help switch");
        }

        // The bubble and the lock tip are both HelpHint components, so the title tells them apart.
        // A null result means that no such hint is in the window at all, which tests use to tell a
        // removed hint from a hidden one.
        PelloryEditor::HelpHint* hintTitled (const char* title) const
        {
            for (auto* child : editor.getChildren())
                if (auto* h = dynamic_cast<PelloryEditor::HelpHint*> (child); h != nullptr && h->title == title)
                    return h;

            return nullptr;
        }

        bool showing (const char* title) const
        {
            auto* h = hintTitled (title);
            // False for a hidden hint as well as a missing one. isVisible() reads the component's
            // own flag, so it works although the test never puts the editor on the desktop.
            return h != nullptr && h->isVisible();
        }

        // Tips being on is judged by the presence of a HelpTips child, since switching help off
        // takes that child out of the window.
        bool hasTips() const
        {
            for (auto* child : editor.getChildren())
                if (dynamic_cast<PelloryEditor::HelpTips*> (child) != nullptr)
                    return true;

            return false;
        }

        /** A user's click on "?": the switch flips its state, then runs its click action. */
        void clickHelp() const
        {
            auto& t = toggle();
            // The state has to flip before onClick runs, as in a real click. It flips without a
            // notification because a notified change would run the click handler too, and the call
            // below would then be a second run.
            t.setToggleState (! t.getToggleState(), juce::dontSendNotification);
            t.onClick();
        }

        // Only a reference, so a view must not be used after its editor is gone.
        PelloryEditor& editor;
    };

    // Sets the help variable for the whole process while it lives. The destructor removes the
    // variable and does not restore an earlier value. Create it before the editor that should see
    // it.
    struct ScopedHelpHintVariable
    {
        explicit ScopedHelpHintVariable (const char* value) { ::setenv (EditorSettings::helpHintVariable, value, 1); }
        ~ScopedHelpHintVariable() { ::unsetenv (EditorSettings::helpHintVariable); }
    };
}

TEST (PluginEditorHelp, AFreshUserGetsHelpOnAndTheBubble)
{
    ScopedHome home ("help-");
    PelloryProcessor processor;
    // Built directly instead of through createEditorIfNeeded(), so the processor does not record
    // it as its active editor. That is why no editorBeingDeleted() call is needed, and why one
    // processor can serve several windows here.
    PelloryEditor editor (processor);
    HelpView view (editor);

    EXPECT_TRUE (view.toggle().getToggleState());
    EXPECT_EQ (view.toggle().getName(), "HELP");
    EXPECT_TRUE (view.hasTips());
    EXPECT_TRUE (view.showing (HelpTexts::helpHintTitle));
    // The lock tip does not exist until showLockTip() asks for it.
    EXPECT_EQ (view.hintTitled (HelpTexts::lockTipTitle), nullptr);
    EXPECT_TRUE (editor.getToastText().isEmpty());

    // Opening a window writes nothing.
    EXPECT_FALSE (PelloryEditor::settingsFile().exists());
}

TEST (PluginEditorHelp, PressingTheSwitchTwiceTogglesTipsToastsAndTheStoredChoice)
{
    ScopedHome home ("help-");
    PelloryProcessor processor;

    {
        // The inner scope destroys this window before the next one opens, so the next one can only
        // know the choices from the settings.
        PelloryEditor editor (processor);
        HelpView view (editor);

        view.clickHelp();
        EXPECT_FALSE (view.toggle().getToggleState());
        EXPECT_FALSE (view.hasTips());
        EXPECT_EQ (editor.getToastText(), "HELP OFF (THE ? TOP RIGHT SWITCHES IT BACK ON)");
        EXPECT_EQ (view.hintTitled (HelpTexts::helpHintTitle), nullptr) << "the bubble leaves the window";
        EXPECT_TRUE (EditorSettings::read().helpOff);
        // Switching help off counts as having seen the bubble, even though the bubble itself was
        // never pressed. This is why switching help on again does not bring it back.
        EXPECT_TRUE (EditorSettings::read().helpHintSeen);

        view.clickHelp();
        EXPECT_TRUE (view.toggle().getToggleState());
        EXPECT_TRUE (view.hasTips());
        EXPECT_EQ (editor.getToastText(), "HELP ON");
        EXPECT_FALSE (EditorSettings::read().helpOff);
        EXPECT_EQ (view.hintTitled (HelpTexts::helpHintTitle), nullptr) << "closed for good";
    }

    // The next window: help on, no bubble.
    PelloryEditor editor (processor);
    HelpView view (editor);
    EXPECT_TRUE (view.toggle().getToggleState());
    EXPECT_EQ (view.hintTitled (HelpTexts::helpHintTitle), nullptr);

    // A press on a shown bubble closes it too; switching help off when stored starts it off.
    EditorSettings::write (EditorSettings::helpOffKey, true);
    // The setting was written directly, without the switch, so this window can only learn it by
    // reading the settings as it opens.
    PelloryEditor third (processor);
    HelpView thirdView (third);
    EXPECT_FALSE (thirdView.toggle().getToggleState());
    EXPECT_FALSE (thirdView.hasTips());
    EXPECT_TRUE (third.getToastText().isEmpty()) << "the stored choice is applied without a toast";
}

TEST (PluginEditorHelp, TheBubbleClosesOnAPressAndStaysClosed)
{
    ScopedHome home ("help-");
    PelloryProcessor processor;

    {
        PelloryEditor editor (processor);
        HelpView view (editor);
        auto* bubble = view.hintTitled (HelpTexts::helpHintTitle);
        ASSERT_NE (bubble, nullptr);
        // Calling an empty callback would throw, so the test stops here if none is set.
        ASSERT_TRUE (bubble->onClose != nullptr);
        bubble->onClose();
        // Looks the bubble up afresh, because the old pointer must not be used once the bubble has
        // been closed.
        EXPECT_EQ (view.hintTitled (HelpTexts::helpHintTitle), nullptr);
        EXPECT_TRUE (EditorSettings::read().helpHintSeen);
        EXPECT_FALSE (EditorSettings::read().helpOff);
    }

    PelloryEditor editor (processor);
    EXPECT_EQ (HelpView (editor).hintTitled (HelpTexts::helpHintTitle), nullptr);
}

TEST (PluginEditorHelp, TheLockTipShowsOncePerUserAndOnlyWhileHelpIsOn)
{
    ScopedHome home ("help-");
    PelloryProcessor processor;

    {
        PelloryEditor editor (processor);
        HelpView view (editor);

        view.clickHelp(); // off
        // With help off the request is dropped and not counted as the one showing, so the tip can
        // still appear later.
        editor.showLockTip();
        EXPECT_FALSE (view.showing (HelpTexts::lockTipTitle));
        EXPECT_FALSE (EditorSettings::read().lockTipSeen);

        view.clickHelp(); // on
        editor.showLockTip();
        ASSERT_TRUE (view.showing (HelpTexts::lockTipTitle));
        auto* tip = view.hintTitled (HelpTexts::lockTipTitle);
        EXPECT_EQ (tip->body, juce::String (HelpTexts::lockTipBody));
        EXPECT_LT (tip->arrowX, 0.0f);
        EXPECT_EQ (tip->getWidth(), 330);
        EXPECT_EQ (tip->getHeight(), 98);

        // Switching help off hides it without marking it seen.
        view.clickHelp();
        EXPECT_FALSE (view.showing (HelpTexts::lockTipTitle));
        // Unlike the bubble, the lock tip is marked seen only when it is closed through onClose,
        // as happens further down.
        EXPECT_FALSE (EditorSettings::read().lockTipSeen);

        view.clickHelp();
        editor.showLockTip();
        ASSERT_TRUE (view.showing (HelpTexts::lockTipTitle));
        view.hintTitled (HelpTexts::lockTipTitle)->onClose();
        EXPECT_FALSE (view.showing (HelpTexts::lockTipTitle));
        EXPECT_TRUE (EditorSettings::read().lockTipSeen);

        editor.showLockTip();
        EXPECT_FALSE (view.showing (HelpTexts::lockTipTitle));
    }

    PelloryEditor editor (processor);
    editor.showLockTip();
    EXPECT_FALSE (HelpView (editor).showing (HelpTexts::lockTipTitle));
}

TEST (PluginEditorHelp, TheHelpHintVariableBringsEveryHelpBackWithoutWriting)
{
    ScopedHome home ("help-");
    EditorSettings::write (EditorSettings::helpOffKey, true);
    EditorSettings::write (EditorSettings::helpHintSeenKey, true);
    EditorSettings::write (EditorSettings::lockTipSeenKey, true);
    // All three flags are stored as "off" or "seen" first. The file's text is kept so that the
    // last check can show that none of them was rewritten.
    const auto before = PelloryEditor::settingsFile().loadFileAsString();

    PelloryProcessor processor;

    {
        // A value of "yes" does not count, so the stored flags still apply. The scope ends before
        // the variable is set to "1", otherwise this object's destructor would remove the later
        // value.
        ScopedHelpHintVariable variable ("yes");
        PelloryEditor editor (processor);
        HelpView view (editor);
        EXPECT_FALSE (view.toggle().getToggleState());
        EXPECT_EQ (view.hintTitled (HelpTexts::helpHintTitle), nullptr);
    }

    ScopedHelpHintVariable variable ("1");
    PelloryEditor editor (processor);
    HelpView view (editor);
    EXPECT_TRUE (view.toggle().getToggleState());
    EXPECT_TRUE (view.hasTips());
    EXPECT_TRUE (view.showing (HelpTexts::helpHintTitle));
    editor.showLockTip();
    EXPECT_TRUE (view.showing (HelpTexts::lockTipTitle));
    EXPECT_EQ (PelloryEditor::settingsFile().loadFileAsString(), before);
}

TEST (PluginEditorHelp, TheTimeAxisIsStored)
{
    ScopedHome home ("help-");
    PelloryProcessor processor;
    PelloryEditor editor (processor);

    // Stores both values in turn, so that one of the two checks must differ from whatever the
    // default is.
    editor.storeLogTime (true);
    EXPECT_TRUE (EditorSettings::read().logTime);
    editor.storeLogTime (false);
    EXPECT_FALSE (EditorSettings::read().logTime);
}

TEST (PluginEditorHelp, ATipGoesAfterFiveAndAHalfSecondsOfHoverAndComesBack)
{
    juce::Component parent, knob, fader;
    // Declared after the components, so it is destroyed before its parent.
    PelloryEditor::HelpTips tips (&parent);

    const struct
    {
        juce::Component* component;
        // The time of the query in milliseconds, passed in so that the test needs no waiting. The
        // query at 6623 is the telling one: measured from 1000 it would be 5623 ms, past the
        // limit, but the long gap before 6500 started a new hover, so only 123 ms count.
        juce::uint32 atMs;
    } queries[] = {
        { &knob, 1000 },
        { &knob, 1123 },
        { &knob, 6500 },  // no query in between: a new hover
        { &knob, 6623 },
        { &fader, 6746 }, // another component starts its own measure
        { &knob, 6869 },
    };

    for (const auto& q : queries)
        EXPECT_TRUE (tips.isWithinShownLimit (*q.component, q.atMs)) << q.atMs;

    // Uninterrupted hovering on the tooltip window's 123 ms clock.
    juce::uint32 t = 10000;
    // The last passing query is at 15412, 5412 ms into the hover. The loop leaves t at 15535,
    // which is 5535 ms and the first step past 5500.
    for (; t <= 10000 + 5500; t += 123)
        ASSERT_TRUE (tips.isWithinShownLimit (knob, t)) << t;

    EXPECT_FALSE (tips.isWithinShownLimit (knob, t));
    // Further queries without a gap belong to the same hover, so the tip stays away.
    EXPECT_FALSE (tips.isWithinShownLimit (knob, t + 123));

    // The mouse leaves and comes back.
    EXPECT_TRUE (tips.isWithinShownLimit (knob, t + 123 + 2000));

    // The counter wraps around without ending a hover early.
    const juce::uint32 nearWrap = 0xffffffffu - 200;
    EXPECT_TRUE (tips.isWithinShownLimit (fader, nearWrap));
    EXPECT_TRUE (tips.isWithinShownLimit (fader, nearWrap + 123));
    // The sum wraps to 45, yet unsigned subtraction of the start still gives 246 ms.
    EXPECT_TRUE (tips.isWithinShownLimit (fader, nearWrap + 246));
}

namespace
{
    /** Every component of the window, the hidden keytrack strip and import panel included. */
    void collectTree (juce::Component& parent, juce::Array<juce::Component*>& into)
    {
        for (auto* child : parent.getChildren())
        {
            // A parent is added before its descendants. The component passed in at the top is not
            // added itself.
            into.add (child);
            collectTree (*child, into);
        }
    }

    /** The components whose own tooltip text is exactly text. */
    juce::Array<juce::Component*> componentsTipped (juce::Component& window, const juce::String& text)
    {
        juce::Array<juce::Component*> all, found;
        collectTree (window, all);

        // Components that cannot hold a tooltip are skipped. The comparison is exact, so a changed
        // blank or letter in a text makes its control disappear from the result.
        for (auto* c : all)
            if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (c); client != nullptr && client->getTooltip() == text)
                found.add (c);

        return found;
    }

    template <typename Kind>
    int countOf (const juce::Array<juce::Component*>& components)
    {
        int n = 0;
        // Counts by dynamic_cast, so classes derived from Kind are included.
        for (auto* c : components)
            n += dynamic_cast<Kind*> (c) != nullptr ? 1 : 0;
        return n;
    }
}

TEST (PluginEditorHelp, EveryControlCarriesItsTextOnEachOfItsPieces)
{
    ScopedHome home ("help-");
    PelloryProcessor processor;
    PelloryEditor editor (processor);
    using Control = HelpTexts::Control;

    // Covers the full list of controls, so a control added to it without its text being assigned
    // to a component fails here with its number.
    for (auto control : HelpTexts::allControls())
        EXPECT_FALSE (componentsTipped (editor, HelpTexts::textFor (control)).isEmpty())
            << "no component carries the text of control " << (int) control;

    // Word for word on the components themselves.
    const auto init = componentsTipped (editor, "INIT: start a clean kick (one sine on C1 with an empty click to draw in). "
                                                "Resets everything, including the undo history.");
    // Must stop the test on a wrong count, because the next line uses the first element.
    ASSERT_EQ (init.size(), 1);
    EXPECT_EQ (init[0]->getName(), "INIT");

    const auto exportTip = componentsTipped (editor, "Click: save as WAV.  Drag: drop straight into your DAW.");
    ASSERT_EQ (exportTip.size(), 1);
    EXPECT_NE (dynamic_cast<juce::TextButton*> (exportTip[0]), nullptr);

    const auto help = componentsTipped (editor, "HELP: hold the mouse still on a control for a short explanation. "
                                                "Click to switch the help texts off or on.");
    ASSERT_EQ (help.size(), 1);
    EXPECT_EQ (help[0]->getName(), "HELP");

    // SHAPE: the knob's slider only, with its two blanks before "Click".
    const auto shape = componentsTipped (editor, "Shape: a flat tilt around 800 Hz, up to +/-10 dB. Up = brighter, down = darker. "
                                                 "Last stage of the chain.  Click to draw its curve over the kick (starts on the knob).");
    ASSERT_EQ (shape.size(), 1);
    EXPECT_NE (dynamic_cast<juce::Slider*> (shape[0]), nullptr);

    // A knob: its slider, value label and name label; a region fader: slider and name; a combo
    // box: the box and its text field.
    const auto gain = componentsTipped (editor, "Sine level.");
    EXPECT_EQ (gain.size(), 3);
    // One slider and two labels add up to the three pieces, so nothing else carries this text.
    EXPECT_EQ (countOf<juce::Slider> (gain), 1);
    EXPECT_EQ (countOf<juce::Label> (gain), 2);

    for (auto control : { Control::punchFader, Control::bodyFader, Control::tailFader })
    {
        const auto fader = componentsTipped (editor, HelpTexts::textFor (control));
        EXPECT_EQ (fader.size(), 2);
        EXPECT_EQ (countOf<juce::Slider> (fader), 1);
        EXPECT_EQ (countOf<juce::Label> (fader), 1);
    }

    for (auto control : { Control::presetBox, Control::clickBox, Control::fxBox })
    {
        // The text field is a label inside the combo box, not a direct child of the window, so
        // only the recursive walk reaches it.
        const auto box = componentsTipped (editor, HelpTexts::textFor (control));
        ASSERT_EQ (box.size(), 2);
        EXPECT_EQ (countOf<juce::ComboBox> (box), 1);
        EXPECT_EQ (countOf<juce::Label> (box), 1);
    }

    // The keytrack strip and the import panel carry theirs while hidden.
    const auto sampler = componentsTipped (editor, "No analysis: the whole file plays as the click, the oscillator is off. "
                                                   "Tolvane is then a sampler for this kick.");
    ASSERT_EQ (sampler.size(), 1);
    EXPECT_EQ (sampler[0]->getName(), "NO CROSSOVER (SAMPLER)");
}

TEST (PluginEditorHelp, TipsFollowTheSwitchWhileTheTextsStayAssigned)
{
    ScopedHome home ("help-");
    PelloryProcessor processor;
    PelloryEditor editor (processor);
    HelpView view (editor);

    const auto playText = HelpTexts::textFor (HelpTexts::Control::playButton);
    // Sets the starting point: one component has the text and tips are on, so the later checks
    // show what the switch changes and what it leaves alone.
    ASSERT_EQ (componentsTipped (editor, playText).size(), 1);
    ASSERT_TRUE (view.hasTips());

    // Off: no tips window, so no tip anywhere, but the texts stay on the controls.
    view.clickHelp();
    EXPECT_FALSE (view.hasTips());
    EXPECT_EQ (componentsTipped (editor, playText).size(), 1);

    // On again: a tips window and the same texts, ready at once.
    view.clickHelp();
    EXPECT_TRUE (view.hasTips());
    EXPECT_EQ (componentsTipped (editor, playText).size(), 1);

    // A window opened with help stored off starts without tips, its texts assigned all the same.
    EditorSettings::write (EditorSettings::helpOffKey, true);
    // Opened while the first window still exists. It takes its state from the setting just
    // written, not from the other window's switch, which is on.
    PelloryEditor quiet (processor);
    EXPECT_FALSE (HelpView (quiet).hasTips());
    for (auto control : HelpTexts::allControls())
        EXPECT_FALSE (componentsTipped (quiet, HelpTexts::textFor (control)).isEmpty());
}
