#pragma once

/** Interprets incoming MIDI for the engine.

    For now only its application-wide lifetime exists, and holds nothing.
*/
class MidiMapper
{
public:
    /** Prepares the application-wide state (channel lists, chanter definitions). */
    static void initCommonParameter() {}

    /** Releases the table of MIDI chanter definitions. */
    static void destroyCommonParameter() {}
};
