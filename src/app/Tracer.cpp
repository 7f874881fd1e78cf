/*
 * Turns MIDI messages into aligned text lines and passes trace text to one installed sink.
 * traceMIDI() formats a line with describeMIDI(), sends it through trace(), which asks
 * isListening() first, and then offers it to the sink's log. The instance pointer is read without
 * a lock, and without a sink nothing is written.
 */
#include "Tracer.h"

#include "NotationManager.h"

Tracer* Tracer::instance = nullptr;

bool Tracer::isListening() noexcept
{
    auto* sink = instance;
    return sink != nullptr && sink->enabled && sink->output;
}

void Tracer::trace (const juce::String& text)
{
    if (isListening())
        instance->output (text);
}

juce::String Tracer::describeMIDI (const juce::MidiMessage& m)
{
    const auto pad = [] (const juce::String& s, int width) { return s.paddedRight (' ', width); };
    const auto channel = "Canal " + pad (juce::String (m.getChannel()), 4);

    // isNoteOn() is false at velocity 0, so a note-on with velocity 0 is listed as Note Off.
    if (m.isNoteOnOrOff())
        return channel + (m.isNoteOn() ? "Note On   \t" : "Note Off  \t") + pad (juce::String (m.getNoteNumber()), 5)
               + pad (NotationManager::getNoteName (m.getNoteNumber()), 5) + "Velocity "
               + juce::String ((int) m.getVelocity()) + "\n";

    if (m.isMidiStart())
        return "Start MIDI\n";

    if (m.isMidiStop())
        return "Stop MIDI\n";

    if (m.isController())
        return channel + "Ctrl Chng \t" + pad (juce::String (m.getControllerNumber()), 5) + "--   " + "Value    "
               + juce::String (m.getControllerValue()) + "\n";

    if (m.isProgramChange())
        return channel + "Prog Chng \t" + juce::String (m.getProgramChangeNumber()) + "\n";

    if (m.isPitchWheel())
        return channel + "Pitchbend \t" + juce::String (m.getPitchWheelValue()) + "\n";

    return {};
}

void Tracer::traceMIDI (const juce::MidiMessage& message)
{
    auto* sink = instance;
    if (sink == nullptr)
        return;

    const auto line = describeMIDI (message);
    if (line.isEmpty())
        return;

    trace (line);

    // The log depends on logPosted alone, so it grows even when enabled is false or output is
    // empty. The line is appended first so that the callback can read it.
    if (sink->logPosted != nullptr)
    {
        sink->log += line;
        sink->logPosted();
    }
}
