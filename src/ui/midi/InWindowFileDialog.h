#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The file dialogs of the MIDI and sensor-chanter pages: a filter, a
    browser and the in-window dialog over the whole page, run modally and
    removed again whatever the answer. Message thread only. */
struct InWindowFileDialog
{
    juce::String title, instructions;
    int browserFlags = 0;
    juce::File start;
    juce::String filePatterns, description;
    bool warnAboutOverwriting = false;
    /** Without the dot; a save then asks about, and answers, the file with
        it appended. */
    juce::String defaultExtension;

    struct Result
    {
        bool accepted = false;
        juce::File selected; // as the browser has it
        juce::File chosen;   // with the default extension
    };

    /** Covers host, fading in over fadeInMs with the animator when one is
        given, and waits for the answer. */
    Result run (juce::Component& host, juce::ComponentAnimator* animator = nullptr, int fadeInMs = 0) const;
};
