#pragma once

#include "MorvinControl.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>

/** One fingering rule of the sensor chanter: the holes that must be closed,
    the holes that do not matter, and the note and fine pitch the fingering
    plays. Hole k+1 is bit k of both masks.

    Made, changed and read on the message thread only; the audio thread sees
    the mappings through MorvinMappingList's published table.
*/
class MorvinControl::Mapping
{
public:
    /** Holes a fingering text describes. */
    static constexpr int numHoles = 8;
    /** The MIDI note a mapping plays is note + referenceNote, the chanter
        definitions' reference (Bb3). */
    static constexpr int referenceNote = MorvinControl::referenceNote;
    /** Notes a file may give: note + referenceNote stays a MIDI note. */
    static constexpr int lowestNote = -referenceNote;
    static constexpr int highestNote = 127 - referenceNote;
    /** Pitch offsets a file may give: the editor's range. */
    static constexpr int maxPitch = 2000;

    /** The id the next mapping takes; ids never repeat within a run. */
    static int idCounter;

    /** A mapping of a fingering text ("XX?OOOOO"), a note relative to the
        fundamental and a pitch-wheel offset. */
    Mapping (const juce::String& text, int note, int pitch);

    /** A mapping read from a file's element, whatever its tag: attributes
        note, fingering and pitch (defaults 0, all open, 0), the note and the
        pitch clamped to the ranges above. */
    explicit Mapping (const juce::XmlElement& element);

    /** Takes a new id and sets note, pitch, the masks and the don't-care
        count. Text character k is hole k+1: "X" closed, "?" don't care,
        anything else (or a text too short) open. */
    void initialisation (const juce::String& text, int note, int pitch);

    /** A MAPPING element with fingering ("X", "?", "O"), note and pitch. */
    std::unique_ptr<juce::XmlElement> buildXmlElement() const;

    /** The 8-character text of the masks: "X" closed, "?" don't care, and
        "O" open, or "0" (zero) for display. */
    static juce::String getFingeringAsString (int closed, int care, bool forDisplay);

    /** Rebuilds the display name: the fingering shown, a space, the note
        name of fundamental + note in the current notation, then " pitch="
        and the pitch when it is not 0. */
    void updateName (int fundamental);

    /** True when every hole that matters is as the fingering (8 bits) has it. */
    bool matches (int fingering) const noexcept;

    /** A copy of every field but the id, which is new. */
    std::unique_ptr<Mapping> duplicate() const;

    juce::String name;
    int closedMask = 0;
    int careMask = 0;
    int dontCareCount = 0;
    int note = 0; // semitones from the fundamental
    int pitch = 0; // added to the centred pitch wheel
    int id = 0;

private:
    Mapping() = default;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mapping)
};

/** The sensor chanter's mappings, which MorvinControl owns, with what the
    search gives for every fingering.

    The message thread edits, sorts, loads and saves the list and builds the
    device's table and the developer export from it; after every change it
    calls publish(), which hands the audio thread the search result of all
    256 fingerings at once. The audio thread calls only lookup() and
    publishedCount(), never touching the mappings themselves.
*/
class MorvinMappingList
{
public:
    using Mapping = MorvinControl::Mapping;

    /** Fingerings the device reports: 8 holes. */
    static constexpr int numFingerings = 256;
    /** Bytes of one entry of the device's fingering table. */
    static constexpr int uploadMessageBytes = 7;

    /** What a fingering plays; position -1 when no mapping matches. */
    struct Match
    {
        int position = -1; // in the sorted list
        int id = -1;
        int note = 0;
        int pitch = 0;

        bool exists() const noexcept { return position >= 0; }
    };

    MorvinMappingList() = default;

    //==========================================================================
    // Message thread.

    int size() const noexcept { return mappings.size(); }

    /** The mapping at a position; null outside the list. */
    Mapping* getMapping (int position) const noexcept { return mappings[position]; }

    /** The position of the mapping for a fingering, -1 when none matches: the
        mapping with the fewest don't-care holes, the earliest of equals. */
    int search (int fingering) const noexcept;

    /** Ascending note, then absolute pitch, then closed mask. */
    void sort();

    /** Every display name again, for this fundamental. */
    void rebuildNames (int fundamental);

    /** Appends a new mapping; answers its id. */
    int add (const juce::String& text, int note, int pitch);

    /** Appends a copy of the mapping with this id; answers the copy's id, -1
        when there is no such mapping. */
    int duplicate (int id);

    /** Deletes the mapping with this id; false when there is none. */
    bool remove (int id);

    /** The position of the mapping with this id; -1. */
    int indexOfId (int id) const noexcept;

    void clear() { mappings.clear(); }

    /** Replaces the list by a *.MVM file's mappings, one per child of the
        root whatever its tag, in file order (names and order are the
        caller's to rebuild). A file without XML empties the list; a missing
        file changes nothing and answers false. */
    bool load (const juce::File& file);

    /** Writes the list as a *.MVM file. A failed write keeps the old file,
        prints a diagnostic line and answers false. */
    bool save (const juce::File& file) const;

    /** The two tables of the device's firmware: for every fingering, the
        note (fundamental + note) and the pitch of its mapping; 0 and 0 for
        an unmatched fingering. */
    juce::String getFirmwareTables (int fundamental) const;

    /** Which mapping every fingering takes, from 255 down, and which
        mappings no fingering takes, as lines of text. */
    juce::String getFingeringAnalysis (int fundamental) const;

    /** The device's fingering table, one system-exclusive message of
        uploadMessageBytes per fingering, 0 to 255; an unmatched fingering
        plays note 0 with pitch 0. */
    juce::Array<juce::MidiMessage> buildUploadMessages() const;

    /** Hands the search result of every fingering, and the number of
        mappings, to the audio thread in one piece. */
    void publish();

    //==========================================================================
    // Audio thread: lock-free.

    /** What the fingering plays, as last published; none outside 0..255. */
    Match lookup (int fingering) const noexcept;

    /** The number of mappings when last published. */
    int publishedCount() const noexcept;

private:
    Match matchFor (int fingering) const noexcept;

    juce::OwnedArray<Mapping> mappings;

    // Two tables, the published one and the one publish() fills next. A
    // table's version is odd while it is written, so a reader that lingered
    // over it past two publications reads it again.
    struct Entry
    {
        std::atomic<int> position { -1 }, id { -1 }, note { 0 }, pitch { 0 };
    };
    struct Table
    {
        std::array<Entry, numFingerings> entries;
        std::atomic<int> count { 0 };
        std::atomic<unsigned> version { 0 };
    };
    std::array<Table, 2> tables;
    std::atomic<int> publishedTable { 0 };

    template <typename Read> auto readPublished (Read read) const noexcept
    {
        for (;;)
        {
            const auto& table = tables[(size_t) publishedTable.load (std::memory_order_acquire)];
            const auto before = table.version.load (std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue; // rewritten: another table is published by now

            const auto value = read (table);
            std::atomic_thread_fence (std::memory_order_acquire);
            if (table.version.load (std::memory_order_relaxed) == before)
                return value;
        }
    }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorvinMappingList)
};
