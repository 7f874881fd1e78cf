#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/** A diagnostic trace sink. Nothing in the program installs one, so trace()
    and traceMIDI() cost a pointer test and do nothing.

    With a sink installed (tests, debugging), lines go to its output and, for
    MIDI lines, to its log text; then logPosted is called, for a reader that
    posts itself command message 1234. The sink must outlive its installation.
*/
class Tracer
{
public:
    static constexpr int logCommandId = 1234;

    static Tracer* instance;

    bool enabled = true;
    std::function<void (const juce::String&)> output;
    std::function<void()> logPosted;
    juce::String log;

    static void trace (const juce::String& text);

    /** True when a sink would take a trace: callers skip building texts otherwise. */
    static bool isListening() noexcept;
    static void traceMIDI (const juce::MidiMessage& message);

    /** The line traceMIDI() writes for a message; empty for kinds it ignores. */
    static juce::String describeMIDI (const juce::MidiMessage& message);
};
