// A program-change list: the input is imported by the engine, as the MIDI
// page's import does, then the list is exported. Every binding the import
// leaves has a name of one line and a number above 0, and the export writes.

#include "FuzzSupport.h"

#include "engine/KelSource.h"
#include "input/MidiMapper.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = kel::fuzz::freshDataFolder();
    const auto list = folder.getChildFile ("list.CSV");
    kel::fuzz::writeFile (list, data, size);

    MidiMapper::loadPC (nullptr);
    auto engine = std::make_unique<KelSource>();
    engine->importPCList (list);

    for (const auto& [number, name] : MidiMapper::getPCTable())
    {
        if (number < 1 || name.isEmpty() || name.containsAnyOf ("\r\n"))
        {
            std::fprintf (stderr, "binding %d \"%s\" cannot come from a line\n", number, name.toRawUTF8());
            std::abort();
        }
    }

    if (! engine->exportPCList (folder.getChildFile ("out.CSV")))
        std::abort();
    MidiMapper::loadPC (nullptr);
    return 0;
}
