#pragma once

#include "input/MapperHost.h"

class KelSource;

/** The engine as its MIDI mapper sees it: forwards to the engine, its
    registry and its chanter. Owned by the engine, made before the mapper. */
class KelSourceMapperHost final : public MapperHost
{
public:
    explicit KelSourceMapperHost (KelSource& owner) noexcept : engine (owner) {}

    KelParameterManager& getParameterManager() noexcept override;
    int getChanterReferenceNote() const noexcept override;
    bool chanterHasNote (int note) const override;
    void stopChanter() noexcept override;
    int getPresetCode (const juce::String& name) const override;
    void queuePreset (int code) override;

private:
    KelSource& engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelSourceMapperHost)
};
