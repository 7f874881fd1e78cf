/*
 * Maps note offsets through a short list of pairs held in a fixed array of atomic slots, so that
 * lookups can run while another thread edits. Loading and copying gather the new rows in a local
 * array and hand them to replaceEntries, which rewrites the whole list; changing a single shift
 * edits rows in place or appends one. Everything hangs on numEntries: a writer raises it with
 * release only after filling the new rows, and findFirst loads it with acquire before reading
 * them.
 */
#include "MidiTransposer.h"

#include <cmath>

namespace
{
// Keeps list item ids (table id + 10) far from overflowing.
constexpr int maxId = 1 << 20;

// Parsed as a double so that a huge number in a file cannot overflow; the
// fraction is dropped, as an integer reading would.
int readIntAttribute (const juce::XmlElement& element, juce::StringRef attribute, int defaultValue, int limit)
{
    if (! element.hasAttribute (attribute))
        return defaultValue;

    const auto value = element.getStringAttribute (attribute).getDoubleValue();
    // NaN would slip through jlimit, since it compares false with both limits.
    if (std::isnan (value))
        return 0;
    // Limited before the cast, which would be undefined for a double outside int's range: 1e30
    // with a limit of 1024 gives 1024, and -3.7 gives -3.
    return (int) juce::jlimit ((double) -limit, (double) limit, value);
}
} // namespace

MidiTransposer::MidiTransposer() = default;

MidiTransposer::MidiTransposer (const juce::XmlElement* element)
{
    loadConfig (element);
}

void MidiTransposer::loadConfig (const juce::XmlElement* element)
{
    if (element == nullptr)
    {
        name = "GHB";
        id.store (customId, std::memory_order_relaxed);
        reInit();
        return;
    }

    name = element->getStringAttribute ("name", "GHB");
    id.store (readIntAttribute (*element, "id", customId, maxId), std::memory_order_relaxed);

    // Built aside, then published in one pass, so lookups never see it half read.
    std::array<Entry, maxEntries> read;
    int count = 0;
    for (const auto* child : element->getChildIterator())
    {
        if (child->isTextElement())
            continue;

        const int noteIn = readIntAttribute (*child, "noteIn", 0, maxOffset);
        const int noteOut = readIntAttribute (*child, "noteOut", 0, maxOffset);
        // An offset without a row already maps to itself, so such a row is skipped before it can
        // use up one of the maxEntries slots.
        if (noteIn == noteOut)
            continue;
        if (count == maxEntries)
            break;
        read[(size_t) count++] = { noteIn, noteOut };
    }

    replaceEntries (read.data(), count);
}

void MidiTransposer::saveConfig (juce::XmlElement* parent) const
{
    jassert (parent != nullptr);
    if (parent == nullptr)
        return;

    auto* table = parent->createNewChildElement ("Transposer");
    // No id is written, so the table comes back with customId when loaded.
    table->setAttribute ("name", name);

    const int count = getNumEntries();
    for (int i = 0; i < count; ++i)
    {
        auto* note = table->createNewChildElement ("Note");
        note->setAttribute ("noteIn", getNoteIn (i));
        note->setAttribute ("noteOut", getNoteOut (i));
    }
}

void MidiTransposer::applyTransposer (const MidiTransposer* other)
{
    if (other == nullptr || other == this)
        return;

    std::array<Entry, maxEntries> copy;
    const int count = other->getNumEntries();
    for (int i = 0; i < count; ++i)
        copy[(size_t) i] = { other->getNoteIn (i), other->getNoteOut (i) };

    replaceEntries (copy.data(), count);
}

int MidiTransposer::processNoteOffset (int offset) const noexcept
{
    const int index = findFirst (offset);
    return index < 0 ? offset : slots[(size_t) index].noteOut.load (std::memory_order_relaxed);
}

int MidiTransposer::getNoteOffsetTransposition (int offset) const noexcept
{
    // Stored offsets are bounded, so the difference cannot overflow.
    const int index = findFirst (offset);
    return index < 0 ? 0 : slots[(size_t) index].noteOut.load (std::memory_order_relaxed) - offset;
}

void MidiTransposer::setNoteOffsetTransposition (int offset, int shift)
{
    if (offset < -maxOffset || offset > maxOffset)
        return;

    const int count = getNumEntries();

    if (shift == 0)
    {
        std::array<Entry, maxEntries> kept;
        int numKept = 0;
        for (int i = 0; i < count; ++i)
            if (getNoteIn (i) != offset)
                kept[(size_t) numKept++] = { getNoteIn (i), getNoteOut (i) };

        // Nothing is rewritten when no row was for this offset.
        if (numKept != count)
            replaceEntries (kept.data(), numKept);
        return;
    }

    // Added in 64 bits so that a huge shift cannot overflow; offset 1000 with shift 100 stops at
    // 1024.
    const int target =
        (int) juce::jlimit ((juce::int64) -maxOffset, (juce::int64) maxOffset, (juce::int64) offset + shift);
    bool found = false;
    // Every duplicate is moved, not just the first that lookups use, so the rows for one offset
    // agree.
    for (int i = 0; i < count; ++i)
    {
        if (slots[(size_t) i].noteIn.load (std::memory_order_relaxed) == offset)
        {
            slots[(size_t) i].noteOut.store (target, std::memory_order_relaxed);
            found = true;
        }
    }

    if (found || count == maxEntries)
        return;

    // The row is filled before the count admits it; the release store makes both fields visible to
    // a lookup that sees the new count.
    slots[(size_t) count].noteIn.store (offset, std::memory_order_relaxed);
    slots[(size_t) count].noteOut.store (target, std::memory_order_relaxed);
    numEntries.store (count + 1, std::memory_order_release);
}

void MidiTransposer::reInit()
{
    // The slots keep their values and only the count hides them, so a lookup already under way
    // still reads whole numbers.
    numEntries.store (0, std::memory_order_release);
}

int MidiTransposer::getNoteIn (int index) const noexcept
{
    if (index < 0 || index >= getNumEntries())
        return 0;
    return slots[(size_t) index].noteIn.load (std::memory_order_relaxed);
}

int MidiTransposer::getNoteOut (int index) const noexcept
{
    if (index < 0 || index >= getNumEntries())
        return 0;
    return slots[(size_t) index].noteOut.load (std::memory_order_relaxed);
}

juce::OwnedArray<MidiTransposer> MidiTransposer::readTables (const juce::String& xmlText)
{
    juce::OwnedArray<MidiTransposer> tables;

    const auto root = juce::parseXML (xmlText);
    if (root == nullptr)
        return tables;

    for (const auto* element : root->getChildWithTagNameIterator ("TRANSPOSER"))
        tables.add (new MidiTransposer (element));

    return tables;
}

int MidiTransposer::findFirst (int offset) const noexcept
{
    // Read once, so the scan has a fixed end even if a rewrite changes the count meanwhile.
    const int count = numEntries.load (std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (slots[(size_t) i].noteIn.load (std::memory_order_relaxed) == offset)
            return i;
    return -1;
}

void MidiTransposer::replaceEntries (const Entry* entries, int count) noexcept
{
    // Rewritten in place: rows that do not change stay right for a racing
    // lookup, which matters when the same table is copied in again.
    if (count < numEntries.load (std::memory_order_relaxed))
        numEntries.store (count, std::memory_order_release);

    for (int i = 0; i < count; ++i)
    {
        slots[(size_t) i].noteIn.store (entries[i].noteIn, std::memory_order_relaxed);
        slots[(size_t) i].noteOut.store (entries[i].noteOut, std::memory_order_relaxed);
    }

    // Going from 4 rows to 10, the count rises only here, after the rows are filled; going from 10
    // to 4 it already fell above, which kept new lookups off the rows being dropped.
    numEntries.store (count, std::memory_order_release);
}
