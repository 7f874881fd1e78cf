/*
 * Turns MIDI traffic into the console's text in two stages. Recording copies at most three bytes
 * and a time into a fixed queue, and packs the last event into one atomic integer, so no text is
 * built there. Publishing drains that queue, composes the lines, puts them before the console's
 * existing text and rewrites the last event's short text. A long run of blocks without MIDI clears
 * the last event.
 */
#include "MidiConsole.h"

#include "app/KelStringParameter.h"
#include "app/NotationManager.h"
#include "app/Tracer.h"

namespace
{
// Atomic because the clock may be replaced while another thread is stamping a record; null means
// the system time.
std::atomic<MidiConsole::Clock> installedClock { nullptr };

juce::String pad (const juce::String& s, int width)
{
    return s.paddedRight (' ', width);
}

juce::String twoDigits (int n)
{
    return juce::String (n).paddedLeft ('0', 2);
}
} // namespace

MidiConsole::MidiConsole() = default;

void MidiConsole::setClock (Clock newClock) noexcept
{
    installedClock = newClock;
}

juce::int64 MidiConsole::now() noexcept
{
    if (auto c = installedClock.load())
        return c();
    return juce::Time::currentTimeMillis();
}

bool MidiConsole::isTraced (const juce::MidiMessage& m) noexcept
{
    return m.isNoteOnOrOff() || m.isMidiStart() || m.isMidiStop() || m.isController() || m.isProgramChange()
           || m.isPitchWheel();
}

bool MidiConsole::changesLastEvent (const juce::MidiMessage& m) noexcept
{
    // Start and stop are traced but absent here, so they leave the last event's text as it was.
    return m.isNoteOnOrOff() || m.isController() || m.isProgramChange() || m.isPitchWheel();
}

void MidiConsole::record (const juce::MidiMessage& message, bool toConsole) noexcept
{
    if (! isTraced (message))
        return;

    Record r;
    // The clamp keeps the copy below inside the three bytes a Record holds.
    r.size = (juce::uint8) juce::jlimit (0, 3, message.getRawDataSize());
    for (int i = 0; i < r.size; ++i)
        r.bytes[(size_t) i] = message.getRawData()[i];

    // Size and bytes share one word, so a reader gets them from the same event. A note-on for note
    // 60 at velocity 100 on channel 1 packs as 0x03903C64. The size byte keeps a stored event from
    // being 0, which stands for none.
    if (changesLastEvent (message))
        lastEvent = ((juce::uint32) r.size << 24) | ((juce::uint32) r.bytes[0] << 16) | ((juce::uint32) r.bytes[1] << 8)
                    | r.bytes[2];

    if (toConsole)
    {
        r.time = now();
        push (r);
    }
}

void MidiConsole::recordSwitch (bool on) noexcept
{
    Record r;
    r.time = now();
    r.kind = on ? Kind::consoleOn : Kind::consoleOff;
    push (r);
}

void MidiConsole::push (const Record& record) noexcept
{
    // The fifo allows one writer at a time, and a switch can push while the audio thread does. The
    // reader takes no lock.
    const juce::SpinLock::ScopedLockType lock (pushLock);
    // One slot never splits in two, so only the first block matters; its size is 0 when the queue
    // is full, and the record is dropped. The slot becomes readable when scope ends, after the
    // copy and before the lock is released.
    const auto scope = fifo.write (1);
    if (scope.blockSize1 > 0)
        records[(size_t) scope.startIndex1] = record;
}

void MidiConsole::endBlock (bool emptyBlock) noexcept
{
    if (! emptyBlock)
    {
        emptyBlocks = 0;
        return;
    }

    // The 1001st empty block in a row is the first to clear the event.
    if (++emptyBlocks > emptyBlocksShown)
    {
        emptyBlocks = emptyBlocksShown + 1; // no overflow in a silence of months
        lastEvent = 0;
    }
}

void MidiConsole::discardQueued()
{
    // The temporary that read returns frees the slots as it is destroyed. This counts as reading,
    // so it must stay on the thread that publishes.
    fifo.read (fifo.getNumReady());
}

void MidiConsole::publish (KelStringParameter& console, KelStringParameter& lastEventText)
{
    // Counted once: records that arrive during the drain wait for the next call.
    const int ready = fifo.getNumReady();
    if (ready > 0)
    {
        // Newest first: every line goes before the ones read earlier.
        juce::String lines;
        {
            // The slots stay reserved until this inner block closes, so no writer can overwrite a
            // record while it is being described.
            const auto scope = fifo.read (ready);
            const auto take = [&] (int start, int count) {
                for (int i = start; i < start + count; ++i)
                {
                    const auto& r = records[(size_t) i];
                    juce::String line;
                    if (r.kind == Kind::message)
                    {
                        const auto m = juce::MidiMessage (r.bytes.data(), r.size);
                        line = describe (m);
                        if (line.isNotEmpty() && ! m.isMidiStart() && ! m.isMidiStop())
                            line = timeStamp (r.time) + line;
                    }
                    else
                    {
                        line = timeStamp (r.time) + (r.kind == Kind::consoleOn ? "Console ON\n" : "Console OFF\n");
                    }
                    lines = line + lines;
                }
            };
            take (scope.startIndex1, scope.blockSize1);
            // The second block is the part that wrapped round to the start of the array. It is
            // newer than the first, so it must come second.
            take (scope.startIndex2, scope.blockSize2);
        }

        // The cut falls at the end of the string, where the oldest text is, and may split a line.
        console.setValue ((lines + console.getValue()).substring (0, maxCharacters), true);
    }

    // Loaded once, so that the size and the bytes below come from the same event.
    const auto packed = lastEvent.load();
    juce::String text;
    if (packed != 0)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (packed >> 16), (juce::uint8) (packed >> 8), (juce::uint8) packed };
        text = describeLastEvent (juce::MidiMessage (bytes, (int) (packed >> 24)));
    }
    lastEventText.setValue (text, true);
}

juce::String MidiConsole::timeStamp (juce::int64 ms)
{
    const juce::Time t (ms);
    return twoDigits (t.getHours()) + ":" + twoDigits (t.getMinutes()) + ":" + twoDigits (t.getSeconds()) + "."
           + juce::String (t.getMilliseconds()).paddedLeft ('0', 3) + "     ";
}

juce::String MidiConsole::describe (const juce::MidiMessage& m)
{
    // The trace's line, but for a controller's leading space and programs counted from 1.
    if (m.isController())
        return " " + Tracer::describeMIDI (m);
    if (m.isProgramChange())
        return "Canal " + pad (juce::String (m.getChannel()), 4) + "Prog Chng \t"
               + juce::String (m.getProgramChangeNumber() + 1) + "\n";
    return Tracer::describeMIDI (m);
}

juce::String MidiConsole::describeLastEvent (const juce::MidiMessage& m)
{
    // JUCE's isNoteOn is false for velocity 0, so such a note-on reads as OFF.
    if (m.isNoteOnOrOff())
        return (m.isNoteOn() ? "ON  " : "OFF ") + NotationManager::getNoteName (m.getNoteNumber());
    if (m.isController())
        return "CC" + juce::String (m.getControllerNumber()) + "=" + juce::String (m.getControllerValue());
    if (m.isProgramChange())
        return "PC=" + juce::String (m.getProgramChangeNumber() + 1);
    if (m.isPitchWheel())
        return "PB=" + juce::String (m.getPitchWheelValue());
    return {};
}
