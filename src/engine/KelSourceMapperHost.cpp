#include "KelSourceMapperHost.h"

#include "KelSource.h"

KelParameterManager& KelSourceMapperHost::getParameterManager() noexcept
{
    return *engine.parameterManager;
}

int KelSourceMapperHost::getChanterReferenceNote() const noexcept
{
    return engine.chanter->getBb3Correspondance();
}

bool KelSourceMapperHost::chanterHasNote (int note) const
{
    return engine.chanter->checkNoteExist (note);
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
