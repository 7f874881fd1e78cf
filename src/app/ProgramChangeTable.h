#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** The program-change table: which preset each MIDI program number (1..128)
    calls, by preset name. Application-wide: read from and written to the
    configuration's MIDI element, kept across engines.

    Threads: the message thread owns the pairs; it publishes which numbers are
    bound, which isBound reads on the audio thread. */
class ProgramChangeTable
{
public:
    /** The number bound to that preset name (first pair), -1 for none. */
    static int getPC (const juce::String& presetName);

    /** Binds number to the name alone: every pair with that number or name
        goes first. A number below 1 only unbinds the name. */
    static void setPresetPC (const juce::String& presetName, int number);

    /** Unbinds every pair with that name: a file may hold more than one. */
    static void clearPresetPC (const juce::String& presetName);

    /** The pairs, in table order. */
    static juce::Array<std::pair<int, juce::String>> getPCTable();

    /** The preset name of the first pair with that number into name; false,
        leaving name as it is, when no pair has it. */
    static bool findPresetNameOf (int number, juce::String& name);

    /** True when some pair has that number. Audio thread. */
    static bool isBound (int number) noexcept;

    /** The table as PC children, and back (emptied first, sorted by number,
        equal numbers in file order; null empties it). */
    static void savePC (juce::XmlElement* midi);
    static void loadPC (const juce::XmlElement* midi);

private:
    static void publish();

    static juce::Array<int> programTab;
    static juce::StringArray presetNameTab;
    static std::array<std::atomic<bool>, 129> boundPrograms;
};
