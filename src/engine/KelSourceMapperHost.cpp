/*
 * Answers the MIDI mapper by asking the engine afresh on each call, so no state is kept here.
 * Presets are queued unforced, which ignores a request for the current one, while stopping the
 * chanter acts directly.
 */
#include "KelSourceMapperHost.h"

#include "KelSource.h"

KelParameterManager& KelSourceMapperHost::getParameterManager() noexcept
{
    return *engine.getParameterManager();
}

int KelSourceMapperHost::getChanterReferenceNote() const noexcept
{
    return engine.getChanter()->getBb3Correspondance();
}

bool KelSourceMapperHost::chanterHasNote (int note) const
{
    return engine.getChanter()->checkNoteExist (note);
}

void KelSourceMapperHost::stopChanter() noexcept
{
    engine.setChanterIsPlaying (false);
}

int KelSourceMapperHost::getPresetCode (const juce::String& name) const
{
    return engine.getPresetCode (name);
}

void KelSourceMapperHost::queuePreset (int code)
{
    engine.setNextPresetCode (code, false);
}
