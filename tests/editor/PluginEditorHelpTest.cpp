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

        PelloryEditor::HelpToggle& toggle() const
        {
            for (auto* child : editor.getChildren())
                if (auto* t = dynamic_cast<PelloryEditor::HelpToggle*> (child))
                    return *t;

            throw std::runtime_error ("no help switch");
        }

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
            return h != nullptr && h->isVisible();
        }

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
            t.setToggleState (! t.getToggleState(), juce::dontSendNotification);
            t.onClick();
        }

        PelloryEditor& editor;
    };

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
    PelloryEditor editor (processor);
    HelpView view (editor);

    EXPECT_TRUE (view.toggle().getToggleState());
    EXPECT_EQ (view.toggle().getName(), "HELP");
    EXPECT_TRUE (view.hasTips());
    EXPECT_TRUE (view.showing (HelpTexts::helpHintTitle));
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
        PelloryEditor editor (processor);
        HelpView view (editor);

        view.clickHelp();
        EXPECT_FALSE (view.toggle().getToggleState());
        EXPECT_FALSE (view.hasTips());
        EXPECT_EQ (editor.getToastText(), "HELP OFF (THE ? TOP RIGHT SWITCHES IT BACK ON)");
        EXPECT_EQ (view.hintTitled (HelpTexts::helpHintTitle), nullptr) << "the bubble leaves the window";
        EXPECT_TRUE (EditorSettings::read().helpOff);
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
        ASSERT_TRUE (bubble->onClose != nullptr);
        bubble->onClose();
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
    const auto before = PelloryEditor::settingsFile().loadFileAsString();

    PelloryProcessor processor;

    {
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

    editor.storeLogTime (true);
    EXPECT_TRUE (EditorSettings::read().logTime);
    editor.storeLogTime (false);
    EXPECT_FALSE (EditorSettings::read().logTime);
}

TEST (PluginEditorHelp, ATipGoesAfterFiveAndAHalfSecondsOfHoverAndComesBack)
{
    juce::Component parent, knob, fader;
    PelloryEditor::HelpTips tips (&parent);

    const struct
    {
        juce::Component* component;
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
    for (; t <= 10000 + 5500; t += 123)
        ASSERT_TRUE (tips.isWithinShownLimit (knob, t)) << t;

    EXPECT_FALSE (tips.isWithinShownLimit (knob, t));
    EXPECT_FALSE (tips.isWithinShownLimit (knob, t + 123));

    // The mouse leaves and comes back.
    EXPECT_TRUE (tips.isWithinShownLimit (knob, t + 123 + 2000));

    // The counter wraps around without ending a hover early.
    const juce::uint32 nearWrap = 0xffffffffu - 200;
    EXPECT_TRUE (tips.isWithinShownLimit (fader, nearWrap));
    EXPECT_TRUE (tips.isWithinShownLimit (fader, nearWrap + 123));
    EXPECT_TRUE (tips.isWithinShownLimit (fader, nearWrap + 246));
}
