#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/** A note-offset table: maps some offsets (semitones from a reference note)
    to other offsets and leaves every other offset unchanged.

    It serves as a chanter mode, as the custom table of the player's
    alterations, and as a harmony table of the chanter's second voice. A
    lookup uses the first entry whose noteIn equals the offset; nothing
    prevents two entries for one offset.

    Two XML forms are read, whatever their tags: a compiled-in table
    (TRANSPOSER with name and id, holding NOTE elements) and a written table
    (Transposer with name only, holding Note elements). Both carry noteIn and
    noteOut on each entry.

    Threads: processNoteOffset and getNoteOffsetTransposition may run on the
    audio thread at any time, and never allocate, lock or read freed memory.
    The entries are rewritten (loadConfig, applyTransposer,
    setNoteOffsetTransposition, reInit) on one thread at a time, usually the
    message thread, and the rewrites never allocate either. A lookup that
    races a rewrite answers from the old entries, the new ones, or a mix of
    the two for that one lookup. The name is read and written on the message
    thread only; the id is an atomic and may be read anywhere.
*/
class MidiTransposer
{
public:
    /** Most entries a table holds; a table needs a few dozen at most (one per
        offset of three octaves), so entries beyond this are refused. */
    static constexpr int maxEntries = 128;

    /** Offsets read from a file or computed are kept within this distance of
        the reference note, well beyond any two MIDI notes' distance. */
    static constexpr int maxOffset = 1024;

    /** Id of the custom table, and of a table read without an id. */
    static constexpr int customId = -2;

    /** An empty table named "_custom" with the custom id. */
    MidiTransposer();

    /** A table read with loadConfig. */
    explicit MidiTransposer (const juce::XmlElement* element);

    /** Empties the entries, then reads name (default "GHB"), id (default -2)
        and one entry per child element, whatever its tag, with noteIn and
        noteOut (default 0), kept only when they differ. Offsets are limited
        to maxOffset, and children beyond maxEntries kept ones are ignored. A
        null element reads as one with no attributes and no children. */
    void loadConfig (const juce::XmlElement* element);

    /** Appends to parent one Transposer element holding the name, then one
        Note element per entry, in entry order. */
    void saveConfig (juce::XmlElement* parent) const;

    /** Replaces the entries by a copy of other's; name and id stay. Does
        nothing when other is this table or null. */
    void applyTransposer (const MidiTransposer* other);

    /** noteOut of the first entry for offset, or offset when there is none. */
    int processNoteOffset (int offset) const noexcept;

    /** noteOut - offset of the first entry for offset, or 0 when there is none. */
    int getNoteOffsetTransposition (int offset) const noexcept;

    /** A shift other than 0 moves every entry for offset to offset + shift
        (limited to maxOffset), appending one when there is none; a shift of 0
        removes the entries for offset. An offset beyond maxOffset, or a new
        entry in a full table, is refused. */
    void setNoteOffsetTransposition (int offset, int shift);

    /** Removes every entry; name and id stay. */
    void reInit();

    const juce::String& getName() const noexcept { return name; }
    int getId() const noexcept { return id.load (std::memory_order_relaxed); }
    int getNumEntries() const noexcept { return numEntries.load (std::memory_order_acquire); }

    /** The entry's offset, or 0 out of range. */
    int getNoteIn (int index) const noexcept;

    /** The offset the entry maps to, or 0 out of range. */
    int getNoteOut (int index) const noexcept;

    /** Every TRANSPOSER element of an XML text's root (a compiled-in resource),
        each read as a table, in document order. Empty when the text does not
        parse. */
    static juce::OwnedArray<MidiTransposer> readTables (const juce::String& xmlText);

private:
    struct Entry
    {
        int noteIn = 0;
        int noteOut = 0;
    };

    // Each field is atomic so a lookup racing a rewrite reads whole values.
    struct Slot
    {
        std::atomic<int> noteIn { 0 };
        std::atomic<int> noteOut { 0 };
    };

    int findFirst (int offset) const noexcept;
    void replaceEntries (const Entry* entries, int count) noexcept;

    juce::String name { "_custom" };
    std::atomic<int> id { customId };
    std::array<Slot, maxEntries> slots;
    std::atomic<int> numEntries { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiTransposer)
};
