#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

TEST (PluginEditor, OpensAtASensibleSizeShowingEveryParameter)
{
    PelloryProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    ASSERT_NE (dynamic_cast<PelloryEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getAudioProcessor(), &processor);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    EXPECT_GE (editor->getWidth(), 400);
    EXPECT_GE (editor->getHeight(), 300);
    EXPECT_LE (editor->getWidth(), 1600);
    EXPECT_LE (editor->getHeight(), 1200);

    // The framework's generic editor, which lists every parameter, fills the window.
    juce::GenericAudioProcessorEditor* generic = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* g = dynamic_cast<juce::GenericAudioProcessorEditor*> (child))
            generic = g;

    ASSERT_NE (generic, nullptr);
    EXPECT_EQ (generic->getAudioProcessor(), &processor);
    EXPECT_TRUE (generic->isVisible());
    EXPECT_EQ (generic->getBounds(), editor->getLocalBounds());

    // Closed as a host closes it.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
