#pragma once

/** What a role of the MIDI mapper made of a message. */
enum class MidiRoleResult
{
    passed, // not the role's: the next role may take it
    used, // taken; the message as it is now reaches the engine
    dropped // taken, but nothing reaches the engine
};
