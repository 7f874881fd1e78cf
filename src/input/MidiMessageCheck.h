#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Whether a MIDI message from outside (a device, a file, a take) is what
    the MIDI standard allows: a status byte, then as many data bytes as the
    status needs, each below 128. Raw bytes can carry more, and every value
    read from a message may index a table. Any thread; never allocates. */
struct MidiMessageCheck
{
    static bool isWellFormed (const juce::MidiMessage& message) noexcept
    {
        const auto* data = message.getRawData();
        const int size = message.getRawDataSize();
        if (size < 1 || data[0] < 0x80)
            return false;
        if (data[0] >= 0xf0)
            return true; // system messages: no channel, no value that indexes

        const int kind = data[0] & 0xf0;
        const int needed = (kind == 0xc0 || kind == 0xd0) ? 2 : 3;
        if (size < needed)
            return false;
        for (int i = 1; i < needed; ++i)
            if (data[i] >= 0x80)
                return false;
        return true;
    }
};
