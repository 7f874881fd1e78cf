#pragma once

#include <juce_core/juce_core.h>

/** Where the program keeps its library, presets and settings:
    $XDG_DATA_HOME/Kel (by default ~/.local/share/Kel).

    Every path of the program starts here. Tests and tools point it elsewhere
    with setOverride() before any service starts. Thread-safe.
*/
class DataFolder
{
public:
    /** The data folder; creates it and its "local" sub-folder when missing. */
    static juce::File get();

    /** The "local" sub-folder of the data folder. */
    static juce::File getLocal();

    /** The "local/tmp" sub-folder for temporary files (the MIDI take),
        created when missing; only its owner may enter it. */
    static juce::File getTemporary();

    /** Replaces the data folder for the whole process; an empty File restores
        the default. */
    static void setOverride (const juce::File& folder);

private:
    static juce::File getDefault();

    DataFolder() = delete;
};
