#pragma once

#include "input/MidiTransposer.h"

#include <utility>
#include <vector>

namespace kel::test
{
/** A note-offset table's entries as (noteIn, noteOut) pairs, in order. */
using Entries = std::vector<std::pair<int, int>>;

inline Entries entriesOf (const MidiTransposer& table)
{
    Entries entries;
    for (int i = 0; i < table.getNumEntries(); ++i)
        entries.emplace_back (table.getNoteIn (i), table.getNoteOut (i));
    return entries;
}
} // namespace kel::test
