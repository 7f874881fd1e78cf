#pragma once

#include <juce_core/juce_core.h>

/** One MIDI chanter definition: the note a device sends for the chanter's
    reference note (Bb3), the notes it sends, the channels to select with it
    and the drone and glissando bindings it brings.

    Read once at start-up, from a text compiled into the program or from a
    *.CTM file of the data folder, and never changed afterwards, so any
    thread may read it.
*/
class MIDIControler
{
public:
    /** The value of an absent number attribute. */
    static constexpr int none = -1;
    /** controlChannel's value for "every channel". */
    static constexpr int allChannels = -2;
    /** Most notes kept; a chanter sends a few dozen. */
    static constexpr int maxNotes = 128;

    /** Reads a definition compiled into the program (UTF-8 XML text). */
    MIDIControler (const char* data, int size);

    /** Reads a *.CTM file; a missing file shows "Controler MIDI file not
        found" with its full path and stays invalid. Message thread. */
    explicit MIDIControler (const juce::File& file);

    /** False when the definition must be dropped. */
    bool isValid() const noexcept { return valid; }

    const juce::String& getName() const noexcept { return name; }
    int getId() const noexcept { return id; }
    /** The note the device sends for its reference note; -1 when absent. */
    int getFondamental() const noexcept { return fondamental; }
    /** 0 (every channel) or 1..15; -1 none. */
    int getChanterChannel() const noexcept { return chanterChannel; }
    /** -2 or 0 (every channel) or 1..15; -1 none. */
    int getControlChannel() const noexcept { return controlChannel; }
    int getGlissandoNote() const noexcept { return glissandoNote; }
    int getGlissando() const noexcept { return glissando; }
    int getBourdon() const noexcept { return bourdon; }
    bool isRaw() const noexcept { return raw; }
    bool isMvm() const noexcept { return mvm; }
    /** 0..127. */
    int getPc() const noexcept { return pc; }

    /** The notes the device sends, each as an offset from the fondamental,
        in file order. */
    const juce::Array<int>& getNotes() const noexcept { return notes; }

    /** Position of the first note whose offset is note - fondamental; -1. */
    int getMidiNoteIndex (int note) const noexcept;

    /** The definitions compiled into the program, in name order. */
    static juce::OwnedArray<MIDIControler> createBuiltIns();

    /** Every *.CTM file (extension in any case) under a folder and its
        sub-folders, folders walked in name order, link cycles not followed. */
    static juce::Array<juce::File> findFiles (const juce::File& folder);

private:
    /** source names the file or text in diagnostic lines. */
    void read (const juce::XmlElement* root, const juce::String& source);

    int fondamental = none;
    int id = none;
    juce::String name;
    int chanterChannel = none;
    int controlChannel = none;
    int glissandoNote = none;
    int glissando = none;
    int bourdon = none;
    bool valid = false;
    bool raw = false;
    bool mvm = false;
    int pc = 1;
    juce::Array<int> notes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIControler)
};
