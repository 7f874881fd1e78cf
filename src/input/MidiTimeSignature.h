#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The time-signature meta event that the program writes into MIDI files (the
    take, the factory tunes). Header only: the factory generator, which links
    only the JUCE modules, includes it too.

    JUCE 7.0.5's MidiMessage::timeSignatureMetaEvent writes 1 MIDI clock a
    click and 96 thirty-second notes a quarter; other readers then take the
    quarter for a 32nd and scramble the rhythm. This writes the standard 24
    and 8.
*/
struct MidiTimeSignature
{
    static constexpr int clocksPerClick = 24; // a click on every quarter note
    static constexpr int thirtySecondsPerQuarter = 8; // the quarter is the quarter

    /** numerator over denominator (a power of two; another is taken as the next one up). */
    static juce::MidiMessage metaEvent (int numerator, int denominator)
    {
        int powerOfTwo = 0;
        for (int n = 1; n < denominator; n <<= 1)
            ++powerOfTwo;

        const juce::uint8 bytes[] = { 0xff,
                                      0x58,
                                      0x04,
                                      (juce::uint8) numerator,
                                      (juce::uint8) powerOfTwo,
                                      (juce::uint8) clocksPerClick,
                                      (juce::uint8) thirtySecondsPerQuarter };
        return juce::MidiMessage (bytes, (int) sizeof (bytes));
    }
};
