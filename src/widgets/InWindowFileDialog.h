#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KelFileChooserDialogBox;

/** A file dialog shown inside the window: the filter, the browser and the
    KelFileChooserDialogBox over the whole host, run modally and removed
    again whatever the answer. Every page that asks for a file goes through
    it. Message thread only. */
struct InWindowFileDialog
{
    juce::String title, instructions;
    /** A save dialog, which asks before overwriting; otherwise one that
        opens an existing file. Both choose files only. */
    bool saving = false;
    juce::File start;
    juce::String filePatterns, description;
    /** Without the dot; a save then asks about, and answers, the file with
        it appended. */
    juce::String defaultExtension;

    struct Result
    {
        bool accepted = false;
        juce::File selected; // as the browser has it
        juce::File chosen; // with the default extension
    };

    /** Covers host, fading in over fadeInMs with the animator when one is
        given, and waits for the answer. */
    Result run (juce::Component& host, juce::ComponentAnimator* animator = nullptr, int fadeInMs = 0) const;

    /** The dialog host is running, or nullptr: what tests drive. */
    static KelFileChooserDialogBox* findShown (const juce::Component& host);
};
