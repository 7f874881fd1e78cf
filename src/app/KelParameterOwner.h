#pragma once

class KelParameter;

/** The one object told synchronously when a parameter changes.

    parameterChanged() runs on whichever thread changed the value (the message
    thread for controls and file readers, the audio thread for the MIDI mapper
    and the meters), so an owner stores into atomics or FIFOs there and never
    edits what the audio thread walks.
*/
class KelParameterOwner
{
public:
    virtual ~KelParameterOwner() = default;

    /** Called with the parameter that changed, unless its setter was silent. */
    virtual void parameterChanged (KelParameter* p) = 0;

    /** Nothing calls it; owners may override it. */
    virtual void forceParameterUpdate (KelParameter*) {}
};
