// A MIDI chanter definition: the input is read as a text compiled into the
// program, then as a *.CTM file found under the data folder. Whatever it
// holds, a definition that reads as valid keeps the promises its users rely
// on (a name, an id that is not reserved, channels and pc in range, a
// bounded list of notes), and every note lookup answers.

#include "FuzzSupport.h"

#include "input/MIDIControler.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void check (const MIDIControler& d)
{
    const bool keepsPromises =
        d.getPc() >= 0 && d.getPc() <= 127 && d.getNotes().size() <= MIDIControler::maxNotes
        && (d.getChanterChannel() == MIDIControler::none || (d.getChanterChannel() >= 0 && d.getChanterChannel() <= 15))
        && (d.getControlChannel() == MIDIControler::none
            || (d.getControlChannel() >= MIDIControler::allChannels && d.getControlChannel() <= 15))
        && (! d.isValid() || (d.getName().isNotEmpty() && d.getId() >= 2 && d.getId() != 1000));
    if (! keepsPromises)
    {
        std::fprintf (stderr, "definition \"%s\" (id %d) breaks its promises\n", d.getName().toRawUTF8(), d.getId());
        std::abort();
    }

    for (int note = 0; note < 128; ++note)
        if (d.getMidiNoteIndex (note) >= d.getNotes().size())
            std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = kel::fuzz::freshDataFolder();
    check (MIDIControler (reinterpret_cast<const char*> (data), (int) juce::jmin (size, (size_t) 1 << 30)));

    kel::fuzz::writeFile (folder.getChildFile ("Controllers/x.ctm"), data, size);
    for (const auto& file : MIDIControler::findFiles (folder))
        check (MIDIControler (file));
    return 0;
}
