#pragma once

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "tests/support/ScopedHome.h"

#include <memory>

/** A processor with its window open, in a home folder of the test's own (the window reads and
    writes the per-user settings file), closed again as a host closes it. */
struct EditorWindow
{
    /** @param homePrefix  the start of the home folder's name, the test's name following it */
    explicit EditorWindow (const juce::String& homePrefix) : home (homePrefix) {}

    ~EditorWindow()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

    /** The parameter's plain value. */
    float plain (const juce::String& id) const
    {
        return processor.parameters.getRawParameterValue (id)->load();
    }

    ScopedHome home;
    PelloryProcessor processor;
    std::unique_ptr<PelloryEditor> editor { dynamic_cast<PelloryEditor*> (processor.createEditorIfNeeded()) };
};
