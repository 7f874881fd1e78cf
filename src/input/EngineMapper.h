#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class MIDIControler;

/** The MIDI mapper as its engine and the sensor-chanter control call it;
    MidiMapper implements it. The engine sees only this, so it builds without
    the mapper's header. Threads as MidiMapper says for each method. */
class EngineMapper
{
public:
    virtual ~EngineMapper() = default;

    //==========================================================================
    // The block (audio thread).

    /** Logs the message and routes it; may rewrite it. True when the engine
        must take the result as a chanter note-on or note-off, whose number is
        then getRewrittenNote(). */
    virtual bool processMidiMessage (juce::MidiMessage& message) noexcept = 0;
    virtual int getRewrittenNote() const noexcept = 0;
    virtual void notifyStartMidiBufferProcess() noexcept = 0;
    virtual void notifyEndMidiBufferProcess (bool emptyBlock) noexcept = 0;
    virtual int translateChanterToInstrumentNote (int note) const noexcept = 0;
    virtual int getLastChanterPitchWheel() const noexcept = 0;

    //==========================================================================
    // The current MIDI chanter definition (any thread).
    virtual const MIDIControler* getCurrentControler() const noexcept = 0;
    virtual bool isCurrentControlerRaw() const noexcept = 0;
    virtual int getFingeringPC() const noexcept = 0;

    //==========================================================================
    // Presets (message thread).
    virtual void reinitMidiMapper() = 0;
    virtual void savePresetConfig (juce::XmlElement* preset) const = 0;
    virtual void loadPresetConfig (const juce::XmlElement* midi) = 0;
    virtual void setCurrentModeById (int id) = 0;
    virtual int getCurrentModeId() const noexcept = 0;
    virtual void setGlobalTransposition (int semitones) = 0;
    virtual int getCurrentPC() const = 0;
    virtual void setCurrentPC (int number) = 0;
};
